// The watcher's side of the watch (pirax --watch): what the listing and
// the attached view share, the options and the way to a door's socket.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/watch/protocol.h"

namespace watch {

inline constexpr size_t kMaxDoorPayload = 8192;  // a frame fits, with room

struct Options {
  std::string dir = ".";
  int node = 0;  // 0: list
};

// Connects to a socket in dir; -1 with errno set when it cannot.
int Connect(const std::string& dir, const std::string& name);
// Reads until one message is complete or ms have passed; nullopt when none
// came or the door sent what no door may.
std::optional<WatchMessage> ReadMessage(int fd, std::string& buf, int ms);
// The door's first message, its hello; version receives the door's
// protocol version whenever the hello's magic is right.
std::optional<WatchFacts> ReadHello(int fd, std::string& buf, int* version);
// The nodes whose socket is in dir, in order.
std::vector<int> SocketNodes(const std::string& dir);

// Lists the sessions in o.dir on standard output; gives the exit code.
int List(const Options& o, bool utf8);
// Attaches this terminal to node o.node's session until the sysop detaches
// or the session ends; gives the exit code.
int Attach(const Options& o);

}  // namespace watch
