// The chunk file reader over any bytes, opened as a copy and in place (over
// an exactly sized block, so a read past the image is caught). Both must
// index the same chunks; writing the index out and opening that again must
// give the same file; and every chunk of the written file, walked here
// independently, must be what RiffGetChunk returns for its id.
// Seeds: fuzz/make_riff_seeds.py.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Base/files/RtlApi.h"

namespace {

void Check(bool ok) {
    if (!ok)
        abort();
}

std::vector<uint8_t> Write(HRiff riff) {
    CArray<uint8_t> out;
    RiffWrite(riff, &out);
    return std::vector<uint8_t>(out.begin(), out.end());
}

uint32_t Load32(const uint8_t *p) {
    return p[0] | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 20))
        return 0;
    auto *image = static_cast<uint8_t *>(MEM_ALLOC(size ? size : 1, 0));
    if (size)
        memcpy(image, data, size);
    const uint32_t n = static_cast<uint32_t>(size);
    const uint8_t type = RiffGetType(n, image);
    HRiff copy = RiffOpen(0, n, image);
    HRiff inPlace = RiffOpen(kRiffInPlace, n, image);
    Check((copy != nullptr) == (type != 0) && (inPlace != nullptr) == (type != 0));
    if (type) {
        const std::vector<uint8_t> written = Write(copy);
        Check(written.size() <= size && written[4] == type);
        Check(Write(inPlace) == written);
        HRiff again = RiffOpen(kRiffInPlace, static_cast<uint32_t>(written.size()), written.data());
        Check(again && Write(again) == written);
        HandleClose(HandleOf(again));
        // The written chunks, walked with no help from the reader.
        for (size_t at = 5; at < written.size();) {
            Check(written.size() - at >= 8);
            const uint32_t id = Load32(&written[at]);
            const uint32_t chunkSize = Load32(&written[at + 4]);
            Check(chunkSize != 0 && written.size() - at - 8 >= chunkSize);
            uint32_t got = 0;
            const void *chunk = RiffGetChunk(inPlace, id, &got);
            Check(chunk && got == chunkSize && memcmp(chunk, &written[at + 8], got) == 0);
            Check(chunk >= image && static_cast<const uint8_t *>(chunk) + got <= image + size);
            RiffReleaseChunk(inPlace, id);
            at += 8 + size_t{chunkSize};
        }
    }
    HandleCloseSafe(HandleOf(copy));
    HandleCloseSafe(HandleOf(inPlace));
    MemFree(image);
    return 0;
}
