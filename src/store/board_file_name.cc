// New board file names: a unique leading number and up to four safe letters, 7 at most.
#include "store/board_file_name.h"

#include <algorithm>
#include <charconv>

#include "platform/terminal.h"
#include "store/note_store.h"
#include "text/record_helpers.h"

namespace kobs {

namespace {

// Numbers a new board one above the largest leading number found in a scan of the whole catalogue,
// then adds letters cleaned byte by byte. The number has first claim on the seven characters and
// the letters take what is left.
constexpr size_t kMaxFileName = 7;

bool isSafeChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

char safeChar(char c) { return isSafeChar(c) ? c : '_'; }

std::string firstTwo(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size() && i < 2; ++i) out += safeChar(text[i]);
  return out;
}

}  // namespace

// Board 12 named "comp.lang" gives "012" + "co" + "la" = "012cola"; board 1000 leaves room for
// three letters: "1000col".
std::string boardFileName(int64_t number, std::string_view boardName) {
  // The number as "%03lld" would give it (made for every new board, so without printf).
  char digits[24];
  char* end = std::to_chars(digits, digits + sizeof digits, number < 0 ? 0 : number).ptr;
  std::string name(digits, static_cast<size_t>(end - digits));
  if (name.size() < 3) name.insert(0, 3 - name.size(), '0');
  // Refused rather than cut, since a cut number could repeat one in use; this also keeps the
  // subtraction below from wrapping.
  if (name.size() > kMaxFileName) return std::string();
  std::string letters = firstTwo(boardName);
  size_t dot = boardName.rfind('.');
  if (dot != std::string_view::npos) letters += firstTwo(boardName.substr(dot + 1));
  letters.resize(std::min(letters.size(), kMaxFileName - name.size()));
  return name + letters;
}

bool isGeneratedBoardFileName(std::string_view name) {
  return !name.empty() && name.size() <= kMaxFileName && std::all_of(name.begin(), name.end(), isSafeChar);
}

int64_t largestBoardFileNumber(NoteStore& store) {
  int64_t largest = 0;
  for (int32_t k = 0; k < store.catalogCount(); ++k) {
    // The scan works through the store's currentCatalog, so a caller must not count on that record
    // afterwards.
    if (!store.readCatalogRecord(k)) continue;
    int64_t n = leadingNumber(store.currentCatalog.fileName);
    if (n > largest) largest = n;
  }
  return largest;
}

std::string newBoardFileName(NoteStore& store, std::string_view boardName) {
  return boardFileName(largestBoardFileNumber(store) + 1, boardName);
}

}  // namespace kobs
