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
//
// The same for the files the nodes of a multi-node board share: a caller
// on line 1 sends a message to the caller on line 2 and fetches the two
// waiting for line 1 (one in its line's file, one a fetch of the previous
// version took and never finished) while every call, the record locks and
// the writes at an offset among them, fails in turn. Then no message told
// "Sent" is lost, no line's file holds part of a message, every waiting
// message is shown or still waits, and the roster holds line 2's record
// whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "door/app/door.h"
#include "door/runtime/online.h"
#include "door/runtime/roster.h"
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

const std::string kLogHeading = "Error Log Generated by  PIRAX  V4\\.00 \r\n \r\n";

// The exit handler's entry for a code, without the heading of a new log.
std::string EntryBody(int code, bool runtimeError) {
  if (runtimeError)
    return kDate + "Run-time error occurred\r\nNode : 01\r\nExitcode = " + std::to_string(code) + "\r\n" +
           std::regex_replace(door::ErrorText(code), std::regex(R"([()])"), R"(\$&)") +
           "\r\nAddress of error:\r\n  Segment: [0-9A-F]{4}\r\n  Offset:  [0-9A-F]{4}\r\n";
  // After its text, an early end names what the sysop must look at (lines of
  // the same entry: none begins a new one).
  return kDate + "piraram Termination\r\nNode : 01\r\n" + door::TerminationText(code) +
         "\r\n(?:(?!Date : )[^\r\n]+\r\n)*";
}

// The whole entry the exit handler writes for a code.
std::string EntryPattern(int code, bool runtimeError) {
  return runtimeError ? EntryBody(code, true) : kLogHeading + EntryBody(code, false);
}

// call -> error (-1: the disk stays full) -> exit codes seen
using CodesSeen = std::map<std::string, std::map<int, std::set<int>>>;

// The session really goes through the calls the matrix aims at.
void ExpectCallsOf(const std::vector<Call>& calls, std::initializer_list<Op> ops) {
  std::set<Op> kinds;
  for (const Call& c : calls) kinds.insert(c.op);
  for (Op op : ops) EXPECT_TRUE(kinds.count(op)) << OpName(op);
}

// Each call of the clean session's calls failing in turn with each error.
void FailEachCall(const std::vector<Call>& calls, const std::function<void(const Fault&)>& run) {
  std::map<Op, int> count;
  for (const Call& c : calls) ++count[c.op];
  for (auto [op, n] : count)
    for (int err : {ENOSPC, EIO, EACCES})
      for (int nth = 1; nth <= n; ++nth) run(Fault{op, nth, err});
}

// The matrix proved: a row a call, a column an error (heading, error key).
void PrintMatrix(const CodesSeen& codes, const std::vector<std::pair<const char*, int>>& columns) {
  std::cout << "| call failing |";
  for (auto& [heading, err] : columns) std::cout << " " << heading << " |";
  std::cout << "\n|---|";
  for (size_t i = 0; i < columns.size(); ++i) std::cout << "---|";
  std::cout << "\n";
  for (auto& [label, byErr] : codes) {
    std::cout << "| " << label;
    for (auto& [heading, err] : columns) {
      std::string cell;
      if (auto it = byErr.find(err); it != byErr.end())
        for (int c : it->second) cell += (cell.empty() ? "" : " ") + std::to_string(c);
      std::cout << " | " << (cell.empty() ? "-" : cell);
    }
    std::cout << " |\n";
  }
}

// A matrix's fixture: its clean session, run once for all its cases, and
// the exit codes its faulty runs gave.
template <typename Result, Result (*kRun)(const Fault*)>
class Matrix : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { clean_ = new Result(kRun(nullptr)); }
  static void TearDownTestSuite() {
    delete clean_;
    clean_ = nullptr;
  }
  static inline Result* clean_ = nullptr;
  static inline CodesSeen codes_;
};

class FaultMatrix : public Matrix<Outcome, Session> {
 protected:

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
};

TEST_F(FaultMatrix, CleanSessionSavesTheMessageAndLogsTheLogOff) {
  EXPECT_EQ(clean_->code, 99);
  EXPECT_TRUE(std::regex_match(clean_->log, std::regex(EntryPattern(99, false)))) << clean_->log;
  for (int i = 0; i < 3; ++i) {
    EXPECT_NE(clean_->forms[i].find("Hello there."), std::string::npos) << kForms[i];
    EXPECT_NE(clean_->forms[i], kOldMessage[i]);
  }
  EXPECT_EQ(clean_->colors.size(), common::DoorColors::kSize);
  EXPECT_TRUE(clean_->leftovers.empty());
  ExpectCallsOf(clean_->calls, {Op::Open, Op::Read, Op::Write, Op::Close, Op::Stat, Op::Rename, Op::ListDir});
}

