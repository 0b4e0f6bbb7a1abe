// Who is on which line: USERON.BBS in RemoteAccess's two record layouts,
// Kestrix.Use's door-activity texts beside it, the caller's own line
// (FindUserLine), the who-is-online list (WhoIsOnline) and the caller on a
// given line (CallerOn). No lock is taken on a board's USERON.BBS for a
// listing: the board and the other nodes rewrite it while we read it, and
// each record is shown as read (the on-line messages lock bytes far past its
// records, online_messages.cpp). Where no board keeps one the doors keep their own
// (roster.h): joined here at start, read whole under its locks.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <limits>
#include <vector>

#include "common/records.h"
#include "door/runtime/online.h"
#include "door/runtime/text.h"
#include "platform/charset/cp437.h"
#include "platform/dos/end.h"
#include "platform/dos/find.h"
#include "platform/dos/host_io.h"
#include "platform/dos/shared.h"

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

// A listing row's columns: name, line number (to the right of its three),
// speed, status, city, with the blanks between them.
constexpr size_t kNameAt = 0, kNameWidth = 18;
constexpr size_t kLineAt = kNameAt + kNameWidth + 1, kLineWidth = 3;
constexpr size_t kBaudAt = kLineAt + kLineWidth + 5, kBaudWidth = 7;
constexpr size_t kStatusAt = kBaudAt + kBaudWidth + 3, kStatusWidth = 15;
constexpr size_t kCityAt = kStatusAt + kStatusWidth + 1, kCityWidth = 18;
constexpr size_t kRowWidth = kCityAt + kCityWidth;

constexpr char kRule = '\xC4';  // the PC set's horizontal line
constexpr size_t kFileExistsMax = 79;  // FileExists looks for this much of a name

// What a caller is doing, by USERON.BBS's status byte; 6 is the door
// activity Kestrix.Use names, filled in as the listing finds one.
constexpr std::array<const char*, 6> kStatusTexts = {
    "Browsing", "File-Xfer", "Messages", "Door", "Sysop Chat", "Quest'nre",
};
constexpr uint8_t kStatusDoor = 3, kStatusDoorActivity = 6;

}  // namespace

UseronFields UseronFieldsOf(const uint8_t* rec, bool newLayout) {
  const UseronLayout& l = newLayout ? kNewLayout : kOldLayout;
  UseronFields f;
  f.Name = common::TextView(rec, 0, 35);
  f.BaudRate = static_cast<uint16_t>(rec[l.baud] | rec[l.baud + 1] << 8);
  f.City = common::TextView(rec, l.city, 25);
  f.DoNotDisturb = rec[l.doNotDisturb];
  f.Status = rec[l.status];
  return f;
}

void DecodeUseron(const uint8_t* rec, bool newLayout, UseronRecord& r) {
  const UseronFields f = UseronFieldsOf(rec, newLayout);
  r.Name.assign(f.Name);
  r.BaudRate = f.BaudRate;
  r.City.assign(f.City);
  r.DoNotDisturb = f.DoNotDisturb;
  r.Status = f.Status;
}

