// The editor's state for one run and its operations, named as the sysop's
// manual names them. Each operation lives in the file of its noun:
// the entry point and the program's ends (run.cpp), start-up and the menu
// loop (menu_loop.cpp), the information screens (info_screens.cpp), the node
// files and their form (node_config.cpp), the two colour files and their
// forms (door_colors.cpp, editor_colors.cpp), what the forms share
// (form_screen.cpp), and writing a record file anew (record_file.cpp).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "common/records.h"
#include "platform/kit/form.h"
#include "platform/kit/kit.h"
#include "platform/kit/menu.h"
#include "platform/host.h"
#include "platform/terminal.h"

namespace editor {

// The colours (PC colour numbers) and the frame of the editor's own dialogue
// windows, which no colour file changes.
constexpr uint8_t kBlack = 0, kBlue = 1, kYellow = 14, kWhite = 15;
constexpr int kDouble = 2;  // the double-line frame

// File names, in the current directory.
constexpr std::string_view kEditorColorFile = "PIRAXCFG.CLR";
constexpr std::string_view kDoorColorFile = "Pirax.CLR";

class Editor {
 public:
  Editor(Host& host, Terminal& terminal);

  // Start-up, the menu loop and the closing notice; any other end leaves by
  // dos::ProgramEnd.
  void Run();

  void LoadEditorColors();
  void OpeningScreen();
  void MenuLoop();
  void CreditsScreen();
  void ClosingNotice();

  void PickNode();
  void EditNodeConfig();
  void SaveDialog();
  void MustPickNotice();
  void CreateDefaultConfig();
  void ReadNodeFile();

  void EditDoorColors();
  void EditEditorColors();
  void CreateDoorColors();
  void LoadDoorColors();

  // Program state.
  common::EditorColors colors;  // the working copy of PIRAXCFG.CLR; all 0 until loaded
  kit::PullDownMenu menu;       // its colours and switches
  bool NodePicked = false;
  std::string NodeDigits = "01";  // text(2)
  std::string NodeFileName;       // text(12)
  common::NodeConfig node;        // the node record being worked on
  common::DoorColors door;        // the Pirax.CLR record being worked on

 private:
  // "Files & Paths": the form when a node is picked, else the notice.
  void FilesAndPaths();
  void DeriveMenuColors();

  // What the full-screen forms share (form_screen.cpp).
  void FormScreen();
  kit::FormColors FormColorsNow() const;
  void ColorNumberWindow(int top, int bottom, int numbersRow, int blackRow, int titleRow);
  // One field of a colour form: its label, where it stands, the colour it edits.
  struct ColorField {
    int labelCol, row;
    std::string_view label;
    int fieldCol;
    uint8_t* value;
    std::string_view picture;
    int lowest, highest;
    std::string_view help;
  };
  struct ScreenText {
    int col, row;
    std::string_view text;
  };
  // One of the two colour screens, as it stands: its headings, its fields,
  // where the colour-number window lies, the save question's second line,
  // and what is shown (for how long) after each answer.
  struct ColorScreen {
    std::span<const ScreenText> headings;
    std::span<const ColorField> fields;
    int numbersTop, numbersBottom, numbersRow, blackRow, titleRow;
    std::string_view question;
    std::string_view keptText;
    int keptPauseMs;
    std::string_view savedText;
    int savedPauseMs;
  };
  // Shows a colour screen and runs its form, asks the save question, then
  // tells the answer and does keep (N) or save (Y) before the pause.
  void RunColorScreen(const ColorScreen& screen, const std::function<void()>& keep,
                      const std::function<void()>& save);
  // Runs a colour form: the fields in table order (the last and the first
  // are neighbours), help texts centred on row 23.
  void RunColorForm(std::span<const ColorField> fields);
  // Asks the colour forms' save question; true for Y, false for N.
  bool AskSaveColors(std::string_view secondLine);
  // Waits for one of keys (upper-case letters match either case, 13 is Enter).
  uint8_t WaitForOneOf(std::string_view keys);

  Host& host_;
  Terminal& term_;
  kit::Kit kit_;
  kit::MenuPick pick_;  // the pick the menu reopens on
  // The colour start values apply on a terminal with colours (the PC's
  // colour buffer at B800h); the monochrome ones on one without (vt100).
  bool colorDisplay_;
};

// The node a name from the file list stands for: what follows its first
// seven characters (".\Pirax"), up to the first dot, "0"-filled to two and
// cut to two, so ".\PIRAX7.CFG" is 07 and ".\PIRAX123.C" is 12.
std::string NodeDigitsFromListName(const std::string& name);
// Node number as two digits: a "0" in front of one digit, cut to text(2).
std::string NodeDigitsOf(long number);
// A path as a node file stores it: a backslash at the end when it has none,
// cut to 40, upper-cased (ASCII letters only, as DOS UpCase).
std::string SavedPath(std::string path);

}  // namespace editor
