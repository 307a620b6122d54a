// Images: one block per mip chain (or six chains for a cube), created,
// resized at the large end, validated and destroyed.
//
// The level table holds native pointers, so every byte offset of the layout
// follows the pointer size: the table of T entries takes T * sizeof(void *)
// bytes and a cube's face table 6 * sizeof(void *). A cube's chain is rounded
// up to a whole pointer so that every face's table is aligned.
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Str.h"
#include "Img/ImgApi.h"
#include "Img/ImgInt.h"

namespace {

constexpr uint64_t kPtr = sizeof(uint8_t *);
constexpr uint64_t kPaletteBytes = kImgPaletteEntries * 4;
constexpr uint64_t kFaces = 6;
constexpr uint64_t kFaceTable = kFaces * kPtr;
constexpr uint32_t kMinTable = 12;

struct Chain {
    uint32_t bitsPerPixel;
    ImgSize block;
    ImgSize size;
    uint32_t levels;  // n
};

uint64_t RoundUp4(uint64_t x) {
    return (x + 3) & ~uint64_t(3);
}

uint64_t RoundUpPtr(uint64_t x) {
    return (x + kPtr - 1) & ~(kPtr - 1);
}

uint32_t LevelsFor(ImgSize size, uint32_t levels) {
    uint32_t n = ImgCalcLevelCount(size);
    if (levels && levels < n)
        n = levels;
    ASSERTMSG(n != 0, "ImgMem: no levels");
    return n;
}

Chain MakeChain(uint32_t bitsPerPixel, ImgSize block, ImgSize size, uint32_t levels) {
    return {bitsPerPixel, block, size, LevelsFor(size, levels)};
}

uint32_t TableEntries(uint32_t n) {
    return n + 5 > kMinTable ? n + 5 : kMinTable;
}

uint64_t LevelBytes(const Chain &c, uint32_t level) {
    return ImgCalcLevelSizeBpp(c.bitsPerPixel, c.block, c.size, level);
}

// Bytes of the level data, each level rounded up to 4.
uint64_t DataBytes(const Chain &c) {
    uint64_t total = 0;
    for (uint32_t i = 0; i < c.levels; ++i)
        total += RoundUp4(LevelBytes(c, i));
    return total;
}

uint8_t *AllocBlock(uint64_t bytes) {
    ASSERTMSG(bytes <= kMemMaxRequest, "ImgMem: image too large");
    return static_cast<uint8_t *>(MEM_ALLOC(size_t(bytes), 0));
}

// Points entries 0..n-1 of the table at the levels laid out smallest first
// from dataOffset bytes into the chain, and nulls entries n..T-1.
void LayOut(uint8_t **table, uint32_t tableEntries, uint64_t dataOffset, const Chain &c) {
    uint8_t *base = reinterpret_cast<uint8_t *>(table);
    uint64_t offset = dataOffset;
    for (uint32_t i = c.levels; i-- > 0;) {
        table[i] = base + offset;
        offset = RoundUp4(offset + LevelBytes(c, i));
    }
    for (uint32_t i = c.levels; i < tableEntries; ++i)
        table[i] = nullptr;
}

// Index of the first null entry. REQUIRES: a non-empty table.
uint32_t CurrentLevels(ImgImage image) {
    uint32_t e = 0;
    while (image[e])
        ++e;
    ASSERTMSG(e != 0, "ImgMem: empty level table");
    return e;
}

// The table of one chain as a validator sees it: tableEntries entries at
// chain, the block holding `have` bytes from its start. Entries i < n must
// point exactly at their levels laid out from dataOffset, the rest be null.
bool TableMatches(const uint8_t *chain, uint64_t tableEntries, uint64_t dataOffset, const Chain &c) {
    const uint8_t *const *table = reinterpret_cast<const uint8_t *const *>(chain);
    uint64_t offset = dataOffset;
    for (uint32_t i = c.levels; i-- > 0;) {
        if (table[i] != chain + offset)
            return false;
        offset = RoundUp4(offset + LevelBytes(c, i));
    }
    for (uint64_t i = c.levels; i < tableEntries; ++i)
        if (table[i] != nullptr)
            return false;
    return true;
}

// Unsigned distance of an entry from the chain start (huge when the entry
// lies below it).
uint64_t Distance(const uint8_t *entry, const uint8_t *chain) {
    return uint64_t(reinterpret_cast<uintptr_t>(entry)) - uint64_t(reinterpret_cast<uintptr_t>(chain));
}

}  // namespace

