// kelvo2004_e2e_test.cpp -- Kelvo2004 started and played as a user would, under Xvfb
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "x11_session.h"

namespace {

using e2e::GameProcess;
using e2e::Image;
using e2e::X11Session;
using std::chrono::milliseconds;

const std::string kCaption = "Kelvo на конкурс-3 Кодер: Marwen";
constexpr int kScreenWidth = 1024, kScreenHeight = 768;  // tests/with-xvfb
// The player walks a step at most every 100 ms and forgets a key released before its
// step: a press held this long is never missed, and is shorter than the auto-repeat delay.
constexpr milliseconds kStepHold(250);

std::string ShotPath(const char* name) { return std::string(E2E_SHOT_DIR) + "/" + name; }

int R(std::uint32_t p) { return static_cast<int>(p >> 16); }
int G(std::uint32_t p) { return static_cast<int>((p >> 8) & 0xFF); }
int B(std::uint32_t p) { return static_cast<int>(p & 0xFF); }

template <typename Pred>
int Count(const Image& img, int x0, int y0, int x1, int y1, Pred pred) {
  int n = 0;
  for (int y = std::max(0, y0); y < std::min(img.height, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(img.width, x1); ++x) n += pred(img.At(x, y));
  return n;
}

bool Hud(std::uint32_t p) { return R(p) <= 2 && G(p) >= 250 && std::abs(B(p) - 128) <= 2; }
bool White(std::uint32_t p) { return p == 0xFFFFFF; }
bool Grass(std::uint32_t p) { return G(p) > R(p) + 30 && G(p) > B(p) + 30; }
bool BallRed(std::uint32_t p) { return R(p) > 90 && R(p) > 2 * G(p) + 20 && R(p) > 2 * B(p) + 20; }

// The field fills the middle 1/1.3 of the view in both directions.
int FieldGrass(const Image& img) {
  const int x0 = img.width * 12 / 100, x1 = img.width * 88 / 100;
  const int y0 = img.height * 12 / 100, y1 = img.height * 88 / 100;
  return Count(img, x0, y0, x1, y1, Grass);
}

// The message, top middle of the text frame.
int MessageWhite(const Image& img) { return Count(img, img.width / 2 - 2, 0, img.width, img.height / 9, White); }

// Separate red blobs of a ball's size.
int CountBalls(const Image& img) {
  std::vector<int> seen(static_cast<std::size_t>(img.width) * img.height, 0);
  int balls = 0;
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      if (seen[y * img.width + x] || !BallRed(img.At(x, y))) continue;
      int size = 0;
      std::vector<std::pair<int, int>> stack{{x, y}};
      seen[y * img.width + x] = 1;
      while (!stack.empty()) {
        auto [cx, cy] = stack.back();
        stack.pop_back();
        ++size;
        for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
          const int nx = cx + dx, ny = cy + dy;
          if (nx < 0 || ny < 0 || nx >= img.width || ny >= img.height) continue;
          if (seen[ny * img.width + nx] || !BallRed(img.At(nx, ny))) continue;
          seen[ny * img.width + nx] = 1;
          stack.push_back({nx, ny});
        }
      }
      balls += size >= 30;
    }
  }
  return balls;
}

class Kelvo2004 : public ::testing::Test {
 protected:
  void Start(const std::vector<std::string>& args, const std::string& workDir = KELVO2004_DIR,
             const std::map<std::string, std::optional<std::string>>& env = {}) {
    ASSERT_TRUE(x.ok()) << "no X display (run under tests/with-xvfb)";
    game = std::make_unique<GameProcess>(KELVO2004_BINARY, args, env, workDir);
    auto w = x.FindWindow("large seld", milliseconds(20000));
    ASSERT_TRUE(w) << "no window of class \"large seld\"; stderr:\n" << game->Stderr();
    window = *w;
    x.Focus(window);
  }
  Image WaitFor(const std::function<bool(const Image&)>& accept, milliseconds timeout) {
    Image img;
    e2e::WaitUntil(
        [&] {
          img = x.Capture(window);
          return img.width > 0 && accept(img);
        },
        timeout);
    return img;
  }
  void EscapeEndsWithZero() {
    x.Tap("Escape");
    auto code = game->WaitExit(milliseconds(10000));
    ASSERT_TRUE(code) << "still running after Escape";
    EXPECT_EQ(*code, 0) << game->Stderr();
    EXPECT_FALSE(x.FindWindow("large seld", milliseconds(500))) << "the window stays open";
  }

