// DORINFO1.DEF as each board writes it, read by the built door: the caller's
// name, the ANSI setting and the minutes left, seen the way the caller sees
// them in a goodbye file's ^F and ^K fields at log-off.
#include "tests/boards/board_run.h"

namespace {

using boards_test::BoardRun;

struct BoardDropFile {
  const char* board;
  std::string text;
  // What the goodbye file shows: the .ANS or .ASC, the name, ANSI, and the
  // minutes left (the drop file's, less the minute the door counts as it
  // starts).
  std::string shown;
};

const BoardDropFile kDropFiles[] = {
    // ENiGMA: 13 lines, COM1, a bare 57600, the user name's first word on
    // both name lines, 2 for ANSI, 546 minutes, -1 on line 13.
    {"ENiGMA", "Enigma Test Board\r\nsysop\r\nsysop\r\nCOM1\r\n57600\r\n0\r\njbean\r\njbean\r\nSpringfield\r\n2\r\n30\r\n546\r\n-1\r\n",
     "ANS|Jbean|YES|545|"},
    // The same with line 13 missing.
    {"ENiGMA without line 13", "Enigma Test Board\r\nsysop\r\nsysop\r\nCOM1\r\n57600\r\n0\r\nnight\r\nnight\r\nAnywhere\r\n2\r\n30\r\n546\r\n",
     "ANS|Night|YES|545|"},
    // Synchronet: 12 upper-case lines, CR LF.
    {"Synchronet, CR LF", "VERT TEST\r\nDIGITAL\r\nMAN\r\nCOM1\r\n38400 BAUD,N,8,1\r\n0\r\nJOHN\r\nSMITH\r\nTORONTO, ON\r\n1\r\n50\r\n60\r\n",
     "ANS|John Smith|YES|59|"},
    // Synchronet with LF alone, a caller without ANSI.
    {"Synchronet, LF, no ANSI", "VERT TEST\nDIGITAL\n\nCOM1\n38400 BAUD,N,8,1\n0\nANNA\nLEE\nOSLO\n0\n20\n30\n",
     "ASC|Anna Lee|NO|29|"},
    // Mystic on Linux: LF line ends, names as the user typed them.
    {"Mystic", "Mystic Test BBS\nSysop\nPerson\nCOM1\n38400 BAUD,N,8,1\n0\nJane\nDoe\nLondon\n1\n20\n90\n",
     "ANS|Jane Doe|YES|89|"},
    // LF ends and upper-case names with a hyphen and an apostrophe.
    {"LF ends, upper-case names", "BOARD\nSYSOP\nNAME\nCOM1\n9600 BAUD,N,8,1\n0\nMARY-JO\nO'NEIL\nDUBLIN\n1\n10\n45\n",
     "ANS|Mary-Jo O'neil|YES|44|"},
};

class DropFiles : public BoardRun {
 protected:
  void SetUp() override {
    SKIP_UNLESS_FAKETIME_WORKS();
    BoardRun::SetUp();
    board.Write("TXTFILES/GOODBYE.ANS", "ANS|\x06" "A|\x06" "X|\x0b" "O|\r\n");
    board.Write("TXTFILES/GOODBYE.ASC", "ASC|\x06" "A|\x06" "X|\x0b" "O|\r\n");
  }
};

TEST_F(DropFiles, EachBoardsFormStartsTheDoorForItsCaller) {
  for (const BoardDropFile& row : kDropFiles) {
    SCOPED_TRACE(row.board);
    board.Write("DORINFO1.DEF", row.text);
    auto d = Start();
    ASSERT_TRUE(Then(*d, "Press < Enter > to Continue :", "\r"));
    ASSERT_TRUE(Then(*d, "Make a Choice Now :", "3"));
    ASSERT_TRUE(Then(*d, row.shown));
    EXPECT_EQ(d->Wait(), 99);
    bool ansi = row.shown.substr(0, 3) == "ANS";
    EXPECT_EQ(d->received.find("\x1b[") != std::string::npos, ansi);
  }
}

// The name the status line and PIRAX.NO go by: ENiGMA's repeated first
// word is the name once.
TEST_F(DropFiles, AccessListMatchesTheNameOnce) {
  board.Write("DORINFO1.DEF", kDropFiles[0].text);
  board.Write("PIRAX.NO", "jbean\r\n");
  auto d = Start();
  ASSERT_TRUE(Then(*d, "Jbean Your Name Was found "));
  ASSERT_TRUE(Then(*d, "Press < Enter > to Continue :", "\r"));
  EXPECT_EQ(d->Wait(), 10);
}

}  // namespace
