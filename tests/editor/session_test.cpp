// Start-up, the opening and credits screens, the menu loop and its
// remembered pick, the ends of the program.
#include <filesystem>

#include "tests/editor/editor_fixture.h"

namespace editortest {
namespace {

namespace fs = std::filesystem;

TEST_F(EditorTest, FirstStartCreatesColourFileBeforeTheOpeningScreen) {
  keys().Then([&] {
    EXPECT_EQ(dir.Read("PIRAXCFG.CLR"), Bytes(common::EditorColors::ColorDefaults()));
    EXPECT_EQ(TextAt(s(), 26, 18, 23), "Hit Any Key To Continue");
    EXPECT_EQ(TextAt(s(), 18, 14, 42), "PIRAXCFG - Pirax Configuration File Editor");
    EXPECT_EQ(s().At(2, 3).ch, 0xD5);                 // style 9 frame ...
    EXPECT_EQ(AttrAt(s(), 26, 18), Attr(15, 1));      // ... white on blue
    EXPECT_EQ(AttrAt(s(), 1, 21), kit::kShadowAttr);  // ... with its shadow
    EXPECT_NE(TextAt(s(), 24, 5, 9), "         ");    // the maker's line
    EXPECT_NE(TextAt(s(), 10, 10, 9), "         ");   // the notice line
  });
  keys().Type(" ").Then([&] {
    EXPECT_EQ(TextAt(s(), 3, 2, 11), "INFORMATION");
    EXPECT_EQ(AttrAt(s(), 4, 2), Attr(14, 4));  // kit colours on a first start: highlighted main pick
    EXPECT_EQ(AttrAt(s(), 20, 2), Attr(14, 1));
    EXPECT_EQ(AttrAt(s(), 1, 1), Attr(3, 1));
    EXPECT_FALSE(Shows(s(), "Hit Any Key"));
  });
  keys().Type("\x1b");
  RunExpecting(0);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}), 1);
}

TEST_F(EditorTest, EscOnTheBarEndsExactlyAsQuitToDos) {
  struct Row { const char* what; const char* keys; };
  const Row rows[] = {{"Esc on the bar", " \x1b"}, {"Quit To DOS", " eq"}, {"Quit by Enter", " e\r"}};
  std::vector<std::string> screens;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    testing_support::TempDir d;
    auto pp = kittest::TestTerminal::Make(d.path());
    pp->keys().Type(r.keys);
    EXPECT_EQ(editor::RunEditor(pp->host(), *pp, {}), 0);
    const screen::TextScreen& sc = pp->textScreen();
    EXPECT_EQ(RowText(sc, 3).substr(0, 18), "PIRAX and PIRAXCFG");
    EXPECT_EQ(RowText(sc, 4).substr(0, 19), "All Rights Reserved");
    EXPECT_NE(RowText(sc, 5).substr(0, 10), std::string(10, ' '));
    EXPECT_EQ(RowText(sc, 1), std::string(80, ' '));  // the menu is gone
    EXPECT_EQ(RowText(sc, 6), std::string(80, ' '));
    EXPECT_EQ(sc.CursorCol(), 1);
    EXPECT_EQ(sc.CursorRow(), 7);
    std::string all;
    for (int row = 1; row <= 25; ++row) all += RowText(sc, row);
    screens.push_back(all);
  }
  EXPECT_EQ(screens[0], screens[1]);
  EXPECT_EQ(screens[0], screens[2]);
}

TEST_F(EditorTest, CreditsScreenThenTheMenuReopensOnCredits) {
  keys().Type(" ic").Then([&] {
    EXPECT_EQ(s().At(5, 5).ch, 0xD5);
    EXPECT_NE(TextAt(s(), 26, 7, 9), "         ");
    EXPECT_EQ(TextAt(s(), 22, 14, 5), "PIRAX");
    EXPECT_NE(RowText(s(), 14).find("3.1"), std::string::npos);
    EXPECT_EQ(TextAt(s(), 15, 16, 8), "PIRAXCFG");
    EXPECT_EQ(AttrAt(s(), 4, 6), kit::kShadowAttr);
    EXPECT_TRUE(Shows(s(), "INFORMATION"));  // the menu stays under it
  });
  keys().Type("x").Then([&] {
    EXPECT_FALSE(Shows(s(), "3.1"));
    EXPECT_EQ(TextAt(s(), 4, 5, 7), "Credits");
    EXPECT_EQ(AttrAt(s(), 5, 5), Attr(14, 4));  // open and highlighted
  });
  Quit();
  RunExpecting(0);
}

