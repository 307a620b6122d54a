// The import of a full-form Terrain chunk into a terrain object: eleven
// steps over the tagged records, each checking that its record is present,
// carries its tag and fits before the end. The full form is read at every
// map load from the archive, so it is outside input as much as the compact
// form is.
#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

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

// Copies one tile of heights from the payload (any alignment) and takes
// their range in the same pass. Returns nonzero when a height is not finite:
// an exponent of all ones (infinity, NaN) carries into bit 31, no other
// does.
uint32_t CopyTileWithRange(const uint8_t *source, float *tile, float *lo, float *hi) {
    const __m128i exponent = _mm_set1_epi32(0x7F800000), carryIn = _mm_set1_epi32(0x00800000);
    __m128i carry = _mm_setzero_si128();
    __m128 low = _mm_set1_ps(INFINITY), high = _mm_set1_ps(-INFINITY);
    for (uint32_t i = 0; i < kTrnTileElements; i += 4) {
        const __m128i bits = _mm_loadu_si128(reinterpret_cast<const __m128i *>(source + 4 * i));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(tile + i), bits);
        carry = _mm_or_si128(carry, _mm_add_epi32(_mm_and_si128(bits, exponent), carryIn));
        const __m128 v = _mm_castsi128_ps(bits);
        low = _mm_min_ps(low, v);
        high = _mm_max_ps(high, v);
    }
    float lows[4], highs[4];
    _mm_storeu_ps(lows, low);
    _mm_storeu_ps(highs, high);
    *lo = std::min(std::min(lows[0], lows[1]), std::min(lows[2], lows[3]));
    *hi = std::max(std::max(highs[0], highs[1]), std::max(highs[2], highs[3]));
    return static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(carry)));
}

// Copies the heights tile by tile, checking them finite, then takes each
// chunk's height bounds.
int ImportHeights(Import *im) {
    const uint64_t bytes = Samples(im) * 4;
    if (!ReadRecord(im, 1, bytes))
        return 0;
    TrnMap *maps = &im->terrain->maps;
    TrnTiledMap<float> *heights = &maps->heights;
    const uint32_t chunksX = im->terrain->chunksX, chunksY = im->terrain->chunksY, tilesX = heights->tilesX;
    // Heights reach rounding and level-of-detail arithmetic that needs
    // finite values; the expansion only writes whole numbers.
    uint32_t nonFinite = 0;
    const uint8_t *source = im->cursor;
    for (uint32_t cy = 0; cy < chunksY; ++cy) {
        for (uint32_t cx = 0; cx < chunksX; ++cx, source += 4 * kTrnTileElements) {
            TrnHeightRange &range = maps->chunkRange[cx + cy * chunksX];
            nonFinite |= CopyTileWithRange(source, heights->tiles[cy * tilesX + cx], &range.min, &range.max);
        }
    }
    if (nonFinite)
        return 0;
    im->cursor += bytes;
    TrnComputeChunkHeightBounds(maps);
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
    TrnTexSetTextureList(&t->tex, names);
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
