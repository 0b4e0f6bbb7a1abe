// A caller whose terminal speaks UTF-8 (FOSSIL_COM1=fd:3,utf8, alone or with
// telnet): the door's CP437 pictures arrive as UTF-8 and nothing else does;
// typed UTF-8 arrives as CP437 keys.
#include "platform/charset/utf8.h"
#include "tests/boards/board_run.h"

using namespace std::string_literals;

namespace {

using boards_test::BoardRun;
using testing_support::DoorProcess;

// True when bytes are UTF-8 through and through.
bool AllUtf8(const std::string& bytes) {
  charset::Utf8Decoder dec;
  std::u32string points;
  dec.Decode(bytes, points);
  for (char32_t cp : points)
    if (cp == charset::kReplacement) return false;
  return !dec.Pending();
}

const std::string kFullBlock = "\xe2\x96\x88", kUpperHalf = "\xe2\x96\x80", kLowerHalf = "\xe2\x96\x84";

class Utf8Caller : public BoardRun {
 protected:
  void SetUp() override {
    SKIP_UNLESS_FAKETIME_WORKS();
    cfg.AllowAlias = 1;
    cfg.WriteAscii = 1;
    BoardRun::SetUp();
  }
  // Posts one line typed as UTF-8 and gives the saved .ASC.
  std::string Post(DoorProcess& d, const std::string& typed, const std::string& enter = "\r") {
    if (!Then(d, "Make a Choice Now :", "2") || !Then(d, "Post with an Alias in Pirax (Y/N) ?", "N") ||
        !Then(d, "Re: ", enter) || !Then(d, "01:", typed + enter) || !Then(d, "02:", enter) ||
        !Then(d, "Do You want to SAVE this Message (Y/N) : ", "Y") || !Then(d, "Make a Choice Now :", "Q"))
      return "";
    EXPECT_EQ(d.Wait(), 0);
    return board.Read("TXTFILES/PIRAX.ASC");
  }
};

// The menu heading's letters are full and half blocks (DBh, DFh, DCh).
TEST_F(Utf8Caller, MenuBlocksArriveAsUtf8) {
  auto d = Start(DoorProcess::Link::Socket, {{"FOSSIL_COM1", "fd:3,utf8"}});
  ASSERT_TRUE(Then(*d, "Press < Enter > to Continue :", "\r"));
  ASSERT_TRUE(Then(*d, "Make a Choice Now :", "Q"));
  EXPECT_EQ(d->Wait(), 0);
  const std::string menu = kFullBlock + kUpperHalf + kUpperHalf + kFullBlock;  // the menu's first letter
  EXPECT_NE(d->received.find(menu), std::string::npos);
  EXPECT_NE(d->received.find(kLowerHalf), std::string::npos);
  EXPECT_TRUE(AllUtf8(d->received));
  EXPECT_NE(d->received.find("\x1b["), std::string::npos);  // colour sequences pass as they are
}

// Typed letters arrive as their CP437 bytes and are stored so: é as 82h,
// ß typed as Greek beta as E1h; the euro sign has no CP437 form and
// arrives as '?'.
TEST_F(Utf8Caller, TypedUtf8ArrivesAsCp437) {
  auto d = Start(DoorProcess::Link::Socket, {{"FOSSIL_COM1", "fd:3,utf8"}});
  ASSERT_TRUE(Then(*d, "Press < Enter > to Continue :", "\r"));
  std::string message = Post(*d, "caf\xc3\xa9 \xce\xb2 \xe2\x82\xac 10");
  EXPECT_NE(message.find("\r\ncaf\x82 \xe1 ? 10\r\n"), std::string::npos) << message;
}

// One utf8in setting for a board that converts the door's output itself:
// a UTF-8 caller's "Grüße, señor" and a CP437 caller's are stored alike.
TEST_F(Utf8Caller, OneUtf8InSettingServesBothKindsOfCaller) {
  const std::string stored = "\x47\x72\x81\xe1\x65\x2c\x20\x73\x65\xa4\x6f\x72";
  for (const std::string& typed : {std::string("Gr\xc3\xbc\xc3\x9f" "e, se\xc3\xb1or"), stored}) {
    SCOPED_TRACE(typed);
    auto d = Start(DoorProcess::Link::Socket, {{"FOSSIL_COM1", "fd:3,utf8in"}});
    ASSERT_TRUE(Then(*d, "Press < Enter > to Continue :", "\r"));
    std::string message = Post(*d, typed);
    EXPECT_NE(message.find("\r\n" + stored + "\r\n"), std::string::npos) << message;
  }
}

TEST_F(Utf8Caller, TogetherWithTelnet) {
  auto d = Start(DoorProcess::Link::Socket, {{"FOSSIL_COM1", "fd:3,telnet,utf8"}});
  ASSERT_TRUE(d->WaitFor("Continue :"));
  EXPECT_EQ(d->received.substr(0, 6), "\xff\xfb\x01\xff\xfb\x03");
  EXPECT_TRUE(AllUtf8(d->received.substr(6)));
  // A euro sign split by a window-size report still decodes; the client
  // never sends IAC IAC in UTF-8, and if it does the 0xFF is no UTF-8.
  d->Type("\r\0"s);
  std::string message =
      Post(*d, "\xe2\x82" "\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0" "\xac" "=\xff\xff"s, "\r\0"s);
  EXPECT_NE(message.find("\r\n?=?\r\n"), std::string::npos) << message;
}

}  // namespace
