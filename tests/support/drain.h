// drain.h -- every message the queue hands out now, each but WM_QUIT dispatched
#pragma once

#include <vector>

#include "platform/window.h"

namespace testing_support {

inline std::vector<MSG> Drain() {
  std::vector<MSG> out;
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    out.push_back(msg);
    if (msg.message != WM_QUIT) DispatchMessageA(&msg);
  }
  return out;
}

}  // namespace testing_support
