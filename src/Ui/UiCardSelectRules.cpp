// The card-select control's rules: the card body, the path and its curve,
// the cards' places, the scroll and the stepping between cards.
#include <cmath>

#include "Base/rtl/ExeBase.h"
#include "Ui/UiCardSelectInt.h"

namespace {

constexpr float kCardPi = 3.14159265358979f;
// The body's extents and texture range.
constexpr float kMinX = -0.194581f, kMaxX = 0.194595f;
constexpr float kMinY = -0.193279f, kMaxY = 0.194156f;
constexpr float kMinZ = -0.0191211f, kMaxZ = 0.0159473f;
constexpr float kMinUv = 0.0004995f, kMaxUv = 0.9995010f;

// The body is made of rings of 13 points around the card: six rings on the
// front face around its centre, the front edge again (its own normals), the
// rim, then six rings of the back face around the back's centre. Each ring
// puts its points in the four corner regions by one of these splits
// (upper left, upper right, lower left, lower right), so that the bones hold
// 49, 49, 43 and 43 vertices with the two centres in the upper half.
constexpr uint32_t kRingPoints = 13;
constexpr uint32_t kRings = 14;
constexpr uint8_t kSplits[kRings][4] = {{4, 3, 3, 3}, {3, 4, 3, 3}, {4, 3, 3, 3}, {3, 4, 3, 3}, {4, 3, 3, 3},
                                        {3, 4, 3, 3}, {3, 3, 4, 3}, {3, 3, 3, 4}, {4, 3, 3, 3}, {3, 4, 3, 3},
                                        {4, 3, 3, 3}, {3, 4, 3, 3}, {4, 3, 3, 3}, {3, 4, 3, 3}};
// Ring sizes (fractions of the rim) and depths (0 front, 1 back). The
// front is a frame: its inner rings lie recessed behind the card's face
// (which sits at 0.4 of the depth), so the face shows through.
constexpr float kRecess = 0.6f;
constexpr float kRingSize[kRings] = {0.16f, 0.32f, 0.48f, 0.64f, 0.8f, 0.96f, 0.96f,
                                     1.0f,  0.96f, 0.8f,  0.64f, 0.48f, 0.32f, 0.16f};
constexpr float kRingDepth[kRings] = {kRecess, kRecess, kRecess, kRecess, 0.0f, 0.0f, 0.0f,
                                      0.5f,    1.0f,    1.0f,    1.0f,    1.0f, 1.0f, 1.0f};

// A point of the rounded square (|x|^8 + |y|^8 = 1) at angle a.
Vec2 Outline(float a) {
    const float c = std::cos(a), s = std::sin(a);
    const float r = std::pow(std::pow(std::fabs(c), 8.0f) + std::pow(std::fabs(s), 8.0f), -1.0f / 8.0f);
    return Vec2{r * c, r * s};
}

// The angles of a ring's points, counter-clockwise from the right, the
// points of each corner region spread inside it.
void RingAngles(const uint8_t split[4], float out[kRingPoints]) {
    // Regions counter-clockwise from angle 0: upper right, upper left, lower
    // left, lower right.
    const uint8_t counts[4] = {split[1], split[0], split[2], split[3]};
    uint32_t k = 0;
    for (uint32_t q = 0; q < 4; ++q)
        for (uint32_t j = 0; j < counts[q]; ++j)
            out[k++] = (float(q) + (float(j) + 0.5f) / float(counts[q])) * kCardPi / 2.0f;
}

uint32_t BoneOf(float x, float y) {
    return (x < 0.0f ? 0u : 1u) + (y < 0.0f ? 2u : 0u);
}

float Map(float value, float lo, float hi, float toLo, float toHi) {
    return toLo + (value - lo) / (hi - lo) * (toHi - toLo);
}

}  // namespace

