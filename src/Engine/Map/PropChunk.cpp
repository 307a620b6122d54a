// The Props chunk: the import of its full form, the expansion of its
// compact form, and the Props row of the map's chunk table. Every byte is
// outside input: counts are checked against the record before any read,
// and malformed data is reported by the result alone.
//
// Ids and textures must name existing props: an ordinal at or above the
// placement count makes the chunk corrupt. The props' own path points are
// read and checked but not kept; nothing at run time reads them back.
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "Base/rtl/ByteReader.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Str.h"
#include "Engine/Map/MapInt.h"
#include "Engine/Map/PropInt.h"

namespace {

// A code is one 256th of a full turn: 64 is a quarter turn, 128 a half turn, and 255 stops one
// step short of the whole.
constexpr float kAngleStep = 6.2831855f / 256.0f;
constexpr float kScaleMin = 0.0078125f;
// Scale byte 0 gives 0.0078125 and 255 gives about 1.992, so 2.0 itself is not reachable. Byte 127
// gives about 0.996 and 128 gives 1.00390625, so no byte expands to a scale of exactly 1.
constexpr float kScaleStep = (2.0f - kScaleMin) / 256.0f;

Vec3 ReadVec3(const uint8_t *p) {
    return {LeF32(p), LeF32(p + 4), LeF32(p + 8)};
}

void WriteVec3(CArray<uint8_t> *out, const Vec3 &v) {
    ByteWriteF32(out, v.x);
    ByteWriteF32(out, v.y);
    ByteWriteF32(out, v.z);
}

// The short-circuit order matters: the length is tested before the magic is read. On success the
// cursor stands just past the five header bytes, where the first record's tag is expected by both
// PrBloat and Import.
bool ReadHeader(const uint8_t **cursor, const uint8_t *end, uint8_t *version) {
    ByteReader in(*cursor, uint64_t(end - *cursor));
    if (!in.Has(kPrHeaderSize) || in.U32() != kPrMagic)
        return false;
    *version = in.U8();
    *cursor = in.cursor;
    return *version == kPrVersion || *version == kPrVersionNewer;
}

// A full-form record of tag `tag`: its payload, the cursor moved past it.
bool ReadRecord(const uint8_t **cursor, const uint8_t *end, uint32_t tag, ByteReader *payload) {
    uint32_t length = 0;
    // The cursor jumps over the whole record as soon as its length is known, so bytes that a
    // payload's reader leaves unread are skipped and do not disturb the next record.
    if (!MsChunkReadTag(kMapFormBloated, cursor, end, tag, &length))
        return false;
    *payload = ByteReader(*cursor, length);
    *cursor += length;
    return true;
}

// Whether the next record has tag `tag`; the cursor is left where it was.
bool NextIs(uint32_t form, const uint8_t *cursor, const uint8_t *end, uint32_t tag) {
    uint32_t found = 0, length = 0;
    // The cursor parameter is a copy, so reading a tag through it does not move the caller's.
    // Compact records carry no length, hence the null for that form.
    return MsChunkReadAnyTag(form, &cursor, end, &found, form == kMapFormStripped ? nullptr : &length) &&
           found == tag;
}

// ---------------------------------------------------------------------------
// Import.
// ---------------------------------------------------------------------------
bool ReadPlacements(PrProps *props, ByteReader in, const CArray<const char16_t *> &names) {
    // Creates one prop per record in chunk order, so record i becomes ordinal i; the id and
    // texture tables rely on that. A failure part way leaves the props made so far in the object,
    // and PrLoad then destroys them with it.
    if (!in.Has(2))
        return false;
    const uint32_t count = in.U16();
    // Each name's class looked up once, at its first placement.
    std::vector<IProps::PropClass *> classes(names.count, nullptr);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t *record = in.Take(kPrFullRecord);
        if (!record)
            return false;
        const PrPlacement r = PrReadPlacement(record);
        // The prop's own path points, 8 bytes each, are stepped over here so that the next Take
        // starts at a record again. The name index has to be checked before it is used on classes
        // and names below.
        if (!in.Take(uint64_t(r.pointCount) * 8) || r.nameIndex >= names.count)
            return false;
        // A reference into the table, so that the class found below is kept for later placements
        // with the same name index.
        IProps::PropClass *&cls = classes[r.nameIndex];
        if (!cls)
            cls = PrClassFor(props, names.data[r.nameIndex]);
        PrCreatePropOfClass(props, r, cls);
    }
    return true;
}

