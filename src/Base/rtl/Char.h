// Character classes of UTF-16 code units: which script range a character
// belongs to and whether it counts as a letter (names and chat accept only
// some ranges), ASCII case mapping, and the class bits of the unified CJK
// ideographs that the name and chat checks test against the bits they
// accept. Pure tables: any thread.
#pragma once

#include <cstdint>

inline constexpr uint32_t kCharScriptCount = 17;
inline constexpr char16_t kCharCjkFirst = 0x4E00;
inline constexpr char16_t kCharCjkLast = 0x9FA5;

// The index of the script range holding the code unit, or -1 when none does
// (for example 0x007F..0x00A0 and 0x0180).
int32_t CharGetScript(char16_t ch);
// 1 for the letters of the Latin, Greek, Cyrillic, Korean, Japanese and
// Chinese ranges, else 0. 0x00D7 and 0x00F7 lie in the Latin range and count.
uint32_t CharIsLetter(char16_t ch);
char16_t CharToUpperAscii(char16_t ch);
char16_t CharToLowerAscii(char16_t ch);
// The class byte of a unified ideograph (0x4E00..0x9FA5), else 0.
uint8_t CharGetCjkClass(char16_t ch);
