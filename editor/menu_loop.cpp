// Start-up and the menu loop: the menu table, what each pick runs, and the
// pick the menu reopens on.
#include <vector>

#include "editor/editor_app.h"

namespace editor {

namespace {

// The menu definition; trailing spaces pad the picks on screen.
const std::vector<std::string> kMenuTable = {
    "\\INFORMATION   ", "Credits       ",
    "\\COLOR SETUP   ", "PIRAXCFG Colors", "PIRAX   Colors ",
    "\\PIRAX SETUP   ", "Pick Node #   ", "Files & Paths ",
    "\\EXIT        ", "Quit To DOS ",
    "\\\\",
};

struct MenuAction {
  int main, sub;
  void (Editor::*run)();  // nullptr: leave the loop
};

}  // namespace

Editor::Editor(Host& host, Terminal& terminal)
    : host_(host), term_(terminal), kit_(host, terminal), colorDisplay_(terminal.console().Colour()) {
  menu.switches.escAtBarLeaves = true;
  menu.switches.escClosesListOnly = true;
  menu.switches.stayOnPick = true;
}

void Editor::Run() {
  NodePicked = false;
  NodeDigits = "01";
  LoadEditorColors();
  try {
    OpeningScreen();
    MenuLoop();
  } catch (const kit::QuitKey&) {
    // Ctrl-C anywhere: what is open is dropped unsaved, as Esc would leave it.
    kit_.ClearScreen();
    term_.writer().SetCursor(1, 7);
  }
  ClosingNotice();
}

void Editor::FilesAndPaths() {
  if (NodePicked) {
    EditNodeConfig();
    return;
  }
  MustPickNotice();
  // Past the end of its two-pick list, so the menu reopens on "Pick Node #".
  pick_.sub = 3;
}

void Editor::MenuLoop() {
  static constexpr MenuAction kActions[] = {
      {1, 1, &Editor::CreditsScreen},
      {2, 1, &Editor::EditEditorColors},
      {2, 2, &Editor::EditDoorColors},
      {3, 1, &Editor::PickNode},
      {3, 2, &Editor::FilesAndPaths},
      {4, 1, nullptr},
  };
  pick_ = {0, 0};
  for (;;) {
    pick_ = menu.Run(kit_, kMenuTable, pick_);
    bool leave = pick_.main == 0;
    for (const MenuAction& a : kActions) {
      if (a.main != pick_.main || a.sub != pick_.sub) continue;
      if (a.run) (this->*a.run)();
      else leave = true;
    }
    kit_.ClearScreen();
    if (leave) break;
  }
  term_.writer().SetCursor(1, 7);
}

}  // namespace editor
