// The world map's frontier: the border strips of random sources against a
// numpy model written from the rules (gm_map_frontier_model.py), a ring of
// one side's sources closing into one strip, what marks a side for a
// rebuild, and the layer over the map table on the recording device.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Base/rtl/Prop.h"
#include "Base/rtl/Random.h"
#include "Const/ConstApi.h"
#include "Const/ConstTestRows.h"
#include "Engine/Gr/GrRecorder.h"
#include "Game/Map/GmMapFrontier.h"
#include "TestSupport/PlainContext.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace gm_frontier_test {

// An interactive context (models need one) current for a scope.
class InteractiveScope {
public:
    // The context that was current is saved before the new one replaces it, so the destructor can
    // put it back.
    InteractiveScope() {
        RandomRegister();
        m_previous = PropGetContext();
        m_context = PlainContextCreate(kPropInteractive);
        PropSetContext(m_context);
    }
    // The earlier context becomes current again before this one is destroyed, so a destroyed
    // context is never left current.
    ~InteractiveScope() {
        PropSetContext(m_previous);
        PropContextDestroy(m_context);
    }

private:
    CPropContext *m_previous, *m_context;
};

struct ModelSide {
    std::vector<GmMapFrontierVertex> vertices;
    std::vector<uint16_t> indices;
};
// One run of the script: the settings and sources it used, and the strip it expects for each side.
// k and uScale are the reciprocals of what the frontier's setters take; FrontierOf inverts them.
struct Model {
    float k = 0, inner = 0, outer = 0, offset = 0, cell = 0, low = 0, high = 0, uScale = 0;
    struct Source {
        uint32_t map, side;
        float x, y;
    };
    std::vector<Source> sources;
    ModelSide sides[2];
};

// Reads the script's output by the first word of each line. The function returns a value, so a
// failed run can only be recorded with EXPECT and not stop the test; the caller's check for
// sources then ends it.
Model RunModel(uint32_t seed, uint32_t sources, float cell) {
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Game/Map/gm_map_frontier_model.py") + " " +
                                      std::to_string(seed) + " " + std::to_string(sources) + " " + std::to_string(cell));
    EXPECT_EQ(run.status, 0) << run.output;
    Model m;
    std::istringstream lines(run.output);
    std::string line;
    // Vertex and index lines belong to the side line before them; until one has come, side is -1
    // and they are skipped rather than written outside the array.
    int side = -1;
    while (std::getline(lines, line)) {
        std::istringstream f(line);
        std::string kind;
        f >> kind;
        if (kind == "settings") {
            f >> m.k >> m.inner >> m.outer >> m.offset >> m.cell >> m.low >> m.high >> m.uScale;
        } else if (kind == "source") {
            Model::Source s{};
            f >> s.map >> s.side >> s.x >> s.y;
            m.sources.push_back(s);
        } else if (kind == "side") {
            f >> side;
        } else if (kind == "v" && side >= 0) {
            // The script prints no z, so it stays 0, the value the comparison asks of the built
            // vertices.
            GmMapFrontierVertex v{};
            f >> v.x >> v.y >> v.colour >> v.u >> v.v;
            m.sides[side].vertices.push_back(v);
        } else if (kind == "i" && side >= 0) {
            for (uint32_t i; f >> i;)
                m.sides[side].indices.push_back(uint16_t(i));
        }
    }
    return m;
}

// Gives a frontier the settings and sources of a model run, so both sides work from the same
// input. The caller destroys it.
GmMapFrontier *FrontierOf(const Model &m) {
    GmMapFrontier *f = GmMapFrontierCreate();
    GmMapFrontierSetField(f, 1.0f / m.k, m.inner, m.outer, m.offset);
    GmMapFrontierSetCellSize(f, m.cell);
    GmMapFrontierSetAlphaRange(f, m.low, m.high);
    for (uint32_t side = 0; side < 2; ++side)
        GmMapFrontierSetSideMaterial(f, side, nullptr, 1.0f / m.uScale);
    for (const Model::Source &s : m.sources)
        GmMapFrontierSetSource(f, s.map, s.side, Vec2{s.x, s.y});
    return f;
}

