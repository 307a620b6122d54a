// The world map view over the recording device and a fixture world row:
// its grid and fade geometry and its footprint points and marker angles
// against gm_map_view_model.py, and which models each frame draws in
// which groups with which colour bytes at zoom blends 0, 0.5 and 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Const/ConstApi.h"
#include "Const/ConstTestRows.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrGeoInt.h"
#include "Engine/Gr/GrModelInt.h"
#include "Engine/Gr/GrRecorder.h"
#include "Game/Map/GmMapApi.h"
#include "Game/Map/GmMapInt.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace gm_map_view_test {

std::string Model(const std::string &args) {
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Game/Map/gm_map_view_model.py") + " " + args);
    EXPECT_EQ(run.status, 0) << run.output;
    return run.output;
}

std::vector<std::vector<float>> Rows(const std::string &text) {
    std::vector<std::vector<float>> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        std::vector<float> r;
        // Reading stops at the first token that is not a number. Lines without a leading number
        // are dropped, so row indices count lines of data, which the footprint test relies on to
        // find its header, trail and points.
        for (float f; in >> f;)
            r.push_back(f);
        if (!r.empty())
            rows.push_back(r);
    }
    return rows;
}

// Each vertex of a model's geosets: x, y, then the given texture values.
std::vector<std::vector<float>> Vertices(HGrModel model, bool withU) {
    std::vector<std::vector<float>> out;
    const CGrModel *m = GrModelFromHandle(model);
    for (uint32_t p = 0; p < m->partCount; ++p) {
        const auto *g = static_cast<const GrGeoset *>(GrModelGetPartGeometry(m, p));
        for (uint32_t k = 0; k < g->vertexCount; ++k) {
            float v[5];
            // A vertex is five floats in 20 bytes: the position in v[0] to v[2] and two texture
            // values in v[3] and v[4]. z is left out of both results, and v[3] appears only when
            // withU is set.
            std::memcpy(v, g->store->bytes.data + size_t(k) * 20, sizeof v);
            if (withU)
                out.push_back({v[0], v[1], v[3], v[4]});
            else
                out.push_back({v[0], v[1], v[4]});
        }
    }
    return out;
}

// Sorting both sides makes the comparison independent of the order in which the builder and the
// script emit their vertices. The sizes must match too, so a missing or doubled vertex is noticed.
void ExpectSameSets(std::vector<std::vector<float>> got, std::vector<std::vector<float>> want) {
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        for (size_t k = 0; k < want[i].size(); ++k)
            EXPECT_NEAR(got[i][k], want[i][k], 1e-3) << "vertex " << i << " value " << k;
}

struct Fake {
    std::vector<uint16_t> trail;
    uint32_t trailW = 0, trailH = 0;
    uint32_t trailReads = 0;
};
// The footprint callback has no captures and finds the trail through this pointer, which the
// fixture sets before it installs the callback.
Fake *g_fake;

const GmMapWorld kWorld = {
    [] { return 0u; },
    [] { return 3u; },
    [] { return 0u; },
    [](MapRect *out) {
        *out = MapRect{0, 0, 0, 0};
    },
    [](uint32_t *w, uint32_t *h) -> const CBitArray * {
        *w = *h = 0;
        return nullptr;
    },
    [](uint32_t *bytes) -> const uint8_t * {
        *bytes = 0;
        return nullptr;
    },
    [] { return 877u; },
    [] { return 0u; },
    [] { return 0u; },
    [] { return 0u; },
};
// No tile ever gets a name, so no detail tile loads and the detail group of a frame stays empty.
const GmMapTileFiles kNoTiles = {
    [](uint32_t, uint32_t, uint32_t) -> FileName { return nullptr; },
    [](FileName) -> HFile { return nullptr; },
    [](HFile) -> uint32_t { return 0; },
    [](HFile, uint32_t *) -> void * { return nullptr; },
    [](HFile, void *) {},
    [](HFile) {},
};
const GmMapViewFiles kNoFiles = {
    [](uint32_t, uint32_t, uint32_t) -> FileName { return nullptr; },
    [](uint32_t, uint32_t, uint32_t) -> FileName { return nullptr; },
};

// Row 3: 4 x 2 detail tiles, 2 x 1 overview tiles of 512, 2 x 1 coarse
// tiles of (4 x 512 / 8) / 2 = 128 texels; the painted world 2,048 x 1,024.
constexpr WorldDef kRow = {0, 4, 2, 2, 1, 512, 2, 1, 0, 0, 2048, 1024};

