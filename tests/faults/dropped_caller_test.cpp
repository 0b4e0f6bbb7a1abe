// Callers who drop: the built door runs a whole scripted session (post a
// message over the previous one, list who is on line, send an on-line
// message to line 2, fetch the one waiting for line 1) with the caller on
// a socketpair, and the caller's end is closed at 100 points inside it:
// after the kth byte received, or right after the kth key sent. Every run
// must end with exit code 1 and a whole "Carrier Lost" entry in the log,
// and every file the session touches must be either as it was or wholly
// what a finished session leaves: the display files, the message sent to
// line 2, the message waiting for line 1 (put back, or fetched and gone),
// the colour file; no temporary file is left. The runs go on at once,
// a few at a time, from one loop.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "tests/multinode/board_files.h"
#include "tests/support/board.h"
#include "tests/support/door_process.h"

namespace faults_test {
namespace {

using testing_support::DoorProcess;
using testing_support::TempDir;

constexpr size_t kNever = static_cast<size_t>(-1);

struct Step {
  const char* waitFor;
  const char* keys;
};
// The session; the last step's Q ends it normally, so drops are chosen before it.
const Step kSteps[] = {
    {"Continue :", "\r"},
    {"Make a Choice Now :", "2"},
    {"Re: ", "Dropped calls\r"},
    {"01:", "Nothing is lost when a caller drops.\r"},
    {"02:", "\r"},
    {"SAVE this Message", "Y"},
    {"Make a Choice Now :", "4"},
    {"Continue :", "\r"},
    {"Make a Choice Now :", "5"},
    {"Choose a user", "2\r"},
    {"1 :", "hello mary\r"},
    {"2 :", "\r"},
    {"Continue :", "\r"},
    {"Make a Choice Now :", "6"},
    {"Hit RETURN to continue", "\r"},
    {"Continue :", "\r"},
    {"Make a Choice Now :", "Q"},
};
constexpr size_t kLastStep = std::size(kSteps) - 1;

const std::string kOldAsc = "[1]  01-01-92 10:00:00\r\nBy: Old Caller\r\nan old message\r\n\x01\r\n";
const std::string kOldAns = "\x1b[0;1;36;40m" + kOldAsc;
const std::string kWaiting =
    "\x07 <<< On-Line Message >>>  \r\nFrom Mary Jones using PIRAX at 10:00:00\r\n \r\n\"first\"\r\n \r\n"
    "Hit RETURN to continue \x01\r\n";

const char* const kFakeTime = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";
constexpr bool kSanitized = testing_support::kSanitizedBuild;

// Where the caller's end closes: after that many bytes have arrived, or
// right after that many keys have gone out.
struct Drop {
  size_t afterBytes = kNever;
  size_t afterKeys = kNever;
};

// One caller and the door serving them, on a board of their own.
struct Call {
  explicit Call(Drop d) : drop(d) {
    std::filesystem::create_directories(board / "RA");
    testing_support::DropFile dropFile;
    dropFile.minutes = "600";
    common::NodeConfig cfg = testing_support::TestNodeConfig();
    cfg.MultiNodeSystem = 1;
    testing_support::WriteBoard(board, dropFile, cfg);
    board.Write("TXTFILES/PIRAX.ASC", kOldAsc);
    board.Write("TXTFILES/PIRAX.ANS", kOldAns);
    board.Write("RA/USERON.BBS", multinode_test::Useron(false, {{"John Smith", 2400, "Toronto"},
                                                               {"Mary Jones", 2400, "Ottawa"}}));
    board.Write("RA/node01.ra", kWaiting);
    std::map<std::string, std::string> env = {{"DOS_CONSOLE", "none"}, {"DOS_DRIVE_C", board.path()},
                                              {"KX_DEBUG", "\x01unset"}, {"RA", "C:\\RA"},
                                              {"QUICK", "\x01unset"}, {"RASEM", "\x01unset"},
                                              {"OUTBUFF", "\x01unset"}};
    // The door's own waits (a second after the parting line, half a second
    // after a message is sent) go ten times faster where libfaketime can be
    // preloaded; a sanitized build hangs under it and runs in real time.
    if (!kSanitized && std::filesystem::exists(kFakeTime)) {
      env["LD_PRELOAD"] = kFakeTime;
      env["FAKETIME"] = "+0 x10";
    }
    door = std::make_unique<DoorProcess>(PIRAX_BIN, board.path(), std::vector<std::string>{}, env);
  }

