// Ground cover: the ground-texture table, the atlas built from the used
// definitions' cluster models, the clusters of 4 x 4 level-0 blocks (their
// vertices checked with numpy), the material choice and the distance fade.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrGeoInt.h"
#include "Engine/Gr/GrModelInt.h"
#include "Engine/Map/ZnCoverInt.h"
#include "Engine/Mdl/MdlModelFixture.h"
#include "Engine/Terrain/TrnApi.h"

namespace {

constexpr uint32_t kCode64 = 6;  // size code of 64 x 64
constexpr uint32_t kCode32x16 = 3;

// SetUp has a script write the models into the fixture's temporary directory. A test then calls
// Make, ZnBuildGroundAtlas, Window, Store and ZnBuildCluster in that order, since the clusters
// take their geometry from the atlas records and their instances from the grid's cells.
class ZnCoverTest : public MdlModelFixture {
protected:
    void SetUp() override {
        MdlModelFixture::SetUp();
        // A fatal failure here makes gtest skip the test body but still run TearDown, which copes
        // because zones is still null.
        const std::string script = VdSourcePath("/tests/worldgen/clusters.py");
        const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " + script + " " + dir.Path());
        ASSERT_EQ(run.status, 0) << run.output;
    }
    void TearDown() override {
        // Zones go before the base fixture's TearDown, while the device that fixture holds is
        // still there. Tests that never set zones skip this.
        if (zones)
            Destroy();
        MdlModelFixture::TearDown();
    }

    // Only forms the path. The file need not exist, and some tests ask for missing.mdl on purpose.
    std::u16string Cluster(const std::string &rel) const { return ProgramPath(dir.Path() + "/clusters/" + rel); }

    // Zones over a 6144 x 6144 map whose one used definition grows the
    // named ground cover, listed in the texture table with the codes.
    void Make(const std::vector<std::u16string> &cover, const std::vector<uint8_t> &codes,
              const std::vector<std::u16string> &listed) {
        zones = ZnCreate(MapRect{0.0f, 0.0f, 6144.0f, 6144.0f}, 0);
        std::vector<const char16_t *> names;
        for (const std::u16string &s : listed)
            names.push_back(s.c_str());
        // The codes pair up with the listed names by position, so both vectors need the same
        // length. Texture ids follow this order from 1, as long as no name repeats.
        ZnGroundTexturesLoad(&zones->ground, uint32_t(names.size()), names.data(), codes.data());
        const uint32_t m = uint32_t(cover.size());
        std::vector<const char16_t *> models;
        std::vector<float> choice;
        for (uint32_t i = 0; i < m; ++i) {
            // The choice values are rising upper bounds that end at exactly 1: four covers give
            // 0.25, 0.5, 0.75 and 1.
            models.push_back(cover[i].c_str());
            choice.push_back(float(i + 1) / float(m));
        }
        const uint32_t fade = 1, count = m;
        const float size = 5.0f, clearance = 0.0f, density = 1.0f, variation = 0.0f;
        const uint8_t noise = 0;
        std::vector<uint32_t> flags(m, 0);
        // One entry carries the fade, size, clearance and the other single values; the m goes with
        // the choice, flags and models arrays, which have an element per cover.
        def = ZnDefCreate(&zones->defs, 0, nullptr, 1, m,
                          ZnDefArrays{&fade, &size, &clearance, &density, &variation, &noise, &count, choice.data(),
                                      flags.data(), models.data()});
        ASSERT_TRUE(def);
        def->users = 1;  // as a zone would
    }

