// A disk failure in a door run on a pty, as a board runs a stdio door: the
// door ends with the run-time error and its log entry, and leaves the pty
// in exactly the modes the board gave it (cooked, echo, its own erase
// character), also when the error log itself cannot be written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/support/board.h"

namespace faults_test {
namespace {

using testing_support::TempDir;

// The door on a pty whose slave the test keeps open, to read its modes after the door is gone.
class PtyDoor {
 public:
  PtyDoor(const TempDir& board, const termios& modes) {
    termios t = modes;
    winsize ws{25, 80, 0, 0};
    if (::openpty(&master_, &slave_, nullptr, &t, &ws) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setsid();
      ::ioctl(slave_, TIOCSCTTY, 0);
      ::dup2(slave_, 0);
      ::dup2(slave_, 1);
      int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 2);
      for (int f = 3; f < 256; ++f) ::close(f);
      if (::chdir(board.path().c_str()) != 0) ::_exit(126);
      ::setenv("DOS_DRIVE_C", board.path().c_str(), 1);
      ::setenv("TERM", "xterm", 1);
      for (const char* v : {"DOS_CONSOLE", "FOSSIL_COM1", "KX_DEBUG", "RA", "QUICK", "RASEM", "OUTBUFF"}) ::unsetenv(v);
      ::execl(PIRAX_BIN, PIRAX_BIN, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  }
  ~PtyDoor() {
    if (pid_ > 0 && code_ < 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
  }

  // Waits for text after what was waited for before, then types keys.
  bool Then(const std::string& text, const std::string& keys) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (received_.find(text, from_) == std::string::npos) {
      if (std::chrono::steady_clock::now() > end) return false;
      Pump(20);
    }
    from_ = received_.find(text, from_) + text.size();
    if (::write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) return false;
    return true;
  }

  // The exit code, -1 after 20 s.
  int Wait() {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
      int st = 0;
      if (::waitpid(pid_, &st, WNOHANG) == pid_) return code_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      Pump(20);
    }
    return -1;
  }

  termios Modes() const {
    termios t{};
    ::tcgetattr(slave_, &t);
    return t;
  }
  const std::string& received() const { return received_; }

 private:
  void Pump(int ms) {
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(master_, buf, sizeof buf)) > 0) received_.append(buf, static_cast<size_t>(n));
  }
  int master_ = -1, slave_ = -1;
  pid_t pid_ = -1;
  int code_ = -1;
  std::string received_;
  size_t from_ = 0;
};

// A board's cooked pty with a setting of its own, so a restore to some
// default would show.
termios BoardModes() {
  termios t{};
  ::cfmakeraw(&t);
  t.c_iflag = ICRNL | IXON | BRKINT | IMAXBEL;
  t.c_oflag = OPOST | ONLCR;
  t.c_cflag = CS8 | CREAD | HUPCL;
  t.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN | ECHOCTL;
  t.c_cc[VINTR] = 3;
  t.c_cc[VERASE] = 8;  // the board's choice, not the usual 7Fh
  t.c_cc[VKILL] = 21;
  t.c_cc[VEOF] = 4;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  ::cfsetspeed(&t, B38400);
  return t;
}

bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

struct Case {
  const char* name;
  const char* directoryInTheWay;  // a directory where the door wants to write a file
  int code;
  bool logged;
};

TEST(TerminalRestored, DiskFailureDuringASaveOnAPty) {
  const Case cases[] = {
      {"display file cannot be created", "TXTFILES/PIRAX.ASC", 5, true},
      {"neither the display file nor the log", "pira_ERR.LOG", 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir board;
    testing_support::WriteBoard(board);
    board.Write("TXTFILES/PIRAX.ANS", "old\r\n");
    std::filesystem::create_directories(board / "TXTFILES/PIRAX.ASC");
    std::filesystem::create_directories(board / c.directoryInTheWay);
    const termios before = BoardModes();
    PtyDoor door(board, before);
    ASSERT_TRUE(door.Then("Continue :", "\r")) << door.received();
    ASSERT_TRUE(door.Then("Make a Choice Now :", "2"));
    ASSERT_TRUE(door.Then("Re: ", "Subject\r"));
    ASSERT_TRUE(door.Then("01:", "A line.\r"));
    ASSERT_TRUE(door.Then("02:", "\r"));
    ASSERT_TRUE(door.Then("SAVE this Message", ""));
    EXPECT_FALSE(SameModes(door.Modes(), before)) << "the door never put the pty in raw mode";
    ASSERT_TRUE(door.Then("", "Y"));
    EXPECT_EQ(door.Wait(), c.code);
    EXPECT_TRUE(SameModes(door.Modes(), before)) << "the pty was left in other modes";
    if (c.logged) {
      const std::string log = board.Read("pira_ERR.LOG");
      EXPECT_NE(log.find("Run-time error occurred\r\nNode : 01\r\nExitcode = 5\r\nDOS ERROR      :File access denied\r\n"),
                std::string::npos)
          << log;
    }
    EXPECT_EQ(board.Read("TXTFILES/PIRAX.ANS"), "old\r\n");
    for (auto& e : std::filesystem::directory_iterator(board / "TXTFILES"))
      EXPECT_NE(e.path().filename().string().rfind(".pirax-", 0), 0u) << e.path();
  }
}

}  // namespace
}  // namespace faults_test
