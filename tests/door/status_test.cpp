// The sysop's status display on the screen model.
#include "platform/screen/keyboard.h"
#include "tests/door/runtime_fixture.h"

namespace door {
namespace {

// Checks rows 24 and 25 of the screen model after the session's data has been laid out as status
// pages. SetUp fills the session, builds the pages and turns the display on; each test then
// changes session data, a page's text or the page selected, draws, and reads the rows back. The
// last test sends session output instead, to show that it scrolls above the status rows.
class StatusTest : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    auto& s = rt->session;
    s.UserName = "John Smith";
    s.UserCity = "TORONTO";
    s.BaudText = "300 BAUD,N,8,1";
    s.SecurityLevel = 100;
    s.TimeLeft = 45;
    s.DoorName = " PIRAX  V4.00 ";
    s.BbsName = "THE TEST BOARD";
    s.SysopName = "Mary Sysop";
    rt->statusDisplay().BuildPages();
    rt->statusDisplay().SetOn(true);
  }
  // Rows count from 1 but the string from 0, so substr(39, 6) is columns 40 to 45.
  std::string Row(int r) { return p->textScreen().RowText(r); }
};

TEST_F(StatusTest, PageOneForJohnSmithOfToronto) {
  rt->statusDisplay().Redraw();
  std::string line1 = " John Smith of Toronto at 300 Bps   " + std::string(33, ' ') + "[Line 01]";
  EXPECT_EQ(Row(24).substr(0, line1.size()), line1);
  EXPECT_EQ(Row(25).substr(0, 19), " Security: 100     ");
  EXPECT_EQ(Row(25).substr(19, 15), "Time : 45 Min  ");
  EXPECT_EQ(Row(25).substr(39, 6), "[ANSI]");
  for (int c = 1; c <= 80; ++c) EXPECT_EQ(p->textScreen().At(c, 24).attr, 0x70) << c;
}

// The flag changes after BuildPages, so Redraw alone must pick it up.
TEST_F(StatusTest, AnsiOffShowsSixSpaces) {
  rt->session.AnsiGraphics = false;
  rt->statusDisplay().Redraw();
  EXPECT_EQ(Row(25).substr(39, 6), "      ");
}

// Blank, name, " of ", city and " at 300 Bps   " take 1 + 30 + 4 + 30 + 14 = 79 columns, leaving
// no room for the line field.
TEST_F(StatusTest, LongNameAndCityLoseTheLineField) {
  rt->session.UserName = std::string(30, 'n');
  rt->session.UserCity = std::string(30, 'c');
  rt->statusDisplay().BuildPages();
  rt->statusDisplay().Redraw();
  EXPECT_EQ(Row(24).size(), 80u);
  EXPECT_EQ(Row(24).find("[Line 01]"), std::string::npos);
  EXPECT_EQ(Row(24)[79], ' ');  // column 80 stays blank
}

// Page 5 is blank yet keeps the bar's attribute 0x70, while 10 switches the display off and
// selecting a page brings it back.
TEST_F(StatusTest, PagesAndOff) {
  rt->statusDisplay().SelectPage(5);
  EXPECT_EQ(Row(24), std::string(80, ' '));
  EXPECT_EQ(p->textScreen().At(1, 25).attr, 0x70);
  rt->statusDisplay().SelectPage(10);
  EXPECT_FALSE(rt->statusDisplay().On());
  EXPECT_EQ(p->textScreen().At(1, 25).attr, 0x07);
  rt->statusDisplay().SelectPage(1);
  EXPECT_TRUE(rt->statusDisplay().On());
  EXPECT_EQ(Row(24).substr(1, 10), "John Smith");
}

TEST_F(StatusTest, PageThreeShowsSnoop) {
  rt->session.StartDate = "03-07-92";
  rt->session.StartTime = "09:05:03";
  rt->statusDisplay().SelectPage(3);
  EXPECT_NE(Row(25).find("[Snoop ON]"), std::string::npos);
  EXPECT_EQ(Row(24).substr(1, 38), "Program started on: 03-07-92 at 09:05 ");
  rt->sessionIo().SetSnoop(false);
  rt->statusDisplay().Redraw();
  EXPECT_NE(Row(25).find("[Snoop OFF]"), std::string::npos);
}

// The tilde itself is replaced and the Z stays; a tilde ending the text gives a question mark too.
TEST_F(StatusTest, UnknownFieldLetterBecomesQuestionMark) {
  rt->statusDisplay().SetPage(4, "a~Zb~", "");
  rt->statusDisplay().SelectPage(4);
  EXPECT_EQ(Row(24).substr(0, 6), " a?Zb?");
}

TEST_F(StatusTest, LineOnRow23ScrollsOnlyRowsOneTo23) {
  rt->statusDisplay().Redraw();
  p->writer().WriteAt(1, 2, 0x07, "second row");
  p->writer().SetCursor(1, 23);
  rt->sessionIo().SendLine(rt->sessionIo().CurrentColor(), "last");
  EXPECT_EQ(Row(1).substr(0, 10), "second row");
  EXPECT_EQ(Row(22).substr(0, 4), "last");
  EXPECT_EQ(p->textScreen().CursorRow(), 23);
  EXPECT_EQ(p->textScreen().CursorCol(), 1);
  EXPECT_EQ(Row(24).substr(1, 10), "John Smith");
}

}  // namespace
}  // namespace door
