// The text readers of the runtime library over any bytes: the per-unit UTF-8
// decoder, the system-boundary conversions and the formatter with a format
// it has never seen (as a localised text would be).
//
// Input: one byte that selects the reader, then its text. Every output must
// stay inside its buffer (the sanitizers watch) and end with a terminator,
// and the results must agree with each other as stated below.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Base/exe/ExeApi.h"
#include "Base/files/RtlApi.h"

namespace {

void Check(bool ok) {
    if (!ok)
        abort();
}

// The text as an exactly sized, terminated block, so that a read past the
// terminator is caught.
template <typename Ch>
std::vector<Ch> Terminated(const uint8_t *data, size_t size) {
    size_t n = size / sizeof(Ch);
    std::vector<Ch> text(n + 1, 0);
    memcpy(text.data(), data, n * sizeof(Ch));
    for (size_t i = 0; i < n; ++i)
        if (text[i] == 0)
            text[i] = 1;  // one text, not several
    return text;
}

void FromUtf8(const uint8_t *data, size_t size) {
    std::vector<char> text = Terminated<char>(data, size);
    for (uint32_t room : {0u, 1u, 2u, 7u, static_cast<uint32_t>(size + 1)}) {
        std::vector<char16_t> out(room + 1, 0x5A5A);
        uint32_t n = StrFromUtf8(out.data(), text.data(), room);
        Check(room == 0 ? (n == 0 && out[0] == 0x5A5A) : (n < room && out[n] == 0));
        Check(out[room] == 0x5A5A);
        // Every unit read back encodes within the per-unit size.
        if (room == size + 1) {
            std::vector<char> again(StrUtf8Size(out.data()));
            Check(StrToUtf8(again.data(), out.data(), static_cast<uint32_t>(again.size())) == again.size() - 1);
        }
    }
}

void SystemText(const uint8_t *data, size_t size) {
    std::vector<char> narrow = Terminated<char>(data, size);
    std::vector<char16_t> wide(size + 1);
    uint32_t units = OsAnsiToWide(wide.data(), narrow.data(), static_cast<int32_t>(wide.size()));
    Check(units <= size && wide[units] == 0);
    // Decoded text is well formed: encoding and decoding it again is exact.
    std::vector<char> back(4 * units + 1);
    uint32_t bytes = OsWideToAnsi(back.data(), wide.data(), static_cast<int32_t>(back.size()));
    std::vector<char16_t> again(units + 1);
    Check(OsAnsiToWide(again.data(), back.data(), static_cast<int32_t>(again.size())) == units);
    Check(memcmp(again.data(), wide.data(), units * sizeof(char16_t)) == 0);
    // A cut is at a whole character: the shorter output is a prefix.
    for (int32_t room = 0; room < 9 && static_cast<uint32_t>(room) <= bytes; ++room) {
        std::vector<char> cut(static_cast<size_t>(room) + 1, 'Z');
        uint32_t n = OsWideToAnsi(cut.data(), wide.data(), room);
        Check(room == 0 ? n == 0 : (n < static_cast<uint32_t>(room) && cut[n] == 0));
        Check(memcmp(cut.data(), back.data(), n) == 0 && cut[static_cast<size_t>(room)] == 'Z');
    }
}

template <typename Ch>
void Format(const uint8_t *data, size_t size) {
    std::vector<Ch> format = Terminated<Ch>(data, size);
    static const char16_t wideText[] = {u'w', 0xD83D, 0xDE00, 0xDC00, 0};
    const StrArg args[] = {StrArg(-42), StrArg(int64_t{1} << 40), StrArg(2.5), StrArg("n\xc3\xa9"),
                           StrArg(wideText), StrArg(static_cast<const void *>(data)), StrArg(7u)};
    constexpr uint32_t kArgs = sizeof args / sizeof args[0];
    std::vector<Ch> full(4096);
    size_t length = 0;
    uint32_t n;
    if constexpr (sizeof(Ch) == 1)
        n = StrFormatArgsA(full.data(), 4096, format.data(), args, kArgs, &length);
    else
        n = StrFormatArgsW(full.data(), 4096, format.data(), args, kArgs, &length);
    Check(n == (length < 4096 ? length : 4095) && full[n] == 0);
    // A smaller buffer holds a prefix of the same text.
    for (uint32_t room : {0u, 1u, 5u, 64u}) {
        std::vector<Ch> cut(room + 1, 0x5A);
        uint32_t m;
        size_t again = 0;
        if constexpr (sizeof(Ch) == 1)
            m = StrFormatArgsA(cut.data(), room, format.data(), args, kArgs, &again);
        else
            m = StrFormatArgsW(cut.data(), room, format.data(), args, kArgs, &again);
        Check(again == length && cut[room] == 0x5A);
        if (room)
            Check(m == (length < room ? length : room - 1) && cut[m] == 0 &&
                  memcmp(cut.data(), full.data(), m * sizeof(Ch)) == 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > 4096)
        return 0;
    switch (data[0] % 4) {
    case 0: FromUtf8(data + 1, size - 1); break;
    case 1: SystemText(data + 1, size - 1); break;
    case 2: Format<char>(data + 1, size - 1); break;
    case 3: Format<char16_t>(data + 1, size - 1); break;
    }
    return 0;
}
