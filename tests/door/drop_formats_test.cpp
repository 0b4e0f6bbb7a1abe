// The three drop-file forms: which one a file is, what each gives the
// Session record, what makes one unreadable (the line named); and the
// node's own number on the status line and in the error log.
#include "door/runtime/drop_formats.h"

#include <gtest/gtest.h>

#include "tests/door/door_run.h"

namespace door {
namespace {

std::string Join(std::initializer_list<std::string> lines, const char* end) {
  std::string out;
  for (const std::string& l : lines) out += l + end;
  return out;
}

// DOOR.SYS of 52 lines with the fields the door reads set.
std::string DoorSys52(const char* end, const std::string& port = "COM1:", const std::string& name = "Jane Doe",
                      const std::string& graphics = "GR") {
  std::vector<std::string> l(53, "0");
  l[1] = port, l[2] = "57600", l[3] = "8", l[4] = "3", l[5] = "57600";
  l[10] = name, l[11] = "Springfield", l[15] = "30", l[19] = "256", l[20] = graphics;
  l[35] = "Mary Sysop", l[36] = "jdoe";
  std::string out;
  for (size_t i = 1; i < l.size(); ++i) out += l[i] + end;
  return out;
}

DropFault Fault(std::string_view name, const std::string& bytes, DropFacts* facts = nullptr) {
  DropFault fault;
  std::vector<std::string> lines = DropLines(bytes, fault);
  DropFacts f;
  if (fault.why.empty()) ReadDropFacts(DropKindOf(name, lines), lines, f, fault);
  if (facts) *facts = f;
  return fault;
}

TEST(DropFormats, KindByNameThenByContent) {
  const std::string door32 = Join({"2", "5", "38400", "Board", "1", "A B", "ab", "10", "60", "1", "3"}, "\n");
  struct Row {
    const char* name;
    std::string text;
    DropKind kind;
  };
  const Row rows[] = {
      {"C:\\BBS\\door32.sys", "anything", DropKind::kDoor32},
      {"/bbs/node1/DOOR.SYS", "anything", DropKind::kDoorSys},
      {"DORINFO1.DEF", door32, DropKind::kDorinfo},  // the name decides
      {"dorinfoa.def", "x", DropKind::kDorinfo},
      {"drop.txt", door32, DropKind::kDoor32},
      {"drop.txt", DoorSys52("\r\n"), DropKind::kDoorSys},
      {"drop.txt", "COM1:X\r\n", DropKind::kDorinfo},
      {"drop.txt", "THE BOARD\r\nA\r\nB\r\nCOM1\r\n", DropKind::kDorinfo},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.name) + " / " + r.text.substr(0, 12));
    DropFault fault;
    EXPECT_EQ(DropKindOf(r.name, DropLines(r.text, fault)), r.kind);
  }
}

TEST(DropFormats, WhatEachFormGives) {
  DropFacts f;
  // Synchronet's DOOR32.SYS: LF, its software on line 4, real name and alias.
  ASSERT_EQ(Fault("DOOR32.SYS",
                  Join({"2", "7", "38400", "Synchronet BBS for Linux  Version 3.22a", "12", "John Smith", "JSmith",
                        "50", "60", "1", "12"},
                       "\n"),
                  &f)
                .why,
            "");
  EXPECT_EQ(f.commType, 2);
  EXPECT_EQ(f.handle, 7);
  EXPECT_EQ(f.userFirst + "|" + f.userLast + "|" + f.baud + "|" + f.sysopFirst, "John|Smith|38400|Sysop");
  EXPECT_FALSE(f.hasBbsName);
  EXPECT_EQ(f.boardSoftware, "Synchronet BBS for Linux  Version 3.22a");
  EXPECT_EQ(f.security, 50);
  EXPECT_EQ(f.timeLeft, 60);
  EXPECT_TRUE(f.ansi);
  EXPECT_EQ(f.node, 12);
  EXPECT_EQ(f.port, 1);
  EXPECT_EQ(f.city, "");
  // Without a real name the alias is the caller; emulation 0 is plain text.
  ASSERT_EQ(Fault("DOOR32.SYS", Join({"0", "-1", "0", "B", "1", "", "nite", "10", "99999", "0", "1"}, "\r\n"), &f).why,
            "");
  EXPECT_EQ(f.userFirst, "nite");
  EXPECT_EQ(f.port, 0);
  EXPECT_FALSE(f.ansi);
  EXPECT_EQ(f.timeLeft, INT16_MAX);
  // DOOR.SYS: port, city, graphics, the sysop of line 35.
  ASSERT_EQ(Fault("DOOR.SYS", DoorSys52("\r\n"), &f).why, "");
  EXPECT_EQ(f.port, 1);
  EXPECT_EQ(f.userFirst + "|" + f.userLast + "|" + f.city, "Jane|Doe|Springfield");
  EXPECT_EQ(f.sysopFirst + "|" + f.sysopLast, "Mary|Sysop");
  EXPECT_EQ(f.node, 3);
  EXPECT_EQ(f.timeLeft, 256);
  ASSERT_EQ(Fault("DOOR.SYS", DoorSys52("\n", "COM0:", "", "NG"), &f).why, "");
  EXPECT_EQ(f.port, 0);
  EXPECT_EQ(f.userFirst, "jdoe");  // no full name: the alias
  EXPECT_FALSE(f.ansi);
  // A board's short form: the first 20 lines, no sysop line.
  std::string shortForm = DoorSys52("\r\n");
  for (int i = 0; i < 20; ++i) shortForm.erase(0, shortForm.find('\n') + 1);
  std::string first20 = DoorSys52("\r\n").substr(0, DoorSys52("\r\n").size() - shortForm.size());
  ASSERT_EQ(Fault("DOOR.SYS", first20, &f).why, "");
  EXPECT_EQ(f.sysopFirst, "Sysop");
}