    // A level-0 window of 8 x 8 cells from cell (0, 0), its ring at rest,
    // and its four clusters.
    void Window() {
        // The window runs from its first pair of numbers up to, but not including, its second, so
        // cell or block (8, 0) is already outside.
        IZones::LevelGrid &g = zones->map.grids[0];
        g.window[0] = g.window[1] = 0;
        g.window[2] = g.window[3] = 8;
        g.width = g.height = 8;
        g.origin[0] = g.origin[1] = 0;
        g.ring[0] = g.ring[1] = 0;
        // 64 is 8 x 8 cells, and the 4 clusters below are the 2 x 2 blocks of 4 x 4 cells among
        // them.
        ArraySetCount(&g.cells, 64, 1);
        ArraySetCount(&zones->map.clusters, 4, 1);
    }

    // Stores the instances in cell (x, y) as the level grid does.
    void Store(int32_t x, int32_t y, const std::vector<IZones::Instance> &instances) {
        // Needs Window first, because the cell array must already have its 64 entries. A second
        // call for the same cell replaces its word instead of adding to it.
        IZones::LevelGrid &g = zones->map.grids[0];
        const uint32_t n = uint32_t(instances.size());
        // Instances are pooled by how many share a cell: single ones in pools[0], pairs in
        // pools[1]. The list must therefore hold at least one instance, as a count of 0 would
        // index before the first pool.
        CArray<IZones::Instance> &pool = zones->map.pools[n - 1];
        // Taken before the pushes, so it is the index of this cell's first instance; the others
        // follow it directly in the pool.
        const uint32_t first = pool.count;
        for (const IZones::Instance &i : instances)
            ArrayPush(&pool, i);
        // The word holds the count in the high bits and the first index in the low ones. Rows are
        // 8 cells long with the ring origin at 0, so cell (5, 5) is entry 45.
        g.cells.data[x + 8 * y] = n << IZones::kZnCellCountShift | first;
    }

    // Ids are those of the texture table, which start at 1; an id of 0 means no ground texture.
    // The default axes are perpendicular unit vectors with up towards negative z, the direction in
    // which heights grow here.
    static IZones::Instance Tuft(uint32_t id, Vec3 position, Vec3 forward = {0, 1, 0}, Vec3 up = {0, 0, -1}) {
        IZones::Instance i{};
        i.groundId = id;
        i.position = position;
        i.forward = forward;
        i.up = up;
        return i;
    }

    // Also runs after tests that built no atlas or never called Window, so both release calls have
    // to accept that there is nothing to release. Clusters go before the atlas they are drawn
    // with, and the zones that hold both go last.
    void Destroy() {
        for (int32_t y = 0; y < 8; y += 4)
            for (int32_t x = 0; x < 8; x += 4)
                ZnReleaseCluster(zones, x, y);
        ZnReleaseGroundAtlas(zones);
        // Takes back the use that Make counted by hand, as no zone exists that would release it.
        if (def)
            def->users = 0;
        ZnDestroy(zones);
        // Both pointers are cleared because def belongs to the zones' definitions and is of no use
        // once they are gone.
        zones = nullptr;
        def = nullptr;
    }

