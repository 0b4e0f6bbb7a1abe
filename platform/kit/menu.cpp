// Reading and laying out the pull-down menu, and the menu taking keys.
#include "platform/kit/menu.h"

#include <algorithm>

#include "platform/dos/ascii.h"
#include "platform/kit/color.h"
#include "platform/kit/frame.h"

namespace kit {

namespace {

constexpr int kMenuFrame = 1;  // single line
constexpr int kBarRow = 2;
constexpr int kFirstTitleCol = 3;
constexpr int kTitleGap = 2;
constexpr int kListTop = 4;

MenuItem MakeItem(std::string text) {
  MenuItem it;
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] >= 'A' && text[i] <= 'Z') {
      it.letter = static_cast<int>(i);
      break;
    }
  it.text = std::move(text);
  return it;
}

bool LetterIs(const MenuItem& it, uint8_t key) {
  return it.letter >= 0 && dos::AsciiUpper(key) == static_cast<uint8_t>(it.text[it.letter]);
}

}  // namespace

MenuTable ReadMenuTable(const std::vector<std::string>& texts) {
  MenuTable t;
  auto fail = [&](std::string why) {
    t.mains.clear();
    t.error = std::move(why);
    return t;
  };
  for (size_t i = 0;; ++i) {
    if (i >= texts.size() || i >= MenuTable::kMaxTexts) return fail("Menu table has no end");
    const std::string& s = texts[i];
    if (s.size() > MenuTable::kMaxTextLength) return fail("Menu text too long: " + s);
    if (s == "\\\\") break;
    if (!s.empty() && s[0] == '\\') {
      t.mains.push_back({MakeItem(s.substr(1)), {}});
    } else {
      if (t.mains.empty()) return fail("Menu pick before the first main pick: " + s);
      t.mains.back().subs.push_back(MakeItem(s));
    }
  }
  if (t.mains.empty()) return fail("Menu table has no main picks");
  for (const MenuEntry& e : t.mains)
    if (e.subs.empty()) return fail("Main pick without sub-picks: " + e.title.text);
  return t;
}

MenuLayout LayOutMenu(const MenuTable& table) {
  MenuLayout l;
  int col = kFirstTitleCol;
  for (const MenuEntry& e : table.mains) {
    l.titleCol.push_back(col);
    l.barRight = col + static_cast<int>(e.title.text.size()) + 1;
    col += static_cast<int>(e.title.text.size()) + kTitleGap;
  }
  if (l.barRight > screen::kCols) l.error = "Menu bar wider than the screen";
  for (size_t i = 0; i < table.mains.size(); ++i) {
    size_t width = 0;
    for (const MenuItem& it : table.mains[i].subs) width = std::max(width, it.text.size());
    MenuLayout::List list;
    list.left = l.titleCol[i] - 1;
    list.right = list.left + static_cast<int>(width) + 3;
    if (list.right > screen::kCols) {
      list.left -= list.right - screen::kCols;
      list.right = screen::kCols;
    }
    list.top = kListTop;
    list.bottom = kListTop + static_cast<int>(table.mains[i].subs.size()) + 1;
    if (list.left < 1 || list.bottom > screen::kRows) l.error = "Menu list larger than the screen";
    l.lists.push_back(list);
  }
  return l;
}

MenuRun::MenuRun(Kit& kit, const PullDownMenu& menu, const std::vector<std::string>& texts, MenuPick start)
    : kit_(kit), c_(menu.colors), switches_(menu.switches), t_(ReadMenuTable(texts)) {
  if (!t_.error.empty()) kit_.Fail(t_.error);
  l_ = LayOutMenu(t_);
  if (!l_.error.empty()) kit_.Fail(l_.error);
  bool startOpen = false;
  if (start.main >= 1 && start.main <= Mains()) {
    main_ = start.main - 1;
    if (start.sub != 0) {
      startOpen = true;
      sub_ = (start.sub >= 1 && start.sub <= Subs()) ? start.sub - 1 : 0;
    }
  }
  OpenBar();
  if (startOpen) OpenList();
}

void MenuRun::OpenBar() {
  kit_.OpenWindow(1, 1, l_.barRight, 3, c_.text, c_.back, kMenuFrame);
  DrawFrame(kit_.writer(), 1, 1, l_.barRight, 3, *FindFrame(kMenuFrame), Attr(c_.frame, c_.back));
  DrawBar();
}

void MenuRun::DrawBar() {
  for (int i = 0; i < Mains(); ++i) {
    bool hi = i == main_;
    DrawItem(l_.titleCol[i], kBarRow, t_.mains[i].title, hi ? c_.highText : c_.text,
             hi ? c_.mainHighBack : c_.back, 0);
  }
  if (!open_) kit_.writer().SetCursor(l_.titleCol[main_], kBarRow);
}

void MenuRun::OpenList() {
  const MenuLayout::List& b = l_.lists[main_];
  kit_.OpenWindow(b.left, b.top, b.right, b.bottom, c_.text, c_.back, kMenuFrame);
  DrawFrame(kit_.writer(), b.left, b.top, b.right, b.bottom, *FindFrame(kMenuFrame), Attr(c_.frame, c_.back));
  open_ = true;
  DrawList();
}

void MenuRun::CloseList() {
  kit_.CloseWindow();
  open_ = false;
}

