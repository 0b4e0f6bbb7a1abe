// A descriptor of the host file calls that closes itself: the files a
// function holds open close on every way out of it (an early return, a
// look again, a run-time error raised past it), and a lock taken on one
// goes with it. Move-only: one owner at a time.
#pragma once

#include <utility>

#include "platform/dos/hostfs.h"

namespace dos {

class OwnedFd {
 public:
  OwnedFd() = default;
  // Owns fd; a negative fd (an open's -errno) holds nothing.
  OwnedFd(HostFs& fs, int fd) : fs_(&fs), fd_(fd < 0 ? -1 : fd) {}
  ~OwnedFd() { (void)Close(); }
  OwnedFd(OwnedFd&& o) noexcept : fs_(o.fs_), fd_(std::exchange(o.fd_, -1)) {}
  OwnedFd& operator=(OwnedFd&& o) noexcept {
    if (this != &o) {
      (void)Close();
      fs_ = o.fs_;
      fd_ = std::exchange(o.fd_, -1);
    }
    return *this;
  }
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  // Closes it now, for a caller that reports a failed close: 0 or -errno
  // (0 when nothing is held).
  int Close() { return fd_ < 0 ? 0 : fs_->Close(std::exchange(fd_, -1)); }

 private:
  HostFs* fs_ = nullptr;
  int fd_ = -1;
};

}  // namespace dos
