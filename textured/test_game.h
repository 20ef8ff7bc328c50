// test_game.h -- Kelvo2004 as the tests run it: the real window and game, a hand clock,
// and six small pictures of plain colours written to a folder of their own
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "gameclasses.h"
#include "gamer.h"
#include "platform/clock.h"

namespace kelvo2004::testing {

struct Rgb {
  std::uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Rgb& c);
// Within one step per channel: 0.3 of 255 may land on either side.
inline bool Near(Rgb a, Rgb b) {
  return std::abs(a.r - b.r) <= 1 && std::abs(a.g - b.g) <= 1 && std::abs(a.b - b.b) <= 1;
}

// A 24-bit BMP built byte by byte; pixel(x, y) with y = 0 the picture's top row.
std::vector<std::uint8_t> BmpBytes(int width, int height, const std::function<Rgb(int, int)>& pixel,
                                   std::uint32_t offset = 54);
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

// The colours of the test pictures.
constexpr Rgb kSea{0, 0, 200}, kLand{0, 200, 0}, kTrail{60, 60, 60};
constexpr Rgb kBack{120, 120, 0};          // right half of the background; the left is white
constexpr Rgb kClear{77, 0, 0};            // the clear colour 0.3, 0, 0
constexpr Rgb kManLeft{200, 0, 200}, kManRight{0, 200, 200};
constexpr Rgb kBall{200, 100, 0};
constexpr Rgb kHud{0, 255, 128}, kWhite{255, 255, 255};

// Writes the six test pictures into dir (Cyrillic ball name in UTF-8).
void WriteTestPictures(const std::string& dir);
std::string MakeTempDir();

// A fresh game in the real window, built by WinMain under a ManualClock with the test
// pictures as the current directory; torn down through WM_DESTROY.
class GameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Prepare();
    Open("/fullscreen");  // a 400 x 300 client area, no frame
  }
  void TearDown() override;
  // Clock, pictures, current directory and a box sink, without a window.
  void Prepare();
  // Opens the window and the game with this command line (after SetUp's defaults).
  void Open(const char* commandLine);

  void Advance(std::uint32_t ms) { clock.AdvanceMs(ms); }
  // The field: '#' land, '.' sea, '*' trail, given top row (y = H - 1) first for the
  // rows listed, starting at `top`; cells not listed keep their codes.
  void Paint(std::int32_t left, std::int32_t top, const std::vector<std::string>& rows);
  int CountCells(std::uint8_t code) const;

  // Draws one frame into the back buffer without presenting it, so it can be read.
  void DrawUnpresented();
  Rgb Pixel(int x, int yFromTop) const;
  // Window pixel of a point in field units.
  int ScreenX(float fieldX) const;
  int ScreenY(float fieldY) const;  // from the top
  int CountColour(int x0, int y0, int x1, int y1, Rgb c, int tolerance = 2) const;

  platform::ManualClock clock;
  std::string dir;
  std::string oldDir;
  int clientWidth = 0, clientHeight = 0;
};

}  // namespace kelvo2004::testing