// Steps over count records of `width` bytes; the records, or null.
const uint8_t *ReadTable(ByteReader *in, uint32_t width, uint32_t *count) {
    if (!in->Has(4))
        return nullptr;
    *count = in->U32();
    // The product is taken in 64 bits: a count of 0x80000000 with a width of 8 would be 0 in 32
    // bits and pass as an empty table.
    return in->Take(uint64_t(*count) * width);
}

// Reads the three path tables in their fixed order. With keep 0 they are still parsed, because the
// cursor has to get past them and a table that does not fit must still fail the import.
bool ReadPathTables(PrProps *props, const uint8_t **cursor, const uint8_t *end, uint32_t keep) {
    ByteReader in(nullptr, 0);
    uint32_t count = 0;
    if (!ReadRecord(cursor, end, kPrTagPathPoints, &in))
        return false;
    // The struct's size doubles as the record width in the chunk. The fields read below take 24
    // bytes, the same as WritePathTables writes, so a change to PrPathPoint's layout would change
    // the format too.
    const uint8_t *p = ReadTable(&in, sizeof(PrPathPoint), &count);
    if (!p)
        return false;
    if (keep) {
        ArrayResize(&props->pathPoints, count, count);
        for (uint32_t i = 0; i < count; ++i, p += sizeof(PrPathPoint))
            props->pathPoints.data[i] = PrPathPoint{LeF32(p),      LeF32(p + 4),       LeF32(p + 8), LeU32(p + 12),
                                                    LeU32(p + 16), LeU16(p + 20), LeU16(p + 22)};
    }
    if (!ReadRecord(cursor, end, kPrTagPlaneOwners, &in) || !(p = ReadTable(&in, 2, &count)))
        return false;
    if (keep) {
        ArrayResize(&props->planeOwners, count, count);
        for (uint32_t i = 0; i < count; ++i)
            props->planeOwners.data[i] = LeU16(p + 2 * i);
    }
    // One entry is one segment end of two floats; two entries in a row make a segment.
    if (!ReadRecord(cursor, end, kPrTagLinks, &in) || !(p = ReadTable(&in, 8, &count)))
        return false;
    if (keep) {
        ArrayResize(&props->links, count, count);
        for (uint32_t i = 0; i < count; ++i)
            props->links.data[i] = Vec2{LeF32(p + 8 * i), LeF32(p + 8 * i + 4)};
    }
    return true;
}

// A table counted by 16 bits, as ReadTable.
const uint8_t *ReadShortTable(ByteReader *in, uint32_t width, uint32_t *count) {
    if (!in->Has(2))
        return nullptr;
    *count = in->U16();
    return in->Take(uint64_t(*count) * width);
}

// Each pair is the id, then the ordinal. This has to run after ReadPlacements, since the ordinals
// are checked against the props made so far and PrAddId asserts the same bound.
bool ReadIds(PrProps *props, ByteReader in) {
    uint32_t count = 0;
    const uint8_t *p = ReadShortTable(&in, 4, &count);
    if (!p)
        return false;
    for (uint32_t i = 0; i < count; ++i, p += 4) {
        const uint32_t ordinal = LeU16(p + 2);
        if (ordinal >= props->props.count)
            return false;
        PrAddId(props, LeU16(p), ordinal);
    }
    return true;
}

// The table starts with a byte that must be 0. Here the pair is ordinal first, then name index,
// the reverse of the id table's order.
bool ReadTextures(PrProps *props, ByteReader in, const CArray<const char16_t *> &names) {
    if (!in.Has(1) || in.U8() != 0)
        return false;
    uint32_t count = 0;
    const uint8_t *p = ReadShortTable(&in, 4, &count);
    if (!p)
        return false;
    for (uint32_t i = 0; i < count; ++i, p += 4) {
        const uint32_t ordinal = LeU16(p), name = LeU16(p + 2);
        if (ordinal >= props->props.count)
            return false;
        IProps::Prop *prop = props->props.data[ordinal];
        // An ordinal may occur more than once: the earlier name is freed and the last one stays.
        MemFree(prop->textureName);
        // Unlike in a placement, a name index past the table is not an error; it leaves the prop
        // without a texture name. The name is duplicated because the prop owns and frees it.
        prop->textureName = name < names.count ? StrDupW(names.data[name]) : nullptr;
    }
    return true;
}

