// DOS files: typed record files and text files. Every operation returns a
// DOS / run-time error number (0 = success), so a caller either tests it (an
// optional file) or passes it to Check() to end the program with a run-time
// error at its own location. Data files are opened read/write, deny-none.
// A name that resolves to a directory gives 5; any operation on a file that
// is not open gives 103 (Turbo Pascal's "File not open"). New files get
// mode 0644 less the umask.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dos/path.h"

namespace dos {

// A file of fixed-size records (Pascal "file of T").
class TypedFile {
 public:
  explicit TypedFile(const Paths& paths) : paths_(paths) {}
  ~TypedFile();
  TypedFile(const TypedFile&) = delete;
  TypedFile& operator=(const TypedFile&) = delete;

  [[nodiscard]] int Reset(std::string_view name, size_t recordSize);    // open existing, read/write
  [[nodiscard]] int ResetReadOnly(std::string_view name, size_t recordSize);
  [[nodiscard]] int Rewrite(std::string_view name, size_t recordSize);  // create anew (truncate)
  // Reads the next record; 100 when fewer than recordSize bytes are left.
  [[nodiscard]] int Read(uint8_t* record);
  // 5 on a file opened by ResetReadOnly, as DOS answers a write to a read-only handle.
  [[nodiscard]] int Write(const uint8_t* record);
  [[nodiscard]] int Seek(uint32_t recordNumber);  // 0-based
  [[nodiscard]] int Close();
  uint32_t RecordCount() const;   // whole records in the file (0 when the size cannot be read)
  // FileSize: whole records in records, or the error of a size the disk
  // would not give (161 for EIO), for a caller that acts on the size.
  [[nodiscard]] int Size(uint32_t& records) const;
  bool IsOpen() const { return fd_ >= 0; }

 private:
  int OpenWith(std::string_view name, size_t recordSize, int flags);
  const Paths& paths_;
  int fd_ = -1;
  size_t recordSize_ = 0;
  bool readOnly_ = false;
};

// How a text file written anew reaches its readers.
enum class Replace {
  InPlace,  // truncate and write the file itself
  Atomic,   // write a temporary file beside it; rename over the old one at Close
};

// A text file: lines ended by CR LF on output; CR LF or LF alone on input,
// where a CR not followed by LF is a byte of its line. A last line without
// a line end is still a line. Output is buffered: a failed write is reported
// by the Write that flushed and again by Close.
//
// Replace::Atomic writes ".pirax-<pid>-<n>.tmp" beside the target and renames
// it over the target at a successful Close; the new file keeps the old one's
// permission bits. A target the direct create could not open fails at Rewrite
// with the same error (5 read-only, 3 no such directory). Where the directory
// takes no new file but the old file may be written, it is written in place.
class TextFile {
 public:
  explicit TextFile(const Paths& paths) : paths_(paths) {}
  ~TextFile();  // closes; an atomic file not closed cleanly is discarded
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  [[nodiscard]] int Reset(std::string_view name);  // open for reading
  [[nodiscard]] int Rewrite(std::string_view name, Replace how = Replace::InPlace);
  [[nodiscard]] int Append(std::string_view name);  // existing file only (2 when missing)

  // Reads one line without its end; bytes after maxLen are dropped up to the
  // line end. At the end of the file: an empty line and 0. 104 when writing.
  [[nodiscard]] int ReadLine(std::string& line, size_t maxLen = 255);
  // Reads the rest of the file as bytes, but no more than a few reads past
  // max: a file longer than max gives more than max bytes, never all of it.
  [[nodiscard]] int ReadRest(std::string& bytes, size_t max);
  // No more bytes to read. False while a failed read waits to be reported
  // by ReadLine, true after that.
  bool Eof();
  // The bytes read ahead and not taken yet (empty at the end of the file, or
  // when a failed read waits to be reported by ReadLine), read on first when
  // they are fewer than longest and hold no line end, so that a line of up
  // to longest bytes, its end included, is never cut by the read. A reader
  // that takes whole lines from them itself and moves on with Skip spares a
  // copy of each line.
  std::string_view Buffered(size_t longest);
  void Skip(size_t n) { pos_ += std::min(n, buf_.size() - pos_); }
  [[nodiscard]] int Write(std::string_view text);  // 105 when reading
  [[nodiscard]] int WriteLine(std::string_view text);  // text + CR LF
  [[nodiscard]] int Close();
  bool IsOpen() const { return fd_ >= 0; }
  void SetBufferSize(size_t n) { bufSize_ = largeBufSize_ = n ? n : 1; }
  // Reads of n bytes, and of large bytes once one read has filled n whole
  // (a large file is read in fewer calls, a small one takes no more room).
  void SetBufferSize(size_t n, size_t large) {
    SetBufferSize(n);
    largeBufSize_ = std::max(bufSize_, large);
  }
  // Reads no more than n bytes of the open file: past them it ends, as if
  // the file did (a small file that turns out to be huge is not read whole).
  void LimitRead(uint64_t n) { readLeft_ = n; }