TEST_F(FaultMatrix, EachCallFailingInTurn) {
  FailEachCall(clean_->calls, [this](const Fault& f) { Check(f, Session(&f)); });
  // A disk that fills up at a write and stays full, the log's own write
  // included; and one that takes only part of a write.
  const auto writes = std::count_if(clean_->calls.begin(), clean_->calls.end(), [](const Call& c) { return c.op == Op::Write; });
  for (int nth = 1; nth <= writes; ++nth) {
    Fault full{Op::Write, nth, ENOSPC, true};
    Check(full, Session(&full));
    Fault part{Op::Write, nth, ENOSPC, false, true};
    Check(part, Session(&part));
  }

  PrintMatrix(codes_, {{"ENOSPC", ENOSPC}, {"EIO", EIO}, {"EACCES", EACCES}, {"ENOSPC, stays full", -1},
                       {"short write", -2}});
}

// --- the node files

constexpr const char* kTaken = ".pirax-4242-1-node1.ra";  // a fetch of the previous version died
// The messages waiting for line 1, as the other line's door wrote them.
const char* const kWaiting[2] = {
    "\x07 <<< On-Line Message >>>  \r\nFrom Bob Cee using PIRAX at 09:00:00\r\n \r\n\"Taken before.\"\r\n"
    " \r\nHit RETURN to continue \x01\r\n",
    "\x07 <<< On-Line Message >>>  \r\nFrom Bob Cee using PIRAX at 09:01:00\r\n \r\n\"Hello John.\"\r\n"
    " \r\nHit RETURN to continue \x01\r\n",
};
const char* const kWaitingFile[2] = {kTaken, "node1.ra"};
const std::string kSent = "\"Hello Bob.\"";

struct NodeOutcome {
  int code = -1;
  std::string log;
  std::string screen;
  std::string received;            // what the caller was sent
  std::map<std::string, std::string> files;  // the board's directory, name -> bytes
  std::vector<Call> calls;
  std::string board;
};

std::string RosterRecord(const std::string& name, int line) {
  door::UseronRecord r;
  r.Name = name;
  r.City = "Elsewhere";
  r.BaudRate = 2400;
  r.Status = 3;
  uint8_t rec[door::kRosterRecordSize];
  door::EncodeUseronNew(r, line, rec);
  return std::string(reinterpret_cast<const char*>(rec), sizeof rec);
}

// A multi-node board keeping the doors' own roster, Bob Cee's door live on
// line 2: the caller on line 1 sends Bob a line, fetches what waits for
// line 1 and logs off with 3.
// With onlyFile, the fault strikes the calls on that file only, from the
// nthOnFile on (another node's hold on that one file).
NodeOutcome NodeSession(const Fault* fault, const std::string& onlyFile = "", int nthOnFile = 0) {
  TempDir board;
  common::NodeConfig cfg = testing_support::TestNodeConfig();
  cfg.MultiNodeSystem = 1;
  testing_support::WriteBoard(board, {}, cfg);
  for (int m = 0; m < 2; ++m) board.Write(kWaitingFile[m], kWaiting[m]);
  // Bob's door, on the real files: its lock on line 2 is what tells a live line.
  dos::FakeClock otherClock;
  dos::Paths otherPaths(dos::RealHostFs(), dos::Environment({{"DOS_DRIVE_C", board.path()}}), board.path());
  door::Roster bob;
  const std::string bobRecord = RosterRecord("Bob Cee", 2);
  EXPECT_EQ(bob.Join(otherPaths, otherClock, "USERON.BBS", 2, reinterpret_cast<const uint8_t*>(bobRecord.data())), 0);

  FaultyFs faulty;
  RecordingFs recording(faulty);
  if (fault && !onlyFile.empty()) {
    faulty.FailFrom(fault->op, nthOnFile, fault->err, onlyFile);  } else if (fault) {
    if (fault->sticky) faulty.FailFrom(fault->op, fault->nth, fault->err);
    else faulty.FailNth(fault->op, fault->nth, fault->err);
  }
  auto p = FakePlatform::Make(board.path(), {}, {1992, 3, 7, 9, 5, 3, 0}, &recording);
  const std::pair<int64_t, const char*> script[] = {
      {0, "\r"},      {5000, "5"},  {10000, "2\r"}, {15000, "Hello Bob.\r"}, {20000, "\r"}, {25000, "\r"},
      {30000, "6"},   {35000, "\r"}, {40000, "\r"}, {45000, "\r"},        {50000, "3"}};
  for (auto& [at, keys] : script) p->caller().Type(keys, at);
  NodeOutcome r;
  r.code = door::RunDoor(*p, {});
  r.calls = recording.calls;
  r.board = board.path();
  r.log = board.Exists("pira_ERR.LOG") ? board.Read("pira_ERR.LOG") : "";
  r.received = p->caller().sent;
  for (int row = 1; row <= screen::kRows; ++row) r.screen += p->textScreen().RowText(row) + "\n";
  for (auto& e : std::filesystem::directory_iterator(board.path()))
    if (e.is_regular_file()) r.files[e.path().filename().string()] = board.Read(e.path().filename().string());
  bob.Leave();
  return r;
}

