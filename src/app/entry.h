// Start of a run: configuration, store and user file, one mode, closing line, exit status.
#pragma once

#include <string>
#include <vector>

namespace kobs {

class ModeContext;

// The command line as the mode dispatch reads it.
struct CommandLine {
  char mode = 'v';       // the mode letter; a blank selects the usage screen
  std::string argument;  // user ID (v, a) or date (d)
  std::vector<std::string> logFiles;  // every argument from the second on (mode l)
};

// Reads the arguments (args[0] is the program's path). One argument of one character is a
// mode letter, a longer one a user ID; with two, the first character of the first is the
// letter; with more, only the letter l is kept.
CommandLine parseCommandLine(const std::vector<std::string>& args);

// Runs the one mode that the command line names, or shows the usage screen; answers the
// exit status (1 when the usage screen was shown or the mode failed at something asked).
// argumentCount is the number of command-line words, the program's path included.
int dispatchMode(ModeContext& context, const CommandLine& cmd, int argumentCount);

// Runs kobs with the command line; returns the exit status.
int runEntry(int argc, char** argv);

}  // namespace kobs
