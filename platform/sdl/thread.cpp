// thread.cpp -- the player thread over std::thread and POSIX scheduling
#include "platform/thread.h"

#include <pthread.h>
#include <sched.h>

#include <system_error>

#include "platform/faults.h"

namespace platform {

bool StartThread(std::thread& thread, void (*body)()) {
  if (FaultActive(Fault::ThreadStart)) return false;
  try {
    thread = std::thread(body);
  } catch (const std::system_error&) {  // out of threads or memory for a stack
    return false;
  }
  return true;
}

bool RaiseThreadPriority(std::thread& thread) {
  if (!thread.joinable()) return false;
  // The lowest real-time priority already runs ahead of every ordinary thread, which is
  // all the player needs; higher ones would compete with the system's own.
  sched_param param{};
  param.sched_priority = sched_get_priority_min(SCHED_FIFO);
  return pthread_setschedparam(thread.native_handle(), SCHED_FIFO, &param) == 0;
}

}  // namespace platform
