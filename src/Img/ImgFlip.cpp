// Flips: every level mirrored in place. Uncompressed levels swap pixels and
// rows; DXT levels of whole blocks move their blocks and rearrange the index
// and alpha fields inside each block with shifts and masks, so colours stay
// exactly as they were. A level inside one block has its texels moved within
// the block; only levels that are neither go through ARGB 8888 and are
// encoded again.
//
// The registry is built on its first look-up (std::call_once) by code that
// the look-up references, so no flipper can be dropped by the linker; it is
// never destroyed and only read afterwards.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Hash.h"
#include "Img/ImgApi.h"
#include "Img/ImgInt.h"

namespace {

using IImg::Load32;
using IImg::Load64;
using IImg::Store32;
using IImg::Store64;

// Non-null only while BuildFlippers runs. The CImgFlipper constructor reads it to learn which
// table to join, and RegistryInsert ends in FATAL when it is null, so a flipper cannot be made
// anywhere else.
CHashTable<CImgFlipper> *g_flippersBuilding = nullptr;


// ---------------------------------------------------------------------------
// Pixel flippers.
// ---------------------------------------------------------------------------
template <uint32_t N>
struct Pixel {
    // A byte array has alignment 1 and no padding, so a row at any address can be viewed as
    // Pixel<N>, including the 3-byte pixels.
    uint8_t b[N];
};

template <uint32_t N>
void ReverseRow(uint8_t *row, uint32_t width) {
    auto *p = reinterpret_cast<Pixel<N> *>(row);
    std::reverse(p, p + width);
}

// The key's kind is the pixel size in bits: 8, 16, 24 or 32. These cannot collide with block kinds
// 0 to 3, which is why both families share one table.
template <uint32_t N>
class CPixelFlipper final : public CImgFlipper {
public:
    CPixelFlipper(uint32_t horizontal, uint32_t vertical) : CImgFlipper({N * 8, horizontal, vertical}) {}

