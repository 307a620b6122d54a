// The world map's Path chunk through the map's expansion: the ground is
// flooded from the compact form's seed over the terrain, the collision
// outline becomes a wall, the pathing maps are built and written; the
// expansion repeats byte for byte, its checksum decides the in-sync flag,
// and the loaded map gives routes over its ground.
#include <cfloat>

#include "Base/rtl/ByteReader.h"
#include "Engine/Gr/GrPriv.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Map/MapInt.h"
#include "Engine/Mdl/MdlPriv.h"
#include "Engine/Path/PathApi.h"
#include "Engine/Path/PathOutTestUtil.h"
#include "MapTestFiles.h"
#include "MapTestUtil.h"
#include "TestSupport/TestSupport.h"

namespace {

// The chunk's data by id, or empty.
Bytes ChunkOf(const Bytes &image, uint32_t id) {
    const std::map<uint32_t, Bytes> chunks = SplitRiff(image);
    const auto found = chunks.find(id);
    return found == chunks.end() ? Bytes{} : found->second;
}

// The compact image with the Path chunk's expected checksum replaced (one
// seed: header 9, seeds 1 + 2 + 8, then the checksum's tag).
Bytes WithExpectedChecksum(const Bytes &image, uint32_t checksum) {
    std::vector<std::pair<uint32_t, Bytes>> chunks;
    for (auto [id, data] : SplitRiff(image)) {
        if (id == MapChunkMakeId(kMapChunkPath, kMapFormStripped)) {
            EXPECT_EQ(data.at(20), 14);
            for (uint32_t b = 0; b < 4; ++b)
                data.at(21 + b) = uint8_t(checksum >> (8 * b));
        }
        chunks.emplace_back(id, data);
    }
    return RiffImage(3, chunks);
}

class MapPathBloat : public ::testing::Test {
protected:
    void SetUp() override { ModelResetForTest(); }
    void TearDown() override {
        MapSetCurrent(nullptr);
        ModelResetForTest();
        GrIdResetForTest();
    }
    Bytes Expand(const Bytes &compact) {
        MsProgress progress;
        MsProgressInit(&progress, nullptr, 0);
        CArray<uint8_t> out;
        EXPECT_EQ(MapDataBloat(u"world", uint32_t(compact.size()), compact.data(), kMapKindClient, kMapFormBloated,
                               &progress, &out, nullptr, nullptr),
                  1);
        return Bytes(out.begin(), out.end());
    }
    CMap *Load(const Bytes &full) {
        MsProgress progress;
        MsProgressInit(&progress, nullptr, 0);
        return MapDataLoad(kMapKindClient, u"world", 0, uint32_t(full.size()), full.data(), &progress);
    }
    WorldModelArchive m_models;
};

}  // namespace

TEST_F(MapPathBloat, TheWorldMapsPathingMapsAreBuiltAgainTheSameAndTheChecksumDecidesTheSync) {
    const Bytes compact = Generated("900001");
    const Bytes first = Expand(compact);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(Expand(compact), first);
    const Bytes path = ChunkOf(first, MapChunkMakeId(kMapChunkPath, kMapFormBloated));
    ASSERT_GT(path.size(), 12u);
    const uint32_t checksum = pathout::PathPayloadChecksum(path);
    for (const auto &[expected, inSync] : {std::pair{checksum, true}, std::pair{checksum ^ 0x10, false}}) {
        SCOPED_TRACE(inSync);
        CMap *map = Load(Expand(WithExpectedChecksum(compact, expected)));
        ASSERT_TRUE(map);
        ASSERT_TRUE(map->path);
        EXPECT_EQ(PathIsInSync(map->path), inSync);
        MapDataDestroy(map);
    }
}

