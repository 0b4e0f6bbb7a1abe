// The sysop's two-line status display on rows 24-25: its pages and field
// letters, the redraw, and keeping session output out of it. Written with
// direct screen writes, so it never moves the cursor or scrolls.
#include "door/runtime/runtime.h"
#include "door/runtime/text.h"

namespace door {

namespace {
constexpr uint8_t kStatusAttr = 0x70;  // black on light grey
constexpr size_t kLineMax = 78;
}  // namespace

void Runtime::BuildStatusPages() {
  const Session& s = session;
  int pad = 50 - static_cast<int>(s.UserCity.size()) - static_cast<int>(s.UserName.size());
  status.StatusText1[1] = Cut(ProperName(s.UserName) + " of " + ProperName(s.UserCity) + " at ~B" +
                                  (pad > 0 ? std::string(pad, ' ') : std::string()) + "[Line " +
                                  s.LineText + "]",
                              kLineMax);
  status.StatusText2[1] =
      Cut("Security: ~S  Time : ~R     ~A              " + PadLeft(TrimRight(LeftStr(s.DoorName, 20)), 20),
          kLineMax);
  status.StatusText1[2] = Cut("BBS Name:   " + ProperName(s.BbsName), kLineMax);
  status.StatusText2[2] = Cut("Sysop Name: " + ProperName(s.SysopName), kLineMax);
}

namespace {

// Replaces every ~letter by its value; an unknown letter leaves "?" and the letter.
std::string FillFields(std::string text, Runtime& rt) {
  const Session& s = rt.session;
  for (;;) {
    size_t at = text.find('~');
    if (at == std::string::npos) break;
    char letter = at + 1 < text.size() ? text[at + 1] : '\0';
    std::string value;
    bool known = true;
    switch (letter) {
      case 'R': value = PadRight(IntToStr(s.TimeLeft) + " Min", 8); break;
      case 'S': value = PadRight(IntToStr(s.SecurityLevel), 6); break;
      case 'C': value = LeftStr(rt.TimeStr(), 5); break;
      case 'A': value = s.AnsiGraphics ? "[ANSI]" : "      "; break;
      case 'B': value = PadRight(FirstWords(ProperName(s.BaudText), 1) + " Bps", 10); break;
      default: known = false; break;
    }
    if (known) {
      text = Cut(text.substr(0, at) + value + text.substr(at + 2), kLineMax);
    } else {
      text[at] = '?';
    }
  }
  return text;
}

}  // namespace

void Runtime::RedrawStatusLine() {
  screen::ScreenWriter& w = p_.writer();
  w.FillRows(24, 25, kStatusAttr);
  status.StatusText1[3] = Cut("Program started on: " + session.StartDate + " at " + LeftStr(session.StartTime, 5) +
                                  "   Current Time : ~C   ~R Left",
                              kLineMax);
  status.StatusText2[3] = Cut(std::string("Flags:  A:[        ]  B:[        ]  C:[        ]  D:[        ]   [Snoop ") +
                                  (io.SnoopOn ? "ON" : "OFF") + "]",
                              kLineMax);
  int page = status.StatusPage >= 1 && status.StatusPage <= 10 ? status.StatusPage : 1;
  w.WriteAt(2, 24, kStatusAttr, FillFields(status.StatusText1[page], *this));
  w.WriteAt(2, 25, kStatusAttr, FillFields(status.StatusText2[page], *this));
  p_.Frame();
}

void Runtime::SelectStatusPage(int n) {
  if (!status.StatusLineOn) status.StatusLineOn = true;
  status.StatusPage = static_cast<uint8_t>(n);
  if (n == 10) {
    status.StatusLineOn = false;
    // Cleared through the console: in its current attribute, cursor kept.
    screen::ScreenWriter& w = p_.writer();
    w.ClearRect(1, 24, screen::kCols, 25, w.Attr());
    p_.Frame();
  }
  if (status.StatusLineOn) RedrawStatusLine();
}

void Runtime::KeepStatusLine() {
  const screen::TextScreen& s = p_.textScreen();
  if (s.CursorRow() < 24) return;
  int col = s.CursorCol();
  p_.writer().ScrollUp(1, 1, screen::kCols, 23);
  p_.writer().SetCursor(col, 23);
  p_.Frame();
}

}  // namespace door
