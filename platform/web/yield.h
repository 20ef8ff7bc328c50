// yield.h -- where the web backend hands control back to the browser (not for games)
//
// A page's script must return to the browser for it to show a frame, deliver keys or
// play sound. The games' loops never return: they look at the queue without waiting and
// draw. So the backend gives the browser its turn (the loop's stack is put aside with
// ASYNCIFY and taken up again) at a buffer swap and at an empty look at the queue, and
// runs the player thread's turns from there.
#pragma once

#include <cstdint>

namespace platform::web {

// Called at the end of every SwapBuffers, once the frame's drawing is handed to WebGL:
// the page shows the canvas only when the program lets the browser run.
void FramePresented();

// Called when a look at the queue found nothing, before it looks once more, with the
// milliseconds until the next timer is due. A program with nothing to do (`idle`: the
// queue's idle rule) waits here for that timer or for what the page delivers. Any
// other gets the browser's turn now and then, and goes on at once.
void QueueLookedEmpty(bool idle, std::uint32_t untilTimerMs);

// The browser's turn: the loop's stack is put aside (ASYNCIFY) for `waitMs` or until
// the page delivers something, whichever comes first; 0 gives it one turn.
void HandBack(double waitMs);

}  // namespace platform::web
