// The DDS reader over any bytes: whatever the probe accepts must read
// without a fault, as a 2D texture and, for a cube, face by face; what it
// reads must write out as a file the probe accepts again with the same
// format, size and level count.
// Seeds: fuzz/make_dds_seeds.py.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Array.h"
#include "Img/ImgApi.h"

namespace {

void Check(bool ok) {
    if (!ok)
        abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 20))
        return 0;
    // An exactly sized copy, so a read past the data is caught.
    auto *bytes = static_cast<uint8_t *>(MEM_ALLOC(size ? size : 1, 0));
    if (size)
        memcpy(bytes, data, size);
    ImgFormat format;
    ImgSize dims;
    uint32_t levels, kind;
    if (ImgDdsProbe(bytes, size, &format, &dims, &levels, &kind)) {
        Check(format < kImgFmtCount && !(ImgFmtGetFlags(format) & IMG_FMT_PALETTED));
        Check(dims.width >= 1 && dims.height >= 1 && dims.width <= kImgMaxSide && dims.height <= kImgMaxSide);
        Check(levels >= 1 && levels <= ImgCalcLevelCount(dims) && kind <= kImgDdsKindCube);
        // Every accepted size is allowed; the fuzzer keeps to the smaller
        // ones so each run stays quick.
        if (ImgCalcLevelSize(format, dims, 0) <= (16u << 20)) {
            ImgImage image = ImgCreate(format, dims, levels, nullptr);
            ImgDdsRead(bytes, size, format, dims, levels, image, nullptr);
            if (kind == kImgDdsKindCube) {
                ImgCubeImage cube = ImgCreateCube(format, dims, levels);
                ImgDdsReadCube(bytes, size, format, dims, levels, cube);
                ImgDestroy(cube);
            }
            CArray<uint8_t> out;
            Check(ImgDdsWrite(image, nullptr, format, dims, levels, &out));
            ImgFormat f2;
            ImgSize d2;
            uint32_t l2, k2;
            Check(ImgDdsProbe(out.data, out.count, &f2, &d2, &l2, &k2));
            Check(f2 == format && d2.width == dims.width && d2.height == dims.height && l2 == levels);
            ImgDestroy(image);
        }
    }
    MemFree(bytes);
    return 0;
}
