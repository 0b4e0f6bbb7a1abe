// The stdio link: the caller on the process's own standard input and output
// (the pipe, pty or socket the board started the door on). A board leaves
// such a pty cooked, so the door makes it raw at the first moment of the
// process (RawStdioAtStart), long before the link itself is opened; the
// link then gives back the modes the board left, not the raw ones.
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "platform/fossil/link.h"
#include "platform/fossil/link_fd.h"

namespace fossil {

namespace {

// Process state, as the terminal's modes are: the modes fds 0 and 1 had
// before RawStdioAtStart changed them, until the link or the end takes them.
struct EarlyTerminal {
  int fd = -1;
  termios original{};
};
EarlyTerminal gEarly[2];
bool gEarlyHeld = false;

}  // namespace

void RawStdioAtStart() {
  if (gEarlyHeld) return;
  struct stat first{};
  bool firstIsTty = false;
  int n = 0;
  for (int fd : {STDIN_FILENO, STDOUT_FILENO}) {
    if (!::isatty(fd)) continue;
    struct stat st{};
    bool known = ::fstat(fd, &st) == 0;
    // One terminal on both: its one set of modes is changed once.
    if (fd == STDOUT_FILENO && firstIsTty && known && st.st_rdev == first.st_rdev) continue;
    termios t{};
    if (::tcgetattr(fd, &t) != 0) continue;
    termios raw = t;
    MakeSessionRaw(raw);
    if (::tcsetattr(fd, TCSANOW, &raw) != 0) continue;
    gEarly[n++] = {fd, t};
    if (fd == STDIN_FILENO) {
      firstIsTty = known;
      first = st;
    }
  }
  gEarlyHeld = n > 0;
}

void RestoreStdioAtStart() {
  if (!gEarlyHeld) return;
  gEarlyHeld = false;
  for (EarlyTerminal& e : gEarly) {
    if (e.fd >= 0) ::tcsetattr(e.fd, TCSANOW, &e.original);
    e.fd = -1;
  }
}

std::unique_ptr<Link> OpenStdioLink(const std::string& /*target*/, std::string& why) {
  // At hang-up fds 0 and 1 point at /dev/null rather than close, so no file
  // opened later lands on them.
  auto link = std::make_unique<FdLink>(STDIN_FILENO, STDOUT_FILENO, false,
                                       FdLink::Release::kNullDevice);
  if (gEarlyHeld) {
    for (const EarlyTerminal& e : gEarly)
      if (e.fd >= 0) link->KeepOriginalModes(e.fd, e.original);
  }
  why = link->Start();
  if (!why.empty()) return nullptr;
  // The link gives the board's modes back from now on.
  if (gEarlyHeld) {
    gEarlyHeld = false;
    for (EarlyTerminal& e : gEarly) e.fd = -1;
  }
  return link;
}

}  // namespace fossil
