// The built door on a board with several lines, run as the board runs it:
// one directory per node (its drop file and node configuration), the board's
// system directory in RA, callers on socketpairs. Who is online, messages to
// one line, to all and fetched, and many copies of the door sharing one
// line's message file at once.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>

#include "tests/multinode/board_files.h"
#include "tests/support/board.h"
#include "tests/support/door_process.h"

namespace multinode_test {
namespace {

using testing_support::DoorProcess;

const std::string kMenuPrompt = "Make a Choice Now :";

// A sender's script: (after its banner's Enter) each message by choice 5 to
// line 1, then Q. It types its menu choice alone: a key typed behind it
// would be taken by the choice's echo, which still stops for hot keys.
struct Sender {
  std::unique_ptr<DoorProcess> door;
  size_t from = 0;
  int sent = 0;           // messages begun
  bool atPrompt = false;  // choice 5 typed, waiting for the line prompt
  bool quit = false;
  int line = 1;  // the line its messages go to
  // Answers the next prompt the door has shown since the last answer, if any;
  // text(sender, message) is the message's one line.
  template <typename Text>
  void Step(int sender, int each, Text text) {
    static const std::string kLinePrompt = "for all) : ";
    const std::string& wanted = atPrompt ? kLinePrompt : kMenuPrompt;
    size_t at = door->received.find(wanted, from);
    if (at == std::string::npos) return;
    from = at + wanted.size();
    if (atPrompt) {
      // The line, the message's one line, the empty line that ends it, and
      // the Enter of the prompt after "Sent".
      door->Type(std::to_string(line) + "\r" + text(sender, sent) + "\r\r\r");
      atPrompt = false;
    } else if (sent == each) {
      door->Type("Q");
      quit = true;
    } else {
      ++sent;
      door->Type("5");
      atPrompt = true;
    }
  }
};
// Pumps d, and the other doors by pumpOthers, until cond holds, d has
// ended, or seconds have passed.
template <typename Others, typename Cond>
void PumpUntil(DoorProcess& d, Others pumpOthers, Cond cond, int seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!cond() && std::chrono::steady_clock::now() < end) {
    pumpOthers();
    d.Pump(2);
    if (!d.Alive() && d.eof) break;
  }
}

// A door just started, past its banner to the main menu.
template <typename Others>
void ToMenu(DoorProcess& d, Others pumpOthers) {
  PumpUntil(d, pumpOthers, [&] { return d.received.find("Continue :") != std::string::npos; }, 30);
  d.Type("\r");
  PumpUntil(d, pumpOthers, [&] { return d.received.find(kMenuPrompt) != std::string::npos; }, 30);
}

// What a board writes for a node: its drop file (in C:\NODEnn) and its node
// configuration, multi-node on.
struct NodeFiles {
  std::string dropDir;  // NODEnn
  std::string cfgName;  // PIRAXnn.CFG
  std::string drop, config;
};
NodeFiles FilesOf(int node, const std::string& first, const std::string& last, const std::string& city = "") {
  NodeFiles f;
  char dir[16], cfgName[16];
  std::snprintf(dir, sizeof dir, "NODE%02d", node);
  std::snprintf(cfgName, sizeof cfgName, "PIRAX%02d.CFG", node);
  f.dropDir = dir;
  f.cfgName = cfgName;
  testing_support::DropFile drop;
  drop.first = first;
  drop.last = last;
  if (!city.empty()) drop.city = city;
  drop.minutes = "600";
  common::NodeConfig cfg = testing_support::TestNodeConfig();
  cfg.Node = static_cast<int16_t>(node);
  cfg.MultiNodeSystem = 1;
  cfg.DorinfoPath = "C:\\" + f.dropDir;
  f.drop = drop.Text();
  f.config = testing_support::EncodeConfig(cfg);
  return f;
}

// The environment a board starts a door with: the board's directory as C:,
// none of this machine's own settings, no RA (a test sets it).
std::map<std::string, std::string> BoardEnv(const std::string& driveC) {
  return {{"DOS_CONSOLE", "none"}, {"DOS_DRIVE_C", driveC}, {"KX_DEBUG", "\x01unset"}, {"RA", "\x01unset"},
          {"QUICK", "\x01unset"}, {"RASEM", "\x01unset"}, {"OUTBUFF", "\x01unset"}};
}

const char* const kFakeTime = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

constexpr bool kSanitized = testing_support::kSanitizedBuild;

// How many times longer tests/multinode/soak.sh makes the kill test
// (MULTINODE_SCALE, 1 to 9; 1 in make test).
int Scale() {
  const char* v = std::getenv("MULTINODE_SCALE");
  int n = v ? std::atoi(v) : 1;
  return std::clamp(n, 1, 9);
}

// The messages of a run, as regexes find them in what a fetcher was shown
// (colours and paging prompts taken out) or in a file still waiting.
const std::regex kWholeMessage(
    "\x07 <<< On-Line Message >>>  \r\nFrom Sender (\\d\\d) using  PIRAX  V4\\.00  at \\d\\d:\\d\\d:\\d\\d\r\n"
    " \r\n\"S(\\d\\d)-M(\\d\\d) the quick brown fox (\\d\\d)(\\d\\d)\"\r\n \r\nHit RETURN to continue \x01?(\r\n|$)");

std::string MessageText(int s, int m) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "S%02d-M%02d the quick brown fox %02d%02d", s, m, s, m);
  return buf;
}

std::string Shown(const std::string& received) {
  return std::regex_replace(received, std::regex("\x1b\\[[0-9;]*m|---PAUSED---|\x08 \x08"), "");
}

// Counts each whole message of text into seen; gives the number of headings
// (a torn message has a heading but no whole match).
size_t CountMessages(const std::string& text, std::map<std::pair<int, int>, int>& seen) {
  for (auto it = std::sregex_iterator(text.begin(), text.end(), kWholeMessage); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    int s = std::stoi(m[2]), n = std::stoi(m[3]);
    EXPECT_EQ(std::stoi(m[1]), s);
    EXPECT_EQ(std::stoi(m[4]), s);
    EXPECT_EQ(std::stoi(m[5]), n);
    ++seen[{s, n}];
  }
  size_t headings = 0;
  for (size_t i = text.find("<<< On-Line Message >>>"); i != std::string::npos;
       i = text.find("<<< On-Line Message >>>", i + 1))
    ++headings;
  return headings;
}

