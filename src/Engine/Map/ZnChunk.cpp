// The Zones chunk: the zones object's lifecycle, the zone definitions, the
// import of the full form, the expansion of the compact form, and the Zones
// row of the map's chunk table.
//
// Every byte is outside input: counts are checked against the record before
// any read, in 64 bits. Data that would break a precondition of a later step
// makes the chunk corrupt instead: a ground-texture name index past the
// consumed names, a definition id of an occupied or empty slot (or beyond
// the bounded table), a zone of fewer than 3 vertices or with a vertex that
// is not finite, a scale variation outside [0, 0.5], a noise type above 4,
// an entry of more than 256 models, and a zone's coverage mask that does not
// lie inside the mask bytes. The expansion refuses masks of more than
// kZnMaxMaskBytes in all.
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>

#include "Base/rtl/ByteReader.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Engine/Map/MapInt.h"
#include "Engine/Map/ZnInt.h"

namespace {

using IZones::DefEntry;
using IZones::Zone;
using IZones::ZoneDef;

constexpr uint32_t kPartitionN = 16;
constexpr uint32_t kFullDefinitionBytesPerEntry = 25;  // four f32, one u32 class, one u32 count, one byte
constexpr uint32_t kFullDefinitionBytesPerModel = 8;   // choice and flags
// Distance over which an entry fades out, by its fadeClass; ZnDefCreate takes the middle one for
// classes of 3 and above.
constexpr float kFadeLengths[3] = {500.0f, 1000.0f, 2000.0f};
// Base view distance by level, multiplied by the detail setting in ZnViewDistance.
constexpr float kViewDistances[kZnLevels] = {1920.0f, 4416.0f, 7296.0f, 12288.0f, 15360.0f};

// Read by ZnDefCreate when it works out fadeStart, so a later change does not touch definitions
// already made.
uint32_t g_detail = 1;

// ---------------------------------------------------------------------------
// Definitions.
// ---------------------------------------------------------------------------
template <typename T>
T *Carve(uint8_t **at, uint64_t count) {
    // Hands out the next count elements of a block and moves the cursor. It adds no padding, so
    // callers must carve types in falling order of alignment. A count of 0 just returns the
    // current place.
    T *p = reinterpret_cast<T *>(*at);
    *at += sizeof(T) * count;
    return p;
}

// Only named definitions were put in the hash, so only those are taken out. The object was built
// by placement new at the start of its block: the destructor is called by hand, and one MemFree
// releases entries, arrays and texts together. The caller must clear the table slot.
void DefDestroy(ZnDefTable *table, ZoneDef *def) {
    if (def->name)
        HashRemove(&table->named, def);
    def->~ZoneDef();
    MemFree(def);
}

}  // namespace

// Even codes are squares and odd ones twice as wide as high: code 1 is 16 x 8, code 2 is 16 x 16,
// code 15 is 2048 x 1024.
void ZnSizeOfCode(uint32_t code, uint32_t *width, uint32_t *height) {
    ASSERT(code < 16);
    *width = 8u << ((code + 1) / 2);
    *height = 8u << (code / 2);
}

void ZnSetDetail(uint32_t detail) {
    g_detail = detail ? detail : 1;
}

uint32_t ZnGetDetail() {
    return g_detail;
}

// The limits double per level: 9.6, 19.2, 38.4 and so on. Size 20 is over the first two and gives
// level 2. A size past every limit, or NaN, falls into the last level.
uint32_t ZnLevelOfSize(float size) {
    for (uint32_t level = 0; level < kZnLevels; ++level)
        if (9.6f * float(1u << level) > size)
            return level;
    return kZnLevels - 1;
}

// Level 0 has its own rule from detail 2 up: detail 2 gives 7680, where the table would give 3840.
float ZnViewDistance(uint32_t level, uint32_t detail) {
    ASSERT(level < kZnLevels);
    if (level == 0 && detail >= 2)
        return float(detail) * 3840.0f;
    return float(detail) * kViewDistances[level];
}

