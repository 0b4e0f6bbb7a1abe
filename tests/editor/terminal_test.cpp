// piraxcfg on the terminals sysops have: any size, resized while a form is
// open, repainted with Ctrl-L, without colours (vt100, vt220), and left
// with Ctrl-C; and where the cursor is when it has ended.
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

// Waits until the terminal shows exactly want (each row as Row gives it).
bool WaitForScreen(EditorTerminal& t, const std::string& want) {
  for (int i = 0; i < 500 && t.Screen() != want; ++i) t.Pump(20);
  return t.Screen() == want;
}

// The screen once the editor has stopped drawing (it is waiting for a key).
std::string Settled(EditorTerminal& t) {
  std::string last = t.Screen();
  for (int quiet = 0, i = 0; quiet < 10 && i < 500; ++i) {
    t.Pump(20);
    std::string now = t.Screen();
    quiet = now == last ? quiet + 1 : 0;
    last = now;
  }
  return last;
}

// The column where text starts on a row, 0 when it is not there.
int ColumnOf(const EditorTerminal& t, int row, std::string_view text) {
  for (int col = 1; col + static_cast<int>(text.size()) - 1 <= 80; ++col)
    if (t.Text(col, row, text.size()) == text) return col;
  return 0;
}

// Opens node 3's "Files & Paths" form.
void OpenNodeForm(EditorTerminal& t) {
  ASSERT_TRUE(t.WaitFor("Hit Any Key To Continue")) << t.Screen();
  t.Send(" pp");
  ASSERT_TRUE(t.WaitFor("Node <1-99> :")) << t.Screen();
  t.Send("3");
  t.Key(static_cast<VTermKey>(VTERM_KEY_FUNCTION(10)));
  ASSERT_TRUE(t.WaitFor("Files & Paths")) << t.Screen();
  t.Send("f");
  ASSERT_TRUE(t.WaitFor("What is the Node Number for this Node")) << t.Screen();
  Settled(t);
}

TEST(EditorResize, AResizeMidFormRedrawsTheWholeForm) {
  TempDir dir;
  EditorTerminal t(dir.path(), "xterm");
  OpenNodeForm(t);
  const std::string form = Settled(t);
  ASSERT_NE(form.find("What is the Node Number for this Node"), std::string::npos) << form;

  t.Resize(80, 20);  // too small for the form: the notice, nothing clipped
  ASSERT_TRUE(t.WaitFor("PIRAXCFG needs 80x25: this terminal is 80x20")) << t.Screen();
  EXPECT_FALSE(t.Shows("What is the Node Number"));
  t.Resize(80, 25);
  EXPECT_TRUE(WaitForScreen(t, form)) << t.Screen();
  std::vector<std::string> rows;
  for (int row = 1; row <= 25; ++row) rows.push_back(t.Row(row));
  t.Resize(100, 30);  // larger: the same form at the top left
  for (int i = 0; i < 100 && t.Text(1, 24, 80) != rows[23]; ++i) t.Pump(20);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(t.Text(1, row, 80), rows[row - 1]) << row;
  // The form still takes keys as before.
  t.Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(t.WaitFor("Save It? (Y,n)")) << t.Screen();
  t.Send("n");
  ASSERT_TRUE(t.WaitFor("Files & Paths")) << t.Screen();
  t.Key(VTERM_KEY_ESCAPE);
  t.Key(VTERM_KEY_ESCAPE);
  EXPECT_EQ(t.Wait(), 0);
}

TEST(EditorResize, CtrlLRedrawsWhatWasOverwritten) {
  TempDir dir;
  EditorTerminal t(dir.path(), "xterm");
  OpenNodeForm(t);
  const std::string form = Settled(t);
  t.Scribble("\x1b[H\x1b[2Jsomething else wrote here\x1b[21;5Hand here");
  ASSERT_NE(t.Screen(), form);
  t.Send("\x0c");
  EXPECT_TRUE(WaitForScreen(t, form)) << t.Screen();
  t.Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(t.WaitFor("Save It? (Y,n)")) << t.Screen();
  EXPECT_TRUE(t.Shows("Pirax03.CFG")) << "Ctrl-L reached the form as a key";
  t.Send("n");
  t.Signal(SIGTERM);
  EXPECT_EQ(t.Wait(), 1);
}