class MultiNodeE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(board / "RA");
    std::filesystem::create_directories(board / "TXTFILES");
  }
  // NODEnn/ with the caller's drop file and the node's configuration.
  std::string Node(int node, const std::string& first, const std::string& last) {
    const NodeFiles f = FilesOf(node, first, last);
    board.Write(f.dropDir + "/DORINFO1.DEF", f.drop);
    board.Write(f.dropDir + "/PIRAX01.CFG", f.config);
    return f.dropDir;
  }
  // The door for a node; fast: under Debian's libfaketime at sixty times, so
  // its waits after each message take next to no real time. Preloaded into
  // the door itself (no faketime process between, which a kill would miss),
  // and left out for a sanitized build, which hangs at start under it.
  std::unique_ptr<DoorProcess> Start(const std::string& nodeDir, bool fast = false) {
    std::map<std::string, std::string> e = BoardEnv(board.path());
    e["RA"] = "C:\\RA";
    for (auto& [k, v] : env) e[k] = v;
    if (fast && !kSanitized && std::filesystem::exists(kFakeTime)) {
      e["LD_PRELOAD"] = kFakeTime;
      e["FAKETIME"] = "+0 x60";
    }
    return std::make_unique<DoorProcess>(PIRAX_BIN, board / nodeDir, std::vector<std::string>{}, e);
  }
  // Starts a node's door and brings it to the main menu.
  std::unique_ptr<DoorProcess> AtMenu(const std::string& nodeDir) {
    auto d = Start(nodeDir);
    EXPECT_TRUE(d->WaitFor("Continue :"));
    d->Type("\r");
    EXPECT_TRUE(d->WaitFor(kMenuPrompt));
    return d;
  }
  // Types keys and waits for text to arrive after what had arrived before.
  static bool Then(DoorProcess& d, std::string_view keys, std::string_view text) {
    size_t from = d.received.size();
    d.Type(keys);
    return d.WaitFor(text, 10000, from);
  }

  // Sixteen doors send each messages to line 1 while its door fetches.
  void SixteenSendersAndAFetcher(int each);

  testing_support::TempDir board;
  std::map<std::string, std::string> env;
};

// 208 bytes are two 104-byte records, 134 two 67-byte ones; the rows come out
// byte for byte (marks, speeds 0 and 300, a door activity from Kestrix.Use).
TEST_F(MultiNodeE2E, ListingInEitherLayout) {
  std::string node = Node(1, "JOHN", "SMITH");
  for (bool newLayout : {true, false}) {
    SCOPED_TRACE(newLayout ? "208 bytes" : "134 bytes");
    board.Write("RA/USERON.BBS", Useron(newLayout, {{"John Smith", 300, "Toronto", 0, 0},
                                                    {"Mary Jones", 0, "Ottawa", 1, 3}}));
    ASSERT_EQ(std::filesystem::file_size(board / "RA/USERON.BBS"), newLayout ? 208u : 134u);
    board.Write("RA/Kestrix.Use", Kestrix({"", "In Trade Wars"}));
    board.Write(newLayout ? "RA/node2.ra" : "RA/node02.ra", "x");
    auto d = AtMenu(node);
    ASSERT_TRUE(Then(*d, "4", "Able To Receive Msgs"));
    std::string rows = kC11 + "John Smith         " + kC14 + "+" + kC15 + "  1" + "     " + "300    " + "   " +
                       "Browsing       " + " " + kC14 + "Toronto           \r\n" +  //
                       kC11 + "Mary Jones         " + kC14 + "*" + kC15 + "  2" + "     " + "0      " + "   " +
                       "In Trade Wars  " + " " + kC14 + "Ottawa            \r\n" +  //
                       kC2 + std::string(79, '\xC4') + "\r\n";
    EXPECT_NE(d->received.find("Location\r\n" + kC2 + std::string(79, '\xC4') + "\r\n" + rows), std::string::npos);
    ASSERT_TRUE(Then(*d, "\r", kMenuPrompt));
    d->Type("Q");
    EXPECT_EQ(d->Wait(), 0);
    std::filesystem::remove(board / (newLayout ? "RA/node2.ra" : "RA/node02.ra"));
  }
}

// A message to line 3 lands in node03.ra beside USERON.BBS (67-byte layout)
// or in the semaphore directory's node3.ra (104-byte layout, RASEM set).
TEST_F(MultiNodeE2E, MessageToLineThree) {
  std::string node = Node(1, "JOHN", "SMITH");
  std::filesystem::create_directories(board / "SEM");
  env["RASEM"] = "C:\\SEM";
  for (bool newLayout : {false, true}) {
    SCOPED_TRACE(newLayout ? "104" : "67");
    board.Write("RA/USERON.BBS", Useron(newLayout, {{"John Smith"}, {""}, {"Cy Dee"}}));
    auto d = AtMenu(node);
    ASSERT_TRUE(Then(*d, "5", "for all) : "));
    ASSERT_TRUE(Then(*d, "3\rSee you at the meeting\r\r", "Sent\r\n"));
    ASSERT_TRUE(Then(*d, "\r", kMenuPrompt));
    d->Type("Q");
    EXPECT_EQ(d->Wait(), 0);
    std::string file = newLayout ? "SEM/node3.ra" : "RA/node03.ra";
    std::regex message(
        "\x07 <<< On-Line Message >>>  \r\nFrom John Smith using  PIRAX  V4\\.00  at \\d\\d:\\d\\d:\\d\\d\r\n"
        " \r\n\"See you at the meeting\"\r\n \r\nHit RETURN to continue \x01\r\n");
    EXPECT_TRUE(std::regex_match(board.Read(file), message)) << board.Read(file);
    EXPECT_FALSE(board.Exists(newLayout ? "RA/node3.ra" : "SEM/node03.ra"));
    std::filesystem::remove(board / file);
  }
}

// A broadcast skips the sender's own line, however its name is written there.
TEST_F(MultiNodeE2E, BroadcastSkipsTheSendersLine) {
  std::string node = Node(2, "JOHN", "SMITH");
  board.Write("RA/USERON.BBS", Useron(false, {{"Ann Bee"}, {"jOHN smITH"}, {"Cy Dee"}}));
  auto d = AtMenu(node);
  ASSERT_TRUE(Then(*d, "5", "for all) : "));
  ASSERT_TRUE(Then(*d, "A\rMeeting at eight\r\r", "[S]end or [A]bort => "));
  ASSERT_TRUE(Then(*d, "S", "Cy Dee On Node 03\r\n"));
  ASSERT_TRUE(Then(*d, "\r", kMenuPrompt));
  d->Type("Q");
  EXPECT_EQ(d->Wait(), 0);
  EXPECT_TRUE(board.Exists("RA/node01.ra"));
  EXPECT_FALSE(board.Exists("RA/node02.ra"));
  EXPECT_TRUE(board.Exists("RA/node03.ra"));
  EXPECT_NE(d->received.find("Ann Bee On Node 01\r\n"), std::string::npos);
  EXPECT_EQ(d->received.find("On Node 02"), std::string::npos);
}

