// The local stream as DOS with ANSI.SYS shows it: bytes in, screen out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/screen/pc_colour.h"
#include "screen_fixture.h"

namespace {

using screen_test::Screen;

struct CellAttr {
  int col, row;
  uint8_t attr;
};

struct StreamCase {
  const char* name;
  std::string input;
  std::vector<std::pair<int, std::string>> rows;  // row -> text (trailing blanks ignored)
  int col, row;                                   // cursor afterwards
  uint8_t attr;                                   // current attribute afterwards
  std::vector<CellAttr> cells = {};
};

const std::vector<StreamCase> kCases = {
    // text and the DOS control bytes
    {"ClearHomeText", "\x1b[2J\x1b[1;1HHi", {{1, "Hi"}}, 3, 1, 0x07},
    {"CarriageReturn", "ab\rX", {{1, "Xb"}}, 2, 1, 0x07},
    {"LineFeedKeepsColumn", "ab\nc", {{1, "ab"}, {2, "  c"}}, 4, 2, 0x07},
    {"BackspaceDoesNotErase", "abc\b\bX", {{1, "aXc"}}, 3, 1, 0x07},
    {"BackspaceStopsAtColumnOne", "\b\bX", {{1, "X"}}, 2, 1, 0x07},
    {"TabToMultipleOfEight", "a\tb\tc", {{1, "a       b       c"}}, 18, 1, 0x07},
    {"TabBlanksWhatItPasses", "abcdefghij\r\tX", {{1, "        Xj"}}, 10, 1, 0x07},
    {"OtherControlsAreGlyphs", std::string("\x01\x02\x1a\x7f\x00!", 6), {{1, std::string("\x01\x02\x1a\x7f\x00!", 6)}}, 7, 1, 0x07},
    {"BellPrintsNothing", "a\ab", {{1, "ab"}}, 3, 1, 0x07},
    // SGR: ANSI colour digits become PC colours
    {"BrightRed", "\x1b[1;31mR", {{1, "R"}}, 2, 1, 0x0C, {{1, 1, 0x0C}}},
    {"BrownOnBlue", "\x1b[44;33mY", {{1, "Y"}}, 2, 1, 0x16, {{1, 1, 0x16}}},
    {"CyanMagenta", "\x1b[36;45mc", {{1, "c"}}, 2, 1, 0x53, {{1, 1, 0x53}}},
    {"Blink", "\x1b[5mB", {{1, "B"}}, 2, 1, 0x87, {{1, 1, 0x87}}},
    {"ReverseIsBlackOnWhite", "\x1b[1;32m\x1b[7mV", {{1, "V"}}, 2, 1, 0x70, {{1, 1, 0x70}}},
    {"ResetIsGreyOnBlack", "\x1b[1;5;31;44m\x1b[0mN", {{1, "N"}}, 2, 1, 0x07, {{1, 1, 0x07}}},
    {"EmptyListIsReset", "\x1b[1;31m\x1b[mN", {{1, "N"}}, 2, 1, 0x07},
    {"EmptyParamIsZero", "\x1b[31;;1mN", {{1, "N"}}, 2, 1, 0x0F},
    {"UnknownSgrIgnored", "\x1b[32;4;22mG", {{1, "G"}}, 2, 1, 0x02},
    {"ColourKeepsBrightAndBlink", "\x1b[1;5m\x1b[34;41m", {}, 1, 1, 0xC9},
    // cursor movement, clipped to the screen
    {"Position", "\x1b[5;10HX", {{5, "         X"}}, 11, 5, 0x07},
    {"PositionF", "\x1b[5;10fX", {{5, "         X"}}, 11, 5, 0x07},
    {"PositionDefaults", "\x1b[5;10H\x1b[H", {}, 1, 1, 0x07},
    {"PositionRowOnly", "\x1b[7H", {}, 1, 7, 0x07},
    {"PositionZeroIsOne", "\x1b[0;0H", {}, 1, 1, 0x07},
    {"PositionClipped", "\x1b[99;200H", {}, 80, 25, 0x07},
    {"Up", "\x1b[10;10H\x1b[3A", {}, 10, 7, 0x07},
    {"UpDefaultOne", "\x1b[10;10H\x1b[A", {}, 10, 9, 0x07},
    {"UpClipped", "\x1b[3;10H\x1b[9A", {}, 10, 1, 0x07},
    {"Down", "\x1b[2B", {}, 1, 3, 0x07},
    {"DownZeroIsOne", "\x1b[0B", {}, 1, 2, 0x07},
    {"DownClipped", "\x1b[99B", {}, 1, 25, 0x07},
    {"Right", "\x1b[5C", {}, 6, 1, 0x07},
    {"RightClipped", "\x1b[200C", {}, 80, 1, 0x07},
    {"Left", "\x1b[1;20H\x1b[4D", {}, 16, 1, 0x07},
    {"LeftClipped", "\x1b[1;20H\x1b[40D", {}, 1, 1, 0x07},
    {"SaveRestore", "\x1b[5;5H\x1b[s\x1b[10;10HX\x1b[uY", {{5, "    Y"}, {10, "         X"}}, 6, 5, 0x07},
    {"RestoreWithoutSave", "\x1b[5;5H\x1b[u", {}, 1, 1, 0x07},
    // erasing
    {"ClearInCurrentAttr", "abc\x1b[44m\x1b[2J", {{1, ""}}, 1, 1, 0x17, {{1, 1, 0x17}, {80, 25, 0x17}}},
    {"AnyJClearsAll", "abc\r\nxyz\x1b[1;2H\x1b[0J", {{1, ""}, {2, ""}}, 1, 1, 0x07},
    {"PlainJClearsAll", "abc\x1b[J", {{1, ""}}, 1, 1, 0x07},
    {"ClearToEndOfLine", "abcdef\r\nghi\x1b[1;3H\x1b[41m\x1b[K", {{1, "ab"}, {2, "ghi"}}, 3, 1, 0x47,
     {{2, 1, 0x07}, {3, 1, 0x47}, {80, 1, 0x47}, {1, 2, 0x07}}},
    // what is not an ANSI.SYS sequence leaves no trace
    {"UnknownFinalDropped", "a\x1b[5nb", {{1, "ab"}}, 3, 1, 0x07},
    {"PrivateModeDropped", "a\x1b[?25lb", {{1, "ab"}}, 3, 1, 0x07},
    {"WrapModeDropped", "a\x1b[=7hb", {{1, "ab"}}, 3, 1, 0x07},
    {"IntermediateDropped", "a\x1b[1 qb", {{1, "ab"}}, 3, 1, 0x07},
    {"CharsetDesignatorDropped", "a\x1b(Bb", {{1, "ab"}}, 3, 1, 0x07},
    {"TwoByteEscapeDropped", "a\x1b" "7b", {{1, "ab"}}, 3, 1, 0x07},
    {"EscEscStartsAgain", "\x1b\x1b[1mB", {{1, "B"}}, 2, 1, 0x0F},
    {"ControlBreaksSequence", "ab\x1b[12\rX", {{1, "Xb"}}, 2, 1, 0x07},
    {"EscBreaksSequence", "\x1b[12\x1b[31mR", {{1, "R"}}, 2, 1, 0x04},
    {"HighByteBreaksSequence", "\x1b[1\x82", {{1, "\x82"}}, 2, 1, 0x07},
    {"HugeNumberIsBounded", "\x1b[99999999999999999999;5H", {}, 5, 25, 0x07},
    {"OverlongListDropped", "\x1b[" + std::string(300, '1') + ";31mX", {{1, "X"}}, 2, 1, 0x07},
    {"ManyParamsDropped", "\x1b[" + [] { std::string s; for (int i = 0; i < 200; ++i) s += "1;"; return s; }() + "31mX",
     {{1, "X"}}, 2, 1, 0x07},
    {"UnfinishedAtEnd", "X\x1b[1;3", {{1, "X"}}, 2, 1, 0x07},
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

class StreamTable : public ::testing::TestWithParam<StreamCase> {};

TEST_P(StreamTable, ShowsBytesAsAnsiSys) {
  const StreamCase& c = GetParam();
  Screen sc;
  sc.out.Write(c.input);
  for (const auto& [row, text] : c.rows) EXPECT_EQ(sc.Row(row), text) << "row " << row;
  EXPECT_EQ(sc.s.CursorCol(), c.col);
  EXPECT_EQ(sc.s.CursorRow(), c.row);
  EXPECT_EQ(sc.s.Attr(), c.attr);
  for (const CellAttr& a : c.cells) EXPECT_EQ(sc.s.At(a.col, a.row).attr, a.attr) << a.col << "," << a.row;
}

// A sequence is finished by the next write wherever the writes are cut.
TEST_P(StreamTable, SameScreenWhateverTheCut) {
  const StreamCase& c = GetParam();
  Screen whole;
  whole.out.Write(c.input);
  for (size_t cut = 1; cut < c.input.size(); ++cut) {
    Screen split;
    split.out.Write(std::string_view(c.input).substr(0, cut));
    split.out.Write(std::string_view(c.input).substr(cut));
    for (int row = 1; row <= screen::kRows; ++row) ASSERT_EQ(split.Row(row), whole.Row(row)) << "cut " << cut;
    ASSERT_EQ(split.s.CursorCol(), whole.s.CursorCol()) << "cut " << cut;
    ASSERT_EQ(split.s.CursorRow(), whole.s.CursorRow()) << "cut " << cut;
    ASSERT_EQ(split.s.Attr(), whole.s.Attr()) << "cut " << cut;
  }
}

INSTANTIATE_TEST_SUITE_P(Stream, StreamTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Stream, BellIsCountedForTheConsole) {
  Screen sc;
  sc.out.Write("\a\ax\a");
  EXPECT_EQ(sc.s.Bells(), 3u);
  sc.out.Write("y\x1b[7m");
  EXPECT_EQ(sc.s.Bells(), 3u);
}

// A colour set at once is the colour sequence written: for every colour,
// from any attribute, and inside an escape or a control sequence left open
// by the bytes before it (where the sequence breaks or finishes it).
TEST(Stream, WriteColourIsItsSequenceWritten) {
  for (const char* before : {"", "x", "\x1b", "\x1b[", "\x1b[1;", "\x1b[7", "\x1b(", "\x1b[7mz"}) {
    for (int blink = 0; blink <= 1; ++blink) {
      for (int back = 0; back < 8; ++back) {
        for (int fore = 0; fore < 16; ++fore) {
          SCOPED_TRACE(testing::Message() << "after '" << before + (before[0] == '\x1b') << "' colour " << back << ","
                                          << fore << "," << blink);
          Screen a, b;
          for (Screen* sc : {&a, &b}) sc->out.Write(std::string("\x1b[0;1;35;44m") + before);
          a.out.Write(screen::AnsiColourSequence(back, fore, blink));
          b.out.WriteColour(back, fore, blink);
          for (Screen* sc : {&a, &b}) sc->out.Write("Ab1;m");
          EXPECT_EQ(a.s.Attr(), b.s.Attr());
          EXPECT_EQ(a.Row(1), b.Row(1));
          for (int col = 1; col <= 8; ++col) EXPECT_EQ(a.s.At(col, 1).attr, b.s.At(col, 1).attr) << "column " << col;
        }
      }
    }
  }
}

TEST(Stream, OneByteWritesFinishASequence) {
  Screen sc;
  for (char ch : std::string("\x1b[1;31mX")) sc.out.Write(ch);
  EXPECT_EQ(sc.Row(1), "X");
  EXPECT_EQ(sc.s.At(1, 1).attr, 0x0C);
}

TEST(Stream, TextWrapsAfterColumn80) {
  Screen sc;
  sc.out.Write(std::string(80, 'a'));
  EXPECT_EQ(sc.s.CursorCol(), 1);
  EXPECT_EQ(sc.s.CursorRow(), 2);
  sc.out.Write("b");
  EXPECT_EQ(sc.Row(2), "b");
}

TEST(Stream, LineFeedOnRow25ScrollsInCurrentAttr) {
  Screen sc;
  sc.out.Write("top\r\n");
  sc.out.Write("\x1b[25;1Hlast\x1b[44m\n");
  EXPECT_EQ(sc.Row(1), "");  // "top" scrolled off
  EXPECT_EQ(sc.Row(24), "last");
  EXPECT_EQ(sc.Row(25), "");
  EXPECT_EQ(sc.s.At(1, 25).attr, 0x17);
  EXPECT_EQ(sc.s.CursorRow(), 25);
  EXPECT_EQ(sc.s.CursorCol(), 5);
}

TEST(Stream, TabAtLineEndWraps) {
  Screen sc;
  sc.out.Write("\x1b[1;75H\tX");
  EXPECT_EQ(sc.Row(2), "X");
}

// Any bytes at all: the cursor stays on the screen and nothing breaks.
TEST(Stream, NoiseKeepsTheScreenSound) {
  Screen sc;
  uint32_t seed = 12345;
  std::string noise;
  const std::string pieces[] = {"\x1b", "[", ";", "1", "9", "m", "H", "J", "K", "s", "u", "A", "\r", "\n", "\b", "\t", "\a"};
  for (int i = 0; i < 200000; ++i) {
    seed = seed * 1103515245 + 12345;
    uint32_t r = seed >> 16;
    noise += (r & 1) ? pieces[r % 17] : std::string(1, static_cast<char>(r >> 3));
  }
  for (size_t at = 0; at < noise.size(); at += 37) {
    sc.out.Write(std::string_view(noise).substr(at, 37));
    ASSERT_GE(sc.s.CursorCol(), 1);
    ASSERT_LE(sc.s.CursorCol(), screen::kCols);
    ASSERT_GE(sc.s.CursorRow(), 1);
    ASSERT_LE(sc.s.CursorRow(), screen::kRows);
  }
}

}  // namespace
