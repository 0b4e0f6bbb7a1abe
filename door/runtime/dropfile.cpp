// The drop file (DORINFO1.DEF, DOOR.SYS or DOOR32.SYS, drop_formats.h) and
// the Session record it fills, the node's number, the link DOOR32.SYS hands
// over; ValidateDir.
#include "door/runtime/drop_formats.h"

#include "door/runtime/runtime.h"
#include "door/runtime/text.h"
#include "door/runtime/ending.h"
#include "platform/dos/end.h"
#include "platform/dos/file.h"
#include "platform/dos/find.h"

namespace door {

namespace {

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


std::string Runtime::ValidateDir(std::string_view dirIn) {
  std::string dir = Cut(dirIn, 255);
  if (!dir.empty() && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
  // Proved as ChDir into it and back would prove it, by looking both up the
  // way ChDir does, but without leaving the current directory: a way back
  // that fails must not leave the door (and its error log) elsewhere.
  const dos::Paths& ps = p_.paths();
  std::string saved = ps.CurrentDir();
  if (saved.empty()) EndDoor(DoorEnd::kDirectoryError);
  std::string host;  // where dir led
  auto IsDir = [&ps, &host](std::string_view d) {
    dos::Resolved r = ps.Resolve(d);
    host = std::move(r.host);
    return r.error == 0 && r.isDir;
  };
  if (!dir.empty() && !IsDir(dir)) {
    io_.SendLine(Color::kWhite, "A Directory Change error has occured trying to locate");
    io_.SendLine(Color::kLightGreen, dir);
    endLines = {"Directory " + WhereIs(dir, dir) + " could not be entered"};
    EndDoor(DoorEnd::kDirectoryError);
  }
  // The way back is the directory just proved when dir led to it (".\\").
  if ((dir.empty() || host != ps.CurrentHostDir()) && !IsDir(saved)) EndDoor(DoorEnd::kDirectoryError);
  return Cut(dir + "\\", 255);
}

void Runtime::SetNode(int node) {
  session.Node = node;
  session.NodeText = IntToStr(node);
  // Two digits at least, as the status line and the error log always showed line 1.
  session.LineText = node >= 0 && node < 10 ? "0" + session.NodeText : session.NodeText;
}

void Runtime::TakeNodeText(std::string_view nodeText) {
  int32_t node = 0;
  if (nodeText == session.NodeText) return;
  if (ParseInt(nodeText, node)) SetNode(node);
  else session.NodeText = std::string(nodeText);
}

std::string Runtime::WhereIs(std::string_view dosName, std::string_view shown) {
  const dos::Resolved r = p_.paths().Resolve(dosName);
  if (!r.host.empty()) return r.host == shown ? std::string(shown) : std::string(shown) + " (" + r.host + ")";
  // A directory on the way is missing: where its drive is, at least.
  const char drive = r.drive != 0 ? r.drive : p_.paths().CurrentDrive();
  const std::string root = p_.paths().DriveRoot(drive);
  if (root.empty()) return std::string(shown);
  return std::string(shown) + " (" + std::string(1, drive) + ": is " + root + ")";
}

void Runtime::GetDorinfo(std::string_view nodeText, std::string_view dir) {
  TakeNodeText(nodeText);
  session.RemoteAccessMode = true;
  std::string name = "dorinfo1.def";
  if (!dir.empty()) name = ValidateDir(dir) + name;
  ReadDropFile(name, name, false);
}

void Runtime::GetDropFile(std::string_view nodeText, std::string_view file) {
  TakeNodeText(nodeText);
  session.RemoteAccessMode = true;
  std::string name = Cut(BoardPath(file), kPathMax);
  // A directory (an empty name is the current one) is no drop file: not
  // found, as a missing one.
  ReadDropFile(name, std::string(file), name.empty() || p_.paths().Resolve(name).isDir);
}

[[noreturn]] void Runtime::NoDropFile(const std::string& where, const DropFault& fault, DropKind kind) {
  std::string why = fault.why;
  if (fault.line > 0 && why.rfind("line ", 0) != 0) why = "line " + std::to_string(fault.line) + ": " + why;
  WriteDebugLog("Could not read " + where + " as " + DropKindName(kind) + ": " + why);
  endLines = {"Drop file " + where + " could not be read as " + DropKindName(kind) + ": " + why};
  EndDoor(DoorEnd::kNoDropFile);
}

void Runtime::ReadDropFile(const std::string& name, const std::string& shown, bool notAFile) {
  WriteDebugLog("Searching For " + name);
  std::string bytes;
  {
    dos::TextFile f(p_.paths());
    // Searched for, then opened. A name a search takes as it is (up to 79
    // characters, no wildcards) that opens is one the search finds, so it
    // is opened first and searched for only when the open fails: that
    // decides between "not found" and the open's own error, as before.
    const bool plain = name.size() <= 79 && name.find_first_of("*?") == std::string::npos;
    const bool opened = !notAFile && plain && f.Reset(name) == 0;
    if (!opened) {
      // A FIFO or a device is no drop file (an ordinary search passes it
      // by): found as missing, never waited on or read for ever.
      const bool exists = !notAFile && dos::FileExists(p_.paths(), name);
      if (!exists || dos::FindFiles(p_.paths(), name, 0).empty()) {
        WriteDebugLog("Could not find " + name);
        const std::string where = "Drop file " + WhereIs(name, shown);
        endLines = {name.empty() ? std::string("No drop file was named after -D")
                    : notAFile   ? where + " is a directory"
                    : exists     ? where + " could not be read: it is no regular file"
                                 : where + " was not found"};
        EndDoor(DoorEnd::kNoDropFile);
      }
      dos::Check(f.Reset(name));
    }
    WriteDebugLog("Reading Dorinfo");
    // A drop file is a few hundred bytes: more than kDropFileMax is none.
    dos::Check(f.ReadRest(bytes, kDropFileMax));
    dos::Check(f.Close());
  }
  DropFault fault;
  std::vector<std::string> lines = DropLines(bytes, fault);
  DropKind kind = DropKindOf(name, lines);
  DropFacts f;
  if (!fault.why.empty() || !ReadDropFacts(kind, lines, f, fault)) NoDropFile(WhereIs(name, shown), fault, kind);
  // DOOR32.SYS hands the caller's link over itself: checked before the
  // record changes, so a file that fails leaves the door in local mode.
  if (kind == DropKind::kDoor32 && f.commType == 0 && p_.fossil().LinkNamed(0)) {
    // A local session by the file (Synchronet's standard I/O method says
    // so), but the sysop's FOSSIL_COM1 names where the caller is: it wins.
    WriteDebugLog("Comm type 0 with FOSSIL_COM1 set: the caller is on COM1");
    f.port = 1;
  } else if (kind == DropKind::kDoor32 && f.commType != 0) {
    std::string why = f.handle < -1 ? "is no descriptor" : HandDropLink(f.handle);
    if (!why.empty()) NoDropFile(WhereIs(name, shown), {2, "line 2 (the comm handle) " + why}, kind);
  }
  FillSession(f);
  if (f.node > 0 && f.node != session.Node) {
    WriteDebugLog("Node " + IntToStr(f.node) + " from the drop file, not " + session.NodeText + " of the configuration");
    SetNode(f.node);
  }

  Session& s = session;
  if (status_.On()) status_.Redraw();
  WriteDebugLog("Assigning Online Message Name for RA 1.xx");
  s.OnlineMessageFile.clear();
  if (s.MultiNode) {
    std::string sys = SystemDir();
    s.UseronNewLayout = UseronNewLayout(p_.paths(), sys);
    s.OnlineMessageFile = Cut(nodes_.LineMessageFile(nodes_.FindUserLine()), kPathMax);
  }
  if (s.RemoteAccessMode) WriteDebugLog("Message name = " + s.OnlineMessageFile);
  WriteDebugLog("GetDorinfo completed successfully!");
  status_.BuildPages();

  // Now the runtime knows where the caller is: a caller on this process's
  // own terminal keeps the sysop's console off it.
  p_.console().AllowAttach(!s.LocalMode && p_.fossil().IsStdio(s.ComPort));
}

std::string Runtime::HandDropLink(int32_t handle) {
  // -1 is "the caller is on standard input/output" (ENiGMA's stdio mode
  // writes it with comm type 2), and so are the standard descriptors.
  std::string link = (handle >= -1 && handle <= 2) ? "stdio" : "fd:" + std::to_string(handle);
  const std::string options = p_.env().Value("PIRAX_LINK_OPTIONS");
  if (!options.empty()) link += "," + options;
  WriteDebugLog("The drop file hands COM1 the link " + link);
  return p_.fossil().HandLink(0, link);
}

void Runtime::FillSession(const DropFacts& f) {
  Session& s = session;
  if (f.hasBbsName) s.BbsName = f.bbsName;
  // Where the file names no board, the name the door was given stands
  // (the configuration's origin line); else the board's software.
  else if (s.BbsName.empty()) s.BbsName = UpperStr(f.boardSoftware);
  s.SysopFirstName = f.sysopFirst;
  s.SysopLastName = f.sysopLast;
  s.SysopName = JoinName(s.SysopFirstName, s.SysopLastName);
  if (f.port == 0) {
    s.LocalMode = true;
  } else if (f.port > 0) {
    s.LocalMode = false;
    s.ComPort = static_cast<uint8_t>(f.port - 1);
  }
  s.BaudText = f.baud;
  s.UserFirstName = f.userFirst;
  s.UserLastName = f.userLast;
  s.UserName = JoinName(s.UserFirstName, s.UserLastName);
  s.UserCity = f.city;
  s.AnsiGraphics = f.ansi;
  s.SecurityLevel = f.security;
  s.TimeLeft = f.timeLeft;
}

}  // namespace door
