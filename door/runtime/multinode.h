// The multi-node functions, one part of the runtime: who is on which line
// (USERON.BBS, the board's or the doors' own), the who-is-online list, and
// on-line messages between the lines. Its state is its own; it reaches the
// caller and the board through the runtime that holds it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "door/runtime/roster.h"

namespace door {

class Runtime;

// Who is on a line, as USERON.BBS lists it.
struct LineCaller {
  std::string name;  // empty: nobody (a free line, or no such line)
  bool acceptsMessages = false;
};

class MultiNode {
 public:
  explicit MultiNode(Runtime& rt);
  ~MultiNode();
  MultiNode(const MultiNode&) = delete;
  MultiNode& operator=(const MultiNode&) = delete;

  // Multi-node on a board that keeps RemoteAccess's files: the functions
  // work. Otherwise each of them does nothing.
  bool Active() const;

  // The caller's own line: 1 when not active, 0 without USERON.BBS, -1
  // when the caller is on no line; a caller on several is on the highest.
  int16_t FindUserLine();
  // The caller on a line (two characters: -9 to 99).
  LineCaller CallerOn(int16_t line);
  // The who-is-online list.
  void WhoIsOnline();
  // The dialogue that sends a message to one line or to all.
  void SendOnlineMessage();
  // Shows and removes this node's waiting messages.
  void GetOnlineMessage();
  // The message file of a line, named by the USERON.BBS layout in use.
  std::string LineMessageFile(int line);
  // Whether a message waits for this node: its line's file, or messages a
  // fetch took and never finished showing (its door killed).
  bool MessageWaiting();
  // Sets the session's OnlineMessageWaiting from MessageWaiting.
  void CheckOnlineMessage();

  // --- the door's own USERON.BBS (roster.h)
  // Multi-node with no board keeping USERON.BBS (no RA, no QUICK): the
  // door's directory holds the doors' own.
  bool OwnRoster() const;
  // Writes this line's record and holds it for the session (tried once a
  // run; later calls answer as the first, also after LeaveRoster). False
  // when the roster cannot be kept (the reason goes to the debug log and,
  // once, to the error log).
  bool JoinRoster();
  // Clears this line's record; on every way out.
  void LeaveRoster() { roster_.Leave(); }

 private:
  // What the listings keep from one to the next (their read buffers).
  struct Scratch;
  std::string RosterTrouble(const std::string& name, int err);
  Runtime& rt_;
  Roster roster_;
  bool rosterTried_ = false, rosterKept_ = false;
  std::unique_ptr<Scratch> scratch_;
};

}  // namespace door
