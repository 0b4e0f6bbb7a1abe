// The real host file calls (POSIX), and the table that turns an errno into
// the DOS / Turbo Pascal run-time error number a DOS program would have seen.
#include "platform/dos/hostfs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string_view>

namespace dos {

int HostFs::ListDirKinds(const std::string& path, std::vector<std::string>& names, std::vector<EntryKind>& kinds) {
  const int rc = ListDir(path, names);
  kinds.assign(names.size(), EntryKind::kUnknown);
  return rc;
}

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

// The file systems whose clients cache what other machines change: FUSE
// (GlusterFS, sshfs), NFS, SMB/CIFS, Ceph, 9p. On a local disk the page
// cache is the truth, and dropping it would only cost reads.
bool SharedOverNetwork(int fd) {
  struct statfs fs{};
  if (::fstatfs(fd, &fs) != 0) return true;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x65735546UL:  // FUSE_SUPER_MAGIC
    case 0x6969UL:      // NFS_SUPER_MAGIC
    case 0xFF534D42UL:  // CIFS_MAGIC_NUMBER
    case 0xFE534D42UL:  // SMB2_MAGIC_NUMBER
    case 0x517BUL:      // SMB_SUPER_MAGIC
    case 0x00C36400UL:  // CEPH_SUPER_MAGIC
    case 0x01021997UL:  // V9FS_MAGIC
      return true;
    default:
      return false;
  }
}

void FromStatx(const struct statx& x, struct stat* st) {
  *st = {};
  st->st_dev = makedev(x.stx_dev_major, x.stx_dev_minor);
  st->st_ino = x.stx_ino;
  st->st_mode = x.stx_mode;
  st->st_nlink = x.stx_nlink;
  st->st_uid = x.stx_uid;
  st->st_gid = x.stx_gid;
  st->st_size = static_cast<off_t>(x.stx_size);
  st->st_mtim = {static_cast<time_t>(x.stx_mtime.tv_sec), static_cast<long>(x.stx_mtime.tv_nsec)};
  st->st_ctim = {static_cast<time_t>(x.stx_ctime.tv_sec), static_cast<long>(x.stx_ctime.tv_nsec)};
  st->st_atim = {static_cast<time_t>(x.stx_atime.tv_sec), static_cast<long>(x.stx_atime.tv_nsec)};
}

// statx with AT_STATX_FORCE_SYNC: FUSE and NFS then ask the server rather
// than answer from their attribute cache (a stale name answers ESTALE, and
// the kernel looks it up again).
int ForcedStat(int dirfd, const char* path, int flags, struct stat* st) {
  struct statx x{};
  int r;
  do r = ::statx(dirfd, path, flags | AT_STATX_FORCE_SYNC, STATX_BASIC_STATS, &x); while (r < 0 && errno == EINTR);
  if (r != 0) return -errno;
  FromStatx(x, st);
  return 0;
}

}  // namespace

int HostFs::Refresh(int fd, struct stat* st) {
  if (int rc = ForcedStat(fd, "", AT_EMPTY_PATH, st); rc != 0) return rc;
  // The pages this client holds may be older than the server's: the next
  // read goes to the server (FUSE with fopen-keep-cache keeps them across
  // open and lock otherwise).
  if (SharedOverNetwork(fd)) (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  return 0;
}

int HostFs::FreshStat(const std::string& path, struct stat* st) {
  return ForcedStat(AT_FDCWD, path.c_str(), 0, st);
}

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
    return List(path, names, nullptr);
  }
  // A directory listed again while it is unchanged is answered from the
  // last listing: ext4 hashes every name of a directory at each listing,
  // which costs as much as ten stats. Unchanged is what a stat of it says
  // (the same inode, size and change and modification times, the times at
  // least kSettledNs older than the listing, so that no change after the
  // listing can leave them as they were at any file system's granularity
  // of time). On a network file system a client's stat may be behind its
  // server: there every listing goes to the file system.
  int ListDirKinds(const std::string& path, std::vector<std::string>& names, std::vector<EntryKind>& kinds) override {
    std::lock_guard<std::mutex> hold(listed_.mu);
    struct stat st{};
    if (listed_.valid && listed_.path == path && ::stat(path.c_str(), &st) == 0 && listed_.Same(st)) {
      names = listed_.names;
      kinds = listed_.kinds;
      return 0;
    }
    listed_.valid = false;
    const int rc = List(path, names, &kinds, &st);
    if (rc == 0 && listed_.Settled(st)) {
      listed_.path = path;
      listed_.st = st;
      listed_.names = names;
      listed_.kinds = kinds;
      listed_.valid = true;
    }
    return rc;
  }
  int Fchmod(int fd, mode_t mode) override { return Result(::fchmod(fd, mode)); }
  int Ftruncate(int fd, off_t length) override { return Result(::ftruncate(fd, length)); }

 private:
  static EntryKind KindOf(unsigned char type) {
    switch (type) {
      case DT_REG: return EntryKind::kFile;
      case DT_DIR: return EntryKind::kDirectory;
      case DT_LNK: return EntryKind::kLink;
      case DT_UNKNOWN: return EntryKind::kUnknown;
      default: return EntryKind::kOther;
    }
  }
  // The names of a directory (and their kinds); settled: where the
  // directory's stat, made before it is read, is kept when it may stand for
  // this listing later (st_ino 0 when not).
  static int List(const std::string& path, std::vector<std::string>& names, std::vector<EntryKind>* kinds,
                  struct stat* settled = nullptr) {
    names.clear();
    if (kinds) kinds->clear();
    int fd;
    do fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC); while (fd < 0 && errno == EINTR);
    if (fd < 0) return -errno;
    if (settled && (::fstat(fd, settled) != 0 || SharedOverNetwork(fd))) settled->st_ino = 0;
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
        if (name != "." && name != "..") {
          names.emplace_back(name);
          if (kinds) kinds->push_back(KindOf(e->d_type));
        }
        at += e->d_reclen;
      }
    }
    ::close(fd);
    return err ? -err : 0;
  }

  // The last directory ListDirKinds listed, while it may answer for it.
  struct Listed {
    static constexpr int64_t kSettledNs = 2'000'000'000;  // FAT keeps times to 2 s
    std::mutex mu;
    bool valid = false;
    std::string path;
    struct stat st{};
    std::vector<std::string> names;
    std::vector<EntryKind> kinds;
    static int64_t Ns(const struct timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }
    // A directory's stat (made before it was read) that a later stat may
    // stand for: its times are settled when the listing is made.
    static bool Settled(const struct stat& s) {
      struct timespec now{};
      if (s.st_ino == 0 || ::clock_gettime(CLOCK_REALTIME, &now) != 0) return false;
      return Ns(s.st_mtim) <= Ns(now) - kSettledNs && Ns(s.st_ctim) <= Ns(now) - kSettledNs;
    }
    bool Same(const struct stat& s) const {
      return s.st_dev == st.st_dev && s.st_ino == st.st_ino && s.st_size == st.st_size && s.st_mode == st.st_mode &&
             Ns(s.st_mtim) == Ns(st.st_mtim) && Ns(s.st_ctim) == Ns(st.st_ctim);
    }
  } listed_;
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

}  // namespace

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
