// A record file as both programs read and write it: one fixed-size record
// (records.h) at the start of a typed file.
//
// Reading opens the file, reads and decodes the first record and closes the
// file again. An open that fails is the caller's to judge (the door halts
// on a missing node file, the editor writes its start values): its DOS
// error is returned and the record is left as it was. A read or close that
// fails ends the program with its run-time error, reported at the caller's
// line, unless the caller keeps its record (OnReadError::kKeep): then a
// file too short for the record reads as 0 with the record unchanged.
//
// Writing puts the record in a new file beside the old one and renames it
// over it, so a reader (a door starting on this node) finds the old record
// or the new one, never a part of one, and a failed write (a full disk)
// leaves the old file as it was. A file that could not be created fails
// with the error the direct create would give.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/dos/path.h"
#include "platform/dos/where.h"

namespace common {

enum class Open {
  kReadOnly,                // the file is only read
  kReadWrite,               // DOS's default file mode: a read-only file gives 5
  kReadWriteElseReadOnly,   // read/write, or read-only where the file allows no more
};

enum class OnReadError {
  kRunError,  // a short file ends the program with run-time error 100
  kKeep,      // a failed read leaves the record as it was
};

// The untyped forms: bytes of one record. ReadRecordBytes returns the open's
// error; read says whether record holds what the file holds.
int ReadRecordBytes(const dos::Paths& paths, std::string_view name, uint8_t* record, size_t size, Open how,
                    OnReadError onRead, bool& read, dos::Where where);
// Ends the program with the run-time error of a failed create, write or close.
void WriteRecordBytes(const dos::Paths& paths, std::string_view name, const uint8_t* record, size_t size,
                      dos::Where where = dos::Where::Here());

// The open's DOS error (0: the file opened, and out holds its record unless
// a failed read was kept).
template <class Record>
int ReadRecordFile(const dos::Paths& paths, std::string_view name, Record& out, Open how = Open::kReadOnly,
                   OnReadError onRead = OnReadError::kRunError, dos::Where where = dos::Where::Here()) {
  uint8_t rec[Record::kSize] = {};
  bool read = false;
  int err = ReadRecordBytes(paths, name, rec, sizeof rec, how, onRead, read, where);
  if (read) out = Record::Decode(rec);
  return err;
}

template <class Record>
void WriteRecordFile(const dos::Paths& paths, std::string_view name, const Record& record,
                     dos::Where where = dos::Where::Here()) {
  uint8_t rec[Record::kSize];
  record.Encode(rec);
  WriteRecordBytes(paths, name, rec, sizeof rec, where);
}

}  // namespace common
