// The pull-down menu. Its definition is a table of texts read in order: a
// text beginning with a backslash starts a main pick (the rest is its
// title), the texts after it up to the next main pick are its sub-picks, and
// the text of two backslashes ends the table. A pick's key letter is its
// first capital letter (A to Z).
//
// Look (the kit's own choice): the main picks sit side by side on row 2
// inside a single-line frame that starts at column 1, row 1, the first title
// at column 3 and each next one two columns after the last; a sub-pick list
// is a single-line framed box whose left edge is one column left of its main
// pick's title, from row 4 down, with one space either side of each text.
//
// A MenuRun is the menu on the screen: it takes one key at a time and says
// what the key did; it never waits. PullDownMenu::Run is the key wait
// around it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kit/kit.h"

namespace kit {

// The seven menu colours, in the kit's order.
struct MenuColors {
  uint8_t text = 14;          // pick text
  uint8_t back = 1;           // menu background
  uint8_t letter = 11;        // pick letter
  uint8_t mainHighBack = 4;   // highlighted main pick background
  uint8_t highText = 14;      // highlighted pick text
  uint8_t subHighBack = 4;    // highlighted sub-pick background
  uint8_t frame = 3;          // frames
  bool operator==(const MenuColors&) const = default;
  static MenuColors ColorDefaults() { return {14, 1, 11, 4, 14, 4, 3}; }
  static MenuColors MonoDefaults() { return {7, 0, 15, 7, 0, 7, 7}; }
};

// The three menu switches; all off is the kit's default.
struct MenuSwitches {
  bool escAtBarLeaves = false;     // off: Esc on the bar is ignored
  bool escClosesListOnly = false;  // off: Esc in a list acts as Esc on the bar
  bool stayOnPick = false;         // off: the screen under the menu comes back after a pick
};

// A main and sub pick, counted from 1; main 0 means the menu was left.
struct MenuPick {
  int main = 0;
  int sub = 0;
  bool operator==(const MenuPick&) const = default;
};

struct MenuItem {
  std::string text;
  int letter = -1;  // index of the key letter in text, -1 when it has none
};

struct MenuEntry {
  MenuItem title;
  std::vector<MenuItem> subs;
};

struct MenuTable {
  static constexpr size_t kMaxTexts = 60;
  static constexpr size_t kMaxTextLength = 30;
  std::vector<MenuEntry> mains;
  std::string error;  // why the table cannot be used; empty when it can
};

// Reads a definition table (pure; nothing is drawn).
MenuTable ReadMenuTable(const std::vector<std::string>& texts);

// Where the menu's parts go on the screen.
struct MenuLayout {
  int barRight = 0;               // the bar's frame: (1,1)-(barRight,3)
  std::vector<int> titleCol;      // column of each main pick's title
  struct List { int left, top, right, bottom; };
  std::vector<List> lists;        // each main pick's drop-down frame
  std::string error;              // empty when the menu fits the screen
};
MenuLayout LayOutMenu(const MenuTable& table);

class PullDownMenu {
 public:
  MenuColors colors;
  MenuSwitches switches;

  // Runs the menu on the definition table from start (see MenuRun) with
  // the kit's key wait, until a pick or Esc finishes it.
  MenuPick Run(Kit& kit, const std::vector<std::string>& texts, MenuPick start);
};

// What one key did to the menu.
enum class MenuEvent {
  Unused,  // a key with no use where the menu is, or any key after it finished
  Moved,   // the highlight moved (along the bar, taking an open list along, or in the list)
  Opened,  // a list opened
  Closed,  // the open list closed; the bar has the keys
  Picked,  // a sub-pick was taken and the menu finished: Pick() says which
  Left,    // the menu was left with Esc and finished: Pick() is {0, 0}
};

class MenuRun {
 public:
  // Reads the table, lays it out and draws the menu in the menu's colours,
  // from start: main 0 (or one outside the table) starts on the first main
  // pick with no list open; sub 0 opens no list; a sub beyond the list
  // opens it on its first pick. A table the kit cannot accept ends the
  // program with the kit's message.
  MenuRun(Kit& kit, const PullDownMenu& menu, const std::vector<std::string>& texts, MenuPick start);
  MenuRun(const MenuRun&) = delete;
  MenuRun& operator=(const MenuRun&) = delete;

  // Takes one key, leaves the screen as the sysop sees it while the next key
  // is awaited, and says what it did. Keys: Left/Right (and Home/End on
  // the bar) move along the bar and take an open list with them, Enter or
  // Down opens a list, Up/Down/Home/End move in it, Enter picks, a key
  // letter picks at once unless two picks share it (then it moves to the
  // next of them), Esc as the switches say. A finished menu is off the
  // screen, or left drawn after a pick when the switches say so.
  MenuEvent Handle(Key k);

  // The highlighted pick, counted from 1, sub 0 while no list is open (the
  // start that would bring the menu back as it is).
  MenuPick Highlight() const { return {main_ + 1, open_ ? sub_ + 1 : 0}; }
  bool Finished() const { return finished_; }
  // The answer once finished: the pick, or {0, 0} for a menu left.
  MenuPick Pick() const { return pick_; }

 private:
  int Mains() const { return static_cast<int>(t_.mains.size()); }
  int Subs() const { return static_cast<int>(t_.mains[main_].subs.size()); }
  const MenuEntry& Entry() const { return t_.mains[main_]; }

  MenuEvent OnBar(Key k);
  MenuEvent InList(Key k);
  void OpenBar();
  void DrawBar();
  void OpenList();
  void CloseList();
  void DrawList();
  void MoveMain(int to);
  void Select(int sub);
  std::vector<int> Matches(uint8_t key) const;
  int MainWithLetter(uint8_t key) const;
  MenuEvent Finish(MenuPick answer, bool leaveDrawn);
  void DrawItem(int col, int row, const MenuItem& it, uint8_t fore, uint8_t back, int pad);

  Kit& kit_;
  const MenuColors c_;
  const MenuSwitches switches_;
  MenuTable t_;
  MenuLayout l_;
  int main_ = 0;  // 0-based here
  int sub_ = 0;
  bool open_ = false;
  bool finished_ = false;
  MenuPick pick_;
};

}  // namespace kit
