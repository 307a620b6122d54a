// Map visibility: the sweep's level-0 bits and the coarser levels against
// the python model written from the description (vis_model.py) on random
// height fields, eyes and water thresholds; a flat map all visible, a ridge
// hiding its valley, small moves reusing the sweep, windows at every edge
// of a map (the default map among them), and the vis data's refinement.
#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "Engine/Map/MapApi.h"
#include "Engine/Map/MapInt.h"
#include "Engine/Map/MapLight.h"
#include "Engine/Map/MapVis.h"
#include "Engine/Mdl/MdlPriv.h"
#include "Engine/Terrain/TrnApi.h"
#include "Engine/Terrain/TrnPriv.h"
#include "../Frame/FrModelProbe.h"
#include "MapTestFiles.h"
#include "TestSupport/TestSupport.h"

namespace {

constexpr float kOutsideThreshold = 1e9f;  // below every height: no water
constexpr float kGround = -100.0f;          // a created map's flat ground

// The bit of column x, row y of a level.
uint32_t Bit(uint32_t set, uint32_t level, uint32_t x, uint32_t y) {
    const uint32_t *g = MapGetVisLevel(set, level, nullptr);
    return (g[y * MapVisLevelWords(level) + x / 32] >> (x % 32)) & 1;
}

class MapVis : public ::testing::Test {
protected:
    void SetUp() override { ModelResetForTest(); }
    void TearDown() override {
        MapSetCurrent(nullptr);
        MapVisReset();
        MapVisSetDataEnabled(1);
        ModelResetForTest();
    }
    // A current map of blocksX x blocksY blocks, flat at kGround.
    CMap *Make(uint32_t blocksX, uint32_t blocksY) {
        MsProgress progress;
        MsProgressInit(&progress, nullptr, 0);
        const MapSize size{float(blocksX) * 3072.0f, float(blocksY) * 3072.0f};
        CMap *map = MapDataCreate(kMapKindClient, &size, &progress);
        MapSetCurrent(map);
        MapVisReset();
        TrnGetSampleSize(map->terrain, &columns, &rows);
        heights.assign(size_t(columns) * rows, kGround);
        return map;
    }
    void SetHeight(uint32_t x, uint32_t y, float h) {
        heights[size_t(y) * columns + x] = h;
        TrnSetHeightForTest(MapGetCurrent()->terrain, x, y, h);
    }
    Vec3 CellCentre(uint32_t x, uint32_t y, float z) const {
        const MapRect &r = MapGetCurrent()->settings.rect;
        return {r.minX + (float(x) + 0.5f) * 96.0f, r.maxY - (float(y) + 0.5f) * 96.0f, z};
    }
    uint32_t Update(const Vec3 &eye, float threshold, uint32_t *recomputed = nullptr) {
        uint32_t again = 0, water = 0;
        const uint32_t result = MapVisUpdate(&again, &water, eye.x, eye.y, eye.z, threshold);
        EXPECT_EQ(result, water);
        if (recomputed)
            *recomputed = again;
        return result;
    }
    uint32_t columns = 0, rows = 0;
    std::vector<float> heights;
};

struct ModelCase {
    Vec3 eye;
    float threshold;
};

// Runs the python model over the current map for each case (in one run)
// and compares every level of both sets after the update of that case.
void CompareWithModel(const std::vector<float> &heights, uint32_t columns, uint32_t rows,
                      const std::vector<ModelCase> &cases) {
    TempDir dir;
    const MapRect &r = MapGetCurrent()->settings.rect;
    for (size_t i = 0; i < cases.size(); ++i) {
        std::ofstream out(dir.Path() + "/case" + std::to_string(100 + i) + ".bin", std::ios::binary);
        const uint32_t cells[2] = {columns - 1, rows - 1};
        const float values[7] = {r.minX, r.maxY, cases[i].eye.x, cases[i].eye.y, cases[i].eye.z, cases[i].threshold,
                                 MapVisGetMargin()};
        out.write(reinterpret_cast<const char *>(cells), sizeof cells);
        out.write(reinterpret_cast<const char *>(values), sizeof values);
        out.write(reinterpret_cast<const char *>(heights.data()), std::streamsize(heights.size() * 4));
    }
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Engine/Map/vis_model.py") + " " + dir.Path());
    ASSERT_EQ(run.status, 0) << run.output;
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        uint32_t recomputed = 0, water = 0;
        MapVisUpdate(&recomputed, &water, cases[i].eye.x, cases[i].eye.y, cases[i].eye.z, cases[i].threshold);
        const maptest::Bytes want =
            maptest::ReadFile(dir.Path() + "/case" + std::to_string(100 + i) + ".out");
        size_t at = 0, mismatches = 0, marked = 0;
        for (uint32_t set = 0; set < 2; ++set)
            for (uint32_t level = 0; level < kMapVisLevels; ++level) {
                const uint32_t side = kMapVisSide >> level;
                ASSERT_GE(want.size(), at + size_t(side) * side);
                for (uint32_t y = 0; y < side; ++y)
                    for (uint32_t x = 0; x < side; ++x, ++at) {
                        const uint32_t got = Bit(set, level, x, y);
                        marked += got;
                        if (got != want[at] && mismatches++ < 5)
                            ADD_FAILURE() << "set " << set << " level " << level << " (" << x << ", " << y
                                          << "): " << got << " against " << int(want[at]);
                    }
            }
        EXPECT_EQ(mismatches, 0u);
        EXPECT_GT(marked, 0u);
        EXPECT_EQ(water, MapVisAnyWater());
    }
}

}  // namespace

