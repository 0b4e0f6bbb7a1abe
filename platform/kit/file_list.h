// The file list: the files matching a DOS mask, one per row with size, date
// and time, in a framed window 18 rows high; the sysop moves a bar over them
// and takes one with Enter (the answer is the mask's directory followed by
// the file's name) or leaves with Esc (the answer is empty).
//
// Look (the kit's own choice): a double-line window from column 18, row 3 to
// column 62, row 22, the mask in its top edge; each row
// " NAME         SIZE  MM-DD-YYYY  HH:MM "; the bar in the window's colours
// reversed. "Reading files" shows in it while the directory is read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/kit/kit.h"

namespace kit {

struct FileListColors {
  uint8_t fore = 15, back = 1;  // the rows; the bar is these reversed
  uint8_t frame = 14;
};

constexpr int kFileListRows = 18;
constexpr std::string_view kNoFilesFound = "No files found.... press any key";
constexpr std::string_view kReadingFiles = "Reading files";

// The directory part of a mask, separator included (".\" of ".\Pirax*.cfg").
std::string MaskDirectory(std::string_view mask);

// One row of the list for a file (name cut to 12 columns), local time.
std::string FileListRow(std::string_view name, uint64_t size, int64_t mtime);

std::string FileList(Kit& kit, std::string_view mask, const FileListColors& colors);

}  // namespace kit
