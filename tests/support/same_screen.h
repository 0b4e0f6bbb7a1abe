// Two sysop's screens compared whole: cursor, attribute, bells and every
// cell, a differing cell reported with both rows' text.
#pragma once

#include <gtest/gtest.h>

#include "platform/screen/text_screen.h"

namespace testing_support {

inline void ExpectSameScreen(const screen::TextScreen& a, const screen::TextScreen& b) {
  ASSERT_EQ(a.CursorCol(), b.CursorCol());
  ASSERT_EQ(a.CursorRow(), b.CursorRow());
  ASSERT_EQ(a.Attr(), b.Attr());
  ASSERT_EQ(a.Bells(), b.Bells());
  for (int row = 1; row <= screen::kRows; ++row)
    for (int col = 1; col <= screen::kCols; ++col)
      ASSERT_TRUE(a.At(col, row) == b.At(col, row)) << "cell " << col << "," << row << " '" << a.RowText(row)
                                                    << "' against '" << b.RowText(row) << "'";
}

}  // namespace testing_support
