// Zone population: random zones and definitions over a created map grow the
// instances that the python model written from the description
// (zone_population_model.py) places, at the same positions with the same
// models, orientations and scales; a cell regrows identically; coverage,
// blocking, terrain checks and the scale steps on their own cases; the
// zone-model table; export runs.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/Map/ZnPopTestUtil.h"
#include "Engine/Mdl/MdlPriv.h"
#include "Engine/Terrain/TrnApi.h"
#include "Engine/Terrain/TrnPriv.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

using namespace zntest;

namespace {

// Nine significant digits are enough for a 32-bit float to read back as the same value, so the
// model works on the exact inputs of the engine and ExpectSame can compare positions and scales
// with ==. Fewer digits would shift inputs by a last bit and show up as false mismatches.
std::string Num(float v) {
    char buf[32];
    snprintf(buf, sizeof buf, "%.9g", double(v));
    return buf;
}

// Fixture for population tests on a map of 8 x 3072 = 24576 units a side, 256 cells of 96. A test
// describes zones, Make builds them, ZnUpdate grows the cells of the windows, and LiveInstances is
// compared with what ModelInstances reads back from the python model. Terrain edits the model has
// to know about go through SetHeight.
class ZnPop : public ::testing::Test {
protected:
    void SetUp() override {
        ModelResetForTest();
        MsProgress progress;
        MsProgressInit(&progress, nullptr, 0);
        const MapSize size{8 * 3072.0f, 8 * 3072.0f};
        map = MapDataCreate(kMapKindClient, &size, &progress);
        MapSetCurrent(map);
        rect = map->settings.rect;
        // These count samples, one more than the cells between them, which is why ModelInstances
        // passes columns - 1 and rows - 1. The sample height and the altitude queried just inside
        // the north-west corner are kept apart, as the model takes both.
        TrnGetSampleSize(map->terrain, &columns, &rows);
        ground = TrnGetHeight(map->terrain, 0, 0);
        // Instances stand on the terrain data's level ground.
        TrnQueryAltitude(TrnGetTerrainObject(map->terrain), Circle{rect.minX + 100, rect.maxY - 100, 0.0f},
                         &altitude, nullptr);
    }
    void TearDown() override {
        // The zones go before the map: Make gave them the map's terrain, and clearing the current
        // map destroys it.
        for (ZnZones *z : made)
            ZnDestroy(z);
        MapSetCurrent(nullptr);  // destroys the map
        ModelResetForTest();
    }
    ZnZones *Make(const std::vector<Def> &defs, const std::vector<Zone> &zones) {
        ZnZones *z = MakeZones(rect, defs, zones);
        // Not fatal, so a failed build returns null and is not recorded; the callers stop on their
        // own ASSERT_TRUE. Zones that were built belong to the fixture, and a test doesn't destroy
        // them itself.
        EXPECT_TRUE(z);
        if (z) {
            // The terrain has to be attached before the first ZnUpdate, since growing a cell
            // checks its candidates against the ground.
            ZnSetTerrain(z, map->terrain);
            made.push_back(z);
        }
        return z;
    }
    // Changes the engine's terrain and notes the change for the model in one step. A height set on
    // the terrain alone would refuse candidates that the model still places. Call it before the
    // update that grows the cells concerned.
    void SetHeight(uint32_t column, uint32_t row, float h) {
        TrnSetHeightForTest(map->terrain, column, row, h);
        heights.push_back({column, row, h});
    }
    // The python model's population of the zones' current windows.
    Cells ModelInstances(const ZnZones *zones, const std::vector<Def> &defs, const int32_t (*windows)[4] = nullptr) {
        // Writes the zones as JSON, runs the model on it and parses the cells it prints. Nodes,
        // masks, vertices and definition entries are read from the imported zones, not from the
        // test's own Def and Zone values, so the comparison covers the growing of instances and
        // not the building of trees or masks. Call it after ZnUpdate, because without explicit
        // windows it takes the current ones.
        std::ostringstream js;
        const ZnPopulation &p = zones->population;
        js << "{\"rect\":[" << Num(rect.minX) << "," << Num(rect.minY) << "," << Num(rect.maxX) << ","
           << Num(rect.maxY) << "],\"columns\":" << columns - 1 << ",\"rows\":" << rows - 1 << ",\"ground\":"
           << Num(ground) << ",\"altitude\":" << Num(altitude) << ",\"nodes\":[";
        for (uint32_t i = 0; i < p.nodes.count; ++i) {
            const IZones::BspNode &n = p.nodes.data[i];
            js << (i ? "," : "") << "[" << Num(n.start.x) << "," << Num(n.start.y) << "," << Num(n.vector.x) << ","
               << Num(n.vector.y) << "," << n.front << "," << n.back << "]";
        }
        js << "],\"zones\":[";
        for (uint32_t i = 0; i < p.zones.count; ++i) {
            // Definition ids start at 1 while the model indexes its list from 0, so id 1 is
            // written as 0 and a zone without a definition as -1. The loop over defs below applies
            // the same shift the other way with ZnDefGet(d + 1).
            const IZones::Zone *z = p.zones.data[i];
            const int32_t *m = z->maskRect;
            js << (i ? "," : "") << "{\"seed\":" << z->seed << ",\"height\":" << Num(z->height)
               << ",\"def\":" << (z->def ? int(z->def->id) - 1 : -1) << ",\"root\":" << z->treeRoot << ",\"mask\":["
               << m[0] << "," << m[1] << "," << m[2] << "," << m[3] << "],\"bytes\":[";
            // Four mask cells share a byte: a mask rectangle of 8 by 6 cells takes 48 / 4 = 12
            // bytes, starting at the zone's own offset in the shared mask array.
            const uint32_t bytes = uint32_t((m[3] - m[1]) * (m[2] - m[0]) / 4);
            for (uint32_t b = 0; b < bytes; ++b)
                js << (b ? "," : "") << int(p.masks.data[z->maskOffset + b]);
            js << "],\"vertices\":[";
            for (uint32_t v = 0; v < z->vertexCount; ++v) {
                const Vec2 &q = p.vertices.data[z->firstVertex + v];
                js << (v ? "," : "") << "[" << Num(q.x) << "," << Num(q.y) << "]";
            }
            js << "]}";
        }
        js << "],\"defs\":[";
        for (size_t d = 0; d < defs.size(); ++d) {
            js << (d ? "," : "") << "{\"entries\":[";
            const IZones::ZoneDef *def = ZnDefGet(&zones->defs, uint32_t(d + 1));
            for (uint32_t k = 0; k < def->count; ++k) {
                const IZones::DefEntry &e = def->entries[k];
                js << (k ? "," : "") << "{\"size\":" << Num(e.size) << ",\"clearance\":" << Num(e.clearance)
                   << ",\"density\":" << Num(e.density) << ",\"sv\":" << Num(e.scaleVariation)
                   << ",\"noise\":" << e.noiseType << ",\"level\":" << e.level << ",\"choices\":[";
                for (uint32_t i = 0; i < e.modelCount; ++i)
                    js << (i ? "," : "") << Num(e.choice[i]);
                js << "],\"flags\":[";
                for (uint32_t i = 0; i < e.modelCount; ++i)
                    js << (i ? "," : "") << e.modelFlags[i];
                js << "]}";
            }
            js << "]}";
        }
        js << "],\"heights\":[";
        for (size_t i = 0; i < heights.size(); ++i)
            js << (i ? "," : "") << "[" << heights[i].column << "," << heights[i].row << "," << Num(heights[i].h)
               << "]";
        js << "],\"windows\":[";
        for (uint32_t l = 0; l < kZnLevels; ++l) {
            // A window is x0, y0, x1, y1 with the upper ends excluded, so four zeros make an empty
            // window and the model grows nothing at that level. The export test uses this to leave
            // out the levels below its minimum.
            const int32_t *w = windows ? windows[l] : zones->map.grids[l].window;
            js << (l ? "," : "") << "[" << w[0] << "," << w[1] << "," << w[2] << "," << w[3] << "]";
        }
        js << "]}";
        TempDir dir;
        const std::string in = dir.Path() + "/in.json", out = dir.Path() + "/out.txt";
        // The temporary stream is closed at the end of this statement, so the whole file is on
        // disk before the command below opens it. A named stream would need an explicit close
        // here.
        std::ofstream(in) << js.str();
        const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                          VdSourcePath("/tests/Engine/Map/zone_population_model.py") + " " + in +
                                          " " + out);
        // A failed run is reported with its output but doesn't stop the test. With no result file
        // the loop below reads nothing, and the empty result then fails ExpectSame's check that
        // something was compared.
        EXPECT_EQ(run.status, 0) << run.output;
        Cells cells;
        std::ifstream res(out);
        uint32_t level, n;
        int32_t x, y;
        // The output is a run of cells, each a header of level, x, y and count followed by count
        // records of twelve numbers. Reading ends at the first header that can't be read in full.
        while (res >> level >> x >> y >> n) {
            // The key is created even for a count of 0, so a cell printed as empty would still
            // count in ExpectSame's comparison of cell numbers.
            std::vector<Seen> &v = cells[{level, x, y}];
            for (uint32_t i = 0; i < n; ++i) {
                Seen s{};
                res >> s.candidate >> s.modelIndex >> s.position.x >> s.position.y >> s.position.z >> s.forward.x >>
                    s.forward.y >> s.forward.z >> s.up.x >> s.up.y >> s.up.z >> s.scale;
                v.push_back(s);
            }
        }
        return cells;
    }