TEST_F(MapPathBloat, TheExpandedWorldMapGivesRoutesOverItsGroundRoundTheOutline) {
    CMap *map = Load(Expand(Generated("900001")));
    ASSERT_TRUE(map);
    ASSERT_TRUE(map->path);
    EXPECT_EQ(PathMapCount(map->path), 1u);
    MapSetCurrent(map);
    // From the seed across the ground: round the collision outline (the
    // square -512 .. 512 open to the west), into the basin and up the
    // northern hills.
    const MapPoint from{0, -600, 0};
    const MapPoint targets[] = {{0, 600, 0}, {-2000, -2000, 0}, {0, 1100, 0}, {1500, 2700, 0}, {-2800, 2800, 0}};
    for (const MapPoint &to : targets) {
        SCOPED_TRACE(testing::Message() << to.x << ", " << to.y);
        MapPathPoint points[32];
        uint32_t count = 0;
        MapFindPath(from, to, 0, 32, &count, points);
        ASSERT_GE(count, 1u);
        EXPECT_NEAR(points[count - 1].point.x, to.x, 0.5f);
        EXPECT_NEAR(points[count - 1].point.y, to.y, 0.5f);
        // Every leg runs over the pathing data and through neither level
        // wall of the outline (its east side is a portal).
        float x = from.x, y = from.y;
        for (uint32_t i = 0; i < count; ++i) {
            for (const float wallY : {-512.0f, 512.0f}) {
                const float y0 = y - wallY, y1 = points[i].point.y - wallY;
                if ((y0 < 0) != (y1 < 0)) {
                    const float cx = x + (points[i].point.x - x) * y0 / (y0 - y1);
                    EXPECT_FALSE(cx > -512 && cx < 512) << "through the wall at y " << wallY << ", x " << cx;
                }
            }
            for (float t = 1.0f / 16; t < 1.0f; t += 1.0f / 16) {
                const MapPoint p{x + t * (points[i].point.x - x), y + t * (points[i].point.y - y), 0};
                EXPECT_EQ(MapIsPointOpen(p), 1u) << p.x << ", " << p.y;
            }
            x = points[i].point.x;
            y = points[i].point.y;
        }
    }
    MapSetCurrent(nullptr);  // frees the map
}

TEST_F(MapPathBloat, AgentsWalkOverTheWorldMapsPathingDataAndOverOpenGroundWithoutAMap) {
    const AgentPosition south{0, -600, 0, 0}, north{0, 600, 0, 0};
    AgentPosition points[8];
    uint32_t count = 0;
    const float bounds[4] = {-5000, -5000, 5000, 5000};
    Vec2 hit;
    float hitRadius = -1;
    // No map: open ground.
    EXPECT_FLOAT_EQ(MapPathDistance(south, north, 5000, 0), 1200);
    EXPECT_FLOAT_EQ(MapPathDistance(south, north, 100, 0), 101);
    MapPathCast(south, Vec2{0, 2000}, 1, 8, &count, points);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(points[0].y, 1400);
    MapPathWalk(south, north, 5000, 8, &count, points);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(points[0].y, 600);
    EXPECT_EQ(MapPathSweep(south, Vec2{0, 100}, 20, bounds, &hit, &hitRadius), FLT_MAX);
    EXPECT_EQ(hitRadius, 0);
    EXPECT_EQ(MapPathIsValid(AgentPosition{1e6f, 1e6f, 0, 0}), 1u);
    EXPECT_EQ(MapPathIsNear(AgentPosition{1e6f, 1e6f, 0, 0}), 1u);

    CMap *map = Load(Expand(Generated("900001")));
    ASSERT_TRUE(map);
    MapSetCurrent(map);
    // The outline's south wall (y = -512 between x -512 and 512) stands
    // between the two points: the route goes round it.
    const float around = MapPathDistance(south, north, 100000, 0);
    EXPECT_GT(around, 1300);
    EXPECT_LT(around, 100001);
    EXPECT_NEAR(MapPathDistance(south, north, 100000, 1), 1200, 1.5f);  // the fast square root
    MapPathWalk(south, north, 100000, 8, &count, points);
    MapPathPoint route[8];
    uint32_t routeCount = 0;
    MapFindPath(MapPoint{0, -600, 0}, MapPoint{0, 600, 0}, 0, 8, &routeCount, route);
    ASSERT_EQ(count, routeCount);
    ASSERT_GE(count, 2u);
    for (uint32_t i = 0; i < count; ++i) {
        EXPECT_EQ(points[i].x, route[i].point.x);
        EXPECT_EQ(points[i].y, route[i].point.y);
    }
    MapPathCast(south, Vec2{0, 2000}, 1, 8, &count, points);
    ASSERT_GE(count, 1u);
    EXPECT_LE(points[count - 1].y, -511.0f) << "the walk stops at the wall";
    EXPECT_EQ(MapPathIsValid(south), 1u);
    EXPECT_EQ(MapPathIsValid(AgentPosition{1e6f, 1e6f, 0, 0}), 0u);
    EXPECT_EQ(MapPathIsNear(south), 1u);
    EXPECT_EQ(MapPathIsNear(AgentPosition{1e6f, 1e6f, 0, 0}), 0u);
    MapSetCurrent(nullptr);  // frees the map
}
