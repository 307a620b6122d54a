// The coordinate rules of the map windows: area rectangles, game positions
// and world map points, tag and target points, the camera's frame and the
// explored grid.
#include <cmath>

#include "Base/rtl/ExeBase.h"
#include "Client/Char/ChCliMapKnow.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/Char/ChCliQuest.h"
#include "Client/Guild/GuCliApi.h"
#include "Client/Mission/MsnApi.h"
#include "Const/ConstApi.h"
#include "Engine/Map/MapApi.h"
#include "Game/Map/GmMapApi.h"
#include "Game/Map/GmMapInt.h"
#include "Game/Map/GmMapWindowInt.h"

namespace gm_map {

// The coordinate rules read the running client through this table alone, apart from the constant
// mission and world rows. The entries are positional, so their order must match GmMapWorld.
const GmMapWorld kRealWorld = {
    MsCliGetInstanceType,
    MsCliGetMapWord1,
    MsCliIsObserving,
    // Between maps there is no rectangle: the map windows see an empty one.
    [](MapRect *out) {
        if (MapIsLoaded())
            MapGetRect(out);
        else
            *out = MapRect{0, 0, 0, 0};
    },
    [](uint32_t *width, uint32_t *height) -> const CBitArray * {
        const ChCliExploredMap m = ChCliGetMapState();
        *width = m.width;
        *height = m.height;
        return m.bits;
    },
    [](uint32_t *bytes) {
        *bytes = kMsnKnownMapsBytes;
        return MsnManifestGetKnownMaps();
    },
    [] {
        // Starts as 877, so a query that leaves it untouched reads as no active quest.
        uint32_t map = kGmMapNone;
        ChCliQuestGetActive(nullptr, nullptr, &map);
        return map;
    },
    MsCliGetChapterMask,
    ChCliOwnPlayerGetFlag11,
    GuCliGetAllegianceBorder,
};
const GmMapWorld *g_world = &kRealWorld;

bool AllZero(const uint32_t r[4]) {
    return !r[0] && !r[1] && !r[2] && !r[3];
}

GmMapArea Area(const uint32_t r[4]) {
    return GmMapArea{r[0], r[1], r[2], r[3]};
}

}  // namespace gm_map

using namespace gm_map;

#if VD_TEST_BUILD
void GmMapSetWorldForTest(const GmMapWorld *world) {
    g_world = world ? world : &kRealWorld;
}
#endif

const GmMapWorld &GmMapW() {
    return *g_world;
}

// Map 100 is bit 4 of byte 12. A missing table or a map past its last byte counts as unknown.
uint32_t GmMapIsKnown(uint32_t map) {
    uint32_t bytes = 0;
    const uint8_t *bits = GmMapW().knownMaps(&bytes);
    return bits && map / 8 < bytes && (bits[map / 8] >> (map % 8) & 1) ? 1 : 0;
}

void GmMapGetLocationRect(uint32_t map, GmMapArea *out) {
    const MissionDef *m = ConstGetMission(map);
    // "Set" here means any non-zero word, not a non-empty area. If both rectangles are zero the
    // result is zero too, so callers must cope with an empty one.
    if (GmMapW().instanceType())
        *out = Area(AllZero(m->rect2) ? m->rect : m->rect2);
    else
        *out = Area(AllZero(m->rect) ? m->rect2 : m->rect);
}

// Game y grows upwards and map y downwards, hence maxY - game.y. With maxY 9600 and y0 1000, game
// y 0 lands at 9600 / 96 + 1000 = 1100.
void GmMapWorldToMap(Vec2 *out, const GmMapArea &area, const Vec2 &game) {
    if (GmMapAreaIsEmpty(area)) {
        *out = Vec2{float(area.x0), float(area.y0)};
        return;
    }
    MapRect r{};
    GmMapW().mapRect(&r);
    *out = Vec2{(game.x - r.minX) / kGmMapUnitsPerPixel + float(area.x0),
                (r.maxY - game.y) / kGmMapUnitsPerPixel + float(area.y0)};
}

