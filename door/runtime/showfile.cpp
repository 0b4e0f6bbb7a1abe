// ShowFile: a text file sent to the caller and the local screen line by
// line, acting on the control codes embedded in it (waits, clear screen,
// paging switches, fields of the Session record, colours, phrases), paged
// with a "More?" or "PAUSED" prompt, and stopped by a hot key. Its text goes
// out through session output (SessionIo::EmitFile), which batches the lines,
// draws the sysop's copy and looks for the hot keys.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "door/runtime/showfile.h"
#include "door/runtime/showfile_lines.h"
#include "door/runtime/text.h"
#include "platform/charset/cp437.h"
#include "platform/dos/end.h"
#include "platform/dos/file.h"
#include "platform/dos/find.h"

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
std::string SessionField(const Session& s, dos::Clock& clock, char letter) {
  switch (letter) {
    case 'I': return TimeStr(clock.Now());
    case 'J': return DateStr(clock.Now());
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

// One display of one file.
class Display {
 public:
  Display(const FileDisplay::Parts& parts, uint8_t textColor, uint8_t pauseMode, uint8_t promptColor,
          const std::function<void()>& enterTaken)
      : p_(parts), textColor_(textColor), pauseMode_(pauseMode), promptColor_(promptColor), enterTaken_(enterTaken) {}

  // Shows the open file; false when a hot key or a "More?" N ended it early.
  bool Run(dos::TextFile& f);

 private:
  bool ShowLine(const std::string& line);
  // What the control code at line[p] shows; moves p over the code's arguments.
  std::string ActOnCode(const std::string& line, size_t& p);
  std::string Colour(const std::string& line, size_t& p);
  std::string PhraseAt(const std::string& line, size_t& p);
  // Sends the characters of out through the session's output; false when
  // a hot key stopped the display.
  bool Emit(std::string_view out) { return p_.io.EmitFile(out); }
  // The paging check at a line's end; false when the caller answered N.
  bool Page();

  const FileDisplay::Parts& p_;
  uint8_t textColor_, pauseMode_, promptColor_;
  const std::function<void()>& enterTaken_;
  int lineCount_ = 0;
  bool noPaging_ = false;
};

bool Display::Run(dos::TextFile& f) {
  SessionIo& io = p_.io;
  io.BeginFile();
  struct Ended {
    SessionIo& io;
    ~Ended() { io.EndFile(); }
  } ended{io};
  std::string line;
  // Lines that can never stop at a page prompt or a hot key, of glyphs only
  // and ended by CR LF, go to the caller as they lie in the file's buffer:
  // runs of them are found in one pass and batched whole.
  const bool runs = !io.HotKeysActive() && (promptColor_ == 0 || pauseMode_ == 0);
  std::vector<uint32_t> ends;
  while (!f.Eof()) {
    if (runs) {
      const std::string_view ahead = f.Buffered(kPlainLineMost + 2);
      size_t longest = 0;
      const size_t n = PlainLines(ByteScan::kBest, ahead, ends, longest);
      if (n > 0) {
        io.EmitFileLines(ahead.substr(0, n), ends, longest < screen::kCols);
        f.Skip(n);
        continue;
      }
    }
    dos::Check(f.ReadLine(line, 255));
    ++lineCount_;
    if (line.empty()) {
      // An empty line: its line end only, no codes, no hot keys, no paging.
      (void)io.EmitFile("\r\n", false);
      io.EndFileLine(true, 0);
      continue;
    }
    if (!ShowLine(line)) return false;
  }
  io.FlushFile();
  p_.terminal.Frame();
  return true;
}

bool Display::ShowLine(const std::string& line) {
  const size_t last = line.size() - 1;
  size_t p = 0;
  bool plain = true;  // glyphs only, shorter than a row: see SessionIo::ToSysopLines
  while (p <= last) {
    // A run of plain characters goes out in one piece.
    size_t end = p;
    uint8_t met = 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(line.data());
    for (;; ++end) {
      end = charset::FirstControlByte(bytes, end, last + 1);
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
    p_.io.FlushFile();  // a code may wait, clear the screen or change the colour
    std::string out = ActOnCode(line, p);
    ++p;
    if (p > last) out += "\r\n";
    if (!out.empty() && !Emit(out)) return false;
  }
  p_.io.EndFileLine(plain, line.size());
  return Page();
}

std::string Display::ActOnCode(const std::string& line, size_t& p) {
  const size_t last = line.size() - 1;
  switch (static_cast<uint8_t>(line[p])) {
    case kWaitEnter:
      while (p_.keys.GetKey() != 13) {
      }
      if (enterTaken_) enterTaken_();
      return {};
    case kPagingOn: noPaging_ = false; return {};
    case kPagingOff: noPaging_ = true; return {};
    case kClear: p_.io.ClearScreen(); return {};
    case kWaitTwo: p_.waits.Delay(2000, p_.session.ComPort); return {};
    case kUserField:
      if (p == last) return {};  // cut off by the line end: nothing shown
      return UserField(p_.session, line[++p]);
    case kSessionField:
      if (p == last) return {};
      ++p;
      if (line[p] == '[') return Colour(line, p);
      if (line[p] == ']') return PhraseAt(line, p);
      return SessionField(p_.session, p_.clock, line[p]);
    case kEsc:
      // ESC[2J clears the screen; "[2j" counts too (compared in upper case).
      if (last - p >= 3 && UpperStr(line.substr(p + 1, 3)) == "[2J") {
        p_.io.ClearScreen();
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
  p_.io.SetCurrentColor(c);
  p_.io.SetColor(c);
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

bool Display::Page() {
  // With no prompt to make (pause mode 0) the batch goes on across the page.
  if (promptColor_ == 0 || pauseMode_ == 0 || lineCount_ < p_.session.ScreenLength || noPaging_) return true;
  p_.io.FlushFile();
  lineCount_ = 0;
  if (pauseMode_ == 1) {
    p_.io.ScrollSessionArea();
    p_.io.SetColor(Color::Fore(promptColor_));
    p_.lines.PauseKey("---PAUSED---", promptColor_);
    if (textColor_ != 0) p_.io.SetColor(Color::Fore(textColor_));
  } else if (pauseMode_ == 2) {
    p_.io.SetColor(Color::Fore(promptColor_));
    p_.io.SendText(Color::Fore(promptColor_), "More? (Y,n) ");
    char answer = 0;
    while (answer != 'Y' && answer != 'N') {
      answer = UpperChar(static_cast<char>(p_.keys.GetKey()));
      if (answer == 13) answer = 'Y';
    }
    for (int i = 0; i < 12; ++i) p_.io.RubOut(' ');
    if (textColor_ != 0) p_.io.SetColor(Color::Fore(textColor_));
    if (answer == 'N') return false;
  }
  return true;
}

}  // namespace

void FileDisplay::ShowFile(uint8_t textColor, uint8_t pauseMode, uint8_t promptColor, std::string_view fileName,
                           std::string_view dir) {
  ShowFile(textColor, pauseMode, promptColor, fileName, dir, {});
}

void FileDisplay::ShowFile(uint8_t textColor, uint8_t pauseMode, uint8_t promptColor, std::string_view fileName,
                           std::string_view dir, const std::function<void()>& enterTaken) {
  if (textColor > 15) textColor = 0;
  if (pauseMode > 2) pauseMode = 0;
  if (promptColor > 15) promptColor = 0;
  StatusDisplay& status = p_.status;
  if (status.On()) status.Redraw();

  std::string name(fileName);
  if (!dir.empty()) name = std::string(dir) + (dir.back() == '\\' ? "" : "\\") + name;
  name = UpperStr(name);
  // Only the file's own name decides whether it has an extension: a
  // directory such as ".\TXTFILES\" or "/srv/bbs.d/txt" must not.
  size_t base = name.find_last_of("\\/:");
  if (name.find('.', base == std::string::npos ? 0 : base + 1) == std::string::npos) {
    // An ANSI file is shown in its own colours and unpaged.
    if (p_.session.AnsiGraphics && dos::FileExists(p_.paths, name + ".ANS")) {
      name += ".ANS";
      textColor = pauseMode = promptColor = 0;
    } else {
      name += ".ASC";
    }
  }

  dos::TextFile f(p_.paths);
  // DOS read shown files 4 KiB at a time to spare its memory; here a file
  // is read 64 KiB at a time, and a large one 256 KiB at a time, as few
  // calls as cat makes, each read a batch for the caller and one draw of
  // the sysop's copy. Lines come out the same.
  f.SetBufferSize(65536, 262144);
  if (f.Reset(name) != 0) {
    p_.io.SendText(Color::kBlue, "ShowFile Error: missing file: ");
    p_.io.SendLine(Color::kMagenta, name);
    return;
  }
  if (textColor != 0) p_.io.SetColor(Color::Fore(textColor));
  Display display(p_, textColor, pauseMode, promptColor, enterTaken);
  if (!display.Run(f)) return;  // stopped early: closed by f, no redraw
  dos::Check(f.Close());
  if (status.On()) status.Redraw();
}

}  // namespace door
