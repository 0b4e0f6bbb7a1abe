// The real host file calls (POSIX), and the table that turns an errno into
// the DOS / Turbo Pascal run-time error number a DOS program would have seen.
#include "platform/dos/hostfs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <set>
#include <string_view>

namespace dos {

int HostFs::Fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode) == 0 ? 0 : -errno; }
int HostFs::Ftruncate(int fd, off_t length) { return ::ftruncate(fd, length) == 0 ? 0 : -errno; }

// Open file description locks (F_OFD_*): a classic process lock would be
// dropped by any close() of the same file in this process, such as a
// listing's own open and close of the file whose record we hold.
int HostFs::Lock(int fd, LockKind kind, off_t start, off_t len) {
  struct flock fl{};
  fl.l_type = kind == LockKind::Shared ? F_RDLCK : kind == LockKind::Exclusive ? F_WRLCK : F_UNLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = len;
  int r;
  do r = ::fcntl(fd, F_OFD_SETLK, &fl); while (r < 0 && errno == EINTR);
  if (r == 0) return 0;
  return errno == EACCES || errno == EAGAIN ? -EAGAIN : -errno;
}

int HostFs::LockHeld(int fd, off_t start, off_t len) {
  struct flock fl{};
  fl.l_type = F_WRLCK;  // conflicts with every lock, so any holder answers
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = len;
  int r;
  do r = ::fcntl(fd, F_OFD_GETLK, &fl); while (r < 0 && errno == EINTR);
  if (r != 0) return -errno;
  return fl.l_type == F_UNLCK ? 0 : 1;
}

ssize_t HostFs::WriteAt(int fd, const void* buf, size_t n, off_t offset) {
  ssize_t r;
  do r = ::pwrite(fd, buf, n, offset); while (r < 0 && errno == EINTR);
  return r < 0 ? -errno : r;
}

int HostFs::SetModTime(int fd, const struct timespec& mtime) {
  const struct timespec times[2] = {{0, UTIME_OMIT}, mtime};
  return ::futimens(fd, times) == 0 ? 0 : -errno;
}

long HostFs::ProcessId() { return static_cast<long>(::getpid()); }

namespace {

// A call's result as the interface wants it: the value, or -errno.
template <typename T>
T Result(T r) { return r < 0 ? static_cast<T>(-errno) : r; }

class PosixFs final : public HostFs {
 public:
  int Open(const std::string& path, int flags, mode_t mode) override {
    int fd;
    do fd = ::open(path.c_str(), flags | O_CLOEXEC, mode); while (fd < 0 && errno == EINTR);
    return Result(fd);
  }
  ssize_t Read(int fd, void* buf, size_t n) override {
    ssize_t r;
    do r = ::read(fd, buf, n); while (r < 0 && errno == EINTR);
    return Result(r);
  }
  ssize_t Write(int fd, const void* buf, size_t n) override {
    ssize_t r;
    do r = ::write(fd, buf, n); while (r < 0 && errno == EINTR);
    return Result(r);
  }
  off_t Seek(int fd, off_t offset, int whence) override { return Result(::lseek(fd, offset, whence)); }
  // close() is never retried: on Linux the descriptor is gone even after EINTR.
  int Close(int fd) override { return ::close(fd) == 0 || errno == EINTR ? 0 : -errno; }
  int Fsync(int fd) override { return Result(::fsync(fd)); }
  int Stat(const std::string& path, struct stat* st) override { return Result(::stat(path.c_str(), st)); }
  int Fstat(int fd, struct stat* st) override { return Result(::fstat(fd, st)); }
  int Rename(const std::string& from, const std::string& to) override {
    return Result(::rename(from.c_str(), to.c_str()));
  }
  int Unlink(const std::string& path) override { return Result(::unlink(path.c_str())); }
  // The effective ids decide, as they do for open().
  int Access(const std::string& path, int mode) override {
    return Result(::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS));
  }
  // The directory read with getdents64 straight into a buffer of our own:
  // opendir() would also fstat() the directory to size a buffer it mallocs.
  int ListDir(const std::string& path, std::vector<std::string>& names) override {
    names.clear();
    int fd;
    do fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC); while (fd < 0 && errno == EINTR);
    if (fd < 0) return -errno;
    // One page at a time: a board's directories are small, and a larger
    // buffer here would only push every call below it onto fresh stack.
    alignas(8) char buf[4096];
    int err = 0;
    for (;;) {
      ssize_t n = ::getdents64(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) err = errno;
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const struct dirent64*>(buf + at);
        std::string_view name(e->d_name);
        if (name != "." && name != "..") names.emplace_back(name);
        at += e->d_reclen;
      }
    }
    ::close(fd);
    return err ? -err : 0;
  }
  int Fchmod(int fd, mode_t mode) override { return Result(::fchmod(fd, mode)); }
  int Ftruncate(int fd, off_t length) override { return Result(::ftruncate(fd, length)); }
};

