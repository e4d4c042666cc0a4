// Logs kept in other forms than the captured Shift-JIS CR LF: each form of one sample
// gives the store and the summary of the original; line ends, #lgc, damaged gzip and
// read errors in the middle of a log.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "import/import_fixture.h"
#include "import/log_forms_fixture.h"
#include "support/fault_env.h"

namespace kobs::testing {
namespace {

struct ImportRun {
  bool ok = false;
  std::string output;
  std::string errors;
};

class LogFormsTest : public ImportTest {
 protected:
  LogFormsTest() {
    addUsers({"abcd1234", "user0001"});
    config.announcementHeaders = {kAnnHeader};
  }

  // Imports the bytes as the one log of a run into an empty store.
  ImportRun importInto(Env& through, const std::string& bytes) {
    std::filesystem::remove_all(dir.file("log"));
    dir.makeDir("log");
    dir.write("form.log", bytes);
    ImportRun run;
    CapturedConsole console;
    {
      NoteStore store(through, config);
      UserFile users(through, config);
      store.openCatalog();
      users.open();
      LogImporter importer(store, users, through, config, []() -> Console& { std::abort(); });
      std::string path = dir.file("form.log");
      run.ok = importer.importLogFile(path);
    }
    run.output = console.output();
    run.errors = console.errors();
    return run;
  }
  ImportRun importForm(const std::string& bytes) { return importInto(env, bytes); }

  // Every file of the store, by name.
  std::map<std::string, std::string> storeFiles() const {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir.file("log"))) {
      files[e.path().filename().string()] = dir.read("log/" + e.path().filename().string());
    }
    return files;
  }
};

struct Form {
  const char* name;
  std::string bytes;
};

std::vector<Form> formsOf(const std::string& sjis) {
  std::string lf = withLineEnds(sjis, "\n");
  std::string utf8 = convertWithIconv(lf, "UTF-8", "CP932");
  std::string utf8CrLfBom = "\xEF\xBB\xBF" + convertWithIconv(sjis, "UTF-8", "CP932");
  return {
      {"Shift-JIS LF", lf},
      {"Shift-JIS CR", withLineEnds(sjis, "\r")},
      {"EUC-JP LF", convertWithIconv(lf, "EUC-JP-MS", "CP932")},
      {"ISO-2022-JP LF", sjisToJis(lf)},
      {"UTF-8 LF", utf8},
      {"UTF-8 CR LF with byte-order mark", utf8CrLfBom},
      {"gzip of Shift-JIS CR LF", gzipped(sjis)},
      {"gzip of UTF-8 LF", gzipped(utf8)},
      {"gzip of EUC-JP LF", gzipped(convertWithIconv(lf, "EUC-JP-MS", "CP932"))},
  };
}

TEST_F(LogFormsTest, EveryFormOfTheSampleGivesTheStoreAndSummaryOfTheOriginal) {
  for (bool bySeparator : {false, true}) {
    SCOPED_TRACE(bySeparator ? "mail by separator" : "mail by listing");
    config.mailBySeparator = bySeparator;
    std::string original = sampleLog();
    ImportRun expected = importForm(original);
    ASSERT_TRUE(expected.ok);
    // The separator form takes the listed mail too, by its "From " line.
    EXPECT_EQ(summary(expected.output), bySeparator ? "1 basenote & 1 response & 2 mails & 1 announce included.\n"
                                                    : "1 basenote & 1 response & 1 mail & 1 announce included.\n");
    EXPECT_EQ(expected.errors, "");
    std::map<std::string, std::string> expectedFiles = storeFiles();
    // The texts stored are the original's own bytes.
    EXPECT_NE(expectedFiles["001pcchr.kob"].find(kHalfWidth + " and " + kRow13 + "\r\n" + kVariantSigns + "\r\n"),
              std::string::npos);

    for (const Form& form : formsOf(original)) {
      SCOPED_TRACE(form.name);
      ASSERT_FALSE(form.bytes.empty());
      ImportRun run = importForm(form.bytes);
      EXPECT_TRUE(run.ok);
      EXPECT_EQ(summary(run.output), summary(expected.output));
      EXPECT_EQ(run.errors, "");
      EXPECT_EQ(storeFiles(), expectedFiles);
    }
  }
}

