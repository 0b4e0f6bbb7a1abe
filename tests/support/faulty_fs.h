// A HostFs for fault-injection tests: it passes every call to an inner HostFs
// (the real one by default) except the calls a test picks, which fail with
// the errno it names, or, for writes, write fewer bytes than asked. Rules
// count only the calls made after they were set, so a test can let its setup
// run and aim at the call it means:
//
//   FaultyFs fs;
//   fs.FailNth(FaultyFs::Op::Write, 1, ENOSPC);              // the next write
//   fs.FailFrom(FaultyFs::Op::Read, 2, EIO, "USERON.BBS");    // reads of that file, from the 2nd on
//
// A path part narrows a rule to calls on a host path containing it; calls on
// a descriptor match by the path it was opened with, Rename by either name.
// ListInReverseOrder makes listings come in descending byte order, to show
// that what claims byte order does not just inherit the directory's order;
// ListWithoutKinds hides what the listing says each name is.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "platform/dos/hostfs.h"

namespace testing_support {

class FaultyFs final : public dos::HostFs {
 public:
  enum class Op {
    Open, Read, Write, Seek, Close, Fsync, Stat, Fstat, Rename, Unlink, Access, ListDir, Fchmod, Ftruncate,
    Lock, LockHeld, WriteAt, SetModTime, Refresh, FreshStat,
  };

  explicit FaultyFs(dos::HostFs& inner = dos::RealHostFs()) : inner_(inner) {}

  // The nth matching call of op from now on (1 = the next) fails with err.
  void FailNth(Op op, int nth, int err, std::string pathPart = "") {
    rules_.push_back({op, nth, false, err, 0, std::move(pathPart), 0});
  }
  // Every matching call of op from the nth on fails with err.
  void FailFrom(Op op, int nth, int err, std::string pathPart = "") {
    rules_.push_back({op, nth, true, err, 0, std::move(pathPart), 0});
  }
  // The nth matching write (or, op WriteAt, write at an offset) from now on
  // writes at most maxBytes (a full disk as write() reports it: a short
  // count, no error).
  void ShortWriteNth(int nth, size_t maxBytes, std::string pathPart = "", Op op = Op::Write) {
    rules_.push_back({op, nth, false, 0, maxBytes, std::move(pathPart), 0});
  }
  void Clear() { rules_.clear(); }
  void ListInReverseOrder(bool on) { reverse_ = on; }
  // Listings that say no name's kind, as a file system without d_type does.
  void ListWithoutKinds(bool on) { noKinds_ = on; }

  // Calls of op made so far (failed ones included).
  int Calls(Op op) const {
    auto it = calls_.find(op);
    return it == calls_.end() ? 0 : it->second;
  }

