// kelvo_test.cpp -- Kelvo's window: creation, the timer, keys, sizes and both ways out
#include "classic/kelvo.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <vector>

#include "classic/_objects.h"
#include "classic/_other.h"
#include "classic/globvars.h"
#include "platform/clock.h"
#include "platform/glcontext.h"

namespace kelvo {
namespace {

// Drives the real window procedure with sent, posted and timer messages and checks the outcome in
// the game's global state. The fixture puts a manual clock under the window system, so no timer
// falls due until a test lets time pass. Each test first opens the window, whose creation handling
// builds the game objects, then alternates key presses with stretches of time and compares
// counters. One tick is 50 ms, and the time left to the cutter doubles as the tick count. Teardown
// destroys the window before the clock is detached.
class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The two halves differ, so a seed taken from the wrong half would deal other rhombs than the
    // creation test expects.
    clock.counter = 0x7654321012345678ll;
    platform::SetTimeSource(&clock);
    ResetGlobals();
  }
  void TearDown() override {
    if (IsWindow(window)) DestroyWindow(window);  // the destroy handling frees the game
    platform::ResetWindowSystem();
    // After the destroy handling both pointers are null and these deletes do nothing; they matter
    // when no window ever took over the cleanup.
    delete Cutter;
    delete Rombes;
    ResetGlobals();
    // The clock is a member of the fixture and dies with it, so the platform must not keep
    // pointing at it.
    platform::SetTimeSource(nullptr);
  }
  void Open() {
    window = OpenWindow(GetModuleHandleA(nullptr), SW_SHOW);
    // A failed ASSERT leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop the test as well.
    ASSERT_NE(window, nullptr) << "no window: the shell tests need a display";
  }
  // Lets `ms` pass and handles every message that is due, as the loop would.
  void Run(std::uint32_t ms) {
    // The clock jumps in one step before any message is taken, so a long stretch counts as one
    // late timer, not as many punctual ones.
    clock.AdvanceMs(ms);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message != WM_QUIT) DispatchMessageA(&msg);
    }
  }
  // Ticks run so far: each one takes a tick off the cutter's time.
  static int Ticks() { return 1800 - Cutter->Time; }
  // Sending calls the window procedure directly, so the effect is there on return, without the
  // queue or the clock.
  void Key(int vk) { SendMessageA(window, WM_KEYDOWN, static_cast<WPARAM>(vk), 1); }
  void KeyUpMessage(int vk) { SendMessageA(window, WM_KEYUP, static_cast<WPARAM>(vk), 1); }
  static std::vector<int> Viewport() {
    GLint v[4] = {};
    glGetIntegerv(GL_VIEWPORT, v);
    return {v[0], v[1], v[2], v[3]};
  }
  // Wins the level in one tick: no rhomb in play, a trail closed on land.
  void WinTheLevel() {
    RombCount = 0;
    Field[40][44] = TrailHead;
    CapturePending = true;
    Run(50);
    ASSERT_TRUE(LevelDone);
  }
  // After the frame that shows "Game Over" nothing runs again, whatever Space and Enter do;
  // closing the window (or Escape) still ends the program.
  void ExpectGameOverFinal(bool byEscape) {
    ASSERT_EQ(Cutter->Lives, 0);
    ASSERT_EQ(MessageText, "Game Over.   Press <Esc>");
    const std::int32_t time = Cutter->Time, x = Cutter->CellX, y = Cutter->CellY;
    const std::int32_t countdown = BonusCountdown, message = MessageTimer, level = Level, percent = Percent;
    auto press = [&](int vk) {
      Key(vk);
      KeyUpMessage(vk);
    };
    // Were Space not ignored, the first of each round would pause and the second restart the
    // timer; the 50 ms after each press would be enough for a tick to show.
    for (int i = 0; i < 13; ++i) {
      press(VK_SPACE);
      Run(50);
      press(VK_SPACE);
      Run(50);
      press(VK_RETURN);
      Run(50);
    }
    EXPECT_EQ(Cutter->Time, time) << "no tick ran";
    EXPECT_EQ(Cutter->CellX, x);
    EXPECT_EQ(Cutter->CellY, y);
    EXPECT_EQ(BonusCountdown, countdown) << "no frame was drawn over the last one";
    EXPECT_EQ(MessageTimer, message);
    EXPECT_EQ(MessageText, "Game Over.   Press <Esc>");
    EXPECT_EQ(Level, level) << "Enter starts no level";
    EXPECT_EQ(Percent, percent);
    EXPECT_EQ(Cutter->Lives, 0);
    EXPECT_FALSE(Paused);
    if (byEscape) {
      PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, 1);
      RunMessageLoop();
      EXPECT_TRUE(QuitFlag);
    } else {
      // The default handling of WM_CLOSE destroys the window, whose destroy handling posts the
      // quit message with code 0; that code is what the loop returns.
      PostMessageA(window, WM_CLOSE, 0, 0);
      EXPECT_EQ(RunMessageLoop(), 0u);
      EXPECT_FALSE(IsWindow(window));
    }
  }

  platform::ManualClock clock;
  HWND window = nullptr;
};

