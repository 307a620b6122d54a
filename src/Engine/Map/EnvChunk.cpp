// The Environment chunk: its import into an environment object, and the
// Environment row of the map's chunk table.
//
// The chunk keeps each settings group once in a table per kind; the default
// environment and every region select table entries by index. Records are
// in the compact tag form. Every byte is outside input: counts are checked
// against what remains before any read, and every index (into a table, the
// name list or the region array) is checked, so malformed data makes the
// import fail and the chunk corrupt.
#include <cmath>
#include <cstring>

#include "Base/rtl/ByteReader.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Str.h"
#include "Engine/Map/EnvInt.h"
#include "Engine/Map/MapInt.h"
#include "Engine/Map/ZnApi.h"
#include "Engine/Services/MsChunk.h"
#include "Engine/Services/Polygon.h"

namespace {

constexpr uint32_t kMagic = 0x92991030;
constexpr uint32_t kVersion = 16;
constexpr uint32_t kTables = 8;
constexpr uint32_t kTagDefault = 8;
constexpr uint32_t kTagRegions = 9;
constexpr uint32_t kTagTags = 11;
constexpr uint32_t kTagPolygons = 12;
// Eight 16-bit table indices, one for each group.
constexpr uint32_t kSelectionSize = 16;
// A selection followed by one byte for the sun angle.
constexpr uint32_t kDefaultSize = 17;
// A selection followed by four 32-bit values: the two centre coordinates, the inner and the outer
// radius.
constexpr uint32_t kRegionSize = 32;
constexpr uint32_t kTagEntrySize = 5;
// In tag entries the same value stands for the default environment instead of a region.
constexpr uint16_t kNoName = 0xFFFF;
constexpr float kTwoPi = 6.28318530717958f;
// Angles are stored as one byte per full turn, so 64 is a quarter turn.
constexpr float kAngleStep = kTwoPi / 256.0f;
constexpr float kHalfPi = kTwoPi / 4.0f;

// The order is part of the format: a group's number is its chunk tag, its slot in a selection and
// its position in kSizes and kFlags.
enum : uint32_t { kCloud, kPost, kFog, kLight, kExtra, kSky, kWater, kWind };

// entries points into the chunk's own bytes, so a table is usable only while the payload is alive.
struct Table {
    const uint8_t *entries;
    uint32_t count;
    uint32_t size;
};

// State shared by the readers for one import. The tables must be filled before any selection is
// decoded, and names borrows the caller's strings.
struct Import {
    Environment *env;
    CArray<const char16_t *> names;
    Table tables[kTables];
};

// Covers 0 up to 255 / 256 = 0.99609375, so 1 is not reachable.
float Fraction(uint8_t x) {
    return float(x) / 256.0f;
}

// An interned name for a name index; 0 for an index outside the list.
bool Name(const Import &in, uint16_t index, const char16_t **out) {
    if (index == kNoName) {
        *out = nullptr;
        return true;
    }
    // On this path *out is left alone, so a caller that started it at null still holds null.
    if (index >= in.names.count)
        return false;
    *out = EnvNameAcquire(in.names.data[index]);
    return true;
}

// Replaces a name field, keeping its reference count right.
void Replace(const char16_t **field, const char16_t *name) {
    // The new name was already acquired by Name, so replacing a name with itself takes its count
    // up before down and does not drop the last reference.
    EnvNameRelease(*field);
    *field = name;
}

// Decodes table entry `index` of group `group` over p. 0 on a bad index,
// name or value; p then holds only names it owns.
bool DecodeGroup(const Import &in, uint32_t group, uint32_t index, EnvParams *p) {
    const Table &t = in.tables[group];
    // This also fails index 0 when the table is empty, which matters for the default, as it
    // decodes index 0 too.
    if (index >= t.count)
        return false;
    const uint8_t *e = t.entries + uint64_t(index) * t.size;
    // Names wait in these locals until all of an entry's names are resolved. A failure therefore
    // leaves the names in p as they were.
    const char16_t *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
    switch (group) {
    case kCloud:
        if (!Name(in, LeU16(e + 8), &a))
            return false;
        p->cloud.opacity = Fraction(e[0]);
        p->cloud.fadeBand = Fraction(e[1]);
        p->cloud.height = float(LeU32(e + 2));
        // The factor is 15 / 256, so the byte spans 1 to 15.94140625.
        p->cloud.tiling = float(e[6]) * 0.05859375f + 1.0f;
        p->cloud.scrollFactor = Fraction(e[7]);
        Replace(&p->cloud.texture, a);
        return true;
    case kPost:
        p->post.baseBloom = Fraction(e[0]);
        p->post.tintBlend = Fraction(e[1]);
        p->post.tintAmount = Fraction(e[2]);
        memcpy(p->post.tintColour, e + 3, 3);
        return true;
    case kFog:
        memcpy(p->fog.colour, e, 3);
        p->fog.start = float(LeU32(e + 3));
        p->fog.end = float(LeU32(e + 7));
        // Haze distances are read as signed and may be negative, unlike the fog start and end
        // above.
        p->fog.hazeNear = float(int32_t(LeU32(e + 11)));
        p->fog.hazeFar = float(int32_t(LeU32(e + 15)));
        return true;
    case kLight:
        memcpy(p->light.ambientColour, e, 3);
        p->light.ambientIntensity = Fraction(e[3]);
        memcpy(p->light.sunColour, e + 4, 3);
        p->light.sunIntensity = Fraction(e[7]);
        return true;
    case kExtra:
        if (!Name(in, LeU16(e), &a))
            return false;
        Replace(&p->extraName, a);
        return true;
    case kSky: {
        if (!Name(in, LeU16(e + 1), &a) || !Name(in, LeU16(e + 3), &b) || !Name(in, LeU16(e + 5), &c) ||
            !Name(in, LeU16(e + 7), &d)) {
            // The chain stops at the first bad name, so those after it are still null. d is not
            // released because it comes last: if it is the one that fails, nothing was acquired
            // for it.
            EnvNameRelease(a);
            EnvNameRelease(b);
            EnvNameRelease(c);
            return false;
        }
        EnvSkyParams &s = p->sky;
        s.domeSize = Fraction(e[0]);
        s.hazeHeight = Fraction(e[9]);
        // Maps 0 to -1, 32768 to 0 and 65535 to just under 1.
        s.scrollSpeed[0] = float(LeU16(e + 10)) / 32768.0f - 1.0f;
        s.scrollSpeed[1] = float(LeU16(e + 12)) / 32768.0f - 1.0f;
        s.sunSize = Fraction(e[14]);
        // The shorter record form ends at byte 14, where e[15] would already belong to the next
        // entry or lie behind the table.
        s.hazeOffset = t.size > 15 ? Fraction(e[15]) : 0.0f;
        Replace(&s.skyTexture, a);
        Replace(&s.cloudTexture1, b);
        Replace(&s.cloudTexture2, c);
        Replace(&s.sunTexture, d);
        return true;
    }
    case kWater: {
        // The kind is tested before any name is acquired, so this failure has nothing to release.
        if (e[0] > 3 || !Name(in, LeU16(e + 53), &a))
            return false;
        if (!Name(in, LeU16(e + 55), &b)) {
            EnvNameRelease(a);
            return false;
        }
        EnvWaterParams &w = p->water;
        w.kind = e[0];
        w.flags = LeU32(e + 1) & 7;
        // Listed in file order. The ten floats fill bytes 5 to 44, right up to the colours at 45,
        // and the null ends the loop, so reordering the list changes which field gets which value.
        float *values[11] = {&w.level,       &w.amplitude,    &w.detailScale, &w.detailScale2,
                             &w.detailScroll, &w.colourScale, &w.colourScroll, &w.fresnel,
                             &w.specularStrength, &w.specularSize, nullptr};
        for (uint32_t i = 0; values[i]; ++i)
            *values[i] = LeF32(e + 5 + 4 * i);
        memcpy(w.waterColour, e + 45, 4);
        memcpy(w.surfaceColour, e + 49, 4);
        Replace(&w.colourTexture, a);
        Replace(&w.detailTexture, b);
        return true;
    }
    case kWind: {
        // Bytes above 64 wrap to negative elevations: 192 is three quarters of a turn and becomes
        // minus a quarter turn. 64 itself stays at plus a quarter.
        float elevation = float(e[1]) * kAngleStep;
        if (elevation > kHalfPi)
            elevation -= kTwoPi;
        // A speed byte of 255 becomes 996.09375, as the factor is 1000 / 256.
        p->wind = EnvWindParams{float(e[0]) * kAngleStep, elevation, Fraction(e[2]), float(e[3]) * 3.90625f};
        return true;
    }
    default: return false;
    }
}

// The eight selections of a record over p. Regions set only the groups they
// select (a non-zero index); the default decodes every one.
bool DecodeSelection(const Import &in, const uint8_t *selection, bool isDefault, EnvParams *p) {
    static const uint32_t kFlags[kTables] = {kEnvGroupCloud, kEnvGroupPost,  kEnvGroupFog,   kEnvGroupLight,
                                             kEnvGroupExtra, kEnvGroupSky,   kEnvGroupWater, kEnvGroupWind};
    uint32_t flags = 0;
    for (uint32_t g = 0; g < kTables; ++g) {
        const uint32_t index = LeU16(selection + 2 * g);
        // Index 0 in a region means "not overridden": the values copied from the default stay and
        // the group's flag stays clear.
        if (index == 0 && !isDefault)
            continue;
        if (!DecodeGroup(in, g, index, p))
            return false;
        if (index)
            flags |= kFlags[g];
    }
    // The default claims every group, even those decoded from index 0, for which no flag was
    // collected.
    p->flags = isDefault ? kEnvGroupAll : flags;
    return true;
}

bool ReadTag(const uint8_t **cursor, const uint8_t *end, uint32_t tag) {
    return MsChunkReadTag(kMapFormStripped, cursor, end, tag, nullptr) != 0;
}

bool ReadTables(Import *in, const uint8_t **cursor, const uint8_t *end, uint32_t skySize) {
    // The 0 for the sky is not used as a size; skySize replaces it. The other sizes must match the
    // offsets DecodeGroup reads, such as 57 for water, whose last name sits at bytes 55 and 56.
    static const uint32_t kSizes[kTables] = {10, 6, 19, 8, 2, 0, 57, 4};
    for (uint32_t g = 0; g < kTables; ++g) {
        if (!ReadTag(cursor, end, g))
            return false;
        ByteReader r(*cursor, uint64_t(end - *cursor));
        if (!r.Has(2))
            return false;
        Table &t = in->tables[g];
        t.count = r.U16();
        t.size = g == kSky ? skySize : kSizes[g];
        if (!(t.entries = r.Take(uint64_t(t.count) * t.size)))
            return false;
        *cursor = r.cursor;
    }
    return true;
}

// Has to run after ReadTables, whose entries it selects from, and before ReadRegions, which starts
// each region as a copy of this result.
bool ReadDefault(Import *in, const uint8_t **cursor, const uint8_t *end) {
    if (!ReadTag(cursor, end, kTagDefault))
        return false;
    ByteReader r(*cursor, uint64_t(end - *cursor));
    const uint8_t *p = r.Take(kDefaultSize);
    if (!p)
        return false;
    *cursor = r.cursor;
    EnvParams *d = &in->env->defaultRegion.params;
    // Region records carry no sun angle. They receive this one through the copy in ReadRegions.
    d->light.sunAngle = float(p[kSelectionSize]) * kAngleStep;
    return DecodeSelection(*in, p, true, d);
}

bool ReadRegions(Import *in, const uint8_t **cursor, const uint8_t *end) {
    if (!ReadTag(cursor, end, kTagRegions))
        return false;
    ByteReader r(*cursor, uint64_t(end - *cursor));
    if (!r.Has(2))
        return false;
    const uint32_t count = r.U16();
    // The whole block is checked once here, which is why the Take inside the loop goes untested.
    if (!r.Has(uint64_t(count) * kRegionSize))
        return false;
    Environment *env = in->env;
    ArrayGrow(&env->regions, env->regions.count * 2 + count, env->regions.count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t *p = r.Take(kRegionSize);
        EnvRegion *region = EnvNewRegion(env);
        EnvParams &q = region->params;
        q = env->defaultRegion.params;
        // The copy above duplicated the name pointers without counting them. The references must
        // be added before DecodeSelection, whose Replace would otherwise release names that the
        // default still holds.
        EnvParamsAddRefs(&q);
        q.centre[0] = float(int32_t(LeU32(p + 16)));
        q.centre[1] = float(int32_t(LeU32(p + 20)));
        const float inner = float(LeU32(p + 24)), outer = float(LeU32(p + 28));
        // Radii are kept squared: an inner radius of 300 is stored as 90000.
        q.innerSq = inner * inner;
        q.outerSq = outer * outer;
        // The region is not undone here, since EnvImport discards the whole environment on
        // failure.
        if (!DecodeSelection(*in, p, false, &q))
            return false;
    }
    *cursor = r.cursor;
    return true;
}

// Must follow ReadRegions, because the indices are checked against the regions it created.
bool ReadTags(Import *in, const uint8_t **cursor, const uint8_t *end) {
    if (!ReadTag(cursor, end, kTagTags))
        return false;
    ByteReader r(*cursor, uint64_t(end - *cursor));
    if (!r.Has(2))
        return false;
    const uint32_t count = r.U16();
    if (!r.Has(uint64_t(count) * kTagEntrySize))
        return false;
    Environment *env = in->env;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t *p = r.Take(kTagEntrySize);
        const uint32_t index = LeU16(p + 2);
        // Downloaded data naming a region that does not exist is corrupt.
        if (index != kNoName && index >= env->regions.count)
            return false;
        // An index of kNoName is passed on as -1, and only the lowest bit of the last byte counts.
        EnvAddTag(env, LeU16(p), index == kNoName ? -1 : int32_t(index), p[4] & 1);
    }
    *cursor = r.cursor;
    return true;
}