    // Holds the generated models as well as the case and chunk files that single tests write.
    TempDir dir;
    ZnZones *zones = nullptr;
    IZones::ZoneDef *def = nullptr;
};

// Names compare without regard to case, so "GRASS" repeats "grass": it neither changes the 64 x 64
// size nor uses up an id. The ids come out as grass 1, Stone 2 and fern 3.
TEST_F(ZnCoverTest, TheTextureTableKeepsTheFirstOfEachNameAndItsSize) {
    zones = ZnCreate(MapRect{0.0f, 0.0f, 3072.0f, 3072.0f}, 0);
    const char16_t *names[4] = {u"grass", u"Stone", u"GRASS", u"fern"};
    const uint8_t codes[4] = {kCode64, kCode32x16, 0, 13};
    ZnGroundTexturesLoad(&zones->ground, 4, names, codes);
    const IZones::GroundTexture *grass = ZnGroundTextureGet(&zones->ground, u"Grass");
    ASSERT_TRUE(grass);
    EXPECT_EQ(grass->id, 1u);
    EXPECT_EQ(grass->width, 64u);
    EXPECT_EQ(grass->height, 64u) << "the second listing of a name changes nothing";
    const IZones::GroundTexture *fern = ZnGroundTextureGet(&zones->ground, u"fern");
    ASSERT_TRUE(fern);
    EXPECT_EQ(fern->id, 3u) << "ids count the names in order of first appearance";
    EXPECT_EQ(fern->width, 1024u);
    // Two values per name, width then height, in the order asked and not in table order.
    uint32_t sizes[4] = {};
    const char16_t *asked[2] = {u"stone", u"fern"};
    EXPECT_EQ(ZnGroundSizes(&zones->ground, 2, asked, sizes), 1);
    EXPECT_EQ(std::vector<uint32_t>(sizes, sizes + 4), (std::vector<uint32_t>{32, 16, 1024, 512}));
    const char16_t *missing[1] = {u"moss"};
    LogCapture log;
    EXPECT_EQ(ZnGroundSizes(&zones->ground, 1, missing, sizes), 0) << "a name without a record is refused";

    // The load starts a new table and counts ids from 1 again, so records fetched earlier must not
    // be used after it; the checks below look them up anew.
    const char16_t *next[1] = {u"moss"};
    const uint8_t nextCode[1] = {0};
    ZnGroundTexturesLoad(&zones->ground, 1, next, nextCode);
    EXPECT_EQ(ZnGroundTextureGet(&zones->ground, u"grass"), nullptr) << "the next import replaces the table";
    ASSERT_TRUE(ZnGroundTextureGet(&zones->ground, u"moss"));
    EXPECT_EQ(ZnGroundTextureGet(&zones->ground, u"moss")->id, 1u);
}

TEST_F(ZnCoverTest, GroundCoverWithoutATextureRecordFailsTheAtlas) {
    // The two files share a name but not a directory. Listing the first does not serve the second,
    // so a record is found by the whole path.
    const std::u16string tuft = Cluster("a/tuft.mdl"), other = Cluster("b/tuft.mdl");
    Make({tuft, other}, {kCode64}, {tuft});
    LogCapture log;
    EXPECT_EQ(ZnBuildGroundAtlas(zones), 0) << "the import fails as corrupt instead of asserting";
    // A failed build leaves no atlas texture behind.
    EXPECT_EQ(zones->map.atlasTexture, nullptr);
}

TEST_F(ZnCoverTest, TheAtlasHoldsEveryUsedCoverInItsSlot) {
    const std::u16string a = Cluster("a/tuft.mdl"), b = Cluster("b/tuft.mdl"), t = Cluster("translucent.mdl");
    const std::u16string unused = Cluster("missing.mdl");
    // The listing gives unused id 1, a id 2, b id 3 and t id 4. The definition names a twice, yet
    // it takes one slot in the atlas.
    Make({a, b, t, a}, {kCode64, kCode64, kCode64, kCode32x16}, {unused, a, b, t});
    ASSERT_EQ(ZnBuildGroundAtlas(zones), 1);
    ZnZoneMap &map = zones->map;
    ASSERT_TRUE(map.atlasTexture);
    ASSERT_EQ(map.atlas.count, 5u) << "one record per texture id, slot 0 unused";
    EXPECT_EQ(map.atlas.data[1].geoset, nullptr) << "a listed texture no definition uses has no record";
    // Two 64 x 64 and one 32 x 16 pack into 128 x 128: the 64s side by
    // side in the upper half, the small one below the first.
    const struct {
        uint32_t id;
        // The offset is in u[0] and v[1], the scale in the last element of each. For id 4 in the
        // 128 x 128 atlas the scales are 32/128 = 0.25 and 16/128 = 0.125, and the v offset is
        // 64/128 = 0.5.
        float u[3], v[3];
        uint32_t flags;
    } want[] = {
        {2, {0.0f, 0.0f, 0.5f}, {0.0f, 0.0f, 0.5f}, 0},
        {3, {0.5f, 0.0f, 0.5f}, {0.0f, 0.0f, 0.5f}, 0},
        {4, {0.0f, 0.0f, 0.25f}, {0.0f, 0.5f, 0.125f}, 1},
    };
    for (const auto &w : want) {
        SCOPED_TRACE(w.id);
        const IZones::AtlasRecord &r = map.atlas.data[w.id];
        EXPECT_TRUE(r.geoset);
        // Exact comparison is fine, as these values are sums of powers of two and have no rounding
        // error.
        EXPECT_EQ(std::vector<float>(r.u, r.u + 3), std::vector<float>(w.u, w.u + 3));
        EXPECT_EQ(std::vector<float>(r.v, r.v + 3), std::vector<float>(w.v, w.v + 3));
        EXPECT_EQ(r.flags, w.flags);
    }
}

// A model that is absent or refused does not fail the build, unlike a missing texture record. The
// quad has 4 vertices and 6 indices, which is two triangles.
TEST_F(ZnCoverTest, CoverWithoutAModelGetsAPlaceholderQuad) {
    const std::u16string missing = Cluster("missing.mdl"), refused = Cluster("two_geosets.mdl");
    Make({missing, refused}, {kCode32x16, kCode64}, {missing, refused});
    LogCapture log;
    ASSERT_EQ(ZnBuildGroundAtlas(zones), 1);
    for (uint32_t id : {1u, 2u}) {
        const GrGeoset *g = GrGeosetFromHandle(zones->map.atlas.data[id].geoset);
        ASSERT_TRUE(g);
        EXPECT_EQ(g->vertexCount, 4u);
        EXPECT_EQ(g->indices.count, 6u);
    }
}

TEST_F(ZnCoverTest, ClusterVerticesAreTheInstancesPlacedGeometry) {
    const std::u16string a = Cluster("a/tuft.mdl"), b = Cluster("b/tuft.mdl");
    Make({a, b}, {kCode64, kCode32x16}, {a, b});
    ASSERT_EQ(ZnBuildGroundAtlas(zones), 1);
    Window();
    // A fixed seed keeps the instances the same from run to run, so a failure can be repeated.
    std::mt19937 rng(137);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<IZones::Instance> all;
    for (int32_t y = 0; y < 4; ++y) {
        for (int32_t x = 0; x < 4; ++x) {
            // Gives cells of 0, 1 and 2 instances, so both pools are used. Empty cells are skipped
            // because Store needs at least one. Over the 16 cells this makes 15 instances.
            const uint32_t n = (x + y) % 3;
            if (!n)
                continue;
            std::vector<IZones::Instance> cell;
            for (uint32_t k = 0; k < n; ++k) {
                // A random orthonormal pair.
                Vec3 f{unit(rng), unit(rng), unit(rng)};
                Vec3Normalize(&f);
                // The cross product is perpendicular to f whatever the second vector is, so only
                // its length needs correcting afterwards.
                Vec3 u = Vec3Cross(f, Vec3{unit(rng), unit(rng), unit(rng)});
                Vec3Normalize(&u);
                // The id alternates with k and x, so a cell of two holds both textures. The
                // heights differ from column to column, which makes their mean a real check
                // further down.
                cell.push_back(
                    Tuft(1 + (k + x) % 2, Vec3{x * 96.0f + 10.0f * k, y * 96.0f + 30.0f, -float(5 * x + k)}, f, u));
            }
            Store(x, y, cell);
            all.insert(all.end(), cell.begin(), cell.end());
        }
    }
    ZnBuildCluster(zones, 0, 0);
    IZones::Cluster *c = ZnClusterAt(zones, 0, 0);
    ASSERT_TRUE(c && c->model);
    // A block is 4 cells of 96 units, or 384, so the first one has its centre at 192.
    EXPECT_EQ(c->centerX, 192.0f);
    EXPECT_EQ(c->centerY, 192.0f);
    double sum = 0.0;
    for (const IZones::Instance &i : all)
        sum += i.position.z;
    EXPECT_FLOAT_EQ(c->height, float(sum / all.size()));
    EXPECT_EQ(c->alpha, 255u);
    EXPECT_EQ(c->flags, 0u) << "no light texture: the atlas alone";
    EXPECT_EQ(c->lightOffset[0], 0.0f);
    EXPECT_EQ(c->lightOffset[1], 0.0f) << "the second chunk from the north ends at the map's south edge";

    const CGrModel *model = GrModelFromHandle(c->model);
    ASSERT_EQ(model->partCount, 1u);
    const GrGeoset *g = model->parts[0].geoset;
    const std::string cases = dir.Path() + "/cluster.txt";
    std::ofstream out(cases);
    // Nine significant digits are enough to bring a float back unchanged from text.
    out.precision(9);
    for (const IZones::Instance &i : all) {
        const IZones::AtlasRecord &r = zones->map.atlas.data[i.groundId];
        // The last four numbers are the atlas u offset, u scale, v offset and v scale that the
        // script needs to work out the expected texture coordinates.
        out << "inst " << i.position.x << ' ' << i.position.y << ' ' << i.position.z << ' ' << i.forward.x << ' '
            << i.forward.y << ' ' << i.forward.z << ' ' << i.up.x << ' ' << i.up.y << ' ' << i.up.z << ' ' << r.u[0]
            << ' ' << r.u[2] << ' ' << r.v[1] << ' ' << r.v[2] << '\n';
    }
    // Texture coordinates come last in a vertex, so the stride of the same format without its
    // texture bits is their byte offset.
    const uint32_t texAt = GrFvfGetStride(g->store->format & ~uint32_t(GR_FVF_TEX_MASK));
    for (uint32_t v = 0; v < g->vertexCount; ++v) {
        float p[3], uv[2];
        memcpy(p, g->store->bytes.data + size_t(v) * g->stride, 12);
        memcpy(uv, g->store->bytes.data + size_t(v) * g->stride + texAt, 8);
        out << "vert " << p[0] << ' ' << p[1] << ' ' << p[2] << ' ' << uv[0] << ' ' << uv[1] << '\n';
    }
    // Closing flushes the stream; otherwise the script could read a file that lacks its end.
    out.close();
    const std::string script = VdSourcePath("/tests/Engine/Map/zn_cluster_model.py");
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " + script + " " + cases);
    EXPECT_EQ(run.status, 0) << run.output;
    // The script must also report 8 vertices per instance, here 8 x 15 = 120, so a cluster with
    // too few vertices cannot pass unnoticed.
    EXPECT_EQ(run.output, "ok " + std::to_string(8 * all.size()) + "\n");
}

TEST_F(ZnCoverTest, ABlockWithoutGroundCoverHasNoCluster) {
    const std::u16string a = Cluster("a/tuft.mdl");
    Make({a}, {kCode64}, {a});
    ASSERT_EQ(ZnBuildGroundAtlas(zones), 1);
    Window();
    Store(5, 5, {Tuft(0, Vec3{500, 500, 0})});  // an instance of no ground texture
    ZnBuildCluster(zones, 4, 4);
    // The cluster's slot exists for a block inside the window even when nothing grows there; only
    // its model stays null.
    ASSERT_TRUE(ZnClusterAt(zones, 4, 4));
    EXPECT_EQ(ZnClusterAt(zones, 4, 4)->model, nullptr);
    EXPECT_EQ(ZnClusterAt(zones, 8, 0), nullptr) << "outside the window";
    zones->map.viewer = Vec3{0, 0, 0};
    IZones::Cluster *c = ZnClusterAt(zones, 4, 4);
    zones->map.visible[kZnVisibleClusters0].count = 0;
    // Put on the visible list by hand, so that it is the null model and not the visibility step
    // that keeps the cluster out of the draw list.
    ArrayPush(&zones->map.visible[kZnVisibleClusters0], static_cast<void *>(c));
    CArray<void *> list;
    ZnRenderClusters(zones, 0, &list);
    EXPECT_EQ(list.count, 0u) << "nothing to draw";
}

TEST_F(ZnCoverTest, ClustersFadeBetweenTheFadeStartAndTheCullRadius) {
    ZnZoneMap map{};
    IZones::Cluster c{};
    c.centerX = 1000.0f;
    c.centerY = -500.0f;
    // A value that is not among the expected ones, so a call that leaves alpha alone fails.
    c.alpha = 77;
    const struct {
        uint32_t detail;
        float distance;
        uint8_t alpha;
    } cases[] = {
        // At detail 1 opaque to 1440 and gone from 2208; at 2 from 7200 to
        // 7968; a quarter of the way alpha 0.75 (191).
        {1, 0.0f, 255},  {1, 1440.0f, 255}, {1, 1632.0f, 191}, {1, 2200.0f, 3}, {1, 2208.0f, 0},
        {1, 5000.0f, 0}, {2, 7200.0f, 255}, {2, 7392.0f, 191}, {2, 7968.0f, 0}, {3, 11040.0f, 255},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.distance);
        map.detail = k.detail;
        // The factors 0.6 and 0.8 keep the horizontal distance equal to k.distance. The viewer's
        // height of -300 must not count: with it, 1440 would become about 1471 and alpha about 245
        // instead of 255.
        map.viewer = Vec3{c.centerX + k.distance * 0.6f, c.centerY - k.distance * 0.8f, -300.0f};
        ZnClusterFade(&map, &c);
        EXPECT_EQ(c.alpha, k.alpha);
    }
}

