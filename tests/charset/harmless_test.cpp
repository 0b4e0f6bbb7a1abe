// Harmless, which every screen's copy of other people's text passes
// through: each byte value at each place of a text that takes every way
// through it (a block of sixteen, a word of eight, the bytes left), in
// both modes.
#include <gtest/gtest.h>

#include <string>

#include "platform/charset/cp437.h"

namespace {

bool Replaced(unsigned b, bool asciiOnly) { return b < 0x20 || b == 0x7F || (asciiOnly && b > 0x7E); }

TEST(Harmless, EveryByteAtEveryPlace) {
  for (bool asciiOnly : {false, true}) {
    for (unsigned b = 0; b < 256; ++b) {
      for (size_t at = 0; at < 27; ++at) {
        std::string text = "Caller Number 17, line two!";
        text[at] = static_cast<char>(b);
        std::string want = text;
        if (Replaced(b, asciiOnly)) want[at] = '?';
        ASSERT_EQ(charset::Harmless(text, asciiOnly), want) << "byte " << b << " at " << at << " asciiOnly " << asciiOnly;
      }
    }
  }
}

// HasControlByte, which output asks of every row it draws: the same
// bytes at the same places, and two at once.
TEST(HasControlByte, EveryByteAtEveryPlace) {
  EXPECT_FALSE(charset::HasControlByte(""));
  for (unsigned b = 0; b < 256; ++b) {
    for (size_t at = 0; at < 17; ++at) {
      std::string text = "Caller Number 17!";
      text[at] = static_cast<char>(b);
      ASSERT_EQ(charset::HasControlByte(text), b < 0x20) << "byte " << b << " at " << at;
      text[(at + 5) % 17] = '\x20';
      text[(at + 1) % 17] = '\x1f';
      ASSERT_TRUE(charset::HasControlByte(text)) << "byte " << b << " at " << at;
    }
  }
}

TEST(Harmless, WordsWithSeveralAndShortTails) {
  // Bytes that sit next to each other (one's borrow reaching the next) and
  // texts shorter than a word.
  EXPECT_EQ(charset::Harmless(std::string("\x1f\x20\x7f\x7e\x00\x01\xff\x80" "ab", 10)), "? ?~??\xff\x80" "ab");
  EXPECT_EQ(charset::Harmless(std::string("\x1f\x20\x7f\x7e\x00\x01\xff\x80" "ab", 10), true), "? ?~????ab");
  EXPECT_EQ(charset::Harmless("a\x1b[", false), "a?[");
  EXPECT_EQ(charset::Harmless(""), "");
}

}  // namespace
