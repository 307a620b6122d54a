// The debug display: the ground's walls against a raster of the walkable
// area, and the display model's life on a recording graphics device.
#include <cmath>

#include "Engine/Gr/GrPriv.h"
#include "Engine/Gr/GrRecorder.h"
#include "Engine/Path/PathTestUtil.h"

namespace {

// Only the total is compared with the model, so neither the order of the walls nor where a
// straight run is split matters here. Widening to double before subtracting keeps float rounding
// out of the 1e-6 tolerance.
double WallLength(const CArray<PathWall> &walls) {
    double total = 0;
    for (const PathWall &w : walls)
        total += std::hypot(double(w.x1) - w.x0, double(w.y1) - w.y0);
    return total;
}

struct PathDisplayDevice : testing::Test {
    GrRecorder backEnd;
    HGrDevice device = nullptr;
    void SetUp() override {
        device = GrRecordedDeviceOpen(backEnd);
        ASSERT_TRUE(device);
    }
    void TearDown() override {
        GrRecordedDeviceClose(device);
    }
};

}  // namespace

TEST(PathDisplay, TheWallsAreTheGroundsBoundaryLessItsPortals) {
    const std::string model = std::string(VdSystemPython()) + " " + VdSourcePath("/tests/Engine/Path/path_locate_model.py");
    for (const char *world : {"hall", "rooms"}) {
        SCOPED_TRACE(world);
        PathContext *context = pathtest::Import(pathtest::WorldFile(std::string(world) + ".full"));
        ASSERT_TRUE(context);
        CArray<PathWall> walls;
        PathDisplayWalls(context, &walls);
        // The model's whole output is read as one number. Its exit status is asserted first
        // because std::stod throws on text that is not a number.
        const CommandRun run = RunCommand(model + " walls " + pathtest::WorldDir() + "/" + world + ".json");
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_NEAR(WallLength(walls), std::stod(run.output), 1e-6);
        for (const PathWall &w : walls)
            EXPECT_TRUE(w.x0 != w.x1 || w.y0 != w.y1) << "no zero-length pieces";
        // The summed length cannot tell one wall from the same wall in pieces, so the count is
        // pinned for this world.
        if (std::string(world) == "hall") {
            EXPECT_EQ(walls.count, 4u);
        }
        PathDestroy(context);
    }
    // A context without maps: asking for its walls asserts, yet its display switch must still
    // work.
    PathContext *empty = PathCreate(pathtest::kGuid, 0, nullptr);
    CArray<PathWall> none;
    EXPECT_ASSERTS(PathDisplayWalls(empty, &none));
    PathToggleDisplay(empty, 1, 0);
    EXPECT_EQ(PathIsDisplayOn(empty), 1u) << "switched, with nothing to draw";
    PathDestroy(empty);
}

TEST_F(PathDisplayDevice, TheModelIsBuiltOnceRecolouredAndReleased) {
    PathContext *context = pathtest::Import(pathtest::WorldFile("rooms.full"));
    ASSERT_TRUE(context);
    // Static, so the lambda can write it without a capture.
    static float lastX = 0;
    PathSetAltitudeSource([](const MapPoint &p) {
        lastX = p.x;
        return -50.0f;
    });
    PathDisplayUpdate(context, true, 0xFF00FF00u);
    ASSERT_TRUE(context->displayModel);
    EXPECT_NE(lastX, 0.0f) << "the walls follow the map's altitude";
    // Kept to prove that a new colour reuses the same model object.
    void *const model = context->displayModel;
    PathDisplayUpdate(context, true, 0xFF0000FFu);
    EXPECT_EQ(context->displayModel, model) << "only the material is replaced";
    CArray<void *> drawList;
    PathDisplayCollect(context, &drawList);
    ASSERT_EQ(drawList.count, 1u);
    EXPECT_EQ(drawList.data[0], model);
    PathDisplayUpdate(context, false, 0);
    EXPECT_EQ(context->displayModel, nullptr);
    // The list is not emptied in between, so a count still at 1 shows that collecting without a
    // model adds nothing.
    PathDisplayCollect(context, &drawList);
    EXPECT_EQ(drawList.count, 1u);
    PathToggleDisplay(context, 1, 0);  // the map's switch, in the default colour
    EXPECT_TRUE(context->displayModel);
    // The source is set without naming a context, so it would outlive this one; clearing it keeps
    // the lambda away from later tests.
    PathSetAltitudeSource(nullptr);
    PathDestroy(context);  // releases the model with the context
}
