// The file list: what it lists and how, and what Enter and Esc give back.
#include <sys/stat.h>
#include <utime.h>

#include "platform/kit/color.h"
#include "platform/kit/file_list.h"
#include "tests/kit/kit_fixture.h"

namespace kittest {
namespace {

const kit::FileListColors kColors{15, 1, 14};

TEST(FileList, MaskDirectoryIsEverythingUpToTheLastSeparator) {
  struct Row { const char* mask; const char* dir; };
  const Row rows[] = {{".\\Pirax*.cfg", ".\\"}, {"Pirax*.cfg", ""}, {"C:\\BBS\\*.*", "C:\\BBS\\"},
                      {"C:*.CFG", "C:"}, {"sub/x*.cfg", "sub/"}};
  for (const Row& r : rows) EXPECT_EQ(kit::MaskDirectory(r.mask), r.dir) << r.mask;
}

TEST(FileList, RowShowsNameSizeDateAndTime) {
  std::tm tm{};
  tm.tm_year = 92; tm.tm_mon = 2; tm.tm_mday = 7; tm.tm_hour = 9; tm.tm_min = 5; tm.tm_isdst = -1;
  int64_t t = std::mktime(&tm);
  EXPECT_EQ(kit::FileListRow("Pirax07.CFG", 220, t), " Pirax07.CFG        220  03-07-1992  09:05 ");
  EXPECT_EQ(kit::FileListRow("a-very-long-name.cfg", 5, t).substr(0, 14), " a-very-long- ");
}

class FileListTest : public KitTest {
 protected:
  void Touch(const std::string& name, size_t size) { dir.Write(name, std::string(size, 'x')); }
};

TEST_F(FileListTest, NothingMatchingSaysSoAndGivesAnEmptyName) {
  Touch("other.txt", 3);
  FillPattern();
  auto before = Snapshot();
  keys().Then([&] {
    EXPECT_EQ(Find(s(), kit::kNoFilesFound).first, kit::Kit::CentredColumn(kit::kNoFilesFound.size()));
    EXPECT_FALSE(Shows(s(), kit::kReadingFiles));
  });
  keys().Type("x");
  EXPECT_EQ(kit::FileList(kit, ".\\Pirax*.cfg", kColors), "");
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(FileListTest, EnterGivesTheFileWithTheMasksDirectoryEscGivesNothing) {
  Touch("Pirax01.CFG", 220);
  Touch("PIRAX7.CFG", 10);
  Touch("notes.txt", 1);
  struct Row { const char* what; std::function<void(StepKeyboard&)> keys; std::string want; };
  const Row rows[] = {
      {"first row", [](StepKeyboard& k) { k.Type("\r"); }, ".\\PIRAX7.CFG"},
      {"second row", [](StepKeyboard& k) { k.Press(screen::kScanDown).Type("\r"); }, ".\\Pirax01.CFG"},
      {"Down stops at the last", [](StepKeyboard& k) { k.Press(screen::kScanDown).Press(screen::kScanDown).Type("\r"); },
       ".\\Pirax01.CFG"},
      {"Esc", [](StepKeyboard& k) { k.Press(screen::kScanDown).Type("\x1b"); }, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    auto pp = TestTerminal::Make(dir.path());
    kit::Kit k(pp->host(), *pp);
    const screen::TextScreen& sc = pp->textScreen();
    pp->keys().Then([&] {
      // byte order of the names: 'I' before 'i'
      EXPECT_EQ(TextAt(sc, 20, 4, 12), "PIRAX7.CFG  ");
      EXPECT_EQ(TextAt(sc, 20, 5, 12), "Pirax01.CFG ");
      EXPECT_EQ(TextAt(sc, 33, 5, 9), "      220");
      EXPECT_EQ(TextAt(sc, 20, 6, 12), std::string(12, ' '));
      EXPECT_EQ(AttrAt(sc, 20, 4), kit::Attr(1, 15 & 7));  // the bar
      EXPECT_EQ(AttrAt(sc, 20, 5), kit::Attr(15, 1));
      EXPECT_TRUE(Shows(sc, " .\\Pirax*.cfg "));
    });
    r.keys(pp->keys());
    EXPECT_EQ(kit::FileList(k, ".\\Pirax*.cfg", kColors), r.want);
    EXPECT_EQ(k.WindowCount(), 0u);
  }
}

TEST_F(FileListTest, ListsEighteenRowsAndScrollsToTheRest) {
  for (int i = 0; i < 25; ++i) Touch("Pirax" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".CFG", 220);
  keys().Press(screen::kScanEnd).Then([&] {
    EXPECT_EQ(TextAt(s(), 20, 21, 11), "Pirax24.CFG");  // the last row of the 18
    EXPECT_EQ(TextAt(s(), 20, 4, 11), "Pirax07.CFG");
    EXPECT_EQ(s().At(20, 22).ch, 0xCD);                 // the frame below them
  });
  keys().Press(screen::kScanPgUp).Press(screen::kScanUp).Then([&] {
    EXPECT_EQ(TextAt(s(), 20, 4, 11), "Pirax05.CFG");
  });
  keys().Type("\r");
  EXPECT_EQ(kit::FileList(kit, ".\\Pirax*.cfg", kColors), ".\\Pirax05.CFG");
}

// Keys fed straight to the list: what each did and where the bar is after it.
TEST_F(FileListTest, EachKeySaysWhatItDid) {
  using E = kit::FileListEvent;
  using namespace screen;
  for (int i = 0; i < 25; ++i) Touch("Pirax" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".CFG", 220);
  struct Step { kit::Key key; E event; int selected; };
  struct Row { const char* what; std::vector<Step> steps; std::string answer; };
  const Row rows[] = {
      {"moves stop at the ends",
       {{Scan(kScanUp), E::Moved, 0}, {Scan(kScanDown), E::Moved, 1}, {Scan(kScanPgDn), E::Moved, 19},
        {Scan(kScanPgDn), E::Moved, 24}, {Scan(kScanDown), E::Moved, 24}, {Scan(kScanPgUp), E::Moved, 6},
        {Scan(kScanPgUp), E::Moved, 0}, {Scan(kScanEnd), E::Moved, 24}, {Scan(kScanHome), E::Moved, 0},
        {Scan(kScanDown), E::Moved, 1}, {Char(kit::kEnter), E::Taken, 1}},
       ".\\Pirax01.CFG"},
      {"keys with no use, then Esc",
       {{Char('x'), E::Unused, 0}, {Scan(kScanF1), E::Unused, 0}, {Scan(kScanLeft), E::Unused, 0},
        {Char(kit::kEsc), E::Left, 0}, {Char(kit::kEnter), E::Unused, 0}},
       ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    FillPattern();
    auto before = Snapshot();
    kit::FileListRun list(kit, ".\\Pirax*.cfg", kColors);
    for (size_t i = 0; i < r.steps.size(); ++i) {
      SCOPED_TRACE("key " + std::to_string(i));
      EXPECT_EQ(list.Handle(r.steps[i].key), r.steps[i].event);
      EXPECT_EQ(list.Selected(), r.steps[i].selected);
      if (list.Finished()) continue;
      int row = s().CursorRow();  // the cursor sits on the bar
      EXPECT_EQ(TextAt(s(), 20, row, 11), "Pirax" + std::string(r.steps[i].selected < 10 ? "0" : "") +
                                              std::to_string(r.steps[i].selected) + ".CFG");
      EXPECT_EQ(AttrAt(s(), 20, row), kit::Attr(1, 15 & 7));
    }
    EXPECT_TRUE(list.Finished());
    EXPECT_EQ(list.Answer(), r.answer);
    EXPECT_EQ(Snapshot(), before);
  }
  // Nothing matching: the notice, and any key finishes the list.
  kit::FileListRun none(kit, ".\\*.none", kColors);
  EXPECT_TRUE(Shows(s(), kit::kNoFilesFound));
  EXPECT_EQ(none.Handle(Scan(kScanDown)), E::Left);
  EXPECT_EQ(none.Answer(), "");
  EXPECT_EQ(kit.WindowCount(), 0u);
}

}  // namespace
}  // namespace kittest