TEST_F(MapVis, SweepMatchesTheModelOnRandomFieldsEyesAndWaterLevels) {
    std::mt19937 rng(108);
    struct Field {
        uint32_t blocksX, blocksY;
        float relief;
    } const fields[] = {{6, 5, 2500.0f}, {30, 28, 4000.0f}};
    for (const Field &f : fields) {
        SCOPED_TRACE(f.blocksX);
        Make(f.blocksX, f.blocksY);
        // Rugged ground: a coarse random field per 8 x 8 cells, each sample
        // jittered, some above 0 (counted as 0).
        std::uniform_real_distribution<float> coarse(-f.relief, 300.0f), jitter(-150.0f, 150.0f);
        std::vector<float> knots(size_t(columns / 8 + 2) * (rows / 8 + 2));
        for (float &k : knots)
            k = coarse(rng);
        for (uint32_t y = 0; y < rows; ++y)
            for (uint32_t x = 0; x < columns; ++x)
                SetHeight(x, y, knots[size_t(y / 8) * (columns / 8 + 2) + x / 8] + jitter(rng));
        std::uniform_int_distribution<uint32_t> cellX(0, columns - 2), cellY(0, rows - 2);
        std::vector<ModelCase> cases;
        for (uint32_t i = 0; i < 3; ++i) {
            const uint32_t x = cellX(rng), y = cellY(rng);
            const float ground = heights[size_t(y) * columns + x];
            cases.push_back({CellCentre(x, y, std::min(ground, 0.0f) - 200.0f - 600.0f * float(i)),
                             i == 0 ? kOutsideThreshold : -f.relief * 0.5f});
        }
        // The map's corners and a western edge.
        cases.push_back({CellCentre(0, 0, -3000.0f), -1000.0f});
        cases.push_back({CellCentre(columns - 2, rows - 2, -2000.0f), -500.0f});
        const MapRect &r = MapGetCurrent()->settings.rect;
        cases.push_back({{r.maxX, r.minY, -2500.0f}, -800.0f});
        cases.push_back({CellCentre(0, rows / 2, -4500.0f), -f.relief * 0.3f});
        CompareWithModel(heights, columns, rows, cases);
    }
}

