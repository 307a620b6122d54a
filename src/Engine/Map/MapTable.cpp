// The chunk table, the map kinds, and the two chunks every kind shares: the
// Header and the dependency chunk of file names. Every byte read here is
// outside input: sizes are checked before each read, and the names of a
// dependency chunk are copied unit by unit (a chunk may begin at any byte).

#include "Base/files/File.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Base/rtl/ByteReader.h"
#include "Engine/Map/MapInt.h"

namespace {

// Fills MapChunkType by position, so a row needs functions named Prefix with Create, Destroy, Load
// and Bloat appended. The fifth slot, which only the Header row fills, is the writer.
#define ROW(Prefix, weight, name)                                                                            \
    MapChunkType {                                                                                          \
        Prefix##Create, Prefix##Destroy, Prefix##Load, nullptr, nullptr, nullptr, Prefix##Bloat, nullptr, \
            weight, name                                                                                    \
    }
#define EMPTY_ROW(name) \
    MapChunkType { nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0.0f, name }

// The index is the chunk type number that MapGetChunkType looks up, so a row can't be moved or
// removed; empty rows hold the places of types without operations. The nonzero weights add up to
// 1: 0.5 + 0.05 + 0.15 + 0.15 + 0.1 + 0.03 + 0.02.
const MapChunkType kChunkTypes[kMapChunkTypes] = {
    {nullptr, nullptr, MapHeaderLoad, nullptr, MapHeaderWrite, nullptr, nullptr, nullptr, 0.0f, u"Header"},
    EMPTY_ROW(u"Editor (old)"),
    ROW(MapRowTerrain, 0.5f, u"Terrain"),
    ROW(MapRowZones, 0.05f, u"Zones"),
    ROW(MapRowProps, 0.15f, u"Props"),
    EMPTY_ROW(u"Obsolete (1)"),
    ROW(MapRowWater, 0.0f, u"Water"),
    ROW(MapRowMission, 0.0f, u"Mission"),
    ROW(MapRowPath, 0.15f, u"Path"),
    ROW(MapRowEnvironment, 0.0f, u"Environment"),
    ROW(MapRowLocations, 0.0f, u"Locations"),
    EMPTY_ROW(u"Obsolete (2)"),
    ROW(MapRowParams, 0.0f, u"Map Parameters"),
    EMPTY_ROW(u"Editor"),
    ROW(MapRowCollision, 0.0f, u"Collision"),
    ROW(MapRowLight, 0.0f, u"Light"),
    ROW(MapRowShore, 0.0f, u"Shore"),
    ROW(MapRowSight, 0.1f, u"Sight"),
    ROW(MapRowSound, 0.0f, u"Sound"),
    ROW(MapRowCubeMap, 0.0f, u"CubeMap"),
    ROW(MapRowVisData, 0.03f, u"VisData"),
    ROW(MapRowOccluders, 0.02f, u"Occluders"),
    ROW(MapRowPathEngine, 0.0f, u"PathEngine"),
};

#undef ROW
#undef EMPTY_ROW

// The order matters: zones come before the terrain, which is handed to them when it is made, and
// the path follows the terrain, props and collision data.
const MapKindEntry kClientEntries[] = {
    {kMapChunkHeader, 0},    {kMapChunkParams, 0},  {kMapChunkProps, 0},       {kMapChunkZones, 0},
    {kMapChunkCollision, 0}, {kMapChunkCubeMap, 0}, {kMapChunkTerrain, 0},     {kMapChunkMission, 0},
    {kMapChunkWater, 0},     {kMapChunkPath, 0},    {kMapChunkEnvironment, 0}, {kMapChunkLocations, 0},
    {kMapChunkLight, 0},     {kMapChunkShore, 0},   {kMapChunkSight, 0},       {kMapChunkSound, 0},
    {kMapChunkVisData, 0},   {kMapChunkOccluders, 0}, {kMapChunkPathEngine, 0},
};

// The client's order with the two editor chunks added, one after the parameters and one at the
// end. Both have empty rows in kChunkTypes.
const MapKindEntry kEditorEntries[] = {
    {kMapChunkHeader, 0},    {kMapChunkParams, 0},      {kMapChunkEditorOld, 0}, {kMapChunkProps, 0},
    {kMapChunkZones, 0},     {kMapChunkCollision, 0},   {kMapChunkCubeMap, 0},   {kMapChunkTerrain, 0},
    {kMapChunkMission, 0},   {kMapChunkWater, 0},       {kMapChunkPath, 0},      {kMapChunkEnvironment, 0},
    {kMapChunkLocations, 0}, {kMapChunkLight, 0},       {kMapChunkShore, 0},     {kMapChunkSight, 0},
    {kMapChunkSound, 0},     {kMapChunkVisData, 0},     {kMapChunkOccluders, 0}, {kMapChunkPathEngine, 0},
    {kMapChunkEditor, 0},
};

const MapKindEntry kServerEntries[] = {
    {kMapChunkHeader, 0},
    {kMapChunkParams, 0},
    {kMapChunkProps, kMapEntryNoDependencies},
    {kMapChunkTerrain, kMapEntryNoDependencies},
    {kMapChunkMission, 0},
    {kMapChunkPath, 0},
    {kMapChunkLocations, 0},
    {kMapChunkSight, 0},
    {kMapChunkPathEngine, 0},
};

// Takes the array by reference, so the count follows the list and a plain pointer doesn't compile.
template <size_t N>
constexpr uint32_t CountOf(const MapKindEntry (&)[N]) {
    return static_cast<uint32_t>(N);
}

// Indexed by map kind in MapGetKind. The second and fourth kinds share the editor list and differ
// in form, raw against bloated.
const MapKind kKinds[kMapKinds] = {
    {CountOf(kClientEntries), kClientEntries, kMapFormBloated, 3},
    {CountOf(kEditorEntries), kEditorEntries, kMapFormRaw, 1},
    {CountOf(kServerEntries), kServerEntries, kMapFormBloated, 1},
    {CountOf(kEditorEntries), kEditorEntries, kMapFormBloated, 1},
};

}  // namespace

