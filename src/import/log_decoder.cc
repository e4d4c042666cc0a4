// Character set and line-end conversion of a log.
#include "import/log_decoder.h"

#include <algorithm>
#include <cstring>

namespace kobs {

namespace {

const unsigned char kByteOrderMark[] = {0xEF, 0xBB, 0xBF};

bool beginsWithByteOrderMark(std::string_view s) {
  return s.size() >= sizeof kByteOrderMark && std::memcmp(s.data(), kByteOrderMark, sizeof kByteOrderMark) == 0;
}

}  // namespace

LogDecoder::LogDecoder(SourceRef input, LogEncoding encoding)
    : input_(std::move(input)), encoding_(encoding) {}

uint64_t LogDecoder::diskPosition(size_t used) const {
  if (handedRaw_ && input_->exactPositions()) return inputDisk_ + used;
  return input_->diskPosition(sourcePiece_);
}

void LogDecoder::gather(std::string* into, size_t want) {
  std::string_view piece;
  while (into->size() < want && !sourceEnded_) {
    if (input_->next(&piece)) {
      sourcePiece_ = piece.size();
      into->append(piece);
    } else {
      sourceEnded_ = true;
    }
  }
}

bool LogDecoder::nextInput(std::string_view* in) {
  handedRaw_ = true;
  if (!held_.empty()) {
    handing_.swap(held_);
    held_.clear();
    *in = handing_;
    inputDisk_ = heldDisk_;
    return true;
  }
  if (!pending_.empty()) {
    *in = pending_;
    pending_ = {};
    inputDisk_ = pendingDisk_;
    return true;
  }
  if (sourceEnded_ || !input_->next(in)) {
    sourceEnded_ = true;
    return false;
  }
  sourcePiece_ = in->size();
  inputDisk_ = input_->diskPosition(0);
  return true;
}

void LogDecoder::start() {
  started_ = true;
  if (encoding_ == LogEncoding::kAuto || encoding_ == LogEncoding::kUtf8) dropByteOrderMark();
  if (encoding_ != LogEncoding::kAuto) choose(encoding_);
}

void LogDecoder::dropByteOrderMark() {
  std::string_view first;
  if (!input_->next(&first)) {
    sourceEnded_ = true;
    return;
  }
  sourcePiece_ = first.size();
  pendingDisk_ = heldDisk_ = input_->diskPosition(0);
  std::string_view head = first;
  if (first.size() >= sizeof kByteOrderMark) {
    pending_ = first;
  } else {
    held_.assign(first);
    gather(&held_, sizeof kByteOrderMark);
    head = held_;
  }
  if (!beginsWithByteOrderMark(head)) return;
  encoding_ = LogEncoding::kUtf8;
  if (head.data() == pending_.data()) {
    pending_.remove_prefix(sizeof kByteOrderMark);
  } else {
    held_.erase(0, sizeof kByteOrderMark);
  }
  pendingDisk_ = heldDisk_ += sizeof kByteOrderMark;
}

size_t LogDecoder::lineEndsNeed(std::string_view text) const {
  if (lineEnds_ != LineEnds::kUndecided) return 0;
  size_t first = text.find_first_of("\r\n");
  if (first == std::string_view::npos) return 0;
  // An LF, or a CR LF, tells at once; a CR with something else behind it may be a stray
  // CR of a CR LF log or the line end of a CR log, which the look ahead tells.
  if (text[first] == '\n') return first + 1;
  if (first + 1 >= text.size()) return first + 2;
  return text[first + 1] == '\n' ? first + 2 : first + kLookahead + 1;
}

void LogDecoder::decideLineEnds(std::string_view text, bool complete) {
  if (lineEnds_ != LineEnds::kUndecided) return;
  size_t first = text.find_first_of("\r\n");
  if (first == std::string_view::npos) return;
  std::string_view window = text.substr(first, kLookahead);
  size_t lf = window.find('\n');
  // The first LF of a shorter text is the first of the whole window too.
  if (lf != std::string_view::npos) {
    lineEnds_ = lf > 0 && window[lf - 1] == '\r' ? LineEnds::kAsIs : LineEnds::kLf;
  } else if (window.size() == kLookahead || complete) {
    lineEnds_ = LineEnds::kCr;
  }
}

void LogDecoder::recognise(std::string_view text, bool complete) {
  size_t t = firstTelltale(text);
  // A telltale that came in with more text for another decision waits for its own look
  // ahead: the next round gathers it.
  if (t == std::string_view::npos || (!complete && text.size() - t <= kLookahead)) return;
  std::string_view window = text.substr(t, kLookahead);
  choose(recognizeEncoding(window, complete && window.size() == text.size() - t));
  // What stands before the telltale has passed as it is wherever the pieces fall, and so
  // it does here too (a shift byte of ISO-2022-JP before it stays).
  plainPrefix_ = t;
}

void LogDecoder::decideIn(std::string_view* in) {
  // Each decision looks at as much as it needs behind its first telltale or line end (64
  // KiB for the character set), however the source's pieces fall; one byte more tells
  // whether the log goes on behind them. A pipe is waited for as long as that takes.
  size_t telltale = std::string_view::npos;
  if (encoding_ == LogEncoding::kAuto) {
    telltale = firstTelltale(*in);
    // An escape at the very end may be the start of one of ISO-2022-JP's.
    size_t esc = in->find('\x1b', in->size() < 3 ? 0 : in->size() - 3);
    if (telltale == std::string_view::npos && esc != std::string_view::npos) telltale = esc;
  }
  size_t need = lineEndsNeed(*in);
  if (telltale != std::string_view::npos) need = std::max(need, telltale + kLookahead + 1);
  if (need == 0) return;
  std::string gathered;
  std::string_view text = *in;
  if (text.size() < need && !sourceEnded_) {
    // The look ahead reads on, past the buffer `in` lies in: it moves to held_ first.
    gathered.assign(*in);
    gather(&gathered, need);
    text = gathered;
  }
  decideLineEnds(text, sourceEnded_);
  if (encoding_ == LogEncoding::kAuto) recognise(text, sourceEnded_);
  if (!gathered.empty()) {
    held_.swap(gathered);
    heldDisk_ = inputDisk_;
    *in = {};
  }
}

void LogDecoder::choose(LogEncoding encoding) {
  encoding_ = encoding;
  if (encoding == LogEncoding::kEuc || encoding == LogEncoding::kJis || encoding == LogEncoding::kUtf8) {
    conversion_ = std::make_unique<Cp932Conversion>(encoding);
  }
}

bool LogDecoder::next(std::string_view* piece) {
  if (!started_) start();
  for (;;) {
    std::string_view in;
    if (!nextInput(&in)) {
      handedRaw_ = false;
      if (!conversion_ || finished_) return false;
      finished_ = true;
      converted_.clear();
      conversion_->finish(&converted_);
      if (converted_.empty()) return false;
      *piece = transformConverted();
      return true;
    }
    if (encoding_ == LogEncoding::kAuto || lineEnds_ == LineEnds::kUndecided) decideIn(&in);
    if (in.empty()) continue;
    std::string_view out = transform(in);
    if (out.empty()) continue;
    *piece = out;
    return true;
  }
}

std::string_view LogDecoder::transform(std::string_view in) {
  if (conversion_) {
    converted_.clear();
    size_t plain = std::min(plainPrefix_, in.size());
    converted_.append(in.substr(0, plain));
    plainPrefix_ = 0;
    conversion_->convert(in.substr(plain), &converted_);
    handedRaw_ = false;
    return transformConverted();
  }
  if (lineEnds_ == LineEnds::kAsIs || lineEnds_ == LineEnds::kUndecided) return in;
  handedRaw_ = false;
  mended_.clear();
  mendLineEnds(in, &mended_);
  return mended_;
}

std::string_view LogDecoder::transformConverted() {
  if (lineEnds_ == LineEnds::kAsIs || lineEnds_ == LineEnds::kUndecided) return converted_;
  mended_.clear();
  mendLineEnds(converted_, &mended_);
  return mended_;
}

void LogDecoder::mendLineEnds(std::string_view in, std::string* out) {
  out->reserve(in.size() + in.size() / 16 + 16);
  size_t i = 0;
  if (lineEnds_ == LineEnds::kLf) {
    while (i < in.size()) {
      const void* hit = std::memchr(in.data() + i, '\n', in.size() - i);
      size_t lf = hit ? static_cast<size_t>(static_cast<const char*>(hit) - in.data()) : in.size();
      out->append(in.data() + i, lf - i);
      if (lf == in.size()) break;
      bool crBefore = lf > 0 ? in[lf - 1] == '\r' : lastWasCr_;
      if (!crBefore) out->push_back('\r');
      out->push_back('\n');
      i = lf + 1;
    }
  } else {
    // CR alone: every CR, LF and CR LF ends one line with CR LF.
    bool afterCr = lastWasCr_;
    while (i < in.size()) {
      size_t run = i;
      while (run < in.size() && in[run] != '\r' && in[run] != '\n') ++run;
      if (run > i) afterCr = false;
      out->append(in.data() + i, run - i);
      if (run == in.size()) break;
      if (in[run] == '\r') {
        out->append("\r\n");
        afterCr = true;
      } else if (!afterCr) {
        out->append("\r\n");
      } else {
        afterCr = false;  // the LF of a CR LF already written
      }
      i = run + 1;
    }
    lastWasCr_ = afterCr;
    return;
  }
  if (!in.empty()) lastWasCr_ = in.back() == '\r';
}

}  // namespace kobs
