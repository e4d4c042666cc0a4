// The fixed line beginnings by which the log import recognises the screens the service
// sends, and the service's own texts that the import writes into the store. All are
// Shift-JIS or ASCII byte strings and are compared byte for byte with the start of a
// trimmed log line; they must never be re-encoded.
#pragma once

#include <string_view>

namespace kobs::markers {

inline constexpr std::string_view kNoteBlankLed = " Note ";
inline constexpr std::string_view kNotePlain = "Note ";
// " 番号 差出人   差出日時         行数/サイズ タイトル"
inline constexpr std::string_view kMailListNarrow =
    " \x94\xD4\x8D\x86 \x8D\xB7\x8Fo\x90l   \x8D\xB7\x8Fo\x93\xFA\x8E\x9E         "
    "\x8Ds\x90\x94/\x83T\x83\x43\x83Y \x83^\x83\x43\x83g\x83\x8B";
// " 番号 差出人               差出日時         行数/サイズ タイトル"
inline constexpr std::string_view kMailListWide =
    " \x94\xD4\x8D\x86 \x8D\xB7\x8Fo\x90l               \x8D\xB7\x8Fo\x93\xFA\x8E\x9E         "
    "\x8Ds\x90\x94/\x83T\x83\x43\x83Y \x83^\x83\x43\x83g\x83\x8B";
// "メール番号"
inline constexpr std::string_view kMailNumber = "\x83\x81\x81[\x83\x8B\x94\xD4\x8D\x86";
inline constexpr std::string_view kMailSeparator = "From ";
inline constexpr std::string_view kMailboxPrefix = "mailbox.";
inline constexpr std::string_view kAnnounce = "[ ANNOUNCE";
inline constexpr std::string_view kNews = "[ NEWS";
// "続きを表示しますか[y/n/c]? " - the service's pager prompt, never part of an article.
inline constexpr std::string_view kContinuePrompt =
    "\x91\xB1\x82\xAB\x82\xF0\x95\\\x8E\xA6\x82\xB5\x82\xDC\x82\xB7\x82\xA9[y/n/c]? ";

inline constexpr std::string_view kBasenoteStatus = "[ BASENOTE";
inline constexpr std::string_view kClosed = "Closed";
inline constexpr std::string_view kAuthorWriteOnly = "Author Write Only";

// Title of every mailbox board: "メイルボックス".
inline constexpr std::string_view kMailboxTitle = "\x83\x81\x83\x43\x83\x8B\x83{\x83\x62\x83N\x83X";
// Closing text of a sender's greeting basenote: "さんからのメイル".
inline constexpr std::string_view kGreetingSuffix =
    "\x82\xB3\x82\xF1\x82\xA9\x82\xE7\x82\xCC\x83\x81\x83\x43\x83\x8B";
// The service's manager, author of every announcement: ID "net-mgr", handle "事務局".
inline constexpr std::string_view kManagerId = "net-mgr";
inline constexpr std::string_view kManagerHandle = "\x8E\x96\x96\xB1\x8B\xC7";

inline bool startsWith(std::string_view line, std::string_view marker) {
  return line.size() >= marker.size() && line.compare(0, marker.size(), marker) == 0;
}

}  // namespace kobs::markers