class GmMapView : public ::testing::Test {
protected:
    void SetUp() override {
        g_fake = &fake;
        device = GrRecordedDeviceOpen(backEnd);
        ASSERT_TRUE(device);
        // The row must be there before a test creates a view, as the level sizes and tile counts
        // come from it.
        ConstSupplyWorldForTest(3, kRow);
        GmMapSetWorldForTest(&kWorld);
        GmMapSetTileFilesForTest(&kNoTiles);
        GmMapSetViewFilesForTest(&kNoFiles);
        GmMapSetViewFootprints([](uint32_t *w, uint32_t *h) -> const uint8_t * {
            ++g_fake->trailReads;
            *w = g_fake->trailW;
            *h = g_fake->trailH;
            // The trail is kept as 16-bit values and passed as bytes. An empty trail is reported
            // as null, not as a pointer to nothing.
            return g_fake->trail.empty() ? nullptr : reinterpret_cast<const uint8_t *>(g_fake->trail.data());
        });
    }
    void TearDown() override {
        MapViewDestroy(view);
        GmMapSetViewFootprints(nullptr);
        GmMapSetViewFilesForTest(nullptr);
        GmMapSetTileFilesForTest(nullptr);
        GmMapSetWorldForTest(nullptr);
        ConstClearTestRowsForTest();
        GrRecordedDeviceClose(device);
        g_fake = nullptr;
    }

    // The last frame's non-empty groups: each model named and its colour.
    std::vector<std::vector<std::pair<std::string, uint32_t>>> Drawn() const {
        const GmMapViewStatus s = MapViewGetStatus(view);
        // Models a view was made without are all null here and share one key; a map keeps just one
        // entry for it, so the list can be fixed whatever the view holds.
        const std::map<HGrModel, std::string> names = {
            {s.overview, "overview"},   {s.coarse, "coarse"},       {s.overlay, "overlay"},  {s.animated1, "animated1"},
            {s.animated2, "animated2"}, {s.footprints, "footprints"}, {s.edgeFade, "fade"},
        };
        std::vector<std::vector<std::pair<std::string, uint32_t>>> groups;
        // groups holds start indices into drawn, and group g ends where g + 1 starts, so the last
        // entry is only an end. Writing g + 1 < groupCount also keeps a count of 0 from wrapping.
        for (uint32_t g = 0; g + 1 < s.groupCount; ++g) {
            if (s.groups[g] == s.groups[g + 1])
                continue;
            groups.emplace_back();
            for (uint32_t k = s.groups[g]; k < s.groups[g + 1]; ++k) {
                const auto it = names.find(s.drawn[k]);
                // A drawn model the status does not name becomes "other"; the frontier test counts
                // its bands this way. The colour of part 0 stands for the whole model.
                groups.back().emplace_back(it == names.end() ? "other" : it->second,
                                           GrModelFromHandle(s.drawn[k])->parts[0].color);
            }
        }
        return groups;
    }

    // One frame: the view's models leave the render queue at its end.
    void Frame(bool marker = false) {
        MapViewRender(view);
        if (marker)
            MapViewDrawMarker(view);
        GrDeviceEndFrame(device);
    }

    Fake fake;
    GrRecorder backEnd;
    HGrDevice device = nullptr;
    CMapView *view = nullptr;
};

TEST(GmMapViewModel, GridQuadsAndHalfTexelCoordinatesMatchTheModel) {
    GrRecorder backEnd;
    HGrDevice device = GrRecordedDeviceOpen(backEnd);
    ASSERT_TRUE(device);
    struct Case {
        float rect[4];
        uint32_t cols, rows, tw, th, f;
    };
    // The overview's overlapping cells and the coarse level's plain ones.
    for (const Case &c : {Case{{0, -1024, 2048, 0}, 2, 1, 512, 512, 1}, Case{{0, -1536, 4096, 0}, 4, 2, 128, 128, 0},
                          Case{{100, -300, 740, -20}, 3, 2, 64, 32, 1}}) {
        std::vector<HGrMaterial> materials(c.cols * c.rows);
        for (HGrMaterial &m : materials)
            m = GrBuildColorMaterialDefault(0xFF000000u);
        HGrModel model = MapBuildGridModel(c.rect, c.cols, c.rows, c.tw, c.th, c.f, materials.data());
        ASSERT_TRUE(model);
        EXPECT_EQ(GrModelFromHandle(model)->partCount, c.cols * c.rows) << "one geoset a cell";
        std::ostringstream args;
        // The script gets the same rectangle, counts, texture size and last argument as the
        // builder, so both sides compute from one set of inputs.
        args << "grid " << c.rect[0] << " " << c.rect[1] << " " << c.rect[2] << " " << c.rect[3] << " " << c.cols
             << " " << c.rows << " " << c.tw << " " << c.th << " " << c.f;
        ExpectSameSets(Vertices(model, true), Rows(Model(args.str())));
        HandleClose(HandleOf(model));
        for (HGrMaterial m : materials)
            HandleClose(HandleOf(m));
    }
    GrRecordedDeviceClose(device);
}

