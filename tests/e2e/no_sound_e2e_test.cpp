// no_sound_e2e_test.cpp -- every game on a system whose sound library finds no device:
// prismat says so in one line of its own and plays on; the Kelvo games, which have no
// sound, say nothing. Nothing of alsa-lib's own reaches standard error.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "x11_session.h"

namespace {

using e2e::GameProcess;
using e2e::X11Session;
using std::chrono::milliseconds;

struct Game {
  const char* name;
  const char* binary;
  const char* windowClass;
  const char* workDir;  // Kelvo2004 reads its pictures from there
  const char* stderrText;  // all of it
};

const Game kGames[] = {
    {"prismat", PRISMAT_BINARY, "OpenGL", "", "prismat: no sound device: playing without music\n"},
    {"Kelvo2004", KELVO2004_BINARY, "large seld", KELVO2004_DIR, ""},
    {"Kelvo", KELVO_BINARY, "KELVO", "", ""},
};
void PrintTo(const Game& game, std::ostream* os) { *os << game.name; }

class WithoutSoundDevice : public ::testing::TestWithParam<Game> {};

TEST_P(WithoutSoundDevice, OnlyTheGamesOwnWordAboutIt) {
  const Game& g = GetParam();
  X11Session x;
  ASSERT_TRUE(x.ok()) << "no X display (run under tests/with-xvfb)";
  // SDL's ALSA driver over a configuration without any device: alsa-lib then writes
  // "Unknown PCM default" itself, as it writes eight lines on a machine without a card.
  const std::string config = std::filesystem::temp_directory_path() /
                             ("no-sound-" + std::to_string(getpid()) + ".conf");
  std::ofstream(config).close();
  GameProcess game(g.binary, {}, {{"SDL_AUDIODRIVER", "alsa"}, {"ALSA_CONFIG_PATH", config}}, g.workDir);
  auto w = x.FindWindow(g.windowClass, milliseconds(20000));
  ASSERT_TRUE(w) << "no window; stderr:\n" << game.Stderr();
  EXPECT_TRUE(x.Ping(*w, milliseconds(10000))) << "no answer without a sound device";
  const e2e::Image first = x.Capture(*w);
  EXPECT_TRUE(e2e::WaitUntil([&] { return x.Capture(*w).rgb != first.rgb; }, milliseconds(10000)))
      << "the game does not run without a sound device";
  x.Focus(*w);
  x.Tap("Escape");
  auto code = game.WaitExit(milliseconds(20000));
  std::filesystem::remove(config);
  ASSERT_TRUE(code) << "still running after Escape";
  EXPECT_EQ(*code, 0) << game.Stderr();
  EXPECT_EQ(game.Stderr(), g.stderrText);
}

INSTANTIATE_TEST_SUITE_P(Games, WithoutSoundDevice, ::testing::ValuesIn(kGames),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
