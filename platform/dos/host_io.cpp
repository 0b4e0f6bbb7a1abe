// Opening DOS names and whole reads and writes, shared by the file classes.
#include "platform/dos/host_io.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/dos/shared.h"

namespace dos {

Opened OpenDosName(const Paths& paths, std::string_view name, int flags, bool shared) {
  // A file that is there as written (the name Resolve tries first) is
  // opened at once: the open answers what a stat before it would. Any
  // other answer is Resolve's to give, told what this open found.
  Resolved asWritten;
  if (shared || (flags & O_CREAT) || !paths.AsWritten(name, &asWritten)) {
    return OpenResolved(paths, paths.Resolve(name), flags, shared);
  }
  HostFs& fs = paths.fs();
  const int fd = fs.Open(asWritten.host, flags | O_NONBLOCK, kNewFileMode);
  if (fd >= 0) {
    struct stat st{};
    if (fs.Fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
      Opened o;
      o.fd = fd;
      o.where = std::move(asWritten);
      o.size = static_cast<uint64_t>(st.st_size);
      return o;
    }
    (void)fs.Close(fd);  // a directory, FIFO or device: Resolve's way gives its answer
  } else if (fd != -ENOENT && fd != -ENAMETOOLONG && fd != -EISDIR) {
    // The host's own failure (no room for a descriptor, no access, a
    // read-only disk, an I/O error): the open Resolve's way leads to fails alike.
    Opened o;
    o.where = std::move(asWritten);
    o.error = DosErrorFromErrno(fd == -ENXIO ? -EACCES : fd, (flags & O_ACCMODE) != O_RDONLY);
    return o;
  }
  return OpenResolved(paths, fd == -ENOENT ? paths.ResolveMissingAsWritten(name) : paths.Resolve(name), flags, shared);
}

Opened OpenResolved(const Paths& paths, const Resolved& where, int flags, bool shared) {
  Opened o;
  o.where = where;
  const Resolved& r = o.where;
  if (r.error != 0 && (r.error != 2 || !(flags & O_CREAT))) {
    o.error = r.error;
    return o;
  }
  if (r.exists && r.isDir) {
    o.error = 5;  // DOS error 5: a directory is no file to open
    return o;
  }
  // Never waiting on a FIFO or a device: opened without blocking, and only
  // a regular file is kept (a FIFO would hang the program, /dev/zero feed
  // it forever). A link is followed: the sysop may configure one.
  HostFs& fs = paths.fs();
  int fd = shared ? OpenShared(paths, r.host, flags, kNewFileMode) : fs.Open(r.host, flags | O_NONBLOCK, kNewFileMode);
  if (fd == -ENXIO) fd = -EACCES;  // a FIFO nobody reads
  struct stat st{};
  if (fd >= 0 && !shared) {
    const int rc = fs.Fstat(fd, &st);
    if (rc != 0 || !S_ISREG(st.st_mode)) {
      (void)fs.Close(fd);
      fd = rc != 0 ? rc : -EACCES;
    }
    o.size = static_cast<uint64_t>(st.st_size);
  }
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