    // One raised or lowered sample, in the order set. A sample set twice appears twice.
    struct Height {
        uint32_t column, row;
        float h;
    };
    CMap *map = nullptr;
    MapRect rect{};
    uint32_t columns = 0, rows = 0;
    // Height of the terrain sample at column 0, row 0, read before a test raises any sample.
    float ground = 0.0f;
    // Altitude that a terrain query returns on the untouched level ground, where the instances
    // stand.
    float altitude = 0.0f;
    std::vector<Height> heights;
    // Zones built by Make and destroyed in TearDown. Zones of earlier rounds in a test stay alive
    // beside the later ones.
    std::vector<ZnZones *> made;
};

// Positions, candidates, models and scales equal (altitudes off the level
// ground within 1e-3); the vectors within the table square root's error.
void ExpectSame(const Cells &got, const Cells &want) {
    // Missing cells, wrong list lengths and differing instances all add to one counter. Only the
    // first five are printed in detail, but each one is counted, so the final check fails however
    // many there are.
    size_t compared = 0, mismatches = 0;
    // The loop walks the wanted cells only, so this is the check that notices a cell grown by the
    // engine alone.
    EXPECT_EQ(got.size(), want.size());
    for (const auto &[key, list] : want) {
        const auto it = got.find(key);
        const auto [level, x, y] = key;
        if (it == got.end()) {
            if (mismatches++ < 5)
                ADD_FAILURE() << "level " << level << " cell (" << x << ", " << y << ") missing";
            continue;
        }
        // Lists of different length are not compared item by item, because one missing instance
        // would shift all that follow. Lists of equal length are compared in order, so the order
        // in which a cell's instances are placed counts too.
        if (it->second.size() != list.size()) {
            if (mismatches++ < 5)
                ADD_FAILURE() << "level " << level << " cell (" << x << ", " << y << "): " << it->second.size()
                              << " instances against " << list.size();
            continue;
        }
        for (size_t i = 0; i < list.size(); ++i) {
            const Seen &a = it->second[i], &b = list[i];
            ++compared;
            const bool near = std::fabs(a.forward.x - b.forward.x) < 0.01f &&
                              std::fabs(a.forward.y - b.forward.y) < 0.01f &&
                              std::fabs(a.forward.z - b.forward.z) < 0.01f && std::fabs(a.up.x - b.up.x) < 0.01f &&
                              std::fabs(a.up.y - b.up.y) < 0.01f && std::fabs(a.up.z - b.up.z) < 0.01f;
            // Off the level ground the model's altitude is a float64 brute force.
            if ((a.candidate != b.candidate || a.modelIndex != b.modelIndex || a.position.x != b.position.x ||
                 a.position.y != b.position.y || std::fabs(a.position.z - b.position.z) > 1e-3f ||
                 a.scale != b.scale || !near) &&
                mismatches++ < 5)
                ADD_FAILURE() << "level " << level << " cell (" << x << ", " << y << ") instance " << i
                              << ": candidate " << a.candidate << "/" << b.candidate << " model " << a.modelIndex
                              << "/" << b.modelIndex << " at (" << a.position.x << ", " << a.position.y << ", "
                              << a.position.z << ")/(" << b.position.x << ", " << b.position.y << ", "
                              << b.position.z << ") scale " << a.scale << "/" << b.scale << " forward ("
                              << a.forward.x << ", " << a.forward.y << ")/(" << b.forward.x << ", " << b.forward.y
                              << ")";
        }
    }
    EXPECT_EQ(mismatches, 0u);
    // Two empty populations would otherwise agree and let a test pass that grew nothing.
    EXPECT_GT(compared, 0u);

}