TEST(GmMapViewModel, EdgeFadeCoversTheBandAndRampsInsideTheWorld) {
    GrRecorder backEnd;
    HGrDevice device = GrRecordedDeviceOpen(backEnd);
    ASSERT_TRUE(device);
    // y is negative inside the world, as in the view's models: the inner rectangle spans y -1020
    // to -4, and the outer one surrounds it on all four sides.
    const float inner[4] = {4, -1020, 2044, -4}, outer[4] = {-300, -1400, 2300, 200};
    HGrModel model = MapBuildEdgeFade(inner, outer, 85, nullptr);
    ASSERT_TRUE(model);
    ExpectSameSets(Vertices(model, false), Rows(Model("fade 4 -1020 2044 -4 -300 -1400 2300 200 85")));
    const auto *g = static_cast<const GrGeoset *>(GrModelGetPartGeometry(GrModelFromHandle(model), 0));
    EXPECT_EQ(g->indices.Count(), 48u) << "16 triangles";
    // Every vertex is used, and each triangle is a real one.
    std::vector<int> used(16);
    // at() throws on an index of 16 or more, so the loop also checks that no triangle points past
    // the 16 vertices.
    for (uint32_t k = 0; k < g->indices.Count(); ++k)
        used.at(g->indices[k]) = 1;
    EXPECT_EQ(std::count(used.begin(), used.end(), 1), 16);
    // Rebuilt in place with a narrower band.
    EXPECT_EQ(MapBuildEdgeFade(inner, outer, 16, model), model);
    ExpectSameSets(Vertices(model, false), Rows(Model("fade 4 -1020 2044 -4 -300 -1400 2300 200 16")));
    // One close is enough, because the rebuild gave back the same handle.
    HandleClose(HandleOf(model));
    GrRecordedDeviceClose(device);
}

