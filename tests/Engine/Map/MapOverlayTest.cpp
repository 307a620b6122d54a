// Map overlays over the recording graphics back end: the minimum sizes, the
// stage animation against a float64 model, the value rules, the lazy cut
// of the geometry (moves, alpha 0, hiding, the camera's mark), the ground's
// quadrangle and a prop's footprint, and an overlay that outlives its map.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Map/MapFrame.h"
#include "Engine/Map/MapInt.h"
#include "Engine/Map/MapQuery.h"
#include "Engine/Map/MapQueryFixture.h"
#include "Engine/Mdl/MdlModelFixture.h"
#include "Engine/Terrain/TrnPriv.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

// What the scripted ground and prop functions were last asked for, and how often. The counters add
// up over a test, while the other fields keep just the latest call.
struct Cuts {
    uint32_t discs = 0, quads = 0, footprints = 0;
    // Centre x and y, with the radius in z.
    Vec3 disc{};
    Vec2 corners[4]{};
    Vec3 footprintAt{};
    uint32_t footprintNumber = 0;
    float footprintWidth = 0.0f;
    bool empty = false;  // the ground under the shape holds nothing
};
// Global because the scripted functions capture nothing and can reach no fixture member. SetUp
// clears it.
Cuts g_cuts;

// Stands in for a cut by following its in-out rules: `geoset` and `key` hold the previous result,
// and `changed` tells whether they were replaced.
void OneTriangle(HGrGeoset *geoset, uint32_t *key, uint32_t *changed) {
    *changed = 0;
    // With nothing under the shape the old geoset is closed here and set to null, so the caller
    // must not close it again. The change is reported even if there was no geoset before.
    if (g_cuts.empty) {
        if (*geoset)
            HandleClose(HandleOf(*geoset));
        *geoset = nullptr;
        *key = 0;
        *changed = 1;
        return;
    }
    // The triangle is made once for each overlay. A later cut keeps it and reports no change,
    // though it still counts as a cut.
    if (!*geoset) {
        const float v[9] = {0, 0, 0, 10, 0, 0, 0, 10, 0};
        const uint16_t idx[3] = {0, 1, 2};
        *geoset = GrGeosetCreate(3, 0x1, v, 3, idx, 0);
        *key = 77;
        *changed = 1;
    }
}

// Starts from the functions in force and replaces those that would need real ground or props, so
// it has to be called before the test's own table is installed.
MapQueryOps Scripted() {
    MapQueryOps o = MapGetQueryOps();
    o.terrainDisc = [](TrnTerrain *, const Circle &disc, HGrGeoset *geoset, uint32_t *key, uint32_t *changed) {
        ++g_cuts.discs;
        g_cuts.disc = Vec3{disc.x, disc.y, disc.radius};
        OneTriangle(geoset, key, changed);
    };
    o.terrainQuad = [](TrnTerrain *, const Vec2 *corners, HGrGeoset *geoset, uint32_t *key, uint32_t *changed) {
        ++g_cuts.quads;
        for (int i = 0; i < 4; ++i)
            g_cuts.corners[i] = corners[i];
        OneTriangle(geoset, key, changed);
    };
    o.terrainAltitude = [](const TrnTerrain *, const Circle &, float *a, Vec3 *) {
        *a = 100.0f;
        return 1;
    };
    // Plane 1 alone carries a prop: prop 0 with sub-surface 2.
    o.pathGetProp = [](MapPathObject, uint32_t plane, uint32_t *prop, uint32_t *sub) {
        *prop = 0;
        *sub = 2;
        return plane == 1 ? 1 : 0;
    };
    o.propAltitude = [](const PrProps *, uint32_t, uint32_t, const Vec3 &, float, float *r) {
        *r = 60.0f;
        return 1u;
    };
    o.propFootprint = [](const PrProps *, uint32_t, const Vec3 &at, uint32_t number, float width,
                         HGrGeoset *geoset, uint32_t *key, uint32_t *changed) {
        ++g_cuts.footprints;
        g_cuts.footprintAt = at;
        g_cuts.footprintNumber = number;
        g_cuts.footprintWidth = width;
        OneTriangle(geoset, key, changed);
    };
    return o;
}

