// The map window's projection and layers: the smoothed centre against
// gm_map_view_model.py, the projection's bounds and clamp, and the marker
// layer's slots and atlas pages over the character client's own markers.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "Client/Char/ChCliFakeWorld.h"
#include "Client/Char/ChCliMapKnow.h"
#include "Client/Char/ChCliMsg.h"
#include "Client/Char/ChCliQuest.h"
#include "Client/Mission/MsnApi.h"
#include "Const/ConstApi.h"
#include "Const/ConstTestRows.h"
#include "Engine/Gr/GrModelInt.h"
#include "Engine/Gr/GrRecorder.h"
#include "Game/Map/GmMapInt.h"
#include "Game/Map/GmMapWindowInt.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace gm_map_layers_test {

// Runs the Python model with the given arguments and turns each output line into one row of
// floats. A line without a leading number gives no row, so blank lines drop out. A non-zero exit
// is reported with the script's output but does not stop the caller, which gets whatever rows were
// parsed.
std::vector<std::vector<float>> ModelRows(const std::string &args) {
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Game/Map/gm_map_view_model.py") + " " + args);
    EXPECT_EQ(run.status, 0) << run.output;
    std::vector<std::vector<float>> rows;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        std::vector<float> r;
        for (float f; in >> f;)
            r.push_back(f);
        if (!r.empty())
            rows.push_back(r);
    }
    return rows;
}

// One point is carried through all the rows, so each step starts from the current position and
// velocity the previous one left; rows cannot be skipped or reordered. A row holds the time step,
// the target x and y, then the expected position and velocity after that step.
TEST(GmMapWindow, TheCentreDampsAsTheModelSteps) {
    MapSmoothPoint p{1.0f, {0, 0}, {300, -120}, {0, 0}};
    for (const auto &r : ModelRows("damp 60 4")) {
        p.target = Vec2{r[1], r[2]};
        MapSmoothDamp(&p, r[0]);
        // The tolerance has an absolute part for values near zero and a relative part for large
        // ones: at 300 it is 0.002 + 0.003 = 0.005.
        EXPECT_NEAR(p.current.x, r[3], 2e-3f + std::fabs(r[3]) * 1e-5f);
        EXPECT_NEAR(p.current.y, r[4], 2e-3f + std::fabs(r[4]) * 1e-5f);
        EXPECT_NEAR(p.velocity.x, r[5], 2e-3f + std::fabs(r[5]) * 1e-5f);
        EXPECT_NEAR(p.velocity.y, r[6], 2e-3f + std::fabs(r[6]) * 1e-5f);
    }
}

// The service and world tables below are built from lambdas without captures, so whatever a test
// wants to vary or observe has to live in these globals.
float g_zoom = 1.0f;
// Points at the running fixture's vector and is null between tests. The selecting services push
// through it without a check, so they may be called only between SetUp and TearDown.
std::vector<uint32_t> *g_selected = nullptr;
uint32_t g_pointAllowed = 0;
std::vector<Vec2> g_points;
uint32_t g_observing = 0;
// 9,600 game units a side. On the 100-pixel areas used by the tests this gives 96 units to a
// pixel, the factor behind most expected numbers here.
MapRect g_mapRect{0, 0, 9600, 9600};