void MenuRun::DrawList() {
  const MenuLayout::List& b = l_.lists[main_];
  for (int i = 0; i < Subs(); ++i) {
    bool hi = i == sub_;
    DrawItem(b.left + 2, b.top + 1 + i, Entry().subs[i], hi ? c_.highText : c_.text,
             hi ? c_.subHighBack : c_.back, 1);
    // the padding left of the text shares the item's background
    kit_.writer().WriteAt(b.left + 1, b.top + 1 + i, Attr(c_.text, hi ? c_.subHighBack : c_.back), " ");
  }
  kit_.writer().SetCursor(b.left + 2, b.top + 1 + sub_);
}

// Moves along the bar, taking an open list along.
void MenuRun::MoveMain(int to) {
  bool wasOpen = open_;
  if (open_) CloseList();
  main_ = (to % Mains() + Mains()) % Mains();
  sub_ = 0;
  DrawBar();
  if (wasOpen) OpenList();
}

// Moves in the open list, round from either end.
void MenuRun::Select(int sub) {
  sub_ = (sub % Subs() + Subs()) % Subs();
  DrawList();
}

// Sub-picks whose key letter is key.
std::vector<int> MenuRun::Matches(uint8_t key) const {
  std::vector<int> m;
  for (int i = 0; i < Subs(); ++i)
    if (LetterIs(Entry().subs[i], key)) m.push_back(i);
  return m;
}

// The next main pick after the highlighted one whose key letter is key, or -1.
int MenuRun::MainWithLetter(uint8_t key) const {
  for (int k = 1; k <= Mains(); ++k) {
    int i = (main_ + k) % Mains();
    if (LetterIs(t_.mains[i].title, key)) return i;
  }
  return -1;
}

// Takes the menu off the screen (restore) or leaves it drawn (drop).
MenuEvent MenuRun::Finish(MenuPick answer, bool leaveDrawn) {
  int windows = open_ ? 2 : 1;
  for (int i = 0; i < windows; ++i) leaveDrawn ? kit_.DropWindow() : kit_.CloseWindow();
  open_ = false;
  finished_ = true;
  pick_ = answer;
  return answer.main == 0 ? MenuEvent::Left : MenuEvent::Picked;
}

// An item's text in fore on back, padded right by pad spaces, its key letter in the letter colour.
void MenuRun::DrawItem(int col, int row, const MenuItem& it, uint8_t fore, uint8_t back, int pad) {
  screen::ScreenWriter& w = kit_.writer();
  w.WriteAt(col, row, Attr(fore, back), it.text + std::string(pad, ' '));
  if (it.letter >= 0)
    w.WriteAt(col + it.letter, row, Attr(c_.letter, back), std::string_view(&it.text[it.letter], 1));
  // a shorter item's remaining span in a list
  if (pad > 0) {
    const MenuLayout::List& b = l_.lists[main_];
    int end = col + static_cast<int>(it.text.size()) + pad;
    if (end < b.right) w.ClearRect(end, row, b.right - 1, row, Attr(fore, back));
  }
}

MenuEvent MenuRun::Handle(Key k) {
  if (finished_) return MenuEvent::Unused;
  return open_ ? InList(k) : OnBar(k);
}

MenuEvent MenuRun::OnBar(Key k) {
  if (k.IsScan(screen::kScanLeft)) MoveMain(main_ - 1);
  else if (k.IsScan(screen::kScanRight)) MoveMain(main_ + 1);
  else if (k.IsScan(screen::kScanHome)) MoveMain(0);
  else if (k.IsScan(screen::kScanEnd)) MoveMain(Mains() - 1);
  else if (k.IsChar(kEnter) || k.IsScan(screen::kScanDown)) {
    OpenList();
    return MenuEvent::Opened;
  } else if (k.IsChar(kEsc)) {
    return switches_.escAtBarLeaves ? Finish({0, 0}, false) : MenuEvent::Unused;
  } else if (k.Printable()) {
    int i = MainWithLetter(k.code);
    if (i < 0) return MenuEvent::Unused;
    MoveMain(i);
    OpenList();
    return MenuEvent::Opened;
  } else {
    return MenuEvent::Unused;
  }
  return MenuEvent::Moved;
}

MenuEvent MenuRun::InList(Key k) {
  if (k.IsScan(screen::kScanUp)) Select(sub_ - 1);
  else if (k.IsScan(screen::kScanDown)) Select(sub_ + 1);
  else if (k.IsScan(screen::kScanHome)) Select(0);
  else if (k.IsScan(screen::kScanEnd)) Select(Subs() - 1);
  else if (k.IsScan(screen::kScanLeft)) MoveMain(main_ - 1);
  else if (k.IsScan(screen::kScanRight)) MoveMain(main_ + 1);
  else if (k.IsChar(kEnter)) return Finish({main_ + 1, sub_ + 1}, switches_.stayOnPick);
  else if (k.IsChar(kEsc)) {
    if (!switches_.escClosesListOnly && switches_.escAtBarLeaves) return Finish({0, 0}, false);
    CloseList();
    DrawBar();
    return MenuEvent::Closed;
  } else if (k.Printable()) {
    std::vector<int> hits = Matches(k.code);
    if (hits.empty()) return MenuEvent::Unused;
    if (hits.size() == 1) {
      Select(hits[0]);
      return Finish({main_ + 1, sub_ + 1}, switches_.stayOnPick);
    }
    auto next = std::upper_bound(hits.begin(), hits.end(), sub_);
    Select(next == hits.end() ? hits[0] : *next);
  } else {
    return MenuEvent::Unused;
  }
  return MenuEvent::Moved;
}

MenuPick PullDownMenu::Run(Kit& kit, const std::vector<std::string>& texts, MenuPick start) {
  MenuRun menu(kit, *this, texts, start);
  while (!menu.Finished()) menu.Handle(kit.WaitKey());
  return menu.Pick();
}

}  // namespace kit
