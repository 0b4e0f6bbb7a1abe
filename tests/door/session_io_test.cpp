// Session output: colours only where they change, hot keys, clears, rub-out.
#include <functional>

#include "tests/door/runtime_fixture.h"

namespace door {
namespace {

TEST_F(RuntimeTest, ColourSequenceOnlyWhenTheColourChanges) {
  rt->sessionIo().SetCurrentColor({0, 7, 0});
  rt->sessionIo().SendLine({0, 15, 0}, "Hi");
  rt->sessionIo().SendLine({0, 15, 0}, "Hi");
  EXPECT_EQ(Sent(), "\x1b[0;1;37;40mHi\r\nHi\r\n");
}

TEST_F(RuntimeTest, SetColorSequences) {
  struct Row { uint8_t b, f, blink; const char* want; };
  const Row rows[] = {
      {0, 15, 0, "\x1b[0;1;37;40m"}, {0, 7, 0, "\x1b[0;0;37;40m"},
      {1, 14, 1, "\x1b[1;5;33;44m"}, {4, 3, 0, "\x1b[0;0;36;41m"},
  };
  for (const auto& r : rows) {
    ClearSent();
    rt->sessionIo().SetColor({r.b, r.f, r.blink});
    EXPECT_EQ(Sent(), r.want);
  }
  rt->session.AnsiGraphics = false;
  ClearSent();
  rt->sessionIo().SetColor(Color::kWhite);
  EXPECT_EQ(Sent(), "");
}

TEST_F(RuntimeTest, BellRingsAtTheCallerNotLocally) {
  rt->sessionIo().SendText(rt->sessionIo().CurrentColor(), "a\x07");
  EXPECT_EQ(Sent(), "a\x07");
  EXPECT_EQ(p->textScreen().Bells(), 0u);
  EXPECT_EQ(p->textScreen().RowText(1).substr(0, 2), "a ");
}

TEST_F(RuntimeTest, KeptHotKeyStopsOutputAndIsTheNextKey) {
  rt->sessionIo().SetHotKeys(true, MakeKeySet("123456BQ"));
  p->caller().Type("2");
  rt->sessionIo().SendLine(rt->sessionIo().CurrentColor(), "Menu line one");
  rt->sessionIo().SendLine(rt->sessionIo().CurrentColor(), "Menu line two");
  EXPECT_EQ(Sent(), "M");
  EXPECT_EQ(rt->keyInput().GetKey(), '2');
}

// Under hot keys the first character goes alone and the rest in pieces of
// up to 64, each after a status call that tells whether a key waits: a key
// pressed while a long text goes out is seen before the next piece, which
// still goes, and the output stops after it (as a key seen before a single
// character let that character go). A key that is no hot key is dropped
// without stopping anything.
TEST_F(RuntimeTest, HotKeyPressedWhileOutputGoesOutStopsItAfterTheNextPiece) {
  const std::string text(300, 'x');
  struct Row {
    const char* key;
    size_t pressedAfter;  // bytes sent when the caller presses it
    size_t sentAtEnd;
  };
  const Row rows[] = {
      {"Q", 0, 1},      // already waiting: one character
      {"Q", 1, 65},     // once the first has gone: the piece after it
      {"Q", 10, 129},   // during that piece: the one after
      {"Q", 66, 193},   // during the next
      {"Q", 300, 300},  // after the last: all of it
      {"X", 10, 300},   // not a hot key: thrown away
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.key) + " after " + std::to_string(r.pressedAfter));
    SetUp();
    rt->sessionIo().SetHotKeys(true, MakeKeySet("Q"));
    if (r.pressedAfter == 0) p->caller().Type(r.key);
    else p->caller().TypeAfterSent(r.key, r.pressedAfter);
    rt->sessionIo().SendText(rt->sessionIo().CurrentColor(), text);
    EXPECT_EQ(Sent(), text.substr(0, r.sentAtEnd));
    EXPECT_EQ(rt->sessionIo().OutputAborted(), r.sentAtEnd < text.size());
    // The sysop's screen shows what the caller got, no more.
    std::string row = text.substr(0, std::min<size_t>(r.sentAtEnd, 80));
    row.resize(80, ' ');
    EXPECT_EQ(p->textScreen().RowText(1), row);
  }
}

