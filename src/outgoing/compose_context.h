// What composing and the upload queue work with: the host, the settings, the console, the
// notes store with its current article, and the logged-in user (ID, handle, file stem).
// The list browser and the text viewer are reached through ScreenCalls, so that the
// windows built here can be driven by a test without a pager.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "config/config.h"
#include "console/console.h"
#include "pager/view_file.h"
#include "platform/env.h"
#include "users/user_record.h"

namespace kobs {

class NoteStore;

struct ScreenCalls {
  // Browses a list screen file; the key that ended it, the chosen row's first 20
  // characters in view.status and its index (from 0, -1 for none) in *chosenRow.
  std::function<int(ViewFile& view, std::string_view prompt, int32_t start, int32_t* chosenRow)> browseList;
  // Shows a text file until the user leaves it.
  std::function<void(const std::string& path, std::string_view prompt)> viewTextFile;
};

struct ComposeContext {
  Env& env;
  const Config& config;
  Console& console;
  NoteStore& store;
  const UserRecord& user;
  ScreenCalls screens;
};

}  // namespace kobs
