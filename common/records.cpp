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

NodeConfig NodeConfig::Decode(const uint8_t* rec) {
  NodeConfig c;
  std::memcpy(c.raw.data(), rec, kSize);
  c.Node = GetInt16(rec, 0);
  c.DorinfoPath = GetText(rec, 2, 40);
  c.OutputPath = GetText(rec, 43, 40);
  c.OutputName = GetText(rec, 84, 8);
  c.MaxLines = GetInt16(rec, 93);
  c.AllowAlias = rec[95];
  c.WriteAscii = rec[96];
  c.WriteAnsi = rec[97];
  c.WriteAvatar = rec[98];
  c.ConfigVersion = GetText(rec, 99, 10);
  c.SpareText = GetText(rec, 110, 35);
  c.NetAddress = GetText(rec, 146, 15);
  c.OriginLine = GetText(rec, 162, 45);
  c.MultiNodeSystem = rec[208];
  c.BadWordCount = GetInt16(rec, 209);
  return c;
}

void NodeConfig::Encode(uint8_t* rec) const {
  std::memcpy(rec, raw.data(), kSize);
  PutInt16(rec, 0, Node);
  PutText(rec, 2, 40, DorinfoPath);
  PutText(rec, 43, 40, OutputPath);
  PutText(rec, 84, 8, OutputName);
  PutInt16(rec, 93, MaxLines);
  rec[95] = AllowAlias;
  rec[96] = WriteAscii;
  rec[97] = WriteAnsi;
  rec[98] = WriteAvatar;
  PutText(rec, 99, 10, ConfigVersion);
  PutText(rec, 110, 35, SpareText);
  PutText(rec, 146, 15, NetAddress);
  PutText(rec, 162, 45, OriginLine);
  rec[208] = MultiNodeSystem;
  PutInt16(rec, 209, BadWordCount);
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
  c.Title = GetText(rec, 0, 40);
  c.PromptColor = rec[41];
  c.LogoColor = rec[42];
  c.MenuColor = rec[43];
  c.MenuHighlightColor = rec[44];
  c.ChoiceColor = rec[45];
  c.MiscColor = rec[46];
  c.BackColor = rec[47];
  c.HeaderColor = rec[48];
  c.BodyColor = rec[49];
  c.TearColor = rec[50];
  c.FileBackColor = rec[51];
  c.PostInfoColor = rec[52];
  c.ColorVersion = GetText(rec, 53, 10);
  return c;
}

void DoorColors::Encode(uint8_t* rec) const {
  std::memcpy(rec, raw.data(), kSize);
  PutText(rec, 0, 40, Title);
  rec[41] = PromptColor;
  rec[42] = LogoColor;
  rec[43] = MenuColor;
  rec[44] = MenuHighlightColor;
  rec[45] = ChoiceColor;
  rec[46] = MiscColor;
  rec[47] = BackColor;
  rec[48] = HeaderColor;
  rec[49] = BodyColor;
  rec[50] = TearColor;
  rec[51] = FileBackColor;
  rec[52] = PostInfoColor;
  PutText(rec, 53, 10, ColorVersion);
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
  c.BoxColor = rec[0]; c.WindowFore = rec[1]; c.WindowBack = rec[2];
  c.MessageFore = rec[3]; c.MessageBack = rec[4];
  c.HighlightFore = rec[5]; c.HighlightBack = rec[6];
  c.FieldFore = rec[7]; c.FieldBack = rec[8];
  return c;
}

void EditorColors::Encode(uint8_t* rec) const {
  rec[0] = BoxColor; rec[1] = WindowFore; rec[2] = WindowBack;
  rec[3] = MessageFore; rec[4] = MessageBack;
  rec[5] = HighlightFore; rec[6] = HighlightBack;
  rec[7] = FieldFore; rec[8] = FieldBack;
}

EditorColors EditorColors::ColorDefaults() { return {14, 15, 1, 14, 0, 14, 1, 7, 1}; }
EditorColors EditorColors::MonoDefaults() { return {15, 7, 0, 0, 7, 0, 7, 15, 0}; }

int DeriveOutputKinds(uint8_t a, uint8_t n, uint8_t v) {
  struct Row { uint8_t a, n, v; int code; };
  static constexpr Row kTable[] = {
      {1, 0, 0, 1}, {0, 1, 0, 2}, {0, 0, 1, 3}, {1, 1, 0, 4},
      {0, 1, 1, 5}, {1, 0, 1, 6}, {1, 1, 1, 7},
  };
  for (const Row& r : kTable)
    if (r.a == a && r.n == n && r.v == v) return r.code;
  return 0;
}

}  // namespace common
