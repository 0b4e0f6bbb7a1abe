// Code page 437 against Unicode.
#include <gtest/gtest.h>

#include <set>

#include "platform/screen/cp437.h"

namespace {

using namespace screen;

TEST(Cp437, EveryByteRoundTrips) {
  std::set<char32_t> seen;
  for (int b = 0; b < 256; ++b) {
    char32_t cp = Cp437ToUnicode(static_cast<uint8_t>(b));
    EXPECT_EQ(UnicodeToCp437(cp), b) << "byte " << b;
    EXPECT_TRUE(seen.insert(cp).second) << "byte " << b << " shares its code point";
  }
}

TEST(Cp437, Glyphs) {
  const std::vector<std::pair<int, char32_t>> rows = {
      {0x00, 0x0000}, {0x01, 0x263A}, {0x03, 0x2665}, {0x0A, 0x25D9}, {0x10, 0x25BA}, {0x1A, 0x2192},
      {0x1F, 0x25BC}, {0x20, 0x0020}, {0x41, 0x0041}, {0x7F, 0x2302}, {0x80, 0x00C7}, {0x82, 0x00E9},
      {0x9E, 0x20A7}, {0xB0, 0x2591}, {0xC4, 0x2500}, {0xC9, 0x2554}, {0xDB, 0x2588}, {0xE1, 0x00DF},
      {0xE6, 0x00B5}, {0xFA, 0x00B7}, {0xFE, 0x25A0}, {0xFF, 0x00A0},
  };
  for (const auto& [b, cp] : rows) EXPECT_EQ(Cp437ToUnicode(static_cast<uint8_t>(b)), cp) << "byte " << b;
}

TEST(Cp437, FromUnicode) {
  const std::vector<std::pair<char32_t, int>> rows = {
      {0x0001, 0x01},  // a typed control stays a control
      {0x007F, 0x7F}, {0x263A, 0x01}, {0x00E9, 0x82}, {0x03B2, 0xE1}, {0x2126, 0xEA}, {0x03BC, 0xE6},
      {0x20AC, -1},   {0x00C0, -1},  {0x1F600, -1},  {0x110000, -1},
  };
  for (const auto& [cp, b] : rows) EXPECT_EQ(UnicodeToCp437(cp), b) << "U+" << std::hex << static_cast<uint32_t>(cp);
}

TEST(Cp437, ToUtf8) {
  EXPECT_EQ(Cp437ToUtf8("A\x82\xc9\xcd\xbb\x01"), "A\xc3\xa9\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97\xe2\x98\xba");
  EXPECT_EQ(Cp437ToUtf8(""), "");
}

}  // namespace
