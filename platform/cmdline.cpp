// cmdline.cpp -- the command line joined from argv and split again
#include "cmdline.h"

namespace platform {
namespace {

// Keeps one command line for the process in two forms, with and without the program name, both
// rebuilt from argv by SetCommandLine. CommandTail and GetCommandLineA return pointers into these
// strings, valid only until the next rebuild. SplitCommandLine does not touch this state.
struct CommandLine {
  std::string whole;
  std::string tail;
};

CommandLine& Line() {
  static CommandLine line;
  return line;
}

// Without the cast, bytes from 0x80 up would be negative where char is signed, and would count as
// white space.
bool IsSpace(char c) { return static_cast<unsigned char>(c) <= ' ' && c != '\0'; }

std::string Quoted(std::string_view arg) {
  bool needsQuotes = arg.empty();
  for (char c : arg) needsQuotes = needsQuotes || IsSpace(c);
  if (!needsQuotes) return std::string(arg);
  std::string quoted(1, '"');
  quoted.append(arg);
  quoted += '"';
  return quoted;
}

}  // namespace

void SetCommandLine(int argc, const char* const* argv) {
  CommandLine& line = Line();
  line.whole.clear();
  line.tail.clear();
  for (int i = 0; i < argc; ++i) {
    std::string arg = Quoted(argv[i] ? argv[i] : "");
    if (i > 0) {
      if (!line.tail.empty()) line.tail += ' ';
      line.tail += arg;
      line.whole += ' ';
    }
    line.whole += arg;
  }
}

const char* CommandTail() { return Line().tail.c_str(); }

std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> args;
  std::size_t i = 0;
  while (true) {
    while (i < line.size() && IsSpace(line[i])) ++i;
    if (i >= line.size()) break;
    std::string arg;
    bool quoted = false;
    // Quotes may open in mid-argument: a"b c"d gives ab cd. A pair with nothing inside gives an
    // empty argument, and an unclosed quote runs to the end of the line.
    for (; i < line.size() && (quoted || !IsSpace(line[i])); ++i) {
      if (line[i] == '"') {
        quoted = !quoted;
      } else {
        arg += line[i];
      }
    }
    args.push_back(std::move(arg));
  }
  return args;
}

}  // namespace platform

const char* GetCommandLineA() { return platform::Line().whole.c_str(); }
