// The usage screen: how to call kobs. Only the entry shows it, after a bad command line or
// when a mode answers that its input was refused; showing it makes the run end with status 1.
#pragma once

namespace kobs {

// Answers the exit status of the run that showed it, 1.
int showUsage();

}  // namespace kobs
