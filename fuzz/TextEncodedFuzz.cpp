// Encoded text strings from outside: any words (two bytes each, a
// TERM_FINAL appended) through TextIsEncoded; an accepted string then goes
// through TextSubstitute and TextFindKey, which walk it in the checking
// mode, so a string the quiet check lets through must never fail an
// assertion or read outside its words. Seeds: fuzz/make_text_seeds.py.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Base/files/RtlApi.h"
#include "Text/TextApi.h"

namespace {

void Check(bool ok) {
    if (!ok)
        abort();
}

// Even player numbers have a name; odd ones have none.
TextString PlayerName(uint32_t player) {
    return player % 2 ? nullptr : TextEncodeIdParams(player % 1000, {{7, u"Name"}});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 16))
        return 0;
    CPropContext *context = PropContextCreate(kPropInteractive);
    PropSetContext(context);
    const uint32_t count = uint32_t(size / 2);
    // An exactly sized copy: a read past the TERM_FINAL is caught.
    auto *words = static_cast<char16_t *>(MEM_ALLOC((count + 1) * sizeof(char16_t), 0));
    for (uint32_t n = 0; n < count; ++n)
        words[n] = char16_t(data[2 * n] | data[2 * n + 1] << 8);
    words[count] = TERM_FINAL;
    if (TextIsEncoded(words)) {
        TextString replaced = TextSubstitute(words, 13, 15, PlayerName);
        Check(TextIsEncoded(replaced) == 1);
        const char16_t *end = words;
        while (*end != TERM_FINAL)
            ++end;
        uint32_t id = 0;
        uint64_t key = 0;
        TextReadIdKey(words, end + 1, &id, &key);
        uint64_t found = 0;
        TextFindKey(words, end + 1, id, &found);
        TextFindKey(replaced, nullptr, id, &found);
    }
    MemFree(words);
    PropSetContext(nullptr);
    PropContextDestroy(context);
    return 0;
}