// Keeps one map, one shared texture and the list of overlays to close.
class MapOverlays : public MdlModelFixture {
protected:
    void SetUp() override {
        MdlModelFixture::SetUp();
        // The stage transforms are checked in the ground's own units: under
        // an identity camera, whatever view an earlier test left.
        GrTransLoadIdentity(GR_TRANS_VIEW);
        g_cuts = Cuts{};
        map = MakeQueryMap(1);
        ops = Scripted();
        // Hands over the address of a member, so TearDown must withdraw it before the fixture
        // goes.
        MapSetQueryOpsForTest(&ops);
        texture = GrTextureCreateBlank(kImgFmtArgb8888, {4, 4}, 0, 0);
    }
    void TearDown() override {
        // Overlays are closed first, while the map, the texture and the scripted functions they
        // use are still there.
        for (HMapOverlay o : made)
            HandleClose(HandleOf(o));
        made.clear();
        HandleClose(HandleOf(texture));
        MapSetQueryOpsForTest(nullptr);
        MapSetCurrent(nullptr);
        TrnResetForTest();
        MdlModelFixture::TearDown();
    }
    // Gives each stage the same texture and flags. The arrays hold two, so `stages` must be 1 or
    // 2.
    HMapOverlay Circle(float r, uint32_t flags = 0, uint32_t stages = 1) {
        const HGrTexture t[2] = {texture, texture};
        const uint32_t f[2] = {flags, flags};
        made.push_back(MapOverlayCreateCircle(stages, t, r, f));
        return made.back();
    }
    HMapOverlay Rect(const MapRect &r, uint32_t flags = 0) {
        made.push_back(MapOverlayCreateRect(r, 1, &texture, &flags));
        return made.back();
    }
    // A copy taken at the moment of the call; take a new one after each change.
    static MapOverlayTestView View(HMapOverlay o) {
        MapOverlayTestView v{};
        MapOverlayViewForTest(o, &v);
        return v;
    }
    // One render of the map's overlays through the frame's operation.
    uint32_t Render(float seconds = 0.1f) {
        // Returns how many models were put up for drawing, so an overlay that is hidden, at alpha
        // 0 or without geometry isn't counted. The seconds advance the map's overlay clock.
        CArray<void *> list;
        MapGetFrameOps().overlaysRender(map, seconds, &list);
        return list.count;
    }

    CMap *map = nullptr;
    MapQueryOps ops{};
    HGrTexture texture = nullptr;
    // TearDown closes what is listed here, so a test that closes an overlay itself must take it
    // off the list.
    std::vector<HMapOverlay> made;
};

}  // namespace

TEST_F(MapOverlays, CirclesAndRectanglesKeepTheirMinimumSizes) {
    struct Case {
        bool circle;
        float radius;
        MapRect rect;
        MapRect extent;
        // One over the width or height: radius 8 gives 1/16 = 0.0625. Rectangles have the y scale
        // negated, so a height of 4 gives -0.25.
        float scaleX, scaleY;
    };
    const Case cases[] = {
        {true, 0.3f, {}, {-1, -1, 1, 1}, 0.5f, 0.5f},
        {true, 8.0f, {}, {-8, -8, 8, 8}, 0.0625f, 0.0625f},
        {false, 0, {0, 0, 0.5f, 4}, {-0.25f, 0, 0.75f, 4}, 1.0f, -0.25f},
        {false, 0, {-2, -1, 2, 1}, {-2, -1, 2, 1}, 0.25f, -0.5f},
    };
    for (const Case &c : cases) {
        const HMapOverlay o = c.circle ? Circle(c.radius) : Rect(c.rect);
        const MapOverlayTestView v = View(o);
        // Bit 0 marks a circle.
        EXPECT_EQ(v.flags & 1, c.circle ? 1u : 0u);
        EXPECT_FLOAT_EQ(v.extent.minX, c.extent.minX);
        EXPECT_FLOAT_EQ(v.extent.maxX, c.extent.maxX);
        EXPECT_FLOAT_EQ(v.extent.maxY, c.extent.maxY);
        EXPECT_FLOAT_EQ(v.textureScale[0], c.scaleX);
        EXPECT_FLOAT_EQ(v.textureScale[1], c.scaleY);
        // For a rectangle the radius is half the diagonal of the widened extent: 4 x 2 gives about
        // 2.236. The third case grows from width 0.5 to 1 about its middle, x = 0.25.
        EXPECT_FLOAT_EQ(v.radius, c.circle ? std::max(c.radius, 1.0f)
                                           : 0.5f * std::hypot(c.extent.maxX - c.extent.minX,
                                                               c.extent.maxY - c.extent.minY));
        EXPECT_TRUE(v.material);
    }
    // A width of exactly 0 is an error and isn't widened.
    EXPECT_ASSERTS(MapOverlayCreateRect(MapRect{0, 0, 0, 4}, 1, &texture, nullptr));
    // The handle answers only to its own kind.
    EXPECT_ASSERTS(MapOverlayHide(reinterpret_cast<HMapOverlay>(texture)));
}

