// The banner and the closing line, in Shift-JIS. Their texts are the program's own and must
// stay byte for byte as they are.
#include "console/program_texts.h"

#include "platform/terminal.h"

namespace kobs {

void showBanner() {
  consoleWrite("\n");
  consoleWrite("O F F L I N E R E A D E R\n");
  consoleWrite("\n");
  consoleWrite("@   @   @@@   @@@@\n");
  consoleWrite("@  @   @   @  @   @   @@@@\n");
  consoleWrite("@@@    @   @  @@@@   @@\n");
  consoleWrite("@  @   @   @  @   @    @@\n");
  consoleWrite("@   @   @@@   @@@@   @@@@\n");
  consolePrintf("==< Kob Reader ver%s >==\n", kVersionText);
  consoleWrite("    ASCII-NET LOG VIEWER\n");
  consoleWrite("\n");
}

void showClosing() {
  consoleWrite("\n");
  consoleWrite("See you next...\n");
}

}  // namespace kobs
