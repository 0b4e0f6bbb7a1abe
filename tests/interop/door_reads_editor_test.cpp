// The two programs share nothing but their files: a node file and a door
// colour file made by the editor start the door with those paths and colours.
#include <gtest/gtest.h>

#include <filesystem>

#include "door/app/door.h"
#include "door/runtime/text.h"
#include "editor/editor.h"
#include "platform/screen/keyboard.h"
#include "tests/kit/kit_test_terminal.h"
#include "tests/support/board.h"

namespace {

TEST(DoorReadsEditorFiles, NodeFileAndDoorColours) {
  testing_support::TempDir dir;
  std::filesystem::create_directories(dir / "out");
  {
    auto ed = kittest::TestTerminal::Make(dir.path());
    auto& k = ed->keys();
    k.Type(" pp").Type("2").Press(screen::kScanF10);  // Pick Node # in an empty directory: node 2
    k.Type("f\t");                                      // Files & Paths; the node number stays
    k.Type("c:\\\t").Type("c:\\out\t").Type("msg\t");  // the drop file, output path and name
    k.Press(screen::kScanF10).Type("\r");              // save
    k.Type("\x1b" "c").Press(screen::kScanDown).Type("\r");  // close the list; PIRAX   Colors
    k.Type("12").Press(screen::kScanF10).Type("y");    // prompts in light red
    k.Type("\x1b\x1b");
    ASSERT_EQ(editor::RunEditor(ed->host(), *ed, {}), 0);
  }
  ASSERT_TRUE(dir.Exists("Pirax02.CFG"));
  ASSERT_EQ(dir.Read("Pirax.CLR").size(), 100u);
  EXPECT_EQ(dir.Read("Pirax.CLR")[41], 12);

  testing_support::DropFile drop;
  dir.Write("DORINFO1.DEF", drop.Text());
  auto p = testing_support::FakePlatform::Make(dir.path());
  p->caller().Type("\r");
  p->caller().Type("1", 5000);
  p->caller().Type("\r", 10000);
  p->caller().Type("Q", 15000);
  EXPECT_EQ(door::RunDoor(*p, {"-C", "pirax02.cfg"}), 0);
  const std::string& sent = p->caller().sent;
  // PromptColor 12 is bright red: ESC[0;1;31;40m before the pause prompt.
  EXPECT_NE(sent.find("\x1b[0;1;31;40m" + door::CenterText("Press < Enter > to Continue :", 78)),
            std::string::npos);
  // The output name and path came from the editor's file.
  EXPECT_NE(sent.find("[ Sorry No MSG file found ! ]"), std::string::npos);
  EXPECT_FALSE(dir.Exists("pira_ERR.LOG"));
}

}  // namespace
