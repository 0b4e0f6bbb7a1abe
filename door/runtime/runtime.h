// The layer every door function goes through. The runtime holds the parts
// that keep state of their own (session I/O, the key watch, the status
// display, line input) and joins them; it keeps the Session record, the
// drop file, start-up and debug log and file display, holds the
// multi-node functions (multinode.h), and gives the door its verbs
// (SendLine, GetKey, ...), each handed to the part that does it.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "door/runtime/drop_formats.h"
#include "door/runtime/key_watch.h"
#include "door/runtime/line_input.h"
#include "door/runtime/multinode.h"
#include "door/runtime/session_io.h"
#include "door/runtime/status_display.h"
#include "platform/dos/end.h"
#include "platform/platform.h"

namespace door {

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
  int Node = 1;  // the node's own number, whole (NodeText and LineText are its texts)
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

class Runtime {
 public:
  explicit Runtime(Platform& platform);

  Platform& platform() { return p_; }
  dos::Paths& paths() { return p_.paths(); }
  dos::DateTime Now() { return p_.clock().Now(); }
  std::string TimeStr();
  std::string DateStr();

  Session session;
  // The parts (each with its own file): reached for what the verbs below do not cover.
  SessionIo& sessionIo() { return io_; }
  KeyWatch& keyWatch() { return watch_; }
  StatusDisplay& statusDisplay() { return status_; }
  LineInput& lineInput() { return lineInput_; }
  // The application's exit procedure, run last at every end.
  std::function<void()> ExitHook = [] {};
  // How the program is ending (valid while the exit procedure runs).
  dos::ProgramEnd ending;
  // The exit procedure has reported the run-time error; no second report.
  bool errorReported = false;
  // The exit procedure runs: the session watch ends nothing any more.
  bool exiting = false;
  // Lines the error log adds after the ending's text: the file or directory
  // the sysop must look at, and what is wrong with it.
  std::vector<std::string> endLines;
  // What the caller is doing, for the watchers' listing ("at the menu").
  std::string Activity = "starting";

  // --- the sysop's screen offered to watchers (runtime/watch_offer.cpp)
  // Offers the screen unless PIRAX_WATCH is off; the socket appears once
  // the drop file has been read.
  void OfferSysopScreen();

  // --- start-up and debug log (runtime/startup.cpp)
  void RuntimeStartup();
  void WriteDebugLog(std::string_view text);
  std::string SystemDir();

  // --- the door's verbs, each done by its part (session_io.cpp, key_watch.cpp, line_input.cpp)
  bool InitFossil() { return io_.InitFossil(); }
  void SendLine(uint8_t back, uint8_t fore, uint8_t blink, std::string_view text) {
    io_.SendLine({back, fore, blink}, text);
  }
  void SendText(uint8_t back, uint8_t fore, uint8_t blink, std::string_view text) {
    io_.SendText({back, fore, blink}, text);
  }
  void SendLine(Color c, std::string_view text) { io_.SendLine(c, text); }
  void SendText(Color c, std::string_view text) { io_.SendText(c, text); }
  void SendRun(std::span<const ColorText> pieces, bool lineEnd) { io_.SendRun(pieces, lineEnd); }
  void NewLine() { io_.NewLine(); }
  void ClearScreen() { io_.ClearScreen(); }
  void RubOut(uint8_t ch) { io_.RubOut(ch); }
  void HangUp() { io_.HangUp(); }
  void SetHotKeys(bool keep, const KeySet& keys) { io_.SetHotKeys(keep, keys); }
  void ClearHotKeys() { io_.ClearHotKeys(); }
  // Bytes to the local stream (DOS standard output).
  void LocalWrite(std::string_view bytes) { io_.LocalWrite(bytes); }
  // A wait of ms milliseconds (output flushed, console drawn).
  void Delay(int64_t ms);
  uint8_t GetKey() { return watch_.GetKey(); }
  std::string InputLine(std::string_view echo, int upper, int maxLen) {
    return lineInput_.InputLine(echo, upper, maxLen);
  }
  std::string EditorLine(int maxLen, int tabSize, int color) { return lineInput_.EditorLine(maxLen, tabSize, color); }
  char AskYesNo(std::string_view prompt, uint8_t color) { return lineInput_.AskYesNo(prompt, color); }
  void PauseKey(std::string_view prompt, uint8_t color) { lineInput_.PauseKey(prompt, color); }
  // Runs the application's exit procedure.
  void RuntimeExit();

  // --- file display (runtime/showfile.cpp)
  void ShowFile(uint8_t textColor, uint8_t pauseMode, uint8_t promptColor,
                std::string_view fileName, std::string_view dir);
  // The same, with enterTaken called each time a wait for Enter (^A) of the
  // file has its Enter: fetched messages are marked off one by one.
  void ShowFile(uint8_t textColor, uint8_t pauseMode, uint8_t promptColor,
                std::string_view fileName, std::string_view dir, const std::function<void()>& enterTaken);

  // --- session record and drop file (runtime/dropfile.cpp)
  // The node's number: Node, NodeText (whole) and LineText (two digits at least).
  void SetNode(int node);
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
  // A DOS name as the sysop gave it (shown), with the host path it leads to.
  std::string WhereIs(std::string_view dosName, std::string_view shown);
  uint32_t FileSizeOf(std::string_view name);
  bool FileExists(std::string_view name);

  // --- the multi-node functions, a part of their own (runtime/multinode.h)
  MultiNode& nodes() { return nodes_; }

 private:
  // The common part of GetDorinfo and GetDropFile, from the search on; shown
  // is the name as the sysop gave it.
  void ReadDropFile(const std::string& name, const std::string& shown, bool notAFile);
  [[noreturn]] void NoDropFile(const std::string& where, const DropFault& fault, DropKind kind);
  void FillSession(const DropFacts& facts);
  // Hands the driver DOOR32.SYS's link for COM1: "" or why it cannot be one.
  std::string HandDropLink(int32_t handle);
  // The node text GetDorinfo is given, taken as the node's number.
  void TakeNodeText(std::string_view nodeText);

  Platform& p_;
  SessionIo io_{*this, p_};
  KeyWatch watch_{*this, p_};
  StatusDisplay status_{*this, p_};
  LineInput lineInput_{*this};
  bool systemDirWarned_ = false;
  MultiNode nodes_{*this};
};

}  // namespace door
