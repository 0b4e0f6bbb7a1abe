// Session I/O: everything the door shows goes through here, to the caller
// over the serial driver and to the sysop's local screen.
#include "door/runtime/session_io.h"

#include <algorithm>
#include <string>

#include "door/runtime/runtime.h"
#include "door/runtime/text.h"
#include "platform/dos/end.h"
#include "platform/screen/pc_colour.h"

namespace door {

namespace {
constexpr uint8_t kBell = 7, kBackspace = 8, kFormFeed = 12;
}  // namespace

KeySet MakeKeySet(std::string_view keys) {
  KeySet s;
  for (unsigned char c : keys) s.set(c);
  return s;
}

Runtime::Runtime(Platform& platform) : p_(platform) {}

std::string Runtime::TimeStr() { return door::TimeStr(Now()); }
std::string Runtime::DateStr() { return door::DateStr(Now()); }

void Runtime::Delay(int64_t ms) { p_.Delay(ms, session.ComPort); }

void Runtime::RuntimeExit() {
  if (ExitHook) ExitHook();
}

void SessionIo::LocalWrite(std::string_view bytes) {
  p_.stream().Write(bytes);
  p_.Frame();
}

bool SessionIo::InitFossil() {
  const Session& s = rt_.session;
  if (s.LocalMode) {
    fossilPresent_ = true;
    return true;
  }
  fossil::Driver& d = p_.fossil();
  // Probe with function 1Ch; a driver that does not know it is used through 04h.
  initFunction_ = d.Init(fossil::kFnInitExt, fossil::kProbePort) == fossil::kInitAnswer ? fossil::kFnInitExt
                                                                                        : fossil::kFnInit;
  if (initFunction_ == fossil::kFnInit) (void)d.Init(fossil::kFnInit, fossil::kProbePort);
  fossilPresent_ = d.Init(initFunction_, s.ComPort) == fossil::kInitAnswer;
  if (fossilPresent_ && !s.OutputBuffering) d.FlowControl(s.ComPort, fossil::kFlowCtsRts);
  return fossilPresent_;
}

int SessionIo::ToCaller(std::string_view bytes) {
  const Session& s = rt_.session;
  fossil::Driver& d = p_.fossil();
  int status = -1;
  if (!s.OutputBuffering) {
    // Function 03h until there is room; bounded, so a driver that never
    // reports room still ends in the transmit's own time-out.
    for (int tries = 0; tries < 100000; ++tries) {
      status = d.Status(s.ComPort);
      if (status & fossil::kStatusRoom) break;
    }
  }
  if (d.TransmitBlock(s.ComPort, bytes) & fossil::kTransmitFailed) dos::Halt(7);
  if (!hotKeysActive_) sentUnlooked_ = true;
  return status;
}

void SessionIo::SendChar(uint8_t ch) {
  if (rt_.session.LocalMode) return;
  (void)ToCaller(std::string_view(reinterpret_cast<const char*>(&ch), 1));
}

void SessionIo::SendBlock(std::string_view bytes) {
  if (rt_.session.LocalMode || bytes.empty()) return;
  (void)ToCaller(bytes);
}

void SessionIo::SetColor(uint8_t back, uint8_t fore, uint8_t blink) {
  if (!rt_.session.AnsiGraphics) return;
  const std::string seq = screen::AnsiColourSequence(back, fore, blink);
  // No hot key is looked for inside a colour change: it goes as one block.
  SendBlock(seq);
  LocalWrite(seq);
}

void SessionIo::SendBytes(std::string_view text) {
  const bool localMode = rt_.session.LocalMode;
  if (!hotKeysActive_ && !localMode) {
    // Nothing to check between characters: the whole run goes to the driver
    // at once, as the single transmits would have sent it.
    SendBlock(text);
    if (!snoopOn_) return;
    ToSysopWithoutBells(text);
    p_.Frame();
    return;
  }
  // A key is looked for after each piece (HotKeyPiece): a piece goes to the
  // driver in one transmit, long before a caller could press anything in
  // between, and a slow link still gets a look each time the driver has
  // taken one. The sysop's screen is drawn once, after the last.
  for (size_t at = 0; at < text.size();) {
    const std::string_view piece = HotKeyPiece(text, at);
    at += piece.size();
    int status = -1;
    if (!localMode) {
      status = ToCaller(piece);
      if (snoopOn_) ToSysopWithoutBells(piece);
    } else {
      p_.stream().Write(piece);
    }
    if (hotKeysActive_ && HotKeyCheck(status)) break;
  }
  if (!text.empty() && (localMode || snoopOn_)) p_.Frame();
}

void SessionIo::ToSysopWithoutBells(std::string_view text) {
  screen::LocalStream& local = p_.stream();
  for (size_t at = 0; at < text.size();) {
    const size_t bell = std::min(text.find(static_cast<char>(kBell), at), text.size());
    if (bell > at) local.Write(text.substr(at, bell - at));
    at = bell + 1;
  }
}

void SessionIo::SendText(Color c, std::string_view text) {
  if (hotKeysActive_ && outputAborted_) return;
  // One look at the clock for the whole call; the link is checked at each watch.
  KeyWatch& watch = rt_.keyWatch();
  const dos::DateTime now = watch.CallTime();
  watch.WatchSession(now);
  if (!(c == currentColor_)) {
    currentColor_ = c;
    watch.WatchSession(now);
    SetColor(c.Background, c.Foreground, c.Blink);
  }
  SendBytes(text);
  watch.WatchSession(now);
}

void SessionIo::SendLine(Color c, std::string_view text) {
  if (hotKeysActive_ && outputAborted_) return;
  std::string line(text);
  line += "\r\n";
  SendText(c, line);
  if (rt_.statusDisplay().On()) rt_.statusDisplay().Keep();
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
  const Session& s = rt_.session;
  // One look at the clock for the whole run, as SendText.
  KeyWatch& watch = rt_.keyWatch();
  const dos::DateTime now = watch.CallTime();
  watch.WatchSession(now);
  const Color before = currentColor_;
  std::string& remote = runRemote_;
  remote.clear();
  for (const ColorText& p : pieces) {
    if (!(p.color == currentColor_)) {
      currentColor_ = p.color;
      if (s.AnsiGraphics) remote += screen::AnsiColourSequence(p.color.Background, p.color.Foreground, p.color.Blink);
    }
    remote += p.text;
  }
  if (lineEnd) remote += "\r\n";
  SendBlock(remote);
  // The sysop's screen takes what LocalWrite would of the same run: each
  // colour (whether snoop is on or not) set without its sequence read back,
  // and the text, whose bell rings at the caller only.
  screen::LocalStream& local = p_.stream();
  const bool text = s.LocalMode || snoopOn_;
  bool drawn = false;
  Color c = before;
  for (const ColorText& p : pieces) {
    if (!(p.color == c)) {
      c = p.color;
      if (s.AnsiGraphics) {
        local.WriteColour(c.Background, c.Foreground, c.Blink);
        drawn = true;
      }
    }
    if (!text || p.text.empty()) continue;
    drawn = true;
    if (s.LocalMode) local.Write(p.text);
    else ToSysopWithoutBells(p.text);
  }
  if (lineEnd && text) {
    local.Write("\r\n");
    drawn = true;
  }
  if (drawn) p_.Frame();
  watch.WatchSession(now);
  if (lineEnd && rt_.statusDisplay().On()) rt_.statusDisplay().Keep();
}

void SessionIo::NewLine() {
  const bool localMode = rt_.session.LocalMode;
  SendBlock("\r\n");
  if (snoopOn_ || localMode) LocalWrite("\r\n");
  if (rt_.statusDisplay().On()) rt_.statusDisplay().Keep();
}

bool SessionIo::HotKeyCheck(int status) {
  KeyWatch& watch = rt_.keyWatch();
  if (sentUnlooked_ && !rt_.session.LocalMode) {
    // Output sent with no look for a key (a shown file) may still be on its
    // way in the driver's buffer and the link's: a key the caller types
    // while it arrives must meet this look, as it would at the link's pace.
    p_.fossil().WaitSent(rt_.session.ComPort);
    status = -1;
  }
  sentUnlooked_ = false;
  // The status the transmit just asked for tells whether a character waits.
  bool remote = !rt_.session.LocalMode &&
                (status >= 0 ? (status & fossil::kStatusDataReady) != 0 : RemoteCharWaiting());
  if (remote) {
    pendingHotKey_ = static_cast<uint8_t>(UpperChar(static_cast<char>(watch.ReadRawKey())));
  } else if (watch.LocalKeyWaiting()) {
    pendingHotKey_ = static_cast<uint8_t>(UpperChar(static_cast<char>(watch.ReadLocalKey())));
  } else {
    return false;
  }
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
  if (!rt_.session.LocalMode) {
    rt_.keyWatch().WatchSession();
    SendBlock(bytes);
  }
  LocalWrite(bytes);
}

void SessionIo::ClearScreen() {
  const Session& s = rt_.session;
  p_.writer().SetAttr(0x07);
  if (!rt_.statusDisplay().On()) {
    if (s.AnsiGraphics) {
      SendText({0, 15, 0}, "\x1b[2J");
    } else {
      p_.writer().ClearScreen();
      p_.Frame();
      SendChar(kFormFeed);
    }
    return;
  }
  // The status rows 24-25 must survive: a form feed to the caller (even an
  // ANSI one) and only rows 1-23 cleared here.
  if (!s.LocalMode) SendChar(kFormFeed);
  if (snoopOn_) p_.writer().ClearRect(1, 1, screen::kCols, 23, p_.writer().Attr());
  p_.writer().SetCursor(1, 1);
  p_.Frame();
}

void SessionIo::LocalText(uint8_t back, uint8_t fore, uint8_t blink, std::string_view text) {
  SetColor(back, fore, blink);
  LocalWrite(text);
  SetColor(currentColor_.Background, currentColor_.Foreground, currentColor_.Blink);
}

void SessionIo::LocalLine(uint8_t back, uint8_t fore, uint8_t blink, std::string_view text) {
  SetColor(back, fore, blink);
  std::string line(text);
  line += "\r\n";
  LocalWrite(line);
  SetColor(currentColor_.Background, currentColor_.Foreground, currentColor_.Blink);
  if (rt_.statusDisplay().On()) rt_.statusDisplay().Keep();
}

void SessionIo::HangUp() {
  const uint16_t port = rt_.session.ComPort;
  // DTR low for 700 ms (function 06h), then high again.
  p_.fossil().Dtr(port, false);
  rt_.Delay(700);
  p_.fossil().Dtr(port, true);
}

bool SessionIo::CarrierDetected() {
  if (Platform::HangupRequested()) return false;
  // Without a driver there is nobody to report a lost carrier.
  if (!fossilPresent_) return true;
  return (p_.fossil().Status(rt_.session.ComPort) & fossil::kStatusCarrier) != 0;
}

bool SessionIo::RemoteCharWaiting() {
  return (p_.fossil().Status(rt_.session.ComPort) & fossil::kStatusDataReady) != 0;
}

uint8_t SessionIo::ReadRemoteChar() { return p_.fossil().Receive(rt_.session.ComPort); }

}  // namespace door
