// The drop file DORINFO1.DEF and the Session record it fills; ValidateDir
// and FileSizeOf.
#include <array>

#include "door/runtime/runtime.h"
#include "door/runtime/text.h"
#include "platform/dos/end.h"
#include "platform/dos/file.h"
#include "platform/dos/find.h"

namespace door {

namespace {

constexpr uint64_t kDropFileMaxBytes = 64 * 1024;

// A decimal line of the drop file: leading spaces skipped, the rest wholly a
// number that fits 16 bits, else 0.
int16_t DropNumber(std::string_view text) {
  int32_t v = 0;
  if (!ParseInt(text, v) || v < INT16_MIN || v > INT16_MAX) return 0;
  return static_cast<int16_t>(v);
}

// ENiGMA's DORINFO1.DEF repeats the first word of a name on both name
// lines ("JBEAN", "JBEAN"): a last name exactly equal to the first is no
// last name, so the caller is "Jbean" on the status line and in PIRAX.NO,
// not "Jbean Jbean". Anything else is joined as read.
std::string JoinName(const std::string& first, const std::string& last) {
  bool repeated = last == first;
  return Cut(ProperName(last.empty() || repeated ? first : first + " " + last), 35);
}

}  // namespace

std::string Runtime::BoardPath(std::string_view nameIn) const {
  std::string name(nameIn);
  if (name.empty() || name[0] != '/') return name;
  const dos::Paths& ps = p_.paths();
  char best = 0;
  size_t bestLen = 0;
  for (char d = 'A'; d <= 'Z'; ++d) {
    const std::string root = ps.DriveRoot(d);
    if (root.empty()) continue;
    // Without regard to case, as every name on the way is looked up (and
    // -C's name comes upper-cased).
    bool under = root == "/" ||
                 (name.size() >= root.size() && UpperStr(name.substr(0, root.size())) == UpperStr(root) &&
                  (name.size() == root.size() || name[root.size()] == '/'));
    if (under && (best == 0 || root.size() > bestLen)) {
      best = d;
      bestLen = root.size();
    }
  }
  if (best == 0) return name;  // no drive reaches it: as DOS would read it
  return std::string(1, best) + ":" + (bestLen == 1 ? name : name.substr(bestLen));
}

bool Runtime::FileExists(std::string_view name) { return dos::FileExists(paths(), name); }
uint32_t Runtime::FileSizeOf(std::string_view name) { return dos::FileSizeOf(paths(), name); }

std::string Runtime::ValidateDir(std::string_view dirIn) {
  std::string dir = Cut(dirIn, 255);
  if (!dir.empty() && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
  // Proved as ChDir into it and back would prove it, by looking both up the
  // way ChDir does, but without leaving the current directory: a way back
  // that fails must not leave the door (and its error log) elsewhere.
  const dos::Paths& ps = paths();
  std::string saved = ps.CurrentDir();
  if (saved.empty()) dos::Halt(6);
  std::string host;  // where dir led
  auto IsDir = [&ps, &host](std::string_view d) {
    dos::Resolved r = ps.Resolve(d);
    host = std::move(r.host);
    return r.error == 0 && r.isDir;
  };
  if (!dir.empty() && !IsDir(dir)) {
    SendLine(0, 15, 0, "A Directory Change error has occured trying to locate");
    SendLine(0, 10, 0, dir);
    dos::Halt(6);
  }
  // The way back is the directory just proved when dir led to it (".\\").
  if ((dir.empty() || host != ps.CurrentHostDir()) && !IsDir(saved)) dos::Halt(6);
  return Cut(dir + "\\", 255);
}

void Runtime::GetDorinfo(std::string_view nodeText, std::string_view dirIn) {
  session.NodeText = Cut(nodeText, 2);
  session.RemoteAccessMode = true;
  std::string name = "dorinfo1.def";
  session.BbsDir.clear();
  std::string dir(dirIn);
  if (!dir.empty()) {
    dir = ValidateDir(dir);
    session.BbsDir = dir;
    name = dir + name;
  }
  ReadDropFile(name, false);
}

void Runtime::GetDropFile(std::string_view nodeText, std::string_view file) {
  session.NodeText = Cut(nodeText, 2);
  session.RemoteAccessMode = true;
  std::string name = Cut(BoardPath(file), kPathMax);
  // The directory it is read from, as GetDorinfo names it: up to the last
  // separator, with one backslash; none for a bare name.
  size_t sep = name.find_last_of("\\/");
  session.BbsDir = sep == std::string::npos ? std::string() : name.substr(0, sep) + "\\";
  // A directory (an empty name is the current one) is no drop file: not
  // found, as a missing one.
  ReadDropFile(name, name.empty() || paths().Resolve(name).isDir);
}

void Runtime::ReadDropFile(const std::string& name, bool notAFile) {
  WriteDebugLog("Searching For " + name);
  std::array<std::string, 13> lines;  // 1 to 12
  {
    dos::TextFile f(paths());
    // Searched for, then opened. A name a search takes as it is (up to 79
    // characters, no wildcards) that opens is one the search finds, so it
    // is opened first and searched for only when the open fails: that
    // decides between "not found" and the open's own error, as before.
    const bool plain = name.size() <= 79 && name.find_first_of("*?") == std::string::npos;
    const bool opened = !notAFile && plain && f.Reset(name) == 0;
    if (!opened) {
      // A FIFO or a device is no drop file (an ordinary search passes it
      // by): found as missing, never waited on or read for ever.
      if (notAFile || !FileExists(name) || dos::FindFiles(paths(), name, 0).empty()) {
        WriteDebugLog("Could not find " + name);
        dos::Halt(4);
      }
      dos::Check(f.Reset(name));
    }
    f.LimitRead(kDropFileMaxBytes);  // a drop file is a few hundred bytes; a huge one is not read whole
    WriteDebugLog("Reading Dorinfo");
    for (int i = 1; i <= 12 && !f.Eof(); ++i) dos::Check(f.ReadLine(lines[i], 255));
    dos::Check(f.Close());
  }
  for (auto& l : lines) l = TrimLeft(TrimRight(l));

  Session& s = session;
  s.BbsName = UpperStr(lines[1]);
  s.SysopFirstName = Cut(lines[2], 35);
  s.SysopLastName = Cut(lines[3], 35);
  s.SysopName = JoinName(s.SysopFirstName, s.SysopLastName);
  // Port: the first of COM0 .. COM4 the line contains decides.
  static constexpr std::string_view kPorts[] = {"COM0", "COM1", "COM2", "COM3", "COM4"};
  for (size_t i = 0; i < std::size(kPorts); ++i) {
    if (lines[4].find(kPorts[i]) == std::string::npos) continue;
    if (i == 0) {
      s.LocalMode = true;
    } else {
      s.LocalMode = false;
      s.ComPort = static_cast<uint8_t>(i - 1);
    }
    break;
  }
  s.BaudText = Cut(lines[5], 35);
  s.UserFirstName = Cut(lines[7], 35);
  s.UserLastName = Cut(lines[8], 35);
  s.UserName = JoinName(s.UserFirstName, s.UserLastName);
  s.UserCity = lines[9];
  s.AnsiGraphics = lines[10] != "0";
  s.SecurityLevel = DropNumber(lines[11]);
  s.TimeLeft = DropNumber(lines[12]);

  if (status_.On()) status_.Redraw();
  WriteDebugLog("Assigning Online Message Name for RA 1.xx");
  s.OnlineMessageFile.clear();
  if (s.MultiNode) {
    std::string sys = SystemDir();
    s.UseronNewLayout = FileSizeOf(sys + "useron.bbs") % 67 != 0;
    s.OnlineMessageFile = Cut(nodes_.LineMessageFile(nodes_.FindUserLine()), kPathMax);
  }
  if (s.RemoteAccessMode) WriteDebugLog("Message name = " + s.OnlineMessageFile);
  WriteDebugLog("GetDorinfo completed successfully!");
  status_.BuildPages();

  // Now the runtime knows where the caller is: a caller on this process's
  // own terminal keeps the sysop's console off it.
  p_.console().AllowAttach(!s.LocalMode && p_.fossil().IsStdio(s.ComPort));
}

}  // namespace door
