// The import of a full-form Terrain chunk into a terrain object: eleven
// steps over the tagged records, each checking that its record is present,
// carries its tag and fits before the end. The full form is read at every
// map load from the archive, so it is outside input as much as the compact
// form is.
#include <bit>
#include <climits>
#include <cstring>
#include <vector>

#include "Base/rtl/ByteReader.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Engine/Services/MsChunk.h"
#include "Engine/Terrain/TrnData.h"
#include "Engine/Terrain/TrnInt.h"

namespace {

// The most samples an imported terrain may have.
constexpr uint64_t kMaxSamples = 16777216;
// The largest light angle: the float nearest pi/2.
constexpr float kMaxAngle = 1.5707964f;

struct Import {
    float rect[4];
    uint32_t flags;
    const uint8_t *cursor;
    const uint8_t *end;
    CTerrain *terrain;
};

uint64_t Samples(const Import *im) {
    return uint64_t(im->terrain->width) * im->terrain->height;
}

// A full-form record of the tag whose payload holds at least `need` bytes;
// the cursor is left at the payload.
int ReadRecord(Import *im, uint32_t tag, uint64_t need, uint32_t *length = nullptr) {
    uint32_t size = 0;
    if (!MsChunkReadTag(kMapFormBloated, &im->cursor, im->end, tag, &size) || size < need)
        return 0;
    if (length)
        *length = size;
    return 1;
}

int ImportMagic(Import *im) {
    if (uint64_t(im->end - im->cursor) < 8 || LeU32(im->cursor) != kTrnMagic || LeU32(im->cursor + 4) != kTrnVersion)
        return 0;
    im->cursor += 8;
    return 1;
}

int ImportHeader(Import *im) {
    if (!ReadRecord(im, 0, kTrnHeaderSize))
        return 0;
    ByteReader r(im->cursor, kTrnHeaderSize);
    const uint32_t width = r.U32();
    const uint32_t height = r.U32();
    const float distance = r.F32();
    const float angle = r.F32();
    const uint16_t shadowColor = r.U16();
    float ambient = r.F32();
    float diffuse = r.F32();
    im->cursor += kTrnHeaderSize;
    // The product in 64 bits: a 32-bit one wraps to 0 at 65,536 squared.
    if (width < kTrnTile || height < kTrnTile || uint64_t(width) * height > kMaxSamples)
        return 0;
    if (width % kTrnTile || height % kTrnTile || !(distance >= 0.0f) || !(angle >= 0.0f && angle <= kMaxAngle))
        return 0;
    if (!TrnCheckRect(im->rect, width, height))
        return 0;
    im->terrain = TrnTerrainConstruct(im->rect, width, height, im->flags);
    CTerrain *t = im->terrain;
    TrnSetViewDistance(t, distance);
    if (ambient < 0.01f)
        ambient = 0.01f;
    TrnTexSetAmbient(t, ambient);
    TrnTexSetSunElevation(t, angle);
    TrnTexSetShadowColor(t, shadowColor);
    if (diffuse < 0.01f)
        diffuse = 0.01f;
    TrnTexSetDiffuse(t, diffuse);
    return 1;
}

// Integers that order like finite floats, so that the loops over a tile
// vectorise.
int32_t OrderKey(float v) {
    const int32_t b = std::bit_cast<int32_t>(v);
    return b ^ ((b >> 31) & 0x7FFFFFFF);
}

float OrderValue(int32_t k) {
    return std::bit_cast<float>(k ^ ((k >> 31) & 0x7FFFFFFF));
}

// Copies the heights tile by tile and, while each tile is in the cache,
// checks that its heights are finite and takes their range; each chunk's
// range then grows by its 33rd column and row.
int ImportHeights(Import *im) {
    const uint64_t bytes = Samples(im) * 4;
    if (!ReadRecord(im, 1, bytes))
        return 0;
    TrnMap *maps = &im->terrain->maps;
    TrnTiledMap<float> *heights = &maps->heights;
    const uint32_t chunksX = im->terrain->chunksX, chunksY = im->terrain->chunksY, tilesX = heights->tilesX;
    std::vector<int32_t> keys(size_t(chunksX) * chunksY * 2);
    // Heights reach rounding and level-of-detail arithmetic that needs
    // finite values; the expansion only writes whole numbers. An exponent
    // of all ones (infinity, NaN) carries into bit 31, no other does.
    uint32_t carry = 0;
    const uint8_t *source = im->cursor;
    for (uint32_t cy = 0; cy < chunksY; ++cy) {
        for (uint32_t cx = 0; cx < chunksX; ++cx, source += 4 * kTrnTileElements) {
            float *tile = heights->tiles[cy * tilesX + cx];
            memcpy(tile, source, 4 * kTrnTileElements);
            int32_t lo = INT32_MAX, hi = INT32_MIN;
            for (uint32_t i = 0; i < kTrnTileElements; ++i) {
                const uint32_t bits = std::bit_cast<uint32_t>(tile[i]);
                carry |= (bits & 0x7F800000u) + 0x00800000u;
                const int32_t k = OrderKey(tile[i]);
                lo = k < lo ? k : lo;
                hi = k > hi ? k : hi;
            }
            keys[2 * (cy * chunksX + cx)] = lo;
            keys[2 * (cy * chunksX + cx) + 1] = hi;
        }
    }
    if (carry >> 31)
        return 0;
    im->cursor += bytes;
    TrnTiledMapFillExtra(heights);
    for (uint32_t cy = 0; cy < chunksY; ++cy) {
        for (uint32_t cx = 0; cx < chunksX; ++cx) {
            float *const *tiles = heights->tiles.data + cy * tilesX + cx;
            const float *right = tiles[1], *below = tiles[tilesX];
            int32_t lo = keys[2 * (cy * chunksX + cx)], hi = keys[2 * (cy * chunksX + cx) + 1];
            const int32_t corner = OrderKey(tiles[tilesX + 1][0]);
            lo = corner < lo ? corner : lo;
            hi = corner > hi ? corner : hi;
            for (uint32_t i = 0; i < kTrnTile; ++i) {
                const int32_t a = OrderKey(right[i * kTrnTile]), b = OrderKey(below[i]);
                lo = a < lo ? a : lo;
                hi = a > hi ? a : hi;
                lo = b < lo ? b : lo;
                hi = b > hi ? b : hi;
            }
            maps->chunkRange[cx + cy * chunksX] = TrnHeightRange{OrderValue(lo), OrderValue(hi)};
        }
    }
    return 1;
}

int ImportTextureIndex(Import *im) {
    const uint64_t bytes = Samples(im);
    if (!ReadRecord(im, 2, bytes))
        return 0;
    TrnTiledMapSetTiles(&im->terrain->maps.textureIndex, im->cursor);
    im->cursor += bytes;
    return 1;
}

// A count byte n and n bytes, within the record; *values points at them.
int ReadList(Import *im, uint32_t tag, uint32_t *count, const uint8_t **values) {
    uint32_t length = 0;
    if (!ReadRecord(im, tag, 1, &length))
        return 0;
    const uint32_t n = im->cursor[0];
    if (length < 1 + n)
        return 0;
    *count = n;
    *values = im->cursor + 1;
    im->cursor += 1 + n;
    return 1;
}

int ImportPriorities(Import *im) {
    uint32_t n = 0;
    const uint8_t *values = nullptr;
    if (!ReadList(im, 4, &n, &values))
        return 0;
    TrnMapSetPriorities(&im->terrain->maps, n, values);
    return 1;
}

int ImportSurfaceCodes(Import *im) {
    uint32_t n = 0;
    const uint8_t *values = nullptr;
    if (!ReadList(im, 5, &n, &values))
        return 0;
    uint32_t codes[256];
    for (uint32_t i = 0; i < n; ++i)
        codes[i] = values[i] & 0x7F;
    TrnMapSetSurfaceCodes(&im->terrain->maps, n, codes);
    return 1;
}

int ImportVariants(Import *im) {
    if (!ReadRecord(im, 3, Samples(im) / 4))
        return 0;
    return TrnVariantMapRead(&im->terrain->maps.variants, &im->cursor, im->end);
}

int ImportIntensity(Import *im) {
    const uint64_t bytes = Samples(im);
    if (!ReadRecord(im, 9, bytes))
        return 0;
    TrnTiledMapSetTiles(&im->terrain->maps.intensity, im->cursor);
    im->cursor += bytes;
    return 1;
}

int ImportShadows(Import *im) {
    uint32_t length = 0;
    if (!ReadRecord(im, 7, 0, &length))
        return 0;
    const uint8_t *recordEnd = im->cursor + length;
    if (!TrnShadowStoreRead(&im->terrain->maps.shadows, &im->cursor, recordEnd))
        return 0;
    im->cursor = recordEnd;
    return 1;
}

int ImportDetail(Import *im) {
    const uint8_t *before = im->cursor;
    uint32_t tag = 0;
    if (!MsChunkReadAnyTag(kMapFormBloated, &im->cursor, im->end, &tag, nullptr) || tag != 3) {
        im->cursor = before;
        return 1;
    }
    im->cursor = before;
    if (!ReadRecord(im, 3, kTrnDetailSize))
        return 0;
    // Byte 0 is not read; four f32 follow.
    float values[4];
    for (int i = 0; i < 4; ++i)
        values[i] = LeF32(im->cursor + 1 + 4 * i);
    im->cursor += kTrnDetailSize;
    TrnTexSetDetail(im->terrain, nullptr, values);
    return 1;
}

int ImportEnd(Import *im) {
    return ReadRecord(im, kMsChunkEndTag, 0);
}

struct ImportStep {
    int (*run)(Import *im);
    float weight;
};

constexpr ImportStep kImportSteps[] = {
    {ImportMagic, 0.04f},       {ImportHeader, 0.1f},       {ImportHeights, 0.1f}, {ImportTextureIndex, 0.1f},
    {ImportPriorities, 0.1f},   {ImportSurfaceCodes, 0.1f}, {ImportVariants, 0.1f}, {ImportIntensity, 0.12f},
    {ImportShadows, 0.12f},     {ImportDetail, 0.04f},      {ImportEnd, 0.12f},
};

// The detail texture (flag 0x08: the first name) and the terrain texture
// list (the other names), kept for the texture loading.
void TakeTextureNames(CTerrain *t, const char16_t *names) {
    if ((t->flags & kTrnFlagDetailName) && *names) {
        TrnTexSetDetail(t, names, t->tex.detail);
        names += StrLenW(names) + 1;
    }
    TrnTexSetTextures(&t->tex, names);
}

}  // namespace

CTerrain *TrnDataImport(const float rect[4], uint32_t flags, const void *payload, uint32_t size,
                        const char16_t *textureNames, MsProgress *progress) {
    ASSERT(rect && payload && textureNames && progress);
    Import im{};
    for (int i = 0; i < 4; ++i)
        im.rect[i] = rect[i];
    im.flags = flags;
    im.cursor = static_cast<const uint8_t *>(payload);
    im.end = im.cursor + size;
    for (const ImportStep &step : kImportSteps) {
        MsProgressPush(progress, step.weight);
        const int ok = step.run(&im);
        MsProgressPop(progress);
        if (!ok) {
            if (im.terrain)
                TrnTerrainDestroy(im.terrain);
            return nullptr;
        }
    }
    TakeTextureNames(im.terrain, textureNames);
    return im.terrain;
}

void TrnTilesToRows(uint32_t width, uint32_t height, const float *source, float *destination) {
    if (height < kTrnTile)
        return;
    TrnTileCopy(width, height, source, destination, true);
}

void TrnRowsToTiles(uint32_t width, uint32_t height, const float *source, float *destination) {
    if (height < kTrnTile)
        return;
    TrnTileCopy(width, height, source, destination, false);
}
