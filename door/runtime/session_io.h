// Session I/O: what the door shows, to the caller over the serial driver and
// to the sysop's local screen, with the colour, the snoop switch and the hot
// keys that may stop it; and the caller's side of the link (carrier, input).
// Every byte to the caller goes through one send path.
#pragma once

#include <bitset>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace door {

class Runtime;

struct Color {
  uint8_t Background = 0, Foreground = 15, Blink = 0;
  bool operator==(const Color&) const = default;
};

// A text in its colour, one of the pieces of SendRun.
struct ColorText {
  Color color;
  std::string_view text;
};

using KeySet = std::bitset<256>;
KeySet MakeKeySet(std::string_view keys);

class SessionIo {
 public:
  SessionIo(Runtime& rt, Platform& p) : rt_(rt), p_(p) {}

  // Probes and initialises the driver for the caller's port; false when no driver answers.
  bool InitFossil();
  bool FossilPresent() const { return fossilPresent_; }

  // --- output
  void SendText(Color c, std::string_view text);
  void SendLine(Color c, std::string_view text);
  // The pieces as SendText sends them one after another (and the last as
  // SendLine sends it when lineEnd), the same bytes to the caller and the
  // sysop's screen, but as one run to each where no hot key is looked for.
  void SendRun(std::span<const ColorText> pieces, bool lineEnd);
  void NewLine();
  void SendChar(uint8_t ch);
  // A run of bytes to the caller as SendChar would send them one by one.
  void SendBlock(std::string_view bytes);
  void SetColor(uint8_t back, uint8_t fore, uint8_t blink);
  void ClearScreen();
  void RubOut(uint8_t ch);
  // Text on the sysop's screen only, in its own colour.
  void LocalText(uint8_t back, uint8_t fore, uint8_t blink, std::string_view text);
  void LocalLine(uint8_t back, uint8_t fore, uint8_t blink, std::string_view text);
  // Bytes to the local stream (DOS standard output).
  void LocalWrite(std::string_view bytes);

  // The colour the caller's screen is in; SendText changes it only when it differs.
  Color CurrentColor() const { return currentColor_; }
  // Takes the caller's screen to be in c (nothing is sent).
  void SetCurrentColor(Color c) { currentColor_ = c; }
  // The sysop sees what the caller is sent (Alt-D turns it over in remote mode).
  bool SnoopOn() const { return snoopOn_; }
  void SetSnoop(bool on) { snoopOn_ = on; }

  // --- hot keys
  // The most characters that go to the driver between two looks for a hot
  // key. An output's first character goes alone, so that a key already
  // waiting stops it there; HotKeyPiece is the piece of text from at.
  static constexpr size_t kHotKeyPiece = 64;
  static std::string_view HotKeyPiece(std::string_view text, size_t at) {
    return text.substr(at, at == 0 ? 1 : kHotKeyPiece);
  }
  void SetHotKeys(bool keep, const KeySet& keys);
  void ClearHotKeys();
  bool HotKeysActive() const { return hotKeysActive_; }
  // A hot key stopped the output; cleared when the key is taken or another comes.
  bool OutputAborted() const { return outputAborted_; }
  // The look for a key between pieces of output; true when output must stop.
  // status: the answer of a status call made just before (-1: ask now).
  bool HotKeyCheck(int status = -1);
  // A hot key stopped output and waits to be the next key.
  bool HotKeyWaiting() const { return hotKeysActive_ && pendingHotKey_ != 0; }
  // Takes that key (only while HotKeyWaiting).
  uint8_t TakeHotKey();

  // --- the link
  void HangUp();
  bool CarrierDetected();
  bool RemoteCharWaiting();
  uint8_t ReadRemoteChar();

 private:
  void SendBytes(std::string_view text);
  // Text the caller was sent, to the sysop's screen (not drawn yet): its
  // bell rings at the caller only.
  void ToSysopWithoutBells(std::string_view text);
  // The one way to the caller: function 03h until there is room, then the
  // transmit; a link held back too long ends the door with 7. Gives the
  // answer of the last status call (-1 for none).
  int ToCaller(std::string_view bytes);

  Runtime& rt_;
  Platform& p_;
  bool fossilPresent_ = false;
  bool snoopOn_ = true;
  Color currentColor_{0, 15, 0};
  bool hotKeysActive_ = false;
  KeySet hotKeySet_ = MakeKeySet(std::string_view("\0", 1));
  bool keepHotKey_ = false;
  bool outputAborted_ = false;
  uint8_t pendingHotKey_ = 0;
  bool sentUnlooked_ = false;  // output went out while no hot key was looked for
  uint8_t initFunction_ = 0x04;  // the initialise function the probe chose
  std::string runRemote_;  // SendRun's buffer, kept for its capacity
};

}  // namespace door
