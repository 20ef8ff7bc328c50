// prismat_audio_e2e_test.cpp -- what prismat sends to the sound card is its theme, exactly
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <thread>

#include "x11_session.h"

namespace {

using e2e::GameProcess;
using e2e::X11Session;
using std::chrono::milliseconds;

std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The PCM bytes of a canonical 44-byte-header WAV file as xm2wav writes it.
std::vector<std::uint8_t> WavData(const std::vector<std::uint8_t>& wav) {
  if (wav.size() < 44) return {};
  return {wav.begin() + 44, wav.end()};
}

TEST(PrismatAudio, TheSoundCardGetsExactlyTheRenderedTheme) {
  X11Session x;
  ASSERT_TRUE(x.ok());
  const std::string dir = std::string(E2E_SHOT_DIR);
  const std::string written = dir + "/prismat-audio.raw";
  const std::string rendered = dir + "/theme-render.wav";
  std::remove(written.c_str());

  {
    GameProcess game(PRISMAT_BINARY, {},
                     {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", written}});
    auto w = x.FindWindow("OpenGL", milliseconds(30000));
    ASSERT_TRUE(w) << game.Stderr();
    // Play past one whole ring (two seconds), so re-rendered blocks are heard too.
    std::this_thread::sleep_for(milliseconds(3500));
    x.Focus(*w);
    x.Tap("Escape");
    auto code = game.WaitExit(milliseconds(10000));
    ASSERT_TRUE(code);
    ASSERT_EQ(*code, 0) << game.Stderr();
  }
  std::vector<std::uint8_t> device = ReadFile(written);
  ASSERT_GT(device.size(), 176400u * 3) << "less than three seconds reached the device";

  GameProcess render(XM2WAV_BINARY, {"--seconds", "10", THEME_XM, rendered});
  auto code = render.WaitExit(milliseconds(60000));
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
  ASSERT_GT(span, 176400u * 3);
  std::size_t mismatch = 0;
  while (mismatch < span && device[lead + mismatch] == theme[mismatch]) ++mismatch;
  EXPECT_EQ(mismatch, span) << "the device's bytes part from the render " << mismatch
                            << " bytes into the music (leading silence " << lead << " bytes)";
  std::printf("device: %zu bytes of leading silence, then %zu bytes equal to the render\n", lead,
              mismatch);
}

}  // namespace