TEST_F(EditorTest, FilesAndPathsBeforeAPickShowsTheNoticeAndReopensOnPickNode) {
  keys().Type(" pf").Then([&] {
    EXPECT_EQ(Find(s(), "You MUST Pick the Node # to configure"), (std::pair<int, int>{40 - 18, 14}));
    EXPECT_EQ(Find(s(), "Hit Any Key "), (std::pair<int, int>{34, 18}));
    EXPECT_EQ(AttrAt(s(), 22, 14), Attr(15, 0));
    EXPECT_EQ(s().At(15, 13).ch, 0xC9);
    EXPECT_EQ(AttrAt(s(), 15, 13), Attr(14, 0));
  });
  keys().Type("x").Then([&] {
    EXPECT_FALSE(Shows(s(), "You MUST"));
    EXPECT_EQ(TextAt(s(), 36, 5, 11), "Pick Node #");
    EXPECT_EQ(AttrAt(s(), 37, 5), Attr(14, 4));  // highlighted
    EXPECT_EQ(AttrAt(s(), 37, 6), Attr(14, 1));
  });
  Quit();
  RunExpecting(0);
  EXPECT_FALSE(dir.Exists("Pirax01.CFG"));
}

TEST_F(EditorTest, SavedColoursLoadAtStartAndGiveTheMenuColours) {
  common::EditorColors c{12, 11, 2, 10, 3, 13, 5, 9, 6};
  dir.Write("PIRAXCFG.CLR", Bytes(c));
  keys().Type(" ").Then([&] {
    EXPECT_EQ(AttrAt(s(), 4, 2), Attr(13, 2));   // highlighted main pick: HighlightFore on WindowBack
    EXPECT_EQ(AttrAt(s(), 20, 2), Attr(11, 2));  // pick text: WindowFore on WindowBack
    EXPECT_EQ(AttrAt(s(), 19, 2), Attr(13, 2));  // key letter: HighlightFore
    EXPECT_EQ(AttrAt(s(), 1, 1), Attr(12, 2));   // frame: BoxColor
  });
  keys().Type("\r").Then([&] { EXPECT_EQ(AttrAt(s(), 5, 5), Attr(13, 5)); });  // sub-pick: HighlightBack
  Quit();
  RunExpecting(0);
  EXPECT_EQ(dir.Read("PIRAXCFG.CLR"), Bytes(c));
}

TEST_F(EditorTest, ColourFileTooShortLeavesColoursAtZeroAndTheFileAlone) {
  dir.Write("PIRAXCFG.CLR", std::string("\x0e\x0f\x01\x0e\x00", 5));
  keys().Type(" ").Then([&] { EXPECT_EQ(AttrAt(s(), 20, 2), Attr(0, 0)); });
  keys().Type("\x1b");
  RunExpecting(0);
  EXPECT_EQ(dir.Read("PIRAXCFG.CLR").size(), 5u);
}

TEST_F(EditorTest, FailedFileOperationEndsWithItsRunTimeErrorAndReport) {
  fs::create_directory(dir / "PIRAXCFG.CLR");  // can be neither opened nor created as a file
  EXPECT_EQ(Run(), 5);
  bool found = false;
  for (int row = 1; row <= 25; ++row) {
    std::string text = RowText(s(), row);
    if (text.rfind("Runtime error 5 at ", 0) == 0) {
      found = true;
      EXPECT_EQ(text.substr(23, 1), ":");
      EXPECT_EQ(text.substr(28, 1), ".");
    }
  }
  EXPECT_TRUE(found);
}

TEST(EditorArgs, HelpAndVersionPrintAndEndWithZero) {
  const std::pair<const char*, const char*> rows[] = {{"--help", "Usage: piraxcfg\n"},
                                                      {"--version", "piraxcfg 4.00\n"}};
  for (const auto& [arg, says] : rows) {
    std::ostringstream out;
    EXPECT_EQ(editor::InfoArgs({arg}, out), 0) << arg;
    EXPECT_NE(out.str().find(says), std::string::npos) << arg << ": " << out.str();
  }
  std::ostringstream out;
  EXPECT_EQ(editor::InfoArgs({"-C", "x"}, out), std::nullopt);
  EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace editortest
