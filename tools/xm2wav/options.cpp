// options.cpp -- the command line of xm2wav
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "xm2wav/xm2wav.h"

namespace prismat::xm2wav {

// Turns the command line into an Options record, or returns false with a one-line reason.
// ParseOptions walks the arguments once from left to right and hands the values of --seconds to
// ParseSeconds, which converts them to frames. The last --seconds wins, and a field that no
// argument sets keeps its earlier value. After a failure options may be partly filled.
const char kUsage[] =
    "usage: xm2wav [--seconds N] INPUT.xm OUTPUT.wav\n"
    "Renders N seconds (default 60) of the module as 16-bit stereo 44100 Hz PCM.\n"
    "OUTPUT - writes the WAV to standard output. A file (also one named through symbolic\n"
    "links, which stay) is replaced only once complete and keeps its permissions; a\n"
    "character device or FIFO, such as /dev/null, is written in place.\n"
    "xm2wav --version prints the name and the version of xm2wav.\n";

namespace {

// The data chunk's 32-bit size bounds a WAV file: 4 bytes a frame.
constexpr double kMaxSeconds = double(0xFFFFFFFFu / 4 - 64) / 44100.0;

bool ParseSeconds(const char* text, uint64_t& frames, std::string& error) {
  // strtod sets errno on a range error but does not clear it, so an old ERANGE would refuse a good
  // number.
  errno = 0;
  char* end = nullptr;
  const double seconds = std::strtod(text, &end);
  // The end checks refuse "abc" and "2x"; isfinite refuses "inf" and "nan", which strtod accepts.
  if (end == text || *end != '\0' || errno == ERANGE || !std::isfinite(seconds) || seconds < 0) {
    error = std::string("--seconds needs a number of seconds, not '") + text + "'";
    return false;
  }
  // The limit is about 24347.9 seconds. Testing it before the conversion keeps llround within its
  // range.
  if (seconds > kMaxSeconds) {
    error = std::string("--seconds ") + text + " is more than a WAV file can hold";
    return false;
  }
  frames = uint64_t(std::llround(seconds * 44100.0));
  return true;
}

}  // namespace

bool ParseOptions(int argc, char** argv, Options& options, std::string& error) {
  int positional = 0;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (!optionsEnded && std::strcmp(arg, "--") == 0) {
      optionsEnded = true;
    } else if (!optionsEnded && (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0)) {
      // Returning at once skips the check for missing files and any later mistake; an earlier
      // mistake has already failed.
      options.help = true;
      return true;
    } else if (!optionsEnded && std::strcmp(arg, "--version") == 0) {
      options.version = true;
      return true;
    } else if (!optionsEnded && std::strcmp(arg, "--seconds") == 0) {
      if (i + 1 >= argc) {
        error = "--seconds needs a value";
        return false;
      }
      // The next argument is taken whatever it looks like, so "--seconds -1" is refused as a
      // number and not as an unknown option.
      if (!ParseSeconds(argv[++i], options.frames, error)) return false;
    } else if (!optionsEnded && std::strncmp(arg, "--seconds=", 10) == 0) {
      if (!ParseSeconds(arg + 10, options.frames, error)) return false;
    } else if (!optionsEnded && arg[0] == '-' && arg[1] != '\0') {
      // A lone "-" is not an option but a positional argument.
      error = std::string("unknown option '") + arg + "' (try --help)";
      return false;
    } else {
      if (positional == 0) options.input = arg;
      else if (positional == 1) options.output = arg;
      else {
        error = std::string("unexpected argument '") + arg + "' (try --help)";
        return false;
      }
      ++positional;
    }
  }
  if (positional < 2) {
    error = positional == 0 ? "missing INPUT.xm and OUTPUT.wav (try --help)"
                            : "missing OUTPUT.wav (try --help)";
    return false;
  }
  return true;
}

}  // namespace prismat::xm2wav
