// The file list: the files matching a DOS mask, one per row with size, date
// and time, in a framed window 18 rows high; the sysop moves a bar over them
// and takes one with Enter (the answer is the mask's directory followed by
// the file's name) or leaves with Esc (the answer is empty).
//
// Look (the kit's own choice): a double-line window from column 18, row 3 to
// column 62, row 22, the mask in its top edge; each row
// " NAME         SIZE  MM-DD-YYYY  HH:MM "; the bar in the window's colours
// reversed. "Reading files" shows in it while the directory is read.
//
// A FileListRun is the list on the screen: it takes one key at a time and
// says what the key did; it never waits. FileList is the key wait around it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/find.h"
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

// Shows the list and runs it with the kit's key wait until Enter or Esc
// (or, when nothing matches, any key) finishes it; the answer.
std::string FileList(Kit& kit, std::string_view mask, const FileListColors& colors);

// What one key did to the file list.
enum class FileListEvent {
  Unused,  // a key with no use here, or any key after the list finished
  Moved,   // the bar moved (or stayed at an end it was pushed against)
  Taken,   // Enter took the file under the bar; the list finished
  Left,    // Esc, or the key after "no files found"; the list finished with no answer
};

class FileListRun {
 public:
  // Opens the window, reads the directory and shows the files with the bar
  // on the first, or the notice that nothing matches.
  FileListRun(Kit& kit, std::string_view mask, const FileListColors& colors);
  FileListRun(const FileListRun&) = delete;
  FileListRun& operator=(const FileListRun&) = delete;

  // Takes one key (Up, Down, PgUp, PgDn, Home, End, Enter, Esc), leaves the
  // screen as the sysop sees it while the next key is awaited, and says what
  // it did. A finished list has closed its window.
  FileListEvent Handle(Key k);

  bool Finished() const { return finished_; }
  // The mask's directory and the file's name once taken; empty otherwise.
  const std::string& Answer() const { return answer_; }
  // The row under the bar, counted from 0 in the files found.
  int Selected() const { return sel_; }

 private:
  void Draw();
  FileListEvent Finish(FileListEvent how);

  Kit& kit_;
  FileListColors colors_;
  std::string directory_;
  std::vector<dos::DirEntry> files_;
  int top_ = 0, sel_ = 0;
  bool finished_ = false;
  std::string answer_;
};

}  // namespace kit
