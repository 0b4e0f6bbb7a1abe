// The three drop-file forms line by line: which lines each one has, what
// each line means, and what makes a file no drop file of its kind.
#include "door/runtime/drop_formats.h"

#include <algorithm>

#include "door/runtime/text.h"

namespace door {

namespace {

constexpr size_t kLineMax = 255;

// Bytes a text file written by a board never holds. Escape and bell are let
// through (a name may carry them; whoever shows it makes them harmless), as
// are DOS's end-of-file mark and the controls of ordinary text.
bool NoTextByte(unsigned char c) {
  return c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != 0x07 && c != 0x08 && c != 0x0C &&
         c != 0x1A && c != 0x1B;
}

// A number line of DORINFO: wholly a number that fits 16 bits, else 0.
int16_t DorinfoNumber(std::string_view text) {
  int32_t v = 0;
  if (!ParseInt(text, v) || v < INT16_MIN || v > INT16_MAX) return 0;
  return static_cast<int16_t>(v);
}

// The port a line names: the first of COM0 .. COM4 it contains (0 is
// local), or -1.
int PortIn(std::string_view line) {
  static constexpr std::string_view kPorts[] = {"COM0", "COM1", "COM2", "COM3", "COM4"};
  for (size_t i = 0; i < std::size(kPorts); ++i)
    if (line.find(kPorts[i]) != std::string_view::npos) return static_cast<int>(i);
  return -1;
}

// A full name split at its first space: "John Smith" gives John and Smith.
void SplitName(std::string_view full, std::string& first, std::string& last) {
  size_t sp = full.find(' ');
  first = Cut(full.substr(0, sp), 35);
  last = sp == std::string_view::npos ? std::string() : Cut(TrimLeft(full.substr(sp + 1)), 35);
}

// The lines the newer forms read: a number line must hold a number.
class Lines {
 public:
  Lines(const std::vector<std::string>& lines, DropFault& fault) : lines_(lines), fault_(fault) {}
  const std::string& operator[](int n) const {
    static const std::string kNone;
    return n >= 1 && static_cast<size_t>(n) < lines_.size() ? lines_[static_cast<size_t>(n)] : kNone;
  }
  int Count() const { return static_cast<int>(lines_.size()) - 1; }
  bool Fail(int line, std::string why) {
    fault_ = {line, std::move(why)};
    return false;
  }
  // Line n as a number (kept within 16 bits); false, with the fault, when it is none.
  bool Number(int n, const char* what, int32_t& out) {
    if (ParseInt((*this)[n], out)) return true;
    return Fail(n, "line " + std::to_string(n) + " (" + what + ") \"" + Cut((*this)[n], 40) + "\" is no number");
  }
  bool Number16(int n, const char* what, int16_t& out) {
    int32_t v = 0;
    if (!Number(n, what, v)) return false;
    out = static_cast<int16_t>(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX));
    return true;
  }

 private:
  const std::vector<std::string>& lines_;
  DropFault& fault_;
};

// DORINFO1.DEF: 12 lines, any missing at the end read as empty, number
// lines that hold no number read as 0 (as DOS boards always had it). Only
// a file without the caller's first name is no DORINFO.
bool ReadDorinfo(Lines l, DropFacts& f) {
  if (l[7].empty()) return l.Fail(7, "line 7 (the caller's first name) is empty");
  f.hasBbsName = true;
  f.bbsName = UpperStr(l[1]);
  f.sysopFirst = Cut(l[2], 35);
  f.sysopLast = Cut(l[3], 35);
  f.port = PortIn(l[4]);
  f.baud = Cut(l[5], 35);
  f.userFirst = Cut(l[7], 35);
  f.userLast = Cut(l[8], 35);
  f.city = l[9];
  f.ansi = l[10] != "0";
  f.security = DorinfoNumber(l[11]);
  f.timeLeft = DorinfoNumber(l[12]);
  return true;
}

// The caller's name of the newer forms: the full (real) name, else the
// alias, split into first and last.
bool CallerName(Lines& l, int fullLine, int aliasLine, DropFacts& f) {
  const std::string& name = !l[fullLine].empty() ? l[fullLine] : l[aliasLine];
  if (name.empty())
    return l.Fail(fullLine, "line " + std::to_string(fullLine) + " (the caller's name) and line " +
                                std::to_string(aliasLine) + " (the alias) are empty");
  SplitName(name, f.userFirst, f.userLast);
  return true;
}

// DOOR.SYS (GAP): 52 lines, or fewer where a board stops early; what the
// door needs is in lines 1 to 20, the sysop's name in line 35 when present.
constexpr int kDoorSysLeast = 20;

bool ReadDoorSys(Lines l, DropFacts& f) {
  if (l.Count() < kDoorSysLeast)
    return l.Fail(0, "it has " + std::to_string(l.Count()) + " lines; DOOR.SYS has at least " +
                         std::to_string(kDoorSysLeast));
  f.hasBbsName = false;
  f.port = PortIn(l[1]);
  if (f.port < 0) return l.Fail(1, "line 1 \"" + Cut(l[1], 40) + "\" names no port (COM0: to COM4:)");
  f.baud = Cut(l[2], 35);
  int32_t node = 0;
  if (!l.Number(4, "the node number", node)) return false;
  f.node = node;
  if (!CallerName(l, 10, 36, f)) return false;
  f.city = l[11];
  if (!l.Number16(15, "the security level", f.security)) return false;
  if (!l.Number16(19, "the minutes left", f.timeLeft)) return false;
  // Graphics: GR (ANSI), NG (none), 7E (7-bit, none); RIP boards say RIP.
  const std::string g = UpperStr(l[20]);
  if (g == "GR" || g == "RIP") f.ansi = true;
  else if (g == "NG" || g == "7E") f.ansi = false;
  else return l.Fail(20, "line 20 (graphics) \"" + Cut(l[20], 40) + "\" is none of GR, NG, 7E");
  if (!l[35].empty()) SplitName(l[35], f.sysopFirst, f.sysopLast);
  else f.sysopFirst = "Sysop";
  return true;
}

// DOOR32.SYS: 11 lines.
constexpr int kDoor32Lines = 11;

bool ReadDoor32(Lines l, DropFacts& f) {
  if (l.Count() < kDoor32Lines)
    return l.Fail(0, "it has " + std::to_string(l.Count()) + " lines; DOOR32.SYS has " +
                         std::to_string(kDoor32Lines));
  f.hasBbsName = false;
  int32_t type = 0;
  if (!l.Number(1, "the comm type", type)) return false;
  if (type < 0 || type > 2) return l.Fail(1, "line 1 (the comm type) is " + std::to_string(type) + ", not 0, 1 or 2");
  f.commType = type;
  if (!l.Number(2, "the comm handle", f.handle)) return false;
  int32_t baud = 0;
  if (!l.Number(3, "the baud rate", baud)) return false;
  f.baud = Cut(l[3], 35);
  f.boardSoftware = l[4];
  if (!CallerName(l, 6, 7, f)) return false;
  if (!l.Number16(8, "the security level", f.security)) return false;
  if (!l.Number16(9, "the minutes left", f.timeLeft)) return false;
  int32_t emulation = 0;
  if (!l.Number(10, "the emulation", emulation)) return false;
  f.ansi = emulation != 0;  // 0 ASCII; 1 ANSI, 2 AVATAR, 3 RIP, 4 the most the caller has
  int32_t node = 0;
  if (!l.Number(11, "the node number", node)) return false;
  f.node = node;
  f.sysopFirst = "Sysop";
  f.port = type == 0 ? 0 : 1;  // the link itself is the handle's (HandDropLink)
  return true;
}

bool IsNumber(std::string_view s) {
  int32_t v = 0;
  return ParseInt(s, v);
}

}  // namespace

