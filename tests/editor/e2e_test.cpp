// The built piraxcfg in a real terminal emulator (libvterm on a pty), as
// xterm, tmux and the Linux console: its screens, the keys of each
// terminal, a larger window, and every way out.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/records.h"
#include "tests/editor/vterm_pty.h"
#include "tests/support/board.h"
#include "tests/support/fake_platform.h"

namespace editortest {
namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

std::string ColourDefaultsFile() {
  uint8_t rec[common::EditorColors::kSize];
  common::EditorColors::ColorDefaults().Encode(rec);
  return std::string(reinterpret_cast<char*>(rec), sizeof rec);
}

size_t FileCount(const TempDir& d) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(d.path()), fs::directory_iterator{}));
}

class EditorInTerminal : public ::testing::TestWithParam<const char*> {
 protected:
  TempDir dir;
};

TEST_P(EditorInTerminal, FirstStartCreatesItsColoursThenEscOnTheBarEnds) {
  EditorTerminal t(dir.path(), GetParam());
  ASSERT_TRUE(t.WaitFor("Hit Any Key To Continue")) << t.Screen();
  EXPECT_EQ(dir.Read("PIRAXCFG.CLR"), ColourDefaultsFile());
  EXPECT_EQ(t.Text(26, 18, 23), "Hit Any Key To Continue");
  EXPECT_EQ(t.Text(2, 3, 2), "\u2552\u2550");  // the style 9 frame, as Unicode
  t.Send(" ");
  ASSERT_TRUE(t.WaitFor("INFORMATION")) << t.Screen();
  EXPECT_EQ(t.Text(3, 2, 11), "INFORMATION");
  t.Key(VTERM_KEY_ESCAPE);
  EXPECT_EQ(t.Wait(), 0);
  EXPECT_EQ(t.Text(1, 3, 18), "PIRAX and PIRAXCFG") << t.Screen();
  EXPECT_EQ(t.Text(1, 4, 19), "All Rights Reserved");
  // the keypad is back in the mode it had: an arrow comes as ESC [ B again
  EXPECT_EQ(t.KeyBytes(VTERM_KEY_DOWN), "\x1b[B");
  EXPECT_EQ(FileCount(dir), 1u);
}

TEST_P(EditorInTerminal, FormKeysWorkAndANewNodeGetsItsDefaults) {
  EditorTerminal t(dir.path(), GetParam());
  ASSERT_TRUE(t.WaitFor("Hit Any Key To Continue")) << t.Screen();
  t.Send(" pp");
  ASSERT_TRUE(t.WaitFor("Node <1-99> :")) << t.Screen();
  t.Send("3");
  t.Key(static_cast<VTermKey>(VTERM_KEY_FUNCTION(10)));
  ASSERT_TRUE(t.WaitFor("Files & Paths")) << t.Screen();
  EXPECT_TRUE(fs::exists(dir / "Pirax03.CFG"));

  t.Send("f");
  ASSERT_TRUE(t.WaitFor("Oxbrindle Software - Pirax - Configuration Editor")) << t.Screen();
  for (int i = 0; i < 4; ++i) t.Key(VTERM_KEY_DOWN);
  ASSERT_TRUE(t.WaitFor("Please Input the Maximum Number of Lines (1-24)")) << t.Screen();
  t.Send("25\r");
  ASSERT_TRUE(t.WaitFor("Error value must be in the range 1 to 24 - press any key & correct")) << t.Screen();
  t.Send("x");
  ASSERT_TRUE(t.WaitFor("Please Input the Maximum Number of Lines (1-24)")) << t.Screen();
  t.Send("5");
  t.Key(VTERM_KEY_TAB, VTERM_MOD_SHIFT);
  ASSERT_TRUE(t.WaitFor("Please Input the Name For the Output file")) << t.Screen();
  t.Key(VTERM_KEY_TAB);
  ASSERT_TRUE(t.WaitFor("Please Input the Maximum Number of Lines (1-24)")) << t.Screen();
  t.Key(VTERM_KEY_UP);
  ASSERT_TRUE(t.WaitFor("Please Input the Name For the Output file")) << t.Screen();
  t.Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(t.WaitFor("Save It? (Y,n)")) << t.Screen();
  EXPECT_TRUE(t.Shows("Pirax03.CFG"));  // the form starts from the picked node
  t.Send("n");
  ASSERT_TRUE(t.WaitFor("Files & Paths")) << t.Screen();
  t.Key(VTERM_KEY_ESCAPE);
  t.Key(VTERM_KEY_ESCAPE);
  EXPECT_EQ(t.Wait(), 0);
  EXPECT_EQ(dir.Read("Pirax03.CFG"), testing_support::EncodeConfig(common::NodeConfig::EditorDefaults()));
  EXPECT_FALSE(fs::exists(dir / "Pirax01.CFG"));
}