ImgImage ImgCreateRaw(uint32_t bitsPerPixel, ImgSize blockSize, ImgSize size, uint32_t levels, uint32_t **palette) {
    const Chain c = MakeChain(bitsPerPixel, blockSize, size, levels);
    const uint32_t t = TableEntries(c.levels);
    const uint64_t tableBytes = t * kPtr;
    const uint64_t dataOffset = tableBytes + (palette ? kPaletteBytes : 0);
    uint8_t *block = AllocBlock(dataOffset + DataBytes(c));
    ImgImage image = reinterpret_cast<ImgImage>(block);
    LayOut(image, t, dataOffset, c);
    if (palette)
        *palette = reinterpret_cast<uint32_t *>(block + tableBytes);
    return image;
}

ImgImage ImgCreate(ImgFormat format, ImgSize size, uint32_t levels, uint32_t **palette) {
    ImgSize block;
    ImgFmtGetBlockSize(format, &block);
    const bool paletted = ImgFmtGetFlags(format) & IMG_FMT_PALETTED;
    if (palette && !paletted)
        *palette = nullptr;
    return ImgCreateRaw(ImgFmtGetBitsPerPixel(format), block, size, levels, paletted ? palette : nullptr);
}

ImgCubeImage ImgCreateCubeRaw(uint32_t bitsPerPixel, ImgSize blockSize, ImgSize size, uint32_t levels) {
    const Chain c = MakeChain(bitsPerPixel, blockSize, size, levels);
    const uint32_t t = TableEntries(c.levels);
    const uint64_t chainBytes = RoundUpPtr(t * kPtr + DataBytes(c));
    uint8_t *block = AllocBlock(kFaceTable + kFaces * chainBytes);
    ImgCubeImage cube = reinterpret_cast<ImgCubeImage>(block);
    for (uint64_t f = 0; f < kFaces; ++f) {
        cube[f] = reinterpret_cast<ImgImage>(block + kFaceTable + f * chainBytes);
        LayOut(cube[f], t, t * kPtr, c);
    }
    return cube;
}

ImgCubeImage ImgCreateCube(ImgFormat format, ImgSize size, uint32_t levels) {
    ASSERTMSG(!(ImgFmtGetFlags(format) & IMG_FMT_PALETTED), "ImgMem: palettized cube");
    ImgSize block;
    ImgFmtGetBlockSize(format, &block);
    return ImgCreateCubeRaw(ImgFmtGetBitsPerPixel(format), block, size, levels);
}

void ImgDestroy(void *image) {
    if (image)
        MemFree(image);
}

ImgImage ImgSetLevelCountRaw(ImgImage image, uint32_t bitsPerPixel, ImgSize blockSize, ImgSize size,
                             uint32_t levels) {
    const Chain c = MakeChain(bitsPerPixel, blockSize, size, levels);
    const uint32_t n = c.levels;
    const uint32_t e = CurrentLevels(image);
    if (n == e)
        return image;

    uint8_t *block = reinterpret_cast<uint8_t *>(image);
    const uint64_t dataOffset = Distance(image[e - 1], block);
    const uint64_t t = dataOffset / kPtr;
    if (t >= uint64_t(n) + 1) {
        // In place only when the block stays a valid image: a block never
        // shrinks where it lies, so a large cut would keep too much slack.
        const uint64_t total = dataOffset + DataBytes(c);
        if (total <= kMemMaxRequest && MemSize(block) <= total + kImgMaxSlack &&
            MEM_REALLOC(block, size_t(total), kMemInPlace)) {
            LayOut(image, uint32_t(t), dataOffset, c);
            return image;
        }
    }

    ImgImage moved = ImgCreateRaw(bitsPerPixel, blockSize, size, n, nullptr);
    // Levels are added or removed at the large end: new level i is old level
    // i - (n - e) (added) or i + (e - n) (removed).
    for (uint32_t i = 0; i < n; ++i) {
        if (n > e && i < n - e)
            continue;  // new large levels are the caller's to fill
        const uint32_t from = n > e ? i - (n - e) : i + (e - n);
        // The old level's room bounds the copy, so a size that does not
        // continue the old chain cannot read past it.
        const uint64_t room = from ? Distance(image[from - 1], image[from])
                                   : MemSize(block) - Distance(image[0], block);
        const uint64_t bytes = LevelBytes(c, i);
        MemCopy(moved[i], image[from], size_t(bytes < room ? bytes : room));
    }
    MemFree(block);
    return moved;
}

