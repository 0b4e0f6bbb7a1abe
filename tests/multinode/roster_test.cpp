// The doors' own USERON.BBS where no board keeps one (no RA, no QUICK): the
// record a door writes at start, the lock that tells a live line from one a
// killed door left, the record cleared on the way out, and the warning that
// still comes when the roster cannot be kept. A second Roster in the test
// stands for another copy of the door.
#include <sys/stat.h>

#include <functional>

#include "door/runtime/online.h"
#include "tests/multinode/multinode_fixture.h"
#include "tests/support/board.h"
#include "tests/support/faulty_fs.h"

namespace multinode_test {
namespace {

class RosterTest : public MultiNodeTest {
 protected:
  void SetUp() override {
    MultiNodeTest::SetUp();
    env.clear();
    Restart();
  }
  // A fresh runtime with the caller's drop file read, multi-node configured.
  void Restart() {
    Start();
    rt->session.RemoteAccessMode = false;
    testing_support::DropFile drop;
    drop.first = "CY";
    drop.last = "DEE";
    drop.city = "OTTAWA";
    drop.baud = "38400 BAUD,N,8,1";
    testing_support::WriteBoard(board, drop);
  }
  std::string Record(int line) const {
    std::string all = board.Read("USERON.BBS");
    return all.size() >= static_cast<size_t>(line) * 104 ? all.substr((line - 1) * 104, 104) : "";
  }
  // Another door's record on line, held by other (or left by a dead door when other is null).
  void OtherDoor(door::Roster* other, int line, const std::string& name) {
    door::UseronRecord r;
    r.Name = name;
    r.City = "Elsewhere";
    r.BaudRate = 2400;
    r.Status = 3;
    uint8_t rec[104];
    door::EncodeUseronNew(r, line, rec);
    if (other) {
      ASSERT_EQ(other->Join(rt->platform().paths(), rt->platform().clock(), "USERON.BBS", line, rec), 0);
      return;
    }
    std::string bytes = board.Exists("USERON.BBS") ? board.Read("USERON.BBS") : "";
    if (bytes.size() < static_cast<size_t>(line) * 104) bytes.resize(line * 104, '\0');
    bytes.replace((line - 1) * 104, 104, reinterpret_cast<const char*>(rec), 104);
    board.Write("USERON.BBS", bytes);
  }
  bool ScreenShows(const std::string& text) const {
    for (int row = 1; row <= screen::kRows; ++row)
      if (p->textScreen().RowText(row).find(text) != std::string::npos) return true;
    return false;
  }
};

// The record at start: line of the node's configuration in the 104-byte
// layout, the caller's name, city and speed, status 3 (in a door); the
// node's message file named from that line; no warning. Cleared on the way
// out.
TEST_F(RosterTest, DoorWritesItsLinesRecordAndClearsIt) {
  rt->GetDorinfo("2", "");
  EXPECT_TRUE(rt->nodes().Active());
  EXPECT_TRUE(rt->nodes().OwnRoster());
  ASSERT_EQ(std::filesystem::file_size(board / "USERON.BBS"), 208u);
  EXPECT_EQ(Record(1), std::string(104, '\0'));
  std::string want(104, '\0');
  PutText(want, 0, "Cy Dee");
  want[72] = 2;                             // the line byte
  want[73] = '\x00';                        // 38400, little-endian
  want[74] = '\x96';
  PutText(want, 75, "OTTAWA");
  want[102] = 3;                            // in a door
  EXPECT_EQ(Record(2), want);
  EXPECT_EQ(rt->session.OnlineMessageFile, ".\\node2.ra");
  EXPECT_TRUE(rt->session.UseronNewLayout);
  EXPECT_EQ(rt->nodes().FindUserLine(), 2);
  EXPECT_EQ(rt->nodes().CallerOn(2).name, "Cy Dee");
  EXPECT_FALSE(ScreenShows("WARNING!"));
  rt->nodes().LeaveRoster();
  EXPECT_EQ(Record(2), std::string(104, '\0'));
  EXPECT_EQ(rt->nodes().CallerOn(2).name, "");
}

// The speed is the drop file's leading digits, a word at most; local mode
// is 0. A name longer than the field is cut to 35.
TEST_F(RosterTest, SpeedAndNameAsTheRecordHoldsThem) {
  struct Case { const char* baud; bool local; uint16_t speed; };
  const Case cases[] = {{"2400 BAUD,N,8,1", false, 2400}, {"115200 BAUD", false, 65535},
                        {"BAUD", false, 0}, {"38400 BAUD", true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.baud);
    rt.reset();
    std::filesystem::remove(board / "USERON.BBS");
    Restart();
    testing_support::DropFile drop;
    drop.baud = c.baud;
    drop.port = c.local ? "COM0" : "COM1";
    drop.first = std::string(30, 'A');
    drop.last = "LONGNAME";
    testing_support::WriteBoard(board, drop);
    rt->GetDorinfo("1", "");
    std::string rec = Record(1);
    ASSERT_EQ(rec.size(), 104u);
    EXPECT_EQ(static_cast<uint8_t>(rec[73]) | static_cast<uint8_t>(rec[74]) << 8, c.speed);
    EXPECT_EQ(rec.substr(0, 36), "\x23" "A" + std::string(29, 'a') + " Long");
  }
}

// A record nobody holds is a door that died: no listing, no lookup and no
// broadcast sees it. The same record held by a live door is seen.
TEST_F(RosterTest, RecordsNobodyHoldsAreFreeLines) {
  rt->GetDorinfo("1", "");
  door::Roster live;
  OtherDoor(&live, 2, "Ann Bee");
  OtherDoor(nullptr, 3, "Dead Door");
  EXPECT_EQ(rt->nodes().CallerOn(2).name, "Ann Bee");
  EXPECT_EQ(rt->nodes().CallerOn(3).name, "");
  ClearSent();
  rt->nodes().WhoIsOnline();
  EXPECT_NE(Sent().find("Ann Bee"), std::string::npos);
  EXPECT_NE(Sent().find("Cy Dee"), std::string::npos);  // our own line: held by our other descriptor
  EXPECT_EQ(Sent().find("Dead Door"), std::string::npos);

  // A broadcast reaches the live line only.
  Type("A\rhello all\r\rS");
  rt->nodes().SendOnlineMessage();
  EXPECT_TRUE(board.Exists("node2.ra"));
  EXPECT_FALSE(board.Exists("node3.ra"));
  EXPECT_FALSE(board.Exists("node1.ra"));

  live.Leave();
  EXPECT_EQ(rt->nodes().CallerOn(2).name, "");
}

// Two doors configured for one line: the second keeps no record (the
// first's stays whole) and goes on as a single node with the warning.
// So does a door on a file system without locks, and one whose node number
// names no line.
TEST_F(RosterTest, WarnsWhenTheRosterCannotBeKept) {
  struct Case { const char* what; const char* node; bool lineHeld; bool noLocks; };
  const Case cases[] = {
      {"line held by another door", "2", true, false},
      {"no locks", "2", false, true},
      {"node 0", "0", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rt.reset();
    std::filesystem::remove(board / "USERON.BBS");
    testing_support::FaultyFs faulty;
    if (c.noLocks) faulty.FailFrom(testing_support::FaultyFs::Op::Lock, 1, ENOLCK);
    fs = c.noLocks ? &faulty : nullptr;
    Restart();
    door::Roster other;
    if (c.lineHeld) OtherDoor(&other, 2, "Ann Bee");
    const std::string before = board.Exists("USERON.BBS") ? board.Read("USERON.BBS") : "";
    rt->GetDorinfo(c.node, "");
    EXPECT_TRUE(ScreenShows("\xFE WARNING!  Environment Variable RA is not set."));
    EXPECT_TRUE(ScreenShows("\xFE Multi-Node FUNCTIONs have been disabled!"));
    EXPECT_FALSE(rt->nodes().Active());
    // No record of this door's: the file as it was (created empty at most).
    EXPECT_EQ(board.Exists("USERON.BBS") ? board.Read("USERON.BBS") : "", before);
    rt.reset();
    p.reset();
    fs = nullptr;
  }
}

// The line not kept is told in the error log, once a run, with why: the
// line another live door holds, or a directory, a FIFO or a link in the
// file's place (the link's target keeps every byte).
TEST_F(RosterTest, LineNotKeptIsLoggedOnceWithWhy) {
  testing_support::TempDir elsewhere;
  elsewhere.Write("victim", std::string(104, 'v'));
  struct Case {
    const char* what;
    std::function<void()> plant;
    const char* why;
  };
  door::Roster other;
  const Case cases[] = {
      {"line held by another door", [&] { OtherDoor(&other, 2, "Ann Bee"); }, "held by another running door"},
      {"a directory", [&] { std::filesystem::create_directory(board / "USERON.BBS"); }, "no regular file"},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo((board / "USERON.BBS").c_str(), 0600), 0); }, "no regular file"},
      {"a link", [&] { std::filesystem::create_symlink(elsewhere / "victim", board / "USERON.BBS"); },
       "is a link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rt.reset();
    other.Leave();
    std::filesystem::remove_all(board / "USERON.BBS");
    Restart();
    std::vector<std::string> told;
    p->host().troubleLog = [&told](std::string_view t) { told.emplace_back(t); };
    c.plant();
    rt->GetDorinfo("2", "");
    (void)rt->SystemDir();  // asked again later in the run
    EXPECT_FALSE(rt->nodes().Active());
    int entries = 0;
    for (const std::string& t : told) {
      if (t.find("USERON.BBS line 2 not kept") == std::string::npos) continue;
      ++entries;
      EXPECT_NE(t.find("not listed"), std::string::npos) << t;
    }
    EXPECT_EQ(entries, 1);
    bool why = false;
    for (const std::string& t : told) why = why || t.find(c.why) != std::string::npos;
    EXPECT_TRUE(why) << (told.empty() ? "nothing told" : told.back());
    EXPECT_EQ(elsewhere.Read("victim"), std::string(104, 'v'));
  }
  other.Leave();
}

// Whatever the highest line, the file never reads as the 67-byte layout:
// 67 records would be a multiple of 67, so a free line follows.
TEST_F(RosterTest, FileStaysInItsOwnLayout) {
  rt->GetDorinfo("67", "");
  EXPECT_EQ(std::filesystem::file_size(board / "USERON.BBS"), 68u * 104u);
  EXPECT_EQ(rt->nodes().CallerOn(67).name, "Cy Dee");
  EXPECT_EQ(rt->session.OnlineMessageFile, ".\\node67.ra");
}

// Nodes past 99 keep lines of their own, never another node's (node 100 is
// line 100, not line 10); past 255, which a record's line byte cannot hold,
// the door runs single-node without the warning meant for a missing RA.
TEST_F(RosterTest, NodesPast99KeepTheirOwnLines) {
  door::Roster ten;
  OtherDoor(&ten, 10, "Ann Bee");
  rt->GetDorinfo("100", "");
  EXPECT_TRUE(rt->nodes().Active());
  EXPECT_EQ(rt->nodes().FindUserLine(), 100);
  EXPECT_EQ(static_cast<uint8_t>(Record(100)[72]), 100);
  EXPECT_EQ(rt->nodes().CallerOn(10).name, "Ann Bee");
  EXPECT_EQ(rt->nodes().CallerOn(100).name, "Cy Dee");
  EXPECT_EQ(rt->session.OnlineMessageFile, ".\\node100.ra");
  rt.reset();
  Restart();
  rt->GetDorinfo("255", "");
  EXPECT_EQ(rt->nodes().FindUserLine(), 255);
  rt.reset();
  Restart();
  const std::string before = board.Read("USERON.BBS");
  rt->GetDorinfo("256", "");
  EXPECT_TRUE(rt->nodes().NodeRefused());
  EXPECT_FALSE(rt->session.MultiNode);
  EXPECT_FALSE(ScreenShows("WARNING!"));
  EXPECT_EQ(board.Read("USERON.BBS"), before);
}

// With RA or QUICK set the board keeps USERON.BBS: the door never writes one.
TEST_F(RosterTest, BoardsUseronIsNeverWritten) {
  for (const char* var : {"RA", "QUICK"}) {
    SCOPED_TRACE(var);
    rt.reset();
    env = {{var, "C:\\RA"}};
    Restart();
    WriteUseron(true, {{"Ann Bee"}, {"Cy Dee"}});
    const std::string before = board.Read("RA/USERON.BBS");
    rt->GetDorinfo("2", "");
    EXPECT_FALSE(rt->nodes().OwnRoster());
    EXPECT_FALSE(board.Exists("USERON.BBS"));
    EXPECT_EQ(rt->nodes().FindUserLine(), 2);
    EXPECT_EQ(board.Read("RA/USERON.BBS"), before);
    EXPECT_FALSE(board.Exists("USERON.BBS"));
  }
}

}  // namespace
}  // namespace multinode_test