// Undoes GmMapWorldToMap only when the origin is the corner of the same area: map y 1100 with
// origin 1000 and maxY 9600 gives 0 again.
void GmMapMapToWorld(Vec2 *out, const Vec2 &point, uint32_t originX, uint32_t originY) {
    MapRect r{};
    GmMapW().mapRect(&r);
    *out = Vec2{(point.x - float(originX)) * kGmMapUnitsPerPixel + r.minX,
                r.maxY - (point.y - float(originY)) * kGmMapUnitsPerPixel};
}

void GmMapGetLocationPoint(Vec2 *out, uint32_t map) {
    const MissionDef *m = ConstGetMission(map);
    if (m->iconX || m->iconY) {
        *out = Vec2{float(m->iconX), float(m->iconY)};
        return;
    }
    GmMapArea a{};
    GmMapGetLocationRect(map, &a);
    *out = Vec2{(float(a.x0) + float(a.x1)) * 0.5f, (float(a.y0) + float(a.y1)) * 0.5f};
}

// The result is unset first, so each early return hides the target: no map, no current area, or a
// map of another world row.
void GmMapGetTargetPoint(Vec2 *out, const GmMapArea &current, uint32_t map) {
    *out = Vec2{kGmMapUnset, kGmMapUnset};
    if (map >= kGmMapNone || GmMapAreaIsEmpty(current))
        return;
    const MissionDef *m = ConstGetMission(map);
    if (m->world != GmMapW().worldRow())
        return;
    // Map y grows downwards, so 35 less puts the target above the tag's point: iconY 400 gives
    // 365.
    if (m->iconX || m->iconY) {
        *out = Vec2{float(m->iconX), float(m->iconY - 35)};
        return;
    }
    GmMapArea a{};
    GmMapGetLocationRect(map, &a);
    // The sum is taken in 64 bits because two 32-bit corners could overflow. The shift drops the
    // half pixel that GmMapGetLocationPoint keeps: corners 10 and 15 give 12 here and 12.5 there.
    if (a.x0 || a.y0 || a.x1 || a.y1)
        *out = Vec2{float((uint64_t(a.x0) + a.x1) >> 1), float((uint64_t(a.y0) + a.y1) >> 1)};
}

void GmMapMapToFrame(Vec2 *out, const Vec2 &p, const float c[4], float width, float height) {
    ASSERT(c[0] <= c[2] && c[1] <= c[3]);
    *out = Vec2{(p.x - c[0]) / (c[2] - c[0]) * width, (1.0f - (p.y - c[1]) / (c[3] - c[1])) * height};
}

void GmMapFrameToMap(Vec2 *out, const Vec2 &f, const float c[4], float width, float height) {
    ASSERT(c[0] <= c[2] && c[1] <= c[3]);
    *out = Vec2{c[0] + f.x / width * (c[2] - c[0]), c[1] + (1.0f - f.y / height) * (c[3] - c[1])};
}

uint32_t GmMapIsExplored(const Vec2 &p) {
    uint32_t width = 0, height = 0;
    const CBitArray *bits = GmMapW().explored(&width, &height);
    if (width == 0)
        return 1;
    // Written as a negated test so that NaN fails it as well. The limits below are compared as
    // floats before any cast, which also turns away the infinite unset point. Point (100, 40) on a
    // grid 10 wide is column 3, row 1, so bit 13.
    if (!(p.x >= 0.0f && p.y >= 0.0f))
        return 0;
    const float cx = std::floor(p.x / float(kGmMapExploredCell)), cy = std::floor(p.y / float(kGmMapExploredCell));
    if (cx >= float(width) || cy >= float(height))
        return 0;
    const uint32_t bit = uint32_t(cy) * width + uint32_t(cx);
    if (!bits || bit / 32 >= bits->Count())
        return 0;
    return ((*bits)[bit / 32] >> (bit % 32)) & 1;
}

const WorldDef &GmMapWorldRow(uint32_t row) {
    static constexpr WorldDef kNoWorld{};
    return row < kConstWorldCount ? *ConstWorldGetRow(row) : kNoWorld;
}