    // Works in place. Bytes between the end of a row's pixels and the pitch are left alone.
    void Flip(uint8_t *level, ImgSize size, uint32_t pitch) const override {
        const uint32_t w = size.width, h = size.height;
        const size_t rowBytes = size_t(w) * N;
        if (!key.vertical) {
            for (uint32_t y = 0; y < h; ++y)
                ReverseRow<N>(level + size_t(y) * pitch, w);
            return;
        }
        // Each pass settles a row and its mirror together, so stopping at h / 2 matters: going on
        // would swap them back. With both flags in a 3x3 level, pixel 0 of row 0 trades places
        // with pixel 2 of row 2.
        for (uint32_t y = 0; y < h / 2; ++y) {
            uint8_t *a = level + size_t(y) * pitch;
            uint8_t *b = level + size_t(h - 1 - y) * pitch;
            if (!key.horizontal) {
                std::swap_ranges(a, a + rowBytes, b);
            } else {
                auto *pa = reinterpret_cast<Pixel<N> *>(a);
                auto *pb = reinterpret_cast<Pixel<N> *>(b);
                for (uint32_t x = 0; x < w; ++x)
                    std::swap(pa[x], pb[w - 1 - x]);
            }
        }
        // An odd height leaves a middle row that the loop above skips. A vertical flip keeps it as
        // it is, but with both flags it must still be reversed: row 1 of 3.
        if (key.horizontal && (h & 1))
            ReverseRow<N>(level + size_t(h / 2) * pitch, w);
    }
};

// ---------------------------------------------------------------------------
// Block flippers. Kind 0: colour part; 1: explicit alpha, colour; 2:
// interpolated alpha, colour; 3: interpolated alpha.
// ---------------------------------------------------------------------------
uint32_t FlipBlockBytes(uint32_t kind) {
    return kind == 0 || kind == 3 ? 8 : 16;
}
bool HasColour(uint32_t kind) {
    return kind != 3;
}
uint32_t ColourOffset(uint32_t kind) {
    return kind == 0 ? 0 : 8;
}

// Colour indices: byte y holds row y, 2 bits per texel.
uint32_t ColourH(uint32_t x) {
    // Reverses the four 2-bit fields of each byte; the masks keep bits from leaking into the
    // neighbouring row. A row byte 0xE4 (texels 0, 1, 2, 3) gives 0x10 | 0x08 | 0x03 = 0x1B
    // (texels 3, 2, 1, 0).
    return (x & 0x03030303u) << 6 | (x & 0x0C0C0C0Cu) << 2 | (x >> 2 & 0x0C0C0C0Cu) | (x >> 6 & 0x03030303u);
}
uint32_t ColourV(uint32_t x) {
    // Rows are whole bytes, so reversing the byte order swaps row 0 with 3 and row 1 with 2.
    return __builtin_bswap32(x);
}
// Explicit alpha: 16-bit word y holds row y, a nibble per texel.
uint64_t ExplicitH(uint64_t x) {
    // Reverses the nibbles inside each 16-bit row: 0x4321 becomes 0x1000 | 0x0200 | 0x0030 |
    // 0x0004 = 0x1234.
    const uint64_t m0 = 0x000F000F000F000Full, m1 = 0x00F000F000F000F0ull;
    return (x & m0) << 12 | (x & m1) << 4 | (x >> 4 & m1) | (x >> 12 & m0);
}
uint64_t ExplicitV(uint64_t x) {
    return x << 48 | (x & 0xFFFF0000ull) << 16 | (x >> 16 & 0xFFFF0000ull) | x >> 48;
}
// Interpolated alpha: the 48 index bits above the two endpoint bytes; 12
// bits per row, 3 per texel.
uint64_t InterpH(uint64_t x) {
    // m0 picks texel 0 of each 12-bit row and m1 texel 1; the right shifts bring texels 3 and 2
    // down to the same masks. A row 0x688 (indices 0, 1, 2, 3) becomes 0x40 | 0x10 | 0x03 = 0x053.
    const uint64_t idx = x >> 16;
    const uint64_t m0 = 0x007007007007ull, m1 = m0 << 3;
    const uint64_t r = (idx & m0) << 9 | (idx & m1) << 3 | (idx >> 3 & m1) | (idx >> 9 & m0);
    // The two endpoint bytes go back unchanged and in the same order, because their order selects
    // how the indices are interpreted.
    return (x & 0xFFFF) | r << 16;
}
uint64_t InterpV(uint64_t x) {
    const uint64_t idx = x >> 16;
    // Rows 0 and 3 trade places across 36 bits, rows 1 and 2 across 12.
    const uint64_t r = (idx & 0xFFF) << 36 | (idx & 0xFFF000) << 12 | (idx >> 12 & 0xFFF000) | (idx >> 36 & 0xFFF);
    return (x & 0xFFFF) | r << 16;
}

// Mirrors the full 4x4 texels of one block in place. It fits only blocks whose texels all belong
// to the level in the flipped direction; smaller levels need FlipSingleBlock. The two directions
// are independent, so their order does not matter.
void Rearrange(uint8_t *block, uint32_t kind, bool horizontal, bool vertical) {
    if (kind == 1) {
        uint64_t a = Load64(block);
        if (horizontal)
            a = ExplicitH(a);
        if (vertical)
            a = ExplicitV(a);
        Store64(block, a);
    } else if (kind == 2 || kind == 3) {
        uint64_t a = Load64(block);
        if (horizontal)
            a = InterpH(a);
        if (vertical)
            a = InterpV(a);
        Store64(block, a);
    }
    if (HasColour(kind)) {
        // The first 4 bytes of the colour part are its two end points, which stay put; only the 4
        // index bytes after them are rewritten.
        uint8_t *c = block + ColourOffset(kind) + 4;
        uint32_t i = Load32(c);
        if (horizontal)
            i = ColourH(i);
        if (vertical)
            i = ColourV(i);
        Store32(c, i);
    }
}

class CBlockFlipper final : public CImgFlipper {
public:
    CBlockFlipper(uint32_t kind, uint32_t horizontal, uint32_t vertical)
        : CImgFlipper({kind, horizontal, vertical}) {}

    void Flip(uint8_t *level, ImgSize size, uint32_t pitch) const override {
        const uint32_t bytes = FlipBlockBytes(key.kind);
        // The width must be a multiple of 4, but the height may not be when the flip is only
        // horizontal, since texels then stay in their row. Rounding up includes that last part
        // row: height 6 gives 2 block rows.
        const uint32_t cols = size.width / 4, rows = (size.height + 3) / 4;
        const bool h = key.horizontal, v = key.vertical;
        uint8_t tmp[16];
        for (uint32_t by = 0; by < rows; ++by) {
            for (uint32_t bx = 0; bx < cols; ++bx) {
                const uint32_t mx = h ? cols - 1 - bx : bx, my = v ? rows - 1 - by : by;
                // Linear block numbers decide which end of a pair does the work. In a row of 3
                // blocks flipped horizontally, block 0 swaps with 2, block 1 is its own mirror,
                // and block 2 is skipped because 2 > 0.
                const uint64_t a = uint64_t(by) * cols + bx, b = uint64_t(my) * cols + mx;
                if (a > b)
                    continue;  // its pair was done from the other end
                uint8_t *pa = level + size_t(by) * pitch + size_t(bx) * bytes;
                uint8_t *pb = level + size_t(my) * pitch + size_t(mx) * bytes;
                // A block that is its own mirror must be rearranged once only; a second pass would
                // undo the first.
                if (a != b) {
                    memcpy(tmp, pa, bytes);
                    memcpy(pa, pb, bytes);
                    memcpy(pb, tmp, bytes);
                    Rearrange(pb, key.kind, h, v);
                }
                Rearrange(pa, key.kind, h, v);
            }
        }
    }

