// DOS wildcard rows, in the manner of DOSBox's WildFileCmp("TEST.EXE", "*.*").
#include <gtest/gtest.h>

#include <string>

#include "platform/dos/path.h"

namespace {

struct WildRow {
  const char* pattern;
  const char* name;
  bool match;
};

const WildRow kWildRows[] = {
    {"*.*", "TEST.EXE", true},
    {"*.*", "TEST", true},
    {"*.*", ".profile", true},
    {"*", "TEST", true},
    {"*", "TEST.EXE", false},          // no dot: the extension must be empty
    {"*.", "README", true},
    {"*.", "README.TXT", false},
    {"TEST.*", "TEST", true},          // NAME.* also finds NAME
    {"TEST.*", "test.exe", true},
    {"TEST.*", "TESTS.EXE", false},
    {"T*.E?E", "test.exe", true},
    {"T?ST.EXE", "TEST.EXE", true},
    {"T?ST.EXE", "TST.EXE", false},
    {"TEST?.EXE", "TEST.EXE", true},   // '?' meets the blank padding past the end
    {"TEST?.EXE", "TEST12.EXE", false},
    {"DORINFO?.DEF", "dorinfo1.def", true},
    {"DORINFO?.DEF", "DORINFO.DEF", true},
    {"DORINFO?.DEF", "DORINFO1.DEFX", false},
    {"A*Z.TXT", "ABC.TXT", true},      // after '*' nothing of the part counts
    {"*.TXT", "notes.old.txt", true},  // the extension begins at the last dot
    {"*.OLD", "notes.old.txt", false},
    {"*.DE", "X.DEF", false},
    {"NAME.TXT", "NAME.TX", false},
    {"NAME.TXT", "NAME.TXTX", false},
    {"LONGFILENAME.TEXT", "longfilename.text", true},  // host names are not cut to 8.3
    {"LONGFILEN*.*", "LONGFILE.TXT", false},
    {"\x8e*.*", "\x8e" "a.txt", true},
    {"\x84*.*", "\x8e.txt", false},   // only ASCII letters have a case
    {"", "X", false},
};

TEST(Wildcard, MatchesAsDosDoes) {
  for (const WildRow& row : kWildRows)
    EXPECT_EQ(dos::WildcardMatch(row.pattern, row.name), row.match)
        << "WildcardMatch(\"" << row.pattern << "\", \"" << row.name << "\")";
}

}  // namespace
