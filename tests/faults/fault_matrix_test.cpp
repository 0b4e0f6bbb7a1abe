// Every file operation of a whole session, made to fail in turn: a caller
// starts the door, posts a message over the previous one and logs off,
// while the nth call of one kind (open, read, write, close, stat, rename,
// list ...) fails with ENOSPC, EIO or EACCES, or a disk fills up at the
// nth write and stays full. Whatever fails, the door must end with the
// run-time error the DOS layer maps or one of its own exit codes, leave
// a complete entry in pira_ERR.LOG (or, when the log itself cannot be
// written, show the entry on the local screen), leave every display file
// either the old message or the new one whole, keep the old message when
// the save did not happen, and leave no temporary file behind. The test
// prints the matrix it proved: operation x error -> exit codes seen.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "door/app/door.h"
#include "platform/dos/ascii.h"
#include "platform/dos/hostfs.h"
#include "tests/faults/recording_fs.h"
#include "tests/support/board.h"

namespace faults_test {
namespace {

using testing_support::FaultyFs;
using testing_support::FakePlatform;
using testing_support::TempDir;

const char* const kOldMessage[3] = {"old plain message\r\n\x01\r\n", "\x1b[0;1;36;40mold ansi message\r\n\x01\r\n",
                                    "\x16\x01\x0bold avatar message\r\n\x01\r\n"};
const char* const kForms[3] = {"TXTFILES/PIRAX.ASC", "TXTFILES/PIRAX.ANS", "TXTFILES/PIRAX.AVT"};

const char* OpName(Op op) {
  static const char* const names[] = {"open", "read", "write", "seek", "close", "fsync", "stat",
                                      "fstat", "rename", "unlink", "access", "listdir", "fchmod", "ftruncate"};
  return names[static_cast<int>(op)];
}

// A fault to inject: the nth call of op fails with err (from then on, when
// sticky); or, for a write, a full disk takes only its first three bytes.
struct Fault {
  Op op;
  int nth;
  int err;
  bool sticky = false;
  bool shortWrite = false;
};

struct Outcome {
  int code = -1;
  std::string log;
  bool logExists = false;
  std::string screen;  // the local screen's 25 rows
  std::string forms[3];
  bool formExists[3] = {};
  std::string colors;
  bool colorsExist = false;
  std::vector<std::string> leftovers;  // temporary files left in the board
  std::vector<Call> calls;
  std::string board;  // the board's host directory in this run
};

// The board every run starts from: a drop file, the node file writing all
// three forms, a word list, a GOODBYE screen and the previous message.
void MakeBoard(const TempDir& board) {
  common::NodeConfig cfg = testing_support::TestNodeConfig();
  cfg.WriteAscii = cfg.WriteAnsi = cfg.WriteAvatar = 1;
  testing_support::WriteBoard(board, {}, cfg);
  board.Write("PIRAX.BAD", "DARN\r\nHECK\r\n");
  board.Write("TXTFILES/GOODBYE.ASC", "So long.\r\n");
  for (int f = 0; f < 3; ++f) board.Write(kForms[f], kOldMessage[f]);
}

// Starts, posts "Hello there." and saves it, logs off with 3.
Outcome Session(const Fault* fault) {
  TempDir board;
  MakeBoard(board);
  FaultyFs faulty;
  RecordingFs recording(faulty);
  if (fault) {
    if (fault->shortWrite) faulty.ShortWriteNth(fault->nth, 3);
    else if (fault->sticky) faulty.FailFrom(fault->op, fault->nth, fault->err);
    else faulty.FailNth(fault->op, fault->nth, fault->err);
  }
  auto p = FakePlatform::Make(board.path(), {}, {1992, 3, 7, 9, 5, 3, 0}, &recording);
  const std::pair<int64_t, const char*> script[] = {{0, "\r"},        {5000, "2"},  {10000, "Subject\r"},
                                                    {15000, "Hello there.\r"}, {20000, "\r"}, {25000, "Y"},
                                                    {35000, "3"}};
  for (auto& [at, keys] : script) p->caller().Type(keys, at);
  Outcome r;
  r.code = door::RunDoor(*p, {});
  r.calls = recording.calls;
  r.board = board.path();
  r.logExists = board.Exists("pira_ERR.LOG");
  r.log = board.Read("pira_ERR.LOG");
  for (int row = 1; row <= screen::kRows; ++row) r.screen += p->textScreen().RowText(row) + "\n";
  for (int f = 0; f < 3; ++f) {
    r.formExists[f] = board.Exists(kForms[f]);
    r.forms[f] = board.Read(kForms[f]);
  }
  r.colorsExist = board.Exists("Pirax.CLR");
  r.colors = board.Read("Pirax.CLR");
  for (auto& e : std::filesystem::recursive_directory_iterator(board.path())) {
    std::string name = e.path().filename().string();
    if (name.find(".tmp") != std::string::npos || name.find(".pirax-") == 0) r.leftovers.push_back(name);
  }
  return r;
}

const std::string kDate = "Date : 03-07-92 At \\d\\d:\\d\\d:\\d\\d\r\n";

// The whole entry the exit handler writes for a code.
std::string EntryPattern(int code, bool runtimeError) {
  if (runtimeError)
    return kDate + "Run-time error occurred\r\nNode : 01\r\nExitcode = " + std::to_string(code) + "\r\n" +
           std::regex_replace(door::ErrorText(code), std::regex(R"([()])"), R"(\$&)") +
           "\r\nAddress of error:\r\n  Segment: [0-9A-F]{4}\r\n  Offset:  [0-9A-F]{4}\r\n";
  // After its text, an early end names what the sysop must look at (lines of
  // the same entry: none begins a new one).
  return "Error Log Generated by  PIRAX  V4\\.00 \r\n \r\n" + kDate + "piraram Termination\r\nNode : 01\r\n" +
         door::TerminationText(code) + "\r\n(?:(?!Date : )[^\r\n]+\r\n)*";
}

class FaultMatrix : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { clean_ = new Outcome(Session(nullptr)); }
  static void TearDownTestSuite() {
    delete clean_;
    clean_ = nullptr;
  }

