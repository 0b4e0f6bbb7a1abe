// The drop files as each board writes them (DORINFO1.DEF, DOOR.SYS and
// DOOR32.SYS), byte for byte, read by the built door: the caller's name, the
// ANSI setting and the minutes left, seen the way the caller sees them in a
// goodbye file's ^F and ^K fields at log-off; DOOR32.SYS's descriptor as the
// caller's only link; files that are none of them ending with 4, the file
// and line in the log.
#include "tests/boards/board_run.h"

namespace {

using boards_test::BoardRun;
using testing_support::DoorProcess;

std::string Lines(const std::vector<std::string>& lines, const char* end) {
  std::string out;
  for (const std::string& l : lines) out += l + end;
  return out;
}

// ENiGMA's DOOR.SYS: 52 lines, CR LF, COM1: and 57600, 256 minutes.
std::string EnigmaDoorSys() {
  return Lines({"COM1:", "57600", "8", "1", "57600", "Y", "Y", "Y", "Y", "Jane Doe", "Anywhere", "123-456-7890",
                "123-456-7890", "NOPE", "30", "12", "03/07/92", "15360", "256", "GR", "25", "N", "1,2,3,4,5,6,7", "1",
                "01/01/99", "5", "Z", "0", "0", "0", "999999", "01/01/70", "X:\\MAIN\\", "X:\\GEN\\", "sysop",
                "jdoe", "00:05", "Y", "Y", "Y", "7", "256", "07/07/90", "09:05", "09:05", "9999", "0", "0", "0",
                "None", "0", "0"},
               "\r\n");
}

// Synchronet's DOOR.SYS for a native door: 52 lines, LF alone.
std::string SynchronetDoorSys(const std::string& graphics = "GR") {
  return Lines({"COM1:", "38400", "8", "1", "38400", "Y", "Y", "Y", "Y", "John Smith", "Toronto, ON", "416-555-0100",
                "416-555-0100", "SECRET", "50", "7", "03/06/92", "3600", "60", graphics, "24", "N", "", "0", "01/01/00",
                "3", "Z", "0", "0", "0", "10240", "01/01/70", "/sbbs/node1/", "/sbbs/data/", "Digital Man", "Johnny",
                "00:00", "Y", "N", "Y", "7", "0", "03/06/92", "09:05", "20:00", "999", "0", "0", "0", "", "0", "0"},
               "\n");
}

// The first lines only, as a board that writes the short form stops.
std::string FirstLines(const std::string& text, int n) {
  size_t at = 0;
  for (int i = 0; i < n; ++i) at = text.find('\n', at) + 1;
  return text.substr(0, at);
}

struct BoardDropFile {
  const char* board;
  std::string text;
  // What the goodbye file shows: the .ANS or .ASC, the name, ANSI, and the
  // minutes left (the drop file's, less the minute the door counts as it
  // starts).
  std::string shown;
  const char* name = nullptr;  // as -D names it; none: DORINFO1.DEF in the configured directory
  DoorProcess::Link link = DoorProcess::Link::Socket;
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
    // Synchronet's socket method: comm type 2 and the socket's descriptor,
    // its software on line 4, LF alone. No FOSSIL_COM1: the file names the link.
    {"Synchronet DOOR32.SYS, socket", "2\n3\n38400\nSynchronet BBS for Linux  Version 3.22a\n5\nJohn Smith\nJohnny\n50\n60\n1\n1\n",
     "ANS|John Smith|YES|59|", "DOOR32.SYS", DoorProcess::Link::SocketAlone},
    // ENiGMA in stdio mode: comm type 2 with handle -1, CR LF, the caller on the pty.
    {"ENiGMA DOOR32.SYS, stdio", "2\r\n-1\r\n57600\r\nEnigma Test Board\r\n1\r\nJim Bean\r\njbean\r\n30\r\n546\r\n1\r\n1\r\n",
     "ANS|Jim Bean|YES|545|", "door32.sys", DoorProcess::Link::Pty},
    {"ENiGMA DOOR.SYS, 52 lines", EnigmaDoorSys(), "ANS|Jane Doe|YES|255|", "DOOR.SYS", DoorProcess::Link::Pty},
    {"Synchronet DOOR.SYS, 52 lines", SynchronetDoorSys(),
     "ANS|John Smith|YES|59|", "DOOR.SYS", DoorProcess::Link::Socket},
    {"DOOR.SYS of 31 lines, no graphics", FirstLines(SynchronetDoorSys("NG"), 31),
     "ASC|John Smith|NO|59|", "DOOR.SYS", DoorProcess::Link::Socket},
    {"DOOR.SYS of 20 lines", FirstLines(EnigmaDoorSys(), 20),
     "ANS|Jane Doe|YES|255|", "DOOR.SYS", DoorProcess::Link::Socket},
    // A name that says nothing: the lines tell.
    {"DOOR32.SYS named drop.txt", "2\n3\n38400\nSynchronet BBS for Linux  Version 3.22a\n5\nJohn Smith\nJohnny\n50\n60\n1\n1\n",
     "ANS|John Smith|YES|59|", "drop.txt", DoorProcess::Link::SocketAlone},
    // The sysop's FOSSIL_COM1 wins over the handle the file names.
    {"FOSSIL_COM1 over the handle", "2\n57\n38400\nSynchronet BBS for Linux  Version 3.22a\n5\nJohn Smith\nJohnny\n50\n60\n1\n1\n",
     "ANS|John Smith|YES|59|", "DOOR32.SYS", DoorProcess::Link::Socket},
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
    std::filesystem::remove(board / "pira_ERR.LOG");
    board.Write(row.name ? row.name : "DORINFO1.DEF", row.text);
    std::vector<std::string> args = {"-C", "PIRAX01.CFG"};
    if (row.name) args.insert(args.end(), {"-D", row.name});
    auto d = Start(row.link, {}, {}, true, args);
    ASSERT_TRUE(Then(*d, "Press < Enter > to Continue :", "\r"));
    ASSERT_TRUE(Then(*d, "Make a Choice Now :", "3"));
    ASSERT_TRUE(Then(*d, row.shown));
    EXPECT_EQ(d->Wait(), 99);
    bool ansi = row.shown.substr(0, 3) == "ANS";
    EXPECT_EQ(d->received.find("\x1b[") != std::string::npos, ansi);
    // The log-off's entry alone, node 1 as the file says.
    EXPECT_EQ(Log().substr(Log().find("\r\nNode : ")), "\r\nNode : 01\r\n99\r\n");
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

// PIRAX_LINK_OPTIONS puts options on the descriptor DOOR32.SYS hands over:
// telnet for a board that passes the raw telnet socket.
TEST_F(DropFiles, LinkOptionsForTheHandedSocket) {
  board.Write("DOOR32.SYS", "2\n3\n38400\nBoard\n5\nJohn Smith\nJohnny\n50\n60\n1\n1\n");
  auto d = Start(DoorProcess::Link::SocketAlone, {{"PIRAX_LINK_OPTIONS", "telnet"}}, {}, true,
                 {"-C", "PIRAX01.CFG", "-D", "DOOR32.SYS"});
  ASSERT_TRUE(Then(*d, "Press < Enter > to Continue :"));
  EXPECT_EQ(d->received.rfind("\xff\xfb", 0), 0u) << "the telnet filter's offers come first";
  d->HangUp();
  EXPECT_EQ(d->Wait(), 1);
}

// Files of each kind that cannot be read: 4, nothing to the caller, and
// the entry names the file and the line.
TEST_F(DropFiles, UnreadableFilesEndWithFourAndNameFileAndLine) {
  std::string badNode = SynchronetDoorSys();
  badNode.replace(badNode.find("\n1\n38400\n"), 9, "\nfour\n38400\n");
  struct Bad {
    const char* name;
    std::string text;
    DoorProcess::Link link;
    std::string logged;
  };
  const Bad rows[] = {
      {"DOOR32.SYS", "2\n3\n38400\n", DoorProcess::Link::SocketAlone,
       "could not be read as DOOR32.SYS: it has 3 lines; DOOR32.SYS has 11"},
      {"DOOR32.SYS", "2\n57\n38400\nBoard\n5\nJohn Smith\nJohnny\n50\n60\n1\n1\n", DoorProcess::Link::SocketAlone,
       "could not be read as DOOR32.SYS: line 2 (the comm handle) descriptor 57 is not open"},
      {"DOOR32.SYS", "2\n3\n38400\nBoard\n5\nJohn Smith\nJohnny\n50\nlots\n1\n1\n", DoorProcess::Link::SocketAlone,
       "could not be read as DOOR32.SYS: line 9 (the minutes left) \"lots\" is no number"},
      {"DOOR.SYS", FirstLines(SynchronetDoorSys(), 12), DoorProcess::Link::Socket,
       "could not be read as DOOR.SYS: it has 12 lines; DOOR.SYS has at least 20"},
      {"DOOR.SYS", badNode, DoorProcess::Link::Socket,
       "could not be read as DOOR.SYS: line 4 (the node number) \"four\" is no number"},
      {"DOOR.SYS", std::string(20, '\n'), DoorProcess::Link::Socket,
       "could not be read as DOOR.SYS: line 1 \"\" names no port (COM0: to COM4:)"},
  };
  for (const Bad& r : rows) {
    SCOPED_TRACE(r.logged);
    std::filesystem::remove(board / "pira_ERR.LOG");
    board.Write(r.name, r.text);
    auto d = Start(r.link, {}, {}, true, {"-C", "PIRAX01.CFG", "-D", r.name});
    EXPECT_EQ(d->Wait(), 4);
    EXPECT_NE(Log().find("\r\nCannot Find Dorinfo1.def\r\nDrop file " + std::string(r.name) + " (" + board.path() +
                         "/" + r.name + ") " + r.logged + "\r\n"),
              std::string::npos)
        << Log();
    EXPECT_EQ(d->received, "");
  }
}

}  // namespace
