// key_latency_bench.cpp -- how long a key pressed at the X server takes to come out of
// PeekMessageA: for a loop that looks back to back without waiting (the games' loops as
// they were served before the idle wait; a manual clock turns the wait off) and for one
// the queue lets wait between looks. Run it under tests/with-xvfb.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/clock.h"
#include "platform/window.h"

namespace {

using Steady = std::chrono::steady_clock;

LRESULT Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

// Looks until a message `message` comes.
void LookFor(UINT message) {
  MSG msg;
  for (;;) {
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) && msg.message == message) return;
  }
}

HWND Window() {
  static HWND window = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "KeyLatency";
    RegisterClassA(&wc);
    HWND w = CreateWindowExA(0, "KeyLatency", "keys", WS_OVERLAPPEDWINDOW, 0, 0, 320, 240,
                             nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ShowWindow(w, SW_SHOW);
    SetFocus(w);
    LookFor(WM_ACTIVATEAPP);
    return w;
  }();
  return window;
}

void BM_KeyToPeek(benchmark::State& state) {
  const bool mayWait = state.range(0) != 0;
  if (!Window()) {
    state.SkipWithError("no window (run under tests/with-xvfb)");
    return;
  }
  platform::ManualClock neverWaits;
  if (!mayWait) platform::SetTimeSource(&neverWaits);
  Display* x = XOpenDisplay(nullptr);
  const KeyCode key = XKeysymToKeycode(x, XK_a);
  for (auto _ : state) {
    std::atomic<Steady::time_point> pressed{};
    // The key goes down while the loop is well into its looks (or its wait).
    std::thread presser([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      pressed = Steady::now();
      XTestFakeKeyEvent(x, key, True, CurrentTime);
      XFlush(x);
    });
    LookFor(WM_KEYDOWN);
    const auto arrived = Steady::now();
    presser.join();
    state.SetIterationTime(std::chrono::duration<double>(arrived - pressed.load()).count());
    XTestFakeKeyEvent(x, key, False, CurrentTime);
    XFlush(x);
    LookFor(WM_KEYUP);
  }
  XCloseDisplay(x);
  platform::SetTimeSource(nullptr);
}
BENCHMARK(BM_KeyToPeek)->ArgName("may_wait")->Arg(0)->Arg(1)->UseManualTime()
    ->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
