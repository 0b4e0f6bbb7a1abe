// Session I/O: everything the door shows goes through here, to the caller
// over the serial driver and to the sysop's local screen.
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

void Runtime::LocalWrite(std::string_view bytes) {
  p_.stream().Write(bytes);
  p_.Frame();
}

void Runtime::Delay(int64_t ms) { p_.Delay(ms, session.ComPort); }

bool Runtime::InitFossil() {
  if (session.LocalMode) {
    io.FossilPresent = true;
    return true;
  }
  fossil::Driver& d = p_.fossil();
  // Probe with function 1Ch; a driver that does not know it is used through 04h.
  io.InitFunction = d.Init(fossil::kFnInitExt, fossil::kProbePort) == fossil::kInitAnswer
                        ? fossil::kFnInitExt
                        : fossil::kFnInit;
  if (io.InitFunction == fossil::kFnInit) (void)d.Init(fossil::kFnInit, fossil::kProbePort);
  io.FossilPresent = d.Init(io.InitFunction, session.ComPort) == fossil::kInitAnswer;
  if (io.FossilPresent && !session.OutputBuffering) d.FlowControl(session.ComPort, fossil::kFlowCtsRts);
  return io.FossilPresent;
}

void Runtime::SendChar(uint8_t ch) { (void)SendCharStatus(ch); }

// SendChar, giving the answer of the last status call it made (-1 for none),
// so the hot-key check right after it need not ask again.
int Runtime::SendCharStatus(uint8_t ch) {
  if (session.LocalMode) return -1;
  fossil::Driver& d = p_.fossil();
  int status = -1;
  if (!session.OutputBuffering) {
    // Function 03h until there is room; bounded, so a driver that never
    // reports room still ends in the transmit's own time-out.
    for (int tries = 0; tries < 100000; ++tries) {
      status = d.Status(session.ComPort);
      if (status & fossil::kStatusRoom) break;
    }
  }
  if (d.Transmit(session.ComPort, ch) & fossil::kTransmitFailed) dos::Halt(7);
  return status;
}

void Runtime::SetColor(uint8_t back, uint8_t fore, uint8_t blink) {
  if (!session.AnsiGraphics) return;
  const std::string seq = screen::AnsiColourSequence(back, fore, blink);
  // No hot key is looked for inside a colour change: it goes as one block.
  SendBlock(seq);
  LocalWrite(seq);
}

void Runtime::SendBytes(std::string_view text) {
  if (!io.HotKeysActive && !session.LocalMode) {
    // Nothing to check between characters: the whole run goes to the driver
    // at once, as the single transmits would have sent it.
    SendBlock(text);
    if (!io.SnoopOn) return;
    if (text.find(static_cast<char>(kBell)) == std::string_view::npos) {
      LocalWrite(text);
    } else {
      std::string local;  // the bell rings at the caller only
      for (char c : text)
        if (c != static_cast<char>(kBell)) local.push_back(c);
      LocalWrite(local);
    }
    return;
  }
  std::string local;
  local.reserve(text.size());
  for (unsigned char c : text) {
    int status = -1;
    if (!session.LocalMode) {
      status = SendCharStatus(c);
      if (io.SnoopOn && c != kBell) local.push_back(static_cast<char>(c));
    } else {
      local.push_back(static_cast<char>(c));
    }
    if (io.HotKeysActive && HotKeyCheck(status)) break;
  }
  if (!local.empty()) LocalWrite(local);
}

void Runtime::SendBlock(std::string_view bytes) {
  if (session.LocalMode || bytes.empty()) return;
  fossil::Driver& d = p_.fossil();
  if (!session.OutputBuffering) {
    for (int tries = 0; tries < 100000 && !(d.Status(session.ComPort) & fossil::kStatusRoom); ++tries) {
    }
  }
  if (d.TransmitBlock(session.ComPort, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()) &
      fossil::kTransmitFailed)
    dos::Halt(7);
}

void Runtime::SendText(uint8_t back, uint8_t fore, uint8_t blink, std::string_view text) {
  if (io.HotKeysActive && io.OutputAborted) return;
  WatchSession();
  Color c{back, fore, blink};
  if (!(c == io.CurrentColor)) {
    io.CurrentColor = c;
    WatchSession();
    SetColor(back, fore, blink);
  }
  SendBytes(text);
  WatchSession();
}

void Runtime::SendLine(uint8_t back, uint8_t fore, uint8_t blink, std::string_view text) {
  if (io.HotKeysActive && io.OutputAborted) return;
  std::string line(text);
  line += "\r\n";
  SendText(back, fore, blink, line);
  if (status.StatusLineOn) KeepStatusLine();
}

