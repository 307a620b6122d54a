// The whole reader list through the graphics core's entry: whatever any
// reader accepts decodes into an image without a fault, and a small one is
// then expanded as a compact texture (which fails quietly for formats the
// own format cannot hold).
// Seeds: fuzz/make_dds_seeds.py.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Array.h"
#include "Engine/Gr/GrApi.h"

namespace {

void Check(bool ok) {
    if (!ok)
        abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 20))
        return 0;
    auto *bytes = static_cast<uint8_t *>(MEM_ALLOC(size ? size : 1, 0));
    if (size)
        memcpy(bytes, data, size);
    ImgFormat format;
    ImgSize dims;
    uint32_t levels;
    // Probe first, so the fuzzer need not allocate what it will not read.
    if (GrImageProbeReader(bytes, uint32_t(size), {&format, &dims, &levels}) &&
        ImgCalcLevelSize(format, dims, 0) <= (16u << 20)) {
        ImgImage image = nullptr;
        Check(GrImageReadMemory(uint32_t(size), bytes, &image, nullptr, &format, &dims, &levels) == 1);
        Check(image != nullptr && format < kImgFmtCount && levels <= ImgCalcLevelCount(dims));
        GrImageDestroy(image);
        if (size >= 4 && memcmp(bytes, "QTEX", 4) == 0 && dims.width <= 64 && dims.height <= 64) {
            CArray<uint8_t> out;
            void *state = nullptr;
            int calls = 0;
            do {
                GrImageExpandQtex(uint32_t(size), bytes, &out, &state);
                Check(++calls < 100);
            } while (state);
        }
    }
    MemFree(bytes);
    return 0;
}
