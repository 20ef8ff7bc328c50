// window_test.cpp -- windows, the message queue, key translation and timers
#include "platform/window.h"

#include <SDL.h>
#include <gtest/gtest.h>
// After gtest: Xlib's macros (None, Bool) would clash with its names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/faults.h"
#include "platform/glcontext.h"
#include "tests/support/drain.h"
#include "tests/support/gl_test_window.h"

namespace {

using testing_support::Drain;

// One call of RecordingProc with its arguments. Messages sent straight to the procedure, such as
// WM_CREATE, show up here although no look at the queue ever returns them.
struct Seen {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
// Global because a WNDPROC is a plain function pointer and cannot carry a test object; SetUp
// empties it for each test.
std::vector<Seen> seen;
bool destroyOnClose = true;

// Records first and acts afterwards, so a message caused by another stands after its cause:
// WM_CLOSE is stored, then DefWindowProcA destroys the window and the nested call stores
// WM_DESTROY.
LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  seen.push_back({window, message, wParam, lParam});
  // The exit code 7 must come back as the wParam of WM_QUIT; being nonzero, it cannot be mistaken
  // for a default.
  if (message == WM_DESTROY) PostQuitMessage(7);
  if (message == WM_CLOSE && !destroyOnClose) return 0;
  return DefWindowProcA(window, message, wParam, lParam);
}

// Gives each test a registered TestClass and a manual clock as the time source, so timers and
// waits depend on what the test does and not on the speed of the machine.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    seen.clear();
    destroyOnClose = true;
    platform::SetTimeSource(&clock);
    WNDCLASSA wc{};
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = "TestClass";
    ASSERT_NE(RegisterClassA(&wc), 0);
  }
  void TearDown() override {
    // The windows go while the manual clock is still installed. Only then is the clock taken out,
    // because it is a member and dies with the test object; clearing the faults keeps one test's
    // fault out of the next.
    platform::ResetWindowSystem();
    platform::SetTimeSource(nullptr);
    platform::ClearFaults();
  }
  HWND Create(DWORD style = WS_OVERLAPPEDWINDOW) {
    return CreateWindowExA(0, "TestClass", "Caption", style, 0, 0, 800, 600, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
  }
  // Puts a made-up key event into SDL's own queue; it becomes a window message only when the
  // program next looks. The window id says which window the key belongs to, so the window must
  // exist first.
  void PushKey(HWND window, Uint32 type, SDL_Keycode key, Uint16 mod = 0, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.type = type;
    e.key.windowID = platform::SdlWindowId(window);
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
  }

  platform::ManualClock clock;
};

TEST_F(WindowTest, CreateSendsCreateBeforeReturningAndFirstShowSendsClientSize) {
  HWND w = Create();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(seen.size(), 1u);
  // Nothing has looked at the queue yet, so WM_CREATE can only have been sent from inside
  // CreateWindowExA.
  EXPECT_EQ(seen[0].message, WM_CREATE);
  EXPECT_EQ(seen[0].window, w);

  ShowWindow(w, SW_SHOW);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].message, WM_SIZE);
  int cw = 0, ch = 0;
  // The expected size is computed from the same style and outer size that Create uses, so the test
  // does not fix the thickness of the frame.
  ClientSizeForStyle(WS_OVERLAPPEDWINDOW, 0, 800, 600, &cw, &ch);
  EXPECT_EQ(LOWORD(seen[1].lParam), cw);
  EXPECT_EQ(HIWORD(seen[1].lParam), ch);
  EXPECT_LT(cw, 800);  // the frame takes its share of the outer size
  EXPECT_LT(ch, 600);
  RECT r{};
  GetClientRect(w, &r);
  EXPECT_EQ(r.right, cw);
  EXPECT_EQ(r.bottom, ch);
  ShowWindow(w, SW_SHOW);
  EXPECT_EQ(seen.size(), 2u) << "only the first show sends a size";
}

TEST_F(WindowTest, PopupClientAreaIsTheWholeSize) {
  int cw = 0, ch = 0;
  ClientSizeForStyle(WS_POPUP | WS_CLIPSIBLINGS, 0, 400, 300, &cw, &ch);
  EXPECT_EQ(cw, 400);
  EXPECT_EQ(ch, 300);
}

TEST_F(WindowTest, UnknownClassAndFaultGiveNoWindow) {
  EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                            nullptr),
            nullptr);
  // The class is registered this time, so only the fault can make the creation fail.
  platform::SetFault(platform::Fault::CreateWindow);
  EXPECT_EQ(Create(), nullptr);
  EXPECT_TRUE(seen.empty());
}

