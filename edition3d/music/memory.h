// memory.h -- the load path's allocations: zeroed, and null when memory runs out
//
// Loading never throws: a module that does not fit in memory means no music, like a
// missing one. The file layer and the loader allocate only through here, which also lets
// the tests make each of their allocations fail in turn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

namespace prismat {

// Counts one allocation; true when it is the one the tests asked to refuse.
bool AllocationRefused();
// For tests: refuses the allocation `number`, counting from 0 after this call; -1 none.
void RefuseAllocation(std::int64_t number);

template <typename T>
T* NewZeroed() {
  return AllocationRefused() ? nullptr : new (std::nothrow) T{};
}

template <typename T>
T* NewZeroedArray(std::size_t count) {
  return AllocationRefused() ? nullptr : new (std::nothrow) T[count]();
}

}  // namespace prismat
