// The desktop clipboard through the host window layer.
#include <atomic>

#include "Platform/PlatClipboard.h"

namespace {
std::atomic<const PlatClipboardHost *> g_host{nullptr};
}  // namespace

void PlatSetClipboardHost(const PlatClipboardHost *host) {
    g_host = host;
}

bool PlatClipboardGetText(std::u16string *out) {
    const PlatClipboardHost *host = g_host;
    return host && out && host->getText(out);
}

bool PlatClipboardSetText(std::u16string_view text) {
    const PlatClipboardHost *host = g_host;
    return host && host->setText(text);
}