TEST_F(WindowTest, KeysBecomeKeyMessagesWithVirtualCodesAndRepeatBit) {
  HWND w = Create();
  struct Case {
    Uint32 type;
    SDL_Keycode key;
    Uint16 mod;
    Uint8 repeat;
    UINT message;
    WPARAM vk;
    bool previouslyDown;
  };
  // Row i is compared with message i. A release also carries the previously-down bit, and F10 is a
  // system key even without Alt.
  const Case cases[] = {
      {SDL_KEYDOWN, SDLK_UP, 0, 0, WM_KEYDOWN, VK_UP, false},
      {SDL_KEYDOWN, SDLK_UP, 0, 1, WM_KEYDOWN, VK_UP, true},  // auto-repeat
      {SDL_KEYUP, SDLK_UP, 0, 0, WM_KEYUP, VK_UP, true},
      {SDL_KEYDOWN, SDLK_SPACE, 0, 0, WM_KEYDOWN, VK_SPACE, false},
      {SDL_KEYDOWN, SDLK_ESCAPE, 0, 0, WM_KEYDOWN, VK_ESCAPE, false},
      {SDL_KEYDOWN, SDLK_RETURN, 0, 0, WM_KEYDOWN, VK_RETURN, false},
      {SDL_KEYDOWN, SDLK_a, 0, 0, WM_KEYDOWN, 'A', false},
      {SDL_KEYDOWN, SDLK_LALT, KMOD_LALT, 0, WM_SYSKEYDOWN, VK_MENU, false},  // system keys
      {SDL_KEYDOWN, SDLK_F10, 0, 0, WM_SYSKEYDOWN, VK_F10, false},
      {SDL_KEYDOWN, SDLK_LEFT, KMOD_LALT, 0, WM_SYSKEYDOWN, VK_LEFT, false},
  };
  for (const Case& c : cases) PushKey(w, c.type, c.key, c.mod, c.repeat);
  std::vector<MSG> got = Drain();
  // Stops the test on a mismatch, because the loop below uses the index of a message to read the
  // table; it also catches extra messages.
  ASSERT_EQ(got.size(), std::size(cases));
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].hwnd, w);
    EXPECT_EQ(got[i].message, cases[i].message);
    EXPECT_EQ(got[i].wParam, cases[i].vk);
    EXPECT_EQ((got[i].lParam & KEY_PREVIOUSLY_DOWN) != 0, cases[i].previouslyDown);
  }
}

TEST_F(WindowTest, AltF4ClosesAndCloseDestroysThroughTheDefaultProcedure) {
  HWND w = Create();
  PushKey(w, SDL_KEYDOWN, SDLK_F4, KMOD_LALT);
  std::vector<MSG> got = Drain();
  std::vector<UINT> order;
  for (const Seen& s : seen) order.push_back(s.message);
  // Read from the procedure's record, which shows the whole chain: the default procedure answers
  // Alt+F4 with a close, and the close with the destruction of the window.
  EXPECT_EQ(order, (std::vector<UINT>{WM_CREATE, WM_SYSKEYDOWN, WM_CLOSE, WM_DESTROY}));
  EXPECT_FALSE(IsWindow(w));
  ASSERT_FALSE(got.empty());
  // WM_QUIT belongs to no window and never reaches a procedure, so it is looked for among the
  // drained messages.
  EXPECT_EQ(got.back().message, WM_QUIT);
  EXPECT_EQ(got.back().wParam, 7u);
}

TEST_F(WindowTest, CaptionRoundTripsInTheCodePage) {
  HWND w = Create();
  const char* text = "Kelvo \xed\xe0 \xea\xee\xed\xea\xf3\xf0\xf1";  // "на конкурс" in 1251
  ASSERT_TRUE(SetWindowTextA(w, text));
  char back[64];
  // The length leaves out the terminating zero: 16 characters here, one byte each in the code
  // page.
  EXPECT_EQ(GetWindowTextA(w, back, sizeof back), static_cast<int>(std::strlen(text)));
  EXPECT_STREQ(back, text);
  SDL_Window* sdl = SDL_GetWindowFromID(platform::SdlWindowId(w));
  // SDL keeps titles in UTF-8, so the nine Cyrillic letters must have been converted to two bytes
  // each.
  EXPECT_STREQ(SDL_GetWindowTitle(sdl), "Kelvo на конкурс");
}

TEST_F(WindowTest, ClassCannotBeRegisteredTwiceOrUnregisteredWhileInUse) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = RecordingProc;
  wc.lpszClassName = "TestClass";
  // SetUp has already registered this name, so this is the second attempt.
  EXPECT_EQ(RegisterClassA(&wc), 0);
  HWND w = Create();
  EXPECT_FALSE(UnregisterClassA("TestClass", nullptr));
  DestroyWindow(w);
  EXPECT_TRUE(UnregisterClassA("TestClass", nullptr));
  EXPECT_FALSE(UnregisterClassA("TestClass", nullptr));
}

