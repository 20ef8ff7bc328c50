// font_test.cpp -- system fonts resolved and rendered into display lists
#include "platform/font.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/gl_test_window.h"

namespace {

HFONT Make(int height, int width, int weight, DWORD charset, const char* face) {
  return CreateFontA(height, width, 0, 0, weight, FALSE, FALSE, FALSE, charset, OUT_TT_PRECIS,
                     CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, 0, face);
}

TEST(Font, FacesResolveToTheirMetricAliases) {
  struct Case {
    const char* face;
    int weight;
    const char* file;
  };
  const Case cases[] = {
      {"Courier New", FW_BOLD, "LiberationMono-Bold"},
      {"arial", 700, "LiberationSans-Bold"},
      {"arial", FW_NORMAL, "LiberationSans-Regular"},
  };
  for (const Case& c : cases) {
    HFONT f = Make(-16, 0, c.weight, RUSSIAN_CHARSET, c.face);
    ASSERT_NE(f, nullptr);
    EXPECT_NE(std::string(platform::FontFilePath(f)).find(c.file), std::string::npos)
        << c.face << " gave " << platform::FontFilePath(f);
    DeleteObject(f);
  }
}

// Draws one glyph list at (x, 4) and returns the extent of lit pixels (rows and width).
struct Extent {
  int rows = 0, left = 1 << 20, right = -1;
  std::vector<std::uint8_t> picture;
};
Extent DrawGlyph(testing_support::GlTestWindow& win, GLuint list) {
  glClear(GL_COLOR_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, win.width(), 0, win.height(), -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glColor3f(1, 1, 1);
  glRasterPos2i(4, 8);
  glCallList(list);
  Extent e;
  e.picture = win.ReadAll();
  for (int y = 0; y < win.height(); ++y) {
    bool lit = false;
    for (int x = 0; x < win.width(); ++x) {
      if (win.Pixel(x, y).r > 0) {
        lit = true;
        e.left = std::min(e.left, x);
        e.right = std::max(e.right, x);
      }
    }
    e.rows += lit;
  }
  return e;
}

TEST(Font, HeightKeepsItsWindowsMeaningAndCodesFollowTheCharset) {
  testing_support::GlTestWindow win(96, 96);
  ASSERT_TRUE(win.ok());
  GLuint base = glGenLists(256 * 3);
  HFONT em40 = Make(-40, 0, FW_BOLD, RUSSIAN_CHARSET, "Courier New");
  HFONT cell40 = Make(40, 0, FW_BOLD, RUSSIAN_CHARSET, "Courier New");
  HFONT western = Make(-40, 0, FW_BOLD, ANSI_CHARSET, "Courier New");
  SelectObject(win.dc(), em40);
  ASSERT_TRUE(wglUseFontBitmapsA(win.dc(), 0, 256, base));
  SelectObject(win.dc(), cell40);
  ASSERT_TRUE(wglUseFontBitmapsA(win.dc(), 0, 256, base + 256));
  SelectObject(win.dc(), western);
  ASSERT_TRUE(wglUseFontBitmapsA(win.dc(), 0, 256, base + 512));

  // A character height of 40 gives a taller 'H' than a cell height of 40 (which
  // includes the leading).
  Extent hEm = DrawGlyph(win, base + 'H');
  Extent hCell = DrawGlyph(win, base + 256 + 'H');
  EXPECT_GT(hEm.rows, hCell.rows);
  EXPECT_GT(hEm.rows, 20);
  EXPECT_LT(hEm.rows, 40);

  // 0xC6 is Cyrillic Zhe in Windows-1251, a wide letter, and AE in Windows-1252.
  Extent zhe = DrawGlyph(win, base + 0xC6);
  EXPECT_GT(zhe.rows, 20);
  // Space draws nothing but moves on; byte 0x98 is undefined in 1251: a missing-glyph box.
  EXPECT_EQ(DrawGlyph(win, base + ' ').right, -1);
  EXPECT_EQ(DrawGlyph(win, base + 0).right, -1) << "NUL is the null glyph";
  EXPECT_GT(DrawGlyph(win, base + 0x98).rows, 0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  // The two code pages give different shapes for the same byte.
  Extent ae = DrawGlyph(win, base + 512 + 0xC6);
  EXPECT_GT(ae.rows, 20);
  EXPECT_NE(ae.picture, zhe.picture);
  DeleteObject(em40);
  DeleteObject(cell40);
  DeleteObject(western);
}

// The editions delete their font while it is still selected, as GDI allows; the device
// context then has no font, and building lists from it fails instead of reading freed memory.
TEST(Font, DeletingTheSelectedFontLeavesTheContextWithout) {
  testing_support::GlTestWindow win(32, 32);
  ASSERT_TRUE(win.ok());
  HFONT font = Make(-12, 0, FW_NORMAL, ANSI_CHARSET, "arial");
  ASSERT_EQ(SelectObject(win.dc(), font), nullptr);
  EXPECT_TRUE(DeleteObject(font));
  EXPECT_FALSE(DeleteObject(font)) << "a font is deleted once";
  const GLuint base = glGenLists(96);
  EXPECT_FALSE(wglUseFontBitmapsA(win.dc(), 32, 96, base)) << "the deleted font was still used";
  EXPECT_EQ(SelectObject(win.dc(), nullptr), nullptr) << "the context still held the deleted font";
  glDeleteLists(base, 96);
}

// The pen's travel over a string drawn from lists at base.
float Advance(GLuint base, const char* text) {
  glRasterPos2i(0, 8);
  GLfloat before[4];
  glGetFloatv(GL_CURRENT_RASTER_POSITION, before);
  glListBase(base);
  glCallLists(static_cast<GLsizei>(std::strlen(text)), GL_UNSIGNED_BYTE, text);
  GLfloat after[4];
  glGetFloatv(GL_CURRENT_RASTER_POSITION, after);
  return after[0] - before[0];
}

// A width asked for scales by the face's average lowercase width (980 units for Liberation
// Sans Bold, whose OS/2 table stores 1255 as the average over every glyph): the 2D games'
// "Score :100", 10360 units of advance at 10 px per 980 units, is about 106 px wide, not
// 83. Without a width (prismat's fonts) the em alone sets the size: Courier's advance is
// 0.6 em.
TEST(Font, AWidthScalesByTheLowercaseAverage) {
  testing_support::GlTestWindow win(64, 64);
  ASSERT_TRUE(win.ok());
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, win.width(), 0, win.height(), -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const GLuint base = glGenLists(256 * 2);
  HFONT hud = Make(24, 10, FW_BOLD, ANSI_CHARSET, "arial");
  HFONT mono = Make(-40, 0, FW_BOLD, RUSSIAN_CHARSET, "Courier New");
  SelectObject(win.dc(), hud);
  ASSERT_TRUE(wglUseFontBitmapsA(win.dc(), 0, 256, base));
  SelectObject(win.dc(), mono);
  ASSERT_TRUE(wglUseFontBitmapsA(win.dc(), 0, 256, base + 256));
  const float score = Advance(base, "Score :100");
  EXPECT_GE(score, 100);
  EXPECT_LE(score, 112);
  EXPECT_EQ(Advance(base + 256, "HHHH"), 96);
  glDeleteLists(base, 256 * 2);
  DeleteObject(hud);
  DeleteObject(mono);
}

}  // namespace