// Writes 600 random cases with their results to a file, one per line, and lets a separate Python
// model work them out again.
TEST_F(MapOverlays, StageAnimationMatchesTheModel) {
    std::mt19937 rng(84);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    TempDir dir;
    const std::string path = dir.Path() + "/cases.txt";
    std::ofstream out(path);
    // Nine significant digits bring any float back unchanged.
    out.precision(9);
    const uint32_t flagSets[] = {0x0, 0x1, 0x4, 0x10, 0x15, 0x1f};
    for (int i = 0; i < 600; ++i) {
        // Even i makes a circle, so 0x0, 0x4 and 0x15 go with circles and the other three sets
        // with rectangles.
        const uint32_t flags = flagSets[i % 6];
        const HMapOverlay o = i % 2 == 0 ? Circle(1.0f + u(rng) * 50.0f, flags)
                                         : Rect(MapRect{-u(rng) * 40 - 1, -u(rng) * 40 - 1, u(rng) * 40, u(rng) * 40}, flags);
        // The amplitudes (values 0 and 3) stay from 0.05 to 1, within what the setter accepts, and
        // the frequencies don't go below 0. Value 6 may have either sign.
        const float p[7] = {0.05f + 0.95f * u(rng), u(rng) * 3, u(rng) * 4, 0.05f + 0.95f * u(rng), u(rng) * 3,
                            u(rng) * 4, (u(rng) - 0.5f) * 6};
        MapOverlayStageParam params[7];
        for (uint32_t k = 0; k < 7; ++k)
            params[k] = MapOverlayStageParam{0, k, p[k]};
        MapOverlaySetStageParams(o, 7, params);
        const float angle = u(rng) * 6.2831853f;
        const Vec2 direction{std::cos(angle), std::sin(angle)};
        const float x = u(rng) * 6000, y = u(rng) * 6000;
        MapOverlaySetPosition(o, MapOverlayPosition{x, y, 0, 0}, direction);
        if (i % 3 == 0)
            MapOverlaySetTextureScale(o, 0.1f + 0.9f * u(rng));
        // From 1 to 255; alpha 0 is left out.
        const uint8_t alpha = uint8_t(1 + rng() % 255);
        const uint8_t color[4] = {10, 20, 30, alpha};
        MapOverlaySetColor(o, color);
        const double t = u(rng) * 100.0;
        GrTransform m{};
        const uint32_t a = MapOverlayAnimateForTest(o, 0, t, &m);
        // Read after all the setters, so the file holds the scale and extent the animation worked
        // with.
        const MapOverlayTestView v = View(o);
        // The line has 33 values in the order the model reads them: 21 inputs and results, then
        // the 3 x 4 matrix row by row. A change here needs the same change in the script.
        out << flags;
        for (float value : p)
            out << ' ' << value;
        out << ' ' << int(alpha) << ' ' << v.textureScale[0] << ' ' << v.textureScale[1] << ' ' << direction.x << ' '
            << direction.y << ' ' << x << ' ' << y << ' ' << v.extent.minX << ' ' << v.extent.minY << ' '
            << v.extent.maxX << ' ' << v.extent.maxY << ' ' << t << ' ' << a;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                out << ' ' << m.m[r][c];
        out << '\n';
        HandleClose(HandleOf(o));
        made.pop_back();
    }
    // Flushes the file before the other process opens it.
    out.close();
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Engine/Map/overlay_model.py") + " " + path);
    ASSERT_EQ(run.status, 0) << run.output;
    // The count shows that no line was passed over.
    EXPECT_EQ(run.output, "compared 600\n");
}

