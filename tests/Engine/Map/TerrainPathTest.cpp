// The flat terrain and the path map without path data that stand below the
// map until their modules arrive.
#include <cmath>

#include "Engine/Map/MapInt.h"
#include "Engine/Map/MapTestUtil.h"
#include "Engine/Map/ZnApi.h"
#include "Engine/Path/PathApi.h"
#include "Engine/Terrain/TrnApi.h"
#include "Engine/Terrain/TrnInt.h"
#include "Engine/Terrain/TrnPriv.h"
#include "TestSupport/TestSupport.h"

namespace {

// Fields other than the rectangle and the flags stay zero. Flat hands the flags on to TrnCreate,
// while tests that create or load a terrain themselves pass 0 there.
MapParams Settings(MapRect rect) {
    MapParams p{};
    p.rect = rect;
    p.flags = 3u << 24;
    return p;
}

// settings has to stay above t, because members are initialised in the order they are declared and
// t's initialiser reads settings. The rectangle is 6144 units a side, which at 96 units a cell
// makes 64 x 64 cells. A copy of a Flat would destroy the same terrain twice.
struct Flat {
    MapParams settings = Settings({-3072, -3072, 3072, 3072});
    TrnTerrain *t = TrnCreate(&settings, settings.flags);
    ~Flat() { TrnDestroy(t); }
};

}  // namespace

TEST(TerrainFlat, TheCreatedGroundIsLevelAt100FacingUpWithinTheRectangle) {
    Flat flat;
    const CTerrain *t = TrnGetTerrainObject(flat.t);
    // Heights grow downwards, so ground 100 up reads -100 and a normal facing up has z -1. The
    // edge belongs to the map, as the corner (-3072, 3072) shows, and a NaN coordinate counts as
    // off it.
    const struct {
        Vec2 point;
        int on;
    } cases[] = {
        {{0, 0}, 1}, {{-3072, 3072}, 1}, {{3073.5f, 0}, 0}, {{0, -3100}, 0}, {{NAN, 0}, 0},
    };
    for (const auto &c : cases) {
        // No case expects 7, so a miss has to write 0 over it to pass.
        float altitude = 7;
        Vec3 normal{};
        EXPECT_EQ(TrnQueryAltitude(t, Circle{c.point.x, c.point.y, 0.0f}, &altitude, &normal), c.on)
            << c.point.x << ", " << c.point.y;
        EXPECT_EQ(altitude, c.on ? -100.0f : 0.0f);
        EXPECT_EQ(normal.z, c.on ? -1.0f : 0.0f);
    }
    Vec3 n{};
    TrnQuerySmoothNormal(t, Circle{1, 2, 300}, &n);
    EXPECT_EQ(n.z, -1.0f);
    TrnQueryNormal(t, Vec2{1, 2}, &n);
    EXPECT_EQ(n.z, -1.0f);
    EXPECT_EQ(TrnPointInFullShadow(TrnGetTerrainObject(flat.t), Vec2{0, 0}), 0) << "nothing built";
    EXPECT_EQ(TrnGetLightSample(flat.t, 3, 3, nullptr), nullptr);
}