// Reads the records in the order in which PrBloat writes them. Classes and textures take copies of
// the names, so the object does not depend on the dependency list after the import.
bool Import(PrProps *props, const uint8_t *cursor, const uint8_t *end, const char16_t *dependencies,
            uint32_t keep) {
    CArray<const char16_t *> names(64);
    MapNameTable(dependencies, &names);
    uint8_t version = 0;
    ByteReader in(nullptr, 0);
    if (!ReadHeader(&cursor, end, &version) || !ReadRecord(&cursor, end, kPrTagPlacements, &in) ||
        !ReadPlacements(props, in, names) || !ReadPathTables(props, &cursor, end, keep) ||
        !ReadRecord(&cursor, end, kPrTagIds, &in) || !ReadIds(props, in))
        return false;
    // The texture record is optional, so its tag is looked at first; without it the next record
    // has to be the end record.
    if (NextIs(kMapFormBloated, cursor, end, kPrTagTextures) &&
        (!ReadRecord(&cursor, end, kPrTagTextures, &in) || !ReadTextures(props, in, names)))
        return false;
    // The end record is required, which catches a chunk cut off between records. What follows it
    // is not looked at.
    return ReadRecord(&cursor, end, kMsChunkEndTag, &in);
}

// ---------------------------------------------------------------------------
// Expansion.
// ---------------------------------------------------------------------------
void Reserve(CArray<uint8_t> *out, uint64_t more) {
    // Reserving only saves later growth, so a total beyond 32 bits is skipped rather than
    // reported.
    const uint64_t want = out->count + more;
    if (want <= 0xFFFFFFFFu)
        ArrayGrow(out, uint32_t(want), out->count);
}

// up and forward of the angle codes (a tilts about x, b about y, c turns
// about the up axis).
void DecodeAngles(const uint8_t *codes, Vec3 *up, Vec3 *forward) {
    // World up points along negative z: codes 0, 0, 0 give up (0, 0, -1) and forward (0, 1, 0),
    // and a third code of 64 turns forward to (1, 0, 0). The two vectors are perpendicular unit
    // vectors for every code, up to rounding.
    const float a = float(codes[0]) * kAngleStep, b = float(codes[1]) * kAngleStep, c = float(codes[2]) * kAngleStep;
    const float ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
    const float cc = std::cos(c), sc = std::sin(c);
    *up = {-ca * sb, -sa, -ca * cb};
    *forward = {sc * cb - sa * sb * cc, ca * cc, -sb * sc - sa * cb * cc};
}

// Writes the full records of the compact placements; their offset in out.
bool ExpandPlacements(ByteReader *in, CArray<uint8_t> *out, uint32_t *count) {
    // Turns each 20-byte record into 48 bytes and each 4-byte point into 8, in the same order. On
    // failure out keeps what was already written.
    if (!in->Has(2))
        return false;
    *count = in->U16();
    ByteWriteU16(out, uint16_t(*count));
    for (uint32_t i = 0; i < *count; ++i) {
        const uint8_t *c = in->Take(kPrCompactRecord);
        if (!c)
            return false;
        const Vec3 position = ReadVec3(c + 2);
        Vec3 up, forward;
        DecodeAngles(c + 14, &up, &forward);
        const uint32_t n = c[19];
        const uint8_t *points = in->Take(uint64_t(n) * 4);
        if (!points)
            return false;
        ByteWriteU16(out, LeU16(c));
        WriteVec3(out, position);
        WriteVec3(out, up);
        WriteVec3(out, forward);
        ByteWriteF32(out, float(c[17]) * kScaleStep + kScaleMin);
        // The radius is not known yet. PrPathBuild later writes it into this place, and a 0 that
        // remains makes PrCreatePropOfClass choose a radius itself.
        ByteWriteF32(out, 0.0f);
        const uint8_t tail[2] = {c[18], c[19]};
        ArrayAppendBytes(out, tail, 2);
        for (uint32_t k = 0; k < n; ++k) {
            // The compact points are signed whole-unit offsets from the prop, the full ones world
            // coordinates: at position.x 1000.5 the code 0xFFF6 is -10 and gives 990.5.
            ByteWriteF32(out, position.x + float(int16_t(LeU16(points + 4 * k))));
            ByteWriteF32(out, position.y + float(int16_t(LeU16(points + 4 * k + 2))));
        }
    }
    return true;
}

