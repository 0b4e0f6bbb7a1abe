// The PC's colour numbers against the ANSI ones, and the one ANSI colour
// sequence built from them. The PC orders its three colour bits
// blue-green-red, ANSI red-green-blue, so the same table maps both ways:
// ANSI 1 (red) is PC 4, PC 1 (blue) is ANSI 4.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace screen {

constexpr std::array<uint8_t, 8> kAnsiPcColour = {0, 4, 2, 6, 1, 5, 3, 7};

// Attribute byte: bits 0-2 foreground, 3 bright, 4-6 background, 7 blink.
constexpr uint8_t kAttrBright = 0x08;
constexpr uint8_t kAttrBlink = 0x80;

// The full colour sequence for a PC colour (background 0-7, foreground 0-15,
// blink 1 or not), as the door sends it and writes it in its ANSI files:
// ESC[0;0;3f;4bm, ESC[0;1;...m for a bright foreground, ESC[0;5 / ESC[1;5
// with blink. Every attribute is set anew, so no earlier one carries over.
// Always kAnsiColourLength bytes; the texts are made once, at compile time,
// as output sends one with nearly every change of colour.
constexpr size_t kAnsiColourLength = 12;
namespace detail {
// Index of a colour's sequence: what it depends on (blink, bright, the two colour digits).
constexpr size_t AnsiColourIndex(uint8_t back, uint8_t fore, uint8_t blink) {
  return static_cast<size_t>((blink == 1 ? 128 : 0) | (fore > 7 ? 64 : 0) | (fore & 7) << 3 | (back & 7));
}
struct AnsiColourTable {
  char text[256][kAnsiColourLength] = {};
  constexpr AnsiColourTable() {
    for (size_t i = 0; i < 256; ++i) {
      const bool blink = (i & 128) != 0, bright = (i & 64) != 0;
      char* t = text[i];
      t[0] = '\x1b', t[1] = '[';
      t[2] = blink && bright ? '1' : '0', t[3] = ';', t[4] = blink ? '5' : bright ? '1' : '0';
      t[5] = ';', t[6] = '3', t[7] = static_cast<char>('0' + kAnsiPcColour[(i >> 3) & 7]);
      t[8] = ';', t[9] = '4', t[10] = static_cast<char>('0' + kAnsiPcColour[i & 7]), t[11] = 'm';
    }
  }
};
inline constexpr AnsiColourTable kAnsiColours;
}  // namespace detail

inline std::string_view AnsiColourText(uint8_t back, uint8_t fore, uint8_t blink) {
  return {detail::kAnsiColours.text[detail::AnsiColourIndex(back, fore, blink)], kAnsiColourLength};
}
inline std::string AnsiColourSequence(uint8_t back, uint8_t fore, uint8_t blink) {
  return std::string(AnsiColourText(back, fore, blink));
}

// The attribute that sequence sets, from any attribute before it.
constexpr uint8_t AnsiColourAttribute(uint8_t back, uint8_t fore, uint8_t blink) {
  return static_cast<uint8_t>((blink == 1 ? kAttrBlink : 0) | (back & 7) << 4 | (fore & 15));
}

}  // namespace screen
