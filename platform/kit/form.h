// Input forms: numbered fields (text, byte, integer) at screen positions,
// each with its four neighbours (reached by Up, Down, Shift-Tab, and Tab or
// Enter) and an optional help message shown while it is being edited.
//
// A field's value is checked and stored in its variable when the sysop
// leaves it; a refused value keeps the sysop in the field with the text as
// typed and the cursor at its start. F10 checks and stores the field being edited and ends the form;
// Esc ends it without storing that field. Fields never entered keep their
// variables as they were. The field's text is edited in an EditBuffer, whose
// picture rules the form's fields follow.
//
// The form takes one key at a time (Handle) and says what the key did; it
// never waits. Run is the key wait around it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kit/edit_buffer.h"
#include "platform/kit/kit.h"

namespace kit {

// The six form colours, in the kit's order.
struct FormColors {
  uint8_t editFore = 14, editBack = 1;    // the field being edited
  uint8_t fieldFore = 7, fieldBack = 1;   // the other fields
  uint8_t helpFore = 14, helpBack = 0;    // help texts and the kit's messages
};

// Option switch bits.
constexpr int kFormReplaceOnType = 1;  // a character typed first in a field replaces its text

enum class FormEnd { F10, Esc };

// What one key did to a form.
enum class FormEvent {
  Edited,    // an editing key was taken (EditBuffer::Take): the text, the cursor or the mode may have changed
  Unused,    // nothing changed: a key with no use here, a character the field refuses, any key after the end
  Moved,     // the field's value was stored and its neighbour (maybe the same field) is being edited
  Refused,   // the value was refused: the field keeps its text and the message shows until the next key
  Resumed,   // the key that took the refusal message away (it does nothing else); editing goes on
  EndedF10,  // the field's value was stored and the form ended
  EndedEsc,  // the form ended without storing the field being edited
};

class Form {
 public:
  // The messages the form refuses a value with.
  static std::string RangeMessage(long lowest, long highest);
  static constexpr std::string_view kInvalidNumber =
      "Invalid number - press any key ... and make correction!";

  Form(Kit& kit, int fieldCount, FormColors colors, int options);

  // Field numbers and neighbours count from 1.
  void AddField(int number, int up, int down, int shiftTab, int tab, int col, int row);
  void TextField(int number, std::string& var, std::string_view picture);
  void ByteField(int number, uint8_t& var, std::string_view picture, int lowest, int highest);
  void IntegerField(int number, int16_t& var, std::string_view picture, int lowest, int highest);
  // col 0 centres the text on the row.
  void AddMessage(int number, int col, int row, std::string_view text);

  // Draws every field and starts editing first. A form that is not whole (a
  // field without a kind, a neighbour that does not exist) ends the program
  // with the kit's message.
  void Start(int first);
  // Takes one key, leaves the screen as the sysop sees it while the next key
  // is awaited, and says what the key did.
  FormEvent Handle(Key k);
  // Start, then the kit's key wait into Handle until F10 or Esc ends the form.
  FormEnd Run(int first);

  // The field being edited (or last edited, once the form has ended).
  int Current() const { return cur_; }
  const EditBuffer& Edit() const { return edit_; }
  bool Ended() const { return ended_; }

 private:
  enum class Kind { None, Text, Byte, Integer };
  struct Field {
    bool placed = false;
    int next[4] = {0, 0, 0, 0};  // up, down, shift-tab, tab/enter
    int col = 0, row = 0;
    Kind kind = Kind::None;
    std::string picture;
    long lowest = 0, highest = 0;
    std::string* text = nullptr;
    uint8_t* byte = nullptr;
    int16_t* integer = nullptr;
    bool hasMessage = false;
    int msgCol = 0, msgRow = 0;
    std::string message;
  };

  Field& At(int number, const char* what);
  void CheckWhole(int first);
  std::string ValueText(const Field& f) const;
  void Draw(const Field& f, std::string_view text, bool editing);
  // The field being edited, its edit text and the cursor.
  void DrawEditing();
  // Starts editing a field from its variable's value.
  void Enter(int number);
  // Leaves the field being edited showing its variable's value.
  void Leave();
  // Why the edit text cannot be stored in the field; empty when it can.
  std::string Check(const Field& f, const std::string& text) const;
  void Store(Field& f, const std::string& text);
  // The refusal message over the help row, and taking it away again.
  void ShowRefusal(std::string_view message);
  void HideRefusal();
  void ShowMessage(const Field& f);
  void HideMessage();
  int MessageRow(const Field& f) const { return f.hasMessage ? f.msgRow : screen::kRows; }

  Kit& kit_;
  FormColors colors_;
  int options_;
  std::vector<Field> fields_;
  int cur_ = 0;
  EditBuffer edit_;
  bool ended_ = false;
  // What the refusal message shown now covered (refusalRow_ 0: none shows).
  int refusalRow_ = 0;
  std::vector<screen::Cell> refusalCells_;
  // What the help message shown now covered.
  int savedRow_ = 0;
  std::vector<screen::Cell> savedCells_;
};

}  // namespace kit