TEST_F(GmMapView, EachBlendDrawsItsLevelsInOrderWithTheirAlphas) {
    view = MapViewCreate(3, 1);
    const GmMapViewStatus s = MapViewGetStatus(view);
    ASSERT_TRUE(s.overview && s.coarse && s.edgeFade);
    EXPECT_EQ(s.coarseSide, 128u);
    EXPECT_EQ(GrModelFromHandle(s.overview)->partCount, 2u) << "a row without overview files still has its cells";
    // A trail of one print so the footprint group draws.
    fake.trail = {0x8000};
    fake.trailW = fake.trailH = 1;
    MapViewSetShowFootprints(view, 1);
    MapViewSetAreaRect(view, GmMapArea{0, 0, 100, 100});
    const float visible[4] = {0, 0, 1024, 512};
    MapViewSetVisibleRect(view, visible);
    MapViewSetViewAlpha(view, 1.0f);
    const uint32_t white = 0xFFFFFFFFu;
    // Two kinds of fading are told apart: grey scales all four colour bytes, alpha the top byte
    // alone over white. For 127 they give 0x7F7F7F7F and 0x7FFFFFFF.
    const auto grey = [](uint32_t a) { return a << 24 | a << 16 | a << 8 | a; };
    const auto alpha = [](uint32_t a) { return a << 24 | 0xFFFFFFu; };
    using Groups = std::vector<std::vector<std::pair<std::string, uint32_t>>>;
    const auto one = [](const char *name, uint32_t color) { return std::vector<std::pair<std::string, uint32_t>>{{name, color}}; };
    struct Case {
        float b;
        // Colour 0 still counts as drawn: at b 0 overlay, animated2 and footprints are submitted
        // with all bytes 0, whereas the coarse level is gone from the list at b 1. animated1 keeps
        // full white at 0.5 and has alpha 0 at 1.
        Groups groups;
        // The marker is at full alpha at both ends of the blend and at 127 (0.5 x 255, rounded
        // down) in the middle.
        uint32_t drawnMarker, markerAlpha;
    };
    // b 0.5: the detail pass (no tiles loaded: an empty tile group) at
    // 0.5^(1/4), then the coarse level at 1 - b.
    const Case cases[] = {
        {0.0f,
         {one("overview", white), one("coarse", white), one("overlay", 0), one("animated2", 0),
          one("animated1", white), one("footprints", 0), one("fade", white)},
         1, 255},
        {0.5f,
         {one("overview", white), one("coarse", alpha(127)), one("overlay", grey(127)), one("animated2", grey(127)),
          one("animated1", white), one("footprints", grey(127)), one("fade", white)},
         1, 127},
        {1.0f,
         {one("overview", white), one("overlay", white), one("animated2", white), one("animated1", alpha(0)),
          one("footprints", white), one("fade", white)},
         1, 255},
    };
    // One view goes through all blends, so each frame must set its colours anew and not keep what
    // the frame before left.
    for (const Case &c : cases) {
        MapViewSetZoomBlend(view, c.b);
        Frame();
        EXPECT_EQ(Drawn(), c.groups) << "b " << c.b;
        EXPECT_EQ(MapViewGetStatus(view).drawnMarker, c.drawnMarker) << "b " << c.b;
        EXPECT_EQ(MapViewGetStatus(view).drawnMarkerAlpha, c.markerAlpha) << "b " << c.b;
    }
    // Half the view alpha halves every byte; footprints hidden leave their group out.
    MapViewSetShowFootprints(view, 0);
    // With b 0 the overlay and animated2 stay at 0, and 0.5 x 255 = 127.5 becomes 127 for the
    // rest. The fade scales all four bytes, the others only their alpha.
    MapViewSetViewAlpha(view, 0.5f);
    MapViewSetZoomBlend(view, 0.0f);
    Frame();
    EXPECT_EQ(Drawn(), (Groups{one("overview", alpha(127)), one("coarse", alpha(127)), one("overlay", 0),
                               one("animated2", 0), one("animated1", alpha(127)), one("fade", grey(127))}));
}

TEST_F(GmMapView, TheViewDrawsUnderItsOwnProjectionWhateverTheOwnerLeftOnTheStack) {
    view = MapViewCreate(3, 0);
    const float visible[4] = {100, 50, 612, 306};
    MapViewSetVisibleRect(view, visible);
    MapViewSetViewAlpha(view, 1.0f);
    // The view's own stacks: (x, -y) of the visible rectangle onto the view.
    GrTransPush(GR_TRANS_VIEW);
    GrTransPush(GR_TRANS_PROJECTION);
    GrTransLoadIdentity(GR_TRANS_VIEW);
    // The visible rectangle is 512 x 256 from (100, 50). Model y is negated, so it runs from -306
    // to -50; adding 50 + 256 moves that to 0 to 256, and subtracting 100 puts x at 0 to 512.
    GrTransTranslate(GR_TRANS_VIEW, Vec3{-100, 50 + 256, 0});
    GrTransLoadIdentity(GR_TRANS_PROJECTION);
    GrTransOrtho(GR_TRANS_PROJECTION, RectF{0, 0, 512, 256}, 1.0f);
    const Vec3 *want = nullptr;
    const Plane *planes = nullptr;
    GrTransGetFrustumPlanes(GrTransGetFrustum(), &planes, &want);
    const std::vector<Vec3> expected(want, want + 8);
    // An owner's projection of another rectangle left on the stack.
    GrTransLoadIdentity(GR_TRANS_PROJECTION);
    // A different rectangle on purpose: if the view drew under the current projection instead of
    // its own, the corners below would not match the expected ones.
    GrTransOrtho(GR_TRANS_PROJECTION, RectF{0, 0, 2000, 900}, 1.0f);
    Frame();
    GrTransPop(GR_TRANS_PROJECTION, 1);
    GrTransPop(GR_TRANS_VIEW, 1);
    const CGrModel *fade = GrModelFromHandle(MapViewGetStatus(view).edgeFade);
    // The drawn model carries the frustum it was submitted under, which is how the frame's
    // projection can be read back after the pops.
    ASSERT_TRUE(fade && fade->view);
    const Vec3 *got = nullptr;
    GrTransGetFrustumPlanes(fade->view, &planes, &got);
    for (uint32_t k = 0; k < 8; ++k) {
        EXPECT_NEAR(got[k].x, expected[k].x, 1e-3f) << k;
        EXPECT_NEAR(got[k].y, expected[k].y, 1e-3f) << k;
        EXPECT_NEAR(got[k].z, expected[k].z, 1e-3f) << k;
    }
}

