// The two lists the sysop keeps beside the door: PIRAX.NO, callers who may
// not use the door, and PIRAX.BAD, words a message may not contain (shown
// by menu choice B).
#include <algorithm>
#include <string>
#include <vector>

#include "door/app/door.h"
#include "door/runtime/text.h"
#include "platform/dos/end.h"
#include "platform/dos/file.h"

namespace door {

namespace {

constexpr size_t kMaxEntries = 100;
constexpr size_t kEntryLength = 35;

// Entries of an open list: the first 35 characters of each line, upper-cased,
// nothing trimmed; at most 100. A read or close error ends the program.
std::vector<std::string> ReadEntries(dos::TextFile& f) {
  std::vector<std::string> entries;
  std::string line;
  while (entries.size() < kMaxEntries && !f.Eof()) {
    dos::Check(f.ReadLine(line, kEntryLength));
    entries.push_back(UpperStr(line));
  }
  dos::Check(f.Close());
  return entries;
}

}  // namespace

void Door::CheckNoAccess() {
  NoAccess = false;
  if (!dos::FileExists(paths, "PIRAX.NO")) return;
  dos::TextFile f(paths);
  dos::Check(f.Reset("PIRAX.NO"));
  const std::string name = UpperStr(rt.session.UserName);
  for (const std::string& entry : ReadEntries(f)) {
    if (entry != name) continue;
    const auto& c = DoorColors;
    io.SendLine(On(c.MenuColor), CenterText(rt.session.UserName + " Your Name Was found ", 78));
    io.SendLine(On(c.MenuColor), CenterText(" in the list of Names with NO ACCESS for this DOOR ", 78));
    io.NewLine();
    io.SendLine(On(c.MenuHighlightColor), CenterText(" Please check with the SYSOP on your access.", 78));
    NoAccess = true;
    return;
  }
}

void Door::CheckBadWords() {
  msg.BadWordFound = false;
  std::vector<std::string> entries;
  dos::TextFile f(paths);
  // A list that exists but will not open matches nothing.
  if (f.Reset("PIRAX.BAD") == 0) entries = ReadEntries(f);
  // Only the first BadWordCount entries are checked, however many the file holds.
  const size_t checked = static_cast<size_t>(std::clamp<int>(NodeConfig.BadWordCount, 0, kMaxEntries));
  entries.resize(std::min(entries.size(), checked));
  const int maxLines = std::clamp<int>(NodeConfig.MaxLines, 1, 24);
  for (int l = 1; l <= maxLines; ++l) {
    const std::string text = UpperStr(msg.MessageLines[l]);
    for (const std::string& entry : entries)
      if (!entry.empty() && text.find(entry) != std::string::npos) msg.BadWordFound = true;
  }
  Delay(1000);
}

void Door::ShowBadWords() {
  const auto& c = DoorColors;
  if (dos::FileExists(paths, "PIRAX.BAD")) {
    io.ClearScreen();
    files.ShowFile(c.MenuColor, 0, c.BackColor, "PIRAX.BAD", "");
  } else {
    io.SendLine(On(c.MenuHighlightColor), CenterText(" The Sysop Has Not Assigned any Bad words for this Door.", 78));
  }
  io.NewLine();
  PressEnterPrompt();
}

}  // namespace door