ImgImage ImgSetLevelCount(ImgImage image, ImgFormat format, ImgSize size, uint32_t levels) {
    ASSERTMSG(!(ImgFmtGetFlags(format) & IMG_FMT_PALETTED), "ImgMem: palettized chain resized");
    ImgSize block;
    ImgFmtGetBlockSize(format, &block);
    return ImgSetLevelCountRaw(image, ImgFmtGetBitsPerPixel(format), block, size, levels);
}

bool ImgIsValidRaw(const void *blockIn, uint32_t bitsPerPixel, ImgSize blockSize, ImgSize size, uint32_t levels,
                   uint32_t hasPalette) {
    if (!blockIn)
        return false;
    const Chain c = MakeChain(bitsPerPixel, blockSize, size, levels);
    const uint8_t *block = static_cast<const uint8_t *>(blockIn);
    const uint64_t have = MemSize(block);
    if (have <= uint64_t(c.levels) * kPtr + kPtr)
        return false;
    const uint8_t *const *table = reinterpret_cast<const uint8_t *const *>(block);
    const uint64_t dataOffset = Distance(table[c.levels - 1], block);
    if (dataOffset > have)
        return false;
    uint64_t tableBytes = dataOffset;
    if (hasPalette) {
        if (tableBytes < kPaletteBytes)
            return false;
        tableBytes -= kPaletteBytes;
    }
    const uint64_t t = tableBytes / kPtr;
    if (c.levels >= t)
        return false;  // no room for the null entry: not an image at all
    const uint64_t expected = dataOffset + DataBytes(c);
    if (have < expected || have > expected + kImgMaxSlack)
        return false;
    return TableMatches(block, t, dataOffset, c);
}

bool ImgIsValid(const void *block, ImgFormat format, ImgSize size, uint32_t levels, uint32_t hasPalette) {
    ImgSize b;
    ImgFmtGetBlockSize(format, &b);
    const bool paletted = ImgFmtGetFlags(format) & IMG_FMT_PALETTED;
    return ImgIsValidRaw(block, ImgFmtGetBitsPerPixel(format), b, size, levels, paletted && hasPalette);
}

bool ImgCubeIsValidRaw(const void *blockIn, uint32_t bitsPerPixel, ImgSize blockSize, ImgSize size,
                       uint32_t levels) {
    if (!blockIn)
        return false;
    const Chain c = MakeChain(bitsPerPixel, blockSize, size, levels);
    const uint8_t *block = static_cast<const uint8_t *>(blockIn);
    const uint64_t have = MemSize(block);
    if (have <= uint64_t(c.levels) * kPtr + kFaceTable + kPtr)
        return false;
    const uint8_t *const *faces = reinterpret_cast<const uint8_t *const *>(block);
    const uint8_t *face0 = block + kFaceTable;
    if (faces[0] != face0)
        return false;
    const uint8_t *const *table0 = reinterpret_cast<const uint8_t *const *>(face0);
    const uint64_t dataOffset = Distance(table0[c.levels - 1], face0);
    if (dataOffset > have)
        return false;
    const uint64_t t = dataOffset / kPtr;
    if (c.levels >= t)
        return false;
    const uint64_t chainBytes = RoundUpPtr(dataOffset + DataBytes(c));
    const uint64_t expected = kFaceTable + kFaces * chainBytes;
    if (have < expected || have > expected + kImgMaxSlack)
        return false;
    for (uint64_t f = 0; f < kFaces; ++f) {
        const uint8_t *face = block + kFaceTable + f * chainBytes;
        if (faces[f] != face || !TableMatches(face, t, dataOffset, c))
            return false;
    }
    return true;
}

bool ImgCubeIsValid(const void *block, ImgFormat format, ImgSize size, uint32_t levels) {
    ASSERTMSG(!(ImgFmtGetFlags(format) & IMG_FMT_PALETTED), "ImgMem: palettized cube");
    ImgSize b;
    ImgFmtGetBlockSize(format, &b);
    return ImgCubeIsValidRaw(block, ImgFmtGetBitsPerPixel(format), b, size, levels);
}
