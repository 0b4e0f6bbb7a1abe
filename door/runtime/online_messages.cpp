// On-line messages between the lines of a board: the names of the lines'
// message files, composing and sending a message to one line or to all
// (SendOnlineMessage), and fetching this node's own (GetOnlineMessage).
//
// A message file is a mailbox many nodes append to while its own line may be
// fetching it, so nothing is lost or torn between them:
// - a message goes in with one write() on a descriptor opened O_APPEND, so
//   messages from concurrent senders never interleave;
// - the fetcher takes the file by renaming it to a private name beside it,
//   shows the taken file and deletes it; a message sent meanwhile starts a
//   new file, shown at the next fetch;
// - a sender holds a shared flock() on the file while it writes and writes
//   only when the file still carries the line's name; the fetcher renames
//   under an exclusive one. So a sender that opened the file just before it
//   was taken never writes into a file already shown and deleted: it finds
//   the name gone and appends to the new file instead. (The lock is advisory;
//   a board writing the files itself is not held by it, as before.)
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>

#include "door/runtime/online.h"
#include "door/runtime/text.h"
#include "platform/dos/end.h"
#include "platform/dos/file.h"
#include "platform/dos/find.h"

namespace door {

namespace {

constexpr int kMaxLines = 10;
constexpr int kMaxTyped = 76;
constexpr char kBell = '\x07';
constexpr char kWaitForEnter = '\x01';  // ShowFile's "wait for Enter" code
constexpr int kLockTries = 2000;        // 1 ms apart; a holder keeps it for one write or rename
constexpr int kReopenTries = 100;

// --- the mailbox on the host

// Takes a lock on fd, waiting a little for a holder. When it cannot be had
// (no locks on that file system, a holder stopped) the file is used
// unlocked, as the board itself uses it.
void LockFile(Runtime& rt, int fd, int op) {
  for (int i = 0; i < kLockTries; ++i) {
    if (::flock(fd, op | LOCK_NB) == 0) return;
    if (errno != EWOULDBLOCK && errno != EINTR) return;
    rt.Delay(1);
  }
}

// fd is still the file the host path names (it was not taken meanwhile).
bool StillNamed(dos::HostFs& fs, int fd, const std::string& host) {
  struct stat a{}, b{};
  if (fs.Fstat(fd, &a) != 0 || fs.Stat(host, &b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Appends one whole message to a line's file, creating it when missing;
// 0 or the DOS error.
int AppendMessage(Runtime& rt, std::string_view name, std::string_view bytes) {
  dos::Paths& paths = rt.paths();
  dos::HostFs& fs = paths.fs();
  for (int attempt = 0;; ++attempt) {
    dos::Resolved where = paths.Resolve(name);
    if (where.error != 0 && where.error != 2) return where.error;
    if (where.isDir) return 5;  // DOS error 5: access denied
    // Shared files get what the sysop's umask allows, so nodes running
    // under different accounts of one group can all append.
    int fd = fs.Open(where.host, O_WRONLY | O_APPEND | O_CREAT, 0666);
    if (fd < 0) return dos::DosErrorFromErrno(fd, true);
    LockFile(rt, fd, LOCK_SH);
    if (attempt < kReopenTries && !StillNamed(fs, fd, where.host)) {
      (void)fs.Close(fd);  // taken by its line meanwhile: a new file takes it
      continue;
    }
    int err = dos::AppendEntry(fs, fd, bytes);  // a line's file never holds half a message
    int rc = fs.Close(fd);
    return err != 0 ? err : dos::DosErrorFromErrno(rc, true);
  }
}

// The directory part of a DOS name, separator included.
std::string DirOf(const std::string& name) {
  size_t cut = name.find_last_of("\\/:");
  return cut == std::string::npos ? std::string() : name.substr(0, cut + 1);
}

// Moves a line's file to a private name beside it. 0 with taken set to its
// DOS name; 2 when there is no file (fetched or never sent); another DOS
// error otherwise.
int TakeMessageFile(Runtime& rt, const std::string& name, std::string& taken) {
  dos::Paths& paths = rt.paths();
  dos::HostFs& fs = paths.fs();
  const std::string dir = DirOf(name);
  for (int attempt = 0; attempt < kReopenTries; ++attempt) {
    dos::Resolved where = paths.Resolve(name);
    if (where.error != 0) return where.error;
    if (where.isDir) return 5;
    int fd = fs.Open(where.host, O_RDONLY, 0);
    if (fd < 0) return dos::DosErrorFromErrno(fd, false);
    LockFile(rt, fd, LOCK_EX);
    if (!StillNamed(fs, fd, where.host)) {
      (void)fs.Close(fd);
      continue;
    }
    // The host names themselves, so the file renamed is the one locked.
    const size_t slash = where.host.rfind('/');
    const std::string hostDir = where.host.substr(0, slash + 1);
    const std::string base = where.host.substr(slash + 1);
    int err = 5;
    for (int k = 0; k < 100 && err == 5; ++k) {
      std::string privateName = ".pirax-" + std::to_string(::getpid()) + "-" + std::to_string(k) + "-" + base;
      struct stat st{};
      if (fs.Stat(hostDir + privateName, &st) == 0) continue;  // a leftover of an earlier run
      err = dos::DosErrorFromErrno(fs.Rename(where.host, hostDir + privateName), true);
      taken = dir + privateName;
    }
    (void)fs.Close(fd);
    return err;
  }
  return 2;
}

// A fetch that did not finish (the caller dropped while it was shown): the
// taken messages go back to the line's file for the next fetch. Best effort,
// as the program is already ending; what cannot go back stays in the taken
// file rather than being deleted.
void PutBack(Runtime& rt, const std::string& taken, const std::string& name) {
  std::string bytes;
  if (dos::ReadWholeFile(rt.paths(), taken, bytes, 64u << 20) != 0) return;
  if (!bytes.empty() && AppendMessage(rt, name, bytes) != 0) return;
  (void)dos::EraseFile(rt.paths(), taken);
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

std::string MessageDir(Runtime& rt) {
  if (rt.session.UseronNewLayout && !rt.session.SemaphoreDir.empty()) return rt.session.SemaphoreDir;
  return rt.SystemDir();
}

std::string LineNumberText(int line, bool newLayout) {
  char text[16];
  std::snprintf(text, sizeof text, newLayout ? "%d" : "%02d", line);
  return text;
}

std::string MessageFileIn(const std::string& dir, int line, bool newLayout) {
  return dir + "node" + LineNumberText(line, newLayout) + ".ra";
}

std::string Runtime::LineMessageFile(int line) {
  return MessageFileIn(MessageDir(*this), line, session.UseronNewLayout);
}

void Runtime::SendOnlineMessage() {
  if (!MultiNodeActive()) return;
  WhoIsOnline();
  NewLine();
  SendText(0, 3, 0, "Choose a user (Enter the line number or A for all) : ");
  std::string t = InputLine("", 0, 2);
  const bool all = !t.empty() && UpperChar(t[0]) == 'A';
  if (t.empty()) t = "00";
  else if (t.size() == 1 && !session.UseronNewLayout) t = "0" + t;

  int32_t n = 0;
  std::string name;
  if (!all) {
    if (t == "00" || !ParseInt(t, n)) return;
    name = LineUserName(static_cast<int16_t>(n));  // two characters: -9 to 99
    if (name.empty()) {
      NewLine();
      SendLine(0, 12, 0, "There is nobody on Node " + t);
      Delay(1000);
      return;
    }
  }

  NewLine();
  if (all) {
    SendLine(0, 12, 0, "Broadcast Message to ALL users, maximum 10 lines");
  } else if (LineAcceptsMessages) {
    SendLine(0, 12, 0, "Message to " + name + ", maximum 10 lines");
  } else {
    SendLine(0, 14, 0, name + kBell + " on Node " + IntToStr(n) + " Does Not Wish To Be Disturbed at this time.");
    Delay(1000);
    return;
  }
  SendLine(0, 12, 0, "Empty Line to End.");

  std::array<std::string, kMaxLines> lines;
  for (int j = 1; j <= kMaxLines; ++j) {
    SendText(0, 15, 0, IntToStr(j) + " :");
    std::string typed = InputLine("", 0, kMaxTyped);
    if (typed.empty()) break;
    lines[j - 1] = "\"" + typed + "\"";
  }

  if (all) {
    NewLine();
    SendText(0, 14, 0, "Broadcast Message To ALL users Online - [S]end or [A]bort => ");
    char answer = 0;
    while (answer != 'S' && answer != 'A') {
      char k = UpperChar(static_cast<char>(GetKey()));
      // The second code of a sysop's two-code key (Del is 0 then 'S') is no answer.
      if (!keys.ExtendedKey) answer = k;
    }
    SendLine(0, 15, 0, std::string(1, answer));
    if (answer == 'A') return;
  }

  NewLine();
  SendLine(0, 3, 0, "Processing...");
  NewLine();
  const std::string sender = ProperName(session.UserName);

  if (!all) {
    std::string from = "From " + sender;
    if (!session.DoorName.empty()) from += " using " + session.DoorName;
    from += " at " + TimeStr();
    std::string text = MessageText(std::string(1, kBell) + " <<< On-Line Message >>>  ", from, lines);
    dos::Check(AppendMessage(*this, LineMessageFile(n), text));
    SendLine(0, 3, 0, "Sent");
    Delay(500);
    return;
  }

  UseronFile useron(*this, true);
  dos::Check(useron.Open());
  const std::string heading = std::string(1, kBell) + (useron.newLayout() ? " <<< Broadcast Message To All Users >>>"
                                                                          : " <<< Broadcast Message >>>");
  const std::string text = MessageText(heading, "From " + sender + " using " + session.DoorName, lines);
  const std::string dir = MessageDir(*this);
  bool sent = false;
  UseronRecord r;
  while (useron.Next(r)) {
    if (r.Name.empty() || ProperName(r.Name) == sender) continue;
    const int line = useron.line();
    if (r.DoNotDisturb != 0) {
      SendLine(0, 14, 0, r.Name + " on Node " + IntToStr(line) + " Does Not Wish To Be Disturbed at this time.");
      continue;
    }
    SendLine(0, 15, 0, r.Name + " On Node " + LineNumberText(line, useron.newLayout()));
    dos::Check(AppendMessage(*this, MessageFileIn(dir, line, useron.newLayout()), text));
    sent = true;
  }
  Delay(1000);
  if (!sent) {
    NewLine();
    SendLine(0, 14, 0, "Nobody Else Online! Unable to Broadcast message.");
    Delay(1000);
  }
}

bool Runtime::MessageWaiting() {
  return !session.OnlineMessageFile.empty() && FileExists(session.OnlineMessageFile);
}

void Runtime::GetOnlineMessage() {
  const std::string& name = session.OnlineMessageFile;
  if (!MultiNodeActive() || name.empty() || !FileExists(name)) return;
  std::string taken;
  int err = TakeMessageFile(*this, name, taken);
  if (err == 2) return;  // fetched by another copy of the door on this line
  dos::Check(err);

  try {
    NewLine();
    SendLine(0, 15, 0, "");
    ShowFile(15, 1, 14, taken, "");
  } catch (...) {
    PutBack(*this, taken, name);
    throw;
  }
  dos::Check(dos::EraseFile(paths(), taken));
  NewLine();
  session.OnlineMessageWaiting = false;
}

}  // namespace door
