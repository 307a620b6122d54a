// The queries over the triangles drawn now, on terrains built by the update
// on the software device: the overlay soup of a disc over everything tiles
// the terrain with each chunk's drawn triangles, the drawn-triangle altitude
// matches a float64 brute force over that soup (terrain_query_model.py),
// the line profile follows a float64 walk over the drawn triangles
// (terrain_line_model.py), and overlay sets are kept,
// capped and made from full-resolution cells where nothing is built.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Engine/Dx/DxTestSupport.h"
#include "Engine/Terrain/TrnApi.h"
#include "Engine/Terrain/TrnInt.h"
#include "Engine/Terrain/TrnPriv.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"
#include "TrnTestSupport.h"

namespace {

constexpr uint32_t kDrawnChunks = 2;
// The profile's points against the float64 walk: the walk moves in float32
// from crossing to crossing, and over a few dozen crossings drifts up to
// about 7e-3 units from the exact line.
constexpr double kLineTolerance = 1e-2;

class TrnQueryDrawn : public DxTest {
protected:
    void SetUp() override {
        DxTest::SetUp();
        d = Make(kGrModeWindowed, false);
        GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamWidth, 64);
        GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamHeight, 64);
        ASSERT_EQ(GrDeviceApplySettings(d), 1u);
        TrnResetForTest();
        const float rect[4] = {-1000.0f, -2000.0f, -1000.0f + kTrnChunkSide * kDrawnChunks,
                               -2000.0f + kTrnChunkSide * kDrawnChunks};
        t = TrnTerrainCreate(rect, 0);
        for (uint32_t r = 0; r <= t->height; ++r)
            for (uint32_t c = 0; c <= t->width; ++c)
                *TrnTiledMapAt(&t->maps.heights, c, r) =
                    float(std::lround(300.0 * std::sin(c / 5.0) * std::cos(r / 7.0) + 40.0 * std::sin(c * r / 9.0)));
        TrnComputeChunkHeightBounds(&t->maps);
    }
    void TearDown() override {
        if (geoset)
            HandleClose(HandleOf(geoset));
        TrnTerrainDestroy(t);
        TrnResetForTest();
        DxTest::TearDown();
    }
    void ViewFrom(const Vec3 &eye) {
        TrnTerrainSetBudgetLevel(t, 2);
        TrnTerrainSetView(t, eye, nullptr, 1);
        TrnTerrainSetView(t, eye, nullptr, 1);
        ASSERT_EQ(t->tasks.total, 0u);
    }
    float Height(float x, float y) const {
        const uint32_t c = uint32_t(std::lround((x - t->rect[0]) / 96.0f));
        const uint32_t r = uint32_t(std::lround((t->rect[3] - y) / 96.0f));
        return TrnSampleHeight(t, c, r);
    }
    // Every drawn triangle: a disc over the whole terrain.
    std::vector<Vec3> Soup() {
        uint32_t hash = 0, changed = 0;
        const float mid = kTrnChunkSide * kDrawnChunks / 2;
        TrnQueryDiscGeometry(t, Circle{t->rect[0] + mid, t->rect[1] + mid, 2 * mid}, &geoset, &hash, &changed);
        const CArray<Vec3> &soup = TrnQuerySoupForTest();
        return std::vector<Vec3>(soup.data, soup.data + soup.count);
    }
    HGrDevice d = nullptr;
    CTerrain *t = nullptr;
    HGrGeoset geoset = nullptr;
    TempDir dir;
};

// The viewer away and high, beyond the terrain's north-west corner: coarse
// chunks, well under the soup's cap.
const Vec3 kFar{-7000.0f, 10000.0f, -5000.0f};

