// host_test.cpp -- what the web backend takes from the desktop, checked on the desktop:
// the baked glyphs against the desktop's own glyph lists, the mipmap levels against GLU.
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/font.h"
#include "platform/web/baked_fonts.h"
#include "platform/web/mipmap.h"
#include "tests/support/gl_test_window.h"

namespace {

// Holds the web backend's prepared glyphs and mipmap levels against what the desktop's OpenGL and
// GLU produce, byte for byte. The glyph test draws each display list into a small window, reads
// the pixels back with Lit and compares them with the picture Expected builds from the baked bits.
// A second test looks up the programs' font requests in the same table. The last one gives
// pictures from Pattern to both mipmap builders and compares level by level.
constexpr int kSide = 96;
// Leaves 30 pixels to the left and below for parts of a glyph that reach past its origin, and 66
// to the right and above.
constexpr int kX = 30, kY = 30;  // the raster position glyphs are drawn at

// Lit pixels of the window, bottom row first.
std::vector<bool> Lit() {
  std::vector<GLubyte> px(kSide * kSide * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  std::vector<bool> lit(kSide * kSide);
  // One channel is enough because the glyphs are drawn white on black.
  for (int i = 0; i < kSide * kSide; ++i) lit[i] = px[i * 4] > 127;
  return lit;
}

// The baked glyph as glBitmap would draw it at (kX, kY).
std::vector<bool> Expected(const platform::web::BakedFont& f, const platform::web::BakedGlyph& g) {
  std::vector<bool> lit(kSide * kSide);
  // glBitmap puts the bitmap's lower left corner at the raster position minus the origin: an
  // origin of (-2, 3) starts the picture at (32, 27).
  const int x0 = kX - static_cast<int>(g.xorig), y0 = kY - static_cast<int>(g.yorig);
  // Rows are padded to whole bytes: a glyph 9 wide takes (9 + 7) / 8 = 2 bytes a row.
  const int rowBytes = (g.width + 7) / 8;
  for (int j = 0; j < g.height; ++j) {
    for (int i = 0; i < g.width; ++i) {
      const unsigned char byte = f.bits[g.offset + static_cast<unsigned>(j * rowBytes + i / 8)];
      const int x = x0 + i, y = y0 + j;
      // The leftmost pixel is the highest bit: column 10 lies in byte 1 of its row and is shifted
      // down by 7 - 2 = 5. Pixels outside the window are skipped, since the desktop's frame cannot
      // show them either.
      if ((byte >> (7 - i % 8)) & 1 && x >= 0 && x < kSide && y >= 0 && y < kSide) {
        lit[y * kSide + x] = true;
      }
    }
  }
  return lit;
}

TEST(BakedFonts, EveryGlyphIsTheDesktopsOwn) {
  testing_support::GlTestWindow win(kSide, kSide);
  ASSERT_TRUE(win.ok());
  ASSERT_GT(platform::web::kBakedFontCount, 0u);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // One unit is one pixel, so raster positions and advances can be compared without scaling.
  glOrtho(0, kSide, 0, kSide, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glClearColor(0, 0, 0, 0);
  glColor3f(1, 1, 1);
  for (std::size_t k = 0; k < platform::web::kBakedFontCount; ++k) {
    const platform::web::BakedFont& f = platform::web::kBakedFonts[k];
    SCOPED_TRACE(std::string(f.face) + " " + std::to_string(f.height));
    HFONT font = CreateFontA(f.height, f.width, 0, 0, f.weight, f.italic, FALSE, FALSE, f.charSet,
                             OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, 0, f.face);
    ASSERT_NE(font, nullptr);
    EXPECT_STREQ(platform::FontFilePath(font), f.file);
    const GLuint base = glGenLists(static_cast<GLsizei>(f.count));
    SelectObject(win.dc(), font);
    ASSERT_TRUE(wglUseFontBitmapsA(win.dc(), f.first, f.count, base));
    SelectObject(win.dc(), nullptr);
    DeleteObject(font);
    int inked = 0;
    for (unsigned i = 0; i < f.count; ++i) {
      const platform::web::BakedGlyph& g = f.glyphs[i];
      glClear(GL_COLOR_BUFFER_BIT);
      // Set anew for each glyph, because the bitmap call in a list moves the raster position on by
      // its advance.
      glRasterPos2i(kX, kY);
      glCallList(base + i);
      GLfloat pos[4];
      glGetFloatv(GL_CURRENT_RASTER_POSITION, pos);
      const std::vector<bool> lit = Lit();
      // The whole window is compared, so a stray pixel outside the glyph's box fails just as a
      // missing one does.
      EXPECT_EQ(lit, Expected(f, g)) << "code " << f.first + i;
      EXPECT_EQ(pos[0] - kX, g.xmove) << "advance of code " << f.first + i;
      inked += g.width * g.height > 0;
    }
    // Most codes have ink: a table of empty glyphs would pass the comparison above only
    // if the desktop drew nothing either.
    EXPECT_GT(inked, static_cast<int>(f.count) / 2);
    glDeleteLists(base, static_cast<GLsizei>(f.count));
  }
}

TEST(BakedFonts, TheProgramsRequestsAreBaked) {
  struct Request {
    const char* face;
    int height, width;
    unsigned charSet;
    unsigned first, count;
  };
  // prismat's two sizes of Courier New, Kelvo2004's and Kelvo's arial.
  const Request requests[] = {{"Courier New", -16, 0, RUSSIAN_CHARSET, 0, 255},
                              {"Courier New", -32, 0, RUSSIAN_CHARSET, 0, 255},
                              {"arial", 24, 10, ANSI_CHARSET, 32, 96}};
  for (const Request& r : requests) {
    bool found = false;
    for (std::size_t k = 0; k < platform::web::kBakedFontCount; ++k) {
      const auto& f = platform::web::kBakedFonts[k];
      // The size must match exactly, but the baked range may be wider than the request: codes 32
      // to 127 need first <= 32 and first + count >= 128.
      found = found || (std::string(f.face) == r.face && f.height == r.height &&
                        f.width == r.width && f.weight == FW_BOLD && !f.italic &&
                        f.charSet == r.charSet && f.first <= r.first &&
                        r.first + r.count <= f.first + f.count);
    }
    EXPECT_TRUE(found) << r.face << " " << r.height;
  }
}

// A picture whose levels differ in every channel: gradients, a checker and odd values.
platform::web::Image Pattern(int w, int h) {
  platform::web::Image img{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 4)};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = &img.rgba[(std::size_t(y) * w + x) * 4];
      // Runs from 0 to 255 along a row: at w = 64, x = 63 gives 63 * 255 / 63 = 255. The max keeps
      // a width of 1 from dividing by zero.
      p[0] = static_cast<std::uint8_t>(x * 255 / std::max(1, w - 1));
      p[1] = static_cast<std::uint8_t>(((x / 3 + y / 2) % 2) * 255);
      p[2] = static_cast<std::uint8_t>((x * 37 + y * 91) % 256);
      // Each 2 x 2 block holds two texels of 255 and two of 1, which average to 512 / 4 = 128.
      p[3] = static_cast<std::uint8_t>((x + y) % 2 ? 255 : 1);
    }
  }
  return img;
}

