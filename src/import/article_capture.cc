// Article capture and the merge of a pending article into the open board.
#include "import/article_capture.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "import/article_header.h"
#include "import/log_markers.h"
#include "import/trim_again.h"
#include "import/trimmed_line.h"
#include "platform/signals.h"
#include "store/board_file_name.h"
#include "store/field_bytes.h"
#include "store/sorted_search.h"
#include "store/template.h"
#include "text/record_helpers.h"
#include "text/kept_string.h"
#include "text/sjis.h"
#include "users/seq_file.h"

namespace kobs {

namespace {

int64_t noteKey(int32_t basenote, int32_t response) {
  return (static_cast<int64_t>(basenote) << 32) | static_cast<uint32_t>(response);
}

// Counted length of one piece of text against the announced size. Where the service counts
// a line end as one byte, only a piece that ends a line has one to take off: a line longer
// than one read arrives in pieces, and taking a byte off each would let the count run past
// the article into the next screen.
int64_t countedLength(std::string_view raw, bool oneByteLineEnds) {
  const bool endsLine = !raw.empty() && raw.back() == '\n';
  return oneByteLineEnds && endsLine ? static_cast<int64_t>(raw.size()) - 1 : static_cast<int64_t>(raw.size());
}

constexpr int32_t kArchiveFirst = 10001;

// Reads an article's text piece by piece (`read`, as LineSource::read), as far as the
// announced size (-1: to the end of the source) and the most bytes stored (0: no limit)
// take it, and hands each line to `take`. The service's continue prompts are no part of
// the text: neither handed on nor counted, so that storing an article and skipping it read
// exactly the same lines. False when an interruption cut the text short.
template <typename Read, typename Take>
bool readPieces(Read read, int64_t size, int64_t maximum, bool oneByteLineEnds, Take take) {
  int64_t counted = 0;
  std::string_view raw;
  while (size == -1 || counted < size) {
    if (interruptRequested()) return false;
    if (!read(&raw)) break;
    if (markers::startsWith(raw, markers::kContinuePrompt)) continue;
    take(raw);
    counted += countedLength(raw, oneByteLineEnds);
    if (maximum != 0 && counted > maximum) break;
  }
  return true;
}

template <typename Take>
bool readText(LineSource& source, int64_t size, int64_t maximum, bool oneByteLineEnds, Take take) {
  return readPieces([&](std::string_view* raw) { return source.read(raw); }, size, maximum, oneByteLineEnds, take);
}

}  // namespace

ArticleCapture::ArticleCapture(NoteStore& store, Env& env, const Config& config)
    : store_(store), env_(env), config_(config) {}

int ArticleCapture::selectBoard() {
  articleBoardHeld_ = false;
  CatalogRecord& p = store_.pendingCatalog;
  // Selecting the board selected last changes nothing in the store (same record, same
  // kind, the board opened last answers at once), so the catalogue need not be read again.
  // The name and title met again as they came (an article after an article of the same
  // board) need not even have their control bytes replaced again.
  const bool stillOpen = haveLast_ && store_.openBoardName == last_.fileName && p.kind == last_.kind;
  if (stillOpen && p.boardName == lastRaw_.boardName && p.boardTitle == lastRaw_.boardTitle) {
    if (lastRawReplaced_) {
      p.boardName = last_.boardName;
      p.boardTitle = last_.boardTitle;
    }
    p.fileName = last_.fileName;
    return 1;
  }
  lastRaw_.boardName = p.boardName;
  lastRaw_.boardTitle = p.boardTitle;
  replaceFieldControlBytes(p.boardName);
  replaceFieldControlBytes(p.boardTitle);
  lastRawReplaced_ = p.boardName != lastRaw_.boardName || p.boardTitle != lastRaw_.boardTitle;
  if (stillOpen && p.boardName == last_.boardName && p.boardTitle == last_.boardTitle) {
    p.fileName = last_.fileName;
    return 1;
  }
  // A board in the catalogue takes its file name from there; only a new board needs one.
  if (p.fileName.empty() && !store_.catalogued(p.boardName, p.boardTitle)) {
    p.fileName = newBoardName(p.boardName);
    if (p.fileName.empty()) {
      // No name left for a new board: nothing may go into the board open before.
      closeBoard();
      haveLast_ = false;
      return 0;
    }
  }
  int result = store_.selectBoard();
  if (!result && !store_.openFailure()) noteNotStored(store_.openFailure());
  takeUpVisit();
  last_.assignKept(store_.pendingCatalog);
  haveLast_ = true;
  return result;
}

void ArticleCapture::noteNotStored(const Status& st) {
  if (notStored_) notStored_ = st;
}

std::string ArticleCapture::newBoardName(const std::string& boardName) {
  // Only this import adds to the catalogue while it runs, and a record keeps its file name,
  // so the records read once need not be read again at every change of board.
  std::string fileName;
  for (; catalogSeen_ < store_.catalogCount(); ++catalogSeen_) {
    if (store_.catalogFileName(catalogSeen_, &fileName)) {
      largestFileNumber_ = std::max(largestFileNumber_, leadingNumber(fileName));
    }
  }
  // Files left under a name that no catalogue record names (a record lost with the machine
  // before it reached the disk) belong to no board: a new board never takes them up.
  for (int64_t number = largestFileNumber_ + 1;; ++number) {
    std::string name = boardFileName(number, boardName);
    if (name.empty() || !store_.boardFilesExist(name)) return name;
  }
}

// The visit of the board the store has open now: the one it kept with the board's files
// (a board kept open goes on with what was appended to it before), or a new one for files
// just opened, with nothing appended yet.
void ArticleCapture::takeUpVisit() {
  if (!store_.boardFilesOpen()) {
    noVisit_ = BoardVisit();
    visit_ = &noVisit_;
    return;
  }
  if (BoardMemo* memo = store_.openBoardMemo()) {
    visit_ = static_cast<BoardVisit*>(memo);  // the store's only memos are these
    return;
  }
  auto visit = std::make_unique<BoardVisit>();
  visit->textEndAtOpen = store_.textEnd();
  visit->noteCountAtOpen = store_.noteRecordCount();
  visit_ = visit.get();
  store_.setOpenBoardMemo(std::move(visit));
}

void ArticleCapture::closeBoard() {
  articleBoardHeld_ = false;
  // The store may keep the board open, and with it what was appended to it.
  store_.closeBoard();
  takeUpVisit();
}

void ArticleCapture::finishLog() {
  // Every board this log touched goes to the disk here, before the log counts as imported.
  store_.commitBoards();
  takeUpVisit();
  store_.forgetOpenBoard();
  haveLast_ = false;
  articleBoardHeld_ = false;
  lastScratch_ = nullptr;
  scratch_.clear();
}

ScratchFile* ArticleCapture::scratch(const std::string& path) {
  // The mail capture asks for the same file mail after mail: its place in the table is kept
  // (the table's elements stay where they are until erased).
  if (!lastScratch_ || path != lastScratchPath_) {
    lastScratch_ = &scratch_[path];
    lastScratchPath_ = path;
  }
  std::unique_ptr<ScratchFile>& file = *lastScratch_;
  if (file && file->empty()) return file.get();
  file = std::make_unique<ScratchFile>(env_, path);
  // Out of file handles: the boards the store keeps open give theirs back.
  if (!file->isOpen() && store_.releaseFileHandles(file->status())) file = std::make_unique<ScratchFile>(env_, path);
  if (file->isOpen()) return file.get();
  noteNotStored(file->status());
  lastScratch_ = nullptr;
  scratch_.erase(path);
  return nullptr;
}

void ArticleCapture::loadSortedKeys() {
  // Read in runs of records, only their keys taken; a run that cannot be read gives keys
  // that match nothing.
  constexpr int32_t kRun = 4096;
  const bool wide = store_.openBoardWide();
  std::string bytes;
  auto load = [&](int32_t count, size_t length, auto readRun, auto keyOf, auto& keys) {
    keys.clear();
    for (int32_t first = 0; first < count; first += kRun) {
      const int32_t n = std::min(kRun, count - first);
      const bool got = readRun(first, n, &bytes) && bytes.size() == static_cast<size_t>(n) * length;
      for (int32_t k = 0; k < n; ++k) keys.push_back(got ? keyOf(std::string_view(bytes).substr(k * length, length)) : -1);
    }
  };
  load(store_.indexSortedCount(), IndexRecord::length(wide),
       [&](int32_t first, int32_t n, std::string* out) { return store_.readIndexRecords(first, n, out); },
       [&](std::string_view rec) { return IndexRecord::parseCounts(rec, wide).number; }, visit_->sortedIndexKeys);
  load(store_.noteSortedCount(), NoteRecord::length(wide),
       [&](int32_t first, int32_t n, std::string* out) { return store_.readNoteRecords(first, n, out); },
       [](std::string_view rec) {
         const NoteKey r = NoteRecord::parseKey(rec);
         return noteKey(r.basenote, r.response);
       },
       visit_->sortedNoteKeys);
  visit_->keysLoaded = true;
}

int ArticleCapture::captureArticle(std::string_view headerLine, LineSource& log, int32_t* basenotes,
                                   int32_t* responses) {
  // The driver has trimmed the line; a second trim changes it only in rare cases, and only
  // then is it copied.
  std::string again;
  std::string_view line = headerLine;
  if (!line.empty() && static_cast<unsigned char>(line.back()) <= 0x20) {
    again = headerLine;
    trimAgain(again);
    line = again;
  }
  store_.pendingCatalog.kind = ' ';
  bool blankLed = !line.empty() && line[0] == ' ';
  ArticleHeader& header = header_;
  bool ok = parseArticleHeader(line, &header);
  store_.pendingBasenote.number = header.number;
  store_.pendingArticle.basenote = header.number;
  if (!ok) return 0;

  // An article of the board selected for the article before (nothing selected since) finds
  // the store's pending catalogue record and open board as that selection left them.
  if (!header.repeated || !articleBoardHeld_) {
    store_.pendingCatalog.boardName = header.boardName;
    store_.pendingCatalog.boardTitle = header.title;
    store_.pendingCatalog.fileName.clear();
    articleBoardHeld_ = selectBoard() == 1 && haveLast_;
  }

  // Each header line is parsed before the next is read: the views stay valid that long.
  std::string_view status, title, bytes;
  if (!readTrimmedLine(log, &statusLine_, &status)) return 0;
  ArticleStatus st = parseStatusLine(status);
  store_.pendingBasenote.flag = st.flag;
  store_.pendingArticle.response = st.response;
  store_.pendingBasenote.responseCount = st.response;
  if (st.response < 0) return 0;

  if (!readTrimmedLine(log, &titleLine_, &title)) return 0;
  parseTitleLine(title, &store_.pendingBasenote.title);

  if (!readTrimmedLine(log, &bytesLine_, &bytes)) return 0;
  BytesLine& b = bytesFields_;
  if (!parseBytesLine(bytes, !blankLed, &b)) return 0;
  store_.pendingArticle.size = b.size;
  copyIntoKept(&store_.pendingArticle.time, b.time());
  copyIntoKept(&store_.pendingArticle.date, b.date());
  copyIntoKept(&store_.pendingBasenote.date, b.date());
  copyIntoKept(&store_.pendingArticle.author, b.author);
  copyIntoKept(&store_.pendingBasenote.author, b.author);
  copyIntoKept(&store_.pendingArticle.handle, b.handle);

  store_.pendingArticle.offset = store_.textEnd();
  if (store_.boardFilesOpen()) addArticle(log, basenotes, responses, blankLed);
  return 1;
}

bool ArticleCapture::pendingFits() const {
  const IndexRecord& b = store_.pendingBasenote;
  const NoteRecord& a = store_.pendingArticle;
  auto fits6 = [](int64_t v) { return v >= 0 && v <= 999999; };
  return fits6(b.number) && fits6(a.basenote) && fits6(a.response) && fits6(b.responseCount);
}

namespace {

// The store's binary search over keys read from the sorted part: the same probes, so the
// same record met as a search of the file.
template <typename Key>
int32_t searchKeys(const std::vector<Key>& keys, Key wanted) {
  return static_cast<int32_t>(searchSorted(static_cast<int64_t>(keys.size()), wanted, [&](int64_t k, int64_t, Key* probed) {
    *probed = keys[static_cast<size_t>(k)];
    return true;
  }));
}

int64_t probesFor(int32_t n) {
  int64_t p = 1;
  while (n > 1) {
    n /= 2;
    ++p;
  }
  return p;
}

}  // namespace

// Once the board has been searched often enough to pay for it, its sorted keys are read.
void ArticleCapture::loadKeysWhenDue() {
  const int64_t due = (store_.indexSortedCount() + store_.noteSortedCount()) / 2 + 64;
  if (!visit_->keysLoaded && visit_->probes > due) loadSortedKeys();
}

int32_t ArticleCapture::lookupBasenote(int32_t number) {
  loadKeysWhenDue();
  if (visit_->keysLoaded) {
    int32_t pos = searchKeys(visit_->sortedIndexKeys, number);
    if (pos >= 0) return pos;
  } else {
    visit_->probes += probesFor(store_.indexSortedCount());
    if (int32_t pos = store_.indexPosition(number); pos >= 0) return pos;
  }
  return visit_->appendedIndex.find(number);
}

int32_t ArticleCapture::lookupNote(int32_t basenote, int32_t response) {
  // The import's own search of the sorted part: a match counts whether or not the
  // basenote's own record precedes it, so a response stored without its basenote is
  // found again.
  loadKeysWhenDue();
  if (visit_->keysLoaded) {
    int32_t pos = searchKeys(visit_->sortedNoteKeys, noteKey(basenote, response));
    if (pos >= 0) return pos;
    return visit_->appendedNotes.find(noteKey(basenote, response));
  }
  visit_->probes += probesFor(store_.noteSortedCount());
  using Key = std::pair<int32_t, int32_t>;
  NoteKey r;
  const int64_t pos = searchSorted(store_.noteSortedCount(), Key{basenote, response}, [&](int64_t k, int64_t, Key* probed) {
    if (!store_.readNoteKey(static_cast<int32_t>(k), &r)) return false;
    *probed = {r.basenote, r.response};
    return true;
  });
  if (pos >= 0) return static_cast<int32_t>(pos);
  return visit_->appendedNotes.find(noteKey(basenote, response));
}

bool ArticleCapture::noteTextPresent(int32_t position) {
  if (!store_.readNoteRecord(position)) return false;
  if (position >= visit_->noteCountAtOpen || visit_->rewrittenNotes.count(position)) return true;
  const NoteRecord& r = store_.currentNote;
  return r.offset >= 0 && r.size >= 0 && r.offset + r.size <= visit_->textEndAtOpen;
}

void ArticleCapture::appendIndexEntry(int32_t position) {
  visit_->appendedIndex.add(store_.currentIndex.number, position);
}

void ArticleCapture::rebuildAppendedIndex() {
  visit_->appendedIndex.clear();
  visit_->appendedNotes.clear();
  // The sorted parts have shrunk; the records that stay in them are unchanged.
  if (visit_->sortedIndexKeys.size() > static_cast<size_t>(store_.indexSortedCount())) {
    visit_->sortedIndexKeys.resize(store_.indexSortedCount());
  }
  if (visit_->sortedNoteKeys.size() > static_cast<size_t>(store_.noteSortedCount())) {
    visit_->sortedNoteKeys.resize(store_.noteSortedCount());
  }
  for (int32_t k = store_.indexSortedCount(); k < store_.indexRecordCount(); ++k) {
    if (store_.readIndexRecord(k)) visit_->appendedIndex.add(store_.currentIndex.number, k);
  }
  for (int32_t k = store_.noteSortedCount(); k < store_.noteRecordCount(); ++k) {
    if (store_.readNoteRecord(k)) {
      visit_->appendedNotes.add(noteKey(store_.currentNote.basenote, store_.currentNote.response), k);
    }
  }
}

bool ArticleCapture::moveBasenote(int32_t position) {
  // The service has given the number to a new basenote: the stored one, its responses and
  // every user's read marks move to the next archive number.
  int32_t largest = 0;
  for (int32_t k = 0; k < store_.indexRecordCount(); ++k) {
    if (store_.readIndexRecord(k) && store_.currentIndex.number >= kArchiveFirst &&
        store_.currentIndex.number > largest) {
      largest = store_.currentIndex.number;
    }
  }
  int32_t moved = largest ? largest + 1 : kArchiveFirst;
  if (!store_.readIndexRecord(position)) return false;
  int32_t old = store_.currentIndex.number;
  // The read marks move first and the store's records are on the disk before anything
  // new is stored: a run cut short anywhere in between moves the basenote again from where
  // the disk shows it, and the new basenote never takes on the old one's records.
  // A user's marks that could not follow are reported; the basenote moves all the same.
  if (Status st = renumberReadMarks(env_, config_, store_.pendingCatalog.boardName, old, moved); !st) {
    noteNotStored(st);
  }
  store_.currentIndex.number = moved;
  if (!store_.writeIndexRecord(position)) return false;
  store_.lowerIndexSortedCount(position);

  int32_t first = -1;
  for (int32_t k = 0; k < store_.noteRecordCount(); ++k) {
    if (store_.readNoteRecord(k) && store_.currentNote.basenote == old) {
      first = k;
      break;
    }
  }
  if (first >= 0) {
    store_.lowerNoteSortedCount(first);
    for (int32_t k = first; k < store_.noteRecordCount(); ++k) {
      if (store_.readNoteRecord(k) && store_.currentNote.basenote == old) {
        store_.currentNote.basenote = moved;
        store_.writeNoteRecord(k);
      }
    }
  }
  if (!store_.flushBoard()) return false;
  rebuildAppendedIndex();
  return true;
}

bool ArticleCapture::storeText(const TextFrom& text, int32_t notePosition, int32_t* counter) {
  // The note record is made where it is written from (currentNote, whose buffers are kept
  // from article to article), not in a copy.
  NoteRecord& note = store_.currentNote;
  note.assignKept(store_.pendingArticle);
  note.offset = store_.textEnd();
  // An interrupted article is abandoned without its note record; the next import stores
  // it whole. A text the store could not take whole gets no note record either: the store
  // is left as it was before the article (its failure ends the import).
  bool written = true;
  if (text.held && text.held->size == note.size) {
    if (interruptRequested()) return false;
    if (!text.held->bytes.empty()) written = store_.appendText(text.held->bytes);
  } else if (!readText(text.source, note.size, config_.maxArticleBytes, text.oneByteLineEnds,
                       [&](std::string_view raw) { written = store_.appendText(raw) && written; })) {
    return false;
  }
  // The closing template sees the record as announced: its size is the one the log gave.
  std::string closing;  // none without a template (the usual case), at no cost
  if (!config_.closingTemplate.empty()) expandTemplate(&closing, config_.closingTemplate, true, store_);
  if (!closing.empty()) written = store_.appendText(closing) && written;
  if (!written) return false;
  note.size = store_.textEnd() - note.offset;
  bool append = notePosition == store_.noteRecordCount();
  if (!store_.writeNoteRecord(notePosition)) return false;
  if (append) visit_->appendedNotes.add(noteKey(note.basenote, note.response), notePosition);
  if (notePosition < visit_->noteCountAtOpen) visit_->rewrittenNotes.insert(notePosition);
  if (counter) ++*counter;
  return true;
}

void ArticleCapture::skipText(const TextFrom& text) {
  // A held text was read already.
  if (text.held && text.held->size == store_.pendingArticle.size) return;
  readText(text.source, store_.pendingArticle.size, config_.maxArticleBytes, text.oneByteLineEnds, [](std::string_view) {});
}

bool ArticleCapture::gatherText(std::string_view text, int64_t size, bool oneByteLineEnds, HeldText* held) {
  held->size = -1;
  held->bytes = {};
  held->copy.clear();
  if (text.find('\0') != std::string_view::npos) return false;
  // The pieces a LineSource cuts a text without zero bytes into: up to a line feed, at
  // most kMaxPiece bytes, the rest at the end.
  size_t pos = 0;
  auto read = [&](std::string_view* raw) {
    if (pos >= text.size()) return false;
    const size_t want = std::min(text.size() - pos, LineSource::kMaxPiece);
    const void* nl = std::memchr(text.data() + pos, '\n', want);
    *raw = text.substr(pos, nl ? static_cast<size_t>(static_cast<const char*>(nl) - (text.data() + pos)) + 1 : want);
    pos += raw->size();
    return true;
  };
  // While no piece is passed over the pieces taken are the start of the text; from the
  // first one that follows a gap on they are copied.
  size_t taken = 0;
  bool copying = false;
  auto take = [&](std::string_view raw) {
    if (!copying && raw.data() == text.data() + taken) {
      taken += raw.size();
      return;
    }
    if (!copying) held->copy.assign(text.substr(0, taken));
    copying = true;
    held->copy.append(raw);
  };
  if (!readPieces(read, size, config_.maxArticleBytes, oneByteLineEnds, take)) return false;
  held->bytes = copying ? std::string_view(held->copy) : text.substr(0, taken);
  held->size = size;
  return true;
}

int ArticleCapture::addArticle(LineSource& source, int32_t* basenotes, int32_t* responses, bool oneByteLineEnds,
                               const HeldText* held) {
  const TextFrom text{source, oneByteLineEnds, held};
  IndexRecord& pb = store_.pendingBasenote;
  NoteRecord& pa = store_.pendingArticle;
  replaceFieldControlBytes(pb.title);
  if (!store_.boardFilesOpen()) return 1;
  if (!pendingFits()) {
    skipText(text);
    return 1;
  }
  // The pending texts in the form reading a record gives them back: cut to their columns
  // and trimmed.
  // (made when first needed: a new article is compared with nothing).
  // Mostly that is a part of the pending text (trimmedAsView); a text with a control byte
  // is trimmed into a copy.
  const size_t authorWidth = store_.isMailboxBoard() ? 40 : 8;
  bool formsMade = false;
  std::string_view basenoteAuthor, basenoteDate, articleAuthor, articleDate, articleTime;
  std::string copies[5];
  auto makeForms = [&]() {
    if (formsMade) return;
    auto form = [](std::string_view text, size_t width, std::string& copy) {
      std::string_view view;
      if (trimmedAsView(cutToWidth(text, width), &view)) return view;
      copy = cutAndTrim(text, width);
      return std::string_view(copy);
    };
    basenoteAuthor = form(pb.author, authorWidth, copies[0]);
    basenoteDate = form(pb.date, 8, copies[1]);
    articleAuthor = form(pa.author, authorWidth, copies[2]);
    articleDate = form(pa.date, 8, copies[3]);
    articleTime = form(pa.time, 5, copies[4]);
    formsMade = true;
  };
  auto sameBasenote = [&](const IndexRecord& rec) {
    makeForms();
    return rec.author == basenoteAuthor || rec.date == basenoteDate;
  };
  auto sameArticle = [&](const NoteRecord& rec) {
    makeForms();
    return rec.author == articleAuthor && rec.date == articleDate && rec.time == articleTime;
  };

  if (pa.response == 0) {
    int32_t pos = lookupBasenote(pb.number);
    if (pos >= 0 && store_.readIndexRecord(pos)) {
      IndexRecord& rec = basenoteSeen_;
      rec.assignKept(store_.currentIndex);
      if (sameBasenote(rec)) {
        if (rec.title != pb.title) rec.title = pb.title;
        if (rec.responseCount < pb.responseCount) rec.responseCount = pb.responseCount;
        if (rec.flag != pb.flag) rec.flag = pb.flag;
        store_.currentIndex.assignKept(rec);
        store_.writeIndexRecord(pos);
        // Normally the basenote's text is stored with its index record; it is missing only
        // when an earlier import was killed between the two.
        int32_t q = lookupNote(pb.number, 0);
        if (q >= 0 && noteTextPresent(q)) {
          skipText(text);
        } else {
          storeText(text, q >= 0 ? q : store_.noteRecordCount(), basenotes);
        }
        return 1;
      }
      if (!moveBasenote(pos)) {
        skipText(text);
        return 1;
      }
    }
    // A new basenote. Its own note record may already be there when an earlier import was
    // killed before the index record reached the disk.
    int32_t q = lookupNote(pb.number, 0);
    bool textStored = q >= 0 && noteTextPresent(q) && sameArticle(store_.currentNote);
    // The text and its note record go first: an index line never counts an article the
    // store does not hold.
    if (textStored) {
      skipText(text);
    } else if (!storeText(text, store_.noteRecordCount(), basenotes)) {
      return 1;
    }
    int32_t at = store_.indexRecordCount();
    store_.currentIndex.assignKept(pb);
    if (store_.writeIndexRecord(at)) appendIndexEntry(at);
    return 1;
  }

  int32_t pos = lookupBasenote(pb.number);
  if (pos >= 0) store_.raiseResponseCount(pos, pa.response);
  int32_t q = lookupNote(pa.basenote, pa.response);
  if (q < 0) {
    storeText(text, store_.noteRecordCount(), responses);
  } else if (noteTextPresent(q) && sameArticle(store_.currentNote)) {
    skipText(text);
  } else {
    storeText(text, q, responses);
  }
  return 1;
}

}  // namespace kobs
