// Directory search as DOS find first / find next gives it: the entries of one
// directory matching a wildcard, filtered by the DOS attribute rules.
#include "platform/dos/find.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "platform/dos/ascii.h"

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
  std::string_view dirPart, last;
  SplitPattern(pattern, dirPart, last);
  DirListing dir;
  if (last.empty() || !dir.List(paths, dirPart)) return {};
  return dir.AnyNames(last);
}

bool DirListing::List(const Paths& paths, std::string_view dosDir) {
  paths_ = &paths;
  names_.clear();
  kinds_.clear();
  dir_ = paths.Resolve(dosDir);
  if (dir_.error != 0 || !dir_.isDir) return false;
  return paths.fs().ListDirKinds(dir_.host, names_, kinds_) >= 0;
}

namespace {
// A kind that says the name is there (a stat of it answers unless the
// directory may not be searched).
bool Present(HostFs::EntryKind k) { return k != HostFs::EntryKind::kUnknown && k != HostFs::EntryKind::kLink; }
}  // namespace

Resolved DirListing::Find(std::string_view name) const {
  Resolved r;
  r.drive = dir_.drive;
  r.host = HostPath(dir_.host, std::string(name));
  // The name as written first, then its other case forms in byte order:
  // the order Resolve tries them in.
  std::vector<size_t> forms;
  size_t exact = names_.size();
  for (size_t i = 0; i < names_.size(); ++i) {
    if (names_[i] == name) exact = i;
    else if (AsciiEqualNoCase(names_[i], name)) forms.push_back(i);
  }
  std::sort(forms.begin(), forms.end(), [this](size_t a, size_t b) { return names_[a] < names_[b]; });
  if (exact < names_.size()) forms.insert(forms.begin(), exact);
  HostFs& fs = paths_->fs();
  for (size_t i : forms) {
    const std::string host = HostPath(dir_.host, names_[i]);
    bool isDir = kinds_[i] == HostFs::EntryKind::kDirectory;
    if (!Present(kinds_[i])) {
      // Where a directory cannot be searched the opening of what is found
      // fails as Resolve would have (access denied).
      struct stat st{};
      const int rc = fs.Stat(host, &st);
      if (rc == -ENOENT) continue;
      if (rc != 0) {
        r.error = DosErrorFromErrno(rc);
        return r;
      }
      isDir = S_ISDIR(st.st_mode);
    }
    r.host = host;
    r.exists = true;
    r.isDir = isDir;
    return r;
  }
  r.error = 2;
  return r;
}

std::vector<std::string> DirListing::AnyNames(std::string_view last) const {
  std::vector<size_t> found;
  for (size_t i = 0; i < names_.size(); ++i)
    if (WildcardMatch(last, names_[i])) found.push_back(i);
  std::sort(found.begin(), found.end(), [this](size_t a, size_t b) { return names_[a] < names_[b]; });
  // A name is found when its stat answers. What the listing says is there
  // is taken as there once the stat of the first such name has answered
  // (the directory can be searched); links and names of no known kind are
  // looked at each.
  HostFs& fs = paths_->fs();
  enum class Trust { kUnproved, kYes, kNo } trust = Trust::kUnproved;
  std::vector<std::string> names;
  for (size_t i : found) {
    const std::string& name = names_[i];
    if (Present(kinds_[i]) && trust == Trust::kYes) {
      names.push_back(name);
      continue;
    }
    struct stat st{};
    const bool answers = fs.Stat(HostPath(dir_.host, name), &st) == 0;
    if (Present(kinds_[i]) && trust == Trust::kUnproved) trust = answers ? Trust::kYes : Trust::kNo;
    if (answers) names.push_back(name);
  }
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
  HostFs& fs = paths.fs();
  struct stat st{};
  const bool plain = last.find_first_of("*?") == std::string_view::npos && last != "." && last != "..";
  // A plain name there as written answers with one stat: the directories
  // on the way are there too. Else the search below, which need not look
  // at that path again.
  Resolved asWritten;
  const bool written = plain && paths.AsWritten(name.substr(0, 79), &asWritten);
  if (written && fs.Stat(asWritten.host, &st) == 0) return true;
  Resolved dir = paths.Resolve(dirPart);
  if (dir.error != 0 || !dir.isDir) return false;
  if (plain) {
    const std::string host = HostPath(dir.host, std::string(last));
    if ((!written || host != asWritten.host) && fs.Stat(host, &st) == 0) return true;
  }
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
