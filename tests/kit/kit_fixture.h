// A kit on the test platform, with a screen filled by a pattern so that
// "what the window covered" is something a test can see come back.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "platform/dos/end.h"
#include "platform/kit/kit.h"
#include "tests/kit/kit_test_terminal.h"

namespace kittest {

class KitTest : public ::testing::Test {
 protected:
  testing_support::TempDir dir;
  std::unique_ptr<TestTerminal> p = TestTerminal::Make(dir.path());
  kit::Kit kit{p->host(), *p};

  const screen::TextScreen& s() const { return p->textScreen(); }
  StepKeyboard& keys() { return p->keys(); }

  // Every cell a different character and attribute.
  void FillPattern() {
    for (int r = 1; r <= screen::kRows; ++r)
      for (int c = 1; c <= screen::kCols; ++c)
        p->writer().SetCell(c, r, screen::Cell{static_cast<uint8_t>('A' + (c + r) % 26),
                                               static_cast<uint8_t>((c * 7 + r) & 0x7F)});
  }
  std::vector<screen::Cell> Snapshot() const {
    std::vector<screen::Cell> v;
    for (int r = 1; r <= screen::kRows; ++r)
      for (int c = 1; c <= screen::kCols; ++c) v.push_back(s().At(c, r));
    return v;
  }
};

// Keys as the widgets take them.
inline kit::Key Char(char c) { return kit::Key{static_cast<uint8_t>(c), 0}; }
inline kit::Key Scan(uint8_t scan) { return kit::Key{0, scan}; }

// The exit code a kit end gives, or -1 when fn ends normally.
inline int EndCode(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const dos::ProgramEnd& e) {
    return e.code;
  }
  return -1;
}

}  // namespace kittest
