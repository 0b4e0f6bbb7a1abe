// On-line messages between the lines of a board: the names of the lines'
// message files; their delivery (DeliverMessage to one line's file,
// Broadcast to every line), which knows nothing of the caller; the dialogue
// that composes a message for one line or all and hands it to delivery
// (SendOnlineMessage); and fetching this node's own (GetOnlineMessage).
//
// A message file is a mailbox many nodes append to while its own line may be
// fetching it, on one machine or on several sharing a network file system.
// There an O_APPEND write is no atomic append (each client finds the end
// from its own view), a client's cache answers names, sizes and pages that
// may be stale (a second for names and sizes, for good for pages), and only
// the server's record locks are seen by all. So nothing here rests on a
// cached answer:
// - each line has a lock: one byte of the USERON.BBS the door reads, far
//   past its records (the board's file or the door's own roster, never
//   renamed nor deleted by any door). A sender opens the line's file only
//   while it holds the line's lock, and the file is deleted only under it,
//   so a file is never deleted while a sender holds it open;
// - a sender checks, under the lock, what the server says (Refresh,
//   FreshStat): the file it opened still lives and still carries the name;
//   an answer such as ESTALE means "look again", never "fail";
// - the fetcher renames nothing: under the line's lock it reads the file
//   from the server (its cached pages dropped), shows every waiting message
//   in one display, and zeroes each message in the file itself once its
//   Enter is taken; when all it holds is zeros the file is deleted, under
//   the lock. A message sent during the show lands after the ones shown and
//   waits for the next fetch. A fetcher killed part-way leaves the messages
//   not yet answered; the one whose Enter it was waiting for is shown again:
//   the one case that repeats. One fetch of a line at a time (a second lock
//   byte): another copy of the door on the same line finds nothing to show.
// - the file locks of the previous version (an exclusive lock on the line's
//   file around an append, the taken files .pirax-<pid>-<k>-<name> of its
//   fetch) are still taken and adopted, so doors of both versions can share
//   a directory during an upgrade.
// (The locks are advisory; a board writing the files itself is not held
// by them, as before.)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <vector>

#include "door/runtime/online.h"
#include "door/runtime/text.h"
#include "platform/charset/cp437.h"
#include "platform/dos/end.h"
#include "platform/dos/file.h"
#include "platform/dos/find.h"
#include "platform/dos/host_io.h"
#include "platform/dos/owned_fd.h"
#include "platform/dos/shared.h"

namespace door {

namespace {

using Kind = dos::HostFs::LockKind;

constexpr int kMaxLines = 10;
constexpr int kMaxTyped = 76;
constexpr char kBell = '\x07';
constexpr char kWaitForEnter = '\x01';  // ShowFile's "wait for Enter" code
// 1 ms apart: a holder keeps a lock for one write or read; one that keeps
// it 30 s is stopped, and no message is written past it.
constexpr int kLockTries = 30000;
// A file system that keeps answering "stale" for 10 s is no better next time.
constexpr int kLookAgainTries = 200;
constexpr int kLookAgainPauseMs = 50;
constexpr const char* kTakenPrefix = ".pirax-";
// The line locks in the USERON.BBS the door reads (inside 31 bits, clear of
// the roster's own claim bytes at 2^30 + line).
constexpr off_t kLineLockBase = (off_t{1} << 30) + (off_t{1} << 24);
constexpr off_t kFetchLockBase = kLineLockBase + (off_t{1} << 20);
constexpr off_t kSlotMask = (off_t{1} << 20) - 1;

// --- the line locks

// The line a message file's host name is for: its digits (node03.ra and
// node3.ra are both line 3); 0 for a name without any.
off_t LineSlot(const std::string& host) {
  off_t n = 0;
  for (size_t i = host.rfind('/') + 1; i < host.size(); ++i)
    if (host[i] >= '0' && host[i] <= '9') n = (n * 10 + (host[i] - '0')) & kSlotMask;
  return n;
}

// What a node waiting for a lock does between two tries: a millisecond's wait.
std::function<void()> OneMs(const NodeSeams& n) {
  return [&n] { n.Delay(1); };
}

// The lock of one line, and the lock of its fetch. Where USERON.BBS cannot
// be opened for writing (a board's read-only file, no file at all) or the
// file system keeps no locks, the line goes unguarded and only the
// previous version's lock on the message file itself orders its writers.
class LineLock {
 public:
  LineLock(const NodeSeams& n, const std::string& messageHost) : n_(n), fs_(n.paths().fs()), slot_(LineSlot(messageHost)) {
    dos::Resolved where = n.paths().Resolve(n.board.SystemDir() + "useron.bbs");
    if (where.error == 0 && !where.isDir) fd_ = dos::OwnedFd(fs_, dos::OpenShared(n.paths(), where.host, O_RDWR, 0));
  }

