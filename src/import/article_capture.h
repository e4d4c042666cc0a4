// Piling one article into the open board of the notes store: captureArticle reads the
// header lines of a basenote or response display, selects (or creates) its board and fills
// the store's pending records; addArticle merges the pending article into the open board,
// recognising what is already stored, and is also the back end of the mail and
// announcement capture.
//
// What must stay true:
// - Lookups find exactly what the binary searches over the sorted part followed by a scan
//   of the records appended since the board was opened would find; the appended part is
//   looked up through an in-memory index instead of a scan, so an import costs linear
//   time. The index holds only the open board's appended records and is rebuilt whenever
//   a sorted count is lowered (a basenote moved to an archive number). A board the store
//   keeps open while another is selected keeps its index for when it is selected again
//   (the store holds it with the board, as its BoardMemo); a board opened afresh starts
//   with none.
// - Lookups in the sorted parts use the store's binary search at first; once a board has
//   been searched often enough to pay for it, the numbers of its sorted records are read
//   once into memory (4 bytes per basenote, 8 per article of the open board) and searched
//   there with the same probes, so that a second import of a log costs no more than the
//   first.
// - Storing an article and skipping it (already stored) read exactly the same log lines;
//   the service's continue prompts are neither stored nor counted.
// - A record is written only when all its numbers fit their fields; an article that does
//   not fit is skipped and the import goes on.
// - A note record is written only after its whole text has been appended, and a new
//   basenote's index line only after its note record, so an import cut off at any point
//   leaves no note record that points at a partial text and no index line without its
//   article (the store puts them on the disk in that order too). An article
//   whose note record is missing, or whose text lay beyond the end of r.kob when the board
//   was opened (the text was still buffered when the process was killed), is stored again
//   by the next import.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "config/config.h"
#include "import/appended_keys.h"
#include "import/article_header.h"
#include "import/log_source.h"
#include "import/scratch_file.h"
#include "platform/env.h"
#include "store/note_store.h"

namespace kobs {

// An article's text as storing it from its source would append it (gatherText), with the
// announced size it was gathered for: mostly the start of the text gathered from (nothing in
// it skipped), else a copy of what was taken.
struct HeldText {
  std::string_view bytes;
  std::string copy;
  int64_t size = -1;
};

class ArticleCapture {
 public:
  ArticleCapture(NoteStore& store, Env& env, const Config& config);

  // The article display whose header line has just been read from the log.
  int captureArticle(std::string_view headerLine, LineSource& log, int32_t* basenotes, int32_t* responses);

  // Merges the store's pending basenote and article records, whose text the source holds
  // from its current line on, into the open board. Returns 1. With `held` (a text that
  // gatherText took for the pending article's size), the text is that and the source is
  // not read: a mail stored into several mailboxes is split into its lines once.
  int addArticle(LineSource& source, int32_t* basenotes, int32_t* responses, bool oneByteLineEnds,
                 const HeldText* held = nullptr);
  // The bytes that storing an article of `size` bytes would append from a source of the
  // bytes `text` (a scratch file's text held in memory, which must stay as it is while
  // *held is used), taken from its lines as a LineSource gives them. False, and *held of no
  // use, when the text holds a zero byte (then only a LineSource reads it right) or an
  // interruption cut it short.
  bool gatherText(std::string_view text, int64_t size, bool oneByteLineEnds, HeldText* held);

  // Selects the board of the store's pending catalogue record. A fileName left empty is
  // given the new-board name first, when the board is not the one selected last.
  int selectBoard();
  // Closes the open board (sorting it) and forgets the appended-record index.
  void closeBoard();
  // End of a log: closes the board and forgets it, so that the next log opens it again
  // even when it begins with the same board, and deletes the scratch files.
  void finishLog();

  // The scratch file of that path (the mail and announcement captures feed addArticle from
  // one), empty: made at its first use in a log and kept for the next ones, since creating
  // and deleting a file for every mail cost more than storing it. nullptr when it cannot be
  // made.
  ScratchFile* scratch(const std::string& path);

  NoteStore& store() { return store_; }

  // Something of the log was not stored though the store itself is sound: a board whose
  // files could not be opened or made, a scratch file of the mail or announcement capture
  // that could not be made or written. The import goes on and ends with the first of them.
  void noteNotStored(const Status& st);
  const Status& notStored() const { return notStored_; }

 private:
  int32_t lookupBasenote(int32_t number);
  int32_t lookupNote(int32_t basenote, int32_t response);
  bool noteTextPresent(int32_t position);
  // Where the pending article's text comes from (see addArticle).
  struct TextFrom {
    LineSource& source;
    bool oneByteLineEnds;
    const HeldText* held;
  };
  bool storeText(const TextFrom& text, int32_t notePosition, int32_t* counter);
  void skipText(const TextFrom& text);
  bool moveBasenote(int32_t position);
  void appendIndexEntry(int32_t position);
  void rebuildAppendedIndex();
  void loadSortedKeys();
  void loadKeysWhenDue();
  void takeUpVisit();
  bool pendingFits() const;
  // The file name the board would get if it were new (store/board_file_name.h).
  std::string newBoardName(const std::string& boardName);

  NoteStore& store_;
  Env& env_;
  const Config& config_;

  // What the lookups know of the open board. The store keeps it with the board's files
  // (NoteStore::setOpenBoardMemo), so that a board kept open behind the open one
  // (NoteStore::setKeepBoardsOpen) takes its own up again with the board, at no cost.
  struct BoardVisit : BoardMemo {
    // Positions of the records appended behind the sorted parts, by key (first one wins).
    AppendedKeys<int32_t> appendedIndex;
    AppendedKeys<int64_t> appendedNotes;
    // The numbers of the sorted records, once loaded; probes counted until then.
    bool keysLoaded = false;
    int64_t probes = 0;
    std::vector<int32_t> sortedIndexKeys;
    std::vector<int64_t> sortedNoteKeys;
    // What the board held when it was opened: records from noteCountAtOpen on, and the
    // records rewritten since, carry texts of this visit; older ones must lie within
    // textEndAtOpen.
    int64_t textEndAtOpen = 0;
    int32_t noteCountAtOpen = 0;
    std::unordered_set<int32_t> rewrittenNotes;
  };
  // The open board's visit; noVisit_ while no board is open (nothing is looked up then).
  BoardVisit* visit_ = &noVisit_;
  BoardVisit noVisit_;

  std::unordered_map<std::string, std::unique_ptr<ScratchFile>> scratch_;
  std::unique_ptr<ScratchFile>* lastScratch_ = nullptr;  // scratch_'s element of lastScratchPath_
  std::string lastScratchPath_;
  // The header lines that had to be trimmed in a copy of their own (a control byte in them).
  std::string statusLine_, titleLine_, bytesLine_;
  ArticleHeader header_;
  IndexRecord basenoteSeen_;  // a basenote's stored record as addArticle refreshes it
  BytesLine bytesFields_;
  // The catalogue records read for the new-board name, and the largest file number in them.
  int32_t catalogSeen_ = 0;
  int64_t largestFileNumber_ = 0;

  // The board selected last through this object, to answer a repeated selection of the
  // same board without scanning the catalogue again.
  bool haveLast_ = false;
  CatalogRecord last_;
  // The name and title last given to selectBoard, before their control bytes were replaced
  // (they give last_'s), and whether replacing changed them.
  CatalogRecord lastRaw_;
  bool lastRawReplaced_ = false;
  // The last selection was captureArticle's, and selected its board: the store's pending
  // catalogue record is as it left it.
  bool articleBoardHeld_ = false;
  Status notStored_;
};

}  // namespace kobs
