// Screen files: the files in #tmp into which every page of the reader is written before the
// pager shows it (an article, a list, a text file), and the one place that names them.
//
// Must stay true: a screen file is always created new and owner-only, never through a link
// that someone placed under its name; a name that something else holds is skipped for the
// next free one of its kind ("kobs0000.tmp", "kobs0001.tmp", ...; "upload.tmp",
// "upload1.tmp", ...). Body lines are exactly 79 bytes and CR LF, so the pager finds body
// line k at header end + 81 * k.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "config/config.h"
#include "pager/view_file.h"
#include "platform/env.h"
#include "platform/status.h"

namespace kobs {

// The names the reader's screen files start from.
inline constexpr std::string_view kReaderScreenFile = "kobs0000.tmp";   // board list, articles
inline constexpr std::string_view kUploadListScreenFile = "upload.tmp";
inline constexpr std::string_view kUploadEntryScreenFile = "upview.tmp";

// #tmp + name: the DOS-style path of a screen file.
std::string screenFilePath(const Config& config, std::string_view name);

// The name after `name` in its kind's sequence: "kobs0007.tmp" -> "kobs0008.tmp",
// "upload.tmp" -> "upload1.tmp" -> "upload2.tmp". Empty when the sequence has run out.
std::string nextScreenFileName(std::string_view name);

// Removes the view's screen file, if it has one. Missing is not an error.
Status removeScreenFile(Env& env, const Config& config, const ViewFile& view);

// Writes one screen file. Lines are gathered and written in large pieces; nothing counts as
// written until finish() has answered ok.
//
//   ScreenFileWriter out(env, config);
//   if (!out.replace(view)) return 0;       // the view's own file, made anew
//   out.addHeaderLine("[ NOTES ]");
//   out.addBodyLine(row);                    // cut or padded to 79 bytes
//   if (!out.finish(view)) return 0;         // sets view.name, lineCount, revision
class ScreenFileWriter {
 public:
  ScreenFileWriter(Env& env, const Config& config);
  ~ScreenFileWriter();  // an unfinished file is removed
  ScreenFileWriter(const ScreenFileWriter&) = delete;
  ScreenFileWriter& operator=(const ScreenFileWriter&) = delete;

  // Creates a new screen file under `wanted`, or under the next free name of its kind when
  // something already has that name.
  Status create(std::string_view wanted);
  // Makes the view's own screen file anew (the reader rewrites its one file for every
  // article and list): removes the file under view.name and creates it new; when another
  // file takes the name meanwhile, the next free name is used. With an empty view.name,
  // kReaderScreenFile is the name wanted.
  Status replace(const ViewFile& view);

  // The name the file was created under (no directory part).
  const std::string& name() const { return name_; }

  // A header line: at most 97 bytes are kept; CR LF is added.
  void addHeaderLine(std::string_view line);
  // A body line: cut or blank-padded to exactly 79 bytes (a lead byte that the cut would
  // leave without its trail byte becomes a blank); CR LF is added.
  void addBodyLine(std::string_view line);
  // Bytes already laid out as whole lines, each ended by CR LF (the article layout, the
  // text formatter); `lines` is how many they are.
  void addLines(std::string_view bytes, int32_t lines);
  int32_t lineCount() const { return lineCount_; }

  // Writes what is left and closes the file; on success sets view.name, view.lineCount and
  // a new view.revision. A failed write leaves the view as it was and removes the file.
  Status finish(ViewFile& view);

 private:
  Status flushPending();
  void abandon();

  Env& env_;
  const Config& config_;
  std::unique_ptr<File> file_;
  std::string name_;
  std::string pending_;
  uint64_t written_ = 0;
  int32_t lineCount_ = 0;
  Status failure_;
};

}  // namespace kobs
