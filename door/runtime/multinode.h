// The multi-node functions, one part of the runtime: who is on which line
// (USERON.BBS, the board's or the doors' own), the who-is-online list, and
// on-line messages between the lines. The top of the runtime's parts: its
// state is its own, and it reaches the caller through the parts below it and
// the board's setup through the narrow BoardSetup face the runtime gives it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "door/runtime/key_input.h"
#include "door/runtime/line_input.h"
#include "door/runtime/roster.h"
#include "door/runtime/session.h"
#include "door/runtime/session_io.h"
#include "door/runtime/showfile.h"
#include "platform/host.h"
#include "platform/waits.h"

namespace door {

// What the multi-node part asks of the board's setup (start-up and the drop
// file keep it).
class BoardSetup {
 public:
  // The board's system directory, where USERON.BBS is (RA or QUICK, else the
  // door's own directory when it keeps the roster), checked.
  virtual std::string SystemDir() = 0;
  // A directory proved to be enterable, with its separator; ends the door
  // with 6 when it is not.
  virtual std::string ValidateDir(std::string_view dir) = 0;
  virtual void WriteDebugLog(std::string_view text) = 0;

 protected:
  ~BoardSetup() = default;
};

// The parts and seams the multi-node functions work through.
struct NodeSeams {
  Session& session;
  SessionIo& io;
  KeyInput& keys;
  LineInput& lines;
  FileDisplay& files;
  Host& host;
  LinkWaits& waits;
  BoardSetup& board;

  dos::Paths& paths() const { return host.paths(); }
  // A wait of ms milliseconds on the caller's port.
  void Delay(int64_t ms) const { waits.Delay(ms, session.ComPort); }
};

// Who is on a line, as USERON.BBS lists it.
struct LineCaller {
  std::string name;  // empty: nobody (a free line, or no such line)
  bool acceptsMessages = false;
};

// The layout the size of USERON.BBS in systemDir tells: not a whole
// multiple of 67 bytes means the 104-byte records of RemoteAccess 2.x.
bool UseronNewLayout(const dos::Paths& paths, const std::string& systemDir);

class MultiNode {
 public:
  explicit MultiNode(const NodeSeams& seams);
  ~MultiNode();
  MultiNode(const MultiNode&) = delete;
  MultiNode& operator=(const MultiNode&) = delete;

  // The one answer to "is multi-node work on": the node configuration asks
  // for it (Session's MultiNode) and the drop file was read in RemoteAccess
  // mode (RemoteAccessMode, cleared when neither a board nor the door keeps
  // USERON.BBS). Otherwise each function here does nothing. Which roster is
  // read is OwnRoster's answer.
  bool Active() const;

  // The caller's own line: 1 when not active, 0 without USERON.BBS, -1
  // when the caller is on no line; a caller on several is on the highest.
  int16_t FindUserLine();
  // The caller on a line (three characters: -99 to 999).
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
  // The one answer to "which roster": with no board keeping USERON.BBS (no
  // RA, no QUICK), the door's directory holds the doors' own, in the
  // 104-byte layout; otherwise the board's, in the layout its size tells.
  bool OwnRoster() const;
  // Writes this line's record and holds it for the session (tried once a
  // run; later calls answer as the first, also after LeaveRoster). False
  // when the roster cannot be kept (the reason goes to the debug log and,
  // once, to the error log).
  bool JoinRoster();
  // Clears this line's record; on every way out.
  void LeaveRoster() { roster_.Leave(); }
  // The node's number is past the roster's last line (kRosterMaxLine): the
  // door runs single-node, and says so.
  bool NodeRefused() const { return nodeRefused_; }

  // What the part's files work through (the tests reach the delivery with it).
  const NodeSeams& seams() const { return n_; }

 private:
  // What the listings keep from one to the next (their read buffers).
  struct Scratch;
  std::string RosterTrouble(const std::string& name, int err);
  NodeSeams n_;
  Roster roster_;
  bool rosterTried_ = false, rosterKept_ = false, nodeRefused_ = false;
  std::unique_ptr<Scratch> scratch_;
};

}  // namespace door
