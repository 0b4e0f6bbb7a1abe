// The terminal object, its waits, and the real one.
#include "platform/terminal.h"

#include <poll.h>

#include <climits>

#include "platform/host.h"

Terminal::Terminal(dos::Clock& clock, std::unique_ptr<screen::Console> console,
                   std::unique_ptr<screen::Keyboard> keyboard, std::shared_ptr<watch::WatchOffer> watchOffer)
    : clock_(clock), console_(std::move(console)), keyboard_(std::move(keyboard)), watchOffer_(std::move(watchOffer)) {}

Terminal::~Terminal() { Close(); }

void Terminal::Delay(int64_t ms) {
  console_->Render(screen_, true);
  if (ms > 0) clock_.Sleep(ms);
}

bool Terminal::WaitForInputOr(int64_t deadlineMs, int otherFd) {
  if (Host::TakeResized()) console_->Repaint();
  bool seen = SysopScreenVisible();
  keyboard_->WaitComing();
  console_->Render(screen_, true);
  if (keyboard_->KeyWaiting()) return false;
  // Someone has just started looking: the caller reckoned this wait for nobody.
  if (!seen && SysopScreenVisible()) return false;
  int64_t now = clock_.MonotonicMs();
  int64_t kbDeadline = keyboard_->Deadline();
  if (kbDeadline >= 0 && kbDeadline < deadlineMs) deadlineMs = kbDeadline;
  if (deadlineMs > now) {
    pollfd fds[3];
    int n = 0;
    if (Host::SignalFd() >= 0) fds[n++] = {Host::SignalFd(), POLLIN, 0};
    if (otherFd >= 0) fds[n++] = {otherFd, POLLIN, 0};
    int kbFd = keyboard_->PollFd();
    const int kb = n;
    if (kbFd >= 0) fds[n++] = {kbFd, POLLIN, 0};
    int64_t wait = deadlineMs - now;
    if (wait > INT_MAX) wait = INT_MAX;
    if (Host::HangupRequested()) {
      // nothing to wait for: the program ends
    } else if (n > 0) {
      int woke = ::poll(fds, n, static_cast<int>(wait));
      if (kbFd >= 0) keyboard_->Polled(woke != 0 && fds[kb].revents != 0);
    } else {
      clock_.Sleep(wait);
    }
  }
  return true;
}

void Terminal::Close() {
  if (closed_) return;
  closed_ = true;
  console_->Close(screen_);
}

std::unique_ptr<Terminal> MakeRealTerminal(Host& host, std::unique_ptr<screen::Console> console) {
  if (!console) console = screen::MakeConsole(host.env());
  auto keyboard = screen::MakeKeyboard(*console, host.clock());
  auto watched = watch::OfferToWatchers(
      std::move(console), std::move(keyboard), [&host](std::string_view text) { host.Debug(text); },
      [&host](std::string_view text) { host.Trouble(text); });
  return std::make_unique<Terminal>(host.clock(), std::move(watched.console), std::move(watched.keyboard),
                                    std::move(watched.offer));
}
