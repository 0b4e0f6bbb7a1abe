// Line input and prompts: the editor line's word wrap and carry-over, the
// input line's limits, yes/no and pause prompts.
#include "tests/door/runtime_fixture.h"

namespace door {
namespace {

class PromptTest : public RuntimeTest {
 protected:
  void Type(std::string_view s) { p->caller().Type(s); }
};

TEST_F(PromptTest, FullLineCarriesThePartialWord) {
  // 59 letters, a space at 60, then 14 letters fill 74; the 75th key wraps.
  std::string first(59, 'a');
  std::string word(14, 'b');
  Type(first + " " + word + "c");
  std::string got = rt->lineInput().EditorLine(74, 5, 7);
  EXPECT_EQ(got, first + " ");
  EXPECT_EQ(rt->lineInput().CarryOver(), word + "c");
  EXPECT_EQ(rt->lineInput().CarryOver().size(), 15u);
  // 15 rub-outs erase positions 60 to 74, then the line ends.
  std::string rubs;
  for (int i = 0; i < 15; ++i) rubs += "\x08 \x08";
  EXPECT_EQ(Sent().substr(Sent().size() - rubs.size() - 2), rubs + "\r\n");
  ClearSent();
  Type("\r");
  EXPECT_EQ(rt->lineInput().EditorLine(74, 5, 7), word + "c");
  EXPECT_EQ(Sent().substr(0, 15), word + "c");
  EXPECT_TRUE(rt->lineInput().CarryOver().empty());
}

TEST_F(PromptTest, FullLineWithoutSpaceReturnsEverything) {
  for (std::string line : {std::string(75, 'x'), " " + std::string(74, 'x')}) {
    Type(line);
    EXPECT_EQ(rt->lineInput().EditorLine(74, 5, 7), line);
    EXPECT_TRUE(rt->lineInput().CarryOver().empty());
  }
}

TEST_F(PromptTest, ArgumentDefaults) {
  Type(std::string(77, 'x') + "y");
  EXPECT_EQ(rt->lineInput().EditorLine(0, 5, 7).size(), 78u);  // MaxLen 0 is 77
  ClearSent();
  rt->sessionIo().SetCurrentColor({0, 15, 0});
  Type("\t\r");
  EXPECT_EQ(rt->lineInput().EditorLine(74, 40, 20), std::string(8, ' '));  // TabSize 40 is 8
  EXPECT_EQ(Sent().substr(0, 12), "\x1b[0;0;37;40m");           // Color 20 is 7
}

TEST_F(PromptTest, RubOutReachesIntoTheCarriedWord) {
  rt->lineInput().SetCarryOver("abc");
  Type("\x08\x08z\r");
  EXPECT_EQ(rt->lineInput().EditorLine(74, 5, 7), "az");
}

TEST_F(PromptTest, BackspaceOnEmptyLineSendsNothing) {
  Type("\x08\r");
  rt->lineInput().InputLine("", Letters::kAsTyped, 10);
  EXPECT_EQ(Sent(), "\r\n");
  ClearSent();
  Type("\x08\r");
  rt->lineInput().EditorLine(74, 5, 7);
  EXPECT_EQ(Sent().find('\x08'), std::string::npos);
}

TEST_F(PromptTest, InputLineLimitsEchoAndKeyClasses) {
  Type("ab\r");
  EXPECT_EQ(rt->lineInput().InputLine("", Letters::kAsTyped, 0), "");
  EXPECT_EQ(Sent(), "\x07\x07\r\n");
  ClearSent();
  Type("pw\x08x\r");
  EXPECT_EQ(rt->lineInput().InputLine("*", Letters::kAsTyped, 10), "px");
  EXPECT_EQ(Sent(), "**\x08 \x08*\r\n");
  ClearSent();
  Type("a\tb\x0f\x01" "c\r");
  EXPECT_EQ(rt->lineInput().InputLine("", Letters::kUpperCase, 10), "ABC");
  // The PC set's letters from 128 up are characters, in both line inputs.
  Type("caf\x82 \xe1\r");
  EXPECT_EQ(rt->lineInput().InputLine("", Letters::kAsTyped, 10), "caf\x82 \xe1");
  Type("\x94\x81\r");
  EXPECT_EQ(rt->lineInput().EditorLine(74, 5, 7), "\x94\x81");
}

TEST_F(PromptTest, AskYesNoIgnoresEnterAndErasesItself) {
  Type("\rxy");  // lower case is taken as upper case
  EXPECT_EQ(rt->lineInput().AskYesNo("Ok?", 2), 'Y');
  std::string rubs;
  for (int i = 0; i < 4; ++i) rubs += "\x08 \x08";
  EXPECT_EQ(Sent(), "\x1b[0;0;32;40mOk?Y" + rubs);
}

TEST_F(PromptTest, PauseKeyWithEmptyPromptRubsNothing) {
  Type("k");
  rt->lineInput().PauseKey("", 14);
  EXPECT_EQ(Sent().find('\x08'), std::string::npos);
}

}  // namespace
}  // namespace door
