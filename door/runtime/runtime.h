// The layer every door function goes through: session I/O over the serial
// driver and the local console, keys and the session watch, prompts, the
// sysop's status display, file display, the Session record and drop file,
// start-up and debug log, and the multi-node functions. Each Part's state is
// one struct; the operations are Runtime's methods, in one file per noun.
#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "door/runtime/roster.h"
#include "platform/dos/end.h"
#include "platform/platform.h"

namespace door {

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

// Everything the runtime knows of the caller, the board, the link, the node and the run.
struct Session {
  // caller
  std::string UserName, UserFirstName, UserLastName, UserCity;
  int16_t SecurityLevel = 0;
  int16_t TimeLeft = 5;
  bool AnsiGraphics = false;
  uint8_t ScreenLength = 24;
  // board
  std::string BbsName, SysopFirstName, SysopLastName, SysopName, BbsDir;
  // link
  uint8_t ComPort = 0;
  bool LocalMode = true;
  std::string BaudText;
  // node and multi-node
  std::string NodeText = "1";
  std::string LineText = "01";
  bool MultiNode = false;
  bool RemoteAccessMode = false;
  bool UseronNewLayout = false;
  std::string OnlineMessageFile;
  bool OnlineMessageWaiting = false;
  std::string SemaphoreDir;
  // run
  bool DebugLogOn = false;
  bool OutputBuffering = false;
  bool DesqViewPresent = false;
  bool ShareInstalled = false;
  std::string StartDate, StartTime;
  std::string DoorName;
  uint16_t VideoSegment = 0xB800, VideoOffset = 0;
  bool CheckSnow = false;
};

// Session I/O state.
struct IoState {
  bool FossilPresent = false;
  bool SnoopOn = true;
  Color CurrentColor{0, 15, 0};
  bool HotKeysActive = false;
  KeySet HotKeySet = MakeKeySet(std::string_view("\0", 1));
  bool KeepHotKey = false;
  bool OutputAborted = false;
  uint8_t PendingHotKey = 0;
  uint8_t InitFunction = 0x04;  // the initialise function the probe chose
};

// Key and session-watch state.
struct KeyState {
  bool ExtendedKey = false;
  uint8_t InactivityLimit = 5;
  uint8_t InactivityCount = 5;
  bool InactivityWatch = false;
  uint16_t LastSlot = 0;
  uint16_t LastMinute = 0;
  bool ScreenSeen = false;  // someone could see the sysop's screen at the last watch
};

// Status display state.
struct StatusState {
  bool StatusLineOn = false;
  uint8_t StatusPage = 1;
  std::string StatusText1[11], StatusText2[11];  // pages 1 to 10
};

// Line input state.
struct LineInputState {
  std::string InputBuffer;
  std::string CarryOver;
};

class Runtime {
 public:
  explicit Runtime(Platform& platform);

  Platform& platform() { return p_; }
  dos::Paths& paths() { return p_.paths(); }
  dos::DateTime Now() { return p_.clock().Now(); }
  std::string TimeStr();
  std::string DateStr();

  Session session;
  IoState io;
  KeyState keys;
  StatusState status;
  LineInputState line;
  // The application's exit procedure, run last at every end.
  std::function<void()> ExitHook = [] {};
  // How the program is ending (valid while the exit procedure runs).
  dos::ProgramEnd ending;
  // The exit procedure has reported the run-time error; no second report.
  bool errorReported = false;
  // The exit procedure runs: the session watch ends nothing any more.
  bool exiting = false;
  // What the caller is doing, for the watchers' listing ("at the menu").
  std::string Activity = "starting";

  // --- the sysop's screen offered to watchers (runtime/watch_offer.cpp)
  // Offers the screen unless PIRAX_WATCH is off; the socket appears once
  // the drop file has been read.
  void OfferSysopScreen();
  screen::WatchFacts WatchFacts();

  // --- start-up and debug log (runtime/startup.cpp)
  void RuntimeStartup();
  void WriteDebugLog(std::string_view text);
  std::string SystemDir();
  void CheckOnlineMessage();

