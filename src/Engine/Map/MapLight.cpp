// The Light and VisData chunks.
#include "Engine/Map/MapLight.h"

#include <cmath>

#include "Base/rtl/ByteReader.h"
#include "Base/rtl/Log.h"
#include "Engine/Map/MapInt.h"
#include "Engine/Map/MapVis.h"

// ---------------------------------------------------------------------------
// Lights.
// ---------------------------------------------------------------------------
MapLightList *MapLightCreate() {
    return new MapLightList;
}

uint32_t MapLightAdd(MapLightList *list, const MapLightRecord &record) {
    // Both arrays grow by one in the same call, so the returned index finds the record in records
    // and its light in lights.
    const uint32_t index = ArrayPush(&list->records, record);
    HGrLight light = GrLightCreate(GR_LIGHT_POINT, record.color, record.intensity);
    GrLightSetSecondaryColor(light, record.color, record.intensity);
    const Vec3 position{record.x, record.y, record.z};
    GrLightSetPosition(light, &position, 0);
    GrLightSetRange(light, record.rangeStart, record.rangeEnd);
    ArrayPush(&list->lights, light);
    return index;
}

int MapLightLoad(MapLightList *list, uint32_t size, const void *data) {
    ByteReader in(data, size);
    if (!in.Has(kMapLightHead) || in.U32() != kMapLightMagic || in.U8() != kMapLightVersion)
        return 0;
    const uint32_t count = in.U16();
    // Testing all entries at once lets the loop read without further tests, and no light is made
    // for a chunk that is then refused. A count of 10 needs 240 more bytes.
    if (!in.Has(uint64_t(count) * kMapLightEntry))
        return 0;
    ArrayGrow(&list->records, list->records.count + count, list->records.count);
    for (uint32_t i = 0; i < count; ++i) {
        MapLightRecord r;
        // Coordinates are signed whole numbers, so the bits go through int32_t: 0xFFFFFFFF becomes
        // -1, not about 4.29 billion. The two ranges are unsigned.
        r.x = float(int32_t(in.U32()));
        r.y = float(int32_t(in.U32()));
        r.z = float(int32_t(in.U32()));
        r.rangeStart = float(in.U32());
        r.rangeEnd = float(in.U32());
        for (uint8_t &c : r.color)
            c = in.U8();
        // The largest code, 255, gives 59.765625 - 30 = 29.765625.
        r.intensity = float(in.U8()) * kMapLightIntensityStep + kMapLightIntensityBase;
        MapLightAdd(list, r);
    }
    return 1;
}

void MapLightDestroy(MapLightList *list) {
    if (!list)
        return;
    for (HGrLight light : list->lights)
        HandleClose(HandleOf(light));
    delete list;
}

// ---------------------------------------------------------------------------
// Vis data.
// ---------------------------------------------------------------------------
namespace {

// Walks the run-length stream of a block record from `at` (just past its
// scale and bias): calls put(first entry, entry count, code) per run. False
// when the stream runs past the data or its runs do not cover exactly the
// block's entries.
template <typename Put>
bool WalkCodes(const uint8_t *bytes, uint64_t size, uint64_t at, Put put) {
    uint32_t entry = 0;
    int32_t previous = -1;  // none: a repeat count starts afresh
    while (entry < kMapVisBlockEntries) {
        if (at >= size)
            return false;
        const uint32_t code = bytes[at++];
        uint32_t run = 1;
        // A byte equal to the one before it is followed by a count of further repeats. The bytes 5
        // 5 3 give put(0, 1, 5) and then put(1, 4, 5), five entries in all. previous is then
        // cleared, so another 5 opens a new run instead of being read as a repeat.
        if (int32_t(code) == previous) {
            if (at >= size)
                return false;
            run += bytes[at++];
            previous = -1;
        } else {
            previous = int32_t(code);
        }
        // entry is below 256 here, so the subtraction cannot wrap. At entry 250 a run of 6
        // completes the block and a run of 7 fails before put sees it.
        if (run > kMapVisBlockEntries - entry)
            return false;
        put(entry, run, code);
        entry += run;
    }
    return true;
}

bool CheckBlocks(const uint8_t *bytes, uint64_t size, uint64_t blocks) {
    // The table holds one 32-bit offset per block and must fit before an offset is read. Offsets
    // count from the start of the table.
    if (blocks * 4 > size)
        return false;
    for (uint64_t i = 0; i < blocks; ++i) {
        const uint32_t offset = LeU32(bytes + 4 * i);
        if (offset == kMapVisDataNone)
            continue;
        // The sum is made in 64 bits because an offset such as 0xFFFFFFFE would wrap to 6 in 32
        // bits. The empty callback turns the walk into a pure check of the stream.
        if (uint64_t(offset) + 8 > size || !WalkCodes(bytes, size, uint64_t(offset) + 8, [](uint32_t, uint32_t, uint32_t) {}))
            return false;
    }
    return true;
}

uint32_t BlocksOver(float minimum, float maximum) {
    // A span from -3072 to 4000 is 7072 units, about 2.3 blocks, so 3. An empty or reversed span
    // gives 0.
    const double blocks = std::ceil((double(maximum) - minimum) / kMapVisBlockSide);
    return blocks > 0 ? uint32_t(blocks) : 0;
}

}  // namespace

