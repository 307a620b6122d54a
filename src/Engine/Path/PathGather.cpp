// The path-map build's input: the ground's boundary from the flood, the
// ground seeds on the build's grid, the segments, portal definitions and
// seeds of the collision outlines and the props' walkable surfaces, and the
// owners of the maps.
#include <cstdlib>

#include "Base/rtl/Log.h"
#include "Engine/Path/PathFloodInt.h"

namespace {

constexpr float kSeedLimit = 131071.0f;
constexpr int32_t kSeedGrid = 4;

}  // namespace

bool PathSnapSeed(const PathSeed &seed, PathBuildSeed *out) {
    if (!(seed.x > -kSeedLimit && seed.x < kSeedLimit && seed.y > -kSeedLimit && seed.y < kSeedLimit))
        return false;
    // Division truncates toward zero; the quotient is kept as the build's
    // 16-bit grid number.
    const auto snap = [](float c) { return double(int16_t(MathRoundToInt(c) / kSeedGrid) * kSeedGrid); };
    *out = PathBuildSeed{snap(seed.x), snap(seed.y), 0};
    return true;
}

int PathGatherBuildInput(const PathBloatInput &input, uint32_t seedCount, const PathSeed *seeds,
                         PathBuildInput *out) {
    ASSERT(out && (seedCount == 0 || seeds));
    const uint32_t firstSeed = out->seeds.count;
    for (uint32_t i = 0; i < seedCount; ++i) {
        PathBuildSeed snapped{};
        if (!PathSnapSeed(seeds[i], &snapped)) {
            LogPrintf(2, "Path: ground seed %u at (%g, %g) lies outside the map's range", i, double(seeds[i].x),
                      double(seeds[i].y));
            out->seeds.count = firstSeed;
            return 0;
        }
        ArrayPush(&out->seeds, snapped);
    }
    if (uint64_t(input.width) * input.height != input.heights.count || input.protectedPoints.count % 2) {
        LogPrintf(2, "Path: the ground's inputs do not fit together (%u x %u heights, %u values)", input.width,
                  input.height, input.heights.count);
        return 0;
    }

    const uint32_t firstSegment = out->segments.count;
    const uint32_t sampleSize[2] = {input.width, input.height};
    if (!PathFloodGround(input.terrainMode, sampleSize, input.heights.data, Vec2{input.rect.minX, input.rect.maxY},
                         input.floodFlag, seedCount, seeds, input.protectedPoints.count,
                         input.protectedPoints.data, &out->segments))
        return 0;
    if (out->segments.count == firstSegment) {
        LogPrintf(2, "Path: the ground around the %u seeds has no boundary", seedCount);
        return 0;
    }

    PathPropSegments(input.points.count, input.points.data, &out->segments, &out->portals, &out->seeds);
    for (uint16_t owner : input.propList)
        ArrayPush(&out->propList, owner);
    return 1;
}
