// main.cpp -- Kelvo2004
#include "kelvo2004.h"
#include "platform/cmdline.h"

// Records the command line first, since ProgramMain hands it to WinMain.
int main(int argc, char** argv) {
  platform::SetCommandLine(argc, argv);
  return kelvo2004::ProgramMain();
}
