// The built door, started as a board starts it with the caller on a
// socketpair: a message posted and saved, its three display files byte for
// byte (and the .ANS drawn by a real terminal emulator), the next caller
// reading it with choice 1, the access list, the word list, the goodbye file.
// The door runs under faketime from 03-07-92 09:05:03, so the file header's
// start time is known.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "tests/support/board.h"
#include "tests/support/door_process.h"
#include "tests/support/vterm_screen.h"

namespace {

using testing_support::DoorProcess;
using testing_support::TempDir;

// Runs the door as a separate process and plays the caller over a socket, waiting for each prompt
// before sending the next keys. Then moves a read position past each match and Start sets it back,
// so prompts that repeat, such as the menu, are matched in order. Changes to the configuration or
// the drop file reach the door only when Board writes them before Start. The tests then check the
// exit code, the received bytes and the files left on the board. The line here has 71 characters
// with its trailing space, so the next long word has to wrap.
const std::string kFirstLine = "The quick brown fox jumps over the lazy dog and keeps running far away ";

class MessagesE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_UNLESS_FAKETIME_WORKS();
    cfg.AllowAlias = 1;
    // All three display forms are written unless a test turns one off.
    cfg.WriteAscii = cfg.WriteAnsi = cfg.WriteAvatar = 1;
    cfg.BadWordCount = 1;
    Board();
  }
  void Board() { testing_support::WriteBoard(board, drop, cfg); }
  std::unique_ptr<DoorProcess> Start() {
    std::map<std::string, std::string> e = {{"DOS_CONSOLE", "none"}, {"DOS_DRIVE_C", board.path()},
                                            {"KX_DEBUG", "\x01unset"}, {"RA", "\x01unset"},
                                            {"QUICK", "\x01unset"}, {"RASEM", "\x01unset"},
                                            {"OUTBUFF", "\x01unset"}, {"TZ", "UTC"}};
    // A new process starts with nothing received, so the old position would skip its first
    // prompts.
    from = 0;
    return std::make_unique<DoorProcess>(PIRAX_BIN, board.path(), std::vector<std::string>{}, e,
                                         DoorProcess::Link::Socket,
                                         std::vector<std::string>{"faketime", "-f", "@1992-03-07 09:05:03"});
  }
  // Waits for text after what was waited for last, then types keys.
  bool Then(DoorProcess& d, const std::string& text, const std::string& keys = "") {
    // Searching from the last match keeps an earlier copy of the same prompt from counting. After
    // ten seconds the text received since then is reported, and the caller's ASSERT_TRUE ends the
    // test.
    if (!d.WaitFor(text, 10000, from)) {
      ADD_FAILURE() << "never came: " << text << "\nreceived after the last step:\n" << d.received.substr(from);
      return false;
    }
    // The next wait starts right behind this match, not at the end of what has arrived, so text
    // that came in the same burst is still found.
    from = d.received.find(text, from) + text.size();
    d.Type(keys);
    return true;
  }
  std::string Out(const std::string& ext) const { return board.Read("TXTFILES/PIRAX" + ext); }

  TempDir board;
  testing_support::DropFile drop;
  common::NodeConfig cfg = testing_support::TestNodeConfig();
  size_t from = 0;
};

// The message the caller of PostsAMessage leaves, in each form.
std::string Expected(const std::string& ext) {
  struct Part { const char* ans; const char* avt; std::string text; };
  // Each part carries its colour twice, as an ANSI sequence and as an AVATAR one ending in the
  // attribute byte. Bright cyan is 1;36 in the first and 0x0b in the second. The empty line that
  // ended the entry is part of the body, hence its two line ends after "wrapping on.".
  const Part parts[] = {
      {"\x1b[0;1;36;40m", "\x16\x01\x0b",
       "\r\n[1]  03-07-92 09:05:03\r\nBy: John\r\nTo: All\r\nRe: The Ibm Pc\r\n\r\n"},
      {"\x1b[0;0;37;40m", "\x16\x01\x07", kFirstLine + "\r\nwrapping on.\r\n\r\n"},
      {"\x1b[0;1;35;40m", "\x16\x01\x0d", "\r\n--- PIRAX  V4.00 \r\n"},
      {"\x1b[0;1;37;40m", "\x16\x01\x0f", " * The Test Board (1:234/567)\r\n"},
      {"\x1b[0;1;36;40m", "\x16\x01\x0b", "\r\nPress < Enter > to Continue :\x01\r\n"},
  };
  std::string out;
  // An extension other than .ANS and .AVT gets the text without colours, which is the form of the
  // .ASC file.
  for (const Part& p : parts) out += (ext == ".ANS" ? p.ans : ext == ".AVT" ? p.avt : "") + p.text;
  return out;
}

