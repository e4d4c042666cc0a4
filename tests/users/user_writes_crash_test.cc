// The user file and the read-mark files under crashes and failing disks: a registration into
// a file of several users and a renumbering of read marks leave every record as before or
// as after at any change, and a registration that could not be written says so instead of
// thanking the user.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "console/console.h"
#include "support/crash_env.h"
#include "support/fake_terminal.h"
#include "users/registration.h"
#include "users/seq_file.h"
#include "users/user_file.h"
#include "users/user_paths.h"
#include "users_fixture.h"

namespace kobs {
namespace {

using testing::CrashEnv;
using testing::IoKind;
using testing::layoutRecord;

class UserWritesCrashTest : public testing::UsersTest {
 protected:
  // The user file without its password hashes, which differ from run to run.
  std::string usersWithoutHashes() const {
    std::string file = userFile(), out;
    for (size_t at = 0; at + 82 <= file.size(); at += 82) out += file.substr(at, 28) + file.substr(at + 46, 36);
    return file.size() % 82 == 0 ? out : out + "(a part of a record)";
  }

  // Three users, in order, with the file written as the layout gives it.
  void threeUsers() {
    std::string file;
    for (const char* id : {"aaaa0001", "cccc0003", "eeee0005"}) {
      file += layoutRecord(id, ' ', "handle", std::string(18, '?'), config.userDir + id);
    }
    dir.write("userfile.kob", file);
    ::unlink(dir.file("userfile.tmp").c_str());
  }

  // Registers bbbb0002 through the dialogue; what it printed.
  std::string registerNewUser(Env& env) {
    testing::CapturedConsole capture("pw\rpw\rNew one\r");
    {
      Console console(config, env);
      UserFile users(env, config);
      users.open();
      std::string id = "bbbb0002";
      registerUser(console, users, config, id);
    }
    return capture.output();
  }
};

TEST_F(UserWritesCrashTest, RegistrationCutAtAnyChangeKeepsEveryUser) {
  threeUsers();
  const std::string before = usersWithoutHashes();
  CrashEnv counting;
  ASSERT_NE(registerNewUser(counting).find("Thank you for your join!"), std::string::npos);
  const std::string after = usersWithoutHashes();
  ASSERT_EQ(userFile().substr(82, 8), "bbbb0002");
  const long total = counting.changes();
  for (bool powerLoss : {false, true}) {
    for (long n = 0; n < total; ++n) {
      threeUsers();
      CrashEnv env;
      env.crashAfter(n, powerLoss);
      std::string out = registerNewUser(env);
      std::string now = usersWithoutHashes();
      EXPECT_TRUE(now == before || now == after) << "crash after " << n << (powerLoss ? " (power)" : "");
      if (now == before) {
        EXPECT_EQ(out.find("Thank you for your join!"), std::string::npos) << n;
      }
    }
  }
}

TEST_F(UserWritesCrashTest, FullDiskRegistrationSaysSoAndLosesNoUser) {
  threeUsers();
  const std::string before = userFile();
  struct Fault {
    IoKind kind;
    long n;
    int code;
  };
  // The work file's creation and its bytes; its flush and the directory's.
  for (const Fault& f : {Fault{IoKind::kWrite, 1, ENOSPC}, Fault{IoKind::kWrite, 2, ENOSPC},
                         Fault{IoKind::kWrite, 2, EIO}, Fault{IoKind::kSync, 1, EIO}}) {
    {
      threeUsers();
      CrashEnv env;
      env.failAt(f.kind, f.n, f.code, f.code == ENOSPC);
      std::string out = registerNewUser(env);
      EXPECT_EQ(out.find("Thank you for your join!"), std::string::npos) << out;
      EXPECT_NE(out.find("The user file could not be written."), std::string::npos) << out;
      EXPECT_EQ(userFile(), before);
      EXPECT_FALSE(dir.exists("userfile.tmp"));
    }
  }
}

TEST_F(UserWritesCrashTest, RenumberingCutAtAnyChangeMovesTheMarkWholeOrNotAtAll) {
  // One user with marks on two boards; basenote 3 of pc.chat moves to 10001.
  const std::string stem = config.userDir + "aaaa0001";
  auto writeMarks = [&] {
    dir.write("userfile.kob", layoutRecord("aaaa0001", ' ', "handle", std::string(18, '?'), stem));
    ::unlink(dir.file("aaaa0001.seq").c_str());
    ::unlink(dir.file("aaaa0001.sqw").c_str());
    SeqFile marks(Env::host());
    marks.setFilename(readMarkPath(stem));
    ASSERT_EQ(marks.open(), 1);
    marks.setBoard("pc.chat");
    for (int b : {1, 3, 5, 7}) marks.setMark(b, b * 10);
    marks.setBoard("pc.other");
    marks.setMark(2, 4);
  };
  writeMarks();
  const std::string before = dir.read("aaaa0001.seq");
  CrashEnv counting;
  renumberReadMarks(counting, config, "pc.chat", 3, 10001);
  const std::string after = dir.read("aaaa0001.seq");
  ASSERT_NE(before, after);
  const long total = counting.changes();
  ASSERT_GT(total, 3);
  for (bool powerLoss : {false, true}) {
    for (long n = 0; n < total; ++n) {
      writeMarks();
      CrashEnv env;
      env.crashAfter(n, powerLoss);
      renumberReadMarks(env, config, "pc.chat", 3, 10001);
      std::string now = dir.read("aaaa0001.seq");
      EXPECT_TRUE(now == before || now == after) << "crash after " << n << (powerLoss ? " (power)" : "");
      // The same renumbering again finishes it.
      renumberReadMarks(Env::host(), config, "pc.chat", 3, 10001);
      EXPECT_EQ(dir.read("aaaa0001.seq"), after) << n;
    }
  }
}

TEST_F(UserWritesCrashTest, NewMarkCutAtAnyChangeKeepsTheOthers) {
  const std::string path = readMarkPath(config.userDir + "aaaa0001");
  auto start = [&] {
    ::unlink(dir.file("aaaa0001.seq").c_str());
    ::unlink(dir.file("aaaa0001.sqw").c_str());
    SeqFile marks(Env::host());
    marks.setFilename(path);
    ASSERT_EQ(marks.open(), 1);
    marks.setBoard("pc.chat");
    for (int b : {1, 5, 9}) marks.setMark(b, 1);
  };
  auto addMark = [&](Env& env) {
    SeqFile marks(env);
    marks.setFilename(path);
    if (!marks.open()) return;
    marks.setBoard("pc.chat");
    marks.setMark(3, 2);
  };
  start();
  const std::string before = dir.read("aaaa0001.seq");
  CrashEnv counting;
  addMark(counting);
  const std::string after = dir.read("aaaa0001.seq");
  ASSERT_EQ(after.size(), before.size() + 52);
  for (long n = 0; n < counting.changes(); ++n) {
    start();
    CrashEnv env;
    env.crashAfter(n, true);
    testing::CapturedConsole quiet;
    addMark(env);
    std::string now = dir.read("aaaa0001.seq");
    EXPECT_TRUE(now == before || now == after) << n;
  }
}

}  // namespace
}  // namespace kobs