TEST_F(ShellTest, CreationSetsUpTheGameSeededFromTheCounterAndTheFirstSizeGivesTheLayout) {
  ASSERT_NO_FATAL_FAILURE(Open());
  char caption[32] = {};
  GetWindowTextA(window, caption, sizeof caption);
  EXPECT_STREQ(caption, "KELVO");
  WNDCLASSEXA again{};
  again.cbSize = sizeof again;
  again.lpfnWndProc = WndProc;
  again.lpszClassName = "KELVO";
  EXPECT_EQ(RegisterClassExA(&again), 0) << "the class KELVO is registered";
  // ShowCursor returns the new display count: hiding took it from 0 to -1, so showing gives 0. The
  // next call restores the hidden state.
  EXPECT_EQ(ShowCursor(TRUE), 0) << "the cursor was hidden once";
  ShowCursor(FALSE);

  ASSERT_NE(Cutter, nullptr);
  ASSERT_NE(Rombes, nullptr);
  EXPECT_EQ(Level, 1);
  EXPECT_EQ(RombCount, 2);
  EXPECT_NE(RC, nullptr);
  EXPECT_EQ(wglGetCurrentContext(), RC);
  EXPECT_NE(DC, nullptr);
  // The rhombs were dealt from the counter's low 32 bits, on the 800 x 570 layout.
  platform::RandomSource draw(0x12345678u);
  // Column before row, as the game draws them: columns 5 to 79, rows 5 to 44.
  const std::int32_t column = draw.Random(75) + 5, row = draw.Random(40) + 5;
  // Creation runs before the first size message, so the cell is 1/800 of the 16-unit width, not
  // 1/792. The comparison is exact, so the float arithmetic must match the game's.
  EXPECT_EQ(Rombes->Rombs[0]->X, static_cast<float>(column) * (16.0f / 800));
  EXPECT_EQ(Rombes->Rombs[0]->Y, static_cast<float>(row) * -static_cast<float>(16.0 / 570));

  // Showing the window sent the client size.
  EXPECT_EQ(WinWidth, 792);
  EXPECT_EQ(WinHeight, 542);
  EXPECT_EQ(PointSize, 8);
  EXPECT_EQ(Viewport(), (std::vector<int>{0, 0, 792, 542}));
  EXPECT_EQ(Ticks(), 0) << "nothing runs before the timer";
}

TEST_F(ShellTest, WithoutACounterTheTickCountSeeds) {
  clock.hasCounter = false;
  clock.ticks = 777;
  ASSERT_NO_FATAL_FAILURE(Open());
  platform::RandomSource draw(777u);
  EXPECT_EQ(Rombes->Rombs[0]->X, static_cast<float>(draw.Random(75) + 5) * (16.0f / 800));
}

TEST_F(ShellTest, TheTimerTicksEvery50MsWithoutABacklog) {
  ASSERT_NO_FATAL_FAILURE(Open());
  Run(49);
  EXPECT_EQ(Ticks(), 0);
  Run(1);
  EXPECT_EQ(Ticks(), 1);
  EXPECT_EQ(BonusCountdown, 599) << "each tick draws a frame";
  Run(50);
  EXPECT_EQ(Ticks(), 2);
  // Windows timers don't queue one message per missed period, so 1000 ms in one jump gives a
  // single tick.
  Run(1000);
  EXPECT_EQ(Ticks(), 3) << "a late timer gives one tick, not twenty";
}

