// Message entry (menu choice 2): who the message is from, the title box and
// header, the subject, the lines typed in the word-wrapping line editor, the
// word filter, the review screen and the save question.
#include <algorithm>
#include <string>

#include "door/app/door.h"
#include "door/runtime/text.h"

namespace door {

namespace {

constexpr int kLineWidth = 74;  // typing columns of a message line
constexpr int kTabSize = 5;
constexpr uint8_t kTypedColor = 7;
constexpr const char* kDefaultSubject = "Message posted using Pirax by Orvandel of Oxbrindle Software";
constexpr const char* kSavePrompt = " Do You want to SAVE this Message (Y/N) : ";

// Box characters of the PC character set.
constexpr char kTopLeft = '\xC9', kHorizontal = '\xCD', kTopRight = '\xBB', kVertical = '\xBA',
               kBottomLeft = '\xC8', kBottomRight = '\xBC', kShade = '\xB0';

// A line prompt's number: 07 for line 7.
std::string TwoDigits(int n) {
  return {static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
}

// The title box over the header, 78 columns wide.
void TitleBox(Door& d) {
  Runtime& rt = d.rt;
  const auto& c = d.DoorColors;
  // The names keep this form for the rest of the run (the log-off line shows it).
  rt.session.BbsName = ProperName(rt.session.BbsName);
  rt.session.UserName = ProperName(rt.session.UserName);
  d.io.SendLine(d.On(c.MiscColor), std::string(1, kTopLeft) + std::string(76, kHorizontal) + kTopRight);
  d.io.SendText(d.On(c.MiscColor), std::string(1, kVertical));
  d.io.SendText(d.On(c.MenuColor), " " + std::string(27, kShade) + " ");
  d.io.SendText(d.On(c.MenuHighlightColor), std::string("-=  PIRAX ") + kDoorVersion + " =- ");
  d.io.SendText(d.On(c.MenuColor), std::string(25, kShade));
  d.io.SendLine(d.On(c.MiscColor), std::string(" ") + kVertical);
  d.io.SendLine(d.On(c.MiscColor), std::string(1, kBottomLeft) + std::string(76, kHorizontal) + kBottomRight);
}

// The header, dated the moment it is drawn.
void Header(Door& d) {
  const Color misc = d.On(d.DoorColors.MiscColor);
  d.io.SendLine(misc, "[1] " + DateStr(d.Now()) + " " + TimeStr(d.Now()));
  d.io.SendLine(misc, "By: " + d.msg.PosterName);
  d.io.SendLine(misc, "To: All");
}

void AskAlias(Door& d) {
  Runtime& rt = d.rt;
  const Color misc = d.On(d.DoorColors.MiscColor);
  d.io.NewLine();
  d.io.SendLine(misc, "[1] " + DateStr(d.Now()) + " " + TimeStr(d.Now()));
  d.io.SendText(misc, "By: ");
  std::string alias = d.lines.InputLine("", Letters::kAsTyped, 35);
  if (alias.empty()) alias = rt.session.UserName;
  d.msg.PosterName = Cut(ProperName(alias), 35);
  d.io.SendLine(misc, "To: All");
}

void AskSubject(Door& d) {
  d.io.SendText(d.On(d.DoorColors.MiscColor), "Re: ");
  std::string subject = d.lines.InputLine("", Letters::kAsTyped, 40);
  d.msg.Subject = Cut(subject.empty() ? std::string(kDefaultSubject) : ProperName(subject), 68);
}

void EnterLines(Door& d) {
  MessageState& m = d.msg;
  const auto& c = d.DoorColors;
  const int maxLines = std::clamp<int>(d.NodeConfig.MaxLines, 1, 24);
  d.io.SendLine(d.On(c.MenuHighlightColor), "    Enter your message text now    ( " + IntToStr(maxLines) +
                                              " lines / 74 characters per line )");
  d.io.SendLine(d.On(c.MenuHighlightColor),
              "   Words will wrap automaticly.  Enter on a blank lines ends the message.");
  // The line prompts take three columns, so the hyphens stand over the typing columns.
  d.io.SendLine(d.On(c.MiscColor), "  [" + std::string(kLineWidth, '-') + "]");
  for (auto& l : m.MessageLines) l.clear();
  d.lines.SetCarryOver("");
  for (int i = 1; i <= maxLines; ++i) {
    d.io.SendText(d.On(c.MenuHighlightColor), TwoDigits(i) + ":");
    // A full line without a space comes back one character longer than the
    // typing columns; all of it is kept.
    m.MessageLines[i] = d.lines.EditorLine(kLineWidth, kTabSize, kTypedColor);
    if (i == 1 && !m.MessageLines[1].empty()) m.HasContent = true;
    m.LineCount = static_cast<int16_t>(i);
    if (m.MessageLines[i].empty()) break;
  }
}

// The review screen and the save question.
void Review(Door& d) {
  MessageState& m = d.msg;
  const auto& c = d.DoorColors;
  d.io.ClearScreen();
  m.SaveMessage = false;
  TitleBox(d);
  Header(d);
  d.io.SendLine(d.On(c.MiscColor), "Re: " + m.Subject);
  d.io.NewLine();
  for (int i = 1; i <= m.LineCount; ++i) d.io.SendLine(d.On(c.MenuColor), IntToStr(i) + ": " + m.MessageLines[i]);
  for (;;) {
    d.io.SendText(d.On(c.MenuHighlightColor), kSavePrompt);
    char key = UpperChar(static_cast<char>(d.keys.GetKey()));
    if (key == 'Y') m.SaveMessage = true;
    // One more than the prompt's length.
    for (size_t i = 0; i < std::string_view(kSavePrompt).size() + 1; ++i) d.io.RubOut(' ');
    if (key == 'Y' || key == 'N') break;
  }
}

}  // namespace

void Door::PostMessage() {
  msg.SaveMessage = msg.BadWordFound = msg.HasContent = false;
  msg.LineCount = 0;
  bool alias = false;
  if (NodeConfig.AllowAlias != 0) {
    io.ClearScreen();
    alias = lines.AskYesNo("Post with an Alias in Pirax (Y/N) ?", 2) == 'Y';
  }
  if (alias) AskAlias(*this);
  else msg.PosterName = Cut(ProperName(rt.session.UserName), 35);

  io.ClearScreen();
  TitleBox(*this);
  Header(*this);
  AskSubject(*this);
  EnterLines(*this);

  // Searched for by the name it is opened by (a search matches any case).
  if (dos::FileExists(paths, "PIRAX.BAD")) {
    CheckBadWords();
    if (msg.BadWordFound) {
      const Color high = On(DoorColors.MenuHighlightColor);
      io.NewLine();
      io.SendLine(high, " Your Message Contains Language Not Allowed by The Sysop! ");
      io.NewLine();
      io.SendLine(high, " Your Message Has not been Saved, Please try again ! ");
      io.NewLine();
      PressEnterPrompt();
      msg.HasContent = msg.SaveMessage = false;
    }
  }
  if (!msg.BadWordFound && msg.HasContent) Review(*this);
  if (msg.SaveMessage) {
    OpenOutputFiles(NodeConfig.OutputPath, NodeConfig.OutputName, OutputKinds);
    WriteMessage();
    CloseOutputFiles(NodeConfig.OutputPath, NodeConfig.OutputName, OutputKinds);
  }
}

}  // namespace door
