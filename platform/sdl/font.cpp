// font.cpp -- system fonts through fontconfig, glyph bitmaps through FreeType
#include "platform/font.h"

#include <GL/gl.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/font_raster.h"
#include "platform/sdl/window_internal.h"

struct GdiObject {
  std::string file;  // what fontconfig found for the face
  int faceIndex = 0;
  int height = 0;
  int width = 0;
  int weight = 0;
  DWORD charSet = 0;
  bool italic = false;
};

namespace {

// Every font a program created and has not deleted: DeleteObject frees it, and the
// ones still alive (not every game deletes its own) live until the process ends.
std::vector<std::unique_ptr<GdiObject>>& Fonts() {
  static std::vector<std::unique_ptr<GdiObject>> fonts;
  return fonts;
}

FT_Library Library() {
  static FT_Library library = [] {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
    return lib;
  }();
  return library;
}

// Resolves a face as a font mapper would: the named family or its metric alias, in the
// wanted weight and slant, and always something.
bool MatchFace(const char* faceName, int weight, bool italic, std::string* file, int* index) {
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return false;
  if (faceName && *faceName) {
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(faceName));
  }
  FcPatternAddInteger(pattern, FC_WEIGHT, weight >= 600 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return false;
  FcChar8* path = nullptr;
  bool ok = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path;
  if (ok) {
    *file = reinterpret_cast<const char*>(path);
    int i = 0;
    if (FcPatternGetInteger(match, FC_INDEX, 0, &i) == FcResultMatch) *index = i;
  }
  FcPatternDestroy(match);
  return ok;
}

// The average character width of the OS/2 table's versions 0 to 2: the advances of the
// lowercase letters and the space weighted by how often they occur in English text.
// Version 3 redefined the field as the average over every glyph, which comes out much
// wider for a face with many wide glyphs; a width asked for means the older average.
double LowercaseAverageWidth(FT_Face face) {
  static const int kWeights[27] = {64, 14, 27, 35, 100, 20, 14, 42, 63, 3, 6, 35, 20, 56,
                                   56, 17, 4,  49, 56,  71, 31, 10, 18, 3, 18, 2, 166};
  double sum = 0;
  for (int i = 0; i < 27; ++i) {
    FT_ULong code = i < 26 ? static_cast<FT_ULong>('a' + i) : ' ';
    FT_UInt glyph = FT_Get_Char_Index(face, code);
    FT_Fixed advance = 0;
    if (glyph == 0 || FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &advance) != 0) return 0;
    sum += static_cast<double>(advance) * kWeights[i];
  }
  return sum / 1000;
}

// The face's average character width in font units, as the font mapper scales by it.
double AverageWidth(FT_Face face, const TT_OS2* os2) {
  if (os2 && os2->version >= 3) {
    double average = LowercaseAverageWidth(face);
    if (average > 0) return average;
  }
  if (os2 && os2->xAvgCharWidth > 0) return os2->xAvgCharWidth;
  return (face->units_per_EM ? face->units_per_EM : 2048) / 2.0;
}

// Sets the face's size from the font's Windows-style height and width.
void SetSize(FT_Face face, const GdiObject& font) {
  double unitsPerEm = face->units_per_EM ? face->units_per_EM : 2048;
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  double em = 16;
  if (font.height < 0) {
    em = -font.height;  // character height: the em size
  } else if (font.height > 0) {
    double cell = os2 ? os2->usWinAscent + os2->usWinDescent : face->ascender - face->descender;
    em = font.height * unitsPerEm / (cell > 0 ? cell : unitsPerEm);
  }
  double emWidth = em;
  if (font.width > 0) {
    emWidth = font.width * unitsPerEm / AverageWidth(face, os2);
  }
  FT_Set_Char_Size(face, static_cast<FT_F26Dot6>(std::lround(emWidth * 64)),
                   static_cast<FT_F26Dot6>(std::lround(em * 64)), 72, 72);
}

// glBitmap needs a pointer even for an empty glyph.
const GLubyte kNoPixels = 0;