TEST_F(MapOverlays, PulseExtremesAndValueRules) {
    // An alpha pulse of amplitude 1 swings between 0 and the overlay's alpha.
    const HMapOverlay o = Circle(5.0f, kMapOverlayAlphaPulse | kMapOverlayRotate, 2);
    MapOverlaySetAlpha(o, 200);
    const MapOverlayStageParam half[2] = {{0, 2, 0.5f}, {1, 2, 0.5f}};  // one pulse in two seconds
    // Both stages go in one call because their alpha pulses must agree; the case below that sets
    // stage 1 alone is refused.
    MapOverlaySetStageParams(o, 2, half);
    GrTransform m{};
    EXPECT_EQ(MapOverlayAnimateForTest(o, 0, 0.0, &m), 0u);
    // Half a pulse each second puts the peak at t = 1, where the full alpha of 200 is reached.
    EXPECT_EQ(MapOverlayAnimateForTest(o, 0, 1.0, &m), 200u);
    EXPECT_EQ(MapOverlayAnimateForTest(o, 1, 1.0, &m), 200u);
    // Rotation by p6 t (one radian a second): one radian at t = 1.
    EXPECT_FLOAT_EQ(m.m[0][0], 0.1f * std::sin(1.0f));

    struct Bad {
        MapOverlayStageParam param;
        const char *why;
    };
    const Bad bad[] = {
        {{0, 0, 0.0f}, "alpha amplitude 0"},
        {{1, 3, 1.5f}, "scale amplitude above 1"},
        {{0, 5, -1.0f}, "negative frequency"},
        {{1, 2, 0.25f}, "the second alpha pulse differs"},
        {{2, 0, 0.5f}, "no stage 2"},
        {{0, 7, 0.5f}, "no value 7"},
    };
    for (const Bad &b : bad) {
        // A new overlay for each case, so that one refused value can't affect the next.
        const HMapOverlay fresh = Circle(5.0f, kMapOverlayAlphaPulse, 2);
        EXPECT_ASSERTS(MapOverlaySetStageParams(fresh, 1, &b.param)) << b.why;
    }
    EXPECT_ASSERTS(MapOverlaySetTextureScale(o, 1.5f));
    EXPECT_ASSERTS(MapOverlayGetTexture(o, 2));
    const HGrTexture t = MapOverlayGetTexture(o, 1);
    // The getter returns a handle of its own, so the objects behind the handles are compared, and
    // the new handle has to be closed.
    EXPECT_EQ(HandleGetRecord(HandleOf(t))->object.load(), HandleGetRecord(HandleOf(texture))->object.load());
    HandleClose(HandleOf(t));
}

TEST_F(MapOverlays, GeometryIsCutLazilyAndDrawnWhileVisible) {
    const HMapOverlay a = Circle(4.0f);
    const HMapOverlay b = Circle(6.0f);
    MapOverlaySetPosition(a, MapOverlayPosition{100, 200, 0, 0}, Vec2{0, 1});
    EXPECT_EQ(Render(), 2u);
    EXPECT_EQ(View(a).rebuilds, 1u);
    // The counter covers both overlays, one cut each; `rebuilds` counts for a single overlay.
    EXPECT_EQ(g_cuts.discs, 2u);
    EXPECT_EQ(Render(), 2u);
    EXPECT_EQ(g_cuts.discs, 2u) << "nothing changed";
    EXPECT_TRUE(View(a).model);

    // The same place again is no move; a move or a new radius is.
    MapOverlaySetPosition(a, MapOverlayPosition{100, 200, 0, 9}, Vec2{0, 1});
    // Bit 1 means a cut is due. The changed fourth value of the position doesn't set it.
    EXPECT_EQ(View(a).flags & 2, 0u);
    MapOverlaySetPosition(a, MapOverlayPosition{101, 200, 0, 0}, Vec2{0, 1});
    MapOverlaySetRadius(b, 3.0f);
    Render();
    EXPECT_EQ(g_cuts.discs, 4u);
    // The latest cut is the one for `b`, so the list was worked through in the order of creation.
    EXPECT_EQ(g_cuts.disc.z, 3.0f);

    // Alpha 0: neither cut nor drawn, even when marked; hidden: not drawn.
    MapOverlaySetAlpha(a, 0);
    // Marks `a` while it can't be seen. The mark must survive the render, and the third cut comes
    // once alpha is back.
    MapOverlaySetRadius(a, 9.0f);
    EXPECT_EQ(Render(), 1u);
    EXPECT_EQ(View(a).rebuilds, 2u);
    MapOverlaySetAlpha(a, 255);
    MapOverlayHide(b);
    EXPECT_EQ(Render(), 1u);
    EXPECT_EQ(View(a).rebuilds, 3u);
    MapOverlayShow(b);

    // A camera move marks every overlay once.
    MapGetFrameOps().overlaysMarkRebuild(map);
    EXPECT_EQ(Render(), 2u);
    EXPECT_EQ(View(a).rebuilds, 4u);
    // One less than `a`: `b` was cut at the start, for its new radius and now for the camera.
    EXPECT_EQ(View(b).rebuilds, 3u);
    Render();
    EXPECT_EQ(View(b).rebuilds, 3u);

    // A new texture makes a new material for the drawn model and a new cut.
    const HGrMaterial before = View(a).material;
    // Even the same texture counts as new.
    MapOverlaySetTexture(a, 0, texture);
    EXPECT_NE(View(a).material, before);
    EXPECT_EQ(View(a).flags & 2, 2u);
    EXPECT_EQ(Render(), 2u);

    // Nothing under the shape: no model, nothing drawn.
    g_cuts.empty = true;
    // Only `b` is marked, so `a` keeps the model it already has and is still drawn.
    MapOverlaySetRadius(b, 2.0f);
    EXPECT_EQ(Render(), 1u);
    EXPECT_FALSE(View(b).model);
}