// The caller is on lines 2 and 5, line 1 is free: the node's own file is
// line 5's. Two messages waiting there are shown together and deleted
// together; line 2's file is not touched.
TEST_F(MultiNodeE2E, FetchOwnLinesMessages) {
  std::string node = Node(1, "JOHN", "SMITH");
  board.Write("RA/USERON.BBS", Useron(false, {{""}, {"John Smith"}, {"Ann Bee"}, {""}, {"JOHN SMITH"}}));
  auto message = [](const std::string& text) {
    return "\x07 <<< On-Line Message >>>  \r\nFrom Ann Bee using PIRAX at 10:00:00\r\n \r\n\"" + text +
           "\"\r\n \r\nHit RETURN to continue \x01\r\n";
  };
  board.Write("RA/node05.ra", message("first") + message("second"));
  board.Write("RA/node02.ra", message("not mine"));
  auto d = AtMenu(node);
  ASSERT_TRUE(Then(*d, "6", "\"first\"\r\n"));
  ASSERT_TRUE(Then(*d, "\r", "\"second\"\r\n"));  // each message waits for Enter
  ASSERT_TRUE(Then(*d, "\r\r", kMenuPrompt));
  d->Type("Q");
  EXPECT_EQ(d->Wait(), 0);
  EXPECT_LT(d->received.find("\"first\""), d->received.find("\"second\""));
  EXPECT_EQ(d->received.find("not mine"), std::string::npos);
  EXPECT_FALSE(board.Exists("RA/node05.ra"));
  EXPECT_TRUE(board.Exists("RA/node02.ra"));
  for (const auto& name : std::filesystem::directory_iterator(board / "RA"))
    EXPECT_EQ(name.path().filename().string().rfind(".pirax-", 0), std::string::npos) << name.path();
}

// Without RA and QUICK, where the door cannot keep its own USERON.BBS (node
// 0 names no line), the door warns the sysop and goes on as a single node:
// no multi-node choices, and choice 4 says so.
TEST_F(MultiNodeE2E, NoBoardDirectoryMeansSingleNode) {
  std::string node = Node(0, "JOHN", "SMITH");
  env["RA"] = "\x01unset";
  board.Write("RA/USERON.BBS", Useron(false, {{"John Smith"}}));
  auto d = AtMenu(node);
  EXPECT_EQ(d->received.find("Who is Online."), std::string::npos);
  ASSERT_TRUE(Then(*d, "4", "Option Not Available for Single Node System."));
  ASSERT_TRUE(Then(*d, "\r", kMenuPrompt));
  d->Type("Q");
  EXPECT_EQ(d->Wait(), 0);
  EXPECT_EQ(d->received.find("Callers On-Line"), std::string::npos);
}

// Where no board keeps USERON.BBS: the door's directory DOOR/ with one
// node configuration per line (-C PIRAXnn.CFG), each node's drop file in
// its own directory, RA and QUICK unset.
class OwnRosterE2E : public MultiNodeE2E {
 protected:
  void SetUp() override {
    MultiNodeE2E::SetUp();
    std::filesystem::create_directories(board / "DOOR");
    env["RA"] = "\x01unset";
  }
  // A door started on line node (its drop file and configuration written).
  std::unique_ptr<DoorProcess> Launch(int node, const std::string& first, const std::string& last) {
    const NodeFiles f = FilesOf(node, first, last, "CITY " + std::to_string(node));
    board.Write(f.dropDir + "/DORINFO1.DEF", f.drop);
    board.Write("DOOR/" + f.cfgName, f.config);
    std::map<std::string, std::string> e = BoardEnv(board.path());
    for (auto& [k, v] : env) e[k] = v;
    return std::make_unique<DoorProcess>(PIRAX_BIN, board / "DOOR", std::vector<std::string>{"-C", f.cfgName}, e);
  }
  // A door on line node, at its main menu.
  std::unique_ptr<DoorProcess> Door(int node, const std::string& first, const std::string& last) {
    auto d = Launch(node, first, last);
    AtMenu(*d);
    return d;
  }
  static void AtMenu(DoorProcess& d) {
    EXPECT_TRUE(d.WaitFor("Continue :"));
    d.Type("\r");
    EXPECT_TRUE(d.WaitFor(kMenuPrompt));
  }
  // The rows of a listing (choice 4) from what arrived after from.
  static std::string Listing(DoorProcess& d) {
    size_t from = d.received.size();
    d.Type("4");
    EXPECT_TRUE(d.WaitFor("Able To Receive Msgs", 10000, from));
    std::string rows = d.received.substr(from);
    EXPECT_TRUE(Then(d, "\r", kMenuPrompt));
    return rows;
  }
  static std::string Row(const std::string& name, int line) {
    char n[8];
    std::snprintf(n, sizeof n, "%3d", line);
    return kC11 + name + std::string(19 - name.size(), ' ') + kC14 + "+" + kC15 + n;
  }
  void ThreeDoors();
  std::string Record(int line) {
    std::string all = board.Read("DOOR/USERON.BBS");
    return all.size() >= static_cast<size_t>(line) * 104 ? all.substr((line - 1) * 104, 104) : "";
  }
};

// Three doors on three lines list each other, a message from line 2 reaches
// line 3's caller, and a door killed with SIGKILL is gone from the next
// listing although its record is still in the file. On one machine and on
// the model of a network file system's clients.
TEST_F(OwnRosterE2E, ThreeDoorsListAndMessageEachOther) { ThreeDoors(); }
TEST_F(OwnRosterE2E, ThreeDoorsOnANetworkFileSystem) {
  env["DOS_HOSTFS"] = "network-model";
  ThreeDoors();
}

