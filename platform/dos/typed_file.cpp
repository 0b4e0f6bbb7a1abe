// Typed record files (Pascal "file of T"): Reset, Rewrite, Read, Write, Seek.
#include <fcntl.h>

#include "platform/dos/file.h"
#include "platform/dos/host_io.h"
#include "platform/dos/shared.h"

namespace dos {

TypedFile::~TypedFile() {
  if (fd_ >= 0) paths_.fs().Close(fd_);
}

int TypedFile::OpenWith(std::string_view name, size_t recordSize, int flags) {
  if (fd_ >= 0) (void)Close();  // Turbo Pascal closes a file before opening it again
  // A file made anew is written through no link (shared.h); one opened to
  // be read may be a link the sysop made.
  Opened o = (flags & O_CREAT) ? OpenSharedName(paths_, name, flags) : OpenDosName(paths_, name, flags);
  if (o.error != 0) return o.error;
  fd_ = o.fd;
  recordSize_ = recordSize;
  readOnly_ = (flags & O_ACCMODE) == O_RDONLY;
  return 0;
}

int TypedFile::Reset(std::string_view name, size_t recordSize) { return OpenWith(name, recordSize, O_RDWR); }

int TypedFile::ResetReadOnly(std::string_view name, size_t recordSize) {
  return OpenWith(name, recordSize, O_RDONLY);
}

int TypedFile::Rewrite(std::string_view name, size_t recordSize) {
  return OpenWith(name, recordSize, O_RDWR | O_CREAT | O_TRUNC);
}

int TypedFile::Read(uint8_t* record) {
  if (fd_ < 0) return 103;
  ssize_t got = ReadFull(paths_.fs(), fd_, record, recordSize_);
  if (got < 0) return DosErrorFromErrno(static_cast<int>(got), false);
  // Run-time error 100: the record runs past the end; what was there is kept.
  return static_cast<size_t>(got) < recordSize_ ? 100 : 0;
}

int TypedFile::Write(const uint8_t* record) {
  if (fd_ < 0) return 103;
  if (readOnly_) return 5;
  return DosErrorFromErrno(WriteFull(paths_.fs(), fd_, record, recordSize_), true);
}

int TypedFile::Seek(uint32_t recordNumber) {
  if (fd_ < 0) return 103;
  off_t at = static_cast<off_t>(recordNumber) * static_cast<off_t>(recordSize_);
  off_t r = paths_.fs().Seek(fd_, at, SEEK_SET);
  return r < 0 ? DosErrorFromErrno(static_cast<int>(r), false) : 0;
}

int TypedFile::Close() {
  if (fd_ < 0) return 103;
  int rc = paths_.fs().Close(fd_);
  fd_ = -1;
  return DosErrorFromErrno(rc, true);
}

uint32_t TypedFile::RecordCount() const {
  uint32_t records = 0;
  return Size(records) == 0 ? records : 0;
}

int TypedFile::Size(uint32_t& records) const {
  records = 0;
  if (fd_ < 0 || recordSize_ == 0) return 103;
  struct stat st{};
  if (int rc = paths_.fs().Fstat(fd_, &st); rc != 0) return DosErrorFromErrno(rc);
  records = static_cast<uint32_t>(static_cast<uint64_t>(st.st_size) / recordSize_);
  return 0;
}

}  // namespace dos
