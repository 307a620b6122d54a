// The props' queries: rays in three strengths (the bounding cylinder, the
// graphics models of the latest render, the collision geosets of the props
// in view), altitudes on props, and the data requests of the path and sight
// builders. They keep no state of their own.
#include "Engine/Gr/GrModel.h"
#include "Engine/Map/PropInt.h"

namespace {

// Shortest ray, in world units, that the cylinder test accepts; anything shorter counts as a miss.
constexpr float kMinRayLength = 0.1f;

}  // namespace

uint32_t PrGetCount(const PrProps *props) {
    ASSERT(props);
    return props->props.count;
}

// The caller gets a duplicated handle of its own and has to close it; null means that the prop has
// no model at the moment.
HModel PrGetModel(const PrProps *props, uint32_t ordinal) {
    const IProps::Prop *prop = PrPropAt(props, ordinal);
    return prop->model ? HandleAs<HModel>(HandleDuplicate(HandleOf(prop->model))) : nullptr;
}

// On entry *distance is the length that scales direction; on a hit it becomes the x/y distance
// from the origin to the first circle crossing, and on a miss it keeps its value.
uint32_t PrIntersectBounds(const PrProps *props, uint32_t ordinal, const Vec3 &origin, const Vec3 &direction,
                           float *distance) {
    const IProps::Prop *prop = PrPropAt(props, ordinal);
    ASSERT(distance);
    const float length = *distance;
    if (length < kMinRayLength)
        return 0;
    const IProps::PropClass *c = prop->cls;
    const float s = prop->scale;
    // The higher end has the smaller z: position z 100, scale 2, class top 30 and bottom 0 give
    // top 40 and bottom 100.
    const float top = prop->position.z - s * c->top;  // altitude grows towards -z
    const float bottom = prop->position.z - s * c->bottom;
    const Vec3 d = Vec3MulScalar(direction, length);
    float t1 = 0.0f, t2 = 0.0f;
    if (!MathSegmentHitsCircle(Circle{prop->position.x, prop->position.y, c->radius * s}, Vec2{origin.x, origin.y},
                               Vec2{d.x, d.y}, &t1, &t2))
        return 0;
    // t1 and t2 are fractions of d, so these are the ray's heights where it crosses the circle.
    const float z1 = origin.z + t1 * d.z, z2 = origin.z + t2 * d.z;
    // A miss needs both crossings beyond the same end. With top 40 and bottom 100, heights 20 and
    // 40 miss, while 30 and 60 hit because the ray passes the top between them.
    if ((z1 <= top && z2 <= top) || (z1 >= bottom && z2 >= bottom))
        return 0;
    // Height is left out: t1 = 0.5 with d.x = 6 and d.y = 8 gives 9 + 16, hence a distance of 5.
    float horizontal = (t1 * d.x) * (t1 * d.x) + (t1 * d.y) * (t1 * d.y);
    if (horizontal > 0.0f)
        MathFastSqrt(&horizontal);
    *distance = horizontal;
    return 1;
}

uint32_t PrIntersectModel(const PrProps *props, uint32_t ordinal, const Vec3 &origin, const Vec3 &direction,
                          float *distance) {
    const IProps::Prop *prop = PrPropAt(props, ordinal);
    ASSERT(distance);
    // firstDraw and drawCount index the draw models of one render, so a prop last drawn in an
    // earlier render holds a stale range and must not be tested.
    if (!prop->model || !prop->drawCount || prop->lastRender != props->renderCounter)
        return 0;
    ASSERTMSG(uint64_t(prop->firstDraw) + prop->drawCount <= props->drawModels.count,
              "a prop's draw entries inside the latest render");
    const float o[3] = {origin.x, origin.y, origin.z};
    const float r[3] = {direction.x, direction.y, direction.z};
    uint32_t hit = 0;
    // The loop goes on after a hit, as a later draw model may be nearer; all calls share the same
    // distance.
    for (uint32_t i = 0; i < prop->drawCount; ++i)
        hit |= GrModelIntersectRay(props->drawModels.data[prop->firstDraw + i], o, r, 0.0f, distance, 0) ? 1 : 0;
    return hit;
}

// Ordinal and part are 0 after a miss, which are also valid values, so callers must check the
// return value first.
uint32_t PrCastRay(const PrProps *props, const Vec3 &origin, const Vec3 &direction, float *distance,
                   uint32_t *ordinal, uint32_t *part) {
    ASSERT(props && distance && ordinal && part);
    *ordinal = 0;
    *part = 0;
    uint32_t hit = 0;
    for (void *entry : props->drawList) {
        const auto *prop = static_cast<const IProps::Prop *>(entry);
        // A prop collected by a view but not rendered yet has no model.
        if (!prop->model)
            continue;
        uint32_t number = 0;
        // Each later hit overwrites the earlier one, so the nearest prop wins only as long as the
        // model test rejects hits beyond the current *distance.
        if (ModelIntersectRay(prop->model, origin, direction, 0.0f, distance, &number)) {
            *ordinal = prop->ordinal;
            *part = number;
            hit = 1;
        }
    }
    return hit;
}

// Planes count from 0 here but from 1 in the model call, so plane 0 asks for 1 and 0xFFFFFFFF
// wraps to 0.
uint32_t PrQueryAltitude(const PrProps *props, uint32_t ordinal, uint32_t plane, const Vec3 &point, float width,
                         float *result) {
    const IProps::Prop *prop = PrPropAt(props, ordinal);
    ASSERT(result);
    *result = 0.0f;
    return prop->model ? ModelQueryAltitude(prop->model, point, plane + 1, width, result) : 0;
}

// The pointer refers to the props' own array, so it must not be kept across a change to that
// array.
const uint16_t *PrGetPlaneOwners(const PrProps *props, uint32_t *count) {
    ASSERT(props && count);
    *count = props->planeOwners.count;
    return props->planeOwners.data;
}

void PrAppendPathData(const PrProps *props, CArray<PrPathPoint> *points, CArray<Vec2> *links) {
    ASSERT(props && points && links);
    for (const PrPathPoint &p : props->pathPoints)
        ArrayPush(points, p);
    for (const Vec2 &p : props->links)
        ArrayPush(links, p);
}

// Appends in list order without clearing out; a prop with no id entry is exported with kPrNoProp.
void PrExportPlacements(const PrProps *props, CArray<PrPlacementExport> *out) {
    ASSERT(props && out);
    for (const IProps::Prop *prop : props->props) {
        const Vec3 &p = prop->position, &f = prop->forward, &u = prop->up;
        ArrayPush(out, PrPlacementExport{prop->cls->name,
                                         {p.x, p.y, p.z},
                                         {f.x, f.y, f.z},
                                         {u.x, u.y, u.z},
                                         prop->scale,
                                         prop->idEntry ? prop->idEntry->id : kPrNoProp,
                                         prop->flags,
                                         prop->ordinal});
    }
}
