// DOS paths onto host paths: drive roots from DOS_DRIVE_X, the current drive
// and directory per drive, and the case-insensitive walk down the components.
#include "platform/dos/path.h"

#include <algorithm>
#include <cerrno>

#include "platform/dos/ascii.h"

namespace dos {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }
bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string JoinHost(const std::string& dir, std::string_view name) {
  std::string h = dir;
  if (h.empty() || h.back() != '/') h += '/';
  h += name;
  return h;
}

// The components of an absolute host path, with "." and ".." applied.
std::vector<std::string> HostComponents(std::string_view path) {
  std::vector<std::string> parts;
  size_t i = 0;
  while (i < path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    std::string_view part = path.substr(i, j - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.emplace_back(part);
    }
    i = j + 1;
  }
  return parts;
}

// An absolute, tidy host path; a relative one is taken from cwd.
std::string NormalHostPath(std::string_view path, const std::string& cwd) {
  std::string full = !path.empty() && path[0] == '/' ? std::string(path) : JoinHost(cwd, path);
  std::string out = "/";
  for (const std::string& part : HostComponents(full)) out = JoinHost(out, part);
  return out;
}

// True when host path lies at or below root (both tidy).
// No "." or ".." among a path's parts: each names an entry.
bool NoDotParts(const std::vector<std::string>& parts) {
  return std::none_of(parts.begin(), parts.end(), [](const std::string& p) { return p == "." || p == ".."; });
}

bool UnderRoot(const std::string& root, const std::string& path) {
  if (root == "/" || path == root) return true;
  return path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/';
}

}  // namespace

std::string Paths::Place::Host() const {
  std::string h = base;
  for (const std::string& part : parts) h = JoinHost(h, part);
  return h;
}

Paths::Paths(HostFs& fs, const Environment& env, std::string hostCwd) : fs_(fs) {
  const std::string cwd = NormalHostPath(hostCwd, "/");
  for (char d = 'A'; d <= 'Z'; ++d) {
    std::string value = env.Value(std::string("DOS_DRIVE_") + d);
    if (!value.empty()) roots_[d] = NormalHostPath(value, cwd);
  }
  roots_.emplace('C', "/");

  char best = 0;
  for (const auto& [d, root] : roots_)
    if (UnderRoot(root, cwd) && (best == 0 || root.size() > roots_[best].size())) best = d;
  if (best != 0) {
    drive_ = best;
    std::vector<std::string> all = HostComponents(cwd);
    size_t skip = roots_[best] == "/" ? 0 : HostComponents(roots_[best]).size();
    cwd_[best] = Place{roots_[best], std::vector<std::string>(all.begin() + static_cast<long>(skip), all.end())};
  } else {
    // C: is mapped elsewhere and no root holds the working directory: C:
    // shows the whole host path and still reaches the files beside us.
    drive_ = 'C';
    cwd_['C'] = Place{"/", HostComponents(cwd)};
  }
}

std::string Paths::DriveRoot(char drive) const {
  auto it = roots_.find(AsciiUpper(drive));
  return it == roots_.end() ? std::string() : it->second;
}

Paths::Split Paths::SplitPath(std::string_view dosPath) const {
  Split s;
  std::string_view p = dosPath.substr(0, dosPath.find('\0'));
  s.drive = drive_;
  if (p.size() >= 2 && p[1] == ':' && IsAsciiLetter(p[0])) {
    s.drive = AsciiUpper(p[0]);
    p.remove_prefix(2);
  }
  if (roots_.find(s.drive) == roots_.end()) {
    s.error = 15;  // DOS error 15: invalid drive
    return s;
  }
  s.absolute = !p.empty() && IsSeparator(p.front());
  size_t i = 0;
  while (i < p.size()) {
    size_t j = i;
    while (j < p.size() && !IsSeparator(p[j])) ++j;
    if (j > i) s.parts.emplace_back(p.substr(i, j - i));
    i = j + 1;
  }
  s.dirOnly = !s.parts.empty() && IsSeparator(p.back());
  return s;
}