INSTANTIATE_TEST_SUITE_P(Terminals, EditorInTerminal, ::testing::Values("xterm", "tmux-256color", "linux"),
                         [](const auto& info) {
                           std::string n = info.param;
                           for (char& c : n) if (c == '-') c = '_';
                           return n;
                         });

TEST(EditorTerminalSize, ALargerTerminalShowsTheScreenAtTheTopLeft) {
  TempDir dir;
  EditorTerminal t(dir.path(), "xterm", 100, 30);
  ASSERT_TRUE(t.WaitFor("Hit Any Key To Continue")) << t.Screen();
  EXPECT_EQ(t.Text(26, 18, 23), "Hit Any Key To Continue");
  EXPECT_EQ(t.Text(18, 14, 42), "PIRAXCFG - Pirax Configuration File Editor");
  t.Send(" ");
  ASSERT_TRUE(t.WaitFor("INFORMATION"));
  EXPECT_EQ(t.Text(3, 2, 11), "INFORMATION");
  t.Key(VTERM_KEY_ESCAPE);
  EXPECT_EQ(t.Wait(), 0);
}

TEST(EditorTerminalColours, SavedEditorColoursRedrawTheMenuAtOnce) {
  TempDir dir;
  EditorTerminal t(dir.path(), "xterm-256color");
  ASSERT_TRUE(t.WaitFor("Hit Any Key To Continue"));
  t.Send(" ");
  ASSERT_TRUE(t.WaitFor("INFORMATION"));
  uint32_t before = t.Background(4, 2);
  t.Send("c\r");
  ASSERT_TRUE(t.WaitFor("PIRAXCFG - Config Color Configuration Editor")) << t.Screen();
  t.Key(VTERM_KEY_DOWN);
  t.Key(VTERM_KEY_DOWN);
  t.Send("7");
  t.Key(static_cast<VTermKey>(VTERM_KEY_FUNCTION(10)));
  ASSERT_TRUE(t.WaitFor("Ready To Save New Colors"));
  t.Send("y");
  ASSERT_TRUE(t.WaitFor("PIRAX   Colors")) << t.Screen();
  t.Pump(100);
  uint32_t after = t.Background(4, 2);
  EXPECT_NE(after, before);
  // light grey: the three channels equal and bright
  EXPECT_EQ(after >> 16, (after >> 8) & 0xFF);
  EXPECT_EQ(after >> 16, after & 0xFF);
  EXPECT_GT(after >> 16, 0x80u);
  t.Key(VTERM_KEY_ESCAPE);
  t.Key(VTERM_KEY_ESCAPE);
  EXPECT_EQ(t.Wait(), 0);
  EXPECT_EQ(dir.Read("PIRAXCFG.CLR")[2], 7);
}

TEST(EditorEnds, RunTimeErrorEndsWithItsNumberAndReport) {
  TempDir dir;
  fs::create_directory(dir / "PIRAXCFG.CLR");
  EditorTerminal t(dir.path(), "xterm");
  EXPECT_EQ(t.Wait(), 5);
  EXPECT_TRUE(t.Shows("Runtime error 5 at ")) << t.Screen();
}

TEST(EditorEnds, SigtermAndHangUpEndTheEditor) {
  {
    TempDir dir;
    EditorTerminal t(dir.path(), "xterm");
    ASSERT_TRUE(t.WaitFor("Hit Any Key To Continue"));
    t.Signal(SIGTERM);
    EXPECT_EQ(t.Wait(), 1);
  }
  {
    TempDir dir;
    EditorTerminal t(dir.path(), "xterm");
    ASSERT_TRUE(t.WaitFor("Hit Any Key To Continue"));
    t.HangUp();
    int code = t.Wait();
    EXPECT_NE(code, -1) << "still running after the terminal hung up";
  }
}

TEST(EditorEnds, WithoutATerminalItSaysSoAndTouchesNothing) {
  TempDir dir;
  EditorTerminal t(dir.path(), "xterm", 80, 25, {{"DOS_CONSOLE", "none"}});
  EXPECT_EQ(t.Wait(), 1);
  EXPECT_TRUE(t.Shows("needs a terminal")) << t.Screen();
  EXPECT_EQ(FileCount(dir), 0u);
}

TEST(EditorEnds, HelpAndVersionTouchNothing) {
  for (const char* arg : {"--help", "--version"}) {
    TempDir dir;
    EditorTerminal t(dir.path(), "xterm", 80, 25, {}, {arg});
    EXPECT_EQ(t.Wait(), 0) << arg;
    EXPECT_TRUE(t.Shows("piraxcfg")) << t.Screen();
    EXPECT_EQ(FileCount(dir), 0u);
  }
}

}  // namespace
}  // namespace editortest
