// The real host file calls (POSIX), and the table that turns an errno into
// the DOS / Turbo Pascal run-time error number a DOS program would have seen.
#include "platform/dos/hostfs.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace dos {

int HostFs::Fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode) == 0 ? 0 : -errno; }
int HostFs::Ftruncate(int fd, off_t length) { return ::ftruncate(fd, length) == 0 ? 0 : -errno; }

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
  int ListDir(const std::string& path, std::vector<std::string>& names) override {
    names.clear();
    DIR* d = ::opendir(path.c_str());
    if (!d) return -errno;
    errno = 0;
    while (dirent* e = ::readdir(d)) {
      std::string name(e->d_name);
      if (name != "." && name != "..") names.push_back(std::move(name));
      errno = 0;
    }
    int err = errno;
    ::closedir(d);
    return err ? -err : 0;
  }
  int Fchmod(int fd, mode_t mode) override { return Result(::fchmod(fd, mode)); }
  int Ftruncate(int fd, off_t length) override { return Result(::ftruncate(fd, length)); }
};

// errno -> DOS error number when reading and when writing. DOS numbers: 2 file
// not found, 3 path not found, 4 too many open files, 5 access denied, 6
// invalid handle, 17 not same device; Turbo Pascal's I/O errors: 101 disk write
// error, 150 disk write-protected, 152 drive not ready, 160 device write
// fault, 161 device read fault.
struct ErrnoRow { int err; int reading; int writing; };
constexpr ErrnoRow kErrnoTable[] = {
    {ENOENT, 2, 2},        {ENOTDIR, 3, 3},     {ENAMETOOLONG, 3, 3}, {ELOOP, 3, 3},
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
