// The selective-read list (mode `u`).
//
// How the users combine, per basenote A of a board: the first user of the file decides
// whether A counts as dropped (a mark of 10000) or not (a lower mark); each later user with
// a mark for A can only take a drop back (a lower mark), never add one; a user without a
// mark for A changes nothing. The list then names every maximal run of basenotes 1 to 999
// not counted as dropped.
#include "maintenance/selective_read.h"

#include <memory>
#include <vector>

#include "platform/buffered_io.h"
#include "platform/terminal.h"
#include "users/read_mark_record.h"
#include "users/seq_file.h"
#include "users/user_paths.h"

namespace kobs {
namespace {

constexpr int32_t kLastListed = 999;

std::string macroListPath(const Config& config) { return config.macroDir + "selread.lst"; }

// Selects catalogue board k for reading, as the board list does; 0 when there is no such
// board or its files cannot be opened.
int selectBoardNumber(NoteStore& store, int32_t k) {
  if (k < 0 || k >= store.catalogCount() || !store.readCatalogRecord(k)) return 0;
  store.boardIndex = k;
  store.setUnreadState(k, kUnreadUnknown);
  store.pendingCatalog = store.currentCatalog;
  return store.selectBoard();
}

// Applies one user's marks of the selected board to the dropped table.
void combineMarks(SeqFile& seq, bool firstUser, std::vector<char>* dropped) {
  int32_t basenote = 0, value = 0;
  for (int more = seq.firstMark(&basenote, &value); more; more = seq.nextMark(&basenote, &value)) {
    if (basenote > kLastListed) break;  // marks come in ascending order: the rest are moved basenotes
    if (basenote < 0) continue;
    bool isDropped = value == ReadMarkRecord::kDropped;
    char& flag = (*dropped)[static_cast<size_t>(basenote)];
    flag = firstUser ? isDropped : (flag && isDropped);
  }
}

// The block of one board: its name, the runs of basenotes not dropped, an empty line.
std::string boardBlock(const std::string& board, const std::vector<char>& dropped) {
  std::string block = board + "\r\n";
  int32_t runStart = 0;
  for (int32_t n = 1; n <= kLastListed + 1; ++n) {
    bool listed = n <= kLastListed && !dropped[static_cast<size_t>(n)];
    if (listed && runStart == 0) runStart = n;
    if (!listed && runStart != 0) {
      block += formatText("-s %d -e %d\r\n", static_cast<int>(runStart), static_cast<int>(n - 1));
      runStart = 0;
    }
  }
  return block + "\r\n";
}

}  // namespace

bool writeSelectiveReadList(Env& env, const Config& config, UserFile& users, NoteStore& store) {
  SeqFile seq(env);
  std::vector<std::string> markFiles;
  for (int more = users.firstUser(); more; more = users.nextUser()) {
    markFiles.push_back(readMarkPath(users.current().fileStem));
  }
  users.close();

  std::string out;
  for (int32_t k = 0; selectBoardNumber(store, k); ++k) {
    const std::string board = store.pendingCatalog.boardName;
    std::vector<char> dropped(kLastListed + 1, 0);
    for (size_t i = 0; i < markFiles.size(); ++i) {
      seq.clear();
      seq.setFilename(markFiles[i]);
      if (seq.open()) {
        seq.setBoard(board);
        combineMarks(seq, i == 0, &dropped);
      }
      seq.close();
    }
    out += boardBlock(board, dropped);
  }
  // Written whole beside the list and renamed over it: a link placed under the list's name
  // is replaced, never followed, and a list cut short by a full disk never replaces the last.
  Status st = replaceWholeFile(env, macroListPath(config), config.macroDir + "selread.tmp", out);
  if (!st) reportError(st.message() + ": the selective-read list was not written");
  return st.isOk();
}

}  // namespace kobs
