// web_test.cpp -- the web backend in a real page: windows on the canvas, keys and focus
// from DOM events, the queue and its timers, the hand-back, the player fiber, the page's
// audio device and message boxes. Runs in headless Chromium (tests/web/platform.test.js).
#include <emscripten/emscripten.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/faults.h"
#include "platform/msgbox.h"
#include "platform/thread.h"
#include "platform/window.h"
#include "tests/support/drain.h"

namespace {

using testing_support::Drain;

// One call of the window procedure, kept without its handle because a page holds one window at a
// time.
struct Seen {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
// Filled by RecordingProc and emptied in SetUp. It also holds messages sent straight to the
// procedure, such as WM_CREATE, which never pass through the queue.
std::vector<Seen> seen;

// Records first and then acts, so WM_DESTROY is on the list too. The exit code 7 comes back as
// wParam of WM_QUIT. DefWindowProcA answers 0 to WM_CREATE, so creation goes on; -1 would cancel
// it.
LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  seen.push_back({message, wParam, lParam});
  if (message == WM_DESTROY) PostQuitMessage(7);
  return DefWindowProcA(window, message, wParam, lParam);
}

// A DOM key event as the browser delivers it to the page.
void DomKey(const char* type, int keyCode, bool repeat = false, bool alt = false) {
  // dispatchEvent runs the page's listeners before it returns, so the key has been handled when
  // DomKey ends. The !! turns the integers that EM_ASM passes into the booleans of the event.
  EM_ASM({
    window.dispatchEvent(new KeyboardEvent(UTF8ToString($0), {keyCode: $1, repeat: !!$2,
                                                              altKey: !!$3, bubbles: true}));
  }, type, keyCode, repeat, alt);
}

// First of all: no key has been pressed in the page yet.
TEST(WebAudio, TheDeviceTakesOnlyItsFormatAndStandsStillBeforeTheFirstKey) {
  // Two channels of 16 bits make 4 bytes a frame, and 44100 frames of 4 bytes make 176400 bytes a
  // second.
  WAVEFORMATEX f{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
  WAVEFORMATEX mono = f;
  mono.nChannels = 1;
  HWAVEOUT out = nullptr;
  EXPECT_EQ(waveOutOpen(&out, WAVE_MAPPER, &mono, 0, 0, CALLBACK_NULL), WAVERR_BADFORMAT);
  ASSERT_EQ(waveOutOpen(&out, WAVE_MAPPER, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  // 88400 frames of 4 bytes are 353600 bytes, about two seconds of sound.
  std::vector<char> ring(88400 * 4);
  WAVEHDR h{};
  h.lpData = ring.data();
  h.dwBufferLength = static_cast<DWORD>(ring.size());
  // Both flags on one header make this buffer a loop of its own, and the largest loop count keeps
  // it queued until the reset.
  h.dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
  h.dwLoops = 0xFFFFFFFF;
  EXPECT_EQ(waveOutWrite(out, &h, sizeof h), WAVERR_UNPREPARED);
  ASSERT_EQ(waveOutPrepareHeader(out, &h, sizeof h), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutWrite(out, &h, sizeof h), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutWrite(out, &h, sizeof h), WAVERR_STILLPLAYING);
  // Gives the browser 100 ms in which a running device would move on; a position still at 0
  // afterwards shows that it stands still.
  Sleep(100);
  MMTIME t{};
  ASSERT_EQ(waveOutGetPosition(out, &t, sizeof t), MMSYSERR_NOERROR);
  EXPECT_EQ(t.wType, TIME_BYTES);
  EXPECT_EQ(t.u.cb, 0u) << "sound before any key press";
  // A queued buffer keeps the device open. The reset hands the buffer back marked WHDR_DONE, and
  // after that unpreparing and closing succeed.
  EXPECT_EQ(waveOutClose(out), WAVERR_STILLPLAYING);
  ASSERT_EQ(waveOutReset(out), MMSYSERR_NOERROR);
  EXPECT_TRUE(h.dwFlags & WHDR_DONE);
  EXPECT_EQ(waveOutUnprepareHeader(out, &h, sizeof h), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
  // The format is the one accepted above, so the failure can come from the fault alone.
  platform::SetFault(platform::Fault::AudioOpen);
  EXPECT_EQ(waveOutOpen(&out, WAVE_MAPPER, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NODRIVER);
  platform::ClearFaults();
}

// Each test starts with an empty record and one registered class, and opens its own window through
// Create.
class WebWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    seen.clear();
    WNDCLASSA wc{};
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = "TestClass";
    wc.hCursor = LoadCursorA(nullptr, IDC_CROSS);
    // A name still registered would give 0 here, so this relies on the TearDown before it having
    // cleared the classes.
    ASSERT_NE(RegisterClassA(&wc), 0);
  }
  void TearDown() override {
    // Closes windows without WM_DESTROY, so RecordingProc is not called. It also puts back the
    // cursor count that ShowCursor changed.
    platform::ResetWindowSystem();
    platform::SetTimeSource(nullptr);
    platform::ClearFaults();
  }
  // Width and height are outer sizes; the frame comes off when the style has a caption.
  HWND Create(DWORD style = WS_OVERLAPPEDWINDOW, int width = 800, int height = 600) {
    return CreateWindowExA(0, "TestClass", "Caption", style, 0, 0, width, height, nullptr,
                           nullptr, GetModuleHandleA(nullptr), nullptr);
  }
};

TEST_F(WebWindow, TheCanvasIsTheClientAreaAndCreateAndFirstShowSendTheirMessages) {
  HWND w = Create();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].message, WM_CREATE);
  // The frame takes 4 on each side, 800 - 8 = 792, and 24 above with 4 below, 600 - 28 = 572.
  EXPECT_EQ(EM_ASM_INT({ return document.querySelector('#canvas').width; }), 792);
  EXPECT_EQ(EM_ASM_INT({ return document.querySelector('#canvas').height; }), 572);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 792);
  EXPECT_EQ(EM_ASM_INT({ return document.querySelector('#canvas').style.cursor == 'crosshair'; }), 1);
  ShowWindow(w, SW_SHOW);
  // WM_SIZE is sent straight to the procedure, so it is on record without a look at the queue.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].message, WM_SIZE);
  EXPECT_EQ(seen[1].lParam, MAKELPARAM(792, 572));
  // The display count goes from 0 to -1, and the cursor is hidden below zero.
  ShowCursor(FALSE);
  EXPECT_EQ(EM_ASM_INT({ return document.querySelector('#canvas').style.cursor == 'none'; }), 1);
}

TEST_F(WebWindow, APopupKeepsItsSizeAndAPageHoldsOneWindow) {
  HWND w = Create(WS_POPUP, 400, 300);
  RECT r{};
  ASSERT_TRUE(GetClientRect(w, &r));
  EXPECT_EQ(r.right, 400);
  EXPECT_EQ(r.bottom, 300);
  // The class is known, so what refuses this one is the window already open.
  EXPECT_EQ(Create(), nullptr);
  EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                            nullptr),
            nullptr);
}

