// The watch server: the socket and its lock, the watchers, their frames
// and keys. See server.h for the rules it keeps.
#include "platform/watch/server.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace watch {

namespace {

constexpr int64_t kFrameMs = 33;         // about 30 frames a second, as the console
constexpr size_t kMaxIn = 4096;          // unparsed bytes a watcher may leave with us
constexpr size_t kMaxKeysQueued = 256;   // watchers' keys the door has not read yet
constexpr size_t kMaxWatcherPayload = 256;
constexpr int kLockTries = 3;
constexpr int kLooksBetweenClocks = 32;

int64_t MonotonicNowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Creates files for the door's user and, as the umask allows, its group:
// never for others, whatever the umask says.
class PrivateUmask {
 public:
  PrivateUmask() : old_(::umask(0)) { ::umask(old_ | 007); }
  ~PrivateUmask() { ::umask(old_); }
 private:
  mode_t old_;
};

}  // namespace

std::string WatchServer::LockName(std::string_view prefix, int node) {
  char nn[8];
  std::snprintf(nn, sizeof nn, "%02d", node);
  return std::string(prefix) + nn + ".lock";
}

WatchServer::WatchServer(OfferSource offer, DebugSink debug, DebugSink trouble, Now now)
    : offer_(std::move(offer)), debug_(std::move(debug)), trouble_(std::move(trouble)), now_(std::move(now)) {}

int64_t WatchServer::NowMs() const { return now_ ? now_() : MonotonicNowMs(); }

// A screen that cannot be offered for a reason the sysop must see.
void WatchServer::Trouble(const std::string& why) {
  if (debug_) debug_("Watch: " + why);
  if (trouble_) trouble_(why);
}

WatchFacts WatchServer::Facts() const {
  const WatchOffer* o = offer_ ? offer_() : nullptr;
  return o && o->facts ? o->facts() : WatchFacts{};
}

WatchServer::~WatchServer() {
  for (auto& w : watchers_) ::close(w->fd);
  watchers_.clear();
  if (Open()) {
    RemoveFiles();
    ::close(listenFd_);
    listenFd_ = -1;
  }
  if (lockFd_ >= 0) ::close(lockFd_);
  if (epollFd_ >= 0) ::close(epollFd_);
}

