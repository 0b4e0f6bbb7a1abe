// The kit's screen writes, windows and key wait.
#include "platform/kit/kit.h"

#include <string>

#include "platform/dos/end.h"
#include "platform/kit/color.h"

namespace kit {

namespace {
constexpr uint8_t kCtrlC = 0x03;
// How long one wait for a key sleeps at most before it looks again; input
// wakes it at once, so this only bounds how stale a hang-up check can be.
constexpr int64_t kKeyWaitSliceMs = 60'000;
}  // namespace

Key Kit::WaitKey() {
  screen::Keyboard& kb = term_.keyboard();
  auto next = [&]() -> uint8_t {
    for (;;) {
      if (Host::HangupRequested()) dos::Halt(kHangupExit);
      if (kb.KeyWaiting()) return kb.ReadCode();
      term_.WaitForInput(host_.clock().MonotonicMs() + kKeyWaitSliceMs);
    }
  };
  Key k;
  k.code = next();
  if (k.code == kCtrlC) throw QuitKey{};
  if (k.code == 0) k.scan = next();
  return k;
}

void Kit::Pause(int64_t ms) { term_.Delay(ms); }

void Kit::WriteAt(int col, int row, std::string_view text) {
  writer().WriteAt(col, row, Attr(fore_, back_), text);
}

void Kit::WriteKeep(int col, int row, std::string_view text) { writer().WriteCharsAt(col, row, text); }

void Kit::WriteCentred(int row, std::string_view text, uint8_t fore, uint8_t back) {
  writer().WriteAt(CentredColumn(text.size()), row, Attr(fore, back), text);
}

void Kit::ClearScreen() {
  writer().ClearRect(1, 1, screen::kCols, screen::kRows, 0x07);
  writer().SetCursor(1, 1);
}

const FrameStyle& Kit::Style(int number) {
  const FrameStyle* s = FindFrame(number);
  if (!s) Fail("Frame style " + std::to_string(number) + " does not exist");
  return *s;
}

void Kit::CheckRect(int left, int top, int right, int bottom) {
  if (left < 1 || top < 1 || right > screen::kCols || bottom > screen::kRows || right - left < 1 ||
      bottom - top < 1)
    Fail("Window " + std::to_string(left) + "," + std::to_string(top) + "-" +
         std::to_string(right) + "," + std::to_string(bottom) + " does not fit the screen");
}

void Kit::Box(int left, int top, int right, int bottom, int style, uint8_t fore, uint8_t back) {
  const FrameStyle& s = Style(style);
  CheckRect(left, top, right, bottom);
  uint8_t a = Attr(fore, back);
  if (right - left > 1 && bottom - top > 1) writer().ClearRect(left + 1, top + 1, right - 1, bottom - 1, a);
  DrawFrame(writer(), left, top, right, bottom, s, a);
  if (s.shadow) DrawShadow(writer(), left, top, right, bottom);
}

void Kit::OpenWindow(int left, int top, int right, int bottom, uint8_t fore, uint8_t back, int style) {
  const FrameStyle& s = Style(style);
  CheckRect(left, top, right, bottom);
  if (!windows_.Push(screen(), CoveredRect(left, top, right, bottom, s), fore_, back_))
    Fail("Too many windows open");
  Box(left, top, right, bottom, style, fore, back);
  SetColors(fore, back);
}

void Kit::CloseWindow() {
  if (!windows_.Pop(writer(), fore_, back_)) Fail("No window to close");
}

void Kit::DropWindow() {
  if (!windows_.Drop()) Fail("No window to close");
}

void Kit::Fail(std::string_view message) {
  std::string line = "Window kit error: " + std::string(message);
  writer().ClearRect(1, screen::kRows, screen::kCols, screen::kRows, 0x07);
  writer().WriteAt(1, screen::kRows, 0x07, line);
  writer().SetCursor(1, screen::kRows);
  dos::Halt(kKitErrorExit);
}

}  // namespace kit
