// cmdline_test.cpp -- argv joined into one line and split back by the argument parser
#include "platform/cmdline.h"

#include <gtest/gtest.h>

namespace {

using Args = std::vector<std::string>;

// Checks both directions of the argument handling: a table of lines is split into arguments, then
// an argv is joined by SetCommandLine and its tail split again. An empty pair of quotes still
// yields an argument, and an unclosed quote runs to the end of the line.
TEST(SplitCommandLine, WhiteSpaceSeparatesQuotesGroupAndAreRemoved) {
  const struct {
    const char* line;
    Args args;
  } cases[] = {
      {"", {}},
      {"  \t ", {}},
      {"/fullscreen", {"/fullscreen"}},
      {"  /fullscreen   second\tthird ", {"/fullscreen", "second", "third"}},
      {"\"/fullscreen\"", {"/fullscreen"}},
      {"\"two words\" x", {"two words", "x"}},
      {"/full\"scr\"een", {"/fullscreen"}},  // quotes inside a word group too
      {"\"\" x", {"", "x"}},
      {"\"open quote", {"open quote"}},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::SplitCommandLine(c.line), c.args) << c.line;
}

TEST(SetCommandLine, JoinsArgvSoThatTheParserGivesItBack) {
  const char* argv[] = {"./Kelvo2004", "/fullscreen", "two words", "", "\"quoted\""};
  platform::SetCommandLine(5, argv);
  // Empty arguments and those with spaces gain quotes, but one that brings its own passes
  // unchanged, so splitting returns it without them.
  EXPECT_STREQ(GetCommandLineA(), "./Kelvo2004 /fullscreen \"two words\" \"\" \"quoted\"");
  EXPECT_STREQ(platform::CommandTail(), "/fullscreen \"two words\" \"\" \"quoted\"");
  EXPECT_EQ(platform::SplitCommandLine(platform::CommandTail()),
            (Args{"/fullscreen", "two words", "", "quoted"}));

  // A second call replaces the stored line, and a program name alone leaves an empty tail.
  const char* alone[] = {"./Kelvo2004"};
  platform::SetCommandLine(1, alone);
  EXPECT_STREQ(platform::CommandTail(), "");
  EXPECT_STREQ(GetCommandLineA(), "./Kelvo2004");
}

}  // namespace