TEST_F(MapVis, FlatMapShowsTheWholeWindowAndNoWaterBelowTheGround) {
    Make(40, 40);
    const Vec3 eye = CellCentre(640, 640, -500.0f);
    EXPECT_EQ(Update(eye, kOutsideThreshold), 0u);
    EXPECT_EQ(MapVisAnyWater(), 0u);
    uint32_t missing = 0;
    for (uint32_t y = 1; y < kMapVisSide - 1; ++y)
        for (uint32_t x = 1; x < kMapVisSide - 1; ++x)
            missing += 1 - Bit(0, 0, x, y);
    EXPECT_EQ(missing, 0u);
    // The window's edge is never marked; no water anywhere.
    for (uint32_t i = 0; i < kMapVisSide; ++i) {
        EXPECT_EQ(Bit(0, 0, 0, i) | Bit(0, 0, kMapVisSide - 1, i) | Bit(0, 0, i, 0) | Bit(0, 0, i, kMapVisSide - 1), 0u);
        EXPECT_EQ(Bit(1, 0, i, i), 0u);
    }
    // Water level with the ground: everything visible is water.
    EXPECT_EQ(Update(eye, kGround), 1u);
    EXPECT_EQ(Bit(1, 0, 200, 200), 1u);
    EXPECT_EQ(Bit(1, 4, 12, 12), 1u);
}

TEST_F(MapVis, RidgeAboveTheEyeHidesTheValleyBehindIt) {
    Make(10, 10);
    // A wall of 2000 units along the column of cells 200, the eye at cell
    // (100, 160), 500 units up.
    for (uint32_t y = 0; y < rows; ++y)
        for (uint32_t x = 200; x <= 202; ++x)
            SetHeight(x, y, -2000.0f);
    Update(CellCentre(100, 160, -500.0f), kOutsideThreshold);
    EXPECT_EQ(Bit(0, 0, 70, 80), 1u);    // the near side
    EXPECT_EQ(Bit(0, 0, 100, 80), 1u);   // the wall itself
    for (uint32_t x = 104; x < 150; ++x)  // the valley behind it
        EXPECT_EQ(Bit(0, 0, x, 80), 0u) << x;
}

TEST_F(MapVis, SmallMovesReuseTheSweepAndARiseOrWaterChangeRedoesIt) {
    Make(10, 10);
    const Vec3 eye = CellCentre(100, 100, -500.0f);
    uint32_t again = 0;
    Update(eye, kOutsideThreshold, &again);
    EXPECT_EQ(again, 1u);
    struct Step {
        const char *what;
        Vec3 eye;
        float threshold;
        uint32_t recomputed;
    } const steps[] = {
        {"a few units aside", {eye.x + 40.0f, eye.y - 40.0f, eye.z}, kOutsideThreshold, 0},
        {"49 units up", {eye.x, eye.y, eye.z - 49.0f}, kOutsideThreshold, 0},
        {"down again", eye, kOutsideThreshold, 0},
        {"51 units up", {eye.x, eye.y, eye.z - 51.0f}, kOutsideThreshold, 1},
        {"the same again", {eye.x, eye.y, eye.z - 51.0f}, kOutsideThreshold, 0},
        {"another water level", {eye.x, eye.y, eye.z - 51.0f}, -10.0f, 1},
        {"the next entry", {eye.x + 192.0f, eye.y, eye.z - 51.0f}, -10.0f, 1},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        Update(s.eye, s.threshold, &again);
        EXPECT_EQ(again, s.recomputed);
    }
}

