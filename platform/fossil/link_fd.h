// A link over descriptors the process already holds or has just opened: the
// common part of the stdio, fd, tcp and serial links. For the session it
// sets O_NONBLOCK and puts a terminal in raw 8-bit mode; at the end it puts
// both back exactly as it found them.
#pragma once

#include <termios.h>

#include <string>

#include "platform/fossil/link.h"

namespace fossil {

// The session's terminal modes: raw 8-bit, nothing translated either way,
// no echo, no signals from keys, no software flow control.
void MakeSessionRaw(termios& t);

class FdLink : public Link {
 public:
  // What hang-up does with a descriptor that is not a socket (a socket is
  // shut down both ways).
  enum class Release {
    kClose,       // close it
    kNullDevice,  // point it at /dev/null, so fds 0 and 1 stay taken
  };

  // readFd and writeFd may be the same descriptor. Owned descriptors are
  // closed when the link goes.
  FdLink(int readFd, int writeFd, bool owned, Release release);
  ~FdLink() override;
  FdLink(const FdLink&) = delete;
  FdLink& operator=(const FdLink&) = delete;

  // Readies the descriptors for the session; gives "" or why they cannot
  // carry a call (then nothing is left changed).
  std::string Start();

  // Before Start: the terminal on fd was changed already by this program
  // (put raw at the start of the process); what it must go back to is
  // original, not what Start would find on it.
  void KeepOriginalModes(int fd, const termios& original);

  int ReadFd() const override { return sides_[0].fd; }
  IoResult Read(uint8_t* buf, size_t n) override;
  IoResult Write(const uint8_t* buf, size_t n) override;
  bool WaitWritable(int ms) override;
  size_t Queued() const override;
  bool HangUp() override;
  void Restore() override;

 protected:
  // The session's terminal settings; a serial device adds its line settings.
  virtual void MakeRaw(termios& t) const;
  // The descriptor that is a terminal, or -1.
  int TerminalFd() const;

 private:
  struct Side {
    int fd = -1;
    bool socket = false;
    bool setTermios = false;  // this side's terminal was put in raw mode
    bool haveOriginal = false;  // saved came from KeepOriginalModes
    termios saved{};
    int savedFlags = -1;
  };
  // [0] reads, [1] writes; only [0] when one descriptor goes both ways.
  Side sides_[2];
  int sideCount_ = 1;
  bool owned_;
  Release release_;
  bool started_ = false;
  bool restored_ = false;
};

}  // namespace fossil