  // Waits for the line; false when a holder kept it kLockTries ms.
  bool Hold() {
    if (!fd_ || held_) return true;
    int rc = dos::LockWaiting(fs_, fd_.get(), Kind::Exclusive, kLineLockBase + slot_, 1, kLockTries, OneMs(n_));
    if (rc == 0) return held_ = true;
    return rc != -EAGAIN;  // no locks here: unguarded
  }
  void Release() {
    if (fd_ && held_) (void)fs_.Lock(fd_.get(), Kind::Unlock, kLineLockBase + slot_, 1);
    held_ = false;
  }
  // The line's fetch, for as long as this lock lives; false while another
  // door fetches the same line.
  bool TryFetch() { return !fd_ || fs_.Lock(fd_.get(), Kind::Exclusive, kFetchLockBase + slot_, 1) != -EAGAIN; }

 private:
  const NodeSeams& n_;
  dos::HostFs& fs_;
  off_t slot_;
  dos::OwnedFd fd_;  // every lock of ours goes with it
  bool held_ = false;
};

// The lock on a message file itself that the previous version's senders
// and fetchers take, waited for, and under it what the server says: that
// fd is still the live file the name host carries. 0 when both hold; 1
// when the name must be looked up again; or -errno (-EAGAIN: a holder
// kept the lock). Where no locks are kept the file is used unlocked.
int LockTheNamedFile(const NodeSeams& n, dos::HostFs& fs, int fd, const std::string& host) {
  int rc = dos::LockWaiting(fs, fd, Kind::Exclusive, 0, 0, kLockTries, OneMs(n));
  if (dos::NoLocks(rc)) rc = 0;
  if (rc == 0) rc = dos::StillTheNamedFile(fs, fd, host);
  return dos::StaleAnswer(rc) ? 1 : rc;
}

// Before looking again: the name as the server has it now, so the client
// drops what its cache says of it (the kernel looks a name up anew when the
// server answers ESTALE).
void LookUpAgain(const NodeSeams& n, dos::HostFs& fs, const std::string& host) {
  struct stat st{};
  (void)fs.FreshStat(host, &st);
  n.Delay(kLookAgainPauseMs);
}

}  // namespace

int DeliverMessage(const NodeSeams& n, std::string_view name, std::string_view bytes) {
  dos::Paths& paths = n.paths();
  dos::HostFs& fs = paths.fs();
  for (int attempt = 0; attempt < kLookAgainTries; ++attempt) {
    dos::Resolved where = paths.Resolve(name);
    if (attempt > 0) LookUpAgain(n, fs, where.host);
    if (where.error != 0 && where.error != 2) return where.error;
    if (where.isDir) return 5;  // DOS error 5: access denied
    LineLock line(n, where.host);
    if (!line.Hold()) return 5;
    // Shared files get what the sysop's umask allows, so nodes running
    // under different accounts of one group can all append.
    const int opened = dos::OpenShared(paths, where.host, O_WRONLY | O_APPEND | O_CREAT, 0666);
    if (dos::StaleAnswer(opened) || opened == -EEXIST) continue;  // a cached name the server knows no more
    if (opened < 0) return dos::DosErrorFromErrno(opened, true);
    dos::OwnedFd fd(fs, opened);
    int rc = LockTheNamedFile(n, fs, fd.get(), where.host);
    if (rc == 1) continue;
    if (rc != 0) return rc == -EAGAIN ? 5 : dos::DosErrorFromErrno(rc, true);
    // O_APPEND under the locks: the server's end, not this client's idea of
    // it; a line's file never holds half a message.
    int err = dos::AppendEntry(fs, fd.get(), bytes);
    int closed = fd.Close();
    return err != 0 ? err : dos::DosErrorFromErrno(closed, true);
  }
  return 5;
}

namespace {

// The directory part of a DOS name, separator included.
std::string DirOf(const std::string& name) {
  size_t cut = name.find_last_of("\\/:");
  return cut == std::string::npos ? std::string() : name.substr(0, cut + 1);
}

// A file a fetch shows messages from, held open by it: the line's own file
// or a taken file the previous version's fetch left.
struct Source {
  std::string host;
  dos::OwnedFd fd;
  bool lineFile = false;
  bool writable = true;
  struct timespec mtime{};  // when its last message came
  std::string bytes;        // as the server had it when the fetch began
};

// Opens a file for a fetch, for reading and zeroing (read-only where it
// cannot be written): the descriptor or -errno.
int OpenForFetch(const dos::Paths& paths, const std::string& host, bool& writable) {
  int fd = dos::OpenShared(paths, host, O_RDWR, 0);
  writable = fd >= 0;
  if (fd == -EACCES || fd == -EPERM || fd == -EROFS) fd = dos::OpenShared(paths, host, O_RDONLY, 0);
  return fd;
}

// The whole of fd as the server has it; 0 or -errno.
int ReadFresh(dos::HostFs& fs, int fd, std::string& bytes, struct stat& st) {
  bytes.clear();
  if (int rc = fs.Refresh(fd, &st); rc != 0) return rc;
  if (off_t at = fs.Seek(fd, 0, SEEK_SET); at < 0) return static_cast<int>(at);
  for (;;) {
    char buf[16384];
    ssize_t got = fs.Read(fd, buf, sizeof buf);
    if (got < 0) return static_cast<int>(got);
    if (got == 0) return 0;
    bytes.append(buf, static_cast<size_t>(got));
    if (bytes.size() > (64u << 20)) return -EFBIG;
  }
}

bool AllZeros(const std::string& bytes) { return bytes.find_first_not_of('\0') == std::string::npos; }

// Whether a host name is a taken file of the line file base:
// ".pirax-" digits "-" digits "-" base, base compared without regard to case.
bool IsTakenName(const std::string& n, const std::string& base) {
  const size_t pre = std::char_traits<char>::length(kTakenPrefix);
  if (n.size() < pre + 4 + base.size() || n.compare(0, pre, kTakenPrefix) != 0) return false;
  if (UpperStr(n.substr(n.size() - base.size())) != UpperStr(base)) return false;
  const std::string mid = n.substr(pre, n.size() - pre - base.size());  // "<pid>-<k>-"
  int dashes = 0;
  bool digit = false;
  for (char c : mid) {
    if (c == '-') {
      if (!digit) return false;
      ++dashes;
      digit = false;
    } else if (c >= '0' && c <= '9') {
      digit = true;
    } else {
      return false;
    }
  }
  return dashes == 2 && !digit;
}

// The taken files of a line's file that no fetch holds (the previous
// version's fetcher died), oldest first. adopt: hold each for this fetch
// (a shared lock, which tells any other fetch it is taken); otherwise only look.
std::vector<Source> Orphans(const NodeSeams& n, const std::string& name, bool adopt) {
  std::vector<Source> found;
  dos::Paths& paths = n.paths();
  dos::HostFs& fs = paths.fs();
  dos::Resolved where = paths.Resolve(name);
  if ((where.error != 0 && where.error != 2) || where.host.empty()) return found;
  const size_t slash = where.host.rfind('/');
  const std::string hostDir = where.host.substr(0, slash + 1);
  const std::string base = where.host.substr(slash + 1);
  std::vector<std::string> names;
  if (fs.ListDir(hostDir, names) != 0) return found;
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) {
    if (!IsTakenName(n, base)) continue;
    Source s;
    s.host = hostDir + n;
    s.fd = dos::OwnedFd(fs, OpenForFetch(paths, s.host, s.writable));
    if (!s.fd) continue;
    struct stat st{};
    const int fd = s.fd.get();
    bool ours = fs.LockHeld(fd, 0, 0) == 0 && fs.Lock(fd, Kind::Shared, 0, 0) == 0 &&
                ReadFresh(fs, fd, s.bytes, st) == 0 && st.st_nlink > 0;
    if (!ours) continue;
    s.mtime = st.st_mtim;
    if (!adopt) s.fd = dos::OwnedFd();  // only looked at
    found.push_back(std::move(s));
  }
  std::stable_sort(found.begin(), found.end(), [](const Source& a, const Source& b) {
    return a.mtime.tv_sec != b.mtime.tv_sec ? a.mtime.tv_sec < b.mtime.tv_sec : a.mtime.tv_nsec < b.mtime.tv_nsec;
  });
  return found;
}

// The line's own file, opened and read as the server has it (under the
// line's lock, held by the caller). 0 with s filled; 2 when there is none;
// another DOS error otherwise.
int OpenLineFile(const NodeSeams& n, const std::string& host, Source& s) {
  dos::HostFs& fs = n.paths().fs();
  for (int attempt = 0; attempt < kLookAgainTries; ++attempt) {
    if (attempt > 0) LookUpAgain(n, fs, host);
    s = Source{};
    s.host = host;
    s.lineFile = true;
    const int opened = OpenForFetch(n.paths(), host, s.writable);
    if (opened == -ENOENT) return 2;
    if (dos::StaleAnswer(opened)) continue;
    if (opened < 0) return dos::DosErrorFromErrno(opened, false);
    dos::OwnedFd fd(fs, opened);
    // The previous version's senders append under this lock.
    int rc = LockTheNamedFile(n, fs, fd.get(), host);
    struct stat st{};
    if (rc == 0) rc = ReadFresh(fs, fd.get(), s.bytes, st);
    (void)fs.Lock(fd.get(), Kind::Unlock, 0, 0);
    if (rc == 1 || dos::StaleAnswer(rc)) continue;
    if (rc != 0) return rc == -EAGAIN ? 5 : dos::DosErrorFromErrno(rc, false);
    s.fd = std::move(fd);
    s.mtime = st.st_mtim;
    return 0;
  }
  return 2;  // nothing the server would stand by
}

// One waiting message: where it lies in its source.
struct Piece {
  size_t source;
  size_t at, length;
  bool waitsForEnter;  // ends in ShowFile's wait for Enter
};

// The messages of a source not yet shown (shown ones are zeros): each up
// to and with its wait for Enter and the line end after it; the rest of the
// file when it has none.
void Pieces(const std::string& bytes, size_t source, std::vector<Piece>& out) {
  for (size_t pos = bytes.find_first_not_of('\0'); pos != std::string::npos && pos < bytes.size();
       pos = bytes.find_first_not_of('\0', pos)) {
    size_t end = bytes.find(kWaitForEnter, pos);
    const bool waits = end != std::string::npos;
    if (!waits) {
      end = bytes.size();
    } else {
      ++end;
      if (bytes.compare(end, 2, "\r\n") == 0) end += 2;
    }
    out.push_back({source, pos, end - pos, waits});
    pos = end;
  }
}

// --- the message text

// A message as its line's file holds it: heading, sender, the typed lines
// between two single-space lines, and ShowFile's wait for Enter.
std::string MessageText(std::string_view heading, std::string_view from,
                        const std::array<std::string, kMaxLines>& lines) {
  std::string text;
  auto line = [&text](std::string_view s) {
    text += s;
    text += "\r\n";
  };
  line(heading);
  line(from);
  line(" ");
  for (const std::string& l : lines)
    if (!l.empty()) line(l);
  line(" ");
  line(std::string("Hit RETURN to continue ") + kWaitForEnter);
  return text;
}

}  // namespace

