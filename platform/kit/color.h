// PC text attributes from colour numbers: foreground 0-15 in the low nibble,
// background 0-7 in bits 4-6. Blink is never set by the kit.
#pragma once

#include <cstdint>

namespace kit {

// Out-of-range numbers (a colour file can hold anything) are masked to the
// range the PC adapter has, never trusted.
constexpr uint8_t Attr(uint8_t fore, uint8_t back) {
  return static_cast<uint8_t>(((back & 0x07) << 4) | (fore & 0x0F));
}

}  // namespace kit
