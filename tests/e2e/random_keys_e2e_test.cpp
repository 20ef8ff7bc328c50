// random_keys_e2e_test.cpp -- each program in a real window, fed random keys for a while:
// it must neither crash nor report a sanitizer error, and must still answer at the end.
//   E2E_RANDOM_KEYS_SECONDS (default 30) and E2E_RANDOM_KEYS_SEED (default 1) set the run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <regex>
#include <thread>

#include "x11_session.h"

namespace {

using e2e::Clock;
using e2e::GameProcess;
using e2e::X11Session;
using std::chrono::milliseconds;

// How the end check sees that the main loop still runs, beyond the ping.
enum class Liveness {
  Caption,   // a caption only the running loop writes
  Redraws,   // two captures differ within a few seconds
  PingOnly,  // random keys may leave it paused or stopped, with nothing moving
};

struct Program {
  const char* name;
  const char* binary;
  const char* windowClass;
  std::vector<const char*> keys;  // Escape is never among them: it ends the program
  Liveness liveness;
  const char* liveCaption;  // for Liveness::Caption
  const char* workDir;      // where it is started
};

// One row per program. Kelvo2004's caption never changes, but its balls and its player's
// figure (turned every 4.1 s) never stand still for long. Kelvo's never changes either, and
// Space pauses it while game over and a won level stop its timer: its ping must do.
const Program kPrograms[] = {
    {"prismat", PRISMAT_BINARY, "OpenGL", {"Up", "Down", "Left", "Right", "space", "Return"},
     Liveness::Caption, R"(^Ringfall   \[\d+ FPS\]$)", ""},
    {"Kelvo2004", KELVO2004_BINARY, "large seld", {"Up", "Down", "Left", "Right", "space", "Return"},
     Liveness::Redraws, "", KELVO2004_DIR},
    {"Kelvo", KELVO_BINARY, "KELVO", {"Up", "Down", "Left", "Right", "space", "Return"},
     Liveness::PingOnly, "", ""},
};

// Test names and messages show the program's name, not the record's bytes.
void PrintTo(const Program& program, std::ostream* os) { *os << program.name; }

long EnvNumber(const char* name, long fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? std::strtol(v, nullptr, 10) : fallback;
}

class RandomKeys : public ::testing::TestWithParam<Program> {};

// An instance of the program with its window, focused.
struct Instance {
  std::unique_ptr<GameProcess> process;
  unsigned long window = 0;
};

TEST_P(RandomKeys, RunsAnswersAndEndsWithEscape) {
  const Program& program = GetParam();
  const auto seconds = EnvNumber("E2E_RANDOM_KEYS_SECONDS", 30);
  const auto seed = static_cast<unsigned>(EnvNumber("E2E_RANDOM_KEYS_SEED", 1));
  X11Session x;
  ASSERT_TRUE(x.ok()) << "no X display (run under tests/with-xvfb)";
  const std::regex live(program.liveCaption);

  Instance game;
  int starts = 0;
  auto start = [&] {
    game.process = std::make_unique<GameProcess>(program.binary, std::vector<std::string>{},
                                                 std::map<std::string, std::optional<std::string>>{
                                                     {"SDL_AUDIODRIVER", "dummy"}},
                                                 program.workDir);
    ++starts;
    auto w = x.FindWindow(program.windowClass, milliseconds(20000));
    ASSERT_TRUE(w) << program.name << ": no window; stderr:\n" << game.process->Stderr();
    game.window = *w;
    x.Focus(game.window);
  };
  // A program that ended by itself must have ended as a player may end it (its own menu's
  // exit, code 0), with nothing reported.
  auto ended = [&](const char* when) {
    auto code = game.process->WaitExit(milliseconds(10000));
    const std::string err = game.process->Stderr();
    EXPECT_TRUE(e2e::SanitizerReport(err).empty()) << program.name << " " << when << ":\n" << err;
    ASSERT_TRUE(code) << program.name << " still running " << when;
    ASSERT_EQ(*code, 0) << program.name << " " << when << ":\n" << err;
  };

  ASSERT_NO_FATAL_FAILURE(start());
  std::mt19937 random(seed);
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  long presses = 0;
  while (Clock::now() < end) {
    if (!game.process->Running()) {
      ASSERT_NO_FATAL_FAILURE(ended("after ending by itself"));
      ASSERT_NO_FATAL_FAILURE(start());
    }
    // One key, sometimes a second on top, held from a tap to a long press.
    const char* key = program.keys[random() % program.keys.size()];
    const char* other = random() % 4 == 0 ? program.keys[random() % program.keys.size()] : nullptr;
    x.KeyDown(key);
    if (other != nullptr && other != key) x.KeyDown(other);
    std::this_thread::sleep_for(milliseconds(10 + random() % 400));
    if (other != nullptr && other != key) x.KeyUp(other);
    x.KeyUp(key);
    ++presses;
    std::this_thread::sleep_for(milliseconds(random() % 80));
    if (presses % 50 == 0) x.Focus(game.window);
  }
  if (!game.process->Running()) {
    ASSERT_NO_FATAL_FAILURE(ended("after ending by itself"));
    ASSERT_NO_FATAL_FAILURE(start());
  }
  // Still answering: the window manager's ping, and the caption of a running main loop.
  EXPECT_TRUE(x.Ping(game.window, milliseconds(5000))) << program.name << " does not answer";
  if (program.liveness == Liveness::Caption) {
    const std::string caption = x.WaitForName(
        game.window, [&](const std::string& c) { return std::regex_match(c, live); },
        milliseconds(5000));
    EXPECT_TRUE(std::regex_match(caption, live)) << "caption: " << caption;
  } else if (program.liveness == Liveness::Redraws) {
    x.Focus(game.window);
    const e2e::Image first = x.Capture(game.window);
    EXPECT_TRUE(e2e::WaitUntil([&] { return x.Capture(game.window).rgb != first.rgb; },
                               milliseconds(10000)))
        << program.name << " no longer redraws";
  }
  x.Focus(game.window);
  x.Tap("Escape");
  ASSERT_NO_FATAL_FAILURE(ended("after Escape"));
  std::printf("%s: %ld key presses in %ld s (seed %u), started %d times\n", program.name,
              presses, seconds, seed, starts);
}

INSTANTIATE_TEST_SUITE_P(Programs, RandomKeys, ::testing::ValuesIn(kPrograms),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
