// The PC's colour numbers against the ANSI ones, and the one ANSI colour
// sequence built from them. The PC orders its three colour bits
// blue-green-red, ANSI red-green-blue, so the same table maps both ways:
// ANSI 1 (red) is PC 4, PC 1 (blue) is ANSI 4.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace screen {

constexpr std::array<uint8_t, 8> kAnsiPcColour = {0, 4, 2, 6, 1, 5, 3, 7};

// Attribute byte: bits 0-2 foreground, 3 bright, 4-6 background, 7 blink.
constexpr uint8_t kAttrBright = 0x08;
constexpr uint8_t kAttrBlink = 0x80;

// The full colour sequence for a PC colour (background 0-7, foreground 0-15,
// blink 1 or not), as the door sends it and writes it in its ANSI files:
// ESC[0;0;3f;4bm, ESC[0;1;...m for a bright foreground, ESC[0;5 / ESC[1;5
// with blink. Every attribute is set anew, so no earlier one carries over.
inline std::string AnsiColourSequence(uint8_t back, uint8_t fore, uint8_t blink) {
  const bool bright = fore > 7;
  std::string seq = "\x1b[";
  if (blink == 1)
    seq += bright ? "1;5" : "0;5";
  else
    seq += bright ? "0;1" : "0;0";
  seq += ";3";
  seq += static_cast<char>('0' + kAnsiPcColour[fore & 7]);
  seq += ";4";
  seq += static_cast<char>('0' + kAnsiPcColour[back & 7]);
  seq += 'm';
  return seq;
}

// The attribute that sequence sets, from any attribute before it.
constexpr uint8_t AnsiColourAttribute(uint8_t back, uint8_t fore, uint8_t blink) {
  return static_cast<uint8_t>((blink == 1 ? kAttrBlink : 0) | (back & 7) << 4 | (fore & 15));
}

}  // namespace screen
