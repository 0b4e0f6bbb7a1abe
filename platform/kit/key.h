// A key as the PC keyboard gives it: an ordinary key's byte, or 0 and the
// scan code of a two-code key (F10, arrows, Shift-Tab, ...).
#pragma once

#include <cstdint>

#include "platform/screen/keyboard.h"

namespace kit {

struct Key {
  uint8_t code = 0;
  uint8_t scan = 0;  // only when code is 0
  bool IsScan(uint8_t s) const { return code == 0 && scan == s; }
  bool IsChar(uint8_t c) const { return code != 0 && code == c; }
  bool Printable() const { return code >= 32 && code != 127; }
};

constexpr uint8_t kBackspace = 8, kTab = 9, kEnter = 13, kEsc = 27;

}  // namespace kit
