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
    auto pp = TestPlatform::Make(dir.path());
    kit::Kit k(*pp);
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

}  // namespace
}  // namespace kittest
