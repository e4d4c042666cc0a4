// What the program relies on from an Env, checked on the host's and on the in-memory one
// alike: open modes, DOS names found whatever their case, renames over a file, open files
// that outlive their names, wildcard tests, locks.
#include <cctype>
#include <cerrno>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dos_path.h"
#include "platform/env.h"
#include "platform/memory_env.h"
#include "text/sjis.h"
#include "support/temp_dir.h"

namespace kobs {
namespace {

// One Env and a directory of its own in it, as a DOS-style prefix ending in '\\'.
class EnvContract : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (std::string(GetParam()) == "host") {
      env_ = &Env::host();
      root_ = dir_.prefix();
    } else {
      env_ = &memory_;
      ASSERT_TRUE(memory_.createDirectories("\\scratch\\area"));
      root_ = "\\scratch\\area\\";
    }
  }

  Env& env() { return *env_; }
  std::string at(const std::string& name) const { return root_ + name; }

  std::string contents(const std::string& name) {
    std::string text;
    Status st = readWholeFile(env(), at(name), &text);
    return st ? text : "<" + std::to_string(st.code()) + ">";
  }
  void put(const std::string& name, const std::string& text) { ASSERT_TRUE(writeWholeFile(env(), at(name), text)); }

 private:
  testing::TempDir dir_;
  MemoryEnv memory_;
  Env* env_ = nullptr;
  std::string root_;
};

TEST_P(EnvContract, OpenModes) {
  std::unique_ptr<File> f;
  EXPECT_EQ(env().openFile(at("none"), OpenMode::kRead, &f).code(), ENOENT);
  EXPECT_EQ(env().openFile(at("none"), OpenMode::kReadWrite, &f).code(), ENOENT);
  EXPECT_EQ(env().openFile(at("nodir\\x"), OpenMode::kCreateTruncate, &f).code(), ENOENT);

  put("a.kob", "12345");
  ASSERT_TRUE(env().openFile(at("A.KOB"), OpenMode::kReadWriteCreate, &f));
  ASSERT_TRUE(f->writeAt(5, "67", 2));
  f.reset();
  EXPECT_EQ(contents("a.kob"), "1234567");

  ASSERT_TRUE(env().openFile(at("a.kob"), OpenMode::kRead, &f));
  EXPECT_FALSE(f->writeAt(0, "x", 1));  // read only
  f.reset();

  EXPECT_EQ(env().openFile(at("A.kob"), OpenMode::kCreateNew, &f).code(), EEXIST);
  ASSERT_TRUE(env().openFile(at("new.tmp"), OpenMode::kCreateNew, &f));
  f.reset();
  EXPECT_EQ(env().openFile(at("new.tmp"), OpenMode::kCreateNew, &f).code(), EEXIST);

  ASSERT_TRUE(env().openFile(at("a.kob"), OpenMode::kCreateTruncate, &f));
  uint64_t size = 1;
  ASSERT_TRUE(f->size(&size));
  EXPECT_EQ(size, 0u);

  ASSERT_TRUE(env().createDirectory(at("sub")));
  EXPECT_TRUE(env().createDirectory(at("SUB")));  // there already
  for (OpenMode mode : {OpenMode::kRead, OpenMode::kReadWrite, OpenMode::kReadWriteCreate, OpenMode::kCreateTruncate}) {
    EXPECT_EQ(env().openFile(at("Sub"), mode, &f).code(), EISDIR) << static_cast<int>(mode);
  }
  EXPECT_FALSE(env().fileExists(at("sub")));
}