// Takes the node's lock (proving no live door offers it), replaces whatever
// socket a dead door left, and listens.
bool WatchServer::Open(std::string_view prefix, int node) {
  if (node < 1 || node > kMaxNode) return false;
  std::string lock = LockName(prefix, node), sock = SocketName(prefix, node);
  if (sock.size() >= sizeof sockPath_) return false;
  PrivateUmask privateFiles;
  for (int attempt = 0; attempt < kLockTries && lockFd_ < 0; ++attempt) {
    // Never through a link, never waiting on a FIFO: the name is in a
    // directory other accounts may write.
    int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0660);
    struct stat held{};
    if (fd >= 0 && (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode))) {
      ::close(fd);
      fd = -1;
      errno = EINVAL;
    }
    if (fd < 0) {
      if (errno == ELOOP || errno == EINVAL || errno == ENXIO || errno == EISDIR)
        Trouble("Watch not offered: " + lock + " is a link or no regular file, left alone");
      else if (debug_)
        debug_("Watch: cannot create " + lock + ": " + std::strerror(errno));
      return false;
    }
    // An open-file-description lock: it belongs to this descriptor, not to
    // the process, so nothing else the process opens or closes touches it.
    struct flock fl{};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
      ::close(fd);
      Trouble("Watch not offered: node " + std::to_string(node) + " is offered by another running door");
      return false;
    }
    // The lock counts only on the file that still has the name: a door
    // ending at this moment removes its lock file after unlocking it.
    struct stat named{};
    if (::lstat(lock.c_str(), &named) == 0 && held.st_ino == named.st_ino && held.st_dev == named.st_dev) {
      lockFd_ = fd;
      lockIno_ = held.st_ino;
      lockDev_ = held.st_dev;
    } else {
      ::close(fd);
    }
  }
  if (lockFd_ < 0) return false;
  std::snprintf(lockPath_, sizeof lockPath_, "%s", lock.c_str());

  // A socket there is stale (its door no longer holds the lock) and is
  // replaced; anything else under the name is nobody's socket to take.
  struct stat old{};
  if (::lstat(sock.c_str(), &old) == 0 && !S_ISSOCK(old.st_mode)) {
    Trouble("Watch not offered: " + sock + " is no socket, left alone");
    RemoveFiles();
    ::close(lockFd_);
    lockFd_ = -1;
    return false;
  }
  if (::lstat(sock.c_str(), &old) == 0) ::unlink(sock.c_str());
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", sock.c_str());
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, kMaxWatchers) != 0) {
    if (debug_) debug_("Watch: cannot offer " + sock + ": " + std::strerror(errno));
    if (fd >= 0) ::close(fd);
    ::unlink(lockPath_);
    ::close(lockFd_);
    lockFd_ = -1;
    return false;
  }
  std::snprintf(sockPath_, sizeof sockPath_, "%s", sock.c_str());
  struct stat made{};
  if (::lstat(sockPath_, &made) == 0) {
    sockIno_ = made.st_ino;
    sockDev_ = made.st_dev;
  }
  epollFd_ = ::epoll_create1(EPOLL_CLOEXEC);
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.fd = fd;
  if (epollFd_ < 0 || ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &ev) != 0) {
    ::close(fd);
    RemoveFiles();
    ::close(lockFd_);
    lockFd_ = -1;
    return false;
  }
  listenFd_ = fd;
  if (debug_) debug_("Watch: the sysop's screen is offered on " + sock);
  return true;
}

// Each name only while it is still the file this server made: another
// account may have put something else there meanwhile.
void WatchServer::RemoveFiles() {
  struct stat st{};
  if (sockPath_[0] && ::lstat(sockPath_, &st) == 0 && st.st_ino == sockIno_ && st.st_dev == sockDev_)
    ::unlink(sockPath_);
  // Still locked: no door can take the old file meanwhile.
  if (lockPath_[0] && ::lstat(lockPath_, &st) == 0 && st.st_ino == lockIno_ && st.st_dev == lockDev_)
    ::unlink(lockPath_);
  sockPath_[0] = lockPath_[0] = 0;
}

void WatchServer::Accept() {
  for (;;) {
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;  // EAGAIN: none left; anything else: try at the next look
    Sweep();
    const auto attached = std::count_if(watchers_.begin(), watchers_.end(), [](const auto& w) { return w->attached; });
    if (attached >= kMaxWatchers) {
      ::close(fd);
      continue;
    }
    if (static_cast<int>(watchers_.size()) >= kMaxWatchers) {
      // Every place taken, some by connections that never attached: the
      // oldest of them makes room (watchers_ is in the order they came).
      for (auto& old : watchers_) {
        if (old->attached) continue;
        Drop(*old, "was pushed out by a newcomer before it attached");
        break;
      }
      Sweep();
    }
    auto w = std::make_unique<Watcher>();
    w->fd = fd;
    w->connectedAt = NowMs();
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = fd;
    if (::epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &ev) != 0) {
      ::close(fd);
      continue;
    }
    w->sentFacts = Facts();
    AppendWatchMessage(w->out, kWatchHello, EncodeHello(w->sentFacts));
    Flush(*w);
    ReadFrom(*w);  // what it sent with its connection is taken now, not a wake later
    watchers_.push_back(std::move(w));
  }
}

void WatchServer::ReadFrom(Watcher& w) {
  char buf[1024];
  for (int i = 0; i < 4 && !w.dead; ++i) {
    ssize_t n = ::recv(w.fd, buf, sizeof buf, 0);
    if (n > 0) {
      w.in.append(buf, static_cast<size_t>(n));
      Take(w);
      if (w.in.size() > kMaxIn) Drop(w, "sends more than it may");
      if (static_cast<size_t>(n) < sizeof buf) return;
    } else if (n == 0) {
      Drop(w, "");  // gone; what it left unfinished is thrown away
    } else {
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) Drop(w, "");
      return;
    }
  }
}

