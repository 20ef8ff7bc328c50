// png_writer.h -- 8-bit RGB or RGBA pictures written as PNG files, for the icons and the
// screenshots the build and the tests make
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace trilogy::png {

// The PNG bytes of a `width` x `height` picture with `channels` 3 (RGB) or 4 (RGBA)
// bytes per pixel, top row first. Empty for a size or channel count PNG cannot hold or
// that does not match `pixels`.
std::vector<std::uint8_t> Encode(int width, int height, int channels,
                                 const std::vector<std::uint8_t>& pixels);

// Encodes and writes the file; on failure no file is left and `error` says why.
bool Write(const std::string& path, int width, int height, int channels,
           const std::vector<std::uint8_t>& pixels, std::string& error);

}  // namespace trilogy::png
