// kelvo2004_test.cpp -- the shell: the switch, the window, its messages and the loop
#include "kelvo2004.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "gameclasses.h"
#include "test_game.h"

namespace kelvo2004 {
namespace {

class ShellTest : public testing::GameTest {
 protected:
  void SetUp() override { Prepare(); }
};

TEST_F(ShellTest, OnlyAnExactFirstArgumentGivesTheFramelessWindow) {
  const struct {
    const char* line;
    bool fullScreen;
  } cases[] = {
      {"/fullscreen", true},        {"\"/fullscreen\"", true}, {"  /fullscreen x", true},
      {"/FullScreen", false},       {"-fullscreen", false},    {"x /fullscreen", false},
      {"/fullscreen2", false},      {"", false},
  };
  for (const auto& c : cases) {
    ResetVarez();
    Open(c.line);
    EXPECT_EQ(FullScreen, c.fullScreen) << c.line;
    SDL_Window* sdl = SDL_GetWindowFromID(platform::SdlWindowId(hWnd));
    ASSERT_NE(sdl, nullptr);
    const bool borderless = (SDL_GetWindowFlags(sdl) & SDL_WINDOW_BORDERLESS) != 0;
    EXPECT_EQ(borderless, c.fullScreen) << c.line;
    // 400 x 300 without a frame; 400 x 326 outer, less the frame, with one.
    EXPECT_EQ(clientWidth, c.fullScreen ? 400 : 392) << c.line;
    EXPECT_EQ(clientHeight, c.fullScreen ? 300 : 298) << c.line;
    int x = 0, y = 0;
    SDL_GetWindowPosition(sdl, &x, &y);
    EXPECT_EQ(x, GetSystemMetrics(SM_CXSCREEN) / 2 - 200) << c.line;
    EXPECT_EQ(y, GetSystemMetrics(SM_CYSCREEN) / 2 - 150) << c.line;
    char caption[64] = {};
    GetWindowTextA(hWnd, caption, sizeof caption);
    EXPECT_STREQ(caption, kCaption);
    DestroyWindow(hWnd);
    EXPECT_EQ(Game, nullptr);
  }
}

TEST_F(ShellTest, MinimisingLeavesTheViewAloneAndRestoringSetsIt) {
  Open("");
  CellWidth = 0;
  SendMessageA(hWnd, WM_SIZE, SIZE_MINIMIZED, 0);
  EXPECT_EQ(CellWidth, 0.0f);
  SendMessageA(hWnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(300, 200));
  EXPECT_EQ(CellWidth, static_cast<float>(20.0 / 91.0));
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 300);
  EXPECT_EQ(viewport[3], 200);
}

TEST_F(ShellTest, SpaceAddsABallEscapeEndsTheLoopAndClosingDestroysTheGame) {
  Open("");
  SendMessageA(hWnd, WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_EQ(Enemies->Balls.size(), 2u);
  EXPECT_EQ(Keys[VK_SPACE], 1);
  SendMessageA(hWnd, WM_KEYUP, VK_SPACE, 0);
  EXPECT_EQ(Keys[VK_SPACE], 0);
  SendMessageA(hWnd, WM_KEYDOWN, 300, 0);  // beyond the table: not stored, no harm

  // Escape: the loop ends at its next test, the window and the game stay.
  PostMessageA(hWnd, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(RunLoop(), VK_ESCAPE) << "the wParam of the last message";
  EXPECT_TRUE(Done);
  EXPECT_NE(Game, nullptr);
  EXPECT_TRUE(IsWindow(hWnd));

  // Closing: WM_DESTROY frees the game and posts WM_QUIT, which ends the loop.
  Done = false;
  PostMessageA(hWnd, WM_CLOSE, 0, 0);
  EXPECT_EQ(RunLoop(), 0);
  EXPECT_EQ(Game, nullptr);
  EXPECT_FALSE(IsWindow(hWnd));
}

TEST_F(ShellTest, FramesRunOnlyWhileTheApplicationIsActive) {
  Open("");
  SendMessageA(hWnd, WM_ACTIVATEAPP, FALSE, 0);
  EXPECT_FALSE(Active);
  Keys[VK_UP] = 1;
  Advance(100);
  Done = false;
  // One pass of the loop with nothing waiting: no frame while inactive.
  PostMessageA(hWnd, WM_KEYDOWN, VK_ESCAPE, 0);
  RunLoop();
  EXPECT_EQ(Player->Y, 0);
  SendMessageA(hWnd, WM_ACTIVATEAPP, TRUE, 0);
  EXPECT_TRUE(Active);
}

}  // namespace
}  // namespace kelvo2004
