// Byte-exact encoding of the shared record files.
#include "common/records.h"

#include <algorithm>
#include <cstring>

namespace common {

std::string_view TextView(const uint8_t* rec, size_t offset, size_t maxLen) {
  return {reinterpret_cast<const char*>(rec + offset + 1), std::min<size_t>(rec[offset], maxLen)};
}

std::string GetText(const uint8_t* rec, size_t offset, size_t maxLen) { return std::string(TextView(rec, offset, maxLen)); }

void PutText(uint8_t* rec, size_t offset, size_t maxLen, std::string_view text) {
  size_t len = std::min(text.size(), maxLen);
  rec[offset] = static_cast<uint8_t>(len);
  std::memcpy(rec + offset + 1, text.data(), len);
}

int16_t GetInt16(const uint8_t* rec, size_t offset) {
  return static_cast<int16_t>(rec[offset] | (rec[offset + 1] << 8));
}

void PutInt16(uint8_t* rec, size_t offset, int16_t value) {
  auto v = static_cast<uint16_t>(value);
  rec[offset] = static_cast<uint8_t>(v & 0xFF);
  rec[offset + 1] = static_cast<uint8_t>(v >> 8);
}

namespace {

// One field of a record R: where it lies and the member that holds it.
template <class R>
struct Field {
  enum class Kind : uint8_t { kByte, kInt16, kText };
  Kind kind;
  size_t offset;
  size_t maxLen = 0;  // text(N): N
  uint8_t R::*byte = nullptr;
  int16_t R::*int16 = nullptr;
  std::string R::*text = nullptr;
};

template <class R>
constexpr Field<R> Byte(size_t offset, uint8_t R::*m) {
  return {Field<R>::Kind::kByte, offset, 0, m, nullptr, nullptr};
}
template <class R>
constexpr Field<R> Int16(size_t offset, int16_t R::*m) {
  return {Field<R>::Kind::kInt16, offset, 0, nullptr, m, nullptr};
}
template <class R>
constexpr Field<R> Text(size_t offset, size_t maxLen, std::string R::*m) {
  return {Field<R>::Kind::kText, offset, maxLen, nullptr, nullptr, m};
}

// A record too small to hold a std::string (PIRAXCFG.CLR's nine bytes) has
// no text field, and its decoder and encoder are built without that case.
template <class R>
constexpr bool kHoldsText = sizeof(R) >= sizeof(std::string);

template <class R, size_t N>
void DecodeFields(const Field<R> (&fields)[N], const uint8_t* rec, R& r) {
  for (const Field<R>& f : fields) {
    switch (f.kind) {
      case Field<R>::Kind::kByte: r.*f.byte = rec[f.offset]; break;
      case Field<R>::Kind::kInt16: r.*f.int16 = GetInt16(rec, f.offset); break;
      case Field<R>::Kind::kText:
        if constexpr (kHoldsText<R>) r.*f.text = GetText(rec, f.offset, f.maxLen);
        break;
    }
  }
}

template <class R, size_t N>
void EncodeFields(const Field<R> (&fields)[N], const R& r, uint8_t* rec) {
  for (const Field<R>& f : fields) {
    switch (f.kind) {
      case Field<R>::Kind::kByte: rec[f.offset] = r.*f.byte; break;
      case Field<R>::Kind::kInt16: PutInt16(rec, f.offset, r.*f.int16); break;
      case Field<R>::Kind::kText:
        if constexpr (kHoldsText<R>) PutText(rec, f.offset, f.maxLen, r.*f.text);
        break;
    }
  }
}

// PiraxNN.CFG, 220 bytes.
constexpr Field<NodeConfig> kNodeConfigFields[] = {
    Int16(0, &NodeConfig::Node),
    Text(2, 40, &NodeConfig::DorinfoPath),
    Text(43, 40, &NodeConfig::OutputPath),
    Text(84, 8, &NodeConfig::OutputName),
    Int16(93, &NodeConfig::MaxLines),
    Byte(95, &NodeConfig::AllowAlias),
    Byte(96, &NodeConfig::WriteAscii),
    Byte(97, &NodeConfig::WriteAnsi),
    Byte(98, &NodeConfig::WriteAvatar),
    Text(99, 10, &NodeConfig::ConfigVersion),
    Text(110, 35, &NodeConfig::SpareText),
    Text(146, 15, &NodeConfig::NetAddress),
    Text(162, 45, &NodeConfig::OriginLine),
    Byte(208, &NodeConfig::MultiNodeSystem),
    Int16(209, &NodeConfig::BadWordCount),
};

// Pirax.CLR, 100 bytes.
constexpr Field<DoorColors> kDoorColorFields[] = {
    Text(0, 40, &DoorColors::Title),
    Byte(41, &DoorColors::PromptColor),
    Byte(42, &DoorColors::LogoColor),
    Byte(43, &DoorColors::MenuColor),
    Byte(44, &DoorColors::MenuHighlightColor),
    Byte(45, &DoorColors::ChoiceColor),
    Byte(46, &DoorColors::MiscColor),
    Byte(47, &DoorColors::BackColor),
    Byte(48, &DoorColors::HeaderColor),
    Byte(49, &DoorColors::BodyColor),
    Byte(50, &DoorColors::TearColor),
    Byte(51, &DoorColors::FileBackColor),
    Byte(52, &DoorColors::PostInfoColor),
    Text(53, 10, &DoorColors::ColorVersion),
};

// PIRAXCFG.CLR, 9 bytes.
constexpr Field<EditorColors> kEditorColorFields[] = {
    Byte(0, &EditorColors::BoxColor),      Byte(1, &EditorColors::WindowFore),
    Byte(2, &EditorColors::WindowBack),    Byte(3, &EditorColors::MessageFore),
    Byte(4, &EditorColors::MessageBack),   Byte(5, &EditorColors::HighlightFore),
    Byte(6, &EditorColors::HighlightBack), Byte(7, &EditorColors::FieldFore),
    Byte(8, &EditorColors::FieldBack),
};

}  // namespace

NodeConfig NodeConfig::Decode(const uint8_t* rec) {
  NodeConfig c;
  std::memcpy(c.raw.data(), rec, kSize);
  DecodeFields(kNodeConfigFields, rec, c);
  return c;
}

void NodeConfig::Encode(uint8_t* rec) const {
  std::memcpy(rec, raw.data(), kSize);
  EncodeFields(kNodeConfigFields, *this, rec);
}

NodeConfig NodeConfig::EditorDefaults() {
  NodeConfig c;  // raw is all zero
  c.Node = 1;
  c.DorinfoPath = "C:\\RA\\";
  c.OutputPath = "C:\\RA\\TXTFILES";
  c.OutputName = "PIRAX";
  c.MaxLines = 20;
  c.AllowAlias = 0;
  c.WriteAscii = 1;
  c.WriteAnsi = 1;
  c.WriteAvatar = 0;
  c.ConfigVersion = " V4.0 ";
  c.NetAddress = "(1:234/567)";
  c.OriginLine = "PIRAX on a Linux board near you";
  c.MultiNodeSystem = 0;
  c.BadWordCount = 0;
  return c;
}

DoorColors DoorColors::Decode(const uint8_t* rec) {
  DoorColors c;
  std::memcpy(c.raw.data(), rec, kSize);
  DecodeFields(kDoorColorFields, rec, c);
  return c;
}

void DoorColors::Encode(uint8_t* rec) const {
  std::memcpy(rec, raw.data(), kSize);
  EncodeFields(kDoorColorFields, *this, rec);
}

DoorColors DoorColors::DoorDefaults() {
  DoorColors c;
  c.Title = "Oxbrindle Software - Pirax Color File";
  c.PromptColor = 15;
  c.LogoColor = 12;
  c.MenuColor = 7;
  c.MenuHighlightColor = 15;
  c.ChoiceColor = 0;
  c.MiscColor = 10;
  c.BackColor = 0;
  c.HeaderColor = 11;
  c.BodyColor = 7;
  c.TearColor = 13;
  c.FileBackColor = 0;
  c.PostInfoColor = 15;
  // ColorVersion stays empty: the door's start values leave those bytes zero.
  return c;
}

DoorColors DoorColors::EditorDefaults() {
  DoorColors c;
  c.Title = "Pirax Configuration Editor  V4.0 ";
  c.PromptColor = 11;
  c.LogoColor = 14;
  c.MenuColor = 7;
  c.MenuHighlightColor = 15;
  c.ChoiceColor = 7;
  c.MiscColor = 7;
  c.BackColor = 0;
  c.HeaderColor = 11;
  c.BodyColor = 7;
  c.TearColor = 15;
  c.FileBackColor = 0;
  c.PostInfoColor = 7;
  c.ColorVersion = " V4.0 ";
  return c;
}

EditorColors EditorColors::Decode(const uint8_t* rec) {
  EditorColors c;
  DecodeFields(kEditorColorFields, rec, c);
  return c;
}

void EditorColors::Encode(uint8_t* rec) const { EncodeFields(kEditorColorFields, *this, rec); }

EditorColors EditorColors::ColorDefaults() { return {14, 15, 1, 14, 0, 14, 1, 7, 1}; }
EditorColors EditorColors::MonoDefaults() { return {15, 7, 0, 0, 7, 0, 7, 15, 0}; }

}  // namespace common
