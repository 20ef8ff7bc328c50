// prismat_e2e_test.cpp -- prismat started and played as a user would, under Xvfb
#include <gtest/gtest.h>

#include <regex>

#include "x11_session.h"

namespace {

using e2e::GameProcess;
using e2e::X11Session;
using std::chrono::milliseconds;

// Started by tests/with-xvfb; audio is kept away from any real device.
const std::map<std::string, std::optional<std::string>> kQuietEnv = {
    {"SDL_AUDIODRIVER", "dummy"}};

bool IsFpsCaption(const std::string& caption, int* fps) {
  static const std::regex pattern(R"(^Ringfall   \[(\d+) FPS\]$)");
  std::smatch m;
  if (!std::regex_match(caption, m, pattern)) return false;
  *fps = std::stoi(m[1]);
  return true;
}

class PrismatWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x.ok()) << "no X display (run under tests/with-xvfb)";
    game = std::make_unique<GameProcess>(PRISMAT_BINARY, std::vector<std::string>{}, kQuietEnv);
    auto w = x.FindWindow("OpenGL", milliseconds(20000));
    ASSERT_TRUE(w) << "no window of class OpenGL appeared; stderr:\n" << game->Stderr();
    window = *w;
  }

  X11Session x;
  std::unique_ptr<GameProcess> game;
  unsigned long window = 0;
};

TEST_F(PrismatWindow, CaptionCountsFramesThenEscapeEndsWithZero) {
  std::string first = x.WindowName(window);
  int fps = 0;
  // The first caption update comes 500 ms after the window opens.
  EXPECT_TRUE(first == "Ringfall" || IsFpsCaption(first, &fps)) << "caption: " << first;

  std::string caption =
      x.WaitForName(window, [&](const std::string& c) { return IsFpsCaption(c, &fps) && fps > 0; },
                    milliseconds(10000));
  ASSERT_TRUE(IsFpsCaption(caption, &fps)) << "caption: " << caption;
  EXPECT_GT(fps, 0);
  EXPECT_EQ(fps % 2, 0) << "twice the frames of half a second, got " << fps;
  RecordProperty("fps", fps);
  std::printf("caption under Xvfb: %s\n", caption.c_str());

  x.Focus(window);
  x.Tap("Escape");
  auto code = game->WaitExit(milliseconds(10000));
  ASSERT_TRUE(code) << "prismat still running after Escape";
  EXPECT_EQ(*code, 0) << game->Stderr();
}

TEST_F(PrismatWindow, ClosingTheWindowEndsWithZero) {
  x.Close(window);
  auto code = game->WaitExit(milliseconds(10000));
  ASSERT_TRUE(code) << "prismat still running after its window was closed";
  EXPECT_EQ(*code, 0) << game->Stderr();
}

TEST(PrismatWithoutSoundDevice, PlaysSilently) {
  X11Session x;
  ASSERT_TRUE(x.ok());
  GameProcess game(PRISMAT_BINARY, {}, {{"SDL_AUDIODRIVER", "no-such-device"}});
  auto w = x.FindWindow("OpenGL", milliseconds(20000));
  ASSERT_TRUE(w) << "no window without a sound device; stderr:\n" << game.Stderr();
  int fps = 0;
  std::string caption = x.WaitForName(
      *w, [&](const std::string& c) { return IsFpsCaption(c, &fps) && fps > 0; },
      milliseconds(10000));
  EXPECT_TRUE(IsFpsCaption(caption, &fps)) << "the game does not run: " << caption;
  x.Focus(*w);
  x.Tap("Escape");
  auto code = game.WaitExit(milliseconds(10000));
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, 0) << game.Stderr();
}

TEST(PrismatWithoutDisplay, ReportsOnStandardErrorAndExits) {
  auto env = kQuietEnv;
  env["DISPLAY"] = std::nullopt;
  env["WAYLAND_DISPLAY"] = std::nullopt;
  env["SDL_VIDEODRIVER"] = std::nullopt;
  GameProcess game(PRISMAT_BINARY, {}, env);
  auto code = game.WaitExit(milliseconds(20000));
  ASSERT_TRUE(code) << "prismat hung without a display";
  EXPECT_EQ(*code, 0);
  EXPECT_NE(game.Stderr().find("Error: Unable to create window!"), std::string::npos)
      << game.Stderr();
}

}  // namespace

namespace {

using e2e::CountColour;

// Life icons are green Z figures in the head-up bar; count the separate figures.
int CountLifeIcons(const e2e::Image& img) {
  int icons = 0;
  bool inIcon = false;
  int gap = 0;
  const int top = img.height * 2 / 100, bottom = img.height * 5 / 100 + 2;
  for (int x = 0; x < img.width / 2; ++x) {
    bool green = CountColour(img, 0x33E633, x, top, x + 1, bottom) > 0;
    if (green) {
      if (!inIcon) ++icons;
      inIcon = true;
      gap = 0;
    } else if (inIcon && ++gap > 3) {
      inIcon = false;
    }
  }
  return icons;
}

constexpr std::uint32_t kEnemyRed = 0xFF4D4D;   // (1.0, 0.3, 0.3)
constexpr std::uint32_t kHeadline = 0xFFFFFF;   // menu headline
constexpr std::uint32_t kSelected = 0xFFFF80;   // highlighted menu entry (1, 1, 0.5)

void SaveShot(const e2e::Image& shot, const char* name) {
  EXPECT_TRUE(shot.SaveShot(std::string(E2E_SHOT_DIR) + "/" + name));
}

TEST_F(PrismatWindow, PlayerCrossesTheFieldWinsLevelZeroAndMeetsOneEnemy) {
  x.Focus(window);
  // The menu: headline and the highlighted "NEW GAME".
  e2e::Image menu;
  ASSERT_TRUE(e2e::WaitUntil(
      [&] {
        menu = x.Capture(window);
        return CountColour(menu, kSelected, 0, 0, menu.width, menu.height) > 20;
      },
      milliseconds(10000)))
      << "no menu on screen";
  SaveShot(menu, "prismat-menu");
  EXPECT_GT(CountColour(menu, kHeadline, 0, menu.height / 5, menu.width, menu.height / 3), 100);

  x.Tap("space");
  e2e::Image play;
  ASSERT_TRUE(e2e::WaitUntil(
      [&] {
        play = x.Capture(window);
        return CountLifeIcons(play) == 1;
      },
      milliseconds(10000)))
      << "no play screen with one life";
  SaveShot(play, "prismat-level0");
  EXPECT_EQ(CountColour(play, kEnemyRed, 0, 0, play.width, play.height), 0) << "level 0 has no enemy";

  // Hold up: the player leaves the bottom border, crosses the open field and closes its
  // trail on the top border, which captures everything and wins level 0.
  x.KeyDown("Up");
  e2e::Image next;
  bool won = e2e::WaitUntil(
      [&] {
        next = x.Capture(window);
        return CountColour(next, kEnemyRed, 0, 0, next.width, next.height) > 10;
      },
      milliseconds(20000));
  x.KeyUp("Up");
  ASSERT_TRUE(won) << "level 1 never came";
  SaveShot(next, "prismat-level1");
  EXPECT_EQ(CountLifeIcons(next), 2) << "a won level adds a life";

  x.Tap("Escape");
  auto code = game->WaitExit(milliseconds(10000));
  ASSERT_TRUE(code) << "prismat still running after Escape";
  EXPECT_EQ(*code, 0);
}

}  // namespace
