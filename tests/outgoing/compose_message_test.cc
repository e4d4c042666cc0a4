// One composed message: what the editor left decides whether it is signed and queued, and
// the status says what happened.
#include "outgoing/compose_message.h"

#include <gtest/gtest.h>

#include "outgoing/outgoing_fixture.h"

namespace kobs::testing {
namespace {

// Runs editAndQueue on a message file that starts as a lone CR LF, with a small shell script in
// the editor's place. Each test then checks what the call leaves behind: the status in the
// ViewFile, the message file and the user's upload list. useEditor has to come before the call,
// since the command is taken from the Config.
class ComposeMessageTest : public OutgoingTest {
 protected:
  ComposeMessageTest() {
    // The first test shows the expansion: $C becomes CR LF and $H the user's handle, so this entry
    // yields "\r\n-- Taro\r\n" for Signature::kResponse.
    config.signatures[0] = "$C-- $H$C";
    config.signatures[1] = "$C-- $H mail$C";
  }
  void useEditor(const std::string& script) {
    dir.write("ed.sh", script);
    config.editor = "sh " + dir.file("ed.sh");
  }
  std::string message() const { return config.uploadDir + "00000upl"; }
};

TEST_F(ComposeMessageTest, AWrittenMessageIsSignedAndQueued) {
  useEditor("printf 'hello\\r\\n' >> \"$1\"\n");
  ComposeContext& c = context();
  dir.write("upl/00000upl", "\r\n");
  ViewFile view;
  EXPECT_TRUE(editAndQueue(c, view, message(), "response\r\nsig.test\r\n1\r\n", Signature::kResponse));
  EXPECT_EQ(view.status, "message queued");
  EXPECT_EQ(dir.read("upl/00000upl"), "\r\nhello\r\n\r\n-- Taro\r\n");
  EXPECT_EQ(list(), entryLines("response", "sig.test", "1", message()));
}

TEST_F(ComposeMessageTest, NothingWrittenQueuesNothingAndSaysSo) {
  struct Case {
    const char* editor;
    const char* status;
  } cases[] = {
      {"true\n", "unchanged message, not queued"},
      {": > \"$1\"\n", "empty message, not queued"},
      {"rm \"$1\"\n", "empty message, not queued"},
  };
  // An emptied file and a removed one get the same status. In all three cases the message file is
  // gone afterwards and no list entry appears.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.editor);
    useEditor(k.editor);
    ComposeContext& c = context();
    dir.write("upl/00000upl", "\r\n");
    ViewFile view;
    EXPECT_FALSE(editAndQueue(c, view, message(), "postmail\r\nx\r\ns\r\n", Signature::kMail));
    EXPECT_EQ(view.status, k.status);
    EXPECT_FALSE(dir.exists("upl/00000upl"));
    EXPECT_EQ(list(), "");
  }
}

TEST_F(ComposeMessageTest, AMessageThatCannotBeQueuedStaysAndSaysCantQueue) {
  useEditor("printf 'hello\\r\\n' >> \"$1\"\n");
  dir.makeDir("usr/abcd1234.kob");  // the upload list cannot be opened
  ComposeContext& c = context();
  dir.write("upl/00000upl", "\r\n");
  ViewFile view;
  EXPECT_FALSE(editAndQueue(c, view, message(), "postmail\r\nx\r\ns\r\n", Signature::kNone));
  EXPECT_EQ(view.status, "can't queue");
  // The text survives a failed queueing, and kNone adds no signature to it.
  EXPECT_EQ(dir.read("upl/00000upl"), "\r\nhello\r\n");
}

}  // namespace
}  // namespace kobs::testing
