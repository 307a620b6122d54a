// The import of a full-form Terrain chunk into a terrain object: eleven
// steps over the tagged records, each checking that its record is present,
// carries its tag and fits before the end. The full form is read at every
// map load from the archive, so it is outside input as much as the compact
// form is.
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

int ImportHeights(Import *im) {
    const uint64_t bytes = Samples(im) * 4;
    if (!ReadRecord(im, 1, bytes))
        return 0;
    // Heights reach rounding and level-of-detail arithmetic that needs
    // finite values; the expansion only writes whole numbers.
    for (uint64_t i = 0; i < bytes; i += 4) {
        if (!std::isfinite(LeF32(im->cursor + i)))
            return 0;
    }
    TrnTiledMapSetTiles(&im->terrain->maps.heights, im->cursor);
    im->cursor += bytes;
    TrnMapComputeChunkRanges(&im->terrain->maps);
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

// A count byte n and n bytes; *values points at them.
int ReadList(Import *im, uint32_t tag, uint32_t *count, const uint8_t **values) {
    if (!ReadRecord(im, tag, 1))
        return 0;
    const uint32_t n = im->cursor[0];
    if (uint64_t(im->end - im->cursor) < 1 + uint64_t(n))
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
