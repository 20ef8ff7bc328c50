// codepage.h -- the single-byte code pages the games write their text in
#pragma once

#include <string>
#include <string_view>

namespace platform {

enum class CodePage { Cyrillic1251, Western1252 };

// 0 for a byte the code page does not define (only bytes >= 0x80 can be undefined).
char32_t CodePageToUnicode(CodePage page, unsigned char byte);
// Undefined bytes become U+FFFD.
std::string CodePageToUtf8(CodePage page, std::string_view text);

}  // namespace platform
