// The in-process clipboard.
#include "Platform/PlatClipboard.h"

#include <mutex>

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

bool PlatClipboardGetText(std::string *out) {
    Clipboard &c = State();
    std::lock_guard<std::mutex> guard(c.lock);
    *out = c.text;
    return c.hasText;
}

bool PlatClipboardSetText(const char *utf8, size_t bytes) {
    Clipboard &c = State();
    std::lock_guard<std::mutex> guard(c.lock);
    c.text.assign(utf8, bytes);
    c.hasText = true;
    return true;
}
