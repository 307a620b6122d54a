// Avatar utilities: the viewer point and distances, the cylinder ray test of
// picking, angle wrapping and the avatar log lines.
#include <cmath>
#include <utility>

#include "Avatar/AvInt.h"

namespace {

constexpr float kAvPi = 3.1415927f;
constexpr float kAvTwoPi = 6.2831855f;

struct ViewerState {
    Vec3 position{0, 0, 0};
    Vec3 target{0, 0, 0};
    Vec3 direction{0, 0, 0};
    Vec2 ground{0, 0};
};

// The state is built on the first call and stays all zero until AvSetViewer runs. The getters
// return pointers into this one object, so a held pointer shows each later update.
ViewerState &Viewer() {
    static ViewerState state;
    return state;
}

// The fast reciprocal square root asks for a positive length: a zero vector
// keeps the zero direction.
float FastInverseLength(float squared) {
    // The negated test also turns away NaN, which a plain squared <= 0 would let through.
    if (!(squared > 0.0f))
        return 0.0f;
    MathFastRsqrt(&squared);
    return squared;
}

// param is no address: it carries the log level that AvLogTextLine packed into the pointer.
void LogDecoded(void *param, const char16_t *text) {
    LogPrintfW(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(param)), u"%s", text);
}

}  // namespace

void AvSetViewer(const Vec3 &position, const Vec3 &target) {
    ViewerState &v = Viewer();
    v.position = position;
    v.target = target;
    const float dx = target.x - position.x;
    const float dy = target.y - position.y;
    const float dz = target.z - position.z;
    const float inverse = FastInverseLength(dx * dx + dy * dy + dz * dz);
    v.direction = {dx * inverse, dy * inverse, dz * inverse};
    // The ground direction is normalised on its own from x and y. For an offset of (3, 4, 12) the
    // direction is about (0.23, 0.31, 0.92) and the ground about (0.6, 0.8); looking straight down
    // leaves the ground zero.
    const float groundInverse = FastInverseLength(dx * dx + dy * dy);
    v.ground = {dx * groundInverse, dy * groundInverse};
}

const Vec3 *AvGetViewerPosition() {
    return &Viewer().position;
}

const Vec3 *AvGetViewerDirection() {
    return &Viewer().direction;
}

const Vec2 *AvGetViewerGroundDirection() {
    return &Viewer().ground;
}

float AvDistanceToViewer(const Vec3 &point) {
    const Vec3 &p = Viewer().position;
    const float dx = point.x - p.x;
    const float dy = point.y - p.y;
    const float dz = point.z - p.z;
    float squared = dx * dx + dy * dy + dz * dz;
    if (!(squared > 0.0f))
        return 0.0f;
    MathFastSqrt(&squared);
    return squared;
}

void AvWrapAngle(float *angle) {
    if (*angle > kAvPi)
        *angle -= kAvTwoPi;
    else if (*angle < -kAvPi)
        *angle += kAvTwoPi;
}

// *best is read as well as written: it must hold the farthest accepted distance on entry, counted
// in lengths of direction, and stays unchanged on a miss.
uint32_t AvRayHitsCylinder(const float *centre, const Vec3 &origin, const float *shape, const Vec3 &direction,
                           float *best) {
    const float px = origin.x - centre[0];
    const float py = origin.y - centre[1];
    const float radius = shape[0];
    const float bottom = shape[1];
    const float top = shape[2];
    const float a = direction.x * direction.x + direction.y * direction.y;
    float t0 = 0.0f;
    float t1 = 0.0f;
    if (a == 0.0f) {
        // A ray straight up or down (a camera looking straight down): it
        // meets the side only where it stands, so the origin's distance to
        // the axis decides, and it crosses the height span along its length.
        if (direction.z == 0.0f || px * px + py * py > radius * radius)
            return 0;
        t0 = (bottom - origin.z) / direction.z;
        t1 = (top - origin.z) / direction.z;
        // A falling ray meets the top first. From z 10 with direction.z -1 and a span of 0 to 2,
        // t0 = 10 and t1 = 8 are swapped, so *best becomes 8.
        if (t0 > t1)
            std::swap(t0, t1);
        if (t0 > *best && t1 > *best)
            return 0;
        *best = t0;
        return 1;
    }
    // Quadratic for the side in the ground plane. Origin (-5, 0), direction (1, 0), radius 1 and
    // centre (0, 0) give a = 1, b = -10, c = 24, discriminant 4, hence crossings at 4 and 6.
    const float b = 2.0f * (px * direction.x + py * direction.y);
    const float c = px * px + py * py - radius * radius;
    const float discriminant = b * b - 4.0f * a * c;
    if (discriminant < 0.0f)
        return 0;
    const float root = std::sqrt(discriminant);
    t0 = (-b - root) / (2.0f * a);
    t1 = (-b + root) / (2.0f * a);
    if (t0 > *best && t1 > *best)
        return 0;
    const float z0 = origin.z + t0 * direction.z;
    const float z1 = origin.z + t1 * direction.z;
    // A miss needs both crossings on the same side of the span. With one above and one below, the
    // ray passes through the body between them and still hits.
    if (z0 <= bottom && z1 <= bottom)
        return 0;
    if (z0 >= top && z1 >= top)
        return 0;
    *best = t0 < t1 ? t0 : t1;
    return 1;
}

void AvLogLine(uint32_t level, const char *text) {
    // The line goes in as an argument, so a percent sign in it is not read as a format.
    LogPrintf(level, "%s", text);
}

void AvLogTextLine(uint32_t level, TextString text, const char *line) {
    char16_t wide[kAvLogChars + 1];
    StrPrintfW(wide, kAvLogChars + 1, u"%S", line);
    TextWords words;
    TextArrayEncodeIdParams(&words, kAvLogTextId, {{kTextParamFirstNested, text}, {kTextParamFirstLiteral + 1, wide}});
    TextDecodeRequest(words.data, LogDecoded, reinterpret_cast<void *>(uintptr_t(level)));
}