TEST_F(MapVis, EyesAtEveryEdgeOfTheMapAreServed) {
    // The default map (6144 units) holds no eye 12 blocks from its western
    // or northern edge; a larger map has windows clipped on every side.
    ASSERT_EQ(MapOpen(u"(null)", 0, nullptr, 0), 1);
    const MapRect r = MapGetCurrent()->settings.rect;
    for (float x : {r.minX, r.minX + 1.0f, 0.0f, r.maxX - 1.0f, r.maxX})
        for (float y : {r.minY, r.minY + 1.0f, 0.0f, r.maxY - 1.0f, r.maxY}) {
            SCOPED_TRACE(x);
            SCOPED_TRACE(y);
            uint32_t again = 0, water = 0;
            MapVisUpdate(&again, &water, x, y, -400.0f, kOutsideThreshold);
            // The flat default map shows the entries inside the map.
            const uint32_t ex = std::min<uint32_t>(std::max<int32_t>(int32_t((x - r.minX) / 192.0f), 1), 31);
            const uint32_t ey = std::min<uint32_t>(std::max<int32_t>(int32_t((r.maxY - y) / 192.0f), 1), 31);
            EXPECT_EQ(Bit(0, 0, 5, 5), 1u);
            EXPECT_EQ(Bit(0, 0, std::min<uint32_t>(ex, 30), std::min<uint32_t>(ey, 30)), 1u);
            // Entries beyond the map (32 on each side) are never marked.
            EXPECT_EQ(Bit(0, 0, 33, 5) | Bit(0, 0, 5, 33) | Bit(0, 0, 200, 200), 0u);
        }
    // Eyes outside the rectangle are clamped into it.
    uint32_t again = 0, water = 0;
    MapVisUpdate(&again, &water, r.maxX + 5000.0f, r.minY - 5000.0f, -400.0f, kOutsideThreshold);
    EXPECT_EQ(Bit(0, 0, 30, 30), 1u);

    Make(40, 40);
    const uint32_t side = columns - 1;
    for (uint32_t x : {0u, 1u, 300u, side / 2, side - 300, side - 1})
        for (uint32_t y : {0u, 1u, 300u, side / 2, side - 300, side - 1}) {
            Update(CellCentre(x, y, -400.0f), kOutsideThreshold);
            uint32_t marked = 0;
            for (uint32_t i = 1; i < kMapVisSide - 1; ++i)
                marked += Bit(0, 0, i, 200) + Bit(0, 0, 200, i);
            EXPECT_GT(marked, 0u) << x << ", " << y;
        }
}

TEST_F(MapVis, VisDataTopsShowATallBlockBehindARidgeUntilSwitchedOff) {
    CMap *map = Make(10, 10);
    // The ridge of the valley test; behind it block (7, 5) (cells 224..255
    // x 160..191) coded as reaching 3000 units up: its entries rise above
    // the line of sight over the ridge.
    for (uint32_t y = 0; y < rows; ++y)
        for (uint32_t x = 200; x <= 202; ++x)
            SetHeight(x, y, -2000.0f);
    maptest::Bytes chunk = {'V', 'I', 'S', 'D', 0, 0, 0, 0};
    maptest::PutF(&chunk, 240.0f);
    maptest::Bytes data;
    for (uint32_t i = 0; i < 100; ++i)
        maptest::Put32(&data, i == 57 ? 400u : 0xffffffffu);
    maptest::PutF(&data, -3000.0f);
    maptest::PutF(&data, 0.0f);
    for (uint8_t b : {1, 1, 254})
        data.push_back(b);
    maptest::Put32(&chunk, uint32_t(data.size()));
    chunk.insert(chunk.end(), data.begin(), data.end());
    map->visData = MapVisDataLoad(&map->settings, uint32_t(chunk.size()), chunk.data());
    ASSERT_NE(map->visData, nullptr);
    MapVisReset();
    const Vec3 eye = CellCentre(100, 160, -500.0f);
    Update(eye, kOutsideThreshold);
    EXPECT_EQ(Bit(0, 0, 120, 80), 1u);  // the tall block
    EXPECT_EQ(Bit(0, 0, 108, 80), 0u);  // the valley before it
    EXPECT_EQ(Bit(0, 0, 140, 80), 0u);  // and behind it
    MapToggleDebugVisibility();  // off, and the heights are read again
    EXPECT_EQ(MapVisGetDataEnabled(), 0u);
    Update(eye, kOutsideThreshold);
    EXPECT_EQ(Bit(0, 0, 120, 80), 0u);
    MapToggleDebugVisibility();
    Update(eye, kOutsideThreshold);
    EXPECT_EQ(Bit(0, 0, 120, 80), 1u);
}

