// Unpacking: one half of the alpha range stretched over the whole range, in
// place, on every level. DXT5 levels decode and encode only the alpha half
// of a block, and skip blocks whose alpha0 is 0 without decoding them.
//
// The registry is built on its first look-up and only read afterwards.
#include <mutex>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Hash.h"
#include "Img/ImgApi.h"
#include "Img/ImgInt.h"

namespace {

// Finds the unpacker for a format and mode in a hash table and runs it over the levels of an
// image. The CImgUnpacker constructor enters each object in the table that this pointer names,
// which is set only while BuildUnpackers runs, so unpackers can be made nowhere else. The first
// call of ImgUnpackerRegistry triggers that build.
CHashTable<CImgUnpacker> *g_unpackersBuilding = nullptr;

class CArgbUnpacker final : public CImgUnpacker {
public:
    explicit CArgbUnpacker(uint32_t m) : CImgUnpacker(kImgFmtArgb8888, m) {}
    void Unpack(uint8_t *level, ImgSize size) const override {
        // Only byte 3 of each pixel, its alpha, is changed.
        const size_t n = size_t(size.width) * size.height;
        for (size_t i = 0; i < n; ++i)
            level[4 * i + 3] = uint8_t(ImgUnpackAlpha(level[4 * i + 3], mode));
    }
};

class CDxt5Unpacker final : public CImgUnpacker {
public:
    explicit CDxt5Unpacker(uint32_t m) : CImgUnpacker(kImgFmtDxt5, m) {}
    void Unpack(uint8_t *level, ImgSize size) const override {
        // Partial blocks at the edges count as whole ones: a 5x3 level has 2 * 1 = 2 blocks.
        const size_t blocks = size_t((size.width + 3) / 4) * ((size.height + 3) / 4);
        for (size_t b = 0; b < blocks; ++b) {
            uint8_t *block = level + 16 * b;
            if (block[0] == 0)
                continue;
            uint32_t px[16] = {};
            ImgDxtDecodeAlphaInterp(px, block);
            for (uint32_t &p : px)
                p = ImgUnpackAlpha(p >> 24, mode) << 24;
            ImgDxtEncodeAlphaInterp(block, px);
        }
    }
};

CHashTable<CImgUnpacker> *BuildUnpackers() {
    auto *table = new CHashTable<CImgUnpacker>;  // never destroyed
    g_unpackersBuilding = table;
    // The results are not dropped: each constructor links its object into the table.
    new CArgbUnpacker(IMG_UNPACK_LOW_HALF);
    new CArgbUnpacker(IMG_UNPACK_HIGH_HALF);
    new CDxt5Unpacker(IMG_UNPACK_LOW_HALF);
    new CDxt5Unpacker(IMG_UNPACK_HIGH_HALF);
    g_unpackersBuilding = nullptr;
    return table;
}

}  // namespace

CImgUnpacker::CImgUnpacker(ImgFormat f, uint32_t m) : format(f), mode(m) {
    IImg::RegistryInsert(g_unpackersBuilding, this, &link, ImgUnpackHash(f, m),
                         "ImgUnpack: unpacker made outside the registry's build");
}

const CHashTable<CImgUnpacker> *ImgUnpackerRegistry() {
    // Threads that arrive during the first build wait until it is done.
    static std::once_flag once;
    static CHashTable<CImgUnpacker> *table;
    std::call_once(once, [] { table = BuildUnpackers(); });
    return table;
}

uint32_t ImgUnpackAlpha(uint32_t alpha, uint32_t mode) {
    // Low half: 100 becomes 200, and 128 or more becomes 255. High half: 200 becomes 144, 255
    // becomes 254, and less than 128 becomes 0.
    if (mode == IMG_UNPACK_LOW_HALF)
        return alpha < 128 ? 2 * alpha : 255;
    return alpha >= 128 ? 2 * (alpha - 128) : 0;
}

void ImgUnpack(uint8_t *const *levels, ImgFormat format, ImgSize size, uint32_t levelCount, uint32_t mode) {
    // Format and mode are compared as well, since different pairs may share a hash.
    const CImgUnpacker *unpacker = HashFind(ImgUnpackerRegistry(), ImgUnpackHash(format, mode),
                                            [&](const CImgUnpacker *u) { return u->format == format && u->mode == mode; });
    ASSERTMSG(unpacker != nullptr, "ImgUnpack: no unpacker for the format and mode");
    for (uint32_t i = 0; i < levelCount; ++i)
        unpacker->Unpack(levels[i], IImg::LevelSize(size, i));
}
