// The FOSSIL driver of this program: ports 0-3 (COM1-COM4) mapped to links by
// FOSSIL_COM1 ... FOSSIL_COM4 and opened at the real initialise call. Each
// port keeps a transmit buffer that goes out in large chunks and a receive
// buffer refilled from the OS at most once a millisecond, so the status,
// transmit and receive calls a door makes per character cost next to nothing.
#include "platform/fossil/driver.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/fossil/filter.h"
#include "platform/fossil/link.h"

namespace fossil {

namespace {

constexpr int kPortCount = 4;
constexpr const char* kPortVars[kPortCount] = {"FOSSIL_COM1", "FOSSIL_COM2", "FOSSIL_COM3",
                                               "FOSSIL_COM4"};
constexpr int64_t kRefillMs = 1;       // the OS is asked for input at most this often
constexpr int64_t kFlushAgeMs = 1;     // a status call writes output buffered this long
constexpr int64_t kDtrHangupMs = 500;  // DTR low this long hangs up, as a modem does
constexpr size_t kReceiveBuffer = 4096;
constexpr size_t kSmallestTransmitBuffer = 64;
constexpr size_t kSerialTransmitBuffer = 4096;
constexpr int64_t kSentStallMs = 1000;  // WaitSent gives up on a link queue that stopped shrinking
constexpr int64_t kSentLookMs = 250;    // the longest WaitSent sleeps between looks at the queue
constexpr size_t kKeptTransmitPages = 32768;  // what ordinary screens reach (a busy board's who-is-online too); kept at a key wait
constexpr int64_t kFinalDrainMs = 2000;  // how long the last output may wait for the caller  // room for any filter's wire form of a byte

enum class PortState {
  kClosed,   // not initialised, could not be opened, or the driver has ended
  kOpen,     // carrier
  kDropped,  // the call is over; transmits are discarded
};

struct Port {
  std::string name;   // "COM1"
  std::string value;  // its FOSSIL_COMn, read once at start
  PortState state = PortState::kClosed;
  std::unique_ptr<Link> link;
  Filters filters;

  std::string wire, wireNext;  // the filters' work space for outbound bytes

  // Transmit buffer, pending bytes [outHead, outTail); allocated when the
  // port opens and never cleared, so only the pages output reaches are touched.
  std::unique_ptr<uint8_t[]> outBytes;
  size_t outSize = 0;
  size_t outHead = 0, outTail = 0;
  size_t outReached = 0;     // how far into outBytes output has gone since the last Shrink
  int64_t outSinceMs = 0;    // when the oldest pending byte was queued
  int64_t fullSinceMs = -1;  // when status first found the buffer full
  bool stuck = false;        // flow control outlasted the time-out: no more long waits
  // The far end's pace once it held output back: when a write first left
  // bytes over, and the bytes it has taken since.
  int64_t paceSinceMs = -1;
  size_t paceBytes = 0;
  void Took(size_t n) {
    if (paceSinceMs >= 0) paceBytes += n;
  }

  std::string in;  // receive buffer; unread bytes start at inHead
  size_t inHead = 0;
  int64_t lastReadMs = 0;
  bool readDue = true;  // the next status call reads whatever the time

  bool ctsRts = false;
  bool dtrLow = false;
  int64_t dtrLowSinceMs = 0;
  bool hungUp = false;  // this spell of low DTR has hung up already

  size_t Pending() const { return outTail - outHead; }
  size_t Free() const { return outSize - Pending(); }
  size_t Unread() const { return in.size() - inHead; }
};

class FossilDriver final : public Driver {
 public:
  FossilDriver(const dos::Environment& env, dos::Clock& clock, DebugSink debug, DriverTuning tuning)
      : clock_(clock), debug_(std::move(debug)), tuning_(std::move(tuning)) {
    tuning_.transmitBuffer = std::max(tuning_.transmitBuffer, kSmallestTransmitBuffer);
    if (tuning_.waitSliceMs < 1) tuning_.waitSliceMs = 1;
    for (int i = 0; i < kPortCount; ++i) {
      ports_[i].name = "COM" + std::to_string(i + 1);
      ports_[i].value = env.Value(kPortVars[i]);
    }
  }
  ~FossilDriver() override { Restore(); }