TEST_F(MapVis, DebugLayerColoursTheSweepAroundTheEyeAndPaintsTheGround) {
    Make(10, 10);
    EXPECT_EQ(MapVisDebugRender(), 0u);  // no sweep yet
    for (uint32_t y = 0; y < rows; ++y)
        for (uint32_t x = 200; x <= 202; ++x)
            SetHeight(x, y, -2000.0f);
    Update(CellCentre(180, 160, -500.0f), kGround);  // entry (90, 80), the ridge 10 entries east
    ASSERT_EQ(MapVisDebugRender(), 1u);
    const CArray<MapVisDebugQuad> &quads = MapVisDebugQuads();
    ASSERT_EQ(quads.count, 33u * 33u);
    uint32_t eye = 0, hidden = 0;
    for (const MapVisDebugQuad &q : quads) {
        eye += q.color == kMapVisDebugEye;
        hidden += q.color == kMapVisDebugHidden;
        EXPECT_EQ(q.maxX - q.minX, 192.0f);
    }
    EXPECT_EQ(eye, 1u);
    EXPECT_GT(hidden, 0u);  // behind the ridge
    // Ground at the water level shows the water colour; the ridge does not;
    // beyond the map (160 x 160 pixels) the blank colour.
    const uint16_t *pixels = MapVisDebugPixels();
    ASSERT_NE(pixels, nullptr);
    uint32_t paletteCount = 0;
    const uint16_t *palette = MapGetTerrainPalette(&paletteCount);
    EXPECT_EQ(pixels[10 * kMapVisPictureSide + 10], kMapVisPictureWater);
    EXPECT_EQ(pixels[10 * kMapVisPictureSide + 100], palette[0]);
    EXPECT_EQ(pixels[10 * kMapVisPictureSide + 200], kMapVisPictureBlank);
    EXPECT_EQ(pixels[200 * kMapVisPictureSide + 10], kMapVisPictureBlank);
    EXPECT_NE(MapVisDebugTexture(), nullptr);
    // The models the frame draws: two quads an entry (low and high), each
    // coloured by its own texel of a four-texel palette; the picture on one
    // quad over the window's first 512 x 512 cells.
    CArray<void *> list;
    MapVisDebugModels(&list);
    ASSERT_EQ(list.count, 1u);
    const std::vector<FrProbeVertex> v = FrModelVertices(static_cast<HGrModel>(list.data[0]));
    ASSERT_EQ(v.size(), 8u * quads.count);
    EXPECT_EQ(FrModelIndices(static_cast<HGrModel>(list.data[0])).size(), 12u * quads.count);
    for (uint32_t i = 0; i < quads.count; ++i) {
        const MapVisDebugQuad &q = quads.data[i];
        const float texel = q.color == kMapVisDebugVisible ? 0.125f : q.color == kMapVisDebugHidden ? 0.375f : 0.625f;
        for (uint32_t k = 0; k < 8; ++k) {
            const FrProbeVertex &p = v[8 * i + k];
            ASSERT_EQ(p.z, k < 4 ? q.low : q.high) << "entry " << i;
            ASSERT_TRUE((p.x == q.minX || p.x == q.maxX) && (p.y == q.minY || p.y == q.maxY)) << "entry " << i;
            ASSERT_EQ(p.s, texel) << "entry " << i;
        }
    }
    MapVisDebugPicture(&list);
    ASSERT_EQ(list.count, 2u);
    const std::vector<FrProbeVertex> picture = FrModelVertices(static_cast<HGrModel>(list.data[1]));
    ASSERT_EQ(picture.size(), 4u);
    EXPECT_EQ(picture[1].x - picture[0].x, 512.0f * kTrnCellSide);
    EXPECT_EQ(picture[2].y - picture[0].y, 512.0f * kTrnCellSide);
    EXPECT_EQ(picture[0].z, picture[3].z);
    MapVisDebugRelease();
    EXPECT_EQ(MapVisDebugTexture(), nullptr);
    ArrayTruncate(&list, 0);
    MapVisDebugModels(&list);
    MapVisDebugPicture(&list);
    EXPECT_EQ(list.count, 0u) << "released with the layer";
}