std::string MessageDir(const NodeSeams& n, const std::string& systemDir) {
  if (n.session.UseronNewLayout && !n.session.SemaphoreDir.empty()) return n.session.SemaphoreDir;
  return systemDir;
}

std::string MessageDir(const NodeSeams& n) {
  // The board's directory is looked up only when it is the one.
  return n.session.UseronNewLayout && !n.session.SemaphoreDir.empty() ? n.session.SemaphoreDir
                                                                         : MessageDir(n, n.board.SystemDir());
}

std::string LineNumberText(int line, bool newLayout) {
  // "%d", or "%02d" in the 67-byte layout (no printf: a listing asks this of every message file it finds).
  std::string text = std::to_string(line);
  if (!newLayout && line >= 0 && line < 10) text.insert(text.begin(), '0');
  return text;
}

std::string MessageFileIn(const std::string& dir, int line, bool newLayout) {
  return dir + "node" + LineNumberText(line, newLayout) + ".ra";
}

std::string MultiNode::LineMessageFile(int line) {
  return MessageFileIn(MessageDir(n_), line, n_.session.UseronNewLayout);
}

// --- delivery

bool Broadcast(const NodeSeams& n, std::string_view sender, const std::function<std::string(bool newLayout)>& text,
               const std::function<void(const BroadcastLine&)>& told) {
  UseronFile useron(n.paths(), n.host.clock(), true, n.board.SystemDir(), KeepsOwnRoster(n));
  const int err = useron.Open();
  n.session.UseronNewLayout = useron.newLayout();
  dos::Check(err);
  const std::string message = text(useron.newLayout());
  const std::string dir = MessageDir(n);
  bool sent = false;
  UseronRecord r;
  while (useron.Next(r)) {
    if (r.Name.empty() || ProperName(r.Name) == sender) continue;
    const BroadcastLine at{r, useron.line(), LineNumberText(useron.line(), useron.newLayout()), r.DoNotDisturb == 0};
    told(at);
    if (!at.delivered) continue;
    dos::Check(DeliverMessage(n, MessageFileIn(dir, at.line, useron.newLayout()), message));
    sent = true;
  }
  return sent;
}

