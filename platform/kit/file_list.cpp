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

std::string FileList(Kit& kit, std::string_view mask, const FileListColors& colors) {
  kit.OpenWindow(kLeft, kTop, kRight, kBottom, colors.fore, colors.back, kFrameStyle);
  const FrameStyle& frame = *FindFrame(kFrameStyle);
  DrawFrame(kit.writer(), kLeft, kTop, kRight, kBottom, frame, Attr(colors.frame, colors.back));
  // Built by appends: g++ 12 at -O3 sees a false overlap in " " + string.
  std::string title(1, ' ');
  title += mask.substr(0, kRight - kLeft - 3);
  title += ' ';
  kit.writer().WriteAt(Kit::CentredColumn(title.size()), kTop, Attr(colors.frame, colors.back), title);

  kit.WriteCentred(kMiddleRow, kReadingFiles, colors.fore, colors.back);
  kit.platform().Frame();
  std::vector<dos::DirEntry> files = dos::FindFiles(kit.platform().paths(), mask, 0);
  kit.writer().ClearRect(kLeft + 1, kMiddleRow, kRight - 1, kMiddleRow, Attr(colors.fore, colors.back));

  if (files.empty()) {
    kit.WriteCentred(kMiddleRow, kNoFilesFound, colors.fore, colors.back);
    kit.WaitKey();
    kit.CloseWindow();
    return {};
  }

  const int count = static_cast<int>(files.size());
  int top = 0, sel = 0;
  const uint8_t normal = Attr(colors.fore, colors.back);
  const uint8_t bar = Attr(colors.back, colors.fore);
  for (;;) {
    if (sel < top) top = sel;
    if (sel >= top + kFileListRows) top = sel - kFileListRows + 1;
    for (int r = 0; r < kFileListRows; ++r) {
      int i = top + r;
      int row = kFirstRow + r;
      if (i >= count) {
        kit.writer().ClearRect(kLeft + 1, row, kRight - 1, row, normal);
        continue;
      }
      const dos::DirEntry& e = files[static_cast<size_t>(i)];
      std::string text = FileListRow(e.name, e.size, e.mtime);
      text.resize(kRight - kLeft - 1, ' ');  // a size past 999999999 must not run over the frame
      kit.writer().WriteAt(kLeft + 1, row, i == sel ? bar : normal, text);
    }
    kit.writer().SetCursor(kLeft + 2, kFirstRow + sel - top);

    Key k = kit.WaitKey();
    if (k.IsScan(screen::kScanUp)) sel = std::max(0, sel - 1);
    else if (k.IsScan(screen::kScanDown)) sel = std::min(count - 1, sel + 1);
    else if (k.IsScan(screen::kScanPgUp)) sel = std::max(0, sel - kFileListRows);
    else if (k.IsScan(screen::kScanPgDn)) sel = std::min(count - 1, sel + kFileListRows);
    else if (k.IsScan(screen::kScanHome)) sel = 0;
    else if (k.IsScan(screen::kScanEnd)) sel = count - 1;
    else if (k.IsChar(kEnter)) {
      std::string answer = MaskDirectory(mask) + files[static_cast<size_t>(sel)].name;
      kit.CloseWindow();
      return answer;
    } else if (k.IsChar(kEsc)) {
      kit.CloseWindow();
      return {};
    }
  }
}

}  // namespace kit
