// What the multi-node part's files share: USERON.BBS records in the board's
// two layouts, read in order, the delivery of on-line messages, and the
// names of the lines' message files. Not part of the runtime's interface
// (that is multinode.h); the tests reach the delivery here.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "door/runtime/multinode.h"
#include "platform/dos/file.h"
#include "platform/dos/find.h"
#include "platform/dos/host_io.h"
#include "platform/dos/owned_fd.h"

namespace door {

// The fields of one USERON.BBS record the door reads. The line number is the
// record's position in the file, not a field.
struct UseronRecord {
  std::string Name;  // empty: a free line
  uint16_t BaudRate = 0;
  std::string City;
  uint8_t DoNotDisturb = 0;  // not 0: the caller takes no on-line messages
  uint8_t Status = 0;        // index into the status texts
};

constexpr size_t kUseronOldSize = 67;   // RemoteAccess 1.x
constexpr size_t kUseronNewSize = 104;  // RemoteAccess 2.x

// The same fields as they lie in a record read (valid while it is).
struct UseronFields {
  std::string_view Name, City;
  uint16_t BaudRate = 0;
  uint8_t DoNotDisturb = 0, Status = 0;
};

// Decodes a record of the given layout (rec holds its whole size).
UseronRecord DecodeUseron(const uint8_t* rec, bool newLayout);
void DecodeUseron(const uint8_t* rec, bool newLayout, UseronRecord& r);
UseronFields UseronFieldsOf(const uint8_t* rec, bool newLayout);
// Encodes a record of the 104-byte layout for line; bytes no field names
// are zero.
void EncodeUseronNew(const UseronRecord& r, int line, uint8_t* rec);

// A file of fixed-size records read front to back in large blocks, each
// record answered as TypedFile::Read answers it: 100 for a short last one,
// a block's read error at the first record it holds. For the files a
// listing reads whole (USERON.BBS, Kestrix.Use), one read a block, and
// each record handed out where it lies in the block.
// The buffer a RecordReader reads its blocks into; kept by whoever reads
// the same file again and again, so each pass need not allocate its own.
struct ReadBlock {
  std::unique_ptr<uint8_t[]> bytes;
  size_t size = 0;
};

class RecordReader {
 public:
  // block: where to read (nullptr: a buffer of its own).
  RecordReader(const dos::Paths& paths, size_t recordSize, ReadBlock* block = nullptr)
      : paths_(paths), size_(recordSize), block_(block ? block : &own_) {}
  ~RecordReader();
  RecordReader(const RecordReader&) = delete;
  RecordReader& operator=(const RecordReader&) = delete;
  // Read-only, with recordSize when not 0; DOS errors as TypedFile's.
  [[nodiscard]] int Open(std::string_view name, size_t recordSize = 0);
  // The same for a name already resolved (where: Resolve's answer for it).
  [[nodiscard]] int Open(const dos::Resolved& where);
  // The next record, valid until the next call: 0 with record set, or the
  // error (100 past the end or for a short last record).
  [[nodiscard]] int Next(const uint8_t*& record);
  // The file's size when it was opened.
  uint64_t Bytes() const { return bytes_; }
  // Records of this size from the next read on (set before the first Next).
  void SetRecordSize(size_t recordSize) { size_ = recordSize; }
  bool IsOpen() const { return static_cast<bool>(fd_); }

 private:
  // Takes the file an open gave.
  int Take(const dos::Opened& o);

