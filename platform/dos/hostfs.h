// The host file calls every DOS file operation goes through. One real
// implementation over POSIX; tests wrap it to make chosen calls fail
// (ENOSPC, EIO, EACCES) and prove what the program does then.
// Every call returns 0 (or a count / descriptor) on success and -errno on failure.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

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
  // Sets permission bits (a replaced file keeps the old file's). Not pure, so
  // a wrapper written before it existed still compiles; wrappers forward it.
  virtual int Fchmod(int fd, mode_t mode);
  // Cuts the file to length bytes (a short append taken back). Not pure, as Fchmod.
  virtual int Ftruncate(int fd, off_t length);
};

HostFs& RealHostFs();

// DOS error / run-time error number for an errno (either sign; 0 gives 0).
// writing selects 160 (device write fault) over 161 for EIO.
int DosErrorFromErrno(int err, bool writing = false);

}  // namespace dos
