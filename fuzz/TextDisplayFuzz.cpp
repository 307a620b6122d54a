// Decode requests over outside data: any words (rejected by TextIsEncoded
// or decoded) against any block of string records as every file of the
// request's language, through the cache, the stages and the grammar
// fix-ups. Never a crash or an assertion; the callback runs at most once,
// and a request whose callback has not run is still pending (it waits on a
// string the block does not hold). Seeds: fuzz/make_display_seeds.py.
//
// Input: byte 0 strings per file - 1 (mod 64); byte 1 language (mod 11) and
// gender (bit 7); bytes 2..3 the word count (little-endian); the words; the
// rest is the block.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Base/files/RtlApi.h"
#include "Text/textint.h"
#include "TextFuzzFiles.h"

namespace {

constexpr uint32_t kFiles = 8;

uint32_t g_calls;

void Check(bool ok) {
    if (!ok)
        abort();
}

void Fetch(uint32_t) {}

void Delivered(void *, const char16_t *text) {
    ++g_calls;
    // The display text holds no control character but the line feed.
    for (; *text; ++text)
        Check(*text == 10 || *text >= 32);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 4 || size > (1u << 20))
        return 0;
    const uint32_t stringsPerFile = data[0] % 64 + 1;
    const uint32_t language = (data[1] & 0x7F) % 11;
    const uint32_t gender = data[1] >> 7;
    uint32_t count = uint32_t(data[2] | data[3] << 8);
    if (4 + 2 * size_t(count) > size)
        count = uint32_t((size - 4) / 2);
    g_calls = 0;
    text_fuzz::ServeBytes(data + 4 + 2 * count, uint32_t(size - 4 - 2 * count));
    CPropContext *context = PropContextCreate(kPropInteractive);
    PropSetContext(context);
    // An exactly sized copy: a read past the TERM_FINAL is caught.
    auto *words = static_cast<char16_t *>(MEM_ALLOC((count + 1) * sizeof(char16_t), 0));
    for (uint32_t n = 0; n < count; ++n)
        words[n] = char16_t(data[4 + 2 * n] | data[5 + 2 * n] << 8);
    words[count] = TERM_FINAL;
    if (TextIsEncoded(words)) {
        TextSetFetchCallback(Fetch, stringsPerFile);
        char16_t names[kFiles][3];
        FileName rows[kFiles];
        for (uint32_t n = 0; n < kFiles; ++n) {
            FileIdToName(9000 + n, names[n]);
            rows[n] = names[n];
        }
        TextSetLanguageFiles(language, kFiles, rows);
        TextSetLanguage(language);
        TextSetGender(gender);
        TextDecodeRequest(words, Delivered, nullptr);
        for (uint32_t pump = 0; pump < 4 && !g_calls; ++pump)
            TextPump(1000);
        Check(g_calls <= 1);
        const CList<TextRequest> *inUse = &TextGetContext()->requestsInUse;
        Check(g_calls == 1 ? !ListFirst(inUse) : ListFirst(inUse) != nullptr);
    }
    MemFree(words);
    PropSetContext(nullptr);
    PropContextDestroy(context);
    TextSetFileIoForTest(nullptr);
    return 0;
}