// The form takes the top four bits: type 2 in form 2 gives 0x20000002.
uint32_t MapChunkMakeId(uint32_t type, uint32_t form) {
    ASSERT(type < kMapDependencyBit);
    ASSERT(form < 16);
    return type | form << 28;
}

uint32_t MapChunkMakeDependencyId(uint32_t type, uint32_t form) {
    return MapChunkMakeId(type, form) | kMapDependencyBit;
}

#if VD_TEST_BUILD
namespace {
// Null, the initial state, means the row of kChunkTypes applies.
const MapChunkType *g_rowOverride[kMapChunkTypes];
}

// Keeps the pointer, not a copy, so the row must stay alive until it is replaced. Null brings the
// table's row back.
void MapSetChunkTypeForTest(uint32_t type, const MapChunkType *row) {
    ASSERT(type < kMapChunkTypes);
    g_rowOverride[type] = row;
}
#endif

// Never null, but an empty row's operations are, so a caller has to test each operation before
// calling it.
const MapChunkType *MapGetChunkType(uint32_t type) {
    ASSERT(type < kMapChunkTypes);
#if VD_TEST_BUILD
    if (g_rowOverride[type])
        return g_rowOverride[type];
#endif
    return &kChunkTypes[type];
}

const MapKind *MapGetKind(uint32_t kind) {
    ASSERT(kind < kMapKinds);
    return &kKinds[kind];
}

const char16_t *MapFormName(uint32_t form) {
    static const char16_t *const kNames[] = {u"Raw", u"Stripped", u"Bloated"};
    // Ids allow forms up to 15, so the unnamed ones must not index the array.
    return form < 3 ? kNames[form] : u"?";
}

// The table points into the list instead of copying, so the list must outlive it. For "a", "bc"
// and the closing empty name the walk steps 2 units, then 3, then stops. A null list leaves the
// table empty.
void MapNameTable(const char16_t *dependencies, CArray<const char16_t *> *names) {
    ArrayTruncate(names, 0);
    for (const char16_t *name = dependencies; name && *name; name += StrLenW(name) + 1)
        ArrayPush(names, name);
}

MapNameText MapDisplayName(const char16_t *name) {
    MapNameText out{};
    if (const uint32_t id = FileIdFromName(name))
        StrPrintfW(out.text, kMapPathMaxName, u"%#08x", id);
    else
        StrCopyW(out.text, name, kMapPathMaxName);
    return out;
}

