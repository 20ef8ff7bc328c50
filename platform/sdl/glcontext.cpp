// glcontext.cpp -- pixel formats and OpenGL contexts over SDL's GL support
#include "platform/glcontext.h"

#include <SDL.h>
#include <malloc.h>

#include "platform/faults.h"
#include "platform/pixel_format.h"
#include "platform/sdl/window_internal.h"

struct GlContextObject {
  SDL_GLContext context;
  SDL_Window* window;  // the window it was created for
};

namespace {

GlContextObject* current = nullptr;

}  // namespace

int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* pfd) {
  if (platform::FaultActive(platform::Fault::ChoosePixelFormat)) return 0;
  if (!platform::WindowOfDC(dc) || !pfd) return 0;
  // The nearest format: ours draws to a window with OpenGL in RGBA, whatever depth,
  // colour or buffer counts were asked for.
  if (pfd->iPixelType != PFD_TYPE_RGBA) return 0;
  return platform::kPixelFormat;
}

BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR*) {
  if (platform::FaultActive(platform::Fault::SetPixelFormat)) return FALSE;
  WindowObject* w = platform::WindowOfDC(dc);
  if (!w || format != platform::kPixelFormat) return FALSE;
  if (w->pixelFormat != 0 && w->pixelFormat != format) return FALSE;  // set once per window
  w->pixelFormat = format;
  return TRUE;
}

int DescribePixelFormat(HDC dc, int format, UINT bytes, PIXELFORMATDESCRIPTOR* pfd) {
  if (!platform::WindowOfDC(dc)) return 0;
  if (pfd && bytes >= sizeof(PIXELFORMATDESCRIPTOR) && format == platform::kPixelFormat) {
    platform::FillPixelFormat(pfd);
  }
  return 1;  // number of formats
}

HGLRC wglCreateContext(HDC dc) {
  if (platform::FaultActive(platform::Fault::CreateContext)) return nullptr;
  WindowObject* w = platform::WindowOfDC(dc);
  if (!w || w->pixelFormat == 0) return nullptr;
  // Mesa's software renderer copies every frame through a fresh heap block the size of
  // the window. Given back to the system after each frame, its pages fault in anew on
  // the next: a third of a 2D game's time in the kernel. The heap keeps them instead.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  SDL_GLContext context = SDL_GL_CreateContext(w->sdl);
  if (!context) return nullptr;
  // SDL makes a new context current; the system call does not.
  if (current) {
    SDL_GL_MakeCurrent(current->window, current->context);
  } else {
    SDL_GL_MakeCurrent(w->sdl, nullptr);
  }
  return new GlContextObject{context, w->sdl};
}

BOOL wglMakeCurrent(HDC dc, HGLRC context) {
  if (!context) {
    if (platform::FaultActive(platform::Fault::ReleaseContext)) return FALSE;
    if (current) SDL_GL_MakeCurrent(current->window, nullptr);
    current = nullptr;
    return TRUE;
  }
  if (platform::FaultActive(platform::Fault::MakeCurrent)) return FALSE;
  WindowObject* w = platform::WindowOfDC(dc);
  if (!w || w->sdl != context->window) return FALSE;
  if (SDL_GL_MakeCurrent(w->sdl, context->context) != 0) return FALSE;
  current = context;
  return TRUE;
}

BOOL wglDeleteContext(HGLRC context) {
  if (platform::FaultActive(platform::Fault::DeleteContext)) return FALSE;
  if (!context) return FALSE;
  if (current == context) {
    SDL_GL_MakeCurrent(context->window, nullptr);
    current = nullptr;
  }
  SDL_GL_DeleteContext(context->context);
  delete context;
  return TRUE;
}

HGLRC wglGetCurrentContext() { return current; }

BOOL SwapBuffers(HDC dc) {
  WindowObject* w = platform::WindowOfDC(dc);
  if (!w) return FALSE;
  SDL_GL_SwapWindow(w->sdl);
  platform::NoteFrameShown();
  return TRUE;
}
