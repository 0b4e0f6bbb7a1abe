// The output display files: the exact bytes of the .ASC, .ANS and .AVT
// forms, colour sequences only where the colour changes, the forms selected,
// and the replace that leaves the previous message whole when a save fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "door/runtime/text.h"
#include "tests/messages/door_fixture.h"

namespace door {
namespace {

using testing_support::FaultyFs;

// Checks the files a door writes for a finished message by saving into a scratch board directory
// and comparing the resulting bytes. The fixture fills in a message, then opens, writes and closes
// the files in that order, as the door code requires. Some tests skip that path and call the open,
// line and close steps directly to pin down colour handling and error timing. The failure tests
// inject file errors and check both the run-time error code and that the old files are still
// there.
constexpr OutputForms kAllForms{true, true, true};
constexpr OutputForms kAscAndAns{true, true, false};

// Colour sequences of the door's start colours.
const std::string kAnsHeader = "\x1b[0;1;36;40m", kAnsBody = "\x1b[0;0;37;40m", kAnsTear = "\x1b[0;1;35;40m",
                  kAnsOrigin = "\x1b[0;1;37;40m";
// The third byte is the PC attribute, background * 16 + foreground, so colour 11 on black is 0x0b
// and 15 on blue (1) is 0x1f.
const std::string kAvtHeader = "\x16\x01\x0b", kAvtBody = "\x16\x01\x07", kAvtTear = "\x16\x01\x0d",
                  kAvtOrigin = "\x16\x01\x0f";

class OutputTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    door->OutputKinds = kAllForms;
    door->msg.PosterName = "John";
    door->msg.Subject = "The Ibm Pc";
    Body({"Hello all.", ""});
  }
  void Body(const std::vector<std::string>& lines) {
    // Every slot is emptied first, so a shorter body leaves no text from a longer one set earlier
    // in the same test.
    for (auto& l : door->msg.MessageLines) l.clear();
    // Message lines count from 1: the first string goes to MessageLines[1] and slot 0 stays empty.
    // The default body of "Hello all." and "" gives LineCount 2, which is why the files hold
    // "Hello all.\r\n\r\n".
    for (size_t i = 0; i < lines.size(); ++i) door->msg.MessageLines[i + 1] = lines[i];
    door->msg.LineCount = static_cast<int16_t>(lines.size());
  }
  // Runs one whole save with the door's current configuration and OutputKinds, so a test must
  // change those before calling it.
  void Save() {
    const auto& c = door->NodeConfig;
    door->OpenOutputFiles(c.OutputPath, c.OutputName, door->OutputKinds);
    door->WriteMessage();
    door->CloseOutputFiles(c.OutputPath, c.OutputName, door->OutputKinds);
  }
  // Files in the output directory.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(board / "TXTFILES")) names.push_back(e.path().filename());
    // Directory iteration has no fixed order; sorting lets tests compare against a literal list.
    std::sort(names.begin(), names.end());
    return names;
  }
};

// The time is the door's start time. ThreeFormsWithTheStartColours moves the clock on three hours
// before saving, so a header stamped at writing would read 12:05:03 and fail.
const char kHead[] = "[1]  03-07-92 09:05:03\r\nBy: John\r\nTo: All\r\nRe: The Ibm Pc\r\n\r\n";
// The \x01 is the code at which ShowFile waits for Enter when the file is displayed.
const char kPress[] = "\r\nPress < Enter > to Continue :\x01\r\n";

TEST_F(OutputTest, ThreeFormsWithTheStartColours) {
  p->fakeClock().Advance(3 * 3600 * 1000);  // written long after the door started
  Save();
  const std::string head = kHead, body = "Hello all.\r\n\r\n", press = kPress;
  const std::string tear = "\r\n--- PIRAX  V4.00 \r\n", origin = " * The Test Board (1:234/567)\r\n";
  EXPECT_EQ(Out(".ASC"), "\r\n" + head + body + tear + origin + press);
  // The closing prompt returns to the header colour, so that sequence appears twice: at the top
  // and again after the origin line.
  EXPECT_EQ(Out(".ANS"), kAnsHeader + "\r\n" + head + kAnsBody + body + kAnsTear + tear + kAnsOrigin + origin +
                             kAnsHeader + press);
  EXPECT_EQ(Out(".AVT"), kAvtHeader + "\r\n" + head + kAvtBody + body + kAvtTear + tear + kAvtOrigin + origin +
                             kAvtHeader + press);
  EXPECT_EQ(Count(Sent(), CenterText("Please Stand by - Writing Your Message to File(s)", 78) + "\r\n"), 1);
}

