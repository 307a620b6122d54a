// Whole maps of the generator (tests/worldgen) with the small chunks: the
// full form loads with the values the generator wrote (that every compact
// map expands to its full form is MapBloat's test); the world's map 900001
// among them. The current map's queries answer from it.
#include <cmath>
#include <string>

#include "Base/files/File.h"
#include "Engine/Gr/GrPriv.h"
#include "Engine/Map/EnvInt.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Map/MapCollision.h"
#include "Engine/Map/MapCubeMap.h"
#include "Engine/Map/MapInt.h"
#include "Engine/Map/MapLocations.h"
#include "Engine/Map/MapSettings.h"
#include "Engine/Map/MapSoundInt.h"
#include "Engine/Map/ShoreInt.h"
#include "Engine/Map/WaterInt.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Mdl/MdlPriv.h"
#include "Engine/Path/PathApi.h"
#include "Engine/Terrain/TrnApi.h"
#include "MapTestFiles.h"
#include "MapTestUtil.h"
#include "TestSupport/TestSupport.h"

namespace {


// Each load or expansion builds its own, so a call starts from a freshly initialised MsProgress
// and no state passes from one test to the next.
struct Progress {
    MsProgress p;
    Progress() { MsProgressInit(&p, nullptr, 0); }
};

// Runs the client expansion to the full form and copies the bytes out before the CArray goes.
// Success comes back through ok, and the map's name matters because the log lines quote it: the
// default gives "Map 'm' ...".
Bytes Expand(const Bytes &compact, int *ok, const char16_t *name = u"m") {
    Progress progress;
    CArray<uint8_t> out;
    *ok = MapDataBloat(name, uint32_t(compact.size()), compact.data(), kMapKindClient, kMapFormBloated, &progress.p,
                       &out, nullptr, nullptr);
    return Bytes(out.begin(), out.end());
}

// Returns null when the load is refused. Otherwise the caller owns the map and either ends it with
// MapDataDestroy or hands it to MapSetCurrent, which destroys it once another map or null takes
// its place; doing both would destroy it twice.
CMap *LoadFull(const Bytes &full, const char16_t *name) {
    Progress progress;
    return MapDataLoad(kMapKindClient, name, 0, uint32_t(full.size()), full.data(), &progress.p);
}

class MapSmallChunks : public ::testing::Test {
protected:
    void SetUp() override { ModelResetForTest(); }
    // The current map goes first, because destroying a map still changes model state (it lowers
    // the material variant). The resets then leave a clean start for the next test.
    void TearDown() override {
        MapSetCurrent(nullptr);
        ModelResetForTest();
        GrIdResetForTest();
    }
};

}  // namespace

// The small map with its Collision chunk's version byte made 1.
Bytes WithBadCollision(Bytes image, uint32_t form) {
    // Container: 4 magic bytes, the type byte, then chunks {u32 id, u32 size, data}.
    size_t at = 5;
    // The bound keeps the eight header bytes inside the image, so a short tail ends the walk
    // instead of being read past.
    while (at + 8 <= image.size()) {
        // Little-endian. The top byte is widened to unsigned before its shift, since a byte of
        // 0x80 or more promoted to int would be shifted into the sign bit.
        const uint32_t id = image[at] | image[at + 1] << 8 | image[at + 2] << 16 | uint32_t(image[at + 3]) << 24;
        const uint32_t size = image[at + 4] | image[at + 5] << 8 | image[at + 6] << 16 | uint32_t(image[at + 7]) << 24;
        // The form takes the top four bits of an id and the type the low ones, so the same chunk
        // type has a different id in the stripped and the bloated image.
        if (id == (kMapChunkCollision | form << 28)) {
            // Eight bytes of chunk header, then four bytes of data before the version byte.
            image.at(at + 8 + 4) = 1;
            return image;
        }
        // The size counts the data alone, so the header is added: a chunk at 5 with 8 bytes of
        // data is followed by one at 21.
        at += 8 + size_t(size);
    }
    // A fatal ASSERT needs a function returning void, so the failure is only recorded here and the
    // unchanged image goes back to the caller.
    ADD_FAILURE() << "no Collision chunk";
    return image;
}