// Random definitions of model populations (levels 1..4).
std::vector<Def> RandomDefs(std::mt19937 &rng, uint32_t count) {
    // All randomness comes from the caller's generator, so a fixed seed repeats the same
    // definitions. Adding or removing a draw here changes everything a test draws afterwards as
    // well.
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    // The size decides the level: index 0 to 3 covers levels 1 to 4, each range starting at a
    // twentieth of the level's cell side, such as 0.05 x 384 = 19.2 for level 2. The upper ends
    // stop just short of the next range, so no size falls on a border between levels.
    const float sizeLow[4] = {9.6f, 19.2f, 38.4f, 76.8f}, sizeHigh[4] = {19.1f, 38.3f, 76.7f, 160.0f};
    // Zero stands in three of the fourteen places, so plain models come up more often than any
    // single flag.
    const uint32_t flagSet[] = {0, 0, 0, 0x1, 0x4, 0x20, 0x40, 0x800, 0x10, 0x8, 0x80, 0x100, 0x400, 0x200};
    std::vector<Def> defs(count);
    for (Def &d : defs) {
        const uint32_t entries = 1 + rng() % 3;
        for (uint32_t i = 0; i < entries; ++i) {
            Entry e;
            const uint32_t level = rng() % 4;
            e.size = sizeLow[level] + u(rng) * (sizeHigh[level] - sizeLow[level]);
            e.clearance = e.size * (1.0f + 2.0f * u(rng));
            // Runs from 0.3 to 1.5, so densities above 1 are covered as well.
            e.density = 0.3f + 1.2f * u(rng);
            e.scaleVariation = float(rng() % 3) * 0.25f;
            e.noise = rng() % 5;
            const uint32_t models = 1 + rng() % 3;
            // Both lists are emptied so that they end up with exactly one item per model and stay
            // in step.
            e.choices.clear();
            e.flags.clear();
            float c = 0.0f;
            for (uint32_t k = 0; k < models; ++k) {
                // The choices are running sums, not separate shares. With two models and both
                // draws at 0.5, each step is (0.8 + 0.2) / 2 = 0.5 and the list is 0.5, 1.0. Over
                // all draws the last value lies between 0.8 and 1.2.
                c += (0.8f + 0.4f * u(rng)) / float(models);  // the last may stay below 1
                e.choices.push_back(c);
                e.flags.push_back(flagSet[rng() % (sizeof flagSet / sizeof flagSet[0])]);
            }
            d.entries.push_back(e);
        }
    }
    return defs;
}

}  // namespace

