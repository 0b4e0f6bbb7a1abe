// On-line messages between the lines of a board: the names of the lines'
// message files; their delivery (DeliverMessage to one line's file,
// Broadcast to every line), which knows nothing of the caller; the dialogue
// that composes a message for one line or all and hands it to delivery
// (SendOnlineMessage); and fetching this node's own (GetOnlineMessage).
//
// A message file is a mailbox many nodes append to while its own line may be
// fetching it, on one machine or on several sharing a network file system.
// There an O_APPEND write is no atomic append (each client finds the end
// from its own view) and only the server's record locks are seen by all, so:
// - a sender holds an exclusive fcntl lock on the whole file while it
//   appends, so no two senders ever write at one offset; it writes only when
//   the file still carries the line's name;
// - the fetcher takes the file under a shared lock by renaming it to a
//   private name beside it (.pirax-<pid>-<k>-<name>) and keeps it open and
//   locked until it is shown and deleted; a message sent meanwhile starts a
//   new file, shown at the next fetch;
// - a taken file nobody holds a lock on was left by a fetcher that died
//   (SIGKILL, power loss): the next fetch on that line adopts it and shows
//   it, oldest first, before the newer messages;
// - each message of a taken file is zeroed there once its show is over
//   (its wait for Enter answered), so a fetcher killed part-way leaves only
//   the messages not yet shown. A kill after a message has reached the
//   caller and before it is zeroed shows that one message again: the one
//   case that repeats.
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
#include "platform/dos/shared.h"

