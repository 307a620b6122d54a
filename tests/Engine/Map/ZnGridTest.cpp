// Zone level grids: the window sizes at both details, the jump and the
// 4-cell alignment of level 0, random camera paths that leave exactly the
// instances of a fresh population, the free lists reusing blocks, the
// distance fade and the occlusion timeline, and the render's updates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "../Gr/GrRecorder.h"
#include "Engine/Gr/GrInt.h"
#include "Engine/Gr/GrPriv.h"
#include "Engine/Gr/GrTexInt.h"
#include "Engine/Map/MapVis.h"
#include "Engine/Map/ZnPopTestUtil.h"
#include "Engine/Mdl/MdlPriv.h"
#include "TestSupport/TestSupport.h"

using namespace zntest;

namespace {

class ZnGrid : public ::testing::Test {
protected:
    void SetUp() override {
        ModelResetForTest();
        MsProgress progress;
        MsProgressInit(&progress, nullptr, 0);
        // Wide enough that the sight bitmaps centre on the viewer's chunk.
        const MapSize size{32 * 3072.0f, 32 * 3072.0f};
        map = MapDataCreate(kMapKindClient, &size, &progress);
        MapSetCurrent(map);
        rect = map->settings.rect;
    }
    void TearDown() override {
        for (ZnZones *z : made)
            ZnDestroy(z);
        ZnSetDetail(1);
        MapVisReset();  // the next update sweeps again over bits a test wrote
        MapSetCurrent(nullptr);  // destroys the map
        ModelResetForTest();
    }
    ZnZones *Make(const std::vector<Def> &defs, const std::vector<Zone> &zones) {
        ZnZones *z = MakeZones(rect, defs, zones);
        EXPECT_TRUE(z);
        if (z) {
            ZnSetTerrain(z, map->terrain);
            made.push_back(z);
        }
        return z;
    }
    // Two definitions of all four model levels under three zones.
    ZnZones *Forest() {
        std::mt19937 rng(5);
        Def a, b;
        const float sizes[4] = {12.0f, 25.0f, 50.0f, 100.0f};
        for (uint32_t l = 0; l < 4; ++l) {
            Entry e;
            e.size = sizes[l];
            e.clearance = 1.5f * sizes[l];
            e.noise = l % 2 ? 1 : 0;
            e.density = 0.9f;
            e.scaleVariation = 0.25f;
            e.choices = {0.5f, 1.0f};
            e.flags = {0, 0x4};
            (l % 2 ? a : b).entries.push_back(e);
            e.noise = 4;
            e.density = 0.5f;
            (l % 2 ? b : a).entries.push_back(e);
        }
        std::vector<Zone> zones;
        for (uint32_t i = 0; i < 3; ++i) {
            Zone z;
            z.def = 1 + i % 2;
            z.seed = 40 + i;
            z.vertices = StarPolygon(rng, {-6000.0f + 6000.0f * float(i), 1000.0f * float(i)}, 2000.0f, 6000.0f, 12);
            zones.push_back(z);
        }
        return Make({a, b}, zones);
    }
    static bool SameWindow(const int32_t *a, const int32_t *b) {
        return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3];
    }
    CMap *map = nullptr;
    MapRect rect{};
    std::vector<ZnZones *> made;
};

Vec3 AtCell(int32_t cx, int32_t cy) {
    return Vec3{float(cx) * 96.0f + 10.0f, float(cy) * 96.0f + 10.0f, -200.0f};
}

}  // namespace

TEST_F(ZnGrid, WindowSidesFollowTheDetail) {
    const struct {
        uint32_t detail;
        uint32_t sides[kZnLevels];
    } cases[] = {{1, {48, 48, 40, 34, 22}}, {2, {168, 94, 78, 66, 42}}};
    for (const auto &c : cases) {
        ZnSetDetail(c.detail);
        ZnZones *z = Make({}, {});
        ASSERT_TRUE(z);
        for (uint32_t l = 0; l < kZnLevels; ++l) {
            EXPECT_EQ(z->map.grids[l].width, c.sides[l]) << "detail " << c.detail << " level " << l;
            EXPECT_EQ(z->map.grids[l].height, c.sides[l]) << "detail " << c.detail << " level " << l;
        }
    }
}

