// pirax --watch: lists the sessions the doors in a directory offer, or
// attaches to one. Attached, the door's frames are drawn on this terminal
// by the same console the door uses for DOS_CONSOLE (so the mirror looks
// the same on any terminal the console can draw on), on the terminal's
// alternate screen, and the sysop's keys go to the door as the node's
// keyboard. Ctrl-] detaches; the terminal gets its modes and screen back.
#include "door/app/watch.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/charset/cp437.h"
#include "platform/dos/clock.h"
#include "platform/dos/env.h"
#include "platform/platform.h"
#include "platform/screen/console.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/terminfo.h"
#include "platform/screen/watch_protocol.h"
#include "platform/screen/watch_server.h"
#include "platform/screen/writer.h"

namespace door {

namespace {

constexpr std::string_view kPrefix = "pirax-node";
constexpr uint8_t kDetachKey = 0x1D;  // Ctrl-]
constexpr int kHelloWaitMs = 3000;    // a door busy with a long output answers when it looks next
constexpr size_t kMaxDoorPayload = 8192;

constexpr const char* kWatchUsage =
    "Usage: pirax --watch [-d DIR]        list the sessions running in DIR\n"
    "       pirax --watch N [-d DIR]      attach to node N's session\n"
    "DIR is the doors' directory (default: the current one). Attached, the\n"
    "sysop's keys reach the session as the node's keyboard (F1-F10 and Alt-D\n"
    "change the status display); Ctrl-] detaches and leaves the session running.\n";

volatile sig_atomic_t gResized = 0;
void OnResize(int) { gResized = 1; }

struct Options {
  std::string dir = ".";
  int node = 0;  // 0: list
};

// Parses the words after --watch; nullopt (with a message) when they are wrong.
std::optional<Options> ParseOptions(const std::vector<std::string>& args) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-d" && i + 1 < args.size()) {
      o.dir = args[++i];
    } else if (!a.empty() && a.size() <= 2 && std::all_of(a.begin(), a.end(), ::isdigit) && o.node == 0 &&
               std::stoi(a) > 0) {
      o.node = std::stoi(a);
    } else {
      std::fprintf(stderr, "pirax: --watch does not take \"%s\"\n%s", a.c_str(), kWatchUsage);
      return std::nullopt;
    }
  }
  return o;
}

// The terminal's text: CP437 as UTF-8 where the locale is UTF-8 (controls
// shown as their glyphs), else plain ASCII with the rest made harmless: a
// caller's name and city come from the board's drop file.
std::string Shown(std::string_view cp437, bool utf8) {
  return utf8 ? charset::Cp437ToUtf8(cp437) : charset::Harmless(cp437, true);
}