// Acts on each complete message: the first must be the watch request,
// after it only keys.
void WatchServer::Take(Watcher& w) {
  bool tooLong = false;
  while (!w.dead) {
    auto m = TakeWatchMessage(w.in, kMaxWatcherPayload, tooLong);
    if (tooLong) return Drop(w, "sent a message too long");
    if (!m) return;
    if (!w.attached) {
      if (m->type != kWatchAttach || !IsAttach(m->payload)) return Drop(w, "is no watcher of this version");
      w.attached = true;
      w.sentFrame = false;
      if (debug_) debug_("Watch: a watcher attached");
      continue;
    }
    if (m->type != kWatchKeys || !ValidKeys(m->payload)) return Drop(w, "sent a message that is not keys");
    if (keys_.size() + m->payload.size() > kMaxKeysQueued) continue;  // typed far ahead: dropped whole
    for (char c : m->payload) keys_.push_back(static_cast<uint8_t>(c));
  }
}

void WatchServer::Flush(Watcher& w) {
  while (!w.out.empty() && !w.dead) {
    ssize_t n = ::send(w.fd, w.out.data(), w.out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      w.out.erase(0, static_cast<size_t>(n));
      w.stalledSince = -1;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      break;
    } else {
      return Drop(w, "");
    }
  }
  if (w.dead) return;
  bool wants = !w.out.empty();
  if (wants && w.stalledSince < 0) w.stalledSince = NowMs();
  if (wants != w.wantsOut) {
    epoll_event ev{};
    ev.events = wants ? (EPOLLIN | EPOLLOUT) : EPOLLIN;
    ev.data.fd = w.fd;
    ::epoll_ctl(epollFd_, EPOLL_CTL_MOD, w.fd, &ev);
    w.wantsOut = wants;
  }
}

void WatchServer::Drop(Watcher& w, std::string_view why) {
  if (w.dead) return;
  w.dead = true;
  if (!why.empty() && debug_) debug_("Watch: a watcher dropped: it " + std::string(why));
  ::epoll_ctl(epollFd_, EPOLL_CTL_DEL, w.fd, nullptr);
  ::close(w.fd);
  w.fd = -1;
}

void WatchServer::Sweep() {
  watchers_.erase(std::remove_if(watchers_.begin(), watchers_.end(), [](const auto& w) { return w->dead; }),
                  watchers_.end());
}

void WatchServer::Pump() {
  if (!Open()) return;
  epoll_event evs[kMaxWatchers + 2];
  int n = ::epoll_wait(epollFd_, evs, kMaxWatchers + 2, 0);
  for (int i = 0; i < n; ++i) {
    int fd = evs[i].data.fd;
    if (fd == listenFd_) {
      Accept();
      continue;
    }
    for (auto& w : watchers_) {
      if (w->fd != fd || w->dead) continue;
      if (evs[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR)) ReadFrom(*w);
      if (!w->dead && (evs[i].events & EPOLLOUT)) Flush(*w);
    }
  }
  DropSilent();
  Sweep();
}

// Connections that have not asked to watch within kHelloMs (a listing has
// read its hello and gone by then) hold no place.
void WatchServer::DropSilent() {
  if (std::all_of(watchers_.begin(), watchers_.end(), [](const auto& w) { return w->attached || w->dead; })) return;
  const int64_t now = NowMs();
  for (auto& w : watchers_)
    if (!w->attached && !w->dead && now - w->connectedAt > kHelloMs) Drop(*w, "asked for nothing in 2 s");
}

