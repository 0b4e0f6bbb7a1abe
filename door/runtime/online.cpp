// Who is on which line: USERON.BBS in RemoteAccess's two record layouts,
// Kestrix.Use's door-activity texts beside it, the caller's own line
// (FindUserLine), the who-is-online list (WhoIsOnline) and the caller on a
// given line (LineUserName). No lock is taken on a board's USERON.BBS: the
// board and the other nodes rewrite it while we read it, and each record is
// shown as read. Where no board keeps one the doors keep their own
// (roster.h): joined here at start, read whole under its locks.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <set>
#include <vector>

#include "common/records.h"
#include "door/runtime/online.h"
#include "door/runtime/text.h"
#include "platform/dos/end.h"
#include "platform/dos/find.h"
#include "platform/dos/host_io.h"

namespace door {

namespace {

// Field offsets of the two layouts (bytes no field names are not read).
struct UseronLayout {
  size_t size, baud, city, doNotDisturb, status;
};
constexpr UseronLayout kOldLayout{kUseronOldSize, 37, 39, 65, 66};
constexpr UseronLayout kNewLayout{kUseronNewSize, 73, 75, 101, 102};

// Kestrix.Use: one record per line, in USERON.BBS's order; only the door
// activity text is ours to read.
constexpr size_t kKestrixSize = 2124;
constexpr size_t kDoorActivityAt = 37;
constexpr size_t kDoorActivityMax = 30;

constexpr char kRule = '\xC4';  // the PC set's horizontal line

// What a caller is doing, by USERON.BBS's status byte; 6 is the door
// activity Kestrix.Use names, filled in as the listing finds one.
constexpr std::array<const char*, 6> kStatusTexts = {
    "Browsing", "File-Xfer", "Messages", "Door", "Sysop Chat", "Quest'nre",
};
constexpr uint8_t kStatusDoor = 3, kStatusDoorActivity = 6;

std::string UseronName(Runtime& rt) { return rt.SystemDir() + "useron.bbs"; }

}  // namespace

UseronRecord DecodeUseron(const uint8_t* rec, bool newLayout) {
  const UseronLayout& l = newLayout ? kNewLayout : kOldLayout;
  UseronRecord r;
  r.Name = common::GetText(rec, 0, 35);
  r.BaudRate = static_cast<uint16_t>(rec[l.baud] | rec[l.baud + 1] << 8);
  r.City = common::GetText(rec, l.city, 25);
  r.DoNotDisturb = rec[l.doNotDisturb];
  r.Status = rec[l.status];
  return r;
}

void EncodeUseronNew(const UseronRecord& r, int line, uint8_t* rec) {
  std::fill_n(rec, kUseronNewSize, uint8_t{0});
  auto text = [rec](size_t at, const std::string& s, size_t max) {
    const std::string t = Cut(s, max);
    rec[at] = static_cast<uint8_t>(t.size());
    std::copy(t.begin(), t.end(), rec + at + 1);
  };
  text(0, r.Name, 35);
  rec[72] = static_cast<uint8_t>(line);  // the line byte, which the board's readers know
  rec[kNewLayout.baud] = static_cast<uint8_t>(r.BaudRate & 0xFF);
  rec[kNewLayout.baud + 1] = static_cast<uint8_t>(r.BaudRate >> 8);
  text(kNewLayout.city, r.City, 25);
  rec[kNewLayout.doNotDisturb] = r.DoNotDisturb;
  rec[kNewLayout.status] = r.Status;
}

RecordReader::~RecordReader() {
  if (fd_ >= 0) (void)paths_.fs().Close(fd_);
}

int RecordReader::Open(std::string_view name, size_t recordSize) {
  if (recordSize != 0) size_ = recordSize;
  dos::Opened o = dos::OpenDosName(paths_, name, O_RDONLY);
  if (o.error != 0) return o.error;
  fd_ = o.fd;
  return 0;
}

int RecordReader::Read(uint8_t* record) {
  if (fd_ < 0) return 103;
  if (buf_.size() - pos_ < size_ && !eof_ && error_ == 0) {
    constexpr size_t kBlock = 64 * 1024;
    buf_.erase(0, pos_);
    pos_ = 0;
    const size_t have = buf_.size(), want = std::max(kBlock, size_);
    buf_.resize(have + want);
    ssize_t got = dos::ReadFull(paths_.fs(), fd_, buf_.data() + have, want);
    buf_.resize(have + (got > 0 ? static_cast<size_t>(got) : 0));
    if (got < 0) error_ = dos::DosErrorFromErrno(static_cast<int>(got), false);
    if (got >= 0 && static_cast<size_t>(got) < want) eof_ = true;  // ReadFull is short only at the end
  }
  const size_t left = buf_.size() - pos_;
  if (left < size_ && error_ != 0) return error_;
  const size_t n = std::min(left, size_);
  std::copy_n(buf_.data() + pos_, n, record);
  pos_ += n;
  return n < size_ ? 100 : 0;  // past the end, what was there is kept
}

uint64_t RecordReader::Bytes() const {
  struct stat st{};
  if (fd_ < 0 || paths_.fs().Fstat(fd_, &st) != 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}

uint32_t RecordReader::RecordCount() const { return static_cast<uint32_t>(Bytes() / size_); }

UseronFile::UseronFile(Runtime& rt, bool strict)
    : rt_(rt), file_(rt.paths(), kUseronNewSize), name_(UseronName(rt)), strict_(strict), own_(rt.OwnRoster()) {
  rt_.session.UseronNewLayout = rt_.FileSizeOf(name_) % kUseronOldSize != 0;
  newLayout_ = rt_.session.UseronNewLayout;
}

int UseronFile::Open() {
  const size_t size = newLayout_ ? kUseronNewSize : kUseronOldSize;
  line_ = 0;
  if (own_) {
    // Our own file holds whole records only; a tail cut by a full disk is left unread.
    int err = ReadRoster(rt_.paths(), name_, snapshot_);
    if (err != 0) return err;
    reads_ = static_cast<uint32_t>(snapshot_.size() / size);
    return 0;
  }
  // Only ever read: a USERON.BBS the board keeps read-only still lists.
  int err = file_.Open(name_, size);
  if (err != 0) return err;
  reads_ = static_cast<uint32_t>(file_.Bytes() / size);
  if (strict_ && file_.Bytes() % size != 0) ++reads_;
  line_ = 0;
  return 0;
}

bool UseronFile::Next(UseronRecord& r) {
  if (static_cast<uint32_t>(line_) >= reads_) return false;
  uint8_t rec[kUseronNewSize] = {};
  if (own_) {
    const size_t size = newLayout_ ? kUseronNewSize : kUseronOldSize;
    std::copy_n(snapshot_.data() + line_ * size, size, rec);
  } else {
    if (!file_.IsOpen()) return false;
    dos::Check(file_.Read(rec));
  }
  ++line_;
  r = DecodeUseron(rec, newLayout_);
  return true;
}

bool Runtime::OwnRoster() const {
  const dos::Environment& env = p_.env();
  return session.MultiNode && env.Value("RA").empty() && env.Value("QUICK").empty();
}

bool Runtime::JoinRoster() {
  // Once a run: a door that has left (on its way out) does not come back.
  if (rosterTried_) return rosterKept_;
  rosterTried_ = true;
  int32_t line = 0;
  if (!ParseInt(session.NodeText, line) || line < 1 || line > kRosterMaxLine) {
    WriteDebugLog("No USERON.BBS record for node " + session.NodeText + ": lines are 1 to 99");
    return false;
  }
  UseronRecord r;
  r.Name = session.UserName;
  r.City = session.UserCity;
  // The speed the drop file gives (its leading digits); 0 in local mode.
  uint32_t baud = 0;
  for (char c : session.BaudText) {
    if (c < '0' || c > '9') break;
    baud = std::min<uint32_t>(baud * 10 + static_cast<uint32_t>(c - '0'), 65535);
  }
  r.BaudRate = session.LocalMode ? 0 : static_cast<uint16_t>(baud);
  r.Status = kStatusDoor;
  uint8_t rec[kUseronNewSize];
  EncodeUseronNew(r, line, rec);
  const std::string name = ValidateDir(".\\") + "USERON.BBS";
  int err = roster.Join(paths(), name, line, rec);
  if (err != 0) {
    WriteDebugLog("USERON.BBS line " + IntToStr(line) + " not kept: " +
                  (err == 5 ? std::string("held by another door, or no locks") : "error " + IntToStr(err)));
    return false;
  }
  WriteDebugLog("USERON.BBS line " + IntToStr(line) + " kept by this door");
  rosterKept_ = true;
  return true;
}

int16_t Runtime::FindUserLine() {
  if (!MultiNodeActive()) return 1;
  if (OwnRoster() && roster.joined()) return static_cast<int16_t>(roster.line());  // the record we wrote
  UseronFile f(*this, false);
  if (f.Open() != 0) return 0;
  const std::string me = UpperStr(session.UserName);
  int16_t found = -1;
  UseronRecord r;
  // The last match wins: a caller listed on several lines is on the highest.
  while (f.Next(r)) {
    if (UpperStr(r.Name) == me) found = static_cast<int16_t>(f.line());
  }
  return found;
}

std::string Runtime::LineUserName(int16_t line) {
  LineAcceptsMessages = false;
  if (!MultiNodeActive()) return {};
  UseronFile f(*this, false);
  if (f.Open() != 0) return {};
  UseronRecord r;
  while (f.Next(r)) {
    if (f.line() == line) {
      LineAcceptsMessages = r.DoNotDisturb == 0;
      return r.Name;
    }
  }
  return {};
}

void Runtime::WhoIsOnline() {
  if (!MultiNodeActive()) return;
  std::string doorActivity;  // status text 6, empty at the start of each listing

  ClearScreen();
  SetColor(0, 15, 0);
  std::string title = Cut("Callers On-Line to " + session.BbsName, 80);
  SendLine(0, 15, 0, CenterFill(title, 79));
  SendLine(0, 12, 0, CenterFill(StringOfChar(static_cast<int>(title.size()), kRule), 79));
  NewLine();
  SendLine(0, 10, 0, "Name             Msg  Line  BaudRate  Status          Location");
  SendLine(0, 2, 0, StringOfChar(79, kRule));

  UseronFile useron(*this, true);
  if (useron.Open() != 0) return;
  const std::string sys = SystemDir();
  const std::string msgDir = MessageDir(*this);
  RecordReader kestrix(paths(), kKestrixSize);
  const std::string kestrixName = sys + "Kestrix.Use";
  if (FileExists(kestrixName)) dos::Check(kestrix.Open(kestrixName));
  std::vector<uint8_t> krec(kKestrixSize);
  // One search of the message directory serves every row's waiting mark, as
  // FileExists of each line's file would answer it (a name without
  // wildcards matches an entry of that name in any case).
  std::set<std::string> messages;
  for (const dos::DirEntry& e : dos::FindFiles(paths(), Cut(msgDir + "node*.ra", kPathMax), dos::kAnyFile))
    messages.insert(UpperStr(e.name));
  auto Waiting = [&](int line) {
    return messages.count("NODE" + LineNumberText(line, useron.newLayout()) + ".RA") != 0;
  };

  UseronRecord r;
  while (useron.Next(r)) {
    std::string activity;
    if (kestrix.IsOpen()) {
      dos::Check(kestrix.Read(krec.data()));
      activity = common::GetText(krec.data(), kDoorActivityAt, 255);
    }
    if (r.Name.empty()) continue;
    uint8_t status = r.Status;
    if (!activity.empty()) {
      if (status == kStatusDoor) status = kStatusDoorActivity;
      doorActivity = Cut(activity, kDoorActivityMax);
    }
    const int n = useron.line();
    const char* mark = Waiting(n) ? "*" : r.DoNotDisturb != 0 ? "-" : "+";
    // No text is defined past the table; such a line shows an empty status.
    std::string statusText = status < kStatusTexts.size()   ? kStatusTexts[status]
                             : status == kStatusDoorActivity ? doorActivity
                                                             : std::string();
    SendText(0, 11, 0, PadRight(r.Name, 18) + " ");
    SendText(0, 14, 0, mark);
    // Line, speed and status share their colour: one piece, the same bytes.
    SendText(0, 15, 0, PadLeft(IntToStr(n), 3) + "     " + PadRight(WordToStr(r.BaudRate), 7) + "   " +
                           PadRight(statusText, 15) + " ");
    SendLine(0, 14, 0, PadRight(r.City, 18));
  }

  SendLine(0, 2, 0, StringOfChar(79, kRule));
  SendText(0, 11, 0, "          (");
  SendText(0, 14, 0, "*");
  SendText(0, 11, 0, ") Msg Waiting (");
  SendText(0, 14, 0, "-");
  SendText(0, 11, 0, ") Do Not Disturb (");
  SendText(0, 14, 0, "+");
  SendLine(0, 11, 0, ") Able To Receive Msgs");
  SendLine(0, 2, 0, StringOfChar(79, kRule));
  NewLine();
}

}  // namespace door
