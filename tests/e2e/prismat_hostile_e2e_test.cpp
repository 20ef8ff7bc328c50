// prismat_hostile_e2e_test.cpp -- prismat in odd surroundings: its X server going away, its
// window minimised, squeezed and blown up, focus lost mid-cut, a current directory it cannot
// read. Each time it carries on, or ends with a message; never a crash, never a hang.
// (No display and no sound device: prismat_e2e_test.cpp.)
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <thread>

#include "x11_session.h"

namespace {

using e2e::GameProcess;
using e2e::X11Session;
using std::chrono::milliseconds;

const std::map<std::string, std::optional<std::string>> kQuietEnv = {
    {"SDL_AUDIODRIVER", "dummy"}};

bool LiveCaption(const std::string& caption) {
  static const std::regex pattern(R"(^Ringfall   \[\d+ FPS\]$)");
  return std::regex_match(caption, pattern);
}

// The main loop still runs: it answers the window manager and keeps counting frames.
void ExpectAnswering(X11Session& x, unsigned long window, const std::string& when) {
  EXPECT_TRUE(x.Ping(window, milliseconds(10000))) << "no answer " << when;
  const std::string caption = x.WaitForName(window, LiveCaption, milliseconds(10000));
  EXPECT_TRUE(LiveCaption(caption)) << "caption " << when << ": " << caption;
}

void EscapeEndsWithZero(X11Session& x, unsigned long window, GameProcess& game) {
  x.Focus(window);
  x.Tap("Escape");
  auto code = game.WaitExit(milliseconds(20000));
  ASSERT_TRUE(code) << "prismat still running after Escape";
  EXPECT_EQ(*code, 0) << game.Stderr();
  EXPECT_EQ(e2e::SanitizerReport(game.Stderr()), "");
}

int CountColour(const e2e::Image& shot, std::uint32_t rgb) {
  return e2e::CountColour(shot, rgb, 0, 0, shot.width, shot.height);
}

// The highlighted menu entry (1, 1, 0.5).
int MenuHighlight(const e2e::Image& shot) { return CountColour(shot, 0xFFFF80); }

class PrismatHostile : public ::testing::Test {
 protected:
  void Start(const std::string& path = PRISMAT_BINARY, const std::vector<std::string>& args = {},
             std::map<std::string, std::optional<std::string>> env = {}) {
    ASSERT_TRUE(x.ok()) << "no X display (run under tests/with-xvfb)";
    env.insert(kQuietEnv.begin(), kQuietEnv.end());
    game = std::make_unique<GameProcess>(path, args, env);
    auto w = x.FindWindow("OpenGL", milliseconds(20000));
    ASSERT_TRUE(w) << "no window; stderr:\n" << game->Stderr();
    window = *w;
    x.Focus(window);
  }

  // From the menu, once it shows, into a new game.
  void NewGame() {
    ASSERT_TRUE(e2e::WaitUntil([&] { return MenuHighlight(x.Capture(window)) > 20; },
                               milliseconds(10000)))
        << "no menu";
    x.Tap("space");
    ASSERT_TRUE(e2e::WaitUntil([&] { return MenuHighlight(x.Capture(window)) == 0; },
                               milliseconds(10000)))
        << "no game";
  }

  X11Session x;
  std::unique_ptr<GameProcess> game;
  unsigned long window = 0;
};

TEST_F(PrismatHostile, MinimisedAndRestoredCarriesOn) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(NewGame());  // the field keeps ticking while nobody sees it
  x.Unmap(window);
  std::this_thread::sleep_for(milliseconds(2000));
  EXPECT_TRUE(game->Running());
  EXPECT_TRUE(x.Ping(window, milliseconds(10000))) << "no answer while minimised";
  x.Map(window);
  ExpectAnswering(x, window, "after restoring");
  EscapeEndsWithZero(x, window, *game);
}

TEST_F(PrismatHostile, ResizedToOnePixelAndToFarBeyondTheScreen) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(NewGame());
  for (const auto& [w, h] : {std::pair{1u, 1u}, std::pair{4000u, 3000u}, std::pair{800u, 600u}}) {
    x.Resize(window, w, h);
    std::this_thread::sleep_for(milliseconds(1500));
    ExpectAnswering(x, window, "at " + std::to_string(w) + " x " + std::to_string(h));
  }
  EscapeEndsWithZero(x, window, *game);
}

