// The output display files of a saved message: the same lines as plain
// text (.ASC), with ANSI colour sequences (.ANS) and with AVATAR colour
// commands (.AVT). Each file is written beside its old self and renamed over
// it when complete, so the board and other nodes showing the message never
// see half a file, and a save that fails leaves the previous message whole.
#include <string>

#include "door/app/door.h"
#include "door/runtime/text.h"
#include "platform/dos/end.h"
#include "platform/dos/file.h"
#include "platform/screen/pc_colour.h"

namespace door {

namespace {

enum Form { kAns, kAsc, kAvt, kForms };  // the order files are created and closed in
constexpr const char* kExtension[kForms] = {".ANS", ".ASC", ".AVT"};

bool Selected(OutputForms kinds, Form f) {
  switch (f) {
    case kAns: return kinds.ans;
    case kAsc: return kinds.asc;
    case kAvt: return kinds.avt;
    default: return false;
  }
}

// ESC[0;1;36;40m for 11 on 0; ESC[1;5;37;44m for 15 on 1 blinking.
std::string AnsiColour(const Color& c) {
  return screen::AnsiColourSequence(c.Background, c.Foreground, c.Blink);
}

// AVATAR ^V^A attribute, then ^V^B for blink.
std::string AvatarColour(const Color& c) {
  std::string cmd = {22, 1, static_cast<char>((c.Background & 7) * 16 + (c.Foreground & 15))};
  if (c.Blink == 1) cmd += {22, 2};
  return cmd;
}

}  // namespace

struct Door::OutputFiles {
  explicit OutputFiles(const dos::Paths& paths)
      : file{dos::TextFile(paths), dos::TextFile(paths), dos::TextFile(paths)} {}
  dos::TextFile file[kForms];
  OutputFile state[kForms];
  int createError = 0;  // the first failed create, raised at the next write
};

void Door::OpenOutputFiles(std::string_view path, std::string_view name, OutputForms kinds) {
  out_ = std::make_shared<OutputFiles>(paths);
  const std::string base = Cut(path, 255) + Cut(name, 8);
  const dos::Paths::Held oneLook(paths);  // the forms' names are looked for in one listing
  for (int f = 0; f < kForms; ++f) {
    if (!Selected(kinds, static_cast<Form>(f))) continue;
    OutputFile& st = out_->state[f];
    st = OutputFile{};  // a new file remembers no colour
    // Once a create has failed the rest are not tried: the save ends at the next write.
    if (out_->createError != 0) continue;
    st.createError = out_->file[f].Rewrite(base + kExtension[f], dos::Replace::Atomic);
    st.open = st.createError == 0;
    out_->createError = st.createError;
  }
}

void Door::WriteOutputLine(LineEnd end, Color c, OutputForms kinds, std::string_view text) {
  std::string line(text);
  if (end == LineEnd::kCrLf) line += "\r\n";
  const Color colour{c.Background, c.Foreground, static_cast<uint8_t>(c.Blink == 1 ? 1 : 0)};
  // .ASC, then .ANS, then .AVT.
  for (Form f : {kAsc, kAns, kAvt}) {
    if (!Selected(kinds, f)) continue;
    int err = out_ ? out_->createError : 103;
    if (err == 0) {
      OutputFile& st = out_->state[f];
      std::string bytes;
      if (f != kAsc && !(st.colorKnown && st.color == colour)) {
        bytes = f == kAns ? AnsiColour(colour) : AvatarColour(colour);
        st.color = colour;
        st.colorKnown = true;
      }
      bytes += line;
      err = out_->file[f].Write(bytes);
    }
    if (err != 0) {
      out_.reset();  // the unfinished files are dropped; the old ones stay
      dos::RunError(err);
    }
  }
}

void Door::CloseOutputFiles(std::string_view, std::string_view, OutputForms kinds) {
  if (!out_) return;
  std::shared_ptr<OutputFiles> files = std::move(out_);
  // A create that failed is reported here when no write came between, and
  // the files that were created are dropped, not renamed over the old ones.
  if (files->createError != 0) dos::RunError(files->createError);
  for (Form f : {kAns, kAsc, kAvt}) {
    if (!Selected(kinds, f) || !files->state[f].open) continue;
    files->state[f].open = false;
    dos::Check(files->file[f].Close());
  }
}

void Door::WriteMessage() {
  const auto& c = DoorColors;
  io.SendLine(On(c.MenuHighlightColor), CenterText("Please Stand by - Writing Your Message to File(s)", 78));
  const uint8_t back = c.FileBackColor;
  auto line = [&](uint8_t fore, const std::string& text) {
    WriteOutputLine(LineEnd::kCrLf, {back, fore, 0}, OutputKinds, text);
  };
  line(c.HeaderColor, "");
  line(c.HeaderColor, "[1]  " + rt.session.StartDate + " " + rt.session.StartTime);
  line(c.HeaderColor, "By: " + msg.PosterName);
  line(c.HeaderColor, "To: All");
  line(c.HeaderColor, "Re: " + msg.Subject);
  line(c.HeaderColor, "");
  for (int i = 1; i <= msg.LineCount && i < static_cast<int>(msg.MessageLines.size()); ++i)
    line(c.BodyColor, msg.MessageLines[i]);
  line(c.TearColor, "");
  if (!NodeConfig.OriginLine.empty()) {
    line(c.TearColor, std::string("--- PIRAX ") + kDoorVersion);
    line(c.PostInfoColor, " * " + NodeConfig.OriginLine + " " + NodeConfig.NetAddress);
  }
  line(c.HeaderColor, "");
  line(c.HeaderColor, "Press < Enter > to Continue :\x01");
}

}  // namespace door
