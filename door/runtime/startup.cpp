// The runtime's start-up: environment switches, start values and banner;
// the debug log; the board's system directory; the waiting-message check.
#include "door/runtime/runtime.h"
#include "door/runtime/text.h"
#include "platform/dos/end.h"
#include "platform/dos/file.h"

namespace door {

namespace {
constexpr char kSquare = '\xFE';  // the small filled square of the PC set

bool SwitchOn(const dos::Environment& env, const char* name, size_t keep) {
  return UpperStr(Cut(env.Value(name), keep)) == "ON";
}
}  // namespace

void Runtime::RuntimeStartup() {
  const dos::Environment& env = p_.env();
  session.OutputBuffering = SwitchOn(env, "OUTBUFF", 12);
  // The board's directories are taken whole, up to the longest path the door
  // keeps: a Linux board lives deeper than DOS's 45 characters.
  std::string sem = ValidateDir(Cut(env.Value("RASEM"), kPathMax));
  session.SemaphoreDir = sem == "\\" ? std::string() : sem;

  session.StartDate = door::DateStr(p_.clock().Now());
  session.StartTime = door::TimeStr(p_.clock().Now());

  session.DebugLogOn = SwitchOn(env, "KX_DEBUG", 255);
  if (session.DebugLogOn) io_.LocalLine(Color::kWhite, "Debugging Log enabled - KX_DEBUG.LOG");
  p_.writer().ClearScreen();
  io_.NewLine();
  io_.LocalLine(Color::kWhite, std::string(1, kSquare) + " Compiled Using Kestrix Version 3.2 Mar 6, 1992");
  p_.Delay(1000, session.ComPort);
}

void Runtime::WriteDebugLog(std::string_view text) {
  if (!session.DebugLogOn) return;
  std::string entry = Cut(door::DateStr(p_.clock().Now()) + "  " + door::TimeStr(p_.clock().Now()) + "   " + Cut(text, 234), 255) + "\r\n";
  dos::Check(dos::AppendWhole(p_.paths(), "KX_Debug.Log", entry));
}

std::string Runtime::SystemDir() {
  const dos::Environment& env = p_.env();
  std::string dir = Cut(env.Value("RA"), kPathMax);
  if (dir.empty()) dir = Cut(env.Value("QUICK"), kPathMax);
  if (!dir.empty()) return ValidateDir(dir);
  // No board keeps USERON.BBS: a multi-node door keeps its own here.
  if (nodes_.Active() && nodes_.JoinRoster()) return ValidateDir(".\\");
  if (nodes_.NodeRefused()) {
    // The door's own roster cannot hold this node: the door (which logs it) runs single-node.
    session.MultiNode = false;
  } else if (session.RemoteAccessMode) {
    io_.LocalText(Color::kWhite, std::string(1, kSquare) + " WARNING!  Environment Variable ");
    io_.LocalText(Color::kYellow, "RA ");
    io_.LocalLine(Color::kWhite, "is not set.");
    io_.LocalLine(Color::kLightMagenta.Blinking(), std::string(1, kSquare) + " Multi-Node FUNCTIONs have been disabled!");
    p_.Delay(2000, session.ComPort);
    session.RemoteAccessMode = false;
    session.MultiNode = false;
  }
  return ValidateDir(".\\");
}

}  // namespace door
