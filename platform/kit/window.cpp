// Saving and restoring the screen under windows.
#include "platform/kit/window.h"

namespace kit {

bool WindowStack::Push(const screen::TextScreen& s, Rect rect, uint8_t fore, uint8_t back) {
  if (saved_.size() >= kMaxWindows) return false;
  Saved sv{rect, {}, s.CursorCol(), s.CursorRow(), fore, back};
  for (int r = rect.top; r <= rect.bottom; ++r)
    for (int c = rect.left; c <= rect.right; ++c) sv.cells.push_back(s.At(c, r));
  saved_.push_back(std::move(sv));
  return true;
}

bool WindowStack::Pop(screen::ScreenWriter& w, uint8_t& fore, uint8_t& back) {
  if (saved_.empty()) return false;
  const Saved& sv = saved_.back();
  size_t i = 0;
  for (int r = sv.rect.top; r <= sv.rect.bottom; ++r)
    for (int c = sv.rect.left; c <= sv.rect.right; ++c) w.SetCell(c, r, sv.cells[i++]);
  w.SetCursor(sv.cursorCol, sv.cursorRow);
  fore = sv.fore;
  back = sv.back;
  saved_.pop_back();
  return true;
}

bool WindowStack::Drop() {
  if (saved_.empty()) return false;
  saved_.pop_back();
  return true;
}

}  // namespace kit
