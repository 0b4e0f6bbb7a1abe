// On-line messages: the lines' file names, sending to one line and to all,
// fetching this node's messages, and the mailbox staying whole while other
// nodes append to it during a fetch.
#include <fcntl.h>

#include <functional>

#include "door/runtime/online.h"
#include "tests/multinode/multinode_fixture.h"
#include "tests/support/board.h"

namespace multinode_test {
namespace {

// The real host file calls, with hooks a test uses to act as another node
// at an exact moment of the door's work.
class HookFs final : public dos::HostFs {
 public:
  std::function<void(const std::string& path, int flags)> afterOpen;
  std::function<void(const std::string& path)> beforeRead;

  int Open(const std::string& path, int flags, mode_t mode) override {
    int fd = real_.Open(path, flags, mode);
    if (fd >= 0) paths_[fd] = path;
    if (fd >= 0 && afterOpen) afterOpen(path, flags);
    return fd;
  }
  ssize_t Read(int fd, void* buf, size_t n) override {
    if (beforeRead) beforeRead(paths_[fd]);
    return real_.Read(fd, buf, n);
  }
  ssize_t Write(int fd, const void* buf, size_t n) override { return real_.Write(fd, buf, n); }
  off_t Seek(int fd, off_t offset, int whence) override { return real_.Seek(fd, offset, whence); }
  int Close(int fd) override {
    paths_.erase(fd);
    return real_.Close(fd);
  }
  int Fsync(int fd) override { return real_.Fsync(fd); }
  int Stat(const std::string& path, struct stat* st) override { return real_.Stat(path, st); }
  int Fstat(int fd, struct stat* st) override { return real_.Fstat(fd, st); }
  int Rename(const std::string& from, const std::string& to) override { return real_.Rename(from, to); }
  int Unlink(const std::string& path) override { return real_.Unlink(path); }
  int Access(const std::string& path, int mode) override { return real_.Access(path, mode); }
  int ListDir(const std::string& path, std::vector<std::string>& names) override { return real_.ListDir(path, names); }
  int Fchmod(int fd, mode_t mode) override { return real_.Fchmod(fd, mode); }

