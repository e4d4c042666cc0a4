// Set-up for the tests of composing and the upload queue: scratch working directories
// behind the Config, a notes store on them, a scripted console and a logged-in user whose
// file stem lies in the user directory.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "config/config.h"
#include "console/console.h"
#include "outgoing/compose_context.h"
#include "store/note_store.h"
#include "support/fake_terminal.h"
#include "support/reader_fixture.h"
#include "support/temp_dir.h"
#include "users/user_record.h"

namespace kobs::testing {

class OutgoingTest : public ::testing::Test {
 protected:
  explicit OutgoingTest(Env& env = Env::host()) : env_(env) {
    useScratchWorkingDirs(dir, config);
    user.id = "abcd1234";
    user.handle = "Taro";
    user.fileStem = config.userDir + "abcd1234";
  }

  // The context over a console reading the scripted keys.
  ComposeContext& context(const std::string& keys = "") {
    // The old console goes before the new one is installed, so it restores the right one.
    context_.reset();
    store_.reset();
    console_.reset();
    captured_.reset();
    captured_ = std::make_unique<CapturedConsole>(keys);
    console_ = std::make_unique<Console>(config, env_);
    store_ = std::make_unique<NoteStore>(env_, config);
    context_ = std::make_unique<ComposeContext>(ComposeContext{env_, config, *console_, *store_, user, {}});
    return *context_;
  }

  FakeTerminal& terminal() { return captured_->terminal(); }
  std::string output() const { return captured_ ? captured_->output() : std::string(); }
  std::string list() const { return dir.exists("usr/abcd1234.kob") ? dir.read("usr/abcd1234.kob") : ""; }

  TempDir dir;
  Config config;
  UserRecord user;

 private:
  Env& env_;
  std::unique_ptr<CapturedConsole> captured_;
  std::unique_ptr<Console> console_;
  std::unique_ptr<NoteStore> store_;
  std::unique_ptr<ComposeContext> context_;
};

// One entry of an upload list as the macro reads it: four lines ended by CR LF.
inline std::string entryLines(const std::string& kind, const std::string& target, const std::string& detail,
                              const std::string& path) {
  return kind + "\r\n" + target + "\r\n" + detail + "\r\n" + path + "\r\n";
}

}  // namespace kobs::testing
