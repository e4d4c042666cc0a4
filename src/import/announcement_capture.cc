// Announcement and news capture.
#include "import/announcement_capture.h"

#include "import/announcement_header.h"
#include "import/log_markers.h"
#include "import/scratch_file.h"
#include "text/sjis.h"

namespace kobs {

AnnouncementCapture::AnnouncementCapture(ArticleCapture& articles, Env&, const Config& config)
    : articles_(articles), store_(articles.store()), config_(config) {}

void AnnouncementCapture::selectAnnounceBoard(const std::string& entry) {
  AnnounceBoard board;
  if (!parseAnnounceEntry(entry, &board)) return;
  CatalogRecord& p = store_.pendingCatalog;
  p.boardName = board.name;
  p.boardTitle = board.title;
  p.fileName.clear();  // the new-board name, given by the selection when needed
  p.kind = '*';
  announceBoard_ = articles_.selectBoard() ? store_.openBoardName : std::string();
  store_.lastItemNumber = 0;
}

int AnnouncementCapture::captureAnnouncement(LineSource& log, int32_t number, int32_t* counter) {
  // An item is stored only into the announcement board that a header line selected, and
  // only while that board is the open one: not into a board of articles read before it.
  if (announceBoard_.empty() || store_.openBoardName != announceBoard_) return 0;
  if (store_.lastItemNumber >= number) {
    articles_.closeBoard();
    return 0;
  }
  store_.lastItemNumber = number;
  if (!store_.boardFilesOpen()) return 0;

  std::string titleLine, bytesLine;
  if (!log.read(&titleLine) || !log.read(&bytesLine)) return 0;
  trimLine(titleLine);
  trimLine(bytesLine);
  AnnounceItem item;
  bool ok = parseAnnounceItem(titleLine, bytesLine, &item);
  IndexRecord& pb = store_.pendingBasenote;
  NoteRecord& pa = store_.pendingArticle;
  if (!ok) return 0;

  pb.title = item.title;
  pb.author = std::string(markers::kManagerId);
  pa.author = std::string(markers::kManagerId);
  pa.handle = std::string(markers::kManagerHandle);
  pb.flag = '@';
  pa.size = item.size;
  pb.date = item.date;
  pa.date = item.date;
  pa.time = item.time;

  int32_t basenote = 1;
  int32_t count = store_.indexRecordCount();
  if (count > 0 && store_.readIndexRecord(count - 1)) basenote = store_.currentIndex.number + 1;
  pb.number = basenote;
  pa.basenote = basenote;
  pa.response = 0;
  pb.responseCount = 0;

  {
    ScratchFile* text = articles_.scratch(config_.tempDir + "basenote.tmp");
    if (!text) return 0;
    text->write("\r\n\r\n" + item.fullTitle + "\r\n\r\n");
    text->rewind();
    if (!text->status()) {
      articles_.noteNotStored(text->status());
      return 0;
    }
    pa.size = static_cast<int64_t>(titleLine.size()) + 4;
    pa.offset = store_.textEnd();
    int32_t ownBasenotes = 0, ownResponses = 0;
    articles_.addArticle(text->rewind(), &ownBasenotes, &ownResponses, true);
  }

  // addArticle may have replaced control bytes of the pending title; the numbers stand.
  pb.number = basenote;
  pa.basenote = basenote;
  pa.size = item.size;
  pa.response = 1;
  pb.responseCount = 1;
  pa.offset = store_.textEnd();
  int32_t ownBasenotes = 0;
  return articles_.addArticle(log, &ownBasenotes, counter, true);
}

}  // namespace kobs
