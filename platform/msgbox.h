// msgbox.h -- message boxes
#pragma once

#include <functional>
#include <string>

#include "wintypes.h"

// Writes "caption: text" to standard error, then shows a blocking message box (text in
// Windows-1251). Without a display it returns at once. Returns IDOK.
int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type);

namespace platform {

// Tests replace the box on the screen with a sink that records the call; an empty
// function restores the real box. Standard error is written either way.
using MessageBoxSink = std::function<void(const std::string& text, const std::string& caption,
                                          UINT type)>;
void SetMessageBoxSink(MessageBoxSink sink);

}  // namespace platform
