/*
 * Converts text in both directions one code point at a time, through a 32-bit value between the
 * two encodings. Input that has no valid reading yields U+FFFD and the loop goes on behind it.
 * Neither function keeps state between calls, so a sequence split over two calls is not joined.
 */
#include "Platform/PlatUtf.h"

std::u16string PlatUtf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    size_t i = 0;
    while (i < utf8.size()) {
        uint32_t c = static_cast<unsigned char>(utf8[i++]);
        const int more = c >= 0xF8 ? -1 : c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : c >= 0x80 ? -1 : 0;
        if (more < 0) {
            out += u'\uFFFD';  // a stray continuation or an invalid lead byte
            continue;
        }
        c &= more == 3 ? 0x07 : more == 2 ? 0x0F : more == 1 ? 0x1F : 0x7F;
        int left = more;
        // Stops at the first byte that is no continuation and leaves it for the next round: E2 82
        // 41 gives U+FFFD, then "A".
        for (; left > 0 && i < utf8.size() && (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80; --left)
            c = (c << 6) | (static_cast<unsigned char>(utf8[i++]) & 0x3F);
        // The smallest value each length may carry; it rejects overlong forms such as C0 80, which
        // decodes to 0.
        static constexpr uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (left > 0 || c > 0x10FFFF || c < kMin[more] || (c >= 0xD800 && c < 0xE000)) {
            out += u'\uFFFD';
            continue;
        }
        if (c >= 0x10000) {
            // U+1F600 leaves 0xF600 after the subtraction: 0x3D above and 0x200 below, so D83D
            // DE00.
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

std::string PlatUtf16ToUtf8(std::u16string_view utf16) {
    std::string out;
    for (size_t i = 0; i < utf16.size(); ++i) {
        uint32_t c = utf16[i];
        // A high half needs a low half right behind it; ++i then consumes both units.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (utf16[++i] - 0xDC00);
        else if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD;  // a lone surrogate has no UTF-8 form
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}
