// The Session record: everything the door knows of the caller, the board,
// the link, the node and the run. The drop file and start-up fill it; the
// parts read it (the session watch also counts TimeLeft down).
#pragma once

#include <cstdint>
#include <string>

namespace door {

struct Session {
  // caller
  std::string UserName, UserFirstName, UserLastName, UserCity;
  int16_t SecurityLevel = 0;
  int16_t TimeLeft = 5;
  bool AnsiGraphics = false;
  uint8_t ScreenLength = 24;
  // board
  std::string BbsName, SysopFirstName, SysopLastName, SysopName;
  // link
  uint8_t ComPort = 0;
  bool LocalMode = true;
  std::string BaudText;
  // node and multi-node
  int Node = 1;  // the node's own number, whole (NodeText and LineText are its texts)
  std::string NodeText = "1";
  std::string LineText = "01";
  bool MultiNode = false;
  bool RemoteAccessMode = false;
  bool UseronNewLayout = false;
  std::string OnlineMessageFile;
  bool OnlineMessageWaiting = false;
  std::string SemaphoreDir;
  // run
  bool DebugLogOn = false;
  bool OutputBuffering = false;
  std::string StartDate, StartTime;
  std::string DoorName;
};

}  // namespace door