TEST(EditorResize, ASmallTerminalShowsTheNoticeAndCarriesOnWhenItGrows) {
  TempDir dir;
  EditorTerminal t(dir.path(), "xterm", 60, 20);
  ASSERT_TRUE(t.WaitFor("PIRAXCFG needs 80x25: this terminal is 60x20")) << t.Screen();
  for (int i = 0; i < 500 && !fs::exists(dir / "PIRAXCFG.CLR"); ++i) t.Pump(20);
  EXPECT_TRUE(fs::exists(dir / "PIRAXCFG.CLR")) << "the editor runs on behind the notice";
  t.Send(" ");  // blind keys are dropped: the opening screen is still there later
  t.Pump(200);
  t.Resize(70, 25);
  ASSERT_TRUE(t.WaitFor("PIRAXCFG needs 80x25: this terminal is 70x25")) << t.Screen();
  t.Resize(80, 25);
  ASSERT_TRUE(t.WaitFor("Hit Any Key To Continue")) << t.Screen();
  EXPECT_EQ(t.Text(26, 18, 23), "Hit Any Key To Continue");
  t.Send(" ");
  ASSERT_TRUE(t.WaitFor("INFORMATION")) << t.Screen();
  t.Key(VTERM_KEY_ESCAPE);
  EXPECT_EQ(t.Wait(), 0);
}

TEST(EditorEndsAt, TheCursorIsOnRowSevenBelowTheClosingNotice) {
  TempDir dir;
  EditorTerminal t(dir.path(), "xterm");
  ASSERT_TRUE(t.WaitFor("Hit Any Key To Continue"));
  t.Send(" ");
  ASSERT_TRUE(t.WaitFor("INFORMATION"));
  t.Key(VTERM_KEY_ESCAPE);
  EXPECT_EQ(t.Wait(), 0);
  EXPECT_EQ(t.Text(1, 5, 38), "Written by the Oxbrindle Software team") << t.Screen();
  EXPECT_EQ(t.Cursor(), std::make_pair(1, 7));
}

TEST(EditorEndsAt, CtrlCInAFormAsksNothingAndEndsAsQuitDoes) {
  TempDir dir;
  EditorTerminal t(dir.path(), "xterm");
  OpenNodeForm(t);
  const std::string before = dir.Read("Pirax03.CFG");
  t.Send("C:\\ELSEWHERE");
  t.Send("\x03");
  EXPECT_EQ(t.Wait(), 0);
  EXPECT_FALSE(t.Shows("Save It?")) << t.Screen();
  EXPECT_EQ(t.Text(1, 3, 18), "PIRAX and PIRAXCFG") << t.Screen();
  EXPECT_EQ(t.Text(1, 4, 19), "All Rights Reserved");
  EXPECT_EQ(t.Row(10), std::string(80, ' ')) << "the form was cleared away";
  EXPECT_EQ(t.Cursor(), std::make_pair(1, 7));
  EXPECT_EQ(dir.Read("Pirax03.CFG"), before) << "nothing saved";
  EXPECT_EQ(t.KeyBytes(VTERM_KEY_DOWN), "\x1b[B") << "the terminal's modes are back";
}

// Without colours the editor starts from its monochrome colours, so the
// menu's highlighted pick is drawn in reverse video.
class MonochromeEditor : public ::testing::TestWithParam<const char*> {};

TEST_P(MonochromeEditor, MonochromeDefaultsAndAReverseHighlight) {
  TempDir dir;
  EditorTerminal t(dir.path(), GetParam());
  ASSERT_TRUE(t.WaitFor("Hit Any Key To Continue")) << t.Screen();
  uint8_t rec[common::EditorColors::kSize];
  common::EditorColors::MonoDefaults().Encode(rec);
  EXPECT_EQ(dir.Read("PIRAXCFG.CLR"), std::string(reinterpret_cast<char*>(rec), sizeof rec));
  t.Send(" ");
  ASSERT_TRUE(t.WaitFor("INFORMATION")) << t.Screen();
  Settled(t);
  int other = ColumnOf(t, 2, "COLOR SETUP");
  ASSERT_GT(other, 0) << t.Row(2);
  EXPECT_TRUE(t.Reverse(ColumnOf(t, 2, "INFORMATION") + 1, 2)) << "the highlighted pick";
  EXPECT_FALSE(t.Reverse(other + 1, 2)) << "a pick that is not highlighted";
  t.Key(VTERM_KEY_DOWN);  // its list opens: the first sub-pick is highlighted
  ASSERT_TRUE(t.WaitFor("Credits")) << t.Screen();
  Settled(t);
  int col = ColumnOf(t, 5, "Credits");
  ASSERT_GT(col, 0) << t.Screen();
  EXPECT_TRUE(t.Reverse(col + 1, 5)) << t.Screen();
  EXPECT_FALSE(t.Reverse(col - 2, 5)) << "the list's frame";
  t.Key(VTERM_KEY_ESCAPE);
  t.Key(VTERM_KEY_ESCAPE);
  EXPECT_EQ(t.Wait(), 0);
}

INSTANTIATE_TEST_SUITE_P(Terms, MonochromeEditor, ::testing::Values("vt100", "vt220"));

}  // namespace
}  // namespace editortest
