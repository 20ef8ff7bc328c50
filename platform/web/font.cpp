// font.cpp -- the fonts the programs ask for, from glyph bitmaps baked at build time
//
// A page has neither fontconfig nor the system's fonts: tools/fontbake renders each
// request of fonts.list on the build host with the desktop's font service, and
// wglUseFontBitmapsA compiles those bitmaps. A request the table does not hold fails as
// a missing font would: CreateFontA returns null.
#include "platform/font.h"

#include <GL/gl.h>

#include <cctype>
#include <memory>
#include <vector>

#include "platform/web/baked_fonts.h"
#include "platform/web/dc.h"

struct GdiObject {
  const platform::web::BakedFont* baked = nullptr;
};

namespace {

// As GDI objects, fonts live until the process ends unless deleted.
std::vector<std::unique_ptr<GdiObject>>& Fonts() {
  static std::vector<std::unique_ptr<GdiObject>> fonts;
  return fonts;
}

// Face names compare as a font mapper compares them: without regard to case.
bool SameFace(const char* a, const char* b) {
  if (!a || !b) return false;
  for (; *a && *b; ++a, ++b) {
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) {
      return false;
    }
  }
  return *a == *b;
}

}  // namespace

HFONT CreateFontA(int height, int width, int, int, int weight, DWORD italic, DWORD, DWORD,
                  DWORD charSet, DWORD, DWORD, DWORD, DWORD, const char* faceName) {
  for (std::size_t i = 0; i < platform::web::kBakedFontCount; ++i) {
    const platform::web::BakedFont& f = platform::web::kBakedFonts[i];
    if (SameFace(f.face, faceName) && f.height == height && f.width == width &&
        f.weight == weight && f.italic == (italic != 0) && f.charSet == charSet) {
      auto font = std::make_unique<GdiObject>();
      font->baked = &f;
      Fonts().push_back(std::move(font));
      return Fonts().back().get();
    }
  }
  return nullptr;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  platform::web::DcState* state = platform::web::StateOfDC(dc);
  if (!state) return nullptr;
  HGDIOBJ previous = state->font;
  state->font = object;
  return previous;
}

BOOL DeleteObject(HGDIOBJ object) {
  auto& fonts = Fonts();
  for (auto it = fonts.begin(); it != fonts.end(); ++it) {
    if (it->get() == object) {
      platform::web::DeselectEverywhere(object);
      fonts.erase(it);
      return TRUE;
    }
  }
  return FALSE;
}

BOOL wglUseFontBitmapsA(HDC dc, DWORD first, DWORD count, DWORD listBase) {
  platform::web::DcState* state = platform::web::StateOfDC(dc);
  if (!state || !state->font) return FALSE;
  const platform::web::BakedFont& f = *state->font->baked;
  if (first < f.first || count > f.count || first - f.first > f.count - count) return FALSE;
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  for (DWORD i = 0; i < count; ++i) {
    const platform::web::BakedGlyph& g = f.glyphs[first - f.first + i];
    glNewList(listBase + i, GL_COMPILE);
    glBitmap(g.width, g.height, g.xorig, g.yorig, g.xmove, 0, f.bits + g.offset);
    glEndList();
  }
  glPopClientAttrib();
  return TRUE;
}

namespace platform {

const char* FontFilePath(HFONT font) { return font ? font->baked->file : ""; }

}  // namespace platform
