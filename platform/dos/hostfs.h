// The host file calls every DOS file operation goes through. One real
// implementation over POSIX; a model of a network file system's client for
// tests of the files nodes share (network_model.h); tests wrap them to make
// chosen calls fail (ENOSPC, EIO, EACCES) and prove what the program does then.
// Every call returns 0 (or a count / descriptor) on success and -errno on failure.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dos {

class HostFs {
 public:
  virtual ~HostFs() = default;
  virtual int Open(const std::string& path, int flags, mode_t mode) = 0;
  virtual ssize_t Read(int fd, void* buf, size_t n) = 0;
  virtual ssize_t Write(int fd, const void* buf, size_t n) = 0;
  virtual off_t Seek(int fd, off_t offset, int whence) = 0;
  virtual int Close(int fd) = 0;
  virtual int Fsync(int fd) = 0;
  virtual int Stat(const std::string& path, struct stat* st) = 0;
  virtual int Fstat(int fd, struct stat* st) = 0;
  virtual int Rename(const std::string& from, const std::string& to) = 0;
  virtual int Unlink(const std::string& path) = 0;
  virtual int Access(const std::string& path, int mode) = 0;
  // Names in a directory, "." and ".." left out, in no particular order.
  virtual int ListDir(const std::string& path, std::vector<std::string>& names) = 0;
  // What the directory itself says a name is (d_type). Only kUnknown and
  // kLink leave open whether a stat of the name would answer: a link may
  // point nowhere. A name of any other kind is there, though a stat may
  // still fail where the directory may be read but not searched.
  enum class EntryKind : uint8_t { kUnknown, kLink, kFile, kDirectory, kOther };
  // ListDir with each name's kind (kinds[i] for names[i]). Not pure, as
  // Fchmod: the default lists through ListDir and knows no kind, so a
  // wrapper written before it still answers (and its callers stat).
  virtual int ListDirKinds(const std::string& path, std::vector<std::string>& names, std::vector<EntryKind>& kinds);
  // Sets permission bits (a replaced file keeps the old file's). Not pure, so
  // a wrapper written before it existed still compiles; wrappers forward it.
  virtual int Fchmod(int fd, mode_t mode);
  // Cuts the file to length bytes (a short append taken back). Not pure, as Fchmod.
  virtual int Ftruncate(int fd, off_t length);

  // Record locks (fcntl), the kind a network file system's server keeps for
  // all its clients. A lock belongs to the open file it was taken on, not to
  // the process: closing another descriptor of the same file leaves it, and
  // it goes with that open file's last descriptor or the process's death.
  // len 0 reaches to the end of the file however far it grows.
  enum class LockKind { Shared, Exclusive, Unlock };
  // Never waits: 0; -EAGAIN while another open file holds a conflicting
  // lock; -ENOLCK, -EINVAL or -EOPNOTSUPP where the file system keeps none.
  virtual int Lock(int fd, LockKind kind, off_t start, off_t len);
  // 1 when another open file holds any lock on part of the range, 0 when
  // none does, or -errno.
  virtual int LockHeld(int fd, off_t start, off_t len);
  // Writes n bytes at offset (the descriptor's position is not used):
  // a count, or -errno.
  virtual ssize_t WriteAt(int fd, const void* buf, size_t n, off_t offset);
  // Sets the file's modification time (its access time left alone): 0 or -errno.
  virtual int SetModTime(int fd, const struct timespec& mtime);
  // The process's id, for names private to this process.
  virtual long ProcessId();

  // What a decision about a file other machines share rests on. A network
  // file system's client answers stat, fstat and read from caches that may
  // be a second (attributes, names) or for ever (pages) behind the server;
  // these two ask the server.
  // Refresh: the open file's attributes as the server has them now (st_nlink
  // 0: deleted), with this client's cached pages of it dropped, so reads
  // that follow come from the server. -ESTALE (or -ENOENT) when the server
  // knows the file no more.
  virtual int Refresh(int fd, struct stat* st);
  // FreshStat: what the server says a name is now (-ENOENT: nothing).
  virtual int FreshStat(const std::string& path, struct stat* st);
};

// True for an answer about an open file that means "the file you hold is
// not the one the server has": look the name up again and start over.
inline bool StaleAnswer(int rc) { return rc == -ESTALE || rc == -ENOENT; }

// True for the answers of Lock that mean "no locks here" rather than "held".
inline bool NoLocks(int rc) { return rc == -ENOLCK || rc == -EINVAL || rc == -EOPNOTSUPP || rc == -ENOSYS; }

HostFs& RealHostFs();

// DOS error / run-time error number for an errno (either sign; 0 gives 0).
// writing selects 160 (device write fault) over 161 for EIO.
int DosErrorFromErrno(int err, bool writing = false);

}  // namespace dos