TEST_F(MapSmallChunks, AnExpansionRefusesACollisionChunkTheClientLoadsAsEmpty) {
    LogCapture log;
    // Starts as success, so the 0 expected below must have been written by the expansion.
    int ok = 1;
    Expand(WithBadCollision(maptest::Generated("small.stripped"), kMapFormStripped), &ok);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(log.Take(), "Map 'm' corrupt chunk 'Collision Stripped Data'\n");
    // The same byte in the full form does not fail the load: the map arrives with an empty
    // collision chunk, where the expansion above refuses it.
    CMap *map = LoadFull(WithBadCollision(maptest::Generated("small.bloated"), kMapFormBloated), u"m");
    ASSERT_TRUE(map);
    EXPECT_EQ(map->collision->shapes.count, 0u);
    MapDataDestroy(map);
}

TEST_F(MapSmallChunks, TheSmallMapLoadsWithTheValuesTheGeneratorWrote) {
    LogCapture log;
    CMap *map = LoadFull(maptest::Generated("small.bloated"), u"maps/small");
    ASSERT_TRUE(map);
    const MapParams &s = map->settings;
    EXPECT_EQ(s.rect.minX, -6144.0f);
    EXPECT_EQ(s.rect.maxY, 3072.0f);
    // The top byte of the flags holds the level, here 5, and the flag bits lie below it.
    EXPECT_EQ(s.flags, 5u << 24 | kMapFlagHighLevel);
    // The guid depends on the name given to LoadFull, so the two names must stay the same.
    EXPECT_EQ(s.guid[3], 0xFFFFFFFFu ^ MapParamsNameKey(u"maps/small"));
    // The variant is global state that loading the map raises, not a field of the map; the last
    // check of this test sees it fall again.
    EXPECT_EQ(ModelGetMaterialVariant(), 1u) << "level 5";

    EXPECT_EQ(MapMissionGetCount(&map->mission, 0), 2u);
    EXPECT_EQ(MapMissionGetPoint(&map->mission, 0, 1)->value, 0xFFFFFFFFu);
    EXPECT_EQ(MapMissionGetCount(&map->mission, 1), 1u);
    EXPECT_EQ(MapMissionGetPoint(&map->mission, 2, 0)->y, -2.5f);
    EXPECT_EQ(map->mission.viewDir[2], 1.0f);

    EXPECT_EQ(map->collision->shapes.count, 0u) << "a client never reads the outlines";
    ASSERT_EQ(map->locations->lists[0].count, 2u);
    EXPECT_EQ(map->locations->lists[0][0].size, 65534.0f);
    EXPECT_EQ(map->locations->lists[1].count, 0u);
    ASSERT_EQ(map->cubeMaps->samples.count, 3u);
    EXPECT_EQ(map->cubeMaps->samples[2].x, -100.0f);
    // A cube texture that cannot be loaded costs a log line, not the map: the three samples are
    // still counted above.
    EXPECT_NE(log.Take().find("Failed to load cubeMap sample cube texture data."), std::string::npos);

    // The rows of the terrain and path create theirs: flat ground of the
    // rectangle (9216 x 6144: 96 x 64 cells), no path data.
    uint32_t columns = 0, rows = 0;
    TrnGetSampleSize(map->terrain, &columns, &rows);
    // Samples sit on the corners of cells, one more than the cells along a side: 9216 / 96 = 96
    // cells give 97 columns, and 6144 / 96 = 64 give 65 rows.
    EXPECT_EQ(columns, 97u);
    EXPECT_EQ(rows, 65u);
    EXPECT_EQ(PathIsEmpty(map->path), 1u);
    EXPECT_EQ(PeIsLoaded(map->pathEngine), 0u);
    MapDataDestroy(map);
    EXPECT_EQ(ModelGetMaterialVariant(), 0u) << "a destroyed map lowers the switch";
}

