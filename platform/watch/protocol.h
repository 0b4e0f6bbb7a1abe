// The watch protocol: how a running door offers its sysop's screen to
// watchers on a Unix-domain socket. Version 1. Every message is
//   type (1 byte)  length (2 bytes, little-endian)  payload (length bytes)
// Door to watcher:
//   'H' hello   "PXW", version, node, minutes left (int16 LE), then caller,
//               city and activity, each a length byte and CP437 bytes.
//               Sent when a watcher connects and again whenever it changes.
//   'F' frame   columns (80), rows (25), cursor column, cursor row (from 1),
//               then columns x rows cells of character byte, attribute byte.
// Watcher to door:
//   'W' watch   "PXW", version: frames start; must be the first message.
//   'K' keys    PC key codes (0 then the scan code for a two-code key), whole
//               keys only, 1 to kMaxKeysPayload bytes.
// A watcher that only reads the hello and closes is listing the sessions.
// The door drops a watcher at the first message it cannot take (wrong
// first message, unknown type, a key message that is too long or ends
// inside a key); nothing of such a message reaches the session.
// The socket is PREFIXNN.sock in the door's directory (NN the node, two
// digits or more). Pure: bytes in, messages out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/screen/text_screen.h"
#include "platform/watch/watch.h"

namespace screen {
class ScreenWriter;
}

namespace watch {

inline constexpr uint8_t kWatchVersion = 1;
inline constexpr std::string_view kWatchMagic = "PXW";
inline constexpr size_t kWatchHeader = 3;
inline constexpr size_t kMaxKeysPayload = 64;

enum WatchType : uint8_t { kWatchHello = 'H', kWatchFrame = 'F', kWatchAttach = 'W', kWatchKeys = 'K' };

inline constexpr int kMaxNode = 32767;  // any node a board gives (a 16-bit number)

// The socket's file name for node (1 to kMaxNode).
std::string SocketName(std::string_view prefix, int node);

// One message with its payload.
struct WatchMessage {
  uint8_t type = 0;
  std::string payload;
};

// Appends one message; the payload must fit the 16-bit length.
void AppendWatchMessage(std::string& out, uint8_t type, std::string_view payload);
// Takes the first complete message off the front of buf; nullopt while it is
// incomplete. maxPayload bounds what the reader accepts: a longer declared
// length sets tooLong (the peer is to be dropped).
std::optional<WatchMessage> TakeWatchMessage(std::string& buf, size_t maxPayload, bool& tooLong);

std::string EncodeHello(const WatchFacts& facts);
// nullopt when the payload is no version-1 hello (wrong magic, short).
// version receives the door's version whenever the magic is right.
std::optional<WatchFacts> DecodeHello(std::string_view payload, int* version = nullptr);

std::string EncodeFrame(const screen::TextScreen& s);
// Puts a frame's cells and cursor on s through its writer; false when the
// payload is no 80 x 25 frame (s is then left as it was).
bool DecodeFrame(std::string_view payload, screen::ScreenWriter& w);

std::string EncodeAttach();
bool IsAttach(std::string_view payload);
// Whether a keys payload holds whole keys only, within the size bound.
bool ValidKeys(std::string_view payload);

}  // namespace watch