// An empty origin line drops the tear text but not its colour: an empty line is still written in
// the tear colour before the prompt.
TEST_F(OutputTest, ColourVariants) {
  struct Case {
    const char* what;
    uint8_t header, body;
    const char* origin;
    std::string ans;
  };
  const std::string head = kHead, press = kPress;
  const Case cases[] = {
      {"header colour equal to body colour: no sequence before the message", 11, 11, "The Test Board",
       kAnsHeader + "\r\n" + head + "Hello all.\r\n\r\n" + kAnsTear + "\r\n--- PIRAX  V4.00 \r\n" + kAnsOrigin +
           " * The Test Board (1:234/567)\r\n" + kAnsHeader + press},
      {"empty origin line: no tear or origin line", 11, 7, "",
       kAnsHeader + "\r\n" + head + kAnsBody + "Hello all.\r\n\r\n" + kAnsTear + "\r\n" + kAnsHeader + press},
  };
  for (const Case& c : cases) {
    door->DoorColors.HeaderColor = c.header;
    door->DoorColors.BodyColor = c.body;
    door->NodeConfig.OriginLine = c.origin;
    Save();
    EXPECT_EQ(Out(".ANS"), c.ans) << c.what;
  }
}

TEST_F(OutputTest, TwentyFilledLinesRunIntoTheTearColour) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 20; ++i) lines.push_back("Line " + std::to_string(i) + std::string(60, '.'));
  Body(lines);
  door->NodeConfig.OriginLine = "";
  door->OutputKinds = kAscAndAns;
  Save();
  std::string ans = Out(".ANS");
  EXPECT_NE(ans.find("Line 20" + std::string(60, '.') + "\r\n" + kAnsTear + "\r\n" + kAnsHeader + kPress),
            std::string::npos);
  // The four are header, body, tear, and header again for the prompt; the empty origin line adds
  // none.
  EXPECT_EQ(Count(ans, "\x1b["), 4);
  std::string asc = Out(".ASC");
  EXPECT_EQ(asc.find('\x1b'), std::string::npos);
  // Six line ends come from the leading empty line and the header block, 20 from the body, one
  // from the empty tear line and two from the prompt, 29 in total.
  EXPECT_EQ(Count(asc, "\r\n"), 6 + 20 + 1 + 2);
  EXPECT_FALSE(board.Exists("TXTFILES/PIRAX.AVT"));
}

// Expected sequences for one colour. Blink changes both forms: ANSI carries 5 in its second field
// and moves the intensity to the first, while AVATAR adds \x16\x02 after the attribute.
struct LineCase {
  uint8_t back, fore, blink;
  const char* ans;
  std::string avt;
};

TEST_F(OutputTest, ColourSequencesOnlyWhereTheColourChanges) {
  const LineCase cases[] = {
      {0, 11, 0, "\x1b[0;1;36;40m", "\x16\x01\x0b"},
      {0, 7, 0, "\x1b[0;0;37;40m", "\x16\x01\x07"},
      {0, 13, 0, "\x1b[0;1;35;40m", "\x16\x01\x0d"},
      {1, 15, 1, "\x1b[1;5;37;44m", "\x16\x01\x1f\x16\x02"},
      {4, 3, 1, "\x1b[0;5;36;41m", "\x16\x01\x43\x16\x02"},
      {7, 0, 0, "\x1b[0;0;30;47m", std::string("\x16\x01\x70", 3)},
  };
  for (const LineCase& c : cases) {
    door->OpenOutputFiles("C:\\TXTFILES\\", "PIRAX", kAllForms);
    door->WriteOutputLine(LineEnd::kCrLf, {c.back, c.fore, c.blink}, kAllForms, "x");
    door->WriteOutputLine(LineEnd::kCrLf, {c.back, c.fore, c.blink}, kAllForms, "y");  // same colour: no sequence
    door->WriteOutputLine(LineEnd::kNone, {c.back, c.fore, c.blink}, kAllForms, "z");    // no line end
    door->CloseOutputFiles("C:\\TXTFILES\\", "PIRAX", kAllForms);
    EXPECT_EQ(Out(".ASC"), "x\r\ny\r\nz") << c.ans;
    EXPECT_EQ(Out(".ANS"), std::string(c.ans) + "x\r\ny\r\nz") << c.ans;
    EXPECT_EQ(Out(".AVT"), c.avt + "x\r\ny\r\nz") << c.ans;
  }
}

