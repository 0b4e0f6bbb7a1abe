// The door's files when the disk fails under them: a colour file that
// could not be written is not left short for every later start to stop on,
// a directory proved at start-up never leaves the door in another
// directory (where its error log would then go) when the way back fails,
// and a line's message file that a full disk took part of a message for
// is left as it was.
#include <gtest/gtest.h>

#include "door/app/door.h"
#include "tests/multinode/board_files.h"
#include "tests/support/board.h"
#include "tests/support/faulty_fs.h"

namespace faults_test {
namespace {

using testing_support::FakePlatform;
using testing_support::FaultyFs;

TEST(DoorFiles, ColourFileThatCannotBeWrittenIsNotLeftShort) {
  testing_support::TempDir board;
  testing_support::WriteBoard(board);
  for (int err : {ENOSPC, EIO}) {
    FaultyFs faulty;
    faulty.FailNth(FaultyFs::Op::Write, 1, err);
    auto p = FakePlatform::Make(board.path(), {}, {1992, 3, 7, 9, 5, 3, 0}, &faulty);
    EXPECT_EQ(door::RunDoor(*p, {}), dos::DosErrorFromErrno(err, true));
    EXPECT_FALSE(board.Exists("Pirax.CLR"));
  }
  // The next start creates it and runs.
  auto p = FakePlatform::Make(board.path());
  p->caller().Type("\rQ");
  EXPECT_EQ(door::RunDoor(*p, {}), 0);
  EXPECT_EQ(board.Read("Pirax.CLR").size(), common::DoorColors::kSize);
}

TEST(DoorFiles, FailedWayBackFromAProvedDirectoryKeepsTheCurrentDirectory) {
  testing_support::TempDir board;
  std::filesystem::create_directories(board / "TXTFILES");
  FaultyFs faulty;
  auto p = FakePlatform::Make(board.path(), {}, {1992, 3, 7, 9, 5, 3, 0}, &faulty);
  door::Runtime rt(*p);
  const std::string before = p->paths().CurrentDir();
  faulty.FailNth(FaultyFs::Op::Stat, 2, EIO);  // TXTFILES is found; the way back fails
  try {
    rt.ValidateDir("C:\\TXTFILES");
    ADD_FAILURE() << "no end";
  } catch (const dos::ProgramEnd& e) {
    EXPECT_EQ(e.code, 6);
  }
  EXPECT_EQ(p->paths().CurrentDir(), before);
  EXPECT_EQ(rt.ValidateDir("C:\\TXTFILES"), "C:\\TXTFILES\\");
  EXPECT_EQ(p->paths().CurrentDir(), before);
}

TEST(DoorFiles, MessageFileKeepsNoHalfMessage) {
  testing_support::TempDir board;
  board.Write("RA/USERON.BBS", multinode_test::Useron(false, {{"John Smith"}, {"Mary Jones"}}));
  const std::string waiting = "\x07 <<< On-Line Message >>>  \r\nFrom Ann\r\n \r\n\"hi\"\r\n \r\nHit RETURN to continue \x01\r\n";
  board.Write("RA/node02.ra", waiting);
  FaultyFs faulty;
  auto p = FakePlatform::Make(board.path(), {{"RA", "C:\\RA"}}, {1992, 3, 7, 9, 5, 3, 0}, &faulty);
  door::Runtime rt(*p);
  rt.session.LocalMode = false;
  rt.session.UserName = "John Smith";
  rt.session.DoorName = "PIRAX";
  rt.session.MultiNode = rt.session.RemoteAccessMode = true;
  rt.sessionIo().InitFossil();
  p->caller().Type("2\rhello mary\r\r");
  faulty.ShortWriteNth(1, 20, "node02");
  int code = -1;
  try {
    rt.nodes().SendOnlineMessage();
  } catch (const dos::ProgramEnd& e) {
    code = e.code;
  }
  EXPECT_EQ(code, 101);
  EXPECT_EQ(board.Read("RA/node02.ra"), waiting);
}

}  // namespace
}  // namespace faults_test