TEST_F(ZnGrid, JumpsMoveEveryLevelAndSmallMovesOnlyTheLevelsWhoseCellChanged) {
    ZnZones *z = Forest();
    ASSERT_TRUE(z);
    int32_t before[kZnLevels][4];
    const auto keep = [&] {
        for (uint32_t l = 0; l < kZnLevels; ++l)
            for (uint32_t k = 0; k < 4; ++k)
                before[l][k] = z->map.grids[l].window[k];
    };
    const auto moved = [&](uint32_t l) { return !SameWindow(before[l], z->map.grids[l].window); };
    const Vec3 target{0.0f, 0.0f, 0.0f};

    // The first update jumps: level 0 centres on the cell taken down to a
    // multiple of 4 (-5 gives -8), the others on their own cells.
    ZnUpdate(z, AtCell(-5, 0), target);
    EXPECT_EQ(z->map.grids[0].window[0], -8 - 24);
    EXPECT_EQ(z->map.grids[0].window[2], -8 + 24);
    EXPECT_EQ(z->map.grids[1].window[0], (-5 >> 1) - 24);
    // Later small moves compare truncated quarters: -5 / 4 = -4 / 4, so
    // level 0 stays while levels 1 and 2 follow their own cells.
    keep();
    ZnUpdate(z, AtCell(-4, 0), target);
    EXPECT_FALSE(moved(0));
    EXPECT_TRUE(moved(1));
    EXPECT_TRUE(moved(2));
    EXPECT_FALSE(moved(3));
    EXPECT_FALSE(moved(4));
    // -4 and -3 share a 192-unit square; only level 0 realigns (to 0).
    keep();
    ZnUpdate(z, AtCell(-3, 0), target);
    EXPECT_TRUE(moved(0));
    EXPECT_EQ(z->map.grids[0].window[0], -24);
    for (uint32_t l = 1; l < kZnLevels; ++l)
        EXPECT_FALSE(moved(l)) << l;
    // 33 cells is a jump: every level moves.
    keep();
    ZnUpdate(z, AtCell(-3 + 33, 0), target);
    for (uint32_t l = 0; l < kZnLevels; ++l)
        EXPECT_TRUE(moved(l)) << l;
    // Moving in z alone changes nothing.
    keep();
    Vec3 up = AtCell(30, 0);
    up.z = -900.0f;
    ZnUpdate(z, up, target);
    for (uint32_t l = 0; l < kZnLevels; ++l)
        EXPECT_FALSE(moved(l)) << l;
}

TEST_F(ZnGrid, RandomCameraPathsLeaveTheInstancesOfAFreshPopulation) {
    ZnZones *walker = Forest();
    ASSERT_TRUE(walker);
    std::mt19937 rng(132);
    std::uniform_real_distribution<float> step(-700.0f, 700.0f), anywhere(-14000.0f, 14000.0f);
    const Vec3 target{0.0f, 0.0f, 0.0f};
    Vec3 eye{0.0f, 0.0f, -300.0f};
    for (uint32_t path = 0; path < 4; ++path) {
        SCOPED_TRACE(path);
        for (uint32_t i = 0; i < 60; ++i) {
            if (rng() % 20 == 0) {
                eye.x = anywhere(rng);  // a jump, off the map sometimes
                eye.y = anywhere(rng);
            } else {
                eye.x += step(rng);
                eye.y += step(rng);
            }
            ZnUpdate(walker, eye, target);
        }
        // A fresh population of the walker's windows (a jump there would
        // align level 0 by flooring where the walk truncated).
        ZnZones *fresh = Forest();
        ASSERT_TRUE(fresh);
        for (uint32_t l = kZnLevels; l-- > 0;)
            ZnGridSetWindow(fresh, l, walker->map.grids[l].window);
        const Cells got = LiveInstances(walker), want = LiveInstances(fresh);
        EXPECT_FALSE(want.empty());
        EXPECT_TRUE(got == want);
        // Every block of the walker's pools is either live or on its free
        // list: the pools stay as large as a few windows' worth.
        size_t live = 0, pooled = 0;
        for (const auto &[key, list] : got)
            live += list.size();
        for (const CArray<IZones::Instance> &pool : walker->map.pools)
            pooled += pool.count;
        EXPECT_LT(pooled, 8 * live + 1000);
    }
}

TEST_F(ZnGrid, RebuildAllRegrowsTheSameInstances) {
    ZnZones *z = Forest();
    ASSERT_TRUE(z);
    ZnUpdate(z, AtCell(12, -30), Vec3{0.0f, 0.0f, 0.0f});
    const Cells before = LiveInstances(z);
    ASSERT_FALSE(before.empty());
    ZnRebuildAll(z);
    EXPECT_TRUE(z->map.listsOutOfDate);
    EXPECT_TRUE(LiveInstances(z) == before);
}

