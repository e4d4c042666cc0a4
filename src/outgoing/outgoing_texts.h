// The fixed questions of composing and the upload window, in Shift-JIS as the terminal
// shows them (their readings in the comments).
#pragma once

namespace kobs {

// "このファイルを消しちゃっていい?"
inline constexpr const char* kAskDeleteMessageFile = "\x82\xb1\x82\xcc\x83t\x83@\x83""C\x83\x8b\x82\xf0\x8f\xc1\x82\xb5\x82\xbf\x82\xe1\x82\xc1\x82\xc4\x82\xa2\x82\xa2?";
// "Author Write Only でいいかな?"
inline constexpr const char* kAskAuthorWriteOnly = "Author Write Only \x82\xc5\x82\xa2\x82\xa2\x82\xa9\x82\xc8?";
// "続けてレスポンスを書く?"
inline constexpr const char* kAskContinueResponse = "\x91\xb1\x82\xaf\x82\xc4\x83\x8c\x83X\x83|\x83\x93\x83X\x82\xf0\x8f\x91\x82\xad?";

}  // namespace kobs
