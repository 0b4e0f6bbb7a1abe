// Every kind of output (a text, a run of coloured pieces, a shown file, a
// fetched on-line message) reaches the caller and the sysop's screen as the
// same bytes would one character at a time: colours on the sysop's screen
// whatever snoop says, text while snooping or in local mode, a bell ringing
// at the caller only. And a menu key the caller typed while the output was
// on its way stops the next hot-key output after its first character.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/screen/pc_colour.h"
#include "tests/multinode/multinode_fixture.h"
#include "tests/support/same_screen.h"

namespace multinode_test {
namespace {

using door::Color;
using door::ColorText;
using door::MakeKeySet;

enum class Kind { kSendText, kSendRun, kShowFile, kMessage };
const char* const kKindNames[] = {"SendText", "SendRun", "ShowFile", "fetched message"};

// What the one-character path is given: a colour set, or text.
struct Event {
  bool colour;
  Color c;
  std::string text;
};

const Color kStart{0, 7, 0};
// Long enough that hot-key output goes in several pieces; a bell, a tab, a
// backspace and ANSI sequences of the text's own among the glyphs.
const std::string kText = "Bell\x07 tab\tback\x08 " + std::string(70, 'a') + "\x1b[1;31mred\x1b[0m " +
                          std::string(60, '\xb1') + " end";
const ColorText kPieces[] = {{{0, 14, 0}, "Name\x07"}, {{1, 11, 1}, std::string_view(kText).substr(0, 120)},
                             {{0, 14, 0}, " 9600\x07"}, {{0, 14, 0}, "!"}};
const std::vector<std::string> kFileLines = {"First line, a bell\x07 in it", "ab\x0b[1Ecd", "",
                                             "esc \x1b[33myellow\x1b[0m and a tab\tthere", kText};

// What the one-character path is given for each kind (colour codes of a
// file as their colour change, the file's other bytes as they stand).
std::vector<Event> Events(Kind k, bool ansi) {
  std::vector<Event> e;
  Color current = kStart;
  auto colour = [&](Color c, bool always) {
    if (!always && c == current) return;
    if (!always) current = c;
    if (ansi) e.push_back({true, c, ""});
  };
  auto text = [&](std::string t) { e.push_back({false, {}, std::move(t)}); };
  switch (k) {
    case Kind::kSendText:
      colour({0, 10, 0}, false);
      text(kText);
      break;
    case Kind::kSendRun:
      for (const ColorText& p : kPieces) {
        colour(p.color, false);
        text(std::string(p.text));
      }
      text("\r\n");
      break;
    case Kind::kShowFile:
      colour({0, 14, 0}, true);
      text(kFileLines[0] + "\r\n");
      text("ab");
      colour({1, 14, 0}, true);
      text("cd\r\n\r\n");
      text(kFileLines[3] + "\r\n" + kFileLines[4] + "\r\n");
      break;
    case Kind::kMessage:
      text("\r\n");
      colour({0, 15, 0}, false);
      text("\r\n");
      colour({0, 15, 0}, true);
      text("\x07 <<< On-Line Message >>>  \r\nFrom Mary Jones using PIRAX at 09:05:03\r\n \r\n\"" + kText +
           "\"\r\n \r\nHit RETURN to continue \r\n\r\n");
      break;
  }
  return e;
}

struct Mode {
  bool hotKeys, localMode, snoop, ansi;
};

class OutputPath : public MultiNodeTest {
 protected:
  void Produce(Kind k) {
    switch (k) {
      case Kind::kSendText: rt->sessionIo().SendText({0, 10, 0}, kText); break;
      case Kind::kSendRun: rt->sessionIo().SendRun(kPieces, true); break;
      case Kind::kShowFile: {
        std::string file;
        for (const std::string& l : kFileLines) file += l + "\r\n";
        board.Write("T.ASC", file);
        rt->fileDisplay().ShowFile(14, 0, 0, "T.ASC", "");
        break;
      }
      case Kind::kMessage:
        board.Write("RA/node01.ra", "\x07 <<< On-Line Message >>>  \r\nFrom Mary Jones using PIRAX at 09:05:03\r\n \r\n\"" +
                                        kText + "\"\r\n \r\nHit RETURN to continue \x01\r\n");
        rt->session.OnlineMessageFile = "C:\\RA\\node01.ra";
        rt->session.OnlineMessageWaiting = true;
        rt->nodes().GetOnlineMessage();
        break;
    }
  }
};

TEST_F(OutputPath, EveryKindAsOneCharacterAtATime) {
  WriteUseron(false, {{"JOHN SMITH", 2400, "Toronto"}, {"Mary Jones", 9600, "Ottawa"}});
  for (int kind = 0; kind < 4; ++kind) {
    for (int bits = 0; bits < 16; ++bits) {
      const Kind k = static_cast<Kind>(kind);
      const Mode m{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0};
      SCOPED_TRACE(std::string(kKindNames[kind]) + (m.hotKeys ? ", hot keys" : "") + (m.localMode ? ", local" : ", remote") +
                   (m.snoop ? ", snoop on" : ", snoop off") + (m.ansi ? ", ANSI" : ", ASCII"));
      Start();
      rt->session.LocalMode = m.localMode;
      rt->session.AnsiGraphics = m.ansi;
      rt->sessionIo().SetSnoop(m.snoop);
      rt->sessionIo().SetCurrentColor(kStart);
      bool entered = false;  // the message's wait for Enter: the sysop presses it
      p->beforeWait = [&] {
        if (!entered) p->sysop().Type("\r");
        entered = true;
      };
      const std::vector<Event> events = Events(k, m.ansi);
      std::string want;
      for (const Event& e : events)
        want += e.colour ? screen::AnsiColourSequence(e.c.Background, e.c.Foreground, e.c.Blink) : e.text;
      // A key the caller types halfway: a menu key on its way while no hot
      // key is looked for (it may reach the door only when the door waits
      // for the output to arrive), or a key that is not one, thrown away.
      const bool keyTyped = !m.localMode && k != Kind::kMessage;  // the message's own wait would take it
      if (m.hotKeys) rt->sessionIo().SetHotKeys(true, MakeKeySet("Q"));
      else p->caller().inFlightMax = size_t{1} << 20;
      if (keyTyped) p->caller().TypeAfterSent(m.hotKeys ? "x" : "q", want.size() / 2);

      Produce(k);
      p->beforeWait = nullptr;

      EXPECT_EQ(Sent(), m.localMode ? "" : want);
      // The one-character path, on a screen of its own.
      testing_support::TempDir refBoard;
      auto ref = testing_support::FakePlatform::Make(refBoard.path());
      for (const Event& e : events) {
        const std::string bytes =
            e.colour ? screen::AnsiColourSequence(e.c.Background, e.c.Foreground, e.c.Blink) : e.text;
        if (!e.colour && !m.localMode && !m.snoop) continue;
        for (char c : bytes)
          if (e.colour || m.localMode || c != '\x07') ref->stream().Write(c);
      }
      ASSERT_NO_FATAL_FAILURE(testing_support::ExpectSameScreen(p->textScreen(), ref->textScreen()));

      if (!keyTyped) continue;
      // The next hot-key output: a menu key typed meanwhile stops it after
      // its first character and is the next key; a key that was not one is
      // gone.
      const size_t before = Sent().size();
      rt->sessionIo().SetHotKeys(true, MakeKeySet("Q"));
      p->caller().Type("z", p->fakeClock().MonotonicMs() + 1000);
      rt->sessionIo().SendText(rt->sessionIo().CurrentColor(), "Menu");
      EXPECT_EQ(Sent().substr(before), m.hotKeys ? "Menu" : "M");
      EXPECT_EQ(rt->keyInput().GetKey(), m.hotKeys ? 'z' : 'Q');
    }
  }
}

}  // namespace
}  // namespace multinode_test
