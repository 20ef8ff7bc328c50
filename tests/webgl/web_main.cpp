// web_main.cpp -- the fixture drawn by the web backend's GL on the page's canvas
//
// Stands in for the web window service with one device context, draws the fixture once
// and leaves the frame for the page's driver in window.fixtureFrame (base64 RGBA,
// bottom row first).
#include <emscripten.h>

#include <cstdio>

#include "platform/glcontext.h"
#include "platform/web/dc.h"
#include "platform/web/yield.h"
#include "tests/webgl/fixture.h"

struct DeviceContextObject {};

namespace {

DeviceContextObject theDc;
platform::web::DcState theState;

}  // namespace

namespace platform::web {

DcState* StateOfDC(HDC dc) { return dc == &theDc ? &theState : nullptr; }
void DeselectEverywhere(HGDIOBJ object) {
  if (theState.font == object) theState.font = nullptr;
}
void FramePresented() {}

}  // namespace platform::web

EM_JS(void, Publish, (const unsigned char* pixels, int size, const char* error), {
  if (error) {
    window.fixtureError = UTF8ToString(error);
    return;
  }
  const bytes = HEAPU8.subarray(pixels, pixels + size);
  let text = "";
  for (let i = 0; i < bytes.length; i += 0x8000) {
    text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  }
  window.fixtureFrame = btoa(text);
});

int main() {
  HDC dc = &theDc;
  PIXELFORMATDESCRIPTOR pfd{};
  pfd.nSize = sizeof pfd;
  pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  if (!SetPixelFormat(dc, ChoosePixelFormat(dc, &pfd), &pfd)) {
    Publish(nullptr, 0, "no pixel format");
    return 1;
  }
  HGLRC rc = wglCreateContext(dc);
  if (!rc || !wglMakeCurrent(dc, rc)) {
    Publish(nullptr, 0, "no WebGL context");
    return 1;
  }
  if (!webgl_fixture::Setup(dc)) {
    Publish(nullptr, 0, "no fonts or texture");
    return 1;
  }
  webgl_fixture::Draw();
  const auto frame = webgl_fixture::ReadFrame();
  SwapBuffers(dc);
  Publish(frame.data(), static_cast<int>(frame.size()), nullptr);
  return 0;
}
