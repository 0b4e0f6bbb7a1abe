// The door's side of the watch: the sysop's screen offered to watchers on
// a Unix-domain socket in the program's working directory, PREFIXNN.sock
// (NN the node), on which any number of watchers see the 80 x 25 mirror and
// type as the node's keyboard.
//
// One program per node: the socket is guarded by PREFIXNN.lock beside it,
// on which the door holds an fcntl write lock for as long as it offers the
// socket. A door that gets the lock knows every socket of that name is
// stale (its door ended without removing it) and replaces it; a door that
// cannot get it leaves the live door's socket alone and offers nothing.
// The directory may be shared with other accounts: a lock name that is no
// regular file (a link, a FIFO) and a socket name that is no socket are
// left alone, nothing is offered, and the trouble sink hears why. Both
// files are removed at the end, whatever the way out, and only while the
// names are still the files this server made (a killed door leaves them
// for the next door on the node to replace).
//
// A connection has kHelloMs to send its watch request; only attached
// watchers count against kMaxWatchers, and a newcomer that finds every
// place taken pushes out the oldest connection that has not attached, so
// idle connections never shut the sysop out.
//
// The door never waits for a watcher: every socket is non-blocking, each
// watcher holds at most one unsent frame, and a frame is only made when
// the screen changed, for watchers that asked for frames, at most about
// 30 a second and before every wait. A watcher that does not read keeps
// its unsent frame and gets the newest screen when it reads again; one
// that has read nothing for kStuckMs is dropped. With nobody connected
// the server costs one descriptor in the key wait's poll and nothing else.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen/console.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/text_screen.h"
#include "platform/watch/protocol.h"
#include "platform/watch/watch.h"

namespace watch {

class WatchServer {
 public:
  // The program's offer as it stands (null or an empty prefix: none yet).
  using OfferSource = std::function<const WatchOffer*()>;
  using DebugSink = Sink;
  using Now = std::function<int64_t()>;  // monotonic milliseconds
  static constexpr int kMaxWatchers = 8;
  static constexpr int64_t kStuckMs = 60000;
  static constexpr int64_t kHelloMs = 2000;

  // The server opens once the offer names a prefix and its facts a node,
  // and Allow() has been called. debug gets the server's progress lines;
  // trouble the reason a screen could not be offered at all, once (for the
  // program's error log); now the clock (the monotonic clock when null).
  WatchServer(OfferSource offer, DebugSink debug, DebugSink trouble = nullptr, Now now = nullptr);
  ~WatchServer();
  WatchServer(const WatchServer&) = delete;
  WatchServer& operator=(const WatchServer&) = delete;

  // The session is known (the drop file has been read): offer the screen.
  void Allow() { allowed_ = true; }
  // Frames for the watchers when the screen changed; unless force, not more
  // often than ~30 a second. Also takes what the watchers sent.
  void Render(const screen::TextScreen& s, bool force);
  // Accepts, reads and writes whatever is ready, without waiting.
  void Pump();
  // The key wait's draw comes next, then a poll of PollFd(): with nobody
  // connected and nothing ready at the last such poll, the draw needs no
  // look at the sockets, as that poll wakes for a newcomer.
  void WaitComing() { waitComing_ = true; }
  // What the key wait's poll saw: ready when PollFd() woke it.
  void Polled(bool ready) { lastPollQuiet_ = !ready; }
  // The descriptor the key wait polls: readable when a watcher connects,
  // sends or can take more, or when other is readable (the console's
  // keyboard, watched through the same descriptor). other is returned
  // while the server is not open.
  int PollFd(int other);
  // Keys the watchers typed, in the PC's two-code scheme.
  bool KeyWaiting();
  uint8_t ReadCode();
  // Someone sees the screen through the server.
  bool Watching() const;
  // A last frame to the watchers, then everything closed and removed.
  void Close(const screen::TextScreen& s);
  // Removes the socket and lock file; only system calls (a signal's way out).
  void RemoveFiles();

  // The lock's file name for node (the socket's is SocketName's).
  static std::string LockName(std::string_view prefix, int node);

 private:
  struct Watcher {
    int fd = -1;
    std::string in, out;
    bool attached = false;
    bool dead = false;
    bool wantsOut = false;  // registered for EPOLLOUT
    uint64_t generation = 0;
    bool sentFrame = false;
    WatchFacts sentFacts;
    int64_t stalledSince = -1;  // out waiting since, -1 none
    int64_t connectedAt = 0;
  };
  bool Open(std::string_view prefix, int node);
  WatchFacts Facts() const;
  void Accept();
  void ReadFrom(Watcher& w);
  void Take(Watcher& w);
  void Flush(Watcher& w);
  void Drop(Watcher& w, std::string_view why);
  void Sweep();
  void SyncOther(int other);
  void DropSilent();
  void Trouble(const std::string& why);
  int64_t NowMs() const;
  bool Open() const { return listenFd_ >= 0; }

  OfferSource offer_;
  DebugSink debug_, trouble_;
  Now now_;
  ino_t sockIno_ = 0, lockIno_ = 0;  // the files this server made, for RemoveFiles
  dev_t sockDev_ = 0, lockDev_ = 0;
  bool allowed_ = false, failed_ = false;
  int listenFd_ = -1, lockFd_ = -1, epollFd_ = -1;
  int otherFd_ = -1;
  char sockPath_[108] = {}, lockPath_[108] = {};  // for RemoveFiles
  std::vector<std::unique_ptr<Watcher>> watchers_;
  std::deque<uint8_t> keys_;
  int64_t lastFrameMs_ = 0;
  int looksSinceClock_ = 0;
  bool waitComing_ = false, lastPollQuiet_ = false;
};

// The console the door draws on, with the watchers added: every frame the
// terminal gets, the watchers get too.
std::unique_ptr<screen::Console> WithWatchers(std::unique_ptr<screen::Console> terminal,
                                              std::shared_ptr<WatchServer> server);
// The keyboard of the console's terminal, with the watchers' keys added.
std::unique_ptr<screen::Keyboard> WithWatchKeys(std::unique_ptr<screen::Keyboard> terminal,
                                                std::shared_ptr<WatchServer> server);

}  // namespace watch
