// File contents as UTF-16 text: the one conversion every text file reader
// (profiles, forms, message files) goes through, so each of them sees the
// same text whatever encoding the file was saved in.
#include <bit>
#include <cstring>

#include "Base/exe/ExeApi.h"
#include "Base/rtl/RtlUtf.h"

static_assert(std::endian::native == std::endian::little, "UTF-16LE text is handed out in place");

namespace {

constexpr uint16_t kMark = 0xFEFF;
constexpr uint16_t kSwappedMark = 0xFFFE;

char16_t *NewText(size_t units) {
    auto *text = static_cast<char16_t *>(MEM_ALLOC((units + 1) * sizeof(char16_t), 0));
    text[units] = 0;
    return text;
}

// Narrow text of length bytes (no zero byte among them) after the mark. The
// decoder looks at most four bytes ahead and stops at a zero byte, so the
// last few bytes are decoded from a terminated copy: nothing past the input
// is read. Each byte yields at most one unit.
const char16_t *FromNarrow(const uint8_t *bytes, size_t length, uint32_t *outSize) {
    size_t start = 0;
    if (length >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        start = 3;  // the UTF-8 signature stands for the mark we write anyway
    char16_t *text = NewText(length - start + 1);
    char16_t *out = text;
    *out++ = kMark;
    const char *s = reinterpret_cast<const char *>(bytes);
    size_t i = start;
    while (length - i >= 4) {
        uint32_t cp;
        i += UtfDecode8(s + i, &cp);
        out += UtfEncode16(cp, out);
    }
    char tail[8] = {};
    if (length > i)
        memcpy(tail, s + i, length - i);
    for (size_t j = 0; tail[j];) {
        uint32_t cp;
        j += UtfDecode8(tail + j, &cp);
        out += UtfEncode16(cp, out);
    }
    *out = 0;
    *outSize = static_cast<uint32_t>((out - text) * sizeof(char16_t));
    return text;
}

}  // namespace

const char16_t *ExeFileToText(const void *data, uint32_t size, uint32_t *outSize) {
    ASSERT(outSize);
    ASSERT(data || size == 0);
    const auto *bytes = static_cast<const uint8_t *>(data);
    const uint32_t first = size >= 2 ? uint32_t(bytes[0] | bytes[1] << 8) : 0;
    if (size >= 2 && first == kMark) {
        *outSize = size;
        if ((reinterpret_cast<uintptr_t>(data) & 1) == 0)
            return static_cast<const char16_t *>(data);
        char16_t *copy = NewText(size / 2);
        memcpy(copy, bytes, size & ~1u);
        return copy;
    }
    if (size >= 2 && first == kSwappedMark) {
        // A trailing odd byte is no unit: it is left out.
        const uint32_t units = size / 2;
        char16_t *text = NewText(units);
        for (uint32_t i = 0; i < units; ++i)
            text[i] = static_cast<char16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
        *outSize = units * 2;
        return text;
    }
    const void *zero = size ? memchr(bytes, 0, size) : nullptr;
    const size_t length = zero ? static_cast<size_t>(static_cast<const uint8_t *>(zero) - bytes) : size;
    return FromNarrow(bytes, length, outSize);
}