bool ReadPolygons(Import *in, const uint8_t **cursor, const uint8_t *end) {
    // Works on a copy of the cursor, so when the tag is something else the caller can still read
    // the end tag from the same place.
    const uint8_t *at = *cursor;
    if (!ReadTag(&at, end, kTagPolygons))
        return true;  // optional: the cursor stays where it was
    ByteReader r(at, uint64_t(end - at));
    if (!r.Has(2))
        return false;
    const uint32_t count = r.U16();
    Environment *env = in->env;
    for (uint32_t i = 0; i < count; ++i) {
        if (!r.Has(3))
            return false;
        const uint32_t points = r.U8();
        const uint32_t index = r.U16();
        const uint8_t *p = r.Take(uint64_t(points) * 8);
        // The index is checked before the empty record is skipped, so a bad index fails the import
        // even with no points.
        if (!p || index >= env->regions.count)
            return false;
        // A record without points adds nothing; a region's centre is the
        // mean of the points it has.
        if (!points)
            continue;
        EnvRegion *region = env->regions.data[index];
        // Points are appended, so a second record for the same region extends its outline and the
        // centre is then worked out over both.
        for (uint32_t k = 0; k < points; ++k)
            ArrayPush(&region->outline, Vec2{LeF32(p + 8 * k), LeF32(p + 8 * k + 4)});
        Vec2 centre{};
        // The region's outerSq goes in by address too, so the value from the region record need
        // not survive, while innerSq is kept.
        PolygonCentre(region->outline, &centre, &region->params.outerSq);
        region->params.centre[0] = centre.x;
        region->params.centre[1] = centre.y;
    }
    *cursor = r.cursor;
    return true;
}