TEST_F(MapSmallChunks, TheWorldMapAnswersTheStartViewAndCubeQueriesAsCurrentMap) {
    char16_t name[4] = {};
    // The name is derived from the file id, and the guid checked below is derived from the name.
    FileIdToNameStream(900001, 1, name);
    CMap *map = LoadFull(maptest::Generated("900001.bloated"), name);
    ASSERT_TRUE(map);
    EXPECT_EQ(map->settings.rect.minX, -3072.0f);
    EXPECT_EQ(map->settings.rect.maxY, 3072.0f);
    EXPECT_EQ(map->settings.flags >> 24, 3u);
    EXPECT_EQ(map->settings.guid[0], 0x9888fc2bu) << "the python model's key of the stream-1 pseudo name";
    EXPECT_EQ(map->locations->lists[0].count + map->locations->lists[1].count, 5u);
    // Ownership passes here, which is why no MapDataDestroy follows; setting null further down
    // ends the map.
    MapSetCurrent(map);
    // The locations through the map's face: the walk's entries 1 and 2 of
    // list 1; past either list's end, or a third list, nothing.
    Vec2 at{};
    for (const auto &[list, index, x, y] :
         {std::tuple{0u, 1u, -1500.5f, 2500.25f}, std::tuple{1u, 1u, -140.0f, -130.0f},
          std::tuple{1u, 2u, 140.0f, -130.0f}}) {
        EXPECT_EQ(MapGetLocation(list, index, &at), 1u) << list << " " << index;
        EXPECT_EQ(at.x, x);
        EXPECT_EQ(at.y, y);
    }
    for (const auto &[list, index] : {std::pair{0u, 2u}, std::pair{1u, 3u}, std::pair{2u, 0u}}) {
        // Filled with 5 so that the zero expected afterwards proves a failed query clears the
        // output rather than leaving it alone.
        at = Vec2{5, 5};
        EXPECT_EQ(MapGetLocation(list, index, &at), 0u) << list << " " << index;
        EXPECT_EQ(at.x, 0.0f);
    }

    Vec3 position{}, direction{};
    MapGetStartView(&position, &direction);
    EXPECT_EQ(position.y, -600.0f);
    EXPECT_EQ(position.z, -250.0f) << "250 above the ground";
    EXPECT_EQ(direction.y, 1.0f);

    HGrTextureCube near = MapGetCubeTexture(Vec3{10, 10, 0});
    EXPECT_EQ(near, map->cubeMaps->samples[0].texture);
    // The handle from MapGetCubeMap is the caller's to close, unlike the one MapGetCubeTexture
    // returned above. Its index starts at 1, and 0 gives null.
    HGrTextureCube first = MapGetCubeMap(1);
    ASSERT_TRUE(first);
    HandleClose(HandleOf(first));
    EXPECT_EQ(MapGetCubeMap(0), nullptr);

    Vec3 ground{};
    float altitude = 1;
    EXPECT_EQ(TrnQueryAltitude(TrnGetTerrainObject(map->terrain), Circle{100, -100, 0}, &altitude, &ground), 1);
    EXPECT_EQ(altitude, -100.0f) << "a created terrain's ground";
    EXPECT_EQ(ground.z, -1.0f);

    // The map is destroyed by this call, so its pointer must not be used below. Without a map the
    // two lookups answer null or 0, while the start view and the cube texture assert.
    MapSetCurrent(nullptr);
    EXPECT_EQ(MapGetCubeMap(1), nullptr) << "no map: null";
    EXPECT_EQ(MapGetLocation(1, 1, &at), 0u) << "no map: no location";
    EXPECT_ASSERTS(MapGetStartView(&position, &direction));
    EXPECT_ASSERTS(MapGetCubeTexture(Vec3{0, 0, 0}));
}

TEST_F(MapSmallChunks, TheWorldMapHasItsWaterShoreAndSounds) {
    char16_t name[4] = {};
    FileIdToNameStream(900001, 1, name);
    CMap *map = LoadFull(maptest::Generated("900001.bloated"), name);
    ASSERT_TRUE(map);
    EXPECT_EQ(WaterQualityForTest(map->water), 0u) << "a Water chunk of version 1 asking for low quality";
    EXPECT_EQ(WaterFrameNameCountForTest(map->water), 32u);
    ASSERT_EQ(map->shore->chains.count, 1u);
    EXPECT_EQ(map->shore->chains[0]->points.count, 5u);
    // This map's start view stands at y -600 and looks towards +y, so a chain lying wholly below
    // -2400 is out of its sight.
    EXPECT_LT(map->shore->chains[0]->maxY, -2400.0f) << "behind the start view";
    EXPECT_EQ(map->sounds->sources.count, 1u);
    const EnvWaterParams &water = map->environment->defaultRegion.params.water;
    EXPECT_EQ(water.level, 80.0f);
    EXPECT_EQ(water.fresnel, 0.0f);
    EXPECT_EQ(water.waterColour[3], 128) << "a half-opaque water colour: the reflection shows";
    MapSetCurrent(map);  // and away again, which destroys it
    MapSetCurrent(nullptr);
}

