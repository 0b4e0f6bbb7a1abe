// The client of a network file system, as unkind as GlusterFS's FUSE client
// was measured to be on a volume and mount as Debian sets them up, for the
// tests of the files nodes share (chosen in a real binary by
// DOS_HOSTFS=network-model; one model is one machine's mount):
// - an O_APPEND write is no atomic append but "take the file's size, pause,
//   write at that offset", so two clients appending at once may write at
//   the same offset; locks are the server's record locks, seen by all;
// - names and attributes answer from a cache up to cacheMs old: stat of a
//   name another client renamed or deleted still answers the old file, an
//   open of it opens the old file, fstat gives the old size;
// - pages read stay cached for good, across open and lock (fopen-keep-cache):
//   bytes another client changed are not seen until Refresh drops them;
// - a file opened through a stale name after the other client deleted it
//   answers ESTALE to a lock, a read or a write; one opened while it lived
//   takes writes after its deletion without a word (they are lost).
// Its own changes a client sees at once. Refresh and FreshStat ask the
// server, as statx with AT_STATX_FORCE_SYNC does.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/dos/hostfs.h"

namespace dos {

struct NetworkModelOptions {
  int pauseUs = 200;       // between the two steps of an O_APPEND write
  int64_t cacheMs = 1000;  // how long names and attributes may answer stale
  // The client's clock in milliseconds (default: the monotonic clock); a
  // test that stops it keeps every cached answer for good.
  std::function<int64_t()> nowMs;
};

class NetworkModelFs : public HostFs {
 public:
  // A door on this machine dies (SIGKILL): its descriptors close and its
  // locks go with them, while the mount's caches stay. Every call fails
  // with EIO until Revive, when the next door starts on the same mount.
  virtual void KillProcess() = 0;
  virtual void Revive() = 0;
};

std::unique_ptr<NetworkModelFs> MakeNetworkModelFs(HostFs& inner, const NetworkModelOptions& options);
std::unique_ptr<NetworkModelFs> MakeNetworkModelFs(HostFs& inner, int pauseUs = 200);

}  // namespace dos
