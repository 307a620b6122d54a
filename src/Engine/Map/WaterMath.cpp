// The water's arithmetic: the chunk's quality, the technique wanted and
// allowed, the reflection target's size, the generated texels, the disc and
// the bobbing.
#include <algorithm>
#include <cmath>

#include "Base/rtl/ExeBase.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Map/WaterInt.h"

namespace {

// A full turn in radians, used for the disc's angles and for wrapping the bobbing phases.
constexpr double kTwoPi = 6.283185307179586;
// Wave periods in the unit of WaterBob's t; entry k pairs with kWeights[k]. The fourth weight is
// 0, so that wave's phase advances without moving the water.
constexpr float kPeriods[4] = {21.96f, 6.73f, 2.7f, 1.37f};
constexpr float kWeights[4] = {0.75f, 0.5f, 0.25f, 0.0f};

// Largest power of two not above v: 1000 gives 512. Comparing p with v / 2 keeps p *= 2 from
// overflowing near the top of the range. Zero gives 1.
uint32_t FloorPowerOfTwo(uint32_t v) {
    uint32_t p = 1;
    while (p <= v / 2)
        p *= 2;
    return p;
}

WaterShared g_shared;

// rows := a x b for 3 x 4 affine rows.
void Compose(const float (*a)[4], const float (*b)[4], float (*out)[4]) {
    // The missing fourth row of b counts as 0, 0, 0, 1, so a's translation enters column 3 alone.
    // out must not be a or b, since their elements are still read after the first write.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            out[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j] + (j == 3 ? a[i][3] : 0.0f);
}

// Projection x camera: a world point's (x, y, w) of the screen's -1..1.
void WorldRows(float (*rows)[4]) {
    Compose(GrTransGetTop(GR_TRANS_PROJECTION)->m, GrTransGetTop(GR_TRANS_VIEW)->m, rows);
}

}  // namespace

// No payload means high quality (1), while a payload too short to hold version and flag means low
// (0). The version is put together byte by byte, so data needs no alignment.
uint32_t WaterChunkQuality(uint32_t size, const uint8_t *data) {
    if (size == 0)
        return 1;
    if (size < 5 || !data)
        return 0;
    const uint32_t version = uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 |
                             uint32_t(data[3]) << 24;
    return version == 1 && data[4] != 0 ? 1 : 0;
}

// Any positive fresnel outranks the detail scale: fresnel 0.5 with specularStrength 0 gives 3,
// even if detailScale2 is positive.
uint32_t WaterWantedTechnique(const WaterRecord &r) {
    if (r.fresnel > 0.0f)
        return r.specularStrength != 0.0f ? 4 : 3;
    return r.detailScale2 > 0.0f ? 2 : 1;
}

// Clears entries and never sets one, so earlier refusals survive. Entry 0 is left alone because it
// is the fallback; techniques 3 and 4 need both program kinds.
void WaterApplyCaps(uint32_t caps, uint32_t *allowed) {
    if (!(caps & kWaterCapStages))
        for (uint32_t t = 1; t < kWaterTechniques; ++t)
            allowed[t] = 0;
    if (!(caps & kWaterCapPixelPrograms) || !(caps & kWaterCapVertexPrograms))
        allowed[3] = allowed[4] = 0;
}

// Tries the best technique first, from wanted downward. With wanted 3 and a failing prepare(3),
// entry 3 is cleared, so later calls with the same array do not prepare it again, and 2 is tried
// next. 0 means nothing could be prepared.
uint32_t WaterChooseTechnique(uint32_t wanted, uint32_t *allowed, WaterPrepareProc prepare, void *context) {
    for (uint32_t t = kWaterTechniques - 1; t >= 1; --t) {
        if (t > wanted || !allowed[t])
            continue;
        if (prepare(t, context))
            return t;
        allowed[t] = 0;
    }
    return 0;
}

// At 1920 x 1080, quality 1 gives 1024 x 512 and quality 0 gives 512 x 256. A lowered quality is
// written back to the caller. Sides under 2 are refused first, because halving them would give a
// zero side.
ImgSize WaterTargetSize(uint32_t *quality, uint32_t width, uint32_t height, uint32_t videoMemory) {
    ASSERTMSG(*quality <= 1, "Water: reflection quality 0 or 1");
    if (width < 2 || height < 2)
        return ImgSize{0, 0};
    if (*quality == 1 && videoMemory < kWaterHighVideoMemory)
        *quality = 0;
    uint32_t w = std::min<uint32_t>(FloorPowerOfTwo(width), 1024);
    uint32_t h = std::min<uint32_t>(FloorPowerOfTwo(height), 512);
    if (*quality == 0) {
        w /= 2;
        h /= 2;
    }
    // The height is capped by the width before the width is capped by the height, so the result is
    // never taller than wide nor wider than 8 to 1: 1024 x 64 becomes 512 x 64.
    h = std::min(h, w);
    w = std::min(w, 8 * h);
    return ImgSize{w, h};
}

