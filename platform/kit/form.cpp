// Building and running input forms.
#include "platform/kit/form.h"

#include <algorithm>
#include <cctype>
#include <climits>

#include "platform/kit/color.h"

namespace kit {

namespace {

enum Dir { kGoUp, kGoDown, kGoBack, kGoNext };

// Pascal Val on a whole text: an optional sign and at least one digit,
// nothing else. Digits are capped so the value cannot overflow.
bool ReadNumber(const std::string& text, long& value) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  if (i == text.size() || text.size() - i > 9) return false;
  long v = 0;
  for (; i < text.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    v = v * 10 + (text[i] - '0');
  }
  value = negative ? -v : v;
  return true;
}

}  // namespace

std::string Form::RangeMessage(long lowest, long highest) {
  return "Error value must be in the range " + std::to_string(lowest) + " to " +
         std::to_string(highest) + " - press any key & correct";
}

Form::Form(Kit& kit, int fieldCount, FormColors colors, int options)
    : kit_(kit), colors_(colors), options_(options) {
  if (fieldCount < 1 || fieldCount > 255) kit_.Fail("A form needs 1 to 255 fields");
  fields_.resize(static_cast<size_t>(fieldCount));
}

Form::Field& Form::At(int number, const char* what) {
  if (number < 1 || number > static_cast<int>(fields_.size()))
    kit_.Fail(std::string(what) + ": form has no field " + std::to_string(number));
  return fields_[static_cast<size_t>(number - 1)];
}

void Form::AddField(int number, int up, int down, int shiftTab, int tab, int col, int row) {
  Field& f = At(number, "Add_Field");
  f.placed = true;
  f.next[kGoUp] = up;
  f.next[kGoDown] = down;
  f.next[kGoBack] = shiftTab;
  f.next[kGoNext] = tab;
  f.col = col;
  f.row = row;
}

void Form::TextField(int number, std::string& var, std::string_view picture) {
  Field& f = At(number, "Text field");
  f.kind = Kind::Text;
  f.picture = picture;
  f.text = &var;
}

void Form::ByteField(int number, uint8_t& var, std::string_view picture, int lowest, int highest) {
  Field& f = At(number, "Byte field");
  if (lowest < 0 || highest > 255 || lowest > highest) kit_.Fail("Byte field range outside 0 to 255");
  f.kind = Kind::Byte;
  f.picture = picture;
  f.lowest = lowest;
  f.highest = highest;
  f.byte = &var;
}

void Form::IntegerField(int number, int16_t& var, std::string_view picture, int lowest, int highest) {
  Field& f = At(number, "Integer field");
  if (lowest < INT16_MIN || highest > INT16_MAX || lowest > highest)
    kit_.Fail("Integer field range outside -32768 to 32767");
  f.kind = Kind::Integer;
  f.picture = picture;
  f.lowest = lowest;
  f.highest = highest;
  f.integer = &var;
}

void Form::AddMessage(int number, int col, int row, std::string_view text) {
  Field& f = At(number, "Add_Message");
  f.hasMessage = true;
  f.msgCol = col;
  f.msgRow = row;
  f.message = text;
}

void Form::CheckWhole(int first) {
  int n = static_cast<int>(fields_.size());
  if (first < 1 || first > n) kit_.Fail("Form started from a field it does not have");
  for (int i = 1; i <= n; ++i) {
    const Field& f = fields_[static_cast<size_t>(i - 1)];
    std::string name = "Field " + std::to_string(i);
    if (!f.placed || f.kind == Kind::None) kit_.Fail(name + " is not defined");
    for (int nb : f.next)
      if (nb < 1 || nb > n) kit_.Fail(name + " has a neighbour that does not exist");
    int width = static_cast<int>(f.picture.size());
    if (width < 1 || f.row < 1 || f.row > screen::kRows || f.col < 1 || f.col + width - 1 > screen::kCols)
      kit_.Fail(name + " does not fit the screen");
    if (f.hasMessage && (f.msgRow < 1 || f.msgRow > screen::kRows || f.msgCol < 0 || f.msgCol > screen::kCols))
      kit_.Fail(name + " has its message off the screen");
  }
}

std::string Form::ValueText(const Field& f) const {
  switch (f.kind) {
    case Kind::Text: return *f.text;
    case Kind::Byte: return std::to_string(*f.byte);
    case Kind::Integer: return std::to_string(*f.integer);
    case Kind::None: break;
  }
  return {};
}

bool Form::Accepts(const Field& f, size_t pos, uint8_t ch) const {
  if (pos >= f.picture.size() || ch < 32 || ch == 127) return false;
  if (f.picture[pos] == '#') return std::isdigit(ch) || ch == '-' || ch == '+';
  return true;
}

void Form::Draw(const Field& f, std::string_view text, bool editing) {
  size_t width = f.picture.size();
  std::string shown(text.substr(0, std::min(text.size(), width)));
  shown.resize(width, ' ');
  uint8_t a = editing ? Attr(colors_.editFore, colors_.editBack) : Attr(colors_.fieldFore, colors_.fieldBack);
  kit_.writer().WriteAt(f.col, f.row, a, shown);
}

