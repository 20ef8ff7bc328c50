// thread_test.cpp -- the player thread's start and priority
#include "platform/thread.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <cstddef>

#include "platform/faults.h"

namespace {

TEST(ThreadPriority, RaisedToRealTimeOrLeftAlone) {
  std::atomic<bool> stop{false};
  std::thread worker([&stop] {
    while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  bool raised = platform::RaiseThreadPriority(worker);
  int policy = -1;
  sched_param param{};
  ASSERT_EQ(pthread_getschedparam(worker.native_handle(), &policy, &param), 0);
  if (raised) {
    EXPECT_EQ(policy, SCHED_FIFO);
  } else {
    EXPECT_EQ(policy, SCHED_OTHER) << "a failed raise must leave the thread as it was";
  }
  stop = true;
  worker.join();
  EXPECT_FALSE(platform::RaiseThreadPriority(worker)) << "no thread to raise";
}

// A default stack larger than the address space makes every new thread fail for real,
// the way a system out of threads or memory refuses one.
TEST(StartThread, RefusedBySystemOrFaultSwitch) {
  static std::atomic<int> runs{0};
  void (*body)() = [] { ++runs; };
  pthread_attr_t saved;
  ASSERT_EQ(pthread_getattr_default_np(&saved), 0);
  pthread_attr_t huge;
  pthread_attr_init(&huge);
  ASSERT_EQ(pthread_attr_setstacksize(&huge, std::size_t{1} << 52), 0);
  ASSERT_EQ(pthread_setattr_default_np(&huge), 0);
  std::thread thread;
  const bool started = platform::StartThread(thread, body);
  pthread_setattr_default_np(&saved);
  pthread_attr_destroy(&huge);
  pthread_attr_destroy(&saved);
  EXPECT_FALSE(started);
  EXPECT_FALSE(thread.joinable());

  platform::SetFault(platform::Fault::ThreadStart);
  EXPECT_FALSE(platform::StartThread(thread, body));
  EXPECT_FALSE(thread.joinable());
  platform::ClearFaults();

  ASSERT_TRUE(platform::StartThread(thread, body));
  thread.join();
  EXPECT_EQ(runs, 1);
}

}  // namespace