void OwnRosterE2E::ThreeDoors() {
  auto d1 = Door(1, "ANN", "BEE");
  auto d2 = Door(2, "BOB", "CEE");
  auto d3 = Door(3, "CY", "DEE");
  ASSERT_EQ(std::filesystem::file_size(board / "DOOR/USERON.BBS"), 3u * 104u);
  for (DoorProcess* d : {d1.get(), d2.get(), d3.get()}) {
    EXPECT_NE(d->received.find("Who is Online."), std::string::npos);
    std::string rows = Listing(*d);
    EXPECT_NE(rows.find(Row("Ann Bee", 1)), std::string::npos) << rows;
    EXPECT_NE(rows.find(Row("Bob Cee", 2)), std::string::npos);
    EXPECT_NE(rows.find(Row("Cy Dee", 3)), std::string::npos);
    EXPECT_NE(rows.find("Door            " + kC14 + "CITY 2"), std::string::npos);
  }

  ASSERT_TRUE(Then(*d2, "5", "for all) : "));
  ASSERT_TRUE(Then(*d2, "3", "3"));
  ASSERT_TRUE(Then(*d2, "\r", "Message to Cy Dee"));
  ASSERT_TRUE(Then(*d2, "Lunch at noon\r\r", "Sent\r\n"));
  ASSERT_TRUE(Then(*d2, "\r", kMenuPrompt));
  EXPECT_TRUE(board.Exists("DOOR/node3.ra"));
  ASSERT_TRUE(Then(*d3, "6", "\"Lunch at noon\""));
  EXPECT_NE(d3->received.find("From Bob Cee using"), std::string::npos);
  ASSERT_TRUE(Then(*d3, "\r\r", kMenuPrompt));
  EXPECT_FALSE(board.Exists("DOOR/node3.ra"));

  const std::string annsRecord = Record(1);
  ::kill(d1->pid(), SIGKILL);
  EXPECT_EQ(d1->Wait(), 128 + SIGKILL);
  EXPECT_EQ(Record(1), annsRecord);  // left behind, yet nobody holds it
  std::string rows = Listing(*d2);
  EXPECT_EQ(rows.find("Ann Bee"), std::string::npos) << rows;
  EXPECT_NE(rows.find(Row("Bob Cee", 2)), std::string::npos);
  EXPECT_NE(rows.find(Row("Cy Dee", 3)), std::string::npos);
  ASSERT_TRUE(Then(*d3, "5", "for all) : "));
  ASSERT_TRUE(Then(*d3, "1\r", "There is nobody on Node 1"));
  ASSERT_TRUE(Then(*d3, "\r", kMenuPrompt));

  // A new door on line 1 takes the line over.
  auto again = Door(1, "DEE", "EFF");
  rows = Listing(*d3);
  EXPECT_NE(rows.find(Row("Dee Eff", 1)), std::string::npos) << rows;
  for (DoorProcess* d : {again.get(), d2.get(), d3.get()}) {
    d->Type("Q");
    EXPECT_EQ(d->Wait(), 0);
  }
  EXPECT_EQ(board.Read("DOOR/USERON.BBS"), std::string(3 * 104, '\0'));
}

// Every way out a door can catch clears its record: quit, log-off, the
// board's SIGTERM, SIGHUP and SIGQUIT, a hang-up, and a crash's signal.
TEST_F(OwnRosterE2E, EveryWayOutClearsTheRecord) {
  struct Case { const char* what; int signal; const char* keys; bool hangUp; };
  const Case cases[] = {
      {"quit", 0, "Q", false},       {"log-off", 0, "3", false},     {"SIGTERM", SIGTERM, "", false},
      {"SIGHUP", SIGHUP, "", false}, {"hang-up", 0, "", true},       {"SIGSEGV", SIGSEGV, "", false},
      {"SIGABRT", SIGABRT, "", false}, {"SIGQUIT", SIGQUIT, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto d = Door(2, "BOB", "CEE");
    ASSERT_NE(Record(2).substr(0, 8), std::string(8, '\0'));
    if (c.signal) ::kill(d->pid(), c.signal);
    if (*c.keys) d->Type(c.keys);
    if (c.hangUp) d->HangUp();
    (void)d->Wait();
    EXPECT_EQ(Record(2), std::string(104, '\0'));
  }
}

// Doors that end at the same moment in one directory (the board's SIGTERM
// to every node at once), all finding no error log: the log's heading is
// written once, in front of the first entry, and every door's entry follows
// whole.
TEST_F(OwnRosterE2E, ErrorLogHeadingOnceWhoeverWritesFirst) {
  constexpr int kDoors = 12, kRounds = 3;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::filesystem::remove(board / "DOOR/pira_ERR.LOG");
    std::vector<std::unique_ptr<DoorProcess>> doors;
    for (int n = 1; n <= kDoors; ++n) doors.push_back(Launch(n, "CALLER", std::to_string(100 + n).substr(1)));
    for (auto& d : doors) AtMenu(*d);
    for (auto& d : doors) ::kill(d->pid(), SIGTERM);
    for (auto& d : doors) EXPECT_EQ(d->Wait(), 1);
    const std::string log = board.Read("DOOR/pira_ERR.LOG");
    const std::string heading = "Error Log Generated by  PIRAX  V4.00 \r\n \r\n";
    EXPECT_EQ(log.rfind(heading, 0), 0u) << log.substr(0, 80);
    EXPECT_EQ(log.find("Error Log Generated by", 1), std::string::npos) << "the heading written again";
    size_t entries = 0;
    for (size_t i = log.find("piraram Termination\r\n"); i != std::string::npos;
         i = log.find("piraram Termination\r\n", i + 1))
      ++entries;
    EXPECT_EQ(entries, static_cast<size_t>(kDoors));
  }
}