// The message the caller sends, as a pattern (the time it was sent varies).
const std::regex kSentMessage(
    "\x07 <<< On-Line Message >>>  \r\nFrom John Smith using  PIRAX  V4\\.00  at \\d\\d:\\d\\d:\\d\\d\r\n \r\n\"Hello Bob\\.\"\r\n"
    " \r\nHit RETURN to continue \x01\r\n");

NodeOutcome NodeSessionFailing(const Fault* fault) { return NodeSession(fault); }

class NodeFilesMatrix : public Matrix<NodeOutcome, NodeSessionFailing> {
 protected:

  static std::string Label(Op op, const std::string& path) {
    std::string name = std::filesystem::path(path).filename().string();
    if (path == clean_->board || path == clean_->board + "/") name = "door directory";
    else if (name == kTaken) name = "node1.ra taken by an earlier fetch";
    else if (name.rfind(".pirax-show-", 0) == 0) name = "messages shown";
    else if (name.rfind(".pirax-", 0) == 0) name = "new Pirax.CLR";
    return std::string(OpName(op)) + " " + name;
  }

  void Check(const Fault& f, const NodeOutcome& r) {
    int at = -1;
    for (int i = 0, seen = 0; i < static_cast<int>(clean_->calls.size()); ++i)
      if (clean_->calls[i].op == f.op && ++seen == f.nth) at = i;
    ASSERT_GE(at, 0);
    const std::string label = Label(f.op, clean_->calls[at].path);
    std::ostringstream what;
    what << label << " #" << f.nth << " " << std::strerror(f.err) << (f.sticky ? ", from then on" : "") << " -> exit "
         << r.code;
    SCOPED_TRACE(what.str());
    codes_[label][f.sticky && f.err != EAGAIN ? -1 : f.err].insert(r.code);

    std::set<int> mapped = {dos::DosErrorFromErrno(f.err, false), dos::DosErrorFromErrno(f.err, true)};
    if (f.op == Op::ListDir && f.err == EACCES) mapped.insert(2);
    if (f.err == EAGAIN) mapped.insert(5);  // a lock never had: access denied
    const bool runtimeError = mapped.count(r.code) != 0;
    EXPECT_TRUE(runtimeError || r.code == 99 || r.code == 4 || r.code == 6 || r.code == 11) << r.screen;

    // The log: whole entries (what the sysop was told on the way, then the
    // ending), or the ending on the local screen when the log failed.
    const std::regex log("(?:" + kLogHeading + ")?(?:" + kDate + "[^\r\n]+\r\nNode : 01\r\n)*" +
                         EntryBody(r.code, runtimeError));
    if (r.code != 6 && !std::regex_match(r.log, log)) {
      EXPECT_TRUE(r.log.empty() || std::regex_match(r.log, std::regex("(?:" + kLogHeading + ")?(?:" + kDate +
                                                                       "[^\r\n]+\r\nNode : 01\r\n)*")))
          << "half an entry in pira_ERR.LOG:\n" << r.log;
      EXPECT_NE(r.screen.find("pira_ERR.LOG could not be written"), std::string::npos) << r.screen;
    }

    // Line 2's file: whole messages only; the one told "Sent" is there, once.
    const bool told = r.received.find("Sent\r\n") != std::string::npos;
    const auto line2 = r.files.find("node2.ra");
    int delivered = 0;
    if (line2 != r.files.end()) {
      const std::string& bytes = line2->second;
      delivered = static_cast<int>(std::distance(std::sregex_iterator(bytes.begin(), bytes.end(), kSentMessage),
                                                 std::sregex_iterator()));
      EXPECT_EQ(std::regex_replace(bytes, kSentMessage, ""), "") << "node2.ra holds part of a message:\n" << bytes;
    }
    EXPECT_LE(delivered, 1) << "the message delivered twice";
    if (told) {
      EXPECT_EQ(delivered, 1) << "told \"Sent\", and the message is not in node2.ra";
    }

    // Line 1's messages: each shown, or still waiting whole; a file holds
    // nothing but whole messages and zeros.
    for (int m = 0; m < 2; ++m) {
      const std::string text = std::string(kWaiting[m]).substr(0, std::string(kWaiting[m]).find(" \r\nHit"));
      const bool shown = r.received.find(text.substr(text.find('"'))) != std::string::npos;
      const auto file = r.files.find(kWaitingFile[m]);
      const bool waits = file != r.files.end() && file->second == kWaiting[m];
      if (file != r.files.end() && !waits) {
        EXPECT_EQ(file->second, std::string(file->second.size(), '\0')) << kWaitingFile[m] << " torn";
      }
      EXPECT_TRUE(shown || waits) << "a message for line 1 lost: " << kWaitingFile[m];
    }

    // The roster: line 2's record whole and as Bob's door wrote it; line 1's
    // cleared or whole (nobody holds it now: a listing shows a free line).
    const auto roster = r.files.find("USERON.BBS");
    if (roster != r.files.end()) {
      const std::string& bytes = roster->second;
      EXPECT_EQ(bytes.size() % door::kRosterRecordSize, 0u) << "USERON.BBS holds part of a record";
      ASSERT_GE(bytes.size(), 2 * door::kRosterRecordSize);
      EXPECT_EQ(bytes.substr(door::kRosterRecordSize, door::kRosterRecordSize), RosterRecord("Bob Cee", 2));
      const std::string mine = bytes.substr(0, door::kRosterRecordSize);
      EXPECT_TRUE(mine == std::string(door::kRosterRecordSize, '\0') || mine.substr(1, 10) == "JOHN SMITH" ||
                  mine.substr(1, 10) == "John Smith")
          << "line 1's record torn";
    }

    // Nothing of ours left: a half-made file, the shown messages' file (but
    // where it could not be removed: the line's next fetch writes over it).
    const bool removalFailed = label.rfind("unlink messages shown", 0) == 0 ||
                               label.rfind("open messages shown", 0) == 0 || label.rfind("fstat messages shown", 0) == 0;
    for (const auto& [name, bytes] : r.files) {
      const bool ours = name.find(".tmp") != std::string::npos || (name.rfind(".pirax-", 0) == 0 && name != kTaken);
      if (ours && removalFailed && name.rfind(".pirax-show-", 0) == 0) continue;
      EXPECT_FALSE(ours) << "left behind: " << name;
    }
  }
};

