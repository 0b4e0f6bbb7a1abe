// Windows, frames, shadows, screen writes and the key wait.
#include "platform/kit/color.h"
#include "platform/kit/frame.h"
#include "tests/kit/kit_fixture.h"

namespace kittest {
namespace {

// Opens and closes windows through the kit and reads characters, attributes and cursor back from
// the screen. Tests of restoring fill the screen with a pattern first and compare a snapshot taken
// before the first open with one taken after the last close, so a single leftover cell fails them.
// Positions on the screen are 1-based, column then row, while a snapshot is a flat array of 80
// cells per row. Errors that end the program get a new kit for each case.
TEST_F(KitTest, FrameStylesDrawTheirLines) {
  struct Row { int style; uint8_t tl, tr, bl, br, h, v; };
  const Row rows[] = {
      {2, 0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA},  // double line
      {9, 0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3},  // double horizontal, single vertical
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.style);
    kit.OpenWindow(10, 5, 20, 8, 15, 1, r.style);
    EXPECT_EQ(s().At(10, 5).ch, r.tl);
    EXPECT_EQ(s().At(20, 5).ch, r.tr);
    EXPECT_EQ(s().At(10, 8).ch, r.bl);
    EXPECT_EQ(s().At(20, 8).ch, r.br);
    EXPECT_EQ(s().At(15, 5).ch, r.h);
    EXPECT_EQ(s().At(15, 8).ch, r.h);
    EXPECT_EQ(s().At(10, 6).ch, r.v);
    EXPECT_EQ(s().At(20, 7).ch, r.v);
    EXPECT_EQ(s().At(15, 6), (screen::Cell{' ', kit::Attr(15, 1)}));  // inside filled
    EXPECT_EQ(AttrAt(s(), 10, 5), kit::Attr(15, 1));                   // frame in the window colours
    // Closed on each pass so that the next style is drawn on the restored screen and not on top of
    // this window.
    kit.CloseWindow();
  }
}

TEST_F(KitTest, Style9ShadowDimsLeftEdgeAndBottomKeepingCharacters) {
  FillPattern();
  auto before = Snapshot();
  kit.OpenWindow(10, 5, 20, 8, 15, 1, 9);
  // The left shadow lies one column outside the window (9 beside 10) and one row lower, so it
  // covers rows 6 to 9 for a window on rows 5 to 8.
  for (int r = 6; r <= 9; ++r) {
    EXPECT_EQ(s().At(9, r).attr, kit::kShadowAttr) << "row " << r;
    // Column 9 of row r is index (r - 1) * 80 + 8; row 6 gives 408.
    EXPECT_EQ(s().At(9, r).ch, before[(r - 1) * 80 + 8].ch);
  }
  for (int c = 9; c <= 19; ++c) EXPECT_EQ(s().At(c, 9).attr, kit::kShadowAttr) << "col " << c;
  // not shadowed: the corner above the shadow, right of the bottom shadow, style 2's surroundings
  EXPECT_EQ(s().At(9, 5), before[4 * 80 + 8]);
  EXPECT_EQ(s().At(20, 9), before[8 * 80 + 19]);
  EXPECT_EQ(s().At(21, 6), before[5 * 80 + 20]);
  kit.CloseWindow();
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(KitTest, ClosingWindowsRestoresScreenCursorAndColours) {
  FillPattern();
  // Cursor and colours differ from those of both windows, so each close shows which saved state
  // came back.
  p->writer().SetCursor(7, 9);
  kit.SetColors(3, 4);
  auto before = Snapshot();
  kit.OpenWindow(2, 3, 75, 20, 15, 1, 9);
  p->writer().SetCursor(30, 10);
  kit.OpenWindow(15, 13, 65, 19, 14, 0, 2);
  EXPECT_EQ(kit.Fore(), 14);
  kit.WriteAt(20, 14, "inner");
  // Closing the inner window returns to the outer one's state, cursor column 30 and colours 15 on
  // 1, not to the state before both.
  kit.CloseWindow();
  EXPECT_EQ(s().CursorCol(), 30);
  EXPECT_EQ(kit.Fore(), 15);
  EXPECT_EQ(kit.Back(), 1);
  kit.CloseWindow();
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(s().CursorCol(), 7);
  EXPECT_EQ(s().CursorRow(), 9);
  EXPECT_EQ(kit.Fore(), 3);
  EXPECT_EQ(kit.WindowCount(), 0u);
}

TEST_F(KitTest, WritesInWindowColoursKeepingOrCentred) {
  FillPattern();
  kit.OpenWindow(2, 3, 75, 20, 15, 1, 9);
  // Different attributes and a fifth X lie underneath, so the next write shows that only four
  // characters change and 0x4E stays.
  p->writer().WriteAt(24, 5, 0x4E, "XXXXX");
  kit.WriteKeep(24, 5, "keep");
  EXPECT_EQ(TextAt(s(), 24, 5, 5), "keepX");
  EXPECT_EQ(AttrAt(s(), 24, 5), 0x4E);
  kit.WriteAt(24, 6, "win");
  EXPECT_EQ(AttrAt(s(), 24, 6), kit::Attr(15, 1));

  struct Row { std::string text; int col; };
  // The column is 40 minus half the length, rounded down: 13 characters give 40 - 6 = 34. The
  // trailing space of "Hit Any Key " counts: 12 give 34, where 11 would give 35.
  const Row rows[] = {{"Ready To Save", 34}, {"Hit Any Key ", 34}, {"x", 40}, {"ab", 39},
                      {"You MUST Pick the Node # to configure", 22}};
  for (const Row& r : rows) {
    kit.WriteCentred(14, r.text, 15, 0);
    EXPECT_EQ(Find(s(), r.text).first, r.col) << r.text;
    EXPECT_EQ(AttrAt(s(), r.col, 14), kit::Attr(15, 0));
  }
}

TEST_F(KitTest, ClearScreenAndBoxDrawWithoutSaving) {
  FillPattern();
  kit.ClearScreen();
  EXPECT_EQ(RowText(s(), 12), std::string(80, ' '));
  EXPECT_EQ(AttrAt(s(), 40, 12), 0x07);
  // Here the style comes before the colours; OpenWindow takes it last.
  kit.Box(1, 1, 78, 24, 2, 14, 1);
  EXPECT_EQ(s().At(1, 1), (screen::Cell{0xC9, kit::Attr(14, 1)}));
  EXPECT_EQ(s().At(78, 24).ch, 0xBC);
  EXPECT_EQ(AttrAt(s(), 40, 12), kit::Attr(14, 1));
  EXPECT_EQ(AttrAt(s(), 79, 12), 0x07);
  EXPECT_EQ(kit.WindowCount(), 0u);
}

TEST_F(KitTest, WindowsTheKitCannotAcceptEndWithItsMessage) {
  struct Row { const char* what; std::function<void(kit::Kit&)> fn; };
  const Row rows[] = {
      {"unknown frame style", [](kit::Kit& k) { k.OpenWindow(2, 2, 10, 10, 7, 0, 5); }},
      {"off the screen", [](kit::Kit& k) { k.OpenWindow(70, 20, 81, 25, 7, 0, 2); }},
      {"corners crossed", [](kit::Kit& k) { k.OpenWindow(10, 10, 5, 12, 7, 0, 2); }},
      {"close without open", [](kit::Kit& k) { k.CloseWindow(); }},
      {"too many windows", [](kit::Kit& k) { for (int i = 0; i < 21; ++i) k.OpenWindow(2, 2, 10, 10, 7, 0, 2); }},
  };
  for (const Row& r : rows) {
    auto pp = TestTerminal::Make(dir.path());
    kit::Kit k(pp->host(), *pp);
    EXPECT_EQ(EndCode([&] { r.fn(k); }), kit::kKitErrorExit) << r.what;
    EXPECT_EQ(RowText(pp->textScreen(), 25).substr(0, 17), "Window kit error:") << r.what;
  }
}

TEST_F(KitTest, WaitKeyGivesTwoCodeKeysWhole) {
  keys().Type("a\r").Press(screen::kScanF10).Press(screen::kScanShiftTab).Type("\x1b");
  // An ordinary key gives its code with scan 0, an extended key gives code 0 with its scan.
  const kit::Key want[] = {{'a', 0}, {13, 0}, {0, 0x44}, {0, 0x0F}, {27, 0}};
  for (const kit::Key& w : want) {
    kit::Key k = kit.WaitKey();
    EXPECT_EQ(k.code, w.code);
    EXPECT_EQ(k.scan, w.scan);
  }
  // Five waits used up five keys; a key split over two reads would leave something here.
  EXPECT_THROW(kit.WaitKey(), OutOfKeys);
}

TEST_F(KitTest, PauseWaitsThroughThePlatform) {
  kit.Pause(1000);
  kit.Pause(2000);
  EXPECT_EQ(p->delays, (std::vector<int64_t>{1000, 2000}));
}

}  // namespace
}  // namespace kittest
