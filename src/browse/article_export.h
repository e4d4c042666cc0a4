// The current article written out of the reader: saved to a file of the user's choice (in
// the export form, which the log import reads back like a display of the service), quoted
// into a new message file, and the signature appended to a composed message.
//
// Files stay Shift-JIS, with the article's text copied byte for byte. Each writer answers
// 1 on success and 0 when its file cannot be opened, created or written; a failed write
// leaves the file as it was before.
#pragma once

#include <string>

namespace kobs {

class NoteStore;

// The current article appended to *out: without quote, the header in export form, the text
// and CR LF; with quote, the text with the quote prefix (#inc line 1, short form) at the
// start of each line and the citation line (#inc line 5 in a mailbox, else line 3) above
// it when #top is set, below it otherwise, then CR LF.
void writeArticleText(NoteStore& store, std::string* out, bool quote);

// Saves the current article (key a lower-case letter) or its whole basenote with every
// response (key an upper-case letter) to path, replacing the file or appending to it.
// The store's current article is the same afterwards.
int saveArticle(NoteStore& store, const std::string& path, int key, bool quote, bool append);

// Creates the message file of a new response (response true) or mail: a line end, and for
// an upper-case key the current article quoted.
int writeMessageFile(NoteStore& store, const std::string& path, int key, bool response);

// Appends the signature (#sig line 1 for a response, line 2 otherwise) to the message file,
// over a final Ctrl-Z. Its tokens: $H the handle given, $D the date and time now,
// $R/$r the basenote's response count ("BaseNote"/"Res.12", "basenote"/"res.12"), $N the
// basenote number, $B the board, $C a line end; any other '$' stands for itself.
int appendSignature(NoteStore& store, const std::string& path, const std::string& handle, bool response);

// The signature's text, as appendSignature writes it (for the given time text).
std::string expandSignature(const NoteStore& store, const std::string& templ, const std::string& handle,
                            const std::string& now);

}  // namespace kobs
