// The sysop's two-line status display on rows 24-25: its pages and field
// letters and the redraw. Written with
// direct screen writes, so it never moves the cursor or scrolls.
#include "door/runtime/status_display.h"

#include "door/runtime/text.h"

namespace door {

namespace {
constexpr uint8_t kStatusAttr = 0x70;  // black on light grey
// Lines are written from column 2, so 78 characters end at column 79.
constexpr size_t kLineMax = 78;
}  // namespace

// Session values are copied into the text here and stay as they were until the next call; the ~
// fields are filled in anew at each redraw.
void StatusDisplay::BuildPages() {
  const Session& s = s_;
  // The sizes are cast before subtracting, since an unsigned difference would wrap: a 12-letter
  // name and a 10-letter city give 28 spaces, 50 letters or more give none.
  int pad = 50 - static_cast<int>(s.UserCity.size()) - static_cast<int>(s.UserName.size());
  text1_[1] = Cut(ProperName(s.UserName) + " of " + ProperName(s.UserCity) + " at ~B" +
                      (pad > 0 ? std::string(pad, ' ') : std::string()) + "[Line " + s.LineText + "]",
                  kLineMax);
  text2_[1] =
      Cut("Security: ~S  Time : ~R     ~A              " + PadLeft(TrimRight(LeftStr(s.DoorName, 20)), 20),
          kLineMax);
  text1_[2] = Cut("BBS Name:   " + ProperName(s.BbsName), kLineMax);
  text2_[2] = Cut("Sysop Name: " + ProperName(s.SysopName), kLineMax);
}

// Other page numbers are ignored. Text set for page 3 lasts only until the next Redraw, which
// rebuilds that page.
void StatusDisplay::SetPage(int n, std::string first, std::string second) {
  if (n < 1 || n > 10) return;
  text1_[n] = std::move(first);
  text2_[n] = std::move(second);
}

// An unknown letter leaves "?" and the letter.
std::string StatusDisplay::FillFields(std::string text) const {
  const Session& s = s_;
  for (;;) {
    size_t at = text.find('~');
    if (at == std::string::npos) break;
    // A ~ at the very end has no letter; the zero falls to the default case.
    char letter = at + 1 < text.size() ? text[at + 1] : '\0';
    std::string value;
    bool known = true;
    switch (letter) {
      case 'R': value = PadRight(IntToStr(s.TimeLeft) + " Min", 8); break;
      case 'S': value = PadRight(IntToStr(s.SecurityLevel), 6); break;
      case 'C': value = LeftStr(TimeStr(clock_.Now()), 5); break;
      // The blank is as wide as the tag, so what follows keeps its column.
      case 'A': value = s.AnsiGraphics ? "[ANSI]" : "      "; break;
      case 'B': value = PadRight(FirstWords(ProperName(s.BaudText), 1) + " Bps", 10); break;
      default: known = false; break;
    }
    if (known) {
      text = Cut(text.substr(0, at) + value + text.substr(at + 2), kLineMax);
    } else {
      // Overwriting the ~ lets the next search move on; left in place, it would be found forever.
      text[at] = '?';
    }
  }
  return text;
}

void StatusDisplay::Redraw() {
  const Session& s = s_;
  screen::ScreenWriter& w = term_.writer();
  w.FillRows(24, 25, kStatusAttr);
  text1_[3] = Cut("Program started on: " + s.StartDate + " at " + LeftStr(s.StartTime, 5) +
                      "   Current Time : ~C   ~R Left",
                  kLineMax);
  text2_[3] = Cut(std::string("Flags:  A:[        ]  B:[        ]  C:[        ]  D:[        ]   [Snoop ") +
                      (io_.SnoopOn() ? "ON" : "OFF") + "]",
                  kLineMax);
  // SelectPage stores its number unchecked, so a page such as 0 or 11 shows page 1 here instead of
  // indexing outside the arrays.
  int page = page_ >= 1 && page_ <= 10 ? page_ : 1;
  w.WriteAt(2, 24, kStatusAttr, FillFields(text1_[page]));
  w.WriteAt(2, 25, kStatusAttr, FillFields(text2_[page]));
  term_.Frame();
}

void StatusDisplay::SelectPage(int n) {
  SetOn(true);
  page_ = static_cast<uint8_t>(n);
  if (n == 10) {
    SetOn(false);
    // Cleared through the console: in its current attribute, cursor kept.
    screen::ScreenWriter& w = term_.writer();
    w.ClearRect(1, 24, screen::kCols, 25, w.Attr());
    term_.Frame();
  }
  // After page 10 the display is off, and a redraw would paint over the rows just cleared.
  if (On()) Redraw();
}

}  // namespace door
