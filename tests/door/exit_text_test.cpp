// The exit codes' texts and the run-time error texts.
#include <gtest/gtest.h>

#include "door/app/door.h"

namespace door {
namespace {

TEST(ExitTexts, HexWord) {
  EXPECT_EQ(HexWord(0), "0000");
  EXPECT_EQ(HexWord(255), "00FF");
  EXPECT_EQ(HexWord(0xABCD), "ABCD");
}

TEST(ExitTexts, ErrorTextByRange) {
  struct Row { int code; const char* want; };
  const Row rows[] = {
      {2, "DOS ERROR      :File not found"},
      {18, "DOS ERROR      :18"},
      {100, "I/O ERROR      :Disk read error, read past eof on Typed File"},
      {101, "I/O ERROR      :Disk write error"},
      {150, "CRITICAL ERROR :Disk is write-protected"},
      {161, "CRITICAL ERROR :Device read fault"},
      {203, "FATAL ERROR    :Heap overflow (Not enough memory to run)"},
      {300, "UNKNOWN ERROR  :300"},
      {0, "UNKNOWN ERROR  :0"},
  };
  for (const auto& r : rows) EXPECT_EQ(ErrorText(r.code), r.want) << r.code;
}

TEST(ExitTexts, TerminationText) {
  EXPECT_EQ(TerminationText(0), "Normal Termination");
  EXPECT_EQ(TerminationText(1), "Carrier Lost");
  EXPECT_EQ(TerminationText(4), "Cannot Find Dorinfo1.def");
  EXPECT_EQ(TerminationText(10), "10");
  EXPECT_EQ(TerminationText(99), "99");
  EXPECT_EQ(ThanksLine(), "[ Thanks for using PIRAX  V4.00  ]");
}

}  // namespace
}  // namespace door
