// Reading, laying out and running the pull-down menu.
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

namespace {

// One run of the menu: the table, where it goes, and what is highlighted.
class MenuRun {
 public:
  MenuRun(Kit& kit, const MenuTable& t, const MenuLayout& l, const MenuColors& c)
      : kit_(kit), t_(t), l_(l), c_(c) {}

  int main = 0;  // 0-based here
  int sub = 0;
  bool open = false;

  int Mains() const { return static_cast<int>(t_.mains.size()); }
  int Subs() const { return static_cast<int>(t_.mains[main].subs.size()); }
  const MenuEntry& Entry() const { return t_.mains[main]; }

  void OpenBar() {
    kit_.OpenWindow(1, 1, l_.barRight, 3, c_.text, c_.back, kMenuFrame);
    DrawFrame(kit_.writer(), 1, 1, l_.barRight, 3, *FindFrame(kMenuFrame), Attr(c_.frame, c_.back));
    DrawBar();
  }

  void DrawBar() {
    for (int i = 0; i < Mains(); ++i) {
      bool hi = i == main;
      DrawItem(l_.titleCol[i], kBarRow, t_.mains[i].title, hi ? c_.highText : c_.text,
               hi ? c_.mainHighBack : c_.back, 0);
    }
    if (!open) kit_.writer().SetCursor(l_.titleCol[main], kBarRow);
  }

  void OpenList() {
    const MenuLayout::List& b = l_.lists[main];
    kit_.OpenWindow(b.left, b.top, b.right, b.bottom, c_.text, c_.back, kMenuFrame);
    DrawFrame(kit_.writer(), b.left, b.top, b.right, b.bottom, *FindFrame(kMenuFrame),
              Attr(c_.frame, c_.back));
    open = true;
    DrawList();
  }

  void CloseList() {
    kit_.CloseWindow();
    open = false;
  }

  void DrawList() {
    const MenuLayout::List& b = l_.lists[main];
    for (int i = 0; i < Subs(); ++i) {
      bool hi = i == sub;
      DrawItem(b.left + 2, b.top + 1 + i, Entry().subs[i], hi ? c_.highText : c_.text,
               hi ? c_.subHighBack : c_.back, 1);
      // the padding left of the text shares the item's background
      kit_.writer().WriteAt(b.left + 1, b.top + 1 + i, Attr(c_.text, hi ? c_.subHighBack : c_.back), " ");
    }
    kit_.writer().SetCursor(b.left + 2, b.top + 1 + sub);
  }

  // Moves along the bar, taking an open list along.
  void MoveMain(int to) {
    bool wasOpen = open;
    if (open) CloseList();
    main = (to % Mains() + Mains()) % Mains();
    sub = 0;
    DrawBar();
    if (wasOpen) OpenList();
  }

  // Sub-picks whose key letter is key.
  std::vector<int> Matches(uint8_t key) const {
    std::vector<int> m;
    for (int i = 0; i < Subs(); ++i)
      if (LetterIs(Entry().subs[i], key)) m.push_back(i);
    return m;
  }

  int MainWithLetter(uint8_t key) const {
    for (int k = 1; k <= Mains(); ++k) {
      int i = (main + k) % Mains();
      if (LetterIs(t_.mains[i].title, key)) return i;
    }
    return -1;
  }

  // Takes the menu off the screen (restore) or leaves it drawn (drop).
  void Finish(bool leaveDrawn) {
    int windows = open ? 2 : 1;
    for (int i = 0; i < windows; ++i) leaveDrawn ? kit_.DropWindow() : kit_.CloseWindow();
    open = false;
  }

 private:
  // An item's text in fore on back, padded right by pad spaces, its key letter in the letter colour.
  void DrawItem(int col, int row, const MenuItem& it, uint8_t fore, uint8_t back, int pad) {
    screen::ScreenWriter& w = kit_.writer();
    w.WriteAt(col, row, Attr(fore, back), it.text + std::string(pad, ' '));
    if (it.letter >= 0)
      w.WriteAt(col + it.letter, row, Attr(c_.letter, back), std::string_view(&it.text[it.letter], 1));
    // a shorter item's remaining span in a list
    if (pad > 0) {
      const MenuLayout::List& b = l_.lists[main];
      int end = col + static_cast<int>(it.text.size()) + pad;
      if (end < b.right) w.ClearRect(end, row, b.right - 1, row, Attr(fore, back));
    }
  }

  Kit& kit_;
  const MenuTable& t_;
  const MenuLayout& l_;
  const MenuColors& c_;
};

}  // namespace

MenuPick PullDownMenu::Run(Kit& kit, const std::vector<std::string>& texts, MenuPick start) {
  MenuTable table = ReadMenuTable(texts);
  if (!table.error.empty()) kit.Fail(table.error);
  MenuLayout layout = LayOutMenu(table);
  if (!layout.error.empty()) kit.Fail(layout.error);

  MenuRun m(kit, table, layout, colors);
  bool startOpen = false;
  if (start.main >= 1 && start.main <= m.Mains()) {
    m.main = start.main - 1;
    if (start.sub != 0) {
      startOpen = true;
      m.sub = (start.sub >= 1 && start.sub <= m.Subs()) ? start.sub - 1 : 0;
    }
  }
  m.OpenBar();
  if (startOpen) m.OpenList();

  auto leave = [&]() {
    m.Finish(false);
    return MenuPick{0, 0};
  };
  auto pick = [&]() {
    MenuPick p{m.main + 1, m.sub + 1};
    m.Finish(switches.stayOnPick);
    return p;
  };

  for (;;) {
    Key k = kit.WaitKey();
    if (!m.open) {
      if (k.IsScan(screen::kScanLeft)) m.MoveMain(m.main - 1);
      else if (k.IsScan(screen::kScanRight)) m.MoveMain(m.main + 1);
      else if (k.IsScan(screen::kScanHome)) m.MoveMain(0);
      else if (k.IsScan(screen::kScanEnd)) m.MoveMain(m.Mains() - 1);
      else if (k.IsChar(kEnter) || k.IsScan(screen::kScanDown)) m.OpenList();
      else if (k.IsChar(kEsc)) {
        if (switches.escAtBarLeaves) return leave();
      } else if (k.Printable()) {
        int i = m.MainWithLetter(k.code);
        if (i >= 0) {
          m.MoveMain(i);
          m.OpenList();
        }
      }
      continue;
    }
    auto select = [&](int i) {
      m.sub = (i % m.Subs() + m.Subs()) % m.Subs();
      m.DrawList();
    };
    if (k.IsScan(screen::kScanUp)) select(m.sub - 1);
    else if (k.IsScan(screen::kScanDown)) select(m.sub + 1);
    else if (k.IsScan(screen::kScanHome)) select(0);
    else if (k.IsScan(screen::kScanEnd)) select(m.Subs() - 1);
    else if (k.IsScan(screen::kScanLeft)) m.MoveMain(m.main - 1);
    else if (k.IsScan(screen::kScanRight)) m.MoveMain(m.main + 1);
    else if (k.IsChar(kEnter)) return pick();
    else if (k.IsChar(kEsc)) {
      if (!switches.escClosesListOnly && switches.escAtBarLeaves) return leave();
      m.CloseList();
      m.DrawBar();
    } else if (k.Printable()) {
      std::vector<int> hits = m.Matches(k.code);
      if (hits.size() == 1) {
        select(hits[0]);
        return pick();
      }
      if (!hits.empty()) {
        auto next = std::upper_bound(hits.begin(), hits.end(), m.sub);
        select(next == hits.end() ? hits[0] : *next);
      }
    }
  }
}

}  // namespace kit