namespace door {

namespace {

using Kind = dos::HostFs::LockKind;

constexpr int kMaxLines = 10;
constexpr int kMaxTyped = 76;
constexpr char kBell = '\x07';
constexpr char kWaitForEnter = '\x01';  // ShowFile's "wait for Enter" code
// 1 ms apart: a holder keeps a lock for one write or rename; one that keeps
// it 30 s is stopped, and no message is written past it.
constexpr int kLockTries = 30000;
constexpr int kReopenTries = 100;
constexpr const char* kTakenPrefix = ".pirax-";

// --- the mailbox on the host

// fd is still the file the host path names (it was not taken meanwhile).
bool StillNamed(dos::HostFs& fs, int fd, const std::string& host) {
  struct stat a{}, b{};
  if (fs.Fstat(fd, &a) != 0 || fs.Stat(host, &b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

enum class Locked { Yes, Unnamed, NoLocks, Stuck };

// Locks the whole of fd, waiting for a holder while the file still carries
// its name. Where the file system keeps no locks the file is used unlocked,
// as the board itself uses it.
Locked LockNamed(Runtime& rt, dos::HostFs& fs, int fd, const std::string& host, Kind kind) {
  for (int i = 0; i < kLockTries; ++i) {
    int rc = fs.Lock(fd, kind, 0, 0);
    if (rc == 0) return StillNamed(fs, fd, host) ? Locked::Yes : Locked::Unnamed;
    if (dos::NoLocks(rc)) return StillNamed(fs, fd, host) ? Locked::NoLocks : Locked::Unnamed;
    if (rc != -EAGAIN) return Locked::Stuck;
    if (!StillNamed(fs, fd, host)) return Locked::Unnamed;  // taken while we waited
    rt.Delay(1);
  }
  return Locked::Stuck;
}

}  // namespace

int DeliverMessage(Runtime& rt, std::string_view name, std::string_view bytes) {
  dos::Paths& paths = rt.paths();
  dos::HostFs& fs = paths.fs();
  for (int attempt = 0;; ++attempt) {
    dos::Resolved where = paths.Resolve(name);
    if (where.error != 0 && where.error != 2) return where.error;
    if (where.isDir) return 5;  // DOS error 5: access denied
    // Shared files get what the sysop's umask allows, so nodes running
    // under different accounts of one group can all append.
    int fd = dos::OpenShared(paths, where.host, O_WRONLY | O_APPEND | O_CREAT, 0666);
    if (fd < 0) return dos::DosErrorFromErrno(fd, true);
    Locked l = LockNamed(rt, fs, fd, where.host, Kind::Exclusive);
    if (l == Locked::Unnamed && attempt < kReopenTries) {
      (void)fs.Close(fd);  // taken by its line meanwhile: a new file takes it
      continue;
    }
    if (l == Locked::Stuck) {
      (void)fs.Close(fd);
      return 5;
    }
    // The size is found under the lock, so the write lands at the real end
    // even where O_APPEND is not atomic; a line's file never holds half a message.
    int err = dos::AppendEntry(fs, fd, bytes);
    int rc = fs.Close(fd);
    return err != 0 ? err : dos::DosErrorFromErrno(rc, true);
  }
}

namespace {

// The directory part of a DOS name, separator included.
std::string DirOf(const std::string& name) {
  size_t cut = name.find_last_of("\\/:");
  return cut == std::string::npos ? std::string() : name.substr(0, cut + 1);
}

// A taken file, held open and locked by this fetch until it is deleted.
struct Taken {
  std::string dosName;  // for ShowFile and the delete
  std::string host;
  int fd = -1;
  struct timespec mtime{};  // when its last message came
};

void Release(dos::HostFs& fs, Taken& t) {
  if (t.fd >= 0) (void)fs.Close(t.fd);
  t.fd = -1;
}

// Renames host (locked on fd) to a private name beside it; 0 with t filled,
// or a DOS error.
int RenamePrivate(dos::HostFs& fs, int fd, const std::string& host, const std::string& dosDir,
                  const std::string& base, Taken& t) {
  const std::string hostDir = host.substr(0, host.rfind('/') + 1);
  int err = 5;
  for (int k = 0; k < 100 && err == 5; ++k) {
    std::string privateName =
        kTakenPrefix + std::to_string(fs.ProcessId()) + "-" + std::to_string(k) + "-" + base;
    struct stat st{};
    // A leftover of an earlier run, or a name planted there: not replaced.
    if (dos::LookAtName(fs, hostDir + privateName, &st) != -ENOENT) continue;
    err = dos::DosErrorFromErrno(fs.Rename(host, hostDir + privateName), true);
    t.dosName = dosDir + privateName;
    t.host = hostDir + privateName;
  }
  if (err != 0) return err;
  struct stat st{};
  if (fs.Fstat(fd, &st) == 0) t.mtime = st.st_mtim;
  t.fd = fd;
  return 0;
}

// Moves a line's file to a private name beside it. 0 with t filled; 2 when
// there is no file (fetched or never sent); another DOS error otherwise.
int TakeMessageFile(Runtime& rt, const std::string& name, Taken& t) {
  dos::Paths& paths = rt.paths();
  dos::HostFs& fs = paths.fs();
  for (int attempt = 0; attempt < kReopenTries; ++attempt) {
    dos::Resolved where = paths.Resolve(name);
    if (where.error != 0) return where.error;
    if (where.isDir) return 5;
    int fd = dos::OpenShared(paths, where.host, O_RDONLY, 0);  // renamed and deleted: no link
    if (fd < 0) return dos::DosErrorFromErrno(fd, false);
    Locked l = LockNamed(rt, fs, fd, where.host, Kind::Shared);
    if (l == Locked::Unnamed) {
      (void)fs.Close(fd);
      continue;
    }
    if (l == Locked::Stuck) {
      (void)fs.Close(fd);
      return 5;
    }
    // The host names themselves, so the file renamed is the one locked.
    const std::string base = where.host.substr(where.host.rfind('/') + 1);
    int err = RenamePrivate(fs, fd, where.host, DirOf(name), base, t);
    if (err != 0) (void)fs.Close(fd);
    return err;
  }
  return 2;
}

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

// The taken files of a line's file that no fetch holds (their fetcher
// died), oldest first. adopt: take each for this fetch (renamed to a name
// of ours, held); otherwise only look.
std::vector<Taken> Orphans(Runtime& rt, const std::string& name, bool adopt) {
  std::vector<Taken> found;
  dos::Paths& paths = rt.paths();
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
    const std::string host = hostDir + n;
    int fd = dos::OpenShared(paths, host, O_RDONLY, 0);
    if (fd < 0) continue;
    Taken t;
    bool ours = fs.LockHeld(fd, 0, 0) == 0 && fs.Lock(fd, Kind::Shared, 0, 0) == 0 && StillNamed(fs, fd, host);
    if (ours && adopt) {
      // The rename decides between two fetches adopting at once: one finds the name gone.
      ours = RenamePrivate(fs, fd, host, DirOf(name), base, t) == 0;
    } else if (ours) {
      t.host = host;
    }
    if (!ours || !adopt) {
      (void)fs.Close(fd);
      if (!ours) continue;
      t.fd = -1;
    }
    found.push_back(std::move(t));
  }
  std::stable_sort(found.begin(), found.end(), [](const Taken& a, const Taken& b) {
    return a.mtime.tv_sec != b.mtime.tv_sec ? a.mtime.tv_sec < b.mtime.tv_sec : a.mtime.tv_nsec < b.mtime.tv_nsec;
  });
  return found;
}

// A fetch that did not finish (the caller dropped while it was shown): the
// taken messages go back to the line's file for the next fetch. Best effort,
// as the program is already ending; what cannot go back stays in the taken
// file (the next fetch adopts it) rather than being deleted.
void PutBack(Runtime& rt, Taken& t, const std::string& name) {
  std::string bytes;
  dos::HostFs& fs = rt.paths().fs();
  int err = dos::ReadWholeFile(rt.paths(), t.dosName, bytes, 64u << 20);
  bytes.erase(0, std::min(bytes.find_first_not_of('\0'), bytes.size()));  // the messages already shown
  if (err != 0 ||
      (!bytes.empty() && DeliverMessage(rt, name, bytes) != 0)) {
    Release(fs, t);
    return;
  }
  (void)dos::EraseFile(rt.paths(), t.dosName);
  Release(fs, t);
}

// The message of a taken file that starts at pos: up to and with its wait
// for Enter and the line end after it; the rest of the file when it has none.
size_t MessageEnd(const std::string& bytes, size_t pos) {
  size_t end = bytes.find(kWaitForEnter, pos);
  if (end == std::string::npos) return bytes.size();
  ++end;
  if (bytes.compare(end, 2, "\r\n") == 0) end += 2;
  return end;
}

// The next message not yet shown (shown ones are zeros), from pos.
size_t NextUnshown(const std::string& bytes, size_t pos) {
  return std::min(bytes.find_first_not_of('\0', pos), bytes.size());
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

std::string MessageDir(Runtime& rt, const std::string& systemDir) {
  if (rt.session.UseronNewLayout && !rt.session.SemaphoreDir.empty()) return rt.session.SemaphoreDir;
  return systemDir;
}

std::string MessageDir(Runtime& rt) {
  // The board's directory is looked up only when it is the one.
  return rt.session.UseronNewLayout && !rt.session.SemaphoreDir.empty() ? rt.session.SemaphoreDir
                                                                         : MessageDir(rt, rt.SystemDir());
}

std::string LineNumberText(int line, bool newLayout) {
  char text[16];
  std::snprintf(text, sizeof text, newLayout ? "%d" : "%02d", line);
  return text;
}

std::string MessageFileIn(const std::string& dir, int line, bool newLayout) {
  return dir + "node" + LineNumberText(line, newLayout) + ".ra";
}

std::string MultiNode::LineMessageFile(int line) {
  return MessageFileIn(MessageDir(rt_), line, rt_.session.UseronNewLayout);
}

// --- delivery

bool Broadcast(Runtime& rt, std::string_view sender, const std::function<std::string(bool newLayout)>& text,
               const std::function<void(const BroadcastLine&)>& told) {
  UseronFile useron(rt, true);
  dos::Check(useron.Open());
  const std::string message = text(useron.newLayout());
  const std::string dir = MessageDir(rt);
  bool sent = false;
  UseronRecord r;
  while (useron.Next(r)) {
    if (r.Name.empty() || ProperName(r.Name) == sender) continue;
    const BroadcastLine at{r, useron.line(), LineNumberText(useron.line(), useron.newLayout()), r.DoNotDisturb == 0};
    told(at);
    if (!at.delivered) continue;
    dos::Check(DeliverMessage(rt, MessageFileIn(dir, at.line, useron.newLayout()), message));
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
bool ChooseAddressee(Runtime& rt, MultiNode& nodes, Addressee& to) {
  nodes.WhoIsOnline();
  rt.NewLine();
  rt.SendText(0, 3, 0, "Choose a user (Enter the line number or A for all) : ");
  std::string t = rt.InputLine("", 0, 2);
  to.all = !t.empty() && UpperChar(t[0]) == 'A';
  if (t.empty()) t = "00";
  else if (t.size() == 1 && !rt.session.UseronNewLayout) t = "0" + t;

  LineCaller caller;
  if (!to.all) {
    if (t == "00" || !ParseInt(t, to.line)) return false;
    caller = nodes.CallerOn(static_cast<int16_t>(to.line));  // two characters: -9 to 99
    to.name = caller.name;
    if (to.name.empty()) {
      rt.NewLine();
      rt.SendLine(0, 12, 0, "There is nobody on Node " + t);
      rt.Delay(1000);
      return false;
    }
  }

  rt.NewLine();
  if (to.all) {
    rt.SendLine(0, 12, 0, "Broadcast Message to ALL users, maximum 10 lines");
  } else if (caller.acceptsMessages) {
    rt.SendLine(0, 12, 0, "Message to " + to.name + ", maximum 10 lines");
  } else {
    rt.SendLine(0, 14, 0,
                to.name + kBell + " on Node " + IntToStr(to.line) + " Does Not Wish To Be Disturbed at this time.");
    rt.Delay(1000);
    return false;
  }
  rt.SendLine(0, 12, 0, "Empty Line to End.");
  return true;
}

// The typed lines, each in quotes, up to the first empty one.
std::array<std::string, kMaxLines> TypeLines(Runtime& rt) {
  std::array<std::string, kMaxLines> lines;
  for (int j = 1; j <= kMaxLines; ++j) {
    rt.SendText(0, 15, 0, IntToStr(j) + " :");
    std::string typed = rt.InputLine("", 0, kMaxTyped);
    if (typed.empty()) break;
    lines[j - 1] = "\"" + typed + "\"";
  }
  return lines;
}

// [S]end or [A]bort of a broadcast: true to send.
bool ConfirmBroadcast(Runtime& rt) {
  rt.NewLine();
  rt.SendText(0, 14, 0, "Broadcast Message To ALL users Online - [S]end or [A]bort => ");
  char answer = 0;
  while (answer != 'S' && answer != 'A') {
    char k = UpperChar(static_cast<char>(rt.GetKey()));
    // The second code of a sysop's two-code key (Del is 0 then 'S') is no answer.
    if (!rt.keyWatch().ExtendedKey()) answer = k;
  }
  rt.SendLine(0, 15, 0, std::string(1, answer));
  return answer == 'S';
}

}  // namespace

void MultiNode::SendOnlineMessage() {
  if (!Active()) return;
  Addressee to;
  if (!ChooseAddressee(rt_, *this, to)) return;
  const std::array<std::string, kMaxLines> lines = TypeLines(rt_);
  if (to.all && !ConfirmBroadcast(rt_)) return;

  rt_.NewLine();
  rt_.SendLine(0, 3, 0, "Processing...");
  rt_.NewLine();
  const std::string sender = ProperName(rt_.session.UserName);

  if (!to.all) {
    std::string from = "From " + sender;
    if (!rt_.session.DoorName.empty()) from += " using " + rt_.session.DoorName;
    from += " at " + rt_.TimeStr();
    std::string text = MessageText(std::string(1, kBell) + " <<< On-Line Message >>>  ", from, lines);
    dos::Check(DeliverMessage(rt_, LineMessageFile(to.line), text));
    rt_.SendLine(0, 3, 0, "Sent");
    rt_.Delay(500);
    return;
  }

  auto text = [&](bool newLayout) {
    const std::string heading =
        std::string(1, kBell) + (newLayout ? " <<< Broadcast Message To All Users >>>" : " <<< Broadcast Message >>>");
    return MessageText(heading, "From " + sender + " using " + rt_.session.DoorName, lines);
  };
  auto told = [&](const BroadcastLine& at) {
    const std::string name = charset::Harmless(at.caller.Name);  // another caller's record
    if (at.delivered)
      rt_.SendLine(0, 15, 0, name + " On Node " + at.lineText);
    else
      rt_.SendLine(0, 14, 0,
                   name + " on Node " + IntToStr(at.line) + " Does Not Wish To Be Disturbed at this time.");
  };
  const bool sent = Broadcast(rt_, sender, text, told);
  rt_.Delay(1000);
  if (!sent) {
    rt_.NewLine();
    rt_.SendLine(0, 14, 0, "Nobody Else Online! Unable to Broadcast message.");
    rt_.Delay(1000);
  }
}

void MultiNode::CheckOnlineMessage() {
  if (!rt_.session.RemoteAccessMode) {
    rt_.session.OnlineMessageWaiting = false;
    return;
  }
  rt_.session.OnlineMessageWaiting = MessageWaiting();
}

bool MultiNode::MessageWaiting() {
  const std::string& name = rt_.session.OnlineMessageFile;
  if (name.empty()) return false;
  return rt_.FileExists(name) || !Orphans(rt_, name, false).empty();
}

void MultiNode::GetOnlineMessage() {
  const std::string& name = rt_.session.OnlineMessageFile;
  if (!Active() || name.empty()) return;
  dos::HostFs& fs = rt_.paths().fs();
  // What a killed fetch left first, in their order; then the line's file.
  std::vector<Taken> shows = Orphans(rt_, name, true);
  Taken fresh;
  int err = rt_.FileExists(name) ? TakeMessageFile(rt_, name, fresh) : 2;
  if (err != 0 && err != 2) {
    for (Taken& t : shows) Release(fs, t);
    dos::Check(err);
  }
  if (err == 0) shows.push_back(std::move(fresh));
  if (shows.empty()) return;  // fetched by another copy of the door on this line

  // Each message is shown from a file of its own and then zeroed in the
  // taken file, so a fetcher killed between two messages leaves only the
  // unshown ones to the next fetch.
  // (One door fetches a line at a time: the file is the line's.)
  const std::string base = rt_.paths().Resolve(name).host.substr(rt_.paths().Resolve(name).host.rfind('/') + 1);
  const std::string showDos = DirOf(name) + kTakenPrefix + "show-" + base;
  const std::string showHost = rt_.paths().Resolve(showDos).host;
  size_t at = 0;
  try {
    rt_.NewLine();
    rt_.SendLine(0, 15, 0, "");
    for (; at < shows.size(); ++at) {
      Taken& t = shows[at];
      std::string bytes;
      dos::Check(dos::ReadWholeFile(rt_.paths(), t.dosName, bytes, 64u << 20));
      // Zeroing needs the file writable; where it is not, it is shown whole.
      const int marks = dos::OpenShared(rt_.paths(), t.host, O_WRONLY, 0);
      for (size_t pos = NextUnshown(bytes, 0); pos < bytes.size(); pos = NextUnshown(bytes, pos)) {
        const size_t end = marks >= 0 ? MessageEnd(bytes, pos) : bytes.size();
        const int fd = dos::OpenShared(rt_.paths(), showHost, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0) {
          if (marks >= 0) (void)fs.Close(marks);
          dos::Check(dos::DosErrorFromErrno(fd, true));
        }
        int wrote = dos::WriteFull(fs, fd, bytes.data() + pos, end - pos);
        int closed = fs.Close(fd);
        if (wrote != 0 || closed != 0) {
          if (marks >= 0) (void)fs.Close(marks);
          dos::Check(dos::DosErrorFromErrno(wrote != 0 ? wrote : closed, true));
        }
        try {
          rt_.ShowFile(15, 1, 14, showDos, "");
        } catch (...) {
          if (marks >= 0) (void)fs.Close(marks);
          throw;
        }
        if (marks >= 0) {
          const std::string zeros(end - pos, '\0');
          (void)fs.WriteAt(marks, zeros.data(), zeros.size(), static_cast<off_t>(pos));
          // The time stays its last message's: the order of files left by killed fetches.
          (void)fs.SetModTime(marks, t.mtime);
        }
        pos = end;
      }
      if (marks >= 0) (void)fs.Close(marks);
      int erased = dos::EraseFile(rt_.paths(), t.dosName);
      Release(fs, t);
      dos::Check(erased);
    }
  } catch (...) {
    (void)dos::UnlinkShared(rt_.paths(), showHost);
    for (; at < shows.size(); ++at) PutBack(rt_, shows[at], name);
    throw;
  }
  (void)dos::UnlinkShared(rt_.paths(), showHost);
  rt_.NewLine();
  rt_.session.OnlineMessageWaiting = false;
}

}  // namespace door
