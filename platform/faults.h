// faults.h -- fault switches: make any step that a game checks fail, for tests
#pragma once

namespace platform {

enum class Fault {
  RegisterClass,
  CreateWindow,
  GetDC,
  ChoosePixelFormat,
  SetPixelFormat,
  CreateContext,
  MakeCurrent,        // wglMakeCurrent with a context
  ReleaseContext,     // wglMakeCurrent with null
  DeleteContext,
  ReleaseDC,
  DestroyWindow,
  UnregisterClass,
  PerformanceCounter,  // QueryPerformanceFrequency reports no counter
  AudioOpen,
  ThreadStart,         // platform::StartThread reports that the system refused a thread
  Count
};

void SetFault(Fault fault, bool on = true);
void ClearFaults();
bool FaultActive(Fault fault);

}  // namespace platform