TEST_F(LogFormsTest, OriginalLogPrintsWhatItPrintedBefore) {
  Screen b;
  b.text = {"x"};
  b.sized();
  std::string expected = "\nPiling up notes from log file '" + dir.file("form.log") + "'....\n" +
                         std::string(78, '.') + std::string(78, '\b') + std::string(78, 'o') + "\n1 basenote included.\n";
  ImportRun run = importForm(b.render());
  EXPECT_EQ(run.output, expected);
  EXPECT_EQ(run.errors, "");
  // A gzip log's bar follows its compressed bytes to their end.
  EXPECT_EQ(importForm(gzipped(b.render())).output, expected);
}

TEST_F(LogFormsTest, StrayCarriageReturnInsideALineStays) {
  Screen b;
  b.text = {"a\rb", "c"};
  b.sized();
  for (const std::string& log : {b.render(), withLineEnds(b.render(), "\n")}) {
    ImportRun run = importForm(log);
    EXPECT_EQ(summary(run.output), "1 basenote included.\n");
    EXPECT_EQ(store("001pcchr.kob"), "a\rb\r\nc\r\n");
  }
}

TEST_F(LogFormsTest, VariantsOfOtherConvertersAndMissingCharactersInUtf8) {
  Screen b;
  // WAVE DASH, MINUS SIGN, EM DASH, CENT, POUND, NOT, DOUBLE VERTICAL LINE; then a
  // character Shift-JIS lacks (U+00E9), one outside the plane (U+1F600) and a broken
  // sequence (a lone continuation byte).
  b.text = {"\xE3\x80\x9C\xE2\x88\x92\xE2\x80\x94\xC2\xA2\xC2\xA3\xC2\xAC\xE2\x80\x96",
            "x\xC3\xA9y\xF0\x9F\x98\x80z\x80w"};
  b.bytes = 0;
  std::string utf8 = b.render();
  // "Bytes:" counts the stored Shift-JIS text: 14 + 1, then 5 + 3 * 2 + 1.
  size_t at = utf8.find("Bytes: 0");
  utf8.replace(at, 8, "Bytes: 27");
  ImportRun run = importForm(utf8);
  EXPECT_TRUE(run.ok);
  EXPECT_EQ(summary(run.output), "1 basenote included.\n");
  EXPECT_EQ(store("001pcchr.kob"), "\x81\x60\x81\x7C\x81\x5C\x81\x91\x81\x92\x81\xCA\x81\x61\r\n"
                                   "x\x81\xACy\x81\xACz\x81\xACw\r\n");
  EXPECT_NE(run.errors.find("kobs: 3 characters"), std::string::npos) << run.errors;
}

TEST_F(LogFormsTest, LogEncodingSettingOverridesRecognition) {
  // あい in EUC-JP, which Shift-JIS reads as four half-width katakana.
  Screen b;
  b.text = {"\xA4\xA2\xA4\xA4"};
  b.sized();
  importForm(b.render());
  EXPECT_EQ(store("001pcchr.kob"), "\x82\xA0\x82\xA2\r\n");  // recognised as EUC-JP
  config.logEncoding = LogEncoding::kSjis;
  importForm(b.render());
  EXPECT_EQ(store("001pcchr.kob"), "\xA4\xA2\xA4\xA4\r\n");

  // A Shift-JIS log read as UTF-8 because the setting says so.
  config.logEncoding = LogEncoding::kUtf8;
  Screen k;
  k.text = {kKanji};
  k.bytes = 9;
  ImportRun run = importForm(k.render());
  EXPECT_EQ(store("001pcchr.kob"), "\x81\xAC\x81\xAC\x81\xAC\x81\xAC\r\n");
  EXPECT_NE(run.errors.find("4 characters"), std::string::npos);
}

