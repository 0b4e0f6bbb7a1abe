// The two colour forms: their screens, ranges, and what Y and N leave in
// the two colour files.
#include "tests/editor/editor_fixture.h"

namespace editortest {
namespace {

using common::DoorColors;
using common::EditorColors;

// A door colour file with every byte set, the unused ones included.
std::string DoorFile() {
  DoorColors c = DoorColors::EditorDefaults();
  c.PromptColor = 9;
  for (size_t i = 64; i < DoorColors::kSize; ++i) c.raw[i] = static_cast<uint8_t>(i);
  c.raw[40] = 0x77;  // inside the title's unused tail
  return Bytes(c);
}
const EditorColors kEditorFile{12, 11, 2, 10, 3, 13, 5, 9, 6};

// "COLOR SETUP" from the opening screen: c opens it on "PIRAXCFG Colors".
constexpr const char* kEditorColorsPick = " c\r";

void OpenDoorColors(kittest::StepKeyboard& k) { k.Type(" c").Press(screen::kScanDown).Type("\r"); }
void OpenEditorColors(kittest::StepKeyboard& k) { k.Type(kEditorColorsPick); }

class ColorsTest : public EditorTest {
 protected:
  void OpenDoorColors() { editortest::OpenDoorColors(keys()); }
  void OpenEditorColors() { editortest::OpenEditorColors(keys()); }
};

TEST_F(ColorsTest, DoorColourFormScreen) {
  dir.Write("PIRAXCFG.CLR", Bytes(kEditorFile));
  OpenDoorColors();
  keys().Then([&] {
    EXPECT_EQ(TextAt(s(), 11, 2, 55), "Oxbrindle Software - PIRAX - Color Configuration Editor");
    EXPECT_EQ(TextAt(s(), 8, 7, 18), "Pirax Door Colors ");
    EXPECT_EQ(TextAt(s(), 44, 7, 18), "Output File Colors");
    EXPECT_EQ(TextAt(s(), 5, 8, 24), "Prompts                :");
    EXPECT_EQ(TextAt(s(), 41, 11, 26), "PostInfo                 :");
    EXPECT_EQ(AttrAt(s(), 5, 8), Attr(11, 2));        // WindowFore on WindowBack
    EXPECT_EQ(s().At(1, 1), (screen::Cell{0xC9, Attr(12, 2)}));  // BoxColor
    EXPECT_EQ(TextAt(s(), 30, 8, 2), "11");
    EXPECT_EQ(AttrAt(s(), 30, 8), Attr(13, 5));       // edited field: Highlight colours
    EXPECT_EQ(AttrAt(s(), 30, 9), Attr(9, 6));        // other fields
    const std::string help = " Color Number for Pause Prompt (1 - 15) ";
    EXPECT_EQ(Find(s(), help), (std::pair<int, int>{kit::Kit::CentredColumn(help.size()), 23}));
    EXPECT_EQ(AttrAt(s(), 21, 23), Attr(10, 3));      // Message colours
    // the colour numbers window
    EXPECT_EQ(s().At(15, 17).ch, 0xC9);
    EXPECT_EQ(AttrAt(s(), 15, 17), Attr(14, 0));
    for (int i = 1; i <= 15; ++i) {
      EXPECT_EQ(TextAt(s(), 15 + 3 * i, 18, i < 10 ? 1 : 2), std::to_string(i));
      EXPECT_EQ(AttrAt(s(), 15 + 3 * i, 18), Attr(static_cast<uint8_t>(i), 0));
    }
    EXPECT_EQ(Find(s(), "0 = Black"), (std::pair<int, int>{36, 19}));
    EXPECT_EQ(Find(s(), "Color Numbers"), (std::pair<int, int>{34, 20}));
    EXPECT_EQ(AttrAt(s(), 34, 20), Attr(15, 0));
  });
  keys().Type("\x1b").Then([&] {
    EXPECT_EQ(Find(s(), "Ready To Save New Colors"), (std::pair<int, int>{28, 14}));
    EXPECT_TRUE(Shows(s(), "<Y>es (Save Colors)  <N>o (Save Default) "));
    EXPECT_FALSE(Shows(s(), "Color Numbers"));
  });
  keys().Type("n");
  Quit();
  RunExpecting(0);
  EXPECT_EQ(dir.Read("Pirax.CLR"), Bytes(DoorColors::EditorDefaults()));  // created on opening
}

TEST_F(ColorsTest, AnsweringNLeavesBothColourFilesExactlyAsTheyWere) {
  dir.Write("Pirax.CLR", DoorFile());
  dir.Write("PIRAXCFG.CLR", Bytes(kEditorFile));
  OpenDoorColors();
  keys().Type("3");
  F10().Then([&] { EXPECT_TRUE(Shows(s(), "Ready To Save New Colors")); });
  keys().Type("x").Type("N");  // keys other than Y and N are ignored
  // the menu reopens with "PIRAX   Colors" highlighted
  keys().Then([&] { EXPECT_EQ(AttrAt(s(), 21, 6), Attr(13, 5)); });
  keys().Type("\r").Type("4");
  F10().Type("n");
  keys().Press(screen::kScanUp).Type("\r");  // "PIRAXCFG Colors"
  keys().Type("0");
  F10().Then([&] { EXPECT_TRUE(Shows(s(), "<Y>es (Save New Colors)  <N>o (Default Colors) ")); });
  keys().Type("n");
  Quit();
  RunExpecting(0);
  EXPECT_EQ(dir.Read("Pirax.CLR"), DoorFile());
  EXPECT_EQ(dir.Read("PIRAXCFG.CLR"), Bytes(kEditorFile));
  EXPECT_EQ(p->delays, (std::vector<int64_t>{1000, 1000, 2000}));
  ASSERT_EQ(p->delayScreens.size(), 3u);
  EXPECT_NE(p->delayScreens[0].find("Keeping DeFault Colors"), std::string::npos);
  EXPECT_NE(p->delayScreens[2].find("Storing Default Colors"), std::string::npos);
}

TEST_F(ColorsTest, SavingDoorColoursWritesOverTheRecordKeepingOtherBytes) {
  dir.Write("Pirax.CLR", DoorFile());
  OpenDoorColors();
  keys().Type("3");
  Down(8).Type("5");  // File Background
  F10().Type("y").Then([&] { EXPECT_TRUE(Shows(s(), "COLOR SETUP")); });
  Quit();
  RunExpecting(0);
  EXPECT_NE(p->delayScreens.front().find("Saving Color Configuration"), std::string::npos);
  std::string want = DoorFile();
  want[41] = 3;
  want[51] = 5;
  EXPECT_EQ(dir.Read("Pirax.CLR"), want);
}

TEST_F(ColorsTest, DoorColourFieldsTakeTheirRangesOnly) {
  struct Field { int index; size_t offset; int lowest, highest; };
  const Field fields[] = {{0, 41, 1, 15}, {1, 42, 1, 15}, {2, 43, 1, 7},  {3, 44, 1, 15}, {4, 45, 1, 15},
                          {5, 46, 1, 15}, {6, 48, 1, 15}, {7, 49, 1, 7}, {8, 51, 0, 7},  {9, 52, 1, 15}};
  for (const Field& f : fields) {
    for (int value : {0, 1, 7, 8, 15, 16}) {
      SCOPED_TRACE("field " + std::to_string(f.index) + " value " + std::to_string(value));
      bool ok = value >= f.lowest && value <= f.highest;
      testing_support::TempDir d;
      auto pp = kittest::TestTerminal::Make(d.path());
      const screen::TextScreen& sc = pp->textScreen();
      pp->keys().Type(" c").Press(screen::kScanDown).Type("\r");
      for (int i = 0; i < f.index; ++i) pp->keys().Press(screen::kScanDown);
      pp->keys().Type(std::to_string(value)).Press(screen::kScanF10);
      if (!ok) {
        pp->keys().Then([&] { EXPECT_TRUE(Shows(sc, kit::Form::RangeMessage(f.lowest, f.highest))); });
        pp->keys().Type("x\x1b");
      }
      pp->keys().Type("y\x1b\x1b");
      EXPECT_EQ(editor::RunEditor(pp->host(), *pp, {}), 0);
      std::string file = d.Read("Pirax.CLR");
      ASSERT_EQ(file.size(), DoorColors::kSize);
      std::string defaults = Bytes(DoorColors::EditorDefaults());
      EXPECT_EQ(static_cast<int>(static_cast<uint8_t>(file[f.offset])),
                ok ? value : static_cast<uint8_t>(defaults[f.offset]));
    }
  }
}

TEST_F(ColorsTest, SavedEditorColoursRedrawTheMenuAndLaterFormsAtOnce) {
  dir.Write("PIRAXCFG.CLR", Bytes(EditorColors::ColorDefaults()));
  OpenEditorColors();
  keys().Then([&] {
    EXPECT_EQ(TextAt(s(), 17, 2, 44), "PIRAXCFG - Config Color Configuration Editor");
    EXPECT_EQ(TextAt(s(), 41, 7, 27), "HiLighted Field Foreground ");  // its field covers the colon
    EXPECT_EQ(TextAt(s(), 26, 7, 2), "14");
    EXPECT_EQ(Find(s(), "Color Numbers"), (std::pair<int, int>{34, 14}));
    EXPECT_EQ(TextAt(s(), 18, 16, 1), "1");
    EXPECT_EQ(Find(s(), "0 = Black"), (std::pair<int, int>{36, 18}));
  });
  Down(2).Type("7");  // Window Background
  F10().Type("y").Then([&] {
    EXPECT_EQ(AttrAt(s(), 4, 2), Attr(15, 7));    // the bar in WindowFore on the new WindowBack
    EXPECT_EQ(AttrAt(s(), 20, 2), Attr(14, 7));   // its open main pick in HighlightFore
    EXPECT_EQ(AttrAt(s(), 1, 1), Attr(14, 7));
  });
  keys().Press(screen::kScanDown).Type("\r").Then([&] {  // "PIRAX   Colors"
    EXPECT_EQ(s().At(1, 1), (screen::Cell{0xC9, Attr(14, 7)}));
    EXPECT_EQ(AttrAt(s(), 5, 8), Attr(15, 7));
  });
  keys().Type("\x1bn");
  keys().Press(screen::kScanUp).Type("\r");  // the editor colours once more
  Down(3).Type("12");
  F10().Type("Y");
  Quit();
  RunExpecting(0);
  EditorColors want = EditorColors::ColorDefaults();
  want.WindowBack = 7;
  want.MessageFore = 12;
  EXPECT_EQ(dir.Read("PIRAXCFG.CLR"), Bytes(want));  // one 9-byte record after two saves
  EXPECT_NE(p->delayScreens.front().find("Exit & Saving New Color"), std::string::npos);
}

TEST_F(ColorsTest, AColourFileTooShortForItsRecordEndsWithReadError100) {
  struct Row { const char* file; size_t size; void (*open)(kittest::StepKeyboard&); };
  const Row rows[] = {{"Pirax.CLR", 60, editortest::OpenDoorColors}, {"PIRAXCFG.CLR", 5, editortest::OpenEditorColors}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.file);
    testing_support::TempDir d;
    d.Write(r.file, std::string(r.size, '\x01'));
    auto pp = kittest::TestTerminal::Make(d.path());
    r.open(pp->keys());
    EXPECT_EQ(editor::RunEditor(pp->host(), *pp, {}), 100);
    EXPECT_TRUE(Shows(pp->textScreen(), "Runtime error 100 at "));
    EXPECT_EQ(d.Read(r.file).size(), r.size);
  }
}

TEST_F(ColorsTest, EditorColourFieldsTakeTheirRanges) {
  struct Row { int down; std::string typed; std::string message; };
  const Row rows[] = {
      {0, "16", kit::Form::RangeMessage(0, 15)},
      {2, "8", kit::Form::RangeMessage(0, 7)},
      {4, "9", kit::Form::RangeMessage(0, 7)},  // one-digit field
      {8, "8", kit::Form::RangeMessage(0, 7)},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.down);
    testing_support::TempDir d;
    d.Write("PIRAXCFG.CLR", Bytes(kEditorFile));
    auto pp = kittest::TestTerminal::Make(d.path());
    pp->keys().Type(kEditorColorsPick);
    for (int i = 0; i < r.down; ++i) pp->keys().Press(screen::kScanDown);
    pp->keys().Type(r.typed).Press(screen::kScanF10).Then([&] {
      EXPECT_TRUE(Shows(pp->textScreen(), r.message));
    });
    pp->keys().Type("x\x1bn\x1b\x1b");
    EXPECT_EQ(editor::RunEditor(pp->host(), *pp, {}), 0);
    EXPECT_EQ(d.Read("PIRAXCFG.CLR"), Bytes(kEditorFile));
  }
}

}  // namespace
}  // namespace editortest