 private:
  int Fill();
  int FlushOut();
  int OpenAtomic(std::string_view name);
  void Start(int fd, bool writing);  // fresh state for a newly opened file
  void Discard();                    // drops an unfinished atomic file
  // The bytes read ahead (or gathered to be written). It grows without
  // zeroing the room a read is about to fill: a large file is read straight
  // into it, block after block.
  class Bytes {
   public:
    const char* data() const { return data_.get(); }
    char* data() { return data_.get(); }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    char operator[](size_t i) const { return data_[i]; }
    operator std::string_view() const { return {data_.get(), size_}; }
    void clear() { size_ = 0; }
    void DropFront(size_t n);
    // Room for n more bytes after the ones held, not counted until Took.
    char* Room(size_t n);
    void Took(size_t n) { size_ += n; }
    void Append(std::string_view bytes) {
      std::memcpy(Room(bytes.size()), bytes.data(), bytes.size());
      Took(bytes.size());
    }

   private:
    std::unique_ptr<char[]> data_;
    size_t size_ = 0, capacity_ = 0;
  };
  const Paths& paths_;
  int fd_ = -1;
  bool writing_ = false;
  Bytes buf_;
  size_t pos_ = 0;
  size_t bufSize_ = 4096, largeBufSize_ = 4096;
  bool large_ = false;  // a read has filled bufSize_ whole
  std::string atomicTarget_;  // host path of the file the temporary replaces
  std::string atomicTemp_;
  uint64_t readLeft_ = UINT64_MAX;  // bytes a read may still take (LimitRead)
  uint64_t openedLeft_ = UINT64_MAX;  // what the file held when opened, less what was read
  int deferredError_ = 0;     // a failed buffered write (reported at Close) or read
  bool errorReported_ = false;  // ReadLine has given deferredError_ once
};

// Appends bytes to a shared file with one write() on a descriptor opened
// O_APPEND (never through a link: shared.h), under an exclusive record lock, creating the file when missing,
// so concurrent writers (on other machines too) never interleave inside
// one entry. headingIfNew goes in front of the entry that is the file's
// first, as the server has it under the lock: written once, whoever writes first.
[[nodiscard]] int AppendWhole(const Paths& paths, std::string_view name, std::string_view bytes,
                              std::string_view headingIfNew = {});

// The one write() of a whole entry on a descriptor opened O_APPEND: 0 or the
// DOS error (101 for a short write, a full disk). What a short write left is
// cut off again while it is still the file's end, so no reader ever finds
// half an entry.
[[nodiscard]] int AppendEntry(HostFs& fs, int fd, std::string_view bytes);

// 5 for a directory or a file with no write bit (DOS erases no read-only
// file), and for a link or anything else that is no regular file.
[[nodiscard]] int EraseFile(const Paths& paths, std::string_view name);
// Within one drive (17 otherwise); 5 when the new name exists, as DOS never
// renames over a file. A change of case alone renames the file to the new text.
[[nodiscard]] int RenameFile(const Paths& paths, std::string_view from, std::string_view to);

// Reads a whole file (up to maxBytes) into bytes; for small data files.
[[nodiscard]] int ReadWholeFile(const Paths& paths, std::string_view name, std::string& bytes,
                                size_t maxBytes = 1 << 20);

}  // namespace dos
