// The text of the form field being edited: what the sysop has typed, the
// cursor, insert or overtype, and the picture each typed character must fit.
// It knows nothing of the screen or of the field's value; the form draws it
// and checks it.
//
// Pictures: one character per column of the field. '#' takes a digit or a
// sign, any other picture character (the forms use '*') takes any
// printable character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/kit/key.h"

namespace kit {

class EditBuffer {
 public:
  EditBuffer() = default;
  // The cursor starts at the text's beginning. replaceOnType: a character
  // typed before any other key replaces the whole text. insert: the mode
  // Ins last left (it carries from field to field).
  EditBuffer(std::string text, std::string_view picture, bool replaceOnType, bool insert);

  // Whether the picture takes ch in column pos (counted from 0).
  static bool Fits(std::string_view picture, size_t pos, uint8_t ch);

  // Takes one editing key: a printable character, Backspace, Del, Left,
  // Right, Home, End or Ins. False when the key was not taken: a key that
  // is not an editing key, or a character the picture or the width refuses
  // (neither changes anything). Any key taken, even a move that cannot go
  // further, ends the replace on type.
  bool Take(Key k);
  // Back to the text's beginning, and the next character typed replaces the
  // text again (a refused value is kept for correcting this way).
  void Restart();

  const std::string& Text() const { return text_; }
  size_t Cursor() const { return pos_; }
  bool Inserting() const { return insert_; }

 private:
  bool Type(uint8_t ch);

  std::string text_;
  std::string picture_;
  size_t pos_ = 0;
  bool replaceOnType_ = false;
  bool insert_ = false;
  bool fresh_ = true;  // no key has touched the text since the start
};

}  // namespace kit