TEST_F(ShellTest, InATickTheRhombsMoveBeforeTheCutter) {
  ASSERT_NO_FATAL_FAILURE(Open());
  // The cutter off land heading up; a rhomb one row below-right of it, standing still.
  Field[40][30] = TrailHead;
  Cutter->X = 40;
  Cutter->Y = 30;
  Cutter->CellX = 40;
  Cutter->CellY = 30;
  Cutter->DY = -1;
  TRomb& r = *Rombes->Rombs[0];
  // Rhombs are placed in scene units with y falling downwards, the cutter in cells, hence the cell
  // sizes and the minus sign.
  r.X = 41 * CellW;
  r.Y = 31 * -CellH;
  r.Speed = 0;
  Run(50);
  // Had the cutter moved first it would have left the rhomb's reach.
  EXPECT_EQ(Cutter->Lives, 2);
  // Losing the life puts the cutter back on its start cell, column 40, row 45.
  EXPECT_EQ(Cutter->CellX, 40);
  EXPECT_EQ(Cutter->CellY, 45);
}

TEST_F(ShellTest, ArrowsSetOneDirectionAndTheirHeldFlagKeyUpClearsOnlyTheFlag) {
  ASSERT_NO_FATAL_FAILURE(Open());
  struct Case {
    int vk;
    std::int32_t dx, dy;
    bool* held;
  };
  const Case cases[] = {{VK_LEFT, -1, 0, &KeyLeft},
                        {VK_UP, 0, -1, &KeyUp},
                        {VK_RIGHT, 1, 0, &KeyRight},
                        {VK_DOWN, 0, 1, &KeyDown}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vk);
    // No arrow sets 5, so an axis the handler forgot to write would show.
    Cutter->DX = 5;
    Cutter->DY = 5;
    Key(c.vk);
    Key(c.vk);  // auto-repeat sets the same again
    EXPECT_EQ(Cutter->DX, c.dx);
    EXPECT_EQ(Cutter->DY, c.dy);
    EXPECT_TRUE(*c.held);
    KeyUpMessage(c.vk);
    EXPECT_FALSE(*c.held);
    EXPECT_EQ(Cutter->DX, c.dx) << "the direction stays";
    EXPECT_EQ(Cutter->DY, c.dy);
  }
  Key('A');
  KeyUpMessage(VK_SPACE);
  EXPECT_FALSE(Paused);
  // Down was the last case, so its direction must have survived both keys.
  EXPECT_EQ(Cutter->DY, 1);
  EXPECT_EQ(SendMessageA(window, WM_KEYDOWN, 'Q', 0), 0);
}

TEST_F(ShellTest, SpacePausesAndResumesTheTimer) {
  ASSERT_NO_FATAL_FAILURE(Open());
  Run(50);
  Key(VK_SPACE);
  EXPECT_TRUE(Paused);
  Run(500);
  EXPECT_EQ(Ticks(), 1);
  Key(VK_SPACE);
  EXPECT_FALSE(Paused);
  // Resuming sets the timer anew, so a full 50 ms must pass again before the next tick.
  Run(49);
  EXPECT_EQ(Ticks(), 1);
  Run(1);
  EXPECT_EQ(Ticks(), 2);
}

TEST_F(ShellTest, EnterStartsTheNextLevelOnlyWhenTheLevelIsWon) {
  ASSERT_NO_FATAL_FAILURE(Open());
  // The level isn't won yet, so Enter must be ignored.
  Key(VK_RETURN);
  EXPECT_EQ(Level, 1);

  ASSERT_NO_FATAL_FAILURE(WinTheLevel());
  ASSERT_TRUE(StopTicks);
  const int ticks = Ticks();
  Run(500);
  EXPECT_EQ(Ticks(), ticks) << "stopped after the winning frame";

  Key(VK_RETURN);
  EXPECT_EQ(Level, 2);
  EXPECT_FALSE(LevelDone);
  EXPECT_FALSE(StopTicks);
  EXPECT_EQ(RombCount, 3);
  EXPECT_EQ(Ticks(), 0) << "a fresh life";
  Run(50);
  EXPECT_EQ(Ticks(), 1);
  EXPECT_EQ(MessageTimer, 18) << "the rest of the winning message shows in the new level";
}