// Fetchers of line 1 killed with SIGKILL at many points (before their show,
// with a message on its way, after one, two or three messages) while
// senders keep sending. Every message is shown or still waits, none torn; a
// killed fetcher's taken file is adopted by the next fetch, oldest first.
// Only the message a killed fetcher was showing when it died (shown, its
// Enter not yet taken) is shown again: the one repeat.
TEST_F(MultiNodeE2E, KilledFetchersLoseNothing) {
  const int kSenders = 3, kEach = (kSanitized ? 3 : 10) * Scale(), kRounds = (kSanitized ? 5 : 15) * Scale();
  std::vector<Line> lines = {{"Fetcher Caller", 2400, "Here"}};
  for (int s = 1; s <= kSenders; ++s) lines.push_back({"Sender " + std::to_string(100 + s).substr(1), 2400, "There"});
  board.Write("RA/USERON.BBS", Useron(false, lines));
  const std::string fetcherNode = Node(1, "FETCHER", "CALLER");

  std::vector<Sender> senders(kSenders);
  for (int s = 0; s < kSenders; ++s) {
    senders[s].door = Start(Node(s + 2, "SENDER", std::to_string(101 + s).substr(1)), true);
    senders[s].door->Type("\r");
  }
  auto pumpSenders = [&] {
    bool done = true;
    for (int i = 0; i < kSenders; ++i) {
      Sender& s = senders[i];
      s.door->Pump(0);
      if (s.quit) continue;
      done = false;
      s.Step(i + 1, kEach, MessageText);
    }
    return done;
  };
  // Runs a fetch until the menu comes back (finish) or kills it at point:
  // 0 right after choice 6, 1 once a message is on its way, 2 + j once the
  // message after j answered ones waits for its Enter.
  std::vector<std::string> finished, killed;
  std::vector<std::pair<bool, std::string>> fetches;  // in order: killed?, what was shown
  auto fetch = [&](int point, bool finish) {
    auto d = Start(fetcherNode, true);
    auto until = [&](auto cond) { PumpUntil(*d, pumpSenders, cond, 30); };
    ToMenu(*d, pumpSenders);
    size_t from = d->received.size();
    d->Type("6");
    // The fetch is over once its "Press < Enter >" comes.
    auto over = [&] { return d->received.find("Continue :", from) != std::string::npos; };
    // Messages whose wait for Enter has come (the last one only if nothing follows it yet).
    auto waiting = [&] {
      int n = 0;
      for (size_t i = d->received.find("Hit RETURN to continue ", from); i != std::string::npos;
           i = d->received.find("Hit RETURN to continue ", i + 1))
        ++n;
      return n;
    };
    // The display pages over all the messages: each pause gets its key.
    auto pauses = [&] {
      int n = 0;
      for (size_t i = d->received.find("---PAUSED---", from); i != std::string::npos;
           i = d->received.find("---PAUSED---", i + 1))
        ++n;
      return n;
    };
    int answered = 0, paused = 0;
    until([&] {
      if (over()) return true;
      if (pauses() > paused) {
        d->Type("\r");
        ++paused;
        return false;
      }
      if (finish) {
        if (waiting() > answered) { d->Type("\r"); ++answered; }
        return false;
      }
      if (point == 0) return true;
      if (point == 1) return d->received.find("<<< On-Line", from) != std::string::npos;
      int n = waiting();
      if (n > point - 2) return true;
      if (n > answered) { d->Type("\r"); ++answered; }
      return false;
    });
    if (finish) {
      d->Type("\rQ");
      EXPECT_EQ(d->Wait(), 0);
      finished.push_back(Shown(d->received.substr(from)));
      fetches.push_back({false, finished.back()});
      return;
    }
    ::kill(d->pid(), SIGKILL);
    (void)d->Wait();
    (over() ? finished : killed).push_back(Shown(d->received.substr(from)));
    fetches.push_back({!over(), Shown(d->received.substr(from))});
  };

  // Kills go on while the senders send, and at least kRounds of them.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120 * Scale());
  for (int round = 0; !pumpSenders() || round < kRounds; ++round) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the senders did not finish";
    fetch(round % 5, false);
  }
  for (auto& s : senders) EXPECT_EQ(s.door->Wait(), 0);
  fetch(0, true);  // adopts what the killed left

  // Each fetch's whole messages, in the order shown.
  auto messages = [](const std::string& f) {
    std::vector<std::pair<int, int>> out;
    for (auto it = std::sregex_iterator(f.begin(), f.end(), kWholeMessage); it != std::sregex_iterator(); ++it)
      out.push_back({std::stoi((*it)[2]), std::stoi((*it)[3])});
    return out;
  };
  std::map<std::pair<int, int>, int> shown, finishedShown;
  size_t headings = 0, whole = 0;
  for (const std::string& f : finished) headings += CountMessages(f, finishedShown);
  for (auto& [k, n] : finishedShown) whole += static_cast<size_t>(n);
  EXPECT_EQ(headings, whole) << "a message torn";
  // A message a killed fetcher showed before the one it died on was
  // answered: nobody shows it again.
  // And each sender's messages come first in the order they were sent.
  std::set<std::pair<int, int>> answered;
  std::map<int, int> lastNew;
  for (const auto& [wasKilled, f] : fetches) {
    std::vector<std::pair<int, int>> ms = messages(f);
    for (size_t i = 0; i < ms.size(); ++i) {
      EXPECT_FALSE(answered.count(ms[i])) << "shown again after its Enter: " << MessageText(ms[i].first, ms[i].second);
      if (shown[ms[i]]++ == 0) {
        EXPECT_GT(ms[i].second, lastNew[ms[i].first]) << "out of order: " << MessageText(ms[i].first, ms[i].second);
        lastNew[ms[i].first] = ms[i].second;
      }
      if (!wasKilled || i + 1 < ms.size()) answered.insert(ms[i]);
    }
  }
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(board / "RA")) {
    std::string n = e.path().filename().string();
    if (n != "USERON.BBS") left.push_back(n);
  }
  EXPECT_TRUE(left.empty()) << left.size() << " files left, first " << left[0];
  for (int s = 1; s <= kSenders; ++s) {
    for (int n = 1; n <= kEach; ++n) {
      const int times = shown[std::make_pair(s, n)];
      EXPECT_GE(times, 1) << "lost: " << MessageText(s, n);
    }
  }
  EXPECT_GE(killed.size(), 3u);
}

// Sixteen copies of the door send fifty messages each to line 1 through the
// menu, while line 1's caller fetches again and again. Afterwards every one
// of the 800 has been shown exactly once or still waits, each whole. On one
// machine, and on the model of a network file system's clients, where an
// O_APPEND write is "take the size, pause, write there".
// (A sanitized build, where faketime cannot speed the doors' waits, sends
// ten each on the model.)
TEST_F(MultiNodeE2E, SixteenSendersAndAFetcher) { SixteenSendersAndAFetcher(50); }
TEST_F(MultiNodeE2E, SixteenSendersAndAFetcherOnANetworkFileSystem) {
  env["DOS_HOSTFS"] = "network-model";
  SixteenSendersAndAFetcher(kSanitized ? 10 : 50);
}