MapVisData *MapVisDataLoad(const MapParams *settings, uint32_t size, const void *data) {
    ByteReader in(data, size);
    if (!in.Has(kMapVisDataHead) || in.U32() != kMapVisDataMagic || in.U32() != 0)
        return nullptr;
    const float margin = in.F32();
    const uint32_t n = in.U32();
    const uint8_t *bytes = in.Take(n);
    if (!bytes)
        return nullptr;
    // The table's dimensions are not read from the chunk but follow from the map rectangle, so the
    // settings must be filled in before this chunk loads.
    const uint32_t columns = BlocksOver(settings->rect.minX, settings->rect.maxX);
    const uint32_t rows = BlocksOver(settings->rect.minY, settings->rect.maxY);
    if (!CheckBlocks(bytes, n, uint64_t(columns) * rows)) {
        LogPrintf(2, "Map: VisData block records are malformed; the map has no vis data");
        return nullptr;
    }
    auto *vis = new MapVisData{columns, rows, {}};
    // The bytes are copied because the map loader releases the chunk once the row's load returns.
    ArrayAppendBytes(&vis->data, bytes, n);
    MapVisSetMargin(margin);
    return vis;
}

void MapVisDataApply(const MapVisData *vis, int32_t bx, int32_t by, MapVisEntry *heights) {
    if (bx < 0 || by < 0 || uint32_t(bx) >= vis->columns || uint32_t(by) >= vis->rows)
        return;
    const uint8_t *bytes = vis->data.data;
    // With 4 columns, block (1, 2) uses slot 9, at byte 36 of the table.
    const uint32_t offset = LeU32(bytes + 4 * (uint64_t(bx) + uint64_t(vis->columns) * uint32_t(by)));
    if (offset == kMapVisDataNone)
        return;
    // The load checked every record: the header and the stream lie inside.
    const float scale = LeF32(bytes + offset);
    const float bias = LeF32(bytes + offset + 4);
    const bool whole = WalkCodes(bytes, vis->data.count, uint64_t(offset) + 8,
                                 [&](uint32_t first, uint32_t run, uint32_t code) {
                                     // Code 0 means no height for the run; it must not decode to
                                     // the bare bias.
                                     if (!code)
                                         return;
                                     // With scale 10 and bias -500, code 20 gives -300: a low of
                                     // -200 is replaced, a low of -400 stays. heights must hold
                                     // all 256 entries of the block.
                                     const float height = float(code) * scale + bias;
                                     for (uint32_t i = first; i < first + run; ++i)
                                         if (height < heights[i].low)
                                             heights[i].low = height;
                                 });
    ASSERTMSG(whole, "vis data block checked at load");
}

void MapVisDataDestroy(MapVisData *vis) {
    delete vis;
}

// ---------------------------------------------------------------------------
// The Light and VisData rows.
// ---------------------------------------------------------------------------
void MapRowLightCreate(const MapSize *, uint32_t, uint32_t, MsProgress *, CMap *map) {
    ASSERT(!map->light);
    map->light = MapLightCreate();
}

void MapRowLightDestroy(uint32_t, CMap *map) {
    ASSERT(map->light);
    MapLightDestroy(map->light);
    map->light = nullptr;
}

int MapRowLightLoad(uint32_t, const char16_t *, uint32_t, uint32_t, uint32_t size, const void *data,
                    const char16_t *, MsProgress *, CMap *map) {
    ASSERT(!map->light);
    MapLightList *list = MapLightCreate();
    if (!MapLightLoad(list, size, data)) {
        // MapDataLoad destroys only the entries before the failing one, so this row must free its
        // own list.
        MapLightDestroy(list);
        return 0;
    }
    map->light = list;
    return 1;
}

// Vis data is optional: a map may hold none, and a chunk that fails its
// check leaves the map without it (the map still loads).
void MapRowVisDataCreate(const MapSize *, uint32_t, uint32_t, MsProgress *, CMap *) {}

void MapRowVisDataDestroy(uint32_t, CMap *map) {
    // There is no assert here because visData is null for a map without vis data.
    MapVisDataDestroy(map->visData);
    map->visData = nullptr;
}

int MapRowVisDataLoad(uint32_t, const char16_t *, uint32_t, uint32_t, uint32_t size, const void *data,
                      const char16_t *, MsProgress *, CMap *map) {
    ASSERT(!map->visData);
    map->visData = MapVisDataLoad(&map->settings, size, data);
    return 1;
}