TEST(TerrainFlat, RaysAndSegmentsMeetTheGroundAt100) {
    Flat flat;
    const CTerrain *t = TrnGetTerrainObject(flat.t);
    // From z -200 the ground is 100 below. The slanted ray covers 0.8 of height in each unit, so
    // it lands after 100 / 0.8 = 125 units. A ray that starts on the ground hits at 0 even when it
    // runs level.
    const struct {
        const char *what;
        Vec3 origin, direction;
        float range;
        int hit;
        float at;
    } rays[] = {
        {"straight down from 100 up", {0, 0, -200}, {0, 0, 1}, 1000, 1, 100},
        {"down at a slant", {0, 0, -200}, {0.6f, 0, 0.8f}, 1000, 1, 125},
        {"too short", {0, 0, -200}, {0, 0, 1}, 99, 0, 99},
        {"upwards", {0, 0, -200}, {0, 0, -1}, 1000, 0, 1000},
        {"level", {0, 0, -200}, {1, 0, 0}, 1000, 0, 1000},
        {"from the ground", {5, 5, -100}, {1, 0, 0}, 10, 1, 0},
        {"down beside the map", {4000, 0, -200}, {0, 0, 1}, 1000, 0, 1000},
    };
    for (const auto &r : rays) {
        // range goes in as the longest distance to search and comes back as the distance of the
        // hit. A miss leaves it as it was: 99 in, 99 out.
        float range = r.range;
        EXPECT_EQ(TrnIntersectRay(t, r.origin, r.direction, &range), r.hit) << r.what;
        EXPECT_NEAR(range, r.at, 1e-3) << r.what;
    }
    // The fraction counts from the start point: between z -200 and 200 the ground lies 100 of 400
    // units along, 0.25. An end point that just touches the ground is a hit, while a segment
    // wholly beneath it is not.
    const struct {
        const char *what;
        Vec3 from, to;
        int hit;
        float fraction;
    } segments[] = {
        {"through the ground", {0, 0, -200}, {0, 0, 200}, 1, 0.25f},
        {"ending on it", {0, 0, -150}, {10, 0, -100}, 1, 1.0f},
        {"above it", {0, 0, -200}, {0, 0, -101}, 0, 0},
        {"below it", {0, 0, -99}, {0, 0, -98}, 0, 0},
        {"through it outside the map", {5000, 0, -101}, {5000, 0, -99}, 0, 0},
    };
    for (const auto &s : segments) {
        float fraction = 0;
        EXPECT_EQ(TrnIntersectSegment(t, s.from, s.to, &fraction), s.hit) << s.what;
        if (s.hit) {
            EXPECT_FLOAT_EQ(fraction, s.fraction) << s.what;
        }
    }
}

