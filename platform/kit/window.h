// Windows that save and restore what they cover. The stack is the kit's:
// the last window opened is the first closed, and closing puts back the
// cells under it (shadow included), the cursor and the text colours that
// were in force when it opened.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/kit/frame.h"
#include "platform/screen/text_screen.h"
#include "platform/screen/writer.h"

namespace kit {

class WindowStack {
 public:
  // More would mean a screen that never closes its windows.
  static constexpr size_t kMaxWindows = 20;

  struct Saved {
    Rect rect;
    std::vector<screen::Cell> cells;
    int cursorCol, cursorRow;
    uint8_t fore, back;  // text colours before the window
  };

  // Saves what rect covers; false when the stack is full.
  bool Push(const screen::TextScreen& s, Rect rect, uint8_t fore, uint8_t back);
  // Restores the last saved area and cursor into w; false when none is open.
  bool Pop(screen::ScreenWriter& w, uint8_t& fore, uint8_t& back);
  // Forgets the last saved area without restoring it (what it covered stays
  // as drawn); false when none is open.
  bool Drop();
  size_t Count() const { return saved_.size(); }

 private:
  std::vector<Saved> saved_;
};

}  // namespace kit
