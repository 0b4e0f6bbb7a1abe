// Building and running input forms.
#include "platform/kit/form.h"

#include <algorithm>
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
    if (text[i] < '0' || text[i] > '9') return false;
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

void Form::Draw(const Field& f, std::string_view text, bool editing) {
  size_t width = f.picture.size();
  std::string shown(text.substr(0, std::min(text.size(), width)));
  shown.resize(width, ' ');
  uint8_t a = editing ? Attr(colors_.editFore, colors_.editBack) : Attr(colors_.fieldFore, colors_.fieldBack);
  kit_.writer().WriteAt(f.col, f.row, a, shown);
}

void Form::DrawEditing() {
  const Field& f = fields_[static_cast<size_t>(cur_ - 1)];
  Draw(f, edit_.Text(), true);
  size_t pos = std::min(edit_.Cursor(), f.picture.size());
  kit_.writer().SetCursor(std::min(f.col + static_cast<int>(pos), screen::kCols), f.row);
}

void Form::ShowRefusal(std::string_view message) {
  // The help text goes while the message shows, so no piece of it is left
  // beside a shorter message; it comes back after the key.
  const Field& f = fields_[static_cast<size_t>(cur_ - 1)];
  HideMessage();
  refusalRow_ = MessageRow(f);
  refusalCells_.clear();
  for (int c = 1; c <= screen::kCols; ++c) refusalCells_.push_back(kit_.screen().At(c, refusalRow_));
  kit_.writer().WriteAt(std::max(1, Kit::CentredColumn(message.size())), refusalRow_,
                        Attr(colors_.helpFore, colors_.helpBack), message);
}

void Form::HideRefusal() {
  for (int c = 1; c <= screen::kCols; ++c)
    kit_.writer().SetCell(c, refusalRow_, refusalCells_[static_cast<size_t>(c - 1)]);
  refusalRow_ = 0;
  ShowMessage(fields_[static_cast<size_t>(cur_ - 1)]);
}

std::string Form::Check(const Field& f, const std::string& text) const {
  if (f.kind == Kind::Text) return {};
  long v = 0;
  if (!ReadNumber(text, v)) return std::string(kInvalidNumber);
  if (v < f.lowest || v > f.highest) return RangeMessage(f.lowest, f.highest);
  return {};
}

void Form::Store(Field& f, const std::string& text) {
  if (f.kind == Kind::Text) {
    *f.text = text;
    return;
  }
  long v = 0;
  ReadNumber(text, v);
  if (f.kind == Kind::Byte) *f.byte = static_cast<uint8_t>(v);
  else *f.integer = static_cast<int16_t>(v);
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

void Form::Enter(int number) {
  cur_ = number;
  const Field& f = fields_[static_cast<size_t>(cur_ - 1)];
  edit_ = EditBuffer(ValueText(f), f.picture, (options_ & kFormReplaceOnType) != 0, edit_.Inserting());
  ShowMessage(f);
  DrawEditing();
}

void Form::Leave() {
  const Field& f = fields_[static_cast<size_t>(cur_ - 1)];
  HideMessage();
  Draw(f, ValueText(f), false);
}

void Form::Start(int first) {
  CheckWhole(first);
  for (const Field& f : fields_) Draw(f, ValueText(f), false);
  ended_ = false;
  refusalRow_ = 0;
  edit_ = EditBuffer();  // a new run starts in overtype
  Enter(first);
}

FormEvent Form::Handle(Key k) {
  if (ended_ || cur_ == 0) return FormEvent::Unused;
  if (refusalRow_ != 0) {
    HideRefusal();
    DrawEditing();
    return FormEvent::Resumed;
  }
  Field& f = fields_[static_cast<size_t>(cur_ - 1)];
  int dir = k.IsScan(screen::kScanUp)                ? kGoUp
            : k.IsScan(screen::kScanDown)            ? kGoDown
            : k.IsScan(screen::kScanShiftTab)        ? kGoBack
            : (k.IsChar(kTab) || k.IsChar(kEnter))   ? kGoNext
                                                     : -1;
  if (dir >= 0 || k.IsScan(screen::kScanF10)) {
    std::string why = Check(f, edit_.Text());
    if (!why.empty()) {
      ShowRefusal(why);
      // The refused text stays for correcting; a character typed first
      // replaces it, as on entering the field.
      edit_.Restart();
      return FormEvent::Refused;
    }
    Store(f, edit_.Text());
    Leave();
    if (dir < 0) {
      ended_ = true;
      return FormEvent::EndedF10;
    }
    Enter(f.next[dir]);
    return FormEvent::Moved;
  }
  if (k.IsChar(kEsc)) {
    Leave();
    ended_ = true;
    return FormEvent::EndedEsc;
  }
  bool taken = edit_.Take(k);
  DrawEditing();
  return taken ? FormEvent::Edited : FormEvent::Unused;
}

FormEnd Form::Run(int first) {
  Start(first);
  for (;;) {
    switch (Handle(kit_.WaitKey())) {
      case FormEvent::EndedF10: return FormEnd::F10;
      case FormEvent::EndedEsc: return FormEnd::Esc;
      default: break;
    }
  }
}

}  // namespace kit
