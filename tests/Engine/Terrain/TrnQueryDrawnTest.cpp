// The queries over the triangles drawn now, on terrains built by the update
// on the software device: the overlay soup of a disc over everything tiles
// the terrain with each chunk's drawn triangles, the drawn-triangle altitude
// matches a float64 brute force over that soup (terrain_query_model.py),
// the line profile crosses the drawn edges, and overlay sets are kept,
// capped and made from full-resolution cells where nothing is built.
#include <gtest/gtest.h>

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

TEST_F(TrnQueryDrawn, TheLineProfileCrossesTheDrawnEdges) {
    ViewFrom(kFar);
    const std::vector<Vec3> soup = Soup();
    const Vec2 from{t->rect[0] - 500.0f, t->rect[1] + 400.0f}, to{t->rect[2] - 700.0f, t->rect[3] - 300.0f};
    CArray<Vec3> line;
    ArrayPush(&line, Vec3{1, 2, 3});  // the profile is appended
    ASSERT_EQ(TrnQueryLineProfile(t, from, to, &line), 1);
    ASSERT_GT(line.count, 20u);
    EXPECT_EQ(line[0].x, 1.0f);
    const float dx = to.x - from.x, dy = to.y - from.y, length = std::sqrt(dx * dx + dy * dy);
    // Every point after the first lies on the line and on a drawn edge (the
    // last one inside a triangle), in order along the line.
    float along = -1.0f;
    for (uint32_t i = 1; i < line.count; ++i) {
        const Vec3 &p = line[i];
        EXPECT_NEAR((p.x - from.x) * dy - (p.y - from.y) * dx, 0.0f, 0.05f * length) << i;
        const float u = ((p.x - from.x) * dx + (p.y - from.y) * dy) / length;
        EXPECT_GT(u, along) << i;
        along = u;
        if (i == 1 || i + 1 == line.count)
            continue;
        bool onEdge = false;
        for (size_t k = 0; k < soup.size() && !onEdge; k += 3)
            for (uint32_t e = 0; e < 3 && !onEdge; ++e) {
                const Vec3 &a = soup[k + e], &b = soup[k + (e + 1) % 3];
                const float ex = b.x - a.x, ey = b.y - a.y, len2 = ex * ex + ey * ey;
                const float s = ((p.x - a.x) * ex + (p.y - a.y) * ey) / len2;
                const float off = std::fabs((p.x - a.x) * ey - (p.y - a.y) * ex) / std::sqrt(len2);
                if (s >= -1e-4f && s <= 1 + 1e-4f && off < 2e-2f)
                    onEdge = std::fabs(a.z + s * (b.z - a.z) - p.z) < 1e-2f;
            }
        EXPECT_TRUE(onEdge) << "point " << i << " at " << p.x << ", " << p.y << ", " << p.z;
    }
    const Vec3 &end = line[line.count - 1];
    EXPECT_NEAR(end.x, to.x, 1e-2);
    EXPECT_NEAR(end.y, to.y, 1e-2);
    ArrayDestroy(&line);

    CArray<Vec3> outside;
    EXPECT_EQ(TrnQueryLineProfile(t, Vec2{-90000, 0}, Vec2{-80000, 10}, &outside), 0);
    ASSERT_EQ(outside.count, 2u);
    EXPECT_EQ(outside[0].x, -90000.0f);
    EXPECT_EQ(outside[1].z, 0.0f);
    ArrayDestroy(&outside);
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
