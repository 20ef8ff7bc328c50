// gl_test_window.h -- a real window with a current OpenGL context, for drawing tests
//
// Tests run under Xvfb (tests/with-xvfb); pixels are read back from the back buffer
// before any swap.
#pragma once

#include <GL/gl.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/window.h"

namespace testing_support {

struct Rgb {
  std::uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};

class GlTestWindow {
 public:
  // A hidden-frame window whose client area is width x height, context current.
  GlTestWindow(int width, int height);
  ~GlTestWindow();
  GlTestWindow(const GlTestWindow&) = delete;
  GlTestWindow& operator=(const GlTestWindow&) = delete;

  bool ok() const { return context_ != nullptr; }
  HWND window() const { return window_; }
  HDC dc() const { return dc_; }
  int width() const { return width_; }
  int height() const { return height_; }

  // Pixel (x, y) of the back buffer, y counted from the top row.
  Rgb Pixel(int x, int y) const;
  // The whole back buffer, top row first, RGB triples.
  std::vector<std::uint8_t> ReadAll() const;

 private:
  int width_, height_;
  HWND window_ = nullptr;
  HDC dc_ = nullptr;
  HGLRC context_ = nullptr;
};

}  // namespace testing_support
