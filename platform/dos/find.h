// Directory search (DOS find first / find next): wildcards in the last
// component; results in byte order of their host names. Directories count
// only when the attribute mask includes them; names beginning with a dot are
// hidden; a file without write permission is read-only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/path.h"

namespace dos {

enum Attr : uint8_t {
  kReadOnly = 0x01, kHidden = 0x02, kSystem = 0x04, kVolume = 0x08,
  kDirectory = 0x10, kArchive = 0x20, kAnyFile = 0x3F,
};

struct DirEntry {
  std::string name;   // host name as stored
  std::string host;   // full host path
  uint8_t attr = 0;
  uint64_t size = 0;
  int64_t mtime = 0;  // seconds since the epoch
};

// Every entry matching the pattern with the attribute rules of DOS: normal
// files always; hidden, system and directory entries only when in attrMask.
// A directory part that does not resolve, or an empty last part, finds nothing.
std::vector<DirEntry> FindFiles(const Paths& paths, std::string_view pattern, uint8_t attrMask);

// The names of the entries FindFiles(pattern, kAnyFile) finds, in its
// order, without the attributes, size and time it reads of each.
std::vector<std::string> FindAnyNames(const Paths& paths, std::string_view pattern);

// One directory listed once for several lookups in it (a who-is-online
// listing finds USERON.BBS, Kestrix.Use and the lines' message files in
// the board's directory): each answered as Resolve or FindAnyNames answers
// it, with a stat only where the listing cannot tell (a link, which may
// point nowhere, or a file system that does not say what a name is).
class DirListing {
 public:
  // Lists the directory a DOS path names; false when it names none or
  // cannot be listed.
  bool List(const Paths& paths, std::string_view dosDir);
  const std::string& host() const { return dir_.host; }
  // Resolve's answer for a name (no separator, not "." or "..") in the
  // directory: the name as written, else the first of its other case forms
  // in byte order that is there; error 2 when none is.
  Resolved Find(std::string_view name) const;
  // FindAnyNames's answer for a pattern of names in the directory.
  std::vector<std::string> AnyNames(std::string_view last) const;

 private:
  const Paths* paths_ = nullptr;
  Resolved dir_;
  std::vector<std::string> names_;
  std::vector<HostFs::EntryKind> kinds_;
};

// The DOS attributes of a host entry (st from stat): kDirectory; kHidden for a
// name beginning with a dot; kSystem for what is neither file nor directory
// (device, FIFO, socket), so ordinary searches pass it by; kReadOnly when the
// entry has no write bit at all or this process may not write it.
uint8_t HostAttributes(HostFs& fs, const std::string& host, std::string_view name, const struct stat& st);

// True when a search for the first 79 characters of name finds any entry of any attribute.
bool FileExists(const Paths& paths, std::string_view name);

// Size of the first normal file a search for name finds; 0 when none.
uint32_t FileSizeOf(const Paths& paths, std::string_view name);

}  // namespace dos
