// Session I/O: everything the door shows goes through here, to the caller
// over the serial driver and to the sysop's local screen.
#include "door/runtime/session_io.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "door/runtime/ending.h"
#include "door/runtime/text.h"
#include "platform/charset/cp437.h"
#include "platform/host.h"
#include "platform/screen/pc_colour.h"

namespace door {

namespace {
constexpr uint8_t kBell = 7, kBackspace = 8, kFormFeed = 12, kEsc = 27;
constexpr size_t kFirstBatch = 4096, kMaxBatch = 262144;  // batches of a shown file and of rows
constexpr size_t kRowRoom = 32768;  // the rows' buffer at its first use (a 250-line listing is 25 KB)
constexpr int64_t kSlowSendMs = 20;  // a send that took longer waited for the link
constexpr int64_t kPaceMs = 100;     // on a slow link, a batch is what it takes in about this long
constexpr int kSessionRows = 23;     // rows 1-23 scroll under the status line
constexpr size_t kNotPlainRow = ~size_t{0};  // a row with a byte the local stream acts on

// Bytes the local stream shows as glyphs (it acts on BEL BS TAB LF CR ESC).
struct GlyphTable {
  bool glyph[256];
  constexpr GlyphTable() : glyph() {
    for (int c = 0; c < 256; ++c) glyph[c] = c != kBell && c != kBackspace && c != 9 && c != 10 && c != 13 && c != kEsc;
  }
};
constexpr GlyphTable kGlyphs;
bool IsGlyph(uint8_t c) { return kGlyphs.glyph[c]; }
}  // namespace

KeySet MakeKeySet(std::string_view keys) {
  KeySet s;
  for (unsigned char c : keys) s.set(c);
  return s;
}

void SessionIo::LocalWrite(std::string_view bytes) {
  term_.stream().Write(bytes);
  term_.Frame();
}

bool SessionIo::InitFossil() {
  const Session& s = s_;
  if (s.LocalMode) {
    fossilPresent_ = true;
    return true;
  }
  fossil::Driver& d = link_;
  // Probe with function 1Ch; a driver that does not know it is used through 04h.
  initFunction_ = d.Init(fossil::kFnInitExt, fossil::kProbePort) == fossil::kInitAnswer ? fossil::kFnInitExt
                                                                                        : fossil::kFnInit;
  if (initFunction_ == fossil::kFnInit) (void)d.Init(fossil::kFnInit, fossil::kProbePort);
  fossilPresent_ = d.Init(initFunction_, s.ComPort) == fossil::kInitAnswer;
  if (fossilPresent_ && !s.OutputBuffering) d.FlowControl(s.ComPort, fossil::kFlowCtsRts);
  return fossilPresent_;
}

int SessionIo::ToCaller(std::string_view bytes) {
  if (!hotKeysActive_) sentUnlooked_ = true;
  else if (sentUnlooked_) WaitUnlooked();
  const Session& s = s_;
  fossil::Driver& d = link_;
  int status = -1;
  if (!s.OutputBuffering) {
    // Function 03h until there is room; bounded, so a driver that never
    // reports room still ends in the transmit's own time-out.
    for (int tries = 0; tries < 100000; ++tries) {
      status = d.Status(s.ComPort);
      if (status & fossil::kStatusRoom) break;
    }
  }
  if (d.TransmitBlock(s.ComPort, bytes) & fossil::kTransmitFailed) EndDoor(DoorEnd::kCtsTimeout);
  return status;
}

bool SessionIo::Emit(std::string_view bytes, Copy copy, Look look) {
  if (bytes.empty()) return true;
  const bool localMode = s_.LocalMode;
  // A run's colours reach the sysop's screen whatever snoop says; its text is
  // sorted out by ToSysopRun.
  const bool shown = copy == Copy::kAlways || copy == Copy::kRun || copy == Copy::kRows ||
                     (copy != Copy::kNone && (localMode || snoopOn_));
  bool stopped = false;
  if (!hotKeysActive_ || look == Look::kNone) {
    // Nothing to look for between characters: the whole run goes to the
    // driver at once, as the single transmits would have sent it.
    if (!localMode) (void)ToCaller(bytes);
    if (shown) ToSysop(bytes, copy);
  } else {
    // A key is looked for after each piece (HotKeyPiece): a piece goes to
    // the driver in one transmit, long before a caller could press anything
    // in between, and a slow link still gets a look each time the driver
    // has taken one. The sysop's screen is drawn once, after the last.
    for (size_t at = 0; at < bytes.size() && !stopped;) {
      const std::string_view piece = HotKeyPiece(bytes, at);
      at += piece.size();
      const int status = localMode ? -1 : ToCaller(piece);
      if (shown) ToSysop(piece, copy);
      stopped = HotKeyCheck(look == Look::kFresh ? -1 : status);
    }
  }
  if (shown) term_.Frame();
  return !stopped;
}

void SessionIo::EmitColour(Color c) {
  if (!s_.AnsiGraphics) return;
  // No hot key is looked for inside a colour change: it goes as one block.
  // The sysop's screen takes it whatever snoop says, its attribute set at
  // once rather than its sequence read back.
  if (!s_.LocalMode)
    (void)ToCaller(screen::AnsiColourText(c.Background, c.Foreground, c.Blink));
  term_.stream().WriteColour(c.Background, c.Foreground, c.Blink);
  term_.Frame();
}

void SessionIo::SendChar(uint8_t ch) {
  if (s_.LocalMode) return;
  (void)Emit(std::string_view(reinterpret_cast<const char*>(&ch), 1), Copy::kNone);
}

void SessionIo::SendBlock(std::string_view bytes) {
  if (s_.LocalMode) return;
  (void)Emit(bytes, Copy::kNone);
}

void SessionIo::SetColor(Color c) { EmitColour(c); }

// The lines of a batch gathered in filePending_, by their marks.
// Each kind of lines tells where line i ends (End), where the plain lines
// from line m on end (PlainUntil: m itself when it is not plain), and the
// longest of the plain lines [from, to).
struct SessionIo::MarkedLines {
  std::span<const LineMark> marks;
  size_t size() const { return marks.size(); }
  size_t End(size_t i) const { return marks[i].end; }
  size_t PlainUntil(size_t m) const {
    while (m < marks.size() && marks[m].plainLength != kNotPlain) ++m;
    return m;
  }
  size_t Longest(size_t from, size_t to) const {
    uint8_t most = 0;
    for (size_t i = from; i < to; ++i) most = std::max(most, marks[i].plainLength);
    return most;
  }
};

// A line of a PlainRun is plain here when it is narrower than the screen:
// its end lies at most kCols + 1 bytes (its CR LF included) past the one
// before.
size_t SessionIo::PlainRun::PlainUntil(size_t m) const {
  if (narrow) return ends.size();
  constexpr uint32_t kWidest = screen::kCols + 1;
  for (uint32_t before = m < ends.size() ? Begin(m) : 0; m < ends.size(); before = ends[m], ++m)
    if (ends[m] - before > kWidest) break;
  return m;
}

size_t SessionIo::PlainRun::Longest(size_t from, size_t to) const {
  if (from >= to) return 0;
  uint32_t most = ends[from] - Begin(from);
  for (size_t i = from + 1; i < to; ++i) most = std::max(most, ends[i] - ends[i - 1]);
  return most - 2;
}

// The sysop's copy of what the caller is sent.
void SessionIo::ToSysop(std::string_view bytes, Copy copy) {
  if (copy == Copy::kFileLines) {
    if (!plainRun_.ends.empty()) return ToSysopLines(bytes, plainRun_, s_.LocalMode);
    return ToSysopLines(bytes, MarkedLines{fileMarks_}, s_.LocalMode);
  }
  if (copy == Copy::kRun) return ToSysopRun();
  if (copy == Copy::kRows) return ToSysopRows();
  if (copy == Copy::kFile && statusRows_) return ToSysopFile(bytes, s_.LocalMode);
  ToSysopText(bytes);
}

// A bell the caller is sent rings at the caller only; in local mode there
// is no caller and it rings here.
void SessionIo::ToSysopText(std::string_view bytes) {
  screen::LocalStream& local = term_.stream();
  if (s_.LocalMode) return local.Write(bytes);
  for (size_t at = 0; at < bytes.size();) {
    const size_t bell = std::min(bytes.find(static_cast<char>(kBell), at), bytes.size());
    if (bell > at) local.Write(bytes.substr(at, bell - at));
    at = bell + 1;
  }
}

// With the status line on, a file's character that takes the cursor below
// row 23 moves the session area up first thing after it, as each character
// is checked; runs of glyphs that stay within the row go in one write.
void SessionIo::ToSysopFile(std::string_view bytes, bool bells) {
  screen::LocalStream& stream = term_.stream();
  const screen::TextScreen& screen = term_.textScreen();
  size_t i = 0;
  while (i < bytes.size()) {
    size_t n = 1;
    const auto c = static_cast<uint8_t>(bytes[i]);
    if (stream.InText() && IsGlyph(c)) {
      const size_t room = static_cast<size_t>(screen::kCols - screen.CursorCol() + 1);
      while (i + n < bytes.size() && n < room && IsGlyph(static_cast<uint8_t>(bytes[i + n]))) ++n;
      stream.WriteGlyphs(bytes.substr(i, n));
    } else if (c != kBell || bells) {
      stream.Write(bytes.substr(i, n));
    }
    i += n;
    if (statusRows_ && screen.CursorRow() > kSessionRows) ScrollSessionArea();
  }
}

// A batch of file lines to the sysop's screen, line by line.
//
// Under the status line, a plain line (fewer than 80 glyphs, then CR LF)
// started at column 1 of row 23 is written there and scrolled up into rows
// 1-22 by its line end, leaving row 23 blank again. Of a long run of such
// lines only the last 22 can still be seen when the run ends; the ones
// before them leave nothing behind but the attribute of the row 23 cells
// they wrote (the region scroll keeps attributes). So those are not drawn
// one by one: after the first of them (which also clears whatever row 23
// held), row 23 takes their attribute over the columns the longest of them
// reached, and drawing goes on with the last 22.
//
// lines tells where each line of the batch ends in bytes (End) and its
// plain length (kNotPlain for a line that is not plain).
template <class Lines>
void SessionIo::ToSysopLines(std::string_view bytes, const Lines& lines, bool bells) {
  if (!statusRows_) {
    ToSysopText(bytes);
    return;
  }
  const screen::TextScreen& screen = term_.textScreen();
  screen::ScreenWriter& w = term_.writer();
  const size_t n = lines.size();
  size_t pos = 0, m = 0;
  size_t runEnd = 0;  // lines [m, runEnd) are plain, once m < runEnd (m itself is not when runEnd == m)
  while (m < n) {
    if (runEnd <= m) runEnd = lines.PlainUntil(m);
    const size_t run = runEnd > m ? runEnd - m : 0;  // plain lines in a row from m
    if (run >= kSessionRows + 1 && term_.stream().InText() && screen.CursorRow() == kSessionRows &&
        screen.CursorCol() == 1) {
      ToSysopFile(bytes.substr(pos, lines.End(m) - pos), bells);
      const size_t hidden = run - kSessionRows;  // the first and the last 22 are drawn
      const size_t longest = lines.Longest(m + 1, m + hidden + 1);
      if (longest > 0) w.ClearRect(1, kSessionRows, longest, kSessionRows, w.Attr());
      m += hidden;
      pos = lines.End(m);
      ++m;
      continue;
    }
    ToSysopFile(bytes.substr(pos, lines.End(m) - pos), bells);
    pos = lines.End(m);
    ++m;
  }
  ToSysopFile(bytes.substr(pos), bells);
}

SessionIo::LineMark SessionIo::MarkOf(size_t end, bool plain, size_t length) {
  return {end, plain && length < static_cast<size_t>(screen::kCols) ? static_cast<uint8_t>(length) : kNotPlain};
}

void SessionIo::BeginFile() {
  filePending_.clear();
  fileMarks_.clear();
  batchLimit_ = kFirstBatch;
}

bool SessionIo::EmitFile(std::string_view text, bool look) {
  if (hotKeysActive_) return Emit(text, Copy::kFile, look ? Look::kFresh : Look::kNone);
  filePending_ += text;
  return true;
}

// A line has gone into the batch: the batch goes out when it is full, and at
// once while the link is slow, so the sysop's mirror keeps pace with the caller.
void SessionIo::EndFileLine(bool plain, size_t length) {
  if (hotKeysActive_) return;  // sent as it came, no batch
  fileMarks_.push_back(MarkOf(filePending_.size(), plain, length));
  if (filePending_.size() < batchLimit_) return;
  FlushFile();
}

void SessionIo::EmitFileLines(std::string_view lines, std::span<const uint32_t> ends, bool narrow) {
  // Marks for lines [first, last] as they join filePending_ (from: where
  // the first begins).
  auto mark = [&](size_t first, size_t last, size_t from) {
    for (size_t i = first; i <= last; ++i) {
      const size_t begin = i == 0 ? 0 : ends[i - 1];
      fileMarks_.push_back(MarkOf(filePending_.size() + (ends[i] - from), true, ends[i] - begin - 2));
    }
  };
  // Sends lines [first, last] from where they lie.
  auto send = [&](size_t first, size_t last, size_t from) {
    plainRun_ = {ends.subspan(first, last - first + 1), from, narrow};
    SendFileBatch(lines.substr(from, ends[last] - from));
    plainRun_ = {};
  };
  size_t from = 0, first = 0;  // lines from ends[first] on (bytes from from on) are not batched yet
  while (first < ends.size()) {
    // A batch ends with the first line that takes it to its limit.
    const size_t want = batchLimit_ > filePending_.size() ? batchLimit_ - filePending_.size() : 0;
    const auto reach = std::lower_bound(ends.begin() + static_cast<ptrdiff_t>(first), ends.end(), from + want);
    if (reach == ends.end()) break;
    const size_t last = static_cast<size_t>(reach - ends.begin());
    // Nothing gathered before: a short rest joins this batch rather than be
    // copied to wait for the next lines.
    if (filePending_.empty() && ends.back() - ends[last] < batchLimit_ / 2) break;
    if (filePending_.empty()) {
      send(first, last, from);
    } else {
      mark(first, last, from);
      filePending_.append(lines, from, ends[last] - from);
      SendFileBatch(filePending_);
      filePending_.clear();
      fileMarks_.clear();
    }
    from = ends[last];
    first = last + 1;
  }
  if (first == ends.size()) return;
  // So does a rest of half a batch or more.
  if (filePending_.empty() && ends.back() - from >= batchLimit_ / 2) {
    send(first, ends.size() - 1, from);
    return;
  }
  mark(first, ends.size() - 1, from);
  filePending_.append(lines, from, ends.back() - from);
}

void SessionIo::EndFile() {
  std::string().swap(filePending_);
  std::vector<LineMark>().swap(fileMarks_);
}

void SessionIo::FlushFile() {
  if (filePending_.empty()) return;
  SendFileBatch(filePending_);
  filePending_.clear();
  fileMarks_.clear();
}

void SessionIo::SendFileBatch(std::string_view bytes) {
  // One clock look per batch: a send that had to wait for the link means a
  // slow caller, and the next batch is then what the link took in about
  // kPaceMs, so the mirror moves on in steps the sysop can follow (line by
  // line on a modem's line) while a fast network caller still costs a
  // batch, not a send, a status call and a mirror draw a line. With nobody
  // able to see the sysop's screen (no console, no watcher) there is no
  // mirror to keep moving: batches stay as large as on a fast link.
  const int64_t t0 = clock_.MonotonicMs();
  (void)Emit(bytes, Copy::kFileLines);
  batchLimit_ = NextBatch(batchLimit_, bytes.size(), clock_.MonotonicMs() - t0);
}

size_t SessionIo::NextBatch(size_t limit, size_t sent, int64_t took) const {
  if (took > kSlowSendMs && term_.SysopScreenVisible())
    return std::min<size_t>(kMaxBatch, sent * static_cast<size_t>(kPaceMs) / static_cast<size_t>(took));
  return std::min(kMaxBatch, std::max(kFirstBatch, limit * 2));
}

void SessionIo::SendText(Color c, std::string_view text) {
  if (hotKeysActive_ && outputAborted_) return;
  // One look at the clock for the whole call; the link is checked at each
  // watch. A colour change comes straight after the first watch, at the
  // same time: a second one there would find nothing new.
  OutputWatch& watch = *watch_;
  const dos::DateTime now = watch.CallTime();
  watch.WatchSession(now);
  if (!(c == currentColor_)) {
    currentColor_ = c;
    EmitColour(c);
  }
  (void)Emit(text, Copy::kSnooped, Look::kRoomCheck);
  watch.WatchSession(now);
}

void SessionIo::SendLine(Color c, std::string_view text) {
  if (hotKeysActive_ && outputAborted_) return;
  std::string line(text);
  line += "\r\n";
  SendText(c, line);
  ScrollSessionArea();
}

void SessionIo::SendRun(std::span<const ColorText> pieces, bool lineEnd) {
  if (pieces.empty()) {
    if (lineEnd) SendLine(currentColor_, "");
    return;
  }
  if (hotKeysActive_) {
    // A hot key may stop the output inside any of them: one SendText each.
    for (size_t i = 0; i + 1 < pieces.size(); ++i) SendText(pieces[i].color, pieces[i].text);
    if (lineEnd) SendLine(pieces.back().color, pieces.back().text);
    else SendText(pieces.back().color, pieces.back().text);
    return;
  }
  // One look at the clock for the whole run, as SendText; the pieces go to
  // the caller as one transmit and to the sysop's screen in one pass.
  OutputWatch& watch = *watch_;
  const dos::DateTime now = watch.CallTime();
  watch.WatchSession(now);
  run_ = {pieces, currentColor_, lineEnd};
  std::string& bytes = runBytes_;
  bytes.clear();
  for (const ColorText& p : pieces) {
    if (!(p.color == currentColor_)) {
      currentColor_ = p.color;
      if (s_.AnsiGraphics)
        bytes += screen::AnsiColourText(p.color.Background, p.color.Foreground, p.color.Blink);
    }
    bytes += p.text;
  }
  if (lineEnd) bytes += "\r\n";
  (void)Emit(bytes, Copy::kRun);
  run_ = {};
  watch.WatchSession(now);
  if (lineEnd) ScrollSessionArea();
}

// The sysop's copy of the run SendRun sends: each colour set (whatever snoop
// says) as the colour change would set it, the text while snooping.
void SessionIo::ToSysopRun() {
  const Session& s = s_;
  screen::LocalStream& local = term_.stream();
  const bool text = s.LocalMode || snoopOn_;
  Color c = run_.from;
  for (const ColorText& p : run_.pieces) {
    if (!(p.color == c)) {
      c = p.color;
      if (s.AnsiGraphics) local.WriteColour(c.Background, c.Foreground, c.Blink);
    }
    if (text && !p.text.empty()) ToSysopText(p.text);
  }
  if (run_.lineEnd && text) local.Write("\r\n");
}

void SessionIo::BeginRows() {
  rowBytes_.clear();
  rowPieces_.clear();
  // The link's pace as the last rows found it: a listing after the first
  // goes out in the batches its link took then.
  if (rowLimit_ == 0) {
    rowLimit_ = kFirstBatch;
    // Room for a busy board's listing in one batch from the start, rather
    // than the buffers growing through every size up to it over the first
    // listings (and the sizes left behind given back at the next key waits).
    // Only the pages rows reach are touched.
    rowBytes_.reserve(kRowRoom);
    rowPieces_.reserve(kRowRoom / 32);
  }
}

void SessionIo::SendRow(std::span<const ColorText> pieces, bool glyphsOnly) {
  if (hotKeysActive_) return pieces.empty() ? NewLine() : SendRun(pieces, true);
  if (rowPieces_.empty()) rowsFrom_ = currentColor_;
  // What SendRun would send, the colour kept as it goes; an empty row is
  // its line end alone. The row's size is found first, so its bytes are
  // copied to their places in one step.
  const ColorText none{currentColor_, {}};
  const std::span<const ColorText> row = pieces.empty() ? std::span<const ColorText>(&none, 1) : pieces;
  const bool ansi = s_.AnsiGraphics;
  size_t size = 2;
  Color c = currentColor_;
  for (const ColorText& p : row) {
    if (!(p.color == c)) {
      c = p.color;
      if (ansi) size += screen::kAnsiColourLength;
    }
    size += p.text.size();
  }
  size_t at = rowBytes_.size();
  rowBytes_.resize(at + size);
  char* out = rowBytes_.data();
  for (const ColorText& p : row) {
    if (!(p.color == currentColor_)) {
      currentColor_ = p.color;
      if (ansi) {
        std::memcpy(out + at, screen::AnsiColourText(p.color.Background, p.color.Foreground, p.color.Blink).data(),
                    screen::kAnsiColourLength);
        at += screen::kAnsiColourLength;
      }
    }
    rowPieces_.push_back({p.color, false, glyphsOnly, static_cast<uint32_t>(at), static_cast<uint32_t>(p.text.size())});
    if (!p.text.empty()) std::memcpy(out + at, p.text.data(), p.text.size());
    at += p.text.size();
  }
  rowPieces_.back().rowEnd = true;
  out[at] = '\r';
  out[at + 1] = '\n';
  if (rowBytes_.size() >= rowLimit_) SendRowBatch();
}

void SessionIo::EndRows() { SendRowBatch(); }

void SessionIo::SendRowBatch() {
  if (rowPieces_.empty()) return;
  // One look at the clock for the batch, as SendRun has for a row; and the
  // link's pace as a shown file's batches take it.
  OutputWatch& watch = *watch_;
  const dos::DateTime now = watch.CallTime();
  watch.WatchSession(now);
  const int64_t t0 = clock_.MonotonicMs();
  (void)Emit(rowBytes_, Copy::kRows);
  rowLimit_ = std::max<size_t>(1, NextBatch(rowLimit_, rowBytes_.size(), clock_.MonotonicMs() - t0));
  rowBytes_.clear();
  rowPieces_.clear();
  watch.WatchSession(now);
}

// The sysop's copy of the gathered rows, as ToSysopRun draws each row and
// SendRun keeps the session area after it.
//
// Under the status line, a plain row (glyphs only, fewer than 80 of them)
// started at column 1 of row 23 is written there and scrolled up by its
// line end, leaving row 23 blank in the attributes it wrote. Of a run of
// such rows only the last 22 can still be seen when the batch ends, so (as
// a shown file's hidden lines are) the ones before them are not drawn one
// by one: after the first of them, row 23 takes the attributes they would
// have left, and drawing goes on with the last 22.
void SessionIo::ToSysopRows() {
  const Session& s = s_;
  screen::LocalStream& local = term_.stream();
  screen::ScreenWriter& w = term_.writer();
  const screen::TextScreen& screen = term_.textScreen();
  const bool text = s.LocalMode || snoopOn_;
  const std::string_view bytes = rowBytes_;
  // Each row's pieces (from its first piece) and whether it is plain.
  std::vector<RowSpan>& rows = rowSpans_;
  rows.clear();
  for (size_t i = 0, first = 0, glyphs = 0; i < rowPieces_.size(); ++i) {
    const RowPiece& p = rowPieces_[i];
    const std::string_view t = bytes.substr(p.at, p.size);
    if (glyphs != kNotPlainRow)
      glyphs = p.glyphs || !charset::HasControlByte(t) ||
                       std::all_of(t.begin(), t.end(), [](char c) { return IsGlyph(static_cast<uint8_t>(c)); })
                   ? glyphs + t.size()
                   : kNotPlainRow;
    if (!p.rowEnd) continue;
    rows.push_back({first, i + 1, glyphs < static_cast<size_t>(screen::kCols)});
    first = i + 1;
    glyphs = 0;
  }
  // Plain rows in a row from each.
  std::vector<uint32_t>& plainFrom = rowRuns_;
  plainFrom.assign(rows.size() + 1, 0);
  for (size_t r = rows.size(); r-- > 0;) plainFrom[r] = rows[r].plain ? plainFrom[r + 1] + 1 : 0;

  Color c = rowsFrom_;
  auto draw = [&](const RowSpan& row) {
    for (size_t i = row.from; i < row.to; ++i) {
      const RowPiece& p = rowPieces_[i];
      if (!(p.color == c)) {
        c = p.color;
        if (s.AnsiGraphics) local.WriteColour(c.Background, c.Foreground, c.Blink);
      }
      if (!text || p.size == 0) continue;
      const std::string_view t = bytes.substr(p.at, p.size);
      if (row.plain && local.InText()) local.WriteGlyphs(t);
      else ToSysopText(t);
    }
    if (text) local.Write("\r\n");
    (void)KeepSessionArea();
  };
  for (size_t r = 0; r < rows.size(); ++r) {
    const bool run = text && statusRows_ && plainFrom[r] >= static_cast<uint32_t>(kSessionRows) + 1 &&
                     local.InText() && screen.CursorRow() == kSessionRows && screen.CursorCol() == 1;
    draw(rows[r]);  // drawn on row 23 and scrolled up: row 23 is blank
    if (!run) continue;
    // Rows r+1 .. r+hidden are scrolled away unseen by the last 22 of the run.
    const size_t hidden = plainFrom[r] - static_cast<size_t>(kSessionRows);
    // What row 23 is left with: for each column one of them wrote, the
    // attribute of the last one that wrote it (each writes from column 1).
    std::vector<uint8_t>& attrs = rowAttrs_;
    attrs.clear();
    uint8_t attr = w.Attr();
    for (size_t h = r + 1; h <= r + hidden; ++h) {
      const RowSpan& row = rows[h];
      size_t col = 0;
      for (size_t i = row.from; i < row.to; ++i) {
        const RowPiece& p = rowPieces_[i];
        if (!(p.color == c)) {
          c = p.color;
          if (s.AnsiGraphics) attr = screen::AnsiColourAttribute(c.Background, c.Foreground, c.Blink);
        }
        if (col + p.size > attrs.size()) attrs.resize(col + p.size);
        std::fill_n(attrs.begin() + static_cast<std::ptrdiff_t>(col), p.size, attr);
        col += p.size;
      }
    }
    for (size_t col = 0; col < attrs.size();) {
      size_t end = col + 1;
      while (end < attrs.size() && attrs[end] == attrs[col]) ++end;
      w.ClearRect(static_cast<int>(col) + 1, kSessionRows, static_cast<int>(end), kSessionRows, attrs[col]);
      col = end;
    }
    w.SetAttr(attr);
    r += hidden;
  }
}

void SessionIo::NewLine() {
  (void)Emit("\r\n", Copy::kSnooped);
  ScrollSessionArea();
}

void SessionIo::WaitUnlooked() {
  // Output sent while no hot key was looked for (a shown file, a listing)
  // may still be on its way in the driver's buffer and the link's: a key
  // the caller types while it arrives must meet the first look, as it would
  // at the link's pace. The wait comes before the first output sent with
  // hot keys on (whose status call then reads afresh), so it does not also
  // wait for that output's own way to the caller, which no later look
  // waits for either.
  if (sentUnlooked_ && !s_.LocalMode) link_.WaitSent(s_.ComPort);
  sentUnlooked_ = false;
}

bool SessionIo::HotKeyCheck(int status) {
  if (sentUnlooked_) {
    WaitUnlooked();
    status = -1;  // the wait may have let a key in
  }
  // The status the transmit just asked for tells whether a character waits.
  bool remote = !s_.LocalMode &&
                (status >= 0 ? (status & fossil::kStatusDataReady) != 0 : RemoteCharWaiting());
  uint8_t key = 0;
  if (!keys_->KeyArrived(remote, key)) return false;
  pendingHotKey_ = static_cast<uint8_t>(UpperChar(static_cast<char>(key)));
  if (hotKeySet_.test(pendingHotKey_)) {
    outputAborted_ = true;
    if (!keepHotKey_) pendingHotKey_ = 0;
    return true;
  }
  // Not a hot key: typed-ahead keys during hot-key output are dropped.
  outputAborted_ = false;
  pendingHotKey_ = 0;
  return false;
}

uint8_t SessionIo::TakeHotKey() {
  uint8_t k = pendingHotKey_;
  pendingHotKey_ = 0;
  outputAborted_ = false;
  return k;
}

void SessionIo::SetHotKeys(bool keep, const KeySet& keys) {
  hotKeySet_ = keys;
  hotKeysActive_ = true;
  outputAborted_ = false;
  keepHotKey_ = keep;
}

void SessionIo::ClearHotKeys() {
  hotKeysActive_ = false;
  hotKeySet_ = MakeKeySet(std::string_view("\0", 1));
  outputAborted_ = false;
  keepHotKey_ = false;
}

void SessionIo::RubOut(uint8_t ch) {
  const char rubOut[] = {static_cast<char>(kBackspace), static_cast<char>(ch), static_cast<char>(kBackspace)};
  const std::string_view bytes(rubOut, sizeof rubOut);
  if (!s_.LocalMode) watch_->WatchSession();
  (void)Emit(bytes, Copy::kAlways);
}

void SessionIo::ClearScreen() {
  const Session& s = s_;
  term_.writer().SetAttr(0x07);
  if (!statusRows_) {
    if (s.AnsiGraphics) {
      SendText(Color::kWhite, "\x1b[2J");
    } else {
      term_.writer().ClearScreen();
      term_.Frame();
      SendChar(kFormFeed);
    }
    return;
  }
  // The status rows 24-25 must survive: a form feed to the caller (even an
  // ANSI one) and only rows 1-23 cleared here.
  if (!s.LocalMode) SendChar(kFormFeed);
  if (snoopOn_) term_.writer().ClearRect(1, 1, screen::kCols, 23, term_.writer().Attr());
  term_.writer().SetCursor(1, 1);
  term_.Frame();
}

void SessionIo::LocalText(Color c, std::string_view text) {
  SetColor(c);
  LocalWrite(text);
  SetColor(currentColor_);
}

void SessionIo::LocalLine(Color c, std::string_view text) {
  SetColor(c);
  std::string line(text);
  line += "\r\n";
  LocalWrite(line);
  SetColor(currentColor_);
  ScrollSessionArea();
}

void SessionIo::HangUp() {
  const uint16_t port = s_.ComPort;
  // DTR low for 700 ms (function 06h), then high again.
  link_.Dtr(port, false);
  waits_.Delay(700, port);
  link_.Dtr(port, true);
}

bool SessionIo::CarrierDetected() {
  if (Host::HangupRequested()) return false;
  // Without a driver there is nobody to report a lost carrier.
  if (!fossilPresent_) return true;
  return (link_.Status(s_.ComPort) & fossil::kStatusCarrier) != 0;
}

void SessionIo::ScrollSessionArea() {
  if (KeepSessionArea()) term_.Frame();
}

bool SessionIo::KeepSessionArea() {
  if (!statusRows_) return false;
  const screen::TextScreen& s = term_.textScreen();
  if (s.CursorRow() <= kSessionRows) return false;
  int col = s.CursorCol();
  term_.writer().ScrollUp(1, 1, screen::kCols, kSessionRows);
  term_.writer().SetCursor(col, kSessionRows);
  return true;
}

bool SessionIo::RemoteCharWaiting() {
  return (link_.Status(s_.ComPort) & fossil::kStatusDataReady) != 0;
}

uint8_t SessionIo::ReadRemoteChar() { return link_.Receive(s_.ComPort); }

}  // namespace door