TEST(DropFormats, UnreadableFilesNameTheLine) {
  const std::string d32 = Join({"2", "7", "38400", "B", "1", "A B", "ab", "10", "60", "1", "3"}, "\n");
  auto with = [](std::string text, int line, const std::string& value) {
    std::vector<std::string> l;
    size_t at = 0;
    while (at < text.size()) {
      size_t nl = text.find('\n', at);
      l.push_back(text.substr(at, nl - at));
      at = nl + 1;
    }
    l[static_cast<size_t>(line - 1)] = value;
    std::string out;
    for (auto& s : l) out += s + "\n";
    return out;
  };
  struct Row {
    const char* name;
    std::string text;
    int line;
    const char* why;
  };
  const Row rows[] = {
      {"DOOR32.SYS", "2\n7\n38400\n", 0, "it has 3 lines; DOOR32.SYS has 11"},
      {"DOOR32.SYS", with(d32, 1, "3"), 1, "line 1 (the comm type) is 3, not 0, 1 or 2"},
      {"DOOR32.SYS", with(d32, 2, "socket"), 2, "line 2 (the comm handle) \"socket\" is no number"},
      {"DOOR32.SYS", with(d32, 9, "lots"), 9, "line 9 (the minutes left) \"lots\" is no number"},
      {"DOOR32.SYS", with(with(d32, 6, ""), 7, ""), 6, "line 6 (the caller's name) and line 7 (the alias) are empty"},
      {"DOOR32.SYS", with(d32, 11, "one"), 11, "line 11 (the node number) \"one\" is no number"},
      {"DOOR.SYS", DoorSys52("\n").substr(0, 40), 0, "DOOR.SYS has at least 20"},
      {"DOOR.SYS", with(DoorSys52("\n"), 1, "LOCAL"), 1, "line 1 \"LOCAL\" names no port (COM0: to COM4:)"},
      {"DOOR.SYS", with(DoorSys52("\n"), 15, "high"), 15, "line 15 (the security level) \"high\" is no number"},
      {"DOOR.SYS", with(DoorSys52("\n"), 20, "XX"), 20, "line 20 (graphics) \"XX\" is none of GR, NG, 7E"},
      {"DOOR.SYS", with(DoorSys52("\n"), 4, ""), 4, "line 4 (the node number) \"\" is no number"},
      {"DORINFO1.DEF", "BOARD\r\n", 7, "line 7 (the caller's first name) is empty"},
      {"DORINFO1.DEF", "", 0, "it is empty"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.name) + " line " + std::to_string(r.line));
    DropFault f = Fault(r.name, r.text);
    EXPECT_EQ(f.line, r.line);
    EXPECT_NE(f.why.find(r.why), std::string::npos) << f.why;
  }
}

// The node's own number: the configuration's, or the drop file's node line
// (which wins), on the status line and in every log entry.
class NodeNumber : public DoorRun {
 protected:
  std::string StatusRow() const { return p->textScreen().RowText(24); }
  std::string Log() const { return board.Exists("pira_ERR.LOG") ? board.Read("pira_ERR.LOG") : ""; }
};

TEST_F(NodeNumber, ShownOnTheStatusLineAndLoggedAsTheNodesOwn) {
  board.Write("PIRAX.NO", "John Smith\r\n");
  struct Row {
    int configNode;
    const char* dropNode;  // DOOR32.SYS line 11, or none (DORINFO)
    const char* line;
  };
  const Row rows[] = {{1, nullptr, "01"}, {2, nullptr, "02"}, {12, nullptr, "12"}, {1, "12", "12"}, {2, "2", "02"},
                      {1, "123", "123"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string("node ") + std::to_string(r.configNode) + " / " + (r.dropNode ? r.dropNode : "-"));
    cfg.Node = static_cast<int16_t>(r.configNode);
    testing_support::WriteBoard(board, drop, cfg);
    std::vector<std::string> args;
    if (r.dropNode) {
      board.Write("DOOR32.SYS",
                  Join({"2", "-1", "38400", "Board", "1", "John Smith", "js", "10", "60", "1", r.dropNode}, "\r\n"));
      args = {"-D", "DOOR32.SYS"};
    }
    std::filesystem::remove(board / "pira_ERR.LOG");
    script = {{0, "\r"}};
    EXPECT_EQ(Run(args), 10);  // turned away by PIRAX.NO
    EXPECT_NE(Log().find(std::string("\r\nNode : ") + r.line + "\r\n"), std::string::npos) << Log();
    // The status line of the same start, drawn by the runtime.
    p = testing_support::FakePlatform::Make(board.path(), env);
    Runtime rt(*p);
    rt.SetNode(r.configNode);
    if (r.dropNode) rt.GetDropFile(rt.session.NodeText, "DOOR32.SYS");
    else rt.GetDorinfo(rt.session.NodeText, "C:\\");
    rt.statusDisplay().SetOn(true);
    rt.statusDisplay().Redraw();
    EXPECT_NE(StatusRow().find(std::string("[Line ") + r.line + "]"), std::string::npos) << StatusRow();
  }
}

