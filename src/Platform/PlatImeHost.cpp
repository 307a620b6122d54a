// The host's composition seam as an input-method backend.
#include <atomic>
#include <cstring>
#include <string>

#include "Platform/PlatIme.h"
#include "Platform/PlatWindowHost.h"

namespace {

std::atomic<bool> g_associated{true};

// The composition while the window holds the input context; the caret in
// UTF-16 units (the host counts characters).
void Composition(std::u16string *text, int32_t *caret) {
    int32_t chars = 0;
    PlatGetComposition(text, &chars);
    if (!g_associated.load()) {
        text->clear();
        chars = 0;
    }
    size_t units = 0;
    for (int32_t i = 0; i < chars && units < text->size(); ++i) {
        const char16_t u = (*text)[units];
        units += (u >= 0xD800 && u < 0xDC00 && units + 1 < text->size()) ? 2 : 1;
    }
    *caret = static_cast<int32_t>(units);
}

bool OpenStatus() {
    std::u16string text;
    int32_t caret = 0;
    Composition(&text, &caret);
    return !text.empty();
}

uint32_t ConversionMode() {
    return OpenStatus() ? kImeCmodeNative : 0;
}

int32_t CompositionString(uint32_t part, void *buffer, uint32_t bytes) {
    std::u16string text;
    int32_t caret = 0;
    Composition(&text, &caret);
    switch (part) {
    case kGcsCompStr: {
        const size_t all = text.size() * sizeof(char16_t);
        if (!buffer)
            return static_cast<int32_t>(all);
        const size_t n = (all < bytes ? all : bytes) & ~size_t(1);
        memcpy(buffer, text.data(), n);
        return static_cast<int32_t>(n);
    }
    case kGcsCursorPos:
        return caret;
    default:
        return -1;  // no results, clauses or attributes: the desktop keeps them
    }
}

void CaretRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    PlatSetCompositionRect({left, top, right, bottom});
}

void Associate(bool enable) {
    g_associated.store(enable);
}

const PlatImeBackend kBackend = {
    nullptr,  // the layout: the seam's own
    OpenStatus, ConversionMode, CompositionString,
    nullptr,  // candidates: the desktop draws its own list
    nullptr, nullptr,
    nullptr,  // notify: SDL offers no way to steer the desktop's input method
    Associate, CaretRect,
    nullptr,  // no input-method id on this desktop
};

}  // namespace

const PlatImeBackend *PlatImeHostBackend() {
    return &kBackend;
}
