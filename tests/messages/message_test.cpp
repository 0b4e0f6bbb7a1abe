// Message entry: the screens of choice 2, the alias and subject rules, the
// line editor's limits and word wrap, the filter's refusal, the review and
// the save question, and a second message of the run starting clean.
#include <gtest/gtest.h>

#include "door/runtime/text.h"
#include "tests/messages/door_fixture.h"

namespace door {
namespace {

// Runs message entry from the first question to the save and compares the bytes sent, the message
// fields and the saved file. Each typed string holds the answers in the order they are asked:
// alias where allowed, subject, text lines, then the save question. The fixture turns aliases off,
// allows 20 lines and writes only the .ASC file, and single tests change that before calling Post.
// The title box is 78 columns wide in each row; the middle one is 2 + 27 + 22 + 25 + 2.
const std::string kBox = "\xc9" + std::string(76, '\xcd') + "\xbb\r\n" + "\xba " + std::string(27, '\xb0') +
                         " -=  PIRAX  V4.00  =- " + std::string(25, '\xb0') + " \xba\r\n" + "\xc8" +
                         std::string(76, '\xcd') + "\xbc\r\n";
const std::string kSavePrompt = " Do You want to SAVE this Message (Y/N) : ";

// One rub-out steps back, writes a space over the character and steps back again.
std::string RubOuts(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "\b \b";
  return s;
}

class MessageTest : public DoorTest {
 protected:
  void SetUp() override {
    // The base set-up creates the door that the next lines configure, so it has to run first.
    DoorTest::SetUp();
    door->NodeConfig.AllowAlias = 0;
    door->NodeConfig.MaxLines = 20;
    door->OutputKinds = {.asc = true};
  }
  // Runs choice 2; the exit code when it ended the program, else -1.
  int Post() { return EndCode([&] { door->PostMessage(); }); }
  const std::string& Line(int i) const { return door->msg.MessageLines[i]; }
};

TEST_F(MessageTest, EntryAndReviewScreens) {
  rt->session.AnsiGraphics = false;
  // With one line allowed, "hello" fills the message and the save question follows without an
  // empty line.
  door->NodeConfig.MaxLines = 1;
  Type("hi there\rhello\ry");
  ASSERT_EQ(Post(), -1);
  const std::string header = "[1] 03-07-92 09:05:03\r\nBy: John Smith\r\nTo: All\r\n";
  // The entry screen echoes the subject as typed, "hi there"; the review and the file show it
  // capitalised. Line numbers have two digits during entry ("01:") and are not padded in the
  // review ("1: ").
  EXPECT_EQ(Sent(), "\x0c" + kBox + header + "Re: hi there\r\n" +
                        "    Enter your message text now    ( 1 lines / 74 characters per line )\r\n" +
                        "   Words will wrap automaticly.  Enter on a blank lines ends the message.\r\n" + "  [" +
                        std::string(74, '-') + "]\r\n" + "01:hello\r\n" +
                        // the review
                        "\x0c" + kBox + header + "Re: Hi There\r\n\r\n" + "1: hello\r\n" + kSavePrompt + RubOuts(43) +
                        CenterText("Please Stand by - Writing Your Message to File(s)", 78) + "\r\n");
  EXPECT_TRUE(door->msg.SaveMessage);
  EXPECT_NE(Out(".ASC").find("Re: Hi There\r\n\r\nhello\r\n\r\n"), std::string::npos);
}

TEST_F(MessageTest, ColoursOfTheEntryScreen) {
  const std::string misc = "\x1b[0;1;32;40m", menu = "\x1b[0;0;37;40m", high = "\x1b[0;1;37;40m";
  door->NodeConfig.AllowAlias = 1;
  // Y accepts an alias, "al" is the alias and "s" the subject; the empty line ends the text and N
  // declines the save.
  Type("Yal\rs\rhello\r\rN");
  ASSERT_EQ(Post(), -1);
  const std::string shade27(27, '\xb0'), shade25(25, '\xb0');
  for (const std::string& piece : {
           "\x1b[0;0;32;40mPost with an Alias in Pirax (Y/N) ?Y" + RubOuts(36),
           "\r\n" + misc + "[1] 03-07-92 09:05:03\r\nBy: al\r\nTo: All\r\n",
           "\xbb\r\n\xba" + menu + " " + shade27 + " " + high + "-=  PIRAX  V4.00  =- " + menu + shade25 + misc + " \xba\r\n",
           high + "01:" + menu + "hello\r\n" + high + "02:" + menu + "\r\n",
           "To: All\r\nRe: S\r\n\r\n" + menu + "1: hello\r\n2: \r\n" + high + " Do You want",
       })
    EXPECT_NE(Sent().find(piece), std::string::npos) << ::testing::PrintToString(piece);
}

TEST_F(MessageTest, AliasAndSubjectRules) {
  struct Case {
    const char* keys;
    const char* poster;
    const char* subject;
  };
  // Names and subjects get a capital on each word and small letters after it. An empty alias falls
  // back to the caller's name and an empty subject to the standard text. The long alias is cut
  // after 35 characters, in the middle of "thirty".
  const Case cases[] = {
      {"YjOHN\rthe IBM pc\r", "John", "The Ibm Pc"},
      {"Y\r\r", "John Smith", "Message posted using Pirax by Orvandel of Oxbrindle Software"},
      {"xNsubject\r", "John Smith", "Subject"},  // only Y and N answer
      {"Y" "a very long alias of more than thirty-five characters\r.\r", "A Very Long Alias Of More Than Thir", "."},
  };
  door->NodeConfig.AllowAlias = 1;
  for (const Case& c : cases) {
    Type(std::string(c.keys) + "\r");  // and an empty first line
    ASSERT_EQ(Post(), -1) << c.keys;
    EXPECT_EQ(door->msg.PosterName, c.poster) << c.keys;
    EXPECT_EQ(door->msg.Subject, c.subject) << c.keys;
  }
  EXPECT_NE(Sent().find("Post with an Alias in Pirax (Y/N) ?"), std::string::npos);
  // The title box stored the board's name back in this form.
  EXPECT_EQ(rt->session.BbsName, "The Test Board");
}

TEST_F(MessageTest, EmptyFirstLineEndsWithoutAQuestion) {
  Type("subject\r\r");
  ASSERT_EQ(Post(), -1);
  EXPECT_FALSE(door->msg.HasContent);
  // The empty line is counted although the message has no content, so LineCount alone does not
  // tell whether there is text.
  EXPECT_EQ(door->msg.LineCount, 1);
  EXPECT_EQ(Sent().find("SAVE"), std::string::npos);
  EXPECT_FALSE(board.Exists("TXTFILES/PIRAX.ASC"));
}

TEST_F(MessageTest, EmptyLineEndsTheEntryAndIsKept) {
  rt->session.AnsiGraphics = false;
  Type("s\ra\rb\rc\r\rY");
  ASSERT_EQ(Post(), -1);
  EXPECT_EQ(door->msg.LineCount, 4);
  EXPECT_NE(Sent().find("1: a\r\n2: b\r\n3: c\r\n4: \r\n" + kSavePrompt), std::string::npos);
  // After "c" come its own line end, the stored empty line and the blank line in front of the
  // PIRAX line.
  EXPECT_NE(Out(".ASC").find("\r\n\r\na\r\nb\r\nc\r\n\r\n\r\n--- PIRAX"), std::string::npos);
}

TEST_F(MessageTest, SaveQuestion) {
  struct Case {
    const char* answer;
    bool saved;
    int prompts;
  };
  // For "x\r Y" the x, the Enter and the space are each turned down and the question is put again,
  // which makes four prompts with the Y.
  const Case cases[] = {{"Y", true, 1}, {"y", true, 1}, {"N", false, 1}, {"n", false, 1}, {"x\r Y", true, 4}};
  for (const Case& c : cases) {
    // The file saved by an earlier case would make a declined save look like a written one.
    std::filesystem::remove(board / "TXTFILES/PIRAX.ASC");
    ClearSent();
    Type(std::string("s\rtext\r\r") + c.answer);
    ASSERT_EQ(Post(), -1) << c.answer;
    EXPECT_EQ(door->msg.SaveMessage, c.saved) << c.answer;
    EXPECT_EQ(board.Exists("TXTFILES/PIRAX.ASC"), c.saved) << c.answer;
    // 43 rub-outs are one more than the 42 characters of the question; the answer itself is not
    // echoed.
    EXPECT_EQ(Count(Sent(), kSavePrompt + RubOuts(43)), c.prompts) << c.answer;
  }
}

TEST_F(MessageTest, WordWrapCarriesTheWordToTheNextLine) {
  const std::string first = "The quick brown fox jumps over the lazy dog and keeps running far away ";
  ASSERT_EQ(first.size(), 71u);
  rt->session.AnsiGraphics = false;
  Type("s\r" + first + "wrapping on.\r\rY");
  ASSERT_EQ(Post(), -1);
  EXPECT_EQ(Line(1), first);
  EXPECT_EQ(Line(2), "wrapping on.");
  EXPECT_EQ(door->msg.LineCount, 3);
  // The partial word went from the screen and came back on line 02.
  EXPECT_NE(Sent().find("wra" + RubOuts(4) + "\r\n02:wrap"), std::string::npos);
  EXPECT_NE(Out(".ASC").find(first + "\r\nwrapping on.\r\n"), std::string::npos);
}

TEST_F(MessageTest, FullLineWithoutASpaceKeepsEveryCharacter) {
  Type("s\r" + std::string(75, 'x') + "next\r\rY");
  ASSERT_EQ(Post(), -1);
  EXPECT_EQ(Line(1), std::string(75, 'x'));
  EXPECT_EQ(Line(2), "next");
  EXPECT_NE(Out(".ASC").find("\r\n" + std::string(75, 'x') + "\r\nnext\r\n"), std::string::npos);
}

TEST_F(MessageTest, AllLinesFilledAndTheLastWrapDropped) {
  door->NodeConfig.MaxLines = 2;
  const std::string full = std::string(70, 'a') + " ";
  Type("s\rone\r" + full + "wordN");
  ASSERT_EQ(Post(), -1);
  EXPECT_EQ(door->msg.LineCount, 2);
  EXPECT_EQ(Line(2), full);
  EXPECT_EQ(Sent().find("3: "), std::string::npos);
  // The next message starts clean: no carried word, no old lines.
  Type("s\rnew\r\rN");
  ASSERT_EQ(Post(), -1);
  EXPECT_EQ(Line(1), "new");
  EXPECT_EQ(Line(2), "");
  EXPECT_EQ(door->msg.LineCount, 2);
}

TEST_F(MessageTest, SecondMessageCarriesTheCallersName) {
  door->NodeConfig.AllowAlias = 1;
  Type("YBob\rs\rfirst\rsecond\r\rY");
  ASSERT_EQ(Post(), -1);
  EXPECT_NE(Out(".ASC").find("By: Bob\r\n"), std::string::npos);
  // N to the alias question must replace the "Bob" kept from the first message with the caller's
  // name.
  Type("Ns\ronly\r\rY");
  ASSERT_EQ(Post(), -1);
  EXPECT_EQ(door->msg.PosterName, "John Smith");
  EXPECT_EQ(Line(2), "");
  EXPECT_NE(Out(".ASC").find("By: John Smith\r\n"), std::string::npos);
  // Saving replaces the file; the earlier message is not kept in front of the new one.
  EXPECT_EQ(Out(".ASC").find("second"), std::string::npos);
}

TEST_F(MessageTest, ListedWordRefusesTheMessage) {
  board.Write("PIRAX.BAD", "DARN\r\n");
  door->NodeConfig.BadWordCount = 1;
  rt->session.AnsiGraphics = false;
  // The last Enter is for the pause after the refusal; no save question is asked.
  Type("s\rwell darn it\r\r\r");
  ClearSent();
  ASSERT_EQ(Post(), -1);
  const std::string refusal = "\r\n Your Message Contains Language Not Allowed by The Sysop! \r\n\r\n"
                              " Your Message Has not been Saved, Please try again ! \r\n\r\n" +
                              CenterText("Press < Enter > to Continue :", 78);
  // Only the end is compared, because the entry screens come before it.
  EXPECT_EQ(Sent().substr(Sent().size() - refusal.size()), refusal);
  EXPECT_FALSE(door->msg.HasContent);
  EXPECT_FALSE(door->msg.SaveMessage);
  EXPECT_FALSE(board.Exists("TXTFILES/PIRAX.ASC"));
  // A clean message passes the same filter.
  Type("s\rwell done\r\rY");
  ASSERT_EQ(Post(), -1);
  EXPECT_TRUE(board.Exists("TXTFILES/PIRAX.ASC"));
}

TEST_F(MessageTest, CallerWhoHangsUpLosesTheMessage) {
  Type("s\rhalf a mess");
  // The line has no Enter yet when the caller is gone. Post gives 1 instead of -1 because the door
  // ends the program.
  p->caller().HangUpAt(1000);
  EXPECT_EQ(Post(), 1);
  EXPECT_FALSE(board.Exists("TXTFILES/PIRAX.ASC"));
}

}  // namespace
}  // namespace door
