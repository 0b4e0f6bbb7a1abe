// A HostFs that notes every call (its kind and the host path it concerns)
// and passes it on, so a fault test can tell which file the nth call of a
// kind was on. Calls on a descriptor are noted with the path it was opened
// with; Rename with the old name. The record locks, the writes at an offset,
// the times set and the server's word on a file (Refresh, FreshStat) of the
// files nodes share are noted too.
#pragma once

#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/support/faulty_fs.h"

namespace faults_test {

using Op = testing_support::FaultyFs::Op;

struct Call {
  Op op;
  std::string path;
};

// An operation's name, as the matrices print it.
inline const char* OpName(Op op) {
  static const char* const names[] = {"open",   "read",     "write",   "seek",       "close",   "fsync",
                                      "stat",   "fstat",    "rename",  "unlink",     "access",  "listdir",
                                      "fchmod", "ftruncate", "lock",   "lockheld",   "writeat", "setmodtime",
                                      "refresh", "freshstat"};
  static_assert(std::size(names) == static_cast<size_t>(Op::FreshStat) + 1);
  return names[static_cast<int>(op)];
}

class RecordingFs final : public dos::HostFs {
 public:
  explicit RecordingFs(dos::HostFs& inner) : inner_(inner) {}
  std::vector<Call> calls;

  int Open(const std::string& path, int flags, mode_t mode) override {
    Note(Op::Open, path);
    int fd = inner_.Open(path, flags, mode);
    if (fd >= 0) fds_[fd] = path;
    return fd;
  }
  ssize_t Read(int fd, void* buf, size_t n) override { return Note(Op::Read, fd), inner_.Read(fd, buf, n); }
  ssize_t Write(int fd, const void* buf, size_t n) override { return Note(Op::Write, fd), inner_.Write(fd, buf, n); }
  off_t Seek(int fd, off_t off, int whence) override { return Note(Op::Seek, fd), inner_.Seek(fd, off, whence); }
  int Close(int fd) override {
    Note(Op::Close, fd);
    fds_.erase(fd);
    return inner_.Close(fd);
  }
  int Fsync(int fd) override { return Note(Op::Fsync, fd), inner_.Fsync(fd); }
  int Stat(const std::string& p, struct stat* st) override { return Note(Op::Stat, p), inner_.Stat(p, st); }
  int Fstat(int fd, struct stat* st) override { return Note(Op::Fstat, fd), inner_.Fstat(fd, st); }
  int Rename(const std::string& a, const std::string& b) override { return Note(Op::Rename, a), inner_.Rename(a, b); }
  int Unlink(const std::string& p) override { return Note(Op::Unlink, p), inner_.Unlink(p); }
  int Access(const std::string& p, int mode) override { return Note(Op::Access, p), inner_.Access(p, mode); }
  int ListDir(const std::string& p, std::vector<std::string>& names) override {
    return Note(Op::ListDir, p), inner_.ListDir(p, names);
  }
  int ListDirKinds(const std::string& p, std::vector<std::string>& names, std::vector<EntryKind>& kinds) override {
    return Note(Op::ListDir, p), inner_.ListDirKinds(p, names, kinds);
  }
  int Fchmod(int fd, mode_t mode) override { return Note(Op::Fchmod, fd), inner_.Fchmod(fd, mode); }
  int Ftruncate(int fd, off_t length) override { return Note(Op::Ftruncate, fd), inner_.Ftruncate(fd, length); }
  int Lock(int fd, LockKind kind, off_t start, off_t len) override {
    return Note(Op::Lock, fd), inner_.Lock(fd, kind, start, len);
  }
  int LockHeld(int fd, off_t start, off_t len) override { return Note(Op::LockHeld, fd), inner_.LockHeld(fd, start, len); }
  ssize_t WriteAt(int fd, const void* buf, size_t n, off_t offset) override {
    return Note(Op::WriteAt, fd), inner_.WriteAt(fd, buf, n, offset);
  }
  int SetModTime(int fd, const struct timespec& mtime) override {
    return Note(Op::SetModTime, fd), inner_.SetModTime(fd, mtime);
  }
  int Refresh(int fd, struct stat* st) override { return Note(Op::Refresh, fd), inner_.Refresh(fd, st); }
  int FreshStat(const std::string& p, struct stat* st) override { return Note(Op::FreshStat, p), inner_.FreshStat(p, st); }
  long ProcessId() override { return inner_.ProcessId(); }

 private:
  void Note(Op op, const std::string& path) { calls.push_back({op, path}); }
  void Note(Op op, int fd) {
    auto it = fds_.find(fd);
    calls.push_back({op, it == fds_.end() ? std::string() : it->second});
  }
  dos::HostFs& inner_;
  std::map<int, std::string> fds_;
};

}  // namespace faults_test
