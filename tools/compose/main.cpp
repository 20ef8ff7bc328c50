// main.cpp -- compose_theme OUTPUT.xm: writes prismat's title music
#include <cstdio>
#include <exception>

#include "compose/theme.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: compose_theme OUTPUT.xm\n");
    return 1;
  }
  try {
    // Composed completely before the file is opened, so an exception here leaves an existing
    // output untouched.
    const std::vector<uint8_t> bytes = prismat::WriteXm(prismat::compose::ComposeTheme());
    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f) {
      std::perror(argv[1]);
      return 1;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first so that it runs even after a short write; it can also report a failed
    // flush. Either way the partial file goes.
    if (std::fclose(f) != 0 || !ok) {
      std::fprintf(stderr, "compose_theme: cannot write %s\n", argv[1]);
      std::remove(argv[1]);
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "compose_theme: %s\n", e.what());
    return 1;
  }
  return 0;
}
