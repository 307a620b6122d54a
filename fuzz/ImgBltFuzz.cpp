// Every registered converter over any bytes: the first three bytes choose
// the key (destination, source, flags), the next two the area (1..16 pixels
// a side) and the row padding of each side; the rest fill the source and
// the destination, in buffers that end right after each area's last row.
// A converter must stay inside both areas and leave the padding between
// destination rows alone.
// Seeds: fuzz/make_imgblt_seeds.py.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Base/rtl/Hash.h"
#include "Img/ImgApi.h"

namespace {

void Check(bool ok) {
    if (!ok)
        abort();
}

struct Side {
    uint32_t rowBytes, rows, pitch;
    std::vector<uint8_t> bytes;
};

// An area of `format` with `padding` bytes between rows, filled from data
// (cycled) starting at *at.
Side MakeSide(ImgFormat format, ImgSize size, uint32_t padding, const uint8_t *data, size_t count, size_t *at) {
    ImgSize block;
    ImgFmtGetBlockSize(format, &block);
    Side s;
    s.rowBytes = (size.width + block.width - 1) / block.width * block.width * block.height *
                 ImgFmtGetBitsPerPixel(format) / 8;
    s.rows = (size.height + block.height - 1) / block.height;
    s.pitch = s.rowBytes + padding;
    s.bytes.resize(size_t(s.pitch) * (s.rows - 1) + s.rowBytes);
    for (uint8_t &b : s.bytes) {
        b = count ? data[*at % count] : 0;
        ++*at;
    }
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 5 || size > (1u << 16))
        return 0;
    const ImgConverterKey key{data[0] % kImgFmtCount, data[1] % kImgFmtCount, data[2] % 6u};
    const CImgConverter *c = HashFind(ImgConverterRegistry(), ImgConverterHash(key), [&](const CImgConverter *e) {
        return e->key.destination == key.destination && e->key.source == key.source && e->key.flags == key.flags;
    });
    if (!c)
        return 0;
    const ImgSize area{1u + (data[3] & 15u), 1u + (data[3] >> 4)};
    const uint8_t *rest = data + 5;
    const size_t count = size - 5;
    size_t at = 0;
    Side src = MakeSide(key.source, area, data[4] & 7u, rest, count, &at);
    Side dst = MakeSide(key.destination, area, data[4] >> 5, rest, count, &at);
    uint32_t palette[256], other[256];
    for (uint32_t i = 0; i < 256; ++i) {
        palette[i] = count ? uint32_t(rest[(4 * i) % count]) * 0x01010101u ^ i : i;
        other[i] = ~palette[i];
    }
    // The colour map is dear to build: only palettized destinations get one.
    uint8_t *map = key.destination == kImgFmtP8 ? ImgPalMapCreate(palette) : nullptr;
    const std::vector<uint8_t> before = dst.bytes;
    c->Convert(dst.bytes.data(), palette, map, dst.pitch, src.bytes.data(), other, src.pitch, area);
    for (size_t k = 0; k < before.size(); ++k) {
        if (k % dst.pitch >= dst.rowBytes)
            Check(dst.bytes[k] == before[k]);
    }
    if (map)
        ImgPalMapDestroy(map);
    return 0;
}