  // Checks one faulty run against what must hold; failures name the fault.
  void Check(const Fault& f, const Outcome& r) {
    // Which file the failing call was on, and whether it came before the save.
    int at = -1;
    for (int i = 0, seen = 0; i < static_cast<int>(clean_->calls.size()); ++i)
      if (clean_->calls[i].op == f.op && ++seen == f.nth) at = i;
    ASSERT_GE(at, 0);
    const std::string path = clean_->calls[at].path;
    std::ostringstream what;
    what << OpName(f.op) << " #" << f.nth << " (" << std::filesystem::path(path).filename().string() << ") "
         << (f.shortWrite ? "short write" : std::strerror(f.err)) << (f.sticky ? ", stays" : "") << " -> exit "
         << r.code;
    SCOPED_TRACE(what.str());
    int firstRename = -1;
    for (int i = 0; i < static_cast<int>(clean_->calls.size()) && firstRename < 0; ++i)
      if (clean_->calls[i].op == Op::Rename) firstRename = i;
    const bool beforeSave = at < firstRename;
    // The exit handler's own calls: those after the last one on another file
    // than the log, in any of its case forms (the board's directory is looked
    // at for both).
    int logStart = 0;
    for (int i = 0; i < static_cast<int>(clean_->calls.size()); ++i) {
      const std::string& p = clean_->calls[i].path;
      const std::string file = std::filesystem::path(p).filename().string();
      if (p != clean_->board && !dos::AsciiEqualNoCase(file, "pira_ERR.LOG")) logStart = i + 1;
    }
    const bool onLog = at >= logStart;
    // Before the door installs its exit handler (the runtime's start-up)
    // an end is neither logged nor shown: the first call on Pirax.CLR is
    // the door's first.
    int doorStart = 0;
    while (clean_->calls[doorStart].path.find("Pirax.CLR") == std::string::npos) ++doorStart;
    if (at < doorStart) {
      EXPECT_EQ(r.code, 6);
      EXPECT_FALSE(r.logExists);
      Note(f, path, r.code);
      return;
    }

    // The exit code: the mapped run-time error, or one of the door's own ends.
    std::set<int> mapped = {dos::DosErrorFromErrno(f.err, false), dos::DosErrorFromErrno(f.err, true)};
    // A directory that cannot be listed leaves only exact names: another spelling is not found.
    if (f.op == Op::ListDir && f.err == EACCES) mapped.insert(2);
    const bool runtimeError = mapped.count(r.code) != 0;
    EXPECT_TRUE(runtimeError || r.code == 99 || r.code == 4 || r.code == 6 || r.code == 11) << path;

    // The entry: in the log, or on the local screen when the log failed.
    const std::regex entry(EntryPattern(r.code, runtimeError));
    if (!std::regex_search(r.log, entry)) {
      EXPECT_TRUE(onLog || f.sticky) << "no complete entry in pira_ERR.LOG:\n" << r.log;
      EXPECT_EQ(r.log, "") << "half an entry in pira_ERR.LOG";
      EXPECT_NE(r.screen.find("pira_ERR.LOG could not be written"), std::string::npos) << r.screen;
      const std::string shown = runtimeError ? "Exitcode = " + std::to_string(r.code) : door::TerminationText(r.code);
      EXPECT_NE(r.screen.find(shown), std::string::npos) << r.screen;
    } else {
      EXPECT_TRUE(std::regex_match(r.log, entry)) << "more than one entry:\n" << r.log;
    }

    // Display files: the old message or the new one, each whole; the old
    // one untouched when the failure came before the save; a session that
    // ended as planned saved the new one.
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(r.formExists[i]) << kForms[i];
      const bool isOld = r.forms[i] == kOldMessage[i], isNew = r.forms[i] == clean_->forms[i];
      EXPECT_TRUE(isOld || isNew) << kForms[i] << " torn:\n" << r.forms[i];
      if (beforeSave && r.code != 99) {
        EXPECT_TRUE(isOld) << kForms[i] << " replaced by a failed save";
      }
      if (r.code == 99) {
        EXPECT_TRUE(isNew) << kForms[i] << ": the session ended normally but the message is lost";
      }
    }
    // Pirax.CLR, created by this session: missing, or whole.
    if (r.colorsExist) {
      EXPECT_EQ(r.colors, clean_->colors) << "Pirax.CLR torn";
    }
    EXPECT_TRUE(r.leftovers.empty()) << r.leftovers.front();

