// The PC's 80 x 25 colour text screen (the B800h buffer): a CP437 byte and
// an attribute byte per cell, the cursor, and the console's current text
// attribute. Only ScreenWriter changes it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace screen {

constexpr int kCols = 80;
constexpr int kRows = 25;

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

class TextScreen {
 public:
  TextScreen() { cells_.fill(Cell{}); }
  // Columns and rows count from 1, as on the PC screen.
  const Cell& At(int col, int row) const { return cells_[Index(col, row)]; }
  int CursorCol() const { return cursorCol_; }
  int CursorRow() const { return cursorRow_; }
  uint8_t Attr() const { return attr_; }
  // Bumped on every change; the renderer draws when it moved.
  uint64_t Generation() const { return generation_; }
  bool BellPending() const { return bells_ != 0; }

  // Text of a row (CP437 bytes, trailing spaces kept), for tests.
  std::string RowText(int row) const;

 private:
  friend class ScreenWriter;
  friend class Console;
  static int Index(int col, int row) { return (row - 1) * kCols + (col - 1); }
  std::array<Cell, kCols * kRows> cells_;
  int cursorCol_ = 1, cursorRow_ = 1;
  uint8_t attr_ = 0x07;
  uint64_t generation_ = 0;
  int bells_ = 0;
};

}  // namespace screen
