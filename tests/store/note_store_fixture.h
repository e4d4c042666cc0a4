// Shared set-up of the notes store tests: a store in a scratch directory and helpers that
// append basenotes and responses through the store's own writers.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "config/config.h"
#include "platform/env.h"
#include "store/note_store.h"
#include "support/fake_terminal.h"
#include "support/temp_dir.h"

namespace kobs {

inline std::string pad(const std::string& s, size_t width) { return s + std::string(width - s.size(), ' '); }

// The basenote numbers that lead the records of a file, in file order.
inline std::vector<int> leadingNumbers(const std::string& bytes, size_t length) {
  std::vector<int> out;
  for (size_t i = 0; i + length <= bytes.size(); i += length) out.push_back(std::stoi(bytes.substr(i, 6)));
  return out;
}

// The note record of an article whose text lies at offset, size bytes long.
inline NoteRecord articleRecord(int basenote, int response, int64_t offset, int64_t size) {
  NoteRecord note;
  note.basenote = basenote;
  note.response = response;
  note.date = "95/03/07";
  note.time = "10:00";
  note.author = "pcs01234";
  note.handle = "handle";
  note.offset = offset;
  note.size = size;
  return note;
}

class NoteStoreTest : public ::testing::Test {
 protected:
  NoteStoreTest() { config_.logDir = dir_.prefix(); }

  std::unique_ptr<NoteStore> makeStore(Env& env = Env::host()) {
    auto store = std::make_unique<NoteStore>(env, config_);
    store->setSortBufferBound(65000);
    return store;
  }

  void pend(NoteStore& store, const std::string& name, const std::string& title, const std::string& fileName,
            char kind = ' ') {
    store.pendingCatalog = CatalogRecord{fileName, name, title, kind};
  }

  // Appends a basenote: its index record, its text and its note record.
  void addBasenote(NoteStore& store, int number, const std::string& text = "text\r\n") {
    store.currentIndex = IndexRecord{number, "95/03/07", "pcs01234", 0, "title", ' '};
    ASSERT_EQ(store.writeIndexRecord(store.indexRecordCount()), 1);
    addNote(store, number, 0, text);
  }
  void addNote(NoteStore& store, int basenote, int response, const std::string& text = "text\r\n") {
    store.currentNote = articleRecord(basenote, response, store.textEnd(), static_cast<int64_t>(text.size()));
    ASSERT_TRUE(store.appendText(text));
    ASSERT_EQ(store.writeNoteRecord(store.noteRecordCount()), 1);
  }

  std::string file(const std::string& name) const { return dir_.read(name); }

  testing::TempDir dir_;
  Config config_;
  testing::CapturedConsole console_;
};

}  // namespace kobs