// The files hold the byte 0x01 after the pause text, but the caller does not receive it, so it has
// to go before comparing with received bytes.
std::string WithoutWait(std::string s) {
  s.erase(std::remove(s.begin(), s.end(), '\x01'), s.end());
  return s;
}

TEST_F(MessagesE2E, PostsAMessageThatTheNextCallerReads) {
  {
    // The block ends the first caller's process before the next one starts on the same board.
    auto d = Start();
    ASSERT_TRUE(Then(*d, "Press < Enter > to Continue :", "\r"));
    ASSERT_TRUE(Then(*d, "Make a Choice Now :", "2"));
    ASSERT_TRUE(Then(*d, "Post with an Alias in Pirax (Y/N) ?", "Y"));
    ASSERT_TRUE(Then(*d, "By: ", "jOHN\r"));
    ASSERT_TRUE(Then(*d, "Re: ", "the IBM pc\r"));
    ASSERT_TRUE(Then(*d, "01:", kFirstLine + "wrapping on.\r"));
    ASSERT_TRUE(Then(*d, "03:", "\r"));
    ASSERT_TRUE(Then(*d, "Do You want to SAVE this Message (Y/N) : ", "Y"));
    ASSERT_TRUE(Then(*d, "Please Stand by - Writing Your Message to File(s)"));
    ASSERT_TRUE(Then(*d, "Make a Choice Now :", "Q"));
    EXPECT_EQ(d->Wait(), 0);
    // The word that did not fit was rubbed out and came back on line 02.
    EXPECT_NE(d->received.find("wra\b \b\b \b\b \b\b \b\r\n"), std::string::npos);
  }
  for (const char* ext : {".ASC", ".ANS", ".AVT"}) EXPECT_EQ(Out(ext), Expected(ext)) << ext;

  // The .ANS as a terminal draws it: each part in its colour, on black.
  testing_support::TermView view;
  view.Feed(Out(".ANS"));
  struct Row { int row; const char* text; int fg; bool bold; };
  // The file begins with a line end, so the header starts on row 2. The body is on rows 7 and 8,
  // and two empty rows put the PIRAX line on row 11.
  const Row rows[] = {
      {2, "[1]  03-07-92 09:05:03", 6, true}, {5, "Re: The Ibm Pc", 6, true},
      {7, "The quick brown fox", 7, false},   {8, "wrapping on.", 7, false},
      {11, "--- PIRAX  V4.00 ", 5, true},     {12, " * The Test Board (1:234/567)", 7, true},
      {14, "Press < Enter > to Continue :", 6, true},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(view.Row(r.row).substr(0, std::strlen(r.text)), r.text) << r.row;
    // Column 1 is enough, since each part sets its colour before its first character; the origin
    // line's leading space carries it too.
    EXPECT_EQ(view.Fg(1, r.row), r.fg) << r.row;
    EXPECT_EQ(view.Bold(1, r.row), r.bold) << r.row;
    EXPECT_EQ(view.Bg(1, r.row), 0) << r.row;
  }

  // The next caller, with ANSI: choice 1 shows the .ANS and waits for Enter.
  {
    auto d = Start();
    ASSERT_TRUE(Then(*d, "Press < Enter > to Continue :", "\r"));
    ASSERT_TRUE(Then(*d, "Make a Choice Now :", "1"));
    ASSERT_TRUE(Then(*d, "[ This PIRAX was previously left for you viewing. ]\r\n"));
    // The first 200 bytes show that the file follows its announcement; the whole text is compared
    // once the door has ended.
    ASSERT_TRUE(Then(*d, WithoutWait(Expected(".ANS")).substr(0, 200)));
    ASSERT_TRUE(d->WaitFor("Press < Enter > to Continue :", 10000, from));
    // The pause text is the file's own last line, and the menu returns only after this Enter.
    d->Type("\r");
    ASSERT_TRUE(Then(*d, "Make a Choice Now :", "Q"));
    EXPECT_EQ(d->Wait(), 0);
    EXPECT_NE(d->received.find(WithoutWait(Expected(".ANS"))), std::string::npos);
  }
  // Without ANSI the .ASC is shown.
  drop.ansi = "0";
  // The door reads the drop file when it starts, so the change has to be written out first.
  Board();
  {
    auto d = Start();
    ASSERT_TRUE(Then(*d, "Press < Enter > to Continue :", "\r"));
    ASSERT_TRUE(Then(*d, "Make a Choice Now :", "1"));
    ASSERT_TRUE(Then(*d, "Press < Enter > to Continue :", "\r"));
    ASSERT_TRUE(Then(*d, "Make a Choice Now :", "Q"));
    EXPECT_EQ(d->Wait(), 0);
    EXPECT_NE(d->received.find(WithoutWait(Expected(".ASC"))), std::string::npos);
    // A caller without ANSI must not get a colour sequence from the menus either, so the whole
    // session is searched.
    EXPECT_EQ(d->received.find("\x1b["), std::string::npos);
  }
}

