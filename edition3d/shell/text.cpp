// text.cpp -- bitmap-font text
#include "shell/text.h"

#include <GL/gl.h>

#include <cstring>

#include "platform/font.h"
#include "shell/gl_window.h"

namespace prismat {

std::uint32_t SmallFontBase = 0;
std::uint32_t LargeFontBase = 0;

namespace {

HFONT CourierNew(int height) {
  return CreateFontA(height, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, RUSSIAN_CHARSET, OUT_TT_PRECIS,
                     CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                     "Courier New");
}

}  // namespace

void BuildFonts() {
  // The fonts stay selected and are never deleted: the lists live as long as the context.
  SmallFontBase = glGenLists(255);
  SelectObject(Shell.hDC, CourierNew(-16));
  wglUseFontBitmapsA(Shell.hDC, 0, 255, SmallFontBase);
  LargeFontBase = glGenLists(255);
  SelectObject(Shell.hDC, CourierNew(-32));
  wglUseFontBitmapsA(Shell.hDC, 0, 255, LargeFontBase);
}

void PrintText(const char* text, std::uint32_t listBase, float x, float y) {
  glRasterPos2f(x, y);
  glPushAttrib(GL_LIST_BIT);
  glListBase(listBase);
  glCallLists(static_cast<GLsizei>(std::strlen(text)), GL_UNSIGNED_BYTE, text);
  glPopAttrib();
}

}  // namespace prismat