// The size an open saw answers only until the file is written.
TEST_P(EnvContract, SizeFollowsTheWrites) {
  struct Case {
    OpenMode mode;
    const char* name;
    uint64_t atOpen;
  } cases[] = {
      {OpenMode::kRead, "A.kob", 5},           {OpenMode::kReadWrite, "a.KOB", 5},
      {OpenMode::kReadWriteCreate, "a.kob", 5}, {OpenMode::kReadWriteCreate, "b.kob", 0},
      {OpenMode::kCreateNew, "c.tmp", 0},       {OpenMode::kCreateTruncate, "a.kob", 0},
  };
  // Asked first, then after each change; and asked only once the file was written.
  for (bool askFirst : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (askFirst ? " asked first" : " written first"));
      put("a.kob", "12345");
      if (c.mode == OpenMode::kCreateNew) (void)env().removeFile(at(c.name));
      std::unique_ptr<File> f;
      ASSERT_TRUE(env().openFile(at(c.name), c.mode, &f));
      uint64_t size = 99;
      if (askFirst || c.mode == OpenMode::kRead) {
        ASSERT_TRUE(f->size(&size));
        EXPECT_EQ(size, c.atOpen);
      }
      if (c.mode == OpenMode::kRead) continue;
      ASSERT_TRUE(f->writeAt(c.atOpen, "67", 2));
      ASSERT_TRUE(f->size(&size));
      EXPECT_EQ(size, c.atOpen + 2);
      ASSERT_TRUE(f->truncate(1));
      ASSERT_TRUE(f->size(&size));
      EXPECT_EQ(size, 1u);
    }
  }
}

TEST_P(EnvContract, NamesAreFoundWhateverTheirCaseAndKeepTheCaseGiven) {
  ASSERT_TRUE(env().createDirectory(at("Log")));
  put("Log\\NoteFile.KOB", "catalogue");
  EXPECT_EQ(contents("LOG\\notefile.kob"), "catalogue");
  EXPECT_EQ(contents("log/NOTEFILE.kob"), "catalogue");
  EXPECT_EQ(contents("log\\.\\..\\Log\\notefile.kob"), "catalogue");
  EXPECT_TRUE(env().fileExists(at("lOg\\nOtEfIlE.KoB")));
  // "ア" and "ャ" differ only in the case of their trail byte: two names.
  put("\x83\x41", "a");
  EXPECT_FALSE(env().fileExists(at("\x83\x61")));
}

TEST_P(EnvContract, RenameReplacesAndOpenFilesOutliveTheirNames) {
  put("work.tmp", "new");
  put("board.kob", "old");
  std::unique_ptr<File> old;
  ASSERT_TRUE(env().openFile(at("board.kob"), OpenMode::kRead, &old));
  ASSERT_TRUE(env().renameFile(at("WORK.TMP"), at("board.kob")));
  EXPECT_EQ(contents("board.kob"), "new");
  EXPECT_FALSE(env().fileExists(at("work.tmp")));
  std::string text;
  ASSERT_TRUE(readWholeFile(*old, &text));
  EXPECT_EQ(text, "old");

  std::unique_ptr<File> open;
  ASSERT_TRUE(env().openFile(at("board.kob"), OpenMode::kReadWrite, &open));
  ASSERT_TRUE(env().removeFile(at("Board.kob")));
  EXPECT_FALSE(env().fileExists(at("board.kob")));
  ASSERT_TRUE(open->writeAt(3, "er", 2));
  ASSERT_TRUE(readWholeFile(*open, &text));
  EXPECT_EQ(text, "newer");

  EXPECT_EQ(env().removeFile(at("board.kob")).code(), ENOENT);
  EXPECT_EQ(env().renameFile(at("none"), at("x")).code(), ENOENT);
}

TEST_P(EnvContract, WildcardsMatchOrdinaryFilesOfOneDirectory) {
  ASSERT_TRUE(env().createDirectory(at("upl")));
  ASSERT_TRUE(env().createDirectory(at("upl\\00001.dir")));
  EXPECT_FALSE(env().anyFileMatches(at("upl\\*.dir")));
  EXPECT_FALSE(env().anyFileMatches(at("upl\\*")));
  put("upl\\00002UPL", "m");
  EXPECT_TRUE(env().anyFileMatches(at("UPL\\0000?upl")));
  EXPECT_TRUE(env().anyFileMatches(at("upl\\*")));
  EXPECT_FALSE(env().anyFileMatches(at("upl\\0001?upl")));
  EXPECT_FALSE(env().anyFileMatches(at("*upl")));  // not below its own directory
  EXPECT_TRUE(env().anyFileMatches(at("upl\\00002upl")));
}

