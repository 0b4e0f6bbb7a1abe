// The runtime builds the door's parts and joins them, bottom to top:
// session output (SessionIo), the status display, the session watch, key
// input, line input, file display and the multi-node functions; each part
// knows only the parts below it and the seams it uses. The runtime keeps the
// Session record, the drop file, start-up and the debug log (the board's
// setup the multi-node part asks for), and how the run is ending. The door
// calls the parts it needs directly.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "door/runtime/drop_formats.h"
#include "door/runtime/key_input.h"
#include "door/runtime/line_input.h"
#include "door/runtime/multinode.h"
#include "door/runtime/session.h"
#include "door/runtime/session_io.h"
#include "door/runtime/session_watch.h"
#include "door/runtime/showfile.h"
#include "door/runtime/status_display.h"
#include "platform/dos/end.h"
#include "platform/platform.h"

namespace door {

class Runtime final : public BoardSetup {
 public:
  explicit Runtime(Platform& platform);

  Platform& platform() { return p_; }

  Session session;
  // The parts, bottom to top (each with its own files).
  SessionIo& sessionIo() { return io_; }
  StatusDisplay& statusDisplay() { return status_; }
  SessionWatch& sessionWatch() { return watch_; }
  KeyInput& keyInput() { return keys_; }
  LineInput& lineInput() { return lineInput_; }
  FileDisplay& fileDisplay() { return files_; }
  MultiNode& nodes() { return nodes_; }

  // The application's exit procedure, run last at every end.
  std::function<void()> ExitHook = [] {};
  // How the program is ending (valid while the exit procedure runs).
  dos::ProgramEnd ending;
  // The exit procedure has reported the run-time error; no second report.
  bool errorReported = false;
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
  void WriteDebugLog(std::string_view text) override;
  std::string SystemDir() override;
  // Runs the application's exit procedure.
  void RuntimeExit();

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
  std::string ValidateDir(std::string_view dir) override;
  // A DOS name as the sysop gave it (shown), with the host path it leads to.
  std::string WhereIs(std::string_view dosName, std::string_view shown);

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
  SessionIo io_{session, p_.fossil(), p_.terminal(), p_.clock(), p_};
  StatusDisplay status_{session, io_, p_.terminal(), p_.clock()};
  SessionWatch watch_{session, io_, status_, p_.terminal(), p_.clock(), p_};
  KeyInput keys_{session, io_, watch_, status_, p_.terminal(), p_.clock(), p_};
  LineInput lineInput_{io_, keys_, status_};
  FileDisplay files_{{session, io_, keys_, lineInput_, status_, p_.paths(), p_.clock(), p_.terminal(), p_}};
  bool systemDirWarned_ = false;
  MultiNode nodes_{{session, io_, keys_, lineInput_, files_, p_.host(), p_, *this}};
};

}  // namespace door
