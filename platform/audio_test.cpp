// audio_test.cpp -- the wave-out device on SDL's dummy and disk drivers, and resources
#include "platform/audio.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/faults.h"
#include "platform/resources.h"

namespace {

// Drives the wave-out calls and the resource lookup through their public functions, checking
// return codes, header flags and byte counts. The fixture selects SDL's dummy driver before a
// device is opened and closes whatever a test leaves in out_. The disk test opens a device of its
// own and compares the file the driver wrote with the ring it was given. Playback goes open,
// prepare, write, then polling of the position; reset, unprepare and close take it down. The rings
// are local vectors, so the device must give them back, by reset or by running out of loops,
// before they go out of scope.
WAVEFORMATEX CdFormat() { return WAVEFORMATEX{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0}; }

DWORD Position(HWAVEOUT out) {
  MMTIME t{};
  t.wType = TIME_MS;  // the device answers in bytes whatever is asked
  EXPECT_EQ(waveOutGetPosition(out, &t, sizeof t), MMSYSERR_NOERROR);
  EXPECT_EQ(t.wType, TIME_BYTES);
  return t.u.cb;
}

// Waits until the device has played at least `bytes`, or gives up after two seconds.
DWORD WaitForPosition(HWAVEOUT out, DWORD bytes) {
  // The deadline is on the steady clock, so a change of the wall clock cannot stretch or cut it.
  // On a timeout the short count is returned and the caller's own expectation reports it.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  DWORD p = Position(out);
  while (p < bytes && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    p = Position(out);
  }
  return p;
}

class WaveOut : public ::testing::Test {
 protected:
  void SetUp() override {
    // SDL takes its driver from the environment when audio starts, so this comes before the open.
    // The final 1 overwrites the name another test has set, such as the missing driver below.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    platform::ClearFaults();
  }
  void TearDown() override {
    platform::ClearFaults();
    // Reset goes first because close answers WAVERR_STILLPLAYING while a buffer is queued. A test
    // that closes the device itself sets out_ to null to keep this from closing it twice.
    if (out_ != nullptr) {
      waveOutReset(out_);
      waveOutClose(out_);
    }
  }
  void Open() {
    WAVEFORMATEX f = CdFormat();
    ASSERT_EQ(waveOutOpen(&out_, WAVE_MAPPER, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    ASSERT_NE(out_, nullptr);
  }
  HWAVEOUT out_ = nullptr;
};

TEST_F(WaveOut, OpenRefusesAnythingButCdStereo) {
  struct Case {
    const char* what;
    WAVEFORMATEX format;
    UINT device;
    DWORD flags;
    MMRESULT expected;
  };
  // The first four formats are consistent in themselves, so the refusal must come from the
  // property named: mono has 44100 * 2 = 88200 bytes per second. Only "inconsistent rate" breaks
  // the arithmetic, with 100 in place of 44100 * 4 = 176400.
  const Case cases[] = {
      {"mono", {WAVE_FORMAT_PCM, 1, 44100, 88200, 2, 16, 0}, WAVE_MAPPER, 0, WAVERR_BADFORMAT},
      {"22050 Hz", {WAVE_FORMAT_PCM, 2, 22050, 88200, 4, 16, 0}, WAVE_MAPPER, 0,
       WAVERR_BADFORMAT},
      {"8-bit", {WAVE_FORMAT_PCM, 2, 44100, 88200, 2, 8, 0}, WAVE_MAPPER, 0, WAVERR_BADFORMAT},
      {"not PCM", {3, 2, 44100, 176400, 4, 16, 0}, WAVE_MAPPER, 0, WAVERR_BADFORMAT},
      {"inconsistent rate", {WAVE_FORMAT_PCM, 2, 44100, 100, 4, 16, 0}, WAVE_MAPPER, 0,
       WAVERR_BADFORMAT},
      {"second device", CdFormat(), 7, 0, MMSYSERR_BADDEVICEID},
      {"callback asked for", CdFormat(), WAVE_MAPPER, 0x00030000, MMSYSERR_INVALFLAG},
  };
  for (const Case& c : cases) {
    // Starts non-null so that the check below proves a failed open writes null. The value is never
    // dereferenced.
    HWAVEOUT out = reinterpret_cast<HWAVEOUT>(1);
    EXPECT_EQ(waveOutOpen(&out, c.device, &c.format, 0, 0, c.flags), c.expected) << c.what;
    EXPECT_EQ(out, nullptr) << c.what;
  }
}

TEST_F(WaveOut, FaultSwitchMakesOpenFail) {
  platform::SetFault(platform::Fault::AudioOpen);
  WAVEFORMATEX f = CdFormat();
  EXPECT_NE(waveOutOpen(&out_, WAVE_MAPPER, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  EXPECT_EQ(out_, nullptr);
  platform::SetFault(platform::Fault::AudioOpen, false);
  // Opening succeeds once the switch is off, so the earlier failure came from the fault and left
  // nothing behind.
  Open();
}

TEST_F(WaveOut, NoDriverMeansNoDevice) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  WAVEFORMATEX f = CdFormat();
  EXPECT_EQ(waveOutOpen(&out_, WAVE_MAPPER, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NODRIVER);
  EXPECT_EQ(out_, nullptr);
}

TEST_F(WaveOut, LoopingBufferPlaysUntilReset) {
  Open();
  EXPECT_EQ(Position(out_), 0u) << "nothing counts before a buffer is written";
  std::vector<char> ring(4096);
  WAVEHDR h{};
  h.lpData = ring.data();
  h.dwBufferLength = static_cast<DWORD>(ring.size());
  // Both flags on one header make it the start and the end of the loop.
  h.dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
  h.dwLoops = 0xFFFFFFFF;
  // The refused write must not queue the header, or the prepare and write that follow would fail.
  EXPECT_EQ(waveOutWrite(out_, &h, sizeof h), WAVERR_UNPREPARED);
  ASSERT_EQ(waveOutPrepareHeader(out_, &h, sizeof h), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutWrite(out_, &h, sizeof h), MMSYSERR_NOERROR);

  // Several times round the buffer: the count goes on past its length.
  DWORD p = WaitForPosition(out_, 3 * 4096);
  EXPECT_GE(p, 3u * 4096) << "the device did not keep playing the loop";
  EXPECT_EQ(p % 4, 0u) << "the count must stay on whole frames";
  EXPECT_EQ(h.dwFlags & WHDR_DONE, 0u);
  // The endless loop still holds the buffer, so all three calls are refused, and playback must
  // survive them for the reset to end it.
  EXPECT_EQ(waveOutWrite(out_, &h, sizeof h), WAVERR_STILLPLAYING);
  EXPECT_EQ(waveOutUnprepareHeader(out_, &h, sizeof h), WAVERR_STILLPLAYING);
  EXPECT_EQ(waveOutClose(out_), WAVERR_STILLPLAYING);

  ASSERT_EQ(waveOutReset(out_), MMSYSERR_NOERROR);
  EXPECT_NE(h.dwFlags & WHDR_DONE, 0u);
  EXPECT_EQ(Position(out_), 0u);
  // 30 ms spans at least two device periods of about 12 ms, enough for a count that still runs to
  // show.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(Position(out_), 0u) << "a reset device must stop counting";
  EXPECT_EQ(waveOutUnprepareHeader(out_, &h, sizeof h), MMSYSERR_NOERROR);
  EXPECT_EQ(h.dwFlags & WHDR_PREPARED, 0u);
  EXPECT_EQ(waveOutClose(out_), MMSYSERR_NOERROR);
  out_ = nullptr;
}

TEST_F(WaveOut, LoopCountRunsOutAndGivesTheBufferBack) {
  Open();
  std::vector<char> ring(2048);
  WAVEHDR h{};
  h.lpData = ring.data();
  h.dwBufferLength = static_cast<DWORD>(ring.size());
  h.dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
  h.dwLoops = 3;
  ASSERT_EQ(waveOutPrepareHeader(out_, &h, sizeof h), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutWrite(out_, &h, sizeof h), MMSYSERR_NOERROR);
  // 3 * 2048 = 6144 bytes last about 35 ms at 176400 bytes per second. The extra 40 ms lets the
  // device run on into silence, so a count that included it would exceed 6144.
  WaitForPosition(out_, 3 * 2048);
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  EXPECT_EQ(Position(out_), 3u * 2048) << "three loops, then silence that is not counted";
  EXPECT_NE(h.dwFlags & WHDR_DONE, 0u);
  // No reset is needed here: the last loop has already taken the buffer out of the queue.
  EXPECT_EQ(waveOutUnprepareHeader(out_, &h, sizeof h), MMSYSERR_NOERROR);
}

TEST_F(WaveOut, EmptyBufferIsRefused) {
  Open();
  char byte = 0;
  WAVEHDR h{};
  h.lpData = &byte;
  EXPECT_EQ(waveOutPrepareHeader(out_, &h, sizeof h), MMSYSERR_INVALPARAM);
  h.lpData = nullptr;
  h.dwBufferLength = 4;
  EXPECT_EQ(waveOutPrepareHeader(out_, &h, sizeof h), MMSYSERR_INVALPARAM);
  // The header is still bad from the case above, so MMSYSERR_INVALHANDLE shows that the device is
  // checked before the header.
  EXPECT_EQ(waveOutPrepareHeader(nullptr, &h, sizeof h), MMSYSERR_INVALHANDLE);
}

// The disk driver writes exactly what the callback hands it: silence until the buffer
// is written, then the buffer's bytes round and round.
TEST(WaveOutDisk, DeviceWritesTheLoopingBuffer) {
  // The process id keeps test processes running side by side from writing the same file.
  std::string file = ::testing::TempDir() + "waveout_disk_" + std::to_string(getpid()) + ".raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  platform::ClearFaults();

  // A buffer that is not a multiple of the device's period, with no zero bytes.
  std::vector<char> ring(3000 * 4);
  // Values run from 1 to 251, so the first non-zero byte in the file marks the start of the
  // buffer. The last of the 12000 bytes is 203 and the next round starts at 1 again, which makes a
  // misplaced wrap visible.
  for (std::size_t i = 0; i < ring.size(); ++i) ring[i] = static_cast<char>(1 + i % 251);
  HWAVEOUT out = nullptr;
  WAVEFORMATEX f = CdFormat();
  ASSERT_EQ(waveOutOpen(&out, WAVE_MAPPER, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  WAVEHDR h{};
  h.lpData = ring.data();
  h.dwBufferLength = static_cast<DWORD>(ring.size());
  h.dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
  h.dwLoops = 0xFFFFFFFF;
  waveOutPrepareHeader(out, &h, sizeof h);
  waveOutWrite(out, &h, sizeof h);
  // Read before the reset, which returns the position to 0.
  DWORD played = WaitForPosition(out, 3 * h.dwBufferLength);
  waveOutReset(out);
  waveOutUnprepareHeader(out, &h, sizeof h);
  waveOutClose(out);
  unsetenv("SDL_DISKAUDIOFILE");

  std::ifstream in(file, std::ios::binary);
  std::vector<char> written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(file.c_str());
  std::size_t start = 0;
  while (start < written.size() && written[start] == 0) ++start;
  // The device may play on between the reading and the reset, so the file can hold more than was
  // counted; only the counted bytes are compared.
  ASSERT_GE(written.size(), start + played) << "the file holds less than was counted";
  EXPECT_EQ(start % 4, 0u);
  for (std::size_t i = 0; i < played; ++i) {
    // The index wraps with the loop: stream byte 12000 must equal ring[0].
    ASSERT_EQ(written[start + i], ring[i % ring.size()]) << "byte " << i << " of the stream";
  }
}

TEST(Resources, FoundByNameAndTypeOnly) {
  static const unsigned char bytes[] = {'X', 'M', 0, 7};
  platform::RegisterResource("SONG", "ZZZ", bytes, sizeof bytes);
  HRSRC r = FindResourceA(nullptr, "SONG", "ZZZ");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(SizeofResource(nullptr, r), sizeof bytes);
  // The same address must come back, not a copy, so the registered bytes have to outlive the
  // registration.
  EXPECT_EQ(LockResource(LoadResource(nullptr, r)), bytes);

  struct Miss {
    const char* name;
    const char* type;
  };
  // Near misses: a shortened type, another case, an unregistered name, and null for either
  // argument.
  for (Miss m : {Miss{"SONG", "ZZ"}, Miss{"song", "ZZZ"}, Miss{"TITLE", "ZZZ"},
                 Miss{nullptr, "ZZZ"}, Miss{"SONG", nullptr}}) {
    EXPECT_EQ(FindResourceA(nullptr, m.name, m.type), nullptr)
        << (m.name ? m.name : "(null)") << "/" << (m.type ? m.type : "(null)");
  }
  // A failed lookup can be passed straight on: the null handle gives null data and size 0.
  EXPECT_EQ(LoadResource(nullptr, nullptr), nullptr);
  EXPECT_EQ(SizeofResource(nullptr, nullptr), 0u);

  platform::UnregisterResource("SONG", "ZZZ");
  EXPECT_EQ(FindResourceA(nullptr, "SONG", "ZZZ"), nullptr);
}

TEST(Resources, EmbeddedByTheBuild) {
  std::ifstream in(EMBED_PROBE_FILE, std::ios::binary);
  std::vector<unsigned char> expected((std::istreambuf_iterator<char>(in)),
                                      std::istreambuf_iterator<char>());
  // An unreadable probe file also yields an empty vector, so this stops the test before it
  // compares against nothing.
  ASSERT_FALSE(expected.empty());
  HRSRC r = FindResourceA(nullptr, "PROBE", "TEST");
  ASSERT_NE(r, nullptr) << "the generated registration did not run before main";
  ASSERT_EQ(SizeofResource(nullptr, r), expected.size());
  auto* data = static_cast<const unsigned char*>(LockResource(LoadResource(nullptr, r)));
  EXPECT_EQ(std::vector<unsigned char>(data, data + expected.size()), expected);

  HRSRC empty = FindResourceA(nullptr, "EMPTY", "TEST");
  // An empty resource is still found. Its non-null handle tells it from a missing one, as both
  // report size 0.
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(SizeofResource(nullptr, empty), 0u);
}

}  // namespace