// .ASC and .ANS only, the header in the body's colour, no origin line, and
// all 20 lines filled, so no empty line ends the message.
TEST_F(MessagesE2E, TwentyLinesInTheHeaderColour) {
  cfg.WriteAvatar = 0;
  cfg.OriginLine = "";
  Board();
  common::DoorColors colours = common::DoorColors::DoorDefaults();
  // With equal colours no new sequence is expected between header and body, because one is written
  // only where the colour changes.
  colours.BodyColor = colours.HeaderColor;
  board.Write("Pirax.CLR", testing_support::EncodeColors(colours));
  std::string body;
  {
    auto d = Start();
    ASSERT_TRUE(Then(*d, "Press < Enter > to Continue :", "\r"));
    ASSERT_TRUE(Then(*d, "Make a Choice Now :", "2"));
    ASSERT_TRUE(Then(*d, "Post with an Alias in Pirax (Y/N) ?", "N"));
    ASSERT_TRUE(Then(*d, "Re: ", "\r"));
    for (int i = 1; i <= 20; ++i) {
      const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
      const std::string line = "Line " + n + " of twenty, every one of them filled.";
      // The same lines are collected for comparison with the files; no empty line is added, since
      // none is typed.
      body += line + "\r\n";
      ASSERT_TRUE(Then(*d, n + ":", line + "\r"));
    }
    ASSERT_TRUE(Then(*d, "Do You want to SAVE this Message (Y/N) : ", "y"));
    ASSERT_TRUE(Then(*d, "Make a Choice Now :", "Q"));
    EXPECT_EQ(d->Wait(), 0);
    EXPECT_EQ(d->received.find("21:"), std::string::npos);
  }
  const std::string text = "\r\n[1]  03-07-92 09:05:03\r\nBy: John Smith\r\nTo: All\r\n"
                           "Re: Message posted using Pirax by Orvandel of Oxbrindle Software\r\n\r\n" + body;
  const std::string press = "\r\nPress < Enter > to Continue :\x01\r\n";
  EXPECT_EQ(Out(".ASC"), text + "\r\n" + press);
  // Without an origin line the PIRAX line is gone as well. Its colour and one line end remain,
  // then the pause text switches back to the header's colour.
  EXPECT_EQ(Out(".ANS"), "\x1b[0;1;36;40m" + text + "\x1b[0;1;35;40m\r\n\x1b[0;1;36;40m" + press);
  EXPECT_FALSE(board.Exists("TXTFILES/PIRAX.AVT"));
}

TEST_F(MessagesE2E, ChoiceOneWithOnlyTheAvatarFile) {
  // The AVATAR file does not serve as a substitute: with neither .ANS nor .ASC present the caller
  // gets an error naming the .ASC file, and the door returns to the menu.
  board.Write("TXTFILES/PIRAX.AVT", Expected(".AVT"));
  auto d = Start();
  ASSERT_TRUE(Then(*d, "Press < Enter > to Continue :", "\r"));
  ASSERT_TRUE(Then(*d, "Make a Choice Now :", "1"));
  ASSERT_TRUE(Then(*d, "ShowFile Error: missing file: \x1b[0;0;35;40mC:\\TXTFILES\\PIRAX.ASC\r\n"));
  ASSERT_TRUE(Then(*d, "Make a Choice Now :", "Q"));
  EXPECT_EQ(d->Wait(), 0);
}

