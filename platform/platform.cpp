// The door's platform object and its waits.
#include "platform/platform.h"

#include <algorithm>

namespace {
// Heap freed beyond this since the last trim is worth a trim at a key wait.
constexpr size_t kHeapSlack = 16384;
}  // namespace

Platform::Platform(std::unique_ptr<Host> host, std::unique_ptr<fossil::Driver> link,
                   std::unique_ptr<Terminal> terminal)
    : host_(std::move(host)), link_(std::move(link)), terminal_(std::move(terminal)) {}

Platform::Platform(dos::Environment env, std::unique_ptr<dos::HostFs> ownedFs, dos::HostFs& fs,
                   std::string hostCwd, std::unique_ptr<dos::Clock> clock,
                   std::unique_ptr<fossil::Driver> driver, std::unique_ptr<screen::Console> console,
                   std::unique_ptr<screen::Keyboard> keyboard)
    : host_(std::make_unique<Host>(std::move(env), std::move(ownedFs), fs, std::move(hostCwd),
                                   std::move(clock))),
      link_(std::move(driver)),
      terminal_(std::make_unique<Terminal>(host_->clock(), std::move(console), std::move(keyboard))) {}

Platform::~Platform() { Close(); }

void Platform::Delay(int64_t ms, uint16_t port) {
  link_->Flush(port);
  terminal_->Delay(ms);
  link_->WaitEnded(port);
}

void Platform::WaitForInput(int64_t deadlineMs, uint16_t port) {
  link_->Flush(port);
  // What start-up and a burst of output left free goes back to the system
  // while the door waits, so an idle door holds only what it uses: the
  // driver's emptied buffer after a burst larger than an ordinary screen,
  // and the heap's free pages once more is free than at any key wait since
  // the last trim. A screen that only reuses what the last one freed (the
  // menu, a listing after the first) leaves the heap as it was, and its
  // pages are not given back only to be faulted in again by the next one.
  const bool shrunk = link_->Shrink(port);
  const size_t heapFree = Host::HeapFree();
  heapFreeLeast_ = std::min(heapFreeLeast_, heapFree);
  if (shrunk || !trimmed_ || heapFree > heapFreeLeast_ + kHeapSlack) {
    heapFreeLeast_ = Host::TrimHeap();
    trimmed_ = true;
  }
  // The call is over (found by this flush or by the status look before the
  // wait): nothing will arrive, and the session watch ends the door at once.
  if (link_->CallOver(port)) {
    link_->WaitEnded(port);
    return;
  }
  if (terminal_->WaitForInputOr(deadlineMs, link_->PollFd(port))) link_->WaitEnded(port);
}

void Platform::Close() {
  if (closed_) return;
  closed_ = true;
  for (uint16_t p = 0; p < 4; ++p) link_->Flush(p);
  terminal_->Close();
  link_->Restore();
}
