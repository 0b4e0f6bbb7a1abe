// Two machines sharing the board's directory over a network file system,
// each door on the unkind client model of its own machine's mount (names
// and sizes answered stale, pages stale for good, ESTALE on a file the
// other machine deleted; the model's clock stopped, so every cached answer
// stays). The faults measured on GlusterFS, each at the moment it struck:
// a sender that died of ESTALE, a message told "Sent" and lost, a message
// shown again after its Enter because of stale pages, and a roster listing
// that missed a caller for the same reason.
#include <gtest/gtest.h>
#include <fcntl.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "door/runtime/online.h"
#include "door/runtime/roster.h"
#include "platform/dos/network_model.h"
#include "tests/multinode/board_files.h"
#include "tests/support/fake_platform.h"
#include "tests/support/remote_caller.h"

namespace multinode_test {
namespace {

// A message of one line, as the door writes it.
std::string Message(const std::string& text) {
  return "\x07 <<< On-Line Message >>>  \r\nFrom Ann Bee using PIRAX at 10:00:00\r\n \r\n\"" + text +
         "\"\r\n \r\nHit RETURN to continue \x01\r\n";
}

// A mount's client, with a hook a test uses to act as the other machine
// right after this one opened a line's message file for appending.
class Hooked final : public dos::HostFs {
 public:
  explicit Hooked(dos::HostFs& inner) : inner_(inner) {}
  std::function<void()> afterAppendOpen;

  int Open(const std::string& path, int flags, mode_t mode) override {
    int fd = inner_.Open(path, flags, mode);
    if (fd >= 0 && (flags & O_APPEND) && path.find("node01.ra") != std::string::npos && afterAppendOpen) {
      auto hook = std::move(afterAppendOpen);
      afterAppendOpen = nullptr;
      hook();
    }
    return fd;
  }
  ssize_t Read(int fd, void* buf, size_t n) override { return inner_.Read(fd, buf, n); }
  ssize_t Write(int fd, const void* buf, size_t n) override { return inner_.Write(fd, buf, n); }
  off_t Seek(int fd, off_t offset, int whence) override { return inner_.Seek(fd, offset, whence); }
  int Close(int fd) override { return inner_.Close(fd); }
  int Fsync(int fd) override { return inner_.Fsync(fd); }
  int Stat(const std::string& path, struct stat* st) override { return inner_.Stat(path, st); }
  int Fstat(int fd, struct stat* st) override { return inner_.Fstat(fd, st); }
  int Rename(const std::string& from, const std::string& to) override { return inner_.Rename(from, to); }
  int Unlink(const std::string& path) override { return inner_.Unlink(path); }
  int Access(const std::string& path, int mode) override { return inner_.Access(path, mode); }
  int ListDir(const std::string& path, std::vector<std::string>& names) override { return inner_.ListDir(path, names); }
  int Fchmod(int fd, mode_t mode) override { return inner_.Fchmod(fd, mode); }
  int Ftruncate(int fd, off_t length) override { return inner_.Ftruncate(fd, length); }
  int Lock(int fd, LockKind kind, off_t start, off_t len) override { return inner_.Lock(fd, kind, start, len); }
  int LockHeld(int fd, off_t start, off_t len) override { return inner_.LockHeld(fd, start, len); }
  ssize_t WriteAt(int fd, const void* buf, size_t n, off_t offset) override {
    return inner_.WriteAt(fd, buf, n, offset);
  }
  int SetModTime(int fd, const struct timespec& mtime) override { return inner_.SetModTime(fd, mtime); }
  long ProcessId() override { return inner_.ProcessId(); }
  int Refresh(int fd, struct stat* st) override { return inner_.Refresh(fd, st); }
  int FreshStat(const std::string& path, struct stat* st) override { return inner_.FreshStat(path, st); }

 private:
  dos::HostFs& inner_;
};

// One machine: its mount, and a door on it (started anew after a kill,
// the mount's caches kept).
struct Machine {
  std::unique_ptr<dos::NetworkModelFs> mount;
  std::unique_ptr<Hooked> hooked;
  std::unique_ptr<testing_support::FakePlatform> p;
  std::unique_ptr<door::Runtime> rt;

