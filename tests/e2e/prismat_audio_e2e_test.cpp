// prismat_audio_e2e_test.cpp -- what prismat sends to the sound card is its theme, exactly,
// also while every core is busy.
//   E2E_LATE_AUDIO_SECONDS (default 8) sets how long the music plays under load.
#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "x11_session.h"

namespace {

using e2e::GameProcess;
using e2e::X11Session;
using std::chrono::milliseconds;

constexpr std::size_t kSecondBytes = 44100 * 4;
constexpr std::size_t kBlockBytes = 884 * 4;  // one block of the player's ring
constexpr std::size_t kRingBlocks = 100;

std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The PCM bytes of a canonical 44-byte-header WAV file as xm2wav writes it.
std::vector<std::uint8_t> WavData(const std::vector<std::uint8_t>& wav) {
  if (wav.size() < 44) return {};
  return {wav.begin() + 44, wav.end()};
}

// A busy loop on every core this process may run on, for as long as it lives.
class BusyCores {
 public:
  BusyCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    const int cores = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    for (int i = 0; i < cores; ++i) {
      threads_.emplace_back([this] {
        volatile std::uint64_t spin = 0;
        while (!stop_.load(std::memory_order_relaxed)) spin = spin + 1;
      });
    }
  }
  ~BusyCores() {
    stop_ = true;
    for (auto& t : threads_) t.join();
  }
  std::size_t count() const { return threads_.size(); }

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

// Plays prismat's title music through SDL's disk driver for `seconds` and compares every
// byte that reached the device with xm2wav's render of the theme.
void DeviceEqualsRender(double seconds, const std::string& tag, bool busy) {
  X11Session x;
  ASSERT_TRUE(x.ok());
  const std::string dir = std::string(E2E_SHOT_DIR);
  const std::string written = dir + "/prismat-audio-" + tag + ".raw";
  const std::string rendered = dir + "/theme-render-" + tag + ".wav";
  std::remove(written.c_str());

  {
    std::optional<BusyCores> load;
    if (busy) load.emplace();
    GameProcess game(PRISMAT_BINARY, {},
                     {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", written}});
    auto w = x.FindWindow("OpenGL", milliseconds(60000));
    ASSERT_TRUE(w) << game.Stderr();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    x.Focus(*w);
    x.Tap("Escape");
    auto code = game.WaitExit(milliseconds(30000));
    ASSERT_TRUE(code);
    ASSERT_EQ(*code, 0) << game.Stderr();
    if (load) std::printf("%zu busy loops while the music played\n", load->count());
  }
  std::vector<std::uint8_t> device = ReadFile(written);
  ASSERT_GT(device.size(), kSecondBytes * 3) << "less than three seconds reached the device";

  const int renderSeconds = static_cast<int>(device.size() / kSecondBytes) + 10;
  GameProcess render(XM2WAV_BINARY, {"--seconds", std::to_string(renderSeconds), THEME_XM, rendered});
  auto code = render.WaitExit(milliseconds(600000));
  ASSERT_TRUE(code);
  ASSERT_EQ(*code, 0) << render.Stderr();
  std::vector<std::uint8_t> theme = WavData(ReadFile(rendered));
  ASSERT_GT(theme.size(), device.size());

  // The device plays silence until the ring is submitted; from then on every byte must
  // be the theme's. Find where the music starts: the first frame of the theme that is
  // not silent, at the same distance from the start in both.
  std::size_t firstSound = 0;
  while (firstSound + 4 <= theme.size() && theme[firstSound] == 0 && theme[firstSound + 1] == 0 &&
         theme[firstSound + 2] == 0 && theme[firstSound + 3] == 0) {
    firstSound += 4;
  }
  std::size_t deviceSound = 0;
  while (deviceSound < device.size() && device[deviceSound] == 0) ++deviceSound;
  deviceSound &= ~std::size_t{3};
  ASSERT_GE(deviceSound, firstSound) << "sound before the theme's first sound";
  std::size_t lead = deviceSound - firstSound;  // leading silence of the device
  std::size_t span = device.size() - lead;
  ASSERT_GT(span, kSecondBytes * 3);
  std::size_t mismatch = 0;
  while (mismatch < span && device[lead + mismatch] == theme[mismatch]) ++mismatch;
  if (mismatch < span) {
    // A block the thread did not re-render in time still holds the music of one ring
    // earlier: say so, that is the late block.
    const std::size_t block = mismatch / kBlockBytes;
    const std::size_t at = block * kBlockBytes;
    const bool stale = block >= kRingBlocks && at + kBlockBytes <= span &&
                       std::equal(device.begin() + static_cast<long>(lead + at),
                                  device.begin() + static_cast<long>(lead + at + kBlockBytes),
                                  theme.begin() + static_cast<long>(at - kRingBlocks * kBlockBytes));
    ADD_FAILURE() << "the device's bytes part from the render " << mismatch
                  << " bytes into the music, in block " << block << " (ring slot "
                  << block % kRingBlocks << ")"
                  << (stale ? ": it holds the block of one ring earlier, rendered late" : "");
  }
  std::printf("device: %zu bytes of leading silence, then %zu bytes (%.1f s, %zu blocks) equal "
              "to the render\n",
              lead, mismatch, static_cast<double>(mismatch) / kSecondBytes, mismatch / kBlockBytes);
}

TEST(PrismatAudio, TheSoundCardGetsExactlyTheRenderedTheme) {
  // Past one whole ring (two seconds), so re-rendered blocks are heard too.
  DeviceEqualsRender(3.5, "idle", false);
}

TEST(PrismatAudio, EveryCoreBusyNoBlockIsLateOrTwice) {
  const char* env = std::getenv("E2E_LATE_AUDIO_SECONDS");
  const double seconds = env != nullptr && *env != '\0' ? std::strtod(env, nullptr) : 8.0;
  DeviceEqualsRender(seconds, "busy", true);
}

}  // namespace