// All four rounds share one map, and the raised samples pile up from round to round. That keeps
// both sides equal, because the fixture's height list grows along with the terrain and is written
// out whole each time.
TEST_F(ZnPop, RandomZonesGrowWhatTheModelGrows) {
    std::mt19937 rng(131);
    for (uint32_t round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        const std::vector<Def> defs = RandomDefs(rng, 3);
        std::vector<Zone> zones;
        std::uniform_real_distribution<float> pos(-9000.0f, 9000.0f);
        for (uint32_t i = 0; i < 7; ++i) {
            Zone z;
            z.def = i == 6 ? 0 : 1 + rng() % 3;  // a zone without a definition grows nothing
            z.seed = rng() % 256;
            z.q = 32899;
            z.vertices = StarPolygon(rng, {pos(rng), pos(rng)}, 800.0f, 4000.0f, 3 + rng() % 12);
            zones.push_back(z);
        }
        // Some raised samples refuse the candidates over them.
        for (uint32_t i = 0; i < 400; ++i)
            SetHeight(rng() % (columns - 1), rng() % (rows - 1), 200.0f);
        ZnZones *z = Make(defs, zones);
        ASSERT_TRUE(z);
        // Growing has to follow the height changes, and the model run has to follow this call,
        // since it reads the windows set here. The eye stays within 4500 units of the origin on
        // each axis.
        ZnUpdate(z, Vec3{pos(rng) * 0.5f, pos(rng) * 0.5f, -500.0f}, Vec3{0.0f, 0.0f, 0.0f});
        ExpectSame(LiveInstances(z), ModelInstances(z, defs));
    }
}

// Covers both ways a window can move. The steps of 500 units are about 5 cells of 96, well under a
// jump, and go as far as x = 8500. The return of 10500 units is about 109 cells, a jump. The final
// comparison is exact, with no tolerance, because the same code grew both populations.
TEST_F(ZnPop, ACellThatLeavesAndReturnsRegrowsTheSame) {
    std::mt19937 rng(7);
    const std::vector<Def> defs = RandomDefs(rng, 2);
    std::vector<Zone> zones;
    for (uint32_t i = 0; i < 3; ++i) {
        Zone z;
        z.def = 1 + i % 2;
        z.seed = 11 * i;
        z.vertices = StarPolygon(rng, {-3000.0f + 3000.0f * float(i), 0.0f}, 1500.0f, 5000.0f, 9);
        zones.push_back(z);
    }
    ZnZones *z = Make(defs, zones);
    ASSERT_TRUE(z);
    const Vec3 here{-2000.0f, 500.0f, -300.0f}, target{0.0f, 0.0f, 0.0f};
    ZnUpdate(z, here, target);
    const Cells before = LiveInstances(z);
    ASSERT_FALSE(before.empty());
    // Away in small steps (every window moves cell by cell), a jump back.
    for (float x = here.x; x < 9000.0f; x += 500.0f)
        ZnUpdate(z, Vec3{x, here.y, here.z}, target);
    ZnUpdate(z, here, target);
    EXPECT_TRUE(LiveInstances(z) == before);
}

