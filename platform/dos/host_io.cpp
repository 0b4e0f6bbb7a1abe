// Opening DOS names and whole reads and writes, shared by the file classes.
#include "platform/dos/host_io.h"

#include <fcntl.h>

#include <cerrno>

namespace dos {

Opened OpenDosName(const Paths& paths, std::string_view name, int flags) {
  Opened o;
  o.where = paths.Resolve(name);
  const Resolved& r = o.where;
  if (r.error != 0 && (r.error != 2 || !(flags & O_CREAT))) {
    o.error = r.error;
    return o;
  }
  if (r.exists && r.isDir) {
    o.error = 5;  // DOS error 5: a directory is no file to open
    return o;
  }
  int fd = paths.fs().Open(r.host, flags, kNewFileMode);
  if (fd < 0) {
    o.error = DosErrorFromErrno(fd, (flags & O_ACCMODE) != O_RDONLY);
    return o;
  }
  o.fd = fd;
  return o;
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