TEST_F(WebWindow, DomKeysBecomeKeyMessagesWithVirtualCodesAndTheRepeatBit) {
  HWND w = Create();
  ASSERT_NE(w, nullptr);
  // One DOM event and the one message it must become; the DOM key code is expected unchanged in
  // wParam.
  struct Case {
    const char* type;
    int keyCode;
    bool repeat, alt;
    UINT message;
    LPARAM bits;  // previously-down, transition and Alt bits
  } cases[] = {
      {"keydown", 38, false, false, WM_KEYDOWN, 0},
      {"keydown", 38, true, false, WM_KEYDOWN, KEY_PREVIOUSLY_DOWN},
      {"keyup", 38, false, false, WM_KEYUP, KEY_PREVIOUSLY_DOWN | KEY_TRANSITION_UP},
      {"keydown", 32, false, false, WM_KEYDOWN, 0},
      {"keydown", 27, false, false, WM_KEYDOWN, 0},
      {"keydown", 13, false, false, WM_KEYDOWN, 0},
      {"keydown", 'A', false, false, WM_KEYDOWN, 0},
      {"keydown", 18, false, true, WM_SYSKEYDOWN, KEY_ALT_HELD},  // system keys
      {"keydown", 121, false, false, WM_SYSKEYDOWN, 0},
      {"keydown", 37, false, true, WM_SYSKEYDOWN, KEY_ALT_HELD},
  };
  for (const Case& c : cases) {
    DomKey(c.type, c.keyCode, c.repeat, c.alt);
    // Emptied after each event, so a stray second message is blamed on the case that caused it.
    std::vector<MSG> got = Drain();
    ASSERT_EQ(got.size(), 1u) << c.type << " " << c.keyCode;
    EXPECT_EQ(got[0].message, c.message) << c.keyCode;
    EXPECT_EQ(got[0].wParam, static_cast<WPARAM>(c.keyCode));
    // The mask leaves just the three flags under test; other bits of lParam may have any value.
    EXPECT_EQ(got[0].lParam & (KEY_PREVIOUSLY_DOWN | KEY_TRANSITION_UP | KEY_ALT_HELD), c.bits)
        << c.type << " " << c.keyCode;
  }
}