TEST_F(ZnPop, LargerInstancesKeepTheirClearanceFreeOfSmallerOnes) {
    // Every level at full density on fixed offsets over one square zone;
    // the larger levels' clearances reach into the smaller levels' cells.
    const float sizes[4] = {15.0f, 30.0f, 60.0f, 120.0f};
    // The first definition has all four levels, the second only levels 1 and 2. The clearances are
    // 75, 150, 300 and 600 units, so one level-4 instance reaches across several level-1 cells of
    // 192.
    Def all, small;
    for (uint32_t l = 0; l < 4; ++l) {
        Entry e;
        e.size = sizes[l];
        e.clearance = 5.0f * sizes[l];
        e.noise = 4;
        all.entries.push_back(e);
        if (l < 2)
            small.entries.push_back(e);
    }
    Zone square;
    square.vertices = {{-6000.0f, -6000.0f}, {-6000.0f, 6000.0f}, {6000.0f, 6000.0f}, {6000.0f, -6000.0f}};
    // Copies the square, then replaces the definition and the outline. The 500-unit gap between
    // the two zones is split at x = 6250 when the instances are counted below.
    Zone alone = square;
    alone.def = 2;
    alone.vertices = {{6500.0f, -6000.0f}, {6500.0f, 6000.0f}, {11500.0f, 6000.0f}, {11500.0f, -6000.0f}};
    ZnZones *z = Make({all, small}, {square, alone});
    ASSERT_TRUE(z);
    ZnUpdate(z, Vec3{1000.0f, 0.0f, -300.0f}, Vec3{0.0f, 0.0f, 0.0f});
    const Cells live = LiveInstances(z);
    ExpectSame(live, ModelInstances(z, {all, small}));
    // Where the larger levels grow they thin the smaller ones; beside them
    // (the second zone) nothing blocks the smaller ones.
    size_t inSquare = 0, beside = 0;
    for (const auto &[key, list] : live)
        for (const Seen &s : list)
            if (std::get<0>(key) <= 2)
                (s.position.x < 6250.0f ? inSquare : beside) += 1;
    // Both zones are 12000 deep, 12000 and 5000 wide, so the factors 12 and 5 bring the counts to
    // equal area, and the 2 asks for more than twice the density beside. Without thinning, counts
    // of 12000 and 5000 would compare 60000 with 120000 and fail.
    EXPECT_GT(beside * 12, inSquare * 5 * 2) << "the larger levels thin the smaller ones";
}

