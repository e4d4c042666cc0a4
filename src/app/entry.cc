// Placeholder entry until the mode dispatch lands.
#include "app/entry.h"

#include "platform/terminal.h"

namespace kobs {

int runEntry(int, char**) {
  consoleWrite("kobs\n");
  console().flush();
  return 0;
}

}  // namespace kobs