  uint16_t Init(uint8_t function, uint16_t port) override;
  uint8_t Transmit(uint16_t port, uint8_t ch) override;
  uint8_t TransmitBlock(uint16_t port, const uint8_t* data, size_t n) override;
  uint8_t Receive(uint16_t port) override;
  uint16_t Status(uint16_t port) override;
  void Dtr(uint16_t port, bool raise) override;
  void FlowControl(uint16_t port, uint8_t mode) override;
  int PollFd(uint16_t port) const override;
  bool CallOver(uint16_t port) const override;
  void Flush(uint16_t port) override;
  void WaitEnded(uint16_t port) override;
  void WaitSent(uint16_t port) override;
  bool Shrink(uint16_t port) override;
  bool IsStdio(uint16_t port) const override;
  std::string HandLink(uint16_t port, const std::string& value) override;
  bool LinkNamed(uint16_t port) const override;
  void Restore() override;

 private:
  Port* Find(uint16_t port) { return port < kPortCount ? &ports_[port] : nullptr; }
  const Port* Find(uint16_t port) const { return port < kPortCount ? &ports_[port] : nullptr; }
  void Say(const Port& p, const std::string& text);
  void Drop(Port& p, const std::string& why);
  size_t WriteOnce(Port& p, const uint8_t* data, size_t n);
  void WriteNow(Port& p);
  enum class Waited { kGoOn, kDropped, kHeldBack };
  Waited WaitForLink(Port& p, int64_t start);
  bool Drain(Port& p, size_t wantFree);
  bool StatusRoom(Port& p, int64_t now);
  void Queue(Port& p, const uint8_t* bytes, size_t n);
  void Refill(Port& p, int64_t now);
  void CheckDtr(Port& p, int64_t now);
  void HangUpCall(Port& p);
  std::string Outbound(const Port& p, std::string_view bytes, size_t firstFilter) const;
  const std::string& Wire(Port& p, std::string_view bytes);
  uint8_t QueueBlock(Port& p, const uint8_t* data, size_t n);
  void QueueReply(Port& p, const std::string& wire);
  // Output held back this long is not waited for any more: the board stops the door.
  bool GivingUp(int64_t heldMs) const {
    return tuning_.stopping && heldMs >= tuning_.stoppingDrainMs && tuning_.stopping();
  }

