// The desktop clipboard through the host window layer, and the in-process
// store kept when no host serves.
#include <atomic>
#include <mutex>

#include "Platform/PlatClipboard.h"

namespace {
std::atomic<const PlatClipboardHost *> g_clipboardHost{nullptr};
}  // namespace

void PlatSetClipboardHost(const PlatClipboardHost *host) {
    g_clipboardHost = host;
}

bool PlatClipboardGetText(std::u16string *out) {
    const PlatClipboardHost *host = g_clipboardHost;
    return host && out && host->getText(out);
}

bool PlatClipboardSetText(std::u16string_view text) {
    const PlatClipboardHost *host = g_clipboardHost;
    return host && host->setText(text);
}

namespace {

struct Clipboard {
    std::mutex lock;
    bool hasText = false;
    std::string text;
};

// Never destroyed: another thread may still copy or paste during exit.
Clipboard &State() {
    static Clipboard *clipboard = new Clipboard;
    return *clipboard;
}

}  // namespace

bool PlatClipboardStoreGetText(std::string *out) {
    Clipboard &c = State();
    std::lock_guard<std::mutex> guard(c.lock);
    *out = c.text;
    return c.hasText;
}

bool PlatClipboardStoreSetText(const char *utf8, size_t bytes) {
    Clipboard &c = State();
    std::lock_guard<std::mutex> guard(c.lock);
    c.text.assign(utf8, bytes);
    c.hasText = true;
    return true;
}
