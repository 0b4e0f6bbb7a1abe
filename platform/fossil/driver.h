// The serial-driver interface a DOS door calls through interrupt 14h (the
// FOSSIL call table), for ports 0 (COM1) to 3 (COM4). Each port is a link
// chosen by FOSSIL_COM1 ... FOSSIL_COM4:
//   stdio (default), fd:N, tcp:HOST:PORT, a /dev serial device, none.
// Output is buffered inside the driver and written in large chunks; status
// and receive calls are cheap.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dos/clock.h"
#include "platform/dos/env.h"

namespace fossil {

// FOSSIL function numbers (AH) and answers.
constexpr uint8_t kFnTransmit = 0x01, kFnReceive = 0x02, kFnStatus = 0x03, kFnInit = 0x04,
                  kFnDtr = 0x06, kFnFlow = 0x0F, kFnInitExt = 0x1C;
constexpr uint16_t kInitAnswer = 0x1954;      // AX after a successful initialise
constexpr uint16_t kProbePort = 0x00FF;       // DX of the probe call
constexpr uint16_t kStatusDataReady = 0x0100; // AH bit 0: a received character waits
constexpr uint16_t kStatusRoom = 0x2000;      // AH bit 5: room to transmit
constexpr uint16_t kStatusCarrier = 0x0080;   // AL bit 7: carrier detect
constexpr uint8_t kTransmitFailed = 0x80;     // AH bit 7 after transmit: timed out
constexpr uint8_t kFlowCtsRts = 0x02;         // AL of function 0Fh

class Driver {
 public:
  virtual ~Driver() = default;

  // Function 1Ch / 04h: initialise a port (or probe with kProbePort); gives AX.
  virtual uint16_t Init(uint8_t function, uint16_t port) = 0;
  // Function 01h: queue one character; gives AH (kTransmitFailed when flow
  // control held the link back for 30 s).
  virtual uint8_t Transmit(uint16_t port, uint8_t ch) = 0;
  // The same block given as text (not virtual: it forwards to the one below).
  uint8_t TransmitBlock(uint16_t port, std::string_view bytes) {
    return TransmitBlock(port, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  // A run of characters queued as that many function 01h calls would queue
  // them (the FOSSIL block write, 19h, but waiting for room as 01h does);
  // gives the AH of the transmit that failed, or 0. Drivers that have no
  // faster way simply make the single calls.
  virtual uint8_t TransmitBlock(uint16_t port, const uint8_t* data, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      uint8_t ah = Transmit(port, data[i]);
      if (ah & kTransmitFailed) return ah;
    }
    return 0;
  }
  // Function 02h: the next received character (only after status said one
  // waits; with nothing received it answers 0 rather than wait).
  virtual uint8_t Receive(uint16_t port) = 0;
  // Function 03h: AH << 8 | AL.
  virtual uint16_t Status(uint16_t port) = 0;
  // Function 06h: raise (true) or lower DTR. Low for 500 ms or more hangs up.
  virtual void Dtr(uint16_t port, bool raise) = 0;
  // Function 0Fh: flow control (kFlowCtsRts).
  virtual void FlowControl(uint16_t port, uint8_t mode) = 0;

  // Linux additions for the runtime's waits.
  // Descriptor to poll() for input on a port, or -1.
  virtual int PollFd(uint16_t port) const = 0;
  // The port had a call and it is over (carrier lost): nothing will come.
  virtual bool CallOver(uint16_t port) const = 0;
  // Writes everything buffered; called before any wait.
  virtual void Flush(uint16_t port) = 0;
  // A wait has ended: the next status call reads from the OS whatever its age.
  virtual void WaitEnded(uint16_t port) = 0;
  // Function 08h: waits until what was sent has left, the link's own queue
  // included, or the link stops taking it; the next status call then reads.
  // A key the caller typed while that output arrived is waiting afterwards.
  virtual void WaitSent(uint16_t port) = 0;
  // Before a key wait: once a burst of output has gone out, the emptied
  // transmit buffer's pages go back to the system, so a door that has shown
  // a large file idles as small as one that has not. True when they went.
  virtual bool Shrink(uint16_t port) {
    (void)port;
    return false;
  }
  // The link is the process's own standard input/output.
  virtual bool IsStdio(uint16_t port) const = 0;
  // The link the board handed the door for a port in its drop file (a
  // FOSSIL_COMn value: "stdio" or "fd:N", with option words), opened at the
  // port's initialise in place of the default. A FOSSIL_COMn the sysop set
  // wins, and the handed link is then not looked at. Gives "" when it is
  // taken or overruled, else why it cannot be a link (no open descriptor).
  virtual std::string HandLink(uint16_t /*port*/, const std::string& /*value*/) { return ""; }
  // The sysop set FOSSIL_COMn for the port: it names where the caller is.
  virtual bool LinkNamed(uint16_t /*port*/) const { return false; }
  // Restores every terminal the driver changed; safe to call twice, and from
  // the exit path of a signal.
  virtual void Restore() = 0;
};

using DebugSink = std::function<void(std::string_view)>;

// The real driver: ports mapped by FOSSIL_COMn, opened at the real Init call.
// debug receives the reason a link could not be opened.
// FOSSIL_COM1 ... FOSSIL_COM4 are read here, once.
std::unique_ptr<Driver> MakeDriver(const dos::Environment& env, dos::Clock& clock, DebugSink debug);

// The real driver's limits. The defaults are the program's; tests shorten the
// real-time slices and move a fake clock from afterWaitSlice.
struct DriverTuning {
  int64_t transmitTimeoutMs = 30000;  // flow control may hold a transmit back this long (clock time)
  int waitSliceMs = 5000;             // a wait for room polls the link at most this long (real time) per look
  size_t transmitBuffer = 131072;     // bytes buffered before the driver must write (as cat writes)
  std::function<void()> afterWaitSlice;  // runs after each slice of a wait for room
  // The program is being stopped (the board's SIGHUP or SIGTERM): a link
  // that has held output back for stoppingDrainMs is then given up as hung
  // up rather than waited for, so the door ends before the board's SIGKILL.
  std::function<bool()> stopping;
  int64_t stoppingDrainMs = 500;
};
std::unique_ptr<Driver> MakeDriver(const dos::Environment& env, dos::Clock& clock, DebugSink debug,
                                   DriverTuning tuning);

}  // namespace fossil
