// A record file read and written as both programs do it: what a missing,
// short, locked or failing file gives each kind of caller.
#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>

#include "common/record_file.h"
#include "common/records.h"
#include "platform/dos/end.h"
#include "tests/dos/temp_board.h"
#include "tests/support/faulty_fs.h"

namespace {

using common::EditorColors;
using common::OnReadError;
using common::Open;
using testing_support::FaultyFs;

std::string Bytes(const EditorColors& c) {
  uint8_t rec[EditorColors::kSize];
  c.Encode(rec);
  return std::string(reinterpret_cast<const char*>(rec), sizeof rec);
}

EditorColors Numbered(uint8_t from) {
  uint8_t rec[EditorColors::kSize];
  for (size_t i = 0; i < sizeof rec; ++i) rec[i] = static_cast<uint8_t>(from + i);
  return EditorColors::Decode(rec);
}

bool Same(const EditorColors& a, const EditorColors& b) { return Bytes(a) == Bytes(b); }

size_t OpenDescriptors() {
  size_t n = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

class RecordFileTest : public dos_test::BoardTest {
 protected:
  FaultyFs faulty;
  dos::Paths fpaths{faulty, env, board.root()};
  const EditorColors before = Numbered(100);  // what the caller held
  const EditorColors stored = Numbered(1);    // what the file holds
};

TEST_F(RecordFileTest, WhatEachFileGivesEachCaller) {
  enum class File { kMissing, kRecord, kLonger, kShort, kDirectory, kReadOnly, kFailingRead };
  struct Row {
    const char* name;
    File file;
    Open how;
    OnReadError onRead;
    int returned;                 // when the program goes on
    bool read;                    // the record now holds the file's
    std::optional<int> runError;  // the program ends with this run-time error instead
  };
  const Row rows[] = {
      {"missing", File::kMissing, Open::kReadOnly, OnReadError::kRunError, 2, false, {}},
      {"missing, kept", File::kMissing, Open::kReadWrite, OnReadError::kKeep, 2, false, {}},
      {"a directory", File::kDirectory, Open::kReadOnly, OnReadError::kRunError, 5, false, {}},
      {"one record", File::kRecord, Open::kReadOnly, OnReadError::kRunError, 0, true, {}},
      {"one record, read/write", File::kRecord, Open::kReadWrite, OnReadError::kRunError, 0, true, {}},
      {"the first of more bytes", File::kLonger, Open::kReadOnly, OnReadError::kRunError, 0, true, {}},
      {"short ends the program", File::kShort, Open::kReadOnly, OnReadError::kRunError, 0, false, 100},
      {"short is kept", File::kShort, Open::kReadOnly, OnReadError::kKeep, 0, false, {}},
      {"read fails", File::kFailingRead, Open::kReadOnly, OnReadError::kRunError, 0, false, 161},
      {"read fails, kept", File::kFailingRead, Open::kReadOnly, OnReadError::kKeep, 0, false, {}},
      {"read-only, read/write", File::kReadOnly, Open::kReadWrite, OnReadError::kRunError, 5, false, {}},
      {"read-only, else read-only", File::kReadOnly, Open::kReadWriteElseReadOnly, OnReadError::kRunError, 0, true,
       {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    faulty.Clear();
    std::error_code ec;
    std::filesystem::remove_all(board.Host("colors.clr"), ec);
    switch (r.file) {
      case File::kMissing: break;
      case File::kRecord: board.Put("colors.clr", Bytes(stored)); break;
      case File::kLonger: board.Put("colors.clr", Bytes(stored) + Bytes(before)); break;
      case File::kShort: board.Put("colors.clr", Bytes(stored).substr(0, 5)); break;
      case File::kDirectory: board.Dir("colors.clr"); break;
      case File::kReadOnly:  // the read/write open is refused, as for a file without its write bit
        board.Put("colors.clr", Bytes(stored));
        faulty.FailNth(FaultyFs::Op::Open, 1, EACCES, "colors.clr");
        break;
      case File::kFailingRead:
        board.Put("colors.clr", Bytes(stored));
        faulty.FailNth(FaultyFs::Op::Read, 1, EIO, "colors.clr");
        break;
    }
    EditorColors c = before;
    const size_t descriptors = OpenDescriptors();
    unsigned line = 0;
    try {
      line = __LINE__; int got = common::ReadRecordFile(fpaths, "COLORS.CLR", c, r.how, r.onRead);
      EXPECT_FALSE(r.runError) << "went on";
      EXPECT_EQ(got, r.returned);
    } catch (const dos::ProgramEnd& e) {
      ASSERT_TRUE(r.runError) << "ended with " << e.code;
      EXPECT_EQ(e.code, *r.runError);
      EXPECT_TRUE(e.runtimeError);
      EXPECT_EQ(e.segment, dos::Crc16("record_file_test.cpp"));  // the report points at the caller
      EXPECT_EQ(e.offset, line);
    }
    EXPECT_TRUE(Same(c, r.read ? stored : before));
    EXPECT_EQ(OpenDescriptors(), descriptors) << "a file was left open";
  }
}

TEST_F(RecordFileTest, WritingReplacesTheWholeFileOrNothing) {
  board.Put("colors.clr", Bytes(before) + "tail");
  common::WriteRecordFile(fpaths, "COLORS.CLR", stored);
  EXPECT_EQ(board.Get("colors.clr"), Bytes(stored));

  faulty.FailNth(FaultyFs::Op::Write, 1, ENOSPC);
  unsigned line = 0;
  try {
    line = __LINE__; common::WriteRecordFile(fpaths, "COLORS.CLR", before);
    FAIL() << "a failed write went on";
  } catch (const dos::ProgramEnd& e) {
    EXPECT_EQ(e.code, 101);
    EXPECT_EQ(e.segment, dos::Crc16("record_file_test.cpp"));
    EXPECT_EQ(e.offset, line);
  }
  EXPECT_EQ(board.Get("colors.clr"), Bytes(stored));
  EXPECT_EQ(board.Names(), std::vector<std::string>{"colors.clr"});  // no temporary file left
}

}  // namespace
