// Descriptor links: the session set-up and restore of descriptors (raw mode,
// O_NONBLOCK), non-blocking reads and writes, hang-up; and the fd:N link, a
// descriptor the board left open for the door (a socket or a pty).
#include "platform/fossil/link_fd.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace fossil {

namespace {

bool Again(int err) { return err == EAGAIN || err == EWOULDBLOCK || err == EINTR; }

std::string ErrnoText(int err) { return std::strerror(err); }

}  // namespace

FdLink::FdLink(int readFd, int writeFd, bool owned, Release release)
    : owned_(owned), release_(release) {
  sides_[0].fd = readFd;
  sides_[1].fd = writeFd;
  sideCount_ = readFd == writeFd ? 1 : 2;
}

FdLink::~FdLink() {
  Restore();
  if (!owned_) return;
  for (int i = 0; i < sideCount_; ++i) {
    if (sides_[i].fd >= 0) ::close(sides_[i].fd);
  }
}

std::string FdLink::Start() {
  static constexpr int kNeed[2] = {O_RDONLY, O_WRONLY};  // access each side must have
  struct stat st[2]{};
  for (int i = 0; i < sideCount_; ++i) {
    Side& s = sides_[i];
    // Every flag is read before any is set: fds 0 and 1 often share one open
    // file, and the second read would otherwise save our own O_NONBLOCK.
    s.savedFlags = ::fcntl(s.fd, F_GETFL);
    if (s.savedFlags == -1) return "descriptor " + std::to_string(s.fd) + " is not open";
    int mode = s.savedFlags & O_ACCMODE;
    int need = sideCount_ == 1 ? O_RDWR : kNeed[i];
    if (mode != O_RDWR && mode != need) {
      return "descriptor " + std::to_string(s.fd) + " is not open for " +
             (need == O_RDWR ? "reading and writing" : need == O_RDONLY ? "reading" : "writing");
    }
    if (::fstat(s.fd, &st[i]) == 0) s.socket = S_ISSOCK(st[i].st_mode);
  }
  for (int i = 0; i < sideCount_; ++i) {
    Side& s = sides_[i];
    if (!::isatty(s.fd)) continue;
    // fd 0 and fd 1 on the same terminal: its one set of modes is saved once.
    if (i == 1 && sides_[0].setTermios && st[0].st_rdev == st[1].st_rdev) continue;
    termios now{};
    if (::tcgetattr(s.fd, &now) != 0) continue;
    if (!s.haveOriginal) s.saved = now;
    termios raw = now;
    MakeRaw(raw);
    if (::tcsetattr(s.fd, TCSANOW, &raw) != 0) {
      int err = errno;
      Restore();
      return "cannot set terminal modes: " + ErrnoText(err);
    }
    s.setTermios = true;
  }
  for (int i = 0; i < sideCount_; ++i) {
    ::fcntl(sides_[i].fd, F_SETFL, sides_[i].savedFlags | O_NONBLOCK);
  }
  started_ = true;
  return "";
}

void FdLink::KeepOriginalModes(int fd, const termios& original) {
  for (int i = 0; i < sideCount_; ++i) {
    if (sides_[i].fd != fd) continue;
    sides_[i].saved = original;
    sides_[i].haveOriginal = true;
  }
}

void FdLink::MakeRaw(termios& t) const { MakeSessionRaw(t); }

void MakeSessionRaw(termios& t) {
  t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
  t.c_oflag &= ~OPOST;
  t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~(CSIZE | PARENB);
  t.c_cflag |= CS8;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
}

int FdLink::TerminalFd() const {
  for (int i = 0; i < sideCount_; ++i) {
    if (sides_[i].setTermios) return sides_[i].fd;
  }
  return -1;
}

void FdLink::Restore() {
  if (restored_) return;
  restored_ = true;
  for (int i = sideCount_ - 1; i >= 0; --i) {
    Side& s = sides_[i];
    if (s.fd < 0) continue;
    if (s.setTermios) ::tcsetattr(s.fd, TCSANOW, &s.saved);
    if (s.savedFlags != -1 && started_) ::fcntl(s.fd, F_SETFL, s.savedFlags);
  }
}

IoResult FdLink::Read(uint8_t* buf, size_t n) {
  int fd = sides_[0].fd;
  if (fd < 0) return {IoStatus::kClosed, 0, EBADF};
  ssize_t r = ::read(fd, buf, n);
  if (r > 0) return {IoStatus::kDone, static_cast<size_t>(r), 0};
  if (r == 0) return {IoStatus::kClosed, 0, 0};
  int err = errno;
  if (Again(err)) return {IoStatus::kWouldBlock, 0, 0};
  return {IoStatus::kClosed, 0, err};
}

IoResult FdLink::Write(const uint8_t* buf, size_t n) {
  const Side& s = sides_[sideCount_ - 1];
  if (s.fd < 0) return {IoStatus::kClosed, 0, EBADF};
  if (n > SSIZE_MAX) n = SSIZE_MAX;
  // MSG_NOSIGNAL: a caller gone from a socket is a lost carrier, not SIGPIPE.
  ssize_t r = s.socket ? ::send(s.fd, buf, n, MSG_NOSIGNAL) : ::write(s.fd, buf, n);
  if (r >= 0) return {IoStatus::kDone, static_cast<size_t>(r), 0};
  int err = errno;
  if (Again(err)) return {IoStatus::kWouldBlock, 0, 0};
  return {IoStatus::kClosed, 0, err};
}

bool FdLink::WaitWritable(int ms) {
  int fd = sides_[sideCount_ - 1].fd;
  if (fd < 0) return false;
  pollfd p{fd, POLLOUT, 0};
  int r = ::poll(&p, 1, ms);
  if (r <= 0) return true;  // time-out or a signal: the caller looks again
  return (p.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0;
}

// TIOCOUTQ on a terminal; the same request is SIOCOUTQ on a socket (bytes
// the peer has not read, or for TCP not acknowledged). Pipes cannot tell.
size_t FdLink::Queued() const {
  int fd = sides_[sideCount_ - 1].fd;
  int n = 0;
  if (fd < 0 || ::ioctl(fd, TIOCOUTQ, &n) != 0 || n < 0) return 0;
  return static_cast<size_t>(n);
}

bool FdLink::HangUp() {
  Restore();  // the board gets its terminal and flags back before the line goes
  for (int i = 0; i < sideCount_; ++i) {
    Side& s = sides_[i];
    if (s.fd < 0) continue;
    if (s.socket) {
      ::shutdown(s.fd, SHUT_RDWR);
      continue;  // still ours to close if owned; reads now see the end
    }
    if (release_ == Release::kNullDevice) {
      int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
      if (null >= 0) {
        ::dup2(null, s.fd);
        ::close(null);
      } else {
        ::close(s.fd);
      }
    } else {
      ::close(s.fd);
    }
    s.fd = -1;
  }
  return true;
}

std::unique_ptr<Link> OpenFdLink(const std::string& target, std::string& why) {
  long fd = -1;
  if (!ParseDecimal(target, INT_MAX, fd)) {
    why = "\"" + target + "\" is not a descriptor number";
    return nullptr;
  }
  auto link = std::make_unique<FdLink>(static_cast<int>(fd), static_cast<int>(fd), false,
                                       FdLink::Release::kClose);
  why = link->Start();
  if (!why.empty()) return nullptr;
  return link;
}

}  // namespace fossil
