// Files in a directory other accounts share: a multi-node board's door
// directory, its message directory, its output directory. Every file the
// program creates, writes, renames or deletes there is reached without
// following a link at its last name and without waiting on a FIFO, and is
// a regular file before a byte goes into it. A name that is anything else
// (a link, a FIFO, a device, a socket) is refused with -kRefusedErrno,
// DOS error 5, and told to Paths::Refused; it is never written through,
// replaced or deleted. Files only read as the sysop configured them (a
// drop file, a node file, a display file) may be links.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <functional>
#include <string>
#include <string_view>

#include "platform/dos/host_io.h"

namespace dos {

// The kernel's own answer to O_NOFOLLOW on a link; DosErrorFromErrno gives 5.
constexpr int kRefusedErrno = ELOOP;

// Opens host (a path Paths resolved) with open() flags: the descriptor, or
// -errno (-kRefusedErrno for a name that is no regular file, told).
int OpenShared(const Paths& paths, const std::string& host, int flags, mode_t mode);
// OpenDosName by OpenShared's rule: a DOS name, DOS answers.
inline Opened OpenSharedName(const Paths& paths, std::string_view name, int flags) {
  return OpenDosName(paths, name, flags, true);
}
// The name itself, a link not followed: 0 with st filled, or -errno.
int LookAtName(HostFs& fs, const std::string& host, struct stat* st);
// Removes host when it is a regular file: 0, -ENOENT when nothing has the
// name, -kRefusedErrno (nothing removed) for anything else.
int UnlinkShared(const Paths& paths, const std::string& host);

// Takes a record lock, waiting for another node's holder: up to tries
// attempts, pause() between two of them (the callers count their tries in
// milliseconds). 0; -EAGAIN when a holder kept it through every try; or
// the file system's other answer (NoLocks: it keeps none).
int LockWaiting(HostFs& fs, int fd, HostFs::LockKind kind, off_t start, off_t len, int tries,
                const std::function<void()>& pause);

// Whether fd, as the server has it now, is the live file the name host
// carries: 0 when it is; 1 when it is not (deleted, renamed, replaced, or
// a stale answer: look the name up again); or -errno.
int StillTheNamedFile(HostFs& fs, int fd, const std::string& host);

}  // namespace dos
