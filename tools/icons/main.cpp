// main.cpp -- draw_icons NAME OUTDIR: writes OUTDIR/NxN/NAME.png for N = 48, 64, 128, 256
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "icons/icons.h"
#include "png/png_writer.h"

// Draws the icon afresh at each size rather than scaling one picture, then writes it as a
// four-channel PNG into that size's own directory, created if needed. The first failure ends the
// run with status 1, and sizes finished before it stay on disk.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: draw_icons NAME OUTDIR\n");
    return 1;
  }
  const std::string name = argv[1];
  for (const int size : {48, 64, 128, 256}) {
    trilogy::icons::Picture picture;
    if (!trilogy::icons::DrawIcon(name, size, picture)) {
      std::fprintf(stderr, "draw_icons: no icon named %s\n", name.c_str());
      return 1;
    }
    const std::string side = std::to_string(size);
    const std::filesystem::path dir = std::filesystem::path(argv[2]) / (side + "x" + side);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    std::string error;
    // A directory error stops the condition before Write is called; error is then still empty, so
    // the message below is built from ec.
    if (ec || !trilogy::png::Write((dir / (name + ".png")).string(), size, size, 4,
                                   picture.rgba, error)) {
      std::fprintf(stderr, "draw_icons: %s\n",
                   ec ? (dir.string() + ": " + ec.message()).c_str() : error.c_str());
      return 1;
    }
  }
  return 0;
}
