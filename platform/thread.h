// thread.h -- the music player's thread: started, and raised above ordinary threads
#pragma once

#include <thread>

namespace platform {

// Called by SongPlay to start the player thread (CreateThread). False, with `thread`
// left without a thread, when the system refuses a new one or the ThreadStart fault is on.
bool StartThread(std::thread& thread, void (*body)());

// Called by SongPlay right after it starts the player thread: moves the thread to a
// real-time scheduling class where the system allows it; otherwise nothing changes.
// True when the priority was raised.
bool RaiseThreadPriority(std::thread& thread);

}  // namespace platform
