// The reply subject (see reply_subject.h).
#include "outgoing/reply_subject.h"

#include "outgoing/upload_list.h"
#include "text/sjis.h"

namespace kobs {

namespace {

constexpr std::string_view kSubjectTag = "Subject:";
constexpr std::string_view kReplyPrefix = "Re:  ";
constexpr size_t kSubjectLineRead = 255;

// The mail's "Subject:" line, trimmed; "Subject: ReplyMail" when it has none.
std::string subjectLine(NoteStore& store) {
  const NoteRecord& mail = store.currentNote;
  std::string text;
  if (mail.size > 0) store.readText(mail.offset, mail.size, &text);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    size_t next = end == std::string::npos ? text.size() : end + 1;
    // Each line is read in pieces of 255 bytes, so only a piece's start can carry the tag.
    for (size_t piece = start; piece < next; piece += kSubjectLineRead) {
      std::string_view line(text.data() + piece, std::min(kSubjectLineRead, next - piece));
      if (line.substr(0, kSubjectTag.size()) == kSubjectTag) return trimmed(line);
    }
    start = next;
  }
  return "Subject: ReplyMail";
}

}  // namespace

void replySubject(NoteStore& store, std::string* subject) {
  if (store.currentNote.response == 0) return;
  std::string line = subjectLine(store);
  // A bare "Subject:" has nothing behind the tag and its blank: an empty subject.
  std::string_view text = line.size() > kSubjectTag.size() + 1 ? std::string_view(line).substr(kSubjectTag.size() + 1)
                                                              : std::string_view();
  if (text.substr(0, kReplyPrefix.size()) == kReplyPrefix) text.remove_prefix(kReplyPrefix.size());
  *subject = cutAtCharacter(std::string(kReplyPrefix) + std::string(text), kSubjectMaximum);
}

}  // namespace kobs
