// gl_test_window.cpp -- a real window with a current OpenGL context, for drawing tests
#include "tests/support/gl_test_window.h"

#include <algorithm>

#include "platform/glcontext.h"

namespace testing_support {
namespace {

// Opens a popup window, makes an OpenGL context current on it and reads pixels back for tests. The
// constructor stores the context only once it is current, so ok() stays false after a failure at
// any earlier step. Both reads need that context still current, and both flip y because OpenGL
// counts rows from the bottom.
LRESULT TestWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

constexpr const char* kClassName = "GlTestWindow";

}  // namespace

GlTestWindow::GlTestWindow(int width, int height) : width_(width), height_(height) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = TestWindowProc;
  wc.lpszClassName = kClassName;
  RegisterClassA(&wc);  // may exist from an earlier window of this test run
  // A popup has no frame, so the client area is exactly the size asked for.
  window_ = CreateWindowExA(0, kClassName, "test", WS_POPUP, 0, 0, width, height, nullptr,
                            nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!window_) return;
  dc_ = GetDC(window_);
  PIXELFORMATDESCRIPTOR pfd{};
  pfd.nSize = sizeof pfd;
  pfd.nVersion = 1;
  pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  pfd.cColorBits = 32;
  pfd.cDepthBits = 16;
  int format = ChoosePixelFormat(dc_, &pfd);
  if (!SetPixelFormat(dc_, format, &pfd)) return;
  HGLRC context = wglCreateContext(dc_);
  if (!context || !wglMakeCurrent(dc_, context)) {
    // The destructor frees only context_, which is still null here, so this context must be
    // deleted now.
    if (context) wglDeleteContext(context);
    return;
  }
  context_ = context;
  glViewport(0, 0, width, height);
  glReadBuffer(GL_BACK);
}

GlTestWindow::~GlTestWindow() {
  // The context is released before it is deleted, and both happen while its window still exists.
  if (context_) {
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(context_);
  }
  if (window_) DestroyWindow(window_);
  UnregisterClassA(kClassName, GetModuleHandleA(nullptr));
}

Rgb GlTestWindow::Pixel(int x, int y) const {
  GLubyte p[4] = {0, 0, 0, 0};
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // With height 100, y = 0 reads OpenGL row 99.
  glReadPixels(x, height_ - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
  return Rgb{p[0], p[1], p[2]};
}

std::vector<std::uint8_t> GlTestWindow::ReadAll() const {
  std::vector<std::uint8_t> bottomUp(static_cast<std::size_t>(width_) * height_ * 3);
  // Rows are packed tightly; under the default alignment of 4, a 5-pixel row of 15 bytes would
  // take 16 and overrun the buffer.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width_, height_, GL_RGB, GL_UNSIGNED_BYTE, bottomUp.data());
  std::vector<std::uint8_t> topDown(bottomUp.size());
  std::size_t row = static_cast<std::size_t>(width_) * 3;
  for (int y = 0; y < height_; ++y) {
    std::copy_n(bottomUp.begin() + static_cast<std::ptrdiff_t>((height_ - 1 - y) * row), row,
                topDown.begin() + static_cast<std::ptrdiff_t>(y * row));
  }
  return topDown;
}

}  // namespace testing_support
