// The user's read marks of the selected board looked up in the order of a pass over the
// board's basenotes (ascending numbers): each lookup steps on from the last one, so a pass
// over every basenote costs one walk through the marks rather than a search per basenote.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "users/seq_file.h"

namespace kobs {

class ReadMarkWalk {
 public:
  explicit ReadMarkWalk(const SeqFile& marks)
      : begin_(marks.boardMarks().data()), end_(begin_ + marks.boardMarks().size()), at_(begin_) {}

  // The user's mark for the basenote: its last response read, 0 without a mark.
  int32_t markOf(int32_t basenote) {
    // A step back (a pass that does not go in ascending order) searches afresh.
    if (at_ != begin_ && at_[-1].basenote >= basenote) {
      at_ = std::lower_bound(begin_, end_, basenote, [](const ReadMark& m, int32_t n) { return m.basenote < n; });
    }
    while (at_ != end_ && at_->basenote < basenote) ++at_;
    return at_ != end_ && at_->basenote == basenote ? at_->value : 0;
  }

 private:
  const ReadMark* begin_;
  const ReadMark* end_;
  const ReadMark* at_;
};

}  // namespace kobs
