// kelvo_e2e_test.cpp -- Kelvo started and played as a user would, under Xvfb
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <thread>

#include "x11_session.h"

namespace {

using e2e::GameProcess;
using e2e::Image;
using e2e::X11Session;
using std::chrono::milliseconds;

// An 800 x 570 window has a 792 x 542 client area: cells of 8 pixels, the field centred
// to within a cell and its centre 0.1 view units (27 pixels) below the window's.
constexpr int ClientWidth = 792, ClientHeight = 542;
// Column 41 lies on the middle of the 792-pixel client width, at 396. Column 1 then falls on 396 -
// 320 = 76 and column 80 on 396 + 312 = 708.
int CellPixelX(int column) { return 396 + 8 * (column - 41); }
// Rows are numbered downwards from 1: row 1 is sampled at y = 118 and row 45 at y = 470.
int CellPixelY(int row) { return 110 + 8 * row; }

// The colours are packed as 0xRRGGBB, each channel being the fraction times 255: 0.3 gives 76.5,
// rounded up to 0x4D.
constexpr std::uint32_t LandColour = 0x004D4D;    // (0.0, 0.3, 0.3), trail too
constexpr std::uint32_t SeaColour = 0x339900;     // (0.2, 0.6, 0.0)
constexpr std::uint32_t EdgeColour = 0x4DB300;    // (0.3, 0.7, 0.0)
constexpr std::uint32_t BurningColour = 0xB31A1A;  // (0.7, 0.1, 0.1)
constexpr std::uint32_t CutterColour = 0xE6B3E6;  // (0.9, 0.7, 0.9)

// Compares channel by channel with a slack of 2, because a fraction such as 0.3 falls between two
// byte values and may be drawn as 0x4C or 0x4D.
bool Near(std::uint32_t a, std::uint32_t b) {
  for (int shift : {16, 8, 0}) {
    // The casts to int come before the subtraction; unsigned, a channel one step darker would wrap
    // round to a huge difference.
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 2) {
      return false;
    }
  }
  return true;
}

std::uint32_t CellColour(const Image& img, int column, int row) {
  return img.At(CellPixelX(column), CellPixelY(row));
}

// The row of the cutter in column 40, or 0 when it is not there.
int CutterRow(const Image& img) {
  // Scans from the top, so the uppermost match wins. Rows start at 1, which leaves 0 free to mean
  // not found.
  for (int row = 1; row <= 45; ++row) {
    if (Near(CellColour(img, 40, row), CutterColour)) return row;
  }
  return 0;
}

// The field is on screen in its place: land rim at the four corners, sea and edge cells
// covering most of the inside.
bool FieldShown(const Image& img) {
  // Checked before any pixel is read: the sample points only fit this layout, and the furthest of
  // them, (708, 470), lies inside a picture of this size.
  if (img.width != ClientWidth || img.height != ClientHeight) return false;
  for (auto [c, r] : {std::pair{1, 1}, {80, 1}, {1, 45}, {80, 45}}) {
    if (!Near(CellColour(img, c, r), LandColour)) return false;
  }
  int open = 0;
  for (int c = 3; c <= 78; ++c) {
    // Each match adds 1. Only sea is counted, so a cutter, a trail or anything else drawn over the
    // field lowers the sum.
    for (int r = 3; r <= 43; ++r) open += Near(CellColour(img, c, r), SeaColour);
  }
  // The loops visit 76 x 41 = 3116 cells, so at least 1559 must be sea; the other half leaves room
  // for whatever covers it. Column 2 lies outside the loops and is tested on its own for the edge
  // colour.
  return open > 76 * 41 / 2 && Near(CellColour(img, 2, 20), EdgeColour);
}

std::string ShotPath(const char* name) { return std::string(E2E_SHOT_DIR) + "/" + name; }

class KelvoWindow : public ::testing::Test {
 protected:
  // A failed ASSERT leaves only this function, so tests call it inside ASSERT_NO_FATAL_FAILURE;
  // otherwise they would go on with a null game or a window of 0.
  void Start(const std::map<std::string, std::optional<std::string>>& env = {}) {
    ASSERT_TRUE(x.ok()) << "no X display (run under tests/with-xvfb)";
    game = std::make_unique<GameProcess>(KELVO_BINARY, std::vector<std::string>{}, env);
    auto w = x.FindWindow("KELVO", milliseconds(20000));
    ASSERT_TRUE(w) << "no window of class KELVO appeared; stderr:\n" << game->Stderr();
    window = *w;
    x.Focus(window);
  }
  // A timeout is a non-fatal failure: the test goes on, and the last picture captured is returned
  // even if the field never showed.
  Image WaitForField() {
    Image img;
    EXPECT_TRUE(e2e::WaitUntil(
        [&] {
          img = x.Capture(window);
          return FieldShown(img);
        },
        milliseconds(5000)))
        << "the field is not on screen";
    return img;
  }
  // Takes the focus again first, since a test may have minimised the window meanwhile. A failed
  // ASSERT here returns only to the test, so this belongs at the end of one.
  void EscapeEndsWithZero() {
    x.Focus(window);
    x.Tap("Escape", milliseconds(100));
    auto code = game->WaitExit(milliseconds(10000));
    ASSERT_TRUE(code) << "Kelvo still running after Escape";
    EXPECT_EQ(*code, 0) << game->Stderr();
    EXPECT_TRUE(e2e::WaitUntil([&] { return !x.WindowExists(window); }, milliseconds(5000)))
        << "the window outlived the program";
  }

