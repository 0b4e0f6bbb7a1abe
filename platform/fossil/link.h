// What the driver needs from the thing a port is wired to: a link. A link is
// named by a FOSSIL_COMn value ("stdio", "fd:N", "tcp:HOST:PORT", a /dev
// path, "none", optionally followed by ",option" words); this header parses
// such a value and opens the link it names. Only the link_*.cpp files touch
// descriptors, termios and sockets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>

namespace fossil {

enum class LinkKind { kStdio, kFd, kTcp, kSerial, kNone, kUnknown };

struct LinkSetting {
  LinkKind kind = LinkKind::kStdio;
  std::string target;             // "N" of fd:N, "HOST:PORT" of tcp:, the device path
  std::set<std::string> options;  // the words after the commas, lower-cased
};

// Reads a FOSSIL_COMn value; an empty value is stdio. Keywords are matched
// without regard to case and surrounding blanks are dropped (a DOS SET line
// often carries a trailing blank); a device path keeps its case.
LinkSetting ParseLinkSetting(std::string_view value);

enum class IoStatus {
  kDone,        // count bytes moved (a read of 0 bytes is kClosed)
  kWouldBlock,  // nothing now; try again later
  kClosed,      // end of input, hang-up or reset: the call is over
};

struct IoResult {
  IoStatus status = IoStatus::kWouldBlock;
  size_t count = 0;
  int error = 0;  // errno behind kClosed, 0 for end of input
};

class Link {
 public:
  virtual ~Link() = default;

  // Descriptor the caller's bytes arrive on, for poll(); -1 once let go.
  virtual int ReadFd() const = 0;
  // Non-blocking read of up to n bytes.
  virtual IoResult Read(uint8_t* buf, size_t n) = 0;
  // Non-blocking write of up to n bytes.
  virtual IoResult Write(const uint8_t* buf, size_t n) = 0;
  // Sleeps up to ms (real time) until the link takes bytes again; false when
  // it reports a hang-up or error instead.
  virtual bool WaitWritable(int ms) = 0;
  // Bytes written to the link that the far end has not taken yet (the
  // socket's or terminal's own queue); 0 where the link cannot tell.
  virtual size_t Queued() const { return 0; }

  // Carrier as the line itself reports it (DCD on a serial device); a link
  // without modem lines always says yes and loses carrier by hanging up.
  virtual bool Carrier() { return true; }
  // DTR line of a serial device (FOSSIL 06h); nothing on other links.
  virtual void SetDtr(bool /*raise*/) {}
  // CTS/RTS handshake of a serial device (FOSSIL 0Fh); nothing on other links.
  virtual void SetFlowControl(bool /*ctsRts*/) {}
  // Ends the call after DTR was held low. True when that took carrier away
  // for good; a serial device with modem lines leaves it to DCD.
  virtual bool HangUp() = 0;
  // Gives the descriptors back as the link found them (terminal modes, file
  // flags). Idempotent; makes only plain system calls, so the exit path may
  // call it at any moment.
  virtual void Restore() = 0;
};

// A decimal number of 1 to 9 digits, no sign or blanks, not above max.
bool ParseDecimal(std::string_view text, long max, long& out);

// Opens the link a setting names (not kNone or kUnknown); on failure gives null
// and the reason in why.
std::unique_ptr<Link> OpenLink(const LinkSetting& setting, std::string& why);

// A terminal on standard input or output goes into the session's raw mode
// now, at the start of the process, before anything waits (a board's cooked
// pty would echo keys typed meanwhile and make CR into LF). The stdio link
// takes the modes over when it opens; RestoreStdioAtStart gives them back
// if it never did. Both are harmless to call when there is no terminal.
void RawStdioAtStart();
void RestoreStdioAtStart();

// One opener per kind, each in its own file.
std::unique_ptr<Link> OpenStdioLink(const std::string& target, std::string& why);
std::unique_ptr<Link> OpenFdLink(const std::string& target, std::string& why);
std::unique_ptr<Link> OpenTcpLink(const std::string& target, std::string& why);
std::unique_ptr<Link> OpenSerialLink(const std::string& target, std::string& why);

}  // namespace fossil
