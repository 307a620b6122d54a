// The TGA, BMP, DCX, PCX and PSD readers over any bytes: each probe of the
// reader list is tried on its own (so a file taken by an earlier reader
// still reaches the later ones), and whatever a probe accepts must read
// without a fault into an image of exactly the probed size.
// Seeds: fuzz/make_imgfile_seeds.sh.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Base/rtl/ExeBase.h"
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
    uint32_t count;
    const ImgFileReader *readers = ImgFileReaders(&count);
    for (uint32_t r = 0; r < count; ++r) {
        if (!strcmp(readers[r].name, "QTEX") || !strcmp(readers[r].name, "DDS"))
            continue;  // fuzz targets of their own
        ImgFormat format;
        ImgSize dims;
        uint32_t levels;
        if (!readers[r].probe(bytes, size, &format, &dims, &levels))
            continue;
        Check(format < kImgFmtCount && !(ImgFmtGetFlags(format) & IMG_FMT_BLOCKS));
        Check(dims.width >= 1 && dims.height >= 1 && dims.width <= kImgMaxSide && dims.height <= kImgMaxSide);
        Check(levels >= 1 && levels <= ImgCalcLevelCount(dims));
        // Every accepted size is allowed; the fuzzer keeps to the smaller
        // ones so each run stays quick.
        if (ImgCalcLevelSize(format, dims, 0) > (16u << 20))
            continue;
        uint32_t *palette = nullptr;
        const bool paletted = (ImgFmtGetFlags(format) & IMG_FMT_PALETTED) != 0;
        ImgImage image = ImgCreate(format, dims, levels, paletted ? &palette : nullptr);
        readers[r].read(bytes, size, format, dims, levels, image, palette);
        ImgDestroy(image);
    }
    MemFree(bytes);
    return 0;
}
