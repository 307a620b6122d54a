// Text typed as a US keyboard sends it: each character's key and its
// release through the window's messages, the window's layer making the
// character. Lower-case letters, digits and blanks.
#pragma once

#include "Platform/PlatWindow.h"
#include "Platform/PlatWindowHost.h"

inline PlatLParam UiKeyParam(uint32_t message, uint32_t vk) {
    static const PlatKeyLayout us = PlatLoadKeyboardLayout("00000409", 0);
    const uint32_t scan = PlatMapVirtualKey(vk, kMapVkToScan, us);
    return PlatLParam(1 | scan << 16 | (message == kWmKeyUp ? 3u << 30 : 0));
}

// frame: runs one frame of the loop.
template <class Frame>
void UiTypeKeys(const char16_t *text, Frame frame) {
    for (const char16_t *c = text; *c; ++c) {
        const uint32_t vk = (*c >= u'a' && *c <= u'z') ? uint32_t(*c - u'a' + u'A') : uint32_t(*c);
        PlatPostToTopLevel(kWmKeyDown, vk, UiKeyParam(kWmKeyDown, vk));
        PlatPostToTopLevel(kWmKeyUp, vk, UiKeyParam(kWmKeyUp, vk));
        frame();
    }
}