TEST_F(ZnCoverTest, TheMaterialFollowsTheDeviceAndTriesProgramsOnce) {
    HGrTexture light = GrBuildColorTexture(0xFF808080u), atlas = GrBuildColorTexture(0xFFFFFFFFu);
    // The answer for the prepare command is set before the device is opened again, so it already
    // holds for anything the new mode asks. The last check confirms that the device took the caps.
    auto reopen = [&](uint32_t caps, DdiResult prepared) {
        backEnd.results[DDI_CMD_PREPARE_PROGRAM] = prepared;
        GrDeviceSetModeParam(device, kGrModeWindowed, kGrParamCaps, caps);
        GrDeviceSetMode(device, kGrModeWindowed);
        GrDeviceApplySettings(device);
        ASSERT_EQ(GrDeviceGetParam(nullptr, kGrParamCaps), caps);
    };
    // Counts the prepare commands the back end has recorded.
    auto prepares = [&] {
        uint32_t n = 0;
        for (uint32_t code : backEnd.Codes())
            n += code == DDI_CMD_PREPARE_PROGRAM;
        return n;
    };
    struct Case {
        const char *what;
        uint32_t caps;
        bool light;
        uint32_t translucent;
        uint8_t flags;
    } cases[] = {
        {"no programs: the atlas alone", 0, true, 1, 0},
        {"programs without the light texture", 0x808000, false, 0, 0},
        {"programs and the light texture: the material file", 0x808000, true, 0, kZnClusterLight},
        {"the translucent file", 0x808000, true, 1, kZnClusterLight | kZnClusterTranslucent},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reopen(c.caps, kDdiOk);
        // The outcome of trying the program is kept in the map, so a fresh map per case stops one
        // case from deciding the next.
        ZnZoneMap map{};
        map.materialState = kZnMaterialNotTried;
        // Filled with a value no case expects, since the call must write the flags even when they
        // are 0.
        uint8_t flags = 0xEE;
        HGrMaterial m = ZnClusterMaterial(&map, c.light ? light : nullptr, atlas, c.translucent, &flags);
        EXPECT_TRUE(m);
        EXPECT_EQ(flags, c.flags);
        // None of these caps values leads to a program being prepared; that takes the caps used in
        // the second loop.
        EXPECT_EQ(prepares(), 0u);
        // Each call hands the test a material handle of its own to close.
        if (m)
            HandleClose(HandleOf(m));
    }

    for (DdiResult answer : {DdiResult(kDdiOk), DdiResult(1)}) {
        SCOPED_TRACE(answer);
        reopen(0x808200, answer);
        ZnZoneMap map{};
        map.materialState = kZnMaterialNotTried;
        // Read after the reopening, so the difference below counts the three rounds alone.
        const uint32_t before = prepares();
        for (int round = 0; round < 3; ++round) {
            uint8_t flags = 0xEE;
            HGrMaterial m = ZnClusterMaterial(&map, light, atlas, 1, &flags);
            EXPECT_TRUE(m);
            // When the device refuses, the material falls back to the atlas alone and the flags
            // say so, although a light texture and translucency were asked for.
            EXPECT_EQ(flags, answer == kDdiOk ? kZnClusterLight | kZnClusterTranslucent : 0);
            if (m)
                HandleClose(HandleOf(m));
        }
        // The first round settles materialState; the other two go by it, after a refusal just as
        // after a success.
        EXPECT_EQ(prepares() - before, 1u) << "the device is asked once";
        EXPECT_EQ(map.materialState, answer == kDdiOk ? kZnMaterialProgram : 0u);
    }
    HandleClose(HandleOf(light));
    HandleClose(HandleOf(atlas));
}