// A save ends in the header colour and the next one begins in it. If the last colour were
// remembered across files, the second save would omit its opening sequence.
TEST_F(OutputTest, SecondSaveStartsWithAColourAgain) {
  Save();
  const std::string first = Out(".ANS"), firstAvt = Out(".AVT");
  Save();
  EXPECT_EQ(Out(".ANS"), first);
  EXPECT_EQ(Out(".AVT"), firstAvt);
  // Without this check, two files that both lacked the opening colour would still compare equal.
  EXPECT_EQ(first.substr(0, kAnsHeader.size()), kAnsHeader);
}

// The node configuration's three switches select the forms; a byte other
// than 0 or 1 in any of them selects none.
TEST_F(OutputTest, ConfigurationSwitchesSelectTheForms) {
  struct Row {
    uint8_t asc, ans, avt;
    OutputForms forms;
  };
  const Row rows[] = {
      {0, 0, 0, {}},
      {1, 0, 0, {.asc = true}},
      {0, 1, 0, {.ans = true}},
      {0, 0, 1, {.avt = true}},
      {1, 1, 0, kAscAndAns},
      {0, 1, 1, {.ans = true, .avt = true}},
      {1, 0, 1, {.asc = true, .avt = true}},
      {1, 1, 1, kAllForms},
      {2, 0, 0, {}},
      {1, 1, 2, {}},
      {255, 1, 1, {}},
  };
  for (const Row& r : rows) {
    door->NodeConfig.WriteAscii = r.asc;
    door->NodeConfig.WriteAnsi = r.ans;
    door->NodeConfig.WriteAvatar = r.avt;
    door->DeriveOutputKinds();
    // The casts make the switches print as numbers; a uint8_t would be streamed as a character.
    EXPECT_EQ(door->OutputKinds, r.forms) << int(r.asc) << int(r.ans) << int(r.avt);
  }
}

TEST_F(OutputTest, KindsSelectTheFiles) {
  struct Kind {
    OutputForms forms;
    // Last letters of the extensions expected on disk, in the order they are tested below: C for
    // .ASC, N for .ANS, V for .AVT.
    const char* made;
  };
  const Kind kinds[] = {
      {{}, ""},
      {{.asc = true}, "C"},
      {{.ans = true}, "N"},
      {{.avt = true}, "V"},
      {{.asc = true, .ans = true}, "CN"},
      {{.ans = true, .avt = true}, "NV"},
      {{.asc = true, .avt = true}, "CV"},
      {kAllForms, "CNV"},
  };
  for (const Kind& k : kinds) {
    std::filesystem::remove_all(board / "TXTFILES");
    std::filesystem::create_directories(board / "TXTFILES");
    // A file with the same stem but another extension must survive the save; it is the extra one
    // in the count of names below.
    board.Write("TXTFILES/PIRAX.OLD", "kept");
    door->OutputKinds = k.forms;
    ClearSent();
    Save();
    std::string made;
    if (board.Exists("TXTFILES/PIRAX.ASC")) made += "C";
    if (board.Exists("TXTFILES/PIRAX.ANS")) made += "N";
    if (board.Exists("TXTFILES/PIRAX.AVT")) made += "V";
    EXPECT_EQ(made, k.made) << k.made;
    // The notice is sent even when no form is selected and nothing is written.
    EXPECT_NE(Sent().find("Please Stand by"), std::string::npos) << k.made;
    EXPECT_EQ(Names().size(), made.size() + 1) << k.made;  // no temporary file left behind
  }
  // A form not selected keeps the file of an earlier configuration.
  board.Write("TXTFILES/PIRAX.AVT", "old");
  door->OutputKinds = kAscAndAns;
  Save();
  EXPECT_EQ(Out(".AVT"), "old");
}

