// entry.h -- prismat's program entry
#pragma once

namespace prismat {

// Start to end: gate stamp, music, window and loop, music stopped. Returns the exit code.
int ProgramMain();

}  // namespace prismat