TEST_F(ZnGrid, DistanceFadeRunsFromTheFadeStartToTheCullRadius) {
    ZnZones *z = Make({}, {});
    ASSERT_TRUE(z);
    IZones::DefEntry entry{};
    entry.fadeStart = 2000.0f;
    IZones::Instance i{};
    i.entry = &entry;
    i.level = 1;  // cull radius 4416 at detail 1
    z->map.viewer = Vec3{0.0f, 0.0f, -100.0f};
    const struct {
        float d, alpha;
    } cases[] = {{0.0f, 1.0f}, {2000.0f, 1.0f}, {3208.0f, 0.5f}, {4416.0f, 0.0f}, {9000.0f, 0.0f}};
    for (const auto &c : cases) {
        i.position = Vec3{c.d * 0.6f, c.d * 0.8f, -5000.0f};  // height does not count
        EXPECT_NEAR(ZnDistanceFade(&z->map, i), c.alpha, 1e-5f) << "d " << c.d;
    }
}

TEST_F(ZnGrid, AnOccludingInstanceFadesAfterTheDelayAndRecoversAfterHalfASecond) {
    IZones::Instance i{};
    i.alpha = 1.0f;
    i.occlusionTimer = 1.5f;
    const float dt = 0.0625f;  // exact in binary: the steps count exactly
    int fadeStarted = -1, floorReached = -1;
    for (int step = 0; step < 48; ++step) {
        ZnOcclusionStep(&i, 1, dt);
        if (i.alpha < 1.0f && fadeStarted < 0)
            fadeStarted = step;
        if (i.alpha <= 0.2f && floorReached < 0)
            floorReached = step;
    }
    EXPECT_EQ(fadeStarted, 24);   // 1.5 s of delay, then 2 per second
    EXPECT_EQ(floorReached, 30);  // 0.8 takes 0.4 s: six steps of 0.125, the seventh stops at 0.2
    EXPECT_FLOAT_EQ(i.alpha, 0.2f);
    int recoverStarted = -1, full = -1;
    for (int step = 0; step < 32; ++step) {
        ZnOcclusionStep(&i, 0, dt);
        if (i.alpha > 0.2f && recoverStarted < 0)
            recoverStarted = step;
        if (i.alpha == 1.0f && full < 0)
            full = step;
    }
    EXPECT_EQ(recoverStarted, 8);  // half a second, then 4 per second
    EXPECT_EQ(full, 11);           // 0.8 at 0.25 a step
    EXPECT_FLOAT_EQ(i.occlusionTimer, 1.5f);  // ready to delay the next occlusion
}

TEST_F(ZnGrid, RenderUpdatesTheVisibleInstancesOncePerFrameAndReflectionsKeepTheirAlpha) {
    ZnZones *z = Forest();
    ASSERT_TRUE(z);
    const Vec3 eye{0.0f, 0.0f, -3000.0f};
    uint32_t recomputed = 0, water = 0;
    MapVisUpdate(&recomputed, &water, eye.x, eye.y, eye.z, -1e9f);
    ZnUpdate(z, eye, Vec3{100.0f, 2000.0f, 0.0f});
    ASSERT_FALSE(z->map.listsOutOfDate);
    const CArray<void *> &pass0 = z->map.visible[kZnVisiblePass0];
    ASSERT_GT(pass0.count, 0u);
    // Every listed instance is a live one of a level 1..4 cell, once.
    std::set<const void *> live;
    for (uint32_t l = 1; l < kZnLevels; ++l) {
        const int32_t *w = z->map.grids[l].window;
        for (int32_t y = w[1]; y < w[3]; ++y)
            for (int32_t x = w[0]; x < w[2]; ++x) {
                const IZones::Instance *block = nullptr;
                uint32_t used = 0;
                const uint32_t n = ZnGridCell(&z->map, l, x, y, &block, &used);
                for (uint32_t i = 0; i < n; ++i)
                    live.insert(&block[i]);
            }
    }
    std::set<const void *> listed(pass0.data, pass0.data + pass0.count);
    EXPECT_EQ(listed.size(), pass0.count);
    for (const void *p : listed)
        EXPECT_TRUE(live.count(p));
    // The flat ground hides nothing within the windows.
    EXPECT_EQ(listed.size(), live.size());
    CArray<void *> list(64);
    ZnRender(z, 0, 0.1f, 1.0f, 7, &list);
    EXPECT_GT(list.count, 0u);
    uint32_t stamped = 0;
    for (uint32_t k = 0; k < pass0.count; ++k)
        stamped += static_cast<const IZones::Instance *>(pass0.data[k])->frameStamp == 7;
    EXPECT_GT(stamped, 0u);
    // Pass 1 draws its list at any distance and never fades.
    std::vector<float> alphas;
    const CArray<void *> &pass1 = z->map.visible[kZnVisiblePass1];
    for (uint32_t k = 0; k < pass1.count; ++k)
        alphas.push_back(static_cast<const IZones::Instance *>(pass1.data[k])->alpha);
    list.count = 0;
    ZnRender(z, 1, 5.0f, 1.0f, 8, &list);
    for (uint32_t k = 0; k < pass1.count; ++k)
        EXPECT_EQ(static_cast<const IZones::Instance *>(pass1.data[k])->alpha, alphas[k]);
    // The sway phase wraps at a full turn.
    EXPECT_GE(z->map.swayPhase, 0.0f);
    EXPECT_LT(z->map.swayPhase, 6.2831855f);
}

