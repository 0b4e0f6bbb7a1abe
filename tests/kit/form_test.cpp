// Input forms: checking and storing values, the refusal messages, the
// neighbours, help messages, F10 and Esc, and editing inside a field.
#include "platform/kit/color.h"
#include "platform/kit/form.h"
#include "tests/kit/kit_fixture.h"

namespace kittest {
namespace {

using screen::kScanF10;

const kit::FormColors kColors{14, 1, 7, 1, 14, 0};
const uint8_t kEdit = kit::Attr(14, 1), kOther = kit::Attr(7, 1), kHelp = kit::Attr(14, 0);

TEST(FormMessages, AreWordForWord) {
  EXPECT_EQ(kit::Form::RangeMessage(1, 24), "Error value must be in the range 1 to 24 - press any key & correct");
  EXPECT_EQ(kit::Form::kInvalidNumber, "Invalid number - press any key ... and make correction!");
}

class FormTest : public KitTest {};

// One integer field (1 to 24, "##") holding 20; the sysop types bad, gets
// the message, presses a key, types 5 and F10.
TEST_F(FormTest, RefusesBadNumbersWithTheirMessageUntilCorrected) {
  struct Row { const char* what; std::string typed; std::string message; };
  const Row rows[] = {
      {"above the range", "25", kit::Form::RangeMessage(1, 24)},
      {"below the range", "0", kit::Form::RangeMessage(1, 24)},
      {"negative", "-3", kit::Form::RangeMessage(1, 24)},
      {"emptied", "\b\b", std::string(kit::Form::kInvalidNumber)},
      {"a sign alone", "-", std::string(kit::Form::kInvalidNumber)},
      {"sign inside", "1-", std::string(kit::Form::kInvalidNumber)},
  };
  for (bool leaveByF10 : {false, true}) {
    for (const Row& r : rows) {
      SCOPED_TRACE(std::string(r.what) + (leaveByF10 ? " / F10" : " / Enter"));
      auto pp = TestTerminal::Make(dir.path());
      kit::Kit k(pp->host(), *pp);
      const screen::TextScreen& sc = pp->textScreen();
      int16_t lines = 20;
      kit::Form form(k, 1, kColors, r.typed[0] == '\b' ? 0 : kit::kFormReplaceOnType);
      form.AddField(1, 1, 1, 1, 1, 29, 10);
      form.IntegerField(1, lines, "##", 1, 24);
      form.AddMessage(1, 0, 23, " Please Input the Maximum Number of Lines (1-24) ");
      if (r.typed[0] == '\b') pp->keys().Press(screen::kScanEnd);
      pp->keys().Type(r.typed);
      leaveByF10 ? (void)pp->keys().Press(kScanF10) : (void)pp->keys().Type("\r");
      pp->keys().Then([&] {
        std::string want(80, ' ');
        want.replace(kit::Kit::CentredColumn(r.message.size()) - 1, r.message.size(), r.message);
        EXPECT_EQ(RowText(sc, 23), want);  // the help text gives way to the message
        EXPECT_EQ(AttrAt(sc, kit::Kit::CentredColumn(r.message.size()), 23), kHelp);
        EXPECT_EQ(lines, 20);  // nothing stored yet
      });
      pp->keys().Type("x");  // any key
      pp->keys().Then([&] {
        EXPECT_TRUE(Shows(sc, "Please Input the Maximum Number of Lines")) << RowText(sc, 23);
        EXPECT_EQ(AttrAt(sc, 29, 10), kEdit);  // still in the field
      });
      pp->keys().Type("5").Press(kScanF10);  // the first character typed replaces the refused text
      EXPECT_EQ(form.Run(1), kit::FormEnd::F10);
      EXPECT_EQ(lines, 5);
      EXPECT_TRUE(pp->keys().Empty());
    }
  }
}

TEST_F(FormTest, F10StoresTheFieldBeingEditedEscDoesNot) {
  struct Row { std::function<void(StepKeyboard&)> end; kit::FormEnd want; int16_t a, b; };
  const Row rows[] = {
      {[](StepKeyboard& k) { k.Press(kScanF10); }, kit::FormEnd::F10, 3, 7},
      {[](StepKeyboard& k) { k.Type("\x1b"); }, kit::FormEnd::Esc, 3, 2},
  };
  for (const Row& r : rows) {
    auto pp = TestTerminal::Make(dir.path());
    kit::Kit k(pp->host(), *pp);
    int16_t a = 1, b = 2;
    kit::Form form(k, 2, kColors, kit::kFormReplaceOnType);
    form.AddField(1, 2, 2, 2, 2, 10, 5);
    form.AddField(2, 1, 1, 1, 1, 10, 6);
    form.IntegerField(1, a, "##", 1, 99);
    form.IntegerField(2, b, "##", 1, 99);
    pp->keys().Type("3\t7");
    r.end(pp->keys());
    EXPECT_EQ(form.Run(1), r.want);
    EXPECT_EQ(a, r.a);
    EXPECT_EQ(b, r.b);
  }
}

TEST_F(FormTest, EachKeyGoesToItsNeighbour) {
  struct Row { const char* what; std::function<void(StepKeyboard&)> key; int to; };
  const Row rows[] = {
      {"Up", [](StepKeyboard& k) { k.Press(screen::kScanUp); }, 2},
      {"Down", [](StepKeyboard& k) { k.Press(screen::kScanDown); }, 3},
      {"Shift-Tab", [](StepKeyboard& k) { k.Press(screen::kScanShiftTab); }, 4},
      {"Tab", [](StepKeyboard& k) { k.Type("\t"); }, 5},
      {"Enter", [](StepKeyboard& k) { k.Type("\r"); }, 5},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    auto pp = TestTerminal::Make(dir.path());
    kit::Kit k(pp->host(), *pp);
    std::string v[5] = {"a", "b", "c", "d", "e"};
    kit::Form form(k, 5, kColors, kit::kFormReplaceOnType);
    form.AddField(1, 2, 3, 4, 5, 10, 1);
    for (int i = 2; i <= 5; ++i) form.AddField(i, 1, 1, 1, 1, 10, i);
    for (int i = 1; i <= 5; ++i) form.TextField(i, v[i - 1], "***");
    r.key(pp->keys());
    pp->keys().Then([&] {
      for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(AttrAt(pp->textScreen(), 10, i), i == r.to ? kEdit : kOther) << "field " << i;
    });
    pp->keys().Press(kScanF10);
    form.Run(1);
  }
}

TEST_F(FormTest, HelpShowsWhileItsFieldIsEditedAndGoesAfter) {
  FillPattern();
  auto before = Snapshot();
  std::string a = "x", b = "y";
  kit::Form form(kit, 2, kColors, kit::kFormReplaceOnType);
  form.AddField(1, 2, 2, 2, 2, 10, 5);
  form.AddField(2, 1, 1, 1, 1, 10, 6);
  form.TextField(1, a, "*");
  form.TextField(2, b, "*");
  form.AddMessage(1, 0, 23, " Help for one ");
  form.AddMessage(2, 5, 22, "Two");
  keys().Then([&] {
    EXPECT_EQ(Find(s(), " Help for one ").first, 40 - 7);
    EXPECT_EQ(AttrAt(s(), 40 - 7, 23), kHelp);
    EXPECT_EQ(AttrAt(s(), 10, 5), kEdit);
    EXPECT_EQ(AttrAt(s(), 10, 6), kOther);
  });
  keys().Type("\t").Then([&] {
    for (int c = 1; c <= 80; ++c) EXPECT_EQ(s().At(c, 23), before[22 * 80 + c - 1]) << c;
    EXPECT_EQ(TextAt(s(), 5, 22, 3), "Two");
  });
  keys().Press(kScanF10);
  form.Run(1);
  for (int c = 1; c <= 80; ++c) EXPECT_EQ(s().At(c, 22), before[21 * 80 + c - 1]) << c;
}

TEST_F(FormTest, EditingKeysInsideAField) {
  struct Row { const char* what; int options; std::function<void(StepKeyboard&)> keys; std::string want; };
  using namespace screen;
  const Row rows[] = {
      {"first character replaces", kit::kFormReplaceOnType, [](StepKeyboard& k) { k.Type("ab"); }, "ab"},
      {"without the option it overtypes", 0, [](StepKeyboard& k) { k.Type("ab"); }, "abLLO"},
      {"a move first keeps the text", kit::kFormReplaceOnType,
       [](StepKeyboard& k) { k.Press(kScanRight).Type("a"); }, "HaLLO"},
      {"End then Backspace", 0, [](StepKeyboard& k) { k.Press(kScanEnd).Type("\b"); }, "HELL"},
      {"Home then Del", 0, [](StepKeyboard& k) { k.Press(kScanEnd).Press(kScanHome).Press(kScanDel); }, "ELLO"},
      {"Ins inserts", 0, [](StepKeyboard& k) { k.Press(kScanIns).Type("X").Press(kScanEnd).Type("\b\b"); }, "XHEL"},
      {"the picture's width is the limit", kit::kFormReplaceOnType,
       [](StepKeyboard& k) { k.Type("abcdefgh"); }, "abcdef"},
      {"a full field takes no insert", 0, [](StepKeyboard& k) { k.Press(kScanEnd).Type("!!").Press(kScanIns).Press(kScanHome).Type("?"); }, "HELLO!"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    auto pp = TestTerminal::Make(dir.path());
    kit::Kit k(pp->host(), *pp);
    std::string v = "HELLO";
    kit::Form form(k, 1, kColors, r.options);
    form.AddField(1, 1, 1, 1, 1, 10, 5);
    form.TextField(1, v, "******");
    r.keys(pp->keys());
    pp->keys().Press(kScanF10);
    form.Run(1);
    EXPECT_EQ(v, r.want);
  }
}

TEST_F(FormTest, NumberPicturesTakeDigitsAndSignsOnly) {
  uint8_t colour = 3;
  kit::Form form(kit, 1, kColors, kit::kFormReplaceOnType);
  form.AddField(1, 1, 1, 1, 1, 10, 5);
  form.ByteField(1, colour, "#", 0, 7);
  keys().Type("a 7x9").Press(kScanF10);  // letters and the space refused; "9" finds the field full
  form.Run(1);
  EXPECT_EQ(colour, 7);
}

TEST_F(FormTest, FieldsNeverEnteredKeepTheirValuesAndLongValuesAreCheckedWhole) {
  int16_t a = 5, b = 50, c = 1000;
  kit::Form form(kit, 3, kColors, kit::kFormReplaceOnType);
  form.AddField(1, 1, 1, 1, 3, 10, 5);
  form.AddField(2, 1, 1, 1, 1, 10, 6);
  form.AddField(3, 1, 1, 1, 1, 10, 7);
  form.IntegerField(1, a, "##", 1, 99);
  form.IntegerField(2, b, "##", 1, 24);
  form.IntegerField(3, c, "##", 1, 99);
  keys().Type("\t").Then([&] {
    EXPECT_EQ(TextAt(s(), 10, 6, 2), "50");
    EXPECT_EQ(TextAt(s(), 10, 7, 2), "10");  // shown cut to the field ...
  });
  keys().Type("\t").Then([&] { EXPECT_TRUE(Shows(s(), kit::Form::RangeMessage(1, 99))); });  // ... but not taken as 10
  keys().Type(" ").Type("42").Press(kScanF10);
  form.Run(1);
  EXPECT_EQ(b, 50);
  EXPECT_EQ(c, 42);
}

// Keys fed straight to the form: what each key did, the field it left the
// form in, and the values stored at the end. Four fields, whose neighbours
// (up, down, shift-tab, tab) make each key go its own way from field 1.
class FormKeysTest : public KitTest {
 protected:
  int16_t lines = 20;
  std::string name = "ab", tag = "zz";
  uint8_t colour = 3;
  kit::Form form{kit, 4, kColors, kit::kFormReplaceOnType};
  FormKeysTest() {
    form.AddField(1, 4, 3, 4, 2, 10, 5);
    form.AddField(2, 1, 3, 1, 3, 10, 6);
    form.AddField(3, 2, 4, 2, 4, 10, 7);
    form.AddField(4, 3, 1, 3, 1, 10, 8);
    form.IntegerField(1, lines, "##", 1, 24);
    form.TextField(2, name, "***");
    form.ByteField(3, colour, "#", 0, 7);
    form.TextField(4, tag, "**");
    form.AddMessage(1, 0, 23, " Lines (1-24) ");
  }
};

TEST_F(FormKeysTest, EachKeySaysWhatItDid) {
  using E = kit::FormEvent;
  using namespace screen;
  struct Step { kit::Key key; E event; int field; };
  struct Row {
    const char* what;
    std::vector<Step> steps;
    int16_t lines;
    std::string name;
    uint8_t colour;
  };
  const kit::Key tab = Char(kit::kTab), enter = Char(kit::kEnter), esc = Char(kit::kEsc), f10 = Scan(kScanF10);
  const Row rows[] = {
      {"Tab, Enter, Down, Up and Shift-Tab go to their neighbours",
       {{tab, E::Moved, 2}, {enter, E::Moved, 3}, {Scan(kScanDown), E::Moved, 4}, {Scan(kScanDown), E::Moved, 1},
        {Scan(kScanDown), E::Moved, 3}, {Scan(kScanUp), E::Moved, 2}, {Scan(kScanShiftTab), E::Moved, 1},
        {Scan(kScanUp), E::Moved, 4}, {f10, E::EndedF10, 4}},
       20, "ab", 3},
      {"a value is stored on leaving its field",
       {{Char('7'), E::Edited, 1}, {tab, E::Moved, 2}, {Char('x'), E::Edited, 2}, {enter, E::Moved, 3},
        {esc, E::EndedEsc, 3}},
       7, "x", 3},
      {"a refused value keeps the field until it is corrected",
       {{Char('3'), E::Edited, 1}, {Char('0'), E::Edited, 1}, {tab, E::Refused, 1}, {Char('x'), E::Resumed, 1},
        {Scan(kScanDown), E::Refused, 1}, {enter, E::Resumed, 1}, {Char('5'), E::Edited, 1}, {tab, E::Moved, 2},
        {f10, E::EndedF10, 2}},
       5, "ab", 3},
      {"F10 stores the field being edited", {{tab, E::Moved, 2}, {Char('q'), E::Edited, 2}, {f10, E::EndedF10, 2}},
       20, "q", 3},
      {"Esc does not", {{tab, E::Moved, 2}, {Char('q'), E::Edited, 2}, {esc, E::EndedEsc, 2}}, 20, "ab", 3},
      {"F10 on a refused value does not end the form, nor does the key after it",
       {{Char('9'), E::Edited, 1}, {Char('9'), E::Edited, 1}, {f10, E::Refused, 1}, {f10, E::Resumed, 1},
        {esc, E::EndedEsc, 1}},
       20, "ab", 3},
      {"keys with no use and characters the field refuses",
       {{Scan(kScanF1), E::Unused, 1}, {Char('a'), E::Unused, 1}, {Scan(kScanDown), E::Moved, 3},
        {Char('9'), E::Edited, 3}, {Char('1'), E::Unused, 3}, {tab, E::Refused, 3}, {Char('k'), E::Resumed, 3},
        {Char('6'), E::Edited, 3}, {esc, E::EndedEsc, 3}, {Char('x'), E::Unused, 3}, {f10, E::Unused, 3}},
       20, "ab", 3},
      {"an emptied text is stored empty",
       {{tab, E::Moved, 2}, {Scan(kScanEnd), E::Edited, 2}, {Char(kit::kBackspace), E::Edited, 2},
        {Char(kit::kBackspace), E::Edited, 2}, {tab, E::Moved, 3}, {f10, E::EndedF10, 3}},
       20, "", 3},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    lines = 20, name = "ab", colour = 3;
    form.Start(1);
    for (size_t i = 0; i < r.steps.size(); ++i) {
      const Step& st = r.steps[i];
      EXPECT_EQ(form.Handle(st.key), st.event) << "key " << i;
      EXPECT_EQ(form.Current(), st.field) << "key " << i;
    }
    EXPECT_TRUE(form.Ended());
    EXPECT_EQ(lines, r.lines);
    EXPECT_EQ(name, r.name);
    EXPECT_EQ(colour, r.colour);
    EXPECT_EQ(tag, "zz");
  }
}

TEST_F(FormKeysTest, TheScreenBetweenKeys) {
  FillPattern();
  auto before = Snapshot();
  auto cursor = [&] { return std::pair{s().CursorCol(), s().CursorRow()}; };
  form.Start(1);
  EXPECT_EQ(TextAt(s(), 10, 5, 2), "20");
  EXPECT_EQ(AttrAt(s(), 10, 5), kEdit);
  for (int row = 6; row <= 8; ++row) EXPECT_EQ(AttrAt(s(), 10, row), kOther) << row;
  EXPECT_TRUE(Shows(s(), " Lines (1-24) "));
  EXPECT_EQ(cursor(), std::pair(10, 5));

  form.Handle(Char('3'));
  form.Handle(Char('0'));
  EXPECT_EQ(TextAt(s(), 10, 5, 2), "30");
  EXPECT_EQ(cursor(), std::pair(12, 5));

  ASSERT_EQ(form.Handle(Char(kit::kTab)), kit::FormEvent::Refused);
  EXPECT_EQ(RowText(s(), 23).find(" Lines"), std::string::npos);  // the help gives way to the message
  EXPECT_TRUE(Shows(s(), kit::Form::RangeMessage(1, 24)));
  EXPECT_EQ(TextAt(s(), 10, 5, 2), "30");  // the value as typed

  ASSERT_EQ(form.Handle(Char(' ')), kit::FormEvent::Resumed);
  EXPECT_FALSE(Shows(s(), kit::Form::RangeMessage(1, 24)));
  EXPECT_TRUE(Shows(s(), " Lines (1-24) "));
  EXPECT_EQ(TextAt(s(), 10, 5, 2), "30");
  EXPECT_EQ(cursor(), std::pair(10, 5));  // back at the start for correcting

  form.Handle(Char('4'));
  ASSERT_EQ(form.Handle(Char(kit::kTab)), kit::FormEvent::Moved);
  EXPECT_EQ(TextAt(s(), 10, 5, 2), "4 ");
  EXPECT_EQ(AttrAt(s(), 10, 5), kOther);
  EXPECT_EQ(AttrAt(s(), 10, 6), kEdit);
  EXPECT_EQ(cursor(), std::pair(10, 6));
  for (int c = 1; c <= 80; ++c) EXPECT_EQ(s().At(c, 23), before[22 * 80 + c - 1]) << c;  // the help gone
  EXPECT_EQ(lines, 4);
}

TEST_F(FormTest, FormsTheKitCannotAcceptEndTheProgram) {
  struct Row { const char* what; std::function<void(kit::Form&)> build; int first; };
  std::string v;
  uint8_t byte = 0;
  const Row rows[] = {
      {"field left undefined", [&](kit::Form& f) { f.AddField(1, 1, 1, 1, 1, 5, 5); f.TextField(1, v, "*"); }, 1},
      {"neighbour that does not exist",
       [&](kit::Form& f) {
         f.AddField(1, 9, 1, 1, 1, 5, 5); f.TextField(1, v, "*");
         f.AddField(2, 1, 1, 1, 1, 5, 6); f.TextField(2, v, "*");
       }, 1},
      {"start field that does not exist",
       [&](kit::Form& f) {
         for (int i = 1; i <= 2; ++i) { f.AddField(i, 1, 1, 1, 1, 5, 5 + i); f.TextField(i, v, "*"); }
       }, 3},
      {"field off the screen",
       [&](kit::Form& f) {
         for (int i = 1; i <= 2; ++i) { f.AddField(i, 1, 1, 1, 1, 79, 5 + i); f.TextField(i, v, "***"); }
       }, 1},
      {"byte range past 255", [&](kit::Form& f) { f.ByteField(1, byte, "###", 0, 300); }, 1},
      {"field number past the count", [&](kit::Form& f) { f.AddField(3, 1, 1, 1, 1, 5, 5); }, 1},
  };
  for (const Row& r : rows) {
    auto pp = TestTerminal::Make(dir.path());
    kit::Kit k(pp->host(), *pp);
    EXPECT_EQ(EndCode([&] {
                kit::Form form(k, 2, kColors, 1);
                r.build(form);
                form.Run(r.first);
              }),
              kit::kKitErrorExit)
        << r.what;
  }
}

}  // namespace
}  // namespace kittest
