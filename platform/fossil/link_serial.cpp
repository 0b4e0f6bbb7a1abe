// The serial link: a /dev device through termios, raw 8N1 at whatever speed
// the board set. DTR (FOSSIL 06h) and DCD come from the modem-control
// ioctls; a device without modem lines (a pty) has carrier until it hangs up
// and is closed to hang up. CTS/RTS (FOSSIL 0Fh, AL bit 1) is CRTSCTS.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/fossil/link_fd.h"

namespace fossil {

namespace {

class SerialLink final : public FdLink {
 public:
  explicit SerialLink(int fd) : FdLink(fd, fd, true, Release::kClose), fd_(fd) {
    int lines = 0;
    modemLines_ = ::ioctl(fd_, TIOCMGET, &lines) == 0;
  }

  bool Carrier() override {
    int lines = 0;
    if (!modemLines_ || ReadFd() < 0) return true;
    if (::ioctl(fd_, TIOCMGET, &lines) != 0) return true;
    return (lines & TIOCM_CAR) != 0;
  }

  void SetDtr(bool raise) override {
    if (!modemLines_ || ReadFd() < 0) return;
    int bit = TIOCM_DTR;
    ::ioctl(fd_, raise ? TIOCMBIS : TIOCMBIC, &bit);
  }

  void SetFlowControl(bool ctsRts) override {
    termios t{};
    if (ReadFd() < 0 || ::tcgetattr(fd_, &t) != 0) return;
    if (ctsRts) t.c_cflag |= CRTSCTS;
    else t.c_cflag &= ~CRTSCTS;
    ::tcsetattr(fd_, TCSANOW, &t);
  }

  // With modem lines DTR is already down and the modem drops DCD itself.
  bool HangUp() override { return modemLines_ ? false : FdLink::HangUp(); }

 protected:
  void MakeRaw(termios& t) const override {
    FdLink::MakeRaw(t);
    t.c_cflag &= ~(CSTOPB | CRTSCTS);
    // CLOCAL: carrier is watched through DCD, not by reads ending.
    t.c_cflag |= CREAD | CLOCAL;
  }

 private:
  int fd_;
  bool modemLines_ = false;
};

}  // namespace

std::unique_ptr<Link> OpenSerialLink(const std::string& target, std::string& why) {
  // O_NONBLOCK: opening must not wait for carrier; O_NOCTTY: a device is not
  // the door's controlling terminal.
  int fd = ::open(target.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    why = target + ": " + std::strerror(errno);
    return nullptr;
  }
  if (!::isatty(fd)) {
    ::close(fd);
    why = target + " is not a serial device";
    return nullptr;
  }
  auto link = std::make_unique<SerialLink>(fd);
  why = link->Start();
  if (!why.empty()) return nullptr;
  return link;
}

}  // namespace fossil