TEST(TerrainFlat, TheGridsAreTheTerrainDatasSamplesTexturesAndColours) {
    const MapParams settings = Settings({-4608, 0, 4608, 3072});  // 96 x 32 cells
    TrnTerrain *t = TrnCreate(&settings, 0);
    CTerrain *data = TrnGetTerrainObject(t);
    uint32_t columns = 0, rows = 0;
    TrnGetSampleSize(t, &columns, &rows);
    // Samples sit on the corners of the cells, so each side has one more than its cells.
    EXPECT_EQ(columns, 97u);
    EXPECT_EQ(rows, 33u);
    // The created ground is level at -100, its repeated last column and row
    // included.
    EXPECT_EQ(TrnGetHeight(t, 41, 32), -100.0f);
    EXPECT_EQ(TrnGetHeight(t, 96, 5), -100.0f);
    EXPECT_EQ(TrnGetHeight(t, 96, 32), -100.0f);
    float altitude = 0.0f;
    ASSERT_EQ(TrnQueryAltitude(data, Circle{4600.0f, 3000.0f, 0.0f}, &altitude, nullptr), 1);
    EXPECT_EQ(altitude, -100.0f) << "the last cell is level too";
    // A sample set through the grid is the ground the queries stand on.
    TrnSetHeightForTest(t, 40, 16, -300.0f);
    // This sample in column 96 feeds the sum further down, which would lack the 3 if the iterator
    // stopped at column 95.
    TrnSetHeightForTest(t, 96, 0, 3.0f);
    EXPECT_EQ(TrnGetHeight(t, 40, 16), -300.0f);
    // Rows count from the top edge, the largest y, downwards: sample (40, 16) stands at x -4608 +
    // 3840 = -768 and y 3072 - 1536 = 1536.
    ASSERT_EQ(TrnQueryAltitude(data, Circle{-4608.0f + 40 * 96.0f, 3072.0f - 16 * 96.0f, 0.0f}, &altitude, nullptr),
              1);
    EXPECT_EQ(altitude, -300.0f);
    // A segment above the level ground meets it only if the chunk's height
    // bounds took the new sample in.
    float fraction = 0.0f;
    EXPECT_EQ(TrnIntersectSegment(data, Vec3{-4608.0f + 40 * 96.0f, 3072.0f - 16 * 96.0f, -1000.0f},
                                  Vec3{-4608.0f + 40 * 96.0f, 3072.0f - 16 * 96.0f, -200.0f}, &fraction),
              1);
    // The segment is 800 units long and reaches the raised sample at -300 after 700 of them, so
    // 700 / 800 = 0.875.
    EXPECT_NEAR(fraction, 0.875f, 1e-5f);

    // The iterator visits the rectangle row by row, runs never crossing a tile.
    TileGridIter<float> it;
    TrnMapLookup(&it, t, RectI{0, 0, 96, 32});
    double sum = 0;
    uint32_t seen = 0;
    for (uint32_t row = 0; row <= 32; ++row) {
        // A row may come in several runs, and it.last points at the last sample of a run, not past
        // it. left is unsigned, so the runs have to add up to exactly 97; one that spilled into
        // the next row would wrap it around.
        for (uint32_t left = 97; left;) {
            for (const float *p = it.cur; p <= it.last; ++p)
                sum += *p;
            seen += it.run;
            left -= it.run;
            TileGridIterNext(&it);
        }
    }
    EXPECT_EQ(seen, 97u * 33u);
    // Two of the 3201 samples were changed and 3199 still hold -100. The values are whole numbers,
    // so the double carries the sum exactly and can be compared for equality.
    EXPECT_EQ(sum, -100.0 * (97 * 33 - 2) - 300.0 + 3.0);
    EXPECT_ASSERTS(TrnMapLookup(&it, t, RectI{0, 0, 97, 32})) << "past the samples";
    EXPECT_ASSERTS(TrnMapLookup(&it, t, RectI{5, 0, 4, 3})) << "max below min";

    // Type bytes are the texture indices, their values the surface codes.
    const uint32_t codes[3] = {0x4, 0x42, 0x8};
    TrnSetTypeValuesForTest(t, 3, codes);
    TrnSetTypeForTest(t, 95, 31, 2);
    EXPECT_EQ(*TrnTiledMapAt(&data->maps.textureIndex, 95, 31), 2);
    EXPECT_EQ(TrnMapGetSurfaceCode(data, 95, 31), 0x8u);
    TileGridIter<uint8_t> cells;
    // Cells 90 to 95 have to arrive as one run for last to point at cell 95, the one set above.
    TrnMapLookupRegion(&cells, t, RectI{90, 31, 95, 31});
    EXPECT_EQ(cells.last[0], 2);
    EXPECT_EQ(TrnMapGetValue(t, cells.last), 0x8u);
    const uint8_t beyond = 3;
    EXPECT_EQ(TrnMapGetValue(t, &beyond), 0u) << "a byte past the table";
    EXPECT_ASSERTS(TrnMapLookupRegion(&cells, t, RectI{0, 0, 96, 31})) << "the cells are one fewer";
    uint32_t count = 0;
    EXPECT_EQ(TrnMapGetData(t, &count), data->maps.surfaceCodes.data);
    EXPECT_EQ(count, 3u);
    // The palette: the textures' average colours (white for the built-in
    // solid texture).
    EXPECT_EQ(TrnGetPalette(t, &count)[0], 0xFFFF);
    EXPECT_EQ(count, 1u);
    EXPECT_ASSERTS(TrnGetPalette(nullptr, &count));
    TrnDestroy(t);
}

TEST(TerrainFlat, TheLightSampleIsTheLightTextureOfTheCellsBuiltChunk) {
    // A side of 6144 units is 64 cells, so a chunk covers 32 of them and chunk (1, 0) holds
    // columns 32 to 63 and rows 0 to 31.
    const MapParams settings = Settings({0, 0, 6144, 6144});  // 2 x 2 chunks
    TrnTerrain *t = TrnCreate(&settings, 0);
    CTerrain *data = TrnGetTerrainObject(t);
    EXPECT_EQ(TrnGetLightSample(t, 40, 10, nullptr), nullptr) << "no chunk built";
    TrnChunk *chunk = TrnChunkTableGetOrCreate(&data->chunks, 1, 0);
    ASSERT_TRUE(chunk);
    HGrTexture light = GrTextureCreateBlank(kImgFmtDxt5, {32, 32}, 0, 0);
    TrnChunkSetLightTexture(chunk, light);
    EXPECT_EQ(TrnGetLightSample(t, 40, 10, nullptr), nullptr) << "a chunk not yet built";
    // The flag is set by hand because nothing here builds the chunk. Without it the light texture
    // set above is not handed out.
    chunk->flags |= kTrnChunkBuilt;
    // The cases stand on both sides of the chunk's borders, then beyond the map. Cell 63 is still
    // found, 31 belongs to the chunk beside it, and negative cells give null.
    struct Case {
        int32_t x, y;
        bool found;
    } cases[] = {{32, 0, true}, {63, 31, true}, {40, 10, true}, {31, 10, false}, {40, 32, false},
                 {64, 0, false}, {0, 64, false}, {-1, 0, false}, {40, -1, false}};
    for (const Case &c : cases) {
        // A handle of the caller's own on the chunk's texture.
        HGrTexture got = TrnGetLightSample(t, c.x, c.y, nullptr);
        EXPECT_EQ(got != nullptr, c.found) << c.x << ", " << c.y;
        if (got) {
            EXPECT_NE(got, light);
            // The handles differ but lead to one object. Each handle returned has to be closed by
            // its caller, and light stays valid for the next case.
            EXPECT_EQ(HandleGetObject(HandleOf(got), HandleKey("grtx")), HandleGetObject(HandleOf(light), HandleKey("grtx")));
            HandleClose(HandleOf(got));
        }
    }
    HandleClose(HandleOf(light));
    TrnDestroy(t);
}