 private:
  dos::HostFs& real_ = dos::RealHostFs();
  std::map<int, std::string> paths_;
};

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// What one message from John Smith holds, sent at the fake clock's 09:05:03.
std::string OneLineMessage(const std::vector<std::string>& lines, const std::string& using_ = " using PIRAX") {
  std::string m = "\x07 <<< On-Line Message >>>  \r\nFrom John Smith" + using_ + " at 09:05:03\r\n \r\n";
  for (const auto& l : lines) m += "\"" + l + "\"\r\n";
  return m + " \r\nHit RETURN to continue \x01\r\n";
}

const std::vector<Line> kFiveLines = {
    {"JOHN SMITH", 2400, "Toronto"}, {"Mary Jones", 9600, "Ottawa"}, {"Cy Dee", 300, "Hull", 0, 2}, {""},
    {"Bob Lee", 1200, "Perth", 1, 0}};

TEST_F(MultiNodeTest, LineMessageFileNames) {
  struct Case {
    bool newLayout;
    std::string sem;
    int line;
    std::string name;
  };
  std::filesystem::create_directories(board / "SEM");
  for (const Case& c : std::vector<Case>{{false, "", 3, "C:\\RA\\node03.ra"},
                                         {false, "", 12, "C:\\RA\\node12.ra"},
                                         {false, "C:\\SEM\\", 3, "C:\\RA\\node03.ra"},
                                         {true, "", 3, "C:\\RA\\node3.ra"},
                                         {true, "C:\\SEM\\", 12, "C:\\SEM\\node12.ra"}}) {
    rt->session.UseronNewLayout = c.newLayout;
    rt->session.SemaphoreDir = c.sem;
    EXPECT_EQ(rt->nodes().LineMessageFile(c.line), c.name);
  }
}

// A message to one line lands whole in that line's file, by layout.
TEST_F(MultiNodeTest, SendToOneLine) {
  struct Case {
    bool newLayout;
    std::string sem;
    std::string answer;
    std::string file;
  };
  std::filesystem::create_directories(board / "SEM");
  std::vector<Line> lines = kFiveLines;
  lines.resize(12, Line{""});
  lines[11] = {"Ann Bee", 2400, "Kanata"};
  for (const Case& c : std::vector<Case>{{false, "", "3", "RA/node03.ra"},
                                         {false, "", "12", "RA/node12.ra"},
                                         {true, "C:\\SEM\\", "3", "SEM/node3.ra"},
                                         {true, "", "3", "RA/node3.ra"}}) {
    SCOPED_TRACE(c.file);
    Start();  // each message sent at 09:05:03
    WriteUseron(c.newLayout, lines);
    rt->session.SemaphoreDir = c.sem;
    Type(c.answer + "\rHello there\rSecond line\r\r");
    rt->nodes().SendOnlineMessage();
    EXPECT_EQ(board.Read(c.file), OneLineMessage({"Hello there", "Second line"}));
    std::string who = c.answer == "3" ? "Cy Dee" : "Ann Bee";
    EXPECT_NE(Sent().find(kC12 + "Message to " + who + ", maximum 10 lines\r\nEmpty Line to End.\r\n" + kC15 + "1 :"),
              std::string::npos);
    EXPECT_TRUE(EndsWith(Sent(), kC3 + "Processing...\r\n\r\nSent\r\n"));
    std::filesystem::remove(board / c.file);
  }
}

// Answers that choose no line send nothing; the reply each gets.
TEST_F(MultiNodeTest, AnswersThatSendNothing) {
  struct Case {
    bool newLayout;
    std::string keys;
    std::string reply;  // after the prompt's line; empty: none
  };
  std::vector<Case> cases = {
      {false, "\r", ""},
      {false, "00\r", ""},
      {false, "0\r", ""},  // "00" once the leading zero is added
      {false, "x\r", ""},
      {false, "7\r", kC12 + "There is nobody on Node 07\r\n"},
      {true, "7\r", kC12 + "There is nobody on Node 7\r\n"},
      {true, "0\r", kC12 + "There is nobody on Node 0\r\n"},
      {false, "4\r", kC12 + "There is nobody on Node 04\r\n"},  // a free line
      {false, "5\r", kC14 + "Bob Lee\x07 on Node 5 Does Not Wish To Be Disturbed at this time.\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys + (c.newLayout ? " (104)" : " (67)"));
    WriteUseron(c.newLayout, kFiveLines);
    ClearSent();
    Type(c.keys);
    rt->nodes().SendOnlineMessage();
    const std::string prompt = "Choose a user (Enter the line number or A for all) : ";
    size_t at = Sent().find(prompt);
    ASSERT_NE(at, std::string::npos);
    std::string after = Sent().substr(at + prompt.size());
    std::string echoed = c.keys.substr(0, c.keys.size() - 1) + "\r\n";
    EXPECT_EQ(after, echoed + (c.reply.empty() ? "" : "\r\n" + c.reply));
    EXPECT_EQ(Files("RA"), std::vector<std::string>{"USERON.BBS"});
  }
}

TEST_F(MultiNodeTest, ComposingEdges) {
  WriteUseron(false, kFiveLines);
  std::string ten;
  std::vector<std::string> tenLines;
  for (int i = 1; i <= 10; ++i) {
    tenLines.push_back("line " + std::to_string(i));
    ten += tenLines.back() + "\r";
  }
  const std::string long80(80, 'w');
  struct Case {
    const char* what;
    std::string keys;
    std::string doorName;
    std::string file;
  };
  std::vector<Case> cases = {
      {"ten lines end the entry", "2\r" + ten, "PIRAX", OneLineMessage(tenLines)},
      {"no lines: still a message", "2\r\r", "PIRAX", OneLineMessage({})},
      {"a line keeps 76 characters", "2\r" + long80 + "\r\r", "PIRAX", OneLineMessage({std::string(76, 'w')})},
      {"no door name: no using part", "2\rhi\r\r", "", OneLineMessage({"hi"}, "")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start();
    rt->session.DoorName = c.doorName;
    Type(c.keys);
    rt->nodes().SendOnlineMessage();
    EXPECT_EQ(board.Read("RA/node02.ra"), c.file);
    EXPECT_EQ(Sent().find("11 :"), std::string::npos);
    std::filesystem::remove(board / "RA/node02.ra");
  }
}

// A broadcast goes to every other occupied line that takes messages; the
// sender's own line is skipped whatever the case of its name.
TEST_F(MultiNodeTest, Broadcast) {
  for (bool newLayout : {false, true}) {
    SCOPED_TRACE(newLayout ? "104" : "67");
    WriteUseron(newLayout, kFiveLines);
    ClearSent();
    Type("a\rHi all\r\rxs");
    rt->nodes().SendOnlineMessage();
    std::string want = std::string("\x07") +
                       (newLayout ? " <<< Broadcast Message To All Users >>>" : " <<< Broadcast Message >>>") +
                       "\r\nFrom John Smith using PIRAX\r\n \r\n\"Hi all\"\r\n \r\nHit RETURN to continue \x01\r\n";
    std::string two = newLayout ? "RA/node2.ra" : "RA/node02.ra", three = newLayout ? "RA/node3.ra" : "RA/node03.ra";
    EXPECT_EQ(board.Read(two), want);
    EXPECT_EQ(board.Read(three), want);
    EXPECT_EQ(Files("RA").size(), 3u);  // USERON.BBS and the two
    std::string lead = newLayout ? "" : "0";
    EXPECT_NE(Sent().find(kC12 + "Broadcast Message to ALL users, maximum 10 lines\r\n"), std::string::npos);
    EXPECT_NE(Sent().find(kC14 + "Broadcast Message To ALL users Online - [S]end or [A]bort => " + kC15 + "S\r\n"),
              std::string::npos);
    EXPECT_NE(Sent().find(kC15 + "Mary Jones On Node " + lead + "2\r\nCy Dee On Node " + lead + "3\r\n" + kC14 +
                          "Bob Lee on Node 5 Does Not Wish To Be Disturbed at this time.\r\n"),
              std::string::npos);
    EXPECT_EQ(Sent().find("Nobody Else"), std::string::npos);
    std::filesystem::remove(board / two);
    std::filesystem::remove(board / three);
  }
}

TEST_F(MultiNodeTest, BroadcastThatSendsNothing) {
  struct Case {
    const char* what;
    std::vector<Line> lines;
    std::string keys;
    bool nobody;
  };
  std::vector<Case> cases = {
      {"aborted", kFiveLines, "A1\rHi\r\ra", false},
      {"only the sender", {{"john smith"}, {""}}, "a\rHi\r\rs", true},
      {"the others do not wish to be disturbed", {{"Ann Bee", 0, "", 1}, {"John Smith"}}, "a\rHi\r\rs", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteUseron(false, c.lines);
    ClearSent();
    Type(c.keys);
    rt->nodes().SendOnlineMessage();
    EXPECT_EQ(Files("RA"), std::vector<std::string>{"USERON.BBS"});
    EXPECT_EQ(EndsWith(Sent(), "Nobody Else Online! Unable to Broadcast message.\r\n"), c.nobody);
  }
}

// Two messages waiting are shown together, oldest first, and deleted together.
TEST_F(MultiNodeTest, FetchShowsAllWaitingAndDeletes) {
  WriteUseron(false, kFiveLines);
  board.Write("RA/node01.ra", OneLineMessage({"first"}) + OneLineMessage({"second"}));
  rt->session.OnlineMessageFile = "C:\\RA\\node01.ra";
  rt->session.OnlineMessageWaiting = true;
  Type("\r\r");
  rt->nodes().GetOnlineMessage();
  size_t first = Sent().find("\"first\""), second = Sent().find("\"second\"");
  EXPECT_NE(first, std::string::npos);
  EXPECT_NE(second, std::string::npos);
  EXPECT_LT(first, second);
  EXPECT_FALSE(rt->session.OnlineMessageWaiting);
  EXPECT_EQ(Files("RA"), std::vector<std::string>{"USERON.BBS"});

  ClearSent();
  rt->nodes().GetOnlineMessage();  // nothing waits now
  EXPECT_EQ(Sent(), "");
}

// The names GetDorinfo gives this node, the sender and the list agree, also
// for lines past 9.
TEST_F(MultiNodeTest, DropFileNameAgreesWithSenderAndList) {
  testing_support::WriteBoard(board);
  std::vector<Line> lines(12, Line{""});
  lines[11] = {"John Smith", 2400, "Toronto"};
  WriteUseron(false, lines);
  rt->GetDorinfo("1", "");
  EXPECT_EQ(rt->session.OnlineMessageFile, "C:\\RA\\node12.ra");
  rt->nodes().CheckOnlineMessage();
  EXPECT_FALSE(rt->session.OnlineMessageWaiting);

  Type("12\rto myself\r\r");
  rt->nodes().SendOnlineMessage();
  EXPECT_TRUE(board.Exists("RA/node12.ra"));
  rt->nodes().CheckOnlineMessage();
  EXPECT_TRUE(rt->session.OnlineMessageWaiting);
  ClearSent();
  rt->nodes().WhoIsOnline();
  EXPECT_NE(Sent().find("John Smith         " + kC14 + "*" + kC15 + " 12"), std::string::npos);
}

// A message another node appends while this node's messages are being shown
// lands after them (zeros once shown) and is shown at the next fetch.
TEST_F(MultiNodeTest, MessageSentDuringAFetchWaitsForTheNext) {
  HookFs hooks;
  fs = &hooks;
  Start();
  WriteUseron(false, kFiveLines);
  board.Write("RA/node01.ra", OneLineMessage({"before"}));
  rt->session.OnlineMessageFile = "C:\\RA\\node01.ra";
  bool appended = false;
  hooks.beforeRead = [&](const std::string& path) {
    if (appended || path.find(".pirax-") == std::string::npos) return;
    appended = true;
    int fd = ::open((board / "RA/node01.ra").c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
    std::string m = OneLineMessage({"during"});
    EXPECT_EQ(::write(fd, m.data(), m.size()), static_cast<ssize_t>(m.size()));
    ::close(fd);
  };
  Type("\r\r");
  rt->nodes().GetOnlineMessage();
  EXPECT_TRUE(appended);
  EXPECT_NE(Sent().find("\"before\""), std::string::npos);
  EXPECT_EQ(Sent().find("\"during\""), std::string::npos);
  EXPECT_EQ(board.Read("RA/node01.ra"), std::string(OneLineMessage({"before"}).size(), '\0') + OneLineMessage({"during"}));

  ClearSent();
  rt->nodes().GetOnlineMessage();
  EXPECT_NE(Sent().find("\"during\""), std::string::npos);
  EXPECT_EQ(Files("RA"), std::vector<std::string>{"USERON.BBS"});
}

// A sender that opened a line's file just as that line took it writes to a
// new file, not into the one being shown and deleted.
TEST_F(MultiNodeTest, SenderRacingAFetchWritesToTheNewFile) {
  HookFs hooks;
  fs = &hooks;
  Start();
  WriteUseron(false, kFiveLines);
  const std::string old = OneLineMessage({"old"});
  board.Write("RA/node02.ra", old);
  bool taken = false;
  hooks.afterOpen = [&](const std::string& path, int flags) {
    if (taken || !(flags & O_APPEND) || !EndsWith(path, "node02.ra")) return;
    taken = true;  // the line's own node takes its file right now
    std::filesystem::rename(board / "RA/node02.ra", board / "RA/taken");
  };
  Type("2\rnew\r\r");
  rt->nodes().SendOnlineMessage();
  EXPECT_TRUE(taken);
  EXPECT_EQ(board.Read("RA/taken"), old);
  EXPECT_EQ(board.Read("RA/node02.ra"), OneLineMessage({"new"}));
}

// A caller who drops while the messages are being fetched finds them
// waiting at the next fetch: none is deleted unseen.
TEST_F(MultiNodeTest, DroppedDuringAFetchKeepsTheMessages) {
  WriteUseron(false, kFiveLines);
  const std::string waiting = OneLineMessage({"keep me"});
  board.Write("RA/node01.ra", waiting);
  rt->session.OnlineMessageFile = "C:\\RA\\node01.ra";
  p->caller().HangUpAt(0);
  EXPECT_EQ(EndCode([&] { rt->nodes().GetOnlineMessage(); }), 1);
  EXPECT_EQ(board.Read("RA/node01.ra"), waiting);
  EXPECT_EQ(Files("RA"), (std::vector<std::string>{"USERON.BBS", "node01.ra"}));
}

// Delivery on its own: each message appended whole after the ones there,
// the file created when missing; a directory in its place is error 5.
TEST_F(MultiNodeTest, DeliveryAppendsWholeMessages) {
  EXPECT_EQ(door::DeliverMessage(rt->nodes().seams(), "C:\\RA\\node02.ra", "first\r\n"), 0);
  EXPECT_EQ(door::DeliverMessage(rt->nodes().seams(), "C:\\RA\\NODE02.RA", "second\x01\r\n"), 0);  // the same file, any case
  EXPECT_EQ(board.Read("RA/node02.ra"), "first\r\nsecond\x01\r\n");
  std::filesystem::create_directories(board / "RA/node03.ra");
  EXPECT_EQ(door::DeliverMessage(rt->nodes().seams(), "C:\\RA\\node03.ra", "lost"), 5);
  EXPECT_EQ(Files("RA"), (std::vector<std::string>{"node02.ra", "node03.ra"}));
}

// The broadcast on its own: every line with a caller but the sender's, in
// order, told before its delivery; a line that does not wish to be
// disturbed is told and gets nothing; the message for the layout in use,
// in each line's file as that layout names it.
TEST_F(MultiNodeTest, BroadcastReachesEveryOtherCaller) {
  for (bool newLayout : {false, true}) {
    SCOPED_TRACE(newLayout ? "104-byte layout" : "67-byte layout");
    for (const std::string& f : Files("RA")) std::filesystem::remove(board / ("RA/" + f));
    WriteUseron(newLayout, kFiveLines);
    std::vector<std::string> told;
    const bool sent = door::Broadcast(
        rt->nodes().seams(), "John Smith", [](bool layout) { return std::string(layout ? "new\r\n" : "old\r\n"); },
        [&](const door::BroadcastLine& at) {
          EXPECT_EQ(Files("RA").size(), told.size() == 0 ? 1u : told.size() == 1 ? 2u : 3u) << "told before delivery";
          told.push_back(at.caller.Name + "/" + std::to_string(at.line) + "/" + at.lineText +
                         (at.delivered ? "" : "/not disturbed"));
        });
    EXPECT_TRUE(sent);
    EXPECT_EQ(told, (std::vector<std::string>{newLayout ? "Mary Jones/2/2" : "Mary Jones/2/02",
                                              newLayout ? "Cy Dee/3/3" : "Cy Dee/3/03",
                                              newLayout ? "Bob Lee/5/5/not disturbed" : "Bob Lee/5/05/not disturbed"}));
    const std::string text = newLayout ? "new\r\n" : "old\r\n";
    EXPECT_EQ(Files("RA"), newLayout ? (std::vector<std::string>{"USERON.BBS", "node2.ra", "node3.ra"})
                                     : (std::vector<std::string>{"USERON.BBS", "node02.ra", "node03.ra"}));
    EXPECT_EQ(board.Read(newLayout ? "RA/node3.ra" : "RA/node03.ra"), text);
  }
  // Nobody else on: nothing delivered, and false.
  WriteUseron(false, {{"John Smith"}, {""}});
  EXPECT_FALSE(door::Broadcast(rt->nodes().seams(), "John Smith", [](bool) { return std::string("x"); },
                               [](const door::BroadcastLine&) { ADD_FAILURE() << "nobody to tell"; }));
}

// A message file that can be neither appended to nor created ends the
// door with the DOS error, through the exit procedure's error path.
TEST_F(MultiNodeTest, UnwritableMessageFileIsARunTimeError) {
  WriteUseron(false, kFiveLines);
  std::filesystem::create_directories(board / "RA/node02.ra");  // a directory in the file's place
  Type("2\rhi\r\r");
  EXPECT_EQ(EndCode([&] { rt->nodes().SendOnlineMessage(); }), 5);
}

// Without RA and QUICK, where the door cannot keep its own USERON.BBS (its
// node number names no line), the first SystemDir call warns, once, and the
// multi-node functions go off for the rest of the run.
TEST_F(MultiNodeTest, NoBoardDirectoryWarnsOnceAndTurnsMultiNodeOff) {
  env.clear();
  Start();
  testing_support::WriteBoard(board);
  board.Write("USERON.BBS", Useron(false, {{"John Smith"}}));
  rt->GetDorinfo("0", "");
  (void)rt->SystemDir();
  rt->nodes().WhoIsOnline();
  int warnings = 0, offNotes = 0;
  for (int row = 1; row <= screen::kRows; ++row) {
    std::string text = p->textScreen().RowText(row);
    if (text.find("\xFE WARNING!  Environment Variable RA is not set.") != std::string::npos) ++warnings;
    if (text.find("\xFE Multi-Node FUNCTIONs have been disabled!") != std::string::npos) ++offNotes;
  }
  EXPECT_EQ(warnings, 1);
  EXPECT_EQ(offNotes, 1);
  EXPECT_FALSE(rt->nodes().Active());
  EXPECT_FALSE(rt->session.MultiNode);
  EXPECT_EQ(rt->session.OnlineMessageFile, ".\\node01.ra");
  EXPECT_EQ(rt->nodes().FindUserLine(), 1);
  EXPECT_EQ(Sent().find("WARNING"), std::string::npos);  // the sysop's screen only
}

// Taken files a killed fetch left (nobody holds their lock) are shown by
// the next fetch, oldest first, before the line's own file; messages they
// hold already zeroed (shown before the kill) are not shown again; a taken
// file a live fetch holds is left to it. Each case: the files, what the
// fetch shows in order, and what stays.
TEST_F(MultiNodeTest, FetchAdoptsWhatAKilledFetchLeft) {
  struct File { std::string name; std::string bytes; int age; bool held; };
  struct Case {
    const char* what;
    std::vector<File> files;
    std::vector<std::string> shown;
    std::vector<std::string> left;
  };
  const std::string a = OneLineMessage({"a"}), b = OneLineMessage({"b"}), c = OneLineMessage({"c"});
  const std::vector<Case> cases = {
      {"one left, then the line's file", {{".pirax-77-0-node01.ra", a, 2, false}, {"node01.ra", b, 1, false}},
       {"a", "b"}, {}},
      {"two left: the older first", {{".pirax-5-0-node01.ra", b, 1, false}, {".pirax-9-3-node01.ra", a, 2, false}},
       {"a", "b"}, {}},
      {"shown messages zeroed", {{".pirax-77-0-node01.ra", std::string(a.size(), '\0') + b, 1, false}}, {"b"}, {}},
      {"only zeros: deleted", {{".pirax-77-0-node01.ra", std::string(a.size(), '\0'), 1, false}}, {}, {}},
      {"held by a live fetch", {{".pirax-77-0-node01.ra", a, 1, true}, {"node01.ra", b, 0, false}},
       {"b"}, {".pirax-77-0-node01.ra"}},
      {"another line's", {{".pirax-77-0-node02.ra", a, 1, false}}, {}, {".pirax-77-0-node02.ra"}},
      {"not a taken name", {{".pirax-x-0-node01.ra", a, 1, false}}, {}, {".pirax-x-0-node01.ra"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    for (const std::string& f : Files("RA"))
      if (f != "USERON.BBS") std::filesystem::remove(board / ("RA/" + f));
    WriteUseron(false, kFiveLines);
    rt->session.OnlineMessageFile = "C:\\RA\\node01.ra";
    std::vector<int> holds;
    const auto now = std::filesystem::file_time_type::clock::now();
    for (const File& f : k.files) {
      board.Write("RA/" + f.name, f.bytes);
      std::filesystem::last_write_time(board / ("RA/" + f.name), now - std::chrono::minutes(f.age));
      if (f.held) {
        int fd = ::open((board / ("RA/" + f.name)).c_str(), O_RDONLY);
        struct flock fl{};
        fl.l_type = F_RDLCK;
        fl.l_whence = SEEK_SET;
        ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &fl), 0);
        holds.push_back(fd);
      }
    }
    rt->nodes().CheckOnlineMessage();
    EXPECT_EQ(rt->session.OnlineMessageWaiting, !k.shown.empty() || k.what == std::string("only zeros: deleted"));
    ClearSent();
    Type("\r\r\r");
    rt->nodes().GetOnlineMessage();
    std::vector<std::string> shown;
    for (const char* m : {"a", "b", "c"}) {
      const std::string quoted = "\"" + std::string(m) + "\"";
      size_t at = Sent().find(quoted);
      if (at == std::string::npos) continue;
      shown.push_back(m);
      EXPECT_EQ(Sent().find(quoted, at + 1), std::string::npos) << m << " shown twice";
    }
    std::sort(shown.begin(), shown.end(), [&](const std::string& x, const std::string& y) {
      return Sent().find("\"" + x + "\"") < Sent().find("\"" + y + "\"");
    });
    EXPECT_EQ(shown, k.shown);
    std::vector<std::string> left = Files("RA");
    left.erase(std::remove(left.begin(), left.end(), "USERON.BBS"), left.end());
    EXPECT_EQ(left, k.left);
    for (int fd : holds) ::close(fd);
  }
}

// A caller who drops between two messages of one fetch: the one shown and
// answered is zeroed in the line's file, the rest waits there.
TEST_F(MultiNodeTest, DroppedBetweenMessagesPutsBackOnlyTheUnshown) {
  WriteUseron(false, kFiveLines);
  board.Write("RA/node01.ra", OneLineMessage({"first"}) + OneLineMessage({"second"}));
  rt->session.OnlineMessageFile = "C:\\RA\\node01.ra";
  Type("\r");  // the first message's Enter; then the caller is gone
  p->caller().HangUpAt(1);
  EXPECT_EQ(EndCode([&] { rt->nodes().GetOnlineMessage(); }), 1);
  EXPECT_NE(Sent().find("\"first\""), std::string::npos);
  EXPECT_EQ(board.Read("RA/node01.ra"), std::string(OneLineMessage({"first"}).size(), '\0') + OneLineMessage({"second"}));
  EXPECT_EQ(Files("RA"), (std::vector<std::string>{"USERON.BBS", "node01.ra"}));
}

}  // namespace
}  // namespace multinode_test

namespace multinode_test {
namespace {

// A message of ten typed lines: fifteen lines in the file.
std::string TenLineMessage(int n) {
  std::string m = "\x07 <<< On-Line Message >>>  \r\nFrom Ann Bee using PIRAX at 10:00:00\r\n \r\n";
  for (int i = 1; i <= 10; ++i) m += "\"m" + std::to_string(n) + " line " + std::to_string(i) + "\"\r\n";
  return m + " \r\nHit RETURN to continue \x01\r\n";
}

// What the caller is sent of a file line, the wait for Enter taken out.
std::string Shown(const std::string& fileLine) {
  std::string out;
  for (char c : fileLine)
    if (c != '\x01') out += c;
  return out + "\r\n";
}

// Several waiting messages are one display: "---PAUSED---" comes after file
// line 24, 48, ... counted over all of them, the text colour is set once,
// and each message is zeroed in the line's file as its Enter is taken.
TEST_F(MultiNodeTest, WaitingMessagesAreOneDisplay) {
  struct Case {
    int messages;
    int dropAfterKeys;  // the caller drops after this many keys; 0: never
  };
  for (const Case& c : {Case{2, 0}, Case{4, 0}, Case{4, 3}}) {
    SCOPED_TRACE(std::to_string(c.messages) + " messages, drop after " + std::to_string(c.dropAfterKeys));
    Start();
    WriteUseron(false, kFiveLines);
    std::string file;
    std::vector<std::string> lines;
    for (int n = 1; n <= c.messages; ++n) {
      const std::string m = TenLineMessage(n);
      file += m;
      for (size_t at = 0; at < m.size();) {
        size_t end = m.find("\r\n", at);
        lines.push_back(m.substr(at, end - at));
        at = end + 2;
      }
    }
    board.Write("RA/node01.ra", file);
    rt->session.OnlineMessageFile = "C:\\RA\\node01.ra";
    // The prompt's colour, then PauseKey's text in it (which the session
    // sends only while its current colour is another: the first time).
    int pauses = 0;
    auto pause = [&] { return kC14 + (pauses++ == 0 ? kC14 : "") + "---PAUSED---"; };
    std::string rubOut;
    for (int i = 0; i < 12; ++i) rubOut += "\x08 \x08";
    // NewLine, the empty line of colour 15, then ShowFile's colour: once.
    std::string want = "\r\n\r\n" + kC15;
    int keys = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
      want += Shown(lines[i]);
      if (lines[i].back() == '\x01') ++keys;  // its Enter
      if (c.dropAfterKeys && keys == c.dropAfterKeys) break;
      if ((i + 1) % 24 == 0) {
        want += pause() + rubOut + kC15;
        ++keys;
      }
      if (c.dropAfterKeys && keys == c.dropAfterKeys) break;
    }
    if (!c.dropAfterKeys) want += "\r\n";
    for (int k = 0; k < (c.dropAfterKeys ? c.dropAfterKeys : keys); ++k) Type("\r");
    if (c.dropAfterKeys) p->caller().HangUpAt(p->fakeClock().MonotonicMs() + 1);
    const int code = EndCode([&] { rt->nodes().GetOnlineMessage(); });
    if (!c.dropAfterKeys) {
      EXPECT_EQ(code, -1);
      EXPECT_EQ(Sent(), want);
      EXPECT_EQ(Files("RA"), std::vector<std::string>{"USERON.BBS"});
    } else {
      EXPECT_EQ(code, 1);
      EXPECT_EQ(Sent().substr(0, want.size()), want);
      // Answered: messages 1 and 2 (the pause between them is no Enter).
      const size_t one = TenLineMessage(1).size();
      EXPECT_EQ(board.Read("RA/node01.ra"), std::string(2 * one, '\0') + TenLineMessage(3) + TenLineMessage(4));
    }
  }
}

}  // namespace
}  // namespace multinode_test
