// The read cursor of the open board as the reader's moves set it: the note cursor on the
// article shown, the basenote cursor on that article's own basenote record (response 0 of
// the same basenote number) and the index cursor on the basenote's index record, with the
// store's current note and index records holding those records.
//
// What must stay true: the cursor only ever comes to rest on an article that the screen can
// show, one whose basenote has both its index record and its own note record. Responses
// stored without their basenote (the import keeps them) are passed over; a move that finds
// nothing to show leaves the cursor where it was.
#pragma once

#include <cstdint>
#include <optional>

#include "pager/view_file.h"
#include "store/index_record.h"
#include "store/note_record.h"

namespace kobs {

class NoteStore;

// Where an article lies in the board's files, and its records.
struct ArticlePlace {
  int32_t note = -1;      // position of the article in the note file
  int32_t basenote = -1;  // position of its basenote's own record in the note file
  int32_t index = -1;     // position of its basenote's record in the index file
  NoteRecord article;
  IndexRecord basenoteRecord;
};

// The place of the note record at position p of the sorted part, when the screen can show
// it; nothing otherwise (outside the sorted part, unreadable, or without its basenote's
// index record or own record). The cursor does not move.
std::optional<ArticlePlace> placeOfArticle(NoteStore& store, int32_t p);

// The place of the article with these numbers, when it is stored and can be shown.
std::optional<ArticlePlace> placeOfNumbers(NoteStore& store, int32_t basenote, int32_t response);

// Puts the cursor and the current records on the place and writes the article into the
// screen file. The result of showArticle: 1, or 0 when the screen file could not be written
// (the cursor has moved all the same).
int showPlace(NoteStore& store, ViewFile& view, const ArticlePlace& place);

// Remembers, during one pass over consecutive records, whether the last basenote looked at
// can be shown, so that a run of records of one basenote costs one lookup.
class ShowableBasenotes {
 public:
  explicit ShowableBasenotes(NoteStore& store) : store_(store) {}
  // True when the basenote has its index record and its own note record.
  bool showable(int32_t basenote);

 private:
  NoteStore& store_;
  bool known_ = false;
  int32_t number_ = 0;
  bool answer_ = false;
};

}  // namespace kobs