  // Members are destroyed in reverse order, so the game goes before the X session it was found
  // through.
  X11Session x;
  std::unique_ptr<GameProcess> game;
  unsigned long window = 0;
};

TEST_F(KelvoWindow, OpensTopLeftWithItsClassCaptionAndSizeAndShowsTheFieldWithinASecond) {
  ASSERT_NO_FATAL_FAILURE(Start());
  // The clock starts once Start has found and focused the window, so the time the program needs to
  // open it does not count.
  const auto opened = e2e::Clock::now();
  EXPECT_EQ(x.WindowName(window), "KELVO");
  auto g = x.WindowGeometry(window);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->x, 0);
  EXPECT_EQ(g->y, 0);
  EXPECT_EQ(g->width, ClientWidth) << "an 800 x 570 window less its frame";
  EXPECT_EQ(g->height, ClientHeight);

  Image first;
  // The lambda fills the outer picture, so the last one seen is saved below even when the second
  // runs out.
  bool shown = e2e::WaitUntil(
      [&] {
        first = x.Capture(window);
        return FieldShown(first);
      },
      milliseconds(1000));
  EXPECT_TRUE(shown) << "no field within a second of the window appearing, after "
                     << std::chrono::duration_cast<milliseconds>(e2e::Clock::now() - opened).count()
                     << " ms";
  first.SaveShot(ShotPath("kelvo-start"));
  EXPECT_EQ(CutterRow(first), 45) << "the cutter starts on the bottom rim in column 40";
  EscapeEndsWithZero();
}

TEST_F(KelvoWindow, AnArrowHeldMovesTheCutterAndLeavesATrail) {
  ASSERT_NO_FATAL_FAILURE(Start());
  WaitForField();
  x.KeyDown("Up");
  Image img;
  int row = 0;
  bool cut = e2e::WaitUntil(
      [&] {
        img = x.Capture(window);
        row = CutterRow(img);
        // The cutter starts in row 45, so it must have climbed at least five rows. At row 40 the
        // loop below checks rows 41 to 44 and leaves out row 45, which is rim anyway.
        if (row == 0 || row > 40) return false;
        // Behind the cutter the trail: land colour, or alight where a rhomb touched it.
        for (int r = row + 1; r <= 44; ++r) {
          auto c = CellColour(img, 40, r);
          if (!Near(c, LandColour) && !Near(c, BurningColour)) return false;
        }
        return true;
      },
      milliseconds(4000));
  // Released before the result is judged, so the key does not stay down whether or not the trail
  // was seen.
  x.KeyUp("Up");
  img.SaveShot(ShotPath("kelvo-trail"));
  EXPECT_TRUE(cut) << "no cutter with a trail behind it in column 40 (cutter row " << row << ")";

  // It goes on alone off land; let it reach the top and close its cut.
  std::this_thread::sleep_for(milliseconds(3500));
  x.Capture(window).SaveShot(ShotPath("kelvo-play"));
  EscapeEndsWithZero();
}

TEST_F(KelvoWindow, SpacePausesAndResumes) {
  ASSERT_NO_FATAL_FAILURE(Start());
  WaitForField();
  x.Tap("space", milliseconds(100));
  // Gives the pause time to take effect and a last frame time to reach the screen before the
  // reference picture is taken.
  std::this_thread::sleep_for(milliseconds(200));
  Image a = x.Capture(window);
  std::this_thread::sleep_for(milliseconds(500));
  Image b = x.Capture(window);
  // Compared byte for byte, without the slack of Near: at 50 ms a tick, the half second between
  // the pictures would hold about ten ticks if the game ran on.
  EXPECT_TRUE(a.rgb == b.rgb) << "the picture changed while paused";

  x.Tap("space", milliseconds(100));
  bool moving = e2e::WaitUntil([&] { return x.Capture(window).rgb != b.rgb; }, milliseconds(2000));
  EXPECT_TRUE(moving) << "nothing moves after Space again";
  EscapeEndsWithZero();
}

