// Clipboard access for the text controls, over the OS layer's clipboard.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"

// As OsClipboardGetText: at most maxChars - 1 characters and a terminator
// into out; returns the characters written, the terminator included.
uint32_t TextClipboardGet(uint32_t maxChars, CArray<char16_t> *out);
// As OsClipboardSetText: 1, or 0 when the clipboard refused.
uint32_t TextClipboardSet(const char16_t *text);