// --- the dialogue

namespace {

// Whom the caller writes to.
struct Addressee {
  bool all = false;
  int32_t line = 0;
  std::string name;
};

// Asks for the line (after the who-is-online list) and says whether its
// caller takes messages; false when the dialogue ends there.
bool ChooseAddressee(const NodeSeams& n, MultiNode& nodes, Addressee& to) {
  nodes.WhoIsOnline();
  n.io.NewLine();
  n.io.SendText(Color::kCyan, "Choose a user (Enter the line number or A for all) : ");
  // Three characters, so a board's lines past 99 can be written to.
  std::string t = n.lines.InputLine("", Letters::kAsTyped, 3);
  to.all = !t.empty() && UpperChar(t[0]) == 'A';
  if (t.empty()) t = "00";
  else if (t.size() == 1 && !n.session.UseronNewLayout) t = "0" + t;

  LineCaller caller;
  if (!to.all) {
    if (t == "00" || !ParseInt(t, to.line)) return false;
    caller = nodes.CallerOn(static_cast<int16_t>(to.line));  // three characters: -99 to 999
    to.name = caller.name;
    if (to.name.empty()) {
      n.io.NewLine();
      n.io.SendLine(Color::kLightRed, "There is nobody on Node " + t);
      n.Delay(1000);
      return false;
    }
  }

  n.io.NewLine();
  if (to.all) {
    n.io.SendLine(Color::kLightRed, "Broadcast Message to ALL users, maximum 10 lines");
  } else if (caller.acceptsMessages) {
    n.io.SendLine(Color::kLightRed, "Message to " + to.name + ", maximum 10 lines");
  } else {
    n.io.SendLine(Color::kYellow,
                to.name + kBell + " on Node " + IntToStr(to.line) + " Does Not Wish To Be Disturbed at this time.");
    n.Delay(1000);
    return false;
  }
  n.io.SendLine(Color::kLightRed, "Empty Line to End.");
  return true;
}

// The typed lines, each in quotes, up to the first empty one.
std::array<std::string, kMaxLines> TypeLines(const NodeSeams& n) {
  std::array<std::string, kMaxLines> lines;
  for (int j = 1; j <= kMaxLines; ++j) {
    n.io.SendText(Color::kWhite, IntToStr(j) + " :");
    std::string typed = n.lines.InputLine("", Letters::kAsTyped, kMaxTyped);
    if (typed.empty()) break;
    lines[j - 1] = "\"" + typed + "\"";
  }
  return lines;
}

// [S]end or [A]bort of a broadcast: true to send.
bool ConfirmBroadcast(const NodeSeams& n) {
  n.io.NewLine();
  n.io.SendText(Color::kYellow, "Broadcast Message To ALL users Online - [S]end or [A]bort => ");
  char answer = 0;
  while (answer != 'S' && answer != 'A') {
    char k = UpperChar(static_cast<char>(n.keys.GetKey()));
    // The second code of a sysop's two-code key (Del is 0 then 'S') is no answer.
    if (!n.keys.ExtendedKey()) answer = k;
  }
  n.io.SendLine(Color::kWhite, std::string(1, answer));
  return answer == 'S';
}

}  // namespace

