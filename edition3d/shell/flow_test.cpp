// flow_test.cpp -- the menu, the scene switch and the game flow, drawn for real
#include "shell/flow.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "game/random.h"
#include "platform/clock.h"
#include "shell/gl_window.h"
#include "shell/sync.h"
#include "shell/text.h"
#include "tests/support/gl_test_window.h"

namespace prismat {
namespace {

class FlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(win.ok());
    ResetShell();
    ResetFlow();
    Shell.hDC = win.dc();
    BuildFonts();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    clock.counter = 1000000;
    platform::SetTimeSource(&clock);
    InitSync();
    TickStamp = ReadCounter();
  }
  void TearDown() override {
    platform::SetTimeSource(nullptr);
    InitSync();
    ResetShell();
    ResetFlow();
  }
  void Hold(std::initializer_list<int> keys) {
    for (bool& k : Shell.Keys) k = false;
    for (int k : keys) Shell.Keys[k] = true;
  }
  int CountColour(int r, int g, int b, int tolerance = 1) {
    auto rgb = win.ReadAll();
    int n = 0;
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
      n += std::abs(rgb[i] - r) <= tolerance && std::abs(rgb[i + 1] - g) <= tolerance &&
           std::abs(rgb[i + 2] - b) <= tolerance;
    }
    return n;
  }
  struct Box {
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
  };
  Box BoundingBox(int r, int g, int b) {
    auto rgb = win.ReadAll();
    Box box;
    for (int y = 0; y < win.height(); ++y) {
      for (int x = 0; x < win.width(); ++x) {
        const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * win.width() + x) * 3];
        if (std::abs(p[0] - r) <= 1 && std::abs(p[1] - g) <= 1 && std::abs(p[2] - b) <= 1) {
          box.left = std::min(box.left, x);
          box.right = std::max(box.right, x);
          box.top = std::min(box.top, y);
          box.bottom = std::max(box.bottom, y);
        }
      }
    }
    return box;
  }
  int Lit() { return static_cast<int>(win.ReadAll().size() / 3) - CountColour(0, 0, 0, 0); }

  testing_support::GlTestWindow win{400, 300};
  platform::ManualClock clock;
};

TEST_F(FlowTest, FirstFrameIsBlackThenTheMenuShows) {
  DrawFrame();
  EXPECT_EQ(Lit(), 0);
  EXPECT_EQ(Flow.Scene, kSceneMenu);
  DrawFrame();
  EXPECT_GT(CountColour(255, 255, 255), 50) << "the white headline";
  EXPECT_GT(CountColour(255, 255, 128), 20) << "the highlighted entry";
  EXPECT_GT(CountColour(128, 128, 128), 20) << "the other entry";
  EXPECT_GT(CountColour(230, 176, 33), 100) << "the help line";
}

TEST_F(FlowTest, MenuTextStandsWhereItShouldInItsFont) {
  Flow.Scene = kSceneMenu;
  DrawFrame();
  // 400 x 300 pixels: x = 0.35 is column 140, y = 0.3 is the baseline at row 90.
  Box headline = BoundingBox(255, 255, 255);
  EXPECT_NEAR(headline.left, 140, 3);
  EXPECT_GE(headline.bottom, 89);  // "g" and "|" reach below the baseline
  EXPECT_LE(headline.bottom, 89 + 9);
  EXPECT_GT(headline.bottom - headline.top, 18) << "the 32-pixel font";
  Box entry = BoundingBox(255, 255, 128);
  EXPECT_NEAR(entry.left, 188, 3);  // x = 0.47
  EXPECT_NEAR(entry.bottom, 119, 2);  // y = 0.4
  EXPECT_LT(entry.bottom - entry.top, 16) << "the 16-pixel font";
  Box other = BoundingBox(128, 128, 128);
  EXPECT_NEAR(other.left, 188, 3);
  EXPECT_NEAR(other.bottom, 134, 3);  // y = 0.45
  Box help = BoundingBox(230, 176, 33);
  EXPECT_NEAR(help.left, 20, 3);  // x = 0.05
  EXPECT_NEAR(help.bottom, 290, 4);  // y = 0.97; descenders reach below the baseline
  EXPECT_LT(help.bottom - help.top, 18);
}