uint32_t WaterUses(uint32_t technique) {
    switch (technique) {
    case 1:
        return kWaterUsesTarget | kWaterUsesColour | kWaterUsesFrames;
    case 2:
        return kWaterUsesTarget | kWaterUsesColour | kWaterUsesDetail;
    case 3:
        return kWaterUsesTarget | kWaterUsesDetail | kWaterUsesFresnel;
    case 4:
        return kWaterUsesTarget | kWaterUsesDetail | kWaterUsesFresnel | kWaterUsesSpot;
    default:
        return 0;
    }
}

// Rows are identical; the value falls along x from 255. Halfway, 255 / 1.5^8 is 9.9 and is stored
// as 9. The divisor stays below 256, so the value always fits a byte.
void WaterFresnelLevel(uint32_t n, uint32_t m, uint8_t *out) {
    for (uint32_t x = 0; x < n; ++x) {
        const double v = 255.0 / std::pow(double(x) / double(n) + 1.0, 8.0);
        for (uint32_t y = 0; y < m; ++y)
            out[y * n + x] = uint8_t(v);
    }
}

void WaterSpotLevel(uint32_t n, uint32_t m, uint8_t *out) {
    for (uint32_t y = 0; y < m; ++y)
        for (uint32_t x = 0; x < n; ++x) {
            const double dx = double(x) / n - 0.5, dy = double(y) / m - 0.5;
            const double r = std::sqrt(dx * dx + dy * dy);
            // The centre gives 255 and r = 0.3 gives 255 / 256, stored as 0. Past r = 0.6 the base
            // is negative, but the even power leaves a tiny positive value that also truncates to
            // 0.
            const double v = std::clamp(std::pow(1.0 - r * 1.6666666, 8.0) * 255.0, 0.0, 255.0);
            out[y * n + x] = uint8_t(v);
        }
}

void WaterBumpLevel(uint32_t columns, uint32_t rows, float amplitude, int8_t *out) {
    const double a = amplitude;
    for (uint32_t i = 0; i < rows; ++i)
        for (uint32_t j = 0; j < columns; ++j) {
            const double d = double(i) / rows - 0.5, e = double(j) / columns - 0.5;
            const double a1 = (0.85 * e - d) * 150.0, a2 = (0.85 * d - e) * 80.0, a3 = (d + e) * 140.0,
                         a4 = (d + e) * 55.0;
            // The weights add up to 112, so an amplitude of up to 1 keeps both components within a
            // signed byte. u takes the cosines and v the sines of the same four angles.
            const double u = a * (24 * std::cos(a3) + 32 * std::cos(a2) + 24 * std::cos(a1) + 32 * std::cos(a4));
            const double v = a * (24 * std::sin(a3) + 32 * std::sin(a2) + 24 * std::sin(a1) + 32 * std::sin(a4));
            int8_t *t = out + 2 * (size_t(i) * columns + j);
            t[0] = int8_t(std::lround(u));
            t[1] = int8_t(std::lround(v));
        }
}

// Radii grow with the square of the ring number, which packs vertices near the centre: with radius
// 900, ring 5 lies at 100 and ring 15 at 900. Ring 0 collapses onto the centre vertex.
void WaterDiscVertices(float radius, WaterVertex *out) {
    out[0] = WaterVertex{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f};
    for (uint32_t i = 0; i < kWaterRings; ++i) {
        const float f = float(i) / 15.0f;
        const float r = f * f * radius;
        for (uint32_t j = 0; j < kWaterRingVertices; ++j) {
            // A step of 1/23 turn brings vertex 23 back to vertex 0's place, so WaterDiscIndices
            // can use j + 1 without wrapping.
            const float a = float(j) * float(kTwoPi / 23.0);
            out[1 + i * kWaterRingVertices + j] = WaterVertex{r * std::cos(a), r * std::sin(a), 0.0f, 0.0f, 0.0f, -1.0f};
        }
    }
}

// The fan writes 69 indices and each gap between rings 138; out must hold kWaterIndexCount of
// them. Fan and ring triangles wind the same way, so culling treats the whole disc alike.
void WaterDiscIndices(uint16_t *out) {
    uint32_t n = 0;
    for (uint32_t j = 0; j < 23; ++j) {
        out[n++] = 0;
        out[n++] = uint16_t(1 + j + 1);
        out[n++] = uint16_t(1 + j);
    }
    for (uint32_t k = 0; k + 1 < kWaterRings; ++k)
        for (uint32_t j = 0; j < 23; ++j) {
            const uint32_t a = 1 + kWaterRingVertices * k + j, b = a + kWaterRingVertices;
            const uint16_t tri[6] = {uint16_t(a), uint16_t(a + 1), uint16_t(b + 1),
                                     uint16_t(a), uint16_t(b + 1), uint16_t(b)};
            for (uint16_t v : tri)
                out[n++] = v;
        }
    ASSERT(n == kWaterIndexCount);
}

