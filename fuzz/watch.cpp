// The watch protocol as a door reads a watcher and a watcher reads a door:
// any bytes, in any pieces, give whole messages or a refusal, never a
// message read past its end; a frame decodes onto the screen or not at all.
#include <fuzzer/FuzzedDataProvider.h>

#include "platform/screen/writer.h"
#include "platform/watch/protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  size_t bound = in.ConsumeBool() ? 256 : 8192;
  std::string buf;
  screen::TextScreen s;
  screen::ScreenWriter w(s);
  while (in.remaining_bytes() > 0) {
    buf += in.ConsumeBytesAsString(in.ConsumeIntegralInRange<size_t>(1, 64));
    bool tooLong = false;
    while (auto m = watch::TakeWatchMessage(buf, bound, tooLong)) {
      if (m->payload.size() > bound) __builtin_trap();
      (void)watch::IsAttach(m->payload);
      (void)watch::ValidKeys(m->payload);
      int version = 0;
      if (auto f = watch::DecodeHello(m->payload, &version)) {
        if (f->caller.size() > 255 || version != watch::kWatchVersion) __builtin_trap();
      }
      if (watch::DecodeFrame(m->payload, w) && (s.CursorCol() < 1 || s.CursorCol() > 80 || s.CursorRow() < 1 || s.CursorRow() > 25))
        __builtin_trap();
    }
    if (tooLong) buf.clear();
  }
  return 0;
}
