// The node files PiraxNN.CFG: picking the node, a new node's file, the node
// form and its save dialog.
#include <cctype>
#include <string>

#include "common/record_file.h"
#include "editor/editor_app.h"
#include "platform/dos/ascii.h"
#include "platform/dos/end.h"
#include "platform/dos/file.h"
#include "platform/dos/find.h"
#include "platform/kit/file_list.h"

namespace editor {

namespace {

constexpr int kHelpRow = 23;
constexpr int kLabelCol = 4, kFieldCol = 29;
constexpr std::string_view kEnterData = "Enter data, then press F10 to complete input";

std::string FileNameFor(const std::string& digits) { return "Pirax" + digits + ".CFG"; }

// One row of the node form.
struct NodeField {
  int row;
  std::string_view label;
  std::string* text;      // a text field ...
  int16_t* number;        // ... or an integer field
  std::string_view picture;
  int lowest, highest;
  std::string_view help;
};

}  // namespace

std::string NodeDigitsFromListName(const std::string& name) {
  std::string rest = name.size() > 7 ? name.substr(7) : "";
  rest = rest.substr(0, rest.find('.'));
  while (rest.size() < 2) rest = "0" + rest;
  return rest.substr(0, 2);
}

void Editor::CreateDefaultConfig() {
  node = common::NodeConfig::EditorDefaults();
  dos::TypedFile f(host_.paths());
  if (f.ResetReadOnly(NodeFileName, common::NodeConfig::kSize) == 0) {
    dos::Check(f.Close());
    return;
  }
  common::WriteRecordFile(host_.paths(), NodeFileName, node);
}

// A missing file leaves the record as it was.
void Editor::ReadNodeFile() { common::ReadRecordFile(host_.paths(), NodeFileName, node); }

void Editor::PickNode() {
  NodePicked = false;
  const uint8_t zero[common::NodeConfig::kSize] = {};
  node = common::NodeConfig::Decode(zero);
  NodeDigits.clear();
  NodeFileName.clear();

  if (!dos::FindFiles(host_.paths(), ".\\Pirax*.CFG", 0).empty()) {
    kit::FileListColors lc{colors.WindowFore, colors.WindowBack, colors.BoxColor};
    NodeFileName = kit::FileList(kit_, ".\\Pirax*.cfg", lc).substr(0, 12);
  }
  if (!NodeFileName.empty()) {
    NodeDigits = NodeDigitsFromListName(NodeFileName);
  } else {
    LoadEditorColors();
    FormScreen();
    kit_.WriteAt(19, 2, "PiraxCFG Editor - Node # Configuration");
    kit_.WriteAt(17, 4, kEnterData);
    kit_.WriteAt(3, 6, "Node <1-99> :");
    int16_t number = 0;  // NodeDigits is empty here
    {
      kit::Form form(kit_, 1, FormColorsNow(), kit::kFormReplaceOnType);
      form.AddField(1, 1, 1, 1, 1, 16, 6);
      form.IntegerField(1, number, "##", 1, 99);
      form.AddMessage(1, 0, kHelpRow, "Node Number To Configure ( 1 for Single Node Systems)");
      form.Run(1);
    }
    NodeDigits = NodeDigitsOf(number);
    NodeFileName = FileNameFor(NodeDigits);
    if (!dos::FileExists(host_.paths(), NodeFileName)) CreateDefaultConfig();
  }
  NodeFileName = FileNameFor(NodeDigits);

  // A file of the wrong size is no node record: it goes, and the form
  // starts from the all-zero record. A size the disk would not give ends
  // the program; it never reads as a wrong size that deletes the file.
  dos::TypedFile f(host_.paths());
  if (f.ResetReadOnly(NodeFileName, 1) == 0) {
    uint32_t size = 0;
    dos::Check(f.Size(size));
    dos::Check(f.Close());
    if (size != common::NodeConfig::kSize) dos::Check(dos::EraseFile(host_.paths(), NodeFileName));
  }
  ReadNodeFile();
  NodePicked = true;
}

void Editor::EditNodeConfig() {
  ReadNodeFile();
  // A file picked as one node may hold another number: a new node's defaults
  // always say 1. The form starts from the picked node, so a save goes back
  // to the file the sysop picked instead of over another node's.
  if (NodeDigits.size() == 2 && NodeDigits[0] >= '0' && NodeDigits[0] <= '9' && NodeDigits[1] >= '0' &&
      NodeDigits[1] <= '9') {
    auto picked = static_cast<int16_t>((NodeDigits[0] - '0') * 10 + (NodeDigits[1] - '0'));
    if (picked >= 1 && node.Node != picked) node.Node = picked;
  }
  auto answer = [](uint8_t flag) { return std::string(flag ? "Y" : "N"); };
  std::string alias = answer(node.AllowAlias), ascii = answer(node.WriteAscii),
              ansi = answer(node.WriteAnsi), avatar = answer(node.WriteAvatar),
              multi = answer(node.MultiNodeSystem);

  FormScreen();
  kit_.WriteAt(13, 2, "Oxbrindle Software - Pirax - Configuration Editor");
  kit_.WriteAt(17, 4, kEnterData);

  const std::string text40(40, '*'), text15(15, '*'), text8(8, '*'), text45(45, '*'), yesNo = "*";
  const NodeField fields[] = {
      {6, "Node Number            :", nullptr, &node.Node, "##", 1, 99,
       " What is the Node Number for this Node "},
      {7, "Path To Dorinfo1.def   :", &node.DorinfoPath, nullptr, text40, 0, 0,
       " Please Input the Path For this Node (IE: C:\\ra) "},
      {8, "Path To Output File    :", &node.OutputPath, nullptr, text40, 0, 0,
       " Please Input the Path For the Output File  "},
      {9, "Name of Output File    :", &node.OutputName, nullptr, text8, 0, 0,
       " Please Input the Name For the Output file (without Ext.) "},
      {10, "Maximum Number of Lines:", nullptr, &node.MaxLines, "##", 1, 24,
       " Please Input the Maximum Number of Lines (1-24) "},
      {11, "Allow Alias Use   (Y/N):", &alias, nullptr, yesNo, 0, 0,
       " Please Indicate if you what Alias usage (Y/N) "},
      {12, "Write Ascii  File (Y/N):", &ascii, nullptr, yesNo, 0, 0,
       " Do you want PIRAX to write an ASCII output File (Y/N) "},
      {13, "Write Ansi   File (Y/N):", &ansi, nullptr, yesNo, 0, 0,
       " Do you want PIRAX to write an ANSI output File (Y/N) "},
      {14, "Write Avatar File (Y/N):", &avatar, nullptr, yesNo, 0, 0,
       " Do you want PIRAX to write an AVATAR output File (Y/N) "},
      {16, "Node Number            :", &node.NetAddress, nullptr, text15, 0, 0,
       " Please Input Your Network Node Number (IE: (1:234/567)) "},
      {17, "Origin Line            :", &node.OriginLine, nullptr, text45, 0, 0,
       " Please Input Your Origin Line "},
      {18, "Do you Run Multi  (Y/N):", &multi, nullptr, yesNo, 0, 0,
       " Do you Run PIRAX on a MultiNode System (Y/N) "},
      {19, "Num Bad Words in List  :", nullptr, &node.BadWordCount, "###", 1, 100,
       " What is the Total Number of Bad Words ? "},
  };
  constexpr int n = static_cast<int>(std::size(fields));
  {
    kit::Form form(kit_, n, FormColorsNow(), kit::kFormReplaceOnType);
    for (int i = 1; i <= n; ++i) {
      const NodeField& f = fields[i - 1];
      kit_.WriteAt(kLabelCol, f.row, f.label);
      int prev = i == 1 ? n : i - 1, next = i == n ? 1 : i + 1;
      form.AddField(i, prev, next, prev, next, kFieldCol, f.row);
      if (f.text) form.TextField(i, *f.text, f.picture);
      else form.IntegerField(i, *f.number, f.picture, f.lowest, f.highest);
      form.AddMessage(i, 0, kHelpRow, f.help);
    }
    form.Run(1);
  }
  auto flag = [](const std::string& a) -> uint8_t { return dos::AsciiUpper(a) == "Y" ? 1 : 0; };
  node.AllowAlias = flag(alias);
  node.WriteAscii = flag(ascii);
  node.WriteAnsi = flag(ansi);
  node.WriteAvatar = flag(avatar);
  node.MultiNodeSystem = flag(multi);

  NodeDigits = NodeDigitsOf(node.Node);
  NodeFileName = FileNameFor(NodeDigits);
  SaveDialog();
}

void Editor::SaveDialog() {
  kit_.OpenWindow(15, 13, 65, 19, kYellow, kBlack, kDouble);
  kit_.WriteCentred(14, "Ready To Save", kWhite, kBlack);
  kit_.WriteCentred(16, NodeFileName, kWhite, kBlack);
  kit_.WriteCentred(18, "Save It? (Y,n) ", kWhite, kBlack);
  bool save = WaitForOneOf("YN\r") != 'N';  // Enter counts as yes
  kit_.CloseWindow();
  kit_.OpenWindow(30, 15, 50, 19, kYellow, kBlack, kDouble);
  if (!save) {
    kit_.WriteCentred(17, "Aborting", kWhite, kBlack);
    kit_.Pause(2000);
  } else {
    kit_.WriteCentred(17, "Saving " + NodeFileName, kYellow, kBlack);
    node.DorinfoPath = SavedPath(node.DorinfoPath);
    node.OutputPath = SavedPath(node.OutputPath);
    node.OutputName = dos::AsciiUpper(node.OutputName);
    node.ConfigVersion = " V4.0 ";
    common::WriteRecordFile(host_.paths(), NodeFileName, node);
    kit_.Pause(1000);
  }
  kit_.CloseWindow();
}

void Editor::MustPickNotice() {
  kit_.OpenWindow(15, 13, 65, 19, kYellow, kBlack, kDouble);
  kit_.WriteCentred(14, "You MUST Pick the Node # to configure", kWhite, kBlack);
  kit_.WriteCentred(18, "Hit Any Key ", kWhite, kBlack);
  kit_.WaitKey();
  kit_.CloseWindow();
}

}  // namespace editor
