// Pure helpers for the program's DOS-style paths; no host access.
// A backslash is a separator unless it is the trail byte of a Shift-JIS double-byte
// character (0x5C is a valid trail byte, as in the character "表").
#pragma once

#include <string>
#include <string_view>

namespace kobs {

// The path with every separating backslash turned into '/'. '/' passes through.
std::string dosToHostSeparators(std::string_view dosPath);

// Position of the last separator ('\\' outside a double-byte character, or '/'),
// std::string_view::npos when there is none.
size_t lastPathSeparator(std::string_view path);

// A directory prefix that file names can be put behind: a separator is added unless the
// path is empty (the current directory) or already ends in one.
std::string withTrailingSeparator(std::string_view directory);

// DOS wildcard match of one file name: '*' any run, '?' any one character; letters compare
// without regard to ASCII case.
bool wildcardMatch(std::string_view pattern, std::string_view name);

// True when the two names are equal without regard to ASCII case.
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);
// The name with its ASCII capitals lowered: equal for two names exactly when
// equalsIgnoringAsciiCase holds, so it can key a table of names.
std::string lowerAsciiCase(std::string_view name);

}  // namespace kobs
