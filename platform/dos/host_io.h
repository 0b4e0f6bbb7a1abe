// What the file classes share below their interface: opening a DOS name on
// the host with DOS's answers, and whole reads and writes over HostFs.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string_view>

#include "platform/dos/path.h"

namespace dos {

constexpr mode_t kNewFileMode = 0644;  // less the umask, as open() applies it

struct Opened {
  int fd = -1;
  int error = 0;  // DOS error number when fd < 0
  Resolved where;
  uint64_t size = 0;  // the file's size when opened (not for a shared open)
};

// Opens a DOS name with open() flags. Without O_CREAT the file must exist
// (2); a directory, a FIFO or a device gives 5 (opened without waiting, so
// a FIFO never blocks); host failures become DOS numbers. Files of shared
// directories the program writes are opened by OpenSharedName (shared.h):
// shared, no link followed at the last name.
Opened OpenDosName(const Paths& paths, std::string_view name, int flags, bool shared = false);
// The same for a name already resolved (where: Resolve's answer for it).
Opened OpenResolved(const Paths& paths, const Resolved& where, int flags, bool shared = false);

// Reads up to n bytes, short only at the end of the file: bytes read, or -errno.
ssize_t ReadFull(HostFs& fs, int fd, void* buf, size_t n);
// Writes all n bytes: 0, or -errno (ENOSPC when the host takes no more).
int WriteFull(HostFs& fs, int fd, const void* buf, size_t n);

}  // namespace dos