void WritePathTables(const CArray<PrPathPoint> &points, const CArray<uint16_t> &owners, const CArray<Vec3> &links,
                     CArray<uint8_t> *out) {
    uint32_t at = 0;
    // The 64 spare bytes cover the tags, lengths and counts of the three records.
    Reserve(out, uint64_t(points.count) * sizeof(PrPathPoint) + uint64_t(owners.count) * 2 +
                     uint64_t(links.count) * 8 + 64);
    // A record is opened with length 0 and its place is kept in at; the patch after the last byte
    // fills in the real length. The next tag reuses at, so the patch has to come first.
    MsChunkWriteTag(kMapFormBloated, kPrTagPathPoints, 0, &at, out);
    ByteWriteU32(out, points.count);
    for (uint32_t i = 0; i < points.count; ++i) {
        const PrPathPoint &p = points.data[i];
        WriteVec3(out, Vec3{p.x, p.y, p.z});
        // The order of these fields must stay the one ReadPathTables reads.
        ByteWriteU32(out, p.plane);
        ByteWriteU32(out, p.flags);
        ByteWriteU16(out, p.link);
        ByteWriteU16(out, p.targetPlane);
    }
    MsChunkPatchLength(kMapFormBloated, at, out);
    MsChunkWriteTag(kMapFormBloated, kPrTagPlaneOwners, 0, &at, out);
    ByteWriteU32(out, owners.count);
    for (uint32_t i = 0; i < owners.count; ++i)
        ByteWriteU16(out, owners.data[i]);
    MsChunkPatchLength(kMapFormBloated, at, out);
    MsChunkWriteTag(kMapFormBloated, kPrTagLinks, 0, &at, out);
    ByteWriteU32(out, links.count);
    // The build yields the segment ends with a height, but the full form keeps just x and y.
    for (uint32_t i = 0; i < links.count; ++i) {
        ByteWriteF32(out, links.data[i].x);
        ByteWriteF32(out, links.data[i].y);
    }
    MsChunkPatchLength(kMapFormBloated, at, out);
}

// Copies a compact record of `head` bytes then count pairs of 4 bytes
// (count: the u16 at countAt) into a full one.
bool CopyPairs(uint32_t tag, uint32_t head, uint32_t countAt, ByteReader *in, CArray<uint8_t> *out) {
    // The count has to lie within the head, as it is read once the head is known to fit. For the
    // ids the head is the count itself, so three pairs copy 2 + 12 = 14 bytes; textures have one
    // byte before it. The ordinals are not checked here but at the import.
    if (!in->Has(head))
        return false;
    const uint32_t count = LeU16(in->cursor + countAt);
    const uint8_t *bytes = in->Take(head + uint64_t(count) * 4);
    if (!bytes)
        return false;
    uint32_t at = 0;
    MsChunkWriteTag(kMapFormBloated, tag, 0, &at, out);
    ArrayAppendBytes(out, bytes, head + count * 4);
    MsChunkPatchLength(kMapFormBloated, at, out);
    return true;
}

}  // namespace

// The offsets mirror the order ExpandPlacements writes: name 0, position 2, up 14, forward 26,
// scale 38, radius 42, flags 46, point count 47.
PrPlacement PrReadPlacement(const uint8_t *p) {
    PrPlacement r;
    r.nameIndex = LeU16(p);
    r.position = ReadVec3(p + 2);
    r.up = ReadVec3(p + 14);
    r.forward = ReadVec3(p + 26);
    r.scale = LeF32(p + 38);
    r.radius = LeF32(p + 42);
    r.flags = p[46];
    r.pointCount = p[47];
    return r;
}

PrProps *PrLoad(const MapParams *settings, const void *data, uint32_t size, const char16_t *dependencies,
                uint32_t keepPathData) {
    ASSERT(data && size);
    PrProps *props = PrCreate(settings);
    const uint8_t *begin = static_cast<const uint8_t *>(data);
    // A failed import can leave a partly filled object; PrDestroy takes it in that state. No model
    // is built during an import.
    if (!Import(props, begin, begin + size, dependencies, keepPathData)) {
        PrDestroy(props);
        return nullptr;
    }
    return props;
}