  Machine() {
    dos::NetworkModelOptions o;
    o.pauseUs = 0;
    o.nowMs = [] { return int64_t{0}; };  // every cached answer stays
    mount = dos::MakeNetworkModelFs(dos::RealHostFs(), o);
    hooked = std::make_unique<Hooked>(*mount);
  }
  // A door of caller name on this machine, fetching line 1's messages.
  door::Runtime& Door(const std::string& board, const std::string& name) {
    rt.reset();
    mount->Revive();
    p = testing_support::FakePlatform::Make(board, {{"RA", "C:\\RA"}}, {1992, 3, 7, 9, 5, 3, 0}, hooked.get());
    rt = std::make_unique<door::Runtime>(*p);
    testing_support::RemoteAnsiCaller(*rt);
    door::Session& s = rt->session;
    s.UserName = name;
    s.DoorName = "PIRAX";
    s.MultiNode = true;
    s.RemoteAccessMode = true;
    s.OnlineMessageFile = "C:\\RA\\node01.ra";
    return *rt;
  }
  // The door dies like a SIGKILLed one once it waits for a key: its
  // descriptors and locks go, nothing of its own cleans up.
  void KillAtTheNextWait() {
    p->onIdleWait = [this] {
      p->onIdleWait = nullptr;
      mount->KillProcess();
      p->caller().DropCarrier();
    };
  }
  std::string Shown() const { return p->caller().sent; }
};

class NetworkFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(board / "RA");
    board.Write("RA/USERON.BBS", Useron(false, {{"Fetcher Caller"}, {"Ann Bee"}}));
  }
  // What a fetch on m showed of the messages named, in order.
  static std::vector<std::string> Fetched(Machine& m, const std::vector<std::string>& texts) {
    std::vector<std::pair<size_t, std::string>> at;
    for (const std::string& t : texts) {
      const std::string quoted = "\"" + t + "\"";
      for (size_t i = m.Shown().find(quoted); i != std::string::npos; i = m.Shown().find(quoted, i + 1))
        at.push_back({i, t});
    }
    std::sort(at.begin(), at.end());
    std::vector<std::string> out;
    for (auto& [i, t] : at) out.push_back(t);
    return out;
  }

  testing_support::TempDir board;
  Machine a, b;
};

// The crash: machine A sent to line 1 a moment ago (its client still names
// the file), machine B fetched and deleted that file, and A's next send
// opens the deleted file through its cached name: the server answers
// ESTALE. That is "look again", and the message goes to a new file.
TEST_F(NetworkFaults, StaleNameOfADeletedFileIsLookAgainNotDeath) {
  door::Runtime& sender = a.Door(board.path(), "Ann Bee");
  ASSERT_EQ(door::DeliverMessage(sender.nodes().seams(), "C:\\RA\\node01.ra", Message("first")), 0);
  door::Runtime& fetcher = b.Door(board.path(), "Fetcher Caller");
  b.p->caller().Type("\r\r");
  fetcher.nodes().GetOnlineMessage();
  ASSERT_EQ(Fetched(b, {"first"}), std::vector<std::string>{"first"});
  ASSERT_FALSE(board.Exists("RA/node01.ra"));

  a.p->caller().Type("1\rsecond\r\r");
  EXPECT_EQ(testing_support::EndCode([&] { sender.nodes().SendOnlineMessage(); }), -1) << "the sender died";
  EXPECT_NE(a.Shown().find("Sent\r\n"), std::string::npos);
  door::Runtime& again = b.Door(board.path(), "Fetcher Caller");
  b.p->caller().Type("\r\r");
  again.nodes().GetOnlineMessage();
  EXPECT_EQ(Fetched(b, {"first", "second"}), std::vector<std::string>{"second"});
}

// The lost message: A's sender opened line 1's file while it lived; before
// A's lock, B fetched the file and deleted it. A's client still answers the
// old name and size from its cache, so a check of the name there passes and
// the message would go into the deleted file, told "Sent".
TEST_F(NetworkFaults, MessageSentWhileTheFileIsFetchedOnTheOtherMachineArrives) {
  board.Write("RA/node01.ra", Message("waiting"));
  door::Runtime& sender = a.Door(board.path(), "Ann Bee");
  door::Runtime& fetcher = b.Door(board.path(), "Fetcher Caller");
  bool fetched = false;
  a.hooked->afterAppendOpen = [&] {
    fetched = true;
    b.p->caller().Type("\r\r");
    fetcher.nodes().GetOnlineMessage();
  };
  ASSERT_EQ(door::DeliverMessage(sender.nodes().seams(), "C:\\RA\\node01.ra", Message("racing")), 0);
  ASSERT_TRUE(fetched);
  std::vector<std::string> shown = Fetched(b, {"waiting", "racing"});
  door::Runtime& next = b.Door(board.path(), "Fetcher Caller");
  b.p->caller().Type("\r\r\r");
  next.nodes().GetOnlineMessage();
  for (const std::string& m : Fetched(b, {"waiting", "racing"})) shown.push_back(m);
  EXPECT_EQ(std::count(shown.begin(), shown.end(), "racing"), 1) << "told Sent, and lost";
  EXPECT_EQ(std::count(shown.begin(), shown.end(), "waiting"), 1);
}

