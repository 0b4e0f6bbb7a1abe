// A caller on a raw telnet socket handed to the door (Synchronet's socket
// doors, FOSSIL_COM1=fd:3,telnet): the client's negotiation, subnegotiation
// and CR NUL never reach the door as keys, the door refuses what it does not
// do, and a 0xFF the door sends goes out doubled.
#include "tests/boards/board_run.h"

using namespace std::string_literals;

namespace {

using boards_test::BoardRun;
using testing_support::DoorProcess;

const std::string IAC = "\xff";
std::string Cmd(char verb, char option) { return IAC + verb + option; }
const char WILL = '\xfb', WONT = '\xfc', DO = '\xfd', DONT = '\xfe', SB = '\xfa', SE = '\xf0';

class TelnetCaller : public BoardRun {
 protected:
  void SetUp() override {
    SKIP_UNLESS_FAKETIME_WORKS();
    cfg.AllowAlias = 1;
    cfg.WriteAscii = 1;
    BoardRun::SetUp();
    // The message a caller left before, with a no-break space (0xFF) in it.
    board.Write("TXTFILES/PIRAX.ASC", "left A\xff" "B here\r\n");
    board.Write("TXTFILES/PIRAX.ANS", "left A\xff" "B here\r\n");
  }
};

TEST_F(TelnetCaller, NegotiationStaysOnTheWireAndBytesReachTheDoorPlain) {
  auto d = Start(DoorProcess::Link::Socket, {{"FOSSIL_COM1", "fd:3,telnet"}});
  // The door offers echo and suppress-go-ahead before anything else.
  ASSERT_TRUE(d->WaitFor("Continue :"));
  EXPECT_EQ(d->received.substr(0, 6), Cmd(WILL, 1) + Cmd(WILL, 3));
  // A client's opening, a window size split over two writes, then Enter as
  // a telnet client sends it.
  d->Type(Cmd(DO, 1) + Cmd(DO, 3) + Cmd(WILL, 24) + Cmd(WILL, 31) + IAC + SB + "\x1f\x00P"s);
  d->Pump(100);
  d->Type("\x00\x18"s + IAC + SE + "\r\0"s);
  ASSERT_TRUE(Then(*d, "Make a Choice Now :", "1"));
  // The old message: its 0xFF arrives doubled.
  ASSERT_TRUE(Then(*d, "left A\xff\xff" "B here\r\n"));
  ASSERT_TRUE(Then(*d, "Make a Choice Now :", "2"));
  ASSERT_TRUE(Then(*d, "Post with an Alias in Pirax (Y/N) ?", "N"));
  // Commands between the keys; an option byte or a subnegotiation's
  // parameters that leaked would be letters in the message.
  ASSERT_TRUE(Then(*d, "Re: ", "ab" + Cmd(DO, 'A') + "cd\r\n"));
  ASSERT_TRUE(Then(*d, "01:", "x" + IAC + IAC + "y" + IAC + SB + "\x18\x00Q"s + IAC + SE + "z\r\0"s));
  // With the NUL of CR NUL taken for a key, line 02 would not be empty.
  ASSERT_TRUE(Then(*d, "02:", "\r\0"s));
  ASSERT_TRUE(Then(*d, "Do You want to SAVE this Message (Y/N) : ", "Y"));
  ASSERT_TRUE(Then(*d, "Make a Choice Now :", "Q"));
  EXPECT_EQ(d->Wait(), 0);

  // Refusals for terminal type, window size and option 65; no answer to the
  // client's agreement with the door's own offers.
  EXPECT_NE(d->received.find(Cmd(DONT, 24)), std::string::npos);
  EXPECT_NE(d->received.find(Cmd(DONT, 31)), std::string::npos);
  EXPECT_NE(d->received.find(Cmd(WONT, 'A')), std::string::npos);
  EXPECT_EQ(d->received.find(Cmd(WILL, 1), 6), std::string::npos);
  std::string message = board.Read("TXTFILES/PIRAX.ASC");
  EXPECT_NE(message.find("Re: Abcd\r\n"), std::string::npos) << message;
  // IAC IAC reached the door as one 0xFF key, stored as it is, and ate
  // nothing after it.
  EXPECT_NE(message.find("\r\nx\xffyz\r\n"), std::string::npos) << message;
}

}  // namespace