// Returns null, with no definition added, for bad values or a taken id. Id 0 asks for a free id,
// the last one purged or else the next new one. The names are copied, so the arrays need not
// outlive the call.
ZoneDef *ZnDefCreate(ZnDefTable *table, uint32_t id, const char16_t *name, uint32_t n, uint32_t m,
                     const ZnDefArrays &arrays) {
    ASSERT(table);
    // Everything that can make the definition invalid is checked before
    // anything is allocated.
    uint64_t models = 0;
    for (uint32_t i = 0; i < n; ++i) {
        // Written as a negated range test so that NaN fails too.
        const float sv = arrays.scaleVariation[i];
        if (!(sv >= 0.0f && sv <= kZnMaxScaleVariation) || arrays.noiseType[i] > kZnMaxNoiseType ||
            arrays.modelCount[i] > kZnMaxModels)
            return nullptr;
        // Summed in 64 bits so that a huge n cannot wrap round to a total that matches m.
        models += arrays.modelCount[i];
    }
    if (models != m)
        return nullptr;
    // Slot 0 stays null for good, because id 0 means "no definition" to zones and "choose one"
    // here.
    if (!table->defs.count)
        ArrayPush(&table->defs, static_cast<ZoneDef *>(nullptr));
    const bool reused = id == 0 && table->freeIds.count;
    if (id == 0)
        id = reused ? ArrayBack(&table->freeIds) : table->defs.count;
    if (id > kZnMaxDefinitionId || (id < table->defs.count && table->defs.data[id]))
        return nullptr;
    // A freed id taken by its number is no longer free.
    for (uint32_t i = table->freeIds.count; i-- > 0;)
        if (table->freeIds.data[i] == id) {
            // Without this the id would be handed out a second time while in use. The scan runs
            // from the back, where a reused id is found at once.
            ArrayMoveElements(&table->freeIds, i, i + 1, table->freeIds.count - i - 1);
            ArrayTruncate(&table->freeIds, table->freeIds.count - 1);
            break;
        }

    // A definition without models is allowed and merely logged.
    if (m == 0) {
        if (name)
            LogPrintfW(1, u"Zones: Zone definition %s has zero models", name);
        else
            LogPrintf(1, "Zones: Zone id #%d has zero models", int32_t(id));
    }

    // One block: header, entries, the per-model arrays, then the texts.
    uint64_t texts = name ? StrLenW(name) + 1 : 0;
    for (uint32_t k = 0; k < m; ++k)
        texts += StrLenW(arrays.names[k]) + 1;
    // Two pointers and three 4-byte values per model. texts counts characters with their
    // terminators, hence the factor 2. The sum must match the carving below exactly.
    const uint64_t bytes = sizeof(ZoneDef) + sizeof(DefEntry) * uint64_t(n) +
                           (2 * sizeof(void *) + 3 * sizeof(float)) * uint64_t(m) + 2 * texts;
    // Zeroed memory gives the record pointers and impostor distances, which are not filled here,
    // their empty starting values.
    uint8_t *block = static_cast<uint8_t *>(MEM_ALLOC(size_t(bytes), kMemZero));
    uint8_t *at = block;
    ZoneDef *def = new (Carve<ZoneDef>(&at, 1)) ZoneDef{};
    def->entries = Carve<DefEntry>(&at, n);
    // Pointers come first, then 4-byte values, then the 2-byte text: with no padding added, this
    // order is what keeps every array aligned.
    const char16_t **names = Carve<const char16_t *>(&at, m);
    void **records = Carve<void *>(&at, m);
    float *choice = Carve<float>(&at, m);
    uint32_t *flags = Carve<uint32_t>(&at, m);
    float *impostor = Carve<float>(&at, m);
    char16_t *text = Carve<char16_t>(&at, 0);
    if (name) {
        def->name = text;
        StrCopyW(text, name, StrLenW(name) + 1);
        text += StrLenW(name) + 1;
    }
    for (uint32_t k = 0; k < m; ++k) {
        const uint32_t length = StrLenW(arrays.names[k]) + 1;
        StrCopyW(text, arrays.names[k], length);
        names[k] = text;
        text += length;
    }
    def->id = id;
    def->count = n;

    uint32_t first = 0;
    // The entries share the per-model arrays, each owning a slice from first on: model counts 2
    // and 3 give slices starting at 0 and 2.
    for (uint32_t i = 0; i < n; ++i) {
        DefEntry &e = def->entries[i];
        e.size = arrays.size[i];
        e.clearance = arrays.clearance[i];
        e.density = arrays.density[i];
        e.scaleVariation = arrays.scaleVariation[i];
        e.noiseType = arrays.noiseType[i];
        e.modelCount = arrays.modelCount[i];
        e.fadeClass = arrays.fadeClass[i];
        e.level = ZnLevelOfSize(e.size);
        const float d = ZnViewDistance(e.level, g_detail);
        const float length = e.fadeClass < 3 ? kFadeLengths[e.fadeClass] : kFadeLengths[1];
        // The fade begins its length before the view distance, but never before half of it. At
        // detail 1, level 2 with class 1 starts at 7296 - 1000 = 6296; level 0 with class 2 would
        // start at -80 and gets 960.
        e.fadeStart = std::fmax(d - length, d * 0.5f);
        e.choice = choice + first;
        e.modelFlags = flags + first;
        e.names = names + first;
        e.records = records + first;
        e.impostorDistances = impostor + first;
        first += e.modelCount;
    }
    // With no models the source arrays may be null, which memcpy does not accept even for 0 bytes.
    if (m) {
        memcpy(choice, arrays.choice, sizeof(float) * m);
        memcpy(flags, arrays.modelFlags, sizeof(uint32_t) * m);
    }

    // An id may lie well past the end: id 7 in a table of one leaves slots 1 to 6 unused, and
    // lookups rely on those reading as null.
    if (id >= table->defs.count)
        ArraySetCount(&table->defs, id + 1, 1);
    table->defs.data[id] = def;
    if (name)
        HashInsert(&table->named, def, StrHashNoCaseW(name));
    return def;
}