  dos::Clock& clock_;
  DebugSink debug_;
  DriverTuning tuning_;
  Port ports_[kPortCount];
  bool handed_[kPortCount] = {};  // the port's value came from a drop file, not FOSSIL_COMn
  bool restored_ = false;
};

void FossilDriver::Say(const Port& p, const std::string& text) {
  if (debug_) debug_(p.name + " (" + (p.value.empty() ? "stdio" : p.value) + "): " + text);
}

void FossilDriver::Drop(Port& p, const std::string& why) {
  if (p.state != PortState::kOpen) return;
  p.state = PortState::kDropped;
  p.outHead = p.outTail = 0;
  Say(p, "carrier lost: " + why);
}

// One write of what the link takes of data now: how much it took (0 when
// it took nothing, or hung up: then the port is dropped).
size_t FossilDriver::WriteOnce(Port& p, const uint8_t* data, size_t n) {
  IoResult r = p.link->Write(data, n);
  if (r.status == IoStatus::kClosed) {
    Drop(p, r.error ? std::strerror(r.error) : "write refused");
    return 0;
  }
  if (r.status == IoStatus::kWouldBlock || r.count == 0) return 0;
  p.Took(r.count);
  p.stuck = false;
  p.fullSinceMs = -1;
  return r.count;
}

// Writes what the link takes of the buffer without waiting.
void FossilDriver::WriteNow(Port& p) {
  while (p.state == PortState::kOpen && p.Pending() > 0) {
    const size_t k = WriteOnce(p, p.outBytes.get() + p.outHead, p.Pending());
    if (k == 0) break;
    p.outHead += k;
  }
  if (p.Pending() == 0) p.outHead = p.outTail = 0;
}

// One wait for the link to take output, after a write that left bytes
// over; start is when it last took any. Flow control that held it back for
// the whole time-out (measured on the clock, restarted by every byte the
// link takes) gives kHeldBack; a link that timed out once gets no second
// long wait until it takes bytes again.
FossilDriver::Waited FossilDriver::WaitForLink(Port& p, int64_t start) {
  const int64_t now = clock_.MonotonicMs();
  if (p.paceSinceMs < 0) p.paceSinceMs = now;
  if (GivingUp(now - start)) {
    Drop(p, "the door is being stopped and the caller takes no output");
    return Waited::kDropped;
  }
  if (p.stuck) return Waited::kHeldBack;
  if (now - start >= tuning_.transmitTimeoutMs) {
    p.stuck = true;
    Say(p, "flow control held output back for " + std::to_string(tuning_.transmitTimeoutMs / 1000) + " s");
    return Waited::kHeldBack;
  }
  // A look ends when the link can take output again (a socket once three
  // quarters of its room are free), at a signal, or after the slice, cut
  // short so that the time-out or a stop is acted on when it falls due.
  int64_t slice = std::min<int64_t>(tuning_.waitSliceMs, tuning_.transmitTimeoutMs - (now - start));
  if (tuning_.stopping && tuning_.stopping()) slice = std::min(slice, tuning_.stoppingDrainMs - (now - start));
  if (!p.link->WaitWritable(static_cast<int>(std::max<int64_t>(slice, 1)))) {
    Drop(p, "hang-up");
    return Waited::kDropped;
  }
  if (tuning_.afterWaitSlice) tuning_.afterWaitSlice();
  return Waited::kGoOn;
}

// Writes until wantFree bytes are free, waiting for the link in slices. Gives
// false when flow control held it back for the whole time-out.
bool FossilDriver::Drain(Port& p, size_t wantFree) {
  int64_t start = clock_.MonotonicMs();
  for (;;) {
    size_t before = p.Pending();
    WriteNow(p);
    if (p.state != PortState::kOpen || p.Free() >= wantFree) return true;
    if (p.Pending() < before) start = clock_.MonotonicMs();
    switch (WaitForLink(p, start)) {
      case Waited::kGoOn: break;
      case Waited::kDropped: return true;
      case Waited::kHeldBack: return false;
    }
  }
}

// AH bit 5 of a status call. A full buffer gets a short look for room; once
// it has stayed full for the time-out the bit comes back set, so a door that
// asks for room before each byte reaches the transmit that reports it.
bool FossilDriver::StatusRoom(Port& p, int64_t now) {
  if (p.Free() > 0) return true;
  WriteNow(p);
  if (p.state != PortState::kOpen || p.Free() > 0 || p.stuck) return true;
  if (!p.link->WaitWritable(1)) {
    Drop(p, "hang-up");
    return true;
  }
  WriteNow(p);
  if (p.state != PortState::kOpen || p.Free() > 0) return true;
  if (p.fullSinceMs < 0) p.fullSinceMs = now;
  if (GivingUp(now - p.fullSinceMs)) {
    Drop(p, "the door is being stopped and the caller takes no output");
    return true;
  }
  if (now - p.fullSinceMs < tuning_.transmitTimeoutMs) return false;
  p.stuck = true;
  Say(p, "flow control held output back for " + std::to_string(tuning_.transmitTimeoutMs / 1000) + " s");
  return true;
}

// Appends bytes the buffer has room for.
void FossilDriver::Queue(Port& p, const uint8_t* bytes, size_t n) {
  if (p.Pending() == 0) {
    p.outHead = p.outTail = 0;
    p.outSinceMs = clock_.MonotonicMs();
  } else if (p.outTail + n > p.outSize) {
    std::memmove(p.outBytes.get(), p.outBytes.get() + p.outHead, p.Pending());
    p.outTail -= p.outHead;
    p.outHead = 0;
  }
  std::memcpy(p.outBytes.get() + p.outTail, bytes, n);
  p.outTail += n;
  p.outReached = std::max(p.outReached, p.outTail);
}

// The wire form of door bytes through the filters from firstFilter on.
std::string FossilDriver::Outbound(const Port& p, std::string_view bytes, size_t firstFilter) const {
  std::string cur(bytes), next;
  for (size_t i = firstFilter; i < p.filters.size(); ++i) {
    next.clear();
    p.filters[i]->Outbound(cur, next);
    cur.swap(next);
  }
  return cur;
}

// The wire form of door bytes through every filter, in the port's work
// space: a block goes through each filter once, not a byte at a time.
const std::string& FossilDriver::Wire(Port& p, std::string_view bytes) {
  p.wire.clear();
  p.filters[0]->Outbound(bytes, p.wire);
  for (size_t i = 1; i < p.filters.size(); ++i) {
    p.wireNext.clear();
    p.filters[i]->Outbound(p.wire, p.wireNext);
    p.wire.swap(p.wireNext);
  }
  return p.wire;
}

// Queues a run of wire bytes, writing and waiting for room as it fills. A
// run that does not fit beside what is buffered waits for the buffer to be
// written out first, so a slow caller's bytes are not moved up the buffer
// each time the link takes a few. A run of a quarter of the buffer or more
// (a shown file's batch), with nothing before it, is written straight from
// where it lies, waiting for the link as the buffer's bytes wait: it is
// never copied.
uint8_t FossilDriver::QueueBlock(Port& p, const uint8_t* data, size_t n) {
  const bool straight = n >= p.outSize / 4;
  if (p.Pending() > 0 && (p.Free() < n || straight) && !Drain(p, p.outSize)) return kTransmitFailed;
  if (straight && p.Pending() == 0) {
    int64_t start = clock_.MonotonicMs();
    while (n > 0 && p.state == PortState::kOpen) {
      if (const size_t k = WriteOnce(p, data, n); k > 0) {
        data += k;
        n -= k;
        start = clock_.MonotonicMs();
        continue;
      }
      if (p.state != PortState::kOpen) return 0;
      // A link that timed out once is not waited for again: what fits is
      // buffered, as any other output would be.
      if (p.stuck && n <= p.Free()) break;
      switch (WaitForLink(p, start)) {
        case Waited::kGoOn: break;
        case Waited::kDropped: return 0;
        case Waited::kHeldBack: return kTransmitFailed;
      }
    }
  }
  if (p.state != PortState::kOpen) return 0;
  while (n > 0) {
    if (p.Free() == 0 && !Drain(p, 1)) return kTransmitFailed;
    if (p.state != PortState::kOpen) return 0;  // dropped meanwhile: the rest is discarded
    size_t k = std::min(n, p.Free());
    Queue(p, data, k);
    data += k;
    n -= k;
  }
  return 0;
}

// A filter's answer to the far end goes out with the output, never waiting:
// with no room for it now, the answer is lost rather than the door stalled.
void FossilDriver::QueueReply(Port& p, const std::string& wire) {
  if (wire.empty() || wire.size() > p.outSize) return;
  if (p.Free() < wire.size()) WriteNow(p);
  if (p.state == PortState::kOpen && p.Free() >= wire.size())
    Queue(p, reinterpret_cast<const uint8_t*>(wire.data()), wire.size());
}

void FossilDriver::Refill(Port& p, int64_t now) {
  p.lastReadMs = now;
  p.readDue = false;
  if (!p.link->Carrier()) {
    Drop(p, "no DCD");
    return;
  }
  if (p.inHead > 0) {
    p.in.erase(0, p.inHead);
    p.inHead = 0;
  }
  if (p.in.size() >= kReceiveBuffer) return;
  uint8_t buf[kReceiveBuffer];
  IoResult r = p.link->Read(buf, kReceiveBuffer - p.in.size());
  if (r.status == IoStatus::kClosed) {
    Drop(p, r.error ? std::strerror(r.error) : "end of input");
    return;
  }
  if (r.status != IoStatus::kDone) return;
  std::string cur(reinterpret_cast<const char*>(buf), r.count), door, reply;
  for (size_t i = p.filters.size(); i-- > 0;) {
    door.clear();
    reply.clear();
    p.filters[i]->Inbound(cur, door, reply);
    if (!reply.empty()) QueueReply(p, Outbound(p, reply, i + 1));
    cur.swap(door);
  }
  p.in += cur;
}

void FossilDriver::CheckDtr(Port& p, int64_t now) {
  if (p.dtrLow && !p.hungUp && now - p.dtrLowSinceMs >= kDtrHangupMs) HangUpCall(p);
}

void FossilDriver::HangUpCall(Port& p) {
  p.hungUp = true;
  WriteNow(p);
  if (p.state == PortState::kOpen && p.link->HangUp()) Drop(p, "hung up (DTR held low)");
}

uint16_t FossilDriver::Init(uint8_t function, uint16_t port) {
  if (function != kFnInitExt && function != kFnInit) {
    if (debug_) debug_("FOSSIL: function " + std::to_string(function) + " is not an initialise call");
    return 0;
  }
  if (port == kProbePort) return kInitAnswer;  // the driver itself is always there
  Port* p = Find(port);
  if (!p) {
    if (debug_) debug_("FOSSIL: no port " + std::to_string(port) + " (ports 0-3 are COM1-COM4)");
    return 0;
  }
  if (p->state != PortState::kClosed) return kInitAnswer;
  if (restored_) {
    Say(*p, "the driver has ended");
    return 0;
  }
  LinkSetting setting = ParseLinkSetting(p->value);
  if (setting.kind == LinkKind::kNone) {
    Say(*p, "no driver on this port");
    return 0;
  }
  std::string why;
  std::unique_ptr<Link> link = OpenLink(setting, why);
  if (!link) {
    Say(*p, "cannot open the link: " + why);
    return 0;
  }
  p->filters = MakeFilters(setting.options, p->name, debug_);
  p->link = std::move(link);
  // Only a port in use holds a buffer. A serial line is slow: what is
  // buffered is what a hot key can no longer stop, so it gets a small one.
  p->outSize = setting.kind == LinkKind::kSerial ? std::min(tuning_.transmitBuffer, kSerialTransmitBuffer)
                                                 : tuning_.transmitBuffer;
  p->outBytes.reset(new uint8_t[p->outSize]);
  if (p->ctsRts) p->link->SetFlowControl(true);
  p->state = PortState::kOpen;
  p->readDue = true;
  Say(*p, "link open");
  for (size_t i = 0; i < p->filters.size(); ++i) QueueReply(*p, Outbound(*p, p->filters[i]->Greeting(), i + 1));
  return kInitAnswer;
}

uint8_t FossilDriver::Transmit(uint16_t port, uint8_t ch) {
  Port* p = Find(port);
  if (!p || p->state != PortState::kOpen) return 0;  // no call: the byte is discarded
  if (p->filters.empty()) {
    if (p->Free() < 1 && !Drain(*p, 1)) return kTransmitFailed;
    if (p->state == PortState::kOpen) Queue(*p, &ch, 1);
    return 0;
  }
  const std::string& wire = Wire(*p, std::string_view(reinterpret_cast<const char*>(&ch), 1));
  if (wire.size() > p->outSize) return 0;
  if (p->Free() < wire.size() && !Drain(*p, wire.size())) return kTransmitFailed;
  if (p->state == PortState::kOpen) Queue(*p, reinterpret_cast<const uint8_t*>(wire.data()), wire.size());
  return 0;
}

uint8_t FossilDriver::TransmitBlock(uint16_t port, const uint8_t* data, size_t n) {
  Port* p = Find(port);
  if (!p || p->state != PortState::kOpen) return 0;
  if (p->filters.empty()) return QueueBlock(*p, data, n);
  const std::string& wire = Wire(*p, std::string_view(reinterpret_cast<const char*>(data), n));
  return QueueBlock(*p, reinterpret_cast<const uint8_t*>(wire.data()), wire.size());
}

uint8_t FossilDriver::Receive(uint16_t port) {
  Port* p = Find(port);
  if (!p) return 0;
  if (p->Unread() == 0 && p->state == PortState::kOpen) Refill(*p, clock_.MonotonicMs());
  if (p->Unread() == 0) return 0;
  uint8_t ch = static_cast<uint8_t>(p->in[p->inHead++]);
  if (p->inHead == p->in.size()) {
    p->in.clear();
    p->inHead = 0;
  }
  return ch;
}

uint16_t FossilDriver::Status(uint16_t port) {
  Port* p = Find(port);
  if (!p || p->state == PortState::kClosed) return kStatusRoom;
  bool room = true;
  if (p->state == PortState::kOpen) {
    int64_t now = clock_.MonotonicMs();
    CheckDtr(*p, now);
    if (p->state == PortState::kOpen && p->Pending() > 0 && now - p->outSinceMs >= kFlushAgeMs)
      WriteNow(*p);
    if (p->state == PortState::kOpen && (p->readDue || now - p->lastReadMs >= kRefillMs))
      Refill(*p, now);
    if (p->state == PortState::kOpen) room = StatusRoom(*p, now);
  }
  uint16_t st = 0;
  if (room) st |= kStatusRoom;
  if (p->Unread() > 0) st |= kStatusDataReady;
  if (p->state == PortState::kOpen) st |= kStatusCarrier;
  return st;
}

void FossilDriver::Dtr(uint16_t port, bool raise) {
  Port* p = Find(port);
  if (!p || p->state != PortState::kOpen) return;
  if (!raise) {
    if (p->dtrLow) return;
    Drain(*p, p->outSize);  // what was sent reaches the caller before the line drops
    if (p->state != PortState::kOpen) return;
    p->dtrLow = true;
    p->dtrLowSinceMs = clock_.MonotonicMs();
    p->hungUp = false;
    p->link->SetDtr(false);
    return;
  }
  if (!p->dtrLow) return;
  CheckDtr(*p, clock_.MonotonicMs());
  p->dtrLow = false;
  if (p->state == PortState::kOpen) p->link->SetDtr(true);
}

void FossilDriver::FlowControl(uint16_t port, uint8_t mode) {
  Port* p = Find(port);
  if (!p) return;
  p->ctsRts = (mode & kFlowCtsRts) != 0;
  if (p->state == PortState::kOpen) p->link->SetFlowControl(p->ctsRts);
}

int FossilDriver::PollFd(uint16_t port) const {
  const Port* p = Find(port);
  return p && p->state == PortState::kOpen ? p->link->ReadFd() : -1;
}

bool FossilDriver::CallOver(uint16_t port) const {
  const Port* p = Find(port);
  return p && p->state == PortState::kDropped;
}

void FossilDriver::Flush(uint16_t port) {
  Port* p = Find(port);
  if (p && p->state == PortState::kOpen) Drain(*p, p->outSize);
}

void FossilDriver::WaitEnded(uint16_t port) {
  if (Port* p = Find(port)) p->readDue = true;
}

void FossilDriver::WaitSent(uint16_t port) {
  Port* p = Find(port);
  if (!p || p->state != PortState::kOpen) return;
  Drain(*p, p->outSize);
  // Then the link's own queue, for as long as the far end keeps taking it
  // (counted in real milliseconds slept, whatever the clock does). Each look
  // sleeps about as long as the rest takes at the pace the far end has
  // taken it so far, at most kSentLookMs: first at the pace it took the
  // output while it held it back (doubling from 1 ms when it never did),
  // then at the pace it takes this queue. A slow caller taking a long queue
  // costs a few wake-ups a second, and the wait still ends soon after the
  // last byte is taken.
  size_t queued = p->state == PortState::kOpen ? p->link->Queued() : 0;
  const size_t first = queued;
  int64_t slept = 0, slice = 1;
  if (const int64_t held = clock_.MonotonicMs() - p->paceSinceMs; p->paceSinceMs >= 0 && held > 0 && p->paceBytes > 0)
    slice = std::clamp<int64_t>(static_cast<int64_t>(queued * static_cast<size_t>(held) / p->paceBytes), 1, kSentLookMs);
  p->paceSinceMs = -1;
  p->paceBytes = 0;
  for (int64_t still = 0; queued > 0 && still < kSentStallMs && !GivingUp(still);) {
    std::this_thread::sleep_for(std::chrono::milliseconds(slice));
    slept += slice;
    still += slice;
    const size_t left = p->link->Queued();
    const bool moved = left < queued;
    if (moved) still = 0;
    queued = left;
    const size_t taken = first > queued ? first - queued : 0;
    // A look that found the queue as it was doubles the next sleep: the far
    // end takes it in pieces (a socket's queue shrinks a whole send at a time).
    slice = moved ? std::clamp<int64_t>(static_cast<int64_t>(queued * static_cast<size_t>(slept) / taken), 1, kSentLookMs)
                  : std::min(slice * 2, kSentLookMs);
  }
  p->readDue = true;
}

bool FossilDriver::Shrink(uint16_t port) {
  Port* p = Find(port);
  if (!p || p->state != PortState::kOpen || p->Pending() > 0 || p->outReached <= kKeptTransmitPages) return false;
  // Only whole pages inside the buffer: the allocator's own words around it
  // stay as they are. The pages read back as zeros, which nothing relies on.
  const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  const uintptr_t base = reinterpret_cast<uintptr_t>(p->outBytes.get());
  const uintptr_t from = (base + kKeptTransmitPages + page - 1) & ~(page - 1);
  const uintptr_t to = (base + p->outReached) & ~(page - 1);
  p->outReached = kKeptTransmitPages;
  if (to <= from) return false;
  ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
  return true;
}

bool FossilDriver::IsStdio(uint16_t port) const {
  const Port* p = Find(port);
  return p && ParseLinkSetting(p->value).kind == LinkKind::kStdio;
}

bool FossilDriver::LinkNamed(uint16_t port) const {
  const Port* p = Find(port);
  return p && !handed_[port] && p->value.find_first_not_of(" \t") != std::string::npos;
}

std::string FossilDriver::HandLink(uint16_t port, const std::string& value) {
  Port* p = Find(port);
  if (!p || p->state != PortState::kClosed) return "";
  if (LinkNamed(port)) {
    Say(*p, "named by " + std::string(kPortVars[port]) + "; the drop file's " + value + " is not used");
    return "";
  }
  const std::string why = LinkMissing(ParseLinkSetting(value));
  if (!why.empty()) return why;
  p->value = value;
  handed_[port] = true;
  return "";
}

void FossilDriver::Restore() {
  if (restored_) return;
  restored_ = true;
  // The last output gets a short while only: a caller who has stopped
  // reading must not keep the door from ending (a board sends SIGKILL a few
  // seconds after SIGTERM).
  tuning_.transmitTimeoutMs = std::min<int64_t>(tuning_.transmitTimeoutMs, kFinalDrainMs);
  for (Port& p : ports_) {
    if (p.state == PortState::kOpen && !p.stuck) Drain(p, p.outSize);
    if (p.link) p.link->Restore();
    p.state = PortState::kClosed;
  }
  RestoreStdioAtStart();
}

}  // namespace

std::unique_ptr<Driver> MakeDriver(const dos::Environment& env, dos::Clock& clock, DebugSink debug) {
  return MakeDriver(env, clock, std::move(debug), DriverTuning{});
}

std::unique_ptr<Driver> MakeDriver(const dos::Environment& env, dos::Clock& clock, DebugSink debug,
                                   DriverTuning tuning) {
  return std::make_unique<FossilDriver>(env, clock, std::move(debug), std::move(tuning));
}

}  // namespace fossil
