// text.cpp -- Kelvo's bitmap font and text output in client pixels
#include "classic/text.h"

#include <GL/gl.h>

#include "classic/globvars.h"
#include "platform/font.h"

namespace kelvo {

std::uint32_t FontBase = 0;

void BuildFont(HDC dc) {
  FontBase = glGenLists(96);
  HFONT font = CreateFontA(24, 10, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_TT_PRECIS,
                           CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                           "arial");
  HGDIOBJ previous = SelectObject(dc, font);
  wglUseFontBitmapsA(dc, 32, 96, FontBase);
  // The lists keep the glyphs; the font goes, after the context lets go of it.
  SelectObject(dc, previous);
  DeleteObject(font);
}

void PrintText(const std::string& text) {
  if (text.empty()) return;
  glPushAttrib(GL_LIST_BIT);
  glListBase(FontBase - 32);
  glCallLists(static_cast<GLsizei>(text.size()), GL_UNSIGNED_BYTE, text.data());
  glPopAttrib();
}

void PrintAt(std::int32_t x, std::int32_t y, const std::string& text) {
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0, WinWidth, 0, WinHeight, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glColor3f(1, 1, 1);
  glRasterPos2i(x, y);
  PrintText(text);
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}

}  // namespace kelvo
