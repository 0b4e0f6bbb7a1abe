// The UTF-8 decoder both the caller's link and the sysop's keyboard read
// through: every case decodes the same whole, split at any byte, or byte by
// byte, since a terminal or a socket may cut a character anywhere.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/charset/utf8.h"

namespace {

using charset::kReplacement;
using charset::Utf8Decoder;
constexpr char32_t R = kReplacement;

struct Case {
  const char* name;
  std::string bytes;
  std::u32string points;
  bool pending = false;  // an unfinished character is left waiting
};

const std::vector<Case> kCases = {
    {"Ascii", "aZ~\x7f", U"aZ~\x7f"},
    {"Nul", std::string("\0a", 2), std::u32string(U"\0a", 2)},
    {"TwoBytes", "\xc3\xa9", U"\u00e9"},
    {"ThreeBytes", "\xe2\x82\xac", U"\u20ac"},
    {"FourBytes", "\xf0\x9f\x98\x80", U"\U0001F600"},
    {"EdgesOfEachLength", "\xc2\x80\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf\xf0\x90\x80\x80\xf4\x8f\xbf\xbf",
     U"\u0080\u07ff\u0800\uffff\U00010000\U0010FFFF"},
    {"BesideTheSurrogates", "\xed\x9f\xbf\xee\x80\x80", U"\ud7ff\ue000"},
    // One U+FFFD for each maximal broken part.
    {"StrayContinuation", "\x80" "a\xbf", {R, U'a', R}},
    {"BadLeads", "\xc0\xc1\xf5\xff", {R, R, R, R}},
    {"OverlongTwoBytes", "\xc0\xaf", {R, R}},
    {"OverlongThreeBytes", "\xe0\x80\xaf", {R, R, R}},
    {"OverlongFourBytes", "\xf0\x8f\xbf\xbf", {R, R, R, R}},
    {"Surrogate", "\xed\xa0\x80", {R, R, R}},
    {"PastTheLastCodePoint", "\xf4\x90\x80\x80", {R, R, R, R}},
    {"CutShortByAscii", "\xe2\x82" "A", {R, U'A'}},
    {"CutShortByEsc", "\xf0\x9f\x98\x1b", {R, 0x1B}},
    {"CutShortByALead", "\xc3\xc3\xa9", {R, U'\u00e9'}},
    {"CutShortByABadLead", "\xe2\xff", {R, R}},
    {"UnfinishedAtTheEnd", "a\xf0\x9f\x98", U"a", true},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Utf8Table : public ::testing::TestWithParam<Case> {};

TEST_P(Utf8Table, Whole) {
  const Case& c = GetParam();
  Utf8Decoder d;
  std::u32string out;
  d.Decode(c.bytes, out);
  EXPECT_EQ(out, c.points);
  EXPECT_EQ(d.Pending(), c.pending);
}

TEST_P(Utf8Table, SplitAnywhere) {
  const Case& c = GetParam();
  for (size_t cut = 0; cut <= c.bytes.size(); ++cut) {
    Utf8Decoder d;
    std::u32string out;
    d.Decode(c.bytes.substr(0, cut), out);
    d.Decode(c.bytes.substr(cut), out);
    EXPECT_EQ(out, c.points) << "cut at " << cut;
    EXPECT_EQ(d.Pending(), c.pending) << "cut at " << cut;
  }
}

TEST_P(Utf8Table, ByteByByte) {
  const Case& c = GetParam();
  Utf8Decoder d;
  std::u32string out;
  for (char b : c.bytes) d.Decode(std::string_view(&b, 1), out);
  EXPECT_EQ(out, c.points);
}

INSTANTIATE_TEST_SUITE_P(Utf8, Utf8Table, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The steps a reader that acts on each byte sees: M more, P a code point,
// B a bad byte, X a character broken off before the byte (which is put
// again, as the reader must, and then gives its own step).
TEST(Utf8Steps, EachByteSaysWhatHappened) {
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"a", "P"},
      {"\xc3\xa9", "MP"},
      {"\xf0\x9f\x98\x80", "MMMP"},
      {"\x80", "B"},
      {"\xe2\x82\x1b", "MMXP"},
      {"\xe0\x80", "MXB"},
      {"\xed\xa0", "MXB"},
      {"\xc3\xc3\xa9", "MXMP"},
      {"\xf4\x90", "MXB"},
  };
  for (const auto& [bytes, want] : rows) {
    Utf8Decoder d;
    std::string got;
    for (char ch : bytes) {
      auto b = static_cast<uint8_t>(ch);
      Utf8Decoder::Step s = d.Put(b);
      if (s == Utf8Decoder::Step::kBroken) {
        got += 'X';
        EXPECT_FALSE(d.Pending());
        s = d.Put(b);
        EXPECT_NE(s, Utf8Decoder::Step::kBroken);
      }
      got += s == Utf8Decoder::Step::kMore ? 'M' : s == Utf8Decoder::Step::kPoint ? 'P' : s == Utf8Decoder::Step::kBad ? 'B' : '?';
    }
    EXPECT_EQ(got, want) << testing::PrintToString(bytes);
  }
  Utf8Decoder d;
  ASSERT_EQ(d.Put(0xE2), Utf8Decoder::Step::kMore);
  ASSERT_EQ(d.Put(0x82), Utf8Decoder::Step::kMore);
  ASSERT_EQ(d.Put(0xAC), Utf8Decoder::Step::kPoint);
  EXPECT_EQ(d.Point(), U'\u20ac');
}

// Every byte value after every kind of start: never a code point past
// U+10FFFF or a surrogate, and Decode always leaves a well-formed result.
TEST(Utf8Steps, NoByteGivesAnInvalidCodePoint) {
  const std::vector<std::string> starts = {"", "\xc2", "\xe0", "\xed", "\xef", "\xf0", "\xf4", "\xf0\x90", "\xe1\x80"};
  for (const std::string& start : starts)
    for (int b = 0; b < 256; ++b)
      for (int b2 : {0x80, 0xBF}) {
        Utf8Decoder d;
        std::u32string out;
        std::string bytes = start + static_cast<char>(b) + static_cast<char>(b2) + static_cast<char>(b2);
        d.Decode(bytes, out);
        for (char32_t cp : out) {
          EXPECT_LE(cp, 0x10FFFFu);
          EXPECT_FALSE(cp >= 0xD800 && cp <= 0xDFFF) << testing::PrintToString(bytes);
        }
      }
}

}  // namespace
