// The door's spine: start-up order, banner, main menu and its choices, and
// the two regular ways out, quitting and logging off. RunDoor runs a whole
// session and the exit procedure exactly once.
#include "door/app/door.h"

#include <new>

#include "door/runtime/text.h"
#include "platform/dos/end.h"

namespace door {

namespace {

constexpr std::string_view kMenuKeys = "123456BQ";
// Short enough to fit the quit screen with its 19-space indent.
constexpr const char* kNotice1 = "(c) 1990-92 Oxbrindle Software.  All Rights Reserved.";
constexpr const char* kNotice2Lead = "Written by ";
constexpr const char* kNotice2Name = "Orvandel of Oxbrindle Software";

// Seven lines of block letters (219 and spaces) for the banner.
constexpr const char* kBannerArt[7] = {
    "\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB    \xDB\xDB\xDB\xDB\xDB\xDB  \xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB      \xDB\xDB\xDB\xDB\xDB\xDB    \xDB\xDB      \xDB\xDB",
    "\xDB\xDB      \xDB\xDB    \xDB\xDB    \xDB\xDB      \xDB\xDB  \xDB\xDB      \xDB\xDB  \xDB\xDB      \xDB\xDB",
    "\xDB\xDB      \xDB\xDB    \xDB\xDB    \xDB\xDB      \xDB\xDB  \xDB\xDB      \xDB\xDB    \xDB\xDB  \xDB\xDB  ",
    "\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB      \xDB\xDB    \xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB    \xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB      \xDB\xDB    ",
    "\xDB\xDB            \xDB\xDB    \xDB\xDB  \xDB\xDB      \xDB\xDB      \xDB\xDB    \xDB\xDB  \xDB\xDB  ",
    "\xDB\xDB            \xDB\xDB    \xDB\xDB    \xDB\xDB    \xDB\xDB      \xDB\xDB  \xDB\xDB      \xDB\xDB",
    "\xDB\xDB          \xDB\xDB\xDB\xDB\xDB\xDB  \xDB\xDB      \xDB\xDB  \xDB\xDB      \xDB\xDB  \xDB\xDB      \xDB\xDB",
};

// Three lines of small letters (219, 220, 223) for the menu heading.
constexpr const char* kMenuArt[3] = {
    "\xDB\xDF\xDF\xDB \xDF\xDB\xDF \xDB\xDF\xDF\xDB \xDB\xDF\xDF\xDB \xDF\xDC \xDC\xDF",
    "\xDB\xDC\xDC\xDB  \xDB  \xDB\xDC\xDC\xDF \xDB\xDC\xDC\xDB   \xDB  ",
    "\xDB    \xDC\xDB\xDC \xDB  \xDB \xDB  \xDB \xDC\xDF \xDF\xDC",
};

struct MenuChoice { char key; const char* label; bool multiNodeOnly; };
constexpr MenuChoice kChoices[] = {
    {'1', " >  View Previous PIRAX.            ", false},
    {'2', " >  Enter a PIRAX.                  ", false},
    {'3', " >  LogOff The BBS Now.             ", false},
    {'4', " >  Who is Online.                  ", true},
    {'5', " >  Send Online Message.            ", true},
    {'6', " >  Get Online Message.             ", true},
    {'Q', " >  Quit PIRAX Door                 ", false},
};

// What the caller is doing after each menu choice, for the watchers' listing.
struct ChoiceActivity { char key; const char* activity; };
constexpr ChoiceActivity kActivities[] = {
    {'1', "reading the last message"}, {'2', "writing a message"},       {'3', "logging off"},
    {'4', "looking who is on line"},   {'5', "writing an on-line message"}, {'6', "reading on-line messages"},
    {'B', "reading the word list"},    {'Q', "leaving the door"},
};

const char* ActivityOf(char key) {
  for (const ChoiceActivity& a : kActivities)
    if (a.key == key) return a.activity;
  return "at the menu";
}

}  // namespace

Door::Door(Runtime& r, std::vector<std::string> a)
    : rt(r),
      io(r.sessionIo()),
      keys(r.keyInput()),
      lines(r.lineInput()),
      status(r.statusDisplay()),
      files(r.fileDisplay()),
      nodes(r.nodes()),
      paths(r.platform().paths()),
      args(std::move(a)),
      commandLine(ParseCommandLine(args)) {}

void Door::PressEnterPrompt() {
  io.SendText(On(DoorColors.PromptColor), CenterText("Press < Enter > to Continue :", 78));
  (void)keys.GetKey();
}

void Door::Run() {
  rt.ExitHook = [this] { DoorExitHandler(); };
  SetDefaults();
  if (!rt.platform().consoleTrouble.empty()) LogTrouble(rt.platform().consoleTrouble);
  LoadColors();
  LoadConfig();
  rt.session.MultiNode = NodeConfig.MultiNodeSystem == 1;
  if (commandLine.DropFileGiven) {
    // DOOR.SYS and DOOR32.SYS name no board: the origin line names it.
    rt.session.BbsName = UpperStr(NodeConfig.OriginLine);
    rt.GetDropFile(rt.session.NodeText, commandLine.DropFile);
  } else {
    rt.GetDorinfo(rt.session.NodeText, NodeConfig.DorinfoPath);
  }
  if (nodes.NodeRefused())
    LogTrouble("Node " + rt.session.NodeText + " is past line " + IntToStr(kRosterMaxLine) +
               ", the last the door's USERON.BBS holds: who is online and on-line messages are off on this node");
  if (!io.InitFossil()) {
    io.SendLine(Color::kWhite, "\x07" + CenterText("[  WARNING!  Fossil not detected!  ]", 78));
    EndDoor(DoorEnd::kNormal);
  }
  msg.PosterName = Cut(ProperName(rt.session.UserName), 35);
  Banner();
  if (nodes.NodeRefused())
    io.SendLine(On(DoorColors.MiscColor),
                CenterText("Who is online and on-line messages are not available on node " + rt.session.NodeText + ".", 78));
  status.SetOn(true);
  CheckNoAccess();
  PressEnterPrompt();
  if (NoAccess) EndDoor(DoorEnd::kNoAccess);
  MenuLoop();
}

void Door::Banner() {
  const auto& c = DoorColors;
  io.ClearScreen();
  io.SendLine(On(15), " ");
  io.SendLine(On(c.MenuHighlightColor), std::string(" PIRAX Version ") + kDoorVersion + " ");
  io.SendLine(On(c.MiscColor), kNotice1);
  io.SendText(On(c.MiscColor), kNotice2Lead);
  io.SendLine(On(c.MenuHighlightColor), kNotice2Name);
  io.NewLine();
  io.NewLine();
  for (const char* line : kBannerArt) io.SendLine(On(c.LogoColor), CenterText(line, 78));
  io.NewLine();
  io.NewLine();
  io.SendLine(On(c.PromptColor, 1), "");
}

void Door::MainMenuScreen() {
  const auto& c = DoorColors;
  io.ClearScreen();
  io.NewLine();
  for (const char* line : kMenuArt) io.SendLine(On(c.MenuHighlightColor), CenterText(line, 78));
  io.SendLine(On(c.MenuHighlightColor), CenterText("------------------------- ", 78));
  io.NewLine();
  for (const MenuChoice& m : kChoices) {
    if (m.multiNodeOnly && !nodes.Active()) continue;
    if (m.key == 'Q') io.NewLine();
    io.SendText(On(c.MenuColor), "                          < ");
    io.SendText(On(c.MenuHighlightColor), std::string(1, m.key));
    io.SendLine(On(c.MenuColor), m.label);
  }
  io.NewLine();
  io.SendText(On(c.PromptColor), "                     Make a Choice Now :");
  io.SendText(On(c.MenuHighlightColor), " ");
}

void Door::ViewPrevious() {
  const auto& c = DoorColors;
  std::string pattern = Cut(NodeConfig.OutputPath + NodeConfig.OutputName + ".*", 80);
  if (dos::FileExists(paths, pattern)) {
    io.ClearScreen();
    io.SendLine(On(c.MenuHighlightColor), "[ This PIRAX was previously left for you viewing. ]");
    files.ShowFile(c.MenuColor, 0, c.BackColor, NodeConfig.OutputName, NodeConfig.OutputPath);
    return;
  }
  io.ClearScreen();
  io.NewLine();
  io.NewLine();
  io.SendLine(On(c.PromptColor, 1), CenterText("[ Sorry No " + NodeConfig.OutputName + " file found ! ]", 78));
  io.NewLine();
  io.NewLine();
  io.NewLine();
  PressEnterPrompt();
}

void Door::MenuLoop() {
  const auto& c = DoorColors;
  const std::string notAvailable = CenterText("Option Not Available for Single Node System.", 78);
  for (;;) {
    rt.Activity = "at the menu";
    io.SetHotKeys(true, MakeKeySet(kMenuKeys));
    MainMenuScreen();
    char key = 0;
    while (kMenuKeys.find(key) == std::string_view::npos || key == 0)
      key = UpperChar(static_cast<char>(keys.GetKey()));
    io.SendLine(Color::kWhite, std::string(1, key));
    rt.Activity = ActivityOf(key);
    io.ClearHotKeys();
    switch (key) {
      case '1': ViewPrevious(); break;
      case '2': PostMessage(); break;
      case '3': LogOff();
      case '4':
      case '5':
        io.ClearScreen();
        io.NewLine();
        if (nodes.Active()) {
          if (key == '4') nodes.WhoIsOnline();
          else nodes.SendOnlineMessage();
        } else {
          io.SendLine(On(c.MiscColor), notAvailable);
        }
        io.NewLine();
        io.NewLine();
        PressEnterPrompt();
        break;
      case '6':
        io.ClearScreen();
        io.NewLine();
        if (nodes.Active()) nodes.CheckOnlineMessage();
        if (nodes.Active() && rt.session.OnlineMessageWaiting) {
          nodes.GetOnlineMessage();
        } else {
          io.SendLine(On(c.MiscColor), CenterText(" Sorry No Message Waiting at this time ", 78));
          if (!nodes.Active()) io.SendLine(On(c.MiscColor), notAvailable);
        }
        io.NewLine();
        io.NewLine();
        PressEnterPrompt();
        break;
      case 'B': ShowBadWords(); break;
      case 'Q':
        Quit();
        return;
    }
  }
}

void Door::LogOff() {
  const auto& c = DoorColors;
  io.ClearScreen();
  io.NewLine();
  io.SendLine(On(c.MenuHighlightColor), std::string(" PIRAX Version ") + kDoorVersion);
  io.NewLine();
  io.NewLine();
  io.NewLine();
  io.SendLine(Color::kLightGrey, CenterText("Now Logging off : " + rt.session.BbsName + " Via PIRAX " + kDoorVersion, 78));
  io.NewLine();
  io.SendLine(Color::kLightGrey, CenterText(rt.session.SysopFirstName + " Says : Thank you for calling, please call again !", 78));
  io.NewLine();
  io.NewLine();
  io.NewLine();
  if (dos::FileExists(paths, NodeConfig.OutputPath + "GOODBYE.*"))
    files.ShowFile(c.MenuColor, 0, c.BackColor, "GOODBYE", NodeConfig.OutputPath);
  io.HangUp();
  io.HangUp();
  EndDoor(DoorEnd::kLoggedOff);
}

void Door::Quit() {
  const auto& c = DoorColors;
  status.SetOn(false);
  io.ClearScreen();
  io.SendLine(On(c.MenuHighlightColor), std::string("           PIRAX - Version ") + kDoorVersion + " ");
  const std::string indent(19, ' ');
  io.SendLine(On(c.MiscColor), indent + kNotice1);
  io.SendText(On(c.MiscColor), indent + kNotice2Lead);
  io.SendLine(On(c.MenuHighlightColor), kNotice2Name);
  io.NewLine();
  io.SendLine(Color::kLightGrey, " ");
  io.NewLine();
  // The ordinary end: the run returns and ends with code 0 exactly as
  // Halt(0) would end it, without raising an ending (a process's first
  // exception costs the unwinder's start, some 60 us of a short session).
}

int RunDoor(Platform& platform, const std::vector<std::string>& args) {
  Runtime rt(platform);
  Door door(rt, args);
  platform.host().debugLog = [&rt](std::string_view text) {
    try {
      rt.WriteDebugLog(text);
    } catch (const dos::ProgramEnd&) {
      // a debug line that cannot be written must not end the door here
    }
  };
  // What the platform and the runtime refuse or cannot keep (a planted
  // link, a roster line or a watch not kept) goes to the error log.
  platform.host().troubleLog = [&door](std::string_view text) {
    try {
      door.LogTrouble(text);
    } catch (const dos::ProgramEnd&) {
      // the log's own trouble is shown on the sysop's screen by LogTrouble
    }
  };
  rt.OfferSysopScreen();
  dos::ProgramEnd end{};
  try {
    rt.RuntimeStartup();
    door.Run();
  } catch (const dos::ProgramEnd& e) {
    end = e;
  } catch (const std::bad_alloc&) {
    end = dos::ProgramEnd{203, true, dos::Crc16("door.cpp"), 0};
  }
  rt.ending = end;
  rt.nodes().LeaveRoster();  // no listing shows a door on its way out
  // From here on nothing ends the door a second time: the parting line goes
  // out to whoever still listens, and the last wait is waited.
  rt.sessionWatch().Stop();
  try {
    rt.RuntimeExit();
  } catch (const dos::ProgramEnd&) {
    // An ending raised while the exit procedure runs (the caller dropped
    // during the parting line, a log that cannot be written): the first code stands.
  }
  if (end.runtimeError && !rt.errorReported) {
    rt.sessionIo().LocalWrite(dos::RunErrorLine(end) + "\r\n");
  }
  platform.Close();
  platform.terminal().watchOffer() = {};
  platform.host().debugLog = nullptr;
  platform.host().troubleLog = nullptr;
  return end.code;
}

}  // namespace door
