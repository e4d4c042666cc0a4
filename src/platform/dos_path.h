// Pure helpers for the program's DOS-style paths and file names; no host access.
// A backslash is a separator unless it is the trail byte of a Shift-JIS double-byte
// character (0x5C is a valid trail byte, as in the character "表").
#pragma once

#include <string>
#include <string_view>
#include <vector>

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

// File names cross the same boundary as text: inside the program they are Shift-JIS,
// and a host whose file names are UTF-8 gets them converted. A name that does not
// convert, or a file copied from a DOS disk whose name still holds Shift-JIS bytes, is
// still reached by its own bytes.
//
// The host forms of a name (a path component, or a whole path), best first: on a UTF-8
// host its UTF-8 form, then its own bytes; on another host the other way round. One form
// when both are the same (ASCII) or the name does not convert.
std::vector<std::string> hostNameForms(std::string_view name, bool utf8Host);
// The program's form of a name that comes from the host or the user in the host's
// encoding (a directory entry, a command-line argument): Shift-JIS when it is UTF-8 that
// converts whole, otherwise its own bytes (it is Shift-JIS already, or no text at all).
std::string programNameForm(std::string_view hostName, bool utf8Host);
// True when two names in the program's form are the same DOS name: ASCII letters compare
// without regard to case, the trail byte of a double-byte character exactly.
bool sameDosName(std::string_view a, std::string_view b);
// The name with its ASCII capitals lowered, trail bytes kept: equal for two names exactly
// when sameDosName holds, so it can key a table of DOS names.
std::string dosNameKey(std::string_view name);

}  // namespace kobs
