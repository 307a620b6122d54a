#include "Engine/Services/Polygon.h"

#include "Base/rtl/ExeBase.h"

uint32_t PolygonContainsPoint(const Vec2 &p, const CArray<Vec2> &polygon) {
    ASSERTMSG(polygon.count > 0, "a polygon with a vertex");
    int32_t winding = 0;
    for (uint32_t i = 0; i < polygon.count; ++i) {
        // Edge i runs to the next vertex, the last one back to the first.
        const Vec2 &a = polygon.data[i];
        const Vec2 &b = polygon.data[i + 1 < polygon.count ? i + 1 : 0];
        const float sideF = (p.y - a.y) * (b.x - a.x) - (b.y - a.y) * (p.x - a.x);
        // Clamped before the conversion so that a far-off (or not finite)
        // point cannot make it overflow; only the truncated value's sign
        // matters.
        const int32_t side = sideF >= 2.0e9f    ? 2000000000
                             : sideF <= -2.0e9f ? -2000000000
                             : sideF == sideF   ? int32_t(sideF)
                                                : 0;
        if (a.y <= p.y) {
            if (b.y > p.y && side > 0)
                ++winding;
        } else if (b.y <= p.y && side < 0) {
            --winding;
        }
    }
    return winding != 0 ? 1 : 0;
}

void PolygonCentre(const CArray<Vec2> &polygon, Vec2 *centre, float *radiusSq) {
    ASSERTMSG(polygon.count > 0, "a polygon with a vertex");
    float sx = 0.0f, sy = 0.0f;
    for (uint32_t i = 0; i < polygon.count; ++i) {
        sx += polygon.data[i].x;
        sy += polygon.data[i].y;
    }
    const Vec2 c{sx / float(polygon.count), sy / float(polygon.count)};
    float best = 0.0f;
    for (uint32_t i = 0; i < polygon.count; ++i) {
        const float dx = polygon.data[i].x - c.x, dy = polygon.data[i].y - c.y;
        const float d = dx * dx + dy * dy;
        if (d > best)
            best = d;
    }
    *centre = c;
    *radiusSq = best;
}