TEST_F(MapSmallChunks, TheDefaultMapHasNoSamplesAndAnswersWithTheGreyTextureEveryTime) {
    Progress progress;
    // The rectangle is centred on the origin, so a side of 6144 puts its minimum at -3072.
    const MapSize size{6144, 6144};
    MapSetCurrent(MapDataCreate(kMapKindClient, &size, &progress.p));
    const CMap *map = MapGetCurrent();
    ASSERT_TRUE(map);
    EXPECT_EQ(map->settings.rect.minX, -3072.0f);
    EXPECT_EQ(map->settings.flags, 3u << 24 | kMapFlagHighLevel);
    HGrTextureCube grey = MapGetCubeTexture(Vec3{0, 0, 0});
    ASSERT_TRUE(grey);
    // A far position gives the same handle, so the grey texture is shared and not made anew for
    // each query.
    EXPECT_EQ(MapGetCubeTexture(Vec3{5000, 5000, 0}), grey);
    EXPECT_EQ(MapGetCubeMap(1), nullptr);
    Vec3 position{}, direction{};
    MapGetStartView(&position, &direction);
    EXPECT_EQ(position.z, -7000.0f);
    EXPECT_EQ(MapGetMissionCount(2), 1u);
    // Group 2 has one point, at index 0, so index 1 is just past its end.
    EXPECT_EQ(MapGetMissionPoint(2, 1), nullptr);
}

// A small chunk its reader refuses makes the whole load fail with the
// chunk named "corrupt", and nothing of the map is left.
TEST_F(MapSmallChunks, ARefusedSmallChunkIsReportedCorruptByName) {
    // Builds a settings chunk: 4 bytes of magic, 1 of version, 16 of rectangle and 4 of flags make
    // 25, and zeros fill it up to 41. The cut then shortens it, so 40 drops just the last byte.
    auto params = [](std::vector<float> rect, size_t cut = 41) {
        Bytes b;
        maptest::Put32(&b, kMapParamsMagic);
        b.push_back(2);
        for (float f : rect)
            maptest::PutF(&b, f);
        maptest::Put32(&b, 3u << 24);
        b.resize(41, 0);
        b.resize(cut);
        return b;
    };
    const Bytes goodParams = params({-3072, -3072, 3072, 3072});
    Bytes mission;
    maptest::Put32(&mission, kMapMissionMagic);
    mission.push_back(10);
    mission.resize(28, 0);
    const Bytes cubeVersion1 = {'C', 'U', 'B', 'E', 1, 0, 0, 0, 0, 0, 0, 0xFF};
    const Bytes locationsVersion1 = {0xF8, 0x23, 0x09, 0x09, 1, 0, 0, 0, 0xFF, 0, 0, 0, 0};
    // The last field is the chunk's name as the log prints it. For the side limit, -100000 to
    // 100000 is a side of 200000, above 195840.
    const struct {
        const char *what;
        uint32_t type;
        Bytes data;
        const char *line;
    } cases[] = {
        {"settings of 40 bytes", kMapChunkParams, params({-3072, -3072, 3072, 3072}, 40), "Map Parameters"},
        {"a side above 195840", kMapChunkParams, params({-100000, 0, 100000, 3072}), "Map Parameters"},
        {"an infinite rectangle", kMapChunkParams, params({-INFINITY, 0, 0, 3072}), "Map Parameters"},
        {"a mission of 28 bytes", kMapChunkMission, mission, "Mission"},
        {"cube maps of version 1", kMapChunkCubeMap, cubeVersion1, "CubeMap"},
        {"locations of version 1", kMapChunkLocations, locationsVersion1, "Locations"},
    };
    for (const auto &c : cases) {
        std::vector<std::pair<uint32_t, Bytes>> chunks = {{MapChunkMakeId(kMapChunkHeader, 2), HeaderBytes()}};
        // Good settings go ahead of the chunk under test, so the refusal can only come from that
        // chunk. When the settings themselves are tested they are left out, or there would be two.
        if (c.type != kMapChunkParams)
            chunks.push_back({MapChunkMakeId(kMapChunkParams, 2), goodParams});
        chunks.push_back({MapChunkMakeId(c.type, 2), c.data});
        LogCapture log;
        EXPECT_EQ(LoadFull(RiffImage(3, chunks), u"m"), nullptr) << c.what;
        // Compared whole, so a second complaint from the same load would fail the case too.
        EXPECT_EQ(log.Take(), std::string("Map 'm' corrupt chunk '") + c.line + " Bloated Data'\n") << c.what;
    }
}
