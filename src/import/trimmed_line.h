// A log line read trimmed, as trimLine trims it, without a copy of the line: trimming cuts
// only the end of nearly every line of a log, and then the line is a view into the log's
// own buffer. A line with a control byte or a zero byte before its trimmed end is trimmed in
// a buffer the caller keeps.
//
// What must stay true: the view is exactly what reading the line into a string and calling
// trimLine on it gives, and it is valid only until the next read of the source (or the next
// use of the buffer).
#pragma once

#include <string>
#include <string_view>

#include "import/log_source.h"
#include "text/sjis.h"

namespace kobs {

// The next line of `source` trimmed into *line; false at the end of the source.
inline bool readTrimmedLine(LineSource& source, std::string* buffer, std::string_view* line) {
  std::string_view raw;
  if (!source.read(&raw)) return false;
  if (trimmedAsView(raw, line)) return true;
  buffer->assign(raw);
  trimLine(*buffer);
  *line = *buffer;
  return true;
}

}  // namespace kobs
