// The file name of a new ordinary or announcement board: one more than the largest number
// that begins a catalogued file name, as "%03d", then the first two characters of the board
// name and the first two behind its last '.'. Only ASCII letters, digits, '-' and '_' go into
// a name (a board name comes from the log, and 0x5C can be a Shift-JIS trail byte); any other
// byte becomes '_'. A name never exceeds 7 characters: past board 999 the letters are cut.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kobs {

class NoteStore;

// The name for the board numbered `number`; empty when the number alone needs more than 7
// digits.
std::string boardFileName(int64_t number, std::string_view boardName);

// True when the name has the form boardFileName gives: 1 to 7 ASCII letters, digits, '-'
// and '_'. A catalogue record naming anything else (a path, say) names no board's files.
bool isGeneratedBoardFileName(std::string_view name);

// The largest number that begins a file name in the store's catalogue (0 when none).
int64_t largestBoardFileNumber(NoteStore& store);

// boardFileName(largestBoardFileNumber(store) + 1, boardName).
std::string newBoardFileName(NoteStore& store, std::string_view boardName);

}  // namespace kobs
