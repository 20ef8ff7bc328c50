// text.h -- Kelvo's bitmap font and text output in client pixels
#pragma once

#include <cstdint>
#include <string>

#include "platform/wintypes.h"

namespace kelvo {

extern std::uint32_t FontBase;  // the first of 96 lists, for the codes 32..127

// Once, with the context current: bold "arial", cell height 24, average width 10.
void BuildFont(HDC dc);
// The text at the current raster position; codes outside 32..127 draw nothing.
void PrintText(const std::string& text);
// The text in white at (x, y) pixels from the client area's bottom-left corner.
void PrintAt(std::int32_t x, std::int32_t y, const std::string& text);

}  // namespace kelvo
