// ShowFile: a text file sent to the caller and the local screen line by
// line, acting on the control codes embedded in it (waits, clear screen,
// paging switches, fields of the Session record, colours, phrases), paged
// with a "More?" or "PAUSED" prompt, and stopped by a hot key.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "door/runtime/runtime.h"
#include "door/runtime/text.h"
#include "platform/dos/end.h"
#include "platform/dos/file.h"
#include "platform/screen/ecma48.h"

namespace door {

namespace {

// Control codes of a shown file.
enum Code : uint8_t {
  kWaitEnter = 1,     // ^A
  kIgnoredB = 2,      // ^B
  kIgnoredC = 3,      // ^C
  kPagingOn = 4,      // ^D
  kPagingOff = 5,     // ^E
  kUserField = 6,     // ^F + letter
  kSessionField = 11, // ^K + letter, ^K[ + two hex digits, ^K] + three characters
  kClear = 12,        // ^L
  kWaitTwo = 23,      // ^W
  kEsc = 27,          // ESC[2J clears; any other ESC passes through
};

constexpr bool IsCode(uint8_t c) {
  switch (c) {
    case kWaitEnter: case kIgnoredB: case kIgnoredC: case kPagingOn: case kPagingOff:
    case kUserField: case kSessionField: case kClear: case kWaitTwo: case kEsc:
      return true;
    default:
      return false;
  }
}

// What a byte of a file line is to the display: text shown as a glyph, a
// control code of the file, or a byte the local stream acts on (BEL BS TAB
// LF CR), which keeps a line from being plain.
// Bits, so a run can gather what it met with one OR a byte.
constexpr uint8_t kGlyphByte = 0, kCodeByte = 1, kStreamControlByte = 2;
struct ByteKinds {
  uint8_t kind[256];
  constexpr ByteKinds() : kind() {
    for (int c = 0; c < 256; ++c) {
      auto b = static_cast<uint8_t>(c);
      kind[c] = IsCode(b) ? kCodeByte
                : (c == 7 || c == 8 || c == 9 || c == 10 || c == 13) ? kStreamControlByte
                                                                      : kGlyphByte;
    }
  }
};
constexpr ByteKinds kByteKinds;

// Every code and every byte the stream acts on is below 20h, so a line is
// searched for those eight bytes at a time: a word holds a byte below 20h
// exactly when subtracting 20h from each byte borrows out of one whose top
// bit was clear.
size_t FirstBelowSpace(const uint8_t* b, size_t from, size_t to) {
  constexpr uint64_t kSpaces = 0x2020202020202020ull, kTops = 0x8080808080808080ull;
  size_t i = from;
  for (; i + 8 <= to; i += 8) {
    uint64_t w;
    std::memcpy(&w, b + i, 8);
    if ((w - kSpaces) & ~w & kTops) break;
  }
  while (i < to && b[i] >= 0x20) ++i;
  return i;
}

struct Phrase { const char* number; const char* text; };
constexpr Phrase kPhrases[] = {
    {"497", "***MESSAGE*** from"},
    {"496", "on node"},
    {"258", "Press (RETURN) to continue:"},
};

const char* YesNo(bool on) { return on ? "YES" : "NO"; }

// ^F letter: a field of the caller.
std::string UserField(const Session& s, char letter) {
  switch (letter) {
    case 'A': return ProperName(s.UserName);
    case 'B': return ProperName(s.UserCity);
    case 'C': return "Hidden";
    case 'W': return ProperName(s.UserFirstName);
    case 'X': return YesNo(s.AnsiGraphics);
    default: return "N/A";
  }
}

// ^K letter: a field of the session ([ and ] are handled by the caller).
std::string SessionField(Runtime& rt, char letter) {
  const Session& s = rt.session;
  switch (letter) {
    case 'I': return rt.TimeStr();
    case 'J': return rt.DateStr();
    case 'L': case 'N': case 'P': return "0";
    case 'O': return IntToStr(s.TimeLeft);
    case 'R': {
      size_t space = s.BaudText.find(' ');
      return space == std::string::npos ? std::string() : s.BaudText.substr(0, space);
    }
    case 'W': return s.UserFirstName;
    case 'X': return YesNo(s.AnsiGraphics);
    default: return "N/A";
  }
}

// A hexadecimal digit of ^K[; lower-case a-f are taken too. -1 for anything else.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Bytes the local stream shows as one glyph each, moving the cursor one
// column: everything but BEL, BS, TAB, LF, CR and ESC (DOS acts on those).
// Bytes the local stream shows as glyphs (it acts on BEL BS TAB LF CR ESC).
struct GlyphTable {
  bool glyph[256];
  constexpr GlyphTable() : glyph() {
    for (int c = 0; c < 256; ++c) glyph[c] = c != 7 && c != 8 && c != 9 && c != 10 && c != 13 && c != kEsc;
  }
};
constexpr GlyphTable kGlyphs;
bool IsGlyph(uint8_t c) { return kGlyphs.glyph[c]; }

constexpr size_t kFirstBatch = 4096, kMaxBatch = 65536;
constexpr int64_t kSlowSendMs = 20;  // a send that took longer waited for the link
constexpr int kSessionRows = 23;     // rows 1-23 scroll under the status line



// One display of one file.
class Display {
 public:
  Display(Runtime& rt, uint8_t textColor, uint8_t pauseMode, uint8_t promptColor,
          const std::function<void()>& enterTaken)
      : rt_(rt), textColor_(textColor), pauseMode_(pauseMode), promptColor_(promptColor), enterTaken_(enterTaken) {}