  const dos::Paths& paths_;
  size_t size_;
  dos::OwnedFd fd_;
  ReadBlock own_;
  ReadBlock* block_;  // a block (64 KiB, or the record size when larger) and a record more
  size_t have_ = 0, pos_ = 0;
  uint64_t bytes_ = 0;  // the size when opened
  uint64_t unread_ = 0;  // of those, the bytes no block has read yet
  int error_ = 0;  // a failed block read, for the record that needs it
  bool eof_ = false;
};

// USERON.BBS opened for one pass. Open measures the file: a size that is
// not a whole multiple of 67 means the 104-byte layout (newLayout), which
// every reader takes into the Session record after Open (when Open fails,
// the layout the name's size tells). The
// door's own roster is read whole at Open, its records of dead doors as
// free lines.
class UseronFile {
 public:
  // The file in the board's directory systemDir, as SystemDir gave it;
  // ownRoster: it is the door's own roster. strict: a partial last record
  // is read like any other and ends the program with run-time error 100
  // (the listing and the broadcast); otherwise a partial tail is left
  // unread. Read into block (nullptr: a buffer of its own).
  UseronFile(const dos::Paths& paths, dos::Clock& clock, bool strict, const std::string& systemDir,
             bool ownRoster, ReadBlock* block = nullptr);
  // 0, or the DOS error that kept the file closed. systemDir: the board's
  // directory listed, where the file is found without looking it up again.
  [[nodiscard]] int Open(const dos::DirListing* systemDir = nullptr);
  // The next record; false after the last one. line() is its number. The
  // record's texts keep their capacity from one call to the next.
  bool Next(UseronRecord& r);
  // The same giving a read's failure rather than ending the program with
  // it: 0 with r read, -1 after the last record, or the DOS error. The
  // fields read where they lie are valid until the next read.
  [[nodiscard]] int Read(UseronRecord& r);
  [[nodiscard]] int Read(UseronFields& r);
  int line() const { return line_; }
  bool newLayout() const { return newLayout_; }

 private:
  // The next record where it lies: 0, -1 after the last, or the DOS error.
  int NextRecord(const uint8_t*& rec);

  const dos::Paths& paths_;
  dos::Clock& clock_;  // the roster's claim waits
  RecordReader file_;
  std::string name_;
  bool strict_;
  bool own_ = false;  // the door's own roster: read from snapshot_
  std::string snapshot_;
  bool newLayout_ = false;
  uint32_t reads_ = 0;  // records to read, the partial one included when strict
  int line_ = 0;
};

// Multi-node with no board keeping USERON.BBS (no RA, no QUICK): the door
// keeps its own roster.
bool KeepsOwnRoster(const NodeSeams& n);

// What the listings keep from one to the next.
struct MultiNode::Scratch {
  ReadBlock useronBlock, kestrixBlock;
  dos::DirListing boardDir;  // the board's directory, listed anew each time
  std::string row;  // one row of the listing
};

// --- delivery of on-line messages (online_messages.cpp)

// Appends one whole message to a line's message file (a DOS name), creating
// it when missing, under the file's lock: no two senders write at one
// offset and a fetch never takes half a message. 0 or the DOS error.
[[nodiscard]] int DeliverMessage(const NodeSeams& n, std::string_view file, std::string_view text);

// A line a broadcast comes to, told before its message is delivered.
struct BroadcastLine {
  const UseronRecord& caller;
  int line;
  std::string lineText;  // the line number as its message file's name writes it
  bool delivered;        // false: its caller does not wish to be disturbed, and gets nothing
};

// The broadcast: text(newLayout), the message for the USERON.BBS layout in
// use, to every line whose caller is not sender (both as ProperName writes
// them), in USERON.BBS's order; told hears of each line first. A file's
// error ends the program, after the lines before it got the message. True
// when some line got it.
bool Broadcast(const NodeSeams& n, std::string_view sender, const std::function<std::string(bool newLayout)>& text,
               const std::function<void(const BroadcastLine&)>& told);

// The directory of the lines' message files: SemaphoreDir in the 104-byte
// layout when it is set, else SystemDir.
std::string MessageDir(const NodeSeams& n);
std::string MessageDir(const NodeSeams& n, const std::string& systemDir);
// A line's message file in dir. The 67-byte layout writes the line with two
// digits (node03.ra, node12.ra); the 104-byte one in plain decimal (node3.ra).
std::string MessageFileIn(const std::string& dir, int line, bool newLayout);
// The line number as it appears in the message file's name.
std::string LineNumberText(int line, bool newLayout);

}  // namespace door
