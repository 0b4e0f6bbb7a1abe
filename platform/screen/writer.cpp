// ScreenWriter: the only code that changes the text screen. Teletype output
// behaves as the PC BIOS teletype (INT 10h AH=0Eh) does: the cursor wraps
// right after column 80 and the whole screen scrolls when it leaves row 25.
// Direct writes address cells as the B800h buffer is addressed and never
// move the cursor; coordinates outside the screen are clipped cell by cell.
#include "platform/screen/writer.h"

#include <algorithm>

namespace screen {

namespace {
bool OnScreen(int col, int row) { return col >= 1 && col <= kCols && row >= 1 && row <= kRows; }
int ClampCol(int col) { return std::clamp(col, 1, kCols); }
int ClampRow(int row) { return std::clamp(row, 1, kRows); }
}  // namespace

void ScreenWriter::PutChar(uint8_t ch) {
  s_.cells_[s_.Index(s_.cursorCol_, s_.cursorRow_)] = Cell{ch, s_.attr_};
  if (++s_.cursorCol_ > kCols) {
    s_.cursorCol_ = 1;
    LineFeed();
  }
  Touch();
}

void ScreenWriter::PutRun(const uint8_t* bytes, size_t n) {
  while (n > 0) {
    size_t room = static_cast<size_t>(kCols - s_.cursorCol_ + 1);
    size_t k = std::min(n, room);
    Cell* row = &s_.cells_[s_.Index(s_.cursorCol_, s_.cursorRow_)];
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

void ScreenWriter::CarriageReturn() {
  s_.cursorCol_ = 1;
  Touch();
}

void ScreenWriter::LineFeed() {
  if (s_.cursorRow_ == kRows) ScrollWhole();
  else ++s_.cursorRow_;
  Touch();
}

void ScreenWriter::Backspace() {
  if (s_.cursorCol_ > 1) --s_.cursorCol_;
  Touch();
}

void ScreenWriter::Bell() { ++s_.bells_; }

void ScreenWriter::SetCursor(int col, int row) {
  s_.cursorCol_ = ClampCol(col);
  s_.cursorRow_ = ClampRow(row);
  Touch();
}

void ScreenWriter::SetAttr(uint8_t attr) {
  s_.attr_ = attr;
  Touch();
}

// Rows 2-25 move up one; the new row 25 is blank in the current attribute.
// The ring turns: the stored row that showed row 1 comes back as row 25.
void ScreenWriter::ScrollWhole() {
  std::rotate(s_.rowMap_.begin(), s_.rowMap_.begin() + 1, s_.rowMap_.end());
  Cell* bottom = s_.Row(kRows);
  std::fill(bottom, bottom + kCols, Cell{' ', s_.attr_});
  Touch();
}

void ScreenWriter::WriteAt(int col, int row, uint8_t attr, std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    int64_t c = static_cast<int64_t>(col) + static_cast<int64_t>(i);
    if (c > kCols) break;
    if (c >= 1 && OnScreen(static_cast<int>(c), row))
      s_.cells_[s_.Index(static_cast<int>(c), row)] = Cell{static_cast<uint8_t>(text[i]), attr};
  }
  Touch();
}

void ScreenWriter::WriteCharsAt(int col, int row, std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    int64_t c = static_cast<int64_t>(col) + static_cast<int64_t>(i);
    if (c > kCols) break;
    if (c >= 1 && OnScreen(static_cast<int>(c), row))
      s_.cells_[s_.Index(static_cast<int>(c), row)].ch = static_cast<uint8_t>(text[i]);
  }
  Touch();
}

void ScreenWriter::FillRows(int fromRow, int toRow, uint8_t attr) {
  ClearRect(1, fromRow, kCols, toRow, attr);
}

void ScreenWriter::ScrollUp(int left, int top, int right, int bottom) {
  // A rectangle is clipped to the screen; one that misses it entirely is empty.
  if (left > kCols || right < 1 || top > kRows || bottom < 1) return;
  left = ClampCol(left), right = ClampCol(right), top = ClampRow(top), bottom = ClampRow(bottom);
  if (left > right || top > bottom) return;
  if (left == 1 && right == kCols) {
    // Whole rows: the ring turns within top..bottom. The row that comes back
    // at the bottom keeps the old bottom row's attributes, as the block copy
    // leaves them, under blanks.
    Cell* oldBottom = s_.Row(bottom);
    Cell* reused = s_.Row(top);
    for (int col = 0; col < kCols; ++col) reused[col] = Cell{' ', oldBottom[col].attr};
    std::rotate(s_.rowMap_.begin() + (top - 1), s_.rowMap_.begin() + top, s_.rowMap_.begin() + bottom);
    Touch();
    return;
  }
  const auto width = static_cast<size_t>(right - left + 1);
  for (int row = top; row < bottom; ++row) {
    const Cell* from = &s_.cells_[s_.Index(left, row + 1)];
    std::copy(from, from + width, &s_.cells_[s_.Index(left, row)]);
  }
  for (int col = left; col <= right; ++col) s_.cells_[s_.Index(col, bottom)].ch = ' ';
  Touch();
}

void ScreenWriter::ClearRect(int left, int top, int right, int bottom, uint8_t attr) {
  if (left > kCols || right < 1 || top > kRows || bottom < 1) return;
  left = ClampCol(left), right = ClampCol(right), top = ClampRow(top), bottom = ClampRow(bottom);
  if (left > right || top > bottom) return;
  const auto width = static_cast<size_t>(right - left + 1);
  // The first row's span is filled, and the others copied from it.
  Cell* first = s_.Row(top) + (left - 1);
  std::fill_n(first, width, Cell{' ', attr});
  for (int row = top + 1; row <= bottom; ++row) std::copy_n(first, width, s_.Row(row) + (left - 1));
  Touch();
}

void ScreenWriter::ClearToEndOfLine() {
  ClearRect(s_.cursorCol_, s_.cursorRow_, kCols, s_.cursorRow_, s_.attr_);
}

void ScreenWriter::ClearScreen() {
  s_.cells_.fill(Cell{' ', s_.attr_});  // every stored row, whichever screen row it holds
  s_.cursorCol_ = s_.cursorRow_ = 1;
  Touch();
}

void ScreenWriter::SetCell(int col, int row, Cell c) {
  if (!OnScreen(col, row)) return;
  s_.cells_[s_.Index(col, row)] = c;
  Touch();
}

}  // namespace screen
