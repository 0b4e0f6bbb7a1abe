// Text files: buffered line reading (CR LF or LF), buffered writing, append,
// and the atomic replace that lets other nodes read a file while it changes.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string>

#include "platform/dos/file.h"
#include "platform/dos/host_io.h"
#include "platform/dos/shared.h"

namespace dos {

namespace {

// Numbers the temporary files of this process.
std::atomic<unsigned> gTempCounter{0};

std::string HostDirOf(const std::string& host) {
  size_t slash = host.rfind('/');
  return slash == 0 || slash == std::string::npos ? std::string("/") : host.substr(0, slash);
}

}  // namespace

TextFile::~TextFile() {
  if (fd_ < 0) return;
  if (!atomicTemp_.empty())
    Discard();
  else
    (void)Close();
}

void TextFile::Start(int fd, bool writing) {
  fd_ = fd;
  writing_ = writing;
  buf_.clear();
  pos_ = 0;
  atomicTarget_.clear();
  atomicTemp_.clear();
  readLeft_ = UINT64_MAX;
  openedLeft_ = UINT64_MAX;
  large_ = false;
  deferredError_ = 0;
  errorReported_ = false;
}

void TextFile::Discard() {
  HostFs& fs = paths_.fs();
  fs.Close(fd_);
  fs.Unlink(atomicTemp_);
  Start(-1, false);
}

int TextFile::Reset(std::string_view name) {
  if (fd_ >= 0) (void)Close();
  Opened o = OpenDosName(paths_, name, O_RDONLY);
  if (o.error != 0) return o.error;
  Start(o.fd, false);
  openedLeft_ = o.size;
  return 0;
}

int TextFile::Rewrite(std::string_view name, Replace how) {
  if (fd_ >= 0) (void)Close();
  if (how == Replace::Atomic) return OpenAtomic(name);
  Opened o = OpenSharedName(paths_, name, O_WRONLY | O_CREAT | O_TRUNC);
  if (o.error != 0) return o.error;
  Start(o.fd, true);
  return 0;
}

int TextFile::OpenAtomic(std::string_view name) {
  HostFs& fs = paths_.fs();
  Resolved r = paths_.Resolve(name);
  if (r.error != 0 && r.error != 2) return r.error;
  if (r.exists && r.isDir) return 5;
  struct stat old{};
  if (r.exists) {
    // Prove the direct create could open the target, without truncating
    // it: a regular file, no link (a planted link is not replaced either).
    int probe = OpenShared(paths_, r.host, O_WRONLY, 0);
    if (probe < 0) return DosErrorFromErrno(probe, true);
    if (fs.Fstat(probe, &old) != 0) old.st_mode = 0;
    fs.Close(probe);
  }
  const std::string dir = HostDirOf(r.host);
  int fd = -EEXIST;
  std::string temp;
  // A stale file of an earlier process with our pid may hold a name: skip it.
  for (int tries = 0; tries < 100 && fd == -EEXIST; ++tries) {
    temp = dir + (dir == "/" ? "" : "/") + ".pirax-" + std::to_string(::getpid()) + "-" +
           std::to_string(gTempCounter.fetch_add(1)) + ".tmp";
    fd = fs.Open(temp, O_WRONLY | O_CREAT | O_EXCL, kNewFileMode);
  }
  if (fd < 0) {
    if (r.exists && (fd == -EACCES || fd == -EPERM)) {
      // The directory takes no new file, but the file itself may be written.
      Opened o = OpenSharedName(paths_, name, O_WRONLY | O_CREAT | O_TRUNC);
      if (o.error != 0) return o.error;
      Start(o.fd, true);
      return 0;
    }
    return DosErrorFromErrno(fd, true);
  }
  if (r.exists && old.st_mode != 0) fs.Fchmod(fd, old.st_mode & 07777);
  Start(fd, true);
  atomicTarget_ = r.host;
  atomicTemp_ = temp;
  return 0;
}

int TextFile::Append(std::string_view name) {
  if (fd_ >= 0) (void)Close();
  Opened o = OpenSharedName(paths_, name, O_WRONLY | O_APPEND);
  if (o.error != 0) return o.error;
  Start(o.fd, true);
  return 0;
}

void TextFile::Bytes::DropFront(size_t n) {
  n = std::min(n, size_);
  if (n == 0) return;
  size_ -= n;
  if (size_ > 0) std::memmove(data_.get(), data_.get() + n, size_);
}

char* TextFile::Bytes::Room(size_t n) {
  if (capacity_ - size_ < n) {
    // A little over what is asked, so the next read of a whole block beside
    // a slightly longer rest of a line still fits.
    const size_t capacity = std::max(size_ + n + n / 16, capacity_ * 2);
    std::unique_ptr<char[]> grown(new char[capacity]);
    if (size_ > 0) std::memcpy(grown.get(), data_.get(), size_);
    data_ = std::move(grown);
    capacity_ = capacity;
  }
  return data_.get() + size_;
}

int TextFile::Fill() {
  buf_.DropFront(pos_);
  pos_ = 0;
  // One read: what is there now. A short one needs no second read to prove
  // the end, since every reader of the buffer fills it again when it runs out.
  if (readLeft_ == 0) return 0;
  uint64_t most = std::min<uint64_t>(large_ ? largeBufSize_ : bufSize_, readLeft_);
  // No read asks for much more than the file held when it was opened (a
  // page past it, so the read that reaches the end finds it short): a
  // short file takes no more room than itself. One that has grown since is
  // read on in whole blocks.
  if (openedLeft_ != UINT64_MAX) most = std::min<uint64_t>(most, (openedLeft_ / 4096 + 1) * 4096);
  const auto want = static_cast<size_t>(most);
  const ssize_t got = paths_.fs().Read(fd_, buf_.Room(want), want);
  if (got < 0) return DosErrorFromErrno(static_cast<int>(got), false);
  if (static_cast<size_t>(got) >= bufSize_) large_ = true;
  buf_.Took(static_cast<size_t>(got));
  readLeft_ -= static_cast<uint64_t>(got);
  if (openedLeft_ != UINT64_MAX)
    openedLeft_ = static_cast<uint64_t>(got) <= openedLeft_ ? openedLeft_ - static_cast<uint64_t>(got) : UINT64_MAX;
  return 0;
}

int TextFile::ReadLine(std::string& line, size_t maxLen) {
  line.clear();
  if (fd_ < 0) return 103;
  if (writing_) return 104;  // run-time error 104: file not open for input
  if (deferredError_ != 0) {
    errorReported_ = true;
    return deferredError_;
  }
  auto take = [&](size_t from, size_t to) {
    if (line.size() < maxLen) line.append(buf_.data() + from, std::min(to - from, maxLen - line.size()));
  };
  for (;;) {
    size_t nl = std::string_view(buf_).find('\n', pos_);
    if (nl != std::string::npos) {
      take(pos_, nl > pos_ && buf_[nl - 1] == '\r' ? nl - 1 : nl);
      pos_ = nl + 1;
      return 0;
    }
    // No line end buffered: hold a last CR back, it may begin a CR LF.
    size_t end = buf_.size();
    const bool heldCr = end > pos_ && buf_[end - 1] == '\r';
    if (heldCr) --end;
    take(pos_, end);
    pos_ = end;
    const size_t before = buf_.size() - pos_;
    if (int err = Fill(); err != 0) {
      deferredError_ = err;
      errorReported_ = true;
      return err;
    }
    if (buf_.size() - pos_ == before) {  // the end of the file ends the line
      if (heldCr) take(pos_, pos_ + 1);
      pos_ = buf_.size();
      return 0;
    }
  }
}

int TextFile::ReadRest(std::string& bytes, size_t max) {
  bytes.clear();
  if (fd_ < 0) return 103;
  if (writing_) return 104;
  if (deferredError_ != 0) {
    errorReported_ = true;
    return deferredError_;
  }
  for (;;) {
    bytes.append(buf_.data() + pos_, buf_.size() - pos_);
    buf_.clear();
    pos_ = 0;
    if (bytes.size() > max) return 0;
    if (int err = Fill(); err != 0) {
      deferredError_ = err;
      errorReported_ = true;
      return err;
    }
    if (buf_.empty()) return 0;
  }
}

bool TextFile::Eof() {
  if (fd_ < 0 || writing_) return true;
  if (deferredError_ != 0) return errorReported_;
  if (pos_ < buf_.size()) return false;
  if (int err = Fill(); err != 0) {
    deferredError_ = err;
    return false;
  }
  return pos_ >= buf_.size();
}

std::string_view TextFile::Buffered(size_t longest) {
  if (fd_ < 0 || writing_ || deferredError_ != 0) return {};
  // Only a short rest with no line end is read on: a longer one already
  // holds the next line the reader can take whole, and reading on for it
  // would gather the whole of a file without line ends, looked through
  // again at every call.
  const std::string_view rest = std::string_view(buf_).substr(pos_);
  if (rest.size() < longest && rest.find('\n') == std::string_view::npos) {
    if (int err = Fill(); err != 0) {
      deferredError_ = err;
      return {};
    }
  }
  return std::string_view(buf_).substr(pos_);
}

int TextFile::FlushOut() {
  if (buf_.empty()) return 0;
  int rc = WriteFull(paths_.fs(), fd_, buf_.data(), buf_.size());
  buf_.clear();
  if (rc < 0) deferredError_ = DosErrorFromErrno(rc, true);
  return deferredError_;
}

int TextFile::Write(std::string_view text) {
  if (fd_ < 0) return 103;
  if (!writing_) return 105;  // run-time error 105: file not open for output
  if (deferredError_ != 0) return deferredError_;
  buf_.Append(text);
  return buf_.size() >= bufSize_ ? FlushOut() : 0;
}

int TextFile::WriteLine(std::string_view text) {
  if (int err = Write(text); err != 0) return err;
  return Write("\r\n");
}

int TextFile::Close() {
  if (fd_ < 0) return 103;
  HostFs& fs = paths_.fs();
  int err = 0;
  if (writing_) {
    FlushOut();
    err = deferredError_;
  }
  int rc = fs.Close(fd_);
  if (err == 0 && rc < 0) err = DosErrorFromErrno(rc, writing_);
  if (!atomicTemp_.empty()) {
    if (err == 0) {
      rc = fs.Rename(atomicTemp_, atomicTarget_);
      if (rc < 0) err = DosErrorFromErrno(rc, true);
    }
    if (err != 0) fs.Unlink(atomicTemp_);
  }
  Start(-1, false);
  return err;
}

}  // namespace dos
