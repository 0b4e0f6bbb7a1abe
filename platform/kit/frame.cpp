// The frame table and frame drawing.
#include "platform/kit/frame.h"

#include <algorithm>

#include "platform/screen/text_screen.h"

namespace kit {

namespace {
// CP437 box characters. Style 9 is style 4's lines with a shadow.
constexpr FrameStyle kFrames[] = {
    // no.  TL    TR    BL    BR    H     V     shadow
    {1, 0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3, false},  // single line
    {2, 0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA, false},  // double line
    {3, 0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xBA, false},  // single horizontal, double vertical
    {4, 0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3, false},  // double horizontal, single vertical
    {9, 0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3, true},   // as 4, with a shadow
};
}  // namespace

const FrameStyle* FindFrame(int number) {
  for (const FrameStyle& f : kFrames)
    if (f.number == number) return &f;
  return nullptr;
}

void DrawFrame(screen::ScreenWriter& w, int left, int top, int right, int bottom,
               const FrameStyle& s, uint8_t attr) {
  auto put = [&](int col, int row, uint8_t ch) { w.SetCell(col, row, screen::Cell{ch, attr}); };
  for (int c = left + 1; c < right; ++c) {
    put(c, top, s.horizontal);
    put(c, bottom, s.horizontal);
  }
  for (int r = top + 1; r < bottom; ++r) {
    put(left, r, s.vertical);
    put(right, r, s.vertical);
  }
  put(left, top, s.topLeft);
  put(right, top, s.topRight);
  put(left, bottom, s.bottomLeft);
  put(right, bottom, s.bottomRight);
}

Rect CoveredRect(int left, int top, int right, int bottom, const FrameStyle& style) {
  if (!style.shadow) return {left, top, right, bottom};
  return {std::max(1, left - 1), top, right, std::min(screen::kRows, bottom + 1)};
}

void DrawShadow(screen::ScreenWriter& w, int left, int top, int right, int bottom) {
  const screen::TextScreen& s = w.screen();
  auto dim = [&](int col, int row) {
    if (col < 1 || col > screen::kCols || row < 1 || row > screen::kRows) return;
    screen::Cell c = s.At(col, row);
    c.attr = kShadowAttr;
    w.SetCell(col, row, c);
  };
  for (int r = top + 1; r <= bottom + 1; ++r) dim(left - 1, r);
  for (int c = left; c <= right - 1; ++c) dim(c, bottom + 1);
}

}  // namespace kit