void MultiNode::SendOnlineMessage() {
  if (!Active()) return;
  Addressee to;
  if (!ChooseAddressee(n_, *this, to)) return;
  const std::array<std::string, kMaxLines> lines = TypeLines(n_);
  if (to.all && !ConfirmBroadcast(n_)) return;

  n_.io.NewLine();
  n_.io.SendLine(Color::kCyan, "Processing...");
  n_.io.NewLine();
  const std::string sender = ProperName(n_.session.UserName);

  if (!to.all) {
    std::string from = "From " + sender;
    if (!n_.session.DoorName.empty()) from += " using " + n_.session.DoorName;
    from += " at " + TimeStr(n_.host.clock().Now());
    std::string text = MessageText(std::string(1, kBell) + " <<< On-Line Message >>>  ", from, lines);
    dos::Check(DeliverMessage(n_, LineMessageFile(to.line), text));
    n_.io.SendLine(Color::kCyan, "Sent");
    n_.Delay(500);
    return;
  }

  auto text = [&](bool newLayout) {
    const std::string heading =
        std::string(1, kBell) + (newLayout ? " <<< Broadcast Message To All Users >>>" : " <<< Broadcast Message >>>");
    return MessageText(heading, "From " + sender + " using " + n_.session.DoorName, lines);
  };
  auto told = [&](const BroadcastLine& at) {
    const std::string name = charset::Harmless(at.caller.Name);  // another caller's record
    if (at.delivered)
      n_.io.SendLine(Color::kWhite, name + " On Node " + at.lineText);
    else
      n_.io.SendLine(Color::kYellow,
                   name + " on Node " + IntToStr(at.line) + " Does Not Wish To Be Disturbed at this time.");
  };
  const bool sent = Broadcast(n_, sender, text, told);
  n_.Delay(1000);
  if (!sent) {
    n_.io.NewLine();
    n_.io.SendLine(Color::kYellow, "Nobody Else Online! Unable to Broadcast message.");
    n_.Delay(1000);
  }
}