// An export grows the whole map through the same grids that serve the camera, so the test checks
// the records and also that the camera's windows come back as they were.
TEST_F(ZnPop, ExportRunsListTheWholeMapsPopulationAndRestoreTheWindows) {
    std::mt19937 rng(9);
    const std::vector<Def> defs = RandomDefs(rng, 2);
    std::vector<Zone> zones;
    for (uint32_t i = 0; i < 4; ++i) {
        Zone z;
        z.def = 1 + i % 2;
        z.seed = 3 * i + 1;
        z.vertices = StarPolygon(rng, {-6000.0f + 4000.0f * float(i), 3000.0f - 2000.0f * float(i)}, 1000.0f,
                                 6000.0f, 10);
        zones.push_back(z);
    }
    ZnZones *z = Make(defs, zones);
    ASSERT_TRUE(z);
    ZnUpdate(z, Vec3{-1000.0f, 2000.0f, -300.0f}, Vec3{0.0f, 0.0f, 0.0f});
    const Cells before = LiveInstances(z);
    for (uint32_t minLevel : {1u, 2u}) {
        SCOPED_TRACE(minLevel);
        CArray<ZnPlacementExport> out;
        ZnExportPlacements(z, minLevel, 0, &out);
        EXPECT_TRUE(LiveInstances(z) == before) << "the windows are regrown";
        // The visible lists hold pointers to instances, and the export has regrown those, so the
        // lists may not be used until an update has rebuilt them.
        EXPECT_TRUE(z->map.listsOutOfDate);
        // The model's population of the whole map from minLevel up.
        int32_t windows[kZnLevels][4] = {};
        for (uint32_t l = minLevel; l < kZnLevels; ++l)
            for (uint32_t k = 0; k < 4; ++k)
                windows[l][k] = z->map.grids[l].mapBounds[k];
        // Both sides are sorted before comparing, because the order of the export records need not
        // be that of the cell keys. Sorting keeps duplicates, so a record written twice still
        // makes the lists differ.
        std::vector<std::tuple<float, float, float, float>> want, got;
        for (const auto &[key, list] : ModelInstances(z, defs, windows))
            for (const Seen &s : list)
                want.push_back({s.position.x, s.position.y, s.position.z, s.scale});
        for (uint32_t i = 0; i < out.count; ++i) {
            const ZnPlacementExport &r = out.data[i];
            got.push_back({r.position.x, r.position.y, r.position.z, r.scale});
            EXPECT_EQ(r.radius, 0.0f) << "no collision data: radius 0";
            ASSERT_TRUE(r.modelName);
        }
        std::sort(want.begin(), want.end());
        std::sort(got.begin(), got.end());
        EXPECT_GT(want.size(), 0u);
        EXPECT_TRUE(got == want) << got.size() << " records against " << want.size();
        // With the skip flag, models without a collision radius give none.
        out.count = 0;
        ZnExportPlacements(z, minLevel, 1, &out);
        EXPECT_EQ(out.count, 0u);
        ArrayDestroy(&out);
    }
}

TEST_F(ZnPop, FullDensityFixedOffsetsAndScaleSteps) {
    // Noise type 4 at density 1 fills every candidate of a cell wholly
    // inside the zone at offset h + j on both axes; scales come in steps
    // of 0.004 within [0.5, 1] with the shrinking flag, [0.5, 1.5] without.
    Entry shrink;
    shrink.size = 25.0f;  // level 2: cells of 384, j = 153.6 - 50
    shrink.scaleVariation = 0.5f;
    shrink.flags = {0x800};
    // Differs from the first entry in size, noise type and flags, but 26 is still a level-2 size,
    // so both definitions compete for the same cells.
    Entry grow = shrink;
    grow.size = 26.0f;
    grow.noise = 0;
    grow.flags = {0};
    Zone square;
    square.vertices = {{-9000.0f, -9000.0f}, {-9000.0f, 9000.0f}, {9000.0f, 9000.0f}, {9000.0f, -9000.0f}};
    Zone other = square;
    other.def = 2;
    // The two zones cover the same ground. If the second one won a candidate in an inner cell, its
    // random offset would fail the exact position checks below.
    ZnZones *z = Make({Def{{shrink}}, Def{{grow}}}, {square, other});
    ASSERT_TRUE(z);
    ZnUpdate(z, Vec3{100.0f, 100.0f, -300.0f}, Vec3{0.0f, 0.0f, 0.0f});
    // 25 + (153.6 - 50) = 128.6. Candidate 0 of cell (1, 0) then stands at x = 384 + 230.4 + 128.6
    // = 743 and y = 307.2 + 128.6 = 435.8, beyond its own cell's edge at 384. The positions are
    // compared with ==, so the order of the float operations matters here and below.
    const float offset = 25.0f + (0.4f * 384.0f - 2.0f * 25.0f);
    const float pattern[5][2] = {{0.6f, 0.8f}, {0.8f, 0.2f}, {0.4f, 0.4f}, {0.0f, 0.6f}, {0.2f, 0.0f}};
    size_t full = 0;
    for (const auto &[key, list] : LiveInstances(z)) {
        const auto [level, x, y] = key;
        ASSERT_EQ(level, 2u);
        const float s = 384.0f;
        // Cells wholly inside the zone and off its outline: all five, in the
        // first zone's pattern (it comes first and takes every candidate).
        if (x * s > -8000.0f && (x + 1) * s < 8000.0f && y * s > -8000.0f && (y + 1) * s < 8000.0f) {
            ASSERT_EQ(list.size(), 5u) << x << ", " << y;
            ++full;
            for (const Seen &i : list) {
                EXPECT_EQ(i.position.x, s * float(x) + s * pattern[i.candidate][0] + offset);
                EXPECT_EQ(i.position.y, s * float(y) + s * pattern[i.candidate][1] + offset);
                EXPECT_GE(i.scale, 0.5f);
                EXPECT_LE(i.scale, 1.0f);
                // 0.5 is 125 steps and 1.0 is 250, so each valid scale is a whole number of steps
                // counted from zero. The small tolerance is there because 0.004 has no exact
                // float.
                const float steps = i.scale / 0.004f;
                EXPECT_NEAR(steps, std::round(steps), 1e-3f);
            }
        }
    }
    // Makes sure that the checks on inner cells ran at all.
    EXPECT_GT(full, 100u);
    // The second definition alone: random offsets, scales up to 1.5.
    ZnZones *alone = Make({Def{{grow}}}, {square});
    ASSERT_TRUE(alone);
    ZnUpdate(alone, Vec3{100.0f, 100.0f, -300.0f}, Vec3{0.0f, 0.0f, 0.0f});
    // Both start outside the possible range, so the first instance replaces them. If nothing
    // grows, most stays 0 and the check against 1.2 fails.
    float most = 0.0f, least = 2.0f;
    for (const auto &[key, list] : LiveInstances(alone))
        for (const Seen &i : list) {
            most = std::max(most, i.scale);
            least = std::min(least, i.scale);
            const float steps = i.scale / 0.004f;
            EXPECT_NEAR(steps, std::round(steps), 1e-3f);
        }
    EXPECT_GT(most, 1.2f);
    EXPECT_LE(most, 1.5f + 1e-6f);  // 375 steps of 0.004 as a float
    EXPECT_LT(least, 0.8f);
    EXPECT_GE(least, 0.5f);
}

