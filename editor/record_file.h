// Writing a record file anew: the record is written beside the old file and
// renamed over it, so a reader (a door starting on this node) finds the old
// record or the new one, never a part of one, and a failed write (a full
// disk) leaves the old file as it was. A file that could not be created
// fails with the error the direct create would give.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/dos/path.h"

namespace editor {

// Ends the program with the run-time error of a failed create, write or close.
void WriteRecordFile(const dos::Paths& paths, std::string_view name, const uint8_t* record, size_t size);

}  // namespace editor