void UiCardBodyBuild(CardBodyVertex vertices[kCardBodyVertices], uint16_t indices[kCardBodyIndices]) {
    // Positions in the unit frame first: x and y in [-1, 1], z 0 front, 1 back.
    uint32_t n = 0;
    const auto put = [&](float x, float y, float z, Vec3 normal) {
        vertices[n++] = CardBodyVertex{x, y, z, 0, normal.x, normal.y, normal.z, 0.0f, 0.0f};
    };
    const uint32_t frontCentre = n;
    put(-1e-3f, 1e-3f, kRecess, Vec3{0.0f, 0.0f, -1.0f});
    uint32_t ringStart[kRings];
    for (uint32_t r = 0; r < kRings; ++r) {
        float angles[kRingPoints];
        RingAngles(kSplits[r], angles);
        ringStart[r] = n;
        for (uint32_t j = 0; j < kRingPoints; ++j) {
            const Vec2 p = Outline(angles[j]);
            Vec3 normal{0.0f, 0.0f, r < 7 ? -1.0f : 1.0f};
            if (r == 6 || r == 7) {  // the edge and the rim face outwards
                const float z = r == 6 ? -0.5f : 0.0f, l = std::sqrt(p.x * p.x + p.y * p.y + z * z);
                normal = Vec3{p.x / l, p.y / l, z / l};
            }
            put(p.x * kRingSize[r], p.y * kRingSize[r], kRingDepth[r], normal);
        }
    }
    const uint32_t backCentre = n;
    put(1e-3f, 1e-3f, 1.0f, Vec3{0.0f, 0.0f, 1.0f});
    ASSERT(n == kCardBodyVertices);

    // Fans around the centres, strips between neighbouring rings (the front
    // edge's two rings share places, not vertices).
    uint32_t k = 0;
    const auto tri = [&](uint32_t a, uint32_t b, uint32_t c) {
        indices[k++] = uint16_t(a);
        indices[k++] = uint16_t(b);
        indices[k++] = uint16_t(c);
    };
    for (uint32_t j = 0; j < kRingPoints; ++j)
        tri(frontCentre, ringStart[0] + (j + 1) % kRingPoints, ringStart[0] + j);
    for (uint32_t r = 0; r + 1 < kRings; ++r) {
        if (r == 5)
            continue;  // the front edge again: a seam of its own
        for (uint32_t j = 0; j < kRingPoints; ++j) {
            const uint32_t a = ringStart[r] + j, b = ringStart[r] + (j + 1) % kRingPoints;
            const uint32_t c = ringStart[r + 1] + j, d = ringStart[r + 1] + (j + 1) % kRingPoints;
            tri(a, b, d);
            tri(a, d, c);
        }
    }
    for (uint32_t j = 0; j < kRingPoints; ++j)
        tri(backCentre, ringStart[kRings - 1] + j, ringStart[kRings - 1] + (j + 1) % kRingPoints);
    ASSERT(k == kCardBodyIndices);

    // Into the card's extents, the texture over the face, the bones by the
    // corner region.
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    for (uint32_t i = 0; i < n; ++i) {
        const float p[3] = {vertices[i].x, vertices[i].y, vertices[i].z};
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::fmin(lo[a], p[a]);
            hi[a] = std::fmax(hi[a], p[a]);
        }
    }
    for (uint32_t i = 0; i < n; ++i) {
        CardBodyVertex &v = vertices[i];
        v.bone = BoneOf(v.x, v.y);
        v.u = Map(v.x, lo[0], hi[0], kMinUv, kMaxUv);
        v.v = Map(v.y, lo[1], hi[1], kMinUv, kMaxUv);
        v.x = Map(v.x, lo[0], hi[0], kMinX, kMaxX);
        v.y = Map(v.y, lo[1], hi[1], kMinY, kMaxY);
        v.z = Map(v.z, lo[2], hi[2], kMinZ, kMaxZ);
    }
}

void UiCardGlowBuild(uint32_t pixels[kCardGlowSize * kCardGlowSize]) {
    for (uint32_t i = 0; i < kCardGlowSize; ++i)
        for (uint32_t j = 0; j < kCardGlowSize; ++j) {
            const float a = 2.0f * (float(i) / kCardGlowSize - 0.5f), b = 2.0f * (float(j) / kCardGlowSize - 0.5f);
            const float v = std::fmax(0.0f, 1.0f - std::sqrt(a * a + b * b));
            const uint32_t grey = uint32_t(std::floor(200.0f * v * v));
            pixels[i * kCardGlowSize + j] = 0xFF000000u | grey << 16 | grey << 8 | grey;
        }
}

void UiCardPathLayout(float aspect, float width, float height, float depthEnds, float depthMid, uint32_t slots,
                      float *pathWidth, float *fov, CArray<Vec3> *points) {
    ASSERTMSG(slots >= 2, "UiCardSelect 1176");
    const float b = 1.2f * height;
    if (aspect * b < 2.0f) {
        *pathWidth = 2.0f;
        *fov = kCardWideFov;
    } else {
        *pathWidth = aspect * b;
        *fov = 2.0f * std::atan(aspect * b * 0.38366350f);
    }
    const uint32_t count = slots >= 2 ? slots - 1 : 1;
    ArrayTruncate(points, 0);
    const float r = (width + *pathWidth) / 2.0f;
    for (uint32_t i = 0; i < count; ++i) {
        const float a = count > 1 ? kCardPi * float(i) / float(count - 1) : 0.0f;
        ArrayPush(points, Vec3{-r * std::cos(a), 0.0f, depthEnds + r * (depthMid - depthEnds) * std::sin(a)});
    }
}

