// glcontext.cpp -- pixel formats and OpenGL 1.1 contexts over the page canvas's WebGL
//
// Every window draws on the page's one canvas ("#canvas"). Its WebGL 1 context keeps its
// drawing buffer after the browser shows it (preserveDrawingBuffer), so reading pixels
// after a swap gives the frame shown, as the desktop's front buffer would, and a test
// reads the canvas as the player sees it. It has no alpha channel: the page must not
// show through where a game clears with alpha below one.
#include "platform/glcontext.h"

#include <emscripten/html5.h>
#include <webgl/webgl1.h>

#include <memory>

#include "platform/faults.h"
#include "platform/pixel_format.h"
#include "platform/web/dc.h"
#include "platform/web/gl_internal.h"
#include "platform/web/renderer.h"
#include "platform/web/yield.h"

struct GlContextObject {
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE webgl = 0;
  std::unique_ptr<platform::web::Context> gl;
  bool madeCurrent = false;  // the viewport starts as the canvas once it is first current
};

namespace {

constexpr const char* kCanvas = "#canvas";

GlContextObject* current = nullptr;

void Activate(GlContextObject* context) {
  emscripten_webgl_make_context_current(context ? context->webgl : 0);
  platform::web::MakeCurrent(context ? context->gl.get() : nullptr);
}

}  // namespace

int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* pfd) {
  if (platform::FaultActive(platform::Fault::ChoosePixelFormat)) return 0;
  if (!platform::web::StateOfDC(dc) || !pfd) return 0;
  if (pfd->iPixelType != PFD_TYPE_RGBA) return 0;
  return platform::kPixelFormat;
}

BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR*) {
  if (platform::FaultActive(platform::Fault::SetPixelFormat)) return FALSE;
  platform::web::DcState* state = platform::web::StateOfDC(dc);
  if (!state || format != platform::kPixelFormat) return FALSE;
  if (state->pixelFormat != 0 && state->pixelFormat != format) return FALSE;
  state->pixelFormat = format;
  return TRUE;
}

int DescribePixelFormat(HDC dc, int format, UINT bytes, PIXELFORMATDESCRIPTOR* pfd) {
  if (!platform::web::StateOfDC(dc)) return 0;
  if (pfd && bytes >= sizeof(PIXELFORMATDESCRIPTOR) && format == platform::kPixelFormat) {
    platform::FillPixelFormat(pfd);
  }
  return 1;
}

HGLRC wglCreateContext(HDC dc) {
  if (platform::FaultActive(platform::Fault::CreateContext)) return nullptr;
  platform::web::DcState* state = platform::web::StateOfDC(dc);
  if (!state || state->pixelFormat == 0) return nullptr;
  EmscriptenWebGLContextAttributes attributes;
  emscripten_webgl_init_context_attributes(&attributes);
  attributes.alpha = EM_FALSE;
  attributes.depth = EM_TRUE;
  attributes.stencil = EM_FALSE;
  attributes.antialias = EM_FALSE;  // the desktop format has no multisampling
  attributes.preserveDrawingBuffer = EM_TRUE;
  attributes.majorVersion = 1;
  attributes.minorVersion = 0;
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE webgl = emscripten_webgl_create_context(kCanvas, &attributes);
  if (webgl <= 0) return nullptr;
  auto context = std::make_unique<GlContextObject>();
  context->webgl = webgl;
  context->gl = std::make_unique<platform::web::Context>();
  // The programs and buffers are made in the new context; the current one stays current.
  emscripten_webgl_make_context_current(webgl);
  const bool ok = context->gl->renderer->Init();
  Activate(current);
  if (!ok) {
    emscripten_webgl_destroy_context(webgl);
    return nullptr;
  }
  return context.release();
}

BOOL wglMakeCurrent(HDC dc, HGLRC context) {
  if (!context) {
    if (platform::FaultActive(platform::Fault::ReleaseContext)) return FALSE;
    if (current) current->gl->renderer->Flush();
    current = nullptr;
    Activate(nullptr);
    return TRUE;
  }
  if (platform::FaultActive(platform::Fault::MakeCurrent)) return FALSE;
  if (!platform::web::StateOfDC(dc)) return FALSE;
  if (current && current != context) current->gl->renderer->Flush();
  if (emscripten_webgl_make_context_current(context->webgl) != EMSCRIPTEN_RESULT_SUCCESS) {
    return FALSE;
  }
  current = context;
  Activate(context);
  // Another context may have changed the WebGL state under this one.
  context->gl->renderer->TextureBindingChanged();
  if (!context->madeCurrent) {
    int width = 0, height = 0;
    emscripten_webgl_get_drawing_buffer_size(context->webgl, &width, &height);
    context->gl->s.viewport = {0, 0, width, height};
    context->gl->s.scissor = {0, 0, width, height};
    context->madeCurrent = true;
  }
  return TRUE;
}

BOOL wglDeleteContext(HGLRC context) {
  if (platform::FaultActive(platform::Fault::DeleteContext)) return FALSE;
  if (!context) return FALSE;
  // The canvas keeps its WebGL context for the page's life: what this one made goes now.
  emscripten_webgl_make_context_current(context->webgl);
  for (const auto& [name, texture] : context->gl->textures) {
    if (texture.webgl) emscripten_glDeleteTextures(1, &texture.webgl);
  }
  context->gl.reset();
  if (current == context) current = nullptr;
  emscripten_webgl_destroy_context(context->webgl);
  Activate(current);
  delete context;
  return TRUE;
}

HGLRC wglGetCurrentContext() { return current; }

BOOL SwapBuffers(HDC dc) {
  if (!platform::web::StateOfDC(dc)) return FALSE;
  if (current) current->gl->renderer->Flush();
  platform::web::FramePresented();
  return TRUE;
}
