// Announcement and news capture: a log line that ends with one of the "#ann" header lines
// selects (or creates) that announcement board; every following "[ ANNOUNCE n" or
// "[ NEWS n" item is stored there as a basenote by the service's manager whose text is the
// item's title, with the item's text as response 1. Item numbers must rise: an item whose
// number is not above the last one closes the board, and nothing more is stored in it
// until another board has been selected in between. An item that follows no header line,
// or follows one but another board has been selected since, is not stored anywhere.
#pragma once

#include <cstdint>
#include <string>

#include "config/config.h"
#include "import/article_capture.h"
#include "import/log_source.h"
#include "platform/env.h"

namespace kobs {

class AnnouncementCapture {
 public:
  AnnouncementCapture(ArticleCapture& articles, Env& env, const Config& config);

  void selectAnnounceBoard(const std::string& entry);
  int captureAnnouncement(LineSource& log, int32_t number, int32_t* counter);

 private:
  ArticleCapture& articles_;
  NoteStore& store_;
  const Config& config_;
  std::string announceBoard_;  // file name of the board the last header line selected
};

}  // namespace kobs
