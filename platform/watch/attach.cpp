// pirax --watch N: this terminal attached to node N's session. The door's
// frames are drawn by the same console the door uses for DOS_CONSOLE (so
// the mirror looks the same on any terminal the console can draw on), on
// the terminal's alternate screen, and the sysop's keys go to the door as
// the node's keyboard. Ctrl-] detaches; the terminal gets its modes and
// screen back. The stop signals and the resize are the host's.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/dos/clock.h"
#include "platform/dos/env.h"
#include "platform/host.h"
#include "platform/screen/console.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/terminfo.h"
#include "platform/screen/writer.h"
#include "platform/watch/client.h"

namespace watch {

namespace {

constexpr uint8_t kDetachKey = 0x1D;  // Ctrl-]
constexpr int64_t kLookMs = 200;      // the longest sleep: the stop flag is looked at between waits

enum class End { kDetached, kSessionEnded, kStopped, kBadDoor };

void WriteAll(int fd, const std::string& s) {
  size_t off = 0;
  while (off < s.size()) {
    ssize_t n = ::write(fd, s.data() + off, s.size() - off);
    if (n > 0) off += static_cast<size_t>(n);
    else if (n < 0 && errno == EINTR) continue;
    else return;
  }
}

// Connects to node's door and reads its hello; -1 (the sysop told why)
// when there is no door there to watch.
int ReachDoor(const Options& o, std::string& buf) {
  const std::string name = SocketName(kDoorPrefix, o.node);
  int fd = Connect(o.dir, name);
  if (fd < 0) {
    int err = errno;
    if (err == ENOENT) std::fprintf(stderr, "pirax: no session is running on node %d in %s\n", o.node, o.dir.c_str());
    else if (err == ECONNREFUSED) std::fprintf(stderr, "pirax: the door on node %d has ended (%s is left over)\n", o.node, name.c_str());
    else std::fprintf(stderr, "pirax: cannot reach node %d (%s): %s\n", o.node, name.c_str(), std::strerror(err));
    return -1;
  }
  int version = 0;
  if (!ReadHello(fd, buf, &version)) {
    if (version > kWatchVersion)
      std::fprintf(stderr, "pirax: node %d's door speaks watch protocol %d, this pirax %d\n", o.node, version,
                   kWatchVersion);
    else std::fprintf(stderr, "pirax: node %d's door does not answer\n", o.node);
    ::close(fd);
    return -1;
  }
  return fd;
}

// Asks the door for its frames; false (the sysop told) when it has gone.
bool AskForFrames(int fd, int node) {
  std::string attach;
  AppendWatchMessage(attach, kWatchAttach, EncodeAttach());
  if (::send(fd, attach.data(), attach.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(attach.size())) return true;
  std::fprintf(stderr, "pirax: node %d's door has gone\n", node);
  return false;
}

// This terminal while attached: the door's screen, the console that draws
// it on the alternate screen (what the terminal showed before comes back at
// the end), and the console's keyboard.
class View {
 public:
  // Takes the terminal; false (the sysop told why) when it cannot be drawn
  // on, and the terminal is left as it was.
  bool Open() {
    env_.Set("DOS_CONSOLE", "stdio");
    auto ti = screen::Terminfo::Load(env_.Value("TERM"), STDOUT_FILENO);
    leave_ = ti ? ti->Str("rmcup") : "";
    WriteAll(STDOUT_FILENO, ti ? ti->Str("smcup") : "");
    console_ = screen::MakeConsole(env_);
    console_->AllowAttach(false);
    console_->Render(screen_, true);
    if (!console_->Attached()) {
      WriteAll(STDOUT_FILENO, leave_);
      std::fprintf(stderr, "pirax: cannot draw on this terminal (TERM=%s)\n", env_.Value("TERM").c_str());
      return false;
    }
    keyboard_ = screen::MakeKeyboard(*console_, clock_);
    return true;
  }
  // Gives the terminal its modes and its screen back.
  void Close() {
    console_->Close(screen_);
    WriteAll(STDOUT_FILENO, leave_);
  }

  screen::ScreenWriter& writer() { return writer_; }
  screen::Keyboard& keyboard() { return *keyboard_; }

  // Sleeps until the door or the keyboard has something, a signal comes,
  // or a key sequence's timeout is due.
  void Wait(int doorFd) {
    pollfd fds[3] = {{doorFd, POLLIN, 0}, {Host::SignalFd(), POLLIN, 0}, {keyboard_->PollFd(), POLLIN, 0}};
    int64_t wait = kLookMs;
    const int64_t kbDeadline = keyboard_->Deadline();
    if (kbDeadline >= 0) wait = std::clamp<int64_t>(kbDeadline - clock_.MonotonicMs(), 0, wait);
    ::poll(fds, 3, static_cast<int>(wait));  // a descriptor of -1 is left out
  }

  // Draws what changed: all of it after the terminal changed its size; a
  // frame from the door at once (the door keeps them to ~30 a second).
  void Show(bool framed) {
    if (Host::TakeResized()) console_->Repaint();
    console_->Render(screen_, framed);
  }

 private:
  dos::Environment env_ = dos::Environment::FromProcess();
  std::string leave_;
  screen::TextScreen screen_;
  screen::ScreenWriter writer_{screen_};
  std::unique_ptr<screen::Console> console_;
  dos::RealClock clock_;
  std::unique_ptr<screen::Keyboard> keyboard_;
};

// Takes whatever the door has sent; false once it has closed the socket.
bool Receive(int fd, std::string& buf) {
  char chunk[16384];
  for (;;) {
    ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n > 0) {
      buf.append(chunk, static_cast<size_t>(n));
      continue;
    }
    return n != 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
  }
}

// Puts the door's frames on the screen in order, each replacing the last
// (a hello is the listing's, not shown here); framed tells that one came.
// False when the door sent what this watcher cannot read.
bool TakeFrames(std::string& buf, screen::ScreenWriter& writer, bool& framed) {
  bool tooLong = false;
  while (auto m = TakeWatchMessage(buf, kMaxDoorPayload, tooLong)) {
    if (m->type != kWatchFrame) continue;
    if (!DecodeFrame(m->payload, writer)) return false;
    framed = true;
  }
  return !tooLong;
}

// The sysop's keys to the door, whole keys per message; false when the
// sysop typed Ctrl-], which is ours (the keys before it still go).
bool PassKeys(int fd, screen::Keyboard& keyboard) {
  std::string keys;
  bool stay = true;
  while (keyboard.KeyWaiting() && keys.size() + 2 <= kMaxKeysPayload) {
    uint8_t c = keyboard.ReadCode();
    if (c == kDetachKey) {
      stay = false;
      break;
    }
    keys += static_cast<char>(c);
    if (c == 0) keys += static_cast<char>(keyboard.ReadCode());
  }
  if (!keys.empty()) {
    std::string msg;
    AppendWatchMessage(msg, kWatchKeys, keys);
    // A door that takes nothing loses keys rather than holding the sysop up.
    ssize_t r = ::send(fd, msg.data(), msg.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    (void)r;
  }
  return stay;
}

// The door's frames shown and the sysop's keys passed on until one side ends.
End Mirror(int fd, std::string& buf, View& view) {
  for (;;) {
    if (Host::HangupRequested()) return End::kStopped;
    view.Wait(fd);
    const bool doorOpen = Receive(fd, buf);
    bool framed = false;
    if (!TakeFrames(buf, view.writer(), framed)) return End::kBadDoor;
    const bool stay = PassKeys(fd, view.keyboard());
    view.Show(framed);
    if (!stay) return End::kDetached;
    if (!doorOpen) return End::kSessionEnded;
  }
}

// What the sysop is told at the end, and the exit code.
int Report(End end, int node) {
  switch (end) {
    case End::kDetached:
      std::printf("pirax: detached from node %d; the session goes on.\n", node);
      return 0;
    case End::kSessionEnded:
      std::printf("pirax: the session on node %d has ended.\n", node);
      return 0;
    case End::kStopped:
      return 1;
    case End::kBadDoor:
      std::fprintf(stderr, "pirax: node %d's door sent what this pirax cannot read\n", node);
      return 1;
  }
  return 0;
}

// Watches the door on fd, its hello read, until one side ends; nullopt
// (the sysop told why) when the watch could not begin.
std::optional<End> WatchDoor(int fd, std::string& buf, int node) {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    std::fprintf(stderr, "pirax: --watch N needs a terminal to draw on\n");
    return std::nullopt;
  }
  if (!AskForFrames(fd, node)) return std::nullopt;
  Host::InstallSignalHandlers();
  View view;
  if (!view.Open()) return std::nullopt;
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  const End end = Mirror(fd, buf, view);
  view.Close();
  return end;
}

}  // namespace

int Attach(const Options& o) {
  std::string buf;
  const int fd = ReachDoor(o, buf);
  if (fd < 0) return 1;
  const auto end = WatchDoor(fd, buf, o.node);
  ::close(fd);
  return end ? Report(*end, o.node) : 1;
}

}  // namespace watch
