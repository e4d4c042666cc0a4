// A store of one or more boards built byte by byte from the record layouts (via
// support/board_fixture.h), opened by a NoteStore, with a user's read marks and the
// reader's view: the ground for the tests of the reader's moves, searches and lists.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "browse/navigation.h"
#include "config/config.h"
#include "pager/view_file.h"
#include "store/note_store.h"
#include "support/board_fixture.h"
#include "support/fake_terminal.h"
#include "support/temp_dir.h"
#include "users/seq_file.h"

namespace kobs::testing {

// One basenote's index record.
struct Basenote {
  long number;
  long responses = 0;
  char flag = ' ';
  std::string title = "a title";
  std::string author = "pcs00001";
  std::string date = "95/03/07";
};

// One note record with its text.
struct Note {
  long base;
  long response;
  std::string author = "pcs00001";
  std::string date = "95/03/07";
  std::string time = "12:34";
  std::string handle = "handle";
  std::string text = "text\r\n";
};

// A board's three files, with the records in the order given.
struct BoardFiles {
  std::string name = "fj.test";
  std::string file = "001fjte";
  std::string index, notes, text;

  bool wide() const { return name.rfind("mailbox.", 0) == 0; }
  BoardFiles& basenote(const Basenote& b) {
    std::string line = indexLine(wide(), b.number, b.date, b.author, b.responses, b.title);
    line[6] = b.flag;
    index += line;
    return *this;
  }
  BoardFiles& note(const Note& n) {
    std::string line = noteLine(wide(), n.base, n.response, n.date, n.author, static_cast<long>(n.text.size()),
                                static_cast<long>(text.size()), n.handle);
    line.replace(23, 5, std::string(5 - std::min<size_t>(5, n.time.size()), ' ') + n.time.substr(0, 5));
    notes += line;
    text += n.text;
    return *this;
  }
  // A basenote with `count` responses numbered 1 to count, all stored, each with its own
  // text (textOf).
  BoardFiles& thread(long number, long count, const std::string& title = "a title") {
    basenote({number, count, ' ', title});
    for (long r = 0; r <= count; ++r) {
      Note n{number, r};
      n.text = textOf(number, r);
      note(n);
    }
    return *this;
  }
  static std::string textOf(long number, long response) { return lineOf(number, response) + "\r\n"; }
  // The text's one line, as a screen shows it.
  static std::string lineOf(long number, long response) {
    return "text of " + std::to_string(number) + "." + std::to_string(response);
  }
};

class BrowseTest : public ::testing::Test {
 protected:
  BrowseTest() {
    config_.logDir = dir_.prefix();
    config_.tempDir = dir_.prefix();
    config_.userDir = dir_.prefix();
    view_.name = "kobs0000.tmp";
  }

  // Writes the boards' files and their catalogue, opens the store and selects the first
  // board, and the user's read marks on it.
  void open(const std::vector<BoardFiles>& boards) {
    write(boards);
    reopen(boards.front().name);
  }
  void write(const std::vector<BoardFiles>& boards) {
    std::string catalog;
    for (const BoardFiles& b : boards) {
      catalog += catalogLine(b.name, b.file, b.wide() ? '*' : ' ');
      dir_.write(b.file + "i.kob", b.index);
      dir_.write(b.file + "n.kob", b.notes);
      dir_.write(b.file + "r.kob", b.text);
    }
    dir_.write("notefile.kob", catalog);
  }
  // Opens the store on the files as they are (through env()), selects the first board and
  // the read marks on the named board.
  void reopen(const std::string& boardName) {
    marks_.reset();
    store_.reset();
    store_ = std::make_unique<NoteStore>(env(), config_);
    ASSERT_EQ(store_->openCatalog(), CatalogOpen::kOpened);
    ASSERT_EQ(selectFirstBoard(*store_), 1);
    marks_ = std::make_unique<SeqFile>(env());
    marks_->setFilename(config_.userDir + "user0001.seq");
    ASSERT_EQ(marks_->open(), 1);
    marks_->setBoard(boardName);
  }
  void open(const BoardFiles& board) { open(std::vector<BoardFiles>{board}); }

  virtual Env& env() { return Env::host(); }

  // The current article as "basenote/response", after checking that the whole cursor
  // agrees with it: the note cursor's record is the article, the basenote cursor's its own
  // record, the index cursor's its basenote's index record.
  std::string at() {
    NoteStore& s = *store_;
    std::optional<NoteRecord> note = s.noteRecordAt(s.noteCursor);
    std::optional<NoteRecord> own = s.noteRecordAt(s.basenoteCursor);
    std::optional<IndexRecord> index = s.indexRecordAt(s.indexCursor);
    EXPECT_TRUE(note && *note == s.currentNote) << "note cursor " << s.noteCursor;
    EXPECT_TRUE(own && own->basenote == s.currentNote.basenote && own->response == 0)
        << "basenote cursor " << s.basenoteCursor;
    EXPECT_TRUE(index && *index == s.currentIndex && index->number == s.currentNote.basenote)
        << "index cursor " << s.indexCursor;
    return std::to_string(s.currentNote.basenote) + "/" + std::to_string(s.currentNote.response);
  }

  NoteStore& store() { return *store_; }
  SeqFile& marks() { return *marks_; }
  ViewFile& view() { return view_; }

  TempDir dir_;
  Config config_;
  CapturedConsole console_;
  std::unique_ptr<NoteStore> store_;
  std::unique_ptr<SeqFile> marks_;
  ViewFile view_;
};

}  // namespace kobs::testing