DropKind DropKindOf(std::string_view name, const std::vector<std::string>& lines) {
  size_t sep = name.find_last_of("\\/:");
  const std::string base = UpperStr(sep == std::string_view::npos ? name : name.substr(sep + 1));
  if (base == "DOOR32.SYS") return DropKind::kDoor32;
  if (base == "DOOR.SYS") return DropKind::kDoorSys;
  if (base.rfind("DORINFO", 0) == 0 && base.size() >= 11 && base.compare(base.size() - 4, 4, ".DEF") == 0)
    return DropKind::kDorinfo;
  // A name that says nothing: DOOR.SYS starts with its port ("COM1:"),
  // DOOR32.SYS with a comm type digit and a handle; DORINFO with a board's name.
  auto line = [&lines](size_t n) { return n < lines.size() ? std::string_view(lines[n]) : std::string_view(); };
  const std::string first = UpperStr(line(1));
  if (first.size() == 5 && first.compare(0, 3, "COM") == 0 && first[3] >= '0' && first[3] <= '9' && first[4] == ':')
    return DropKind::kDoorSys;
  if ((first == "0" || first == "1" || first == "2") && IsNumber(line(2)) && IsNumber(line(3)))
    return DropKind::kDoor32;
  return DropKind::kDorinfo;
}

const char* DropKindName(DropKind kind) {
  switch (kind) {
    case DropKind::kDoorSys: return "DOOR.SYS";
    case DropKind::kDoor32: return "DOOR32.SYS";
    case DropKind::kDorinfo: break;
  }
  return "DORINFO";
}

std::vector<std::string> DropLines(std::string_view bytes, DropFault& fault) {
  std::vector<std::string> lines(1);
  if (bytes.empty()) {
    fault = {0, "it is empty"};
    return lines;
  }
  if (bytes.size() > kDropFileMax) {
    fault = {0, "it is longer than " + std::to_string(kDropFileMax / 1024) + " KiB"};
    return lines;
  }
  size_t at = 0;
  while (at < bytes.size()) {
    size_t nl = bytes.find('\n', at);
    size_t end = nl == std::string_view::npos ? bytes.size() : nl;
    std::string_view line = bytes.substr(at, end - at);
    if (nl != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    for (unsigned char c : line) {
      if (!NoTextByte(c)) continue;
      fault = {static_cast<int>(lines.size()), "line " + std::to_string(lines.size()) +
                                                    " holds bytes no text file has"};
      return std::vector<std::string>(1);
    }
    lines.push_back(TrimLeft(TrimRight(Cut(line, kLineMax))));
    at = nl == std::string_view::npos ? bytes.size() : nl + 1;
  }
  return lines;
}

bool ReadDropFacts(DropKind kind, const std::vector<std::string>& lines, DropFacts& facts, DropFault& fault) {
  facts = DropFacts{};
  facts.kind = kind;
  Lines l(lines, fault);
  switch (kind) {
    case DropKind::kDoorSys: return ReadDoorSys(l, facts);
    case DropKind::kDoor32: return ReadDoor32(l, facts);
    case DropKind::kDorinfo: break;
  }
  return ReadDorinfo(l, facts);
}

}  // namespace door
