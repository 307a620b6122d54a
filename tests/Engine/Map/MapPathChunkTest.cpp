// A generated map whose Path chunk is the full form of the payload writer's
// rooms world (tests/worldgen/pathing.py): the row imports it into the
// map's pathing maps with the map's rectangle; a corrupt one fails the load.
#include <string>

#include "Base/rtl/ByteReader.h"
#include "Engine/Gr/GrPriv.h"
#include "Engine/Map/MapInt.h"
#include "Engine/Mdl/MdlPriv.h"
#include "Engine/Path/PathInt.h"
#include "MapTestFiles.h"
#include "MapTestUtil.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

// The image with the full-form Path chunk's payload in place of the one it
// has, or added (the chunk table finds chunks by id).
Bytes WithPathChunk(const Bytes &image, const Bytes &payload) {
    Bytes out(image.begin(), image.begin() + 5);
    const uint32_t pathId = kMapChunkPath | kMapFormBloated << 28;
    bool replaced = false;
    for (size_t at = 5; at + 8 <= image.size();) {
        const uint32_t id = LeU32(&image[at]);
        const uint32_t size = LeU32(&image[at + 4]);
        const Bytes data(image.begin() + long(at + 8), image.begin() + long(at + 8 + size));
        PutU32(&out, id);
        if (id == pathId) {
            PutU32(&out, uint32_t(payload.size()));
            out.insert(out.end(), payload.begin(), payload.end());
            replaced = true;
        } else {
            PutU32(&out, size);
            out.insert(out.end(), data.begin(), data.end());
        }
        at += 8 + size;
    }
    if (!replaced) {
        PutU32(&out, pathId);
        PutU32(&out, uint32_t(payload.size()));
        out.insert(out.end(), payload.begin(), payload.end());
    }
    return out;
}

class MapPathChunk : public ::testing::Test {
protected:
    void SetUp() override {
        ModelResetForTest();
        const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                          VdSourcePath("/tests/worldgen/pathing.py") + " write " + m_dir.Path());
        ASSERT_EQ(run.status, 0) << run.output;
    }
    void TearDown() override {
        MapSetCurrent(nullptr);
        ModelResetForTest();
        GrIdResetForTest();
    }
    CMap *Load(const std::string &payload) {
        const Bytes image = WithPathChunk(Generated("small.bloated"), ReadFileBytes(m_dir.Path() + "/" + payload));
        MsProgress progress;
        MsProgressInit(&progress, nullptr, 0);
        return MapDataLoad(kMapKindClient, u"maps/small", 0, uint32_t(image.size()), image.data(), &progress);
    }
    TempDir m_dir;
};

}  // namespace

TEST_F(MapPathChunk, AFullFormPathChunkLoadsIntoTheMapsPathingMaps) {
    CMap *map = Load("rooms.full");
    ASSERT_TRUE(map);
    ASSERT_TRUE(map->path);
    EXPECT_EQ(PathMapCount(map->path), 4u);
    EXPECT_EQ(map->path->rect.minX, map->settings.rect.minX);
    EXPECT_EQ(map->path->rect.maxY, map->settings.rect.maxY);
    AgentPosition located{};
    EXPECT_NE(PathLocate(map->path, AgentPosition{-1900, -1900, 0, 0}, &located), 0u);
    EXPECT_EQ(PathFindPropMap(map->path, 3, 1), 2u);
    MapDataDestroy(map);
}

TEST_F(MapPathChunk, ACorruptPathChunkFailsTheLoad) {
    LogCapture log;
    EXPECT_EQ(Load("faults/portal_peer_paired"), nullptr);
    EXPECT_NE(log.Take().find("Path: pathing data of map"), std::string::npos);
}