void Runtime::SendRun(std::span<const ColorText> pieces, bool lineEnd) {
  if (pieces.empty()) {
    if (lineEnd) SendLine(io.CurrentColor, "");
    return;
  }
  if (io.HotKeysActive) {
    // Every character is a chance to stop: piece by piece.
    for (size_t i = 0; i + 1 < pieces.size(); ++i) SendText(pieces[i].color, pieces[i].text);
    if (lineEnd) SendLine(pieces.back().color, pieces.back().text);
    else SendText(pieces.back().color, pieces.back().text);
    return;
  }
  WatchSession();
  std::string& remote = runRemote_;
  std::string& local = runLocal_;
  remote.clear();
  local.clear();
  for (const ColorText& p : pieces) {
    if (!(p.color == io.CurrentColor)) {
      io.CurrentColor = p.color;
      if (session.AnsiGraphics) {
        // SetColor's sequence, to the sysop's screen whether snoop is on or not.
        const std::string seq = screen::AnsiColourSequence(p.color.Background, p.color.Foreground, p.color.Blink);
        remote += seq;
        local += seq;
      }
    }
    remote += p.text;
    if (session.LocalMode) {
      local += p.text;
    } else if (io.SnoopOn) {
      for (size_t at = 0; at < p.text.size();) {  // the bell rings at the caller only
        size_t bell = std::min(p.text.find(static_cast<char>(kBell), at), p.text.size());
        local.append(p.text, at, bell - at);
        at = bell + 1;
      }
    }
  }
  if (lineEnd) {
    remote += "\r\n";
    if (session.LocalMode || io.SnoopOn) local += "\r\n";
  }
  SendBlock(remote);
  if (!local.empty()) LocalWrite(local);
  WatchSession();
  if (lineEnd && status.StatusLineOn) KeepStatusLine();
}

void Runtime::NewLine() {
  if (!session.LocalMode) {
    SendChar(13);
    SendChar(10);
  }
  if (io.SnoopOn || session.LocalMode) LocalWrite("\r\n");
  if (status.StatusLineOn) KeepStatusLine();
}

bool Runtime::HotKeyCheck(int status) {
  // The status the transmit just asked for tells whether a character waits.
  bool remote = !session.LocalMode &&
                (status >= 0 ? (status & fossil::kStatusDataReady) != 0 : RemoteCharWaiting());
  if (remote) {
    io.PendingHotKey = static_cast<uint8_t>(UpperChar(static_cast<char>(ReadRawKey())));
  } else if (LocalKeyWaiting()) {
    io.PendingHotKey = static_cast<uint8_t>(UpperChar(static_cast<char>(ReadLocalKey())));
  } else {
    return false;
  }
  if (io.HotKeySet.test(io.PendingHotKey)) {
    io.OutputAborted = true;
    if (!io.KeepHotKey) io.PendingHotKey = 0;
    return true;
  }
  // Not a hot key: typed-ahead keys during hot-key output are dropped.
  io.OutputAborted = false;
  io.PendingHotKey = 0;
  return false;
}

void Runtime::SetHotKeys(bool keep, const KeySet& keys) {
  io.HotKeySet = keys;
  io.HotKeysActive = true;
  io.OutputAborted = false;
  io.KeepHotKey = keep;
}

void Runtime::ClearHotKeys() {
  io.HotKeysActive = false;
  io.HotKeySet = MakeKeySet(std::string_view("\0", 1));
  io.OutputAborted = false;
  io.KeepHotKey = false;
}

void Runtime::RubOut(uint8_t ch) {
  if (!session.LocalMode) {
    WatchSession();
    SendChar(kBackspace);
    SendChar(ch);
    SendChar(kBackspace);
  }
  std::string local{static_cast<char>(kBackspace), static_cast<char>(ch), static_cast<char>(kBackspace)};
  LocalWrite(local);
}

void Runtime::ClearScreen() {
  p_.writer().SetAttr(0x07);
  if (!status.StatusLineOn) {
    if (session.AnsiGraphics) {
      SendText(0, 15, 0, "\x1b[2J");
    } else {
      p_.writer().ClearScreen();
      p_.Frame();
      SendChar(kFormFeed);
    }
    return;
  }
  // The status rows 24-25 must survive: a form feed to the caller (even an
  // ANSI one) and only rows 1-23 cleared here.
  if (!session.LocalMode) SendChar(kFormFeed);
  if (io.SnoopOn) p_.writer().ClearRect(1, 1, screen::kCols, 23, p_.writer().Attr());
  p_.writer().SetCursor(1, 1);
  p_.Frame();
}

void Runtime::LocalText(uint8_t back, uint8_t fore, uint8_t blink, std::string_view text) {
  SetColor(back, fore, blink);
  LocalWrite(text);
  SetColor(io.CurrentColor.Background, io.CurrentColor.Foreground, io.CurrentColor.Blink);
}

void Runtime::LocalLine(uint8_t back, uint8_t fore, uint8_t blink, std::string_view text) {
  SetColor(back, fore, blink);
  std::string line(text);
  line += "\r\n";
  LocalWrite(line);
  SetColor(io.CurrentColor.Background, io.CurrentColor.Foreground, io.CurrentColor.Blink);
  if (status.StatusLineOn) KeepStatusLine();
}

void Runtime::HangUp() {
  // DTR low for 700 ms (function 06h), then high again.
  p_.fossil().Dtr(session.ComPort, false);
  Delay(700);
  p_.fossil().Dtr(session.ComPort, true);
}

bool Runtime::CarrierDetected() {
  if (Platform::HangupRequested()) return false;
  // Without a driver there is nobody to report a lost carrier.
  if (!io.FossilPresent) return true;
  return (p_.fossil().Status(session.ComPort) & fossil::kStatusCarrier) != 0;
}

bool Runtime::RemoteCharWaiting() {
  return (p_.fossil().Status(session.ComPort) & fossil::kStatusDataReady) != 0;
}

uint8_t Runtime::ReadRemoteChar() { return p_.fossil().Receive(session.ComPort); }

void Runtime::RuntimeExit() {
  if (ExitHook) ExitHook();
}

}  // namespace door