TEST_F(TrnQueryDrawn, TheSoupTilesTheTerrainWithEachChunksDrawnTriangles) {
    ViewFrom(kFar);
    uint32_t drawn = 0;
    for (uint32_t cy = 0; cy < kDrawnChunks; ++cy)
        for (uint32_t cx = 0; cx < kDrawnChunks; ++cx) {
            const TrnChunk *c = TrnChunkTableGet(&t->chunks, cx, cy);
            ASSERT_TRUE(c && (c->flags & kTrnChunkBuilt));
            ASSERT_FALSE(c->flags & kTrnChunkNear);
            drawn += c->triangleCount;
        }
    const std::vector<Vec3> soup = Soup();
    ASSERT_EQ(soup.size() % 3, 0u);
    EXPECT_EQ(soup.size() / 3, drawn) << "as many triangles as the chunks draw";
    EXPECT_LT(drawn, 2u * 1024 * kDrawnChunks * kDrawnChunks) << "coarser than full resolution";
    double area = 0.0;
    for (size_t i = 0; i < soup.size(); i += 3) {
        const Vec3 &a = soup[i], &b = soup[i + 1], &c = soup[i + 2];
        area += std::fabs(double(b.x - a.x) * (c.y - a.y) - double(b.y - a.y) * (c.x - a.x)) / 2;
        for (size_t k = 0; k < 3; ++k)
            ASSERT_EQ(soup[i + k].z, Height(soup[i + k].x, soup[i + k].y)) << "a corner on its sample";
    }
    EXPECT_DOUBLE_EQ(area, double(kTrnChunkSide) * kTrnChunkSide * kDrawnChunks * kDrawnChunks);
}

TEST_F(TrnQueryDrawn, NearChunksDrawEveryCell) {
    ViewFrom(Vec3{t->rect[0] + 500.0f, t->rect[3] - 500.0f, -400.0f});
    const TrnChunk *c = TrnChunkTableGet(&t->chunks, 0, 0);
    ASSERT_TRUE(c && (c->flags & kTrnChunkNear));
    uint32_t hash = 0, changed = 0;
    TrnQueryQuadGeometry(t,
                         std::vector<Vec2>{{t->rect[0] + 10, t->rect[3] - 10},
                                           {t->rect[0] + 3000, t->rect[3] - 10},
                                           {t->rect[0] + 3000, t->rect[3] - 3000},
                                           {t->rect[0] + 10, t->rect[3] - 3000}}
                             .data(),
                         &geoset, &hash, &changed);
    EXPECT_EQ(changed, 1u);
    // Every cell's two triangles but one: the quad's south-east corner lies
    // in the north-west triangle of the last cell, and misses its other one.
    EXPECT_EQ(TrnQuerySoupForTest().count / 3, 2u * 32 * 32 - 1);
}

TEST_F(TrnQueryDrawn, AltitudeOverTheDrawnTrianglesMatchesTheBruteForce) {
    ViewFrom(kFar);
    const std::vector<Vec3> soup = Soup();
    ASSERT_FALSE(soup.empty());
    std::vector<float> discs;
    for (uint32_t i = 0; i < 30; ++i) {
        discs.push_back(t->rect[0] + 37.0f + 201.3f * i);
        discs.push_back(t->rect[1] + 5900.0f - 187.7f * i);
        discs.push_back(i % 3 == 0 ? 0.0f : 5.0f + 1.9f * i);  // small: no square lies wholly inside
    }
    const std::string tris = dir.Path() + "/tris.f32", discFile = dir.Path() + "/discs.f32";
    FILE *f = fopen(tris.c_str(), "wb");
    fwrite(soup.data(), sizeof(Vec3), soup.size(), f);
    fclose(f);
    f = fopen(discFile.c_str(), "wb");
    fwrite(discs.data(), 4, discs.size(), f);
    fclose(f);
    char rect[128];
    std::snprintf(rect, sizeof rect, " %.9g %.9g %.9g %.9g", t->rect[0], t->rect[1], t->rect[2], t->rect[3]);
    const TrnRecords rec = RunTerrainModel("terrain_query_model.py", "drawn " + tris + " " + discFile + rect);
    const auto want = RecordAs<double>(rec, "altitudes");
    ASSERT_EQ(want.size(), discs.size() / 3 * 5);
    for (size_t i = 0; i < discs.size() / 3; ++i) {
        float altitude = 1e9f;
        const Circle disc{discs[3 * i], discs[3 * i + 1], discs[3 * i + 2]};
        EXPECT_EQ(TrnQueryAltitudeLod(t, disc, &altitude), int(want[5 * i])) << i;
        EXPECT_NEAR(altitude, want[5 * i + 1], 1e-3) << i;
    }
}

