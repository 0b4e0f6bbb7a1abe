// A drop file or a node configuration that is no file (a FIFO nobody
// writes, /dev/zero): the door neither hangs nor spins, ends at once with
// the drop file's code 4 or the configuration's 11 and its log entry, and
// the board's signals are answered at every moment of the start-up.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "tests/boards/board_run.h"

namespace {

using boards_test::BoardRun;
using boards_test::DoorProcess;

// Waits up to ms for the door to end; a door still running then is stopped
// with SIGTERM and, 2 s later, SIGKILL, so a hang fails instead of stalling.
bool EndsWithin(DoorProcess& d, int ms) {
  auto until = [&](int wait) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait);
    while (d.Alive() && std::chrono::steady_clock::now() < end) d.Pump(20);
    return !d.Alive();
  };
  if (until(ms)) return true;
  ::kill(d.pid(), SIGTERM);
  if (until(2000)) return false;
  ::kill(d.pid(), SIGKILL);
  return false;
}

TEST_F(BoardRun, DropFileOrConfigurationThatIsNoFileEndsAtOnce) {
  ASSERT_EQ(::mkfifo((board / "FIFO.DEF").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((board / "FIFO.CFG").c_str(), 0600), 0);
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int code;
    const char* logged;
  };
  const Case cases[] = {
      {"-D a FIFO", {"-C", "PIRAX01.CFG", "-D", "FIFO.DEF"}, 4, "Termination"},
      {"-D /dev/zero", {"-C", "PIRAX01.CFG", "-D", "/dev/zero"}, 4, "Termination"},
      {"-C a FIFO", {"-C", "FIFO.CFG"}, 11, "Termination"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(board / "pira_ERR.LOG");
    auto d = Start(DoorProcess::Link::Socket, {}, {}, false, c.args);
    ASSERT_TRUE(EndsWithin(*d, 5000)) << "hangs";
    EXPECT_EQ(d->Wait(), c.code);
    EXPECT_NE(Log().find(c.logged), std::string::npos) << Log();
  }
}

// SIGTERM, SIGHUP and SIGINT from the first moments on: each ends the door
// as a lost carrier (code 1), however far its start-up has come.
TEST_F(BoardRun, SignalsAreAnsweredAtEveryMomentOfTheStartUp) {
  const int signals[] = {SIGTERM, SIGHUP, SIGINT};
  int i = 0;
  for (int ms : {100, 250, 500, 800, 1100, 1500}) {
    const int sig = signals[i++ % 3];
    SCOPED_TRACE(std::to_string(ms) + " ms, signal " + std::to_string(sig));
    auto d = Start(DoorProcess::Link::Socket, {}, {}, false);
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) d->Pump(10);
    ::kill(d->pid(), sig);
    ASSERT_TRUE(EndsWithin(*d, 5000)) << "still running";
    EXPECT_EQ(d->Wait(), 1);
  }
}

}  // namespace
