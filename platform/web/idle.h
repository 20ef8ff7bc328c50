// idle.h -- the hand-back to the browser at the message queue (not for games)
//
// A page's script must return to the browser for it to show a frame, deliver keys or
// play sound. The games' loops never return: they look at the queue without waiting and
// draw. So the backend gives the browser its turn (the loop's stack is put aside with
// ASYNCIFY and taken up again) at a buffer swap (FramePresented, yield.h) and at an empty
// look at the queue, and runs the player thread's turns from there.
#pragma once

#include <cstdint>

namespace platform::web {

// Called by PeekMessageA when it found nothing, before it looks once more, with the
// milliseconds until the next timer is due. A program that has drawn nothing since its
// last empty look has nothing to do: it waits here for that timer or for what the page
// delivers. Any other gets the browser's turn now and then, and goes on at once.
void QueueLookedEmpty(std::uint32_t untilTimerMs);
// Called by PeekMessageA after every look with what it found.
void QueueLooked(bool found);

}  // namespace platform::web