TEST_F(MessagesE2E, ListedCallerIsRefused) {
  // The caller stands on the second line in small letters, so the check has to read past the first
  // entry and ignore case.
  board.Write("PIRAX.NO", "somebody\r\njohn smith\r\n");
  auto d = Start();
  ASSERT_TRUE(Then(*d, "John Smith Your Name Was found "));
  ASSERT_TRUE(Then(*d, " in the list of Names with NO ACCESS for this DOOR \r\n"));
  ASSERT_TRUE(Then(*d, " Please check with the SYSOP on your access.\r\n"));
  ASSERT_TRUE(Then(*d, "Press < Enter > to Continue :"));
  // Gives a door that does not wait time to end, so that finding it alive means something.
  d->Pump(300);
  EXPECT_TRUE(d->Alive());  // the pause waits for a key
  d->Type("\r");
  // A refused caller ends the door with 10, where leaving by the menu gives 0.
  EXPECT_EQ(d->Wait(), 10);
  EXPECT_EQ(d->received.find("Make a Choice"), std::string::npos);
}

TEST_F(MessagesE2E, WordListRefusesAMessageAndChoiceBShowsIt) {
  // The set-up puts only one word in force, so DARN refuses the message while choice B still lists
  // both.
  board.Write("PIRAX.BAD", "DARN\r\nHECK\r\n");
  auto d = Start();
  ASSERT_TRUE(Then(*d, "Press < Enter > to Continue :", "\r"));
  ASSERT_TRUE(Then(*d, "Make a Choice Now :", "2"));
  ASSERT_TRUE(Then(*d, "Post with an Alias in Pirax (Y/N) ?", "N"));
  ASSERT_TRUE(Then(*d, "Re: ", "\r"));
  ASSERT_TRUE(Then(*d, "01:", "oh darn\r"));
  ASSERT_TRUE(Then(*d, "02:", "\r"));
  ASSERT_TRUE(Then(*d, " Your Message Contains Language Not Allowed by The Sysop! "));
  ASSERT_TRUE(Then(*d, " Your Message Has not been Saved, Please try again ! "));
  ASSERT_TRUE(Then(*d, "Press < Enter > to Continue :", "\r"));
  ASSERT_TRUE(Then(*d, "Make a Choice Now :", "b"));
  ASSERT_TRUE(Then(*d, "DARN\r\nHECK\r\n"));
  ASSERT_TRUE(Then(*d, "Press < Enter > to Continue :", "\r"));
  ASSERT_TRUE(Then(*d, "Make a Choice Now :", "Q"));
  EXPECT_EQ(d->Wait(), 0);
  // The filter runs before the save question, so a refused caller is not asked it.
  EXPECT_EQ(d->received.find("SAVE this Message"), std::string::npos);
  EXPECT_FALSE(board.Exists("TXTFILES/PIRAX.ASC"));
  EXPECT_FALSE(board.Exists("TXTFILES/PIRAX.ANS"));
}

TEST_F(MessagesE2E, LogOffShowsTheGoodbyeFile) {
  // The literal is split because A is a hexadecimal digit and would otherwise become part of the
  // \x06 escape. In the file the pair stands for the caller's full name.
  board.Write("TXTFILES/GOODBYE.ANS", "\x1b[0;1;33;40mGoodbye \x06" "A, come back soon.\r\n");
  // Both forms exist, so the test also shows that an ANSI caller gets the .ANS one.
  board.Write("TXTFILES/GOODBYE.ASC", "plain goodbye\r\n");
  auto d = Start();
  ASSERT_TRUE(Then(*d, "Press < Enter > to Continue :", "\r"));
  ASSERT_TRUE(Then(*d, "Make a Choice Now :", "3"));
  ASSERT_TRUE(Then(*d, "Thank you for calling, please call again !"));
  // Logging off ends with 99, which sets it apart from Q with 0.
  EXPECT_EQ(d->Wait(), 99);
  // Searched from behind the thank-you line, so the goodbye file has to come after it.
  EXPECT_NE(d->received.find("\x1b[0;1;33;40mGoodbye John Smith, come back soon.\r\n", from), std::string::npos);
  EXPECT_EQ(d->received.find("plain goodbye"), std::string::npos);
}

}  // namespace