TEST_P(EnvContract, ALockHasOneHolderAtATime) {
  std::unique_ptr<FileLock> first, second;
  ASSERT_TRUE(env().lockFile(at("kobs.lck"), &first));
  EXPECT_TRUE(env().fileExists(at("kobs.lck")));
  EXPECT_EQ(env().lockFile(at("KOBS.LCK"), &second).code(), EWOULDBLOCK);
  first.reset();
  EXPECT_TRUE(env().lockFile(at("kobs.lck"), &second));
}

TEST_P(EnvContract, ALockBelongsToTheFileAndNotToItsName) {
  std::unique_ptr<FileLock> held, other;
  ASSERT_TRUE(env().lockFile(at("kobs.lck"), &held));
  ASSERT_TRUE(env().renameFile(at("kobs.lck"), at("moved.lck")));
  EXPECT_EQ(env().lockFile(at("moved.lck"), &other).code(), EWOULDBLOCK);
  // The old name is a new file now, with no holder.
  EXPECT_TRUE(env().lockFile(at("kobs.lck"), &other));
}

INSTANTIATE_TEST_SUITE_P(BothEnvs, EnvContract, ::testing::Values("host", "memory"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST(MemoryEnv, ShowsWhatItHoldsAndSetsTheScene) {
  MemoryEnv env;
  ASSERT_TRUE(env.createDirectories("log\\sub"));
  ASSERT_TRUE(writeWholeFile(env, "LOG\\NoteFile.kob", "x"));
  EXPECT_EQ(env.listDirectory("log"), (std::vector<std::string>{"NoteFile.kob", "sub"}));
  std::string text;
  EXPECT_TRUE(env.readFile("log/notefile.KOB", &text));
  EXPECT_EQ(text, "x");
  EXPECT_FALSE(env.readFile("log\\sub", &text));
  std::string_view view;
  EXPECT_TRUE(env.viewFile("Log\\NOTEFILE.kob", &view));
  EXPECT_EQ(view, "x");
  EXPECT_FALSE(env.viewFile("log\\sub", &view));
  EXPECT_FALSE(env.viewFile("log\\none.kob", &view));
  // writeFile makes a file or replaces its bytes, under the name it had.
  ASSERT_TRUE(env.writeFile("log\\notefile.KOB", "longer"));
  ASSERT_TRUE(env.writeFile("log\\New.kob", ""));
  EXPECT_EQ(env.listDirectory("log"), (std::vector<std::string>{"New.kob", "NoteFile.kob", "sub"}));
  EXPECT_TRUE(env.readFile("log\\NoteFile.kob", &text));
  EXPECT_EQ(text, "longer");
  ASSERT_TRUE(env.writeFile("log\\NoteFile.kob", "y"));
  EXPECT_TRUE(env.readFile("log\\NoteFile.kob", &text));
  EXPECT_EQ(text, "y");
  EXPECT_EQ(env.writeFile("log\\none\\x.kob", "x").code(), ENOENT);
  EXPECT_EQ(env.writeFile("log\\sub", "x").code(), EISDIR);
  EXPECT_EQ(env.writeFile("log\\..", "x").code(), EISDIR);
  EXPECT_EQ(env.runCommand("echo hi"), -1);
  env.setEnvironmentVariable("EDITOR", "mifes");
  EXPECT_EQ(env.environmentVariable("EDITOR"), "mifes");
  EXPECT_EQ(env.environmentVariable("VISUAL"), "");
  LocalTime t;
  t.year = 1992;
  env.setLocalTime(t);
  EXPECT_EQ(env.localTime().year, 1992);
}

TEST(MemoryEnv, RemovesTheFilesOfADirectoryButThoseKept) {
  MemoryEnv env;
  ASSERT_TRUE(env.createDirectories("usr\\sub"));
  for (const char* name : {"usr\\UserFile.kob", "usr\\a.idx", "usr\\b.idx", "usr\\sub\\c.idx"}) {
    ASSERT_TRUE(writeWholeFile(env, name, "x"));
  }
  std::unique_ptr<File> open;
  ASSERT_TRUE(env.openFile("usr\\a.idx", OpenMode::kReadWrite, &open));
  ASSERT_TRUE(env.removeFilesIn("USR", {"userfile.KOB"}));
  EXPECT_EQ(env.listDirectory("usr"), (std::vector<std::string>{"sub", "UserFile.kob"}));
  EXPECT_EQ(env.listDirectory("usr\\sub"), (std::vector<std::string>{"c.idx"}));
  EXPECT_EQ(env.entryCount("usr"), 2u);
  EXPECT_EQ(env.entryCount("usr\\none"), 0u);
  EXPECT_TRUE(open->writeAt(0, "y", 1));  // an open file outlives its name, as on the host
  EXPECT_EQ(env.removeFilesIn("usr\\none").code(), ENOENT);
  EXPECT_EQ(env.removeFilesIn("usr\\UserFile.kob").code(), ENOENT);
}

// The bytes of a file that is gone serve a file made later, but only once nothing holds
// them: an open File, a lock, or a File that outlives the Env itself.
TEST(MemoryEnv, AFilesBytesServeAnotherOnlyOnceNothingHoldsThem) {
  auto bytesOf = [](File& file) {
    char buf[16];
    size_t got = 0;
    EXPECT_TRUE(file.readAt(0, buf, sizeof buf, &got));
    return std::string(buf, got);
  };
  std::unique_ptr<File> outliving;
  {
    MemoryEnv env;
    ASSERT_TRUE(writeWholeFile(env, "a.kob", "first"));
    std::unique_ptr<File> open;
    ASSERT_TRUE(env.openFile("a.kob", OpenMode::kReadWrite, &open));
    ASSERT_TRUE(env.removeFile("a.kob"));
    ASSERT_TRUE(writeWholeFile(env, "b.kob", "second"));
    EXPECT_EQ(bytesOf(*open), "first");
    ASSERT_TRUE(open->writeAt(0, "F", 1));
    std::string text;
    ASSERT_TRUE(env.readFile("b.kob", &text));
    EXPECT_EQ(text, "second");
    open.reset();
    ASSERT_TRUE(env.removeFile("b.kob"));
    // Made where the removed files' bytes wait: empty, and strangers to them.
    for (const char* name : {"c.kob", "d.kob", "e.kob"}) {
      ASSERT_TRUE(env.openFile(name, OpenMode::kCreateMissing, &open));
      uint64_t size = 1;
      ASSERT_TRUE(open->size(&size));
      EXPECT_EQ(size, 0u) << name;
      ASSERT_TRUE(open->writeAt(0, name, 1));
    }
    std::unique_ptr<FileLock> lock, again;
    ASSERT_TRUE(env.lockFile("x.lck", &lock));
    ASSERT_TRUE(env.removeFile("x.lck"));
    ASSERT_TRUE(env.lockFile("y.lck", &again));  // not the bytes the first lock holds
    ASSERT_TRUE(env.openFile("c.kob", OpenMode::kRead, &outliving));
  }
  EXPECT_EQ(bytesOf(*outliving), "c");
}

// Names of every length and case, some with double-byte characters (whose trail bytes
// may be letters or '\\'), are kept in the order of their DOS keys and found under any
// case of their letters.
TEST(MemoryEnv, KeepsNamesInTheOrderOfTheirKeysAndFindsThemInAnyCase) {
  MemoryEnv env;
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  const std::string letters = "aAzZbYmM09._-@[`{~";
  const std::vector<std::string> doubles = {"\x83\x41", "\x83\x61", "\x83\x5c", "\x88\x9f", "\xe0\x40"};
  // Beginnings that many names share in their first eight bytes, in either case, with a
  // double-byte character ending at the eighth byte or crossing it.
  const std::vector<std::string> stems = {"notefile", "NOTEFILE", "NoteFil",          "notefile.",
                                          "abcdef\x83\x41", "ABCDEF\x83\x61", "abcdef\x83\x5c", "abcdefg\x83\x61",
                                          "ABCDEFG\x83\x41", "ABCDEFG"};
  std::map<std::string, std::string> byKey;  // key -> name as made
  for (int k = 0; k < 400; ++k) {
    std::string name = next(2) == 0 ? stems[next(static_cast<uint32_t>(stems.size()))] : "";
    const uint32_t length = 1 + next(20);
    while (name.size() < length) {
      if (next(6) == 0) {
        name += doubles[next(static_cast<uint32_t>(doubles.size()))];
      } else {
        name += letters[next(static_cast<uint32_t>(letters.size()))];
      }
    }
    if (name == "." || name == ".." || byKey.count(dosNameKey(name))) continue;
    ASSERT_TRUE(env.writeFile(name, name)) << name;
    byKey[dosNameKey(name)] = name;
  }
  std::vector<std::string> inKeyOrder;
  for (const auto& [key, name] : byKey) inKeyOrder.push_back(name);
  EXPECT_EQ(env.listDirectory(""), inKeyOrder);
  for (const auto& [key, name] : byKey) {
    std::string other = name;  // every single-byte letter in the other case
    for (size_t i = 0; i < other.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(other[i]);
      if (isSjisLeadByte(c) && i + 1 < other.size()) {
        ++i;
      } else if (std::isalpha(c)) {
        other[i] = static_cast<char>(c ^ 0x20);
      }
    }
    std::string text;
    EXPECT_TRUE(env.readFile(other, &text)) << other;
    EXPECT_EQ(text, name);
  }
}

TEST(MemoryEnv, PathsClimbNoHigherThanTheRoot) {
  MemoryEnv env;
  ASSERT_TRUE(env.createDirectory("log"));
  ASSERT_TRUE(writeWholeFile(env, "log\\x.kob", "x"));
  std::string text;
  EXPECT_TRUE(env.readFile("..\\..\\LOG\\x.kob", &text));
  EXPECT_TRUE(env.readFile("\\log\\..\\..\\log\\.\\x.kob", &text));
  ASSERT_TRUE(writeWholeFile(env, "log\\..\\..\\y.kob", "y"));
  EXPECT_EQ(env.listDirectory(".."), (std::vector<std::string>{"log", "y.kob"}));
  EXPECT_EQ(env.listDirectory("log\\."), (std::vector<std::string>{"x.kob"}));
}

TEST(MemoryEnv, RenamingToAnotherCaseOfItsNameTakesTheCaseGiven) {
  MemoryEnv env;
  ASSERT_TRUE(writeWholeFile(env, "board.kob", "b"));
  ASSERT_TRUE(writeWholeFile(env, "Other.kob", "o"));
  ASSERT_TRUE(env.renameFile("board.kob", "BOARD.kob"));
  ASSERT_TRUE(env.renameFile("board.kob", "OTHER.KOB"));  // replaces Other.kob, keeping its name
  EXPECT_EQ(env.listDirectory(""), (std::vector<std::string>{"Other.kob"}));
  std::string text;
  ASSERT_TRUE(env.readFile("other.kob", &text));
  EXPECT_EQ(text, "b");
}

TEST(MemoryEnv, ThreadsWorkInOneDirectoryAtOnce) {
  // As the rebuild does: threads make, write, flush, rename and remove files side by side.
  MemoryEnv env;
  ASSERT_TRUE(env.createDirectory("log"));
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&env, t] {
      for (int i = 0; i < 200; ++i) {
        std::string work = "log\\w" + std::to_string(t) + "_" + std::to_string(i) + ".tmp";
        std::string board = "log\\B" + std::to_string(t) + "_" + std::to_string(i % 10) + ".KOB";
        std::unique_ptr<File> f;
        if (!env.openFile(work, OpenMode::kCreateNew, &f) || !f->writeAt(0, work.data(), work.size()) || !f->sync()) {
          ADD_FAILURE() << work;
          return;
        }
        f.reset();
        EXPECT_TRUE(env.renameFile(work, board));
        EXPECT_TRUE(env.anyFileMatches("log\\b" + std::to_string(t) + "_*.kob"));
      }
    });
  }
  for (std::thread& t : threads) t.join();
  std::vector<std::string> names = env.listDirectory("log");
  EXPECT_EQ(names.size(), 80u);  // ten boards a thread, each holding its last work file
  std::string text;
  ASSERT_TRUE(env.readFile("log\\b3_7.kob", &text));
  EXPECT_EQ(text, "log\\w3_197.tmp");
}

}  // namespace
}  // namespace kobs
