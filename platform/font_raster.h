// font_raster.h -- the glyph bitmaps wglUseFontBitmapsA compiles, without a GL context
//
// The desktop compiles them into glBitmap lists; the web edition's font tool bakes the
// same bitmaps into its program at build time.
#pragma once

#include <vector>

#include "wintypes.h"

namespace platform {

struct GlyphBitmap {
  int width = 0, height = 0;
  float xorig = 0, yorig = 0, xmove = 0;
  std::vector<unsigned char> rows;  // bottom row first, (width + 7) / 8 bytes a row
};

// The glyphs for the codes first..first+count-1 of font, as glBitmap takes them; false
// when the face cannot be opened.
bool RasterizeGlyphs(HFONT font, DWORD first, DWORD count, std::vector<GlyphBitmap>* glyphs);

}  // namespace platform