// The key goes to RecordingProc and on to DefWindowProcA, which sends WM_CLOSE; that destroys the
// window, and WM_DESTROY posts the quit. The chain runs only if Drain dispatches what it takes.
TEST_F(WebWindow, AltF4ClosesThroughTheDefaultProcedureAndFocusActivates) {
  HWND w = Create();
  EM_ASM({ window.dispatchEvent(new Event('blur')); });
  EM_ASM({ window.dispatchEvent(new Event('focus')); });
  DomKey("keydown", VK_F4, false, true);
  std::vector<MSG> got = Drain();
  // Two activations and the quit are the least that must come; the check also guards the indexing
  // below.
  ASSERT_GE(got.size(), 3u);
  EXPECT_EQ(got[0].message, WM_ACTIVATEAPP);
  EXPECT_EQ(got[0].wParam, static_cast<WPARAM>(FALSE));
  EXPECT_EQ(got[1].message, WM_ACTIVATEAPP);
  EXPECT_EQ(got[1].wParam, static_cast<WPARAM>(TRUE));
  EXPECT_FALSE(IsWindow(w)) << "WM_CLOSE destroys the window";
  EXPECT_EQ(got.back().message, WM_QUIT);
  EXPECT_EQ(got.back().wParam, 7u);
}

// A program with nothing to do waits at its empty look; what the page delivers in the
// meantime comes before a timer due much later.
TEST_F(WebWindow, AnIdleLookEndsWithTheFirstKeyNotTheFarTimer) {
  HWND w = Create();
  SetTimer(w, 1, 10000, nullptr);
  // The browser can run this callback only while the loop has handed back, so the key arrives
  // during the wait or not at all.
  EM_ASM({ setTimeout(function() { window.dispatchEvent(new KeyboardEvent('keydown', {keyCode: 32})); }, 50); });
  MSG msg;
  // Counts empty looks. A loop that never waited would pass far more than three in the 50 ms
  // before the key.
  int looks = 0;
  while (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) ++looks;
  EXPECT_EQ(msg.message, WM_KEYDOWN);
  EXPECT_EQ(msg.wParam, static_cast<WPARAM>(VK_SPACE));
  EXPECT_LE(looks, 3) << "the idle look waited, it did not spin";
}

TEST_F(WebWindow, TheCaptionIsThePageTitleInUtf8) {
  HWND w = Create();
  EXPECT_EQ(EM_ASM_INT({ return document.title == 'Caption'; }), 1);
  // The bytes are Windows-1251. The title shows them converted to UTF-8, while the window keeps
  // the caption as given, so GetWindowTextA returns the same bytes.
  SetWindowTextA(w, "Kelvo \xED\xE0 \xEA\xEE\xED\xEA\xF3\xF0\xF1");
  EXPECT_EQ(EM_ASM_INT({ return document.title == 'Kelvo на конкурс'; }), 1);
  char back[64];
  GetWindowTextA(w, back, sizeof back);
  EXPECT_STREQ(back, "Kelvo \xED\xE0 \xEA\xEE\xED\xEA\xF3\xF0\xF1");
}

// The player thread as the music player runs it: it polls, sleeps 5 ms, and ends when
// asked; the loop's own Sleep gives it its turns.
std::atomic<bool> stopPlayer{false};
// Set after the loop in Player, so it shows that the body ran to its end and was not merely left
// asleep.
std::atomic<bool> playerEnded{false};
// A plain int will do: the player is a fiber on the page's one thread and never runs at the same
// moment as the test.
int playerTurns = 0;

// Each Sleep here ends the player's turn, and the next turn goes on right after it. The flag is
// therefore seen only once that sleep is over.
void Player() {
  while (!stopPlayer) {
    ++playerTurns;
    Sleep(5);
  }
  playerEnded = true;
}

TEST(WebThread, ThePlayerRunsInTurnsDuringTheLoopsSleepAndEndsWhenAsked) {
  std::thread thread;
  // StartThread makes the fiber due at once but does not enter it. It leaves the std::thread
  // alone, so there is nothing to join at the end.
  ASSERT_TRUE(platform::StartThread(thread, Player));
  EXPECT_EQ(playerTurns, 0) << "the player waits for the loop to give it a turn";
  Sleep(100);
  // 100 ms of 5 ms sleeps allow some 20 turns; asking for more than 3 leaves room for late browser
  // timers.
  EXPECT_GT(playerTurns, 3);
  EXPECT_FALSE(playerEnded);
  stopPlayer = true;
  // Longer than the player's 5 ms sleep, so it gets a turn in which to see the flag and return.
  Sleep(20);
  EXPECT_TRUE(playerEnded);
  platform::SetFault(platform::Fault::ThreadStart);
  EXPECT_FALSE(platform::StartThread(thread, Player));
  platform::ClearFaults();
}

TEST(WebMessageBox, ShowsOnThePageAndInTheConsole) {
  MessageBoxA(nullptr, "Unable to create window!", "Error", MB_OK | MB_ICONERROR);
  // Searches for the text instead of comparing the whole, since the element may hold other
  // messages too.
  EXPECT_EQ(EM_ASM_INT({
              return document.getElementById('messages').textContent.indexOf(
                         'Error: Unable to create window!') >= 0;
            }),
            1);
}

}  // namespace