  X11Session x;
  std::unique_ptr<GameProcess> game;
  unsigned long window = 0;
};

TEST_F(Kelvo2004, OpensItsCentredWindowWithClassAndCaptionAndEndsOnEscape) {
  Start({});
  EXPECT_EQ(x.WindowName(window), kCaption);
  const auto geometry = x.WindowGeometry(window);
  ASSERT_TRUE(geometry) << "the window has no geometry";
  const auto& g = *geometry;
  // 400 x 326 outer, the frame taken off; the outer corner at the screen's middle less
  // 200 and 150.
  EXPECT_EQ(g.width, 392);
  EXPECT_EQ(g.height, 298);
  EXPECT_EQ(g.x, kScreenWidth / 2 - 200);
  EXPECT_EQ(g.y, kScreenHeight / 2 - 150);
  EscapeEndsWithZero();
}

TEST_F(Kelvo2004, FullScreenSwitchGivesABorderlessPopupAndClosingEndsWithZero) {
  Start({"/fullscreen"});
  const auto geometry = x.WindowGeometry(window);
  ASSERT_TRUE(geometry) << "the window has no geometry";
  const auto& g = *geometry;
  EXPECT_EQ(g.width, 400);
  EXPECT_EQ(g.height, 300);
  EXPECT_EQ(g.x, kScreenWidth / 2 - 200);
  EXPECT_EQ(g.y, kScreenHeight / 2 - 150);
  x.Close(window);
  auto code = game->WaitExit(milliseconds(10000));
  ASSERT_TRUE(code) << "still running after its window was closed";
  EXPECT_EQ(*code, 0) << game->Stderr();
}

TEST_F(Kelvo2004, PlayerCutsAcrossTheFieldTheShareRisesAndSpaceAddsABall) {
  Start({});
  Image start = WaitFor([](const Image& img) { return CountBalls(img) == 1; }, milliseconds(10000));
  ASSERT_EQ(CountBalls(start), 1) << "level 1 has one ball";
  const int w = start.width, h = start.height;
  // Level, score and lives along the bottom, the percentage at the top left.
  EXPECT_GT(Count(start, 0, h * 9 / 10, w / 4, h, Hud), 30) << "level";
  EXPECT_GT(Count(start, w / 3, h * 9 / 10, w * 2 / 3, h, Hud), 30) << "score";
  EXPECT_GT(Count(start, w * 5 / 6, h * 9 / 10, w, h, Hud), 30) << "lives";
  EXPECT_GT(Count(start, 0, 0, w / 6, h / 9, Hud), 20) << "percentage";
  EXPECT_EQ(MessageWhite(start), 0);
  const int grassBefore = FieldGrass(start);

  // Up: off the bottom border, and the cutter runs up to the top by itself. A ball that
  // reaches the trail costs a life; then the trail is gone and the player tries again.
  Image after;
  bool captured = false;
  for (int attempt = 0; attempt < 10 && !captured; ++attempt) {
    x.Tap("Up", kStepHold);
    after = WaitFor([&](const Image& img) { return FieldGrass(img) > grassBefore * 3 / 2 || MessageWhite(img) > 0; },
                    milliseconds(3000));
    captured = FieldGrass(after) > grassBefore * 3 / 2;
    if (!captured) {
      WaitFor([](const Image& img) { return MessageWhite(img) == 0; }, milliseconds(4000));
      std::this_thread::sleep_for(milliseconds(200));
    }
  }
  ASSERT_TRUE(captured) << "no capture in ten tries";
  after.SaveShot(ShotPath("kelvo2004-captured"));
  int changed = 0;
  for (int y = 0; y < h / 9; ++y)
    for (int xx = 0; xx < w / 6; ++xx) changed += Hud(start.At(xx, y)) != Hud(after.At(xx, y));
  EXPECT_GT(changed, 10) << "the percentage did not change";

  x.Tap("space");
  Image two = WaitFor([](const Image& img) { return CountBalls(img) == 2; }, milliseconds(5000));
  EXPECT_EQ(CountBalls(two), 2) << "Space adds a ball";
  two.SaveShot(ShotPath("kelvo2004-play"));
  EscapeEndsWithZero();
}