void WatchServer::Render(const screen::TextScreen& s, bool force) {
  const bool waitNext = waitComing_;
  waitComing_ = false;
  if (!Open()) {
    if (!allowed_ || failed_) return;
    const WatchOffer* o = offer_ ? offer_() : nullptr;
    if (!o || o->prefix.empty() || !o->facts) return;  // nothing to offer (yet)
    int node = o->facts().node;
    if (node == 0) return;
    if (!Open(o->prefix, node)) {
      failed_ = true;
      return;
    }
  }
  // Called with every line of output. With nobody connected only every
  // kLooksBetweenClocks-th call reads the clock (a newcomer waits at most a
  // few lines of output to be let in); before a wait (force) the sockets are
  // looked at without a clock, unless the wait's poll will look (WaitComing).
  int64_t now = 0;
  if (force && waitNext && lastPollQuiet_ && watchers_.empty()) return;
  if (!force) {
    if (watchers_.empty() && ++looksSinceClock_ < kLooksBetweenClocks) return;
    looksSinceClock_ = 0;
    now = NowMs();
    if (now - lastFrameMs_ < kFrameMs) return;
    lastFrameMs_ = now;
  }
  Pump();
  if (watchers_.empty()) return;
  if (force) lastFrameMs_ = now = NowMs();
  WatchFacts facts = Facts();
  for (auto& w : watchers_) {
    if (!w->out.empty()) {
      // Still busy with what it had: it gets the newest screen once it reads.
      if (w->stalledSince >= 0 && now - w->stalledSince > kStuckMs) Drop(*w, "has read nothing for a minute");
      continue;
    }
    if (!(facts == w->sentFacts)) {
      AppendWatchMessage(w->out, kWatchHello, EncodeHello(facts));
      w->sentFacts = facts;
    }
    if (w->attached && (!w->sentFrame || w->generation != s.Generation())) {
      AppendWatchMessage(w->out, kWatchFrame, EncodeFrame(s));
      w->generation = s.Generation();
      w->sentFrame = true;
    }
    Flush(*w);
  }
  Sweep();
}

void WatchServer::SyncOther(int other) {
  if (other == otherFd_) return;
  if (otherFd_ >= 0) ::epoll_ctl(epollFd_, EPOLL_CTL_DEL, otherFd_, nullptr);
  otherFd_ = -1;
  if (other < 0) return;
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.fd = other;
  if (::epoll_ctl(epollFd_, EPOLL_CTL_ADD, other, &ev) == 0) otherFd_ = other;
}

int WatchServer::PollFd(int other) {
  if (!Open()) return other;
  SyncOther(other);
  if (other >= 0 && otherFd_ != other) return other;  // the keyboard could not be added: it comes first
  return epollFd_;
}

// The keys are taken off the sockets by Render: before every wait, and every
// frame's time during output, so the hot-key check costs nothing here.
bool WatchServer::KeyWaiting() { return !keys_.empty(); }

uint8_t WatchServer::ReadCode() {
  if (keys_.empty()) return 0;
  uint8_t c = keys_.front();
  keys_.pop_front();
  return c;
}

bool WatchServer::Watching() const {
  return std::any_of(watchers_.begin(), watchers_.end(), [](const auto& w) { return w->attached && !w->dead; });
}

void WatchServer::Close(const screen::TextScreen& s) {
  if (!Open()) return;
  // The last screen, to whoever can take it now; nobody is waited for.
  for (auto& w : watchers_) {
    if (w->attached && w->out.empty()) {
      AppendWatchMessage(w->out, kWatchFrame, EncodeFrame(s));
      Flush(*w);
    }
    if (!w->dead) Drop(*w, "");
  }
  watchers_.clear();
  if (otherFd_ >= 0) ::epoll_ctl(epollFd_, EPOLL_CTL_DEL, otherFd_, nullptr);
  otherFd_ = -1;
  RemoveFiles();
  ::close(listenFd_);
  listenFd_ = -1;
  ::close(lockFd_);
  lockFd_ = -1;
  ::close(epollFd_);
  epollFd_ = -1;
  failed_ = true;  // offered once per run
  if (debug_) debug_("Watch: the sysop's screen is no longer offered");
}

}  // namespace watch