// The line profile against terrain_line_model.py's float64 walk over the
// drawn triangles: long lines across chunks, one entering from outside and
// one leaving, one inside a single triangle; then the same with chunk (1, 0)
// not built, whose stretch the profile skips. A line along drawn edges (the
// chunks' common border) stays on its line without a division by zero.
TEST_F(TrnQueryDrawn, TheLineProfileFollowsTheWalkModel) {
    ViewFrom(kFar);
    const float x0 = t->rect[0], y0 = t->rect[1], x1 = t->rect[2], y1 = t->rect[3], mid = (y0 + y1) / 2;
    const std::vector<std::array<float, 4>> lines = {
        {x0 - 500.0f, y0 + 400.0f, x1 - 700.0f, y1 - 300.0f},
        {x0 + 250.5f, y1 - 133.25f, x1 - 310.0f, y0 + 1002.0f},
        {x0 + 5000.0f, y0 + 300.0f, x1 + 900.0f, y1 - 2500.0f},
        {x0 + 4000.0f, y1 - 5800.0f, x0 + 1100.0f, y1 - 350.0f},
        {x0 + 5900.0f, y1 - 4100.0f, x0 + 200.0f, y1 - 2000.0f},
        {x0 + 3300.0f, y1 - 3300.0f, x0 + 3302.0f, y1 - 3303.0f},
    };
    const std::string tris = dir.Path() + "/tris.f32", lineFile = dir.Path() + "/lines.f32";
    FILE *f = fopen(lineFile.c_str(), "wb");
    for (const auto &l : lines)
        fwrite(l.data(), 4, 4, f);
    fclose(f);
    char rect[128];
    std::snprintf(rect, sizeof rect, " %.9g %.9g %.9g %.9g", x0, y0, x1, y1);

    for (const char *built : {"1111", "1011"}) {
        SCOPED_TRACE(built);
        TrnChunk *skipped = TrnChunkTableGet(&t->chunks, 1, 0);
        ASSERT_TRUE(skipped);
        if (built[1] == '0')
            skipped->flags &= ~kTrnChunkBuilt;
        // The built chunks' drawn trees: every leaf triangle of each leaf of
        // their selections.
        std::vector<Vec3> drawn;
        std::vector<uint32_t> stack(kTrnScratchBytes / 4);
        std::vector<uint16_t> leaves(kTrnScratchBytes / 2);
        for (uint32_t cy = 0; cy < kDrawnChunks; ++cy)
            for (uint32_t cx = 0; cx < kDrawnChunks; ++cx) {
                const TrnChunk *chunk = TrnChunkTableGet(&t->chunks, cx, cy);
                if (!(chunk->flags & kTrnChunkBuilt))
                    continue;
                const uint32_t count =
                    TrnSelectionLeaves(chunk->activeSelection, stack.data(), uint32_t(stack.size()), leaves.data(),
                                       uint32_t(leaves.size()), [](uint32_t) { return true; });
                for (uint32_t l = 0; l < count; ++l)
                    TrnLeafTriangles(t, chunk, leaves[l], stack.data(), uint32_t(stack.size()),
                                     [&](uint32_t, const Vec3 *p, bool children) {
                                         if (!children)
                                             drawn.insert(drawn.end(), p, p + 3);
                                         return true;
                                     });
            }
        f = fopen(tris.c_str(), "wb");
        fwrite(drawn.data(), sizeof(Vec3), drawn.size(), f);
        fclose(f);
        const TrnRecords rec =
            RunTerrainModel("terrain_line_model.py", tris + " " + lineFile + " " + built + rect);
        const std::vector<double> results = RecordAs<double>(rec, "result");
        ASSERT_EQ(results.size(), lines.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::vector<double> want = RecordAs<double>(rec, "line" + std::to_string(i));
            CArray<Vec3> got;
            ArrayPush(&got, Vec3{1, 2, 3});  // the profile is appended
            EXPECT_EQ(TrnQueryLineProfile(t, Vec2{lines[i][0], lines[i][1]}, Vec2{lines[i][2], lines[i][3]}, &got),
                      int(results[i]))
                << "line " << i;
            ASSERT_EQ(got.count, want.size() / 3 + 1) << "line " << i;
            EXPECT_EQ(got[0].x, 1.0f);
            for (uint32_t k = 1; k < got.count; ++k) {
                const double *w = &want[3 * (k - 1)];
                EXPECT_NEAR(got[k].x, w[0], kLineTolerance) << "line " << i << " point " << k;
                EXPECT_NEAR(got[k].y, w[1], kLineTolerance) << "line " << i << " point " << k;
                EXPECT_NEAR(got[k].z, w[2], kLineTolerance) << "line " << i << " point " << k;
            }
            ArrayDestroy(&got);
        }
        skipped->flags |= kTrnChunkBuilt;
    }

    CArray<Vec3> along;
    EXPECT_EQ(TrnQueryLineProfile(t, Vec2{x0 + 10.0f, mid}, Vec2{x1 - 10.0f, mid}, &along), 1);
    ASSERT_GT(along.count, 2u);
    for (uint32_t k = 0; k < along.count; ++k) {
        EXPECT_EQ(along[k].y, mid) << k;
        EXPECT_TRUE(std::isfinite(along[k].z)) << k;
        EXPECT_LE(along[k].x, x1 - 10.0f) << k;
        if (k) {
            EXPECT_GE(along[k].x, along[k - 1].x) << k;
        }
    }
    EXPECT_GT(along[along.count - 1].x, x1 - kTrnChunkSide) << "into the second chunk";
    ArrayDestroy(&along);

    CArray<Vec3> outside;
    EXPECT_EQ(TrnQueryLineProfile(t, Vec2{-90000, 0}, Vec2{-80000, 10}, &outside), 0);
    ASSERT_EQ(outside.count, 2u);
    EXPECT_EQ(outside[0].x, -90000.0f);
    EXPECT_EQ(outside[1].z, 0.0f);
    ArrayDestroy(&outside);
}