void MultiNodeE2E::SixteenSendersAndAFetcher(int each) {
  const int kSenders = 16, kEach = each;
  std::vector<Line> lines = {{"Fetcher Caller", 2400, "Here"}};
  for (int s = 1; s <= kSenders; ++s) lines.push_back({"Sender " + std::to_string(100 + s).substr(1), 2400, "There"});
  board.Write("RA/USERON.BBS", Useron(false, lines));
  auto text = [](int s, int m) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "S%02d-M%02d the quick brown fox %02d%02d", s, m, s, m);
    return std::string(buf);
  };

  std::unique_ptr<DoorProcess> fetcher = Start(Node(1, "FETCHER", "CALLER"), true);
  std::vector<Sender> senders(kSenders);
  for (int s = 0; s < kSenders; ++s) {
    senders[s].door = Start(Node(s + 2, "SENDER", std::to_string(101 + s).substr(1)), true);
    senders[s].door->Type("\r");  // the banner's Enter
  }
  fetcher->Type("\r");

  size_t fetchFrom = 0;
  bool atMenu = false, fetching = false;  // fetching: choice 6 typed, the menu not yet back
  bool lastFetch = false;                 // begun after every sender had ended
  int fetches = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(100);
  for (;;) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the doors did not finish";
    std::vector<pollfd> fds;
    for (auto& s : senders)
      if (s.door->fd() >= 0) fds.push_back({s.door->fd(), POLLIN, 0});
    fds.push_back({fetcher->fd(), POLLIN, 0});
    ::poll(fds.data(), fds.size(), 2);

    bool sendersDone = true;
    for (int i = 0; i < kSenders; ++i) {
      Sender& s = senders[i];
      s.door->Pump(0);
      if (s.quit) {
        sendersDone = sendersDone && !s.door->Alive();
        continue;
      }
      sendersDone = false;
      s.Step(i + 1, kEach, text);
    }

    fetcher->Pump(0);
    size_t at = fetcher->received.find(kMenuPrompt, fetchFrom);
    if (at != std::string::npos) {
      fetchFrom = at + kMenuPrompt.size();
      if (fetching && lastFetch) break;  // a whole fetch after every sender ended
      fetching = false;
      atMenu = true;
    } else if (fetching) {
      fetcher->Type("\r\r\r\r");  // every Enter the messages and their pages wait for
    }
    // At the menu: fetch when something waits, and once more after the senders end.
    if (atMenu && (sendersDone || board.Exists("RA/node01.ra"))) {
      lastFetch = sendersDone;
      fetcher->Type("6");
      atMenu = false;
      fetching = true;
      ++fetches;
    }
  }
  fetcher->Type("Q");
  EXPECT_EQ(fetcher->Wait(), 0);
  for (auto& s : senders) {
    EXPECT_EQ(s.door->Wait(), 0);
    size_t sentCount = 0;
    for (size_t i = s.door->received.find("Sent\r\n"); i != std::string::npos; i = s.door->received.find("Sent\r\n", i + 1))
      ++sentCount;
    EXPECT_EQ(sentCount, static_cast<size_t>(kEach));
  }

  // What the fetcher was shown, without colours and paging prompts, and what still waits.
  std::string shown = std::regex_replace(fetcher->received, std::regex("\x1b\\[[0-9;]*m|---PAUSED---|\x08 \x08"), "");
  std::string waiting = board.Exists("RA/node01.ra") ? board.Read("RA/node01.ra") : "";
  std::regex whole(
      "\x07 <<< On-Line Message >>>  \r\nFrom Sender (\\d\\d) using  PIRAX  V4\\.00  at \\d\\d:\\d\\d:\\d\\d\r\n"
      " \r\n\"S(\\d\\d)-M(\\d\\d) the quick brown fox (\\d\\d)(\\d\\d)\"\r\n \r\nHit RETURN to continue \x01?\r\n");
  std::map<std::pair<int, int>, int> seen;
  size_t headings = 0;
  for (const std::string* part : {&shown, &waiting}) {
    for (auto it = std::sregex_iterator(part->begin(), part->end(), whole); it != std::sregex_iterator(); ++it) {
      const std::smatch& m = *it;
      int s = std::stoi(m[2]), n = std::stoi(m[3]);
      EXPECT_EQ(std::stoi(m[1]), s);  // Sender nn sent Snn
      EXPECT_EQ(std::stoi(m[4]), s);
      EXPECT_EQ(std::stoi(m[5]), n);
      ++seen[{s, n}];
    }
    for (size_t i = part->find("<<< On-Line Message >>>"); i != std::string::npos;
         i = part->find("<<< On-Line Message >>>", i + 1))
      ++headings;
  }
  EXPECT_EQ(headings, static_cast<size_t>(kSenders * kEach)) << "a message torn or shown twice";
  for (int s = 1; s <= kSenders; ++s)
    for (int n = 1; n <= kEach; ++n) EXPECT_EQ(seen[std::make_pair(s, n)], 1) << text(s, n);
  for (const auto& name : std::filesystem::directory_iterator(board / "RA"))
    EXPECT_EQ(name.path().filename().string().rfind(".pirax-", 0), std::string::npos) << name.path();
  EXPECT_GT(fetches, 2);
}

}  // namespace
}  // namespace multinode_test

