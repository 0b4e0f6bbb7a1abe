// What the serial-driver tests share: a driver on a fake clock with its debug
// lines collected, and the far end of a link (socketpair, pty, listener)
// read and written the way a caller or a board would.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/fake_clock.h"
#include "platform/dos/env.h"
#include "platform/fossil/driver.h"

namespace fossil_test {

// A descriptor the test owns; Release() when the driver has closed it.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { Close(); }
  Fd(Fd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  Fd& operator=(Fd&& o) noexcept {
    if (this != &o) { Close(); fd_ = o.fd_; o.fd_ = -1; }
    return *this;
  }
  int get() const { return fd_; }
  void Close() { if (fd_ >= 0) ::close(fd_); fd_ = -1; }
  void Release() { fd_ = -1; }

 private:
  int fd_ = -1;
};

// Both ends of a socketpair: door is handed to the driver as fd:N.
struct SocketPair {
  Fd door, caller;
  explicit SocketPair(int type = SOCK_STREAM) {
    int sv[2];
    if (::socketpair(AF_UNIX, type | SOCK_CLOEXEC, 0, sv) == 0) { door = Fd(sv[0]); caller = Fd(sv[1]); }
  }
};

// A pty: the driver gets the slave, the test plays the board on the master.
struct Pty {
  Fd master, slave;
  std::string slavePath;
  Pty() {
    int m = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m < 0 || ::grantpt(m) != 0 || ::unlockpt(m) != 0) { if (m >= 0) ::close(m); return; }
    master = Fd(m);
    slavePath = ::ptsname(m);
    slave = Fd(::open(slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  }
};

// Everything readable on fd within a safety bound; stops after want bytes
// (or, with want 0, at the first pause). A closed end reads as eof.
struct Received {
  std::string bytes;
  bool eof = false;
  int error = 0;
};
inline Received ReadFrom(int fd, size_t want = 0, int boundMs = 2000) {
  Received r;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    int wait = want == 0 ? (r.bytes.empty() ? boundMs : 50) : boundMs;
    if (::poll(&p, 1, wait) <= 0) return r;
    char buf[65536];
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) { r.eof = true; return r; }
    if (n < 0) { r.error = errno; r.eof = errno != EAGAIN && errno != EINTR; return r; }
    r.bytes.append(buf, static_cast<size_t>(n));
    if (want != 0 && r.bytes.size() >= want) return r;
  }
}

// Bytes waiting on fd right now, without waiting for more.
inline std::string ReadyOn(int fd) {
  std::string out;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) return out;
    char buf[65536];
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) return out;
    out.append(buf, static_cast<size_t>(n));
  }
}

inline void WriteTo(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// A driver on a fake clock; FOSSIL_COMn from vars, debug lines kept.
struct Harness {
  dos::FakeClock clock;
  std::vector<std::string> debug;
  std::unique_ptr<fossil::Driver> driver;

  explicit Harness(std::map<std::string, std::string> vars, fossil::DriverTuning tuning = {}) {
    driver = fossil::MakeDriver(dos::Environment(std::move(vars)), clock,
                                [this](std::string_view line) { debug.emplace_back(line); },
                                std::move(tuning));
  }
  static std::map<std::string, std::string> Com1(const std::string& value) { return {{"FOSSIL_COM1", value}}; }
  static std::string FdValue(int fd) { return "fd:" + std::to_string(fd); }

  fossil::Driver& d() { return *driver; }
  uint16_t Init(uint16_t port = 0) { return driver->Init(fossil::kFnInitExt, port); }
  void Send(const std::string& bytes, uint16_t port = 0) {
    for (unsigned char c : bytes) driver->Transmit(port, c);
  }
  bool Carrier(uint16_t port = 0) { return (driver->Status(port) & fossil::kStatusCarrier) != 0; }
  bool DataReady(uint16_t port = 0) { return (driver->Status(port) & fossil::kStatusDataReady) != 0; }
  // Everything received, after a wait has ended (so the OS is asked at once).
  std::string Drain(uint16_t port = 0) {
    std::string out;
    driver->WaitEnded(port);
    while (DataReady(port)) {
      out.push_back(static_cast<char>(driver->Receive(port)));
      driver->WaitEnded(port);
    }
    return out;
  }
  // The caller's bytes, once they have reached the driver: waits in poll()
  // on the driver's descriptor as the runtime does.
  std::string ReceiveSome(size_t want, uint16_t port = 0) {
    std::string out;
    for (int tries = 0; tries < 200 && out.size() < want; ++tries) {
      out += Drain(port);
      if (out.size() >= want) break;
      int fd = driver->PollFd(port);
      if (fd < 0) break;
      pollfd p{fd, POLLIN, 0};
      ::poll(&p, 1, 10);
    }
    return out;
  }
  bool DebugHas(const std::string& part) const {
    for (const auto& line : debug) if (line.find(part) != std::string::npos) return true;
    return false;
  }
  std::string DebugText() const {
    std::string all;
    for (const auto& line : debug) all += line + "\n";
    return all;
  }
};

inline bool SameTermios(const termios& a, const termios& b) {
  if (a.c_iflag != b.c_iflag || a.c_oflag != b.c_oflag || a.c_cflag != b.c_cflag || a.c_lflag != b.c_lflag) return false;
  for (int i = 0; i < NCCS; ++i) if (a.c_cc[i] != b.c_cc[i]) return false;
  return cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

}  // namespace fossil_test
