// yield.h -- where the web backend hands control back to the browser (not for games)
#pragma once

namespace platform::web {

// Called at the end of every SwapBuffers, once the frame's drawing is handed to WebGL:
// the page shows the canvas only when the program lets the browser run.
void FramePresented();

// The browser's turn: the loop's stack is put aside (ASYNCIFY) for `waitMs` or until
// the page delivers something, whichever comes first; 0 gives it one turn.
void HandBack(double waitMs);

}  // namespace platform::web
