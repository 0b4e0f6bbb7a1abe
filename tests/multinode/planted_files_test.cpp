// Names planted in the directories a board's doors share, by another
// account of the group: a link under the name of a file the door writes
// (a line's message file, the taken copy a fetch shows, the error and
// debug logs, an output file) is refused and told, and not one byte of
// the file it points at changes; the link itself is left where it was.
#include <sys/stat.h>

#include <fcntl.h>

#include <functional>

#include "door/runtime/online.h"
#include "platform/dos/file.h"
#include "tests/multinode/multinode_fixture.h"

namespace multinode_test {
namespace {

constexpr const char* kPrecious = "precious bytes of the door's account\r\n";

class PlantedFilesTest : public MultiNodeTest {
 protected:
  void SetUp() override {
    MultiNodeTest::SetUp();
    victim.Write("victim", kPrecious);
    p->host().troubleLog = [this](std::string_view t) { told.emplace_back(t); };
  }
  void Plant(const std::string& name) { std::filesystem::create_symlink(victim / "victim", board / name); }
  bool StillALink(const std::string& name) const { return std::filesystem::is_symlink(board / name); }
  bool ToldOf(const std::string& name) const {
    for (const auto& t : told)
      if (t.find(name) != std::string::npos && t.find("is a link or no regular file") != std::string::npos) return true;
    return false;
  }

  testing_support::TempDir victim;
  std::vector<std::string> told;
};

// A message planted for line 1 (nobody else can send it) and a link where
// the fetch writes the message it shows.
const char* const kWaiting = "\x07 <<< On-Line Message >>>  \r\nFrom Ann\r\n \r\n\"hi\"\r\n \r\nHit RETURN to continue \x01\r\n";

TEST_F(PlantedFilesTest, LinksUnderTheDoorsNamesAreNeverWrittenThrough) {
  WriteUseron(false, {{"JOHN SMITH", 2400, "Toronto"}, {"Mary Jones", 9600, "Ottawa"}});
  rt->session.UserName = "John Smith";
  struct Case {
    const char* what;
    std::string planted;  // in the board's directory
    std::function<int()> act;  // the door's end code, -1 when it goes on
  };
  const Case cases[] = {
      {"a line's message file", "RA/node02.ra",
       [&] {
         Type("2\rhi\r\r");
         return EndCode([&] { rt->nodes().SendOnlineMessage(); });
       }},
      {"the taken copy a fetch shows", "RA/.pirax-show-node01.ra",
       [&] {
         board.Write("RA/node01.ra", kWaiting);
         rt->session.OnlineMessageFile = "C:\\RA\\node01.ra";
         return EndCode([&] { rt->nodes().GetOnlineMessage(); });
       }},
      {"the error log", "pira_ERR.LOG", [&] { return dos::AppendWhole(rt->platform().paths(), "pira_ERR.LOG", "entry\r\n"); }},
      {"the debug log", "KX_Debug.Log",
       [&] {
         rt->session.DebugLogOn = true;
         return EndCode([&] { rt->WriteDebugLog("a line"); });
       }},
      {"an output file written beside and renamed", "PIRAX.ASC",
       [&] {
         dos::TextFile f(rt->platform().paths());
         return f.Rewrite("PIRAX.ASC", dos::Replace::Atomic);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    told.clear();
    Plant(c.planted);
    EXPECT_EQ(c.act(), 5) << "DOS error 5: access denied";
    EXPECT_EQ(victim.Read("victim"), kPrecious);
    EXPECT_TRUE(StillALink(c.planted)) << "the link was removed or replaced";
    EXPECT_TRUE(ToldOf(std::filesystem::path(c.planted).filename().string()));
    std::filesystem::remove(board / c.planted);
  }
  // The fetch refused gave its message back to the line: nothing lost.
  EXPECT_EQ(board.Read("RA/node01.ra"), kWaiting);
}

// A FIFO where a message file is written: refused at once, never waited on.
TEST_F(PlantedFilesTest, FifoUnderAMessageFilesNameIsRefusedWithoutWaiting) {
  WriteUseron(false, {{"JOHN SMITH", 2400, "Toronto"}, {"Mary Jones", 9600, "Ottawa"}});
  ASSERT_EQ(::mkfifo((board / "RA/node02.ra").c_str(), 0600), 0);
  EXPECT_EQ(door::DeliverMessage(rt->nodes().seams(), "C:\\RA\\node02.ra", "hello"), 5);
  EXPECT_TRUE(ToldOf("node02.ra"));
}

}  // namespace
}  // namespace multinode_test