// The old message stays whole when a save fails, and the run-time error
// points at the write.
TEST_F(OutputTest, FailedSaveKeepsThePreviousMessage) {
  struct Case {
    const char* what;
    FaultyFs::Op op;
    int err;
    // Part of the path that the injected failure applies to, so one form's open can fail while the
    // others succeed.
    const char* pathPart;
    int code;
  };
  const Case cases[] = {
      {"a read-only .ASC: the create's error at the first write", FaultyFs::Op::Open, EACCES, "PIRAX.ASC", 5},
      {"a read-only .ANS, created first", FaultyFs::Op::Open, EACCES, "PIRAX.ANS", 5},
      {"the disk fills while writing", FaultyFs::Op::Write, ENOSPC, ".tmp", 101},
      {"the rename fails", FaultyFs::Op::Rename, EIO, ".tmp", 160},
  };
  for (const Case& c : cases) {
    Start(true);
    door->OutputKinds = kAllForms;
    door->msg.PosterName = "John";
    Body({"new message"});
    for (const char* ext : {".ASC", ".ANS", ".AVT"}) board.Write(std::string("TXTFILES/PIRAX") + ext, "old message");
    faulty.Clear();
    faulty.FailFrom(c.op, 1, c.err, c.pathPart);
    dos::ProgramEnd end{};
    try {
      Save();
    } catch (const dos::ProgramEnd& e) {
      end = e;
    }
    // The failure is lifted before the results are checked.
    faulty.Clear();
    EXPECT_EQ(end.code, c.code) << c.what;
    EXPECT_TRUE(end.runtimeError) << c.what;
    EXPECT_EQ(end.segment, dos::Crc16("output.cpp")) << c.what;
    // One form's failure must leave all three files old, not just its own; a mix of new and old
    // forms would fail here.
    for (const char* ext : {".ASC", ".ANS", ".AVT"}) EXPECT_EQ(Out(ext), "old message") << c.what << ext;
    // The exact list also proves that no temporary file remains.
    EXPECT_EQ(Names(), (std::vector<std::string>{"PIRAX.ANS", "PIRAX.ASC", "PIRAX.AVT"})) << c.what;
  }
}

// A failed create does not end the program in OpenOutputFiles; the error is kept and raised by the
// close, even when no line was written between them.
TEST_F(OutputTest, FailedCreateIsReportedAtCloseWithoutWrites) {
  Start(true);
  board.Write("TXTFILES/PIRAX.ANS", "old message");
  board.Write("TXTFILES/PIRAX.ASC", "old message");
  faulty.FailFrom(FaultyFs::Op::Open, 1, EACCES, "PIRAX.ASC");
  door->OpenOutputFiles("C:\\TXTFILES\\", "PIRAX", kAscAndAns);
  // Opens work again from here, so the 5 can only be the error remembered from OpenOutputFiles.
  faulty.Clear();
  EXPECT_EQ(EndCode([&] { door->CloseOutputFiles("C:\\TXTFILES\\", "PIRAX", kAscAndAns); }), 5);
  EXPECT_EQ(Out(".ANS"), "old message");
  // The .ANS form had no failure of its own, yet its temporary file must be gone too.
  EXPECT_EQ(Names(), (std::vector<std::string>{"PIRAX.ANS", "PIRAX.ASC"}));
}

// Writing with no earlier open gives 103, unlike a failed create, whose own error (5 for EACCES)
// is reported at the first write.
TEST_F(OutputTest, WriteWithoutOpenFilesIsFileNotOpen) {
  EXPECT_EQ(EndCode([&] { door->WriteOutputLine(LineEnd::kCrLf, Color::kLightGrey, {.asc = true}, "x"); }), 103);
}

}  // namespace
}  // namespace door
