// window_internal.h -- what the desktop's window, queue, context and font services share
// (not for games)
#pragma once

#include <SDL.h>

#include <cstdint>

#include "platform/window_system.h"

struct DeviceContextObject {
  HGDIOBJ font = nullptr;  // selected font
};

struct WindowObject : platform::WindowCore {
  SDL_Window* sdl = nullptr;
  bool minimized = false;
  bool maximizePending = false;  // maximised, the new size not yet known
  int pixelFormat = 0;
  DeviceContextObject dc;
};

namespace platform {

// True once SDL's video subsystem runs (a window was created).
bool VideoUp();
// The live window SDL knows by this id, or null.
WindowObject* WindowBySdlId(std::uint32_t id);
// Called by DeleteObject: no device context keeps a font that is about to go.
void DeselectEverywhere(HGDIOBJ object);

}  // namespace platform
