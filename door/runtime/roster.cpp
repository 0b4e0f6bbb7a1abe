// The door's own USERON.BBS: joining it at start, leaving it on every way
// out (a crash's signal included), and reading it as a listing may show it.
// The locking rules are in roster.h.
#include "door/runtime/roster.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "platform/dos/host_io.h"
#include "platform/dos/owned_fd.h"
#include "platform/dos/shared.h"

namespace door {

namespace {

using Kind = dos::HostFs::LockKind;

// The claim locks: one byte per line, far past any record (locks may lie
// beyond a file's end), inside 31 bits for servers that keep no more.
constexpr off_t kClaimBase = off_t{1} << 30;
constexpr off_t kClaimSpan = kRosterMaxLine + 1;
constexpr int kClaimTries = 3000;  // 1 ms apart; a holder keeps a claim for one read or write

off_t RecordAt(int line) { return static_cast<off_t>(line - 1) * static_cast<off_t>(kRosterRecordSize); }

// Takes claim locks, waiting a little for a holder: 0, -EAGAIN after the
// tries, or the file system's answer. The waits are the host clock's.
int Claim(dos::HostFs& fs, dos::Clock& clock, int fd, Kind kind, off_t start, off_t len) {
  return dos::LockWaiting(fs, fd, kind, start, len, kClaimTries, [&clock] { clock.Sleep(1); });
}

// --- the record of a door that crashes: cleared from the signal handler
// before the signal's earlier action runs. Only async-signal-safe calls.

volatile sig_atomic_t gCrashFd = -1;
volatile sig_atomic_t gCrashLine = 0;
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction gEarlier[std::size(kCrashSignals)];

void OnCrash(int sig) {
  const int fd = gCrashFd;
  if (fd >= 0) {
    gCrashFd = -1;
    struct flock fl{};
    fl.l_whence = SEEK_SET;
    fl.l_type = F_WRLCK;
    fl.l_start = kClaimBase + gCrashLine;
    fl.l_len = 1;
    for (int i = 0; i < 50 && ::fcntl(fd, F_OFD_SETLK, &fl) != 0; ++i) {
      timespec ts{0, 1000000};
      ::nanosleep(&ts, nullptr);
    }
    fl.l_type = F_UNLCK;
    fl.l_start = RecordAt(gCrashLine);
    fl.l_len = kRosterRecordSize;
    (void)::fcntl(fd, F_OFD_SETLK, &fl);
    static const uint8_t zeros[kRosterRecordSize] = {};
    (void)!::pwrite(fd, zeros, sizeof zeros, RecordAt(gCrashLine));
  }
  for (size_t i = 0; i < std::size(kCrashSignals); ++i)
    if (kCrashSignals[i] == sig) ::sigaction(sig, &gEarlier[i], nullptr);
  ::raise(sig);  // delivered with the earlier action once this returns
}

void WatchCrashes(int fd, int line) {
  gCrashLine = line;
  gCrashFd = fd;
  struct sigaction sa{};
  sa.sa_handler = OnCrash;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;
  for (size_t i = 0; i < std::size(kCrashSignals); ++i) ::sigaction(kCrashSignals[i], &sa, &gEarlier[i]);
}

void UnwatchCrashes() {
  if (gCrashFd < 0) return;
  gCrashFd = -1;
  for (size_t i = 0; i < std::size(kCrashSignals); ++i) ::sigaction(kCrashSignals[i], &gEarlier[i], nullptr);
}

}  // namespace

int Roster::Join(const dos::Paths& paths, dos::Clock& clock, std::string_view name, int line, const uint8_t* record) {
  if (joined()) return 0;
  if (line < 1 || line > kRosterMaxLine) return 5;
  dos::Resolved where = paths.Resolve(name);
  if (where.error != 0 && where.error != 2) return where.error;
  if (where.isDir) return 5;
  dos::HostFs& fs = paths.fs();
  // What the sysop's umask allows, so doors under several accounts of one
  // group share the file.
  const int opened = dos::OpenShared(paths, where.host, O_RDWR | O_CREAT, 0666);
  if (opened < 0) return dos::DosErrorFromErrno(opened, true);
  dos::OwnedFd owned(fs, opened);
  const int fd = owned.get();
  const off_t at = RecordAt(line);
  if (int rc = Claim(fs, clock, fd, Kind::Exclusive, kClaimBase + line, 1); rc != 0)
    return rc == -EAGAIN || dos::NoLocks(rc) ? 5 : dos::DosErrorFromErrno(rc, true);
  if (fs.LockHeld(fd, at, kRosterRecordSize) != 0) return 5;  // the line's door lives

  // The size as the server has it: another machine's door may have grown
  // the file a moment ago.
  struct stat st{};
  if (int rc = fs.Refresh(fd, &st); rc != 0) return dos::DosErrorFromErrno(rc, false);
  const off_t end = std::max<off_t>(st.st_size, at + static_cast<off_t>(kRosterRecordSize));
  ssize_t n = fs.WriteAt(fd, record, kRosterRecordSize, at);
  if (n != static_cast<ssize_t>(kRosterRecordSize)) return n < 0 ? dos::DosErrorFromErrno(static_cast<int>(n), true) : 101;
  // A size that is a multiple of 67 reads as the 67-byte layout: one free
  // line more keeps the file in its own.
  if (end % 67 == 0) {
    static const uint8_t zeros[kRosterRecordSize] = {};
    (void)fs.WriteAt(fd, zeros, sizeof zeros, end);
  }
  if (fs.Lock(fd, Kind::Exclusive, at, kRosterRecordSize) != 0) return 5;
  (void)fs.Lock(fd, Kind::Unlock, kClaimBase + line, 1);
  fs_ = &fs;
  clock_ = &clock;
  fd_ = std::move(owned);
  line_ = line;
  // Only the real host's descriptors can be cleared from a signal handler.
  if (&fs == &dos::RealHostFs()) WatchCrashes(fd, line);
  return 0;
}

void Roster::Leave() {
  if (!joined()) return;
  UnwatchCrashes();
  dos::HostFs& fs = *fs_;
  const off_t at = RecordAt(line_);
  // Without the claim (a reader stuck on a dead server) the record is cleared
  // all the same: nobody holds it any more, so no listing shows it.
  (void)Claim(fs, *clock_, fd_.get(), Kind::Exclusive, kClaimBase + line_, 1);
  (void)fs.Lock(fd_.get(), Kind::Unlock, at, kRosterRecordSize);
  static const uint8_t zeros[kRosterRecordSize] = {};
  (void)fs.WriteAt(fd_.get(), zeros, sizeof zeros, at);
  fd_ = dos::OwnedFd();  // the claim goes with it
  fs_ = nullptr;
  clock_ = nullptr;
  line_ = 0;
}

int ReadRoster(const dos::Paths& paths, dos::Clock& clock, std::string_view name, std::string& bytes) {
  bytes.clear();
  dos::Opened o = dos::OpenDosName(paths, name, O_RDONLY);
  if (o.error != 0) return o.error;
  dos::HostFs& fs = paths.fs();
  const dos::OwnedFd owned(fs, o.fd);
  // Shared claims: no door starts or ends on any line while we read.
  const int claimed = Claim(fs, clock, o.fd, Kind::Shared, kClaimBase + 1, kClaimSpan);
  // Read from the server: a client's cached pages of the file may hold
  // records written and cleared long ago by doors on other machines.
  struct stat st{};
  int err = fs.Refresh(o.fd, &st);
  err = err == 0 ? 0 : dos::DosErrorFromErrno(err, false);
  for (;;) {
    char buf[16384];
    ssize_t got = fs.Read(o.fd, buf, sizeof buf);
    if (got < 0) err = dos::DosErrorFromErrno(static_cast<int>(got), false);
    if (got <= 0) break;
    bytes.append(buf, static_cast<size_t>(got));
    if (bytes.size() > (kRosterMaxLine + 2) * kRosterRecordSize) break;  // no roster is longer
  }
  for (size_t at = 0; err == 0 && at + kRosterRecordSize <= bytes.size(); at += kRosterRecordSize) {
    if (bytes[at] == 0) continue;
    // Without locks nobody could be told from a dead door: shown as written.
    if (fs.LockHeld(o.fd, static_cast<off_t>(at), kRosterRecordSize) == 0)
      std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), kRosterRecordSize, '\0');
  }
  if (claimed == 0) (void)fs.Lock(o.fd, Kind::Unlock, kClaimBase + 1, kClaimSpan);
  return err;
}

}  // namespace door