namespace multinode_test {
namespace {

// The long runs on one door directory reached through two mounts of a
// network file system (two machines): tools/glusterfs-run.sh mounts a
// GlusterFS volume twice and sets PIRAX_SHARED_A and PIRAX_SHARED_B to the
// two mounts' paths of one directory. Skipped without them (make test).
// Each run prints one line of figures: messages told "Sent", delivered
// (shown once or more, or still waiting), lost, shown again after their
// Enter was taken, and doors that died.
// A sender whose line may have nobody on it for a while (its fetcher killed,
// the next not yet started): it types its message only once the door has
// taken the line, and tries again later when there was nobody.
struct PatientSender {
  std::unique_ptr<DoorProcess> door;
  size_t from = 0;
  int sent = 0, each = 0, number = 0, line = 1;
  enum class At { Menu, LinePrompt, Answer, Sent } at = At::Menu;
  bool quit = false;
  void Step() {
    static const std::string kLinePrompt = "for all) : ", kMessageTo = "Empty Line to End.",
                             kNobody = "There is nobody on Node ", kSent = "Sent\r\n";
    auto seen = [&](const std::string& what) {
      size_t i = door->received.find(what, from);
      if (i == std::string::npos) return false;
      from = i + what.size();
      return true;
    };
    switch (at) {
      case At::Menu:
        if (!seen(kMenuPrompt)) return;
        if (sent == each) {
          door->Type("Q");
          quit = true;
          return;
        }
        door->Type("5");
        at = At::LinePrompt;
        return;
      case At::LinePrompt:
        if (!seen(kLinePrompt)) return;
        door->Type(std::to_string(line) + "\r");
        at = At::Answer;
        return;
      case At::Answer: {
        const size_t nobody = door->received.find(kNobody, from), to = door->received.find(kMessageTo, from);
        if (nobody != std::string::npos && (to == std::string::npos || nobody < to)) {
          from = nobody + kNobody.size();
          door->Type("\r");  // the Enter after the choice
          at = At::Menu;
        } else if (to != std::string::npos) {
          from = to + kMessageTo.size();
          ++sent;
          door->Type(MessageText(number, sent) + "\r\r");
          at = At::Sent;
        }
        return;
      }
      case At::Sent:
        if (!seen(kSent)) return;
        door->Type("\r");
        at = At::Menu;
        return;
    }
  }
};

class SharedDirectoryRun : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* a = std::getenv("PIRAX_SHARED_A");
    const char* b = std::getenv("PIRAX_SHARED_B");
    if (!a || !b) GTEST_SKIP() << "PIRAX_SHARED_A and PIRAX_SHARED_B name no shared directory";
    // A door that ended early is counted, not a write to its closed socket.
    ::signal(SIGPIPE, SIG_IGN);
    root_[0] = a;
    root_[1] = b;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(root_[0], ec)) std::filesystem::remove_all(e.path(), ec);
    std::filesystem::create_directories(root_[0] + "/DOOR");
    std::filesystem::create_directories(root_[0] + "/TXTFILES");
  }
  // A door on line node through mount m (0 or 1), at its main menu.
  std::unique_ptr<DoorProcess> Door(int node, int m, const std::string& first, const std::string& last, bool fast) {
    const NodeFiles f = FilesOf(node, first, last);
    const std::string dir = root_[0] + "/" + f.dropDir;
    if (!std::filesystem::exists(dir + "/DORINFO1.DEF")) {
      std::filesystem::create_directories(dir);
      Write(dir + "/DORINFO1.DEF", f.drop);
      Write(root_[0] + "/DOOR/" + f.cfgName, f.config);
    }
    // Written through the first mount: the other may see the name, and for
    // up to a second an empty file, a moment later.
    auto whole = [&](const std::string& path, size_t size) {
      std::error_code ec;
      return std::filesystem::file_size(path, ec) == size && !ec;
    };
    for (int i = 0; i < 150 && !(whole(root_[m] + "/" + f.dropDir + "/DORINFO1.DEF", f.drop.size()) &&
                                 whole(root_[m] + "/DOOR/" + f.cfgName, f.config.size()));
         ++i)
      ::usleep(20000);
    std::map<std::string, std::string> e = BoardEnv(root_[m]);
    if (fast && !kSanitized && std::filesystem::exists(kFakeTime)) {
      e["LD_PRELOAD"] = kFakeTime;
      e["FAKETIME"] = "+0 x60";
    }
    return std::make_unique<DoorProcess>(PIRAX_BIN, root_[m] + "/DOOR", std::vector<std::string>{"-C", f.cfgName}, e);
  }
  static void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static int Count(const std::string& text, const std::string& what, size_t from = 0) {
    int n = 0;
    for (size_t i = text.find(what, from); i != std::string::npos; i = text.find(what, i + 1)) ++n;
    return n;
  }
  // Whole messages still waiting in the door directory's message files
  // (and taken files a killed fetch left), read through the first mount.
  std::vector<std::pair<int, int>> Waiting() const {
    std::vector<std::pair<int, int>> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(root_[0] + "/DOOR", ec)) {
      const std::string n = e.path().filename().string();
      if (n.find("node") == std::string::npos || n.find("show") != std::string::npos) continue;
      std::ifstream in(e.path(), std::ios::binary);
      std::string f((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      for (auto it = std::sregex_iterator(f.begin(), f.end(), kWholeMessage); it != std::sregex_iterator(); ++it)
        out.push_back({std::stoi((*it)[2]), std::stoi((*it)[3])});
    }
    return out;
  }
  // Whole messages in what a fetcher was shown, in order.
  static std::vector<std::pair<int, int>> Messages(const std::string& received) {
    const std::string f = Shown(received);
    std::vector<std::pair<int, int>> out;
    for (auto it = std::sregex_iterator(f.begin(), f.end(), kWholeMessage); it != std::sregex_iterator(); ++it)
      out.push_back({std::stoi((*it)[2]), std::stoi((*it)[3])});
    return out;
  }
  // A fetch (choice 6) until the menu comes back, every Enter answered.
  static void Answer(DoorProcess& d, size_t from, int& answered) {
    int waits = Count(d.received, "Hit RETURN to continue ", from) + Count(d.received, "---PAUSED---", from) +
                Count(d.received, "Continue :", from);
    for (; answered < waits; ++answered) d.Type("\r");
  }

  std::string root_[2];
};

// A fetcher's state in the runs below.
struct Fetching {
  size_t from = 0;
  bool atMenu = false, busy = false, last = false, done = false;
  int answered = 0;
};

