// The pull-down menu: its definition table, where it draws, its colours,
// its keys and its three switches.
#include "platform/kit/color.h"
#include "platform/kit/menu.h"
#include "tests/kit/kit_fixture.h"

namespace kittest {
namespace {

using screen::kScanDown, screen::kScanUp, screen::kScanLeft, screen::kScanRight;

// An entry with one leading backslash starts a main pick, the entries after it are its sub-picks,
// and the entry of two backslashes ends the table. The trailing blanks are part of each text and
// set the widths, so trimming or padding an entry moves the columns that the layout and colour
// tests expect.
const std::vector<std::string> kTable = {
    "\\INFORMATION   ", "Credits       ",
    "\\COLOR SETUP   ", "PIRAXCFG Colors", "PIRAX   Colors ",
    "\\PIRAX SETUP   ", "Pick Node #   ", "Files & Paths ",
    "\\EXIT        ", "Quit To DOS ",
    "\\\\",
};

// The leading backslash is dropped from a main title, while its trailing blanks are kept.
TEST(MenuTable, ReadsMainAndSubPicksWithTheirLetters) {
  kit::MenuTable t = kit::ReadMenuTable(kTable);
  ASSERT_EQ(t.error, "");
  ASSERT_EQ(t.mains.size(), 4u);
  EXPECT_EQ(t.mains[1].title.text, "COLOR SETUP   ");
  EXPECT_EQ(t.mains[1].subs.size(), 2u);
  EXPECT_EQ(t.mains[2].subs[1].text, "Files & Paths ");
  EXPECT_EQ(t.mains[3].subs.size(), 1u);
  // The key letter is the zero-based place of the first capital: in "exit Now" the N stands at 5.
  // A text without a capital, such as "lower only", gives -1.
  EXPECT_EQ(kit::ReadMenuTable({"\\main", "exit Now", "lower only", "\\\\"}).mains[0].subs[0].letter, 5);
  EXPECT_EQ(kit::ReadMenuTable({"\\main", "exit Now", "lower only", "\\\\"}).mains[0].subs[1].letter, -1);
}

// A table that can't be used comes back with its error text set; nothing is thrown at this stage.
TEST(MenuTable, RefusesTablesItCannotUse) {
  const std::vector<std::string> tooMany(61, "\\X");
  const std::vector<std::vector<std::string>> bad = {
      {"\\A", "b"},                                   // no end
      {"Orphan", "\\A", "b", "\\\\"},                 // pick before any main pick
      {"\\A", std::string(31, 'x'), "\\\\"},          // text longer than 30
      {"\\A", "\\B", "c", "\\\\"},                    // main pick without sub-picks
      {"\\\\"},                                       // nothing at all
      tooMany,
  };
  // Only the presence of an error is checked, not its wording. The first text is printed on
  // failure, so each table in the list needs at least one entry.
  for (const auto& texts : bad) EXPECT_NE(kit::ReadMenuTable(texts).error, "") << texts[0];
}

TEST(MenuLayout, MainPicksTwoColumnsApartOnTheTopLeftBar) {
  kit::MenuLayout l = kit::LayOutMenu(kit::ReadMenuTable(kTable));
  EXPECT_EQ(l.error, "");
  // Each title starts where the one before ends plus two blank columns: 3 + 14 + 2 = 19, then 35,
  // then 51.
  EXPECT_EQ(l.titleCol, (std::vector<int>{3, 19, 35, 51}));
  // The last title is 12 wide and fills columns 51 to 62; one column of padding and the frame
  // follow, which gives 64.
  EXPECT_EQ(l.barRight, 64);
  // The list's frame stands one column left of its title, at 35 - 1.
  EXPECT_EQ(l.lists[2].left, 34);
  EXPECT_EQ(l.lists[2].top, 4);
  // Two sub-picks take rows 5 and 6 between the frame rows 4 and 7.
  EXPECT_EQ(l.lists[2].bottom, 7);
  // From the left frame at 34 come one padding column, 14 columns of text, one more padding column
  // and the right frame at 51.
  EXPECT_EQ(l.lists[2].right, 34 + 14 + 3);
}

class MenuTest : public KitTest {
 protected:
  kit::PullDownMenu menu;
  // Each test starts with all switches on and the default colours; a test that needs others sets
  // them before it runs the menu.
  MenuTest() {
    menu.switches = {true, true, true};
    menu.colors = kit::MenuColors::ColorDefaults();
  }
};

TEST_F(MenuTest, KeysGiveThePick) {
  // Picks are counted from 1, main pick first. As a start, {0, 0} means the first main pick with
  // no list open; as a result it means the menu was left without a pick.
  struct Row {
    const char* what;
    kit::MenuPick start;
    std::function<void(StepKeyboard&)> keys;
    kit::MenuPick want;
  };
  const Row rows[] = {
      {"Enter opens, Enter picks", {0, 0}, [](StepKeyboard& k) { k.Type("\r\r"); }, {1, 1}},
      {"Right, Down, Down, Enter", {0, 0},
       [](StepKeyboard& k) { k.Press(kScanRight).Press(kScanDown).Press(kScanDown).Type("\r"); }, {2, 2}},
      {"Left wraps to the last main pick", {0, 0},
       [](StepKeyboard& k) { k.Press(kScanLeft).Type("\r\r"); }, {4, 1}},
      {"Up wraps in the list", {3, 1}, [](StepKeyboard& k) { k.Press(kScanUp).Type("\r"); }, {3, 2}},
      {"main letter opens its list, sub letter picks", {0, 0}, [](StepKeyboard& k) { k.Type("pf"); }, {3, 2}},
      {"lower-case letters count", {0, 0}, [](StepKeyboard& k) { k.Type("eq"); }, {4, 1}},
      {"a shared letter moves to the next pick with it", {0, 0},
       [](StepKeyboard& k) { k.Type("cp\r"); }, {2, 2}},
      {"a shared letter cycles", {0, 0}, [](StepKeyboard& k) { k.Type("cpp\r"); }, {2, 1}},
      {"starts with the list open on the sub pick", {2, 2}, [](StepKeyboard& k) { k.Type("\r"); }, {2, 2}},
      {"a sub beyond the list opens on its first pick", {3, 3}, [](StepKeyboard& k) { k.Type("\r"); }, {3, 1}},
      {"main pick out of range starts on the first", {9, 1}, [](StepKeyboard& k) { k.Type("\r\r"); }, {1, 1}},
      {"Right carries the open list", {2, 1}, [](StepKeyboard& k) { k.Press(kScanRight).Type("\r"); }, {3, 1}},
      {"Esc on the bar leaves", {0, 0}, [](StepKeyboard& k) { k.Type("\x1b"); }, {0, 0}},
      {"Esc in a list only closes it", {2, 1}, [](StepKeyboard& k) { k.Type("\x1b\x1b"); }, {0, 0}},
      {"Esc in a list, then the bar again", {2, 1},
       [](StepKeyboard& k) { k.Type("\x1b").Press(kScanRight).Type("\r\r"); }, {3, 1}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Each row gets its own terminal and kit, so neither unread keys nor a menu left on the screen
    // can reach the next row.
    auto pp = TestTerminal::Make(dir.path());
    kit::Kit k(pp->host(), *pp);
    r.keys(pp->keys());
    EXPECT_EQ(menu.Run(k, kTable, r.start), r.want);
    // An empty script shows that the menu read every key and did not finish early. One that wants
    // more keys than the row gives ends in OutOfKeys instead.
    EXPECT_TRUE(pp->keys().Empty());
    EXPECT_EQ(k.WindowCount(), 0u);
  }
}

TEST_F(MenuTest, SwitchesOffIgnoreEscOnTheBarAndLetEscInAListLeave) {
  // With everything off the Esc is skipped, the first Enter opens INFORMATION and the second picks
  // Credits, hence {1, 1}.
  menu.switches = {false, false, false};
  keys().Type("\x1b\r\r");  // Esc ignored on the bar
  EXPECT_EQ(menu.Run(kit, kTable, {0, 0}), (kit::MenuPick{1, 1}));

  // The start {2, 1} has a list open already, so this single Esc has to close the list and leave
  // the menu in one go.
  menu.switches = {true, false, false};
  keys().Type("\x1b");  // Esc in the open list acts as on the bar
  EXPECT_EQ(menu.Run(kit, kTable, {2, 1}), (kit::MenuPick{0, 0}));
}

TEST_F(MenuTest, StaysOnScreenAfterAPickOnlyWhenSwitchedOn) {
  FillPattern();
  // The snapshot holds character and attribute of every cell, so a wrong colour left behind fails
  // the comparison as well as a wrong character.
  auto before = Snapshot();
  menu.switches.stayOnPick = false;
  keys().Type("\r\r");
  menu.Run(kit, kTable, {0, 0});
  EXPECT_EQ(Snapshot(), before);

  menu.switches.stayOnPick = true;
  keys().Type("\r\r");
  menu.Run(kit, kTable, {0, 0});
  EXPECT_EQ(TextAt(s(), 3, 2, 11), "INFORMATION");
  EXPECT_EQ(TextAt(s(), 4, 5, 7), "Credits");
  // The picture stays but the kit no longer counts any window for it, so what remains is plain
  // screen content to whatever draws next.
  EXPECT_EQ(kit.WindowCount(), 0u);

  keys().Type("\x1b");  // leaving with Esc always gives the screen back
  // The menu left by the run before is still on the screen; the pattern covers it so that the new
  // snapshot holds none of it. stayOnPick is still on here, which shows that it doesn't apply to
  // leaving with Esc.
  FillPattern();
  before = Snapshot();
  menu.Run(kit, kTable, {0, 0});
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(MenuTest, DrawsBarAndListInTheSevenColours) {
  // All seven numbers differ, so two colours swapped in the drawing code can't go unnoticed.
  menu.colors = {1, 2, 3, 4, 5, 6, 7};  // text, back, letter, main high back, high text, sub high back, frame
  // The checks must be queued ahead of the Enter: they run when the menu comes to read that key,
  // with bar and list fully drawn and nothing picked yet.
  keys().Then([&] {
    EXPECT_EQ(s().At(1, 1).ch, 0xDA);  // the bar's frame from column 1, rows 1 to 3
    EXPECT_EQ(s().At(64, 3).ch, 0xD9);
    EXPECT_EQ(AttrAt(s(), 1, 2), kit::Attr(7, 2));
    EXPECT_EQ(RowText(s(), 2, 3, 62), "INFORMATION     COLOR SETUP     PIRAX SETUP     EXIT        ");
    EXPECT_EQ(AttrAt(s(), 20, 2), kit::Attr(1, 2));   // C(O)LOR: pick text
    EXPECT_EQ(AttrAt(s(), 19, 2), kit::Attr(3, 2));   // its key letter
    // PIRAX SETUP is highlighted, its list open on "Files & Paths"
    EXPECT_EQ(AttrAt(s(), 36, 2), kit::Attr(5, 4));
    // On a highlight the key letter keeps its own text colour and only the background changes.
    EXPECT_EQ(AttrAt(s(), 35, 2), kit::Attr(3, 4));
    EXPECT_EQ(TextAt(s(), 36, 5, 11), "Pick Node #");
    EXPECT_EQ(AttrAt(s(), 37, 5), kit::Attr(1, 2));
    EXPECT_EQ(AttrAt(s(), 37, 6), kit::Attr(5, 6));   // highlighted sub-pick
    EXPECT_EQ(AttrAt(s(), 36, 6), kit::Attr(3, 6));   // its letter on the highlight
    EXPECT_EQ(AttrAt(s(), 35, 6), kit::Attr(1, 6));   // the bar covers the padding too
    EXPECT_EQ(AttrAt(s(), 34, 5), kit::Attr(7, 2));   // list frame
  });
  keys().Type("\r");
  EXPECT_EQ(menu.Run(kit, kTable, {3, 2}), (kit::MenuPick{3, 2}));
}

// Keys fed straight to the menu: what each key did and what is highlighted
// after it (sub 0: no list open). Between keys the menu shows what it
// says: the bar alone, or the bar and the highlighted main pick's list, with
// the cursor on the highlight.
TEST_F(MenuTest, EachKeySaysWhatItDid) {
  using E = kit::MenuEvent;
  using screen::kScanHome, screen::kScanEnd, screen::kScanF1;
  // The highlight is the state after the key. A key that picks or leaves also closes the list, so
  // its step expects sub 0.
  struct Step { kit::Key key; E event; kit::MenuPick highlight; };
  struct Row {
    const char* what;
    kit::MenuSwitches switches;
    kit::MenuPick start;
    std::vector<Step> steps;
    kit::MenuPick pick;
  };
  const kit::MenuSwitches editor{true, true, true}, off{false, false, false};
  const kit::Key enter = Char(kit::kEnter), esc = Char(kit::kEsc);
  const Row rows[] = {
      {"arrows along the bar, round its ends, and in a list",
       editor, {0, 0},
       {{Scan(kScanRight), E::Moved, {2, 0}}, {Scan(kScanRight), E::Moved, {3, 0}}, {Scan(kScanLeft), E::Moved, {2, 0}},
        {Scan(kScanEnd), E::Moved, {4, 0}}, {Scan(kScanHome), E::Moved, {1, 0}}, {Scan(kScanLeft), E::Moved, {4, 0}},
        {Scan(kScanDown), E::Opened, {4, 1}}, {Scan(kScanUp), E::Moved, {4, 1}}, {Scan(kScanRight), E::Moved, {1, 1}},
        {Scan(kScanRight), E::Moved, {2, 1}}, {Scan(kScanDown), E::Moved, {2, 2}}, {Scan(kScanDown), E::Moved, {2, 1}},
        {Scan(kScanEnd), E::Moved, {2, 2}}, {Scan(kScanHome), E::Moved, {2, 1}}, {Scan(kScanDown), E::Moved, {2, 2}},
        {Scan(kScanRight), E::Moved, {3, 1}}, {Scan(kScanLeft), E::Moved, {2, 1}},  // a list taken along opens on its first
        {Scan(kScanDown), E::Moved, {2, 2}}, {enter, E::Picked, {2, 0}}},
       {2, 2}},
      {"Enter opens and picks", editor, {0, 0}, {{enter, E::Opened, {1, 1}}, {enter, E::Picked, {1, 0}}}, {1, 1}},
      {"a main letter opens its list, a sub letter picks", editor, {0, 0},
       {{Char('p'), E::Opened, {3, 1}}, {Char('F'), E::Picked, {3, 0}}}, {3, 2}},
      {"the highlighted main pick's own letter opens it", editor, {0, 0},
       {{Char('i'), E::Opened, {1, 1}}, {enter, E::Picked, {1, 0}}}, {1, 1}},
      {"a shared letter moves round the picks with it", editor, {0, 0},
       {{Char('c'), E::Opened, {2, 1}}, {Char('p'), E::Moved, {2, 2}}, {Char('p'), E::Moved, {2, 1}},
        {enter, E::Picked, {2, 0}}},
       {2, 1}},
      {"keys with no use, on the bar and in a list", editor, {0, 0},
       {{Char('z'), E::Unused, {1, 0}}, {Scan(kScanUp), E::Unused, {1, 0}}, {Scan(kScanF1), E::Unused, {1, 0}},
        {Char(kit::kTab), E::Unused, {1, 0}}, {enter, E::Opened, {1, 1}}, {Char('z'), E::Unused, {1, 1}},
        {Scan(kScanF1), E::Unused, {1, 1}}, {esc, E::Closed, {1, 0}}, {esc, E::Left, {1, 0}},
        {enter, E::Unused, {1, 0}}},  // the menu has finished
       {0, 0}},
      {"the start opens a list, and a list closed opens again on the same pick", editor, {3, 2},
       {{esc, E::Closed, {3, 0}}, {enter, E::Opened, {3, 2}}, {esc, E::Closed, {3, 0}}, {esc, E::Left, {3, 0}}},
       {0, 0}},
      {"switches off: Esc on the bar does nothing, in a list it closes it", off, {0, 0},
       {{esc, E::Unused, {1, 0}}, {enter, E::Opened, {1, 1}}, {esc, E::Closed, {1, 0}}, {esc, E::Unused, {1, 0}},
        {Scan(kScanDown), E::Opened, {1, 1}}, {enter, E::Picked, {1, 0}}},
       {1, 1}},
      {"Esc in a list leaves when it acts as on the bar", {true, false, false}, {2, 1}, {{esc, E::Left, {2, 0}}}, {0, 0}},
  };
  // The expected places are taken from the same table and layout functions that the tests above
  // pin to fixed numbers, so a failure there can bring failures here.
  const kit::MenuTable table = kit::ReadMenuTable(kTable);
  const kit::MenuLayout layout = kit::LayOutMenu(table);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    menu.switches = r.switches;
    // Covers what an earlier row may have left on the screen, and must come before the menu is
    // made, since making it draws over the pattern.
    FillPattern();
    auto before = Snapshot();
    kit::MenuRun run(kit, menu, kTable, r.start);
    for (size_t i = 0; i < r.steps.size(); ++i) {
      const Step& st = r.steps[i];
      SCOPED_TRACE("key " + std::to_string(i));
      EXPECT_EQ(run.Handle(st.key), st.event);
      EXPECT_EQ(run.Highlight(), st.highlight);
      // Once finished, the menu need not be on the screen, so only the event and highlight are
      // checked. Steps after the end still run, as with the Enter that must come back as Unused.
      if (run.Finished()) continue;
      const kit::MenuEntry& e = table.mains[static_cast<size_t>(st.highlight.main - 1)];
      EXPECT_EQ(TextAt(s(), layout.titleCol[st.highlight.main - 1], 2, e.title.text.size()), e.title.text);
      // The titles begin with their key letter, which has its own colour, so the column after it
      // is read for the ordinary highlighted text.
      EXPECT_EQ(AttrAt(s(), layout.titleCol[st.highlight.main - 1] + 1, 2), kit::Attr(menu.colors.highText, menu.colors.mainHighBack));
      if (st.highlight.sub == 0) {
        // The bar is one window and an open list a second one.
        EXPECT_EQ(kit.WindowCount(), 1u);
        EXPECT_EQ(s().CursorRow(), 2);
        EXPECT_EQ(s().CursorCol(), layout.titleCol[st.highlight.main - 1]);
      } else {
        const kit::MenuLayout::List& list = layout.lists[static_cast<size_t>(st.highlight.main - 1)];
        EXPECT_EQ(kit.WindowCount(), 2u);
        for (size_t j = 0; j < e.subs.size(); ++j)
          EXPECT_EQ(TextAt(s(), list.left + 2, list.top + 1 + static_cast<int>(j), e.subs[j].text.size()), e.subs[j].text);
        // The first sub-pick stands right below the frame row: with top at 4, sub 2 puts the
        // cursor on row 6.
        EXPECT_EQ(s().CursorRow(), list.top + st.highlight.sub);
        EXPECT_EQ(s().CursorCol(), list.left + 2);
      }
    }
    EXPECT_TRUE(run.Finished());
    // The pick keeps the sub number that the highlight has already lost: the first row ends with
    // highlight {2, 0} but pick {2, 2}.
    EXPECT_EQ(run.Pick(), r.pick);
    EXPECT_EQ(kit.WindowCount(), 0u);
    // With stayOnPick on, a menu that ended in a pick remains drawn, so the old screen is expected
    // only after leaving without a pick or with that switch off.
    if (r.pick.main == 0 || !r.switches.stayOnPick) {
      EXPECT_EQ(Snapshot(), before);  // the screen under the menu is back
    }
  }
}

// Run turns the table's error into a program end with the kit's error code, and EndCode catches
// that end so the test can go on. The message is still on row 25 afterwards.
TEST_F(MenuTest, TableItCannotAcceptEndsTheProgram) {
  EXPECT_EQ(EndCode([&] { menu.Run(kit, {"\\A", "b"}, {0, 0}); }), kit::kKitErrorExit);
  EXPECT_NE(RowText(s(), 25).find("Menu table has no end"), std::string::npos);
}

}  // namespace
}  // namespace kittest