TEST_F(WindowTest, ScreenMetricsComeFromTheDisplay) {
  EXPECT_GT(GetSystemMetrics(SM_CXSCREEN), 0);
  EXPECT_GT(GetSystemMetrics(SM_CYSCREEN), 0);
}

// The games' loops look without waiting; the queue makes a look wait only when the
// program did nothing since its last empty look. The manual clock is moved by each wait.
TEST_F(WindowTest, AnIdleLookWaitsUntilAMillisecondBeforeTheNextTimer) {
  HWND w = Create();
  clock.idleAdvances = true;
  SetTimer(w, 1, 50, nullptr);
  MSG msg;
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_TRUE(clock.idleWaits.empty()) << "the first empty look answers at once";
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  // The timer set at tick 0 is due at 50, and the wait stops one millisecond short: 50 - 0 - 1 =
  // 49.
  EXPECT_EQ(clock.idleWaits, std::vector<std::uint32_t>{49});
  EXPECT_EQ(clock.ticks, 49u) << "the wait ran past the timer's deadline";
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(clock.idleWaits.size(), 1u) << "the last millisecond is looked at, not waited";
  clock.AdvanceMs(1);
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_TIMER);
  EXPECT_EQ(clock.ticks, 50u);

  // A look that waits and finds the timer due hands it out from the same look.
  clock.AdvanceMs(30);
  // Taking WM_TIMER counted as work, so this empty look is again the first one and answers at
  // once.
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));  // after a message: no wait
  clock.idleWaits.clear();
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  // The tick count is 80 and the timer is next due at 100, so the wait is 100 - 80 - 1 = 19.
  EXPECT_EQ(clock.idleWaits, std::vector<std::uint32_t>{19});

  // Without a timer a wait lasts at most 100 ms; a look with a filter or without
  // PM_REMOVE never waits.
  KillTimer(w, 1);
  clock.idleWaits.clear();
  // The look before this one was empty too, so this one may wait straight away.
  PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
  EXPECT_EQ(clock.idleWaits, std::vector<std::uint32_t>{100});
  PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
  PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
  PeekMessageA(&msg, w, 0, 0, PM_REMOVE);
  PeekMessageA(&msg, w, 0, 0, PM_REMOVE);
  PeekMessageA(&msg, nullptr, WM_KEYDOWN, WM_KEYUP, PM_REMOVE);
  PeekMessageA(&msg, nullptr, WM_KEYDOWN, WM_KEYUP, PM_REMOVE);
  EXPECT_EQ(clock.idleWaits.size(), 1u);
}

TEST_F(WindowTest, ALoopThatDrawsOrTakesMessagesBetweenLooksNeverWaits) {
  testing_support::GlTestWindow gl(32, 32);
  ASSERT_TRUE(gl.ok());
  clock.idleAdvances = true;
  SetTimer(gl.window(), 1, 1000, nullptr);
  MSG msg;
  for (int i = 0; i < 100; ++i) {
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    // Showing a frame counts as work, so the next empty look is treated as a first one.
    SwapBuffers(gl.dc());
  }
  for (int i = 0; i < 100; ++i) {
    // A message taken from the queue has the same effect as a frame: the empty look after it does
    // not wait.
    PostMessageA(gl.window(), WM_USER, 0, 0);
    EXPECT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  }
  EXPECT_TRUE(clock.idleWaits.empty());
  EXPECT_EQ(clock.ticks, 0u);
}

// A manual clock that really waits, while another thread gives the window system an
// event: the event must end the wait, so the clock does not move.
struct EventDuringWait : platform::ManualClock {
  SDL_Event event{};
  bool armed = false;
  // Runs the real wait and moves the clock only if it ended without an event. An unchanged tick
  // count therefore proves that the event cut the wait short.
  void Idle(std::uint32_t ms, bool (*wait)(std::uint32_t)) override {
    idleWaits.push_back(ms);
    std::thread pusher;
    if (armed) pusher = std::thread([this] { SDL_PushEvent(&event); });
    // One arming serves one wait; later waits get no event unless the test arms the clock again.
    armed = false;
    bool came = wait(ms);
    // The thread reads the member `event`, and destroying a joinable std::thread ends the program,
    // so it is joined before returning.
    if (pusher.joinable()) pusher.join();
    if (!came) AdvanceMs(ms);
  }
};

