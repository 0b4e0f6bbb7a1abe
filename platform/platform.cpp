// The platform object and its waits.
#include "platform/platform.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <climits>
#include <csignal>

namespace {
// The one piece of process state: set from a signal handler.
volatile sig_atomic_t gHangup = 0;
volatile sig_atomic_t gResized = 0;
int gWakeFds[2] = {-1, -1};  // self-pipe: a signal wakes a poll() at once
void Wake() {
  if (gWakeFds[1] >= 0) {
    char b = 1;
    ssize_t r = ::write(gWakeFds[1], &b, 1);
    (void)r;
  }
}
void OnHangup(int) {
  gHangup = 1;
  Wake();
}
// The terminal changed its size: the console redraws it whole.
void OnResize(int) {
  gResized = 1;
  Wake();
}
void DrainWake() {
  char buf[64];
  while (gWakeFds[0] >= 0 && ::read(gWakeFds[0], buf, sizeof buf) > 0) {
  }
}
}  // namespace

bool Platform::HangupRequested() { return gHangup != 0; }

void Platform::InstallSignalHandlers() {
  if (gWakeFds[0] < 0 && ::pipe2(gWakeFds, O_CLOEXEC | O_NONBLOCK) != 0) gWakeFds[0] = gWakeFds[1] = -1;
  struct sigaction sa{};
  sa.sa_handler = OnHangup;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a poll() in progress returns at once
  sigaction(SIGHUP, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  // Keys never raise SIGINT (the terminals are raw), so one sent from
  // outside is a stop request like SIGTERM, and the terminal is restored.
  sigaction(SIGINT, &sa, nullptr);
  sa.sa_handler = OnResize;
  sigaction(SIGWINCH, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

Platform::Platform(dos::Environment env, std::unique_ptr<dos::HostFs> ownedFs, dos::HostFs& fs,
                   std::string hostCwd, std::unique_ptr<dos::Clock> clock,
                   std::unique_ptr<fossil::Driver> driver, std::unique_ptr<screen::Console> console,
                   std::unique_ptr<screen::Keyboard> keyboard)
    : env_(std::move(env)),
      ownedFs_(std::move(ownedFs)),
      clock_(std::move(clock)),
      paths_(std::make_unique<dos::Paths>(fs, env_, std::move(hostCwd))),
      driver_(std::move(driver)),
      console_(std::move(console)),
      keyboard_(std::move(keyboard)) {}

Platform::~Platform() { Close(); }

void Platform::Delay(int64_t ms, uint16_t port) {
  driver_->Flush(port);
  console_->Render(screen_, true);
  if (ms > 0) clock_->Sleep(ms);
  driver_->WaitEnded(port);
}

void Platform::WaitForInput(int64_t deadlineMs, uint16_t port) {
  driver_->Flush(port);
  // The call is over (found by this flush or by the status look before the
  // wait): nothing will arrive, and the session watch ends the door at once.
  if (driver_->CallOver(port)) {
    driver_->WaitEnded(port);
    return;
  }
  if (gResized) {
    gResized = 0;
    DrainWake();
    console_->Repaint();
  }
  bool seen = SysopScreenVisible();
  console_->Render(screen_, true);
  if (keyboard_->KeyWaiting()) return;
  // Someone has just started looking: the caller reckoned this wait for nobody.
  if (!seen && SysopScreenVisible()) return;
  int64_t now = clock_->MonotonicMs();
  int64_t kbDeadline = keyboard_->Deadline();
  if (kbDeadline >= 0 && kbDeadline < deadlineMs) deadlineMs = kbDeadline;
  if (deadlineMs > now) {
    pollfd fds[3];
    int n = 0;
    if (gWakeFds[0] >= 0) fds[n++] = {gWakeFds[0], POLLIN, 0};
    int linkFd = driver_->PollFd(port);
    if (linkFd >= 0) fds[n++] = {linkFd, POLLIN, 0};
    int kbFd = keyboard_->PollFd();
    if (kbFd >= 0) fds[n++] = {kbFd, POLLIN, 0};
    int64_t wait = deadlineMs - now;
    if (wait > INT_MAX) wait = INT_MAX;
    if (HangupRequested()) {
      // nothing to wait for: the session watch ends the door
    } else if (n > 0) {
      ::poll(fds, n, static_cast<int>(wait));
    } else {
      clock_->Sleep(wait);
    }
  }
  driver_->WaitEnded(port);
}

void Platform::Close() {
  if (closed_) return;
  closed_ = true;
  for (uint16_t p = 0; p < 4; ++p) driver_->Flush(p);
  console_->Close(screen_);
  driver_->Restore();
}
