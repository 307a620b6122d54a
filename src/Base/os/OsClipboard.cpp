// The clipboard's text between the program's UTF-16 and the platform's UTF-8.
#include "Base/os/OsClipboard.h"

#include <string>

#include "Base/rtl/ExeBase.h"
#include "Base/os/OsApi.h"
#include "Base/rtl/Str.h"
#include "Platform/PlatClipboard.h"

uint32_t OsClipboardGetText(uint32_t maxChars, CArray<char16_t> *out) {
    ASSERT(maxChars > 0 && out && out->count == 0);
    // The desktop's clipboard when the host serves this thread, else ours.
    std::string utf8;
    std::u16string desktop;
    bool have;
    if (PlatClipboardGetText(&desktop)) {
        utf8.assign(desktop.size() * 3 + 1, '\0');
        utf8.resize(OsWideToAnsi(utf8.data(), desktop.c_str(), static_cast<int32_t>(utf8.size())));
        have = true;
    } else {
        have = PlatClipboardStoreGetText(&utf8);
    }
    if (!have || utf8.empty()) {
        ArrayPush(out, char16_t{0});
        return 1;
    }
    // UTF-8 never has fewer bytes than the text has UTF-16 units.
    uint64_t room = utf8.size() + 1 < maxChars ? utf8.size() + 1 : maxChars;
    if (room > 0x7FFFFFFF)
        room = 0x7FFFFFFF;
    ArraySetCount(out, static_cast<uint32_t>(room), 0);
    const uint32_t n = OsAnsiToWide(out->data, utf8.c_str(), static_cast<int32_t>(room));
    ArrayTruncate(out, n + 1);
    return n + 1;
}

uint32_t OsClipboardSetText(const char16_t *text) {
    ASSERT(text);
    // A unit takes at most three bytes (a pair four for two units).
    const uint64_t units = StrLenW(text);
    if (PlatClipboardSetText(std::u16string_view(text, units)))
        return 1;
    std::string utf8(units * 3 + 1, '\0');
    const uint32_t n = OsWideToAnsi(utf8.data(), text, static_cast<int32_t>(utf8.size()));
    return PlatClipboardStoreSetText(utf8.data(), n) ? 1 : 0;
}
