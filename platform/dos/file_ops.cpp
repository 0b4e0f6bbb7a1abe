// Whole-file operations on DOS names: the shared append, erase, rename and
// small reads.
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <string>

#include "platform/dos/file.h"
#include "platform/dos/host_io.h"
#include "platform/dos/owned_fd.h"
#include "platform/dos/shared.h"

namespace dos {

namespace {

// The last component of a DOS path as written.
std::string_view LastComponent(std::string_view dosPath) {
  dosPath = dosPath.substr(0, dosPath.find('\0'));
  size_t cut = dosPath.find_last_of("\\/");
  if (cut != std::string_view::npos) return dosPath.substr(cut + 1);
  if (dosPath.size() >= 2 && dosPath[1] == ':') return dosPath.substr(2);
  return dosPath;
}

}  // namespace

int AppendWhole(const Paths& paths, std::string_view name, std::string_view bytes, std::string_view headingIfNew) {
  Opened o = OpenSharedName(paths, name, O_WRONLY | O_APPEND | O_CREAT);
  if (o.error != 0) return o.error;
  HostFs& fs = paths.fs();
  OwnedFd fd(fs, o.fd);
  // Under an exclusive record lock, for writers on other machines, where an
  // O_APPEND write is not atomic. An entry is still written when the lock
  // cannot be had (no locks there, a holder stuck for 2 s): a log entry
  // lost would be worse.
  (void)LockWaiting(fs, o.fd, HostFs::LockKind::Exclusive, 0, 0, 2000, [] {
    timespec pause{0, 1000000};
    ::nanosleep(&pause, nullptr);
  });
  std::string entry;
  if (!headingIfNew.empty()) {
    // Where the server cannot be asked, the size this client knows: a
    // heading written twice is better than a new log without one.
    struct stat st{};
    if ((fs.Refresh(o.fd, &st) == 0 || fs.Fstat(o.fd, &st) == 0) && st.st_size == 0) {
      entry.reserve(headingIfNew.size() + bytes.size());
      entry.append(headingIfNew).append(bytes);
      bytes = entry;
    }
  }
  int err = AppendEntry(fs, o.fd, bytes);
  int rc = fd.Close();
  if (err == 0) err = DosErrorFromErrno(rc, true);
  return err;
}

int AppendEntry(HostFs& fs, int fd, std::string_view bytes) {
  struct stat before{};
  const bool sized = fs.Fstat(fd, &before) == 0;
  // One write(): a short one is a full disk, never finished by a second
  // write another node's entry could come between.
  ssize_t n = fs.Write(fd, bytes.data(), bytes.size());
  if (n < 0) return DosErrorFromErrno(static_cast<int>(n), true);
  const auto wrote = static_cast<off_t>(n);
  if (static_cast<size_t>(n) == bytes.size()) return 0;
  // Taken back only when the file grew by exactly those bytes: then no
  // other writer's entry came before or after them, and none is cut.
  struct stat after{};
  if (sized && wrote > 0 && fs.Fstat(fd, &after) == 0 && after.st_size == before.st_size + wrote)
    (void)fs.Ftruncate(fd, before.st_size);
  return 101;
}

int EraseFile(const Paths& paths, std::string_view name) {
  Resolved r = paths.Resolve(name);
  if (r.error != 0) return r.error;
  if (r.isDir) return 5;
  HostFs& fs = paths.fs();
  struct stat st{};
  // The name itself: a link or anything but a regular file is not ours to erase.
  if (int rc = LookAtName(fs, r.host, &st); rc != 0) return DosErrorFromErrno(rc, true);
  if (!S_ISREG(st.st_mode)) return 5;
  if ((st.st_mode & 0222) == 0) return 5;  // INT 21h 41h: read-only
  return DosErrorFromErrno(fs.Unlink(r.host), true);
}

int RenameFile(const Paths& paths, std::string_view from, std::string_view to) {
  Resolved a = paths.Resolve(from);
  if (a.error != 0) return a.error;
  Resolved b = paths.Resolve(to);
  if (b.error != 0 && b.error != 2) return b.error;
  if (b.drive != a.drive) return 17;  // DOS error 17: not the same device
  std::string target = b.host;
  if (b.exists) {
    if (b.host != a.host) return 5;  // INT 21h 56h never replaces a file
    // The same file under another case: it takes the new text.
    std::string_view given = LastComponent(to);
    if (given.empty() || given == "." || given == "..") return 5;
    target = b.host.substr(0, b.host.rfind('/') + 1) + std::string(given);
    if (target == a.host) return 0;
  }
  return DosErrorFromErrno(paths.fs().Rename(a.host, target), true);
}

int ReadWholeFile(const Paths& paths, std::string_view name, std::string& bytes, size_t maxBytes) {
  bytes.clear();
  Opened o = OpenDosName(paths, name, O_RDONLY);
  if (o.error != 0) return o.error;
  HostFs& fs = paths.fs();
  const OwnedFd fd(fs, o.fd);
  int err = 0;
  while (bytes.size() < maxBytes) {
    size_t have = bytes.size();
    size_t want = std::min<size_t>(maxBytes - have, 64 * 1024);
    bytes.resize(have + want);
    ssize_t got = fs.Read(o.fd, bytes.data() + have, want);
    bytes.resize(have + (got > 0 ? static_cast<size_t>(got) : 0));
    if (got < 0) err = DosErrorFromErrno(static_cast<int>(got), false);
    if (got <= 0) break;
  }
  return err;
}

}  // namespace dos
