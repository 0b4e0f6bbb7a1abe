// The sysop's keyboard: the console terminal's input, read without blocking
// while the console is attached, decoded into PC key codes. It never changes
// the terminal's modes; the console does that when it attaches.
#include "platform/screen/keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/screen/console.h"

namespace screen {

namespace {

constexpr int kMaxReadsPerLook = 16;  // a flood of input cannot hold the door in one call

class ConsoleKeyboard final : public Keyboard {
 public:
  ConsoleKeyboard(Console& console, dos::Clock& clock) : console_(console), clock_(clock) {}

  bool KeyWaiting() override {
    Pump();
    return decoder_ && decoder_->HasKey();
  }
  uint8_t ReadCode() override {
    if (!decoder_ || !decoder_->HasKey()) Pump();
    return decoder_ ? decoder_->NextCode() : 0;
  }
  int PollFd() const override { return !ended_ && console_.Attached() ? console_.InputFd() : -1; }
  int64_t Deadline() const override { return decoder_ ? decoder_->PendingDeadline() : -1; }

 private:
  void Pump() {
    int fd = PollFd();
    if (fd >= 0 && !decoder_) decoder_ = std::make_unique<KeyDecoder>(console_.Term(), console_.Utf8());
    if (!decoder_) return;
    for (int i = 0; fd >= 0 && i < kMaxReadsPerLook; ++i) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 0) <= 0) break;
      if (p.revents & (POLLERR | POLLNVAL)) {
        ended_ = true;
        break;
      }
      if (!(p.revents & POLLIN)) {
        if (p.revents & POLLHUP) ended_ = true;  // the terminal has gone: poll would never sleep again
        break;
      }
      char buf[256];
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n > 0) {
        decoder_->Feed(std::string_view(buf, static_cast<size_t>(n)), clock_.MonotonicMs());
        if (static_cast<size_t>(n) < sizeof buf) break;
      } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        break;
      } else {
        ended_ = true;
        break;
      }
    }
    decoder_->Tick(clock_.MonotonicMs());
  }

  Console& console_;
  dos::Clock& clock_;
  std::unique_ptr<KeyDecoder> decoder_;
  bool ended_ = false;
};

}  // namespace

std::unique_ptr<Keyboard> MakeKeyboard(Console& console, dos::Clock& clock) {
  return std::make_unique<ConsoleKeyboard>(console, clock);
}

}  // namespace screen