// Destroys the definitions no zone uses and keeps the rest. The freed ids go to freeIds for
// ZnDefCreate; slots are emptied rather than closed up, since zones and chunks refer to
// definitions by id.
void ZnDefPurge(ZnDefTable *table) {
    ASSERT(table);
    for (uint32_t id = 1; id < table->defs.count; ++id) {
        ZoneDef *def = table->defs.data[id];
        if (!def || def->users)
            continue;
        DefDestroy(table, def);
        table->defs.data[id] = nullptr;
        ArrayPush(&table->freeIds, id);
        ++table->deleted;
    }
}

// Null for an id past the table, a purged slot, and id 0, whose slot is reserved.
ZoneDef *ZnDefGet(const ZnDefTable *table, uint32_t id) {
    return id < table->defs.count ? table->defs.data[id] : nullptr;
}

// ---------------------------------------------------------------------------
// The zones object.
// ---------------------------------------------------------------------------
namespace {

// A scratch object serves the expansion, which needs vertices, trees and masks but no level maps
// or spatial partition. Its flag is kept because ZnDestroy must skip releasing the map that was
// never set up.
ZnZones *NewZones(const MapRect &rect, uint32_t mapFlags, uint32_t scratch) {
    ZnZones *zones = new ZnZones{};
    zones->scratch = scratch;
    ArrayPush(&zones->defs.defs, static_cast<ZoneDef *>(nullptr));
    // The hashes are intrusive: they link items through a field inside them, so an item must be
    // removed from its hash before its memory goes.
    HashInitialize(&zones->defs.named, offsetof(ZoneDef, link), 64);
    HashInitialize(&zones->models.byName, offsetof(IZones::ModelInfo, link), 64);
    HashInitialize(&zones->ground.byName, offsetof(IZones::GroundTexture, link), 64);
    ZnPopulation &p = zones->population;
    HashInitialize(&p.exported, offsetof(IZones::CPlacementChunk, link), 64);
    PartitionInit(&p.partition);
    p.partition.entryOffset = offsetof(Zone, entry);
    p.partition.querySerial = 0;
    if (!scratch) {
        const float r[4] = {rect.minX, rect.minY, rect.maxX, rect.maxY};
        PartitionReset(&p.partition, r, kPartitionN);
        ZnMapInit(zones, rect, mapFlags);
    } else {
        zones->map.rect = rect;
        zones->map.mapFlags = mapFlags;
    }
    return zones;
}

void ReleasePopulation(ZnZones *zones) {
    ZnPopulation &p = zones->population;
    // Takes just the definitions without zones. The others lose their users in the loop below and
    // go in ZnDestroy's second purge.
    ZnDefPurge(&zones->defs);
    for (uint32_t i = 0; i < p.zones.count; ++i) {
        Zone *zone = p.zones.data[i];
        if (zone->def) {
            ASSERTMSG(zone->def->users > 0, "a zone's definition counts its use");
            --zone->def->users;
        }
        // Zones are built by placement new in pool memory, so the destructor runs by hand before
        // the block goes back.
        zone->~Zone();
        p.zonePool.Free(zone);
    }
    ArrayDestroy(&p.zones);
    ArrayDestroy(&p.vertices);
    ArrayDestroy(&p.nodes);
    ArrayDestroy(&p.masks);
    PartitionDestroy(&p.partition);
    while (IZones::CPlacementChunk *c = ListFirst(&p.exported.all)) {
        HashRemove(&p.exported, c);
        p.exportPool.Free(c);
    }
}

// A new zone of the population from its record; null (nothing added) when
// its definition id names no definition.
Zone *AddZone(ZnZones *zones, uint32_t defId, uint32_t seed, float height, uint32_t count, const uint8_t *vertices) {
    // The definition and every coordinate are checked before anything is allocated or counted, so
    // a null return leaves the population as it was. Id 0 makes a zone without a definition, which
    // the expansion uses.
    ZnPopulation &p = zones->population;
    ZoneDef *def = nullptr;
    if (defId) {
        def = ZnDefGet(&zones->defs, defId);
        if (!def)
            return nullptr;
    }
    for (uint32_t i = 0; i < 2 * count; ++i)
        if (!std::isfinite(LeF32(vertices + 4 * i)))
            return nullptr;
    Zone *zone = new (p.zonePool.Alloc()) Zone{};
    PartitionEntryInit(&zone->entry);
    zone->def = def;
    // Balanced by the decrement in ReleasePopulation; while the count is above 0 ZnDefPurge spares
    // the definition.
    if (def)
        ++def->users;
    zone->seed = seed;
    zone->height = height;
    zone->vertexCount = count;
    // An index rather than a pointer, because the shared vertex array can move as later zones are
    // added.
    zone->firstVertex = p.vertices.count;
    ArrayGrow(&p.vertices, p.vertices.count + count, p.vertices.count);
    for (uint32_t i = 0; i < count; ++i)
        ArrayPush(&p.vertices, Vec2{LeF32(vertices + 8 * i), LeF32(vertices + 8 * i + 4)});
    ArrayPush(&p.zones, zone);
    // Must follow the vertex copy, since the tree is built from the zone's stored vertices.
    ZnZoneBuildTree(&p, zone);
    return zone;
}

// A full-form record of tag `tag`: its payload, the cursor moved past it.
bool ReadRecord(const uint8_t **cursor, const uint8_t *end, uint32_t tag, ByteReader *payload) {
    uint32_t length = 0;
    if (!MsChunkReadTag(kMapFormBloated, cursor, end, tag, &length))
        return false;
    *payload = ByteReader(*cursor, length);
    *cursor += length;
    return true;
}

// The next name of a dependency list, the cursor moved past it; null when
// the list has no more.
const char16_t *NextName(const char16_t **cursor) {
    // A null list and the closing empty name both end the walk, and the cursor stays there, so
    // further calls keep returning null.
    const char16_t *name = *cursor;
    if (!name || !*name)
        return nullptr;
    *cursor = name + StrLenW(name) + 1;
    return name;
}

// The arrays of a definition of n entries and m models decoded from the
// chunk's bytes (little-endian, any alignment).
struct DefBuffers {
    CArray<uint32_t> fadeClass, modelCount, modelFlags;
    CArray<float> size, clearance, density, scaleVariation, choice;
    CArray<uint8_t> noise;
    CArray<const char16_t *> names;