TEST(Mipmaps, LevelsAreGlusForPowerOfTwoPictures) {
  testing_support::GlTestWindow win(16, 16);
  ASSERT_TRUE(win.ok());
  struct Size {
    int w, h;
  };
  // Kelvo2004's pictures are 64 and 256 square; a flat and a tall one halve to a line.
  for (const Size s : {Size{64, 64}, Size{256, 256}, Size{32, 4}, Size{2, 16}}) {
    SCOPED_TRACE(std::to_string(s.w) + " x " + std::to_string(s.h));
    const platform::web::Image picture = Pattern(s.w, s.h);
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    ASSERT_EQ(gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, s.w, s.h, GL_RGBA, GL_UNSIGNED_BYTE,
                                picture.rgba.data()),
              0);
    const auto levels = platform::web::MipmapLevels(picture, 4096);
    // The longer side decides the length of the chain: 32 x 4 goes 32, 16, 8, 4, 2, 1, which is
    // log2(32) + 1 = 6 levels.
    ASSERT_EQ(levels.size(), static_cast<std::size_t>(std::log2(std::max(s.w, s.h))) + 1);
    for (std::size_t l = 0; l < levels.size(); ++l) {
      GLint w = 0, h = 0;
      glGetTexLevelParameteriv(GL_TEXTURE_2D, static_cast<GLint>(l), GL_TEXTURE_WIDTH, &w);
      glGetTexLevelParameteriv(GL_TEXTURE_2D, static_cast<GLint>(l), GL_TEXTURE_HEIGHT, &h);
      // A side that has reached 1 stays there while the other goes on halving: level 3 of 32 x 4
      // is 4 x 1.
      ASSERT_EQ(w, levels[l].width) << "level " << l;
      ASSERT_EQ(h, levels[l].height) << "level " << l;
      std::vector<std::uint8_t> texels(std::size_t(w) * h * 4);
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      glGetTexImage(GL_TEXTURE_2D, static_cast<GLint>(l), GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
      EXPECT_EQ(texels, levels[l].rgba) << "level " << l;
    }
    glDeleteTextures(1, &tex);
  }
}

}  // namespace