TEST_F(Kelvo2004, ABallOnTheTrailGivesYouLost) {
  Start({});
  for (int i = 0; i < 15; ++i) x.Tap("space", milliseconds(30));
  Image many = WaitFor([](const Image& img) { return CountBalls(img) >= 12; }, milliseconds(5000));
  EXPECT_GE(CountBalls(many), 12) << "sixteen balls, a few may overlap";
  // Sixteen balls find a trail of one second nearly always, not always: cut fresh trails
  // across the field, a column further left each time, until one is hit. Up cuts from
  // the bottom border, Down from the top (Down while cutting up is ignored); a cut that
  // gets through turns its column into grass before the next one starts.
  Image lost;
  int cuts = 0;
  for (; cuts < 20 && MessageWhite(lost) <= 30; ++cuts) {
    const int grass = FieldGrass(x.Capture(window));
    x.Tap("Left", kStepHold);
    x.Tap("Up", kStepHold);
    x.Tap("Down", kStepHold);
    lost = WaitFor([&](const Image& img) { return MessageWhite(img) > 30 || FieldGrass(img) > grass + 400; },
                   milliseconds(8000));
  }
  EXPECT_GT(MessageWhite(lost), 30) << "no \" YOU LOST! \" in " << cuts << " cuts";
  lost.SaveShot(ShotPath("kelvo2004-lost"));
  EscapeEndsWithZero();
}

// Minimised it draws nothing and the layer lets it wait; restored and focused it plays on
// at its frame rate, the balls moving.
TEST_F(Kelvo2004, MinimisedItRestsAndRestoredItPlaysAsBefore) {
  ASSERT_TRUE(x.ok());
  GameProcess wm("/usr/bin/openbox", {"--sm-disable"});
  ASSERT_TRUE(x.WaitForWindowManager(milliseconds(10000))) << "openbox did not start:\n"
                                                          << wm.Stderr();
  e2e::FrameCounter frames;
  Start({}, KELVO2004_DIR, frames.env());
  ASSERT_TRUE(e2e::WaitUntil([&] { return frames.Frames() > 0; }, milliseconds(10000)))
      << "no frame";
  const double before = frames.Rate(milliseconds(2000));
  x.Minimise(window);
  ASSERT_TRUE(e2e::WaitUntil([&] { return !x.Viewable(window); }, milliseconds(5000)));
  std::this_thread::sleep_for(milliseconds(300));
  EXPECT_EQ(frames.Rate(milliseconds(1000)), 0) << "it draws while minimised";
  EXPECT_TRUE(game->Running()) << game->Stderr();
  x.Restore(window);
  ASSERT_TRUE(e2e::WaitUntil([&] { return x.Viewable(window); }, milliseconds(5000)));
  x.Focus(window);
  ASSERT_TRUE(e2e::WaitUntil([&] { return frames.Rate(milliseconds(100)) > 0; },
                             milliseconds(5000)))
      << "no frame after the restore";
  const double after = frames.Rate(milliseconds(2000));
  EXPECT_GT(after, before / 2) << before << " frames a second before, " << after << " after";
  const Image a = x.Capture(window);
  EXPECT_TRUE(e2e::WaitUntil([&] { return x.Capture(window).rgb != a.rgb; }, milliseconds(2000)))
      << "the balls stand still after the restore";
  EscapeEndsWithZero();
}

TEST(Kelvo2004WithoutItsBackground, ReportsErrorTwoAndEndsWithoutAWindow) {
  X11Session x;
  ASSERT_TRUE(x.ok());
  namespace fs = std::filesystem;
  char pattern[] = "/tmp/kelvo2004-e2e-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  for (const char* name : {"navy.bmp", "green.bmp", "black.bmp", "man.bmp", "шарик.bmp"})
    fs::copy_file(fs::path(KELVO2004_DIR) / name, dir / name);
  GameProcess game(KELVO2004_BINARY, {}, {}, dir.string());
  // The box waits for the user: close it as a user would.
  auto box = x.FindWindowByName("Error", milliseconds(20000));
  if (box) x.Close(*box);
  auto code = game.WaitExit(milliseconds(10000));
  fs::remove_all(dir);
  ASSERT_TRUE(code) << "still running; stderr:\n" << game.Stderr();
  EXPECT_TRUE(box) << "no message box titled \"Error\"";
  EXPECT_NE(*code, 0);
  EXPECT_NE(game.Stderr().find("Error: Runtime error 2 at 0x"), std::string::npos) << game.Stderr();
  EXPECT_NE(game.Stderr().find("fon.bmp"), std::string::npos) << game.Stderr();
  EXPECT_FALSE(x.FindWindow("large seld", milliseconds(300)));
}

}  // namespace
