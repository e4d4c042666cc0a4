// The stored password form: a salted hash that fits the 18-character field, verifies the
// right password only, and never holds the password itself.
#include "users/password_hash.h"

#include <gtest/gtest.h>

#include "users_fixture.h"

namespace kobs {
namespace {

class PasswordHash : public testing::UsersTest {};

TEST_F(PasswordHash, FitsTheFieldAndVerifiesOnlyThePassword) {
  for (std::string password : {std::string("secret"), std::string("a"), std::string(40, 'x'),
                               std::string("pass word\x82\xa0")}) {
    std::string stored;
    ASSERT_TRUE(hashPassword(password, &stored));
    EXPECT_EQ(stored.size(), kStoredPasswordLength);
    for (char c : stored) EXPECT_TRUE(c > 0x20 && c < 0x7F) << stored;
    // (A one-letter password may turn up among the hash's characters by chance.)
    if (password.size() > 4) {
      EXPECT_EQ(stored.find(password), std::string::npos);
    }
    EXPECT_TRUE(verifyPassword(password, stored));
    EXPECT_FALSE(verifyPassword(password + "x", stored));
    EXPECT_FALSE(verifyPassword(password.substr(1), stored));
    EXPECT_FALSE(verifyPassword("", stored));
  }
}

TEST_F(PasswordHash, EachHashHasItsOwnSalt) {
  std::string a, b;
  ASSERT_TRUE(hashPassword("secret", &a));
  ASSERT_TRUE(hashPassword("secret", &b));
  EXPECT_NE(a, b);
  EXPECT_TRUE(verifyPassword("secret", a));
  EXPECT_TRUE(verifyPassword("secret", b));
}

TEST_F(PasswordHash, BlankFieldIsTheEmptyPassword) {
  std::string stored = "x";
  ASSERT_TRUE(hashPassword("", &stored));
  EXPECT_EQ(stored, "");
  EXPECT_TRUE(verifyPassword("", ""));
  EXPECT_TRUE(verifyPassword("", std::string(18, ' ')));
  EXPECT_FALSE(verifyPassword("secret", ""));
}

TEST_F(PasswordHash, DamagedFieldsMatchNothing) {
  std::string stored;
  ASSERT_TRUE(hashPassword("secret", &stored));
  std::string lastBitsSet = stored;
  lastBitsSet.back() = 'z';  // padding bits of the last character must be zero
  for (const std::string& damaged : {stored.substr(0, 17), stored + "A", std::string(18, '!'), lastBitsSet,
                                     std::string("secret")}) {
    EXPECT_FALSE(verifyPassword("secret", damaged)) << damaged;
  }
}

TEST(WipeText, ZeroesAndEmpties) {
  std::string s = "secret password";
  const char* data = s.data();
  wipeText(s);
  EXPECT_TRUE(s.empty());
  EXPECT_EQ(data[0], '\0');
  EXPECT_EQ(data[5], '\0');
}

}  // namespace
}  // namespace kobs
