// Picking a node, a new node's file, the node form and its save dialog.
#include <filesystem>

#include "tests/editor/editor_fixture.h"

namespace editortest {
namespace {

using common::NodeConfig;

TEST(NodeNames, ListNamesGiveTwoDigits) {
  struct Row { const char* name; const char* digits; };
  const Row rows[] = {{".\\Pirax07.CF", "07"}, {".\\PIRAX7.CFG", "07"}, {".\\PIRAX123.C", "12"},
                      {".\\Pirax.cfg", "00"},  {".\\Pirax", "00"},      {".\\PiraxAB.CFG", "AB"}};
  for (const Row& r : rows) EXPECT_EQ(editor::NodeDigitsFromListName(r.name), r.digits) << r.name;
  EXPECT_EQ(editor::NodeDigitsOf(3), "03");
  EXPECT_EQ(editor::NodeDigitsOf(12), "12");
  EXPECT_EQ(editor::NodeDigitsOf(0), "00");
}

TEST(NodeNames, SavedPathsGetTheirBackslashAndCapitals) {
  struct Row { std::string in, out; };
  const Row rows[] = {{"c:\\ra\\txtfiles", "C:\\RA\\TXTFILES\\"}, {"C:\\RA\\", "C:\\RA\\"}, {"", "\\"},
                      {std::string(40, 'a'), std::string(40, 'A')},  // a full path has no room for it
                      {std::string(39, 'a'), std::string(39, 'A') + "\\"}};
  for (const Row& r : rows) EXPECT_EQ(editor::SavedPath(r.in), r.out) << r.in;
}

class NodeTest : public EditorTest {
 protected:
  // A node record with every byte the form does not show set to something.
  static NodeConfig Node1() {
    NodeConfig c = NodeConfig::EditorDefaults();
    c.SpareText = "spare text";
    for (size_t i = 211; i < NodeConfig::kSize; ++i) c.raw[i] = 0xA5;
    c.raw[130] = 0x5A;  // the unused tail of SpareText
    return c;
  }
  // From the opening screen: "Pick Node #", taking the list's first file.
  void PickFirstListed() { keys().Type(" pp\r"); }
};

TEST_F(NodeTest, PickNodeInAnEmptyDirectoryAsksForTheNodeAndCreatesItsDefaults) {
  keys().Type(" pp").Then([&] {
    EXPECT_EQ(TextAt(s(), 19, 2, 38), "PiraxCFG Editor - Node # Configuration");
    EXPECT_EQ(TextAt(s(), 17, 4, 44), "Enter data, then press F10 to complete input");
    EXPECT_EQ(TextAt(s(), 3, 6, 13), "Node <1-99> :");
    EXPECT_EQ(TextAt(s(), 16, 6, 2), "0 ");
    EXPECT_EQ(AttrAt(s(), 16, 6), Attr(14, 1));  // being edited
    EXPECT_EQ(AttrAt(s(), 3, 6), Attr(15, 1));
    EXPECT_EQ(s().At(1, 1), (screen::Cell{0xC9, Attr(14, 1)}));
    EXPECT_EQ(s().At(78, 24).ch, 0xBC);
    const std::string help = "Node Number To Configure ( 1 for Single Node Systems)";
    EXPECT_EQ(Find(s(), help), (std::pair<int, int>{kit::Kit::CentredColumn(help.size()), 23}));
    EXPECT_EQ(AttrAt(s(), kit::Kit::CentredColumn(help.size()), 23), Attr(14, 0));
  });
  F10().Then([&] { EXPECT_TRUE(Shows(s(), kit::Form::RangeMessage(1, 99))); });  // 0 is no node
  keys().Type("x3");
  F10().Then([&] { EXPECT_EQ(TextAt(s(), 36, 5, 11), "Pick Node #"); });
  Quit();
  RunExpecting(0);
  EXPECT_EQ(dir.Read("Pirax03.CFG"), Bytes(NodeConfig::EditorDefaults()));
}

TEST_F(NodeTest, EscInTheNodeNumberFormWorksOnNodeZero) {
  keys().Type(" pp\x1b");
  Quit();
  RunExpecting(0);
  EXPECT_EQ(dir.Read("Pirax00.CFG"), Bytes(NodeConfig::EditorDefaults()));
}

TEST_F(NodeTest, EscInTheListAsksForTheNodeAndLeavesItsExistingFileAlone) {
  dir.Write("pirax05.cfg", Bytes(Node1()));
  keys().Type(" pp\x1b").Then([&] { EXPECT_TRUE(Shows(s(), "Node <1-99> :")); });
  keys().Type("5");
  F10().Type("f").Then([&] { EXPECT_EQ(TextAt(s(), 29, 17, 10), Node1().OriginLine.substr(0, 10)); });
  keys().Type("\x1b").Type("n");
  Quit();
  RunExpecting(0);
  EXPECT_EQ(dir.Read("pirax05.cfg"), Bytes(Node1()));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator{}), 2);
}

