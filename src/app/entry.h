// Start of a run: configuration, store and user file, one mode, closing line, exit status.
#pragma once

namespace kobs {

// Runs kobs with the command line; returns the exit status.
int runEntry(int argc, char** argv);

}  // namespace kobs