// Connects to a socket in dir; -1 with errno set when it cannot.
int Connect(const std::string& dir, const std::string& name) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string path = dir + "/" + name;
  int dirFd = -1;
  if (path.size() >= sizeof addr.sun_path) {
    // A deep directory: reach the socket through a descriptor of it.
    dirFd = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    path = "/proc/self/fd/" + std::to_string(dirFd) + "/" + name;
  }
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
  int r = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  int err = errno;
  if (dirFd >= 0) ::close(dirFd);
  if (r != 0) {
    ::close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

// Reads until one message is complete or ms have passed.
std::optional<screen::WatchMessage> ReadMessage(int fd, std::string& buf, int ms) {
  for (;;) {
    bool tooLong = false;
    if (auto m = screen::TakeWatchMessage(buf, kMaxDoorPayload, tooLong)) return m;
    if (tooLong) return std::nullopt;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return std::nullopt;
    char chunk[8192];
    ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return std::nullopt;
    buf.append(chunk, static_cast<size_t>(n));
  }
}

std::optional<screen::WatchFacts> ReadHello(int fd, std::string& buf, int* version) {
  auto m = ReadMessage(fd, buf, kHelloWaitMs);
  if (!m || m->type != screen::kWatchHello) return std::nullopt;
  return screen::DecodeHello(m->payload, version);
}

// The nodes whose socket is in dir, in order.
std::vector<int> SocketNodes(const std::string& dir) {
  std::vector<int> nodes;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return nodes;
  while (dirent* e = ::readdir(d)) {
    std::string_view n = e->d_name;
    if (n.size() != kPrefix.size() + 7 || n.substr(0, kPrefix.size()) != kPrefix || n.substr(n.size() - 5) != ".sock")
      continue;
    std::string_view nn = n.substr(kPrefix.size(), 2);
    if (!::isdigit(static_cast<unsigned char>(nn[0])) || !::isdigit(static_cast<unsigned char>(nn[1]))) continue;
    int node = (nn[0] - '0') * 10 + (nn[1] - '0');
    if (node > 0) nodes.push_back(node);
  }
  ::closedir(d);
  std::sort(nodes.begin(), nodes.end());
  return nodes;
}

std::string Column(std::string s, size_t width) {
  if (s.size() > width) s.resize(width);
  return s + std::string(width - s.size() + 1, ' ');
}

int List(const Options& o, bool utf8) {
  if (::access(o.dir.c_str(), R_OK | X_OK) != 0) {
    std::fprintf(stderr, "pirax: cannot read the directory %s: %s\n", o.dir.c_str(), std::strerror(errno));
    return 1;
  }
  std::string table;
  int live = 0;
  for (int node : SocketNodes(o.dir)) {
    int fd = Connect(o.dir, screen::WatchServer::SocketName(kPrefix, node));
    if (fd < 0) continue;  // refused: left by a door that was killed; the next door on the node replaces it
    std::string buf;
    int version = 0;
    auto facts = ReadHello(fd, buf, &version);
    ::close(fd);
    char nn[8];
    std::snprintf(nn, sizeof nn, "%4d  ", node);
    if (!facts) {
      table += std::string(nn) + (version > screen::kWatchVersion ? "(a newer door: protocol version " +
                                                                         std::to_string(version) + ")\n"
                                                                   : "(not answering)\n");
      ++live;
      continue;
    }
    table += std::string(nn) + Column(Shown(facts->caller, utf8), 25) + Column(Shown(facts->city, utf8), 20) +
             Column(std::to_string(facts->minutesLeft), 4) + " " + Shown(facts->activity, utf8) + "\n";
    ++live;
  }
  if (live == 0) {
    std::printf("No sessions running in %s.\n", o.dir.c_str());
    return 0;
  }
  std::printf("Node  %s%sLeft  Doing\n%s", Column("Caller", 25).c_str(), Column("City", 20).c_str(), table.c_str());
  std::printf("Attach with: pirax --watch N%s\n", o.dir == "." ? "" : (" -d " + o.dir).c_str());
  return 0;
}

void WriteAll(int fd, const std::string& s) {
  size_t off = 0;
  while (off < s.size()) {
    ssize_t n = ::write(fd, s.data() + off, s.size() - off);
    if (n > 0) off += static_cast<size_t>(n);
    else if (n < 0 && errno == EINTR) continue;
    else return;
  }
}

int Attach(const Options& o) {
  std::string name = screen::WatchServer::SocketName(kPrefix, o.node);
  int fd = Connect(o.dir, name);
  if (fd < 0) {
    int err = errno;
    if (err == ENOENT) std::fprintf(stderr, "pirax: no session is running on node %d in %s\n", o.node, o.dir.c_str());
    else if (err == ECONNREFUSED) std::fprintf(stderr, "pirax: the door on node %d has ended (%s is left over)\n", o.node, name.c_str());
    else std::fprintf(stderr, "pirax: cannot reach node %d (%s): %s\n", o.node, name.c_str(), std::strerror(err));
    return 1;
  }
  std::string buf;
  int version = 0;
  auto facts = ReadHello(fd, buf, &version);
  if (!facts) {
    if (version > screen::kWatchVersion)
      std::fprintf(stderr, "pirax: node %d's door speaks watch protocol %d, this pirax %d\n", o.node, version,
                   screen::kWatchVersion);
    else std::fprintf(stderr, "pirax: node %d's door does not answer\n", o.node);
    ::close(fd);
    return 1;
  }
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    std::fprintf(stderr, "pirax: --watch N needs a terminal to draw on\n");
    ::close(fd);
    return 1;
  }
  std::string attach;
  screen::AppendWatchMessage(attach, screen::kWatchAttach, screen::EncodeAttach());
  if (::send(fd, attach.data(), attach.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(attach.size())) {
    std::fprintf(stderr, "pirax: node %d's door has gone\n", o.node);
    ::close(fd);
    return 1;
  }

  Platform::InstallSignalHandlers();
  struct sigaction sa{};
  sa.sa_handler = OnResize;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGWINCH, &sa, nullptr);

  dos::Environment env = dos::Environment::FromProcess();
  env.Set("DOS_CONSOLE", "stdio");
  // The alternate screen keeps what the terminal showed before for the way back.
  auto ti = screen::Terminfo::Load(env.Value("TERM"), STDOUT_FILENO);
  std::string enter = ti ? ti->Str("smcup") : "", leave = ti ? ti->Str("rmcup") : "";
  WriteAll(STDOUT_FILENO, enter);
  screen::TextScreen screen;
  screen::ScreenWriter writer(screen);
  auto console = screen::MakeConsole(env);
  console->AllowAttach(false);
  console->Render(screen, true);
  if (!console->Attached()) {
    WriteAll(STDOUT_FILENO, leave);
    std::fprintf(stderr, "pirax: cannot draw on this terminal (TERM=%s)\n", env.Value("TERM").c_str());
    ::close(fd);
    return 1;
  }
  dos::RealClock clock;
  auto keyboard = screen::MakeKeyboard(*console, clock);
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);

  enum class End { kDetached, kSessionEnded, kStopped, kBadDoor } end = End::kSessionEnded;
  bool running = true;
  while (running) {
    if (Platform::HangupRequested()) {
      end = End::kStopped;
      break;
    }
    pollfd fds[2] = {{fd, POLLIN, 0}, {keyboard->PollFd(), POLLIN, 0}};
    int64_t wait = 200;  // signals are looked at between waits
    int64_t kbDeadline = keyboard->Deadline();
    if (kbDeadline >= 0) wait = std::clamp<int64_t>(kbDeadline - clock.MonotonicMs(), 0, wait);
    ::poll(fds, fds[1].fd >= 0 ? 2 : 1, static_cast<int>(wait));

    // The door's messages: frames replace the screen, hellos are its facts.
    char chunk[16384];
    for (;;) {
      ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      if (n > 0) {
        buf.append(chunk, static_cast<size_t>(n));
        continue;
      }
      if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) running = false;
      break;
    }
    bool tooLong = false, framed = false;
    while (auto m = screen::TakeWatchMessage(buf, kMaxDoorPayload, tooLong)) {
      if (m->type == screen::kWatchFrame && !screen::DecodeFrame(m->payload, writer)) tooLong = true;
      framed |= m->type == screen::kWatchFrame;
      if (m->type == screen::kWatchHello) facts = screen::DecodeHello(m->payload).value_or(*facts);
    }
    if (tooLong) {
      end = End::kBadDoor;
      break;
    }

    // The sysop's keys, whole keys per message; Ctrl-] is ours.
    std::string keys;
    while (keyboard->KeyWaiting() && keys.size() + 2 <= screen::kMaxKeysPayload) {
      uint8_t c = keyboard->ReadCode();
      if (c == kDetachKey) {
        end = End::kDetached;
        running = false;
        break;
      }
      keys += static_cast<char>(c);
      if (c == 0) keys += static_cast<char>(keyboard->ReadCode());
    }
    if (!keys.empty()) {
      std::string msg;
      screen::AppendWatchMessage(msg, screen::kWatchKeys, keys);
      // A door that takes nothing loses keys rather than holding the sysop up.
      ssize_t r = ::send(fd, msg.data(), msg.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      (void)r;
    }
    if (gResized) {
      gResized = 0;
      console->Repaint();
    }
    // The door already keeps its frames to ~30 a second: each is shown at once.
    console->Render(screen, framed);
  }
  console->Close(screen);
  WriteAll(STDOUT_FILENO, leave);
  ::close(fd);
  switch (end) {
    case End::kDetached:
      std::printf("pirax: detached from node %d; the session goes on.\n", o.node);
      return 0;
    case End::kSessionEnded:
      std::printf("pirax: the session on node %d has ended.\n", o.node);
      return 0;
    case End::kStopped:
      return 1;
    case End::kBadDoor:
      std::fprintf(stderr, "pirax: node %d's door sent what this pirax cannot read\n", o.node);
      return 1;
  }
  return 0;
}

}  // namespace

int RunWatch(const std::vector<std::string>& args) {
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) return std::fputs(kWatchUsage, stdout) < 0 ? 1 : 0;
  auto o = ParseOptions(args);
  if (!o) return 2;
  if (o->node == 0) return List(*o, screen::Utf8Locale(dos::Environment::FromProcess()));
  return Attach(*o);
}

}  // namespace door