int MapHeaderRead(uint32_t size, const void *data, uint32_t *version) {
    ByteReader in(data, size);
    // The size test runs first, so a short chunk is never read. The version is set only on success
    // and judged by the caller.
    if (!in.Has(8) || in.U32() != kMapHeaderMagic)
        return 0;
    *version = in.U32();
    return 1;
}

int MapHeaderLoad(uint32_t, const char16_t *, uint32_t, uint32_t, uint32_t size, const void *data, const char16_t *,
                  MsProgress *, CMap *) {
    uint32_t version = 0;
    if (!MapHeaderRead(size, data, &version))
        return 0;
    if (version != kMapHeaderVersion) {
        LogPrintf(2, "Map incorrect header version (found %u, expected %u)", version, kMapHeaderVersion);
        return 0;
    }
    return 1;
}

void MapHeaderWrite(uint32_t, CArray<uint8_t> *out) {
    ByteWriteU32(out, kMapHeaderMagic);
    ByteWriteU32(out, kMapHeaderVersion);
}

// The limit leaves room for the terminator in a buffer of kMapPathMaxName units. The length is set
// for a refused name too.
int MapPathCheckName(const char16_t *name, uint32_t *length) {
    *length = StrLenW(name);
    return *length >= 1 && *length < kMapPathMaxName;
}

// Appends the terminated names to what the array already holds. It adds no closing empty name,
// which MapNameTable and MapPathWrite need to stop.
int MapPathRead(uint32_t size, const void *data, CArray<char16_t> *names) {
    ByteReader in(data, size);
    if (!in.Has(5)) {
        LogPrintf(2, "MapPath: Invalid size");
        return 0;
    }
    const uint32_t signature = in.U32();
    if (signature != kMapPathSignature && signature != kMapPathSignatureOld) {
        LogPrintf(2, "MapPath: Invalid signature (expected %x, found %x)", kMapPathSignature, signature);
        return 0;
    }
    const uint32_t version = in.U8();
    if (version != kMapPathVersion) {
        LogPrintf(2, "MapPath: Invalid version (found %u, expected %u)", version, kMapPathVersion);
        return 0;
    }
    const auto *bytes = static_cast<const uint8_t *>(data);
    const uint32_t before = names->count;
    // 64 bits wide, so end + 2 can't wrap when the size is near the 32-bit limit.
    uint64_t at = 5;
    for (;;) {
        // The next name counts only when its terminator lies inside the chunk.
        uint64_t end = at;
        while (end + 2 <= size && (bytes[end] | bytes[end + 1]) != 0)
            end += 2;
        // Running out of bytes is the normal end: a chunk with no names succeeds, and an
        // unterminated tail is ignored.
        if (end + 2 > size)
            return 1;
        // With "ab" at offset 5 the terminator is at 9, which gives 2 units, and the next name
        // starts at 11.
        const uint32_t chars = static_cast<uint32_t>((end - at) / 2);
        const uint32_t start = names->count;
        ArrayGrow(names, start + chars + 1, start + chars + 1);
        for (uint32_t i = 0; i < chars; ++i)
            names->data[start + i] = static_cast<char16_t>(bytes[at + 2 * i] | bytes[at + 2 * i + 1] << 8);
        names->data[start + chars] = 0;
        uint32_t length = 0;
        // An empty name fails the whole chunk, even as the last one.
        if (!MapPathCheckName(names->data + start, &length)) {
            LogPrintfW(2, u"MapPath: Invalid filename '%s'", names->data + start);
            // Drops this chunk's names only, after the log line has read the bad one from the
            // array.
            ArrayTruncate(names, before);
            return 0;
        }
        at = end + 2;
    }
}

// The closing empty name is left out, because MapPathRead would refuse it.
void MapPathWrite(const char16_t *list, CArray<uint8_t> *out) {
    ByteWriteU32(out, kMapPathSignature);
    ArrayPush(out, static_cast<uint8_t>(kMapPathVersion));
    for (const char16_t *name = list; *name; name += StrLenW(name) + 1) {
        for (const char16_t *c = name;; ++c) {
            ArrayPush(out, static_cast<uint8_t>(*c));
            ArrayPush(out, static_cast<uint8_t>(*c >> 8));
            // Tested after the push, so each name's terminator is written too.
            if (!*c)
                break;
        }
    }
}
