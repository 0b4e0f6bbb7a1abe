// DOOR.SYS and DOOR32.SYS as today's boards write them, byte for byte, read
// by the built door: the caller's name, ANSI and minutes seen in a goodbye
// file at log-off; DOOR32.SYS's descriptor as the caller's only link; and
// files that are none of them ending with 4, the file and line in the log.
#include <sys/socket.h>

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

struct BoardFile {
  const char* board;
  const char* name;  // as -D names it
  std::string text;
  DoorProcess::Link link;
  std::map<std::string, std::string> env;
  std::string shown;  // what the goodbye file shows: form, name, ANSI, minutes less the one counted at start
};

const BoardFile kFiles[] = {
    // Synchronet's socket method: comm type 2 and the socket's descriptor,
    // its software on line 4, LF alone. No FOSSIL_COM1: the file names the link.
    {"Synchronet DOOR32.SYS, socket", "DOOR32.SYS",
     "2\n3\n38400\nSynchronet BBS for Linux  Version 3.22a\n5\nJohn Smith\nJohnny\n50\n60\n1\n1\n",
     DoorProcess::Link::SocketAlone, {}, "ANS|John Smith|YES|59|"},
    // ENiGMA in stdio mode: comm type 2 with handle -1, CR LF, the caller on the pty.
    {"ENiGMA DOOR32.SYS, stdio", "door32.sys",
     "2\r\n-1\r\n57600\r\nEnigma Test Board\r\n1\r\nJim Bean\r\njbean\r\n30\r\n546\r\n1\r\n1\r\n",
     DoorProcess::Link::Pty, {}, "ANS|Jim Bean|YES|545|"},
    {"ENiGMA DOOR.SYS, 52 lines", "DOOR.SYS", EnigmaDoorSys(), DoorProcess::Link::Pty, {}, "ANS|Jane Doe|YES|255|"},
    {"Synchronet DOOR.SYS, 52 lines", "DOOR.SYS", SynchronetDoorSys(), DoorProcess::Link::Socket, {},
     "ANS|John Smith|YES|59|"},
    {"DOOR.SYS of 31 lines, no graphics", "DOOR.SYS", FirstLines(SynchronetDoorSys("NG"), 31),
     DoorProcess::Link::Socket, {}, "ASC|John Smith|NO|59|"},
    {"DOOR.SYS of 20 lines", "DOOR.SYS", FirstLines(EnigmaDoorSys(), 20), DoorProcess::Link::Socket, {},
     "ANS|Jane Doe|YES|255|"},
    // A name that says nothing: the lines tell.
    {"DOOR32.SYS named drop.txt", "drop.txt",
     "2\n3\n38400\nSynchronet BBS for Linux  Version 3.22a\n5\nJohn Smith\nJohnny\n50\n60\n1\n1\n",
     DoorProcess::Link::SocketAlone, {}, "ANS|John Smith|YES|59|"},
    // The sysop's FOSSIL_COM1 wins over the handle the file names.
    {"FOSSIL_COM1 over the handle", "DOOR32.SYS",
     "2\n57\n38400\nSynchronet BBS for Linux  Version 3.22a\n5\nJohn Smith\nJohnny\n50\n60\n1\n1\n",
     DoorProcess::Link::Socket, {}, "ANS|John Smith|YES|59|"},
};

class DoorSysFiles : public BoardRun {
 protected:
  void SetUp() override {
    SKIP_UNLESS_FAKETIME_WORKS();
    BoardRun::SetUp();
    board.Write("TXTFILES/GOODBYE.ANS", "ANS|\x06" "A|\x06" "X|\x0b" "O|\r\n");
    board.Write("TXTFILES/GOODBYE.ASC", "ASC|\x06" "A|\x06" "X|\x0b" "O|\r\n");
  }
};

TEST_F(DoorSysFiles, EachBoardsFormStartsTheDoorForItsCaller) {
  for (const BoardFile& row : kFiles) {
    SCOPED_TRACE(row.board);
    std::filesystem::remove(board / "pira_ERR.LOG");
    board.Write(row.name, row.text);
    auto d = Start(row.link, row.env, {}, true, {"-C", "PIRAX01.CFG", "-D", row.name});
    ASSERT_TRUE(Then(*d, "Press < Enter > to Continue :", "\r"));
    ASSERT_TRUE(Then(*d, "Make a Choice Now :", "3"));
    ASSERT_TRUE(Then(*d, row.shown));
    EXPECT_EQ(d->Wait(), 99);
    // The log-off's entry alone, node 1 as the file says.
    EXPECT_EQ(Log().substr(Log().find("\r\nNode : ")), "\r\nNode : 01\r\n99\r\n");
  }
}

// PIRAX_LINK_OPTIONS puts options on the descriptor DOOR32.SYS hands over:
// telnet for a board that passes the raw telnet socket.
TEST_F(DoorSysFiles, LinkOptionsForTheHandedSocket) {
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
TEST_F(DoorSysFiles, UnreadableFilesEndWithFourAndNameFileAndLine) {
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
