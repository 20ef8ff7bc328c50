// test_game.cpp -- Kelvo2004 as the tests run it
#include "test_game.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <ostream>

#include "kelvo2004.h"
#include "platform/msgbox.h"

namespace kelvo2004::testing {

// Builds the surroundings the game tests run in and reads back what the game draws. Prepare comes
// first: it writes the test pictures to a temporary folder, makes that the current directory and
// installs the hand clock, all of which Open relies on when WinMain builds the game. Paint and
// CountCells work on the field itself, while DrawUnpresented leaves a frame in the back buffer for
// Pixel and CountColour to read. TearDown undoes it all.
std::ostream& operator<<(std::ostream& out, const Rgb& c) {
  return out << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ")";
}

std::vector<std::uint8_t> BmpBytes(int width, int height, const std::function<Rgb(int, int)>& pixel,
                                   std::uint32_t offset) {
  // Rounds the row up to a multiple of four bytes: width 3 needs 9 and takes 12, width 5 needs 15
  // and takes 16.
  const int row = (3 * width + 3) / 4 * 4;
  // The 0xAB fill survives in the row filler and in any gap between the headers and a larger
  // offset, so a loader that reads those bytes as pixels gives wrong colours.
  std::vector<std::uint8_t> b(offset + static_cast<std::size_t>(row) * height, 0xAB);
  auto put16 = [&](std::size_t at, std::uint32_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  for (std::size_t i = 0; i < 54 && i < b.size(); ++i) b[i] = 0;
  b[0] = 'B';
  b[1] = 'M';
  put16(10, offset);
  put16(14, 40);
  put16(18, static_cast<std::uint32_t>(width));
  put16(22, static_cast<std::uint32_t>(height));
  put16(26, 1);
  put16(28, 24);
  for (int k = 0; k < height; ++k) {
    const int y = height - 1 - k;  // bottom row first
    for (int x = 0; x < width; ++x) {
      const Rgb c = pixel(x, y);
      std::uint8_t* p = &b[offset + static_cast<std::size_t>(k) * row + 3 * x];
      p[0] = c.b;
      p[1] = c.g;
      p[2] = c.r;
    }
  }
  return b;
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WriteTestPictures(const std::string& dir) {
  auto solid = [](Rgb c) { return [c](int, int) { return c; }; };
  WriteBytes(dir + "/navy.bmp", BmpBytes(8, 8, solid(kSea)));
  WriteBytes(dir + "/green.bmp", BmpBytes(8, 8, solid(kLand)));
  WriteBytes(dir + "/black.bmp", BmpBytes(8, 8, solid(kTrail)));
  WriteBytes(dir + "/fon.bmp", BmpBytes(8, 8, [](int x, int) { return x < 4 ? kWhite : kBack; }));
  WriteBytes(dir + "/man.bmp", BmpBytes(8, 8, [](int x, int y) {
               if (y < 2 || y >= 6) return kWhite;
               return x < 4 ? kManLeft : kManRight;
             }));
  WriteBytes(dir + "/шарик.bmp", BmpBytes(8, 8, [](int x, int y) {
               return (x >= 2 && x < 6 && y >= 2 && y < 6) ? kBall : kWhite;
             }));
}

std::string MakeTempDir() {
  char pattern[] = "/tmp/kelvo2004-test-XXXXXX";
  // mkdtemp replaces the X's in place, so pattern must be a writable array; failure gives an empty
  // string, which callers test for.
  return mkdtemp(pattern) ? pattern : "";
}

void GameTest::Prepare() {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  oldDir = cwd;
  dir = MakeTempDir();
  ASSERT_FALSE(dir.empty());
  WriteTestPictures(dir);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  // Must be in place before Open, because CreateGame seeds the random source from the time:
  // 12:34:56.789 gives 45296789, the same in each test.
  platform::SetTimeSource(&clock);
  clock.counter = 5'000'000'000;  // not zero, so that no start value is taken for granted
  clock.ticks = 100'000;
  clock.utc = SYSTEMTIME{2026, 1, 4, 1, 12, 34, 56, 789};
  platform::SetMessageBoxSink([](const std::string& text, const std::string&, UINT) {
    ADD_FAILURE() << "unexpected message box: " << text;
  });
  ResetVarez();
}

void GameTest::Open(const char* commandLine) {
  Done = true;  // WinMain opens the window and the game; the tests run the frames
  WinMain(GetModuleHandleA(nullptr), nullptr, commandLine, SW_SHOW);
  // Cleared again so that a test's own RunLoop call does not end at once.
  Done = false;
  ASSERT_NE(hWnd, nullptr) << "no game window: the drawing tests need a display";
  ASSERT_NE(Game, nullptr);
  RECT r{};
  GetClientRect(hWnd, &r);
  clientWidth = r.right;
  clientHeight = r.bottom;
  glReadBuffer(GL_BACK);
}

void GameTest::TearDown() {
  // Goes before ResetVarez, which clears hWnd: the game is freed through WM_DESTROY, and the
  // handle is needed to get there.
  if (hWnd && IsWindow(hWnd)) DestroyWindow(hWnd);
  platform::ResetWindowSystem();
  ResetVarez();
  platform::SetTimeSource(nullptr);
  platform::SetMessageBoxSink(nullptr);
  if (!oldDir.empty()) {
    EXPECT_EQ(chdir(oldDir.c_str()), 0);
  }
  if (!dir.empty()) std::system(("rm -rf '" + dir + "'").c_str());
}

void GameTest::Paint(std::int32_t left, std::int32_t top, const std::vector<std::string>& rows) {
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      const std::int32_t x = left + static_cast<std::int32_t>(c);
      // Rows run downwards while y grows upwards: with left 10 and top 5, the second character of
      // the second row is Cells[11][4]. The caller keeps the block inside the field.
      const std::int32_t y = top - static_cast<std::int32_t>(r);
      switch (rows[r][c]) {
        case '#': Pole->Cells[x][y] = CellLand; break;
        case '.': Pole->Cells[x][y] = CellSea; break;
        case '*': Pole->Cells[x][y] = CellTrail; break;
        default: break;
      }
    }
  }
}

int GameTest::CountCells(std::uint8_t code) const {
  int n = 0;
  for (int x = 0; x < Pole->W; ++x)
    for (int y = 0; y < Pole->H; ++y) n += Pole->Cells[x][y] == code;
  return n;
}

void GameTest::DrawUnpresented() {
  HDC dc = hDC;
  hDC = nullptr;  // SwapBuffers then presents nothing and the back buffer stays readable
  Game->Draw();
  hDC = dc;
  glFinish();
}

Rgb GameTest::Pixel(int x, int yFromTop) const {
  GLubyte p[4] = {};
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // OpenGL counts rows from the bottom, so in a 300-pixel-high window row 0 from the top is read
  // at 299.
  glReadPixels(x, clientHeight - 1 - yFromTop, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
  return Rgb{p[0], p[1], p[2]};
}

// The world view is 20 x 20 units stretched over the client area, centred on 0.
int GameTest::ScreenX(float fieldX) const {
  // Field x 35 is world 0: in a 400-pixel-wide window it lands on pixel 200.
  const double world = (fieldX - 35.0) * (20.0 / 91.0);
  return static_cast<int>((world + 10.0) / 20.0 * clientWidth);
}

int GameTest::ScreenY(float fieldY) const {
  const double world = (fieldY - 20.0) * (5.0 / 13.0);
  return clientHeight - 1 - static_cast<int>((world + 10.0) / 20.0 * clientHeight);
}

int GameTest::CountColour(int x0, int y0, int x1, int y1, Rgb c, int tolerance) const {
  std::vector<GLubyte> px(static_cast<std::size_t>(clientWidth) * clientHeight * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, clientWidth, clientHeight, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  int n = 0;
  // Both corners are inclusive and clipped to the client area, so a rectangle reaching outside it
  // counts just the visible part.
  for (int y = std::max(0, y0); y <= std::min(clientHeight - 1, y1); ++y) {
    for (int x = std::max(0, x0); x <= std::min(clientWidth - 1, x1); ++x) {
      const GLubyte* p = &px[(static_cast<std::size_t>(clientHeight - 1 - y) * clientWidth + x) * 4];
      n += std::abs(p[0] - c.r) <= tolerance && std::abs(p[1] - c.g) <= tolerance &&
           std::abs(p[2] - c.b) <= tolerance;
    }
  }
  return n;
}

}  // namespace kelvo2004::testing