  // --- session I/O (runtime/session_io.cpp)
  bool InitFossil();
  void SendChar(uint8_t ch);
  void SendLine(uint8_t back, uint8_t fore, uint8_t blink, std::string_view text);
  void SendText(uint8_t back, uint8_t fore, uint8_t blink, std::string_view text);
  void SendLine(Color c, std::string_view text) { SendLine(c.Background, c.Foreground, c.Blink, text); }
  void SendText(Color c, std::string_view text) { SendText(c.Background, c.Foreground, c.Blink, text); }
  // The pieces as SendText sends them one after another (and the last as
  // SendLine sends it when lineEnd), the same bytes to the caller and the
  // sysop's screen, but as one run to each where no hot key is looked for.
  void SendRun(std::span<const ColorText> pieces, bool lineEnd);
  void NewLine();
  void SetColor(uint8_t back, uint8_t fore, uint8_t blink);
  void ClearScreen();
  void RubOut(uint8_t ch);
  void HangUp();
  void SetHotKeys(bool keep, const KeySet& keys);
  void ClearHotKeys();
  void LocalLine(uint8_t back, uint8_t fore, uint8_t blink, std::string_view text);
  void LocalText(uint8_t back, uint8_t fore, uint8_t blink, std::string_view text);
  bool CarrierDetected();
  bool RemoteCharWaiting();
  uint8_t ReadRemoteChar();
  void RuntimeExit();
  // Bytes to the local stream (DOS standard output).
  void LocalWrite(std::string_view bytes);
  // The hot-key check after each character of output; true when output must stop.
  // status: the answer of a status call made just before (-1: ask now).
  bool HotKeyCheck(int status = -1);
  // A run of bytes to the caller as SendChar would send them one by one.
  void SendBlock(std::string_view bytes);
  // A wait of ms milliseconds (output flushed, console drawn).
  void Delay(int64_t ms);

  // --- keys and the session watch (runtime/input.cpp)
  uint8_t GetKey();
  uint8_t ReadRawKey();
  void WatchSession();
  bool LocalKeyWaiting();
  // Reads a local key; a two-code key gives its second code and sets ExtendedKey.
  uint8_t ReadLocalKey();

  // --- prompts and line input (runtime/prompts.cpp)
  std::string InputLine(std::string_view echo, int upper, int maxLen);
  std::string EditorLine(int maxLen, int tabSize, int color);
  char AskYesNo(std::string_view prompt, uint8_t color);
  void PauseKey(std::string_view prompt, uint8_t color);

  // --- status display (runtime/status.cpp)
  void RedrawStatusLine();
  void SelectStatusPage(int n);
  void BuildStatusPages();
  void KeepStatusLine();

  // --- file display (runtime/showfile.cpp)
  void ShowFile(uint8_t textColor, uint8_t pauseMode, uint8_t promptColor,
                std::string_view fileName, std::string_view dir);

  // --- session record and drop file (runtime/dropfile.cpp)
  void GetDorinfo(std::string_view nodeText, std::string_view dir);
  // GetDorinfo of the drop file a board named itself (any name and case,
  // a path or a name in the current directory) instead of DORINFO1.DEF.
  void GetDropFile(std::string_view nodeText, std::string_view file);
  // A name a board gave on the command line as a DOS path: one from the
  // host's root ("/bbs/...") goes through the drive whose directory holds
  // it (C: is the root unless DOS_DRIVE_C maps it elsewhere), so mapping C:
  // does not move it. Other names stay as they are.
  std::string BoardPath(std::string_view name) const;
  std::string ValidateDir(std::string_view dir);
  uint32_t FileSizeOf(std::string_view name);
  bool FileExists(std::string_view name);

  // --- multi-node (runtime/online.cpp, runtime/online_messages.cpp)
  bool MultiNodeActive() const { return session.MultiNode && session.RemoteAccessMode; }
  int16_t FindUserLine();
  void WhoIsOnline();
  std::string LineUserName(int16_t line);
  bool LineAcceptsMessages = false;
  void SendOnlineMessage();
  void GetOnlineMessage();
  // The message file of a line, named by the USERON.BBS layout in use.
  std::string LineMessageFile(int line);
  // Whether a message waits for this node: its line's file, or messages a
  // fetch took and never finished showing (its door killed).
  bool MessageWaiting();

  // --- the door's own USERON.BBS (runtime/online.cpp, runtime/roster.cpp)
  // Multi-node with no board keeping USERON.BBS (no RA, no QUICK): the
  // door's directory holds the doors' own.
  bool OwnRoster() const;
  // Writes this line's record and holds it for the session (tried once a
  // run; later calls answer as the first, also after LeaveRoster). False when the roster cannot be kept
  // (the reason goes to the debug log).
  bool JoinRoster();
  // Clears this line's record; on every way out.
  void LeaveRoster() { roster.Leave(); }
  Roster roster;

 private:
  void SendBytes(std::string_view text);
  int SendCharStatus(uint8_t ch);
  // The common part of GetDorinfo and GetDropFile, from the search on.
  void ReadDropFile(const std::string& name, bool notAFile);
  void MinuteTick();
  int64_t MsToNextWake(const dos::DateTime& t);
  Platform& p_;
  std::string runRemote_, runLocal_;  // SendRun's buffers, kept for their capacity
  bool systemDirWarned_ = false;
  bool rosterTried_ = false, rosterKept_ = false;
};

}  // namespace door
