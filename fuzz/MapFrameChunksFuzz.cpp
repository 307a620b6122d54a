// The Light, VisData and Occluders loads over any bytes; the target is
// chosen at build time (VD_FUZZ_FRAME_CHUNK 0, 1, 2). A VisData input
// starts with two bytes giving the map's block columns and rows (1..16);
// every block of accepted vis data is then applied. Seeds:
// fuzz/make_map_frame_seeds.py, from the map generator.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Engine/Map/MapLight.h"
#include "Engine/Map/MapOccluders.h"
#include "Engine/Map/MapVis.h"

namespace {

void Check(bool ok) {
    if (!ok)
        abort();
}

[[maybe_unused]] void Lights(uint32_t size, const uint8_t *data) {
    MapLightList *list = MapLightCreate();
    if (MapLightLoad(list, size, data))
        Check(list->records.count == list->lights.count && uint64_t(list->records.count) * 24 + 7 <= size);
    else
        Check(list->records.count == 0);
    MapLightDestroy(list);
}

[[maybe_unused]] void VisData(uint32_t size, const uint8_t *data) {
    if (size < 2)
        return;
    const uint32_t columns = data[0] % 16 + 1, rows = data[1] % 16 + 1;
    MapParams settings{};
    settings.rect = {0.0f, 0.0f, float(columns) * 3072.0f, float(rows) * 3072.0f};
    MapVisData *vis = MapVisDataLoad(&settings, size - 2, data + 2);
    if (!vis)
        return;
    Check(vis->columns == columns && vis->rows == rows);
    MapVisEntry heights[kMapVisBlockEntries];
    for (uint32_t by = 0; by < rows; ++by)
        for (uint32_t bx = 0; bx < columns; ++bx) {
            for (MapVisEntry &e : heights)
                e = {0.0f, 0.0f};
            MapVisDataApply(vis, int32_t(bx), int32_t(by), heights);
        }
    MapVisDataDestroy(vis);
    MapVisSetMargin(kMapVisDefaultMargin);
}

[[maybe_unused]] void OccluderChunk(uint32_t size, const uint8_t *data) {
    Occluders *o = OccludersLoad(size, data, nullptr);
    if (!o)
        return;
    CArray<Vec3> points;
    const uint32_t n = OccludersCollect(o, Vec3{0, 0, 0}, &points);
    Check(n <= o->occluders.count && points.count == 4 * n);
    for (const Occluder *p : o->occluders)
        Check(p->points.count == kOccluderCorners);
    OccludersDestroy(o);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 20))
        return 0;
    // An exactly sized copy, so a read past the chunk is caught.
    const uint32_t n = static_cast<uint32_t>(size);
    auto *chunk = static_cast<uint8_t *>(MEM_ALLOC(n ? n : 1, 0));
    if (n)
        memcpy(chunk, data, n);
    const uint8_t *payload = n ? chunk : nullptr;
#if VD_FUZZ_FRAME_CHUNK == 0
    Lights(n, payload);
#elif VD_FUZZ_FRAME_CHUNK == 1
    VisData(n, payload);
#else
    OccluderChunk(n, payload);
#endif
    MemFree(chunk);
    return 0;
}
