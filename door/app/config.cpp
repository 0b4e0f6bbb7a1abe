// The node configuration and the door colour file as the door loads them.
#include "common/record_file.h"
#include "door/app/door.h"
#include "door/runtime/text.h"
#include "platform/dos/end.h"

namespace door {

void Door::SetDefaults() {
  DoorColors = common::DoorColors::DoorDefaults();
  rt.session.DoorName = std::string(" PIRAX ") + kDoorVersion;
  rt.session.MultiNode = false;
}

void Door::LoadColors() {
  const dos::Paths::Held oneLook(paths);  // a missing file is looked for once, read and made
  if (common::ReadRecordFile(paths, "Pirax.CLR", DoorColors, common::Open::kReadWrite) == 0) return;
  // Missing: created with the door's own start values, written beside and
  // renamed into place, so a disk that fails part-way leaves no short file
  // that every later start would stop on.
  common::WriteRecordFile(paths, "Pirax.CLR", DoorColors);
}

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine c;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string word = UpperStr(args[i]);
    if (word != "-C" && word != "-D") continue;
    // A switch at the end has an empty name, which no file has.
    const std::string name = i + 1 < args.size() ? Cut(args[++i], kPathMax) : std::string();
    if (word == "-C") {
      c.ConfigFile = UpperStr(name);
    } else {
      c.DropFile = name;
      c.DropFileGiven = true;
    }
  }
  return c;
}

std::string Door::ConfigFileName() const { return commandLine.ConfigFile; }

void Door::LoadConfig() {
  std::string name = rt.BoardPath(ConfigFileName());
  // The door only reads its node file: one the sysop made read-only still loads.
  int err = name.empty() ? 2
                         : common::ReadRecordFile(paths, name, NodeConfig, common::Open::kReadWriteElseReadOnly);
  if (err != 0) {
    io.SendLine(On(DoorColors.PromptColor), CenterText("[ CONFIG file not found in current directory ! ]", 78));
    const std::string shown = ConfigFileName().empty() ? std::string("(no name after -C)") : ConfigFileName();
    rt.endLines = {"Node configuration " + (name.empty() ? shown : rt.WhereIs(name, shown)) +
                   (err == 2 || err == 3 ? " was not found" : " could not be read: " + ErrorText(err))};
    EndDoor(DoorEnd::kNoConfig);
  }
  // From here on the log and the status line say which node this is.
  rt.SetNode(NodeConfig.Node);
  NodeConfig.DorinfoPath = UpperStr(NodeConfig.DorinfoPath);
  NodeConfig.OutputPath = UpperStr(NodeConfig.OutputPath);
  // The output directory is proved first.
  NodeConfig.OutputPath = Cut(rt.ValidateDir(NodeConfig.OutputPath), 40);
  // A drop file named on the command line leaves the configured directory
  // unused, so a stale one (the editor's C:\RA\) does not stop the door.
  if (!commandLine.DropFileGiven) NodeConfig.DorinfoPath = Cut(rt.ValidateDir(NodeConfig.DorinfoPath), 40);
  NodeConfig.OutputName = UpperStr(NodeConfig.OutputName);
  if (NodeConfig.MaxLines < 1) NodeConfig.MaxLines = 1;
  if (NodeConfig.MaxLines > 24) NodeConfig.MaxLines = 20;
  DeriveOutputKinds();
}

void Door::DeriveOutputKinds() {
  const uint8_t asc = NodeConfig.WriteAscii, ans = NodeConfig.WriteAnsi, avt = NodeConfig.WriteAvatar;
  OutputKinds = asc <= 1 && ans <= 1 && avt <= 1 ? OutputForms{asc == 1, ans == 1, avt == 1} : OutputForms{};
}

}  // namespace door
