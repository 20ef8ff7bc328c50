// cmdline.h -- the command line as a Windows program receives it
//
// The shell has split the arguments already; main joins them back into one line, as
// WinMain's caller would hand it over, and a game splits that line with the argument
// parser's rule: white space separates, double quotes group and are removed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Called by main before the program's entry: keeps argv as the command line.
void SetCommandLine(int argc, const char* const* argv);
// The line after the program name, as WinMain's command-line argument; an argument
// holding white space (or empty) is put in double quotes.
const char* CommandTail();
// The argument parser: white space separates, double quotes group and are removed.
std::vector<std::string> SplitCommandLine(std::string_view line);

}  // namespace platform

// The whole line, program name first.
const char* GetCommandLineA();
