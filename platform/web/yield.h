// yield.h -- where the web backend hands control back to the browser (not for games)
#pragma once

namespace platform::web {

// Called at the end of every SwapBuffers, once the frame's drawing is handed to WebGL:
// the page shows the canvas only when the program lets the browser run. The window
// service implements it (for example as an ASYNCIFY sleep until the next animation frame).
void FramePresented();

}  // namespace platform::web