TEST_F(ShellTest, SpaceInTheLevelWonStopRunsOneTickAndEnterWhilePausedStartsUnpaused) {
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_NO_FATAL_FAILURE(WinTheLevel());
  const int ticks = Ticks();
  // The first Space only marks the game paused, as the timer is already dead; the second starts it
  // again. StopTicks is still set, so the tick that follows kills the timer once more.
  Key(VK_SPACE);
  Key(VK_SPACE);
  Run(50);
  Run(50);
  Run(50);
  EXPECT_EQ(Ticks(), ticks + 1) << "one frame, then the stop holds again";

  Key(VK_SPACE);
  ASSERT_TRUE(Paused);
  // Enter has to clear the pause too: otherwise the player's next Space would resume instead of
  // pausing.
  Key(VK_RETURN);
  EXPECT_EQ(Level, 2);
  EXPECT_FALSE(Paused) << "the next level starts unpaused";
  Run(50);
  EXPECT_EQ(Ticks(), 1);
  Key(VK_SPACE);
  EXPECT_TRUE(Paused) << "the player's next Space pauses";
  Run(500);
  EXPECT_EQ(Ticks(), 1);
}

TEST_F(ShellTest, AGameOverOffLandIsFinal) {
  ASSERT_NO_FATAL_FAILURE(Open());
  // The cutter off land heading up when its time runs out on the last life.
  RombCount = 0;
  Field[40][30] = TrailHead;
  Cutter->X = 40;
  Cutter->Y = 30;
  Cutter->CellX = 40;
  Cutter->CellY = 30;
  Cutter->DY = -1;
  Cutter->Lives = 1;
  // The coming tick takes the last unit of time, and with it the last life.
  Cutter->Time = 1;
  CapturePending = true;
  Run(50);
  ASSERT_TRUE(StopTicks);
  ExpectGameOverFinal(false);
}

TEST_F(ShellTest, AGameOverInTheTickSpaceGivesAfterAWonLevelIsFinal) {
  ASSERT_NO_FATAL_FAILURE(Open());
  Cutter->Lives = 1;
  // The winning tick brings the time from 2 to 1, the tick allowed by Space from 1 to 0. LevelDone
  // is still set from the win, so only the game-over check keeps Enter from starting a level.
  Cutter->Time = 2;
  ASSERT_NO_FATAL_FAILURE(WinTheLevel());
  Key(VK_SPACE);
  Key(VK_SPACE);
  Run(50);  // the one tick: time is up on the last life
  ASSERT_EQ(Cutter->Lives, 0);
  ExpectGameOverFinal(true);
}

TEST_F(ShellTest, MinimisedTheLayoutStaysAndTheGameGoesOnRestoredItComesBack) {
  ASSERT_NO_FATAL_FAILURE(Open());
  const float cellW = CellW, cellH = CellH;
  // Only the message is sent; the window isn't really minimised. MAKELPARAM takes width, then
  // height, as the size handling unpacks them.
  SendMessageA(window, WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(0, 0));
  EXPECT_EQ(PointSize, 8);
  EXPECT_EQ(CellW, cellW);
  EXPECT_EQ(CellH, cellH);
  Run(50);
  Run(50);
  EXPECT_EQ(Ticks(), 2) << "the timer runs while minimised";
  SendMessageA(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(640, 20));
  EXPECT_EQ(PointSize, 8) << "a client area lower than a cell";
  Run(50);
  EXPECT_EQ(Ticks(), 3);

  SendMessageA(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(792, 542));
  EXPECT_EQ(CellW, cellW);
  EXPECT_EQ(CellH, cellH);
  EXPECT_EQ(Viewport(), (std::vector<int>{0, 0, 792, 542}));
  SendMessageA(window, WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(1000, 700));
  EXPECT_EQ(PointSize, 10);
  EXPECT_EQ(Viewport(), (std::vector<int>{0, 0, 1000, 700}));
}

TEST_F(ShellTest, EscapeLeavesTheLoopWithoutTheDestroyHandling) {
  ASSERT_NO_FATAL_FAILURE(Open());
  PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, 1);
  // QuitFlag is tested before another message is fetched, so the key message is still the last one
  // and its wParam is returned.
  EXPECT_EQ(RunMessageLoop(), static_cast<WPARAM>(VK_ESCAPE)) << "the wParam of the last message";
  EXPECT_TRUE(QuitFlag);
  EXPECT_TRUE(IsWindow(window));
  EXPECT_NE(Cutter, nullptr);
}

TEST_F(ShellTest, ClosingTheWindowFreesTheGameAndEndsTheLoopWithZero) {
  ASSERT_NO_FATAL_FAILURE(Open());
  PostMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(RunMessageLoop(), 0u);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(Cutter, nullptr);
  EXPECT_EQ(Rombes, nullptr);
  EXPECT_EQ(RC, nullptr);
  EXPECT_EQ(wglGetCurrentContext(), nullptr);
}

}  // namespace
}  // namespace kelvo
