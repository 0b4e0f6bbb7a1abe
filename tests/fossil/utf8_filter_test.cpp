// The UTF-8 filter alone: CP437 out as UTF-8, UTF-8 in as CP437, and what
// happens to what has no form on the other side.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/fossil/filter.h"

using namespace std::string_literals;

namespace {

std::string Out(const std::string& bytes) {
  auto f = fossil::MakeUtf8Filter();
  std::string wire;
  f->Outbound(bytes, wire);
  return wire;
}

std::string In(const std::vector<std::string>& reads) {
  auto f = fossil::MakeUtf8Filter();
  std::string door, reply;
  for (const std::string& r : reads) f->Inbound(r, door, reply);
  EXPECT_EQ(reply, "");
  return door;
}

struct Case {
  const char* what;
  std::string from, to;
};

TEST(Utf8Filter, OutboundGlyphsAsUtf8ControlsAsTheyAre) {
  const Case cases[] = {
      {"ASCII", "Hello, 123", "Hello, 123"},
      {"full block", "\xdb", "\xe2\x96\x88"},
      {"half blocks", "\xdf\xdc", "\xe2\x96\x80\xe2\x96\x84"},
      {"e acute", "\x82", "\xc3\xa9"},
      {"double frame corner", "\xc9", "\xe2\x95\x94"},
      {"no-break space", "\xff", "\xc2\xa0"},
      {"ANSI colour sequence", "\x1b[0;1;33;40m", "\x1b[0;1;33;40m"},
      {"new line, backspace, bell, tab, form feed, NUL", "\r\n\b\a\t\f\0"s, "\r\n\b\a\t\f\0"s},
      {"smiley from a control byte", "\x01", "\xe2\x98\xba"},
      {"heart", "\x03", "\xe2\x99\xa5"},
      {"shift-out would switch the terminal's character set", "\x0e", "\xe2\x99\xab"},
      {"house", "\x7f", "\xe2\x8c\x82"},
  };
  for (const Case& c : cases) EXPECT_EQ(Out(c.from), c.to) << c.what;
}

TEST(Utf8Filter, EveryGlyphComesBackAsItsByte) {
  for (int b = 0x20; b < 0x100; ++b) {
    if (b == 0x7F) continue;  // a control on the way in
    std::string byte(1, static_cast<char>(b));
    EXPECT_EQ(In({Out(byte)}), byte) << "byte " << b;
  }
}

TEST(Utf8Filter, InboundToCp437OrAQuestionMark) {
  const Case cases[] = {
      {"ASCII and keys", "abc\r\x1b[A\b", "abc\r\x1b[A\b"},
      {"letters with CP437 forms", "\xc3\xa9\xc3\xbc\xc3\x84\xc3\xb1", "\x82\x81\x8e\xa4"},
      {"Greek beta typed for sharp s", "\xce\xb2", "\xe1"},
      {"euro sign has no CP437 form", "\xe2\x82\xac", "?"},
      {"emoji has none", "\xf0\x9f\x98\x80", "?"},
      {"heart would be Ctrl-C", "\xe2\x99\xa5", "?"},
      {"house would be DEL", "\xe2\x8c\x82", "?"},
      {"stray continuation byte", "a\x80" "b", "a?b"},
      {"lead byte cut short by ASCII", "\xc3" "A", "?A"},
      {"lead byte cut short by another lead", "\xc3\xc3\xa9", "?\x82"},
      {"overlong slash", "\xc0\xaf", "??"},
      {"overlong three-byte form", "\xe0\x80\xaf", "???"},
      {"surrogate", "\xed\xa0\x80", "???"},
      {"past U+10FFFF", "\xf4\x90\x80\x80", "????"},
      {"0xFF is never UTF-8", "\xff", "?"},
  };
  for (const Case& c : cases) EXPECT_EQ(In({c.from}), c.to) << c.what;
}

TEST(Utf8Filter, CharactersSplitAcrossReads) {
  EXPECT_EQ(In({"\xc3", "\xa9"}), "\x82");
  EXPECT_EQ(In({"x\xe2", "\x96", "\x88y"}), "x\xdby");
  EXPECT_EQ(In({"\xe2\x96", "A"}), "?A");
  EXPECT_EQ(In({"\xc3"}), "");  // waits for the rest
}

}  // namespace

namespace {

// Any bytes in reads of any size: what reaches the door is never more than
// came, never a control byte that was not sent as one, and the same however
// the reads fall.
TEST(Utf8Filter, RandomBytesInAnyPieces) {
  std::mt19937 rng(437);
  for (int run = 0; run < 200; ++run) {
    std::string wire;
    for (int i = 0; i < 500; ++i) wire.push_back(static_cast<char>(rng() % 256));
    std::string whole = In({wire});
    std::vector<std::string> pieces;
    for (size_t at = 0; at < wire.size();) {
      size_t n = 1 + rng() % 7;
      pieces.push_back(wire.substr(at, n));
      at += n;
    }
    ASSERT_EQ(In(pieces), whole);
    EXPECT_LE(whole.size(), wire.size());
    size_t controlsIn = 0, controlsOut = 0;
    for (unsigned char c : wire) controlsIn += c < 0x20 || c == 0x7F;
    for (unsigned char c : whole) controlsOut += c < 0x20 || c == 0x7F;
    EXPECT_EQ(controlsOut, controlsIn);
  }
}

}  // namespace

namespace {

// Long runs are copied a word at a time: whatever the mix, a block must come
// out as its bytes one by one would.
TEST(Utf8Filter, BlockIsItsBytesOneByOne) {
  std::mt19937 rng(11);
  for (int round = 0; round < 200; ++round) {
    std::string block;
    int n = static_cast<int>(rng() % 300);
    int special = 1 + static_cast<int>(rng() % 40);  // one byte in this many is not printable ASCII
    for (int i = 0; i < n; ++i)
      block.push_back(static_cast<char>(rng() % special == 0 ? rng() % 256 : 0x20 + rng() % 0x5F));
    std::string bytewise;
    for (char c : block) bytewise += Out(std::string(1, c));
    EXPECT_EQ(Out(block), bytewise) << "round " << round;
  }
}

}  // namespace
