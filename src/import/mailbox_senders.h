// The sender's basenote in a mailbox board: every sender has one, found as the first index
// record (in file order) whose author is the sender; a new sender's basenote takes the
// number one above the largest basenote number below 10000.
//
// scanForSender reads the open board's index records from the first on for one mail.
// MailboxSenders gives the same answers from a table per board (author -> first record,
// the numbers and response counts, the largest number below 10000), read once and then
// kept up to date with what each mail stores, so that a mail costs the same however many
// senders and mails its mailbox holds.
//
// What must stay true: MailboxSenders::find answers exactly what scanForSender would at
// that moment. A table is used only while the board's index file has changed by nothing
// but the records taken in (NoteStore::indexRevision); anything it cannot account for (a
// board opened again, maybe sorted; a basenote number held by two records; a record that
// could not be read) makes it read the board again.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "store/note_store.h"

namespace kobs {

struct SenderBasenote {
  bool found = false;
  int32_t number = 0;         // the sender's basenote, when found
  int32_t responseCount = 0;  // its response count, when found
  // When not found: the largest basenote number below 10000 of all records (0 when there
  // is none), which the sender's new basenote follows. Not to be used when found.
  int32_t largest = 0;
};

// The first index record of the open board whose author is `author` (as a record reads
// back: cut to its width and trimmed). A record that cannot be read is passed over.
SenderBasenote scanForSender(NoteStore& store, const std::string& author);

class MailboxSenders {
 public:
  // The open board's answer for `author`, as scanForSender gives it.
  SenderBasenote find(NoteStore& store, const std::string& author);
  // After the mail capture has stored an article of basenote `number` into the open board
  // (the sender's new basenote or a mail under it): takes in what that wrote.
  void stored(NoteStore& store, int32_t number);

 private:
  struct Entry {
    int32_t number = 0;
    int32_t responseCount = 0;
  };
  struct Basenote {
    int32_t position = 0;  // of its first record
    int32_t count = 0;     // records with this number
    // The entry of its first record's author when that record is also the author's first
    // (the one whose response count find answers); null otherwise. Entries stay where they
    // are in their map, and a record's author never changes while the table follows it.
    Entry* sender = nullptr;
  };
  struct Board {
    uint64_t revision = 0;  // the board's index revision the table stands for; 0: none
    int32_t records = 0;    // index records taken in
    int32_t largest = 0;
    std::unordered_map<std::string, Entry> senders;  // author -> first record
    std::unordered_map<int32_t, Basenote> numbers;
  };
  // Takes in the open board's records behind those already in the table. False when they
  // could not be read.
  static bool takeIn(NoteStore& store, Board& board);
  // Reads the first record of basenote `number` again into its sender's entry. False when
  // it cannot be read or no longer has that number.
  static bool reread(NoteStore& store, const Basenote& basenote, int32_t number);
  // The table of the open board, made when there is none and `make` is set (else null);
  // the one used last is found without a lookup.
  Board* openBoard(NoteStore& store, bool make);
  void forgetOpenBoard(NoteStore& store);

  std::unordered_map<std::string, Board> boards_;  // by board file name
  Board* last_ = nullptr;                          // the table of lastName_
  std::string lastName_;
};

}  // namespace kobs