bool ReadChunk(Import *in, const uint8_t *begin, const uint8_t *end) {
    ByteReader header(begin, uint64_t(end - begin));
    if (!header.Has(8) || header.U32() != kMagic)
        return false;
    const uint32_t version = header.U32();
    // Only the low half has to match; the high half is left for choosing the sky record size.
    if ((version & 0xFFFF) != kVersion)
        return false;
    const uint8_t *cursor = header.cursor;
    // The order is fixed by the format and the first failure stops the chain. A version word of
    // 0x00000010 selects 15-byte sky records, 0x00010010 selects 16-byte ones. Without the end tag
    // the chunk is rejected even if everything before it was read.
    return ReadTables(in, &cursor, end, (version >> 16) ? 16 : 15) && ReadDefault(in, &cursor, end) &&
           ReadRegions(in, &cursor, end) && ReadTags(in, &cursor, end) && ReadPolygons(in, &cursor, end) &&
           ReadTag(&cursor, end, kMsChunkEndTag);
}

}  // namespace

// On success the caller owns the environment and must pass it to EnvInit before using it in a
// frame.
Environment *EnvImport(uint32_t size, const void *data, const char16_t *names) {
    Import in{};
    in.env = EnvAlloc();
    // Walks strings laid end to end; the + 1 steps over each terminator and an empty string stops
    // it. Two names thus get the indices 0 and 1. With names null the list is empty and kNoName is
    // the only index that Name accepts.
    for (const char16_t *name = names; name && *name; name += StrLenW(name) + 1)
        ArrayPush(&in.names, name);
    const uint8_t *begin = static_cast<const uint8_t *>(data);
    if (!data || !ReadChunk(&in, begin, begin + size)) {
        EnvFree(in.env);
        return nullptr;
    }
    return in.env;
}