TEST_F(GmMapView, WithoutAnimatedLayersTheyAreNeitherBuiltNorDrawn) {
    view = MapViewCreate(3, 0);
    const GmMapViewStatus s = MapViewGetStatus(view);
    EXPECT_FALSE(s.animated1);
    EXPECT_FALSE(s.animated2);
    MapViewSetViewAlpha(view, 1.0f);
    MapViewSetZoomBlend(view, 1.0f);
    Frame();
    const auto groups = Drawn();
    // Three groups at b 1: the coarse level is out at this blend, no tiles are loaded and
    // footprints were never switched on.
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0][0].first, "overview");
    EXPECT_EQ(groups[1][0].first, "overlay");
    EXPECT_EQ(groups[2][0].first, "fade");
}

TEST_F(GmMapView, ARowPastTheTableDrawsAnEmptyWorld) {
    // With no row to take sizes from, the view has no grid models, yet a frame must still draw and
    // end with the fade.
    view = MapViewCreate(40, 1);
    const GmMapViewStatus s = MapViewGetStatus(view);
    EXPECT_FALSE(s.overview);
    EXPECT_FALSE(s.coarse);
    MapViewSetViewAlpha(view, 1.0f);
    Frame();
    const auto groups = Drawn();
    ASSERT_FALSE(groups.empty());
    EXPECT_EQ(groups.back()[0].first, "fade");
}

TEST_F(GmMapView, TheTwoSidedRowsViewDrawsTheFrontierBandsAndOtherRowsNone) {
    // The same locations on row 2 (two sides) and row 3: two of the sides
    // close enough for an opaque border, one of neither side.
    ConstSupplyWorldForTest(2, kRow);
    // Sides 0 and 1 oppose each other 160 units apart. Maps 300 to 302 go to world 2, 310 and 311
    // to world 3, so both rows hold an opposing pair at the same points and only the row number
    // can make the difference.
    const struct {
        uint32_t map;
        int32_t x, y;
        uint32_t side;
    } rows[] = {{300, 1000, 500, 0}, {301, 1160, 500, 1}, {302, 1800, 900, 4},
                {310, 1000, 500, 0}, {311, 1160, 500, 1}};
    for (const auto &r : rows) {
        MissionDef row{};
        row.world = r.map < 310 ? 2 : 3;
        row.worldState = r.side;
        row.iconX = r.x;
        row.iconY = r.y;
        ConstSupplyMissionForTest(r.map, row);
    }
    // The frontier's models are the drawn ones the view does not name,
    // in the level group at the view's alpha.
    const auto bands = [&] {
        MapViewSetViewAlpha(view, 1.0f);
        MapViewSetZoomBlend(view, 0.0f);
        Frame();
        uint32_t n = 0;
        for (const auto &group : Drawn())
            for (const auto &[name, color] : group)
                if (name == "other") {
                    EXPECT_EQ(color, 0xFFFFFFFFu);
                    ++n;
                }
        return n;
    };
    view = MapViewCreate(2, 0);
    EXPECT_EQ(bands(), 2u) << "a band for each side";
    // The first location passes to no side: the rebuild drops both bands.
    MissionDef gone{};
    gone.world = 2;
    // With map 300 on side 4 only side 1 is left, and a frontier needs two sides, so both bands
    // go, not just one.
    gone.worldState = 4;
    gone.iconX = 1000;
    gone.iconY = 500;
    ConstSupplyMissionForTest(300, gone);
    EXPECT_EQ(bands(), 2u) << "kept until the view rebuilds its frontier";
    // Locations are read when a view is created or its frontier is rebuilt, not at each frame, so
    // changed rows show up only after this call.
    MapViewRebuildFrontier(view);
    EXPECT_EQ(bands(), 0u);
    MapViewDestroy(view);
    view = MapViewCreate(3, 0);
    EXPECT_EQ(bands(), 0u) << "a row of one side";
}