    // Reads 25 bytes per entry and 8 per model without checking, so the caller must have taken
    // that many: n = 2 and m = 3 use 74. The names are not in these bytes; ReadDefinitions fills
    // them in.
    void Decode(const uint8_t *p, uint32_t n, uint32_t m) {
        // Both helpers advance the captured p, so the order of the calls below is the chunk's
        // field order and must not change.
        const auto words = [&](CArray<uint32_t> *out, uint32_t count) {
            ArraySetCount(out, count, 0);
            for (uint32_t i = 0; i < count; ++i, p += 4)
                out->data[i] = LeU32(p);
        };
        const auto floats = [&](CArray<float> *out, uint32_t count) {
            ArraySetCount(out, count, 0);
            for (uint32_t i = 0; i < count; ++i, p += 4)
                out->data[i] = LeF32(p);
        };
        words(&fadeClass, n);
        floats(&size, n);
        floats(&clearance, n);
        floats(&density, n);
        floats(&scaleVariation, n);
        ArraySetCount(&noise, n, 0);
        if (n)
            memcpy(noise.data, p, n);
        p += n;
        words(&modelCount, n);
        floats(&choice, m);
        words(&modelFlags, m);
    }
    // Points into the buffers without copying; the next Decode overwrites what it refers to.
    ZnDefArrays Arrays() const {
        return ZnDefArrays{fadeClass.data, size.data,       clearance.data,  density.data, scaleVariation.data,
                           noise.data,     modelCount.data, choice.data,     modelFlags.data, names.data};
    }
};

// The name cursor runs on across definitions, so a definition's models take their names where the
// previous one stopped. Running out of names makes the chunk corrupt.
bool ReadDefinitions(ZnZones *zones, ByteReader in, const char16_t *dependencies,
                     CArray<const char16_t *> *consumed) {
    if (!in.Has(4))
        return false;
    const uint32_t count = in.U32();
    DefBuffers buffers;
    const char16_t *cursor = dependencies;
    for (uint32_t d = 0; d < count; ++d) {
        if (!in.Has(12))
            return false;
        // Separate declarators are evaluated left to right, so the three reads follow the chunk's
        // order.
        const uint32_t id = in.U32(), n = in.U32(), m = in.U32();
        // The products are 64-bit: a large n times 25 would wrap in 32 bits and pass the length
        // check with too few bytes.
        const uint8_t *arrays =
            in.Take(uint64_t(n) * kFullDefinitionBytesPerEntry + uint64_t(m) * kFullDefinitionBytesPerModel);
        if (!arrays)
            return false;
        buffers.Decode(arrays, n, m);
        ArrayTruncate(&buffers.names, 0);
        for (uint32_t k = 0; k < m; ++k) {
            const char16_t *name = NextName(&cursor);
            if (!name)
                return false;
            ArrayPush(&buffers.names, name);
            // Kept over all definitions because ground textures refer to names by their index in
            // this list. The pointers lead into dependencies, not to copies.
            ArrayPush(consumed, name);
        }
        // Chunk definitions carry no name and so stay out of the name hash; zones find them by id.
        if (!ZnDefCreate(&zones->defs, id, nullptr, n, m, buffers.Arrays()))
            return false;
    }
    return true;
}

bool ReadGroundTextures(ZnZones *zones, ByteReader in, const CArray<const char16_t *> &consumed) {
    if (!in.Has(1))
        return false;
    const uint32_t count = in.U8();
    if (count == 0)
        return true;
    const uint8_t *indices = in.Take(uint64_t(count) * 4);
    // Two 4-bit size codes share a byte, so 3 textures take 2 bytes.
    const uint8_t *nibbles = in.Take((count + 1) / 2);
    if (!indices || !nibbles)
        return false;
    CArray<const char16_t *> names(count);
    CArray<uint8_t> codes(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t index = LeU32(indices + 4 * i);
        if (index >= consumed.count)
            return false;
        ArrayPush(&names, consumed.data[index]);
        // Even textures use the low half: byte 0xA3 gives code 3, then code 10. The mask keeps
        // codes below 16, as ZnSizeOfCode requires.
        ArrayPush(&codes, uint8_t((nibbles[i / 2] >> (4 * (i % 2))) & 0xF));
    }
    ZnGroundTexturesLoad(&zones->ground, count, names.data, codes.data);
    return true;
}

// Adds zones as it reads, so a failure leaves a partly filled population for ZnImport to destroy.
// Definitions must be read first, as AddZone looks them up.
bool ReadZones(ZnZones *zones, ByteReader in) {
    ZnPopulation &p = zones->population;
    if (!in.Has(4))
        return false;
    const uint32_t count = in.U32();
    for (uint32_t i = 0; i < count; ++i) {
        // 13 is the fixed part before the vertices: id 4, seed 1, height 4, count 4. The 20
        // checked further down are the mask offset and four rectangle values.
        if (!in.Has(13))
            return false;
        const uint32_t defId = in.U32(), seed = in.U8();
        const float height = in.F32();
        const uint32_t vertexCount = in.U32();
        const uint8_t *vertices = in.Take(uint64_t(vertexCount) * 8);
        if (!vertices || !in.Has(20))
            return false;
        const uint32_t maskOffset = in.U32();
        int32_t maskRect[4];
        for (int32_t &v : maskRect)
            v = in.I32();
        // Tested after the whole zone has been read, so that skipping it leaves the reader at the
        // start of the next one.
        if (vertexCount > kZnMaxVertices) {
            LogPrintf(2, "Zone vertex count exceeded 100");
            continue;
        }
        if (vertexCount < 3)
            return false;
        // The height is rounded to a whole number here; the expansion writes it with its fraction.
        Zone *zone = AddZone(zones, defId, seed, std::nearbyint(height), vertexCount, vertices);
        if (!zone)
            return false;
        zone->maskOffset = maskOffset;
        memcpy(zone->maskRect, maskRect, sizeof maskRect);
        float bounds[4];
        ZnZoneBounds(zone->vertexCount, ZnZoneVertices(&p, zone), bounds);
        PartitionPlaceRect(&p.partition, zone, bounds);
    }
    ArrayResize(&p.vertices, p.vertices.count, p.vertices.count);
    ArrayResize(&p.nodes, p.nodes.count, p.nodes.count);
    return true;
}

// Every zone's mask lies inside the mask bytes, x1 - x0 a multiple of 4 and
// y1 >= y0.
bool MasksFit(const ZnPopulation &p) {
    // A mask byte covers 4 columns of one row: rectangle 0, 0, 8, 6 needs 2 x 6 = 12 bytes, so
    // offset 10 needs at least 22 mask bytes.
    for (uint32_t i = 0; i < p.zones.count; ++i) {
        const int32_t *m = p.zones.data[i]->maskRect;
        // Widened first, as the difference of two 32-bit values can overflow. The product below
        // stays under 2^62 and cannot wrap either.
        const int64_t w = int64_t(m[2]) - m[0], h = int64_t(m[3]) - m[1];
        if (w < 0 || w % 4 != 0 || h < 0)
            return false;
        if (uint64_t(p.zones.data[i]->maskOffset) + uint64_t(w / 4) * uint64_t(h) > p.masks.count)
            return false;
    }
    return true;
}

// The records must come in this order: ground textures index the names used by the definitions,
// and zones look definitions up by id. On false the object is left partly filled.
bool Import(ZnZones *zones, const uint8_t *cursor, const uint8_t *end, const char16_t *dependencies) {
    ByteReader header(cursor, uint64_t(end - cursor));
    if (!header.Has(8) || header.U32() != kZnMagic || header.U32() != kZnVersion)
        return false;
    cursor = header.cursor;
    CArray<const char16_t *> consumed(64);
    ByteReader in(nullptr, 0);
    if (!ReadRecord(&cursor, end, kZnTagDefinitions, &in) || !ReadDefinitions(zones, in, dependencies, &consumed))
        return false;
    if (!ReadRecord(&cursor, end, kZnTagGroundTextures, &in) || !ReadGroundTextures(zones, in, consumed))
        return false;
    if (!ReadRecord(&cursor, end, kZnTagZones, &in) || !ReadZones(zones, in))
        return false;
    if (!ReadRecord(&cursor, end, kZnTagMasks, &in))
        return false;
    ZnPopulation &p = zones->population;
    ArrayTruncate(&p.masks, 0);
    ArrayResize(&p.masks, uint32_t(in.Left()), 0);
    // Copies the bytes, so the zones object does not depend on the chunk staying in memory.
    ArrayAppendBytes(&p.masks, in.cursor, uint32_t(in.Left()));
    // Has to wait until here, because the zones with their offsets come before the masks in the
    // chunk.
    if (!MasksFit(p))
        return false;
    return ReadRecord(&cursor, end, kMsChunkEndTag, &in);
}

// ---------------------------------------------------------------------------
// Expansion.
// ---------------------------------------------------------------------------
// Copies one record in full framing, which must have tag `tag`.
bool CopyFullRecord(const uint8_t **cursor, const uint8_t *end, uint32_t tag, CArray<uint8_t> *out) {
    // Remembered before the tag is read, so that the copy includes the record's framing and not
    // just its payload.
    const uint8_t *start = *cursor;
    ByteReader payload(nullptr, 0);
    if (!ReadRecord(cursor, end, tag, &payload))
        return false;
    ArrayAppendBytes(out, start, uint32_t(*cursor - start));
    return true;
}

// Past a terminated UTF-16 string; false when its terminator is missing.
bool SkipName(ByteReader *in) {
    // An empty name still costs its 2-byte terminator.
    for (;;) {
        if (!in->Has(2))
            return false;
        if (in->U16() == 0)
            return true;
    }
}

// Rewrites the definitions without their names; the per-entry and per-model arrays have the same
// layout in both forms and are copied as they are. It leaves in just past the last definition,
// from which Expand carries on.
bool ExpandDefinitions(ByteReader *in, CArray<uint8_t> *out) {
    if (!in->Has(8))
        return false;
    in->Skip(4);
    const uint32_t count = in->U32();
    // Remembers where the record starts, so that its length can be filled in once the payload has
    // been written.
    uint32_t at = 0;
    MsChunkWriteTag(kMapFormBloated, kZnTagDefinitions, 0, &at, out);
    ByteWriteU32(out, count);
    for (uint32_t d = 0; d < count; ++d) {
        if (!in->Has(4))
            return false;
        const uint32_t id = in->U32();
        if (!SkipName(in) || !in->Has(8))
            return false;
        const uint32_t n = in->U32(), m = in->U32();
        const uint64_t bytes = uint64_t(n) * kFullDefinitionBytesPerEntry + uint64_t(m) * kFullDefinitionBytesPerModel;
        const uint8_t *arrays = in->Take(bytes);
        if (!arrays)
            return false;
        ByteWriteU32(out, id);
        ByteWriteU32(out, n);
        ByteWriteU32(out, m);
        // The narrowing loses nothing: Take succeeded on a chunk whose size is itself a 32-bit
        // number.
        ArrayAppendBytes(out, arrays, uint32_t(bytes));
    }
    MsChunkPatchLength(kMapFormBloated, at, out);
    return true;
}

// The compact zones, each with its tree and coverage mask in the scratch
// object, then the zones and masks records.
bool ExpandZones(ZnZones *scratch, ByteReader *in, CArray<uint8_t> *out) {
    ZnPopulation &p = scratch->population;
    if (!in->Has(8))
        return false;
    in->Skip(4);
    const uint32_t count = in->U32();
    // Runs parallel to the zone array: both branches below add one zone and one id. The scratch
    // object holds no definitions, so the ids cannot be stored in the zones.
    CArray<uint32_t> defIds(64);
    for (uint32_t i = 0; i < count; ++i) {
        // id 4, seed 1, height step 2 and vertex count 4 make 11 bytes.
        if (!in->Has(11))
            return false;
        const uint32_t defId = in->U32(), seed = in->U8(), q = in->U16(), vertexCount = in->U32();
        const uint8_t *vertices = in->Take(uint64_t(vertexCount) * 8);
        if (!vertices || vertexCount < 3)
            return false;
        // The compact height is a 16-bit step count from a base, computed in double and rounded to
        // float once.
        const float height = float(double(q) * double(kZnCompactHeightStep) + double(kZnCompactHeightBase));
        if (vertexCount > kZnMaxVertices) {
            // The import skips such a zone: it is copied with an empty mask.
            Zone *zone = new (p.zonePool.Alloc()) Zone{};
            // AddZone is bypassed, so there is no tree and no test for finite vertices. The zeroed
            // rectangle needs no mask bytes, and the offset at the current end passes MasksFit.
            PartitionEntryInit(&zone->entry);
            zone->seed = seed;
            zone->height = height;
            zone->vertexCount = vertexCount;
            zone->firstVertex = p.vertices.count;
            zone->maskOffset = p.masks.count;
            for (uint32_t k = 0; k < vertexCount; ++k)
                ArrayPush(&p.vertices, Vec2{LeF32(vertices + 8 * k), LeF32(vertices + 8 * k + 4)});
            ArrayPush(&p.zones, zone);
        } else {
            Zone *zone = AddZone(scratch, 0, seed, height, vertexCount, vertices);
            if (!zone)
                return false;
            // Needs the tree that AddZone has just built, and appends to the shared masks.
            ZnZoneBuildMask(&p, zone, scratch->map.rect);
            // Checked after every mask rather than at the end, so hostile counts stop the growth
            // early.
            if (p.masks.count > kZnMaxMaskBytes)
                return false;
        }
        ArrayPush(&defIds, defId);
    }
    ArrayResize(&p.vertices, p.vertices.count, p.vertices.count);
    ArrayResize(&p.nodes, p.nodes.count, p.nodes.count);
    ArrayResize(&p.masks, p.masks.count, p.masks.count);

    // Written after all masks are built, in the layout ReadZones expects: 33 bytes plus 8 per
    // vertex, so 57 for a triangle.
    uint32_t at = 0;
    MsChunkWriteTag(kMapFormBloated, kZnTagZones, 0, &at, out);
    ByteWriteU32(out, p.zones.count);
    for (uint32_t i = 0; i < p.zones.count; ++i) {
        const Zone *zone = p.zones.data[i];
        ByteWriteU32(out, defIds.data[i]);
        // The seed was read from one byte, so this narrowing keeps it whole.
        const uint8_t seed = uint8_t(zone->seed);
        ArrayAppendBytes(out, &seed, 1);
        ByteWriteF32(out, zone->height);
        ByteWriteU32(out, zone->vertexCount);
        const Vec2 *v = ZnZoneVertices(&p, zone);
        for (uint32_t k = 0; k < zone->vertexCount; ++k) {
            ByteWriteF32(out, v[k].x);
            ByteWriteF32(out, v[k].y);
        }
        ByteWriteU32(out, zone->maskOffset);
        for (int32_t r : zone->maskRect)
            ByteWriteU32(out, uint32_t(r));
    }
    MsChunkPatchLength(kMapFormBloated, at, out);
    // The size is already known here, so the length goes in directly and needs no patching.
    MsChunkWriteTag(kMapFormBloated, kZnTagMasks, p.masks.count, nullptr, out);
    ArrayAppendBytes(out, p.masks.data, p.masks.count);
    return true;
}

bool Expand(ZnZones *scratch, const uint8_t *cursor, const uint8_t *end, CArray<uint8_t> *out) {
    ByteReader header(cursor, uint64_t(end - cursor));
    // The compact header has a one-byte version, hence 5 bytes; the full header written below uses
    // four bytes for it.
    if (!header.Has(5) || header.U32() != kZnMagic || header.U8() != kZnVersion)
        return false;
    cursor = header.cursor;
    ByteWriteU32(out, kZnMagic);
    ByteWriteU32(out, kZnVersion);
    // No length is asked for. The reader is given everything up to the chunk's end, and the next
    // record starts wherever ExpandDefinitions leaves it.
    if (!MsChunkReadTag(kMapFormStripped, &cursor, end, kZnTagDefinitions, nullptr))
        return false;
    ByteReader in(cursor, uint64_t(end - cursor));
    if (!ExpandDefinitions(&in, out))
        return false;
    cursor = in.cursor;
    // Ground textures have full framing even in the compact form, so they are copied unchanged.
    if (!CopyFullRecord(&cursor, end, kZnTagGroundTextures, out))
        return false;
    if (!MsChunkReadTag(kMapFormStripped, &cursor, end, kZnTagZones, nullptr))
        return false;
    in = ByteReader(cursor, uint64_t(end - cursor));
    if (!ExpandZones(scratch, &in, out))
        return false;
    cursor = in.cursor;
    return CopyFullRecord(&cursor, end, kMsChunkEndTag, out);
}

}  // namespace