TEST_F(FlowTest, ASelectionChangeShowsFromTheNextFrame) {
  Flow.Scene = kSceneMenu;
  Hold({});
  DrawFrame();
  Hold({VK_DOWN});
  DrawFrame();
  EXPECT_EQ(Flow.MenuSelection, 1);
  EXPECT_NEAR(BoundingBox(255, 255, 128).bottom, 119, 2) << "this frame still shows entry 0";
  DrawFrame();
  EXPECT_NEAR(BoundingBox(255, 255, 128).bottom, 134, 3);
}

TEST_F(FlowTest, ArrowsMoveTheSelectionOncePerPress) {
  struct Step {
    std::initializer_list<int> keys;
    std::int32_t selection;
  };
  // Before the first menu frame no arrow is armed: a key held then is ignored.
  const Step steps[] = {
      {{VK_UP}, 0},   {{}, 0},          {{VK_UP}, 1},   {{VK_UP}, 1},
      {{}, 1},        {{VK_DOWN}, 0},   {{VK_DOWN}, 0}, {{}, 0},
      {{VK_UP, VK_DOWN}, 1},  // both in one frame: one move to the other entry
      {{}, 1},        {{VK_DOWN}, 0},
  };
  Flow.Scene = kSceneMenu;
  int frame = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(frame++);
    Hold(s.keys);
    DrawFrame();
    EXPECT_EQ(Flow.MenuSelection, s.selection);
  }
}

TEST_F(FlowTest, SpaceStartsANewGameOrEnds) {
  Flow.Scene = kSceneMenu;
  Hold({VK_SPACE});
  DrawFrame();
  EXPECT_EQ(Flow.Scene, kScenePlay);
  EXPECT_EQ(Flow.CurrentGame.Level, 0);
  EXPECT_EQ(Flow.CurrentGame.Lives, 1);
  ASSERT_EQ(Flow.CurrentGame.Objects.size(), 1u);
  EXPECT_FALSE(Shell.Keys[VK_ESCAPE]);

  ResetFlow();
  Flow.Scene = kSceneMenu;
  Flow.MenuSelection = 1;
  DrawFrame();
  EXPECT_TRUE(Shell.Keys[VK_ESCAPE]) << "the exit entry ends the loop after this frame";
  EXPECT_EQ(Flow.Scene, kSceneMenu);
}

TEST_F(FlowTest, NoLivesLeftGivesABlackFrameThenTheMenu) {
  Flow.Scene = kScenePlay;
  SetupLevel(Flow.CurrentGame, 2, 0);
  DrawFrame();
  EXPECT_EQ(Lit(), 0);
  EXPECT_EQ(Flow.Scene, kSceneMenu);
  DrawFrame();
  EXPECT_GT(Lit(), 0);
  Flow.Scene = 7;  // any other value also falls back to the menu
  DrawFrame();
  EXPECT_EQ(Lit(), 0);
  EXPECT_EQ(Flow.Scene, kSceneMenu);
}

TEST_F(FlowTest, ArmedArrowsSurviveAGame) {
  Flow.Scene = kSceneMenu;
  Hold({});
  DrawFrame();  // up seen released: armed
  Hold({VK_SPACE});
  DrawFrame();  // new game
  ASSERT_EQ(Flow.Scene, kScenePlay);
  Hold({VK_UP});
  Flow.CurrentGame.Lives = 0;  // the game ends with the up arrow held
  DrawFrame();                 // black
  DrawFrame();                 // menu: the held arrow acts at once
  EXPECT_EQ(Flow.MenuSelection, 1);
}

TEST_F(FlowTest, PlayTicksOnlyWhenTheGateOpens) {
  SetupLevel(Flow.CurrentGame, -1, -2);
  Flow.Scene = kScenePlay;
  Shell.InputState = kInputUp;
  DrawFrame();  // no time has passed: the gate stays shut
  EXPECT_EQ(Flow.CurrentGame.Objects[0].Y, 39);
  EXPECT_EQ(Shell.InputState, kInputUp);

  const std::int64_t stampBefore = TickStamp;
  clock.AdvanceMs(31);
  DrawFrame();
  EXPECT_EQ(Flow.CurrentGame.Objects[0].Y, 38);
  EXPECT_EQ(Shell.InputState, kInputNone) << "the tick consumes the command";
  EXPECT_EQ(Flow.CurrentGame.Time,
            static_cast<float>(static_cast<double>(stampBefore) / CounterFrequency))
      << "the frame shows the time of the previous opening";
}

