// Terrain texture files: the compact form (a 256 x 256 DXT3 image) is
// expanded once into the full form, which adds the cell image that the colour
// composite reads and the texture's average colour; a texture that does not
// load is replaced by a solid white one, so the ground always draws.
//
// Full form: the texture as a "QTTX" image, then a chunk container of type 7
// (chunk 1 the cell image as a DDS image, chunk 2 the RGB 565 average colour),
// then 12 bytes {u32 container offset, u32 0, "XTTQ"}.
#include <cstring>

#include "Base/files/Riff.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Terrain/TrnApi.h"
#include "Engine/Terrain/TrnInt.h"

namespace {

constexpr uint32_t kSide = 256;
constexpr uint32_t kFullLevels = 9;
constexpr uint32_t kCellSide = 128;
constexpr uint32_t kCellLevels = 4;
constexpr uint32_t kQuadSide = 64;  // the texture's level 2, where the cells come from
constexpr uint32_t kTrailerBytes = 12;
constexpr uint32_t kReversedMagic = 0x51545458u;  // "XTTQ" in file order
constexpr uint32_t kBlockBytes = 16;
constexpr uint32_t kRiffType = 7;
constexpr uint32_t kCellChunk = 1;
constexpr uint32_t kColorChunk = 2;

uint32_t Load32(const uint8_t *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void Append32(CArray<uint8_t> *out, uint32_t v) {
    const uint8_t bytes[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    ArrayAppendBytes(out, bytes, 4);
}

// Blocks per side of level `level` of a square DXT image of `side` pixels.
uint32_t BlocksAcross(uint32_t side, uint32_t level) {
    const uint32_t s = side >> level;
    return s >= 4 ? s / 4 : 1;
}

// The name as logged: an archive pseudo name shows its file id.
void ShownName(const TrnTexture *texture, char16_t *out, uint32_t capacity) {
    const char16_t *name = texture->name.count ? texture->name.data : u"";
    if (const uint32_t id = FileIdFromName(name))
        StrPrintfW(out, capacity, u"%#08x", id);
    else
        StrCopyW(out, name, capacity);
}

// Opaque white: alpha all 0xFF, colour0 white, colour1 black, every index 0.
void FillSolid(ImgImage image, uint32_t side, uint32_t levels) {
    static const uint8_t kWhite[kBlockBytes] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                0xFF, 0xFF, 0x00, 0x00, 0, 0, 0, 0};
    for (uint32_t level = 0; level < levels; ++level) {
        const uint32_t blocks = BlocksAcross(side, level) * BlocksAcross(side, level);
        for (uint32_t b = 0; b < blocks; ++b)
            std::memcpy(image[level] + b * kBlockBytes, kWhite, kBlockBytes);
    }
}

void ReleaseImages(TrnTexture *texture) {
    if (texture->cellImage)
        GrImageDestroy(texture->cellImage);
    if (texture->fullImage)
        GrImageDestroy(texture->fullImage);
    texture->cellImage = nullptr;
    texture->fullImage = nullptr;
}

void MakeSolid(TrnTexture *texture) {
    ReleaseImages(texture);
    texture->cellImage = GrImageCreate(kImgFmtDxt3, {kCellSide, kCellSide}, kCellLevels, nullptr);
    FillSolid(texture->cellImage, kCellSide, kCellLevels);
    texture->fullImage = GrImageCreate(kImgFmtDxt3, {kSide, kSide}, kFullLevels, nullptr);
    FillSolid(texture->fullImage, kSide, kFullLevels);
    texture->averageColor = 0xFFFF;
}

// One DXT3 block turned by 180 degrees: the texel order reversed.
void TurnBlock(uint8_t *out, const uint8_t *in) {
    for (uint32_t i = 0; i < 8; ++i) {
        const uint8_t a = in[7 - i];
        out[i] = uint8_t(a << 4 | a >> 4);
    }
    std::memcpy(out + 8, in + 8, 4);
    for (uint32_t i = 0; i < 4; ++i) {
        const uint8_t x = in[15 - i];
        out[12 + i] = uint8_t((x & 3) << 6 | (x >> 2 & 3) << 4 | (x >> 4 & 3) << 2 | x >> 6);
    }
}

// The texture's level 2 turned by 180 degrees within each quadrant (the
// block grid is turned and shifted by half its side), with its own chain.
ImgImage BuildTurnedCopy(ImgImage full) {
    ImgImage turned = GrImageCreate(kImgFmtDxt3, {kQuadSide, kQuadSide}, 0, nullptr);
    const uint32_t across = kQuadSide / 4;
    const uint8_t *source = full[2];
    for (uint32_t by = 0; by < across; ++by)
        for (uint32_t bx = 0; bx < across; ++bx) {
            const uint32_t tx = (7 - bx) & (across - 1), ty = (7 - by) & (across - 1);
            TurnBlock(turned[0] + (ty * across + tx) * kBlockBytes, source + (by * across + bx) * kBlockBytes);
        }
    GrImageGenerateMips(turned, nullptr, {kImgFmtDxt3, {kQuadSide, kQuadSide}, 1, 0, 0.0f});
    return turned;
}

// The cell image (levels 0..3, blocks in cell order) of a full texture.
ImgImage BuildCellImage(ImgImage full) {
    ImgImage turned = BuildTurnedCopy(full);
    ImgImage grid = GrImageCreate(kImgFmtDxt3, {kCellSide, kCellSide}, kCellLevels, nullptr);
    for (uint32_t cell = 0; cell < 16; ++cell) {
        const ImgPoint position{(cell % 4) * 32, (cell / 4) * 32};
        for (uint32_t k = 0; k < 2; ++k) {
            const uint32_t code = TrnTexCellQuadrants[cell][k];
            if (code == kTrnNoQuadrant)
                continue;
            const uint32_t q = code & 3;
            const ImgRect rect{32 * (q % 2), 32 * (q / 2), 32 * (q % 2) + 32, 32 * (q / 2) + 32};
            const uint8_t *const *source = (code & kTrnTurnedQuadrant) ? turned : full + 2;
            GrImageBltRect(grid, nullptr, kImgFmtDxt3,
                           {position, {kCellSide, kCellSide}, source, nullptr, kImgFmtDxt3, rect,
                            {kQuadSide, kQuadSide}, kCellLevels, k ? IMG_BLT_BLEND : 0u});
        }
    }
    GrImageDestroy(turned);
    // Rearranged so that each cell's blocks follow one another.
    ImgImage cells = GrImageCreate(kImgFmtDxt3, {kCellSide, kCellSide}, kCellLevels, nullptr);
    for (uint32_t level = 0; level < kCellLevels; ++level) {
        const uint32_t n = 8 >> level, across = 4 * n;
        for (uint32_t cell = 0; cell < 16; ++cell)
            for (uint32_t by = 0; by < n; ++by)
                for (uint32_t bx = 0; bx < n; ++bx) {
                    const uint32_t from = ((cell / 4) * n + by) * across + (cell % 4) * n + bx;
                    const uint32_t to = cell * n * n + by * n + bx;
                    std::memcpy(cells[level] + to * kBlockBytes, grid[level] + from * kBlockBytes, kBlockBytes);
                }
    }
    GrImageDestroy(grid);
    return cells;
}

// The colour of the first texel of the 1 x 1 level, through 8-bit channels.
uint16_t AverageColor(ImgImage full) {
    const uint8_t *block = full[kFullLevels - 1];
    const uint32_t c0 = block[8] | block[9] << 8, c1 = block[10] | block[11] << 8;
    const uint32_t index = block[12] & 3;
    auto expand = [](uint32_t c, uint32_t channel[3]) {
        const uint32_t r = c >> 11, g = c >> 5 & 63, b = c & 31;
        channel[0] = r << 3 | r >> 2;
        channel[1] = g << 2 | g >> 4;
        channel[2] = b << 3 | b >> 2;
    };
    uint32_t a[3], b[3], picked[3];
    expand(c0, a);
    expand(c1, b);
    for (uint32_t i = 0; i < 3; ++i) {
        const uint32_t palette[4] = {a[i], b[i], (2 * a[i] + b[i] + 1) / 3, (a[i] + 2 * b[i] + 1) / 3};
        picked[i] = palette[index];
    }
    const uint32_t r5 = (picked[0] - picked[0] / 32 + 4) / 8;
    const uint32_t g6 = (picked[1] - picked[1] / 64 + 2) / 4;
    const uint32_t b5 = (picked[2] - picked[2] / 32 + 4) / 8;
    return uint16_t(r5 << 11 | g6 << 5 | b5);
}

// Whether the bytes end in the full form's trailer.
bool HasTrailer(uint32_t size, const uint8_t *bytes) {
    return size >= kTrailerBytes && Load32(bytes + size - 4) == kReversedMagic && Load32(bytes + size - 8) == 0;
}

// Whether the bytes hold a square DXT3 image of the side with at least the
// levels, asked before anything is decoded.
bool Probed(uint32_t size, const void *bytes, uint32_t side, uint32_t levels) {
    ImgFormat format = kImgFmtNone;
    ImgSize dims{0, 0};
    uint32_t held = 0;
    return size && GrImageProbeReader(bytes, size, {&format, &dims, &held}) && format == kImgFmtDxt3 &&
           dims.width == side && dims.height == side && held >= levels;
}

// Reads a full form into the texture; false (nothing kept) when any part is
// missing, of another size or format, or runs outside the bytes: such a file
// came from outside under this id and is not loadable.
bool ReadFullForm(TrnTexture *texture, uint32_t size, const uint8_t *bytes) {
    const uint32_t riffOffset = Load32(bytes + size - kTrailerBytes);
    if (riffOffset > size - kTrailerBytes)
        return false;
    HRiff riff = RiffOpen(kRiffInPlace, size - kTrailerBytes - riffOffset, bytes + riffOffset);
    if (!riff)
        return false;
    bool ok = false;
    ImgImage cells = nullptr, full = nullptr;
    uint32_t cellSize = 0, colorSize = 0;
    if (const void *cellBytes = RiffGetChunk(riff, kCellChunk, &cellSize)) {
        ImgFormat format = kImgFmtNone;
        ImgSize dims{0, 0};
        uint32_t levels = 0;
        const bool cellOk = Probed(cellSize, cellBytes, kCellSide, kCellLevels) &&
                            GrImageReadMemory(cellSize, cellBytes, &cells, nullptr, &format, &dims, &levels) &&
                            format == kImgFmtDxt3 && dims.width == kCellSide && dims.height == kCellSide &&
                            levels >= kCellLevels;
        RiffReleaseChunk(riff, kCellChunk);
        const void *colorBytes = cellOk ? RiffGetChunk(riff, kColorChunk, &colorSize) : nullptr;
        if (colorBytes) {
            const uint8_t *c = static_cast<const uint8_t *>(colorBytes);
            const bool sized = colorSize == 2;
            const uint16_t average = sized ? uint16_t(c[0] | c[1] << 8) : 0;
            RiffReleaseChunk(riff, kColorChunk);
            // The reader of the image at the start stops at its own end.
            if (sized && Probed(riffOffset, bytes, kSide, kFullLevels) &&
                GrImageReadMemory(riffOffset, bytes, &full, nullptr, &format, &dims, &levels) &&
                format == kImgFmtDxt3 && dims.width == kSide && dims.height == kSide && levels >= kFullLevels) {
                ReleaseImages(texture);
                texture->cellImage = cells;
                texture->fullImage = full;
                texture->averageColor = average;
                cells = full = nullptr;
                ok = true;
            }
        }
    }
    if (cells)
        GrImageDestroy(cells);
    if (full)
        GrImageDestroy(full);
    HandleClose(HandleOf(riff));
    return ok;
}

void LogFailure(const TrnTexture *texture) {
    char16_t shown[260];
    ShownName(texture, shown, 260);
    LogPrintfW(2, u"Terrain texture '%s' failed to load.Solid texture substituted.", shown);
}

}  // namespace

// The cells' quadrants, by corner mask: quadrant q of the texture's level 2
// (x 32 (q mod 2), y 32 (q / 2)), or of its turned copy with kTrnTurnedQuadrant.
const uint16_t TrnTexCellQuadrants[16][2] = {
    {kTrnTurnedQuadrant | 0, 0},
    {kTrnTurnedQuadrant | 3, kTrnNoQuadrant},
    {1, kTrnNoQuadrant},
    {kTrnTurnedQuadrant | 0, kTrnNoQuadrant},
    {kTrnTurnedQuadrant | 1, kTrnNoQuadrant},
    {2, kTrnNoQuadrant},
    {kTrnTurnedQuadrant | 1, 1},
    {2, 1},
    {3, kTrnNoQuadrant},
    {kTrnTurnedQuadrant | 3, 3},
    {kTrnTurnedQuadrant | 2, kTrnNoQuadrant},
    {kTrnTurnedQuadrant | 0, 3},
    {0, kTrnNoQuadrant},
    {0, kTrnTurnedQuadrant | 3},
    {0, 1},
    {kTrnTurnedQuadrant | 2, 2},
};

int TrnTextureBloat(uint32_t size, const void *data, CArray<uint8_t> *out) {
    ASSERT(out);
    ImgImage full = nullptr;
    ImgFormat format = kImgFmtNone;
    ImgSize dims{0, 0};
    // Probed first, so that no other image is ever decoded (the bytes came
    // from outside and may name any size).
    if (!data || !Probed(size, data, kSide, 1))
        return 0;
    if (!GrImageReadMemory(size, data, &full, nullptr, &format, &dims, nullptr) ||
        format != kImgFmtDxt3 || dims.width != kSide || dims.height != kSide) {
        if (full)
            GrImageDestroy(full);
        return 0;
    }
    GrImageGenerateMips(full, nullptr, {kImgFmtDxt3, {kSide, kSide}, 1, 0, 0.0f});
    CArray<uint8_t> image;
    const int written = GrImageWriteBuffer(&image, u"qttx", full, nullptr, kImgFmtDxt3, {kSide, kSide}, 0);
    if (!written) {
        GrImageDestroy(full);
        return 0;
    }
    const uint32_t riffOffset = image.count;
    ArrayAppendBytes(out, image.data, image.count);
    HRiff riff = RiffCreate(kRiffType);
    ImgImage cells = BuildCellImage(full);
    GrImageWriteBuffer(RiffChunkBegin(riff, kCellChunk), u"dds", cells, nullptr, kImgFmtDxt3,
                       {kCellSide, kCellSide}, kCellLevels);
    RiffChunkEnd(riff, kCellChunk);
    GrImageDestroy(cells);
    const uint16_t average = AverageColor(full);
    CArray<uint8_t> *color = RiffChunkBegin(riff, kColorChunk);
    ArrayPush(color, uint8_t(average));
    ArrayPush(color, uint8_t(average >> 8));
    RiffChunkEnd(riff, kColorChunk);
    RiffWrite(riff, out);
    HandleClose(HandleOf(riff));
    Append32(out, riffOffset);
    Append32(out, 0);
    Append32(out, kReversedMagic);
    GrImageDestroy(full);
    return 1;
}

int TrnTextureLoad(TrnTexture *texture, HFile file) {
    ASSERT(texture);
    if (file) {
        uint32_t size = 0;
        uint8_t *bytes = static_cast<uint8_t *>(FileReadAll(file, &size));
        bool ok = false;
        if (bytes && HasTrailer(size, bytes)) {
            ok = ReadFullForm(texture, size, bytes);
        } else if (bytes) {
            char16_t shown[260];
            ShownName(texture, shown, 260);
            LogPrintfW(1, u"Bloating terrain texture: '%s'", shown);
            CArray<uint8_t> expanded{256};
            if (TrnTextureBloat(size, bytes, &expanded)) {
                // The expanded bytes serve this load even when the file cannot
                // take them; the next load then expands again.
                if (!FileIsWritable(file) || !FileWrite(file, expanded.data, expanded.count))
                    LogPrintfW(2, u"Terrain texture '%s': the expanded form could not be written", shown);
                ok = ReadFullForm(texture, expanded.count, expanded.data);
            }
        }
        if (bytes)
            FileFreeData(file, bytes);
        if (ok)
            return 1;
    }
    MakeSolid(texture);
    return 0;
}

TrnTexture *TrnTextureCreate(const char16_t *name, HFile file) {
    ASSERT(name);
    TrnTexture *texture = new TrnTexture;
    for (const char16_t *c = name;; ++c) {
        ArrayPush(&texture->name, *c);
        if (!*c)
            break;
    }
    if (!TrnTextureLoad(texture, file))
        LogFailure(texture);
    return texture;
}

TrnTexture *TrnTextureCreateSolid() {
    TrnTexture *texture = new TrnTexture;
    for (char16_t c : u"SolidWhite")
        ArrayPush(&texture->name, c);
    MakeSolid(texture);
    return texture;
}

void TrnTextureDestroy(TrnTexture *texture) {
    if (!texture)
        return;
    ReleaseImages(texture);
    delete texture;
}