// errno -> DOS error number when reading and when writing. ELOOP is a link
// where a file of a shared directory must be (shared.h): access denied.
// DOS numbers: 2 file
// not found, 3 path not found, 4 too many open files, 5 access denied, 6
// invalid handle, 17 not same device; Turbo Pascal's I/O errors: 101 disk write
// error, 150 disk write-protected, 152 drive not ready, 160 device write
// fault, 161 device read fault.
struct ErrnoRow { int err; int reading; int writing; };
constexpr ErrnoRow kErrnoTable[] = {
    {ENOENT, 2, 2},        {ENOTDIR, 3, 3},     {ENAMETOOLONG, 3, 3}, {ELOOP, 5, 5},
    {EMFILE, 4, 4},        {ENFILE, 4, 4},      {EACCES, 5, 5},       {EPERM, 5, 5},
    {EISDIR, 5, 5},        {EEXIST, 5, 5},      {ENOTEMPTY, 5, 5},    {ETXTBSY, 5, 5},
    {EBUSY, 5, 5},         {EBADF, 6, 6},       {EXDEV, 17, 17},      {ENOSPC, 101, 101},
    {EDQUOT, 101, 101},    {EFBIG, 101, 101},   {EROFS, 150, 150},    {ENXIO, 152, 152},
    {ENODEV, 152, 152},    {EIO, 161, 160},
};

// The network file system's client (see hostfs.h). Appending descriptors
// are opened without O_APPEND and remembered; their writes find the end
// themselves, as a client does from its own view of the file's size.
class NetworkModelFs final : public HostFs {
 public:
  NetworkModelFs(HostFs& inner, int pauseUs) : inner_(inner), pauseUs_(pauseUs) {}
  int Open(const std::string& path, int flags, mode_t mode) override {
    int fd = inner_.Open(path, flags & ~O_APPEND, mode);
    if (fd >= 0 && (flags & O_APPEND)) {
      std::lock_guard<std::mutex> hold(mu_);
      appending_.insert(fd);
    }
    return fd;
  }
  ssize_t Read(int fd, void* buf, size_t n) override { return inner_.Read(fd, buf, n); }
  ssize_t Write(int fd, const void* buf, size_t n) override {
    if (!Appending(fd)) return inner_.Write(fd, buf, n);
    struct stat st{};
    if (int rc = inner_.Fstat(fd, &st); rc != 0) return rc;
    if (pauseUs_ > 0) {
      // The kernel's own sleep: a test's sped-up clock (faketime, which
      // wraps the library call) must not shorten the window.
      timespec ts{pauseUs_ / 1000000, (pauseUs_ % 1000000) * 1000L};
      while (::syscall(SYS_clock_nanosleep, CLOCK_MONOTONIC, 0, &ts, &ts) != 0 && errno == EINTR) {}
    }
    ssize_t r = inner_.WriteAt(fd, buf, n, st.st_size);
    if (r > 0) (void)inner_.Seek(fd, st.st_size + r, SEEK_SET);
    return r;
  }
  off_t Seek(int fd, off_t offset, int whence) override { return inner_.Seek(fd, offset, whence); }
  int Close(int fd) override {
    {
      std::lock_guard<std::mutex> hold(mu_);
      appending_.erase(fd);
    }
    return inner_.Close(fd);
  }
  int Fsync(int fd) override { return inner_.Fsync(fd); }
  int Stat(const std::string& path, struct stat* st) override { return inner_.Stat(path, st); }
  int Fstat(int fd, struct stat* st) override { return inner_.Fstat(fd, st); }
  int Rename(const std::string& from, const std::string& to) override { return inner_.Rename(from, to); }
  int Unlink(const std::string& path) override { return inner_.Unlink(path); }
  int Access(const std::string& path, int mode) override { return inner_.Access(path, mode); }
  int ListDir(const std::string& path, std::vector<std::string>& names) override { return inner_.ListDir(path, names); }
  int Fchmod(int fd, mode_t mode) override { return inner_.Fchmod(fd, mode); }
  int Ftruncate(int fd, off_t length) override { return inner_.Ftruncate(fd, length); }
  int Lock(int fd, LockKind kind, off_t start, off_t len) override { return inner_.Lock(fd, kind, start, len); }
  int LockHeld(int fd, off_t start, off_t len) override { return inner_.LockHeld(fd, start, len); }
  ssize_t WriteAt(int fd, const void* buf, size_t n, off_t offset) override {
    return inner_.WriteAt(fd, buf, n, offset);
  }
  int SetModTime(int fd, const struct timespec& mtime) override { return inner_.SetModTime(fd, mtime); }
  long ProcessId() override { return inner_.ProcessId(); }

 private:
  bool Appending(int fd) {
    std::lock_guard<std::mutex> hold(mu_);
    return appending_.count(fd) != 0;
  }
  HostFs& inner_;
  int pauseUs_;
  std::mutex mu_;  // tests run many clients on threads of one process
  std::set<int> appending_;
};

}  // namespace

std::unique_ptr<HostFs> MakeNetworkModelFs(HostFs& inner, int pauseUs) {
  return std::make_unique<NetworkModelFs>(inner, pauseUs);
}

HostFs& RealHostFs() {
  static PosixFs fs;
  return fs;
}

int DosErrorFromErrno(int err, bool writing) {
  err = std::abs(err);
  if (err == 0) return 0;
  for (const ErrnoRow& row : kErrnoTable)
    if (row.err == err) return writing ? row.writing : row.reading;
  // Anything else is a failure of the device itself, as DOS reported it.
  return writing ? 160 : 161;
}

}  // namespace dos
