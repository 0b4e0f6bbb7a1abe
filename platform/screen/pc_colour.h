// The PC's colour numbers against the ANSI ones. The PC orders its three
// colour bits blue-green-red, ANSI red-green-blue, so the same table maps
// both ways: ANSI 1 (red) is PC 4, PC 1 (blue) is ANSI 4.
#pragma once

#include <array>
#include <cstdint>

namespace screen {

constexpr std::array<uint8_t, 8> kAnsiPcColour = {0, 4, 2, 6, 1, 5, 3, 7};

// Attribute byte: bits 0-2 foreground, 3 bright, 4-6 background, 7 blink.
constexpr uint8_t kAttrBright = 0x08;
constexpr uint8_t kAttrBlink = 0x80;

}  // namespace screen