TEST_F(ZnGrid, VisibleListsTakeTheInstancesOfTheCellsWhoseSightBitsAreSet) {
    ZnZones *z = Forest();
    ASSERT_TRUE(z);
    // In open country the sight window's chunk 12 is the viewer's; within 12
    // chunks of the map's west edge the window stops at the map's first one.
    for (const Vec3 &eye : {Vec3{300.0f, -200.0f, -500.0f}, Vec3{-14000.0f, 0.0f, -500.0f}}) {
        SCOPED_TRACE(eye.x);
        uint32_t recomputed = 0, water = 0;
        MapVisUpdate(&recomputed, &water, eye.x, eye.y, eye.z, -1e9f);
        int32_t origin[2] = {};
        ASSERT_TRUE(MapGetVisibilityMasks(0, kMapVisChunkKind, nullptr, &origin[0], &origin[1]));
        ZnUpdate(z, eye, Vec3{eye.x, eye.y + 1000.0f, 0.0f});
        // A populated level-2 cell and a populated level-3 cell.
        const Cells live = LiveInstances(z);
        std::tuple<uint32_t, int32_t, int32_t> seen0{}, seen1{};
        for (const auto &[key, list] : live) {
            if (std::get<0>(key) == 2 && std::get<0>(seen0) == 0)
                seen0 = key;
            if (std::get<0>(key) == 3 && std::get<0>(seen1) == 0)
                seen1 = key;
        }
        ASSERT_EQ(std::get<0>(seen0), 2u);
        ASSERT_EQ(std::get<0>(seen1), 3u);
        // Only their bits set: the level-2 cell's in set 0 (sight level 1),
        // the level-3 cell's in set 1 (sight level 2); 2^(5 - L) bits a
        // chunk side for zone level L, rows from the north.
        for (uint32_t set = 0; set < 2; ++set)
            for (uint32_t k = 0; k < kMapVisLevels; ++k) {
                const uint32_t *end = nullptr;
                auto *grid = const_cast<uint32_t *>(MapGetVisLevel(set, k, &end));
                std::fill(grid, const_cast<uint32_t *>(end), 0u);
            }
        const auto setBit = [&](uint32_t set, const std::tuple<uint32_t, int32_t, int32_t> &cell) {
            const auto [level, x, y] = cell;
            const int32_t perChunk = 32 >> level;
            const int32_t column = x - int32_t(std::lround(rect.minX / float(96 << level)));
            const int32_t row = int32_t(std::lround(rect.maxY / float(96 << level))) - 1 - y;
            const int32_t bx = column - origin[0] * perChunk, by = row - origin[1] * perChunk;
            ASSERT_GE(bx, 0);
            ASSERT_GE(by, 0);
            auto *grid = const_cast<uint32_t *>(MapGetVisLevel(set, level - 1, nullptr));
            grid[uint32_t(by) * MapVisLevelWords(level - 1) + uint32_t(bx) / 32] |= 1u << (bx % 32);
        };
        setBit(0, seen0);
        setBit(1, seen1);
        ZnUpdate(z, eye, Vec3{eye.x, eye.y + 2000.0f, 0.0f});  // a new target rebuilds the lists
        const auto listed = [&](uint32_t which) {
            std::vector<Seen> out;
            const CArray<void *> &list = z->map.visible[which];
            for (uint32_t k = 0; k < list.count; ++k) {
                const auto *i = static_cast<const IZones::Instance *>(list.data[k]);
                out.push_back({0, i->modelIndex, i->position, i->forward, i->up, ModelGetScale(i->model)});
            }
            return out;
        };
        const auto expected = [&](const std::tuple<uint32_t, int32_t, int32_t> &cell) {
            std::vector<Seen> out = live.at(cell);
            for (Seen &s : out)
                s.candidate = 0;
            return out;
        };
        EXPECT_TRUE(listed(kZnVisiblePass0) == expected(seen0));
        EXPECT_TRUE(listed(kZnVisiblePass1) == expected(seen1));
        EXPECT_EQ(z->map.visible[kZnVisibleClusters0].count, 0u);
    }
}