TEST_F(ZnCoverTest, AnImportedZoneGrowsClustersAndCoverWithoutARecordIsCorrupt) {
    const std::string model = AsciiOf(Cluster("a/tuft.mdl").c_str());
    const std::string script = VdSourcePath("/tests/Engine/Map/zn_cover_chunk.py");
    const CommandRun run =
        RunCommand(std::string(VdSystemPython()) + " " + script + " " + dir.Path() + " '" + model + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    // The names form a list in which each ends with a zero and an empty name closes it, hence the
    // two zeros.
    std::u16string deps = WideOf(model);
    deps += u'\0';
    deps += u'\0';
    const MapRect rect{-3072.0f, -3072.0f, 3072.0f, 3072.0f};
    {
        const std::vector<uint8_t> bad = ReadFileBytes(dir.Path() + "/cover_missing.full");
        // An empty file would be refused too, and the check below would then pass for the wrong
        // reason.
        ASSERT_FALSE(bad.empty());
        LogCapture log;
        EXPECT_EQ(ZnImport(rect, 0, uint32_t(bad.size()), bad.data(), deps.c_str()), nullptr)
            << "ground cover without a texture record is corrupt data";
    }
    const std::vector<uint8_t> full = ReadFileBytes(dir.Path() + "/cover.full");
    ZnZones *imported = ZnImport(rect, 0, uint32_t(full.size()), full.data(), deps.c_str());
    ASSERT_TRUE(imported);
    EXPECT_TRUE(imported->map.atlasTexture);
    // One listed texture plus the unused slot 0.
    ASSERT_EQ(imported->map.atlas.count, 2u);
    EXPECT_TRUE(imported->map.atlas.data[1].geoset);

    const MapParams settings{rect, 0, {0, 0, 0, 0}};
    TrnTerrain *terrain = TrnCreate(&settings, 0);
    ASSERT_TRUE(terrain);
    ZnSetTerrain(imported, terrain);
    // A single update is enough to build the clusters around the viewer.
    ZnUpdate(imported, Vec3{0.0f, 0.0f, -300.0f}, Vec3{0.0f, 100.0f, 0.0f});
    uint32_t built = 0, tufts = 0;
    for (uint32_t i = 0; i < imported->map.clusters.count; ++i) {
        const IZones::Cluster &c = imported->map.clusters.data[i];
        if (!c.model)
            continue;
        ++built;
        // The zone's 4 x 4 blocks of 384 units reach 768 from the origin on each side; half a
        // block is added as a margin.
        EXPECT_LE(std::fabs(c.centerX), 768.0f + 192.0f) << "clusters only where the zone is";
        EXPECT_LE(std::fabs(c.centerY), 768.0f + 192.0f);
        // Each tuft has 8 vertices, so the vertex count gives the number of instances.
        tufts += GrModelFromHandle(c.model)->parts[0].geoset->vertexCount / 8;
    }
    EXPECT_GT(built, 0u);
    EXPECT_LE(built, 16u) << "the zone covers 4 x 4 blocks";
    // Holds only if at least one cluster joins several tufts in its model.
    EXPECT_GT(tufts, built);
    // The zones go first, since they were given the terrain and must not outlive it.
    ZnDestroy(imported);
    TrnDestroy(terrain);
}

TEST_F(ZnCoverTest, LitClustersMapTheGroundIntoTheirChunksLightTexture) {
    const std::u16string a = Cluster("a/tuft.mdl");
    Make({a}, {kCode64}, {a});
    ASSERT_EQ(ZnBuildGroundAtlas(zones), 1);
    Window();
    // A cell is 96 units wide, so 150 falls in cell 1 and 530 in cell 5, which puts the two tufts
    // in different blocks.
    Store(1, 1, {Tuft(1, Vec3{150, 150, -10})});
    Store(5, 5, {Tuft(1, Vec3{530, 530, -10})});
    ZnBuildCluster(zones, 0, 0);
    ZnBuildCluster(zones, 4, 4);
    IZones::Cluster *lit = ZnClusterAt(zones, 0, 0), *far = ZnClusterAt(zones, 4, 4);
    ASSERT_TRUE(lit && lit->model && far && far->model);
    // As if drawn with the light texture of the chunk {0, 3072} x {3072, 6144}.
    lit->flags |= kZnClusterLight;
    // The offsets are the negated west and south edges of the chunk.
    lit->lightOffset[0] = 0.0f;
    lit->lightOffset[1] = -3072.0f;
    ZnZoneMap &map = zones->map;
    map.detail = 1;
    map.viewer = Vec3{192.0f, 192.0f, 0.0f};
    // The viewer is then about 3024 from this cluster and directly over the other, which stays
    // opaque. Rendering has to work out the fade itself, as both were built with alpha 255.
    far->centerX = 192.0f + 3000.0f;  // past the cull radius of 2208
    for (IZones::Cluster *c : {lit, far})
        ArrayPush(&map.visible[kZnVisibleClusters0], static_cast<void *>(c));
    CArray<void *> list;
    ZnRenderClusters(zones, 0, &list);
    ASSERT_EQ(list.count, 1u) << "a cluster faded to 0 is not drawn";
    EXPECT_EQ(list.data[0], static_cast<void *>(lit->model));
    const CGrModel *m = GrModelFromHandle(lit->model);
    ASSERT_GE(m->textureTransforms.count, 1u);
    const GrTransform &t = m->textureTransforms.data[0];
    // World (x, y) to (u, v): u from the chunk's west edge, v from its north.
    const struct { float x, y, u, v; } points[] = {{0, 3072, 0, 1}, {3072, 6144, 1, 0}, {768, 5376, 0.25f, 0.25f}};
    for (const auto &p : points) {
        // Rows are the outputs and column 3 the translation. Column 2, the factor for height, is
        // left out because the mapping is checked on the ground plane.
        const float u = t.m[0][0] * p.x + t.m[0][1] * p.y + t.m[0][3];
        const float v = t.m[1][0] * p.x + t.m[1][1] * p.y + t.m[1][3];
        EXPECT_NEAR(u, p.u, 1e-6) << p.x << ", " << p.y;
        EXPECT_NEAR(v, p.v, 1e-6) << p.x << ", " << p.y;
    }
}

}  // namespace