void Form::Refuse(const Field& f, std::string_view message) {
  // The help text goes while the message shows, so no piece of it is left
  // beside a shorter message; it comes back after the key.
  HideMessage();
  int row = MessageRow(f);
  std::vector<screen::Cell> under;
  for (int c = 1; c <= screen::kCols; ++c) under.push_back(kit_.screen().At(c, row));
  kit_.writer().WriteAt(std::max(1, Kit::CentredColumn(message.size())), row,
                        Attr(colors_.helpFore, colors_.helpBack), message);
  kit_.WaitKey();
  for (int c = 1; c <= screen::kCols; ++c) kit_.writer().SetCell(c, row, under[static_cast<size_t>(c - 1)]);
  ShowMessage(f);
}

bool Form::Store(Field& f, const std::string& text) {
  if (f.kind == Kind::Text) {
    *f.text = text;
    return true;
  }
  long v = 0;
  if (!ReadNumber(text, v)) {
    Refuse(f, kInvalidNumber);
    return false;
  }
  if (v < f.lowest || v > f.highest) {
    Refuse(f, RangeMessage(f.lowest, f.highest));
    return false;
  }
  if (f.kind == Kind::Byte) *f.byte = static_cast<uint8_t>(v);
  else *f.integer = static_cast<int16_t>(v);
  return true;
}

void Form::ShowMessage(const Field& f) {
  if (!f.hasMessage) return;
  savedRow_ = f.msgRow;
  savedCells_.clear();
  for (int c = 1; c <= screen::kCols; ++c) savedCells_.push_back(kit_.screen().At(c, savedRow_));
  int col = f.msgCol == 0 ? std::max(1, Kit::CentredColumn(f.message.size())) : f.msgCol;
  kit_.writer().WriteAt(col, f.msgRow, Attr(colors_.helpFore, colors_.helpBack), f.message);
}

void Form::HideMessage() {
  if (savedRow_ == 0) return;
  for (int c = 1; c <= screen::kCols; ++c) kit_.writer().SetCell(c, savedRow_, savedCells_[static_cast<size_t>(c - 1)]);
  savedRow_ = 0;
}

FormEnd Form::Run(int first) {
  CheckWhole(first);
  for (const Field& f : fields_) Draw(f, ValueText(f), false);
  bool insert = false;
  int cur = first;
  for (;;) {
    Field& f = fields_[static_cast<size_t>(cur - 1)];
    const size_t width = f.picture.size();
    std::string buf = ValueText(f);
    size_t pos = 0;
    bool fresh = true;  // no key has touched the field since it was entered
    ShowMessage(f);
    for (;;) {
      Draw(f, buf, true);
      kit_.writer().SetCursor(std::min(f.col + static_cast<int>(std::min(pos, width)), screen::kCols), f.row);
      Key k = kit_.WaitKey();
      int dir = k.IsScan(screen::kScanUp)                ? kGoUp
                : k.IsScan(screen::kScanDown)            ? kGoDown
                : k.IsScan(screen::kScanShiftTab)        ? kGoBack
                : (k.IsChar(kTab) || k.IsChar(kEnter))   ? kGoNext
                                                         : -1;
      if (dir >= 0 || k.IsScan(screen::kScanF10)) {
        if (!Store(f, buf)) {
          // The refused text stays for correcting; a character typed first
          // replaces it, as on entering the field.
          pos = 0;
          fresh = true;
          continue;
        }
        HideMessage();
        Draw(f, ValueText(f), false);
        if (dir < 0) return FormEnd::F10;
        cur = f.next[dir];
        break;
      }
      if (k.IsChar(kEsc)) {
        HideMessage();
        Draw(f, ValueText(f), false);
        return FormEnd::Esc;
      }
      bool wasFresh = fresh;
      fresh = false;
      if (k.Printable()) {
        bool replace = wasFresh && (options_ & kFormReplaceOnType);
        size_t at = replace ? 0 : pos;
        if (at >= width || !Accepts(f, at, k.code)) {
          fresh = wasFresh;  // a refused character changes nothing
          continue;
        }
        if (replace) {
          buf.clear();
          pos = 0;
        }
        if (insert) {
          if (buf.size() >= width) continue;
          buf.insert(pos, 1, static_cast<char>(k.code));
        } else if (pos < buf.size()) {
          buf[pos] = static_cast<char>(k.code);
        } else if (buf.size() < width) {
          buf.push_back(static_cast<char>(k.code));
        } else {
          continue;
        }
        ++pos;
      } else if (k.IsChar(kBackspace)) {
        if (pos > 0) buf.erase(--pos, 1);
      } else if (k.IsScan(screen::kScanDel)) {
        if (pos < buf.size()) buf.erase(pos, 1);
      } else if (k.IsScan(screen::kScanLeft)) {
        if (pos > 0) --pos;
      } else if (k.IsScan(screen::kScanRight)) {
        if (pos < buf.size() && pos < width) ++pos;
      } else if (k.IsScan(screen::kScanHome)) {
        pos = 0;
      } else if (k.IsScan(screen::kScanEnd)) {
        pos = std::min(buf.size(), width);
      } else if (k.IsScan(screen::kScanIns)) {
        insert = !insert;
      } else {
        fresh = wasFresh;  // keys the form has no use for
      }
    }
  }
}

}  // namespace kit