ZnZones *ZnCreate(const MapRect &rect, uint32_t mapFlags) {
    return NewZones(rect, mapFlags, 0);
}

ZnZones *ZnImport(const MapRect &rect, uint32_t mapFlags, uint32_t size, const void *data,
                  const char16_t *dependencies) {
    ASSERTMSG(data || !size, "chunk bytes for a nonzero size");
    ZnZones *zones = NewZones(rect, mapFlags, 0);
    const uint8_t *begin = static_cast<const uint8_t *>(data);
    // The atlas comes after the import because it needs the textures loaded there. Either failure
    // destroys the partly built object, which ZnDestroy can take at any stage of the import.
    if (!Import(zones, begin, begin + (data ? size : 0), dependencies) || !ZnBuildGroundAtlas(zones)) {
        ZnDestroy(zones);
        return nullptr;
    }
    // Comes last, once zones, masks and atlas are complete.
    ZnRebuildAll(zones);
    return zones;
}

int ZnBloat(const MapRect &rect, uint32_t mapFlags, uint32_t size, const void *data, CArray<uint8_t> *out) {
    ASSERTMSG(data || !size, "chunk bytes for a nonzero size");
    ASSERT(out);
    ZnZones *scratch = NewZones(rect, mapFlags, 1);
    const uint8_t *begin = static_cast<const uint8_t *>(data);
    const bool ok = Expand(scratch, begin, begin + (data ? size : 0), out);
    // Destroyed on success and failure alike; the result is in out by then.
    ZnDestroy(scratch);
    return ok ? 1 : 0;
}

