// Fuzzes the read-mark file and the user record. The first byte picks the case:
// - odd: the read marks start from an empty file and the rest of the input is a stream of
//   operations (select a board, set, reset, read, iterate, renumber); every answer is
//   checked against a plain model of the marks, so a lost, lowered or misplaced mark aborts.
// - even: the rest is a damaged read-mark file, worked on by the same operations (which
//   must neither crash nor overrun), and a user record parsed from it must fit its widths.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "platform/env.h"
#include "platform/memory_env.h"
#include "users/read_mark_record.h"
#include "users/seq_file.h"
#include "users/user_record.h"

namespace {

const char* const kBoards[] = {"fj", "fj.comp", "fj.comp.lang", "mailbox.abcd1234", "z"};

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool modelled = data[0] & 1;
  std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);

  kobs::MemoryEnv env;
  env.createDirectory("usr");
  kobs::Config config;
  config.userDir = "usr\\";
  std::string userRecord;
  kobs::UserRecord user;
  user.id = "abcd1234";
  user.fileStem = "usr\\abcd1234";
  user.format(&userRecord);
  check(kobs::writeWholeFile(env, "usr\\userfile.kob", userRecord).isOk());
  if (!modelled) {
    check(kobs::writeWholeFile(env, "usr\\abcd1234.seq", rest).isOk());
    // Any bytes parse into a record whose fields fit their widths, so that writing it back
    // keeps the CR LF in place.
    kobs::UserRecord parsed = kobs::UserRecord::parse(rest);
    std::string bytes;
    check(parsed.format(&bytes) && bytes.size() == kobs::UserRecord::kLength && bytes.ends_with("\r\n"));
    check(kobs::UserRecord::parse(bytes).mark == parsed.mark);
  }

  // model[board][basenote] = value
  std::map<std::string, std::map<int32_t, int32_t>> model;
  std::string board;
  auto seq = std::make_unique<kobs::SeqFile>(env);
  seq->setFilename("usr\\abcd1234.seq");
  check(seq->open() == 1);
  const std::string& ops = modelled ? rest : std::string(rest.substr(0, 64));
  for (size_t i = 0; i + 2 < ops.size(); i += 3) {
    const unsigned op = static_cast<unsigned char>(ops[i]) % 6;
    const int32_t a = 1 + static_cast<unsigned char>(ops[i + 1]) % 24;
    int32_t v = static_cast<unsigned char>(ops[i + 2]) % 12;
    switch (op) {
      case 0:
        board = kBoards[static_cast<unsigned char>(ops[i + 1]) % 5];
        seq->setBoard(board);
        model[board];
        break;
      case 1:
      case 2: {
        if (v == 11) v = kobs::ReadMarkRecord::kDropped;
        if (op == 2 && v == 0) v = -1;
        int32_t before = seq->setMark(a, v);
        if (modelled && !board.empty()) {
          auto& marks = model[board];
          auto it = marks.find(a);
          // A board without marks keeps its placeholder, which answers 0 and takes the
          // first mark above 0 (or a reset).
          const bool placeholder = marks.empty();
          check(before == (it != marks.end() ? it->second : placeholder ? 0 : -1));
          if (v == -1) {
            marks[a] = 0;
          } else if (it != marks.end() ? it->second < v : !(placeholder && v == 0)) {
            marks[a] = v;
          }
        }
        break;
      }
      case 3: {
        int32_t got = seq->getMark(a);
        if (modelled && !board.empty()) {
          auto& marks = model[board];
          auto it = marks.find(a);
          check(got == (it == marks.end() ? 0 : it->second));
        }
        break;
      }
      case 4: {
        int32_t n = 0, value = 0, last = -1;
        std::map<int32_t, int32_t> seen;
        for (int more = seq->firstMark(&n, &value); more; more = seq->nextMark(&n, &value)) {
          if (modelled) check(n > last);
          last = n;
          if (n != 0) seen[n] = value;
        }
        if (modelled && !board.empty()) check(seen == model[board]);
        break;
      }
      default: {
        // Renumber a mark of the current board to an archive number, as the import does.
        if (board.empty() || (modelled && model[board].count(10000 + a) != 0)) break;
        seq.reset();
        kobs::renumberReadMarks(env, config, board, a, 10000 + a);
        if (modelled) {
          auto& marks = model[board];
          auto it = marks.find(a);
          if (it != marks.end()) {
            marks[10000 + a] = it->second;
            marks.erase(it);
          }
        }
        seq = std::make_unique<kobs::SeqFile>(env);
        seq->setFilename("usr\\abcd1234.seq");
        check(seq->open() == 1);
        seq->setBoard(board);
        break;
      }
    }
  }
  std::string marks;
  if (modelled) check(env.readFile("usr\\abcd1234.seq", &marks) && marks.size() % kobs::ReadMarkRecord::kLength == 0);
  return 0;
}
