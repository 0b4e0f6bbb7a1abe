// A colour of the door's text as the PC's text attribute holds it:
// background (0-7), foreground (0-15) and blink; the sixteen foregrounds on
// black by name, which is how most of the door's text is coloured.
#pragma once

#include <cstdint>

namespace door {

struct Color {
  uint8_t Background = 0, Foreground = 15, Blink = 0;
  bool operator==(const Color&) const = default;

  // A foreground on black, steady (a colour number from the door's files).
  static constexpr Color Fore(uint8_t fore) { return Color{0, fore, 0}; }
  // The same colour blinking.
  constexpr Color Blinking() const { return Color{Background, Foreground, 1}; }

  static const Color kBlack, kBlue, kGreen, kCyan, kRed, kMagenta, kBrown, kLightGrey, kDarkGrey, kLightBlue,
      kLightGreen, kLightCyan, kLightRed, kLightMagenta, kYellow, kWhite;
};

inline constexpr Color Color::kBlack = Fore(0);
inline constexpr Color Color::kBlue = Fore(1);
inline constexpr Color Color::kGreen = Fore(2);
inline constexpr Color Color::kCyan = Fore(3);
inline constexpr Color Color::kRed = Fore(4);
inline constexpr Color Color::kMagenta = Fore(5);
inline constexpr Color Color::kBrown = Fore(6);
inline constexpr Color Color::kLightGrey = Fore(7);
inline constexpr Color Color::kDarkGrey = Fore(8);
inline constexpr Color Color::kLightBlue = Fore(9);
inline constexpr Color Color::kLightGreen = Fore(10);
inline constexpr Color Color::kLightCyan = Fore(11);
inline constexpr Color Color::kLightRed = Fore(12);
inline constexpr Color Color::kLightMagenta = Fore(13);
inline constexpr Color Color::kYellow = Fore(14);
inline constexpr Color Color::kWhite = Fore(15);

}  // namespace door