void ZnDestroy(ZnZones *zones) {
    ASSERT(zones);
    // Must come before the final purge: it drops the zones' uses, without which used definitions
    // would be kept and the check below would fail.
    ReleasePopulation(zones);
    // Mirrors NewZones, which sets up the map only for objects that are not scratch.
    if (!zones->scratch)
        ZnMapRelease(zones);
    ZnModelTableRelease(&zones->models);
    ZnGroundTableRelease(&zones->ground);
    ZnDefPurge(&zones->defs);
    for (uint32_t id = 0; id < zones->defs.defs.count; ++id)
        ASSERTMSG(!zones->defs.defs.data[id], "every definition purged");
    delete zones;
}

void ZnSetTerrain(ZnZones *zones, TrnTerrain *terrain) {
    ASSERT(zones);
    zones->population.terrain = terrain;
}

TrnTerrain *ZnGetTerrain(const ZnZones *zones) {
    ASSERT(zones);
    return zones->population.terrain;
}

void ZnSetEnvironment(ZnZones *zones, Environment *environment) {
    ASSERT(zones);
    zones->population.environment = environment;
}

// ---------------------------------------------------------------------------
// The Zones row.
// ---------------------------------------------------------------------------
void MapRowZonesCreate(const MapSize *, uint32_t, uint32_t, MsProgress *, CMap *map) {
    ASSERT(!map->zones);
    map->zones = ZnCreate(map->settings.rect, map->settings.flags);
}

