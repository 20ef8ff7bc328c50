// baked_fonts.h -- glyph bitmaps rendered at build time for the fonts the programs ask for
//
// tools/fontbake writes the table from fonts.list with the desktop's own rendering
// (platform::RasterizeGlyphs): the same faces, bitmaps, origins and advances.
#pragma once

#include <cstddef>

namespace platform::web {

struct BakedGlyph {
  short width, height;
  float xorig, yorig, xmove;
  unsigned offset;  // of its rows in the font's bits: bottom row first, (width + 7) / 8 bytes each
};

// One CreateFontA request and the glyphs of codes first..first+count-1 it gives.
struct BakedFont {
  const char* face;
  int height, width, weight;
  bool italic;
  unsigned charSet;
  const char* file;  // the face file the build host's fontconfig chose
  unsigned first, count;
  const BakedGlyph* glyphs;
  const unsigned char* bits;
};

extern const BakedFont kBakedFonts[];
extern const std::size_t kBakedFontCount;

}  // namespace platform::web
