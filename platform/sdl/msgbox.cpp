// msgbox.cpp -- message boxes over SDL, always echoed to standard error
#include "platform/msgbox.h"

#include <SDL.h>

#include <cstdio>
#include <mutex>

#include "platform/codepage.h"
#include "platform/window.h"

namespace platform {
namespace {

// Guards sink, which one thread may replace while another is putting up a box.
std::mutex sinkMutex;
MessageBoxSink sink;

}  // namespace

void SetMessageBoxSink(MessageBoxSink newSink) {
  std::lock_guard<std::mutex> lock(sinkMutex);
  sink = std::move(newSink);
}

}  // namespace platform

int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type) {
  // Null text is shown as an empty string and a null caption as "Error".
  std::string utf8Text = platform::CodePageToUtf8(platform::CodePage::Cyrillic1251, text ? text : "");
  std::string utf8Caption =
      platform::CodePageToUtf8(platform::CodePage::Cyrillic1251, caption ? caption : "Error");
  std::fprintf(stderr, "%s: %s\n", utf8Caption.c_str(), utf8Text.c_str());
  std::fflush(stderr);

  // The sink is copied under the lock but called after its release: sinkMutex is not recursive, so
  // a sink that called MessageBoxA or SetMessageBoxSink would otherwise deadlock.
  platform::MessageBoxSink current;
  {
    std::lock_guard<std::mutex> lock(platform::sinkMutex);
    current = platform::sink;
  }
  if (current) {
    // The sink gets the caller's own bytes, not the UTF-8 text, and an empty caption where the
    // caller passed null.
    current(text ? text : "", caption ? caption : "", type);
    return IDOK;
  }

  Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
  // The mask keeps only the icon bits, so button flags in the low four bits do not disturb the
  // comparison.
  if ((type & 0xF0) == MB_ICONERROR) flags = SDL_MESSAGEBOX_ERROR;
  if ((type & 0xF0) == MB_ICONWARNING) flags = SDL_MESSAGEBOX_WARNING;
  SDL_Window* parent = nullptr;
  if (std::uint32_t id = platform::SdlWindowId(owner)) parent = SDL_GetWindowFromID(id);
  // Without a display this fails at once; the text is on standard error already.
  SDL_ShowSimpleMessageBox(flags, utf8Caption.c_str(), utf8Text.c_str(), parent);
  return IDOK;
}