void UiCardCurve(const Vec3 *points, uint32_t m, float t, Vec3 *position, Vec3 *tangent) {
    ASSERTMSG(t >= 0.0f && t <= 1.0f, "UiCardSelect 372");
    ASSERT(m >= 1);
    t = std::fmin(std::fmax(t, 0.0f), 1.0f);
    const float d = t * float(m - 1);
    const uint32_t i0 = uint32_t(std::floor(d)), i1 = uint32_t(std::ceil(d));
    ASSERTMSG(i0 < m, "UiCardSelect 380");
    ASSERTMSG(i1 < m, "UiCardSelect 381");
    const float f = d - float(i0);
    const Vec3 &p0 = points[i0 > 0 ? i0 - 1 : 0], &p1 = points[i0], &p2 = points[i1];
    const Vec3 &p3 = points[i1 + 1 < m ? i1 + 1 : i1];
    const auto at = [&](float Vec3::*axis, float *pos, float *tan) {
        const float P0 = p0.*axis, P1 = p1.*axis, P2 = p2.*axis, P3 = p3.*axis;
        const float a = (-P0 + 3.0f * P1 - 3.0f * P2 + P3) / 2.0f;
        const float b = P0 - 2.5f * P1 + 2.0f * P2 - 0.5f * P3;
        const float c = (P2 - P0) / 2.0f;
        *pos = P1 + f * (c + f * (b + f * a));
        *tan = c + f * (2.0f * b + 3.0f * f * a);
    };
    at(&Vec3::x, &position->x, &tangent->x);
    at(&Vec3::y, &position->y, &tangent->y);
    at(&Vec3::z, &position->z, &tangent->z);
}

float UiCardPathPosition(uint32_t i, uint32_t n, uint32_t slots, float scroll) {
    const float span = float(slots - 1);
    return 0.5f - float(n - 1) / (2.0f * span) + float(i) / span + scroll;
}

float UiCardScrollLimit(uint32_t n, uint32_t slots) {
    const float l = ((float(n) - 1.0f) / 2.0f - (float(slots) / 2.0f - 2.0f)) / float(slots - 1);
    return l < 0.0f || slots - 2 >= n ? 0.0f : l;
}

float UiCardEdgeScroll(float x, uint32_t slots, float t) {
    if (x < -0.75f) {
        const float e = 4.0f * (-x - 0.75f);
        return e * e * 8.0f / float(slots) * t;
    }
    if (x > 0.75f) {
        const float e = 4.0f * (x - 0.75f);
        return -e * e * 8.0f / float(slots) * t;
    }
    return 0.0f;
}

float UiCardScrollIntoView(int32_t selected, uint32_t n, uint32_t slots, float scroll) {
    if (selected < 0 || uint32_t(selected) >= n)
        return scroll;
    int32_t first = -1;
    for (uint32_t i = 0; i < n && first < 0; ++i) {
        const float p = UiCardPathPosition(i, n, slots, scroll);
        if (p >= 0.0f && p <= 1.0f)
            first = int32_t(i);
    }
    const float p = UiCardPathPosition(uint32_t(selected), n, slots, scroll);
    int32_t place = 0;
    if (p > 0.9f)
        place = int32_t(slots) + first - 3;
    else if (p < 0.1f)
        place = first + 1;
    else
        return scroll;
    // The place is a card index; it may lie before the first card.
    const float span = float(slots - 1);
    const float placeP = 0.5f - float(n - 1) / (2.0f * span) + float(place) / span + scroll;
    return scroll - (p - placeP);
}

int32_t UiCardStep(const uint8_t *selectable, uint32_t n, int32_t from, int32_t direction) {
    if (!n)
        return -1;
    int32_t k = from >= 0 ? from : (direction > 0 ? int32_t(n) - 1 : 0);
    for (uint32_t step = 0; step < n; ++step) {
        k = (k + direction + int32_t(n)) % int32_t(n);
        if (selectable[k])
            return k;
    }
    return -1;
}

float UiCardAppearDelay(uint32_t i, uint32_t n) {
    return n > 1 ? 0.5f * float(i) / float(n - 1) : 0.0f;
}
