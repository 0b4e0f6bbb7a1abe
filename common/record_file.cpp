// Reading the first record of a typed file; writing one anew through a
// temporary file.
#include "common/record_file.h"

#include "platform/dos/end.h"
#include "platform/dos/file.h"

namespace common {

int ReadRecordBytes(const dos::Paths& paths, std::string_view name, uint8_t* record, size_t size, Open how,
                    OnReadError onRead, bool& read, dos::Where where) {
  read = false;
  dos::TypedFile f(paths);
  int err = how == Open::kReadOnly ? f.ResetReadOnly(name, size) : f.Reset(name, size);
  if (err == 5 && how == Open::kReadWriteElseReadOnly) err = f.ResetReadOnly(name, size);
  if (err != 0) return err;
  err = f.Read(record);
  if (onRead == OnReadError::kRunError) dos::Check(err, where);
  read = err == 0;
  dos::Check(f.Close(), where);
  return 0;
}

void WriteRecordBytes(const dos::Paths& paths, std::string_view name, const uint8_t* record, size_t size,
                      dos::Where where) {
  dos::TextFile f(paths);
  dos::Check(f.Rewrite(name, dos::Replace::Atomic), where);
  dos::Check(f.Write(std::string_view(reinterpret_cast<const char*>(record), size)), where);
  dos::Check(f.Close(), where);
}

}  // namespace common
