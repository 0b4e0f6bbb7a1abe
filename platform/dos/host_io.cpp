// Opening DOS names and whole reads and writes, shared by the file classes.
#include "platform/dos/host_io.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <utility>

#include "platform/dos/shared.h"

namespace dos {

namespace {

// Opened without blocking, and kept only when it is a regular file (a FIFO
// would hang the program, /dev/zero feed it forever); a link is followed:
// the sysop may configure one. The descriptor, or -errno (-EACCES for
// anything but a regular file, a FIFO nobody reads included).
int OpenRegular(HostFs& fs, const std::string& host, int flags, uint64_t* size) {
  const int fd = fs.Open(host, flags | O_NONBLOCK, kNewFileMode);
  if (fd == -ENXIO) return -EACCES;
  if (fd < 0) return fd;
  struct stat st{};
  const int rc = fs.Fstat(fd, &st);
  if (rc != 0 || !S_ISREG(st.st_mode)) {
    (void)fs.Close(fd);
    return rc != 0 ? rc : -EACCES;
  }
  *size = static_cast<uint64_t>(st.st_size);
  return fd;
}

Opened Answer(Resolved where, int fd, uint64_t size, int flags) {
  Opened o;
  o.where = std::move(where);
  if (fd < 0) {
    o.error = DosErrorFromErrno(fd, (flags & O_ACCMODE) != O_RDONLY);
    return o;
  }
  o.fd = fd;
  o.size = size;
  return o;
}

}  // namespace

Opened OpenDosName(const Paths& paths, std::string_view name, int flags, bool shared) {
  // A file that is there as written (the name Resolve tries first) is
  // opened at once: the open answers what a stat before it would, and a
  // directory, a FIFO or a device, or a failure of the host itself, gets
  // the answer Resolve's way would lead to. A missing name is Resolve's to
  // look for in its other forms, told that this open found it missing.
  Resolved asWritten;
  if (shared || (flags & O_CREAT) || !paths.AsWritten(name, &asWritten)) {
    return OpenResolved(paths, paths.Resolve(name), flags, shared);
  }
  uint64_t size = 0;
  const int fd = OpenRegular(paths.fs(), asWritten.host, flags, &size);
  if (fd == -ENOENT) return OpenResolved(paths, paths.ResolveMissingAsWritten(name), flags);
  if (fd == -ENAMETOOLONG) return OpenResolved(paths, paths.Resolve(name), flags);
  return Answer(std::move(asWritten), fd, size, flags);
}

Opened OpenResolved(const Paths& paths, const Resolved& where, int flags, bool shared) {
  if (where.error != 0 && (where.error != 2 || !(flags & O_CREAT))) {
    Opened o;
    o.where = where;
    o.error = where.error;
    return o;
  }
  if (where.exists && where.isDir) return Answer(where, -EISDIR, 0, flags);  // DOS error 5: no file to open
  uint64_t size = 0;
  int fd;
  if (shared) {
    fd = OpenShared(paths, where.host, flags, kNewFileMode);
    if (fd == -ENXIO) fd = -EACCES;  // a FIFO nobody reads
  } else {
    fd = OpenRegular(paths.fs(), where.host, flags, &size);
  }
  return Answer(where, fd, size, flags);
}

ssize_t ReadFull(HostFs& fs, int fd, void* buf, size_t n) {
  size_t got = 0;
  while (got < n) {
    ssize_t r = fs.Read(fd, static_cast<char*>(buf) + got, n - got);
    if (r < 0) return r;
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return static_cast<ssize_t>(got);
}

int WriteFull(HostFs& fs, int fd, const void* buf, size_t n) {
  size_t put = 0;
  while (put < n) {
    ssize_t r = fs.Write(fd, static_cast<const char*>(buf) + put, n - put);
    if (r < 0) return static_cast<int>(r);
    if (r == 0) return -ENOSPC;
    put += static_cast<size_t>(r);
  }
  return 0;
}

}  // namespace dos