// What the system's monotonic clock reads, for the machine clock of the test below.
std::int64_t MachineNanoseconds = 0;

// The shade grids of the first two play frames that follow gate openings on the machine
// clock, with the system's clock at `uptime` when the program starts.
std::pair<ShadeGrid, ShadeGrid> FirstTwoTickShades(std::int64_t uptime) {
  MachineNanoseconds = uptime;
  platform::SystemClock machine([] { return MachineNanoseconds; });
  platform::SetTimeSource(&machine);
  InitSync();
  TickStamp = ReadCounter();
  ResetFlow();
  ResetRandom();  // the same level and noise for both machines
  SetupLevel(Flow.CurrentGame, -1, -2);
  Flow.Scene = kScenePlay;
  std::pair<ShadeGrid, ShadeGrid> shades;
  MachineNanoseconds += 31000000;
  DrawFrame();
  shades.first = Flow.CurrentGame.Shade;
  MachineNanoseconds += 31000000;
  DrawFrame();
  shades.second = Flow.CurrentGame.Shade;
  platform::SetTimeSource(nullptr);
  return shades;
}

TEST_F(FlowTest, ShadingAfterLongUptimeLooksAndMovesAsAfterAMinute) {
  constexpr std::int64_t kSecond = 1000000000;
  constexpr std::int64_t kWrap = std::int64_t{1} << 32;
  // Two machines whose clocks agree in their low 32 bits: up 100 days, and up about
  // a minute.
  const std::int64_t longUp = 100 * 86400 * kSecond + 123456789;
  const std::int64_t freshUp = 14 * kWrap + longUp % kWrap;
  const auto [longFirst, longSecond] = FirstTwoTickShades(longUp);
  const auto [freshFirst, freshSecond] = FirstTwoTickShades(freshUp);
  EXPECT_TRUE(longFirst == freshFirst) << "the first frame differs from a fresh start";
  EXPECT_TRUE(longSecond == freshSecond) << "the second frame differs from a fresh start";

  std::set<float> values;
  int changed = 0;
  for (int i = 0; i <= FieldHeight; ++i) {
    for (int j = 0; j <= FieldWidth; ++j) {
      values.insert(longFirst[i][j]);
      changed += longFirst[i][j] != longSecond[i][j];
    }
  }
  const int corners = (FieldWidth + 1) * (FieldHeight + 1);
  EXPECT_GT(values.size(), corners * 9u / 10) << "stripes instead of a pattern";
  EXPECT_GT(changed, corners * 9 / 10) << "a tick left the picture standing";
}

TEST_F(FlowTest, ClosedTrailWinsLevelZeroAndTheNextLevelHasOneEnemyMore) {
  SetupLevel(Flow.CurrentGame, -1, -2);
  Flow.Scene = kScenePlay;
  Shell.InputState = kInputUp;
  int ticks = 0;
  while (Flow.CurrentGame.Level == 0 && ticks < 100) {
    clock.AdvanceMs(31);
    DrawFrame();
    ++ticks;
  }
  EXPECT_EQ(ticks, 39) << "from row 39 up to the top border, one row per tick";
  EXPECT_EQ(Flow.CurrentGame.Level, 1);
  EXPECT_EQ(Flow.CurrentGame.Lives, 2);
  ASSERT_EQ(Flow.CurrentGame.Objects.size(), 2u);
  EXPECT_EQ(Flow.CurrentGame.Captured, 0.0f) << "a fresh field";
}

TEST_F(FlowTest, LostLifePutsThePlayerBackAndTakesALife) {
  GameState& game = Flow.CurrentGame;
  SetupLevel(game, 1, 3);
  Flow.Scene = kScenePlay;
  game.Objects[0].X = 20;
  game.Objects[0].Y = 20;
  game.Cells[10 + 70 * 10] = TrailCell;
  game.Objects[1].X = 9;  // its diagonal cell ahead is the trail
  game.Objects[1].Y = 9;
  game.Objects[1].DX = 1;
  game.Objects[1].DY = 1;
  clock.AdvanceMs(31);
  DrawFrame();
  EXPECT_EQ(game.Lives, 2);
  EXPECT_EQ(game.Objects[0].X, 35);
  EXPECT_EQ(game.Objects[0].Y, 39);
  EXPECT_EQ(ClassifyCell(game, 10, 10), CellClass::Open) << "the trail is given back";
}

}  // namespace
}  // namespace prismat