// A line that starts over a chunk not built, the walk model's blind spot:
// the start's altitude is the drawn altitude there, bit for bit, whether
// the walk then reaches a built chunk or the output already held a point;
// a line over no built chunk ends as its two flat ends. The scratch slots
// are given back after each profile, and one in use still asserts where
// nothing is built.
TEST_F(TrnQueryDrawn, AStartOverAChunkNotBuiltKeepsTheDrawnAltitude) {
    ViewFrom(kFar);
    TrnChunk *skipped = TrnChunkTableGet(&t->chunks, 1, 0);
    ASSERT_TRUE(skipped);
    skipped->flags &= ~kTrnChunkBuilt;
    const float x0 = t->rect[0], y1 = t->rect[3];
    const Vec2 start{x0 + 5500.3f, y1 - 500.7f};  // in chunk (1, 0)
    float z = 0.0f;
    ASSERT_EQ(TrnQueryAltitudeLod(t, Circle{start.x, start.y, 0.0f}, &z), 1);
    ASSERT_NE(z, 0.0f);
    const struct {
        Vec2 to;
        bool prepended, reachesBuilt;
    } cases[] = {
        {{x0 + 500.0f, y1 - 650.0f}, false, true},   // on into chunk (0, 0)
        {{x0 + 500.0f, y1 - 650.0f}, true, true},
        {{x0 + 4000.0f, y1 - 2500.0f}, false, false},  // within chunk (1, 0)
        {{x0 + 4000.0f, y1 - 2500.0f}, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.prepended << c.reachesBuilt);
        CArray<Vec3> got;
        if (c.prepended)
            ArrayPush(&got, Vec3{1, 2, 3});
        EXPECT_EQ(TrnQueryLineProfile(t, start, c.to, &got), 1);
        EXPECT_FALSE(TrnScratchHeld(0) || TrnScratchHeld(1));
        const uint32_t first = c.prepended ? 1 : 0;
        if (!c.reachesBuilt && !c.prepended) {
            ASSERT_EQ(got.count, 2u);
            EXPECT_EQ(got[0].z, 0.0f);
            EXPECT_EQ(got[1].x, c.to.x);
        } else {
            ASSERT_GT(got.count, first + (c.reachesBuilt ? 1 : 0));
            EXPECT_EQ(got.count > first + 1, c.reachesBuilt);
            EXPECT_EQ(got[first].x, start.x);
            EXPECT_EQ(got[first].y, start.y);
            EXPECT_EQ(got[first].z, z);
            for (uint32_t k = first + 1; k < got.count; ++k)
                EXPECT_LE(got[k].x, x0 + kTrnChunkSide) << "the built chunk's stretch only, point " << k;
        }
        ArrayDestroy(&got);
    }
    TrnScratchAcquire(1);
    CArray<Vec3> held;
    EXPECT_ASSERTS(TrnQueryLineProfile(t, start, Vec2{x0 + 4000.0f, y1 - 2500.0f}, &held));
    EXPECT_ASSERTS(TrnQueryAltitudeLod(t, Circle{start.x, start.y, 0.0f}, &z));
    TrnScratchRelease(1);
    ArrayDestroy(&held);
    skipped->flags |= kTrnChunkBuilt;
}