// Stale pages: a fetch on A answers the first message and is killed at the
// second; a fetch on B answers the second and is killed at the third; the
// next fetch on A must not believe its own old pages, where the second is
// not yet zeroed: it shows the third (whose Enter never came: the one
// repeat), never the second again.
TEST_F(NetworkFaults, KilledFetchesOnTwoMachinesShowNothingAgainAfterItsEnter) {
  board.Write("RA/node01.ra", Message("one") + Message("two") + Message("three"));
  door::Runtime& first = a.Door(board.path(), "Fetcher Caller");
  a.p->caller().Type("\r");
  a.KillAtTheNextWait();
  EXPECT_EQ(testing_support::EndCode([&] { first.nodes().GetOnlineMessage(); }), 1);
  EXPECT_EQ(Fetched(a, {"one", "two", "three"}), (std::vector<std::string>{"one", "two"}));

  door::Runtime& second = b.Door(board.path(), "Fetcher Caller");
  b.p->caller().Type("\r");
  b.KillAtTheNextWait();
  EXPECT_EQ(testing_support::EndCode([&] { second.nodes().GetOnlineMessage(); }), 1);
  EXPECT_EQ(Fetched(b, {"one", "two", "three"}), (std::vector<std::string>{"two", "three"}));

  door::Runtime& third = a.Door(board.path(), "Fetcher Caller");
  a.p->caller().Type("\r\r\r");
  third.nodes().GetOnlineMessage();
  EXPECT_EQ(Fetched(a, {"one", "two", "three"}), std::vector<std::string>{"three"});
  for (const auto& e : std::filesystem::directory_iterator(board / "RA"))
    EXPECT_EQ(e.path().filename(), "USERON.BBS");
}

// Stale pages in the door's own roster: B listed the roster when one door
// was on; a door that joined on A since is in the next listing on B.
TEST_F(NetworkFaults, RosterListingSeesADoorThatJoinedOnTheOtherMachine) {
  dos::Paths onA(*a.mount, dos::Environment({{"DOS_DRIVE_C", board.path()}}), board.path());
  dos::Paths onB(*b.mount, dos::Environment({{"DOS_DRIVE_C", board.path()}}), board.path());
  uint8_t rec[door::kRosterRecordSize] = {};
  auto named = [&](const std::string& n) {
    std::fill(std::begin(rec), std::end(rec), 0);
    rec[0] = static_cast<uint8_t>(n.size());
    std::copy(n.begin(), n.end(), rec + 1);
    return rec;
  };
  dos::FakeClock clock;
  door::Roster first, second;
  ASSERT_EQ(first.Join(onA, clock, "ROSTER.BBS", 1, named("Ann Bee")), 0);
  std::string bytes;
  ASSERT_EQ(door::ReadRoster(onB, clock, "ROSTER.BBS", bytes), 0);
  ASSERT_GE(bytes.size(), 104u);
  EXPECT_EQ(bytes.substr(1, 7), "Ann Bee");
  ASSERT_EQ(second.Join(onA, clock, "ROSTER.BBS", 2, named("Bob Cee")), 0);
  ASSERT_EQ(door::ReadRoster(onB, clock, "ROSTER.BBS", bytes), 0);
  ASSERT_GE(bytes.size(), 208u) << "the roster's size as B's cache had it";
  EXPECT_EQ(bytes.substr(105, 7), "Bob Cee");
  second.Leave();
  ASSERT_EQ(door::ReadRoster(onB, clock, "ROSTER.BBS", bytes), 0);
  EXPECT_EQ(bytes.substr(104, 104), std::string(104, '\0'));
}

}  // namespace
}  // namespace multinode_test