void MapRowZonesDestroy(uint32_t, CMap *map) {
    ASSERT(map->zones);
    ZnDestroy(map->zones);
    map->zones = nullptr;
}

int MapRowZonesLoad(uint32_t, const char16_t *, uint32_t, uint32_t, uint32_t size, const void *data,
                    const char16_t *dependencies, MsProgress *, CMap *map) {
    ASSERT(!map->zones);
    // A chunk present only as its dependency chunk has no zones to read.
    if (!data)
        return 0;
    // A corrupt chunk leaves map->zones null, and the row reports failure.
    map->zones = ZnImport(map->settings.rect, map->settings.flags, size, data, dependencies);
    return map->zones != nullptr;
}

// The expanded chunk is also imported: the terrain, path and sight
// expansions that follow are built from the zones object.
int MapRowZonesBloat(uint32_t form, uint32_t, uint32_t size, const void *data, const char16_t *dependencies,
                     MapBloatContext *context, MsProgress *, CArray<uint8_t> *out) {
    // Other forms count as success with nothing written.
    if (form != kMapFormBloated)
        return 1;
    if (!data)
        return 0;
    // out may already hold other data; the import below must see just the bytes added from here
    // on.
    const uint32_t start = out->count;
    if (!ZnBloat(context->settings.rect, context->settings.flags, size, data, out))
        return 0;
    ASSERT(!context->zones);
    // out->data is read after the expansion, since appending may have moved the array.
    context->zones = ZnImport(context->settings.rect, context->settings.flags, out->count - start,
                              out->data + start, dependencies);
    return context->zones != nullptr;
}
