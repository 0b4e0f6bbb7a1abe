// Writing a record file anew through a temporary file.
#include "editor/record_file.h"

#include "platform/dos/end.h"
#include "platform/dos/file.h"

namespace editor {

void WriteRecordFile(const dos::Paths& paths, std::string_view name, const uint8_t* record, size_t size) {
  dos::TextFile f(paths);
  dos::Check(f.Rewrite(name, dos::Replace::Atomic));
  dos::Check(f.Write(std::string_view(reinterpret_cast<const char*>(record), size)));
  dos::Check(f.Close());
}

}  // namespace editor
