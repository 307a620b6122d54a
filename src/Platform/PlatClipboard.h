// The desktop clipboard's text, when a host window layer offers one. The
// OS layer's clipboard calls use it first and keep their in-process store
// otherwise.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct PlatClipboardHost {
    // Each answers false when it cannot serve the calling thread.
    bool (*getText)(std::u16string *out);
    bool (*setText)(std::u16string_view text);
};
// Null removes the host. The table must outlive its use.
void PlatSetClipboardHost(const PlatClipboardHost *host);
// False when no host clipboard serves the calling thread.
bool PlatClipboardGetText(std::u16string *out);
bool PlatClipboardSetText(std::u16string_view text);

// The in-process clipboard (UTF-8) that the OS layer keeps when no host
// serves the calling thread; under a lock, any thread.
// False, with out empty, when it holds no text.
bool PlatClipboardStoreGetText(std::string *out);
bool PlatClipboardStoreSetText(const char *utf8, size_t bytes);
