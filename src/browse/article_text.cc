// The article text reader. Reads go through the store's text file in blocks, each cut at the
// article's end, so that no caller can see bytes that belong to another article.
#include "browse/article_text.h"

#include <algorithm>

#include "store/note_store.h"
#include "text/kanji.h"

namespace kobs {

namespace {

constexpr int64_t kReadBlock = 64 * 1024;

}  // namespace

ArticleText::ArticleText(NoteStore& store, const NoteRecord& note)
    : store_(store), next_(std::max<int64_t>(0, note.offset)), end_(next_ + std::max<int64_t>(0, note.size)) {}

bool ArticleText::fill() {
  if (next_ >= end_) return false;
  std::string block;
  if (!store_.readText(next_, std::min(kReadBlock, end_ - next_), &block) || block.empty()) {
    end_ = next_;  // the text file ends (or fails) before the article does
    return false;
  }
  next_ += static_cast<int64_t>(block.size());
  buffer_.erase(0, used_);
  used_ = 0;
  buffer_ += block;
  return true;
}

bool ArticleText::nextLine(std::string* line) {
  line->clear();
  for (;;) {
    size_t lf = buffer_.find('\n', used_);
    if (lf != std::string::npos && lf - used_ < kLongestPiece) {
      line->assign(buffer_, used_, lf + 1 - used_);
      used_ = lf + 1;
      return true;
    }
    if (buffer_.size() - used_ >= kLongestPiece || !fill()) break;
  }
  size_t n = std::min(buffer_.size() - used_, kLongestPiece);
  if (n == 0) return false;
  line->assign(buffer_, used_, n);
  used_ += n;
  return true;
}

bool ArticleText::nextBytes(size_t n, std::string* bytes) {
  bytes->clear();
  if (used_ >= buffer_.size() && !fill()) return false;
  size_t take = std::min(n, buffer_.size() - used_);
  bytes->assign(buffer_, used_, take);
  used_ += take;
  return true;
}

std::string decodeArticleLine(std::string_view line) {
  if (line.find('\0') == std::string_view::npos) return jisToShiftJis(decodeMimeWords(line));
  std::string clean;
  clean.reserve(line.size());
  for (char c : line) {
    if (c != '\0') clean += c;
  }
  return jisToShiftJis(decodeMimeWords(clean));
}

}  // namespace kobs
