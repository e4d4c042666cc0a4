// The user record's bytes: layout, refusal of values too wide for their fields, and
// reading of short or damaged records.
#include "users/user_record.h"

#include <gtest/gtest.h>

#include "users_fixture.h"

namespace kobs {
namespace {

using testing::UsersTest;

TEST(UserRecord, FormatsTheLayoutByteForByte) {
  UserRecord u;
  u.id = "abcd1234";
  u.mark = ' ';
  u.handle = "My handle";
  u.scrambledPassword = "";
  u.fileStem = "usr\\abcd1234";
  std::string bytes;
  ASSERT_TRUE(u.format(&bytes));
  std::string expected = std::string("abcd1234") + " " + "My handle" + std::string(9, ' ') + " " +
                         std::string(18, ' ') + " " + "usr\\abcd1234" + std::string(21, ' ') + "\r\n";
  ASSERT_EQ(expected.size(), 82u);
  EXPECT_EQ(bytes, expected);

  // Values at their full widths still leave the CR LF at bytes 80 and 81.
  u.id = "12345678";
  u.mark = '*';
  u.handle = std::string(18, 'h');
  u.scrambledPassword = std::string(18, 'p');
  u.fileStem = std::string(33, 's');
  ASSERT_TRUE(u.format(&bytes));
  EXPECT_EQ(bytes, testing::layoutRecord("12345678", '*', std::string(18, 'h'), std::string(18, 'p'),
                                           std::string(33, 's')));
}

TEST(UserRecord, RefusesEveryFieldLongerThanItsWidth) {
  struct Case {
    const char* what;
    void (*spoil)(UserRecord&);
  } cases[] = {
      {"id", [](UserRecord& u) { u.id = "123456789"; }},
      {"handle", [](UserRecord& u) { u.handle = std::string(19, 'h'); }},
      {"password field", [](UserRecord& u) { u.scrambledPassword = std::string(19, 'p'); }},
      {"file stem", [](UserRecord& u) { u.fileStem = std::string(34, 's'); }},
  };
  for (const Case& c : cases) {
    UserRecord u;
    u.id = "abcd1234";
    c.spoil(u);
    std::string bytes = "untouched";
    EXPECT_FALSE(u.format(&bytes)) << c.what;
    EXPECT_EQ(bytes, "untouched") << c.what;
  }
}

TEST(UserRecord, ParsesByColumnAndSurvivesDamage) {
  UserRecord u = UserRecord::parse(
      testing::layoutRecord("abc", 'x', "\x83\x6e\x83\x93\x83\x68\x83\x8b", "stored", "usr\\abc"));
  EXPECT_EQ(u.id, "abc");
  EXPECT_EQ(u.mark, 'x');
  EXPECT_EQ(u.handle, "\x83\x6e\x83\x93\x83\x68\x83\x8b");
  EXPECT_EQ(u.scrambledPassword, "stored");
  EXPECT_EQ(u.fileStem, "usr\\abc");
  EXPECT_FALSE(u.passwordSet);

  // A short last piece: what is there, the rest empty.
  u = UserRecord::parse("abcd");
  EXPECT_EQ(u.id, "abcd");
  EXPECT_EQ(u.mark, '\0');
  EXPECT_EQ(u.handle, "");
  EXPECT_EQ(u.fileStem, "");

  // Junk: control bytes and an id running into the mark; nothing is read past 82 bytes.
  std::string junk(200, '\x01');
  junk.replace(0, 9, "abcdefghi");
  u = UserRecord::parse(junk);
  EXPECT_EQ(u.id, "abcdefgh");
  EXPECT_EQ(u.mark, 'i');
  EXPECT_LE(u.fileStem.size(), 33u);
}

}  // namespace
}  // namespace kobs
