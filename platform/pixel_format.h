// pixel_format.h -- the one pixel format every window offers, as each backend's context
// service describes it (not for games)
#pragma once

#include "platform/glcontext.h"

namespace platform {

// RGBA 8-8-8-8 colour, 24-bit depth, double buffered: format 1, the only one.
constexpr int kPixelFormat = 1;

inline void FillPixelFormat(PIXELFORMATDESCRIPTOR* pfd) {
  *pfd = PIXELFORMATDESCRIPTOR{};
  pfd->nSize = sizeof(PIXELFORMATDESCRIPTOR);
  pfd->nVersion = 1;
  pfd->dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  pfd->iPixelType = PFD_TYPE_RGBA;
  pfd->cColorBits = 32;
  pfd->cRedBits = 8;
  pfd->cRedShift = 16;
  pfd->cGreenBits = 8;
  pfd->cGreenShift = 8;
  pfd->cBlueBits = 8;
  pfd->cBlueShift = 0;
  pfd->cDepthBits = 24;
  pfd->iLayerType = PFD_MAIN_PLANE;
}

static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40, "the descriptor keeps its system size");

}  // namespace platform
