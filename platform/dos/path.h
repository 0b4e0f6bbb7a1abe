// DOS paths on a Linux host. A DOS path is a CP437 text; '\' and '/' both
// separate and repeated separators collapse. "X:" maps to the directory in
// DOS_DRIVE_X; "C:" without a mapping is the host root; other unmapped drives
// are invalid (error 15). Each component is looked up case-insensitively
// (ASCII letters): an exact match first, else the first case-insensitive
// match in byte order. A new file takes the name as given.
//
// The DOS current directory (one per drive, and the current drive) is state of
// the Dos object, not of the process, so an in-process test needs no chdir().
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/env.h"
#include "platform/dos/hostfs.h"

namespace dos {

struct Resolved {
  int error = 0;        // 0, 2 (file not found), 3 (path not found), 15 (bad drive)
  std::string host;     // host path (absolute); for error 2 the path a create would make
  bool exists = false;  // the last component exists
  bool isDir = false;
};

class Paths {
 public:
  // hostCwd: the process's working directory at start (absolute).
  Paths(HostFs& fs, const Environment& env, std::string hostCwd);

  // Maps a DOS path onto the host. The directories on the way must exist
  // (else 3); a missing last component gives error 2 with host set to the
  // name a create would use.
  Resolved Resolve(std::string_view dosPath) const;

  // "C:\BBS\PIRAX" style text of the current directory of the current drive.
  std::string CurrentDir() const;
  char CurrentDrive() const { return drive_; }
  // Changes directory (and drive when the path starts with "X:"); 0 or 3/15.
  int ChangeDir(std::string_view dosPath);

  // The host directory a drive letter stands for, or empty when unmapped/invalid.
  std::string DriveRoot(char drive) const;

  HostFs& fs() const { return fs_; }

 private:
  struct Split { int error; char drive; bool absolute; std::vector<std::string> parts; };
  Split SplitPath(std::string_view dosPath) const;
  std::string LookupComponent(const std::string& hostDir, const std::string& name, bool& found, bool& isDir) const;

  HostFs& fs_;
  std::map<char, std::string> roots_;   // drive letter -> host directory
  std::map<char, std::vector<std::string>> cwd_;  // drive -> components (host names)
  char drive_ = 'C';
};

// DOS wildcard match of one name against a pattern (both upper-cased inside),
// name and extension matched separately at the last dot; "NAME.*" matches NAME.
bool WildcardMatch(std::string_view pattern, std::string_view name);

}  // namespace dos