TEST_F(WindowTest, AKeyOrWindowEventEndsAWaitAtOnce) {
  HWND w = Create();
  EventDuringWait waiting;
  platform::SetTimeSource(&waiting);
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.windowID = platform::SdlWindowId(w);
  key.key.state = SDL_PRESSED;
  key.key.keysym.sym = SDLK_SPACE;
  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  focus.window.windowID = platform::SdlWindowId(w);
  focus.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
  struct Case {
    SDL_Event event;
    UINT message;
    WPARAM wParam;
  };
  for (const Case& c : {Case{key, WM_KEYDOWN, VK_SPACE}, Case{focus, WM_ACTIVATEAPP, TRUE}}) {
    SCOPED_TRACE(c.message);
    Drain();
    // Taking a posted message and then making one empty look brings the idle rule to a known
    // point: the next look is the one that waits.
    PostMessageA(w, WM_USER, 0, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    waiting.event = c.event;
    waiting.armed = true;
    waiting.idleWaits.clear();
    const std::uint32_t before = waiting.ticks;
    // The look that waited must itself return the message, without another call.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(waiting.idleWaits, std::vector<std::uint32_t>{100}) << "no wait was made";
    EXPECT_EQ(msg.message, c.message);
    EXPECT_EQ(msg.wParam, c.wParam);
    EXPECT_EQ(waiting.ticks, before) << "the wait ran its whole length despite the event";
  }
}

// The meaning of data1 and data2 depends on the event: for a size change they are the new width
// and height.
void PushWindowEvent(HWND window, Uint8 event, int data1 = 0, int data2 = 0) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = platform::SdlWindowId(window);
  e.window.event = event;
  e.window.data1 = data1;
  e.window.data2 = data2;
  SDL_PushEvent(&e);
}

// The window system tells of the maximised state before the new size comes.
TEST_F(WindowTest, MaximisingSendsTheNewSizeOnce) {
  HWND w = Create();
  Drain();
  // This event carries no size, so it must not cause a WM_SIZE by itself; its state goes out with
  // the size that follows. Four events thus give two messages.
  PushWindowEvent(w, SDL_WINDOWEVENT_MAXIMIZED);
  PushWindowEvent(w, SDL_WINDOWEVENT_SIZE_CHANGED, 1016, 740);
  PushWindowEvent(w, SDL_WINDOWEVENT_RESTORED);
  PushWindowEvent(w, SDL_WINDOWEVENT_SIZE_CHANGED, 792, 572);
  std::vector<std::pair<WPARAM, LPARAM>> sizes;
  for (const MSG& m : Drain()) {
    if (m.message == WM_SIZE) sizes.emplace_back(m.wParam, m.lParam);
  }
  const std::vector<std::pair<WPARAM, LPARAM>> expected = {
      {SIZE_MAXIMIZED, MAKELPARAM(1016, 740)}, {SIZE_RESTORED, MAKELPARAM(792, 572)}};
  EXPECT_EQ(sizes, expected);
  RECT r{};
  GetClientRect(w, &r);
  EXPECT_EQ(r.right, 792);
}

// A key still down when the window loses focus is released first (WM_KEYUP before
// WM_ACTIVATEAPP 0), so no game keeps it held while another window has the keyboard.
TEST_F(WindowTest, AKeyHeldAtFocusLossIsReleasedBeforeTheDeactivation) {
  HWND w = Create();
  ShowWindow(w, SW_SHOW);
  Display* x = XOpenDisplay(nullptr);
  ASSERT_NE(x, nullptr);
  std::vector<MSG> got;
  // Looks until a message like `want` has come, a few seconds at most.
  auto until = [&](UINT message, WPARAM wParam) {
    for (int i = 0; i < 500; ++i) {
      for (const MSG& m : Drain()) {
        got.push_back(m);
        if (m.message == message && m.wParam == wParam) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  };
  SetFocus(w);
  ASSERT_TRUE(until(WM_ACTIVATEAPP, TRUE));
  const KeyCode up = XKeysymToKeycode(x, XK_Up);
  XTestFakeKeyEvent(x, up, True, CurrentTime);
  // Xlib buffers requests, so without the flush the key press might not reach the server while the
  // loop waits for it.
  XFlush(x);
  ASSERT_TRUE(until(WM_KEYDOWN, VK_UP));
  got.clear();
  // Takes the focus from the window while the key is still down.
  XSetInputFocus(x, PointerRoot, RevertToPointerRoot, CurrentTime);
  XFlush(x);
  // Checked only after the key is released and the display closed; a failed assertion here would
  // leave the key held down in the X server for later tests.
  const bool deactivated = until(WM_ACTIVATEAPP, FALSE);
  XTestFakeKeyEvent(x, up, False, CurrentTime);
  XCloseDisplay(x);
  ASSERT_TRUE(deactivated);
  std::vector<std::pair<UINT, WPARAM>> order;
  for (const MSG& m : got) {
    if (m.message != WM_KEYDOWN) order.emplace_back(m.message, m.wParam);  // repeats
  }
  const std::vector<std::pair<UINT, WPARAM>> expected = {{WM_KEYUP, VK_UP},
                                                         {WM_ACTIVATEAPP, FALSE}};
  EXPECT_EQ(order, expected);
}

}  // namespace
