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
// Text from files other people wrote (records, drop files), made harmless
// for a terminal: every control byte (below 0x20, and DEL) becomes '?', so
// no escape sequence, bell or line move of theirs reaches a screen. What
// Cp437ToUtf8 gives is harmless already (controls become their glyphs);
// this is the same for a CP437 screen. asciiOnly replaces every byte past
// 0x7E as well, for a terminal whose locale is not UTF-8 (where 0x80-0x9F
// are C1 controls and the rest no CP437 letter).
std::string Harmless(std::string_view cp437, bool asciiOnly = false);
void MakeHarmless(std::string& cp437, bool asciiOnly = false);  // the same, in place
// Where in b[from, to) the first control byte (below 0x20) is, to when
// there is none: what a screen may act on rather than show (every control
// code of a shown file and every byte the sysop's screen acts on is one).
// Many bytes at a step, for output that looks at every line it draws.
size_t FirstControlByte(const uint8_t* b, size_t from, size_t to);
// Whether some byte is a control byte.
bool HasControlByte(std::string_view bytes);
// Appends cp as UTF-8 (a code point that has no encoding becomes U+FFFD).
void AppendUtf8(std::string& out, char32_t cp);

}  // namespace charset
