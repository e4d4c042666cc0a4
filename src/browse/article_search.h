// Searching the open board for a text, from the current article forwards or backwards, in
// the author, handle, date and time of each article and the title of each basenote.
//
// The search reads the board's files itself and moves the cursor only onto the article it
// finds (or back onto the one it started from), so nothing it reads on the way disturbs
// the article on screen. A key pressed during the search ends it; what counts as a key
// press is given by the caller (KeyPoll), so that input from a pipe or a script never ends
// a search.
#pragma once

#include <string_view>

#include "pager/view_file.h"

namespace kobs {

class Console;
class NoteStore;

// Asked between records whether the user has pressed a key to end the search.
class KeyPoll {
 public:
  virtual ~KeyPoll() = default;
  // True when a key is waiting; the whole key is then read, so that it does nothing else.
  virtual bool keyPressed() = 0;
};

// A key press on the console's keyboard, when the input is a terminal; input from a pipe
// or a file never counts, as every byte of it would end the search at once.
class ConsoleKeyPoll final : public KeyPoll {
 public:
  explicit ConsoleKeyPoll(Console& console) : console_(console) {}
  bool keyPressed() override;

 private:
  Console& console_;
};

// Never a key press: for batch runs and tests.
class NoKeyPoll final : public KeyPoll {
 public:
  bool keyPressed() override { return false; }
};

// Searches from the current article forwards (key ']') or backwards (any other key) for the
// nearest article whose author, handle, date or time contains the text (bytes, case
// significant), or that is a basenote whose title contains it; the first field that holds
// it, in that order, gives the status: "find author", "find handle", "find date", "find
// time" or "find title". The article found is shown and the answer is showArticle's.
// Without a find the article the search started from is shown again with "can't find", or
// "user about" when a key ended the search, and the answer is 0. With the board's files
// not open the answer is 1 and nothing is said.
int searchArticles(NoteStore& store, ViewFile& view, std::string_view text, int key, KeyPoll& keys);

}  // namespace kobs
