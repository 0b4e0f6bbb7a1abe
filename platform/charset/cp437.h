// Code page 437, the PC's character set, and Unicode: the one table both
// the sysop's console and a caller's UTF-8 link translate through.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace charset {

char32_t Cp437ToUnicode(uint8_t ch);
// The CP437 byte for a code point, or -1 when it has none.
int UnicodeToCp437(char32_t cp);
std::string Cp437ToUtf8(std::string_view bytes);
// Appends cp as UTF-8 (a code point that has no encoding becomes U+FFFD).
void AppendUtf8(std::string& out, char32_t cp);

}  // namespace charset
