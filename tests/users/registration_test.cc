// Registration, password change and login as dialogues: the prompts and messages in order,
// what reaches the user file, and every refusal writing nothing.
#include "users/registration.h"

#include <gtest/gtest.h>

#include "console/console.h"
#include "platform/env.h"
#include "support/fake_terminal.h"
#include "support/fault_env.h"
#include "users/user_file.h"
#include "users_fixture.h"

namespace kobs {
namespace {

using testing::layoutRecord;

// Each dialogue gets a new console and a new user file object, so what one dialogue leaves for the
// next is the file on disk, config and `done`.
class RegistrationTest : public testing::UsersTest {
 protected:
  // Runs one dialogue on scripted keys; returns what it printed from the ID line on (the
  // banner before it is not this dialogue's own). `done` is the registration's answer.
  std::string dialogue(const std::string& keys, std::string& id, bool login = false,
                       LoginResult* answer = nullptr, Env& env = Env::host()) {
    testing::CapturedConsole capture(keys);
    std::string out;
    {
      // The inner block destroys the console and the user file before the output is collected, so
      // whatever they do at their end is over by then.
      Console console(config, env);
      UserFile users(env, config);
      users.open();
      if (login) {
        // id goes in by reference and may come back changed, as when it is typed. A login leaves
        // `done` as the last registration set it.
        LoginResult a = loginUser(console, users, config, id);
        if (answer) *answer = a;
      } else {
        done = registerUser(console, users, config, id);
      }
    }
    out = capture.output();
    size_t at = out.find("login User ID: ");
    EXPECT_NE(at, std::string::npos) << out;
    // substr at npos would throw, so without the ID line the whole output is returned and the test
    // goes on to its other checks.
    return at == std::string::npos ? out : out.substr(at);
  }

  // Registers through the dialogue.
  void registered(const std::string& id, const std::string& password, const std::string& handle = "Handle") {
    // A copy, because the dialogue may write to its ID argument. A failed ASSERT here leaves just
    // this helper, and the calling test runs on.
    std::string buffer = id;
    dialogue(password + "\r" + password + "\r" + handle + "\r", buffer);
    ASSERT_TRUE(done);
  }

  // Opens the file anew, so the answer comes from what was stored and not from the dialogue's own
  // objects. findUser has to succeed first, as checkPassword takes no ID and works on the user
  // found.
  int passwordWorks(const std::string& id, const std::string& password) {
    UserFile users(Env::host(), config);
    users.open();
    return users.findUser(id) && users.checkPassword(password);
  }