TEST_F(LogFormsTest, DamagedOrCutGzipEndsWithAnErrorAndKeepsWhatCameBefore) {
  std::string log = longLog(400);
  std::string gz = gzipped(log);
  std::string cut = gz.substr(0, gz.size() / 2);
  std::string damaged = gz;
  for (size_t i = gz.size() / 2; i < gz.size() / 2 + 64; ++i) damaged[i] = static_cast<char>(damaged[i] ^ 0x5A);
  std::string badTrailer = gz;
  badTrailer[gz.size() - 6] = static_cast<char>(badTrailer[gz.size() - 6] ^ 1);  // the CRC

  for (bool isCut : {true, false}) {
    const std::string& bytes = isCut ? cut : damaged;
    SCOPED_TRACE(isCut ? "cut" : "damaged");
    ImportRun run = importForm(bytes);
    EXPECT_FALSE(run.ok);
    EXPECT_NE(run.errors.find("log file '" + dir.file("form.log") + "' could not be read to its end"),
              std::string::npos)
        << run.errors;
    // Articles before the damage are stored and counted, as many as the index holds.
    std::string s = summary(run.output);
    int stored = std::atoi(s.c_str());
    EXPECT_GT(stored, 50) << s;
    EXPECT_LT(stored, 400) << s;
    // Damaged data inflates to garbage before zlib sees the damage; what the import makes
    // of garbage is its own affair. A cut leaves nothing but whole articles.
    if (isCut) {
      EXPECT_EQ(store("001pcchi.kob").size(), 107u * static_cast<size_t>(stored));
    }
    EXPECT_EQ(store("001pcchi.kob").substr(0, 7), "000001 ");
  }
  ImportRun run = importForm(badTrailer);
  EXPECT_FALSE(run.ok);
  EXPECT_EQ(summary(run.output), "400 basenotes included.\n");
}

TEST_F(LogFormsTest, GzipMembersOneAfterTheOtherReadAsOneLog) {
  std::string log = longLog(20);
  size_t half = log.find(" Note 11 ");
  ASSERT_NE(half, std::string::npos);
  ImportRun run = importForm(gzipped(log.substr(0, half)) + gzipped(log.substr(half)));
  EXPECT_TRUE(run.ok);
  EXPECT_EQ(summary(run.output), "20 basenotes included.\n");
  // Bytes behind the last member that are no member are damage, after all before them.
  run = importForm(gzipped(log) + "junk");
  EXPECT_FALSE(run.ok);
  EXPECT_EQ(summary(run.output), "20 basenotes included.\n");
  EXPECT_NE(run.errors.find("damaged"), std::string::npos) << run.errors;
}

TEST_F(LogFormsTest, ReadErrorInTheMiddleEndsTheRunAndKeepsTheArticlesBefore) {
  std::string log = longLog(400);
  for (bool compressed : {false, true}) {
    SCOPED_TRACE(compressed ? "gzip" : "plain");
    std::string bytes = compressed ? gzipped(log) : log;
    FaultEnv faults;
    faults.failReadsFrom("form.log", bytes.size() / 2);
    faults.setShortReads(4096);
    ImportRun run = importInto(faults, bytes);
    EXPECT_FALSE(run.ok);
    EXPECT_NE(run.errors.find("injected fault"), std::string::npos) << run.errors;
    int stored = std::atoi(summary(run.output).c_str());
    EXPECT_GT(stored, 50);
    EXPECT_LT(stored, 400);
    EXPECT_EQ(store("001pcchi.kob").size(), 107u * static_cast<size_t>(stored));
  }
  // Undisturbed, the same Env reads it all.
  FaultEnv shortReads;
  shortReads.setShortReads(4096);
  EXPECT_EQ(summary(importInto(shortReads, log).output), "400 basenotes included.\n");
}

}  // namespace
}  // namespace kobs::testing