    // Mirrors within the level's own w by h texels, not within the 4x4 block. At width 2, texels 0
    // and 1 swap, whereas Rearrange would move them to columns 3 and 2, outside the level. Fields
    // of texels beyond the level keep their old bits.
    void FlipSingleBlock(uint8_t *block, ImgSize size) const override {
        const uint32_t w = size.width, h = size.height;
        ASSERTMSG(w >= 1 && w <= 4 && h >= 1 && h <= 4, "ImgFlip: single block of a bad size");
        const bool fh = key.horizontal && w > 1, fv = key.vertical && h > 1;
        if (!fh && !fv)
            return;
        const uint32_t kind = key.kind;
        // The old fields are read from alpha and idx while the results collect in newAlpha and
        // newIdx, so a texel already moved is not read again as a source.
        const uint64_t alpha = kind == 0 ? 0 : Load64(block);
        uint64_t newAlpha = alpha;
        uint8_t *c = block + ColourOffset(kind) + 4;
        const uint32_t idx = HasColour(kind) ? Load32(c) : 0;
        uint32_t newIdx = idx;
        for (uint32_t y = 0; y < h; ++y) {
            for (uint32_t x = 0; x < w; ++x) {
                const uint32_t tx = fh ? w - 1 - x : x, ty = fv ? h - 1 - y : y;
                const uint32_t from = 4 * y + x, to = 4 * ty + tx;
                if (HasColour(kind)) {
                    newIdx &= ~(3u << (2 * to));
                    newIdx |= (idx >> (2 * from) & 3u) << (2 * to);
                }
                if (kind == 1) {
                    newAlpha &= ~(uint64_t(15) << (4 * to));
                    newAlpha |= (alpha >> (4 * from) & 15) << (4 * to);
                } else if (kind >= 2) {
                    // The index fields start above the 16 endpoint bits; texel 15 ends at bit 63.
                    newAlpha &= ~(uint64_t(7) << (16 + 3 * to));
                    newAlpha |= (alpha >> (16 + 3 * from) & 7) << (16 + 3 * to);
                }
            }
        }
        // Kind 0 has its colour part in these first 8 bytes, so storing the alpha word there would
        // wipe out the end points and indices.
        if (kind != 0)
            Store64(block, newAlpha);
        if (HasColour(kind))
            Store32(c, newIdx);
    }
};

CHashTable<CImgFlipper> *BuildFlippers() {
    auto *table = new CHashTable<CImgFlipper>;  // never destroyed: flips may run during exit
    g_flippersBuilding = table;
    // There is no entry for neither flag, because ImgFlip returns before looking one up. Each pair
    // of flags gets 4 pixel and 4 block flippers, 24 in all.
    static const uint32_t kFlags[3][2] = {{1, 0}, {0, 1}, {1, 1}};
    for (const auto &f : kFlags) {
        // The result of new is not kept here: the base constructor links the object into the
        // table, which is then the way to reach it.
        new CPixelFlipper<1>(f[0], f[1]);
        new CPixelFlipper<2>(f[0], f[1]);
        new CPixelFlipper<3>(f[0], f[1]);
        new CPixelFlipper<4>(f[0], f[1]);
        for (uint32_t kind = 0; kind < 4; ++kind)
            new CBlockFlipper(kind, f[0], f[1]);
    }
    g_flippersBuilding = nullptr;
    return table;
}

// A block format not listed here, such as DXTN, cannot be flipped and ends in FATAL.
uint32_t BlockKind(ImgFormat format) {
    switch (format) {
    case kImgFmtDxt1:
        return 0;
    case kImgFmtDxt2:
    case kImgFmtDxt3:
        return 1;
    case kImgFmtDxt4:
    case kImgFmtDxt5:
    case kImgFmtDxtL:
        return 2;
    case kImgFmtDxtA:
        return 3;
    default:
        FATAL("ImgFlip: no block kind for the format");
    }
}

const CImgFlipper &Find(ImgFlipKey key) {
    const CImgFlipper *f = ImgFlipFind(key);
    ASSERTMSG(f != nullptr, "ImgFlip: no flipper for the key");
    return *f;
}

}  // namespace

