// pirax --watch: its command line, and the way to the doors' sockets that
// the listing (list.cpp) and the attached view (attach.cpp) both take.
#include "platform/watch/client.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/dos/env.h"
#include "platform/screen/console.h"
#include "platform/watch/watch.h"

namespace watch {

namespace {

constexpr int kHelloWaitMs = 3000;  // a door busy with a long output answers when it looks next

constexpr const char* kWatchUsage =
    "Usage: pirax --watch [-d DIR]        list the sessions running in DIR\n"
    "       pirax --watch N [-d DIR]      attach to node N's session\n"
    "DIR is the doors' directory (default: the current one). Attached, the\n"
    "sysop's keys reach the session as the node's keyboard (F1-F10 and Alt-D\n"
    "change the status display); Ctrl-] detaches and leaves the session running.\n";

// Parses the words after --watch; nullopt (with a message) when they are wrong.
std::optional<Options> ParseOptions(const std::vector<std::string>& args) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A -d with no word after it fails this test and falls through to the error branch, so it is
    // reported like an unknown word.
    if (a == "-d" && i + 1 < args.size()) {
      o.dir = args[++i];
    } else if (!a.empty() && a.size() <= 5 && std::all_of(a.begin(), a.end(), ::isdigit) && o.node == 0 &&
               std::stoi(a) > 0 && std::stoi(a) <= kMaxNode) {
      // At most five digits reach stoi, so the value always fits an int. Zero is refused, which
      // keeps node 0 free to mean a listing, and so is a second number once a node is set.
      o.node = std::stoi(a);
    } else {
      std::fprintf(stderr, "pirax: --watch does not take \"%s\"\n%s", a.c_str(), kWatchUsage);
      return std::nullopt;
    }
  }
  return o;
}

}  // namespace

int Connect(const std::string& dir, const std::string& name) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string path = dir + "/" + name;
  int dirFd = -1;
  // The test is >= because sun_path must also hold the terminating NUL; a longer path would be cut
  // short by snprintf and name another file.
  if (path.size() >= sizeof addr.sun_path) {
    // A deep directory: reach the socket through a descriptor of it.
    dirFd = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    path = "/proc/self/fd/" + std::to_string(dirFd) + "/" + name;
  }
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
  int r = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  // Saved before the closes below, which may change errno; the caller is promised the reason
  // connect failed.
  int err = errno;
  if (dirFd >= 0) ::close(dirFd);
  if (r != 0) {
    ::close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

// Looks in buf before it polls, so a message that came along with an earlier one is returned
// without waiting. Bytes past the message stay in buf, which is why the caller must pass the same
// buffer for the whole connection.
std::optional<WatchMessage> ReadMessage(int fd, std::string& buf, int ms) {
  for (;;) {
    bool tooLong = false;
    if (auto m = TakeWatchMessage(buf, kMaxDoorPayload, tooLong)) return m;
    if (tooLong) return std::nullopt;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return std::nullopt;
    char chunk[8192];
    ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return std::nullopt;
    buf.append(chunk, static_cast<size_t>(n));
  }
}

// A first message of another type is taken off buf and gives nullopt. version is written only once
// a hello with the right magic arrives, so the caller sets it beforehand, as Row does with 0.
std::optional<WatchFacts> ReadHello(int fd, std::string& buf, int* version) {
  auto m = ReadMessage(fd, buf, kHelloWaitMs);
  if (!m || m->type != kWatchHello) return std::nullopt;
  return DecodeHello(m->payload, version);
}

std::vector<int> SocketNodes(const std::string& dir) {
  std::vector<int> nodes;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return nodes;
  const std::string_view prefix = kDoorPrefix;
  while (dirent* e = ::readdir(d)) {
    // PREFIXNN.sock: two digits, or more for a node past 99, as SocketName writes them.
    std::string_view n = e->d_name;
    // The bounds are the five characters of ".sock" plus two to five digits, so the substr calls
    // stay inside the name and stoi below gets 99999 at most.
    if (n.size() < prefix.size() + 7 || n.size() > prefix.size() + 10 || n.substr(0, prefix.size()) != prefix ||
        n.substr(n.size() - 5) != ".sock")
      continue;
    std::string_view nn = n.substr(prefix.size(), n.size() - prefix.size() - 5);
    if (!std::all_of(nn.begin(), nn.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
    int node = std::stoi(std::string(nn));
    // Building the name again admits only the spelling a door would use: "007" parses as 7, but
    // SocketName writes "07", so that file is skipped.
    if (node > 0 && node <= kMaxNode && SocketName(prefix, node) == n) nodes.push_back(node);
  }
  ::closedir(d);
  // readdir returns entries in no set order.
  std::sort(nodes.begin(), nodes.end());
  return nodes;
}

int RunWatch(const std::vector<std::string>& args) {
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) return std::fputs(kWatchUsage, stdout) < 0 ? 1 : 0;
  auto o = ParseOptions(args);
  if (!o) return 2;
  if (o->node == 0) return List(*o, screen::Utf8Locale(dos::Environment::FromProcess()));
  return Attach(*o);
}

}  // namespace watch
