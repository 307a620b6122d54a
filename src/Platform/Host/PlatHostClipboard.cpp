// The desktop clipboard through SDL, converting between UTF-16 and UTF-8.
// SDL's clipboard answers on the video owner's thread only (the X11
// selection is served from its event loop); other threads keep the caller's
// in-process store.
#include <SDL2/SDL.h>

#include "Platform/Host/PlatHostInt.h"
#include "Platform/PlatClipboard.h"
#include "Platform/PlatUtf.h"

namespace {

bool GetText(std::u16string *out) {
    if (!IPlatHost::OwnsVideo())
        return false;
    char *text = SDL_GetClipboardText();
    if (!text)
        return false;
    *out = PlatUtf8ToUtf16(text);
    SDL_free(text);
    return true;
}

bool SetText(std::u16string_view text) {
    return IPlatHost::OwnsVideo() && SDL_SetClipboardText(PlatUtf16ToUtf8(text).c_str()) == 0;
}

const PlatClipboardHost kClipboard{GetText, SetText};

}  // namespace

void IPlatHost::InstallClipboard() {
    PlatSetClipboardHost(&kClipboard);
}

void IPlatHost::RemoveClipboard() {
    PlatSetClipboardHost(nullptr);
}
