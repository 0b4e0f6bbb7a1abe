// A whole editor session in-process: the test platform with a temporary
// directory as the door's directory, keys scripted with checks between
// them, and the files the session leaves behind.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "common/records.h"
#include "editor/editor.h"
#include "editor/editor_app.h"
#include "platform/kit/frame.h"
#include "platform/kit/color.h"
#include "tests/kit/kit_test_terminal.h"
#include "tests/support/board.h"

namespace editortest {

using kittest::AttrAt;
using kittest::Find;
using kittest::RowText;
using kittest::Shows;
using kittest::TextAt;
using kit::Attr;

inline std::string Bytes(const common::NodeConfig& c) { return testing_support::EncodeConfig(c); }
inline std::string Bytes(const common::DoorColors& c) { return testing_support::EncodeColors(c); }
inline std::string Bytes(const common::EditorColors& c) {
  uint8_t rec[common::EditorColors::kSize];
  c.Encode(rec);
  return std::string(reinterpret_cast<char*>(rec), sizeof rec);
}

class EditorTest : public ::testing::Test {
 protected:
  testing_support::TempDir dir;
  std::unique_ptr<kittest::TestTerminal> p = kittest::TestTerminal::Make(dir.path());

  kittest::StepKeyboard& keys() { return p->keys(); }
  const screen::TextScreen& s() const { return p->textScreen(); }
  int Run() { return editor::RunEditor(p->host(), *p, {}); }
  // Runs the session and expects it to have used every key and to end with code.
  void RunExpecting(int code) {
    EXPECT_EQ(Run(), code);
    EXPECT_TRUE(keys().Empty()) << "keys left over";
  }

  kittest::StepKeyboard& F10() { return keys().Press(screen::kScanF10); }
  kittest::StepKeyboard& Down(int n = 1) {
    for (int i = 0; i < n; ++i) keys().Press(screen::kScanDown);
    return keys();
  }
  // Leaves the menu from a reopened menu (its list open): Esc closes the
  // list, Esc on the bar ends the program.
  void Quit() { keys().Type("\x1b\x1b"); }

  // The menu colours a session with PIRAXCFG.CLR present uses for the bar.
  static uint8_t BarAttr(const common::EditorColors& c) { return Attr(c.WindowFore, c.WindowBack); }
};

}  // namespace editortest
