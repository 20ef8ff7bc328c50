// prismat_e2e_test.cpp -- prismat started and played as a user would, under Xvfb
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <regex>
#include <utility>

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

constexpr std::uint32_t kPlayerGreen = 0x33E633;  // the marker, a Z, (0.2, 0.9, 0.2)
constexpr std::uint32_t kEnemyRed = 0xFF4D4D;   // (1.0, 0.3, 0.3)
constexpr std::uint32_t kHeadline = 0xFFFFFF;   // menu headline
constexpr std::uint32_t kSelected = 0xFFFF80;   // highlighted menu entry (1, 1, 0.5)

// The field lies below the head-up bar, whose life icons are marker-green too.
int FieldTop(const e2e::Image& img) { return img.height * 6 / 100; }

// The middle of the marker on the field, or nothing when it is not drawn.
std::optional<std::pair<int, int>> MarkerAt(const e2e::Image& img) {
  long sx = 0, sy = 0, n = 0;
  for (int y = FieldTop(img); y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      if (img.At(x, y) != kPlayerGreen) continue;
      sx += x;
      sy += y;
      ++n;
    }
  }
  if (n == 0) return std::nullopt;
  return std::pair{int(sx / n), int(sy / n)};
}

// Field pixels by their shaded base colour: the light scales the bases by about 0.45
// (a dark quad edge) to 1.6, so each is told by the ratio of its channels.
enum class Shade { Open, Wall, Trail, Other };
Shade ShadeOf(std::uint32_t p) {
  const int r = int(p >> 16), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
  if (r >= 100 && g >= 70 && b <= 30 && r >= g) return Shade::Trail;  // (1.0, 0.8, 0.0)
  if (g >= 50 && g > 3 * r && g > 3 * b) return Shade::Wall;           // (0.1, 0.6, 0.1)
  if (std::abs(r - g) <= 2 && std::abs(g - b) <= 2) return Shade::Open;  // (0.2, 0.2, 0.2)
  return Shade::Other;
}
int CountShade(const e2e::Image& img, Shade shade) {
  int n = 0;
  for (int y = FieldTop(img); y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) n += ShadeOf(img.At(x, y)) == shade;
  }
  return n;
}

void SaveShot(const e2e::Image& shot, const char* name) {
  EXPECT_TRUE(shot.SaveShot(std::string(E2E_SHOT_DIR) + "/" + name));
}

TEST_F(PrismatWindow, PlayerWinsLevelZeroThenCapturesACornerAndCutsATrail) {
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
  const int borderOnly = CountShade(next, Shade::Wall);
  ASSERT_GT(borderOnly, 0) << "no border to be seen";

  // Cut off the bottom-left corner, a few rows up and then left to the border, as a
  // player would: the corner without the enemy becomes wall. An enemy may run into the
  // trail (a life lost) or sit in the corner (the rest is captured and the level won);
  // then it is tried again from the start, on the next level if one was won.
  e2e::Image img;
  bool captured = false;
  for (int attempt = 0; attempt < 3 && !captured; ++attempt) {
    const int lives = CountLifeIcons(x.Capture(window));
    const int wallBefore = CountShade(x.Capture(window), Shade::Wall);
    x.Tap("Up");
    e2e::WaitUntil(
        [&] {
          img = x.Capture(window);
          const auto at = MarkerAt(img);
          return at && at->second < img.height * 83 / 100;
        },
        milliseconds(5000));
    x.Tap("Left");
    e2e::WaitUntil(
        [&] {
          img = x.Capture(window);
          const auto at = MarkerAt(img);
          return CountLifeIcons(img) != lives ||
                 (at && at->first < img.width * 8 / 100 && CountShade(img, Shade::Trail) == 0);
        },
        milliseconds(10000));
    captured = CountLifeIcons(img) == lives && CountShade(img, Shade::Wall) > wallBefore + 5000;
  }
  ASSERT_TRUE(captured) << "no corner captured in three tries";

  // From the left border, up along it and then right across the open area: the picture of
  // play for the README, a trail cut beside the captured corner.
  bool cut = false;
  for (int attempt = 0; attempt < 3 && !cut; ++attempt) {
    const int lives = CountLifeIcons(x.Capture(window));
    x.KeyDown("Up");
    e2e::WaitUntil(
        [&] {
          img = x.Capture(window);
          const auto at = MarkerAt(img);
          return at && at->second < img.height * 55 / 100;
        },
        milliseconds(5000));
    x.KeyUp("Up");
    x.Tap("Right");
    e2e::WaitUntil(
        [&] {
          img = x.Capture(window);
          return CountLifeIcons(img) != lives || CountShade(img, Shade::Trail) > 1500;
        },
        milliseconds(5000));
    cut = CountLifeIcons(img) == lives && CountShade(img, Shade::Trail) > 1500;
  }
  ASSERT_TRUE(cut) << "no trail cut in three tries";
  SaveShot(img, "prismat-play");
  EXPECT_GT(CountShade(img, Shade::Wall), borderOnly + 5000) << "the captured corner is gone";
  EXPECT_GT(CountShade(img, Shade::Open), CountShade(img, Shade::Wall)) << "hardly any open area";

  x.Tap("Escape");
  auto code = game->WaitExit(milliseconds(10000));
  ASSERT_TRUE(code) << "prismat still running after Escape";
  EXPECT_EQ(*code, 0);
}

}  // namespace
