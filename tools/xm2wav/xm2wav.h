// xm2wav.h -- renders an XM module through prismat's player into a WAV file
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace prismat::xm2wav {

struct Options {
  std::string input;
  std::string output;  // "-" for standard output
  uint64_t frames = 60 * 44100;
  bool help = false;
  bool version = false;
};

// Fills options from the command line; on a mistake returns false with a one-line reason.
bool ParseOptions(int argc, char** argv, Options& options, std::string& error);

// Renders options.frames frames of the module to the output. A regular file output
// (links followed) is written beside its name and renamed over it when complete, keeping
// an old file's permissions; a character device or FIFO is written in place. A failure
// leaves no new or partial file and returns false with a one-line reason.
bool Render(const Options& options, std::string& error);

// The usage text printed by --help.
extern const char kUsage[];

int Main(int argc, char** argv);

}  // namespace prismat::xm2wav
