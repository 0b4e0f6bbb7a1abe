// Text, number and clock helpers as rows.
#include "door/runtime/text.h"

#include <gtest/gtest.h>

namespace door {
namespace {

TEST(TextHelpers, TimeAndDate) {
  EXPECT_EQ(TimeStr({1992, 3, 7, 9, 5, 3, 0}), "09:05:03");
  EXPECT_EQ(TimeStr({1992, 3, 7, 23, 59, 59, 99}), "23:59:59");
  EXPECT_EQ(DateStr({1992, 3, 7, 0, 0, 0, 0}), "03-07-92");
  EXPECT_EQ(DateStr({2000, 1, 1, 0, 0, 0, 0}), "01-01-00");
  EXPECT_EQ(DateStr({2107, 12, 31, 0, 0, 0, 0}), "12-31-07");
}

struct TextRow { const char* what; std::string got; std::string want; };

TEST(TextHelpers, Rows) {
  const TextRow rows[] = {
      {"ProperName hyphen", ProperName("JOHN MCDONALD-SMITH"), "John Mcdonald-Smith"},
      {"ProperName apostrophe", ProperName("o'brien"), "O'brien"},
      {"ProperName empty", ProperName(""), ""},
      {"UpperStr keeps accents", UpperStr("abc\x82"), "ABC\x82"},
      {"PadLeft", PadLeft("abc", 5), "  abc"},
      {"PadLeft cut", PadLeft("abc", 2), "ab"},
      {"PadRight", PadRight("abc", 5), "abc  "},
      {"PadRight cut", PadRight("abc", 2), "ab"},
      {"CenterFill", CenterFill("abc", 8), "  abc   "},
      {"CenterFill long", CenterFill("0123456789", 8), "0123456789"},
      {"CenterText", CenterText("abc", 8), "  abc"},
      {"CenterText long", CenterText("0123456789", 8), "0123456789"},
      {"StringOfChar 0", StringOfChar(0, '-'), ""},
      {"StringOfChar 3", StringOfChar(3, '-'), "---"},
      {"IntToStr", IntToStr(-5), "-5"},
      {"WordToStr", WordToStr(65535), "65535"},
      {"FirstWords 2", FirstWords("the quick brown fox", 2), "the quick"},
      {"FirstWords 9", FirstWords("the quick brown fox", 9), "the quick brown fox"},
      {"FirstWords 0", FirstWords("the quick brown fox", 0), ""},
      {"FirstWords empty word", FirstWords("a  b", 2), "a "},
      {"TrimLeft spaces", TrimLeft("   "), ""},
      {"TrimRight spaces", TrimRight("   "), ""},
      {"TrimLeft", TrimLeft("  a b "), "a b "},
      {"LeftStr below 1", LeftStr("abc", 0), ""},
      {"LeftStr long", LeftStr("abc", 9), "abc"},
  };
  for (const auto& r : rows) EXPECT_EQ(r.got, r.want) << r.what;
}

TEST(TextHelpers, ParseInt) {
  struct Row { const char* text; bool ok; int32_t value; };
  const Row rows[] = {
      {"45", true, 45}, {"  45", true, 45}, {"-7", true, -7}, {"45 min", false, 0},
      {"", false, 0}, {"   ", false, 0}, {"+3", true, 3}, {"99999999999", false, 0},
  };
  for (const auto& r : rows) {
    int32_t v = 123;
    EXPECT_EQ(ParseInt(r.text, v), r.ok) << r.text;
    EXPECT_EQ(v, r.value) << r.text;
  }
}

}  // namespace
}  // namespace door