TEST(GmMapFrontier, TheBordersOfRandomSourcesMatchTheModel) {
    // The seed also sets the number of sources: 10, 12 and 14.
    for (const uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        const Model m = RunModel(seed, 8 + seed * 2, 50.0f);
        ASSERT_FALSE(m.sources.empty());
        GmMapFrontier *f = FrontierOf(m);
        for (uint32_t side = 0; side < 2; ++side) {
            SCOPED_TRACE(side);
            CArray<GmMapFrontierVertex> vertices;
            CArray<uint16_t> indices;
            GmMapFrontierBuildStrip(f, side, &vertices, &indices);
            const ModelSide &want = m.sides[side];
            // Without this, a model with no border would match an empty strip and prove nothing.
            ASSERT_GT(want.indices.size(), 0u) << "a border to compare";
            ASSERT_EQ(vertices.count, want.vertices.size());
            // Indices must match exactly, which also fixes the order of the vertices; only the
            // vertices' values get a tolerance below.
            ASSERT_EQ(std::vector<uint16_t>(indices.data, indices.data + indices.count), want.indices);
            // Stops after five bad vertices, so one shifted strip does not flood the log.
            uint32_t bad = 0;
            for (uint32_t i = 0; i < vertices.count && bad < 5; ++i) {
                const GmMapFrontierVertex &g = vertices.data[i], &w = want.vertices[i];
                const int alphaGot = int(g.colour >> 24), alphaWant = int(w.colour >> 24);
                // Positions may differ by 0.01 and alpha by one step of 255. The bound on u grows
                // with its size: at u = 9 it is 0.001 * (1 + 9) = 0.01. The colour must be plain
                // white and v exact.
                const bool ok = std::fabs(g.x - w.x) < 1e-2f && std::fabs(g.y - w.y) < 1e-2f && g.z == 0 &&
                                (g.colour & 0xFFFFFF) == 0xFFFFFF && std::abs(alphaGot - alphaWant) <= 1 &&
                                std::fabs(g.u - w.u) < 1e-3f * (1 + std::fabs(w.u)) && g.v == w.v;
                if (!ok) {
                    ++bad;
                    ADD_FAILURE() << "vertex " << i << ": got (" << g.x << ", " << g.y << ", a " << alphaGot << ", u "
                                  << g.u << ", v " << g.v << ") want (" << w.x << ", " << w.y << ", a " << alphaWant
                                  << ", u " << w.u << ", v " << w.v << ")";
                }
            }
        }
        GmMapFrontierDestroy(f);
    }
}

// One source of side 0 at the origin, eight of side 1 around it at radius 900. The border of side
// 0 then has to run all the way round and meet itself.
TEST(GmMapFrontier, ARingOfTheOtherSideClosesOneStripAroundASource) {
    GmMapFrontier *f = GmMapFrontierCreate();
    GmMapFrontierSetField(f, 20.0f, 500.0f, 1000.0f, 0.0f);
    GmMapFrontierSetCellSize(f, 25.0f);
    GmMapFrontierSetAlphaRange(f, 0.0f, 0.01f);  // every crossing drawn
    GmMapFrontierSetSource(f, 1, 0, Vec2{0, 0});
    for (uint32_t i = 0; i < 8; ++i) {
        // Steps of an eighth of a turn: i = 2 gives about 1.5708, which puts that source close to
        // (0, 900).
        const float a = float(i) * 0.785398f;
        GmMapFrontierSetSource(f, 10 + i, 1, Vec2{900 * std::cos(a), 900 * std::sin(a)});
    }
    CArray<GmMapFrontierVertex> vertices;
    CArray<uint16_t> indices;
    GmMapFrontierBuildStrip(f, 0, &vertices, &indices);
    ASSERT_GE(vertices.count, 8u);
    // One piece: every segment adds one pair, the first adds two; closed:
    // the last pair stands where the first does.
    EXPECT_EQ(indices.count, (vertices.count / 2 - 1) * 6);
    // Vertices come in pairs, so index 1 and the last index, which is odd, are the same member of
    // the first and the last pair. Comparing an even index with an odd one would measure the
    // strip's width instead.
    const GmMapFrontierVertex &first = vertices.data[1], &last = vertices.data[vertices.count - 1];
    EXPECT_NEAR(first.x, last.x, 1e-4f);
    EXPECT_NEAR(first.y, last.y, 1e-4f);
    // Around the side-0 source, inside the ring.
    for (uint32_t i = 1; i < vertices.count; i += 2) {
        const float r = std::hypot(vertices.data[i].x, vertices.data[i].y);
        EXPECT_GT(r, 100.0f);
        EXPECT_LT(r, 900.0f);
    }
    GmMapFrontierDestroy(f);
}

