// The text screen's read side; every change goes through ScreenWriter.
#include "platform/screen/text_screen.h"

namespace screen {

std::string TextScreen::RowText(int row) const {
  if (row < 1 || row > kRows) return {};
  std::string text(kCols, ' ');
  for (int col = 1; col <= kCols; ++col) text[col - 1] = static_cast<char>(At(col, row).ch);
  return text;
}

}  // namespace screen
