// The PC's 80 x 25 colour text screen (the B800h buffer): a CP437 byte and
// an attribute byte per cell, the cursor, and the console's current text
// attribute. Only ScreenWriter changes it; everything else (the console,
// tests) reads it through the const interface below.
//
// The rows are kept as a ring: a map from each screen row to the stored row
// that holds it, so a scroll moves row numbers, not the 80 cells of every
// row. What any reader sees through At() is the screen as the B800h buffer
// would hold it.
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
  TextScreen() {
    cells_.fill(Cell{});
    for (int r = 0; r < kRows; ++r) rowMap_[r] = static_cast<uint8_t>(r);
  }
  // Columns and rows count from 1, as on the PC screen.
  const Cell& At(int col, int row) const { return cells_[Index(col, row)]; }
  int CursorCol() const { return cursorCol_; }
  int CursorRow() const { return cursorRow_; }
  uint8_t Attr() const { return attr_; }
  // Bumped on every change; the renderer draws when it moved.
  uint64_t Generation() const { return generation_; }
  // Bells rung on this screen so far. A reader that sounds them keeps the
  // count it has sounded up to, as the renderer keeps the generation it drew.
  uint64_t Bells() const { return bells_; }

  // Text of a row (CP437 bytes, trailing spaces kept), for tests.
  std::string RowText(int row) const;

 private:
  friend class ScreenWriter;
  int Index(int col, int row) const { return rowMap_[row - 1] * kCols + (col - 1); }
  Cell* Row(int row) { return &cells_[rowMap_[row - 1] * kCols]; }
  const Cell* Row(int row) const { return &cells_[rowMap_[row - 1] * kCols]; }
  std::array<Cell, kCols * kRows> cells_;
  std::array<uint8_t, kRows> rowMap_;  // screen row - 1 -> stored row
  int cursorCol_ = 1, cursorRow_ = 1;
  uint8_t attr_ = 0x07;
  uint64_t generation_ = 0;
  uint64_t bells_ = 0;
};

}  // namespace screen
