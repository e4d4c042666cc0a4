// The process entry: hands the command line to the mode dispatch.
#include "app/entry.h"

int main(int argc, char** argv) { return kobs::runEntry(argc, argv); }