TEST_F(TrnQueryDrawn, OverlaySetsAreKeptUntilTheirTrianglesChange) {
    ViewFrom(kFar);
    uint32_t hash = 0, changed = 0;
    const Circle disc{t->rect[0] + 1000.0f, t->rect[1] + 1000.0f, 300.0f};
    TrnQueryDiscGeometry(t, disc, &geoset, &hash, &changed);
    ASSERT_EQ(changed, 1u);
    ASSERT_NE(geoset, nullptr);
    ASSERT_NE(hash, 0u);
    const HGrGeoset first = geoset;
    const uint32_t firstHash = hash;
    TrnQueryDiscGeometry(t, disc, &geoset, &hash, &changed);
    EXPECT_EQ(changed, 0u);
    EXPECT_EQ(geoset, first);
    EXPECT_EQ(hash, firstHash);
    TrnQueryDiscGeometry(t, Circle{disc.x + 900.0f, disc.y, 300.0f}, &geoset, &hash, &changed);
    EXPECT_EQ(changed, 1u);
    EXPECT_NE(hash, firstHash);
    TrnQueryDiscGeometry(t, Circle{disc.x, disc.y, 0.0f}, &geoset, &hash, &changed);
    EXPECT_EQ(changed, 1u) << "radius 0: nothing";
    EXPECT_EQ(geoset, nullptr);
    EXPECT_EQ(hash, 0u);
}

TEST_F(TrnQueryDrawn, UnbuiltChunksGiveTheirCellsAndHugeShapesAreCapped) {
    // Nothing built, the whole terrain in the window: full-resolution cells.
    t->update.window = TrnChunkRect{0, 0, kDrawnChunks, kDrawnChunks};
    uint32_t hash = 0, changed = 0;
    const float x = t->rect[0] + 96.0f * 40, y = t->rect[3] - 96.0f * 20;
    TrnQueryDiscGeometry(t, Circle{x, y, 150.0f}, &geoset, &hash, &changed);
    const CArray<Vec3> &soup = TrnQuerySoupForTest();
    ASSERT_EQ(soup.count, 16u * 6) << "the 4 x 4 cells under the disc's square";
    for (uint32_t i = 0; i < soup.count; ++i) {
        EXPECT_LE(std::fabs(soup[i].x - x), 192.0f);
        EXPECT_EQ(soup[i].z, Height(soup[i].x, soup[i].y));
    }
    // North-west then south-east triangle: NW, NE, SW and SE, NE, SW.
    EXPECT_EQ(soup[1].x - soup[0].x, 96.0f);
    EXPECT_EQ(soup[2].y - soup[0].y, -96.0f);
    EXPECT_EQ(soup[3].x - soup[5].x, 96.0f);

    // A disc over every cell: 8,192 triangles, the 5,461 nearest kept.
    LogCapture log;
    const Circle all{t->rect[0] + 3072.0f, t->rect[1] + 3072.0f, 5000.0f};
    TrnQueryDiscGeometry(t, all, &geoset, &hash, &changed);
    ASSERT_EQ(soup.count, 3u * 5461);
    EXPECT_EQ(changed, 1u);
    float farthest = 0.0f;
    for (uint32_t i = 0; i < soup.count; ++i)
        farthest = std::fmax(farthest, std::hypot(soup[i].x - all.x, soup[i].y - all.y));
    EXPECT_LT(farthest, 3300.0f) << "the nearest cells, not the first collected";
    TrnQueryDiscGeometry(t, all, &geoset, &hash, &changed);
    EXPECT_EQ(changed, 0u);
    const std::string lines = log.Take();
    EXPECT_EQ(lines, "Terrain: an overlay over 8192 triangles keeps the 5461 nearest its centre\n");
}

}  // namespace