TEST(TerrainFlat, ATerrainChunkLoadsItsTerrainAndAnythingElseFailsWithOneLine) {
    // The generator's terrain of 64 x 64 samples over its map's rectangle.
    const std::map<uint32_t, Bytes> chunks = SplitRiff(Generated("terrain.bloated"));
    // at throws when the key is absent, so a wrong key stops the test here instead of passing an
    // empty payload on.
    const Bytes &payload = chunks.at(2 | 2u << 28);
    const MapParams settings = Settings({-3072, -3072, 3072, 3072});
    LogCapture log;
    TrnTerrain *t = TrnLoad(&settings, 0, static_cast<uint32_t>(payload.size()), payload.data(), nullptr, nullptr);
    ASSERT_TRUE(t);
    EXPECT_EQ(TrnGetTerrainObject(t)->width, 64u);
    // The imported ground answers the queries.
    float altitude = 7;
    Vec3 normal{};
    EXPECT_EQ(TrnQueryAltitude(TrnGetTerrainObject(t), Circle{10, 10, 0}, &altitude, &normal), 1);
    TrnDestroy(t);
    EXPECT_EQ(log.Take(), "");

    const uint8_t junk[5] = {9, 8, 7, 6, 5};
    EXPECT_EQ(TrnLoad(&settings, 0, 5, junk, nullptr, nullptr), nullptr);
    EXPECT_EQ(log.Take(), "Terrain: Failed to import data.\n");
    EXPECT_EQ(TrnLoad(&settings, 0, 0, nullptr, nullptr, nullptr), nullptr) << "only a dependency chunk";
    EXPECT_EQ(log.Take(), "Terrain: Failed to import data.\n");
    // This rectangle is 9216 units wide, 96 cells, against 64 samples in the data. The bytes are
    // those that loaded before, so only the rectangle can make the load fail.
    const MapParams other = Settings({-3072, -3072, 6144, 3072});
    EXPECT_EQ(TrnLoad(&other, 0, static_cast<uint32_t>(payload.size()), payload.data(), nullptr, nullptr), nullptr)
        << "a rectangle that does not measure the samples";

    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    CArray<uint8_t> out;
    const float rect[4] = {-3072, -3072, 3072, 3072};
    EXPECT_EQ(TrnDataBloat(rect, 5, junk, &progress, &out), 0);
}

TEST(TerrainFlat, TheZonesFollowTheTerrainOfTheMapWhileItExists) {
    const Bytes image = Generated("terrain.bloated");
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    CMap *map = MapDataLoad(kMapKindClient, u"terrain", 0, static_cast<uint32_t>(image.size()), image.data(),
                            &progress);
    ASSERT_TRUE(map);
    ASSERT_TRUE(map->terrain && map->zones);
    EXPECT_EQ(ZnGetTerrain(map->zones), map->terrain);
    // The zones hold the terrain's pointer. Destroying the terrain has to clear it there, or they
    // would be left pointing at freed memory; creating one sets it again.
    MapRowTerrainDestroy(0, map);
    EXPECT_EQ(ZnGetTerrain(map->zones), nullptr);
    MapRowTerrainCreate(nullptr, kMapKindClient, 0, &progress, map);
    EXPECT_EQ(ZnGetTerrain(map->zones), map->terrain) << "a created flat terrain too";
    MapDataDestroy(map);
}

