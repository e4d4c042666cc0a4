// A one-board store for the article display tests, built from the record layouts of
// tests/support/board_fixture.h: articles are added with their text, and the store is
// opened on the board with one of them made the current article.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "config/config.h"
#include "store/note_store.h"
#include "support/board_fixture.h"
#include "support/temp_dir.h"

namespace kobs::testing {

// One article as the test stores it.
struct StoredArticle {
  long base = 1;
  long response = 0;
  std::string text;
  std::string time = "12:34";
  std::string date = "95/03/07";
  std::string author = "pcs01234";
  std::string handle = "handle";
  // For a basenote: its index record's response count, flag and title.
  long count = 0;
  char flag = ' ';
  std::string title = "a title";
};

// A body line of the screen file: the text padded to 79 columns, CR LF.
inline std::string bodyLine(const std::string& text) { return text + std::string(79 - text.size(), ' ') + "\r\n"; }

class ArticleStore {
 public:
  explicit ArticleStore(std::string boardName = "board.name", std::string boardTitle = "Board Title")
      : name_(std::move(boardName)), title_(std::move(boardTitle)), board_(name_, "001bo") {
    config.logDir = dir.prefix();
    config.tempDir = dir.prefix() + "tmp\\";
    dir.makeDir("tmp");
  }

  ArticleStore& add(const StoredArticle& a) {
    bool wide = board_.wide;
    std::string note = noteLine(wide, a.base, a.response, a.date, a.author, static_cast<long>(a.text.size()),
                                static_cast<long>(board_.text.size()), a.handle);
    note.replace(23, 5, a.time);  // the time column of a note record
    board_.notes += note;
    board_.text += a.text;
    if (a.response == 0) {
      std::string index = indexLine(wide, a.base, a.date, a.author, a.count, a.title);
      index[6] = a.flag;  // the flag column of an index record
      board_.index += index;
    }
    return *this;
  }
  // Bytes of the text file that no record points at.
  ArticleStore& garbage(const std::string& bytes) {
    board_.text += bytes;
    return *this;
  }

  // Writes the board's files and opens the store on the board, with no article current.
  NoteStore& open(Env& env = Env::host()) {
    dir.write("notefile.kob", catalogLine(name_, "001bo", board_.wide ? '*' : ' ', title_));
    dir.write("001boi.kob", board_.index);
    dir.write("001bon.kob", board_.notes);
    dir.write("001bor.kob", board_.text);
    store = std::make_unique<NoteStore>(env, config);
    store->openCatalog();
    store->pendingCatalog = CatalogRecord{"001bo", name_, title_, board_.wide ? '*' : ' '};
    store->selectBoard();
    return *store;
  }
  // Opens the store (unless open) and makes the article current, as the navigation does.
  NoteStore& at(long base, long response, Env& env = Env::host()) {
    if (!store) open(env);
    store->findArticle(static_cast<int32_t>(base), static_cast<int32_t>(response));
    store->findBasenote(static_cast<int32_t>(base));
    return *store;
  }

  std::string screenFile(const std::string& name = "kobs0000.tmp") const { return dir.read("tmp/" + name); }
  std::string indexFile() const { return dir.read("001boi.kob"); }

  TempDir dir;
  Config config;
  std::unique_ptr<NoteStore> store;

 private:
  std::string name_;
  std::string title_;
  Board board_;
};

}  // namespace kobs::testing