TEST_F(NodeTest, ListPicksWorkOnTheNormalisedFileName) {
  NodeConfig seven = Node1();
  seven.Node = 7;
  seven.OriginLine = "Seventh heaven";
  struct Row { const char* what; std::string listed; std::string origin; std::string node; std::string saveName; };
  const Row rows[] = {
      {"Pirax07.CFG is read", "Pirax07.CFG", "Seventh heaven", "7 ", "Pirax07.CFG"},
      // Pirax07.CFG is not there: the record is all zero, yet the form starts
      // from the picked node, so a save goes to Pirax07.CFG.
      {"PIRAX7.CFG works on Pirax07.CFG", "PIRAX7.CFG", "", "7 ", "Pirax07.CFG"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    testing_support::TempDir d;
    d.Write(r.listed, Bytes(seven));
    auto pp = kittest::TestTerminal::Make(d.path());
    const screen::TextScreen& sc = pp->textScreen();
    pp->keys().Type(" pp\rf").Then([&] {
      EXPECT_EQ(TextAt(sc, 13, 2, 49), "Oxbrindle Software - Pirax - Configuration Editor");
      EXPECT_EQ(TextAt(sc, 29, 6, 2), r.node);
      EXPECT_EQ(TextAt(sc, 29, 17, r.origin.size() + 1), r.origin + " ");
    });
    pp->keys().Type("\x1b").Then([&] { EXPECT_EQ(Find(sc, r.saveName).second, 16); });
    pp->keys().Type("n");
    pp->keys().Type("\x1b\x1b");
    EXPECT_EQ(editor::RunEditor(pp->host(), *pp, {}), 0);
    EXPECT_EQ(d.Read(r.listed), Bytes(seven));
    EXPECT_EQ(pp->delays, (std::vector<int64_t>{2000}));
    EXPECT_NE(pp->delayScreens[0].find("Aborting"), std::string::npos);
  }
}

TEST_F(NodeTest, AFileOfTheWrongSizeIsDeletedWhenPicked) {
  dir.Write("PIRAX123.CFG", Bytes(Node1()));
  dir.Write("Pirax12.CFG", std::string(100, 'x'));
  PickFirstListed();  // PIRAX123.CFG sorts first, and stands for node 12
  Quit();
  RunExpecting(0);
  EXPECT_FALSE(dir.Exists("Pirax12.CFG"));
  EXPECT_EQ(dir.Read("PIRAX123.CFG"), Bytes(Node1()));
}

TEST_F(NodeTest, FormRefusesLinesOutsideOneToTwentyFour) {
  for (const char* typed : {"0", "25"}) {
    SCOPED_TRACE(typed);
    testing_support::TempDir d;
    d.Write("Pirax01.CFG", Bytes(Node1()));
    auto pp = kittest::TestTerminal::Make(d.path());
    const screen::TextScreen& sc = pp->textScreen();
    pp->keys().Type(" pp\rf");
    for (int i = 0; i < 4; ++i) pp->keys().Press(screen::kScanDown);
    pp->keys().Then([&] { EXPECT_EQ(AttrAt(sc, 29, 10), Attr(14, 1)); });
    pp->keys().Type(typed).Type("\r").Then([&] {
      const std::string m = "Error value must be in the range 1 to 24 - press any key & correct";
      EXPECT_EQ(Find(sc, m), (std::pair<int, int>{40 - 33, 23}));
      EXPECT_EQ(AttrAt(sc, 29, 10), Attr(14, 1));
    });
    pp->keys().Type("x").Type("\x1b").Type("n").Type("\x1b\x1b");
    EXPECT_EQ(editor::RunEditor(pp->host(), *pp, {}), 0);
    EXPECT_EQ(d.Read("Pirax01.CFG"), Bytes(Node1()));
  }
}

TEST_F(NodeTest, BadWordCountOfZeroIsRefusedUntilOneToAHundred) {
  dir.Write("Pirax01.CFG", Bytes(NodeConfig::EditorDefaults()));
  keys().Type(" pp\rf").Press(screen::kScanUp).Then([&] { EXPECT_EQ(TextAt(s(), 29, 19, 3), "0  "); });
  F10().Then([&] { EXPECT_TRUE(Shows(s(), kit::Form::RangeMessage(1, 100))); });
  keys().Type("x100");
  F10();
  keys().Type("y");
  Quit();
  RunExpecting(0);
  NodeConfig want = NodeConfig::EditorDefaults();
  want.BadWordCount = 100;
  want.DorinfoPath = "C:\\RA\\";
  want.OutputPath = "C:\\RA\\TXTFILES\\";
  EXPECT_EQ(dir.Read("Pirax01.CFG"), Bytes(want));
}

TEST_F(NodeTest, SavingUnderNodeTwoWritesItsFileAndLeavesNodeOneAlone) {
  dir.Write("Pirax01.CFG", Bytes(Node1()));
  keys().Type(" pp\rf");
  keys().Type("2\t");                 // Node
  keys().Type("c:\\ra\\nodes\t");      // Dorinfo path, lower case, no backslash
  keys().Type("d:\\out\t");            // output path
  keys().Type("pirax2\t");             // output name
  keys().Type("\t");                   // lines: as it is
  keys().Type("y\tn\tq\tY\t");         // alias, ascii, ansi, avatar
  keys().Type("(2:3/4)\t");            // network address
  keys().Type("\t");                   // origin as it is
  keys().Type("y\t");                  // multi-node
  keys().Type("7");                    // bad words
  F10().Then([&] {
    EXPECT_EQ(Find(s(), "Ready To Save"), (std::pair<int, int>{34, 14}));
    EXPECT_EQ(Find(s(), "Pirax02.CFG"), (std::pair<int, int>{35, 16}));
    EXPECT_EQ(Find(s(), "Save It? (Y,n) "), (std::pair<int, int>{33, 18}));
  });
  keys().Type("\r").Then([&] {
    EXPECT_TRUE(Shows(s(), "INFORMATION"));
    EXPECT_EQ(p->delays, (std::vector<int64_t>{1000}));
    EXPECT_NE(p->delayScreens[0].find("Saving Pirax02.CFG"), std::string::npos);
  });
  Quit();
  RunExpecting(0);

  EXPECT_EQ(dir.Read("Pirax01.CFG"), Bytes(Node1()));
  std::string saved = dir.Read("Pirax02.CFG");
  ASSERT_EQ(saved.size(), NodeConfig::kSize);
  NodeConfig c = NodeConfig::Decode(reinterpret_cast<const uint8_t*>(saved.data()));
  EXPECT_EQ(c.Node, 2);
  EXPECT_EQ(c.DorinfoPath, "C:\\RA\\NODES\\");
  EXPECT_EQ(c.OutputPath, "D:\\OUT\\");
  EXPECT_EQ(c.OutputName, "PIRAX2");
  EXPECT_EQ(c.MaxLines, 20);
  EXPECT_EQ((std::vector<int>{c.AllowAlias, c.WriteAscii, c.WriteAnsi, c.WriteAvatar, c.MultiNodeSystem}),
            (std::vector<int>{1, 0, 0, 1, 1}));
  EXPECT_EQ(c.NetAddress, "(2:3/4)");
  EXPECT_EQ(c.OriginLine, Node1().OriginLine);
  EXPECT_EQ(c.BadWordCount, 7);
  EXPECT_EQ(c.ConfigVersion, " V4.0 ");
  // bytes the form does not show come back as they were
  EXPECT_EQ(c.SpareText, "spare text");
  EXPECT_EQ(saved.substr(211), std::string(9, '\xA5'));
  EXPECT_EQ(saved[130], '\x5A');
}

TEST_F(NodeTest, RecordBytesAreWrittenAsTheyAreWhateverTheyHold) {
  // node 10 puts a line feed first, 13 a carriage return: no text translation
  for (int node : {10, 13}) {
    SCOPED_TRACE(node);
    testing_support::TempDir d;
    d.Write("Pirax01.CFG", Bytes(Node1()));
    auto pp = kittest::TestTerminal::Make(d.path());
    pp->keys().Type(" pp\rf").Type(std::to_string(node)).Press(screen::kScanF10).Type("y\x1b\x1b");
    EXPECT_EQ(editor::RunEditor(pp->host(), *pp, {}), 0);
    NodeConfig want = Node1();
    want.Node = static_cast<int16_t>(node);
    want.OutputPath += "\\";
    EXPECT_EQ(d.Read("Pirax" + std::to_string(node) + ".CFG"), Bytes(want));
  }
}

TEST_F(NodeTest, LaterEditsGoToTheFileOfTheNewNode) {
  dir.Write("Pirax01.CFG", Bytes(Node1()));
  keys().Type(" pp\rf").Type("2");
  F10().Type("y");
  keys().Type("f").Then([&] { EXPECT_EQ(TextAt(s(), 29, 6, 2), "2 "); });  // Pirax02.CFG reloaded
  keys().Type("\x1b").Then([&] { EXPECT_TRUE(Shows(s(), "Pirax02.CFG")); });
  keys().Type("N");
  Quit();
  RunExpecting(0);
  EXPECT_EQ(dir.Read("Pirax01.CFG"), Bytes(Node1()));
}

TEST_F(NodeTest, EmptyPathsAreSavedAsABackslash) {
  dir.Write("Pirax01.CFG", Bytes(Node1()));
  keys().Type(" pp\rf\t").Press(screen::kScanEnd);
  for (int i = 0; i < 10; ++i) keys().Type("\b");
  F10().Type("Y");
  Quit();
  RunExpecting(0);
  std::string saved = dir.Read("Pirax01.CFG");
  EXPECT_EQ(NodeConfig::Decode(reinterpret_cast<const uint8_t*>(saved.data())).DorinfoPath, "\\");
}

}  // namespace
}  // namespace editortest