  // Shows the open file; false when a hot key or a "More?" N ended it early.
  bool Run(dos::TextFile& f);

 private:
  bool ShowLine(const std::string& line);
  // What the control code at line[p] shows; moves p over the code's arguments.
  std::string Act(const std::string& line, size_t& p);
  std::string Colour(const std::string& line, size_t& p);
  std::string PhraseAt(const std::string& line, size_t& p);
  // Sends the characters of out; false when a hot key stopped the display.
  // Without hot keys the characters of a line gather until Flush.
  bool Emit(std::string_view out);
  void EndLine();
  void Mark(bool plain, size_t length);
  void Flush();
  void Remote(std::string_view bytes);
  void Local(std::string_view bytes);
  void Draw(std::string_view bytes);
  void LocalBatch();
  void Track(uint8_t c);
  // The paging check at a line's end; false when the caller answered N.
  bool Page();

  Runtime& rt_;
  uint8_t textColor_, pauseMode_, promptColor_;
  const std::function<void()>& enterTaken_;
  int lineCount_ = 0;
  bool noPaging_ = false;
  std::string pending_;  // characters emitted and not yet sent
  // Where each line of pending_ ends, and its length when it is plain.
  static constexpr uint8_t kNotPlain = 0xFF;
  struct LineMark {
    size_t end;
    uint8_t plainLength;
  };
  std::vector<LineMark> marks_;
  std::vector<uint32_t> runs_;  // per mark: plain lines in a row from it
  // Lines of text gather into one send to the caller and one pass of the
  // mirror, up to this many bytes; 0 sends each line (a slow link).
  size_t batchLimit_ = kFirstBatch;
  // Where the local stream is in an ESC [ sequence, so that only plain
  // glyph runs are written in one piece.
  enum class Seq { Text, Esc, Csi } seq_ = Seq::Text;
};

bool Display::Run(dos::TextFile& f) {
  std::string line;
  while (!f.Eof()) {
    dos::Check(f.ReadLine(line, 255));
    ++lineCount_;
    if (line.empty()) {
      // An empty line: its line end only, no codes, no hot keys, no paging.
      if (rt_.sessionIo().HotKeysActive()) {
        Remote("\r\n");
        Local("\r\n");
        rt_.platform().Frame();
      } else {
        pending_ += "\r\n";
        Mark(true, 0);
        EndLine();
      }
      continue;
    }
    if (!ShowLine(line)) return false;
  }
  Flush();
  rt_.platform().Frame();
  return true;
}

bool Display::ShowLine(const std::string& line) {
  const size_t last = line.size() - 1;
  size_t p = 0;
  bool plain = true;  // glyphs only, shorter than a row: see LocalBatch
  while (p <= last) {
    // A run of plain characters goes out in one piece.
    size_t end = p;
    uint8_t met = 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(line.data());
    for (;; ++end) {
      end = FirstBelowSpace(bytes, end, last + 1);
      if (end > last) break;
      uint8_t k = kByteKinds.kind[bytes[end]];
      if (k == kCodeByte) break;
      met |= k;
    }
    if (met != kGlyphByte) plain = false;
    if (end > p) {
      if (!Emit(std::string_view(line).substr(p, end - p))) return false;
      p = end;
      if (p > last && !Emit("\r\n")) return false;
      continue;
    }
    plain = false;
    Flush();  // a code may wait, clear the screen or change the colour
    std::string out = Act(line, p);
    ++p;
    if (p > last) out += "\r\n";
    if (!out.empty() && !Emit(out)) return false;
  }
  Mark(plain && line.size() < static_cast<size_t>(screen::kCols), line.size());
  EndLine();
  return Page();
}

// Notes where a line ended in the batch, and whether it was plain.
void Display::Mark(bool plain, size_t length) {
  if (rt_.sessionIo().HotKeysActive()) return;  // sent as it came, no batch
  marks_.push_back({pending_.size(), plain ? static_cast<uint8_t>(length) : kNotPlain});
}

// A line has gone into the batch: the batch goes out when it is full, and at
// once while the link is slow, so the sysop's mirror keeps pace with the caller.
void Display::EndLine() {
  if (pending_.size() < batchLimit_) return;
  Flush();
  rt_.platform().Frame();
}

std::string Display::Act(const std::string& line, size_t& p) {
  const size_t last = line.size() - 1;
  switch (static_cast<uint8_t>(line[p])) {
    case kWaitEnter:
      while (rt_.GetKey() != 13) {
      }
      if (enterTaken_) enterTaken_();
      return {};
    case kPagingOn: noPaging_ = false; return {};
    case kPagingOff: noPaging_ = true; return {};
    case kClear: rt_.ClearScreen(); return {};
    case kWaitTwo: rt_.Delay(2000); return {};
    case kUserField:
      if (p == last) return {};  // cut off by the line end: nothing shown
      return UserField(rt_.session, line[++p]);
    case kSessionField:
      if (p == last) return {};
      ++p;
      if (line[p] == '[') return Colour(line, p);
      if (line[p] == ']') return PhraseAt(line, p);
      return SessionField(rt_, line[p]);
    case kEsc:
      // ESC[2J clears the screen; "[2j" counts too (compared in upper case).
      if (last - p >= 3 && UpperStr(line.substr(p + 1, 3)) == "[2J") {
        rt_.ClearScreen();
        p += 3;
        return {};
      }
      return std::string(1, static_cast<char>(kEsc));
    default:  // ^B, ^C
      return {};
  }
}

// ^K[ at p: two hex digits, background (8-F: blinking) then foreground.
// Cut off by the line end, or with a digit that is not hexadecimal, it
// changes nothing and shows nothing.
std::string Display::Colour(const std::string& line, size_t& p) {
  const size_t last = line.size() - 1;
  if (last - p < 2) {
    p = last;
    return {};
  }
  int back = HexDigit(line[p + 1]), fore = HexDigit(line[p + 2]);
  p += 2;
  if (back < 0 || fore < 0) return {};
  Color c{static_cast<uint8_t>(back & 7), static_cast<uint8_t>(fore), static_cast<uint8_t>(back >= 8 ? 1 : 0)};
  rt_.sessionIo().SetCurrentColor(c);
  rt_.sessionIo().SetColor(c.Background, c.Foreground, c.Blink);
  return {};
}

// ^K] at p: three characters naming a phrase, or shown as they stand.
std::string Display::PhraseAt(const std::string& line, size_t& p) {
  const size_t last = line.size() - 1;
  if (last - p < 3) {
    p = last;
    return {};
  }
  std::string number = line.substr(p + 1, 3);
  p += 3;
  for (const Phrase& ph : kPhrases)
    if (number == ph.number) return ph.text;
  return number;
}

bool Display::Emit(std::string_view out) {
  if (rt_.sessionIo().HotKeysActive()) {
    // In the session's hot-key pieces, with a look for a key after each.
    for (size_t at = 0; at < out.size();) {
      const std::string_view piece = SessionIo::HotKeyPiece(out, at);
      at += piece.size();
      Remote(piece);
      Local(piece);
      if (rt_.sessionIo().HotKeyCheck()) return false;
    }
    return true;
  }
  pending_ += out;
  return true;
}

void Display::Flush() {
  if (pending_.empty()) return;
  // One clock look per batch: a send that had to wait for the link means a
  // slow caller, and the mirror should then follow line by line.
  dos::Clock& clock = rt_.platform().clock();
  int64_t t0 = clock.MonotonicMs();
  Remote(pending_);
  bool slow = clock.MonotonicMs() - t0 > kSlowSendMs;
  batchLimit_ = slow ? 0 : std::min(kMaxBatch, std::max(kFirstBatch, batchLimit_ * 2));
  LocalBatch();
  pending_.clear();
  marks_.clear();
}

// The characters to the caller, as SendChar sends them.
void Display::Remote(std::string_view bytes) { rt_.sessionIo().SendBlock(bytes); }

void Display::Track(uint8_t c) {
  switch (seq_) {
    case Seq::Text: if (c == kEsc) seq_ = Seq::Esc; break;
    case Seq::Esc: seq_ = c == '[' ? Seq::Csi : c == kEsc ? Seq::Esc : Seq::Text; break;
    case Seq::Csi:
      if (!screen::ecma48::IsParamByte(c) && !screen::ecma48::IsIntermediate(c))
        seq_ = c == kEsc ? Seq::Esc : Seq::Text;
      break;
  }
}

// The characters to the local stream (bells included) while snooping. With
// the status line on, a character that takes the cursor below row 23 moves
// the session area up first thing after it, as each character is checked;
// runs of glyphs that stay within the row go in one write.
void Display::Local(std::string_view bytes) {
  if (!rt_.sessionIo().SnoopOn() && !rt_.session.LocalMode) return;
  Draw(bytes);
}

// The characters to the local stream, each acted on in turn.
void Display::Draw(std::string_view bytes) {
  screen::LocalStream& stream = rt_.platform().stream();
  const screen::TextScreen& screen = rt_.platform().textScreen();
  size_t i = 0;
  while (i < bytes.size()) {
    size_t n = 1;
    if (seq_ == Seq::Text && IsGlyph(static_cast<uint8_t>(bytes[i]))) {
      const size_t room = static_cast<size_t>(screen::kCols - screen.CursorCol() + 1);
      while (i + n < bytes.size() && n < room && IsGlyph(static_cast<uint8_t>(bytes[i + n]))) ++n;
      stream.WriteGlyphs(bytes.substr(i, n));
    } else {
      Track(static_cast<uint8_t>(bytes[i]));
      stream.Write(bytes.substr(i, n));
    }
    i += n;
    if (rt_.statusDisplay().On() && screen.CursorRow() > 23) rt_.statusDisplay().Keep();
  }
}

// The batch to the local stream, line by line.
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
void Display::LocalBatch() {
  if (!rt_.sessionIo().SnoopOn() && !rt_.session.LocalMode) return;
  std::string_view bytes = pending_;
  runs_.assign(marks_.size() + 1, 0);
  for (size_t m = marks_.size(); m-- > 0;)
    runs_[m] = marks_[m].plainLength == kNotPlain ? 0 : runs_[m + 1] + 1;
  const screen::TextScreen& screen = rt_.platform().textScreen();
  screen::ScreenWriter& w = rt_.platform().writer();
  size_t pos = 0, m = 0;
  while (m < marks_.size()) {
    if (runs_[m] >= kSessionRows + 1 && rt_.statusDisplay().On() && seq_ == Seq::Text &&
        screen.CursorRow() == kSessionRows && screen.CursorCol() == 1) {
      Draw(bytes.substr(pos, marks_[m].end - pos));
      size_t hidden = runs_[m] - kSessionRows;  // the first and the last 22 are drawn
      uint8_t longest = 0;
      for (size_t h = m + 1; h <= m + hidden; ++h) longest = std::max(longest, marks_[h].plainLength);
      if (longest > 0) w.ClearRect(1, kSessionRows, longest, kSessionRows, w.Attr());
      m += hidden;
      pos = marks_[m].end;
      ++m;
      continue;
    }
    Draw(bytes.substr(pos, marks_[m].end - pos));
    pos = marks_[m].end;
    ++m;
  }
  Draw(bytes.substr(pos));
}

bool Display::Page() {
  if (promptColor_ == 0 || lineCount_ < rt_.session.ScreenLength || noPaging_) return true;
  Flush();
  lineCount_ = 0;
  if (pauseMode_ == 1) {
    if (rt_.statusDisplay().On()) rt_.statusDisplay().Keep();
    rt_.sessionIo().SetColor(0, promptColor_, 0);
    rt_.PauseKey("---PAUSED---", promptColor_);
    if (textColor_ != 0) rt_.sessionIo().SetColor(0, textColor_, 0);
  } else if (pauseMode_ == 2) {
    rt_.sessionIo().SetColor(0, promptColor_, 0);
    rt_.SendText(0, promptColor_, 0, "More? (Y,n) ");
    char answer = 0;
    while (answer != 'Y' && answer != 'N') {
      answer = UpperChar(static_cast<char>(rt_.GetKey()));
      if (answer == 13) answer = 'Y';
    }
    for (int i = 0; i < 12; ++i) rt_.RubOut(' ');
    if (textColor_ != 0) rt_.sessionIo().SetColor(0, textColor_, 0);
    if (answer == 'N') return false;
  }
  return true;
}

}  // namespace

void Runtime::ShowFile(uint8_t textColor, uint8_t pauseMode, uint8_t promptColor, std::string_view fileName,
                       std::string_view dir) {
  ShowFile(textColor, pauseMode, promptColor, fileName, dir, {});
}

void Runtime::ShowFile(uint8_t textColor, uint8_t pauseMode, uint8_t promptColor, std::string_view fileName,
                       std::string_view dir, const std::function<void()>& enterTaken) {
  if (textColor > 15) textColor = 0;
  if (pauseMode > 2) pauseMode = 0;
  if (promptColor > 15) promptColor = 0;
  StatusDisplay& status = statusDisplay();
  if (status.On()) status.Redraw();

  std::string name(fileName);
  if (!dir.empty()) name = std::string(dir) + (dir.back() == '\\' ? "" : "\\") + name;
  name = UpperStr(name);
  // Only the file's own name decides whether it has an extension: a
  // directory such as ".\TXTFILES\" or "/srv/bbs.d/txt" must not.
  size_t base = name.find_last_of("\\/:");
  if (name.find('.', base == std::string::npos ? 0 : base + 1) == std::string::npos) {
    // An ANSI file is shown in its own colours and unpaged.
    if (session.AnsiGraphics && FileExists(name + ".ANS")) {
      name += ".ANS";
      textColor = pauseMode = promptColor = 0;
    } else {
      name += ".ASC";
    }
  }

  dos::TextFile f(paths());
  // DOS read shown files 4 KiB at a time to spare its memory; here a large
  // file is read in as few calls as cat makes. Lines come out the same.
  f.SetBufferSize(65536);
  if (f.Reset(name) != 0) {
    SendText(0, 1, 0, "ShowFile Error: missing file: ");
    SendLine(0, 5, 0, name);
    return;
  }
  if (textColor != 0) io_.SetColor(0, textColor, 0);
  Display display(*this, textColor, pauseMode, promptColor, enterTaken);
  if (!display.Run(f)) return;  // stopped early: closed by f, no redraw
  dos::Check(f.Close());
  if (status.On()) status.Redraw();
}

}  // namespace door
