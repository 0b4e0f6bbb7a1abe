// The file list.
#include "platform/kit/file_list.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "platform/dos/find.h"
#include "platform/kit/color.h"

namespace kit {

namespace {
constexpr int kLeft = 18, kTop = 3, kRight = 62, kBottom = 22;
constexpr int kFirstRow = kTop + 1;
constexpr int kMiddleRow = (kTop + kBottom) / 2;
constexpr int kFrameStyle = 2;
}  // namespace

std::string MaskDirectory(std::string_view mask) {
  size_t cut = mask.find_last_of("\\/:");
  return cut == std::string_view::npos ? std::string() : std::string(mask.substr(0, cut + 1));
}

std::string FileListRow(std::string_view name, uint64_t size, int64_t mtime) {
  std::time_t t = static_cast<std::time_t>(mtime);
  std::tm tm{};
  localtime_r(&t, &tm);
  std::string shown(name.substr(0, std::min<size_t>(name.size(), 12)));
  char buf[64];
  std::snprintf(buf, sizeof buf, " %-12s %9llu  %02d-%02d-%04d  %02d:%02d ", shown.c_str(),
                static_cast<unsigned long long>(size), tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900,
                tm.tm_hour, tm.tm_min);
  return buf;
}

FileListRun::FileListRun(Kit& kit, std::string_view mask, const FileListColors& colors)
    : kit_(kit), colors_(colors), directory_(MaskDirectory(mask)) {
  kit_.OpenWindow(kLeft, kTop, kRight, kBottom, colors.fore, colors.back, kFrameStyle);
  const FrameStyle& frame = *FindFrame(kFrameStyle);
  DrawFrame(kit_.writer(), kLeft, kTop, kRight, kBottom, frame, Attr(colors.frame, colors.back));
  // Built by appends: g++ 12 at -O3 sees a false overlap in " " + string.
  std::string title(1, ' ');
  title += mask.substr(0, kRight - kLeft - 3);
  title += ' ';
  kit_.writer().WriteAt(Kit::CentredColumn(title.size()), kTop, Attr(colors.frame, colors.back), title);

  kit_.WriteCentred(kMiddleRow, kReadingFiles, colors.fore, colors.back);
  kit_.terminal().Frame();
  files_ = dos::FindFiles(kit_.host().paths(), mask, 0);
  kit_.writer().ClearRect(kLeft + 1, kMiddleRow, kRight - 1, kMiddleRow, Attr(colors.fore, colors.back));

  if (files_.empty()) kit_.WriteCentred(kMiddleRow, kNoFilesFound, colors.fore, colors.back);
  else Draw();
}

// The rows from top_, the bar on sel_, and the cursor on the bar.
void FileListRun::Draw() {
  const int count = static_cast<int>(files_.size());
  const uint8_t normal = Attr(colors_.fore, colors_.back);
  const uint8_t bar = Attr(colors_.back, colors_.fore);
  if (sel_ < top_) top_ = sel_;
  if (sel_ >= top_ + kFileListRows) top_ = sel_ - kFileListRows + 1;
  for (int r = 0; r < kFileListRows; ++r) {
    int i = top_ + r;
    int row = kFirstRow + r;
    if (i >= count) {
      kit_.writer().ClearRect(kLeft + 1, row, kRight - 1, row, normal);
      continue;
    }
    const dos::DirEntry& e = files_[static_cast<size_t>(i)];
    std::string text = FileListRow(e.name, e.size, e.mtime);
    text.resize(kRight - kLeft - 1, ' ');  // a size past 999999999 must not run over the frame
    kit_.writer().WriteAt(kLeft + 1, row, i == sel_ ? bar : normal, text);
  }
  kit_.writer().SetCursor(kLeft + 2, kFirstRow + sel_ - top_);
}

FileListEvent FileListRun::Finish(FileListEvent how) {
  if (how == FileListEvent::Taken) answer_ = directory_ + files_[static_cast<size_t>(sel_)].name;
  kit_.CloseWindow();
  finished_ = true;
  return how;
}

FileListEvent FileListRun::Handle(Key k) {
  if (finished_) return FileListEvent::Unused;
  if (files_.empty()) return Finish(FileListEvent::Left);  // any key after the notice
  const int count = static_cast<int>(files_.size());
  FileListEvent what = FileListEvent::Moved;
  if (k.IsScan(screen::kScanUp)) sel_ = std::max(0, sel_ - 1);
  else if (k.IsScan(screen::kScanDown)) sel_ = std::min(count - 1, sel_ + 1);
  else if (k.IsScan(screen::kScanPgUp)) sel_ = std::max(0, sel_ - kFileListRows);
  else if (k.IsScan(screen::kScanPgDn)) sel_ = std::min(count - 1, sel_ + kFileListRows);
  else if (k.IsScan(screen::kScanHome)) sel_ = 0;
  else if (k.IsScan(screen::kScanEnd)) sel_ = count - 1;
  else if (k.IsChar(kEnter)) return Finish(FileListEvent::Taken);
  else if (k.IsChar(kEsc)) return Finish(FileListEvent::Left);
  else what = FileListEvent::Unused;
  Draw();
  return what;
}

std::string FileList(Kit& kit, std::string_view mask, const FileListColors& colors) {
  FileListRun list(kit, mask, colors);
  while (!list.Finished()) list.Handle(kit.WaitKey());
  return list.Answer();
}

}  // namespace kit
