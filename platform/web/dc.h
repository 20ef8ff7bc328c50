// dc.h -- what the web window service keeps for the context and font services (not for games)
//
// Device contexts belong to the window service (GetDC, ReleaseDC); the context service
// keeps each one's pixel format there and the font service its selected font.
#pragma once

#include "platform/wintypes.h"

namespace platform::web {

struct DcState {
  int pixelFormat = 0;     // 0 until SetPixelFormat
  HGDIOBJ font = nullptr;  // selected by SelectObject
};

// The state of a live window's device context; null for a handle that is not (or no
// longer) one. Implemented by the window service.
DcState* StateOfDC(HDC dc);
// Every device context that has `object` selected forgets it (DeleteObject of a font
// still selected). Implemented by the window service.
void DeselectEverywhere(HGDIOBJ object);

}  // namespace platform::web
