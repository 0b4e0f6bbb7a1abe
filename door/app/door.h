// The door's own logic: start-up order and main menu, the node configuration
// and colour files, message entry, the access list and word filter, the
// output files, and the exit handler with its error log.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/records.h"
#include "door/runtime/ending.h"
#include "door/runtime/runtime.h"
#include "door/runtime/text.h"
#include "platform/dos/find.h"

namespace door {

inline constexpr const char* kDoorVersion = " V4.00 ";
// The build's version number (CMake's project version) is the one in the text.
static_assert(std::string_view(kDoorVersion) == std::string_view(" V" PIRAX_VERSION " "),
              "the door's version text and the project version differ");

// The message being written; kept for the run and cleared by each PostMessage.
struct MessageState {
  std::string PosterName;                 // text(35)
  std::string Subject;                    // text(68)
  std::array<std::string, 25> MessageLines;  // 1 to 24 used
  int16_t LineCount = 0;
  bool HasContent = false;
  bool SaveMessage = false;
  bool BadWordFound = false;
};

// The door's command line: "-C file" (the node configuration) and "-D file"
// (the drop file), in either order, each switch in any case and followed by
// its file, which may hold a path. Other words are passed over.
struct CommandLine {
  std::string ConfigFile = "Pirax01.cfg";  // upper-cased as DOS gave it
  std::string DropFile;                    // as given; empty: DORINFO1.DEF in the configured directory
  bool DropFileGiven = false;
};
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The output display files a saved message is written to: plain text
// (.ASC), ANSI colours (.ANS), AVATAR colours (.AVT).
struct OutputForms {
  bool asc = false, ans = false, avt = false;
  bool operator==(const OutputForms&) const = default;
};

// Whether a line written to the output files ends with CR LF.
enum class LineEnd : uint8_t { kNone, kCrLf };

// One output file form, with the colour last written to it.
struct OutputFile {
  bool open = false;
  bool colorKnown = false;
  Color color;
  int createError = 0;  // a failed create, reported at the next write
};

class Door {
 public:
  Door(Runtime& rt, std::vector<std::string> args);

  // Start-up and the main menu loop; ends only through Halt.
  void Run();

  Runtime& rt;
  // The runtime's parts the door calls.
  SessionIo& io;
  KeyInput& keys;
  LineInput& lines;
  StatusDisplay& status;
  FileDisplay& files;
  MultiNode& nodes;
  dos::Paths& paths;
  std::vector<std::string> args;
  CommandLine commandLine;
  common::NodeConfig NodeConfig;
  common::DoorColors DoorColors;
  OutputForms OutputKinds;
  bool NoAccess = false;
  MessageState msg;

  // The time of day now, and a wait of ms milliseconds on the caller's port.
  dos::DateTime Now() { return rt.platform().clock().Now(); }
  void Delay(int64_t ms) { rt.platform().Delay(ms, rt.session.ComPort); }

  // Colour helpers: a DoorColors foreground on BackColor, blink off.
  Color On(uint8_t fore, uint8_t blink = 0) const { return Color{DoorColors.BackColor, fore, blink}; }

  // --- start-up and menu (door.cpp)
  void Banner();
  void MainMenuScreen();
  void MenuLoop();
  void ViewPrevious();
  [[noreturn]] void LogOff();
  void Quit();  // the parting screen; the menu loop then returns
  void PressEnterPrompt();

  // --- configuration and colours (config.cpp)
  void SetDefaults();
  void LoadColors();
  std::string ConfigFileName() const;
  void LoadConfig();
  // The forms the node configuration's three switches select (each 0 or 1;
  // any other byte in them selects none).
  void DeriveOutputKinds();

  // --- message entry (message.cpp)
  void PostMessage();

  // --- access list and word filter (filters.cpp)
  void CheckNoAccess();
  void CheckBadWords();
  void ShowBadWords();  // menu choice B

  // --- output files (output.cpp)
  void OpenOutputFiles(std::string_view path, std::string_view name, OutputForms kinds);
  // One line to the selected files, its colour set where it changed.
  void WriteOutputLine(LineEnd end, Color colour, OutputForms kinds, std::string_view text);
  void CloseOutputFiles(std::string_view path, std::string_view name, OutputForms kinds);
  void WriteMessage();

  // --- exit handler (exit.cpp)
  void DoorExitHandler();
  // An error-log entry for a trouble that does not end the door.
  void LogTrouble(std::string_view text);
  void ExitMessage(uint8_t code);

 private:
  struct OutputFiles;
  std::shared_ptr<OutputFiles> out_;  // the three display files during one save
};

std::string ThanksLine();
std::string TerminationText(int code);
std::string ErrorText(int code);
using dos::HexWord;

// Runs a complete door session: start-up, menu, and the exit procedure
// exactly once. Gives the exit code.
int RunDoor(Platform& platform, const std::vector<std::string>& args);

}  // namespace door