  // Moves the session on with what has arrived; true once the door has ended.
  bool Advance() {
    if (!hungUp) {
      door->Pump(0);
      if (door->received.size() >= drop.afterBytes) HangUp();
      while (!hungUp && step < std::size(kSteps)) {
        size_t at = door->received.find(kSteps[step].waitFor, from);
        if (at == std::string::npos) break;
        from = at + std::strlen(kSteps[step].waitFor);
        if (step == kLastStep) reachedEnd = door->received.size();
        for (const char* k = kSteps[step].keys; *k && !hungUp; ++k) {
          door->Type(std::string_view(k, 1));
          if (++keysSent == drop.afterKeys) HangUp();
        }
        ++step;
      }
    }
    if (!door->Alive()) {
      code = door->Wait(0);
      return true;
    }
    return false;
  }

  void HangUp() {
    door->HangUp();
    hungUp = true;
  }

  TempDir board;
  Drop drop;
  std::unique_ptr<DoorProcess> door;
  size_t step = 0, from = 0, keysSent = 0;
  size_t reachedEnd = 0;  // bytes received when the last menu came (the clean run)
  bool hungUp = false;
  int code = -1;
};

// Runs the calls, at most `parallel` doors at a time; false on a time-out.
bool RunAll(std::vector<std::unique_ptr<Call>>& calls, std::vector<Drop> drops, size_t parallel) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(150);
  size_t next = 0, done = 0;
  std::vector<Call*> active;
  const size_t total = drops.size();
  while (done < total) {
    while (active.size() < parallel && next < total) {
      calls.push_back(std::make_unique<Call>(drops[next++]));
      active.push_back(calls.back().get());
    }
    std::vector<pollfd> fds;
    for (Call* c : active)
      if (c->door->fd() >= 0) fds.push_back({c->door->fd(), POLLIN, 0});
    ::poll(fds.data(), fds.size(), 5);
    for (size_t i = 0; i < active.size();) {
      if (active[i]->Advance()) {
        active.erase(active.begin() + static_cast<long>(i));
        ++done;
      } else {
        ++i;
      }
    }
    if (std::chrono::steady_clock::now() > deadline) return false;
  }
  return true;
}

// Dates and times differ from run to run; the rest must not.
std::string Masked(const std::string& s) {
  static const std::regex stamp(R"(\d\d[-:]\d\d[-:]\d\d)");
  return std::regex_replace(s, stamp, "##");
}

// The files a finished session leaves, as the clean run left them.
struct After {
  std::string asc, ans, sent;
};

void CheckFiles(const Call& c, const After& done, const std::string& what) {
  SCOPED_TRACE(what);
  const TempDir& b = c.board;
  const std::string asc = Masked(b.Read("TXTFILES/PIRAX.ASC")), ans = Masked(b.Read("TXTFILES/PIRAX.ANS"));
  EXPECT_TRUE(asc == Masked(kOldAsc) || asc == done.asc) << "PIRAX.ASC torn:\n" << asc;
  EXPECT_TRUE(ans == Masked(kOldAns) || ans == done.ans) << "PIRAX.ANS torn:\n" << ans;
  EXPECT_EQ(asc == done.asc, ans == done.ans) << "one form saved without the other";
  if (b.Exists("RA/node02.ra")) {
    EXPECT_EQ(Masked(b.Read("RA/node02.ra")), done.sent);
  }
  if (b.Exists("RA/node01.ra")) {
    EXPECT_EQ(b.Read("RA/node01.ra"), kWaiting);
  }
  if (b.Exists("Pirax.CLR")) {
    EXPECT_EQ(b.Read("Pirax.CLR").size(), common::DoorColors::kSize);
  }
  for (auto& e : std::filesystem::recursive_directory_iterator(b.path())) {
    const std::string name = e.path().filename().string();
    EXPECT_FALSE(name.rfind(".pirax-", 0) == 0 || name.find(".tmp") != std::string::npos) << e.path();
  }
}

TEST(DroppedCaller, HundredDropsLoseNothing) {
  ::signal(SIGPIPE, SIG_IGN);  // a key typed as the door ends must not end the test
  // The whole session first: what it leaves, and how far the drops may go.
  std::vector<std::unique_ptr<Call>> clean;
  ASSERT_TRUE(RunAll(clean, {Drop{}}, 1));
  Call& whole = *clean.front();
  ASSERT_EQ(whole.code, 0) << whole.door->received;
  ASSERT_EQ(whole.step, std::size(kSteps));
  After done{Masked(whole.board.Read("TXTFILES/PIRAX.ASC")), Masked(whole.board.Read("TXTFILES/PIRAX.ANS")),
             Masked(whole.board.Read("RA/node02.ra"))};
  ASSERT_NE(done.asc.find("Nothing is lost when a caller drops."), std::string::npos);
  ASSERT_NE(done.sent.find("\"hello mary\""), std::string::npos);
  ASSERT_FALSE(whole.board.Exists("RA/node01.ra"));  // fetched
  CheckFiles(whole, done, "the whole session");

  // 70 drops spread over the bytes the caller receives before the last
  // menu, 30 over the keys typed before the Q.
  const size_t bytes = whole.reachedEnd, keys = whole.keysSent - 1;
  ASSERT_GT(bytes, 1000u);
  std::vector<Drop> drops;
  for (size_t i = 0; i < 70; ++i) drops.push_back(Drop{1 + i * (bytes - 2) / 69, kNever});
  for (size_t i = 0; i < 30; ++i) drops.push_back(Drop{kNever, 1 + i * (keys - 1) / 29});

  std::vector<std::unique_ptr<Call>> calls;
  ASSERT_TRUE(RunAll(calls, drops, 12)) << "doors still running after the time limit";
  const std::regex entry(
      "Error Log Generated by  PIRAX  V4\\.00 \r\n \r\nDate : ## At ##\r\npiraram Termination\r\n"
      "Node : 01\r\nCarrier Lost\r\n");
  int saved = 0, sent = 0, fetched = 0;
  for (const auto& c : calls) {
    const std::string what = c->drop.afterBytes != kNever ? "after byte " + std::to_string(c->drop.afterBytes)
                                                          : "after key " + std::to_string(c->drop.afterKeys);
    EXPECT_EQ(c->code, 1) << what;
    const std::string log = c->board.Read("pira_ERR.LOG");
    EXPECT_TRUE(std::regex_match(Masked(log), entry)) << what << "\n" << log;
    CheckFiles(*c, done, what);
    saved += Masked(c->board.Read("TXTFILES/PIRAX.ASC")) == done.asc;
    sent += c->board.Exists("RA/node02.ra");
    fetched += !c->board.Exists("RA/node01.ra");
  }
  // The drops really fall all over the session.
  EXPECT_GT(saved, 10);
  EXPECT_LT(saved, 90);
  EXPECT_GT(sent, 5);
  EXPECT_LT(fetched, 30);
  std::cout << "100 drops: every run ended with 1 and its log entry; message saved in " << saved
            << ", on-line message sent in " << sent << ", waiting message fetched in " << fetched << "\n";
}

}  // namespace
}  // namespace faults_test