TEST_F(ZnGrid, RenderSetsTheSwayConstantWithThePhaseAdvancedByTheWind) {
    GrRecorder backEnd;
    backEnd.Register(kDdiTypeDx8);
    HGrDevice device = GrDeviceCreate(kDdiTypeDx8, 0, nullptr);
    ASSERT_TRUE(device);
    {
        ZnZones *z = Make({}, {});
        ASSERT_TRUE(z);
        ZnUpdate(z, Vec3{0.0f, 0.0f, -300.0f}, Vec3{0.0f, 100.0f, 0.0f});
        CArray<void *> list;
        const uint32_t id = GrMatConstGetId("znAfs");
        float phase = 0.0f;
        for (uint32_t frame = 1; frame <= 5; ++frame) {
            ZnRender(z, 0, 0.5f, 3.0f, frame, &list);
            phase = std::fmod(0.5f * 3.0f + phase, 6.2831854820251465f);
            uint32_t count = 0;
            const DdiVec4 *values = nullptr;
            DdiDeviceGetShaderConstants(GrDeviceGetCurrentId(), &count, &values);
            ASSERT_GT(count, id);
            EXPECT_EQ(values[id].v[0], 16.0f);
            EXPECT_FLOAT_EQ(values[id].v[1], 0.2f);
            EXPECT_EQ(values[id].v[2], 0.0f);
            EXPECT_FLOAT_EQ(values[id].v[3], phase) << "frame " << frame;
        }
        EXPECT_LT(phase, 6.2831855f);
        ArrayDestroy(&list);
        ZnDestroy(z);
        made.clear();
    }
    HandleClose(HandleOf(device));
    GrRecorder::ForType(kDdiTypeDx8) = nullptr;
}