TEST_F(NodeFilesMatrix, CleanSessionSendsFetchesAndClearsItsLine) {
  EXPECT_EQ(clean_->code, 99) << clean_->screen;
  EXPECT_NE(clean_->received.find("Sent\r\n"), std::string::npos);
  ASSERT_TRUE(clean_->files.count("node2.ra"));
  EXPECT_TRUE(std::regex_match(clean_->files.at("node2.ra"), kSentMessage)) << clean_->files.at("node2.ra");
  for (const char* m : {"\"Taken before.\"", "\"Hello John.\""})
    EXPECT_NE(clean_->received.find(m), std::string::npos) << m;
  EXPECT_FALSE(clean_->files.count("node1.ra"));
  EXPECT_FALSE(clean_->files.count(kTaken));
  EXPECT_EQ(clean_->files.at("USERON.BBS").substr(0, door::kRosterRecordSize),
            std::string(door::kRosterRecordSize, '\0'));
  // The session goes through the node files' own calls.
  ExpectCallsOf(clean_->calls, {Op::Lock, Op::LockHeld, Op::WriteAt, Op::SetModTime, Op::Refresh, Op::FreshStat,
                                Op::ListDir, Op::Unlink});
}

TEST_F(NodeFilesMatrix, EachCallFailingInTurn) {
  FailEachCall(clean_->calls, [this](const Fault& f) { Check(f, NodeSession(&f)); });
  // A disk that fills up at a write and stays full; a lock another node
  // takes at that moment and never lets go.
  std::map<Op, int> seen;
  std::map<std::string, int> locksOn;  // a file's lock calls so far
  for (const Call& c : clean_->calls) {
    const int nth = ++seen[c.op];
    if (c.op == Op::Write || c.op == Op::WriteAt) {
      Fault full{c.op, nth, ENOSPC, true};
      Check(full, NodeSession(&full));
    } else if (c.op == Op::Lock) {
      const std::string file = "/" + std::filesystem::path(c.path).filename().string();
      Fault held{Op::Lock, nth, EAGAIN, true};
      Check(held, NodeSession(&held, file, ++locksOn[file]));
    }
  }
  PrintMatrix(codes_, {{"ENOSPC", ENOSPC}, {"EIO", EIO}, {"EACCES", EACCES}, {"ENOSPC, stays full", -1},
                       {"held for good", EAGAIN}});
}

}  // namespace
}  // namespace faults_test
