// The model of a network file system's client (see network_model.h): its
// name, attribute and page caches over the real files, which play the
// server. Built over the real host calls (it keeps O_PATH handles of the
// files its names point at, as a client keeps the server's file handles).
#include "platform/dos/network_model.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

namespace dos {

namespace {

// A file as the server knows it: inode numbers come back after a delete,
// so its birth time tells a new file from an old one.
struct FileId {
  // Device and inode name a file only while it lives. Where the file system reports no birth time,
  // IdOf leaves both born fields at 0 and those two alone decide.
  dev_t dev = 0;
  ino_t ino = 0;
  int64_t bornSec = 0;
  uint32_t bornNsec = 0;
  bool operator<(const FileId& o) const {
    return std::tie(dev, ino, bornSec, bornNsec) < std::tie(o.dev, o.ino, o.bornSec, o.bornNsec);
  }
  bool operator==(const FileId& o) const {
    return dev == o.dev && ino == o.ino && bornSec == o.bornSec && bornNsec == o.bornNsec;
  }
};

// The id of an open descriptor or a name; false when there is none.
bool IdOf(int dirfd, const char* path, int flags, FileId& id) {
  // With AT_EMPTY_PATH and an empty path the descriptor itself is looked at; with flags 0 the path
  // is followed through symbolic links. On failure id is left untouched.
  struct statx x{};
  if (::statx(dirfd, path, flags, STATX_INO | STATX_BTIME, &x) != 0) return false;
  id.dev = makedev(x.stx_dev_major, x.stx_dev_minor);
  id.ino = x.stx_ino;
  if (x.stx_mask & STATX_BTIME) {
    id.bornSec = x.stx_btime.tv_sec;
    id.bornNsec = x.stx_btime.tv_nsec;
  }
  return true;
}

constexpr size_t kMaxCachedFile = 1 << 20;  // larger files are read from the server

int64_t MonotonicMs() {
  timespec ts{};
  // The kernel's clock: a test's sped-up clock (faketime) must not age the caches.
  (void)::syscall(SYS_clock_gettime, CLOCK_MONOTONIC, &ts);
  // Whole milliseconds, rounded down: 3 s and 250,999,999 ns give 3250.
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void Sleep(int us) {
  // Splits the pause into seconds and nanoseconds: 1,500,000 us becomes 1 s and 500,000,000 ns.
  timespec ts{us / 1000000, (us % 1000000) * 1000L};
  // The time left is written back into ts, so a sleep cut short by a signal goes on with the rest
  // instead of starting again. The raw call reports through errno, which is why the loop tests it.
  while (::syscall(SYS_clock_nanosleep, CLOCK_MONOTONIC, 0, &ts, &ts) != 0 && errno == EINTR) {}
}

// Descriptors lead through fds_ to a FileId, and names through names_ to a FileId plus an O_PATH
// handle; attrs_ and pages_ hang on that id. Two names or descriptors of one file therefore share
// one cached state, and a rename leaves it in place. Descriptors not in fds_ go to inner_ without
// caching.
class Model final : public NetworkModelFs {
 public:
  Model(HostFs& inner, NetworkModelOptions o) : inner_(inner), o_(std::move(o)) {
    if (!o_.nowMs) o_.nowMs = MonotonicMs;
  }
  ~Model() override {
    for (auto& [path, n] : names_) ::close(n.handle);
  }

  int Open(const std::string& path, int flags, mode_t mode) override {
    std::lock_guard<std::mutex> hold(mu_);
    if (dead_) return -EIO;
    const int64_t now = o_.nowMs();
    auto n = names_.find(path);
    if (n != names_.end() && Fresh(n->second.at, now)) {
      FileId server;
      // A fresh name is still compared with the server: when both agree, the ordinary open below
      // serves. Only a name that is gone, or now means another file, takes the path through the
      // kept handle.
      if (!IdOf(AT_FDCWD, path.c_str(), 0, server) || !(server == n->second.id)) {
        // The cached name still points at the file the other client
        // renamed or deleted: that file is opened.
        const std::string self = "/proc/self/fd/" + std::to_string(n->second.handle);
        // (Through the descriptor's magic link, which O_NOFOLLOW would refuse.)
        int fd = ::open(self.c_str(), (flags & ~(O_CREAT | O_EXCL | O_TRUNC | O_APPEND | O_NOFOLLOW)) | O_CLOEXEC);
        if (fd < 0) return -errno;
        struct stat st{};
        // The link count tells a deletion from a rename: a renamed file still has a link and its
        // descriptor works as usual, while one with none left is marked stale.
        const bool gone = ::fstat(fd, &st) == 0 && st.st_nlink == 0;
        fds_[fd] = {n->second.id, (flags & O_APPEND) != 0, gone};
        return fd;
      }
    }
    // O_APPEND is kept from the host descriptor, because on Linux even a positioned write on such
    // a descriptor lands at the end. Write imitates the append itself from the flag noted in fds_.
    int fd = inner_.Open(path, flags & ~O_APPEND, mode);
    if (fd < 0) {
      if (n != names_.end()) Forget(n);
      return fd;
    }
    FileId id;
    (void)IdOf(fd, "", AT_EMPTY_PATH, id);
    if (flags & O_TRUNC) pages_.erase(id);
    // A name that is still fresh and still means this file is not noted again, so opening does not
    // prolong its life: looked up at 0 ms and opened at 900 ms, it still expires at 1000 ms with
    // the default cacheMs.
    if (n == names_.end() || !(n->second.id == id) || !Fresh(n->second.at, now)) {
      struct stat st{};
      (void)inner_.Fstat(fd, &st);
      Remember(path, id, st, now, fd);
    }
    fds_[fd] = {id, (flags & O_APPEND) != 0, false};
    return fd;
  }

  ssize_t Read(int fd, void* buf, size_t n) override {
    std::lock_guard<std::mutex> hold(mu_);
    if (dead_) return -EIO;
    const Fd* f = Find(fd);
    if (!f) return inner_.Read(fd, buf, n);
    if (f->stale) return -ESTALE;
    // Null means the file is too large to cache or could not be read this way, for instance
    // through a write-only descriptor; the host's own read then gives the answer or the error.
    std::string* pages = Pages(fd, f->id);
    if (!pages) return inner_.Read(fd, buf, n);
    const off_t pos = inner_.Seek(fd, 0, SEEK_CUR);
    if (pos < 0) return pos;
    // The end is that of the cached pages: with 100 bytes cached and the position at 100 this
    // reads 0 bytes, even if another client has made the file 150 long.
    if (static_cast<size_t>(pos) >= pages->size()) return 0;
    // Cuts the read at the cached end: 50 bytes asked at position 80 of 100 give 20. The host
    // position is then moved by hand, since no host read moved it.
    const size_t k = std::min(n, pages->size() - static_cast<size_t>(pos));
    std::copy_n(pages->data() + pos, k, static_cast<char*>(buf));
    (void)inner_.Seek(fd, pos + static_cast<off_t>(k), SEEK_SET);
    return static_cast<ssize_t>(k);
  }

  ssize_t Write(int fd, const void* buf, size_t n) override {
    std::unique_lock<std::mutex> hold(mu_);
    if (dead_) return -EIO;
    const Fd* f = Find(fd);
    if (!f) return inner_.Write(fd, buf, n);
    if (f->stale) return -ESTALE;
    // Copied because f points into fds_, and another thread may erase that entry while the append
    // below has released mu_.
    const FileId id = f->id;
    off_t at;
    ssize_t r;
    if (f->append) {
      // The client's append: the server's size, a pause, a write there.
      struct stat st{};
      if (int rc = inner_.Fstat(fd, &st); rc != 0) return rc;
      // Released so that other threads can act between the two steps. If two appends both find
      // size 100, both write at 100 and the later one covers the earlier.
      hold.unlock();
      if (o_.pauseUs > 0) Sleep(o_.pauseUs);
      r = inner_.WriteAt(fd, buf, n, st.st_size);
      hold.lock();
      at = st.st_size;
      // Leaves the position just behind the appended bytes, where a following read or write of
      // this descriptor goes on.
      if (r > 0) (void)inner_.Seek(fd, at + r, SEEK_SET);
    } else {
      // Taken before the write, which moves the position; Wrote needs the offset where the bytes
      // began.
      at = inner_.Seek(fd, 0, SEEK_CUR);
      r = inner_.Write(fd, buf, n);
    }
    // Only the r bytes the host accepted enter the caches, not the n asked for.
    if (r > 0) Wrote(id, buf, static_cast<size_t>(r), at);
    return r;
  }

  ssize_t WriteAt(int fd, const void* buf, size_t n, off_t offset) override {
    std::lock_guard<std::mutex> hold(mu_);
    if (dead_) return -EIO;
    const Fd* f = Find(fd);
    if (f && f->stale) return -ESTALE;
    ssize_t r = inner_.WriteAt(fd, buf, n, offset);
    if (f && r > 0) Wrote(f->id, buf, static_cast<size_t>(r), offset);
    return r;
  }

  off_t Seek(int fd, off_t offset, int whence) override {
    std::lock_guard<std::mutex> hold(mu_);
    if (dead_) return -EIO;
    if (whence == SEEK_END) {
      // The end as the client believes it.
      struct stat st{};
      if (int rc = CachedFstat(fd, &st); rc != 0) return rc;
      // Turned into an absolute seek, so the host never applies its own newer size: with 100
      // cached and 150 on the server, an offset of 0 lands at 100.
      return inner_.Seek(fd, st.st_size + offset, SEEK_SET);
    }
    return inner_.Seek(fd, offset, whence);
  }

  int Close(int fd) override {
    std::lock_guard<std::mutex> hold(mu_);
    if (dead_) return -EIO;
    // The entry must go with its descriptor: the kernel hands the number out again, and a leftover
    // entry would tie the next file to this one's id and caches.
    fds_.erase(fd);
    return inner_.Close(fd);
  }

  int Fsync(int fd) override { return Pass([&] { return inner_.Fsync(fd); }); }

  int Stat(const std::string& path, struct stat* st) override {
    std::lock_guard<std::mutex> hold(mu_);
    if (dead_) return -EIO;
    const int64_t now = o_.nowMs();
    auto n = names_.find(path);
    if (n != names_.end() && Fresh(n->second.at, now)) {
      // The attributes kept by file come before the copy kept by name, because Wrote and Ftruncate
      // update only the former; this client's own writes show in the size this way.
      auto a = attrs_.find(n->second.id);
      *st = a != attrs_.end() ? a->second.st : n->second.st;
      return 0;
    }
    int rc = inner_.Stat(path, st);
    if (rc != 0) {
      // A missing name is not cached, so the next Stat asks the host again.
      if (n != names_.end()) Forget(n);
      return rc;
    }
    FileId id;
    if (IdOf(AT_FDCWD, path.c_str(), 0, id)) Remember(path, id, *st, now, -1);
    return 0;
  }

  int Fstat(int fd, struct stat* st) override {
    std::lock_guard<std::mutex> hold(mu_);
    if (dead_) return -EIO;
    return CachedFstat(fd, st);
  }

  int Rename(const std::string& from, const std::string& to) override {
    std::lock_guard<std::mutex> hold(mu_);
    if (dead_) return -EIO;
    int rc = inner_.Rename(from, to);
    if (rc == 0) {
      // The old name no longer means the file and the new one may have meant another, so both
      // entries go. Attributes and pages stay, being kept by FileId.
      for (const std::string* p : {&from, &to})
        if (auto n = names_.find(*p); n != names_.end()) Forget(n);
    }
    return rc;
  }

  int Unlink(const std::string& path) override {
    std::lock_guard<std::mutex> hold(mu_);
    if (dead_) return -EIO;
    int rc = inner_.Unlink(path);
    if (rc == 0)
      if (auto n = names_.find(path); n != names_.end()) Forget(n);
    return rc;
  }

  int Access(const std::string& path, int mode) override { return Pass([&] { return inner_.Access(path, mode); }); }
  int ListDir(const std::string& path, std::vector<std::string>& names) override {
    return Pass([&] { return inner_.ListDir(path, names); });
  }
  int Fchmod(int fd, mode_t mode) override { return Pass([&] { return inner_.Fchmod(fd, mode); }); }

  int Ftruncate(int fd, off_t length) override {
    std::lock_guard<std::mutex> hold(mu_);
    if (dead_) return -EIO;
    const Fd* f = Find(fd);
    if (f && f->stale) return -ESTALE;
    int rc = inner_.Ftruncate(fd, length);
    if (rc == 0 && f) {
      // Growing fills with zero bytes, as the host does: 10 cached bytes cut to a length of 16
      // gain six zeros. Without this, later reads would follow the old length.
      if (auto p = pages_.find(f->id); p != pages_.end()) p->second.resize(static_cast<size_t>(length));
      if (auto a = attrs_.find(f->id); a != attrs_.end()) a->second.st.st_size = length;
    }
    return rc;
  }

  int Lock(int fd, LockKind kind, off_t start, off_t len) override {
    return PassFd(fd, [&] { return inner_.Lock(fd, kind, start, len); });
  }
  int LockHeld(int fd, off_t start, off_t len) override {
    return PassFd(fd, [&] { return inner_.LockHeld(fd, start, len); });
  }
  int SetModTime(int fd, const struct timespec& mtime) override {
    return PassFd(fd, [&] { return inner_.SetModTime(fd, mtime); });
  }
  long ProcessId() override { return inner_.ProcessId(); }

  int Refresh(int fd, struct stat* st) override {
    std::lock_guard<std::mutex> hold(mu_);
    if (dead_) return -EIO;
    const Fd* f = Find(fd);
    if (f && f->stale) return -ESTALE;
    int rc = inner_.Fstat(fd, st);
    if (rc != 0 || !f) return rc;
    // Pages go together with the old attributes, so the next Read loads the whole file anew. For a
    // descriptor not in fds_ the call is a plain Fstat.
    attrs_[f->id] = {*st, o_.nowMs()};
    pages_.erase(f->id);
    return 0;
  }

  int FreshStat(const std::string& path, struct stat* st) override {
    {
      // The inner scope ends the lock before Stat takes it again; mu_ is not recursive, and
      // holding it across the call would deadlock.
      std::lock_guard<std::mutex> hold(mu_);
      if (dead_) return -EIO;
      if (auto n = names_.find(path); n != names_.end()) Forget(n);
    }
    return Stat(path, st);
  }

  void KillProcess() override {
    std::lock_guard<std::mutex> hold(mu_);
    // names_, attrs_ and pages_ are left alone, so the next door after Revive meets the same
    // cached answers.
    for (auto& [fd, f] : fds_) (void)inner_.Close(fd);
    fds_.clear();
    dead_ = true;
  }
  void Revive() override {
    std::lock_guard<std::mutex> hold(mu_);
    dead_ = false;
  }

 private:
  struct Fd {
    FileId id;
    bool append = false;
    bool stale = false;  // opened through a name whose file the server had deleted
  };
  struct Name {
    FileId id;
    struct stat st{};
    // The clock's reading when the entry was made; Fresh measures its age from here.
    int64_t at = 0;
    int handle = -1;  // O_PATH, so the file can be opened after its name is gone
  };
  struct Attrs {
    struct stat st{};
    int64_t at = 0;
  };

  // The limit itself is already too old: with cacheMs 1000, an entry made at 0 is fresh at 999 and
  // not at 1000. A cacheMs of 0 turns the answers by age off.
  bool Fresh(int64_t at, int64_t now) const { return now - at < o_.cacheMs; }

  const Fd* Find(int fd) const {
    auto it = fds_.find(fd);
    return it == fds_.end() ? nullptr : &it->second;
  }

  // Closes the handle before dropping the entry that owns it; the iterator is invalid afterwards.
  void Forget(std::map<std::string, Name>::iterator n) {
    if (n->second.handle >= 0) ::close(n->second.handle);
    names_.erase(n);
  }

  // Notes what a name is now; fd, when open, gives the handle.
  void Remember(const std::string& path, const FileId& id, const struct stat& st, int64_t now, int fd) {
    if (auto n = names_.find(path); n != names_.end()) Forget(n);
    // Going through the open descriptor pins the very file that was opened, even if the name has
    // moved on since; by path, the name is looked up once more.
    int handle = fd >= 0 ? ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_PATH | O_CLOEXEC)
                         : ::open(path.c_str(), O_PATH | O_CLOEXEC);
    names_[path] = {id, st, now, handle};
    if (!attrs_.count(id)) attrs_[id] = {st, now};
  }

  int CachedFstat(int fd, struct stat* st) {
    const Fd* f = Find(fd);
    if (!f) return inner_.Fstat(fd, st);
    const int64_t now = o_.nowMs();
    // Asked before the stale check, so a descriptor of a deleted file still gets its size while
    // the attributes are fresh, and ESTALE only once they have aged.
    if (auto a = attrs_.find(f->id); a != attrs_.end() && Fresh(a->second.at, now)) {
      *st = a->second.st;
      return 0;
    }
    if (f->stale) return -ESTALE;
    int rc = inner_.Fstat(fd, st);
    if (rc == 0) attrs_[f->id] = {*st, now};
    return rc;
  }

  // The client's pages of a file: read whole from the server the first time.
  std::string* Pages(int fd, const FileId& id) {
    if (auto p = pages_.find(id); p != pages_.end()) return &p->second;
    std::string bytes;
    char block[65536];
    for (off_t at = 0;;) {
      ssize_t got;
      // pread leaves the descriptor's position alone, which Read relies on when it asks for it
      // afterwards.
      do got = ::pread(fd, block, sizeof block, at); while (got < 0 && errno == EINTR);
      if (got < 0) return nullptr;
      if (got == 0) break;
      bytes.append(block, static_cast<size_t>(got));
      at += got;
      // Checked after each block, so a growing file cannot fill memory; exactly 1 MiB is still
      // cached, one byte more is not.
      if (bytes.size() > kMaxCachedFile) return nullptr;
    }
    // The pointer holds until the entry is erased, since a map does not move its elements; callers
    // use it only while they hold mu_.
    return &(pages_[id] = std::move(bytes));
  }

  // A write of this client's: its own caches follow it.
  void Wrote(const FileId& id, const void* buf, size_t n, off_t at) {
    const size_t end = static_cast<size_t>(at) + n;
    if (auto p = pages_.find(id); p != pages_.end()) {
      // A write past the cached end leaves a gap of zeros, as in the host file: 4 bytes at offset
      // 12 of a 10-byte copy make it 16 long, with bytes 10 and 11 zero.
      if (p->second.size() < end) p->second.resize(end, '\0');
      std::copy_n(static_cast<const char*>(buf), n, p->second.begin() + at);
    }
    if (auto a = attrs_.find(id); a != attrs_.end())
      a->second.st.st_size = std::max<off_t>(a->second.st.st_size, static_cast<off_t>(end));
  }

  template <typename F>
  int Pass(F f) {
    {
      std::lock_guard<std::mutex> hold(mu_);
      if (dead_) return -EIO;
    }
    return f();
  }
  // Like Pass, but also refuses a descriptor marked stale, before the host sees the call.
  template <typename F>
  int PassFd(int fd, F f) {
    {
      std::lock_guard<std::mutex> hold(mu_);
      if (dead_) return -EIO;
      const Fd* d = Find(fd);
      if (d && d->stale) return -ESTALE;
    }
    return f();
  }

  // Held by reference, so the host file system must outlive the model.
  HostFs& inner_;
  NetworkModelOptions o_;
  // Guards dead_ and the maps below. Find, Forget, Remember, CachedFstat, Pages and Wrote take no
  // lock themselves and count on the caller holding it.
  std::mutex mu_;  // tests run many doors of one machine on threads
  bool dead_ = false;
  std::map<int, Fd> fds_;
  std::map<std::string, Name> names_;
  std::map<FileId, Attrs> attrs_;
  std::map<FileId, std::string> pages_;
};

}  // namespace

std::unique_ptr<NetworkModelFs> MakeNetworkModelFs(HostFs& inner, const NetworkModelOptions& options) {
  return std::make_unique<Model>(inner, options);
}

// Sets the append pause alone; the cache time and the clock keep their defaults.
std::unique_ptr<NetworkModelFs> MakeNetworkModelFs(HostFs& inner, int pauseUs) {
  NetworkModelOptions o;
  o.pauseUs = pauseUs;
  return MakeNetworkModelFs(inner, o);
}

}  // namespace dos