// ---------------------------------------------------------------------------
// The Environment row: the chunk has one form, so it is copied when a map
// is expanded. A map without the chunk gets the built-in default.
// ---------------------------------------------------------------------------
void MapRowEnvironmentCreate(const MapSize *, uint32_t, uint32_t, MsProgress *, CMap *map) {
    // EnvCreate returns an environment that is already initialised, so unlike the load path there
    // is no EnvInit here. The map's rect and water have to be in place by now.
    ASSERT(!map->environment);
    map->environment = EnvCreate(map->settings.rect, map->water);
}

void MapRowEnvironmentDestroy(uint32_t, CMap *map) {
    ASSERT(map->environment);
    // The zones were handed this environment on load, so they are detached first; otherwise they
    // would keep pointing at it after it is destroyed.
    if (map->zones)
        ZnSetEnvironment(map->zones, nullptr);
    EnvDestroy(map->environment);
    map->environment = nullptr;
}

// Returns 0 for absent or malformed data and then leaves map->environment null; 1 means the map
// owns a ready environment.
int MapRowEnvironmentLoad(uint32_t, const char16_t *, uint32_t, uint32_t, uint32_t size, const void *data,
                          const char16_t *dependencies, MsProgress *, CMap *map) {
    ASSERT(!map->environment);
    Environment *env = data ? EnvImport(size, data, dependencies) : nullptr;
    if (!env)
        return 0;
    // Terrain and water are passed on as they stand, so the rows that make them must have run
    // before. The map gets the pointer only after initialisation.
    EnvInit(env, map->settings.rect, map->terrain, map->water);
    map->environment = env;
    // The zones (an earlier row) sway with the environment's wind.
    if (map->zones)
        ZnSetEnvironment(map->zones, env);
    return 1;
}

