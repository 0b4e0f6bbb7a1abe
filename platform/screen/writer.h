// The one writer through which every change of the text screen goes: the
// local stream interpreter and the direct writes both call it. Direct writes
// (WriteAt, WriteCharsAt, FillRows, ScrollUp) never move the cursor.
// Out-of-range coordinates are clipped, never trusted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/screen/text_screen.h"

namespace screen {

class ScreenWriter {
 public:
  explicit ScreenWriter(TextScreen& s) : s_(s) {}

  // Teletype output at the cursor in the current attribute: wraps at column
  // 80 and scrolls the whole screen up when it passes row 25.
  void PutChar(uint8_t ch);
  // PutChar for each byte of a run of printable bytes, a row at a time.
  void PutRun(const uint8_t* bytes, size_t n);
  void CarriageReturn();
  void LineFeed();   // scrolls at row 25
  void Backspace();  // moves left, not past column 1
  void Bell();       // counted on the screen (TextScreen::Bells); the console sounds it
  void SetCursor(int col, int row);
  void SetAttr(uint8_t attr);
  uint8_t Attr() const { return s_.attr_; }

  // Direct cell writes.
  void WriteAt(int col, int row, uint8_t attr, std::string_view text);
  void WriteCharsAt(int col, int row, std::string_view text);  // attributes unchanged
  void FillRows(int fromRow, int toRow, uint8_t attr);         // spaces, columns 1-80
  // Moves the block (left, top+1)-(right, bottom) up one row and blanks row
  // bottom (spaces, attributes unchanged).
  void ScrollUp(int left, int top, int right, int bottom);
  // Clears a rectangle to spaces in attr.
  void ClearRect(int left, int top, int right, int bottom, uint8_t attr);
  void ClearToEndOfLine();  // from the cursor, in the current attribute
  void ClearScreen();       // whole screen in the current attribute, cursor home
  void SetCell(int col, int row, Cell c);

  const TextScreen& screen() const { return s_; }

 private:
  void Touch() { ++s_.generation_; }
  void ScrollWhole();
  TextScreen& s_;
};

}  // namespace screen