// The occlusion ray: a level-2 population of the world's type-5 cube (48
// units tall in its collision stream) in a square zone. Viewed along the
// ground so that the line to the target crosses an instance's circle, the
// instance fades once its 1.5 s have passed only when the ray from the eye
// through the target meets its geometry: looking over it from high above
// the same circle test passes but the ray misses, and it stays opaque.
TEST_F(ZnGrid, AnInstanceFadesOnlyWhenTheRayToTheTargetMeetsItsGeometry) {
    WorldModelArchive archive;
    {
        // The cube's texture, without which it never shows.
        const Bytes texture = Generated("900031");
        uint32_t error = 0;
        HFile file = FileOpenStream(nullptr, 900031, 0, kFileWrite, &error);
        ASSERT_TRUE(file);
        EXPECT_TRUE(FileWrite(file, texture.data(), uint32_t(texture.size())));
        HandleClose(HandleOf(file));
    }
    GrRecorder backEnd;
    backEnd.Register(kDdiTypeDx8);
    HGrDevice device = GrDeviceCreate(kDdiTypeDx8, 0, nullptr);
    ASSERT_TRUE(device);
    {
        Def def;
        Entry e;
        e.size = 30.0f;  // level 2
        e.clearance = 0.0f;
        e.density = 1.0f;
        e.noise = 4;
        e.flags = {0x1};
        def.entries = {e};
        Zone zone;
        zone.vertices = {{-2000.0f, -2000.0f}, {-2000.0f, 2000.0f}, {2000.0f, 2000.0f}, {2000.0f, -2000.0f}};
        std::u16string deps;
        const Bytes compact = CompactChunk({def}, {zone}, &deps);
        char16_t cube[3];
        FileIdToName(900012, cube);
        deps = std::u16string(cube) + u'\0' + u'\0';
        CArray<uint8_t> full;
        ASSERT_TRUE(ZnBloat(rect, 0, uint32_t(compact.size()), compact.data(), &full));
        ZnZones *z = ZnImport(rect, 0, full.count, full.data, deps.c_str());
        ASSERT_TRUE(z);
        made.push_back(z);
        ZnSetTerrain(z, map->terrain);
        uint32_t recomputed = 0, water = 0;
        // The instance nearest the zone's centre.
        MapVisUpdate(&recomputed, &water, 0.0f, -1500.0f, -10.0f, -1e9f);
        ZnUpdate(z, Vec3{0.0f, -1500.0f, -10.0f}, Vec3{0.0f, 0.0f, 0.0f});
        Vec3 at{};
        float best = 1e30f;
        for (const auto &[key, list] : LiveInstances(z))
            for (const Seen &s : list)
                if (std::get<0>(key) == 2 && s.position.x * s.position.x + s.position.y * s.position.y < best) {
                    best = s.position.x * s.position.x + s.position.y * s.position.y;
                    at = s.position;
                }
        ASSERT_LT(best, 1e30f);
        const IZones::ModelInfo *info = ZnModelInfoGet(&z->models, cube);
        ASSERT_GT(info->height, 36.0f) << "tall enough to hide the target";
        ASSERT_EQ(info->noOcclusionFade, 0u);
        // (The zones take a new eye only when it moves across the ground:
        // the two eyes stand at different distances.)
        const struct {
            const char *what;
            float eyeHeight, eyeBefore, targetBehind;
            bool fades;
        } cases[] = {
            {"from high above over the cube", 600.0f, 1500.0f, 600.0f, false},
            {"along the ground through the cube", 10.0f, 1400.0f, 300.0f, true},
        };
        // Frames looking away from it first, until the models draw. The
        // first frame opens the cube's texture, whose read the archive does
        // in the background, and the texture layer looks at a file still on
        // its way only every few passes: however slow the read, it has ended
        // before the next frame, and the models draw within a bounded number
        // of frames.
        uint32_t frame = 0;
        MapVisUpdate(&recomputed, &water, 0.0f, -1500.0f, -3000.0f, -1e9f);
        ZnUpdate(z, Vec3{0.0f, -1500.0f, -3000.0f}, Vec3{0.0f, -3000.0f, 0.0f});
        CArray<void *> warm;
        for (int step = 0; step < 8 || (warm.count == 0 && step < 40); ++step) {
            warm.count = 0;
            GrTextureLoadPass();
            ZnRender(z, 0, 0.25f, 0.0f, ++frame, &warm);
            WaitForFileWork();
        }
        const uint32_t drew = warm.count;
        ArrayDestroy(&warm);
        ASSERT_GT(drew, 0u) << "the cube's texture arrived";
        for (const auto &c : cases) {
            SCOPED_TRACE(c.what);
            // Altitude grows towards -z: the eye stands eyeHeight above the
            // instance's ground, the target on the ground behind it.
            const Vec3 eye{at.x, at.y - c.eyeBefore, at.z - c.eyeHeight};
            const Vec3 target{at.x, at.y + c.targetBehind, at.z};
            MapVisUpdate(&recomputed, &water, eye.x, eye.y, eye.z, -1e9f);
            ZnUpdate(z, eye, target);
            CArray<void *> list;
            const IZones::Instance *seen = nullptr;
            for (int step = 0; step < 10; ++step) {
                list.count = 0;
                GrTextureLoadPass();
                ZnRender(z, 0, 0.25f, 0.0f, ++frame, &list);
                seen = nullptr;
                for (uint32_t k = 0; k < z->map.visible[kZnVisiblePass0].count; ++k) {
                    const auto *i = static_cast<const IZones::Instance *>(z->map.visible[kZnVisiblePass0].data[k]);
                    if (!memcmp(&i->position, &at, sizeof at))
                        seen = i;
                }
                ASSERT_TRUE(seen);
                if (step == 5) {
                    EXPECT_EQ(seen->alpha, 1.0f) << "still within its 1.5 s";
                }
            }
            ASSERT_GT(list.count, 0u) << "the instances drew";
            if (c.fades)
                EXPECT_LT(seen->alpha, 1.0f);
            else
                EXPECT_EQ(seen->alpha, 1.0f);
            ArrayDestroy(&list);
        }
        ZnDestroy(z);
        made.clear();
    }
    HandleClose(HandleOf(device));
    GrRecorder::ForType(kDdiTypeDx8) = nullptr;
}
