// Runs a built program as a board would: in a board directory, with the
// caller on a socketpair (FOSSIL_COM1=fd:3) or on a pty, an environment of
// the test's choosing, keys sent when the test says, everything the caller
// received collected. Every wait is bounded, so a hung door fails the test
// instead of hanging it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace testing_support {

// Whether this build is sanitized. libfaketime cannot run a sanitized
// program: its start-up dlsym() allocates while AddressSanitizer's allocator
// is still being set up, and with some address layouts the program hangs
// for ever. Tests that need faketime skip in such a build (the g++ build runs
// them).
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitizedBuild = true;
#else
inline constexpr bool kSanitizedBuild = false;
#endif
#else
inline constexpr bool kSanitizedBuild = false;
#endif

// In a test or a fixture's SetUp: skips where faketime cannot run the door.
#define SKIP_UNLESS_FAKETIME_WORKS()                                                        \
  do {                                                                                      \
    if (::testing_support::kSanitizedBuild)                                                 \
      GTEST_SKIP() << "libfaketime hangs a sanitized program at start-up; the g++ build runs this"; \
  } while (0)

// The faketime wrapper shares its clock with the program through
// /dev/shm/faketime_shm_<pid> and sem.faketime_sem_<pid>; a wrapper that
// was killed leaves them behind, and a later wrapper that gets the same
// process id then fails to start ("shm_open failed: File exists"). Files of
// processes that no longer exist are removed before each start.
inline void RemoveStaleFaketimeFiles() {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/dev/shm", ec)) {
    const std::string name = e.path().filename().string();
    std::string digits;
    for (const char* prefix : {"faketime_shm_", "sem.faketime_sem_"})
      if (name.rfind(prefix, 0) == 0) digits = name.substr(std::strlen(prefix));
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    const long pid = std::strtol(digits.c_str(), nullptr, 10);
    if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) std::filesystem::remove(e.path(), ec);
  }
}

// For a caller on a pty: the modes the slave has from the start (a board's
// cooked pty), and whether the test keeps the slave open (PtySlave()) to
// look at its modes after the program has ended.
struct DoorPtySetup {
  const termios* modes = nullptr;
  bool keepSlave = false;
};

class DoorProcess {
 public:
  // Socket: the caller on a socketpair at fd 3, FOSSIL_COM1=fd:3 unless the
  // test sets it; SocketAlone: the same socket with no FOSSIL_COM1 at all
  // (the drop file names the descriptor); Pty: on standard input/output.
  enum class Link { Socket, SocketAlone, Pty, None };
  using PtySetup = DoorPtySetup;

  // Starts program in dir with args; env adds to (or, with value "\x01unset", removes from) the test's environment.
  DoorProcess(const std::string& program, const std::string& dir, std::vector<std::string> args,
              std::map<std::string, std::string> env, Link link = Link::Socket,
              std::vector<std::string> wrapper = {}, PtySetup pty = {}) {
    if (!wrapper.empty() && wrapper.front() == "faketime") RemoveStaleFaketimeFiles();
    int childFd = -1;
    if (link == Link::Socket || link == Link::SocketAlone) {
      int sv[2];
      ::socketpair(AF_UNIX, SOCK_STREAM, 0, sv);
      fd_ = sv[0];
      childFd = sv[1];
    } else if (link == Link::Pty) {
      int slave = -1;
      ::openpty(&fd_, &slave, nullptr, pty.modes, nullptr);
      childFd = slave;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      if (::chdir(dir.c_str()) != 0) ::_exit(126);
      for (auto& [k, v] : env) {
        if (v == "\x01unset") ::unsetenv(k.c_str());
        else ::setenv(k.c_str(), v.c_str(), 1);
      }
      if (link == Link::Socket || link == Link::SocketAlone) {
        ::dup2(childFd, 3);
        if (link == Link::Socket) ::setenv("FOSSIL_COM1", "fd:3", 0);
        int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
      } else if (link == Link::Pty) {
        // The master is the board's side: a copy left open here (it is often
        // fd 3, which the loop below keeps) would keep the pty up after
        // the test closes its own.
        if (fd_ > 2) ::close(fd_);
        ::setsid();
        ::ioctl(childFd, TIOCSCTTY, 0);
        ::dup2(childFd, 0);
        ::dup2(childFd, 1);
      } else {
        int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
      }
      for (int f = 4; f < 256; ++f) ::close(f);
      std::vector<std::string> all = wrapper;
      all.push_back(program);
      for (auto& a : args) all.push_back(a);
      std::vector<char*> argv;
      for (auto& a : all) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execvp(argv[0], argv.data());
      ::_exit(127);
    }
    if (link == Link::Pty && pty.keepSlave) slave_ = childFd;
    else if (childFd >= 0) ::close(childFd);
    if (fd_ >= 0) ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
  }

  ~DoorProcess() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      int st;
      ::waitpid(pid_, &st, 0);
    }
    if (fd_ >= 0) ::close(fd_);
    if (slave_ >= 0) ::close(slave_);
  }

  int fd() const { return fd_; }
  int PtySlave() const { return slave_; }
  pid_t pid() const { return pid_; }

  // Sends the caller's keys.
  void Type(std::string_view keys) {
    size_t off = 0;
    while (off < keys.size()) {
      ssize_t n = ::write(fd_, keys.data() + off, keys.size() - off);
      if (n > 0) off += static_cast<size_t>(n);
      else if (n < 0 && errno != EAGAIN && errno != EINTR) return;
      else Pump(10);
    }
  }

  // Reads what arrived within ms.
  void Pump(int ms) {
    if (fd_ < 0) return;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return;
    char buf[65536];
    for (;;) {
      ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n > 0) received.append(buf, static_cast<size_t>(n));
      else { if (n == 0 || (errno != EAGAIN && errno != EINTR)) eof = true; break; }
    }
  }

  // Waits until text has arrived (true) or ms passed / the link closed (false).
  bool WaitFor(std::string_view text, int ms = 10000, size_t from = 0) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (received.find(text, from) == std::string::npos) {
      if (std::chrono::steady_clock::now() >= end) return false;
      if (eof && !Alive()) return received.find(text, from) != std::string::npos;
      Pump(20);
    }
    return true;
  }

  // Waits for the program to end; gives its exit code, or -1 on time-out
  // (the program is then killed), or 128+signal.
  int Wait(int ms = 20000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!exited_) {
      int st = 0;
      pid_t r = ::waitpid(pid_, &st, WNOHANG);
      if (r == pid_) {
        exited_ = true;
        status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        break;
      }
      if (std::chrono::steady_clock::now() >= end) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &st, 0);
        exited_ = true;
        status_ = -1;
        break;
      }
      Pump(20);
    }
    Pump(0);
    return status_;
  }

  bool Alive() {
    if (exited_) return false;
    int st = 0;
    pid_t r = ::waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
      exited_ = true;
      status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      return false;
    }
    return true;
  }

  // Closes the caller's end: the door sees its carrier drop.
  void HangUp() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  std::string received;
  bool eof = false;

 private:
  int fd_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = -1;
};

}  // namespace testing_support
