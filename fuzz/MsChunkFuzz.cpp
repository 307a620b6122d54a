// The tagged-record readers over any bytes: the first byte picks the form
// (0..2) and an expected tag; the rest is walked record by record with
// every reader. No reader may move the cursor past the end, a record the
// full forms accept must lie inside the data, and a skip must agree with a
// read of any tag.
// Seeds: fuzz/make_map_seeds.py.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Engine/Services/MsChunk.h"

namespace {

void Check(bool ok) {
    if (!ok)
        abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > (1u << 20))
        return 0;
    const uint32_t form = data[0] % 3;
    const uint32_t expected = data[0];
    auto *bytes = static_cast<uint8_t *>(MEM_ALLOC(size - 1 ? size - 1 : 1, 0));
    memcpy(bytes, data + 1, size - 1);
    const uint8_t *end = bytes + (size - 1);
    const bool full = form != kMapFormStripped;
    const uint8_t *at = bytes;
    while (at < end) {
        const uint8_t *before = at;
        uint32_t tag = 0, length = 0;
        const int any = MsChunkReadAnyTag(form, &at, end, &tag, full ? &length : nullptr);
        Check(at <= end && at >= before);
        if (full) {
            const uint8_t *skip = before;
            const int skipped = MsChunkSkip(form, &skip, end);
            Check(skip <= end);
            Check(skipped == any);
            if (any) {
                Check(uint64_t(end - at) >= length);
                Check(skip == at + length);
                const uint8_t *again = before;
                uint32_t againLength = 0;
                Check(MsChunkReadTag(form, &again, end, tag, &againLength) == 1 && againLength == length);
                const uint8_t *other = before;
                Check(MsChunkReadTag(form, &other, end, (tag + 1) & 0xff, nullptr) == 0 && other == at);
                at += length;
            } else {
                break;
            }
        } else {
            Check(at == before + 1);
            const uint8_t *again = before;
            Check(MsChunkReadTag(form, &again, end, expected, nullptr) == (tag == expected ? 1 : 0));
            Check(again == at);
        }
    }
    MemFree(bytes);
    return 0;
}