void MultiNode::CheckOnlineMessage() {
  if (!Active()) {
    n_.session.OnlineMessageWaiting = false;
    return;
  }
  n_.session.OnlineMessageWaiting = MessageWaiting();
}

bool MultiNode::MessageWaiting() {
  const std::string& name = n_.session.OnlineMessageFile;
  if (name.empty()) return false;
  return dos::FileExists(n_.paths(), name) || !Orphans(n_, name, false).empty();
}

namespace {

// One fetch of a line's messages: the files it shows them from, and each
// message's mark once its Enter is taken.
class Fetch {
 public:
  Fetch(const NodeSeams& n, const std::string& host) : n_(n), fs_(n.paths().fs()), line_(n, host) {}
  Fetch(const Fetch&) = delete;
  Fetch& operator=(const Fetch&) = delete;

  // Takes the line's fetch and finds its messages, what a killed fetch of
  // the previous version left first, oldest first; 0 or a DOS error.
  int Begin(const std::string& name, const std::string& host) {
    if (!line_.TryFetch()) return 0;  // another copy of the door on this line fetches it
    if (!line_.Hold()) return 0;      // a holder stuck: the messages wait for the next fetch
    sources_ = Orphans(n_, name, true);
    Source own;
    int err = OpenLineFile(n_, host, own);
    if (err == 0) sources_.push_back(std::move(own));
    line_.Release();
    if (err != 0 && err != 2) return err;
    for (size_t i = 0; i < sources_.size(); ++i) Pieces(sources_[i].bytes, i, pieces_);
    return 0;
  }
  bool Empty() const { return pieces_.empty(); }
  bool Opened() const { return !sources_.empty(); }