// A cut under way when the focus goes: the player keeps crossing the field on its own,
// closes the trail on the top border and the next level comes, unseen by the keyboard.
TEST_F(PrismatHostile, FocusLostAndRegainedMidCut) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(NewGame());
  x.KeyDown("Up");
  std::this_thread::sleep_for(milliseconds(300));  // off the border, into the field
  x.Unfocus();
  x.KeyUp("Up");  // released elsewhere
  // Level 1 shows one red enemy.
  auto enemyShown = [&] { return CountColour(x.Capture(window), 0xFF4D4D) > 10; };
  EXPECT_TRUE(e2e::WaitUntil(enemyShown, milliseconds(20000))) << "the cut never closed";
  x.Focus(window);
  ExpectAnswering(x, window, "after the focus came back");
  EscapeEndsWithZero(x, window, *game);
}

// The current directory removed under the program, or closed to it (mode 000, and a
// user the mode applies to: see e2e::Outsider).
TEST_F(PrismatHostile, UnreadableCurrentDirectory) {
  const std::string base = std::filesystem::temp_directory_path() / ("prismat-cwd-" + std::to_string(getpid()));
  std::filesystem::remove_all(base);
  std::filesystem::create_directories(base + "/closed");
  chmod(base.c_str(), 0755);
  e2e::Outsider outsider;
  ASSERT_EQ(outsider.problem(), "");
  struct Case {
    const char* name;
    std::string script;
    std::map<std::string, std::optional<std::string>> env;
  };
  const std::string binary = e2e::ShellQuote(PRISMAT_BINARY);
  const std::vector<Case> cases = {
      {"removed", "cd " + base + "/gone 2>/dev/null || { mkdir " + base + "/gone && cd " + base +
                      "/gone; } && rmdir " + base + "/gone && exec " + binary, {}},
      {"mode 000", "cd " + base + "/closed && chmod 000 . && exec " + outsider.Command(PRISMAT_BINARY),
       outsider.env()},
  };
  std::printf("mode 000 as %s\n", outsider.who().c_str());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(Start("/bin/sh", {"-c", c.script}, c.env));
    ExpectAnswering(x, window, "in a current directory it cannot read");
    EscapeEndsWithZero(x, window, *game);
  }
  chmod((base + "/closed").c_str(), 0700);
  std::filesystem::remove_all(base);
}

// Its own X server, killed in the middle of a game: prismat must end by itself, soon,
// saying why, and not from a signal.
TEST(PrismatXServerGone, EndsWithAMessage) {
  e2e::PrivateXServer server(150);
  ASSERT_TRUE(server.ok()) << "no X server of our own";
  const std::string display = server.display();
  std::optional<X11Session> x;
  ASSERT_TRUE(e2e::WaitUntil([&] { x.emplace(display.c_str()); return x->ok(); },
                             milliseconds(10000)));
  auto env = kQuietEnv;
  env["DISPLAY"] = display;
  GameProcess game(PRISMAT_BINARY, {}, env);
  auto w = x->FindWindow("OpenGL", milliseconds(20000));
  ASSERT_TRUE(w) << game.Stderr();
  x->Focus(*w);
  std::this_thread::sleep_for(milliseconds(1500));  // the menu is up
  x->Tap("space");
  std::this_thread::sleep_for(milliseconds(500));
  x->KeyDown("Up");  // mid-cut
  std::this_thread::sleep_for(milliseconds(300));
  x.reset();
  server.Kill();
  auto code = game.WaitExit(milliseconds(20000));
  ASSERT_TRUE(code) << "prismat hangs without its X server";
  EXPECT_GT(*code, 0) << "ended by signal " << -*code << ":\n" << game.Stderr();
  EXPECT_EQ(e2e::SanitizerReport(game.Stderr()), "") << game.Stderr();
  EXPECT_NE(game.Stderr().find(display), std::string::npos)
      << "no word about the lost display:\n" << game.Stderr();
  std::printf("prismat without its X server: exit %d, stderr:\n%s\n", *code, game.Stderr().c_str());
}

}  // namespace
