// The three record files the door and its editor share, each one fixed-size
// record: the node configuration PiraxNN.CFG (220 bytes), the door colour
// file Pirax.CLR (100 bytes) and the editor colour file PIRAXCFG.CLR (9
// bytes). Records are encoded and decoded byte by byte at their offsets
// (little-endian integers, text(N) = a length byte and N bytes); bytes no
// field names are kept as read and written back unchanged. Each record's
// layout is one table of fields (records.cpp) that both directions read.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace common {

// text(N): the stored length byte is trusted only up to N.
std::string GetText(const uint8_t* rec, size_t offset, size_t maxLen);
// The same text where it lies in the record (valid while the record is).
std::string_view TextView(const uint8_t* rec, size_t offset, size_t maxLen);
void PutText(uint8_t* rec, size_t offset, size_t maxLen, std::string_view text);
int16_t GetInt16(const uint8_t* rec, size_t offset);
void PutInt16(uint8_t* rec, size_t offset, int16_t value);

struct NodeConfig {
  static constexpr size_t kSize = 220;
  int16_t Node = 0;
  std::string DorinfoPath;
  std::string OutputPath;
  std::string OutputName;
  int16_t MaxLines = 0;
  uint8_t AllowAlias = 0;
  uint8_t WriteAscii = 0;
  uint8_t WriteAnsi = 0;
  uint8_t WriteAvatar = 0;
  std::string ConfigVersion;
  std::string SpareText;
  std::string NetAddress;
  std::string OriginLine;
  uint8_t MultiNodeSystem = 0;
  int16_t BadWordCount = 0;
  std::array<uint8_t, kSize> raw{};  // the record as read; unnamed bytes come from here

  static NodeConfig Decode(const uint8_t* rec);
  void Encode(uint8_t* rec) const;  // starts from raw, then writes every field
  // The editor's record for a new node: all zero, then the start values.
  static NodeConfig EditorDefaults();
};

struct DoorColors {
  static constexpr size_t kSize = 100;
  std::string Title;
  uint8_t PromptColor = 0;
  uint8_t LogoColor = 0;
  uint8_t MenuColor = 0;
  uint8_t MenuHighlightColor = 0;
  uint8_t ChoiceColor = 0;
  uint8_t MiscColor = 0;
  uint8_t BackColor = 0;
  uint8_t HeaderColor = 0;
  uint8_t BodyColor = 0;
  uint8_t TearColor = 0;
  uint8_t FileBackColor = 0;
  uint8_t PostInfoColor = 0;
  std::string ColorVersion;
  std::array<uint8_t, kSize> raw{};

  static DoorColors Decode(const uint8_t* rec);
  void Encode(uint8_t* rec) const;
  static DoorColors DoorDefaults();    // what the door writes when the file is missing
  static DoorColors EditorDefaults();  // what the editor writes
};

struct EditorColors {
  static constexpr size_t kSize = 9;
  uint8_t BoxColor = 0, WindowFore = 0, WindowBack = 0, MessageFore = 0, MessageBack = 0,
          HighlightFore = 0, HighlightBack = 0, FieldFore = 0, FieldBack = 0;

  static EditorColors Decode(const uint8_t* rec);
  void Encode(uint8_t* rec) const;
  static EditorColors ColorDefaults();
  static EditorColors MonoDefaults();
};

}  // namespace common
