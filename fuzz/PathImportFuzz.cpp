// The Path chunk's import over any bytes. An imported context must hold
// references that stay within its records: every trapezoid's id below the
// total, every portal's slice within its map's list; then a few positions
// are located and swept against the obstacles, and the context is freed.
// Seeds: fuzz/make_path_seeds.py (the payload writer's worlds).
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Engine/Path/PathInt.h"

namespace {

void Check(bool ok) {
    if (!ok)
        abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 20))
        return 0;
    const uint32_t guid[4] = {1, 2, 3, 4};
    auto *bytes = static_cast<uint8_t *>(MEM_ALLOC(size ? size : 1, 0));
    if (size)
        memcpy(bytes, data, size);
    if (PathContext *context = PathImport(guid, uint32_t(size), bytes, nullptr)) {
        const PathMapSet *set = context->set;
        for (const PathMap &map : set->maps) {
            for (uint32_t i = 0; i < map.trapezoidCount; ++i)
                Check(map.trapezoids[i].id < set->trapezoidTotal);
            for (uint32_t i = 0; i < map.portalCount; ++i) {
                const PathPortal &p = map.portals[i];
                Check(p.trapezoids + p.trapezoidCount <= map.portalList + map.portalListCount);
                Check(!p.peer || p.peer->peer == &p);
            }
        }
        const MapRect rect{-4096, -4096, 4096, 4096};
        for (uint32_t plane = 0; plane < set->maps.count && plane < 4; ++plane) {
            for (const float c : {0.0f, -1900.0f, 1000.5f}) {
                AgentPosition out{};
                const uint32_t reference = PathLocate(context, AgentPosition{c, -c, plane, 0}, &out);
                Check(reference <= set->trapezoidTotal);
                PathIsPosOpen(context, rect, AgentPosition{c, c, plane, 0});
            }
        }
        Vec2 centre{};
        float radius = 0;
        PathCastObstacles(context, rect, Vec2{-100, 50}, Vec2{0.6f, 0.8f}, 30, rect, &centre, &radius);
        PathDestroy(context);
    }
    MemFree(bytes);
    return 0;
}