// Sixteen senders (half on each mount) send fifty messages each, a quarter
// of them to each of lines 1 to 4, whose fetchers (two on each mount) fetch
// again and again.
TEST_F(SharedDirectoryRun, SixteenSendersFiftyEach) {
  const int kFetchers = 4, kSenders = 16, kEach = 50;
  std::vector<std::unique_ptr<DoorProcess>> fetchers;
  for (int f = 1; f <= kFetchers; ++f) fetchers.push_back(Door(f, f % 2, "FETCHER", "LINE" + std::to_string(f), true));
  // Every line's caller on before the first message goes to it.
  std::vector<Fetching> fs(kFetchers);
  for (int k = 0; k < kFetchers; ++k) {
    DoorProcess& d = *fetchers[k];
    ToMenu(d, [] {});
    fs[k].from = d.received.size();
    fs[k].atMenu = true;
  }
  std::vector<Sender> senders(kSenders);
  for (int s = 0; s < kSenders; ++s) {
    senders[s].door = Door(kFetchers + 1 + s, s % 2, "SENDER", std::to_string(101 + s).substr(1), true);
    senders[s].line = s % kFetchers + 1;
  }
  for (auto& s : senders) s.door->Type("\r");
  auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(20);
  for (;;) {
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "the doors did not finish";
      break;
    }
    std::vector<pollfd> fds;
    for (auto& s : senders) if (s.door->fd() >= 0) fds.push_back({s.door->fd(), POLLIN, 0});
    for (auto& f : fetchers) if (f->fd() >= 0) fds.push_back({f->fd(), POLLIN, 0});
    ::poll(fds.data(), fds.size(), 5);
    bool sendersDone = true;
    for (int i = 0; i < kSenders; ++i) {
      Sender& s = senders[i];
      s.door->Pump(0);
      if (s.quit || !s.door->Alive()) {
        sendersDone = sendersDone && !s.door->Alive();
        continue;
      }
      sendersDone = false;
      s.Step(i + 1, kEach, MessageText);
    }
    bool all = true;
    for (int k = 0; k < kFetchers; ++k) {
      DoorProcess& d = *fetchers[k];
      Fetching& f = fs[k];
      d.Pump(0);
      if (f.done || !d.Alive()) continue;
      all = false;
      size_t at = d.received.find(kMenuPrompt, f.from);
      if (at != std::string::npos) {
        f.from = at + kMenuPrompt.size();
        if (f.busy && f.last) {
          f.done = true;
          d.Type("Q");
          continue;
        }
        f.busy = false;
        f.atMenu = true;
      } else if (f.busy) {
        Answer(d, f.from, f.answered);
      }
      if (f.atMenu) {
        f.last = sendersDone;
        f.atMenu = false;
        f.busy = true;
        f.answered = 0;
        d.Type("6");
      }
    }
    if (all && sendersDone) break;
  }
  std::map<std::pair<int, int>, int> shown;
  for (auto& f : fetchers) {
    (void)f->Wait();
    if (std::getenv("PIRAX_SHARED_DUMP")) Write(std::string(std::getenv("PIRAX_SHARED_DUMP")) + std::to_string(f->pid()), f->received);
    for (auto& m : Messages(f->received)) ++shown[m];
  }
  int sent = 0, died = 0, delivered = 0, lost = 0, repeated = 0;
  for (auto& [k, n] : shown) repeated += n - 1;
  for (auto& m : Waiting()) ++shown[m];
  for (int s = 0; s < kSenders; ++s) {
    int code = senders[s].door->Wait();
    if (code != 0) {
      ++died;
      std::printf("sender %d ended with %d\n", s + 1, code);
    }
    const int told = Count(senders[s].door->received, "Sent\r\n");
    sent += told;
    for (int m = 1; m <= told; ++m) {
      (shown.count({s + 1, m}) ? delivered : lost) += 1;
      if (!shown.count({s + 1, m})) std::printf("lost: %s\n", MessageText(s + 1, m).c_str());
    }
  }
  std::printf("16 x 50: sent %d delivered %d lost %d repeated %d died %d of %d\n", sent, delivered, lost, repeated,
              died, kSenders);
  if (died) {
    std::ifstream in(root_[0] + "/DOOR/pira_ERR.LOG", std::ios::binary);
    std::printf("the error log:\n%s\n", std::string(std::istreambuf_iterator<char>(in), {}).c_str());
  }
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(died, 0);
  EXPECT_EQ(repeated, 0);
  EXPECT_EQ(sent, kSenders * kEach);
}

// Fetchers of line 1, each on a mount picked at random, killed with SIGKILL
// at random points (before their show, with a message on its way, after
// some Enters) while three senders on both mounts send; a last fetch shows
// what is left. Only a message whose Enter the killed fetcher was waiting
// for may be shown again.
TEST_F(SharedDirectoryRun, RandomFetcherKills) {
  const int kSenders = 3, kEach = 40, kKills = 32;
  std::srand(static_cast<unsigned>(::getpid()));
  std::vector<PatientSender> senders(kSenders);
  for (int s = 0; s < kSenders; ++s) {
    senders[s].door = Door(2 + s, s % 2, "SENDER", std::to_string(101 + s).substr(1), true);
    senders[s].door->Type("\r");
    senders[s].each = kEach;
    senders[s].number = s + 1;
  }
  auto pumpSenders = [&] {
    bool done = true;
    for (PatientSender& s : senders) {
      s.door->Pump(0);
      if (s.quit || !s.door->Alive()) continue;
      done = false;
      s.Step();
    }
    return done;
  };
  std::vector<std::pair<bool, std::string>> fetches;  // killed?, what was shown
  int kills = 0;
  auto fetch = [&](bool finish) {
    auto d = Door(1, std::rand() % 2, "FETCHER", "CALLER", true);
    auto until = [&](auto cond) { PumpUntil(*d, pumpSenders, cond, 60); };
    ToMenu(*d, pumpSenders);
    const size_t from = d->received.size();
    d->Type("6");
    const int point = std::rand() % 5;  // 0 at once, 1 a message on its way, 2 + j after j Enters
    int answered = 0;
    auto over = [&] { return d->received.find("Continue :", from) != std::string::npos; };
    until([&] {
      if (over()) return true;
      const int enters = Count(d->received, "Hit RETURN to continue ", from);
      if (!finish) {
        if (point == 0) return true;
        if (point == 1 && d->received.find("<<< On-Line", from) != std::string::npos) return true;
        if (point >= 2 && enters > point - 2) return true;
      }
      Answer(*d, from, answered);
      return false;
    });
    if (finish || over()) {
      d->Type("\rQ");
      (void)d->Wait();
      fetches.push_back({false, d->received.substr(from)});
      return;
    }
    ::kill(d->pid(), SIGKILL);
    (void)d->Wait();
    ++kills;
    fetches.push_back({true, d->received.substr(from)});
  };
  auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(20);
  while (!pumpSenders() || kills < kKills) {
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "the senders did not finish";
      break;
    }
    fetch(false);
  }
  fetch(true);
  std::map<std::pair<int, int>, int> shown;
  std::set<std::pair<int, int>> answered;
  int repeated = 0;
  for (const auto& [wasKilled, f] : fetches) {
    std::vector<std::pair<int, int>> ms = Messages(f);
    for (size_t i = 0; i < ms.size(); ++i) {
      if (answered.count(ms[i])) ++repeated;
      ++shown[ms[i]];
      if (!wasKilled || i + 1 < ms.size()) answered.insert(ms[i]);
    }
  }
  for (auto& m : Waiting()) ++shown[m];
  int sent = 0, died = 0, delivered = 0, lost = 0;
  for (int s = 0; s < kSenders; ++s) {
    if (senders[s].door->Wait() != 0) ++died;
    const int told = Count(senders[s].door->received, "Sent\r\n");
    sent += told;
    for (int m = 1; m <= told; ++m) (shown.count({s + 1, m}) ? delivered : lost) += 1;
  }
  std::printf("%d fetcher kills: sent %d delivered %d lost %d repeated %d died %d of %d\n", kills, sent, delivered,
              lost, repeated, died, kSenders);
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(died, 0);
  EXPECT_EQ(repeated, 0);
}

}  // namespace
}  // namespace multinode_test
