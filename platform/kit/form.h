// Input forms: numbered fields (text, byte, integer) at screen positions,
// each with its four neighbours (reached by Up, Down, Shift-Tab, and Tab or
// Enter) and an optional help message shown while it is being edited.
//
// A field's value is checked and stored in its variable when the sysop
// leaves it; a refused value keeps the sysop in the field with the text as
// typed and the cursor at its start. F10 checks and stores the field being edited and ends the form;
// Esc ends it without storing that field. Fields never entered keep their
// variables as they were.
//
// Pictures: one character per column of the field. '#' takes a digit or a
// sign, any other picture character (the forms use '*') takes any
// printable character.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

  // Runs from the first field until F10 or Esc. A form that is not whole (a
  // field without a kind, a neighbour that does not exist) ends the program
  // with the kit's message.
  FormEnd Run(int first);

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
  bool Accepts(const Field& f, size_t pos, uint8_t ch) const;
  void Draw(const Field& f, std::string_view text, bool editing);
  // Checks the edit text against the field; stores it when it passes.
  bool Store(Field& f, const std::string& text);
  void Refuse(const Field& f, std::string_view message);
  void ShowMessage(const Field& f);
  void HideMessage();
  int MessageRow(const Field& f) const { return f.hasMessage ? f.msgRow : screen::kRows; }

  Kit& kit_;
  FormColors colors_;
  int options_;
  std::vector<Field> fields_;
  // What the help message shown now covered.
  int savedRow_ = 0;
  std::vector<screen::Cell> savedCells_;
};

}  // namespace kit