TEST_F(NodeNumber, EarlyEndsNameWhatToLookAt) {
  cfg.Node = 2;
  cfg.OutputPath = "C:\\RA\\TXTFILES";
  testing_support::WriteBoard(board, drop, cfg);
  EXPECT_EQ(Run(), 6);
  EXPECT_NE(Log().find("\r\nNode : 02\r\nDirectory Change/Read Error\r\nDirectory C:\\RA\\TXTFILES (C: is " +
                       board.path() + ") could not be entered\r\n"),
            std::string::npos)
      << Log();
  std::filesystem::remove(board / "pira_ERR.LOG");
  EXPECT_EQ(Run({"-C", "PIRAX09.CFG"}), 11);
  EXPECT_NE(Log().find("\r\n11\r\nNode configuration PIRAX09.CFG (" + board.path() + "/PIRAX09.CFG) was not found\r\n"),
            std::string::npos)
      << Log();
}

// A node past the roster's last line: told in the log and to the caller,
// and the menu has no multi-node choices.
TEST_F(NodeNumber, PastTheLastLineIsRefusedMultiNodeWorkAndSaysSo) {
  cfg.Node = 300;
  cfg.MultiNodeSystem = 1;
  testing_support::WriteBoard(board, drop, cfg);
  script = {{0, "\rQ"}};
  EXPECT_EQ(Run(), 0);
  EXPECT_NE(Log().find("\r\nNode 300 is past line 255, the last the door's USERON.BBS holds: "
                       "who is online and on-line messages are off on this node\r\nNode : 300\r\n"),
            std::string::npos)
      << Log();
  EXPECT_NE(Sent().find("Who is online and on-line messages are not available on node 300."), std::string::npos);
  EXPECT_EQ(Sent().find("Who is Online."), std::string::npos);
}

// DOOR32.SYS hands the link over: the descriptor with the sysop's options;
// -1 is the caller on standard input/output; one the driver cannot use ends
// with 4 before anything changes.
TEST_F(NodeNumber, Door32HandsTheLinkToTheDriver) {
  struct Row {
    const char* type;
    const char* handle;
    const char* options;
    const char* handed;
    bool local;
  };
  const Row rows[] = {{"2", "7", "", "fd:7", false},
                      {"2", "-1", "", "stdio", false},
                      {"2", "9", "telnet,utf8in", "fd:9,telnet,utf8in", false},
                      {"1", "0", "", "stdio", false},
                      {"0", "-1", "", "", true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.type) + " " + r.handle);
    board.Write("DOOR32.SYS", Join({r.type, r.handle, "38400", "B", "1", "John Smith", "js", "10", "60", "1", "1"}, "\n"));
    if (*r.options) env["PIRAX_LINK_OPTIONS"] = r.options;
    else env.erase("PIRAX_LINK_OPTIONS");
    p = testing_support::FakePlatform::Make(board.path(), env);
    Runtime rt(*p);
    rt.GetDropFile("1", "DOOR32.SYS");
    EXPECT_EQ(p->caller().handed, r.handed);
    EXPECT_EQ(rt.session.LocalMode, r.local);
    EXPECT_EQ(rt.session.ComPort, 0);
  }
  // Comm type 0 (Synchronet's standard I/O method writes it) with the
  // sysop's FOSSIL_COM1 set: the caller is on COM1 all the same.
  p = testing_support::FakePlatform::Make(board.path(), env);
  p->caller().named = true;
  {
    Runtime rt(*p);
    rt.GetDropFile("1", "DOOR32.SYS");
    EXPECT_FALSE(rt.session.LocalMode);
  }
  // The driver refuses it (a descriptor that is not open): 4, the file and line named.
  p = testing_support::FakePlatform::Make(board.path(), env);
  p->caller().handRefusal = "descriptor 57 is not open";
  board.Write("DOOR32.SYS", Join({"2", "57", "38400", "B", "1", "John Smith", "js", "10", "60", "1", "1"}, "\n"));
  EXPECT_EQ(RunDoor(*p, {"-D", "DOOR32.SYS"}), 4);
  EXPECT_NE(Log().find("Drop file DOOR32.SYS (" + board.path() +
                       "/DOOR32.SYS) could not be read as DOOR32.SYS: line 2 (the comm handle) descriptor 57 is "
                       "not open\r\n"),
            std::string::npos)
      << Log();
  EXPECT_EQ(Sent(), "");
}

}  // namespace
}  // namespace door
