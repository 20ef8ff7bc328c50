// gl_window_test.cpp -- prismat's window: key and message handling, caption, failures
#include "shell/gl_window.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/faults.h"
#include "platform/msgbox.h"
#include "tests/support/gl_test_window.h"

namespace prismat {
namespace {

// Runs the window code against the platform layer, making single system calls fail to see what
// opening and teardown then report. A sink takes the place of the message boxes and records each
// text with the state of the context and class at that moment. Other tests pass messages straight
// to WndProc and look at the keys, caption or viewport that result. The fixture resets the global
// Shell before and after each test, because the code under test keeps its state there.
struct Shown {
  std::string text;
  bool windowGone;   // the partly built window was torn down before the message
  bool contextGone;  // no context current any more
  bool classGone;    // the class was unregistered
};

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetShell();
    platform::SetMessageBoxSink([this](const std::string& text, const std::string& caption,
                                       UINT type) {
      // These two checks run for each message shown in any test here, so the tests themselves
      // compare only the texts.
      EXPECT_EQ(caption, "Error");
      EXPECT_EQ(type, MB_OK | MB_ICONERROR);
      // Unregistering fails when the class is gone already.
      bool classGone = !UnregisterClassA(kClassName, nullptr);
      // A class that a window still uses cannot be unregistered either, so classGone tells
      // something only once the window is gone. For the same reason the probe leaves the class
      // alone when a teardown step reports before the window is destroyed.
      shown.push_back({text, createdWindow == nullptr || !IsWindow(createdWindow),
                       wglGetCurrentContext() == nullptr, classGone});
    });
  }
  void TearDown() override {
    // Faults go first, so that none of them can make the cleanup calls below fail.
    platform::ClearFaults();
    if (Shell.hRC) {
      wglMakeCurrent(nullptr, nullptr);
      wglDeleteContext(Shell.hRC);
    }
    platform::ResetWindowSystem();
    // The sink captures this fixture, so it must not outlive it.
    platform::SetMessageBoxSink(nullptr);
    ResetShell();
  }
  // Returns x, y, width and height as OpenGL holds them; a context must be current.
  static std::vector<int> Viewport() {
    GLint v[4] = {};
    glGetIntegerv(GL_VIEWPORT, v);
    return {v[0], v[1], v[2], v[3]};
  }
  bool Open() {
    bool ok = OpenGameWindow(800, 600, 32);
    // Kept apart from Shell because CloseGameWindow clears Shell.hWnd, and a test still needs the
    // handle to ask whether the window exists.
    createdWindow = Shell.hWnd;
    return ok;
  }

  std::vector<Shown> shown;
  HWND createdWindow = nullptr;
};

TEST_F(ShellTest, OpensWithTheTitleAndAViewportOfTheAskedHeightLess28) {
  ASSERT_TRUE(Open());
  EXPECT_TRUE(shown.empty());
  char caption[64];
  GetWindowTextA(Shell.hWnd, caption, sizeof caption);
  EXPECT_STREQ(caption, "Ringfall");
  // 600 asked for, less 28 for the caption bar, gives 572.
  EXPECT_EQ(Viewport(), (std::vector<int>{0, 0, 800, 572}));
  // The first WM_SIZE after opening sets the real client size; a height of 0 becomes 1.
  WndProc(Shell.hWnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(792, 572));
  EXPECT_EQ(Viewport(), (std::vector<int>{0, 0, 792, 572}));
  WndProc(Shell.hWnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(640, 0));
  EXPECT_EQ(Viewport(), (std::vector<int>{0, 0, 640, 1}));

  CloseGameWindow();
  // Each failing teardown step shows a message, so an empty list means that all of them succeeded.
  EXPECT_TRUE(shown.empty());
  EXPECT_FALSE(IsWindow(createdWindow));
  EXPECT_EQ(Shell.hWnd, nullptr);
  EXPECT_EQ(Shell.hRC, nullptr);
}