// Runs before the derived part exists, so registration relies only on key and link. The key must
// be set first and must not change later, as its hash chose the bucket.
CImgFlipper::CImgFlipper(ImgFlipKey k) : key(k) {
    IImg::RegistryInsert(g_flippersBuilding, this, &link, ImgFlipHash(k),
                         "ImgFlip: flipper made outside the registry's build");
}

// Pixel flippers inherit this. ImgFlip does not reach it for them, because with a block size of
// 1x1 every level passes its whole-block loop.
void CImgFlipper::FlipSingleBlock(uint8_t *, ImgSize) const {
    FATAL("ImgFlip: single-block flip of a pixel kind");
}

const CHashTable<CImgFlipper> *ImgFlipRegistry() {
    static std::once_flag once;
    static CHashTable<CImgFlipper> *table;
    // Threads that arrive during the first build wait here until the table is complete, so later
    // look-ups need no lock.
    std::call_once(once, [] { table = BuildFlippers(); });
    return table;
}

const CImgFlipper *ImgFlipFind(ImgFlipKey key) {
    return HashFind(ImgFlipRegistry(), ImgFlipHash(key), [&](const CImgFlipper *f) {
        return f->key.kind == key.kind && f->key.horizontal == key.horizontal && f->key.vertical == key.vertical;
    });
}

// Takes the levels largest first, in three stages that share w, h and i. A 16x16 DXT1 chain flips
// 16, 8 and 4 as whole blocks, then 2 and 1 inside one block. A 12x12 chain flips 12 as whole
// blocks, then 6, 3 and 1 go through ARGB 8888, since the last stage takes all that remains.
void ImgFlip(uint8_t *const *levels, ImgFormat format, uint32_t width, uint32_t height, uint32_t levelCount,
             uint32_t horizontal, uint32_t vertical) {
    if (!horizontal && !vertical)
        return;
    // The flags are compared exactly with the registry's keys, so another non-zero value would
    // find no flipper.
    ASSERTMSG(horizontal <= 1 && vertical <= 1, "ImgFlip: flags are 0 or 1");
    ImgSize block;
    ImgFmtGetBlockSize(format, &block);
    const uint32_t bpp = ImgFmtGetBitsPerPixel(format);
    const bool blocks = ImgFmtGetFlags(format) & IMG_FMT_BLOCKS;
    const uint32_t kind = blocks ? BlockKind(format) : bpp;
    const CImgFlipper &flipper = Find({kind, horizontal, vertical});

    uint32_t w = width, h = height, i = 0;
    auto halve = [&] {
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
        ++i;
    };
    // Whole blocks (every uncompressed level qualifies).
    while (i < levelCount && w % block.width == 0 && (!vertical || h % block.height == 0)) {
        // Bytes in one row of blocks: DXT1 at width 16 gives 16 * 4 * 4 / 8 = 32, four blocks of
        // 8. The product is formed in 64 bits so that a wide level cannot overflow before the
        // division.
        const uint32_t pitch = uint32_t(uint64_t(w) * bpp * block.height / 8);
        flipper.Flip(levels[i], {w, h}, pitch);
        halve();
    }
    // Levels inside one block.
    while (i < levelCount && w <= 4 && h <= 4) {
        flipper.FlipSingleBlock(levels[i], {w, h});
        halve();
    }
    if (i == levelCount)
        return;
    // The rest through ARGB 8888, in a scratch sized for the first of them.
    const CImgFlipper &argb = Find({32, horizontal, vertical});
    // Later levels are no larger than this one, so a single allocation serves them all.
    auto *scratch = static_cast<uint8_t *>(MEM_ALLOC(size_t(w) * h * 4, 0));
    uint8_t *const scratchLevel[1] = {scratch};
    while (i < levelCount) {
        ImgBltConvert(scratchLevel, nullptr, kImgFmtArgb8888, nullptr, &levels[i], nullptr, format, nullptr, {w, h},
                      1, 0, nullptr);
        argb.Flip(scratch, {w, h}, w * 4);
        ImgBltConvert(&levels[i], nullptr, format, nullptr, scratchLevel, nullptr, kImgFmtArgb8888, nullptr, {w, h},
                      1, 0, nullptr);
        halve();
    }
    MemFree(scratch);
}