int PrBloat(const void *data, uint32_t size, const char16_t *dependencies, MsProgress *progress,
            CArray<uint8_t> *out) {
    ASSERT(data && size && out);
    const uint8_t *cursor = static_cast<const uint8_t *>(data);
    const uint8_t *end = cursor + size;
    uint8_t version = 0;
    if (!ReadHeader(&cursor, end, &version))
        return 0;
    // A full record is at most 2.4 times its compact one: one allocation
    // for the placements whatever the caller's growth step.
    Reserve(out, uint64_t(size) * 3);
    ByteWriteU32(out, kPrMagic);
    // The output carries this version even when the input has the newer one.
    const uint8_t written = kPrVersion;
    ArrayAppendBytes(out, &written, 1);

    if (!MsChunkReadTag(kMapFormStripped, &cursor, end, kPrTagPlacements, nullptr))
        return 0;
    // Without lengths in the compact form, the reader gets everything up to the end, and where it
    // stops is where the next tag starts.
    ByteReader in(cursor, uint64_t(end - cursor));
    uint32_t at = 0, count = 0;
    MsChunkWriteTag(kMapFormBloated, kPrTagPlacements, 0, &at, out);
    if (!ExpandPlacements(&in, out, &count))
        return 0;
    // Kept as an offset into out. The pointer for the build is formed after the expansion, because
    // appending may move the array's storage.
    const uint32_t records = at + 4 + 2;  // after the length and the count
    // The build fills separate arrays because it holds a pointer into out while it writes the
    // radii; growing out meanwhile could leave that pointer dangling.
    CArray<PrPathPoint> points(65536);
    CArray<uint16_t> owners(65536);
    CArray<Vec3> links(64);
    if (!PrPathBuild(count, out->data + records, out->count - records, dependencies, progress, &points, &owners,
                     &links))
        return 0;
    MsChunkPatchLength(kMapFormBloated, at, out);
    WritePathTables(points, owners, links, out);

    cursor = in.cursor;
    if (!MsChunkReadTag(kMapFormStripped, &cursor, end, kPrTagIds, nullptr))
        return 0;
    in = ByteReader(cursor, uint64_t(end - cursor));
    if (!CopyPairs(kPrTagIds, 2, 0, &in, out))
        return 0;
    cursor = in.cursor;
    if (NextIs(kMapFormStripped, cursor, end, kPrTagTextures)) {
        // NextIs left the cursor on the one-byte tag, so it is stepped over here.
        ++cursor;
        in = ByteReader(cursor, uint64_t(end - cursor));
        // The leading byte is looked at without being consumed, since CopyPairs copies it as part
        // of its 3-byte head.
        if (!in.Has(1) || in.cursor[0] != 0 || !CopyPairs(kPrTagTextures, 3, 1, &in, out))
            return 0;
        cursor = in.cursor;
    }
    if (!MsChunkReadTag(kMapFormStripped, &cursor, end, kMsChunkEndTag, nullptr))
        return 0;
    MsChunkWriteTag(kMapFormBloated, kMsChunkEndTag, 0, nullptr, out);
    return 1;
}

// ---------------------------------------------------------------------------
// The Props row.
// ---------------------------------------------------------------------------
void MapRowPropsCreate(const MapSize *, uint32_t, uint32_t, MsProgress *, CMap *map) {
    ASSERT(!map->props);
    map->props = PrCreate(&map->settings);
}

void MapRowPropsDestroy(uint32_t, CMap *map) {
    ASSERT(map->props);
    PrDestroy(map->props);
    map->props = nullptr;
}

int MapRowPropsLoad(uint32_t, const char16_t *, uint32_t, uint32_t, uint32_t size, const void *data,
                    const char16_t *dependencies, MsProgress *, CMap *map) {
    ASSERT(!map->props);
    if (!data || !size)
        return 0;
    // The game does not keep the path tables, hence the 0. On malformed data map->props stays null
    // and the load reports failure.
    map->props = PrLoad(&map->settings, data, size, dependencies, 0);
    return map->props != nullptr;
}

// The expanded chunk is also imported, with its path tables, for the Path
// chunk's expansion that follows.
int MapRowPropsBloat(uint32_t form, uint32_t, uint32_t size, const void *data, const char16_t *dependencies,
                     MapBloatContext *context, MsProgress *progress, CArray<uint8_t> *out) {
    if (form != kMapFormBloated)
        return 1;
    if (!data || !size)
        return 0;
    // out may already hold other chunks' bytes, so the import below must begin where this chunk
    // does. An offset stays valid when the expansion moves the array.
    const uint32_t start = out->count;
    if (!PrBloat(data, size, dependencies, progress, out))
        return 0;
    ASSERT(!context->props);
    context->props = PrLoad(&context->settings, out->data + start, out->count - start, dependencies, 1);
    return context->props != nullptr;
}