  bool done = false;
};

TEST_F(RegistrationTest, HandleTypedToTheLastByteKeepsNoHalfCharacter) {
  // 17 bytes, then a kanji that the 18-byte field can hold only half of.
  std::string id = "abcd1234";
  // The lead byte would be byte 18 and its trail byte 19, so the whole character goes and a blank
  // fills the field.
  dialogue("pw\rpw\r" + std::string(17, 'h') + "\x8A\xBF\r", id);
  std::string file = userFile();
  ASSERT_EQ(file.size(), 82u);
  EXPECT_EQ(file.substr(9, 18), std::string(17, 'h') + " ");
}

TEST_F(RegistrationTest, NewUserFromTheCommandLine) {
  std::string id = "abcd1234";
  std::string out = dialogue("secret\rsecret\rMy handle\r", id);
  EXPECT_EQ(out,
            "login User ID: abcd1234\n"
            "User Password:\n"
            "   Type Again:\n"
            "  Your handle: My handle\n"
            "Thank you for your join!\n");
  EXPECT_TRUE(done);
  std::string file = userFile();
  ASSERT_EQ(file.size(), 82u);
  const std::string stem = config.userDir + "abcd1234";
  // The question marks stand in for the salted hash, which cannot be predicted. Bytes 28 to 45 are
  // therefore left out of the comparison, and the parts before and after them must match exactly.
  std::string expected = layoutRecord("abcd1234", ' ', "My handle", std::string(18, '?'), stem);
  EXPECT_EQ(file.substr(0, 28), expected.substr(0, 28));
  EXPECT_EQ(file.substr(46), expected.substr(46));
  EXPECT_EQ(file.find("secret"), std::string::npos);
  // No blank among the 18 bytes means that the hash fills its field completely.
  EXPECT_EQ(file.substr(28, 18).find(' '), std::string::npos);
  EXPECT_TRUE(passwordWorks("abcd1234", "secret"));
  EXPECT_FALSE(passwordWorks("abcd1234", "Secret"));
}

TEST_F(RegistrationTest, AsksForTheIdWhenNoneIsGiven) {
  // The empty buffer is what makes the dialogue ask, and the typed ID comes back in it.
  std::string id;
  std::string out = dialogue("abcd1234\rpw\rpw\rH\r", id);
  const std::string expected = "login User ID: abcd1234\nUser Password:\n";
  EXPECT_EQ(out.substr(0, expected.size()), expected);
  EXPECT_EQ(id, "abcd1234");
  EXPECT_TRUE(passwordWorks("abcd1234", "pw"));
}

TEST_F(RegistrationTest, RegisteringCThenAThenBSortsTheRecords) {
  registered("cccccccc", "c");
  registered("aaaaaaaa", "a");
  registered("bbbbbbbb", "b");
  std::string file = userFile();
  ASSERT_EQ(file.size(), 3u * 82);
  // Records are 82 bytes long, so the three IDs start at 0, 82 and 164.
  EXPECT_EQ(file.substr(0, 8) + file.substr(82, 8) + file.substr(164, 8), "aaaaaaaabbbbbbbbcccccccc");
}

TEST_F(RegistrationTest, MismatchedNewPasswordWritesNothing) {
  std::string id = "abcd1234";
  // The two entries differ in the case of their last letter alone, which must be enough to refuse
  // them.
  std::string out = dialogue("secret\rsecreT\rMy handle\r", id);
  const std::string expected = "login User ID: abcd1234\nUser Password:\n   Type Again:\nSorry.\n";
  EXPECT_EQ(out.substr(0, expected.size()), expected);
  // The refusal comes before the handle is asked for, so the remaining answer is never used as
  // one.
  EXPECT_EQ(out.find("Your handle"), std::string::npos);
  EXPECT_FALSE(done);
  EXPECT_EQ(userFile(), "");
}

TEST_F(RegistrationTest, PasswordChangeRewritesTheRecordInPlace) {
  registered("aaaaaaaa", "a");
  // A neighbour on each side puts the changed record in the middle, from byte 82 to 163, where a
  // write at a wrong place would damage one of them.
  registered("abcd1234", "old", "Mine");
  registered("zzzzzzzz", "z");
  const std::string before = userFile();
  std::string id = "abcd1234";
  std::string out = dialogue("old\rnew\rnew\r", id);
  EXPECT_EQ(out,
            "login User ID: abcd1234\n"
            "User Password:\n"
            " New Password:\n"
            "   Type Again:\n"
            "Password changed.\n");
  std::string after = userFile();
  ASSERT_EQ(after.size(), before.size());
  // Just the hash at 82 + 28 to 82 + 45 may differ; the user's other fields and both neighbours
  // stay the same byte for byte.
  EXPECT_EQ(after.substr(0, 82 + 28), before.substr(0, 82 + 28));
  EXPECT_EQ(after.substr(82 + 46), before.substr(82 + 46));
  EXPECT_FALSE(passwordWorks("abcd1234", "old"));
  EXPECT_TRUE(passwordWorks("abcd1234", "new"));
}

TEST_F(RegistrationTest, PasswordChangeRefusals) {
  struct Case {
    const char* what;
    std::string keys;
    // Tells whether the dialogue gets as far as the new password: a wrong old one must end it
    // before that prompt.
    bool asksNew;
  } cases[] = {
      {"wrong old password", "wrong\rnew\rnew\r", false},
      {"new password typed differently", "old\rnew\rnew2\r", true},
      {"input ended in the last answer", "old\rnew\rnew", true},
  };
  registered("abcd1234", "old");
  const std::string before = userFile();
  // One registered user serves all the cases, since each refusal has to leave the file and the old
  // password as they were.
  for (const Case& c : cases) {
    std::string id = "abcd1234";
    std::string out = dialogue(c.keys, id);
    EXPECT_NE(out.find("Sorry.\n"), std::string::npos) << c.what;
    EXPECT_EQ(out.find(" New Password:") != std::string::npos, c.asksNew) << c.what;
    EXPECT_EQ(out.find("Password changed."), std::string::npos) << c.what;
    EXPECT_FALSE(done) << c.what;
    EXPECT_EQ(userFile(), before) << c.what;
    EXPECT_TRUE(passwordWorks("abcd1234", "old")) << c.what;
  }
}

TEST_F(RegistrationTest, InputThatEndsEarlyRegistersNobody) {
  // No answer at all, both passwords without a handle, and an empty password given twice without a
  // handle. The last shows that an empty answer and the end of the input are told apart.
  for (std::string keys : {std::string(""), std::string("secret\rsecret\r"), std::string("\r\r")}) {
    std::string id = "abcd1234";
    std::string out = dialogue(keys, id);
    EXPECT_NE(out.find("The input ended before every answer was given.\nSorry.\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("Thank you"), std::string::npos);
    EXPECT_FALSE(done);
    EXPECT_EQ(userFile(), "");
  }
}

TEST_F(RegistrationTest, FullDiskIsReportedAndLeavesNoRecord) {
  testing::FaultEnv env;
  // A record takes 82 bytes, so the write must fail partway at the latest.
  env.setWriteBudget(40);  // not even one whole record
  std::string id = "abcd1234";
  std::string out = dialogue("secret\rsecret\rMy handle\r", id, false, nullptr, env);
  EXPECT_NE(out.find("  Your handle: My handle\nThe user file could not be written.\nSorry.\n"), std::string::npos)
      << out;
  EXPECT_EQ(out.find("Thank you"), std::string::npos);
  EXPECT_FALSE(done);
  // Reopened through the host's own environment, without the write limit. The check counts records
  // and does not ask for an empty file.
  UserFile users(Env::host(), config);
  ASSERT_EQ(users.open(), 1);
  EXPECT_EQ(users.recordCount(), 0);
}

TEST_F(RegistrationTest, IdsThatCannotMakeFileNamesAreRefused) {
  struct Case {
    std::string id;  // typed when the buffer is empty
    std::string reason;
  } cases[] = {
      {"", "No user ID was given.\n"},
      {"abcdefghi", "A user ID has at most 8 characters.\n"},
      {"ab cd", "A user ID holds only printable characters, none of \\ / : * ? \" < > |.\n"},
      {"ab\\cd", "A user ID holds only printable characters, none of \\ / : * ? \" < > |.\n"},
      {"a:b", "A user ID holds only printable characters, none of \\ / : * ? \" < > |.\n"},
      {"a|b", "A user ID holds only printable characters, none of \\ / : * ? \" < > |.\n"},
      {"ab\x82\xa0", "A user ID holds only printable characters, none of \\ / : * ? \" < > |.\n"},
  };
  for (const Case& c : cases) {
    // The empty buffer sends each ID through the typed prompt, including the nine-character one,
    // which must be echoed in full and then refused.
    std::string id;
    std::string out = dialogue(c.id + "\rpw\rpw\rH\r", id);
    // "login User ID: " has 15 characters and the line end makes 16; for "ab cd" the reason thus
    // starts at 21. The 7 added below are "Sorry." and its line end.
    EXPECT_EQ(out.substr(0, 16 + c.id.size()), "login User ID: " + c.id + "\n") << c.id;
    EXPECT_EQ(out.substr(16 + c.id.size(), c.reason.size() + 7), c.reason + "Sorry.\n") << c.id;
    EXPECT_EQ(out.find("User Password:"), std::string::npos) << c.id;
    EXPECT_FALSE(done) << c.id;
    EXPECT_EQ(userFile(), "") << c.id;
  }
}

TEST_F(RegistrationTest, UserDirectoryTooLongForTheFileStemIsRefused) {
  // 26 characters of directory and an 8-character ID make 34.
  testing::TempDir deep;
  if (deep.path().size() + 2 > 26) GTEST_SKIP() << "temporary directory too long for this case";
  // The 2 are the separators before and after the name: with a temporary path of 15 characters the
  // name gets 9, and 15 + 1 + 9 + 1 is 26.
  std::string dirName(26 - deep.path().size() - 2, 'd');
  deep.makeDir(dirName);
  config.userDir = deep.path() + "\\" + dirName + "\\";
  ASSERT_EQ(config.userDir.size(), 26u);
  std::string id = "abcd1234";
  std::string out = dialogue("pw\rpw\rH\r", id);
  // The stem is the directory and the ID together, and its field in the record holds 33
  // characters, one fewer than the 34 needed here.
  EXPECT_NE(out.find("The user directory is too long"), std::string::npos) << out;
  EXPECT_NE(out.find("Sorry.\n"), std::string::npos);
  EXPECT_EQ(deep.read(dirName + "/userfile.kob"), "");
  // Seven characters still fit.
  id = "abcd123";
  // 26 + 7 is 33, which fills the stem field exactly, so the limit itself is still accepted.
  dialogue("pw\rpw\rH\r", id);
  EXPECT_TRUE(done);
  EXPECT_EQ(deep.read(dirName + "/userfile.kob").size(), 82u);
}

TEST_F(RegistrationTest, LoginDialogues) {
  registered("abcd1234", "secret");
  // A blank line (a damaged record) must not let in a user who types no ID.
  dir.write("userfile.kob", std::string(80, ' ') + "\r\n" + userFile() +
                                layoutRecord("nopass00", ' ', "N", "", config.userDir + "nopass00"));
  // Unknown IDs are answered before a password is asked for, and the ID's case counts, as
  // "ABCD1234" shows. With askPassword off no keys are needed at all.
  struct Case {
    const char* what;
    std::string id;
    std::string keys;
    bool askPassword;
    LoginResult answer;
    std::string output;  // from the ID line on
  } cases[] = {
      {"right password", "abcd1234", "secret\r", true, LoginResult::kLoggedIn, "login User ID: abcd1234\nUser Password:\n"},
      {"wrong password", "abcd1234", "secreT\r", true, LoginResult::kWrongPassword,
       "login User ID: abcd1234\nUser Password:\nSorry.\n"},
      {"no password asked", "abcd1234", "", false, LoginResult::kLoggedIn, "login User ID: abcd1234\n"},
      {"unknown user", "ABCD1234", "secret\r", true, LoginResult::kUnknownUser, "login User ID: ABCD1234\nWho are you?\n"},
      {"empty password, empty answer", "nopass00", "\r", true, LoginResult::kLoggedIn,
       "login User ID: nopass00\nUser Password:\n"},
      {"empty password, an answer", "nopass00", "x\r", true, LoginResult::kWrongPassword,
       "login User ID: nopass00\nUser Password:\nSorry.\n"},
      {"typed ID", "", "abcd1234\rsecret\r", true, LoginResult::kLoggedIn, "login User ID: abcd1234\nUser Password:\n"},
      {"no ID typed", "", "\r\r", true, LoginResult::kUnknownUser, "login User ID: \nWho are you?\n"},
  };
  for (const Case& c : cases) {
    // Set for each case, because config lives as long as the test and the case without a password
    // would otherwise affect those after it.
    config.askPassword = c.askPassword;
    std::string id = c.id;
    LoginResult answer = LoginResult::kUnknownUser;
    std::string out = dialogue(c.keys, id, true, &answer);
    EXPECT_EQ(answer, c.answer) << c.what;
    // The whole text is compared, so an extra prompt or message fails the case as well as a
    // missing one.
    EXPECT_EQ(out, c.output) << c.what;
  }
}

TEST_F(RegistrationTest, TrailingQuestionMarkLogsInWithoutUnreadMarks) {
  registered("abcd1234", "secret");
  // Starts as true, so that the false at the end can come from the question mark alone.
  config.markNewBoards = true;
  std::string id;
  LoginResult answer = LoginResult::kUnknownUser;
  // Nine characters are typed for an eight-character ID: the mark must be taken off before the
  // user is looked up, and the caller gets the ID without it.
  dialogue("abcd1234?\rsecret\r", id, true, &answer);
  EXPECT_EQ(answer, LoginResult::kLoggedIn);
  EXPECT_EQ(id, "abcd1234");
  EXPECT_FALSE(config.markNewBoards);
}

TEST_F(RegistrationTest, LoginAppliesTheUsersOwnSettingsFile) {
  registered("abcd1234", "secret");
  // The file has a name line and then a value line for each setting. One of the two settings must
  // take effect and the other must be passed over.
  dir.write("abcd1234.cfg", "#gmr\r\nyes\r\n#cpw\r\nno\r\n");
  // The opposite of what the file says, so that the true below has to come from reading it.
  config.showGeneralMailbox = false;
  std::string id = "abcd1234";
  LoginResult answer = LoginResult::kUnknownUser;
  std::string out = dialogue("secret\r", id, true, &answer);
  EXPECT_EQ(answer, LoginResult::kLoggedIn);
  EXPECT_TRUE(config.showGeneralMailbox);
  EXPECT_TRUE(config.askPassword);  // not one of the user's own settings
  // The prompt shows that the password was still asked for, although the user's file says no to
  // it.
  EXPECT_NE(out.find("User Password:"), std::string::npos);
}

}  // namespace
}  // namespace kobs