// The steps share one frontier and each starts from what the step before left, so neither their
// order nor their values can change alone: "a source changing side" keeps the position that "a
// source moved" set.
TEST(GmMapFrontier, OnlyRealChangesMarkTheSidesForARebuild) {
    GmMapFrontier *f = GmMapFrontierCreate();
    // Builds both strips and drops the results. The loop below does not rely on it, since building
    // a strip leaves the dirty flag as it is.
    const auto clean = [&] {
        for (uint32_t side = 0; side < 2; ++side) {
            CArray<GmMapFrontierVertex> v;
            CArray<uint16_t> i;
            GmMapFrontierBuildStrip(f, side, &v, &i);
        }
    };
    GmMapFrontierSetSource(f, 1, 0, Vec2{10, 20});
    struct Step {
        const char *what;
        std::function<void()> change;
        // Expected of both sides alike: even a change to a source of one side marks the two
        // together, as each border depends on the sources of both.
        bool dirty;
    };
    // GetModel clears the flag; BuildStrip alone does not, so the steps
    // read the flag after a model was asked for.
    InteractiveScope scope;
    GrRecorder recorder;
    const HGrDevice device = GrRecordedDeviceOpen(recorder);
    ASSERT_TRUE(device);
    // Small differences count as none: a source moved by 0.0005 or a cell size of 100.005 marks
    // nothing, while a move of 0.5 does. The inner radius of 2000 past the outer 1000 marks
    // nothing either, although the offset in the same call differs from the step before.
    const Step steps[] = {
        {"the same source", [&] { GmMapFrontierSetSource(f, 1, 0, Vec2{10.0005f, 20.0f}); }, false},
        {"a source moved", [&] { GmMapFrontierSetSource(f, 1, 0, Vec2{10.5f, 20.0f}); }, true},
        {"a source changing side", [&] { GmMapFrontierSetSource(f, 1, 1, Vec2{10.5f, 20.0f}); }, true},
        {"the same cell size", [&] { GmMapFrontierSetCellSize(f, 100.005f); }, false},
        {"another cell size", [&] { GmMapFrontierSetCellSize(f, 40.0f); }, true},
        {"the same alpha range", [&] { GmMapFrontierSetAlphaRange(f, 0.005f, 0.0f); }, false},
        {"another offset", [&] { GmMapFrontierSetField(f, 1.0f, 0.0f, 1000.0f, 0.001f); }, true},
        {"an inner radius past the outer one", [&] { GmMapFrontierSetField(f, 1.0f, 2000.0f, 1000.0f, 0.0f); }, false},
        {"a source removed", [&] { GmMapFrontierRemoveSource(f, 1); }, true},
        {"a source not there removed", [&] { GmMapFrontierRemoveSource(f, 1); }, false},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        // Asking for the models is what clears the flags. With a single source, or none, there is
        // no border and the handle may be null; one that is returned belongs to the caller, who
        // closes it.
        for (uint32_t side = 0; side < 2; ++side)
            if (const HGrModel m = GmMapFrontierGetModel(f, side))
                HandleClose(HandleOf(m));
        // A flag still set here would make the next step look like a change, so the test stops.
        ASSERT_FALSE(GmMapFrontierIsDirty(f, 0));
        s.change();
        EXPECT_EQ(GmMapFrontierIsDirty(f, 0) != 0, s.dirty);
        EXPECT_EQ(GmMapFrontierIsDirty(f, 1) != 0, s.dirty);
    }
    // By now the only source has been removed, so this also builds both strips of an empty
    // frontier.
    clean();
    GmMapFrontierDestroy(f);
    GrRecordedDeviceClose(device);
}

