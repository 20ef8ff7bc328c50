// icons_test.cpp -- every icon drawn at every installed size: the same bytes each time,
// transparent outside its rounded frame, a picture of several colours inside, and each
// game's icon its own
#include "icons/icons.h"

#include <gtest/gtest.h>

#include <set>

namespace trilogy::icons {
namespace {

std::uint32_t Pixel(const Picture& p, int x, int y) {
  const std::uint8_t* q = &p.rgba[(std::size_t(y) * p.size + x) * 4];
  return (std::uint32_t{q[0]} << 24) | (std::uint32_t{q[1]} << 16) | (std::uint32_t{q[2]} << 8) | q[3];
}

TEST(Icons, EachSizeIsFramedDeterministicAndDistinct) {
  for (const int size : {48, 64, 128, 256}) {
    std::set<std::vector<std::uint8_t>> seen;
    for (const std::string& name : IconNames()) {
      SCOPED_TRACE(name + " at " + std::to_string(size));
      Picture a, b;
      ASSERT_TRUE(DrawIcon(name, size, a));
      ASSERT_TRUE(DrawIcon(name, size, b));
      ASSERT_EQ(a.rgba.size(), std::size_t(size) * size * 4);
      EXPECT_EQ(a.rgba, b.rgba);
      EXPECT_TRUE(seen.insert(a.rgba).second) << "the same picture as another game's";

      for (const auto& [x, y] : {std::pair{0, 0}, {size - 1, 0}, {0, size - 1}, {size - 1, size - 1}}) {
        EXPECT_EQ(Pixel(a, x, y) & 0xFF, 0u) << "corner " << x << "," << y << " not transparent";
      }
      std::set<std::uint32_t> colours;
      for (int y = size / 5; y < size - size / 5; ++y) {
        for (int x = size / 5; x < size - size / 5; ++x) {
          EXPECT_EQ(Pixel(a, x, y) & 0xFF, 0xFFu) << "hole at " << x << "," << y;
          colours.insert(Pixel(a, x, y));
        }
      }
      EXPECT_GT(colours.size(), 20u) << "hardly a picture";
    }
  }
}

TEST(Icons, UnknownNamesAndSizesAreRefused) {
  Picture p;
  EXPECT_FALSE(DrawIcon("pacman", 48, p));
  EXPECT_FALSE(DrawIcon("prismat", 0, p));
}

}  // namespace
}  // namespace trilogy::icons
