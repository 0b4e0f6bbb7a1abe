// ASCII-only case folding, the one way both programs fold case: DOS
// upper-cases a-z and leaves every other byte (the CP437 letters above 7Fh
// included) as it is, whatever the host's locale says.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dos {

constexpr char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr uint8_t AsciiUpper(uint8_t c) { return static_cast<uint8_t>(AsciiUpper(static_cast<char>(c))); }

inline std::string AsciiUpper(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = AsciiUpper(c);
  return r;
}

constexpr bool AsciiEqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  return true;
}

}  // namespace dos
