// A text screen with its writer and stream, and helpers to look at it.
#pragma once

#include <string>

#include "platform/screen/stream.h"
#include "platform/screen/text_screen.h"
#include "platform/screen/writer.h"

namespace screen_test {

struct Screen {
  screen::TextScreen s;
  screen::ScreenWriter w{s};
  screen::LocalStream out{w};

  // Row text without its trailing blanks.
  std::string Row(int row) const {
    std::string t = s.RowText(row);
    return t.erase(t.find_last_not_of(' ') + 1);
  }
  // Fills every row with a different letter, attribute 1Fh.
  void Letters() {
    for (int row = 1; row <= screen::kRows; ++row)
      w.WriteAt(1, row, 0x1F, std::string(screen::kCols, static_cast<char>('A' + row - 1)));
  }
};

}  // namespace screen_test
