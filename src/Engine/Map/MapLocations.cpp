// The Locations chunk: header, then records of tag 0 or 1 (one list each,
// in any order and number) up to the end tag.
#include "Engine/Map/MapLocations.h"

#include "Engine/Map/MapApi.h"

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/ByteReader.h"
#include "Engine/Services/MsChunk.h"

namespace {

bool ReadHeader(ByteReader *in) {
    // The size test comes first and covers both reads; the && order also fixes which word is read
    // as the magic.
    return in->Has(8) && in->U32() == kLocMagic && in->U32() == kLocVersion;
}

bool ReadRecords(LocData *locations, ByteReader *in) {
    for (;;) {
        uint32_t tag = 0, length = 0;
        // The tag reader moves the same cursor that in reads from, so the count follows directly
        // after the tag.
        if (!MsChunkReadAnyTag(kMapFormBloated, &in->cursor, in->end, &tag, &length))
            return false;
        if (tag == kMsChunkEndTag)
            return true;
        // Past this test the tag is 0 or 1 and can index the two lists.
        if (tag > 1 || !in->Has(2))
            return false;
        const uint32_t count = in->U16();
        if (!in->Has(uint64_t(count) * kLocFullEntry))
            return false;
        CArray<MapLocation> &list = locations->lists[tag];
        // A repeated tag adds to its list: records of 3 and then 5 points under tag 0 leave 8
        // points, the second record starting at index 3.
        ArrayGrow(&list, list.count + count, list.count);
        for (uint32_t i = 0; i < count; ++i) {
            MapLocation l;
            l.x = in->F32();
            l.y = in->F32();
            l.size = in->F32();
            l.angle = in->F32();
            ArrayPush(&list, l);
        }
    }
}

}  // namespace

LocData *LocCreate() {
    return new LocData;
}

LocData *LocLoad(uint32_t size, const void *data) {
    ByteReader in(data, size);
    if (!data || !ReadHeader(&in))
        return nullptr;
    LocData *locations = LocCreate();
    if (!ReadRecords(locations, &in)) {
        // Records read before the bad one are already in the lists, so the whole object is dropped
        // rather than returned half filled.
        LocDestroy(locations);
        return nullptr;
    }
    return locations;
}

void LocDestroy(LocData *locations) {
    ASSERTMSG(locations, "no locations to destroy");
    delete locations;
}

int LocBloat(uint32_t size, const void *data, CArray<uint8_t> *out) {
    ByteReader in(data, size);
    if (!data || !ReadHeader(&in))
        return 0;
    ByteWriteU32(out, kLocMagic);
    ByteWriteU32(out, kLocVersion);
    for (;;) {
        uint32_t tag = 0;
        if (!MsChunkReadAnyTag(kMapFormStripped, &in.cursor, in.end, &tag, nullptr))
            return 0;
        // The end tag passes this test because it is written to the output too; ReadRecords
        // succeeds only on reaching it.
        if (tag > 1 && tag != kMsChunkEndTag)
            return 0;
        uint32_t lengthPos = 0;
        // The length is written as 0 for now, since the entries are not out yet. lengthPos
        // remembers its place for the patch after the loop.
        MsChunkWriteTag(kMapFormBloated, tag, 0, &lengthPos, out);
        if (tag == kMsChunkEndTag)
            return 1;
        if (!in.Has(2))
            return 0;
        const uint32_t count = in.U16();
        // Each entry grows from 11 to 16 bytes: a count of 3 reads 33 bytes and writes 48.
        if (!in.Has(uint64_t(count) * kLocCompactEntry))
            return 0;
        ByteWriteU16(out, static_cast<uint16_t>(count));
        for (uint32_t i = 0; i < count; ++i) {
            const float x = in.F32();
            const float y = in.F32();
            // The compact entry holds the angle before the size and the full one the size before
            // the angle, so both are read before either is written.
            const uint32_t angle = in.U8();
            const uint32_t stored = in.U16();
            ByteWriteF32(out, x);
            ByteWriteF32(out, y);
            ByteWriteF32(out, float(stored) * kLocSizeScale);
            // Angle byte 64 becomes about 1.5708, a quarter turn.
            ByteWriteF32(out, float(angle) * kLocAngleStep);
        }
        MsChunkPatchLength(kMapFormBloated, lengthPos, out);
    }
}

// ---------------------------------------------------------------------------
// The Locations row.
// ---------------------------------------------------------------------------
void MapRowLocationsCreate(const MapSize *, uint32_t, uint32_t, MsProgress *, CMap *map) {
    ASSERT(!map->locations);
    map->locations = LocCreate();
}

void MapRowLocationsDestroy(uint32_t, CMap *map) {
    ASSERT(map->locations);
    LocDestroy(map->locations);
    map->locations = nullptr;
}

int MapRowLocationsLoad(uint32_t form, const char16_t *, uint32_t, uint32_t, uint32_t size, const void *data,
                        const char16_t *, MsProgress *, CMap *map) {
    ASSERTMSG(form == kMapFormBloated, "Locations load the full form only");
    ASSERT(!map->locations);
    map->locations = LocLoad(size, data);
    // A failed load leaves the pointer null, so nothing is left for the map to destroy.
    return map->locations != nullptr;
}

int MapRowLocationsBloat(uint32_t form, uint32_t kind, uint32_t size, const void *data, const char16_t *,
                         MapBloatContext *, MsProgress *, CArray<uint8_t> *out) {
    // For other forms the call succeeds and appends nothing.
    if (form != kMapFormBloated)
        return 1;
    ASSERTMSG(kind != kMapKindServer, "Only servers can bloat server maps");
    return LocBloat(size, data, out);
}

uint32_t MapGetLocation(uint32_t list, uint32_t index, Vec2 *point) {
    const CMap *map = MapGetCurrent();
    // The list number is tested before it is used to index lists. On failure the point is zeroed,
    // so only the return value tells a miss from a real point at the origin.
    if (!map || !map->locations || list >= 2 || index >= map->locations->lists[list].count) {
        *point = Vec2{0.0f, 0.0f};
        return 0;
    }
    const MapLocation &l = map->locations->lists[list].data[index];
    *point = Vec2{l.x, l.y};
    return 1;
}