WaterShared *WaterSharedState() {
    return &g_shared;
}

// t is the time since the previous call, as the phases accumulate in s. A step of 5.49 moves the
// first wave a quarter turn. Wrapping keeps the phases small, where floats are precise. The
// weights sum to 1.5, so the swing is at most 3 x amplitude around -level.
float WaterBob(WaterShared *s, float t, float amplitude, float level) {
    float sum = 0.0f;
    for (uint32_t k = 0; k < 4; ++k) {
        float p = s->phases[k] + t * float(kTwoPi) / kPeriods[k];
        if (p >= float(kTwoPi))
            p = std::fmod(p, float(kTwoPi));
        s->phases[k] = p;
        sum += kWeights[k] * std::sin(p);
    }
    return sum * amplitude * 2.0f - level;
}

void WaterScroll(WaterShared *s, const WaterRecord &r, float t, uint32_t technique) {
    const float c = t * r.colourScroll * 0.01f;
    s->scroll0.x += r.windX * c;
    s->scroll0.y += r.windY * c;
    // The detail layer moves against the colour layer; technique 1 has no detail layer, so its
    // offset stays put.
    if (technique >= 2 && technique <= 4) {
        const float d = t * r.detailScroll * 0.02f;
        s->scroll2.x -= r.windX * d;
        s->scroll2.y -= r.windY * d;
    }
}

// Maps -1..1 to 0..1 after the divide: adding half of the w row adds 0.5 once divided by w, so x /
// w = -1 gives 0 and 1 gives 1.
void WaterReflectionRows(float (*rows)[4]) {
    const float(*d)[4] = GrTransGetTop(GR_TRANS_PROJECTION)->m;
    for (int j = 0; j < 4; ++j) {
        rows[0][j] = 0.5f * d[0][j] + 0.5f * d[2][j];
        rows[1][j] = 0.5f * d[1][j] + 0.5f * d[2][j];
        rows[2][j] = d[2][j];
    }
}

void WaterSpotRows(float surfaceZ, float radius, const Vec3 &target, const Vec3 &sun, float spotSize,
                   float (*rows)[4]) {
    // The sun's mirror image on the screen: z' = 2 surface z - z.
    float w[3][4];
    WorldRows(w);
    const Vec3 p{target.x - radius * sun.x, target.y - radius * sun.y, 2.0f * surfaceZ - (target.z - radius * sun.z)};
    float q[3];
    for (int i = 0; i < 3; ++i)
        q[i] = w[i][0] * p.x + w[i][1] * p.y + w[i][2] * p.z + w[i][3];
    // A zero w would make the centre infinite or NaN, so it is replaced by 1.
    const float h = q[2] != 0.0f ? q[2] : 1.0f;
    const float cx = q[0] / h, cy = q[1] / h;
    // After the divide the coordinate is k * (x / w - cx) + 0.5. With spotSize 0.25, k is 2, and a
    // point 0.25 right of the centre gets 1, the texture's edge. Size 0 pins every point to the
    // texture's middle.
    const float k = spotSize != 0.0f ? 1.0f / (2.0f * spotSize) : 0.0f;
    const float(*d)[4] = GrTransGetTop(GR_TRANS_PROJECTION)->m;
    for (int j = 0; j < 4; ++j) {
        rows[0][j] = k * (d[0][j] - cx * d[2][j]) + 0.5f * d[2][j];
        rows[1][j] = k * (d[1][j] - cy * d[2][j]) + 0.5f * d[2][j];
        rows[2][j] = d[2][j];
    }
}

uint32_t WaterVisible(const WaterRecord &r) {
    return r.waterColour[3] != 0 || r.surfaceColour[3] != 0 ? 1 : 0;
}

// An opaque surface colour (alpha 255) or a water alpha of 0 makes the reflection pass needless,
// even where WaterVisible still reports water to draw.
uint32_t WaterWantsReflection(uint32_t technique, const WaterRecord &r) {
    return (WaterUses(technique) & kWaterUsesTarget) && r.waterColour[3] != 0 && r.surfaceColour[3] != 255 ? 1 : 0;
}

// Keeps alpha strictly between the extremes: 0 becomes 1, 255 becomes 254, the rest pass
// unchanged.
uint8_t WaterAdjustedAlpha(uint8_t alpha) {
    return alpha == 0 ? 1 : alpha == 255 ? 254 : alpha;
}

#if VD_TEST_BUILD
void WaterResetSharedForTest() {
    g_shared = WaterShared{};
}
#endif
