// Directory search as DOS find first / find next gives it: the entries of one
// directory matching a wildcard, filtered by the DOS attribute rules.
#include "platform/dos/find.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

namespace dos {

uint8_t HostAttributes(HostFs& fs, const std::string& host, std::string_view name, const struct stat& st) {
  uint8_t attr = 0;
  if (S_ISDIR(st.st_mode))
    attr |= kDirectory;
  else if (!S_ISREG(st.st_mode))
    attr |= kSystem;
  if (!name.empty() && name.front() == '.') attr |= kHidden;
  // The mode bits decide for every user (root included), as the DOS attribute
  // is the file's own; access() adds what this process may not write.
  if ((st.st_mode & 0222) == 0) {
    attr |= kReadOnly;
  } else {
    int rc = fs.Access(host, W_OK);
    if (rc == -EACCES || rc == -EPERM || rc == -EROFS) attr |= kReadOnly;
  }
  return attr;
}

namespace {

// A pattern's directory part (as written, with its separator or "X:") and
// its last part, the names it matches.
void SplitPattern(std::string_view pattern, std::string_view& dirPart, std::string_view& last) {
  std::string_view p = pattern.substr(0, pattern.find('\0'));
  dirPart = {};
  last = p;
  size_t cut = p.find_last_of("\\/");
  if (cut != std::string_view::npos) {
    dirPart = p.substr(0, cut + 1);
    last = p.substr(cut + 1);
  } else if (p.size() >= 2 && p[1] == ':') {
    dirPart = p.substr(0, 2);
    last = p.substr(2);
  }
}

// The names in dirHost that match last, in byte order; false when the
// directory cannot be listed.
bool Matches(const Paths& paths, const std::string& dirHost, std::string_view last, std::vector<std::string>& names) {
  if (paths.fs().ListDir(dirHost, names) < 0) return false;
  std::erase_if(names, [last](const std::string& name) { return !WildcardMatch(last, name); });
  std::sort(names.begin(), names.end());
  return true;
}

// The directory a pattern searches (its host path) and the names in it
// that match its last part, in byte order; false when it finds nothing.
bool Candidates(const Paths& paths, std::string_view pattern, std::string& dirHost, std::vector<std::string>& names) {
  std::string_view dirPart, last;
  SplitPattern(pattern, dirPart, last);
  if (last.empty()) return false;
  Resolved dir = paths.Resolve(dirPart);
  if (dir.error != 0 || !dir.isDir) return false;
  if (!Matches(paths, dir.host, last, names)) return false;
  dirHost = std::move(dir.host);
  return true;
}

std::string HostPath(const std::string& dirHost, const std::string& name) {
  return dirHost == "/" ? "/" + name : dirHost + "/" + name;
}

}  // namespace

std::vector<DirEntry> FindFiles(const Paths& paths, std::string_view pattern, uint8_t attrMask) {
  std::vector<DirEntry> found;
  std::string dirHost;
  std::vector<std::string> names;
  if (!Candidates(paths, pattern, dirHost, names)) return found;
  HostFs& fs = paths.fs();
  const uint8_t kNeedsMask = kHidden | kSystem | kDirectory;
  for (const std::string& name : names) {
    DirEntry e;
    e.name = name;
    e.host = HostPath(dirHost, name);
    struct stat st{};
    if (fs.Stat(e.host, &st) != 0) continue;  // a dangling link is no entry
    e.attr = HostAttributes(fs, e.host, name, st);
    if (e.attr & kNeedsMask & ~attrMask) continue;
    e.size = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
    e.mtime = static_cast<int64_t>(st.st_mtime);
    found.push_back(std::move(e));
  }
  return found;
}

std::vector<std::string> FindAnyNames(const Paths& paths, std::string_view pattern) {
  std::string dirHost;
  std::vector<std::string> names;
  if (!Candidates(paths, pattern, dirHost, names)) return {};
  HostFs& fs = paths.fs();
  std::erase_if(names, [&](const std::string& name) {
    struct stat st{};
    return fs.Stat(HostPath(dirHost, name), &st) != 0;
  });
  return names;
}

// FindFiles(name, kAnyFile) is not empty: the first match whose stat
// answers. A name without wildcards is tried as written first, which a
// search would match too; only when it is not there is the directory listed
// for the same name in another case.
bool FileExists(const Paths& paths, std::string_view name) {
  std::string_view dirPart, last;
  SplitPattern(name.substr(0, 79), dirPart, last);
  if (last.empty()) return false;
  Resolved dir = paths.Resolve(dirPart);
  if (dir.error != 0 || !dir.isDir) return false;
  HostFs& fs = paths.fs();
  struct stat st{};
  const bool plain = last.find_first_of("*?") == std::string_view::npos && last != "." && last != "..";
  if (plain && fs.Stat(HostPath(dir.host, std::string(last)), &st) == 0) return true;
  std::vector<std::string> names;
  if (!Matches(paths, dir.host, last, names)) return false;
  return std::any_of(names.begin(), names.end(),
                     [&](const std::string& n) { return fs.Stat(HostPath(dir.host, n), &st) == 0; });
}

uint32_t FileSizeOf(const Paths& paths, std::string_view name) {
  std::vector<DirEntry> found = FindFiles(paths, name, 0);
  if (found.empty()) return 0;
  return static_cast<uint32_t>(std::min<uint64_t>(found.front().size, std::numeric_limits<uint32_t>::max()));
}

}  // namespace dos