TEST_F(GmMapView, TheTileSpanIsTheSizeInTilesPlusOneFromTheFlooredOrigin) {
    view = MapViewCreate(3, 0);
    struct Case {
        float rect[4];
        uint32_t columns, rows;
        int32_t column, row;
    };
    // A tile is 512 units. 1000 x 300 rounds up to 2 x 1 tiles, and plus one gives 3 x 2. Origin
    // -700 / 512 = -1.37 floors to -2, where cutting off the fraction would give -1. The huge
    // rectangle is held to the world's 4 x 2 tiles plus one, 5 x 3.
    for (const Case &c : {Case{{0, 0, 1000, 300}, 3, 2, 0, 0}, Case{{600, 520, 1624, 1032}, 3, 2, 1, 1},
                          Case{{-10, -700, 502, -188}, 2, 2, -1, -2}, Case{{0, 0, 1e30f, 1e30f}, 5, 3, 0, 0}}) {
        MapViewSetTileRect(view, c.rect);
        const GmMapViewStatus s = MapViewGetStatus(view);
        EXPECT_EQ(s.spanColumns, c.columns) << c.rect[2];
        EXPECT_EQ(s.spanRows, c.rows) << c.rect[2];
        EXPECT_EQ(s.originColumn, c.column) << c.rect[0];
        EXPECT_EQ(s.originRow, c.row) << c.rect[1];
    }
}

TEST_F(GmMapView, TheDirectionMarkerPointsByTheSignRuleAndTheTargetTurns) {
    view = MapViewCreate(3, 0);
    // Each row of the script's output is one case: r[0] to r[3] the area, r[4] and r[5] the
    // player, r[6] and r[7] the target, r[8] the expected angle.
    for (const auto &r : Rows(Model("angles 40 11"))) {
        MapViewSetAreaRect(view, GmMapArea{uint32_t(r[0]), uint32_t(r[1]), uint32_t(r[2]), uint32_t(r[3])});
        MapViewSetPlayerPoint(view, Vec2{r[4], r[5]});
        // An unset point stands for no target, so marker 0 is tested alone here and marker 1 alone
        // further down.
        MapViewSetMarkers(view, 9, Vec2{r[6], r[7]}, Vec2{kGmMapUnset, kGmMapUnset});
        EXPECT_NEAR(MapViewGetStatus(view).markers[0].angle, r[8], 1e-4);
    }
    // Marker 1 turns pi/8 a second, kept in [0, 2 pi).
    MapViewSetMarkers(view, 9, Vec2{kGmMapUnset, kGmMapUnset}, Vec2{50, 50});
    // The angle falls as it turns: after 2 s it is 0 - pi/4, kept in range as 2 pi - 0.785398.
    // Another 14 s make 16 s, a full turn of 16 x pi/8, and bring it back to 0.
    MapViewTick(view, 2.0f);
    EXPECT_NEAR(MapViewGetStatus(view).markers[1].angle, 2 * 3.14159265f - 0.785398f, 1e-4);
    MapViewTick(view, 14.0f);
    EXPECT_NEAR(MapViewGetStatus(view).markers[1].angle, 0.0f, 1e-3);
    MapViewClearMarkers(view);
    EXPECT_FALSE(GmMapPointIsSet(Vec2{MapViewGetStatus(view).markers[1].x, MapViewGetStatus(view).markers[1].y}));
}

