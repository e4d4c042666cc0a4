// Shared set-up for the user tests: a scratch user directory behind Config::userDir and
// the cheapest Argon2id cost, so that hashing stays fast under the sanitizers.
#pragma once

#include <sodium.h>
#include <gtest/gtest.h>

#include <string>

#include "config/config.h"
#include "support/temp_dir.h"
#include "users/password_hash.h"

namespace kobs::testing {

// One user record built from the layout: id (8) mark (1) handle (18) blank password
// field (18) blank file stem (33) CR LF.
inline std::string layoutRecord(const std::string& id, char mark, const std::string& handle,
                                const std::string& stored, const std::string& stem) {
  auto pad = [](std::string s, size_t w) { return s.append(w - s.size(), ' '); };
  return pad(id, 8) + mark + pad(handle, 18) + " " + pad(stored, 18) + " " + pad(stem, 33) + "\r\n";
}

class UsersTest : public ::testing::Test {
 protected:
  UsersTest() {
    config.userDir = dir.prefix();
    setPasswordHashCost(crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN);
  }
  ~UsersTest() override { resetPasswordHashCost(); }

  std::string userFile() const { return dir.read("userfile.kob"); }

  TempDir dir;
  Config config;
};

}  // namespace kobs::testing
