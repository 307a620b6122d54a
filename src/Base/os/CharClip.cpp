/*
 * Forwards both calls unchanged to the OS clipboard layer and returns its results.
 */
#include "Base/os/CharClip.h"

#include "Base/os/OsClipboard.h"

uint32_t TextClipboardGet(uint32_t maxChars, CArray<char16_t> *out) {
    return OsClipboardGetText(maxChars, out);
}

uint32_t TextClipboardSet(const char16_t *text) {
    return OsClipboardSetText(text);
}
