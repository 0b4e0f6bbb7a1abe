// The key decoder: what terminals send for a key, and the PC codes it gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/screen/keyboard.h"

namespace {

using namespace screen;
using Codes = std::vector<int>;

Codes Drain(KeyDecoder& d) {
  Codes out;
  while (d.HasKey()) out.push_back(d.NextCode());
  return out;
}

// Feeds bytes at time 0, then lets any pending Esc time out.
Codes Decode(std::string_view term, std::string_view bytes) {
  KeyDecoder d(term);
  d.Feed(bytes, 0);
  d.Tick(1000);
  return Drain(d);
}

struct KeyCase {
  const char* name;
  const char* term;  // "" = the built-in tables only
  std::string bytes;
  Codes codes;
};

const std::vector<KeyCase> kKeys = {
    // ordinary keys
    {"Letter", "", "a", {'a'}},
    {"EnterCr", "", "\r", {13}},
    {"EnterLf", "", "\n", {13}},
    {"EnterCrLfIsOneKey", "", "\r\n", {13}},
    {"TwoLfAreTwoKeys", "", "\n\n", {13, 13}},
    {"BackspaceDel", "", "\x7f", {8}},
    {"BackspaceCtrlH", "", "\b", {8}},
    {"Tab", "", "\t", {9}},
    {"CtrlA", "", "\x01", {1}},
    {"CtrlAtIsTwoCode", "", std::string("\0", 1), {0, 0x03}},
    {"LoneEsc", "", "\x1b", {27}},
    // xterm
    {"XtermF1", "xterm", "\x1bOP", {0, kScanF1}},
    {"XtermF2", "xterm", "\x1bOQ", {0, kScanF2}},
    {"XtermF3", "xterm", "\x1bOR", {0, kScanF3}},
    {"XtermF4", "xterm", "\x1bOS", {0, kScanF4}},
    {"XtermF5", "xterm", "\x1b[15~", {0, kScanF5}},
    {"XtermF6", "xterm", "\x1b[17~", {0, kScanF6}},
    {"XtermF7", "xterm", "\x1b[18~", {0, kScanF7}},
    {"XtermF8", "xterm", "\x1b[19~", {0, kScanF8}},
    {"XtermF9", "xterm", "\x1b[20~", {0, kScanF9}},
    {"XtermF10", "xterm", "\x1b[21~", {0, kScanF10}},
    {"XtermUpNormal", "xterm", "\x1b[A", {0, kScanUp}},
    {"XtermUpApplication", "xterm", "\x1bOA", {0, kScanUp}},
    {"XtermDown", "xterm", "\x1b[B", {0, kScanDown}},
    {"XtermRight", "xterm", "\x1b[C", {0, kScanRight}},
    {"XtermLeft", "xterm", "\x1bOD", {0, kScanLeft}},
    {"XtermHome", "xterm", "\x1b[H", {0, kScanHome}},
    {"XtermEnd", "xterm", "\x1b[F", {0, kScanEnd}},
    {"XtermHomeApplication", "xterm", "\x1bOH", {0, kScanHome}},
    {"XtermEndApplication", "xterm", "\x1bOF", {0, kScanEnd}},
    {"XtermShiftTab", "xterm", "\x1b[Z", {0, kScanShiftTab}},
    {"XtermShiftF1", "xterm", "\x1b[1;2P", {0, kScanF1}},
    {"XtermCtrlUp", "xterm", "\x1b[1;5A", {0, kScanUp}},
    {"XtermShiftF5", "xterm", "\x1b[15;2~", {0, kScanF5}},
    {"XtermKeypadEnter", "xterm", "\x1bOM", {13}},
    {"XtermF1WithoutTerminfo", "", "\x1bOP", {0, kScanF1}},
    // Linux console
    {"LinuxF1", "linux", "\x1b[[A", {0, kScanF1}},
    {"LinuxF2", "linux", "\x1b[[B", {0, kScanF2}},
    {"LinuxF3", "linux", "\x1b[[C", {0, kScanF3}},
    {"LinuxF4", "linux", "\x1b[[D", {0, kScanF4}},
    {"LinuxF5", "linux", "\x1b[[E", {0, kScanF5}},
    {"LinuxF6", "linux", "\x1b[17~", {0, kScanF6}},
    {"LinuxF10", "linux", "\x1b[21~", {0, kScanF10}},
    {"LinuxHome", "linux", "\x1b[1~", {0, kScanHome}},
    {"LinuxEnd", "linux", "\x1b[4~", {0, kScanEnd}},
    {"LinuxF1WithoutTerminfo", "", "\x1b[[A", {0, kScanF1}},
    // tmux and screen
    {"TmuxHome", "tmux-256color", "\x1b[1~", {0, kScanHome}},
    {"TmuxEnd", "tmux-256color", "\x1b[4~", {0, kScanEnd}},
    {"ScreenHome", "screen", "\x1b[1~", {0, kScanHome}},
    {"ScreenEnd", "screen", "\x1b[4~", {0, kScanEnd}},
    {"ScreenF1", "screen", "\x1bOP", {0, kScanF1}},
    // VT220
    {"Vt220Ins", "vt220", "\x1b[2~", {0, kScanIns}},
    {"Vt220Del", "vt220", "\x1b[3~", {0, kScanDel}},
    {"Vt220PgUp", "vt220", "\x1b[5~", {0, kScanPgUp}},
    {"Vt220PgDn", "vt220", "\x1b[6~", {0, kScanPgDn}},
    {"Vt220F1", "vt220", "\x1bOP", {0, kScanF1}},
    // rxvt
    {"RxvtHome", "rxvt", "\x1b[7~", {0, kScanHome}},
    {"RxvtEnd", "rxvt", "\x1b[8~", {0, kScanEnd}},
    {"RxvtF1", "rxvt", "\x1b[11~", {0, kScanF1}},
    // a terminal whose arrows look like Alt-letters: terminfo decides
    {"Vt52Up", "vt52", "\x1b" "A", {0, kScanUp}},
    {"AltAElsewhere", "xterm", "\x1b" "A", {0, 0x1E}},
    // Alt + key: the PC's scan codes by key row
    {"AltQ", "", "\x1bq", {0, 0x10}},
    {"AltP", "", "\x1bp", {0, 0x19}},
    {"AltA", "", "\x1b" "a", {0, 0x1E}},
    {"AltD", "", "\x1b" "d", {0, kScanAltD}},
    {"AltL", "", "\x1bl", {0, 0x26}},
    {"AltZ", "", "\x1bz", {0, 0x2C}},
    {"AltM", "", "\x1bm", {0, 0x32}},
    {"AltUpperCase", "", "\x1bX", {0, 0x2D}},
    {"Alt1", "", "\x1b" "1", {0, 0x78}},
    {"Alt0", "", "\x1b" "0", {0, 0x81}},
    {"AltOAlone", "", "\x1bO", {0, 0x18}},
    {"EscThenPunctuation", "", "\x1b!", {27, '!'}},
    {"EscEsc", "", "\x1b\x1b", {27, 27}},
    {"EscThenEnter", "", "\x1b\r", {27, 13}},
    {"EscBracketByHand", "", "\x1b[", {27, '['}},
    // UTF-8 becomes CP437; what CP437 lacks is dropped
    {"Utf8EAcute", "", "\xc3\xa9", {0x82}},
    {"Utf8AUmlaut", "", "\xc3\xa4", {0x84}},
    {"Utf8LightShade", "", "\xe2\x96\x91", {0xB0}},
    {"Utf8SharpS", "", "\xc3\x9f", {0xE1}},
    {"Utf8NoCp437Form", "", "a\xe2\x82\xac" "b", {'a', 'b'}},
    {"Utf8Emoji", "", "\xf0\x9f\x98\x80", {}},
    {"Utf8BadLead", "", "\xff" "a", {'a'}},
    {"Utf8BadContinuation", "", "\xc3" "a", {'a'}},
    {"Utf8Overlong", "", "\xc0\xaf" "a", {'a'}},
    {"Utf8Surrogate", "", "\xed\xa0\x80" "a", {'a'}},
    {"Utf8Unfinished", "", "\xe2\x96", {}},
    // the byte that cuts a character short is a key of its own
    {"Utf8CutShortByAKey", "", "\xe2\x82\x1b[A", {0, kScanUp}},
    {"Utf8CutShortByALead", "", "\xc3\xc3\xa9", {0x82}},
    // what names no PC key is dropped whole
    {"UnknownTilde", "xterm", "\x1b[99~x", {'x'}},
    {"F11Dropped", "xterm", "\x1b[23~x", {'x'}},
    {"UnknownLetter", "xterm", "\x1b[1;5Wx", {'x'}},
    {"ArrowWithCount", "", "\x1b[2Ax", {'x'}},
    {"MouseReport", "xterm", "\x1b[<0;12;5Mx", {'x'}},
    {"UnknownSs3", "", "\x1bOzx", {'x'}},
    {"UnknownLinux", "", "\x1b[[Zx", {'x'}},
    {"UnfinishedCsi", "", "\x1b[1;", {}},
    {"BrokenCsiKeepsTheControl", "", "\x1b[1\r", {13}},
    {"OverlongCsi", "", "\x1b[" + std::string(100, '1') + "~x", {'x'}},
    {"OverlongSs3", "", "\x1bO" + std::string(100, '1') + "Px", {'x'}},
    // Too long to be a key even though its number and final would name one.
    {"OverlongCsiNamingAKey", "", "\x1b[1" + std::string(40, ' ') + "~x", {'x'}},
    // keys in a row
    {"Mixed", "xterm", "ab\x1b[Acd\x1b[3~\x1bOP", {'a', 'b', 0, kScanUp, 'c', 'd', 0, kScanDel, 0, kScanF1}},
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class KeyTable : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyTable, AllAtOnce) {
  const KeyCase& c = GetParam();
  EXPECT_EQ(Decode(c.term, c.bytes), c.codes);
}

// A terminal may hand a sequence over in pieces; as long as they come
// within the time-out the key is the same.
TEST_P(KeyTable, ByteByByte) {
  const KeyCase& c = GetParam();
  KeyDecoder d(c.term);
  for (size_t i = 0; i < c.bytes.size(); ++i) d.Feed(c.bytes.substr(i, 1), static_cast<int64_t>(i));
  d.Tick(100000);
  EXPECT_EQ(Drain(d), c.codes);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyTable, ::testing::ValuesIn(kKeys),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EscTimeout, LoneEscComesOnlyWhenTheTimeOutHasPassed) {
  KeyDecoder d;
  d.Feed("\x1b", 1000);
  EXPECT_FALSE(d.HasKey());
  EXPECT_EQ(d.PendingDeadline(), 1000 + KeyDecoder::kEscTimeoutMs);
  d.Tick(1000 + KeyDecoder::kEscTimeoutMs - 1);
  EXPECT_FALSE(d.HasKey());
  d.Tick(1000 + KeyDecoder::kEscTimeoutMs);
  EXPECT_EQ(Drain(d), (Codes{27}));
  EXPECT_EQ(d.PendingDeadline(), -1);
}

TEST(EscTimeout, RestOfASequenceWithinTheTimeOutIsOneKey) {
  KeyDecoder d("xterm");
  d.Feed("\x1b", 0);
  d.Feed("[", KeyDecoder::kEscTimeoutMs - 10);
  d.Feed("A", KeyDecoder::kEscTimeoutMs - 1);
  EXPECT_EQ(Drain(d), (Codes{0, kScanUp}));
}

TEST(EscTimeout, BytesAfterTheTimeOutAreKeysOfTheirOwn) {
  KeyDecoder d("xterm");
  d.Feed("\x1b", 0);
  d.Feed("[A", KeyDecoder::kEscTimeoutMs + 5);  // nobody called Tick in between
  d.Tick(KeyDecoder::kEscTimeoutMs * 10);
  EXPECT_EQ(Drain(d), (Codes{27, '[', 'A'}));
}

TEST(EscTimeout, DeadlineFollowsTheBytesStillWaiting) {
  KeyDecoder d;
  d.Feed("\x1b", 0);
  d.Feed("[Ax\x1b", 20);  // the arrow is complete; a new Esc began at 20
  EXPECT_EQ(Drain(d), (Codes{0, kScanUp, 'x'}));
  EXPECT_EQ(d.PendingDeadline(), 20 + KeyDecoder::kEscTimeoutMs);
}

TEST(EscTimeout, UnfinishedUtf8IsDroppedAtTheTimeOut) {
  KeyDecoder d;
  d.Feed("\xc3", 0);
  EXPECT_EQ(d.PendingDeadline(), KeyDecoder::kEscTimeoutMs);
  d.Feed("\xa9", 10);
  EXPECT_EQ(Drain(d), (Codes{0x82}));
  d.Feed("\xc3", 20);
  d.Tick(20 + KeyDecoder::kEscTimeoutMs);
  EXPECT_FALSE(d.HasKey());
  EXPECT_EQ(d.PendingDeadline(), -1);
}

TEST(EscTimeout, NothingPendingNoDeadline) {
  KeyDecoder d;
  EXPECT_EQ(d.PendingDeadline(), -1);
  d.Feed("abc", 5);
  EXPECT_EQ(d.PendingDeadline(), -1);
  EXPECT_EQ(d.NextCode(), 'a');
  d.NextCode();
  d.NextCode();
  EXPECT_EQ(d.NextCode(), 0);  // none left
}

// Any bytes give a well-formed stream: every 0 is followed by a code, and
// after the time-out nothing is held back.
TEST(KeyNoise, CodesStayWellFormed) {
  KeyDecoder d("xterm");
  uint32_t seed = 99;
  const std::string pieces[] = {"\x1b", "[", "O", ";", "1", "5", "~", "A", "\xc3", "\xe2", "\x80", "\r", "\n"};
  int64_t now = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string chunk;
    for (int i = 0; i < 8; ++i) {
      seed = seed * 1103515245 + 12345;
      uint32_t r = seed >> 16;
      chunk += (r & 1) ? pieces[r % 13] : std::string(1, static_cast<char>(r >> 4));
    }
    now += (seed >> 28) * 10;
    d.Feed(chunk, now);
    while (d.HasKey()) {
      if (d.NextCode() == 0) {
        ASSERT_TRUE(d.HasKey()) << "a two-code key without its second code";
        ASSERT_NE(d.NextCode(), 0);
      }
    }
  }
  d.Tick(now + KeyDecoder::kEscTimeoutMs);
  EXPECT_EQ(d.PendingDeadline(), -1);
}

}  // namespace
