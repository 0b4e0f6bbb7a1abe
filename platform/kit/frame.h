// Frame styles and their drawing. A style is a row of the frame table: the
// box characters (CP437) and whether a shadow goes with it.
#pragma once

#include <cstdint>

#include "platform/screen/writer.h"

namespace kit {

struct FrameStyle {
  int number;
  uint8_t topLeft, topRight, bottomLeft, bottomRight, horizontal, vertical;
  bool shadow;  // on the left edge and along the bottom
};

// The style with that number, or nullptr when the kit has none.
const FrameStyle* FindFrame(int number);

// Shadow cells keep their characters and take this attribute (dark grey on
// black), so what lies under the shadow still shows through, dimmed.
constexpr uint8_t kShadowAttr = 0x08;

// Draws the frame lines of the rectangle in attr; the inside is not touched.
void DrawFrame(screen::ScreenWriter& w, int left, int top, int right, int bottom,
               const FrameStyle& style, uint8_t attr);

// The rectangle a window covers including its shadow (what must be saved).
struct Rect {
  int left, top, right, bottom;
};
Rect CoveredRect(int left, int top, int right, int bottom, const FrameStyle& style);

// Dims the shadow cells of a framed rectangle: column left-1 from row top+1
// down to bottom+1, and row bottom+1 from column left-1 to right-1.
void DrawShadow(screen::ScreenWriter& w, int left, int top, int right, int bottom);

}  // namespace kit
