// The writer: teletype output as the BIOS does it, direct cell writes that
// leave the cursor alone, and coordinates that are clipped, never trusted.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "screen_fixture.h"

namespace {

using screen::Cell;
using screen::kCols;
using screen::kRows;
using screen::ScreenWriter;
using screen_test::Screen;

TEST(Teletype, CharAtLastCellScrollsTheWholeScreen) {
  Screen sc;
  sc.Letters();
  sc.w.SetAttr(0x4E);
  sc.w.SetCursor(80, 25);
  sc.w.PutChar('!');
  EXPECT_EQ(sc.Row(1), std::string(80, 'B'));
  EXPECT_EQ(sc.Row(24), std::string(79, 'Y') + "!");
  EXPECT_EQ(sc.Row(25), "");
  EXPECT_EQ(sc.s.At(1, 25).attr, 0x4E);  // the new row is blank in the current attribute
  EXPECT_EQ(sc.s.At(80, 24).attr, 0x4E);
  EXPECT_EQ(sc.s.CursorCol(), 1);
  EXPECT_EQ(sc.s.CursorRow(), 25);
}

TEST(Teletype, WrapsAfterColumn80WithoutScrollingAbove25) {
  Screen sc;
  sc.w.SetCursor(80, 3);
  sc.w.PutChar('x');
  EXPECT_EQ(sc.s.CursorCol(), 1);
  EXPECT_EQ(sc.s.CursorRow(), 4);
  EXPECT_EQ(sc.s.At(80, 3).ch, 'x');
}

TEST(Teletype, LineFeedScrollsOnlyOnRow25) {
  Screen sc;
  sc.Letters();
  sc.w.SetCursor(7, 24);
  sc.w.LineFeed();
  EXPECT_EQ(sc.Row(1), std::string(80, 'A'));
  EXPECT_EQ(sc.s.CursorRow(), 25);
  sc.w.LineFeed();
  EXPECT_EQ(sc.Row(1), std::string(80, 'B'));
  EXPECT_EQ(sc.Row(25), "");
  EXPECT_EQ(sc.s.CursorCol(), 7);
}

TEST(Teletype, BackspaceCarriageReturnAndBell) {
  Screen sc;
  sc.w.SetCursor(2, 5);
  sc.w.Backspace();
  sc.w.Backspace();
  EXPECT_EQ(sc.s.CursorCol(), 1);
  sc.w.SetCursor(40, 5);
  sc.w.CarriageReturn();
  EXPECT_EQ(sc.s.CursorCol(), 1);
  EXPECT_EQ(sc.s.CursorRow(), 5);
  for (int i = 0; i < 5000; ++i) sc.w.Bell();
  EXPECT_EQ(sc.s.Bells(), 5000u);  // counted, never a cursor move or a cell
}

// Every direct write, each aimed across the cursor.
const std::vector<std::pair<const char*, std::function<void(ScreenWriter&)>>> kDirectWrites = {
    {"WriteAt", [](ScreenWriter& w) { w.WriteAt(1, 9, 0x1E, "hello world"); }},
    {"WriteCharsAt", [](ScreenWriter& w) { w.WriteCharsAt(5, 9, "chars"); }},
    {"FillRows", [](ScreenWriter& w) { w.FillRows(8, 10, 0x30); }},
    {"ScrollUp", [](ScreenWriter& w) { w.ScrollUp(1, 1, 80, 23); }},
    {"ClearRect", [](ScreenWriter& w) { w.ClearRect(2, 2, 70, 20, 0x20); }},
    {"SetCell", [](ScreenWriter& w) { w.SetCell(7, 9, Cell{'#', 0x4F}); }},
};

TEST(DirectWrites, NeverMoveTheCursorAndAlwaysCountAsAChange) {
  for (const auto& [name, write] : kDirectWrites) {
    Screen sc;
    sc.Letters();
    sc.w.SetCursor(7, 9);
    uint64_t before = sc.s.Generation();
    write(sc.w);
    EXPECT_EQ(sc.s.CursorCol(), 7) << name;
    EXPECT_EQ(sc.s.CursorRow(), 9) << name;
    EXPECT_GT(sc.s.Generation(), before) << name;
  }
}

TEST(DirectWrites, WriteCharsAtKeepsAttributes) {
  Screen sc;
  sc.w.WriteAt(1, 1, 0x1E, "abc");
  sc.w.WriteCharsAt(2, 1, "XY");
  EXPECT_EQ(sc.Row(1), "aXY");
  EXPECT_EQ(sc.s.At(2, 1).attr, 0x1E);
  EXPECT_EQ(sc.s.At(3, 1).attr, 0x1E);
}

TEST(DirectWrites, ScrollUpOfRows1To23LeavesTheStatusRowsAlone) {
  Screen sc;
  sc.Letters();
  sc.w.WriteAt(1, 23, 0x4E, "attr kept");
  sc.w.ScrollUp(1, 1, 80, 23);
  EXPECT_EQ(sc.Row(1), std::string(80, 'B'));
  EXPECT_EQ(sc.Row(22), "attr kept" + std::string(71, 'W'));
  EXPECT_EQ(sc.Row(23), "");
  EXPECT_EQ(sc.s.At(1, 23).attr, 0x4E);  // spaces, attributes as they were
  EXPECT_EQ(sc.s.At(80, 23).attr, 0x1F);
  EXPECT_EQ(sc.Row(24), std::string(80, 'X'));
  EXPECT_EQ(sc.Row(25), std::string(80, 'Y'));
}

TEST(DirectWrites, ScrollUpOfABlockLeavesColumnsOutsideIt) {
  Screen sc;
  sc.Letters();
  sc.w.ScrollUp(10, 5, 20, 7);
  std::string row5 = std::string(9, 'E') + std::string(11, 'F') + std::string(60, 'E');
  std::string row7 = std::string(9, 'G') + std::string(11, ' ') + std::string(60, 'G');
  EXPECT_EQ(sc.Row(4), std::string(80, 'D'));
  EXPECT_EQ(sc.Row(5), row5);
  EXPECT_EQ(sc.Row(7), row7);
  EXPECT_EQ(sc.Row(8), std::string(80, 'H'));
}

struct ClipCase {
  const char* name;
  std::function<void(ScreenWriter&)> write;
  std::vector<std::pair<int, std::string>> rows;  // rows that must read so afterwards
};

const std::vector<ClipCase> kClipCases = {
    {"WriteAtStopsAtColumn80", [](ScreenWriter& w) { w.WriteAt(78, 1, 7, "ABCDE"); }, {{1, std::string(77, ' ') + "ABC"}, {2, ""}}},
    {"WriteAtLeftOfColumn1", [](ScreenWriter& w) { w.WriteAt(-1, 1, 7, "ABCD"); }, {{1, "CD"}}},
    {"WriteAtRow0", [](ScreenWriter& w) { w.WriteAt(1, 0, 7, "ABCD"); }, {{1, ""}}},
    {"WriteAtRow26", [](ScreenWriter& w) { w.WriteAt(1, 26, 7, "ABCD"); }, {{25, ""}}},
    {"WriteAtColumn81", [](ScreenWriter& w) { w.WriteAt(81, 1, 7, "ABCD"); }, {{1, ""}, {2, ""}}},
    {"WriteAtExtremes", [](ScreenWriter& w) { w.WriteAt(INT_MIN, INT_MIN, 7, "AB"); w.WriteAt(INT_MAX, INT_MAX, 7, "AB"); w.WriteAt(INT_MAX, 1, 7, "AB"); }, {{1, ""}}},
    {"WriteCharsAtClipped", [](ScreenWriter& w) { w.WriteCharsAt(79, 2, "ABCD"); w.WriteCharsAt(1, 99, "Z"); }, {{2, std::string(78, ' ') + "AB"}, {3, ""}}},
    {"SetCellOffScreen", [](ScreenWriter& w) { w.SetCell(0, 1, Cell{'Z', 7}); w.SetCell(81, 1, Cell{'Z', 7}); w.SetCell(1, 26, Cell{'Z', 7}); }, {{1, ""}, {2, ""}}},
    {"ClearRectClipped", [](ScreenWriter& w) { w.WriteAt(1, 1, 7, "x"); w.ClearRect(-5, -5, 500, 500, 0x10); }, {{1, ""}, {25, ""}}},
    {"ClearRectInverted", [](ScreenWriter& w) { w.WriteAt(1, 1, 7, "x"); w.ClearRect(10, 10, 2, 2, 0x10); }, {{1, "x"}}},
    {"ClearRectOffScreen", [](ScreenWriter& w) { w.WriteAt(1, 25, 7, "x"); w.ClearRect(1, 26, 80, 30, 0x10); w.ClearRect(81, 1, 90, 25, 0x10); }, {{25, "x"}}},
    {"FillRowsClipped", [](ScreenWriter& w) { w.WriteAt(1, 25, 7, "x"); w.FillRows(26, 40, 0x10); w.FillRows(5, 2, 0x10); }, {{25, "x"}}},
    {"ScrollUpClipped", [](ScreenWriter& w) { w.WriteAt(1, 25, 7, "last"); w.ScrollUp(0, 24, 99, 99); }, {{24, "last"}, {25, ""}}},
    {"ScrollUpInverted", [](ScreenWriter& w) { w.WriteAt(1, 2, 7, "keep"); w.ScrollUp(5, 10, 3, 2); w.ScrollUp(1, 20, 80, 10); }, {{2, "keep"}}},
    {"ScrollUpOneRowBlanksIt", [](ScreenWriter& w) { w.WriteAt(1, 3, 7, "gone"); w.ScrollUp(1, 3, 80, 3); }, {{3, ""}}},
};

TEST(Clipping, BadCoordinatesTouchOnlyTheScreen) {
  for (const ClipCase& c : kClipCases) {
    Screen sc;
    c.write(sc.w);
    for (const auto& [row, text] : c.rows) EXPECT_EQ(sc.Row(row), text) << c.name << " row " << row;
  }
}

TEST(Clipping, SetCursorIsClipped) {
  const std::vector<std::tuple<int, int, int, int>> cases = {
      {0, 0, 1, 1}, {81, 26, 80, 25}, {INT_MIN, INT_MAX, 1, 25}, {40, -3, 40, 1}};
  for (const auto& [col, row, wantCol, wantRow] : cases) {
    Screen sc;
    sc.w.SetCursor(col, row);
    EXPECT_EQ(sc.s.CursorCol(), wantCol) << col << "," << row;
    EXPECT_EQ(sc.s.CursorRow(), wantRow) << col << "," << row;
  }
}

TEST(Erase, ClearScreenAndToEndOfLineUseTheCurrentAttr) {
  Screen sc;
  sc.Letters();
  sc.w.SetAttr(0x2F);
  sc.w.SetCursor(41, 3);
  sc.w.ClearToEndOfLine();
  EXPECT_EQ(sc.Row(3), std::string(40, 'C'));
  EXPECT_EQ(sc.s.At(41, 3).attr, 0x2F);
  EXPECT_EQ(sc.s.At(40, 3).attr, 0x1F);
  EXPECT_EQ(sc.s.CursorCol(), 41);
  sc.w.ClearScreen();
  for (int row = 1; row <= kRows; ++row) EXPECT_EQ(sc.Row(row), "");
  EXPECT_EQ(sc.s.At(80, 25).attr, 0x2F);
  EXPECT_EQ(sc.s.CursorCol(), 1);
  EXPECT_EQ(sc.s.CursorRow(), 1);
}

}  // namespace