TEST_F(GmMapView, FootprintPointsFollowTheTrailAndRebuildOnACellChangeOnly) {
    const auto rows = Rows(Model("prints 5"));
    // The first row holds the trail's width and height, then the area's lowest x and highest y.
    // The next h rows are the trail cells, and the rows after them are the points expected.
    const uint32_t w = uint32_t(rows[0][0]), h = uint32_t(rows[0][1]);
    fake.trailW = w;
    fake.trailH = h;
    for (uint32_t j = 0; j < h; ++j)
        for (uint32_t i = 0; i < w; ++i)
            fake.trail.push_back(uint16_t(rows[1 + j][i]));
    view = MapViewCreate(3, 0);
    const uint32_t ax0 = uint32_t(rows[0][2]), ay1 = uint32_t(rows[0][3]);
    MapViewSetAreaRect(view, GmMapArea{ax0, ay1 - 200, ax0 + 200, ay1});
    MapViewSetShowFootprints(view, 1);
    MapViewSetViewAlpha(view, 1.0f);
    MapViewSetPlayerPoint(view, Vec2{float(ax0) + 1, float(ay1) - 1});
    Frame();
    GmMapViewStatus s = MapViewGetStatus(view);
    std::vector<std::vector<float>> got;
    for (uint32_t k = 0; k < s.footprintCount; ++k)
        got.push_back({s.footprintPoints[k].x, s.footprintPoints[k].y});
    ExpectSameSets(got, std::vector<std::vector<float>>(rows.begin() + 1 + h, rows.end()));
    // Each print a quad of 8 x 8 around it (y negated).
    const auto *set = static_cast<const GrDynaset *>(GrModelGetPartGeometry(GrModelFromHandle(s.footprints), 0));
    ASSERT_EQ(set->vertexCount, 4 * s.footprintCount);
    EXPECT_EQ(set->indices.Count(), 6 * s.footprintCount);
    for (uint32_t k = 0; k < s.footprintCount; ++k) {
        // lo and hi start beyond any coordinate used here, so the first vertex replaces both.
        // Checking the box around the four vertices leaves the order of the corners open.
        float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
        for (uint32_t q = 0; q < 4; ++q) {
            float xyz[3];
            std::memcpy(xyz, set->vertexBytes.data + size_t(4 * k + q) * 20, sizeof xyz);
            for (int a = 0; a < 2; ++a) {
                lo[a] = std::min(lo[a], xyz[a]);
                hi[a] = std::max(hi[a], xyz[a]);
            }
        }
        EXPECT_NEAR(lo[0], s.footprintPoints[k].x - 4, 1e-3);
        EXPECT_NEAR(hi[0], s.footprintPoints[k].x + 4, 1e-3);
        EXPECT_NEAR(lo[1], -s.footprintPoints[k].y - 4, 1e-3);
        EXPECT_NEAR(hi[1], -s.footprintPoints[k].y + 4, 1e-3);
    }
    // The same cell keeps the trail; a new print there is not picked up
    // until the player enters another 1,152-unit cell (12 pixels).
    const uint32_t before = s.footprintCount;
    // Cell 0 is switched between empty and set, so a fresh read of the trail would be visible as
    // another number of points.
    fake.trail[0] = fake.trail[0] ? 0 : 0x8000;
    // Going from 1 to 5 pixels stays in the same 12-pixel cell, while 13 crosses into the next;
    // 1,152 units over 12 pixels are 96 units a pixel.
    MapViewSetPlayerPoint(view, Vec2{float(ax0) + 5, float(ay1) - 5});
    Frame();
    EXPECT_EQ(MapViewGetStatus(view).footprintCount, before);
    MapViewSetPlayerPoint(view, Vec2{float(ax0) + 13, float(ay1) - 1});
    Frame();
    EXPECT_NE(MapViewGetStatus(view).footprintCount, before);
}

TEST_F(GmMapView, TheMarkerFadesWithin36PixelsOfThePlayerWhenClose) {
    view = MapViewCreate(3, 0);
    MapViewSetAreaRect(view, GmMapArea{0, 0, 400, 400});
    MapViewSetViewAlpha(view, 1.0f);
    MapViewSetMarkers(view, 4, Vec2{kGmMapUnset, kGmMapUnset}, Vec2{200, 200});
    const GmMapViewStatus s = MapViewGetStatus(view);
    ASSERT_TRUE(s.markers[1].model);
    struct Case {
        float b, px;
        uint32_t alpha;
    };
    // 18 pixels away at b 1: half; at b 0.99 the plain alpha (floor(0.99^.25 x 255) = 254).
    for (const Case &c : {Case{1.0f, 182, 127}, Case{1.0f, 100, 255}, Case{1.0f, 200, 0}, Case{0.99f, 182, 2}}) {
        // The marker sits at (200, 200), so x 182 is 18 pixels away and 18 / 36 of 255 is 127. At
        // x 100 the player is beyond the 36 pixels and the marker is full; at x 200 they coincide
        // and its alpha is 0.
        MapViewSetPlayerPoint(view, Vec2{c.px, 200});
        MapViewSetZoomBlend(view, c.b);
        Frame(true);
        const uint32_t drawn = MapViewGetStatus(view).drawnMarkerAlpha;
        const uint32_t color = GrModelFromHandle(s.markers[1].model)->parts[0].color >> 24;
        EXPECT_EQ(color, c.b == 1.0f ? c.alpha : drawn) << c.b << " " << c.px;
    }
}

}  // namespace gm_map_view_test