// The entries are positional and must stay in the order of the struct's members. The player
// position entry returns 0, so with this table the window has no player to follow; the following
// test swaps in a table that has one.
const GmMapWindowServices kServices = {
    [] { return g_zoom; },
    [](float z) { g_zoom = z; },
    [] { return 0u; },
    [](Vec2 *) { return 0u; },
    [] { return 0u; },
    [](uint32_t id) { g_selected->push_back(id); },
    [](uint32_t) { return Vec2{0, 1}; },
    [](uint32_t filter, CArray<uint32_t> *out) {
        // Agents 10 + row: row 1 (dimmed), row 3 (second icon), row 4 (plain).
        for (uint32_t row : {1u, 3u, 4u})
            if (filter == (uint32_t[]){0xfc0008, 0x140900, 0x40001, 0x1f8d0, 0x1f808, 0x5f900, 0x801}[row])
                ArrayPush(out, 10 + row);
    },
    [](uint32_t agent, Vec2 *game) {
        *game = Vec2{4800.0f + float(agent) * 96, 4800.0f};
        // Agent n stands n x 96 units right of the map's middle, which is n pixels on a 100-pixel
        // area.
        return 1u;
    },
    [](uint32_t) { return 0xFF8040C0u; },
    [] { return 14u; },
    [](uint32_t flags, uint32_t agent) {
        // Flags first, then the agent: one selection adds two entries, such as {6, 13}, whereas
        // selecting a marker adds one.
        g_selected->push_back(flags);
        g_selected->push_back(agent);
    },
    [] { return g_pointAllowed; },
    [](const Vec2 &game) { g_points.push_back(game); },
};
// The world the map code asks about: the second entry names map 3, the row SetUp supplies, and the
// third reads g_observing at each call, so a test can switch observing on after its layer exists.
const GmMapWorld kWorld = {
    [] { return 1u; },
    [] { return 3u; },
    [] { return g_observing; },
    [](MapRect *out) { *out = g_mapRect; },
    [](uint32_t *w, uint32_t *h) -> const CBitArray * {
        *w = *h = 0;  // nothing arrived: every point counts as explored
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
// The last four values are the row's bounds in world map pixels, x 100 to 2000 and y 50 to 1000.
// The clamping cases are worked out from them.
constexpr WorldDef kRow = {0, 4, 2, 2, 1, 512, 2, 1, 100, 50, 2000, 1000};

// Gives each test a property context, a fake character world, a recorded device and the map tables
// above. A test that stores into projection or layer hands that object to TearDown; one that keeps
// its own pointer must see to its end itself.
class GmMapLayers : public ::testing::Test {
protected:
    // The order matters: the modules are registered before the context is created, and the context
    // is made current before ChCliGetContext is used to install the fake world. If the device
    // cannot be opened the rest is skipped and the test body does not run, but TearDown still
    // does.
    void SetUp() override {
        // The character client's context, interactive for the device.
        ChCliModuleRegister();
        MsCliModuleRegister();
        previous = PropGetContext();
        context = PlainContextCreate(kPropInteractive);
        PropSetContext(context);
        g_chFake = &fake;
        ChCliGetContext()->world = &ChFakeTable();
        device = GrRecordedDeviceOpen(backEnd);
        ASSERT_TRUE(device);
        ConstSupplyWorldForTest(3, kRow);
        GmMapSetWorldForTest(&kWorld);
        GmMapSetWindowServices(&kServices);
        g_selected = &selected;
        // Zoom and observing are globals that tests change, so they are put back here. The point
        // permission is not reset here; the test that raises it lowers it again.
        g_zoom = 1.0f;
        g_observing = 0;
    }
    // The layer goes before the projection it was made over. The previous context is made current
    // again before the test's own is destroyed, so the current context is never a dead one.
    // Deleting a null layer or projection does nothing, so tests need not create both.
    void TearDown() override {
        delete layer;
        delete projection;
        GmMapSetWindowServices(nullptr);
        GmMapSetWorldForTest(nullptr);
        ConstClearTestRowsForTest();
        g_selected = nullptr;
        GrRecordedDeviceClose(device);
        PropSetContext(previous);
        PropContextDestroy(context);
        g_chFake = nullptr;
    }
    // A projection over area {500, 300} .. {600, 400} of row 3, a view of
    // 200 x 200 frame units.
    CMapProjection *Projection(GmMapArea area, uint32_t picture = 0) {
        MapProjectionInputs in{3, area, Vec2{0, 0}, picture, g_mapRect};
        CMapProjection *p = MapProjectionCreate(in, 0, 0);
        // Set after creation and before SetCentre, whose clamp depends on it. At zoom 1 the frame
        // coordinate 1 then lies 100 pixels from the centre, at zoom 2 it lies 50. The caller owns
        // the result.
        p->viewSize = Vec2{200, 200};
        return p;
    }
    // Writes the marker's record into the character client as a server message would. A layer that
    // already exists does not hear of it until Post is called; a layer created afterwards picks
    // the record up by itself.
    static void Marker(uint32_t index, float x, float y, uint32_t flags = 1) {
        const AgentPosition at{x, y, 0, 0};
        ChCliOnMsg8d(index, &at, 0, 0, flags, u"Tolvaric");
    }
    // Tells the layer that a marker changed, passing just its index. The record has to be changed
    // first, since the layer looks it up from there; a layer must exist.
    void Post(uint32_t index) { layer->UiMessage(UI_MSG_MAP_MARKER, index); }
    // A copy of the layer's state at this moment, so it has to be read again after each change.
    GmMapMarkersStatus Status() const { return MapLayerMarkersStatus(layer); }

    ChFakeWorld fake;
    CPropContext *previous = nullptr, *context = nullptr;
    GrRecorder backEnd;
    HGrDevice device = nullptr;
    CMapProjection *projection = nullptr;
    CMapLayer *layer = nullptr;
    std::vector<uint32_t> selected;
};

// The centre must stay half a view inside the bounds. At zoom 1 half a view is 100 pixels, so x
// lies in 200 to 1900 and y in 150 to 900, and (0, 2000) becomes (200, 900). At zoom 2 it is 50,
// and (1990, 60) becomes (1950, 100).
TEST_F(GmMapLayers, TheProjectionsBoundsAndClamp) {
    struct Case {
        GmMapArea area;
        uint32_t picture;
        uint32_t visible[4];
        float zoom;
        Vec2 asked, clamped;
    };
    // The row's bounds where the area meets them; the area's own when they
    // are disjoint; the picture's pixels (9,600 / 96 = 100) with a picture.
    // A view wider than the bounds sits in their middle.
    const Case cases[] = {
        {{500, 300, 600, 400}, 0, {100, 50, 2000, 1000}, 1.0f, {0, 2000}, {200, 900}},
        {{500, 300, 600, 400}, 0, {100, 50, 2000, 1000}, 2.0f, {1990, 60}, {1950, 100}},
        {{3000, 3000, 3300, 3100}, 0, {3000, 3000, 3300, 3100}, 1.0f, {0, 0}, {3100, 3050}},
        {{500, 300, 600, 400}, 1, {0, 0, 100, 100}, 1.0f, {10, 90}, {50, 50}},
        {{500, 300, 600, 400}, 1, {0, 0, 100, 100}, 3.5f, {10, 90}, {28.571428f, 71.428571f}},
    };
    for (const Case &c : cases) {
        // Set before the centre is placed, because the clamp reads the zoom through the services.
        // At 3.5 half a view is 100 / 3.5 = 28.57 pixels, which now fits in the 100-pixel picture,
        // so y stops at 71.43 and no longer sits in the middle.
        g_zoom = c.zoom;
        CMapProjection *p = Projection(c.area, c.picture);
        EXPECT_EQ(std::vector<uint32_t>(p->visible, p->visible + 4), std::vector<uint32_t>(c.visible, c.visible + 4));
        // With true the current centre is moved at once and not just its target, so it can be
        // checked without stepping any time.
        p->SetCentre(c.asked, true);
        EXPECT_NEAR(p->centre.current.x, c.clamped.x, 1e-3) << c.area.x0 << " zoom " << c.zoom;
        EXPECT_NEAR(p->centre.current.y, c.clamped.y, 1e-3) << c.area.x0 << " zoom " << c.zoom;
        delete p;
    }
    // An area without a rectangle takes its position, degenerate.
    MapProjectionInputs in{3, GmMapArea{0, 0, 0, 0}, Vec2{700, 450}, 0, g_mapRect};
    // With all four area values zero, the position (700, 450) becomes both corners. The result
    // still counts as empty, although its coordinates are not zero.
    CMapProjection *p = MapProjectionCreate(in, 0, 0);
    EXPECT_EQ(p->area.x0, 700u);
    EXPECT_EQ(p->area.x1, 700u);
    EXPECT_EQ(p->area.y0, 450u);
    EXPECT_TRUE(GmMapAreaIsEmpty(p->area));
    delete p;
}

TEST_F(GmMapLayers, ZoomIsAlwaysClampedToOneToThreeAndAHalf) {
    for (const auto &[asked, kept] : std::vector<std::pair<float, float>>{{0.2f, 1}, {2.5f, 2.5f}, {9, 3.5f}}) {
        // Exact comparison is fine here: 1, 2.5 and 3.5 have exact float values.
        MapWindowSetZoom(asked);
        EXPECT_EQ(MapWindowGetZoom(), kept);
    }
}

// A page holds 16 cells. Slots are indexed by the marker's index, while atlas cells are handed out
// in order of arrival: markers 1 to 16 take cells 0 to 15 of page 0, and marker 17 takes 16, the
// first cell of page 1.
TEST_F(GmMapLayers, SeventeenMarkersTakeTwoPagesAndTheSeventeenthRebuildsTheModel) {
    projection = Projection({500, 300, 600, 400});
    for (uint32_t i = 1; i <= 16; ++i)
        Marker(i, float(i) * 96 * 5, 4800);
    layer = MapLayerMarkersCreate(projection, 0);
    layer->Update(0.016f);
    GmMapMarkersStatus s = Status();
    EXPECT_EQ(s.pages, 1u);
    EXPECT_EQ(s.pagesWithGeoset, 1u);
    EXPECT_EQ(s.modelBuilds, 1u);
    ASSERT_TRUE(s.pagesModel);
    const HGrModel first = s.pagesModel;
    (void)first;
    // The seventeenth starts page 1 at cell (0, 0): the model is made again.
    Marker(17, 4800, 4800);
    // The message alone assigns the cell and adds the page. Geometry and model wait for the next
    // Update, which is why the build count is checked after it.
    Post(17);
    s = Status();
    EXPECT_EQ(s.pages, 2u);
    EXPECT_EQ(s.slots[17].atlas, 16u);
    layer->Update(0.016f);
    s = Status();
    EXPECT_EQ(s.modelBuilds, 2u);
    EXPECT_EQ(s.pagesWithGeoset, 2u);
    // A marker change later only drops its own page's geometry.
    Marker(3, 100, 100);
    // Marker 3 has cell 2 on page 0, so page 0 loses its geometry and page 1 keeps its own. The
    // next Update fills page 0 again without a third model build.
    Post(3);
    EXPECT_EQ(Status().pagesWithGeoset, 1u);
    layer->Update(0.016f);
    EXPECT_EQ(Status().modelBuilds, 2u) << "the page's part is replaced, the model kept";
    EXPECT_EQ(Status().pagesWithGeoset, 2u);
}

TEST_F(GmMapLayers, AMarkerRemovedAndAddedAgainKeepsItsSlot) {
    projection = Projection({500, 300, 600, 400});
    Marker(5, 4800, 4800);
    Marker(9, 4900, 4800);
    layer = MapLayerMarkersCreate(projection, 0);
    // Marker 9 is the second one known, so it holds cell 1. Removing it hides the slot but does
    // not free the cell.
    const uint32_t atlas = Status().slots[9].atlas;
    ChCliOnMsg8f(9);
    Post(9);
    EXPECT_EQ(Status().slots[9].marker, 9u) << "the slot stays";
    EXPECT_EQ(Status().slots[9].visible, 0u);
    Marker(9, 4900, 4800);
    Post(9);
    EXPECT_EQ(Status().slots[9].atlas, atlas);
    EXPECT_EQ(Status().slots[9].visible, 1u);
    // Cell 2 for the newcomer shows that the return of marker 9 used up no further cell; had it
    // been given a new one, marker 12 would get 3.
    Marker(12, 4900, 4800);
    Post(12);
    EXPECT_EQ(Status().slots[12].atlas, 2u) << "a new marker takes the next atlas slot";
}

TEST_F(GmMapLayers, AServerIndexWithoutARecordGrowsNoSlots) {
    projection = Projection({500, 300, 600, 400});
    Marker(2, 4800, 4800);
    layer = MapLayerMarkersCreate(projection, 0);
    const uint32_t before = Status().slotCount;
    // The indices come from messages and slots are indexed by them, so growing the table before
    // looking for a record would let one message ask for billions of slots. Index 0 has no record
    // either.
    for (uint32_t index : {4000000000u, 0xFFFFFFFFu, 70000u, 0u}) {
        Post(index);
        EXPECT_EQ(Status().slotCount, before) << index;
    }
    // A present marker whose icon id lies past the archive's ids keeps its
    // cell as it was.
    const AgentPosition at{100, 100, 0, 0};
    // The fourth argument is the icon id. The marker has no name and no usable icon, yet it still
    // gets its slot.
    ChCliOnMsg8d(3, &at, 0, 0xFFFFFFF0u, 1, nullptr);
    Post(3);
    EXPECT_EQ(Status().slots[3].marker, 3u);
}

TEST_F(GmMapLayers, APressOnAMarkerIsTakenAndSelectsItOnlyWhileObserving) {
    // The area maps 9,600 x 9,600 game units onto 100 x 100 pixels at
    // (500, 300): the marker at game (4800, 4800) sits at (550, 350).
    projection = Projection({500, 300, 600, 400});
    // (550, 350) is within the range the clamp allows at zoom 1, so the centre lands there and the
    // offsets from it below come out as zero.
    projection->SetCentre(Vec2{550, 350}, true);
    Marker(7, 4800, 4800);
    layer = MapLayerMarkersCreate(projection, 0);
    const Vec2 centre = projection->centre.current;
    // The frame's middle is the centre; 0.1 of a 200-unit view at zoom 1
    // is 10 pixels away (within 13), 0.2 is 20 (outside).
    struct Case {
        float nx;
        uint32_t observing, taken;
        std::vector<uint32_t> sent;
    };
    // A press within reach is taken whether or not the player is observing, but the marker is sent
    // on only while observing. A press out of reach is left for others and sends nothing.
    for (const Case &c : {Case{0.1f, 0, 1, {}}, Case{0.1f, 1, 1, {7}}, Case{0.2f, 1, 0, {}}}) {
        selected.clear();
        g_observing = c.observing;
        // Frame coordinates are pixels from the centre divided by half the view, 100 at zoom 1.
        // Frame y points up while map y points down, hence the swapped subtraction for y.
        const float nx = (550 - centre.x) / 100 + c.nx;
        MapMouse mouse{0, 0, nx, (centre.y - 350) / 100, 0, 1, 0};
        EXPECT_EQ(layer->Click(mouse), c.taken) << c.nx << " " << c.observing;
        EXPECT_EQ(selected, c.sent) << c.nx << " " << c.observing;
    }
    // At zoom 2 the reach halves: 10 pixels are now outside 6.5.
    g_zoom = 2.0f;
    // Half the view is now 50 pixels, so 0.2 is 10 pixels away and 0.05 is 2.5. A result of 0
    // means no marker was hit.
    EXPECT_EQ(MapLayerMarkersPick(layer, Vec2{(550 - centre.x) / 50 + 0.2f, (centre.y - 350) / 50}), 0u);
    EXPECT_EQ(MapLayerMarkersPick(layer, Vec2{(550 - centre.x) / 50 + 0.05f, (centre.y - 350) / 50}), 7u);
}

TEST_F(GmMapLayers, TheWorldLayerFollowsTheViewAndPlacesTheQuestMarker) {
    projection = Projection({500, 300, 600, 400});
    projection->SetCentre(Vec2{550, 350}, true);
    layer = MapLayerWorldCreate(projection);
    CMapView *view = MapLayerWorldView(layer);
    // The tile span of the 200 x 200 view at zoom 2 about the centre.
    g_zoom = 2.0f;
    layer->Update(0.016f);
    GmMapViewStatus s = MapViewGetStatus(view);
    EXPECT_EQ(s.spanColumns, 2u);
    EXPECT_EQ(s.originColumn, 0);
    EXPECT_EQ(s.originRow, 0);
    // Without an active quest, a quest message of any quest places marker
    // 1 at the position's world map point; dropping that quest clears it.
    const ChCliQuestMsg placed{41, 2400, 7200, 0, 0, 3, 0};
    layer->UiMessage(UI_MSG_QUEST_ACTIVE_MOVED, reinterpret_cast<uintptr_t>(&placed));
    s = MapViewGetStatus(view);
    EXPECT_FLOAT_EQ(s.markers[1].x, 525.0f);
    EXPECT_FLOAT_EQ(s.markers[1].y, 325.0f);
    EXPECT_FALSE(GmMapPointIsSet(Vec2{s.markers[0].x, s.markers[0].y}));
    // The removal of quest 7 must leave the marker alone, because it was placed for quest 41.
    const ChCliIdMsg other{7}, same{41};
    layer->UiMessage(UI_MSG_QUEST_REMOVED, reinterpret_cast<uintptr_t>(&other));
    EXPECT_TRUE(GmMapPointIsSet(Vec2{MapViewGetStatus(view).markers[1].x, MapViewGetStatus(view).markers[1].y}));
    layer->UiMessage(UI_MSG_QUEST_REMOVED, reinterpret_cast<uintptr_t>(&same));
    EXPECT_FALSE(GmMapPointIsSet(Vec2{MapViewGetStatus(view).markers[1].x, MapViewGetStatus(view).markers[1].y}));
}

TEST(GmMapImage, TexturesTakeTheirBlocksWithZerosBeyondThePicture) {
    // 300 x 260 texels: 75 x 65 blocks, block k holding k.
    const uint32_t bw = 75, bh = 65;
    std::vector<uint64_t> picture(bw * bh);
    for (uint32_t k = 0; k < picture.size(); ++k)
        picture[k] = k;
    // Shared by all cases without clearing, so zeros that were not written would show up as blocks
    // left from the case before.
    std::vector<uint64_t> out(64 * 64);
    struct Case {
        uint32_t row, column, rows, columns;
    };
    // The second column has 75 - 64 = 11 blocks left and the second row 65 - 64 = 1. A texture
    // wholly past the picture is all zeros.
    for (const Case &c : {Case{0, 0, 64, 64}, Case{0, 1, 64, 11}, Case{1, 0, 1, 64}, Case{1, 1, 1, 11},
                          Case{2, 0, 0, 0}, Case{0, 9, 0, 0}}) {
        MapImageCutBlocks(reinterpret_cast<const uint8_t *>(picture.data()), bw, bh, c.row, c.column,
                          reinterpret_cast<uint8_t *>(out.data()));
        for (uint32_t y = 0; y < 64; ++y)
            for (uint32_t x = 0; x < 64; ++x) {
                const bool inside = y < c.rows && x < c.columns;
                // The index of the block in the picture, row by row. For texture (1, 1), its first
                // block is 64 x 75 + 64 = 4864.
                const uint64_t want = inside ? (uint64_t(c.row) * 64 + y) * bw + c.column * 64 + x : 0;
                ASSERT_EQ(out[y * 64 + x], want) << c.row << "," << c.column << " block " << x << "," << y;
            }
    }
}

TEST_F(GmMapLayers, ThePictureLayerCutsItsFileAndRebuildsTheFadeOnlyWhenTheViewLeavesIt) {
    TempDir dir;
    const std::string path = dir.Path() + "/picture.dds";
    // Has the model script write a 300 x 260 picture to the path. At 256 texels a side that takes
    // two textures each way, so four model parts.
    ModelRows("dds " + path + " 300 260");
    // Kept in a variable for the whole test because the case table holds a bare pointer into it.
    const std::u16string name = WideOf(path);
    struct Case {
        const char16_t *file;
        uint32_t columns, rows;
    };
    for (const Case &c : {Case{name.c_str(), 2, 2}, Case{u"/nowhere/none.dds", 0, 0}}) {
        // The file has to be named before the layer is created, since creation is what loads and
        // cuts it: the counts are read before any Update.
        GmMapSetPictureFileForTest(c.file);
        CMapProjection *p = Projection({500, 300, 600, 400}, 1);
        p->SetCentre(Vec2{50, 50}, true);
        CMapLayer *l = MapLayerImageCreate(p);
        GmMapImageStatus s = MapLayerImageStatus(l);
        EXPECT_EQ(s.columns, c.columns);
        EXPECT_EQ(s.rows, c.rows);
        EXPECT_EQ(bool(s.picture), c.columns != 0);
        if (s.picture) {
            EXPECT_EQ(GrModelFromHandle(s.picture)->partCount, 4u);
        }
        ASSERT_TRUE(s.fade) << "the fade is built with or without a picture";
        EXPECT_EQ(s.fadeBuilds, 1u);
        // Zooming in stays inside the rectangle built for; a larger view
        // leaves it, and the fade is built for exactly the new one.
        g_zoom = 2.0f;
        l->Update(0.016f);
        EXPECT_EQ(MapLayerImageStatus(l).fadeBuilds, 1u);
        g_zoom = 1.0f;
        p->viewSize = Vec2{400, 300};
        l->Update(0.016f);
        // The view runs 200 pixels either side of 50 in x and 150 in y, giving x -150 to 250 and y
        // -100 to 200. The rectangle stores y negated, so that becomes -200 to 100.
        const std::vector<float> want = {-150, -200, 250, 100};
        const GmMapImageStatus after = MapLayerImageStatus(l);
        EXPECT_EQ(after.fadeBuilds, 2u);
        EXPECT_EQ(std::vector<float>(after.fadeRect, after.fadeRect + 4), want);
        delete l;
        delete p;
        // The next case must start at zoom 1 again, or its fade would be built for the smaller
        // view.
        g_zoom = 1.0f;
    }
    GmMapSetPictureFileForTest(nullptr);
}

}  // namespace gm_map_layers_test

namespace gm_map_layers_test {

// A layer that takes every press, for the window's press order.
class TakingLayer : public CMapLayer {
public:
    // The counter belongs to the test, which can read it without keeping hold of the layer.
    explicit TakingLayer(CMapProjection *p, uint32_t *taken) : CMapLayer(p), taken(taken) {}
    uint32_t Click(const MapMouse &) override {
        ++*taken;
        return 1;
    }
    uint32_t *taken;
};

TEST_F(GmMapLayers, TheWindowPansZoomsAndHoldsOffFollowingAfterADrag) {
    CMapProjection *p = Projection({500, 300, 900, 700});
    // With no layers nothing can take a press, so it starts a drag, which the result 2 reports.
    CMapWindowCore *w = MapWindowCoreCreate(p, nullptr);
    p->SetCentre(Vec2{700, 500}, true);
    // A left drag of 0.5 across the 200-unit view pans by 50 pixels back.
    EXPECT_EQ(MapWindowCorePress(w, MapMouse{0, 0, 0, 0, 0, 1, 0}), 2u);
    // The centre moves against the drag in x: 700 - 50 = 650. Frame y points up, so 0.25 upwards
    // adds 25 pixels to the centre's y.
    MapWindowCoreMove(w, MapMouse{0, 0, 0.5f, 0.25f, 0, 1, 0});
    EXPECT_NEAR(p->centre.current.x, 650, 1e-3);
    EXPECT_NEAR(p->centre.current.y, 525, 1e-3);
    // The middle button zooms by a quarter of the move; the wheel by a
    // 240th of its amount; both clamped.
    MapWindowCoreMove(w, MapMouse{1, 0, 0.5f, 2.25f, 0, 2, 0});
    EXPECT_FLOAT_EQ(MapWindowGetZoom(), 1.5f);
    MapWindowCoreRelease(w);
    // Each turn starts from the zoom the last one left: 1.5 + 120 / 240 = 2, then + 5 stops at
    // 3.5, then - 10 stops at 1.
    for (const auto &[delta, zoom] : std::vector<std::pair<int32_t, float>>{{120, 2.0f}, {1200, 3.5f}, {-2400, 1.0f}}) {
        MapWindowCoreWheel(w, delta);
        EXPECT_FLOAT_EQ(MapWindowGetZoom(), zoom) << delta;
    }
    MapWindowCoreDestroy(w);
}

TEST_F(GmMapLayers, TheDevelopersPointRequestNeedsBothModifiersWhereAllowed) {
    CMapProjection *p = Projection({500, 300, 600, 400});
    CMapWindowCore *w = MapWindowCoreCreate(p, nullptr);
    p->SetCentre(Vec2{550, 350}, true);
    struct Case {
        uint32_t allowed, modifiers, result;
    };
    // Modifiers 6 carries both bits, 2 just one of them. If either the permission or a bit is
    // lacking, the press falls back to an ordinary drag, result 2.
    for (const Case &c : {Case{1, 6, 3}, Case{1, 2, 2}, Case{0, 6, 2}}) {
        g_pointAllowed = c.allowed;
        g_points.clear();
        EXPECT_EQ(MapWindowCorePress(w, MapMouse{0, 0, 0, 0, 0, 1, c.modifiers}), c.result);
        // Ends the drag the fallback cases begin, so that the next press starts fresh.
        MapWindowCoreRelease(w);
        ASSERT_EQ(g_points.size(), c.result == 3 ? 1u : 0u);
        if (!g_points.empty()) {
            EXPECT_NEAR(g_points[0].x, 4800, 1e-2);
            EXPECT_NEAR(g_points[0].y, 4800, 1e-2);
        }
    }
    // SetUp does not reset this, so leaving it raised would reach later tests.
    g_pointAllowed = 0;
    MapWindowCoreDestroy(w);
}

TEST_F(GmMapLayers, APressALayerTakesStartsNoDrag) {
    CMapProjection *p = Projection({500, 300, 900, 700});
    uint32_t taken = 0;
    CArray<CMapLayer *> layers{};
    ArrayPush(&layers, static_cast<CMapLayer *>(new TakingLayer(p, &taken)));
    CMapWindowCore *w = MapWindowCoreCreate(p, &layers);
    // Destroyed before the press on purpose or not, the array is gone by then, so the window must
    // reach the layer without it.
    ArrayDestroy(&layers);
    EXPECT_EQ(MapWindowCorePress(w, MapMouse{0, 0, 0, 0, 0, 1, 0}), 1u);
    EXPECT_EQ(taken, 1u);
    EXPECT_EQ(MapWindowCoreStatus(w).dragging, 0u);
    MapWindowCoreDestroy(w);
}

Vec2 g_player{0, 0};
TEST_F(GmMapLayers, FollowingWaitsOneSecondAfterADragAndSixObserving) {
    // Static because the window services keep pointing at it until TearDown, which runs after this
    // function has returned.
    static const GmMapWindowServices kWithPlayer = {
        [] { return g_zoom; },
        [](float z) { g_zoom = z; },
        [] { return 0u; },
        [](Vec2 *game) {
            *game = g_player;
            return 1u;
        },
        [] { return 0u; },
        [](uint32_t) {},
        [](uint32_t) { return Vec2{0, 1}; },
        kServices.findAgents,
        kServices.agentPosition,
        kServices.agentColor,
        kServices.playerAgent,
        kServices.selectAgent,
        kServices.pointRequestAllowed,
        kServices.sendPoint,
    };
    GmMapSetWindowServices(&kWithPlayer);
    struct Case {
        uint32_t observing;
        float hold;
    };
    for (const Case &c : {Case{0, 1.0f}, Case{1, 6.0f}}) {
        g_observing = c.observing;
        // Set anew for each case, since the steps below move the player on.
        g_player = Vec2{4800, 4800};  // the world map point (700, 500) of the area below
        CMapProjection *p = Projection({650, 450, 750, 550});
        p->viewSize = Vec2{40, 40};
        CMapWindowCore *w = MapWindowCoreCreate(p, nullptr);
        MapWindowCorePress(w, MapMouse{0, 0, 0, 0, 0, 1, 0});
        g_player.x += 960;  // ten pixels on while the drag goes on
        // While the drag lasts the hold stays at its full length; the 0.1 seconds are not taken
        // off it.
        MapWindowCoreTick(w, 0.1f);
        EXPECT_FLOAT_EQ(MapWindowCoreStatus(w).followHold, c.hold) << c.observing;
        MapWindowCoreRelease(w);
        const Vec2 target = p->centre.target;
        g_player.x += 960;
        // Leaves half a second of the hold, so the player's further move must not shift the target
        // yet.
        MapWindowCoreTick(w, c.hold - 0.5f);
        EXPECT_EQ(p->centre.target.x, target.x) << "held " << c.observing;
        g_player.x += 960;
        // Uses up the remaining half second. The short tick after it gives the window a step with
        // the hold already over, in which it can take up the player's position.
        MapWindowCoreTick(w, 0.6f);
        MapWindowCoreTick(w, 0.01f);
        EXPECT_NE(p->centre.target.x, target.x) << "following again " << c.observing;
        MapWindowCoreDestroy(w);
    }
}

TEST_F(GmMapLayers, ADropIsAcceptedInsideTheMapsRectangleOnly) {
    CMapProjection *p = Projection({500, 300, 600, 400});
    CMapWindowCore *w = MapWindowCoreCreate(p, nullptr);
    p->SetCentre(Vec2{550, 350}, true);
    Vec2 game{};
    // The centre: game (4800, 4800); the view's edge 100 pixels away lies
    // outside the 9,600-unit map.
    EXPECT_EQ(MapWindowCoreDropAt(w, Vec2{0, 0}, &game), 1u);
    EXPECT_NEAR(game.x, 4800, 1e-2);
    EXPECT_NEAR(game.y, 4800, 1e-2);
    // 100 pixels right is 9,600 units, so x would be 14,400. In the next check, 100 pixels down
    // puts y at -4,800. Both fall outside 0 to 9,600.
    EXPECT_EQ(MapWindowCoreDropAt(w, Vec2{1, 0}, &game), 0u);
    EXPECT_EQ(MapWindowCoreDropAt(w, Vec2{0, -1}, &game), 0u);
    MapWindowCoreDestroy(w);
}

}  // namespace gm_map_layers_test

namespace gm_map_layers_test {

TEST(GmMapFlags, AHeroFlagTakesTheIndexAfterTheHeroesListedBeforeIt) {
    const uint32_t agents[3] = {40, 52, 61};
    struct Case {
        uint32_t agent, count, index;
    };
    // A hero not active: after the last one (4 and more are ignored).
    for (const Case &c : {Case{40, 3, 1}, Case{52, 3, 2}, Case{61, 3, 3}, Case{99, 3, 4}, Case{99, 2, 3},
                          Case{99, 0, 1}}) {
        // A listed hero gets its position plus one: 52 is at position 1 and gets 2. Index 0 is not
        // a hero's; the flags test below moves that one with the map view position message.
        EXPECT_EQ(MapFlagsHeroIndex(c.agent, agents, c.count), c.index) << c.agent << " of " << c.count;
    }
}

TEST_F(GmMapLayers, AFlagTakesItsSecondLookWithin384UnitsOfAMarker) {
    projection = Projection({500, 300, 600, 400});
    Marker(3, 4800, 4800, 0);
    layer = MapLayerFlagsCreate(projection);
    struct Case {
        float x, y;
        uint32_t variant;
    };
    // The limit itself is outside: 5183 is 383 units away and gets the second look, 5184 is 384
    // away and does not.
    for (const Case &c : {Case{4800, 4800, 1}, Case{5183, 4800, 1}, Case{5184, 4800, 0}, Case{4800, 4000, 0}}) {
        const AgentPosition at{c.x, c.y, 0, 0};
        layer->UiMessage(UI_MSG_MAP_VIEW_POSITION, reinterpret_cast<uintptr_t>(&at));
        const GmMapFlagsStatus s = MapLayerFlagsStatus(layer);
        EXPECT_EQ(s.variants[0], c.variant) << c.x << "," << c.y;
        EXPECT_EQ(s.positions[0].x, c.x);
    }
    // A hero flag message for a hero not active moves flag 1 (none active).
    const uint32_t words[5] = {77, 0, 0, 0, 0};
    float xy[2] = {100, 200};
    uint32_t w[5];
    // The message is five words with the agent first and x and y as float bits in the next two.
    // Copying the bytes puts them there without converting the values to integers.
    std::memcpy(w, words, sizeof w);
    std::memcpy(w + 1, xy, sizeof xy);
    layer->UiMessage(UI_MSG_HERO_COMMAND_POINT, reinterpret_cast<uintptr_t>(w));
    EXPECT_EQ(MapLayerFlagsStatus(layer).positions[1].x, 100.0f);
    EXPECT_EQ(MapLayerFlagsStatus(layer).positions[1].y, 200.0f);
}

}  // namespace gm_map_layers_test

namespace gm_map_layers_test {

TEST_F(GmMapLayers, AgentDotsTakeTheirRowsStyleAndTheFollowedOneIsRinged) {
    projection = Projection({500, 300, 600, 400});
    projection->SetCentre(Vec2{550, 350}, true);
    layer = MapLayerAgentsCreate(projection, 0);
    // The agents are gathered here, so the status has no use before the first Update.
    layer->Update(0.016f);
    const GmMapAgentsStatus s = MapLayerAgentsStatus(layer);
    ASSERT_EQ(s.count, 3u);
    struct Want {
        uint32_t agent, colour;
        float x, u0;
    };
    // Row 1 halves the colour bytes, row 3 takes the second icon; agent n
    // sits n pixels right of the centre.
    const Want want[3] = {{11, 0xFF402060u, 561, 0}, {13, 0xFF8040C0u, 563, 0.5f}, {14, 0xFF8040C0u, 564, 0}};
    for (uint32_t k = 0; k < 3; ++k) {
        EXPECT_EQ(s.dots[k].agent, want[k].agent);
        EXPECT_EQ(s.dots[k].colour, want[k].colour) << k;
        EXPECT_FLOAT_EQ(s.dots[k].point.x, want[k].x);
        EXPECT_FLOAT_EQ(s.dots[k].point.y, -350);
        EXPECT_EQ(s.dots[k].u0, want[k].u0);
    }
    EXPECT_EQ(s.ringColour, 0xffffff00u) << "the player's agent 14 is ringed";
    // A click on agent 13 (13 pixels right: 0.13 of the half view) selects
    // it, 3 on a double click and 6 on a single one, and holds the next
    // recentre back.
    MapMouse m{0, 1, 0.13f, 0, 0, 1, 0};
    EXPECT_EQ(layer->Click(m), 1u);
    m.doubleClick = 0;
    EXPECT_EQ(layer->Click(m), 1u);
    EXPECT_EQ(selected, (std::vector<uint32_t>{3, 13, 6, 13}));
    EXPECT_EQ(MapLayerAgentsStatus(layer).suppressRecentre, 1u);
    // The message uses up the hold: it clears the flag, so it suppresses one recentre and not
    // those after it.
    layer->UiMessage(UI_MSG_PLAYER_AGENT_SET, 14);
    EXPECT_EQ(MapLayerAgentsStatus(layer).suppressRecentre, 0u);
    // 50 pixels right of the centre, 36 beyond the farthest dot.
    m.x = 0.5f;
    EXPECT_EQ(layer->Click(m), 0u) << "nothing within 7 pixels";
}

}  // namespace gm_map_layers_test