TEST_F(RuntimeTest, OtherKeysDuringHotKeyOutputAreDropped) {
  rt->sessionIo().SetHotKeys(true, MakeKeySet("123456BQ"));
  p->caller().Type("X");
  rt->sessionIo().SendLine(rt->sessionIo().CurrentColor(), "Menu");
  EXPECT_EQ(Sent(), "Menu\r\n");
  p->caller().Type("q");
  EXPECT_EQ(rt->keyInput().GetKey(), 'q');
}

TEST_F(RuntimeTest, ClearScreenWithStatusLineSendsFormFeedEvenToAnsi) {
  rt->statusDisplay().SetOn(true);
  p->writer().WriteAt(1, 24, 0x70, "status");
  rt->sessionIo().ClearScreen();
  EXPECT_EQ(Sent(), "\x0c");
  EXPECT_EQ(p->textScreen().RowText(24).substr(0, 6), "status");
  rt->statusDisplay().SetOn(false);
  ClearSent();
  rt->sessionIo().ClearScreen();
  EXPECT_EQ(Sent(), "\x1b[2J");
  rt->session.AnsiGraphics = false;
  ClearSent();
  rt->sessionIo().ClearScreen();
  EXPECT_EQ(Sent(), "\x0c");
}

TEST_F(RuntimeTest, RubOutAndNewLine) {
  rt->sessionIo().RubOut(' ');
  rt->sessionIo().NewLine();
  EXPECT_EQ(Sent(), "\x08 \x08\r\n");
}

TEST_F(RuntimeTest, LocalModeSendsNothingToTheDriver) {
  rt->session.LocalMode = true;
  rt->sessionIo().SendLine({0, 15, 0}, "local");
  rt->sessionIo().HangUp();
  EXPECT_EQ(Sent(), "");
  // HangUp still lowers and raises DTR, 700 ms apart.
  EXPECT_EQ(p->caller().dtrCalls, (std::vector<bool>{false, true}));
  EXPECT_EQ(p->waitedMs, 700);
}

// Every way a byte goes to the caller ends the door with 7 when the link is
// held back too long, and nothing else happens on the way.
TEST_F(RuntimeTest, LinkHeldBackEndsWithSevenWhateverSends) {
  board.Write("HELD.ASC", "a file line\r\n");
  struct Row {
    const char* what;
    std::function<void(Runtime&)> send;
  };
  const Row rows[] = {
      {"text in one block", [](Runtime& r) { r.sessionIo().SendText({0, 7, 0}, "text"); }},
      {"text under hot keys", [](Runtime& r) { r.sessionIo().SetHotKeys(true, MakeKeySet("Q")); r.sessionIo().SendText({0, 7, 0}, "text"); }},
      {"a line end", [](Runtime& r) { r.sessionIo().NewLine(); }},
      {"a rub-out", [](Runtime& r) { r.sessionIo().RubOut(' '); }},
      {"a colour change", [](Runtime& r) { r.sessionIo().SetColor({1, 14, 0}); }},
      {"a shown file", [](Runtime& r) { r.fileDisplay().ShowFile(0, 0, 0, "HELD.ASC", ""); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    SetUp();
    p->caller().heldBack = true;
    EXPECT_EQ(EndCode([&] { row.send(*rt); }), 7);
    EXPECT_EQ(Sent(), "");
  }
}

TEST_F(RuntimeTest, InitFossilRequestsFlowControlUnlessBuffered) {
  p->caller().flowCalls.clear();  // the fixture's own InitFossil
  EXPECT_TRUE(rt->sessionIo().InitFossil());
  EXPECT_EQ(p->caller().flowCalls, std::vector<uint8_t>{0x02});
  p->caller().present = false;
  EXPECT_FALSE(rt->sessionIo().InitFossil());
}

}  // namespace
}  // namespace door