// Renders glyph `glyphIndex` of the face at its set size as a 1-bit bitmap.
platform::GlyphBitmap RasterGlyph(FT_Face face, FT_UInt glyphIndex) {
  platform::GlyphBitmap g;
  if (FT_Load_Glyph(face, glyphIndex, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) == 0) {
    FT_GlyphSlot slot = face->glyph;
    g.xmove = static_cast<float>(std::lround(slot->advance.x / 64.0));
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) == 0 &&
        slot->bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
      const FT_Bitmap& bm = slot->bitmap;
      g.width = static_cast<int>(bm.width);
      g.height = static_cast<int>(bm.rows);
      int rowBytes = (g.width + 7) / 8;
      g.rows.resize(static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(g.height));
      // FreeType gives rows top-down, glBitmap wants them bottom-up.
      for (int r = 0; r < g.height; ++r) {
        const unsigned char* src = bm.buffer + static_cast<std::ptrdiff_t>(r) * bm.pitch;
        std::copy(src, src + rowBytes,
                  g.rows.begin() + static_cast<std::ptrdiff_t>(g.height - 1 - r) * rowBytes);
      }
      g.xorig = static_cast<float>(-slot->bitmap_left);
      g.yorig = static_cast<float>(g.height - slot->bitmap_top);
    }
  }
  return g;
}

void CompileGlyph(const platform::GlyphBitmap& g, GLuint list) {
  glNewList(list, GL_COMPILE);
  glBitmap(g.width, g.height, g.xorig, g.yorig, g.xmove, 0,
           g.rows.empty() ? &kNoPixels : g.rows.data());
  glEndList();
}

}  // namespace

HFONT CreateFontA(int height, int width, int, int, int weight, DWORD italic, DWORD, DWORD,
                  DWORD charSet, DWORD, DWORD, DWORD, DWORD, const char* faceName) {
  auto owned = std::make_unique<GdiObject>();
  GdiObject* font = owned.get();
  font->height = height;
  font->width = width;
  font->weight = weight;
  font->charSet = charSet;
  font->italic = italic != 0;
  if (!MatchFace(faceName, weight, font->italic, &font->file, &font->faceIndex)) return nullptr;
  Fonts().push_back(std::move(owned));
  return font;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  WindowObject* w = platform::WindowOfDC(dc);
  if (!w) return nullptr;
  HGDIOBJ previous = dc->font;
  dc->font = object;
  return previous;
}

BOOL DeleteObject(HGDIOBJ object) {
  auto& fonts = Fonts();
  for (auto it = fonts.begin(); it != fonts.end(); ++it) {
    if (it->get() == object) {
      // A game may delete the font it still has selected; the context must not keep it.
      platform::DeselectEverywhere(object);
      fonts.erase(it);
      return TRUE;
    }
  }
  return FALSE;
}

BOOL wglUseFontBitmapsA(HDC dc, DWORD first, DWORD count, DWORD listBase) {
  if (!platform::WindowOfDC(dc) || !dc->font) return FALSE;
  std::vector<platform::GlyphBitmap> glyphs;
  if (!platform::RasterizeGlyphs(dc->font, first, count, &glyphs)) return FALSE;
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  for (DWORD i = 0; i < count; ++i) CompileGlyph(glyphs[i], listBase + i);
  glPopClientAttrib();
  return TRUE;
}

namespace platform {

bool RasterizeGlyphs(HFONT font, DWORD first, DWORD count, std::vector<GlyphBitmap>* glyphs) {
  if (!font || !Library()) return false;
  FT_Face face = nullptr;
  if (FT_New_Face(Library(), font->file.c_str(), font->faceIndex, &face) != 0) return false;
  SetSize(face, *font);
  CodePage page = font->charSet == RUSSIAN_CHARSET ? CodePage::Cyrillic1251
                                                   : CodePage::Western1252;
  glyphs->assign(count, GlyphBitmap{});
  for (DWORD i = 0; i < count; ++i) {
    DWORD code = first + i;
    // NUL is the TrueType null glyph: no ink, no advance.
    if (code == 0) continue;
    // Codes the code page leaves undefined draw the face's missing-glyph shape.
    char32_t u = code < 256 ? CodePageToUnicode(page, static_cast<unsigned char>(code))
                            : static_cast<char32_t>(code);
    FT_UInt glyph = u ? FT_Get_Char_Index(face, u) : 0;
    (*glyphs)[i] = RasterGlyph(face, glyph);
  }
  FT_Done_Face(face);
  return true;
}

const char* FontFilePath(HFONT font) { return font ? font->file.c_str() : ""; }

}  // namespace platform
