// The user file: sorted records, saving in place, passwords never stored readable, the
// user's own settings, the local-recipient test, scans and a file that cannot be opened.
#include "users/user_file.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/env.h"
#include "support/fake_terminal.h"
#include "support/fault_env.h"
#include "users_fixture.h"

namespace kobs {
namespace {

using testing::layoutRecord;

// Runs UserFile against a scratch user directory and judges it twice, by what its calls answer and
// by the raw bytes left in userfile.kob. Users get into that file either through the object, where
// the setters fill the current user and saveCurrentUser writes it, or as records laid down
// beforehand with layoutRecord. Records are 82 bytes with no separator beyond their own CR LF, so
// the tests reach fields by plain offsets. Where a test must prove that something was stored and
// not merely remembered, it opens a second object on the same file. Failures to open or read come
// from a FaultEnv passed in place of the host.
class UserFileTest : public testing::UsersTest {
 protected:
  // The object must already be open. A failed ASSERT here ends only this helper: the test is
  // marked as failed, but its body goes on with the next line.
  void registerNew(UserFile& users, const std::string& id, const std::string& password,
                   const std::string& handle = "handle") {
    users.setUserId(id);
    users.setPassword(password);
    users.setHandle(handle);
    users.setFileStem(config.userDir + id);
    ASSERT_EQ(users.saveCurrentUser(), 1);
  }
  // Counts from zero, so record 2 starts at byte 164. An index past the end of the file makes
  // substr throw instead of returning an empty string.
  std::string recordAt(int i) const { return userFile().substr(static_cast<size_t>(i) * 82, 82); }
};

TEST_F(UserFileTest, EmptyFileFindsNobodyAndTakesTheFirstRecord) {
  UserFile users(Env::host(), config);
  ASSERT_EQ(users.open(), 1);
  EXPECT_TRUE(dir.exists("userfile.kob"));
  EXPECT_EQ(users.recordCount(), 0);
  EXPECT_EQ(users.findUser("abcd1234"), 0);
  EXPECT_EQ(users.firstUser(), 0);

  users.setUserId("abcd1234");
  users.setHandle("My handle");
  users.setPassword("");
  users.setFileStem("usr\\abcd1234");
  ASSERT_EQ(users.saveCurrentUser(), 1);
  EXPECT_EQ(users.recordCount(), 1);
  // An empty password is stored as blanks; the mark is the blank of a new user.
  EXPECT_EQ(userFile(), layoutRecord("abcd1234", ' ', "My handle", "", "usr\\abcd1234"));
}

TEST_F(UserFileTest, RecordsStayInIdOrder) {
  UserFile users(Env::host(), config);
  ASSERT_EQ(users.open(), 1);
  // The order makes the later saves insert: "aaaaaaaa" has to go before an existing record and
  // "bbbbbbbb" between two.
  for (const char* id : {"cccccccc", "aaaaaaaa", "bbbbbbbb"}) registerNew(users, id, "pw");
  ASSERT_EQ(users.recordCount(), 3);
  EXPECT_EQ(recordAt(0).substr(0, 8), "aaaaaaaa");
  EXPECT_EQ(recordAt(1).substr(0, 8), "bbbbbbbb");
  EXPECT_EQ(recordAt(2).substr(0, 8), "cccccccc");
  EXPECT_EQ(userFile().size(), 3u * 82);

  std::vector<std::string> scanned;
  // firstUser and nextUser load the current user and return 0 when there is none left, so
  // current() is read before each advance.
  for (int more = users.firstUser(); more; more = users.nextUser()) scanned.push_back(users.current().id);
  EXPECT_EQ(scanned, (std::vector<std::string>{"aaaaaaaa", "bbbbbbbb", "cccccccc"}));
}

TEST_F(UserFileTest, PasswordChangeRewritesTheSameRecordAndRetiresTheOldPassword) {
  {
    // The inner scopes end each object before the file is compared or reopened, so the next one
    // knows only what reached the disk.
    UserFile users(Env::host(), config);
    ASSERT_EQ(users.open(), 1);
    registerNew(users, "aaaaaaaa", "first");
    registerNew(users, "bbbbbbbb", "secret", "Bee");
    registerNew(users, "cccccccc", "third");
  }
  const std::string before = userFile();
  {
    UserFile users(Env::host(), config);
    ASSERT_EQ(users.open(), 1);
    ASSERT_EQ(users.findUser("bbbbbbbb"), 1);
    EXPECT_EQ(users.checkPassword("secret"), 1);  // against the stored hash
    EXPECT_EQ(users.checkPassword("Secret"), 0);
    users.setPassword("changed");
    // The new password counts before any save, and the old one stops working at the same moment.
    EXPECT_EQ(users.checkPassword("changed"), 1);  // the one set during this run
    EXPECT_EQ(users.checkPassword("secret"), 0);
    ASSERT_EQ(users.saveCurrentUser(), 1);
    EXPECT_EQ(users.recordCount(), 3);
  }
  const std::string after = userFile();
  // Equal sizes show that the record was replaced, not added, and keep the offsets below inside
  // the file.
  ASSERT_EQ(after.size(), before.size());
  // Only the password field of the second record changed.
  EXPECT_EQ(after.substr(0, 82 + 28), before.substr(0, 82 + 28));
  // The field starts at 8 + 1 + 18 + 1 = 28 and is 18 wide, so in the second record it covers
  // bytes 110 to 127.
  EXPECT_NE(after.substr(82 + 28, 18), before.substr(82 + 28, 18));
  EXPECT_EQ(after.substr(82 + 46), before.substr(82 + 46));

  UserFile users(Env::host(), config);
  ASSERT_EQ(users.open(), 1);
  // This object was never given either password, so its answers rest on the saved hash alone.
  ASSERT_EQ(users.findUser("bbbbbbbb"), 1);
  EXPECT_EQ(users.checkPassword("secret"), 0);
  EXPECT_EQ(users.checkPassword("changed"), 1);
  EXPECT_EQ(users.current().handle, "Bee");
}

TEST_F(UserFileTest, PasswordAppearsInTheFileInNoForm) {
  {
    UserFile users(Env::host(), config);
    ASSERT_EQ(users.open(), 1);
    registerNew(users, "abcd1234", "Tr0ub4dor");
  }
  std::string file = userFile();
  // The lowered copy also catches a password stored with its case changed, forwards or reversed.
  std::string lowered = file;
  std::transform(lowered.begin(), lowered.end(), lowered.begin(), ::tolower);
  for (std::string form : {std::string("Tr0ub4dor"), std::string("rod4buo0rT"), std::string("tr0ub4dor"),
                           std::string("rod4buo0rt")}) {
    EXPECT_EQ(file.find(form), std::string::npos) << form;
    EXPECT_EQ(lowered.find(form), std::string::npos) << form;
  }
  // The field holds a full-length hash, not blanks.
  std::string field = file.substr(28, 18);
  EXPECT_EQ(field.find(' '), std::string::npos);
}

TEST_F(UserFileTest, HandWrittenRecordWithoutPasswordTakesTheEmptyAnswer) {
  dir.write("userfile.kob", layoutRecord("abcd1234", 'x', "Hand", "", "usr\\abcd1234"));
  UserFile users(Env::host(), config);
  ASSERT_EQ(users.open(), 1);
  ASSERT_EQ(users.findUser("abcd1234"), 1);
  EXPECT_EQ(users.current().mark, 'x');
  EXPECT_EQ(users.checkPassword(""), 1);
  EXPECT_EQ(users.checkPassword("anything"), 0);
}

TEST_F(UserFileTest, FindUserIsCaseSensitive) {
  dir.write("userfile.kob", layoutRecord("abcd1234", ' ', "Hand", "", "usr\\abcd1234"));
  UserFile users(Env::host(), config);
  ASSERT_EQ(users.open(), 1);
  EXPECT_EQ(users.findUser("ABCD1234"), 0);
  // A seven-character prefix of a stored id must not match; the whole id is compared.
  EXPECT_EQ(users.findUser("abcd123"), 0);
  EXPECT_EQ(users.findUser("abcd1234"), 1);
}

TEST_F(UserFileTest, FindUserAppliesOnlyTheUsersOwnSettings) {
  // The stem points into the scratch directory, where abcd1234.cfg is written next.
  const std::string stem = config.userDir + "abcd1234";
  dir.write("userfile.kob", layoutRecord("abcd1234", ' ', "Hand", "", stem));
  dir.write("abcd1234.cfg", "#TOP\r\nYES, quote me first\r\n#log\r\nelsewhere\\\r\n#edt\r\nmyedit\r\n");
  // Copied before findUser, because the user's settings are applied to the very config the object
  // was given.
  Config before = config;
  UserFile users(Env::host(), config);
  ASSERT_EQ(users.open(), 1);
  ASSERT_EQ(users.findUser("abcd1234"), 1);
  EXPECT_TRUE(config.attributionFirst);
  EXPECT_EQ(config.editor, "myedit");
  EXPECT_EQ(config.logDir, before.logDir);
}

TEST_F(UserFileTest, ShortLastPieceIsNotCounted) {
  // The tail is 16 bytes, so the file holds 98, which is one whole record and a remainder.
  dir.write("userfile.kob", layoutRecord("abcd1234", ' ', "Hand", "", "usr\\abcd1234") + "efgh5678 partial");
  UserFile users(Env::host(), config);
  ASSERT_EQ(users.open(), 1);
  EXPECT_EQ(users.recordCount(), 1);
  EXPECT_EQ(users.findUser("efgh5678"), 0);
}

TEST_F(UserFileTest, ValueTooWideIsRefusedAndNothingWritten) {
  UserFile users(Env::host(), config);
  ASSERT_EQ(users.open(), 1);
  users.setUserId("abcd1234");
  users.setPassword("pw");
  // One more than the 33 bytes of the stem field; the id and password fit, so the stem alone
  // causes the refusal.
  users.setFileStem(std::string(34, 's'));
  EXPECT_EQ(users.saveCurrentUser(), 0);
  EXPECT_EQ(users.recordCount(), 0);
  EXPECT_EQ(userFile(), "");
}

TEST_F(UserFileTest, IsLocalUserMatchesMailAddressesOfRegisteredUsers) {
  config.mailDomain = "ascii-net.or.jp";
  dir.write("userfile.kob", layoutRecord("abcd1234", ' ', "A", "", "a") + layoutRecord("wxyz9876", ' ', "W", "", "w"));
  UserFile users(Env::host(), config);
  ASSERT_EQ(users.open(), 1);
  // The text is changed in place, and "after" is what must remain. A matching domain is cut off
  // and the id lowered even when nobody is found, as with "abcd123"; any other text stays
  // untouched.
  struct Case {
    std::string text;
    int answer;
    std::string after;
  } cases[] = {
      {"ABCD1234@ascii-net.or.jp", 1, "abcd1234"},
      {"abcd1234@ascii-net.or.jp", 1, "abcd1234"},
      {"WxYz9876@ascii-net.or.jp", 1, "wxyz9876"},
      {"abcd1234", 1, "abcd1234"},
      {"ABCD1234", 0, "ABCD1234"},  // no address: no lowering
      {"abcd1234@example.com", 0, "abcd1234@example.com"},
      {"abcd1234@ASCII-NET.OR.JP", 0, "abcd1234@ASCII-NET.OR.JP"},  // the domain's case matters
      {"abcd123@ascii-net.or.jp", 0, "abcd123"},
      {"abcd12345@ascii-net.or.jp", 0, "abcd12345"},
      {"nobody00@ascii-net.or.jp", 0, "nobody00"},
  };
  for (Case& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(users.isLocalUser(text), c.answer) << c.text;
    EXPECT_EQ(text, c.after) << c.text;
  }
}

// The IDs are read once; a user registered through the same object is a recipient at
// once, and a user file that cannot be read names nobody.
TEST_F(UserFileTest, IsLocalUserKnowsUsersRegisteredMeanwhileAndNobodyFromAnUnreadableFile) {
  dir.write("userfile.kob", layoutRecord("abcd1234", ' ', "A", "", "a"));
  UserFile users(Env::host(), config);
  ASSERT_EQ(users.open(), 1);
  std::string text = "wxyz9876";
  // This first question makes the object read the ids while wxyz9876 is still absent; without it
  // the later success would not show that saving updates them.
  EXPECT_EQ(users.isLocalUser(text), 0);
  registerNew(users, "wxyz9876", "pw");
  for (std::string id : {"abcd1234", "wxyz9876"}) EXPECT_EQ(users.isLocalUser(id), 1) << id;

  testing::FaultEnv faults;
  faults.failReadsFrom("userfile.kob", 0);
  UserFile unreadable(faults, config);
  // Opening succeeds although reads fail, so the failure first shows in the lookup.
  ASSERT_EQ(unreadable.open(), 1);
  // This id is in the file, so the 0 comes from the failed read and not from a missing user.
  text = "abcd1234";
  EXPECT_EQ(unreadable.isLocalUser(text), 0);
}

TEST(LowerUserIdCase, LowersAsciiAndFullWidthCapitalsOnly) {
  // Full-width capitals have trail bytes 0x60 to 0x79 after 0x82 and move up by 0x21, so 0x79
  // becomes 0x9a. The katakana literal is split because "B" would otherwise be read as part of the
  // hex escape.
  struct Case {
    std::string in, out;
  } cases[] = {
      {"AbC", "abc"},
      {"\x82\x60\x82\x79", "\x82\x81\x82\x9a"},  // full-width A and Z
      {"\x82\x5f\x82\x7a", "\x82\x5f\x82\x7a"},  // just outside the capitals
      {"\x83\x41" "B", "\x83\x41" "b"},           // trail byte 'A' of a katakana stays
      {"x\x82", "x\x82"},                         // lone lead byte at the end
  };
  for (const Case& c : cases) {
    std::string text = c.in;
    lowerUserIdCase(text);
    EXPECT_EQ(text, c.out);
  }
}

TEST_F(UserFileTest, UnopenableFileIsReportedAndAnswersNothing) {
  testing::FaultEnv env;
  env.failOpen("userfile.kob");
  // Must exist before open() is called, or the message would not be captured.
  testing::CapturedConsole console;
  UserFile users(env, config);
  EXPECT_EQ(users.open(), 0);
  EXPECT_EQ(console.output(), "Can't open '" + config.userDir + "userfile.kob' file.\n");
  EXPECT_FALSE(users.isOpen());
  std::string text = "ABCD1234@ascii-net.or.jp";
  EXPECT_EQ(users.isLocalUser(text), 0);
  EXPECT_EQ(users.findUser("abcd1234"), 0);
  EXPECT_EQ(users.firstUser(), 0);
  users.setUserId("abcd1234");
  // Saving must not create the file that open() could not, as the last check confirms.
  EXPECT_EQ(users.saveCurrentUser(), 0);
  EXPECT_FALSE(dir.exists("userfile.kob"));
}

}  // namespace
}  // namespace kobs