  int Open(const std::string& path, int flags, mode_t mode) override {
    if (const Rule* r = Hit(Op::Open, path)) return -r->err;
    int fd = inner_.Open(path, flags, mode);
    if (fd >= 0) fdPaths_[fd] = path;
    return fd;
  }
  ssize_t Read(int fd, void* buf, size_t n) override {
    if (const Rule* r = Hit(Op::Read, PathOf(fd))) return -r->err;
    return inner_.Read(fd, buf, n);
  }
  ssize_t Write(int fd, const void* buf, size_t n) override {
    if (const Rule* r = Hit(Op::Write, PathOf(fd))) {
      if (r->err != 0) return -r->err;
      return inner_.Write(fd, buf, std::min(n, r->shortTo));
    }
    return inner_.Write(fd, buf, n);
  }
  off_t Seek(int fd, off_t offset, int whence) override {
    if (const Rule* r = Hit(Op::Seek, PathOf(fd))) return -r->err;
    return inner_.Seek(fd, offset, whence);
  }
  // A failed close still releases the descriptor, as close() on Linux does.
  int Close(int fd) override {
    const Rule* r = Hit(Op::Close, PathOf(fd));
    fdPaths_.erase(fd);
    int rc = inner_.Close(fd);
    return r ? -r->err : rc;
  }
  int Fsync(int fd) override {
    if (const Rule* r = Hit(Op::Fsync, PathOf(fd))) return -r->err;
    return inner_.Fsync(fd);
  }
  int Stat(const std::string& path, struct stat* st) override {
    if (const Rule* r = Hit(Op::Stat, path)) return -r->err;
    return inner_.Stat(path, st);
  }
  int Fstat(int fd, struct stat* st) override {
    if (const Rule* r = Hit(Op::Fstat, PathOf(fd))) return -r->err;
    return inner_.Fstat(fd, st);
  }
  int Rename(const std::string& from, const std::string& to) override {
    if (const Rule* r = Hit(Op::Rename, from, to)) return -r->err;
    return inner_.Rename(from, to);
  }
  int Unlink(const std::string& path) override {
    if (const Rule* r = Hit(Op::Unlink, path)) return -r->err;
    return inner_.Unlink(path);
  }
  int Access(const std::string& path, int mode) override {
    if (const Rule* r = Hit(Op::Access, path)) return -r->err;
    return inner_.Access(path, mode);
  }
  int ListDir(const std::string& path, std::vector<std::string>& names) override {
    if (const Rule* r = Hit(Op::ListDir, path)) return -r->err;
    int rc = inner_.ListDir(path, names);
    if (reverse_) std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return b < a; });
    return rc;
  }
  // Counted as ListDir; reversed with the kinds kept beside their names.
  int ListDirKinds(const std::string& path, std::vector<std::string>& names, std::vector<EntryKind>& kinds) override {
    if (const Rule* r = Hit(Op::ListDir, path)) return -r->err;
    int rc = inner_.ListDirKinds(path, names, kinds);
    if (noKinds_) kinds.assign(names.size(), EntryKind::kUnknown);
    if (reverse_) {
      std::vector<size_t> order(names.size());
      for (size_t i = 0; i < order.size(); ++i) order[i] = i;
      std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return names[b] < names[a]; });
      std::vector<std::string> n;
      std::vector<EntryKind> k;
      for (size_t i : order) n.push_back(std::move(names[i])), k.push_back(kinds[i]);
      names = std::move(n);
      kinds = std::move(k);
    }
    return rc;
  }
  int Fchmod(int fd, mode_t mode) override {
    if (const Rule* r = Hit(Op::Fchmod, PathOf(fd))) return -r->err;
    return inner_.Fchmod(fd, mode);
  }
  int Ftruncate(int fd, off_t length) override {
    if (const Rule* r = Hit(Op::Ftruncate, PathOf(fd))) return -r->err;
    return inner_.Ftruncate(fd, length);
  }
  int Lock(int fd, LockKind kind, off_t start, off_t len) override {
    if (const Rule* r = Hit(Op::Lock, PathOf(fd))) return -r->err;
    return inner_.Lock(fd, kind, start, len);
  }
  int LockHeld(int fd, off_t start, off_t len) override {
    if (const Rule* r = Hit(Op::LockHeld, PathOf(fd))) return -r->err;
    return inner_.LockHeld(fd, start, len);
  }
  ssize_t WriteAt(int fd, const void* buf, size_t n, off_t offset) override {
    if (const Rule* r = Hit(Op::WriteAt, PathOf(fd))) {
      if (r->err != 0) return -r->err;
      return inner_.WriteAt(fd, buf, std::min(n, r->shortTo), offset);
    }
    return inner_.WriteAt(fd, buf, n, offset);
  }
  int SetModTime(int fd, const struct timespec& mtime) override {
    if (const Rule* r = Hit(Op::SetModTime, PathOf(fd))) return -r->err;
    return inner_.SetModTime(fd, mtime);
  }
  int Refresh(int fd, struct stat* st) override {
    if (const Rule* r = Hit(Op::Refresh, PathOf(fd))) return -r->err;
    return inner_.Refresh(fd, st);
  }
  int FreshStat(const std::string& path, struct stat* st) override {
    if (const Rule* r = Hit(Op::FreshStat, path)) return -r->err;
    return inner_.FreshStat(path, st);
  }
  long ProcessId() override { return inner_.ProcessId(); }

 private:
  struct Rule {
    Op op;
    int nth;
    bool sticky;
    int err;         // 0: a short write
    size_t shortTo;  // bytes a short write lets through
    std::string pathPart;
    int seen;        // matching calls since the rule was set
  };

  std::string PathOf(int fd) const {
    auto it = fdPaths_.find(fd);
    return it == fdPaths_.end() ? std::string() : it->second;
  }

  // Counts the call; the rule it trips, if any.
  const Rule* Hit(Op op, const std::string& path, const std::string& other = "") {
    ++calls_[op];
    const Rule* tripped = nullptr;
    for (Rule& r : rules_) {
      if (r.op != op) continue;
      if (!r.pathPart.empty() && path.find(r.pathPart) == std::string::npos &&
          other.find(r.pathPart) == std::string::npos)
        continue;
      ++r.seen;
      if (!tripped && (r.seen == r.nth || (r.sticky && r.seen > r.nth))) tripped = &r;
    }
    return tripped;
  }

  dos::HostFs& inner_;
  std::vector<Rule> rules_;
  std::map<Op, int> calls_;
  std::map<int, std::string> fdPaths_;
  bool reverse_ = false;
  bool noKinds_ = false;
};

}  // namespace testing_support
