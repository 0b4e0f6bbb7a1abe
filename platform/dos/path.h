// DOS paths on a Linux host. A DOS path is a CP437 text; '\' and '/' both
// separate and repeated separators collapse. "X:" maps to the directory in
// DOS_DRIVE_X; "C:" without a mapping is the host root; other unmapped drives
// are invalid (error 15). Each component is looked up case-insensitively
// (ASCII letters): an exact match first, else the first case-insensitive
// match in byte order. A new file takes the name as given. "." and ".." work;
// ".." never climbs above the drive's root. As DOS ends a path at its first
// NUL byte (ASCIIZ), so do we.
//
// The DOS current directory (one per drive, and the current drive) is state of
// the Paths object, not of the process, so an in-process test needs no chdir().
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/env.h"
#include "platform/dos/hostfs.h"

namespace dos {

struct Resolved {
  int error = 0;        // 0, 2 (file not found), 3 (path not found), 15 (bad drive), or a
                        // device's error when the host could not look a name up (161, 5)
  std::string host;     // host path (absolute); for error 2 the path a create would make
  bool exists = false;  // the last component exists
  bool isDir = false;
  char drive = 0;       // the drive named or implied ('A'..'Z'); 0 with error 15
};

class Paths {
 public:
  // hostCwd: the process's working directory at start (absolute). The current
  // drive is the one whose root holds it (longest root wins), else C: with
  // the whole host path.
  Paths(HostFs& fs, const Environment& env, std::string hostCwd);

  // Maps a DOS path onto the host. The directories on the way must exist
  // (else 3); a missing last component gives error 2 with host set to the
  // name a create would use. A path ending in a separator, "." or ".." names
  // a directory; an empty path (or "X:" alone) the current directory.
  Resolved Resolve(std::string_view dosPath) const;
  // The same, told that the host path AsWritten gives for dosPath was just
  // found missing (a stat or an open of it failed with ENOENT): that look is
  // not made again.
  Resolved ResolveMissingAsWritten(std::string_view dosPath) const;

  // The host path dosPath names when every component is there exactly as
  // written (the first form Resolve tries for each), with no look at the
  // host: false for a path Resolve alone can answer (a bad drive, "." or
  // "..", a path ending in a separator, the current directory itself).
  // A caller that finds this path there has Resolve's answer for it.
  bool AsWritten(std::string_view dosPath, Resolved* where) const;

  // "C:\BBS\PIRAX" style text of the current directory of the current drive.
  std::string CurrentDir() const;
  char CurrentDrive() const { return drive_; }
  // The host directory the current directory of the current drive stands for.
  std::string CurrentHostDir() const;
  // Changes directory (and drive when the path starts with "X:", as Turbo
  // Pascal's ChDir does); 0 or 3/15.
  int ChangeDir(std::string_view dosPath);

  // The host directory a drive letter stands for, or empty when unmapped/invalid.
  std::string DriveRoot(char drive) const;

  HostFs& fs() const { return fs_; }

  // Lookups that are one operation (the colour file read and, when it is
  // missing, made; the display files of one message made together) look
  // for a missing name in one listing of its directory while a Held lives:
  // a directory listed once is not listed again for the next name. A name
  // another process makes in between is not seen, as it would not be had
  // the lookups come a moment sooner; one removed is found missing by the
  // stat every listed match gets. Holds do not nest: the outer one serves.
  class Held {
   public:
    explicit Held(const Paths& paths) : paths_(paths.held_ ? nullptr : &paths) {
      if (paths_) paths_->held_.at = this;
    }
    ~Held() {
      if (paths_) paths_->held_.at = nullptr;
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

   private:
    friend class Paths;
    const Paths* paths_;
    std::string dir_;  // the host directory listed, empty before the first listing
    std::vector<std::string> names_;
  };

  // Told the host path of every name in a shared directory that was refused
  // as a link or no regular file (shared.h); the program logs it.
  std::function<void(const std::string& host)> onRefused;
  void Refused(const std::string& host) const {
    if (onRefused) onRefused(host);
  }

 private:
  struct Split {
    int error = 0;
    char drive = 0;
    bool absolute = false;
    bool dirOnly = false;  // ended with a separator: the last component must be a directory
    std::vector<std::string> parts;
  };
  // A directory: a host base (normally the drive root) and the host names of
  // the components under it; ".." stops at the base.
  struct Place {
    std::string base;
    std::vector<std::string> parts;
    std::string Host() const;
  };
  Split SplitPath(std::string_view dosPath) const;
  // Finds name in hostDir: 0 (found; *hostName and *isDir set), 2 absent,
  // 3 hostDir itself is missing or not a directory, or the DOS number of a
  // lookup the host could not answer (161 for EIO, 5 for EACCES).
  // exactRc: the failed stat of hostDir/name already made (-errno), or 0.
  int LookupComponent(const std::string& hostDir, const std::string& name, std::string* hostName,
                      bool* isDir, int exactRc = 0) const;
  // Resolve, also giving the place of the entry when it exists; asWrittenRc:
  // what a look at the path as written already found (-ENOENT), or 0.
  Resolved ResolvePlace(std::string_view dosPath, Place* place, int asWrittenRc = 0) const;
  // Where a split path starts: its drive's root when it is absolute (or
  // the drive has no current directory), else that directory.
  Place StartPlace(const Split& s) const;
  // A path AsWritten answers for: entries only, the last no directory by
  // its form (no separator at the end).
  static bool NamesAsWritten(const Split& s);

  // The names of hostDir (ListDir's answer), from the listing a Held keeps
  // when there is one.
  int ListNames(const std::string& hostDir, std::vector<std::string>& names) const;

  HostFs& fs_;
  // The Held in force; a copy of the Paths starts with none.
  struct HeldRef {
    Held* at = nullptr;
    HeldRef() = default;
    HeldRef(const HeldRef&) {}
    HeldRef& operator=(const HeldRef&) { return *this; }
    Held* operator->() const { return at; }
    explicit operator bool() const { return at != nullptr; }
  };
  mutable HeldRef held_;
  std::map<char, std::string> roots_;  // drive letter -> host directory
  std::map<char, Place> cwd_;          // drive -> its current directory
  char drive_ = 'C';
};

// DOS wildcard match of one name against a pattern (both upper-cased inside),
// name and extension matched separately at the last dot; "NAME.*" matches NAME.
// As in DOS's FCB matching, '*' matches the rest of its part, '?' one byte or
// the blank padding past its end (so "A?" matches "A"), and a pattern without
// a dot has an empty extension, so "*" matches only names without one. Host
// names are matched whole (no 8.3 cut).
bool WildcardMatch(std::string_view pattern, std::string_view name);

}  // namespace dos