// The table and the ground types are set once and stay for all cases. Each case builds new zones
// afterwards, so its cells grow on the finished terrain.
TEST_F(ZnPop, TerrainTypesRefuseByTheirFlagsAndTypesPastTheTableRefuseAlways) {
    // Types: 0 plain, 1 flagged 0x2 (refused unless the model allows it),
    // 2 flagged 0x40 (the only ground of models asking for it); type 7 lies
    // past the table, as bad terrain data would put it.
    const uint32_t table[3] = {0, 0x2, 0x40};
    TrnSetTypeValuesForTest(map->terrain, 3, table);
    struct Area {
        float x0, x1;
        uint8_t type;
    } const areas[] = {{-6000.0f, -2000.0f, 1}, {-1000.0f, 3000.0f, 2}, {4000.0f, 7000.0f, 7}};
    // Writes one sample per 96 units. Columns count from the west edge and rows from the north
    // edge down, so a point 960 units south of maxY lies in row 10.
    for (const Area &a : areas)
        for (float x = a.x0; x < a.x1; x += 96.0f)
            for (float y = -3000.0f; y < 3000.0f; y += 96.0f)
                TrnSetTypeForTest(map->terrain, uint32_t((x - rect.minX) / 96.0f), uint32_t((rect.maxY - y) / 96.0f),
                                  a.type);
    // Instances well inside an area (index 0..2) or well outside all (3).
    const auto where = [&](const Vec3 &p) {
        // Returns -1 for a place that proves nothing: within 300 units of an area's edge, where
        // both types may play a part, or beside the areas at the same y. Outside is counted only
        // beyond 3600 to the north or south. The point (0, 0) gives index 1, while y = 3500 gives
        // -1.
        if (std::fabs(p.y) > 3300.0f)
            return p.y > 3600.0f || p.y < -3600.0f ? 3 : -1;
        if (std::fabs(p.y) > 2700.0f)
            return -1;
        for (int i = 0; i < 3; ++i)
            if (p.x > areas[i].x0 + 300.0f && p.x < areas[i].x1 - 300.0f)
                return i;
        return -1;
    };
    // The four results follow the indices of where(), so the third column is the type past the
    // table and is false in each case. The first case also shows that 0x40 ground doesn't refuse
    // models that never asked for it.
    const struct {
        uint32_t flags;
        bool grows[4];  // in areas 1, 2, 7 and outside
    } cases[] = {{0, {false, true, false, true}},
                 {0x200, {true, true, false, true}},
                 {0x400, {false, true, false, false}}};
    Zone square;
    square.vertices = {{-9000.0f, -9000.0f}, {-9000.0f, 9000.0f}, {9000.0f, 9000.0f}, {9000.0f, -9000.0f}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.flags);
        Entry e;
        e.size = 25.0f;
        e.noise = 0;
        e.flags = {c.flags};
        ZnZones *z = Make({Def{{e}}}, {square});
        ASSERT_TRUE(z);
        ZnUpdate(z, Vec3{500.0f, 0.0f, -300.0f}, Vec3{0.0f, 0.0f, 0.0f});
        size_t counts[4] = {};
        for (const auto &[key, list] : LiveInstances(z))
            for (const Seen &s : list) {
                const int w = where(s.position);
                if (w >= 0)
                    ++counts[w];
            }
        // Only whether anything grew is checked, not how much, so a change in density or noise
        // doesn't disturb this test.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(counts[i] > 0, c.grows[i]) << "area " << i << ": " << counts[i];
    }
}

