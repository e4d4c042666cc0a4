// The start of a run: signal handlers, the configuration, the store and the user file,
// exactly one mode picked from the command line, the closing line, the exit status.
// The store is made before the user file and outlives it; an unusable configuration
// shows the usage screen and ends the run before either is opened.
#include "app/entry.h"

#include <string>
#include <vector>

#include "app/first_run.h"
#include "app/modes.h"
#include "app/usage_screen.h"
#include "config/config_loader.h"
#include "console/program_texts.h"
#include "platform/dos_path.h"
#include "platform/env.h"
#include "platform/signals.h"
#include "platform/terminal.h"

namespace kobs {

namespace {

// The rebuild-only date of the expiry command.
constexpr const char* kRebuildOnly = "00/00/00";

Charset charsetFor(TerminalEncoding encoding) {
  switch (encoding) {
    case TerminalEncoding::kSjis: return Charset::kSjis;
    case TerminalEncoding::kUtf8: return Charset::kUtf8;
    case TerminalEncoding::kAuto: break;
  }
  return Charset::kAuto;
}

int finish(int status) {
  console().flush();
  finishInterruption();
  return status;
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& args) {
  CommandLine cmd;
  size_t n = args.size();
  if (n == 2) {
    if (args[1].size() == 1) {
      cmd.mode = args[1][0];
    } else {
      // A lone argument is a user ID for the reader. Taken whole: an argument is never
      // cut to a buffer's width, since a cut path would name another file.
      cmd.argument = args[1];
    }
  } else if (n >= 3) {
    cmd.mode = args[1].empty() ? ' ' : args[1][0];
    if (n == 3) {
      cmd.argument = args[2];
    } else if (cmd.mode != 'l') {
      cmd.mode = ' ';
    }
  }
  for (size_t i = 2; i < n; ++i) cmd.logFiles.push_back(args[i]);
  return cmd;
}

int runEntry(int argc, char** argv) {
  installInterruptHandlers();
  Env& env = Env::host();
  std::vector<std::string> args(argv, argv + argc);
  if (args.empty()) args.push_back("kobs");
  if (StartOption option = startOptionOf(args); option != StartOption::kNone) {
    return finish(runStartOption(env, option, args));
  }

  Config config;
  bool usable = loadConfig(env, &config, args[0]);
  // Everything printed from here on, the usage screen of a failed start too, is in the
  // terminal's character set as #enc (or the locale) gives it.
  console().setCharset(charsetFor(config.encoding));
  if (!usable) {
    int status = showUsage();
    if (workingDirectoryMissing(env, config)) {
      reportError("a working directory is missing; \"kobs --init\" sets one up here");
    }
    return finish(status);
  }
  // The arguments come in the terminal's character set, as typed keys do; inside they are
  // Shift-JIS like every other text.
  if (charsetIsUtf8(charsetFor(config.encoding))) {
    for (size_t i = 1; i < args.size(); ++i) args[i] = programNameForm(args[i], true);
  }
  int status = 1;
  {
    ModeContext context(env, config);
    if (context.open()) {
      status = dispatchMode(context, parseCommandLine(args), static_cast<int>(args.size()));
      // An interruption ends the run where it came, as Ctrl-C ended a DOS program.
      if (!interruptRequested()) showClosing();
    }
  }  // the user file, then the store, are closed here
  return finish(status);
}

int dispatchMode(ModeContext& context, const CommandLine& cmd, int argumentCount) {
  std::string argument = cmd.argument;
  switch (cmd.mode) {
    case 'a':
      if (argument.empty()) argument = context.config().defaultUser;
      return context.registerUser(argument);
    case 'd':
      if (argument.empty()) argument = kRebuildOnly;
      return context.expireAndRebuild(argument);
    case 'l': {
      // A log that failed does not stop the others; the run then ends with status 1.
      int status = 0;
      for (const std::string& file : cmd.logFiles) {
        // An interruption ends the import after the log being read, not just that log.
        if (interruptRequested()) break;
        if (context.importLogFile(file) != 0) status = 1;
      }
      return status;
    }
    case 'r':
      if (argumentCount == 2) return context.expireAndRebuild(kRebuildOnly);
      return showUsage();
    case 'u':
      return context.writeSelectiveReadList();
    case 'v':
      if (argument.empty()) argument = context.config().defaultUser;
      return context.runReader(argument);
    default:
      return showUsage();
  }
}

}  // namespace kobs