UseronRecord DecodeUseron(const uint8_t* rec, bool newLayout) {
  UseronRecord r;
  DecodeUseron(rec, newLayout, r);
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

RecordReader::~RecordReader() = default;

int RecordReader::Open(std::string_view name, size_t recordSize) {
  if (recordSize != 0) size_ = recordSize;
  return Take(dos::OpenDosName(paths_, name, O_RDONLY));
}

int RecordReader::Open(const dos::Resolved& where) { return Take(dos::OpenResolved(paths_, where, O_RDONLY)); }

int RecordReader::Take(const dos::Opened& o) {
  if (o.error != 0) return o.error;
  fd_ = dos::OwnedFd(paths_.fs(), o.fd);  // a file opened before is closed
  bytes_ = unread_ = o.size;
  return 0;
}

int RecordReader::Next(const uint8_t*& record) {
  if (!fd_) return 103;
  if (have_ - pos_ < size_ && !eof_ && error_ == 0) {
    constexpr size_t kBlock = 64 * 1024;
    const size_t want = std::max(kBlock, size_);
    if (block_->size < want + size_) {
      // A block and the part of a record left before it; what was read stays.
      auto bigger = std::make_unique_for_overwrite<uint8_t[]>(want + size_);
      if (have_ > pos_) std::memcpy(bigger.get(), block_->bytes.get() + pos_, have_ - pos_);
      block_->bytes = std::move(bigger);
      block_->size = want + size_;
    } else {
      std::memmove(block_->bytes.get(), block_->bytes.get() + pos_, have_ - pos_);
    }
    have_ -= pos_;
    pos_ = 0;
    // No more than the file held when opened, while it has more: the read
    // that would only find its end is not made. Past that, reads go on as
    // far as the file has grown.
    const size_t ask = unread_ > 0 ? static_cast<size_t>(std::min<uint64_t>(want, unread_)) : want;
    ssize_t got = dos::ReadFull(paths_.fs(), fd_.get(), block_->bytes.get() + have_, ask);
    if (got > 0) {
      have_ += static_cast<size_t>(got);
      unread_ -= std::min<uint64_t>(unread_, static_cast<uint64_t>(got));
    }
    if (got < 0) error_ = dos::DosErrorFromErrno(static_cast<int>(got), false);
    if (got >= 0 && static_cast<size_t>(got) < ask) eof_ = true;  // ReadFull is short only at the end
  }
  const size_t left = have_ - pos_;
  if (left < size_) {
    if (error_ != 0) return error_;
    pos_ = have_;
    return 100;  // past the end
  }
  record = block_->bytes.get() + pos_;
  pos_ += size_;
  return 0;
}

UseronFile::UseronFile(const dos::Paths& paths, dos::Clock& clock, bool strict, const std::string& systemDir,
                       bool ownRoster, ReadBlock* block)
    : paths_(paths), clock_(clock), file_(paths, kUseronNewSize, block), name_(systemDir + "useron.bbs"),
      strict_(strict), own_(ownRoster) {}

int UseronFile::Open(const dos::DirListing* systemDir) {
  line_ = 0;
  if (own_) {
    newLayout_ = UseronNewLayout(dos::FileSizeOf(paths_, name_));
    const size_t size = newLayout_ ? kUseronNewSize : kUseronOldSize;
    // Our own file holds whole records only; a tail cut by a full disk is left unread.
    int err = ReadRoster(paths_, clock_, name_, snapshot_);
    if (err != 0) return err;
    reads_ = static_cast<uint32_t>(snapshot_.size() / size);
    return 0;
  }
  // Only ever read: a USERON.BBS the board keeps read-only still lists. The
  // layout is the opened file's own size, so the records read are of the
  // file measured (no search of the directory for it each time).
  int err = systemDir ? file_.Open(systemDir->Find("useron.bbs")) : file_.Open(name_);
  if (err != 0) {
    newLayout_ = UseronNewLayout(dos::FileSizeOf(paths_, name_));
    return err;
  }
  const uint64_t bytes = file_.Bytes();
  newLayout_ = UseronNewLayout(bytes);
  const size_t size = newLayout_ ? kUseronNewSize : kUseronOldSize;
  file_.SetRecordSize(size);
  reads_ = static_cast<uint32_t>(bytes / size);
  if (strict_ && bytes % size != 0) ++reads_;
  return 0;
}

bool UseronFile::Next(UseronRecord& r) {
  const int err = Read(r);
  if (err > 0) dos::Check(err);
  return err == 0;
}

int UseronFile::NextRecord(const uint8_t*& rec) {
  if (static_cast<uint32_t>(line_) >= reads_) return -1;
  if (own_) {
    const size_t size = newLayout_ ? kUseronNewSize : kUseronOldSize;
    rec = reinterpret_cast<const uint8_t*>(snapshot_.data()) + static_cast<size_t>(line_) * size;
  } else {
    if (!file_.IsOpen()) return -1;
    if (const int err = file_.Next(rec); err != 0) return err;
  }
  ++line_;
  return 0;
}

int UseronFile::Read(UseronRecord& r) {
  const uint8_t* rec = nullptr;
  const int err = NextRecord(rec);
  if (err == 0) DecodeUseron(rec, newLayout_, r);
  return err;
}

int UseronFile::Read(UseronFields& r) {
  const uint8_t* rec = nullptr;
  const int err = NextRecord(rec);
  if (err == 0) r = UseronFieldsOf(rec, newLayout_);
  return err;
}

MultiNode::MultiNode(const NodeSeams& n) : n_(n), scratch_(std::make_unique<Scratch>()) {}
MultiNode::~MultiNode() = default;

bool MultiNode::Active() const { return n_.session.MultiNode && n_.session.RemoteAccessMode; }

bool UseronNewLayout(uint64_t bytes) {
  return std::min<uint64_t>(bytes, std::numeric_limits<uint32_t>::max()) % kUseronOldSize != 0;
}

bool UseronNewLayout(const dos::Paths& paths, const std::string& systemDir) {
  return UseronNewLayout(dos::FileSizeOf(paths, systemDir + "useron.bbs"));
}

bool KeepsOwnRoster(const NodeSeams& n) {
  const dos::Environment& env = n.host.env();
  return n.session.MultiNode && env.Value("RA").empty() && env.Value("QUICK").empty();
}

bool MultiNode::OwnRoster() const { return KeepsOwnRoster(n_); }

// Why the roster's line could not be kept, as the sysop can act on it.
std::string MultiNode::RosterTrouble(const std::string& name, int err) {
  dos::Paths& paths = n_.paths();
  const std::string host = paths.Resolve(name).host;
  struct stat st{};
  if (dos::LookAtName(paths.fs(), host, &st) == 0 && !S_ISREG(st.st_mode))
    return "the file is a link, a directory or no regular file";
  if (err == 5 && paths.fs().Access(host, W_OK) != 0) return "the file cannot be written";
  if (err == 5) return "the line is held by another running door, or the file system keeps no locks";
  return "error " + IntToStr(err);
}

bool MultiNode::JoinRoster() {
  // Once a run: a door that has left (on its way out) does not come back.
  if (rosterTried_) return rosterKept_;
  rosterTried_ = true;
  const int line = n_.session.Node;
  if (line < 1 || line > kRosterMaxLine) {
    n_.board.WriteDebugLog("No USERON.BBS record for node " + n_.session.NodeText + ": lines are 1 to " +
                      IntToStr(kRosterMaxLine));
    // A node past the last line is refused multi-node work, and the door
    // says so; a node below 1 is no node a board gives.
    nodeRefused_ = line > kRosterMaxLine;
    if (!nodeRefused_)
      n_.host.Trouble("USERON.BBS: node " + n_.session.NodeText + " names no line (lines are 1 to " +
                                    IntToStr(kRosterMaxLine) + "); this node is not listed as on line");
    return false;
  }
  UseronRecord r;
  r.Name = n_.session.UserName;
  r.City = n_.session.UserCity;
  // The speed the drop file gives (its leading digits); 0 in local mode.
  uint32_t baud = 0;
  for (char c : n_.session.BaudText) {
    if (c < '0' || c > '9') break;
    baud = std::min<uint32_t>(baud * 10 + static_cast<uint32_t>(c - '0'), 65535);
  }
  r.BaudRate = n_.session.LocalMode ? 0 : static_cast<uint16_t>(baud);
  r.Status = kStatusDoor;
  uint8_t rec[kUseronNewSize];
  EncodeUseronNew(r, line, rec);
  const std::string name = n_.board.ValidateDir(".\\") + "USERON.BBS";
  int err = roster_.Join(n_.paths(), n_.host.clock(), name, line, rec);
  if (err != 0) {
    // The sysop hears of it without the debug log: who is online lists
    // nobody, not even this caller, and other nodes cannot write here.
    const std::string text = "USERON.BBS line " + IntToStr(line) + " not kept: " + RosterTrouble(name, err);
    n_.board.WriteDebugLog(text);
    n_.host.Trouble(text + "; this node is not listed as on line");
    return false;
  }
  n_.board.WriteDebugLog("USERON.BBS line " + IntToStr(line) + " kept by this door");
  rosterKept_ = true;
  return true;
}

int16_t MultiNode::FindUserLine() {
  if (!Active()) return 1;
  if (OwnRoster() && roster_.joined()) return static_cast<int16_t>(roster_.line());  // the record we wrote
  UseronFile f(n_.paths(), n_.host.clock(), false, n_.board.SystemDir(), OwnRoster());
  const int err = f.Open();
  n_.session.UseronNewLayout = f.newLayout();
  if (err != 0) return 0;
  const std::string me = UpperStr(n_.session.UserName);
  int16_t found = -1;
  UseronRecord r;
  // The last match wins: a caller listed on several lines is on the highest.
  while (f.Next(r)) {
    if (UpperStr(r.Name) == me) found = static_cast<int16_t>(f.line());
  }
  return found;
}

LineCaller MultiNode::CallerOn(int16_t line) {
  if (!Active()) return {};
  UseronFile f(n_.paths(), n_.host.clock(), false, n_.board.SystemDir(), OwnRoster());
  const int err = f.Open();
  n_.session.UseronNewLayout = f.newLayout();
  if (err != 0) return {};
  UseronRecord r;
  while (f.Next(r)) {
    if (f.line() == line) return {charset::Harmless(r.Name), r.DoNotDisturb == 0};  // shown to the caller
  }
  return {};
}

void MultiNode::WhoIsOnline() {
  if (!Active()) return;
  std::string doorActivity;  // status text 6, empty at the start of each listing

  n_.io.ClearScreen();
  n_.io.SetColor(Color::kWhite);
  // From here to the legend's rule the listing goes out as rows, gathered
  // into batches while no hot key is looked for.
  n_.io.BeginRows();
  std::string title = Cut("Callers On-Line to " + n_.session.BbsName, 80);
  const std::string centred = CenterFill(title, 79), underline = CenterFill(StringOfChar(static_cast<int>(title.size()), kRule), 79);
  const ColorText titleRow[] = {{Color::kWhite, centred}}, underlineRow[] = {{Color::kLightRed, underline}};
  n_.io.SendRow(titleRow);
  n_.io.SendRow(underlineRow);
  n_.io.SendRow({});
  const ColorText heading[] = {{Color::kLightGreen, "Name             Msg  Line  BaudRate  Status          Location"}};
  n_.io.SendRow(heading);
  const std::string rule = StringOfChar(79, kRule);
  const ColorText ruleRow[] = {{Color::kGreen, rule}};
  n_.io.SendRow(ruleRow);

  // A file's error ends the program, after the rows before it went out.
  auto check = [this](int err) {
    if (err == 0) return;
    n_.io.EndRows();
    dos::Check(err);
  };
  const std::string sys = n_.board.SystemDir();
  // One listing of the board's directory finds the files read here, each
  // as looking its name up would find it.
  dos::DirListing& board = scratch_->boardDir;
  const bool listed = !sys.empty() && sys.back() == '\\' && board.List(n_.paths(), sys);
  UseronFile useron(n_.paths(), n_.host.clock(), true, sys, OwnRoster(), &scratch_->useronBlock);
  const int err = useron.Open(listed ? &board : nullptr);
  n_.session.UseronNewLayout = useron.newLayout();
  if (err != 0) return n_.io.EndRows();
  const std::string msgDir = MessageDir(n_, sys);
  RecordReader kestrix(n_.paths(), kKestrixSize, &scratch_->kestrixBlock);
  const std::string kestrixName = sys + "Kestrix.Use";
  if (listed && kestrixName.size() <= kFileExistsMax) {
    const dos::Resolved found = board.Find("Kestrix.Use");
    if (found.exists) check(kestrix.Open(found));
  } else if (dos::FileExists(n_.paths(), kestrixName)) {
    check(kestrix.Open(kestrixName));
  }
  // One search of the message directory serves every row's waiting mark, as
  // FileExists of each line's file would answer it (a name without
  // wildcards matches an entry of that name in any case): the lines whose
  // file's name is written as the layout writes it.
  std::vector<int> waiting;
  const std::string marks = Cut(msgDir + "node*.ra", kPathMax);
  const bool inBoard = listed && msgDir == sys && marks.size() == msgDir.size() + 8;
  for (const std::string& found : inBoard ? board.AnyNames("node*.ra") : dos::FindAnyNames(n_.paths(), marks)) {
    const std::string name = UpperStr(found);
    if (name.size() < 8 || name.compare(0, 4, "NODE") != 0 || name.compare(name.size() - 3, 3, ".RA") != 0) continue;
    const std::string digits = name.substr(4, name.size() - 7);
    int line = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), line);
    if (ec == std::errc() && end == digits.data() + digits.size() && line >= 0 &&
        LineNumberText(line, useron.newLayout()) == digits)
      waiting.push_back(line);
  }
  std::sort(waiting.begin(), waiting.end());

  // Each row is built in one buffer and goes out as one run; the buffers
  // and the record keep their capacity from row to row.
  std::string& row = scratch_->row;
  UseronFields r;
  for (int got; (got = useron.Read(r)) != -1;) {
    check(got);
    std::string_view activity;
    if (kestrix.IsOpen()) {
      const uint8_t* krec = nullptr;
      check(kestrix.Next(krec));
      activity = common::TextView(krec, kDoorActivityAt, 255);
    }
    if (r.Name.empty()) continue;
    uint8_t status = r.Status;
    if (!activity.empty()) {
      if (status == kStatusDoor) status = kStatusDoorActivity;
      doorActivity.assign(activity.substr(0, kDoorActivityMax));
    }
    const int n = useron.line();
    const char* mark = std::binary_search(waiting.begin(), waiting.end(), n) ? "*"
                       : r.DoNotDisturb != 0                                 ? "-"
                                                                             : "+";
    // No text is defined past the table; such a line shows an empty status.
    const std::string_view statusText = status < kStatusTexts.size()   ? std::string_view(kStatusTexts[status])
                                        : status == kStatusDoorActivity ? std::string_view(doorActivity)
                                                                        : std::string_view();
    char digits[16];
    auto number = [&digits](unsigned v) {
      return std::string_view(digits, static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, v).ptr - digits));
    };
    // The row's columns are fixed: each field cut to its width, a text
    // filled out after it, the line number before it. Line, speed and
    // status share their colour: one piece.
    row.assign(kRowWidth, ' ');
    auto put = [&row](size_t at, std::string_view field, size_t width, bool right = false) {
      const size_t n = std::min(field.size(), width);
      if (n > 0) std::memcpy(row.data() + at + (right ? width - n : 0), field.data(), n);
    };
    put(kNameAt, r.Name, kNameWidth);
    put(kLineAt, number(static_cast<unsigned>(n)), kLineWidth, true);
    put(kBaudAt, number(r.BaudRate), kBaudWidth);
    put(kStatusAt, statusText, kStatusWidth);
    put(kCityAt, r.City, kCityWidth);
    // Names, cities and activities are other doors' and callers' bytes: no
    // control byte of theirs reaches the caller's or the sysop's screen.
    charset::MakeHarmless(row);
    const std::string_view text = row;
    const ColorText pieces[] = {{Color::kLightCyan, text.substr(0, kLineAt)},
                                {Color::kYellow, mark},
                                {Color::kWhite, text.substr(kLineAt, kCityAt - kLineAt)},
                                {Color::kYellow, text.substr(kCityAt)}};
    n_.io.SendRow(pieces, true);
  }

  n_.io.SendRow(ruleRow);
  const ColorText legend[] = {{Color::kLightCyan, "          ("}, {Color::kYellow, "*"},
                              {Color::kLightCyan, ") Msg Waiting ("}, {Color::kYellow, "-"},
                              {Color::kLightCyan, ") Do Not Disturb ("}, {Color::kYellow, "+"},
                              {Color::kLightCyan, ") Able To Receive Msgs"}};
  n_.io.SendRow(legend);
  n_.io.SendRow(ruleRow);
  n_.io.EndRows();
  n_.io.NewLine();
}

}  // namespace door