TEST_F(ZnPop, ZoneModelRecordsComeFromTheCollisionExtentsOnce) {
    TempDir dir;
    // Writes a small model file with two chunks: the extents, each a kind and three floats, and a
    // record holding the mesh flags. It returns the path widened character by character, which is
    // right for plain ASCII paths only.
    const auto write = [&](const std::string &file, const std::vector<std::array<float, 3>> &extents,
                           const std::vector<uint32_t> &kinds, uint32_t meshFlags) {
        Bytes ext, info;
        PutU32(&ext, 1);
        PutU32(&ext, uint32_t(extents.size()));
        for (size_t i = 0; i < extents.size(); ++i) {
            PutU32(&ext, kinds[i]);
            for (float v : extents[i]) {
                uint32_t bits;
                memcpy(&bits, &v, 4);
                PutU32(&ext, bits);
            }
        }
        PutU32(&info, 1);
        PutU32(&info, meshFlags);
        PutU32(&info, 0);
        const Bytes image = RiffImage(2, {{4007, ext}, {4012, info}});
        const std::string path = dir.Path() + "/" + file;
        // The temporary stream closes with this statement, so the file is complete before the
        // model table opens it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(image.data()),
                                                    std::streamsize(image.size()));
        return std::u16string(path.begin(), path.end());
    };
    ZnZones *z = Make({}, {});
    ASSERT_TRUE(z);
    // The distance is clamped between 3000 and 16000. The first case gives 300 x 6.7876, about
    // 2036, and is raised to 3000; the second gives 2000 x 6.7876, about 13575, and stays; the
    // third gives about 27150 and is cut to 16000. An extent of kind 1 supplies the radius, while
    // kind 0 alone leaves it at 0. Mesh flag 0x40 turns the occlusion fade off.
    const struct {
        std::vector<std::array<float, 3>> extents;
        std::vector<uint32_t> kinds;
        uint32_t meshFlags;
        float radius, height, distance;
        uint32_t noFade;
    } cases[] = {
        // max(2 x 100, 300) x 5.2083335 x 1.3032253 is below 3000.
        {{{100.0f, 300.0f, 0.0f}}, {0}, 0, 0.0f, 300.0f, 3000.0f, 0},
        {{{1000.0f, 500.0f, 0.0f}}, {0}, 0x40, 0.0f, 500.0f, 2000.0f * 5.2083335f * 1.3032253f, 1},
        {{{2000.0f, 500.0f, 0.0f}}, {0}, 0, 0.0f, 500.0f, 16000.0f, 0},
        // The collision record gives radius and height; the first extent's
        // height is kept only while none is known.
        {{{40.0f, 250.0f, 0.0f}, {100.0f, 300.0f, 0.0f}}, {1, 0}, 0, 40.0f, 250.0f, 3000.0f, 0},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(n);
        // Each case needs a file name of its own: the table keeps one record per name, so a reused
        // name would return the record of the case before.
        const std::u16string name = write("m" + std::to_string(n++) + ".mdl", c.extents, c.kinds, c.meshFlags);
        const IZones::ModelInfo *info = ZnModelInfoGet(&z->models, name.c_str());
        ASSERT_TRUE(info);
        EXPECT_EQ(info->radius, c.radius);
        EXPECT_EQ(info->height, c.height);
        EXPECT_FLOAT_EQ(info->visibleDistance, c.distance);
        EXPECT_EQ(info->noOcclusionFade, c.noFade);
        // The same address has to come back, not just equal values.
        EXPECT_EQ(ZnModelInfoGet(&z->models, name.c_str()), info) << "made once";
    }
    // No collision stream: the defaults.
    const IZones::ModelInfo *none = ZnModelInfoGet(&z->models, u"ZnPopNoSuchModel.mdl");
    EXPECT_EQ(none->radius, 0.0f);
    EXPECT_EQ(none->height, 0.0f);
    EXPECT_EQ(none->visibleDistance, 3000.0f);
    EXPECT_EQ(ZnModelInfoGet(&z->models, u"ZNPOPNOSUCHMODEL.MDL"), none) << "names match without case";
}
