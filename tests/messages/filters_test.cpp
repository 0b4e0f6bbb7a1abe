// The access list PIRAX.NO and the word list PIRAX.BAD: who is refused,
// which words refuse a message, and menu choice B.
#include <gtest/gtest.h>

#include <cerrno>

#include "door/runtime/text.h"
#include "tests/messages/door_fixture.h"

namespace door {
namespace {

using testing_support::FaultyFs;

std::string NameLines(int count, const std::string& last) {
  std::string s;
  for (int i = 1; i < count; ++i) s += "CALLER " + std::to_string(i) + "\r\n";
  return s + last + "\r\n";
}

TEST_F(DoorTest, AccessList) {
  struct Case {
    const char* what;
    std::string list;
    std::string user;
    bool refused;
  };
  // An entry must equal the whole name apart from case, so spaces count and "John" does not refuse
  // John Smith. Entries are cut to 35 characters before comparing: 35 A's plus "tail" still match
  // a name of 35 a's.
  const Case cases[] = {
      {"listed in lower case", "someone else\r\njohn smith\r\n", "John Smith", true},
      {"no line end on the last line", "john smith", "John Smith", true},
      {"a leading space is part of the entry", " john smith\r\n", "John Smith", false},
      {"a trailing space too", "john smith \r\n", "John Smith", false},
      {"the first name only", "John\r\n", "John Smith", false},
      {"an empty list refuses nobody", "", "", false},
      {"an empty line refuses an empty name", "\r\n", "", true},
      {"the 100th line is read", NameLines(100, "JOHN SMITH"), "John Smith", true},
      {"the 101st is not", NameLines(101, "JOHN SMITH"), "John Smith", false},
      {"an entry is the first 35 characters", std::string(35, 'A') + "tail\r\n", std::string(35, 'a'), true},
  };
  for (const Case& c : cases) {
    board.Write("PIRAX.NO", c.list);
    rt->session.UserName = c.user;
    // Starts as the opposite of the expected result, so a check that leaves the flag untouched
    // fails in both directions.
    door->NoAccess = !c.refused;
    ClearSent();
    door->CheckNoAccess();
    EXPECT_EQ(door->NoAccess, c.refused) << c.what;
    EXPECT_EQ(Sent().find("NO ACCESS") != std::string::npos, c.refused) << c.what;
  }
}

TEST_F(DoorTest, RefusalLines) {
  board.Write("PIRAX.NO", "JOHN SMITH\r\n");
  // Without ANSI no colour sequences are sent, so the whole output can be compared.
  rt->session.AnsiGraphics = false;
  door->CheckNoAccess();
  EXPECT_EQ(Sent(), CenterText("John Smith Your Name Was found ", 78) + "\r\n" +
                        CenterText(" in the list of Names with NO ACCESS for this DOOR ", 78) + "\r\n\r\n" +
                        CenterText(" Please check with the SYSOP on your access.", 78) + "\r\n");
  // Without the file nobody is refused and nothing is sent.
  std::filesystem::remove(board / "PIRAX.NO");
  ClearSent();
  // The flag is still true from the first call; a missing list has to set it back to false.
  door->CheckNoAccess();
  EXPECT_FALSE(door->NoAccess);
  EXPECT_EQ(Sent(), "");
}

TEST_F(DoorTest, AccessListThatCannotBeReadEndsTheProgram) {
  Start(true);
  board.Write("PIRAX.NO", "JOHN SMITH\r\n");
  faulty.FailFrom(FaultyFs::Op::Open, 1, EACCES, "PIRAX.NO");
  EXPECT_EQ(EndCode([&] { door->CheckNoAccess(); }), 5);
  // The open must succeed again, or the read error would never be reached. The two failures end
  // with different codes, 5 for the open and 161 for the read.
  faulty.Clear();
  faulty.FailFrom(FaultyFs::Op::Read, 1, EIO, "PIRAX.NO");
  EXPECT_EQ(EndCode([&] { door->CheckNoAccess(); }), 161);
}

TEST_F(DoorTest, WordFilter) {
  struct Case {
    const char* what;
    std::string list;
    int count;
    std::vector<std::string> lines;
    bool found;
  };
  // Entries are searched for anywhere in a line, ignoring case. An empty string would be found in
  // every line, so an empty entry has to be passed over.
  const Case cases[] = {
      {"inside a word", "ASS\r\n", 1, {"a classic car"}, true},
      {"any case", "darn\r\n", 1, {"DaRn it"}, true},
      {"a trailing space belongs to the entry", "BAD \r\n", 1, {"a bad word"}, true},
      {"so a line ending with the word passes", "BAD \r\n", 1, {"this is bad"}, false},
      {"BadWordCount 0 checks nothing", "ASS\r\n", 0, {"classic"}, false},
      {"only the first BadWordCount entries", "ONE\r\nTWO\r\nTHREE\r\nFOUR\r\nFIVE\r\n", 2, {"five four three"}, false},
      {"the second of two", "ONE\r\nTWO\r\nTHREE\r\n", 2, {"x", "two"}, true},
      {"an empty entry matches nothing", "\r\nBAD\r\n", 1, {"anything"}, false},
      {"a count past the entries read", "BAD\r\n", 100, {"nice"}, false},
      {"a later line", "BAD\r\n", 1, {"fine", "fine", "bad"}, true},
      {"35 characters of a long entry", std::string(35, 'X') + "YYY\r\n", 1, {std::string(35, 'x') + "z"}, true},
  };
  for (const Case& c : cases) {
    board.Write("PIRAX.BAD", c.list);
    door->NodeConfig.BadWordCount = static_cast<int16_t>(c.count);
    // Lines left from the previous case could match this case's list.
    for (auto& l : door->msg.MessageLines) l.clear();
    // Message lines count from 1, so the first text goes to index 1.
    for (size_t i = 0; i < c.lines.size(); ++i) door->msg.MessageLines[i + 1] = c.lines[i];
    door->msg.BadWordFound = !c.found;
    // The waited time adds up over the cases, so only the difference belongs to this call. The
    // second is spent even when BadWordCount is 0.
    int64_t before = p->waitedMs;
    door->CheckBadWords();
    EXPECT_EQ(door->msg.BadWordFound, c.found) << c.what;
    EXPECT_EQ(p->waitedMs - before, 1000) << c.what;  // found or not
  }
}

TEST_F(DoorTest, WordListThatWillNotOpenMatchesNothing) {
  Start(true);
  board.Write("PIRAX.BAD", "BAD\r\n");
  door->NodeConfig.BadWordCount = 1;
  door->msg.MessageLines[1] = "bad";
  faulty.FailFrom(FaultyFs::Op::Open, 1, EACCES, "PIRAX.BAD");
  // Unlike the access list, a word list that fails to open does not end the program; a read error
  // after a good open does.
  door->CheckBadWords();
  EXPECT_FALSE(door->msg.BadWordFound);
  faulty.Clear();
  faulty.FailFrom(FaultyFs::Op::Read, 1, EIO, "PIRAX.BAD");
  EXPECT_EQ(EndCode([&] { door->CheckBadWords(); }), 161);
}

TEST_F(DoorTest, ChoiceBShowsTheWholeList) {
  rt->session.AnsiGraphics = false;
  // The count limits the filter only: all three words are shown although one is in force.
  door->NodeConfig.BadWordCount = 1;
  board.Write("PIRAX.BAD", "ONE\r\nTWO\r\nTHREE\r\n");
  // The list ends in a pause, so its Enter must be queued before the call.
  Type("\r");
  door->ShowBadWords();
  EXPECT_EQ(Sent(), "\x0cONE\r\nTWO\r\nTHREE\r\n\r\n" + CenterText("Press < Enter > to Continue :", 78));

  std::filesystem::remove(board / "PIRAX.BAD");
  ClearSent();
  Type("\r");
  door->ShowBadWords();
  // With no list there is no form feed in front, so the screen is not cleared.
  EXPECT_EQ(Sent(), CenterText(" The Sysop Has Not Assigned any Bad words for this Door.", 78) + "\r\n\r\n" +
                        CenterText("Press < Enter > to Continue :", 78));
}

}  // namespace
}  // namespace door