TEST(TerrainFlat, SwitchesKeepTheirValuesAndRefuseOutOfRangeOnes) {
    // The detail factor, the LOD distance and the preferences are not tied to a terrain, so their
    // values would outlive Flat. Resetting at both ends keeps them from passing between tests.
    TrnResetForTest();
    Flat flat;
    TrnSetUpdateMode(flat.t, 2);
    TrnSetUpdate(flat.t, 0);
    EXPECT_EQ(TrnGetUpdateMode(flat.t), 2u);
    EXPECT_EQ(TrnGetUpdate(flat.t), 0u);
    EXPECT_ASSERTS(TrnSetUpdateMode(flat.t, 3));
    TrnSetDetailFactor(2);
    EXPECT_EQ(TrnGetDetail(flat.t), 2u);
    EXPECT_ASSERTS(TrnSetDetailFactor(3));
    TrnSetLodDistance(nullptr, 10.0f);
    EXPECT_EQ(TrnGetLodDistance(), 10.0f);
    TrnPrefsSet(2, 4);
    EXPECT_EQ(TrnPrefsGet(2), 4u);
    EXPECT_ASSERTS(TrnPrefsSet(2, 5));
    EXPECT_ASSERTS(TrnPrefsGet(3));
    // A toggle returns the new state, so a second call brings the terrain back to where it was.
    EXPECT_EQ(TrnToggleWireframe(flat.t), 1u);
    EXPECT_EQ(TrnToggleWireframe(flat.t), 0u);
    EXPECT_EQ(TrnToggleChunkBorders(flat.t), 1u);
    EXPECT_EQ(TrnToggleChunkBorders(flat.t), 0u);
    EXPECT_EQ(TrnShowOverlay(flat.t, 1), 0u) << "no overlay texture";
    CArray<void *> drawList;
    TrnRender(flat.t, 0, &drawList);
    EXPECT_EQ(drawList.count, 0u) << "draws nothing";
    uint32_t changed = 9, hash = 5;
    HGrGeoset geoset = nullptr;
    TrnQueryDiscGeometry(TrnGetTerrainObject(flat.t), Circle{0, 0, 100}, &geoset, &hash, &changed);
    EXPECT_EQ(changed, 1u) << "no chunk in the update's window: nothing under the disc";
    EXPECT_EQ(hash, 0u);
    EXPECT_EQ(geoset, nullptr);
    TrnResetForTest();
}

TEST(TerrainFlat, LineProfilesAndSampleRectanglesStayOnTheMap) {
    Flat flat;  // 64 x 64 cells
    CTerrain *t = TrnGetTerrainObject(flat.t);
    CArray<Vec3> line;
    EXPECT_EQ(TrnQueryLineProfile(t, Vec2{0, 0}, Vec2{960, 0}, &line), 1);
    ASSERT_EQ(line.count, 2u) << "no chunk drawn: both ends on the ground";
    EXPECT_EQ(line[1].x, 960.0f);
    // Emptying the array makes the next count that of the second call alone. That call returns 0
    // for a line off the map and still adds two points.
    ArrayTruncate(&line, 0);
    EXPECT_EQ(TrnQueryLineProfile(t, Vec2{5000, 0}, Vec2{6000, 0}, &line), 0);
    EXPECT_EQ(line.count, 2u);
    ArrayDestroy(&line);

    TrnSampleRect samples{};
    const float around[4] = {-100, -100, 100, 100};
    // Counted in samples, x runs from (-100 + 3072) / 96 = 30.96 to (100 + 3072) / 96 = 33.04.
    // Samples 31, 32 and 33 lie inside, and x1 is one past the last of them.
    EXPECT_EQ(TrnRectToSamples(t, around, 1, &samples, nullptr, nullptr), 1);
    EXPECT_EQ(samples.x0, 31u);
    EXPECT_EQ(samples.x1, 34u);
    const float away[4] = {9000, 0, 9100, 100};
    EXPECT_EQ(TrnRectToSamples(t, away, 1, &samples, nullptr, nullptr), 0);
}
