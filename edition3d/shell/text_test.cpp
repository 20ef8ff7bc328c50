// text_test.cpp -- the two bitmap fonts and PrintText, drawn for real
#include "shell/text.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include "shell/gl_window.h"
#include "tests/support/gl_test_window.h"

namespace prismat {
namespace {

class TextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(win.ok());
    ResetShell();
    Shell.hDC = win.dc();
    BuildFonts();
    // The frame mapping of the menu: the unit square, y down.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glScalef(2, -2, 1);
    glTranslatef(-0.5f, -0.5f, 0);
  }
  void TearDown() override { ResetShell(); }

  // The drawn picture of one string, in white on black.
  std::vector<std::uint8_t> Draw(const char* text, std::uint32_t base, float x = 0.1f,
                                 float y = 0.5f) {
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1, 1, 1);
    PrintText(text, base, x, y);
    return win.ReadAll();
  }
  static int Lit(const std::vector<std::uint8_t>& rgb) {
    int n = 0;
    for (std::size_t i = 0; i < rgb.size(); i += 3) n += rgb[i] > 0;
    return n;
  }

  testing_support::GlTestWindow win{320, 80};
};

TEST_F(TextTest, BuildsTwoRangesOf255Glyphs) {
  ASSERT_NE(SmallFontBase, 0u);
  ASSERT_NE(LargeFontBase, 0u);
  for (std::uint32_t base : {SmallFontBase, LargeFontBase}) {
    EXPECT_TRUE(glIsList(base));
    EXPECT_TRUE(glIsList(base + 'A'));
    EXPECT_TRUE(glIsList(base + 0xC0));  // Cyrillic A
    EXPECT_TRUE(glIsList(base + 254));
  }
  EXPECT_FALSE(glIsList(LargeFontBase + 255)) << "code 255 has no glyph";
}

TEST_F(TextTest, CyrillicBytesDrawCyrillicLetters) {
  // Under the Russian character set 0xC6 is Zhe, 0xD8 Sha: letters, not accented Latin.
  auto zhe = Draw("\xC6", SmallFontBase);
  auto sha = Draw("\xD8", SmallFontBase);
  EXPECT_GT(Lit(zhe), 20);
  EXPECT_GT(Lit(sha), 20);
  EXPECT_NE(zhe, sha);
  // The large font is twice the size.
  EXPECT_GT(Lit(Draw("\xC6", LargeFontBase)), 2 * Lit(zhe));
}

TEST_F(TextTest, RunsLeftToRightFromItsBaselineStart) {
  auto rgb = Draw("NEW GAME", SmallFontBase, 0.1f, 0.5f);
  int left = win.width(), right = -1, bottom = -1;
  for (int y = 0; y < win.height(); ++y) {
    for (int x = 0; x < win.width(); ++x) {
      if (rgb[(static_cast<std::size_t>(y) * win.width() + x) * 3] > 0) {
        left = std::min(left, x);
        right = std::max(right, x);
        bottom = std::max(bottom, y);
      }
    }
  }
  EXPECT_NEAR(left, 32, 2);       // x = 0.1 of 320 pixels
  EXPECT_NEAR(bottom, 39, 1);     // baseline at y = 0.5 of 80 rows (row 40 from the top)
  EXPECT_GT(right - left, 8 * 7);  // eight cells of a 16-pixel monospaced font
}

TEST_F(TextTest, ByteWithoutAGlyphDrawsNothingAndNeighboursStillDo) {
  // In the small font, 255 lands on the first list of the large font (the ranges are
  // contiguous), which holds the empty glyph of code 0.
  for (std::uint32_t base : {SmallFontBase, LargeFontBase}) {
    EXPECT_EQ(Draw("A\xFF" "B", base), Draw("AB", base));
    EXPECT_GT(Lit(Draw("AB", base)), 0);
  }
  EXPECT_EQ(Lit(Draw("", SmallFontBase)), 0);
}

TEST_F(TextTest, OutsideTheViewportTheWholeStringIsDropped) {
  EXPECT_EQ(Lit(Draw("NEW GAME", SmallFontBase, -0.2f, 0.5f)), 0);
}

TEST_F(TextTest, ListBaseIsRestoredAndTextTakesTheCurrentColour) {
  glListBase(1234);
  glClear(GL_COLOR_BUFFER_BIT);
  glColor3f(1, 0, 0);
  PrintText("W", SmallFontBase, 0.1f, 0.5f);
  GLint base = 0;
  glGetIntegerv(GL_LIST_BASE, &base);
  EXPECT_EQ(base, 1234);
  auto rgb = win.ReadAll();
  int red = 0, other = 0;
  for (std::size_t i = 0; i < rgb.size(); i += 3) {
    if (rgb[i] == 255 && rgb[i + 1] == 0 && rgb[i + 2] == 0) ++red;
    else if (rgb[i] || rgb[i + 1] || rgb[i + 2]) ++other;
  }
  EXPECT_GT(red, 10);
  EXPECT_EQ(other, 0);
}

}  // namespace
}  // namespace prismat
