// Editing the text of one form field.
#include "platform/kit/edit_buffer.h"

#include <algorithm>
#include <utility>

#include "platform/screen/keyboard.h"

namespace kit {

EditBuffer::EditBuffer(std::string text, std::string_view picture, bool replaceOnType, bool insert)
    : text_(std::move(text)), picture_(picture), replaceOnType_(replaceOnType), insert_(insert) {}

bool EditBuffer::Fits(std::string_view picture, size_t pos, uint8_t ch) {
  if (pos >= picture.size() || ch < 32 || ch == 127) return false;
  if (picture[pos] == '#') return (ch >= '0' && ch <= '9') || ch == '-' || ch == '+';
  return true;
}

void EditBuffer::Restart() {
  pos_ = 0;
  fresh_ = true;
}

bool EditBuffer::Type(uint8_t ch) {
  const size_t width = picture_.size();
  bool replace = fresh_ && replaceOnType_;
  size_t at = replace ? 0 : pos_;
  if (at >= width || !Fits(picture_, at, ch)) return false;  // a refused character changes nothing
  fresh_ = false;
  if (replace) {
    text_.clear();
    pos_ = 0;
  }
  if (insert_) {
    if (text_.size() >= width) return false;
    text_.insert(pos_, 1, static_cast<char>(ch));
  } else if (pos_ < text_.size()) {
    text_[pos_] = static_cast<char>(ch);
  } else if (text_.size() < width) {
    text_.push_back(static_cast<char>(ch));
  } else {
    return false;
  }
  ++pos_;
  return true;
}

bool EditBuffer::Take(Key k) {
  if (k.Printable()) return Type(k.code);
  const size_t width = picture_.size();
  if (k.IsChar(kBackspace)) {
    if (pos_ > 0) text_.erase(--pos_, 1);
  } else if (k.IsScan(screen::kScanDel)) {
    if (pos_ < text_.size()) text_.erase(pos_, 1);
  } else if (k.IsScan(screen::kScanLeft)) {
    if (pos_ > 0) --pos_;
  } else if (k.IsScan(screen::kScanRight)) {
    if (pos_ < text_.size() && pos_ < width) ++pos_;
  } else if (k.IsScan(screen::kScanHome)) {
    pos_ = 0;
  } else if (k.IsScan(screen::kScanEnd)) {
    pos_ = std::min(text_.size(), width);
  } else if (k.IsScan(screen::kScanIns)) {
    insert_ = !insert_;
  } else {
    return false;  // keys the form has no use for
  }
  fresh_ = false;
  return true;
}

}  // namespace kit
