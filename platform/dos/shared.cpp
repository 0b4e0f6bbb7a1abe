// Opening, looking at and removing names in a shared directory without
// following a link at the last name (see shared.h); the record locks and
// the server's word on a name that the files of several nodes rest on.
#include "platform/dos/shared.h"

#include <fcntl.h>

#include "platform/dos/owned_fd.h"

namespace dos {

int OpenShared(const Paths& paths, const std::string& host, int flags, mode_t mode) {
  HostFs& fs = paths.fs();
  // O_NONBLOCK: a FIFO opens at once (or answers ENXIO) instead of waiting
  // for a writer or reader; on a regular file it changes nothing.
  int fd = fs.Open(host, flags | O_NOFOLLOW | O_NONBLOCK, mode);
  if (fd == -ELOOP || fd == -ENXIO) {
    paths.Refused(host);
    return -kRefusedErrno;
  }
  if (fd < 0) return fd;
  struct stat st{};
  if (int rc = fs.Fstat(fd, &st); rc != 0 || !S_ISREG(st.st_mode)) {
    (void)fs.Close(fd);
    if (rc != 0) return rc;
    paths.Refused(host);
    return -kRefusedErrno;
  }
  return fd;
}

int LookAtName(HostFs& fs, const std::string& host, struct stat* st) {
  // O_PATH with O_NOFOLLOW opens the link itself, so fstat says what the name is.
  const int fd = fs.Open(host, O_PATH | O_NOFOLLOW, 0);
  if (fd < 0) return fd;
  const OwnedFd name(fs, fd);
  return fs.Fstat(fd, st);
}

int UnlinkShared(const Paths& paths, const std::string& host) {
  HostFs& fs = paths.fs();
  struct stat st{};
  if (int rc = LookAtName(fs, host, &st); rc != 0) return rc;
  if (!S_ISREG(st.st_mode)) return -kRefusedErrno;
  return fs.Unlink(host);
}

int LockWaiting(HostFs& fs, int fd, HostFs::LockKind kind, off_t start, off_t len, int tries,
                const std::function<void()>& pause) {
  for (int i = 0;; ++i) {
    int rc = fs.Lock(fd, kind, start, len);
    if (rc != -EAGAIN || i + 1 >= tries) return rc;
    pause();
  }
}

int StillTheNamedFile(HostFs& fs, int fd, const std::string& host) {
  struct stat held{}, named{};
  int rc = fs.Refresh(fd, &held);
  if (StaleAnswer(rc)) return 1;
  if (rc != 0) return rc;
  if (held.st_nlink == 0) return 1;
  rc = fs.FreshStat(host, &named);
  if (StaleAnswer(rc)) return 1;
  if (rc != 0) return rc;
  return held.st_dev == named.st_dev && held.st_ino == named.st_ino ? 0 : 1;
}

}  // namespace dos
