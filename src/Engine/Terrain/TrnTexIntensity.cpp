// The light intensity of terrain samples: the per-sample kernel and the
// whole-map build that the expansion of compact terrain writes into the full
// form (the terrain is lit once, not per frame).
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Math.h"
#include "Engine/Terrain/TrnData.h"

namespace {

constexpr float kStep = 96.0f;  // one sample step in world units

// The unit normal of the triangle (a, b, c) as (b - a) x (c - a); callers
// order the corners so that a flat triangle faces +z.
Vec3 UpNormal(const Vec3 &a, const Vec3 &b, const Vec3 &c) {
    return Vec3GetNormalized(Vec3Cross(Vec3Sub(b, a), Vec3Sub(c, a)));
}

}  // namespace

uint8_t TrnLightSample(float height, float up, float left, float right, float down, const Vec3 &light) {
    // Local frame: x along the row, y growing with the row number, z the
    // height; one sample step is 96 units.
    const Vec3 n{0.0f, -kStep, up};
    const Vec3 w{-kStep, 0.0f, left};
    const Vec3 c{0.0f, 0.0f, height};
    const Vec3 e{kStep, 0.0f, right};
    const Vec3 s{0.0f, kStep, down};
    // The triangles (n, w, c), (n, c, e), (w, c, s) and (c, e, s) around the
    // sample, their unit normals summed and normalised again.
    Vec3 sum = UpNormal(n, c, w);
    Vec3AddAssign(&sum, UpNormal(n, e, c));
    Vec3AddAssign(&sum, UpNormal(w, c, s));
    Vec3AddAssign(&sum, UpNormal(c, e, s));
    const Vec3 normal = Vec3GetNormalized(sum);
    float m = normal.x * light.x + normal.z * light.z;
    m = m < 0.0f ? 0.0f : (m > 1.0f ? 1.0f : m);
    const float dark = 1.0f - m;
    const float dark2 = dark * dark;
    return static_cast<uint8_t>(MathRoundToUint((1.0f - dark2 * dark2) * 255.0f));
}

void TrnIntensityBuild(const TrnSize &size, const Vec3 &light, const void *tiledHeights, CArray<uint8_t> *out) {
    ASSERTMSG(light.y == 0.0f, "the light direction lies in the x-z plane");
    ASSERT(size.width % 32 == 0 && size.height % 32 == 0);
    const uint32_t width = size.width;
    const uint32_t height = size.height;
    const uint64_t samples = uint64_t(width) * height;
    if (!samples)
        return;
    // The heights may sit at any offset of the caller's bytes.
    CArray<float> tiles;
    ArrayResize(&tiles, static_cast<uint32_t>(samples), static_cast<uint32_t>(samples));
    memcpy(tiles.data, tiledHeights, samples * sizeof(float));
    CArray<float> rows;
    ArrayResize(&rows, static_cast<uint32_t>(samples), static_cast<uint32_t>(samples));
    TrnTileCopy(width, height, tiles.data, rows.data, true);
    CArray<uint8_t> light8;
    ArrayResize(&light8, static_cast<uint32_t>(samples), static_cast<uint32_t>(samples));
    for (uint32_t y = 0; y < height; ++y) {
        const float *row = rows.data + size_t(y) * width;
        const float *above = y ? row - width : row;
        const float *below = y + 1 < height ? row + width : row;
        uint8_t *dst = light8.data + size_t(y) * width;
        for (uint32_t x = 0; x < width; ++x) {
            // A neighbour outside the terrain takes the sample's own height.
            const float h = row[x];
            const float left = x ? row[x - 1] : h;
            const float right = x + 1 < width ? row[x + 1] : h;
            dst[x] = TrnLightSample(h, y ? above[x] : h, left, right, y + 1 < height ? below[x] : h, light);
        }
    }
    // Stored tiled, as every per-sample map of the full form.
    const uint32_t start = out->count;
    ASSERT(uint64_t(start) + samples <= 0xFFFFFFFFu);
    ArrayGrow(out, start + static_cast<uint32_t>(samples), start + static_cast<uint32_t>(samples));
    TrnTileCopy(width, height, light8.data, out->data + start, false);
}
