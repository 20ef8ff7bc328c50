// bmp_fuzz.cpp -- decodes the fuzzer's bytes as a Kelvo2004 picture file
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "varez.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kelvo2004::TexturePicture picture;
  const int code = kelvo2004::DecodeBmp(std::span<const std::uint8_t>(data, size), picture);
  if (code != 0) {
    // A refused file is refused whole: nothing decoded, nothing reserved.
    if (code != kelvo2004::kErrorReadPastEnd || !picture.Texels.empty()) std::abort();
    return 0;
  }
  // What the texture gets must be exactly the picture the header names, keyed white alone.
  const std::size_t texels = std::size_t(picture.Width) * std::size_t(picture.Height);
  if (picture.Width < 0 || picture.Height < 0 || picture.Texels.size() != texels * 4) std::abort();
  for (std::size_t i = 0; i < texels; ++i) {
    const std::uint8_t* t = &picture.Texels[4 * i];
    const bool white = t[0] == 255 && t[1] == 255 && t[2] == 255;
    if (t[3] != (white ? 255 : 0)) std::abort();
  }
  return 0;
}
