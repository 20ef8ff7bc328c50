// msgbox.cpp -- message boxes on the page, always echoed to the console's error stream
#include "platform/msgbox.h"

#include <cstdio>

#include "platform/codepage.h"
#include "platform/web/page.h"

namespace platform {
namespace {

MessageBoxSink sink;

}  // namespace

void SetMessageBoxSink(MessageBoxSink newSink) { sink = std::move(newSink); }

}  // namespace platform

// The page shows the box beside the canvas; nothing runs in a page while a box would
// block, so the program goes on at once, as it does without a display on the desktop.
int MessageBoxA(HWND, const char* text, const char* caption, UINT type) {
  std::string utf8Text = platform::CodePageToUtf8(platform::CodePage::Cyrillic1251, text ? text : "");
  std::string utf8Caption =
      platform::CodePageToUtf8(platform::CodePage::Cyrillic1251, caption ? caption : "Error");
  std::fprintf(stderr, "%s: %s\n", utf8Caption.c_str(), utf8Text.c_str());
  std::fflush(stderr);
  if (platform::sink) {
    platform::sink(text ? text : "", caption ? caption : "", type);
    return IDOK;
  }
  trilogy_page_message(utf8Caption.c_str(), utf8Text.c_str());
  return IDOK;
}
