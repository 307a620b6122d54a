// ExeAddrParse over any text: it never asserts, a refusal leaves an all-zero
// record, and an accepted address formats and parses back to itself.
//
// Input: two bytes of default port (little-endian), then the text as
// UTF-16LE units (an odd last byte is dropped).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Base/exe/ExeApi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2)
        return 0;
    const uint32_t defaultPort = data[0] | (data[1] << 8);
    std::vector<char16_t> text((size - 2) / 2 + 1, 0);
    for (size_t i = 0; i + 1 < text.size(); ++i)
        text[i] = static_cast<char16_t>(data[2 + 2 * i] | (data[3 + 2 * i] << 8));

    ExeNetAddr a;
    memset(&a, 0x5A, sizeof a);
    static const ExeNetAddr zero{};
    if (!ExeAddrParse(&a, text.data(), defaultPort)) {
        if (memcmp(&a, &zero, sizeof a) != 0)
            abort();
        return 0;
    }
    if (a.family != 2 || a.ip == 0 || ExeAddrGetPort(&a) == 0 || memcmp(a.zero, zero.zero, sizeof a.zero) != 0)
        abort();
    char16_t formatted[32];
    ExeAddrFormat(&a, formatted, 32, 1);
    ExeNetAddr b;
    if (!ExeAddrParse(&b, formatted, 1) || memcmp(&a, &b, sizeof a) != 0)
        abort();
    return 0;
}