    Note(f, path, r.code);
  }

  // What the matrix shows for a call: its kind and the file it was on.
  static std::string Label(Op op, const std::string& path) {
    std::string name = std::filesystem::path(path).filename().string();
    if (path == clean_->board) name = "door directory";
    else if (name.find(".pirax-") == 0 && path.find("TXTFILES/") != std::string::npos) name = "TXTFILES/new display file";
    else if (name.find(".pirax-") == 0) name = "new Pirax.CLR";
    else if (path.find("TXTFILES/") != std::string::npos) name = "TXTFILES/" + name;
    return std::string(OpName(op)) + " " + name;
  }
  void Note(const Fault& f, const std::string& path, int code) {
    codes_[Label(f.op, path)][f.shortWrite ? -2 : f.sticky ? -1 : f.err].insert(code);
  }

  static Outcome* clean_;
  // call -> error (-1: the disk stays full) -> exit codes seen
  static std::map<std::string, std::map<int, std::set<int>>> codes_;
};

Outcome* FaultMatrix::clean_ = nullptr;
std::map<std::string, std::map<int, std::set<int>>> FaultMatrix::codes_;

TEST_F(FaultMatrix, CleanSessionSavesTheMessageAndLogsTheLogOff) {
  EXPECT_EQ(clean_->code, 99);
  EXPECT_TRUE(std::regex_match(clean_->log, std::regex(EntryPattern(99, false)))) << clean_->log;
  for (int i = 0; i < 3; ++i) {
    EXPECT_NE(clean_->forms[i].find("Hello there."), std::string::npos) << kForms[i];
    EXPECT_NE(clean_->forms[i], kOldMessage[i]);
  }
  EXPECT_EQ(clean_->colors.size(), common::DoorColors::kSize);
  EXPECT_TRUE(clean_->leftovers.empty());
  // The session really goes through the calls the matrix aims at.
  std::set<Op> kinds;
  for (const Call& c : clean_->calls) kinds.insert(c.op);
  for (Op op : {Op::Open, Op::Read, Op::Write, Op::Close, Op::Stat, Op::Rename, Op::ListDir})
    EXPECT_TRUE(kinds.count(op)) << OpName(op);
}

TEST_F(FaultMatrix, EachCallFailingInTurn) {
  std::map<Op, int> count;
  for (const Call& c : clean_->calls) ++count[c.op];
  for (auto [op, n] : count)
    for (int err : {ENOSPC, EIO, EACCES})
      for (int nth = 1; nth <= n; ++nth) {
        Fault f{op, nth, err};
        Check(f, Session(&f));
      }
  // A disk that fills up at a write and stays full, the log's own write
  // included; and one that takes only part of a write.
  for (int nth = 1; nth <= count[Op::Write]; ++nth) {
    Fault full{Op::Write, nth, ENOSPC, true};
    Check(full, Session(&full));
    Fault part{Op::Write, nth, ENOSPC, false, true};
    Check(part, Session(&part));
  }

  std::cout << "| call failing | ENOSPC | EIO | EACCES | ENOSPC, stays full | short write |\n"
               "|---|---|---|---|---|---|\n";
  for (auto& [label, byErr] : codes_) {
    std::cout << "| " << label;
    for (int err : {ENOSPC, EIO, EACCES, -1, -2}) {
      std::string cell;
      for (int c : byErr[err]) cell += (cell.empty() ? "" : " ") + std::to_string(c);
      std::cout << " | " << (cell.empty() ? "-" : cell);
    }
    std::cout << " |\n";
  }
}

}  // namespace
}  // namespace faults_test