TEST_F(ShellTest, EachFailingStepGivesExactlyItsMessageAfterTeardown) {
  using platform::Fault;
  struct Case {
    Fault fault;
    const char* message;
  };
  const Case cases[] = {
      {Fault::RegisterClass, "Failed to register the window class!"},
      {Fault::CreateWindow, "Unable to create window!"},
      {Fault::GetDC, "Unable to get a device context!"},
      {Fault::ChoosePixelFormat, "Unable to find a suitable pixel format"},
      {Fault::SetPixelFormat, "Unable to set the pixel format"},
      {Fault::CreateContext, "Unable to create an OpenGL rendering context"},
      {Fault::MakeCurrent, "Unable to activate OpenGL rendering context"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    shown.clear();
    // Leaves one fault active at a time. Shell is not reset between the cases, so each starts from
    // what the last failed open left behind.
    platform::ClearFaults();
    platform::SetFault(c.fault);
    EXPECT_FALSE(Open());
    // A second message would mean that teardown failed too, or that it ran after the class could
    // not be registered.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, c.message);
    EXPECT_TRUE(shown[0].windowGone);
    EXPECT_TRUE(shown[0].contextGone);
    EXPECT_TRUE(shown[0].classGone);
    EXPECT_EQ(Shell.hWnd, nullptr);
    EXPECT_EQ(Shell.hDC, nullptr);
    EXPECT_EQ(Shell.hRC, nullptr);
  }
}

TEST_F(ShellTest, TeardownReportsEachFailingStepAndCarriesOn) {
  using platform::Fault;
  struct Case {
    Fault fault;
    // A list, because one failure can cause another: a window that is not destroyed makes
    // unregistering its class fail as well.
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {Fault::ReleaseContext, {"Release of DC and RC failed!"}},
      {Fault::DeleteContext, {"Release of rendering context failed!"}},
      {Fault::ReleaseDC, {"Release of device context failed!"}},
      // A window that stays keeps its class registered.
      {Fault::DestroyWindow, {"Unable to destroy window!", "Unable to unregister window class!"}},
      {Fault::UnregisterClass, {"Unable to unregister window class!"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.messages[0]);
    platform::ClearFaults();
    // The previous case may have left a window or a class behind, and a class that is still
    // registered would make the next Open fail.
    platform::ResetWindowSystem();
    ResetShell();
    ASSERT_TRUE(Open());
    shown.clear();
    // Saved now, because teardown clears Shell.hRC even when deleting the context fails, and the
    // fixture could then no longer find it.
    HGLRC context = Shell.hRC;
    platform::SetFault(c.fault);
    CloseGameWindow();
    platform::ClearFaults();
    if (c.fault == Fault::DeleteContext) wglDeleteContext(context);  // forgotten by design
    std::vector<std::string> texts;
    for (const Shown& s : shown) texts.push_back(s.text);
    // Compares the order of the messages as well as their texts.
    EXPECT_EQ(texts, c.messages);
    // The handles are cleared whether or not their step succeeded.
    EXPECT_EQ(Shell.hRC, nullptr);
    EXPECT_EQ(Shell.hDC, nullptr);
    EXPECT_EQ(Shell.hWnd, nullptr);
  }
}

TEST_F(ShellTest, KeyMessagesSetTheTableAndSystemKeysDoNot) {
  testing_support::GlTestWindow win(32, 32);
  HWND w = win.window();
  EXPECT_EQ(WndProc(w, WM_KEYDOWN, VK_UP, 0), 0);
  EXPECT_TRUE(Shell.Keys[VK_UP]);
  WndProc(w, WM_KEYDOWN, VK_UP, KEY_PREVIOUSLY_DOWN);  // auto-repeat keeps it held
  EXPECT_TRUE(Shell.Keys[VK_UP]);
  EXPECT_EQ(WndProc(w, WM_KEYUP, VK_UP, 0), 0);
  EXPECT_FALSE(Shell.Keys[VK_UP]);
  // WndProc has no case for system key messages, so they go to the default handling and leave the
  // table alone.
  WndProc(w, WM_SYSKEYDOWN, VK_MENU, KEY_ALT_HELD);
  WndProc(w, WM_SYSKEYDOWN, VK_F10, 0);
  EXPECT_FALSE(Shell.Keys[VK_MENU]);
  EXPECT_FALSE(Shell.Keys[VK_F10]);
}

TEST_F(ShellTest, CloseAsksTheLoopToQuitWithoutDestroying) {
  testing_support::GlTestWindow win(32, 32);
  EXPECT_EQ(WndProc(win.window(), WM_CLOSE, 0, 0), 0);
  EXPECT_TRUE(IsWindow(win.window()));
  MSG msg;
  // Taking the quit message out of the queue also keeps it from reaching a later test on this
  // thread.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_QUIT);
}

TEST_F(ShellTest, CaptionShowsTwiceTheFramesOfHalfASecond) {
  testing_support::GlTestWindow win(32, 32);
  Shell.hWnd = win.window();
  struct Case {
    std::int32_t frames;
    const char* caption;
  };
  // For 83 frames the sum is 83 * 1000 / 500 = 166.
  const Case cases[] = {{0, "Ringfall   [0 FPS]"}, {1, "Ringfall   [2 FPS]"},
                        {83, "Ringfall   [166 FPS]"}, {12345, "Ringfall   [24690 FPS]"}};
  for (const Case& c : cases) {
    Shell.FrameCount = c.frames;
    // Another timer's message must neither rewrite the caption nor restart the count.
    WndProc(Shell.hWnd, WM_TIMER, 2, 0);  // not the caption timer
    EXPECT_EQ(Shell.FrameCount, c.frames);
    WndProc(Shell.hWnd, WM_TIMER, kCaptionTimer, 0);
    char caption[64];
    GetWindowTextA(Shell.hWnd, caption, sizeof caption);
    EXPECT_STREQ(caption, c.caption);
    EXPECT_EQ(Shell.FrameCount, 0);
  }
  // The window belongs to win, so Shell gives up the borrowed handle before win goes away.
  Shell.hWnd = nullptr;
}

TEST_F(ShellTest, InputStateFollowsTheFixedTestOrder) {
  struct Case {
    std::vector<int> held;
    std::int32_t before;
    std::int32_t after;
  };
  // The order within held does not matter, since the keys are only flags. With right, space and up
  // held, the command becomes 1, then 4, then 5, and space wins.
  const Case cases[] = {
      {{}, 3, 3},  // nothing held keeps the last command
      {{}, -1, -1},
      {{VK_UP}, 0, kInputUp},
      {{VK_DOWN}, 0, kInputDown},
      {{VK_LEFT}, 0, kInputLeft},
      {{VK_RIGHT}, 0, kInputRight},
      {{VK_SPACE}, 0, kInputSpace},
      {{VK_UP, VK_DOWN}, 0, kInputDown},
      {{VK_LEFT, VK_RIGHT}, 0, kInputRight},
      {{VK_UP, VK_LEFT}, 0, kInputLeft},
      {{VK_RIGHT, VK_SPACE, VK_UP}, 0, kInputSpace},
      {{VK_ESCAPE, 'A'}, 4, 4},  // other keys are no command
  };
  for (const Case& c : cases) {
    ResetShell();
    for (int k : c.held) Shell.Keys[k] = true;
    // Set after ResetShell, which would put the command back to 0.
    Shell.InputState = c.before;
    PollInputState();
    EXPECT_EQ(Shell.InputState, c.after);
  }
}

}  // namespace
}  // namespace prismat
