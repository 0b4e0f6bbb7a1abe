// Small pure operations on texts, numbers and the clock that the runtime and
// the door share. Texts are byte strings (CP437); results are cut to 255.
// Letters are the ASCII letters only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos/clock.h"

namespace door {

// The longest text, and so the longest path the door keeps (a directory or
// file name from the command line or the environment).
inline constexpr size_t kPathMax = 255;

std::string TimeStr(const dos::DateTime& t);  // HH:MM:SS
std::string DateStr(const dos::DateTime& t);  // MM-DD-YY
std::string UpperStr(std::string_view s);
std::string ProperName(std::string_view s);
char LowerChar(char c);
char UpperChar(char c);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);
std::string LeftStr(std::string_view s, int n);
std::string PadLeft(std::string_view s, int width);
std::string PadRight(std::string_view s, int width);
// PadLeft / PadRight of s appended to out (for widths up to 255, the same
// bytes), for texts built piece by piece in one buffer.
void AppendPadLeft(std::string& out, std::string_view s, int width);
void AppendPadRight(std::string& out, std::string_view s, int width);
std::string CenterFill(std::string_view s, int width);
std::string CenterText(std::string_view s, int width);  // CenterFill without the right-hand fill
std::string StringOfChar(int count, char c);
std::string IntToStr(int32_t n);
std::string WordToStr(uint16_t n);
std::string FirstWords(std::string_view s, int n);
// Pascal Val of a whole text after leading spaces: false when not wholly a number.
bool ParseInt(std::string_view s, int32_t& value);
// Cuts to at most n bytes.
std::string Cut(std::string_view s, size_t n);

}  // namespace door
