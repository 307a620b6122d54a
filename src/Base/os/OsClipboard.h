// Plain-text clipboard access. Included through OsApi.h. Any thread may call
// these; each call takes the clipboard and leaves it.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"

// Copies at most maxChars - 1 characters of the clipboard's text into out
// and always appends a terminator; returns the characters in out, the
// terminator included (1 when the clipboard holds no text). A character
// made of two UTF-16 units is never cut in half.
// REQUIRES: maxChars > 0; out not null and empty.
uint32_t OsClipboardGetText(uint32_t maxChars, CArray<char16_t> *out);
// Replaces the clipboard's contents with a copy of the text: 1, or 0 when
// the clipboard refused. REQUIRES: text not null.
uint32_t OsClipboardSetText(const char16_t *text);