TEST(GmMapFrontier, TheLayerReadsTheContinentsMapRowsAndOnlyTheTwoSidedOneDraws) {
    InteractiveScope scope;
    GrRecorder recorder;
    const HGrDevice device = GrRecordedDeviceOpen(recorder);
    ASSERT_TRUE(device);
    const uint32_t maps[3] = {300, 301, 302};
    // Two locations of the two sides close enough for an opaque border (not
    // on a grid line's symmetry: a corner exactly on the line never crosses),
    // and one of no side.
    const struct {
        int32_t x, y;
        uint32_t side;
    } rows[] = {{1000, 1000, 0}, {1160, 1000, 1}, {1800, 1600, 4}};
    // worldState carries the side: 0 and 1 become sources, 4 belongs to neither, so three rows
    // give two sources.
    for (uint32_t i = 0; i < 3; ++i) {
        MissionDef row{};
        row.world = 2;
        row.worldState = rows[i].side;
        row.iconX = rows[i].x;
        row.iconY = rows[i].y;
        ConstSupplyMissionForTest(maps[i], row);
    }
    // The rows have to be supplied before this, as the source count is checked right after
    // creation with no update between.
    GmMapFrontierLayer *layer = GmMapFrontierLayerCreate(2);
    GmMapFrontier *f = GmMapFrontierLayerGetFrontier(layer);
    EXPECT_EQ(GmMapFrontierSourceCount(f), 2u);
    CArray<HGrModel> models;
    GmMapFrontierLayerGetModels(layer, &models);
    EXPECT_EQ(models.count, 2u) << "a border for each side";
    // The array holds bare handles, so each is closed by hand before the array is cut to length 0
    // for the next call.
    for (HGrModel m : models)
        HandleClose(HandleOf(m));
    ArrayTruncate(&models, 0);
    // The first location changes hands to no side: it leaves, the sides
    // rebuild, and with one source left there is no border.
    MissionDef gone{};
    gone.world = 2;
    gone.worldState = 4;
    gone.iconX = 1000;
    gone.iconY = 1000;
    ConstSupplyMissionForTest(maps[0], gone);
    // A new row alone does not reach the frontier in this test; the update reads the rows again
    // and drops map 300, whose worldState is now 4.
    GmMapFrontierLayerUpdate(layer);
    EXPECT_EQ(GmMapFrontierSourceCount(f), 1u);
    EXPECT_TRUE(GmMapFrontierIsDirty(f, 0));
    GmMapFrontierLayerGetModels(layer, &models);
    EXPECT_EQ(models.count, 0u);
    GmMapFrontierLayerDestroy(layer);

    // The rows above all have world 2, so a layer for 3 ends up with no source and no model.
    GmMapFrontierLayer *other = GmMapFrontierLayerCreate(3);
    GmMapFrontierLayerGetModels(other, &models);
    EXPECT_EQ(models.count, 0u) << "a continent with one side";
    EXPECT_EQ(GmMapFrontierSourceCount(GmMapFrontierLayerGetFrontier(other)), 0u);
    GmMapFrontierLayerDestroy(other);
    // The supplied rows outlive the layers and would reach later tests in the same process, so
    // they are cleared once both layers are gone.
    ConstClearTestRowsForTest();
    GrRecordedDeviceClose(device);
}

}  // namespace gm_frontier_test