int Paths::ListNames(const std::string& hostDir, std::vector<std::string>& names) const {
  if (held_ && !held_->dir_.empty() && held_->dir_ == hostDir) {
    names = held_->names_;
    return 0;
  }
  const int rc = fs_.ListDir(hostDir, names);
  if (held_ && rc == 0) {
    held_->dir_ = hostDir;
    held_->names_ = names;
  }
  return rc;
}

int Paths::LookupComponent(const std::string& hostDir, const std::string& name, std::string* hostName,
                           bool* isDir, int exactRc) const {
  struct stat st{};
  int rc = exactRc != 0 ? exactRc : fs_.Stat(JoinHost(hostDir, name), &st);
  if (rc == 0) {
    *hostName = name;
    *isDir = S_ISDIR(st.st_mode);
    return 0;
  }
  if (rc == -ENOTDIR) return 3;
  // Only a missing name is looked for further; a disk that fails to answer
  // is its own error, not a file that is not there.
  if (rc != -ENOENT && rc != -ENAMETOOLONG) return DosErrorFromErrno(rc);
  // The name in capitals, as DOS programs write it, is the first of all its
  // case forms in byte order ('A' < 'a'), so the listing below would choose
  // it whenever it is there: one stat answers without the listing.
  if (rc == -ENOENT) {
    std::string upper = AsciiUpper(name);
    if (upper != name) {
      rc = fs_.Stat(JoinHost(hostDir, upper), &st);
      if (rc == 0) {
        *hostName = std::move(upper);
        *isDir = S_ISDIR(st.st_mode);
        return 0;
      }
      if (rc != -ENOENT) return DosErrorFromErrno(rc);
    }
  }
  std::vector<std::string> names;
  rc = ListNames(hostDir, names);
  if (rc == -ENOENT || rc == -ENOTDIR) return 3;
  if (rc == -EACCES || rc == -EPERM) return 2;  // unreadable but searchable: only the exact name could be reached
  if (rc < 0) return DosErrorFromErrno(rc);
  std::vector<std::string> matches;
  for (std::string& n : names)
    if (n != name && AsciiEqualNoCase(n, name)) matches.push_back(std::move(n));
  std::sort(matches.begin(), matches.end());  // byte order: char_traits<char> compares unsigned
  for (const std::string& m : matches) {
    rc = fs_.Stat(JoinHost(hostDir, m), &st);
    if (rc == 0) {
      *hostName = m;
      *isDir = S_ISDIR(st.st_mode);
      return 0;
    }
    if (rc != -ENOENT) return DosErrorFromErrno(rc);  // listed, but the disk would not say more
  }
  return 2;
}

Paths::Place Paths::StartPlace(const Split& s) const {
  auto cwd = cwd_.find(s.drive);
  if (s.absolute || cwd == cwd_.end()) return Place{roots_.at(s.drive), {}};
  return cwd->second;
}

bool Paths::NamesAsWritten(const Split& s) {
  return s.error == 0 && !s.dirOnly && !s.parts.empty() && NoDotParts(s.parts);
}

bool Paths::AsWritten(std::string_view dosPath, Resolved* where) const {
  const Split s = SplitPath(dosPath);
  if (!NamesAsWritten(s)) return false;
  Place whole = StartPlace(s);
  whole.parts.insert(whole.parts.end(), s.parts.begin(), s.parts.end());
  *where = Resolved{};
  where->host = whole.Host();
  where->exists = true;
  where->drive = s.drive;
  return true;
}

