// The text screen and its writer as they were before rows became a ring:
// cells in one array, every scroll a block move. Kept only as the reference
// the ring model is compared with over random streams of changes.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/screen/text_screen.h"

namespace reference {

using screen::Cell;
using screen::kCols;
using screen::kRows;

class FlatScreen {
 public:
  FlatScreen() { cells_.fill(Cell{}); }
  const Cell& At(int col, int row) const { return cells_[Index(col, row)]; }
  int CursorCol() const { return cursorCol_; }
  int CursorRow() const { return cursorRow_; }
  uint8_t Attr() const { return attr_; }

 private:
  friend class FlatWriter;
  static int Index(int col, int row) { return (row - 1) * kCols + (col - 1); }
  std::array<Cell, kCols * kRows> cells_;
  int cursorCol_ = 1, cursorRow_ = 1;
  uint8_t attr_ = 0x07;
  uint64_t generation_ = 0;
  int bells_ = 0;
};

class FlatWriter {
 public:
  explicit FlatWriter(FlatScreen& s) : s_(s) {}
  void PutChar(uint8_t ch);
  void PutRun(const uint8_t* bytes, size_t n);
  void CarriageReturn();
  void LineFeed();
  void Backspace();
  void Bell();
  void SetCursor(int col, int row);
  void SetAttr(uint8_t attr);
  uint8_t Attr() const { return s_.attr_; }
  void WriteAt(int col, int row, uint8_t attr, std::string_view text);
  void WriteCharsAt(int col, int row, std::string_view text);
  void FillRows(int fromRow, int toRow, uint8_t attr);
  void ScrollUp(int left, int top, int right, int bottom);
  void ClearRect(int left, int top, int right, int bottom, uint8_t attr);
  void ClearToEndOfLine();
  void ClearScreen();
  void SetCell(int col, int row, Cell c);
  int TakeBells();
  const FlatScreen& screen() const { return s_; }

 private:
  static constexpr int kMaxBells = 1000;
  static bool OnScreen(int col, int row) { return col >= 1 && col <= kCols && row >= 1 && row <= kRows; }
  static int ClampCol(int col) { return std::clamp(col, 1, kCols); }
  static int ClampRow(int row) { return std::clamp(row, 1, kRows); }
  void Touch() { ++s_.generation_; }
  void ScrollWhole();
  FlatScreen& s_;
};

inline void FlatWriter::PutChar(uint8_t ch) {
  s_.cells_[FlatScreen::Index(s_.cursorCol_, s_.cursorRow_)] = Cell{ch, s_.attr_};
  if (++s_.cursorCol_ > kCols) {
    s_.cursorCol_ = 1;
    LineFeed();
  }
  Touch();
}

inline void FlatWriter::PutRun(const uint8_t* bytes, size_t n) {
  while (n > 0) {
    size_t room = static_cast<size_t>(kCols - s_.cursorCol_ + 1);
    size_t k = std::min(n, room);
    Cell* row = &s_.cells_[FlatScreen::Index(s_.cursorCol_, s_.cursorRow_)];
    const uint8_t attr = s_.attr_;
    for (size_t i = 0; i < k; ++i) {
      row[i].ch = bytes[i];
      row[i].attr = attr;
    }
    s_.cursorCol_ += static_cast<int>(k);
    bytes += k;
    n -= k;
    if (s_.cursorCol_ > kCols) {
      s_.cursorCol_ = 1;
      LineFeed();
    }
  }
  Touch();
}

inline void FlatWriter::CarriageReturn() {
  s_.cursorCol_ = 1;
  Touch();
}

inline void FlatWriter::LineFeed() {
  if (s_.cursorRow_ == kRows) ScrollWhole();
  else ++s_.cursorRow_;
  Touch();
}

inline void FlatWriter::Backspace() {
  if (s_.cursorCol_ > 1) --s_.cursorCol_;
  Touch();
}

inline void FlatWriter::Bell() {
  if (s_.bells_ < kMaxBells) ++s_.bells_;
}

inline int FlatWriter::TakeBells() {
  int n = s_.bells_;
  s_.bells_ = 0;
  return n;
}

inline void FlatWriter::SetCursor(int col, int row) {
  s_.cursorCol_ = ClampCol(col);
  s_.cursorRow_ = ClampRow(row);
  Touch();
}

inline void FlatWriter::SetAttr(uint8_t attr) {
  s_.attr_ = attr;
  Touch();
}

// Rows 2-25 move up one; the new row 25 is blank in the current attribute.
inline void FlatWriter::ScrollWhole() {
  std::copy(s_.cells_.begin() + kCols, s_.cells_.end(), s_.cells_.begin());
  std::fill(s_.cells_.end() - kCols, s_.cells_.end(), Cell{' ', s_.attr_});
  Touch();
}

inline void FlatWriter::WriteAt(int col, int row, uint8_t attr, std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    int64_t c = static_cast<int64_t>(col) + static_cast<int64_t>(i);
    if (c > kCols) break;
    if (c >= 1 && OnScreen(static_cast<int>(c), row))
      s_.cells_[FlatScreen::Index(static_cast<int>(c), row)] = Cell{static_cast<uint8_t>(text[i]), attr};
  }
  Touch();
}