// Reports success and leaves the output array untouched.
int MapRowEnvironmentBloat(uint32_t, uint32_t, uint32_t, const void *, const char16_t *, MapBloatContext *,
                           MsProgress *, CArray<uint8_t> *) {
    return 1;
}

// ---------------------------------------------------------------------------
// The map's pass-throughs to its environment.
// ---------------------------------------------------------------------------
namespace {

Environment *CurrentEnvironment() {
    CMap *map = MapGetCurrent();
    ASSERTMSG(map && map->environment, "a current map with its environment");
    // Covers the case where execution goes on after the assertion. The result can be null, so each
    // caller below tests it before use.
    return map ? map->environment : nullptr;
}

}  // namespace

void MapEnvFade(uint32_t sourceTag, uint32_t targetTag, float seconds) {
    if (Environment *env = CurrentEnvironment())
        EnvFade(env, sourceTag, targetTag, seconds);
}

void MapEnvStartFireworks(const char16_t *const *textures, const char16_t *nightSky, const char16_t *sound,
                          uint32_t palette) {
    if (Environment *env = CurrentEnvironment())
        EnvFireworksStart(env, textures, nightSky, sound, palette);
}

void MapEnvStopFireworks() {
    if (Environment *env = CurrentEnvironment()) {
        EnvFireworksStop(env);
        // Marked after the stop has returned, so the mark applies to the sky settings the stop
        // leaves behind.
        EnvSkyMarkStale(&env->sky);
    }
}

void MapGetLightParams(uint32_t which, EnvLightParams *out) {
    ASSERTMSG(which <= 1, "lighting 0 or 1");
    // Without an environment out is not written, so the caller keeps whatever it held. 0 selects
    // the current lighting, 1 the default environment's.
    if (Environment *env = CurrentEnvironment()) {
        if (which == 0)
            EnvGetLightParams(env, out);
        else
            EnvGetDefaultLightParams(env, out);
    }
}