Resolved Paths::ResolvePlace(std::string_view dosPath, Place* place, int asWrittenRc) const {
  Resolved r;
  Split s = SplitPath(dosPath);
  if (s.error != 0) {
    r.error = s.error;
    return r;
  }
  r.drive = s.drive;
  Place cur = StartPlace(s);

  // Several names to look up, each as written: one stat of the whole path
  // answers for all of them when it succeeds, since the host got there only
  // through directories of exactly those names, the first thing the walk
  // below tries for each. Otherwise the walk finds what is missing.
  // When it fails and the walk comes to the last name through exactly
  // those directories, its answer is that name's own stat. A caller that
  // already found the path as written missing has made that stat.
  int wholeRc = 0;
  if (asWrittenRc == -ENOENT && NamesAsWritten(s)) {
    wholeRc = asWrittenRc;
  } else if (s.parts.size() >= 2 && NoDotParts(s.parts)) {
    Place whole = cur;
    whole.parts.insert(whole.parts.end(), s.parts.begin(), s.parts.end());
    std::string host = whole.Host();
    struct stat st{};
    wholeRc = fs_.Stat(host, &st);
    if (wholeRc == 0) {
      const bool isDir = S_ISDIR(st.st_mode);
      r.host = std::move(host);
      if (s.dirOnly && !isDir) {
        r.error = 3;
        return r;
      }
      r.exists = true;
      r.isDir = isDir;
      if (place) *place = std::move(whole);
      return r;
    }
  }

  for (size_t i = 0; i < s.parts.size(); ++i) {
    const std::string& name = s.parts[i];
    const bool last = i + 1 == s.parts.size();
    if (name == ".") continue;
    if (name == "..") {
      if (!cur.parts.empty()) cur.parts.pop_back();
      continue;
    }
    const std::string dir = cur.Host();
    std::string hostName;
    bool isDir = false;
    int err = LookupComponent(dir, name, &hostName, &isDir, last ? wholeRc : 0);
    if (err != 0 && err != 2 && err != 3) {
      r.error = err;
      return r;
    }
    if (err == 3 || (!last && (err != 0 || !isDir))) {
      r.error = 3;
      return r;
    }
    if (err == 2) {
      r.error = s.dirOnly ? 3 : 2;
      r.host = JoinHost(dir, name);
      return r;
    }
    if (hostName != name) wholeRc = 0;  // the walk left the path as written
    cur.parts.push_back(hostName);
    if (last) {
      r.host = cur.Host();
      if (s.dirOnly && !isDir) {
        r.error = 3;
        return r;
      }
      r.exists = true;
      r.isDir = isDir;
      if (place) *place = cur;
      return r;
    }
  }

  // The path names a directory by itself: "", "X:", "\", "..", "A\.".
  r.host = cur.Host();
  struct stat st{};
  if (fs_.Stat(r.host, &st) != 0 || !S_ISDIR(st.st_mode)) {
    r.error = 3;
    return r;
  }
  r.exists = true;
  r.isDir = true;
  if (place) *place = cur;
  return r;
}

Resolved Paths::Resolve(std::string_view dosPath) const { return ResolvePlace(dosPath, nullptr); }

Resolved Paths::ResolveMissingAsWritten(std::string_view dosPath) const {
  return ResolvePlace(dosPath, nullptr, -ENOENT);
}

std::string Paths::CurrentDir() const {
  std::string text{drive_, ':', '\\'};
  auto it = cwd_.find(drive_);
  if (it == cwd_.end()) return text;
  for (size_t i = 0; i < it->second.parts.size(); ++i) {
    if (i > 0) text += '\\';
    text += it->second.parts[i];
  }
  return text;
}

std::string Paths::CurrentHostDir() const {
  auto it = cwd_.find(drive_);
  return it == cwd_.end() ? roots_.at(drive_) : it->second.Host();
}

int Paths::ChangeDir(std::string_view dosPath) {
  Place place;
  Resolved r = ResolvePlace(dosPath, &place);
  if (r.error == 15) return 15;
  if (r.error != 0 || !r.isDir) return 3;  // DOS error 3: path not found
  cwd_[r.drive] = place;
  std::string_view p = dosPath.substr(0, dosPath.find('\0'));
  if (p.size() >= 2 && p[1] == ':') drive_ = r.drive;
  return 0;
}

}  // namespace dos
