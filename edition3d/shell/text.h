// text.h -- bitmap-font text: two fonts as display lists, one call per string
#pragma once

#include <cstdint>

namespace prismat {

// First of 255 lists holding the glyphs of codes 0..254 of each font.
extern std::uint32_t SmallFontBase;  // 16-pixel "Courier New"
extern std::uint32_t LargeFontBase;  // 32-pixel "Courier New"

// Called once by the render-state set-up, with the context current and hDC valid.
void BuildFonts();

// Draws a zero-terminated Windows-1251 string with its first glyph at raster position
// (x, y) of the current modelview coordinates, in the colour set beforehand.
void PrintText(const char* text, std::uint32_t listBase, float x, float y);

}  // namespace prismat
