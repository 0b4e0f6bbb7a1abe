// The sysop's keyboard: the console terminal's input, read without blocking
// while the console is attached, decoded into PC key codes. It never changes
// the terminal's modes; the console does that when it attaches. Two keys
// belong to the terminal rather than the program: Ctrl-L repaints it, and
// while it is too small for the program (the console shows its size notice)
// every key but Ctrl-C is dropped, since the sysop cannot see what it does.
#include "platform/screen/keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/screen/console.h"

namespace screen {

namespace {

constexpr int kMaxReadsPerLook = 16;  // a flood of input cannot hold the door in one call
constexpr uint8_t kCtrlC = 0x03, kCtrlL = 0x0C;

class ConsoleKeyboard final : public Keyboard {
 public:
  ConsoleKeyboard(Console& console, dos::Clock& clock) : console_(console), clock_(clock) {}

  bool KeyWaiting() override {
    Pump();
    return !ready_.empty();
  }
  uint8_t ReadCode() override {
    if (ready_.empty()) Pump();
    if (ready_.empty()) return 0;
    uint8_t c = ready_.front();
    ready_.pop_front();
    return c;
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
    Sort();
  }

  // Moves decoded keys to ready_, keeping those for the terminal back. A
  // two-code key leaves the decoder whole, so its second code is never
  // taken for Ctrl-L.
  void Sort() {
    while (decoder_->HasKey()) {
      uint8_t c = decoder_->NextCode();
      uint8_t scan = c == 0 && decoder_->HasKey() ? decoder_->NextCode() : 0;
      if (c == kCtrlL) {
        console_.Repaint();
        continue;
      }
      if (console_.TooSmall() && c != kCtrlC) continue;
      ready_.push_back(c);
      if (c == 0) ready_.push_back(scan);
    }
  }

  Console& console_;
  dos::Clock& clock_;
  std::unique_ptr<KeyDecoder> decoder_;
  std::deque<uint8_t> ready_;
  bool ended_ = false;
};

}  // namespace

std::unique_ptr<Keyboard> MakeKeyboard(Console& console, dos::Clock& clock) {
  return std::make_unique<ConsoleKeyboard>(console, clock);
}

}  // namespace screen