  // The waiting messages, in the order shown.
  std::string Text() const {
    std::string text;
    for (const Piece& p : pieces_) text.append(sources_[p.source].bytes, p.at, p.length);
    return text;
  }
  // The next message's Enter was taken: it is zeroed where it lies.
  void MarkNext() {
    if (next_ >= pieces_.size()) return;
    const Piece& p = pieces_[next_++];
    Source& s = sources_[p.source];
    if (!s.writable) return;
    (void)line_.Hold();
    const std::string zeros(p.length, '\0');
    (void)fs_.WriteAt(s.fd.get(), zeros.data(), zeros.size(), static_cast<off_t>(p.at));
    // The time stays its last message's: the order of files left by killed fetches.
    if (!s.lineFile) (void)fs_.SetModTime(s.fd.get(), s.mtime);
    line_.Release();
  }
  // After the show: a last message without a wait for Enter is over too.
  void MarkTail() {
    if (next_ + 1 == pieces_.size() && !pieces_.back().waitsForEnter) MarkNext();
  }
  // Deletes each file that holds nothing but shown messages now, as the
  // server has it, under the line's lock; a message sent meanwhile keeps
  // the line's file. 0 or the DOS error of a delete.
  int End() {
    const bool held = line_.Hold();
    int err = 0;
    for (Source& s : sources_) {
      std::string now;
      struct stat st{};
      if (s.writable ? ReadFresh(fs_, s.fd.get(), now, st) != 0 || !AllZeros(now) : next_ < pieces_.size()) continue;
      if (s.lineFile && (!held || dos::StillTheNamedFile(fs_, s.fd.get(), s.host) != 0)) continue;
      int rc = dos::UnlinkShared(n_.paths(), s.host);
      if (rc != 0 && rc != -ENOENT && err == 0) err = dos::DosErrorFromErrno(rc, true);
    }
    line_.Release();
    return err;
  }

 private:
  const NodeSeams& n_;
  dos::HostFs& fs_;
  LineLock line_;
  std::vector<Source> sources_;
  std::vector<Piece> pieces_;
  size_t next_ = 0;  // the first message whose Enter is not yet taken
};

}  // namespace

void MultiNode::GetOnlineMessage() {
  const std::string& name = n_.session.OnlineMessageFile;
  if (!Active() || name.empty()) return;
  dos::Paths& paths = n_.paths();
  dos::HostFs& fs = paths.fs();
  const dos::Resolved where = paths.Resolve(name);
  if (where.error != 0 && where.error != 2) dos::Check(where.error);
  Fetch fetch(n_, where.host);
  dos::Check(fetch.Begin(name, where.host));
  if (!fetch.Opened()) return;  // nothing waits, or another fetch has it
  if (fetch.Empty()) {
    dos::Check(fetch.End());  // zeros a killed fetch left
    return;
  }

  // All waiting messages are one display, paged over all of them, each
  // zeroed in its file as its Enter is taken. The display's file is this
  // line's own (one fetch of a line at a time).
  const std::string base = where.host.substr(where.host.rfind('/') + 1);
  const std::string showDos = DirOf(name) + kTakenPrefix + "show-" + base;
  const dos::Resolved show = paths.Resolve(showDos);
  // A disk that would not say whether the name is free is its own error,
  // not a file to write at no name; the messages wait for the next fetch.
  if (show.error != 0 && show.error != 2) dos::Check(show.error);
  const std::string& showHost = show.host;
  // Where it cannot be removed afterwards it stays, the door's own (0600),
  // and the line's next fetch writes over it.
  try {
    n_.io.NewLine();
    n_.io.SendLine(Color::kWhite, "");
    const std::string text = fetch.Text();
    const int opened = dos::OpenShared(paths, showHost, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (opened < 0) dos::Check(dos::DosErrorFromErrno(opened, true));
    dos::OwnedFd fd(fs, opened);
    int wrote = dos::WriteFull(fs, fd.get(), text.data(), text.size());
    int closed = fd.Close();
    dos::Check(dos::DosErrorFromErrno(wrote != 0 ? wrote : closed, true));
    n_.files.ShowFile(15, 1, 14, showDos, "", [&fetch] { fetch.MarkNext(); });
    fetch.MarkTail();
  } catch (...) {
    (void)dos::UnlinkShared(paths, showHost);
    throw;
  }
  (void)dos::UnlinkShared(paths, showHost);
  dos::Check(fetch.End());
  n_.io.NewLine();
  n_.session.OnlineMessageWaiting = false;
}

}  // namespace door
