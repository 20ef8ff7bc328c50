// pictures.h -- Kelvo2004's six pictures, painted by code and written as 24-bit BMP files
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pictures {

struct Rgb {
  std::uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};

// The see-through colour of the game: exactly this, and nothing else, is hidden.
constexpr Rgb kKey{255, 255, 255};

// A picture as it should appear on the screen, row 0 at the top.
struct Picture {
  int width = 0, height = 0;
  std::vector<Rgb> pixels;
  Picture(int w, int h, Rgb fill = {0, 0, 0})
      : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, fill) {}
  Rgb& At(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
  const Rgb& At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

struct PictureFile {
  std::string name;  // UTF-8 name on disk
  Picture picture;
  // The game maps the file's top row (as a viewer shows it) to the bottom of every quad
  // except the player's; such pictures are stored upside down so that they appear the
  // right way up.
  bool shownUpsideDown;
};

Picture Water();       // navy.bmp: open sea
Picture Grass();       // green.bmp: the border and captured land
Picture Trail();       // black.bmp: the trail being cut
Picture Background();  // fon.bmp: the night behind the field
Picture Figure();      // man.bmp: the player, facing right, on the key colour
Picture Ball();        // шарик.bmp: a shaded ball on the key colour

std::vector<PictureFile> AllPictures();

// An uncompressed 24-bit bottom-up BMP with a 54-byte header.
std::vector<std::uint8_t> EncodeBmp(const Picture& picture, bool upsideDown);
bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace pictures
