// The byte classes of escape sequences (ECMA-48 section 5.4; ECMA-35 for
// the escapes that are not CSI): a control sequence is ESC [, parameter
// bytes, intermediate bytes and one final byte; any other escape is ESC,
// intermediate bytes and a final byte from a wider range. Both the screen's
// stream interpreter and the key decoder read sequences by these.
#pragma once

namespace screen::ecma48 {

constexpr bool IsParamByte(unsigned char c) { return c >= 0x30 && c <= 0x3F; }     // 0-9 : ; < = > ?
constexpr bool IsIntermediate(unsigned char c) { return c >= 0x20 && c <= 0x2F; }  // space ! " # ... /
constexpr bool IsFinal(unsigned char c) { return c >= 0x40 && c <= 0x7E; }         // @ A-Z [ \ ] ^ _ ` a-z { | } ~
// The final byte of an escape that is not a control sequence (ESC 7, ESC ( B).
constexpr bool IsEscapeFinal(unsigned char c) { return c >= 0x30 && c <= 0x7E; }

}  // namespace screen::ecma48