inline void FlatWriter::WriteCharsAt(int col, int row, std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    int64_t c = static_cast<int64_t>(col) + static_cast<int64_t>(i);
    if (c > kCols) break;
    if (c >= 1 && OnScreen(static_cast<int>(c), row))
      s_.cells_[FlatScreen::Index(static_cast<int>(c), row)].ch = static_cast<uint8_t>(text[i]);
  }
  Touch();
}

inline void FlatWriter::FillRows(int fromRow, int toRow, uint8_t attr) {
  ClearRect(1, fromRow, kCols, toRow, attr);
}

inline void FlatWriter::ScrollUp(int left, int top, int right, int bottom) {
  // A rectangle is clipped to the screen; one that misses it entirely is empty.
  if (left > kCols || right < 1 || top > kRows || bottom < 1) return;
  left = ClampCol(left), right = ClampCol(right), top = ClampRow(top), bottom = ClampRow(bottom);
  if (left > right || top > bottom) return;
  const auto width = static_cast<size_t>(right - left + 1);
  for (int row = top; row < bottom; ++row) {
    const Cell* from = &s_.cells_[FlatScreen::Index(left, row + 1)];
    std::copy(from, from + width, &s_.cells_[FlatScreen::Index(left, row)]);
  }
  for (int col = left; col <= right; ++col) s_.cells_[FlatScreen::Index(col, bottom)].ch = ' ';
  Touch();
}

inline void FlatWriter::ClearRect(int left, int top, int right, int bottom, uint8_t attr) {
  if (left > kCols || right < 1 || top > kRows || bottom < 1) return;
  left = ClampCol(left), right = ClampCol(right), top = ClampRow(top), bottom = ClampRow(bottom);
  if (left > right || top > bottom) return;
  for (int row = top; row <= bottom; ++row)
    for (int col = left; col <= right; ++col) s_.cells_[FlatScreen::Index(col, row)] = Cell{' ', attr};
  Touch();
}

inline void FlatWriter::ClearToEndOfLine() {
  ClearRect(s_.cursorCol_, s_.cursorRow_, kCols, s_.cursorRow_, s_.attr_);
}

inline void FlatWriter::ClearScreen() {
  s_.cells_.fill(Cell{' ', s_.attr_});
  s_.cursorCol_ = s_.cursorRow_ = 1;
  Touch();
}

inline void FlatWriter::SetCell(int col, int row, Cell c) {
  if (!OnScreen(col, row)) return;
  s_.cells_[FlatScreen::Index(col, row)] = c;
  Touch();
}

}  // namespace reference
