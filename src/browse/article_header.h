// The four header lines of an article, in the screen form (screen file and print) or the
// export form (saved files, which repeat the service's own article display so that the log
// import recognises them):
//   " Note 12 title (name)" / "Note 12 title (name)"
//   "[ RESPONSE:   3 of  12 ] (Closed)" and the like
//   "Title:...", "Handle: ..." (a mailbox sender's basenote) or "Subject:..." (a mail)
//   "Bytes: 120 Date : 95/03/07 13:30 Author pcs01234(handle)" /
//   "Bytes: 118 Date : 1:30pm  3/07/95  Author: pcs01234 (handle)"
#pragma once

#include <array>
#include <string>

namespace kobs {

class NoteStore;

// The header of the store's current article (current note and index records, the open
// board of the pending catalogue record), each line without its line end. Showing a
// response numbered above its basenote's response count raises the count and writes the
// index record back at the index cursor.
std::array<std::string, 4> articleHeaderLines(NoteStore& store, bool exportForm);

// The same lines appended to *out, each ended by CR LF.
void writeArticleHeader(NoteStore& store, std::string* out, bool exportForm);

// The subject of the current article, a mail: the rest of its first line that begins with
// "Subject:", decoded and trimmed; empty when there is none.
std::string mailSubject(NoteStore& store);

}  // namespace kobs