TEST_F(KelvoWindow, ClosingTheWindowEndsWithZero) {
  ASSERT_NO_FATAL_FAILURE(Start());
  WaitForField();
  x.Close(window);
  auto code = game->WaitExit(milliseconds(10000));
  ASSERT_TRUE(code) << "Kelvo still running after its window was closed";
  EXPECT_EQ(*code, 0) << game->Stderr();
}

TEST_F(KelvoWindow, MinimisedAndRestoredItPlaysOnInItsLayout) {
  ASSERT_TRUE(x.ok());
  // Minimising is the window manager's work.
  GameProcess wm("/usr/bin/openbox", {"--sm-disable"});
  // The window manager must be ready before the game opens its window, as the minimising below
  // depends on it.
  ASSERT_TRUE(x.WaitForWindowManager(milliseconds(10000))) << "openbox did not start:\n"
                                                          << wm.Stderr();
  ASSERT_NO_FATAL_FAILURE(Start());
  WaitForField();
  x.Minimise(window);
  // Fatal, because without a window really out of view the rest of the test would prove nothing.
  ASSERT_TRUE(e2e::WaitUntil([&] { return !x.Viewable(window); }, milliseconds(5000)))
      << "the window was not minimised";
  std::this_thread::sleep_for(milliseconds(1000));
  EXPECT_TRUE(game->Running()) << "Kelvo ended while minimised:\n" << game->Stderr();

  x.Restore(window);
  ASSERT_TRUE(e2e::WaitUntil([&] { return x.Viewable(window); }, milliseconds(5000)))
      << "the window did not come back";
  auto g = x.WindowGeometry(window);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->width, ClientWidth);
  EXPECT_EQ(g->height, ClientHeight);
  // Serves twice: it proves the layout is intact and gives the picture that later captures must
  // differ from.
  Image back = WaitForField();
  back.SaveShot(ShotPath("kelvo-restored"));
  bool moving =
      e2e::WaitUntil([&] { return x.Capture(window).rgb != back.rgb; }, milliseconds(2000));
  EXPECT_TRUE(moving) << "the rhombs stand still after the restore";
  EscapeEndsWithZero();
}

// Its loop spins on an empty queue; the layer lets it wait between ticks. Each tick
// draws one frame: still 20 a second (50 ms), in view and minimised. Far below would be a
// wait that misses its timer (100 ms), far above a backlog.
TEST_F(KelvoWindow, TicksTwentyTimesASecondInViewAndMinimised) {
  ASSERT_TRUE(x.ok());
  GameProcess wm("/usr/bin/openbox", {"--sm-disable"});
  ASSERT_TRUE(x.WaitForWindowManager(milliseconds(10000))) << "openbox did not start:\n"
                                                          << wm.Stderr();
  e2e::FrameCounter frames;
  // The counter works through the game's environment, so it has to exist before the launch.
  ASSERT_NO_FATAL_FAILURE(Start(frames.env()));
  WaitForField();
  const double inView = frames.Rate(milliseconds(3000));
  x.Minimise(window);
  ASSERT_TRUE(e2e::WaitUntil([&] { return !x.Viewable(window); }, milliseconds(5000)));
  // Measured only once the window is out of view, so no visible frames are mixed in.
  const double minimised = frames.Rate(milliseconds(3000));
  x.Restore(window);
  ASSERT_TRUE(e2e::WaitUntil([&] { return x.Viewable(window); }, milliseconds(5000)));
  for (double rate : {inView, minimised}) {
    // Over 3 seconds the limits mean about 45 to 63 frames, around the 60 expected; a loop slowed
    // to 100 ms a tick would reach only 10 a second and fail.
    EXPECT_GE(rate, 15) << "in view " << inView << ", minimised " << minimised;
    EXPECT_LE(rate, 21) << "in view " << inView << ", minimised " << minimised;
  }
  EscapeEndsWithZero();
}

TEST(KelvoWithoutDisplay, SaysSoAndEnds) {
  // An empty optional takes the variable out of the game's environment. SDL_VIDEODRIVER goes too,
  // since a driver named there could let a window open without a display.
  GameProcess game(KELVO_BINARY, {},
                   {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt},
                    {"SDL_VIDEODRIVER", std::nullopt}});
  auto code = game.WaitExit(milliseconds(20000));
  ASSERT_TRUE(code) << "Kelvo hung without a display";
  EXPECT_EQ(*code, 1);
  EXPECT_NE(game.Stderr().find("no window could be opened"), std::string::npos) << game.Stderr();
}

}  // namespace