TEST_F(MapOverlays, RectanglesTurnWithTheDirectionAndPropPlanesUseFootprints) {
    const HMapOverlay r = Rect(MapRect{-1, -2, 3, 4});
    // With this direction a local point (x, y) lands at (100 - y, 200 + x): the corner (-1, -2)
    // becomes (102, 199) and (3, 4) becomes (96, 203).
    MapOverlaySetPosition(r, MapOverlayPosition{100, 200, 0, 0}, Vec2{1, 0});
    Render();
    ASSERT_EQ(g_cuts.quads, 1u);
    // Clockwise from the rectangle's south-west corner, turned a quarter.
    const Vec2 want[4] = {{102, 199}, {96, 199}, {96, 203}, {102, 203}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(g_cuts.corners[i].x, want[i].x) << i;
        EXPECT_FLOAT_EQ(g_cuts.corners[i].y, want[i].y) << i;
    }
    // On a prop's plane: the surface's triangles around the surface point.
    const HMapOverlay c = Circle(5.0f);
    MapOverlaySetPosition(c, MapOverlayPosition{10, 20, 1, 0}, Vec2{0, 1});
    EXPECT_EQ(Render(), 2u);
    EXPECT_EQ(g_cuts.footprints, 1u);
    EXPECT_EQ(g_cuts.footprintNumber, 3u) << "mesh sub-surface + 1";
    EXPECT_EQ(g_cuts.footprintAt.z, 60.0f);
    // The circle's radius is passed on as the width.
    EXPECT_EQ(g_cuts.footprintWidth, 5.0f);
    // A plane without a prop gives nothing.
    MapOverlaySetPosition(c, MapOverlayPosition{10, 20, 4, 0}, Vec2{0, 1});
    EXPECT_EQ(Render(), 1u);
}

TEST_F(MapOverlays, ListClockAndAnOverlayThatOutlivesItsMap) {
    const HMapOverlay o = Circle(2.0f);
    Render(0.25f);
    Render(0.5f);
    // Both steps are exact in binary, so the sum has no rounding error.
    EXPECT_DOUBLE_EQ(MapOverlayClockForTest(map), 0.75);
    HandleClose(HandleOf(o));
    // The overlay is closed already, and TearDown must not close it again.
    made.clear();
    Render(0.5f);
    EXPECT_DOUBLE_EQ(MapOverlayClockForTest(map), 0.0) << "an empty list starts its clock again";

    const HMapOverlay kept = Circle(2.0f);
    Render();
    EXPECT_TRUE(View(kept).model);
    // Dropping the map unlinks the overlay and takes its model away, but the handle stays valid
    // until its holder closes it, here in TearDown.
    MapSetCurrent(nullptr);
    EXPECT_FALSE(View(kept).linked);
    EXPECT_FALSE(View(kept).model);
    // Setters must still work with no map to mark for a new cut.
    MapOverlaySetRadius(kept, 3.0f);
    MapOverlaySetAlpha(kept, 7);
}
