// The character doll's camera against a python model (springs over random
// targets and frame times, the eye at zoom 0, 1 and between, the lights'
// two rotations), its drag, wheel and view rules, the fitted field of view
// floor, the pedestal's phase wrap and the scale a downloaded model's
// extent may not reach; then the frame itself, headless: a view asked for
// before any model stays pending, the zoom view is kept; a player doll of
// the generated world's composites on its pedestal draws and takes its
// pending portrait view once loaded and posed, and lives on with every part
// hidden; through the device, a depth-first doll draws its pedestal in a
// call of its own before the character, another draws both in one list,
// each with one depth clear and the fog restored after.
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "Base/files/File.h"
#include "Client/Char/CharData.h"
#include "Engine/Frame/FrNames.h"
#include "Engine/Mdl/CpsApi.h"
#include "Engine/Mdl/CpsInt.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Gr/GrApi.h"
#include "Platform/D3d/PlatD3d8.h"
#include "Game/Hud/GmDollApi.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace gm_doll_test {

// The tolerance is absolute for small values and relative for large ones: a wanted value below 1
// in size may be off by 0.0002, a wanted 50 by 0.01. The doubles let one helper take the float
// results of the doll's functions unchanged.
void Near(double got, double want, const std::string &what) {
    EXPECT_NEAR(got, want, 2e-4 * std::max(1.0, std::fabs(want))) << what;
}

TEST(GmDollRules, CameraMatchesTheModel) {
    // A script that does not run has to stop the test here with its output shown; otherwise the
    // loop would read no lines and the three counts at the end would be the sole hint.
    const CommandRun run =
        RunCommand(std::string(VdSystemPython()) + " " + VdSourcePath("/tests/Game/Hud/gm_doll_model.py"));
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream lines(run.output);
    // One counter for each kind of line. Without the exact counts at the end, a model that printed
    // nothing, or lines whose first letter is not known here, would pass with no comparison made.
    size_t springs = 0, eyes = 0, lights = 0;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        std::string kind;
        in >> kind;
        if (kind == "S") {
            float T, dt, x, t, v, wx, wv;
            in >> T >> dt >> x >> t >> v >> wx >> wv;
            // The model prints T first, but the spring is built as current, target, velocity and
            // then T, so the order of the values changes between the read and this line.
            GmDollSpring s{x, t, v, T};
            GmDollSpringStep(&s, dt);
            Near(s.current, wx, line);
            Near(s.velocity, wv, line);
            // The spring step is linear in position, target and velocity, so negating or doubling
            // all three must negate or double the result. One model line thus also checks the
            // vector form: y has to end at minus wx and the z velocity at twice wv.
            Vec3 c{x, -x, 2 * x}, vel{v, -v, 2 * v};
            GmDollSpringStep3(&c, Vec3{t, -t, 2 * t}, &vel, T, dt);
            Near(c.y, -wx, "aim spring " + line);
            Near(vel.z, 2 * wv, "aim spring " + line);
            ++springs;
        } else if (kind == "E") {
            // An E line carries the six inputs of the eye (aim, yaw, zoom, offset) followed by the
            // three wanted coordinates; the reads below have to keep that order.
            Vec3 aim, want;
            float yaw, zoom, offset;
            in >> aim.x >> aim.y >> aim.z >> yaw >> zoom >> offset >> want.x >> want.y >> want.z;
            const Vec3 e = GmDollEye(aim, yaw, zoom, offset);
            Near(e.x, want.x, line);
            Near(e.y, want.y, line);
            Near(e.z, want.z, line);
            ++eyes;
        } else if (kind == "L") {
            float yaw, turn, tilt;
            Vec3 want;
            in >> yaw >> turn >> tilt >> want.x >> want.y >> want.z;
            const Vec3 d = GmDollLightDirection(yaw, turn, tilt);
            Near(d.x, want.x, line);
            Near(d.y, want.y, line);
            Near(d.z, want.z, line);
            ++lights;
        }
    }
    EXPECT_EQ(springs, 200u);
    EXPECT_EQ(eyes, 100u);
    EXPECT_EQ(lights, 100u);
}

// Builds a view result in which everything but the focus and the field of view is zero, so
// faceLink is off and there is no eye offset. Tests that need those set them afterwards.
GmDollViewResult View(Vec3 focus, float fov) {
    return {focus, fov, 0, 0.0f, 0.0f, 0.0f};
}

TEST(GmDollRules, DragTurnsAtOnceAndTheRightButtonOnlyZooms) {
    GmDollCamera c;
    const float yaw = c.yaw.current;
    // No view result is passed, since turning does not need one. A drag to the right lowers the
    // yaw, which is why the check subtracts the new yaw from the old.
    c.Drag(500.0f, 0.0f, 0x1, nullptr);
    EXPECT_FLOAT_EQ(yaw - c.yaw.current, 1.0f) << "500 units are one radian";
    // The target has to move together with the current value; if it stayed behind, the yaw spring
    // would pull the doll back after the drag.
    EXPECT_FLOAT_EQ(c.yaw.target, c.yaw.current);

    // A zoom view has to be set first, because without one the camera refuses to zoom and the drag
    // below would change nothing.
    c.zoomView = 2;
    const GmDollViewResult v = View({1, 2, -60}, 0.53f);
    // The horizontal 500 is there on purpose: with button 0x1 it would turn the doll by another
    // radian. Here just the vertical 100 may count, giving 100 * 0.001 * 2 = 0.2 of zoom.
    c.Drag(500.0f, 100.0f, 0x2, &v);
    EXPECT_FLOAT_EQ(yaw - c.yaw.current, 1.0f) << "the right button never turns";
    EXPECT_FLOAT_EQ(c.zoom.current, 0.2f) << "but its vertical move zooms by twice 0.001 a unit";
    // The aim between the far aim (0, 0, -40.12) and the view's focus.
    EXPECT_FLOAT_EQ(c.aim.x, 0.2f);
    // The zoom is the blend factor between the far aim and the focus: 0.2 of the way from -40.12
    // to -60 is -44.096. The field of view below blends from its default by the same factor.
    EXPECT_FLOAT_EQ(c.aim.z, -40.12f + 0.2f * (-60.0f + 40.12f));
    EXPECT_FLOAT_EQ(c.fov.current, kGmDollDefaultFov + (0.53f - kGmDollDefaultFov) * 0.2f);
}

TEST(GmDollRules, ZoomIsClampedAndNeedsAZoomView) {
    GmDollCamera c;
    c.Zoom(0.3f, nullptr);
    EXPECT_EQ(c.zoom.current, 0.0f) << "no zoom view, no zoom";
    // Index 0 is a real view and differs from kGmDollNoView, so a check that treated zero as
    // "none" would fail the steps below.
    c.zoomView = 0;
    // The steps build on each other and each amount counts twice: 0 + 0.6 = 0.6, then 1.2 is cut
    // to 1, then 1 - 0.2 = 0.8, then 0.8 - 10 is cut to 0.
    const struct {
        float amount, want;
    } steps[] = {{0.3f, 0.6f}, {0.3f, 1.0f}, {-0.1f, 0.8f}, {-5.0f, 0.0f}};
    for (const auto &s : steps) {
        c.Zoom(s.amount, nullptr);
        EXPECT_FLOAT_EQ(c.zoom.current, s.want) << s.amount;
        EXPECT_FLOAT_EQ(c.zoom.target, s.want);
    }
}

TEST(GmDollRules, ViewsSetTargetsOrWaitForTheModel) {
    GmDollCamera c;
    // The second argument asks for a snap. With no view result there is nothing to snap to, so the
    // camera notes the number in pending and leaves applied alone.
    c.SetView(5, 1, nullptr);
    EXPECT_EQ(c.pending, 5u) << "no model: kept pending";
    EXPECT_EQ(c.applied, kGmDollNoView);

    GmDollViewResult v = View({0, 0, -50}, 0.18f);
    v.eyeOffset = -27.7f;
    // The same request, now with a result, must move the number from pending to applied. Because
    // of the snap the current values change at once, without waiting for the springs.
    c.SetView(5, 1, &v);
    EXPECT_EQ(c.applied, 5u);
    EXPECT_EQ(c.pending, kGmDollNoView);
    EXPECT_FLOAT_EQ(c.fov.current, 0.18f) << "snapped";
    EXPECT_FLOAT_EQ(c.aim.z, -50.0f);
    EXPECT_FLOAT_EQ(c.eyeOffset, -27.7f);

    // View 6 under another zoom view leaves the targets; the zoom target
    // drops only from above 0.9.
    c.zoomView = 2;
    // The two values lie on either side of the 0.9 limit: 0.95 must fall to 0 and 0.5 must stay.
    // The target is written directly so that no earlier zoom step has a say in it.
    for (const float zoom : {0.95f, 0.5f}) {
        c.zoom.target = zoom;
        // This result differs from view 5 in both focus and field of view, so the checks would
        // notice if it reached the targets; they must still hold the 0.18 and -50 set above.
        const GmDollViewResult wide = View({0, 0, -34}, 0.907571f);
        c.SetView(kGmDollWideView, 0, &wide);
        EXPECT_FLOAT_EQ(c.zoom.target, zoom > 0.9f ? 0.0f : zoom) << zoom;
        EXPECT_FLOAT_EQ(c.fov.target, 0.18f);
        EXPECT_FLOAT_EQ(c.aimTarget.z, -50.0f);
    }
    // The zoom view itself zooms all the way; a fixed doll sees 10 degrees.
    c.fixedFov = 1;
    // View 2 equals zoomView, so this takes the other path and zooms fully in. The result still
    // says 0.18 radians, slightly more than 10 degrees (about 0.1745), so the last check shows
    // that fixedFov wins over the view.
    c.SetView(2, 0, &v);
    EXPECT_FLOAT_EQ(c.zoom.target, 1.0f);
    EXPECT_FLOAT_EQ(c.fov.target, kGmDollMinFov);
}

TEST(GmDollRules, FaceLinkTurnsTheNearWay) {
    GmDollCamera c;
    GmDollViewResult v = View({0, 0, -60}, 0.51f);
    v.faceLink = 1;
    v.wrappedYaw = 6.0f;
    // Yaw 0 lies 6 radians from the current 6, more than half a turn, so a full turn is added:
    // 6.2832 is only 0.2832 away. From yaw 1, as in the last check, 0 is already the near side and
    // stays.
    v.targetYaw = GmDollFaceYaw(6.0f, -1.0f, 0.0f);  // the link looks along -x: yaw 0, a turn from 6
    c.SetView(1, 0, &v);
    // The snap argument is 0, yet the current yaw takes wrappedYaw at once. The spring then runs
    // from that wrapped value to the near target.
    EXPECT_FLOAT_EQ(c.yaw.current, 6.0f);
    EXPECT_NEAR(c.yaw.target, 6.2831855f, 1e-5) << "0 moved by a turn towards 6";
    EXPECT_NEAR(GmDollFaceYaw(1.0f, -1.0f, 0.0f), 0.0f, 1e-6) << "near enough: unchanged";
}

TEST(GmDollRules, FitsPedestalAndScale) {
    EXPECT_FLOAT_EQ(GmDollFitFov(0.0f), kGmDollMinFov) << "a flat part never below 10 degrees";
    EXPECT_FLOAT_EQ(GmDollFitFov(40.0f), 2.0f * std::atan2(40.0f, 110.0f));
    // The table holds infinity for the portrait view in place of an angle. No camera can use that
    // value directly; the view's real field of view is fitted to the model, which the frame test
    // below checks against the 10 degree floor.
    EXPECT_TRUE(std::isinf(GmDollCameraView[kGmDollPortraitView].fov));

    // The phase gains 0.1 a second, so 4095.95 goes to 4096.05 and wraps to 0.05. The tolerance is
    // wide because floats just below 4096 are about 0.00024 apart.
    EXPECT_NEAR(GmDollPedestalPhase(4095.95f, 1.0f), 0.05f, 1e-3) << "wraps at 4096";
    EXPECT_FLOAT_EQ(GmDollPedestalPhase(10.0f, 0.5f), 10.05f);

    // A normalised model is scaled to 72 units: an extent of 72 gives 1, and 150 - 6 = 144 gives
    // 0.5. A zero, negative or tiny extent is refused, since 0.001 would give a scale of 72000.
    const struct {
        float top, bottom;
        bool scaled;
    } models[] = {{72, 0, true}, {150, 6, true}, {0, 0, false}, {0, 72, false}, {1e-3f, 0, false}};
    for (const auto &m : models) {
        // The -1 is a value that no accepted model can produce, so it shows whether a refused
        // extent left the output untouched.
        float scale = -1.0f;
        EXPECT_EQ(GmDollNormalScale(m.top, m.bottom, &scale), m.scaled) << m.top << " " << m.bottom;
        if (m.scaled)
            EXPECT_FLOAT_EQ(scale, 72.0f / (m.top - m.bottom));
        else
            EXPECT_EQ(scale, -1.0f) << "the model keeps its own scale";
    }
}

class GmDollFrame : public UiSkinFixture {
protected:
    void SetUp() override {
        UiSkinFixture::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so it must be
        // asked for here before the rest of the setup builds on a device that may not exist.
        if (HasFatalFailure())
            return;
        // The composite state is global to the process, so it is reset before each test as well as
        // after it; models loaded by one test must not answer for the next.
        CpsResetForTest();
        CpsSetClientQueries(CpsClientQueries{.appearanceDecodeField = CharAppearanceDecodeField});
        CpsSetColorTablesForTest(nullptr, nullptr);
    }
    void TearDown() override {
        CpsResetForTest();
        UiSkinFixture::TearDown();
    }
    // Copies one generated file into the game's file store under its own number. The function
    // returns void because the fatal assertions need that, and they leave this function only, not
    // the test that called it.
    static void Put(uint32_t id) {
        const std::string bytes = ReadWholeFile(std::string(VdWorldgenDir()) + "/" + std::to_string(id));
        ASSERT_FALSE(bytes.empty()) << id;
        uint32_t error = 0;
        HFile file = FileOpenStream(nullptr, id, 0, kFileWrite, &error);
        ASSERT_NE(file, nullptr);
        EXPECT_TRUE(FileWrite(file, bytes.data(), uint32_t(bytes.size())));
        HandleClose(HandleOf(file));
    }
    // The generated world's composites: the data file and every part.
    static void PutCompositeWorld() {
        // The data file has to be stored and loaded before the loop, because the part numbers are
        // read from the records it brings.
        Put(kMdlCompositeFileId);
        CpsDataLoad(kMdlCompositeFileId);
        uint32_t count = 0;
        const CompositeRecord *records = CpsDataGetRecords(&count);
        // Record 0 and word 0 are passed over, and a zero word means that the record has no file
        // in that place. The same file may be stored more than once when records share it.
        for (uint32_t id = 1; id < count; ++id)
            for (uint32_t w = 1; w <= 11; ++w)
                if (const uint32_t f = records[id].words[w]) {
                    Put(f);
                    // Words 1 and 6 are model files, whose bytes also go through MdlBloat under
                    // the same number. The other words bring a second file, stored under the next
                    // number.
                    if (w == 1 || w == 6) {
                        const std::string bytes = ReadWholeFile(std::string(VdWorldgenDir()) + "/" + std::to_string(f));
                        MdlBloat(f, uint32_t(bytes.size()), bytes.data(), nullptr);
                    } else {
                        Put(f + 1);
                    }
                }
    }
};

TEST_F(GmDollFrame, AViewWaitsForItsModel) {
    const HFrame parent = MakeParent();
    const HFrame doll = FrCreate(parent, kGmDollNormalise, 1, GmDollProc, 0, u"Doll");
    ASSERT_TRUE(doll);
    EXPECT_TRUE(FrHasProcNamed(doll, "GmDoll")) << "the frame tree names the doll";
    Place(doll, {10, 10}, {200, 300});
    // The pointer leads to the doll's live camera, so each check after a message or a frame reads
    // the present state. It must not be used once the doll is destroyed.
    const GmDollCamera *camera = GmDollGetCamera(doll);
    ASSERT_TRUE(camera);
    EXPECT_FLOAT_EQ(camera->distance, 34.0f) << "a normalised doll stands at 34";
    EXPECT_FLOAT_EQ(camera->aim.z, -34.0f);

    const GmDollViewRecord view{kGmDollPortraitView, 1};
    FrSendMsg(doll, kGmDollMsgView, reinterpret_cast<uintptr_t>(&view), nullptr);
    Frame();
    EXPECT_EQ(camera->pending, kGmDollPortraitView) << "no model yet";
    EXPECT_EQ(camera->applied, kGmDollNoView);

    const GmDollMouseRecord mouse{0, 0, 2};
    FrSendMsg(doll, kGmDollMsgMouse, reinterpret_cast<uintptr_t>(&mouse), nullptr);
    EXPECT_EQ(camera->zoomView, 2u);
    // The third value is the zoom view. A good one was set just before, so this also shows that a
    // bad index clears the old view instead of leaving it in place.
    const GmDollMouseRecord bad{1, 0, 40};
    FrSendMsg(doll, kGmDollMsgMouse, reinterpret_cast<uintptr_t>(&bad), nullptr);
    EXPECT_EQ(camera->zoomView, kGmDollNoView) << "a view past the table is none";
    FrDestroy(parent);
    Frame();
}

TEST_F(GmDollFrame, APlayerDollDrawsAndTakesItsPendingViewOnceLoaded) {
    PutCompositeWorld();
    const HFrame parent = MakeParent();
    const HFrame doll = FrCreate(parent, kGmDollPedestal | kGmDollDepthFirst | kGmDollNormalise, 1, GmDollProc, 0,
                                 u"Doll");
    ASSERT_TRUE(doll);
    Place(doll, {10, 10}, {200, 300});
    const GmDollCamera *camera = GmDollGetCamera(doll);
    ASSERT_TRUE(camera);
    // The appearance travels in the message value itself, unlike the view, pedestal and alpha
    // messages, which pass the address of a record or float.
    FrSendMsg(doll, kGmDollMsgAppearance, CharAppearanceEncodeField(3, 2), nullptr);
    const GmDollViewRecord portrait{kGmDollPortraitView, 1};
    FrSendMsg(doll, kGmDollMsgView, reinterpret_cast<uintptr_t>(&portrait), nullptr);
    const GmDollPedestalColour blue{0xFF2040FFu, 1};
    FrSendMsg(doll, kGmDollMsgPedestal, reinterpret_cast<uintptr_t>(&blue), nullptr);
    // The condition does work as well as look: each try gives the composites their update before
    // it reads the camera, so the model can get on with loading while the frames run.
    EXPECT_TRUE(FramesUntil([&] {
        CpsUpdate(0);
        return camera->applied == kGmDollPortraitView;
    })) << "the portrait view waits for the model, then applies";
    EXPECT_EQ(camera->pending, kGmDollNoView);
    EXPECT_GE(camera->fov.current, kGmDollMinFov) << "the fitted view never below 10 degrees";

    // Hidden parts: the model neither animates nor draws, the doll lives on.
    FrSendMsg(doll, kGmDollMsgPartMask, 0xFFFFFFFFu, nullptr);
    const float alpha = 0.5f;
    FrSendMsg(doll, kGmDollMsgAlpha, reinterpret_cast<uintptr_t>(&alpha), nullptr);
    Frame();
    Frame();
    EXPECT_TRUE(FrIsValid(doll));
    FrDestroy(parent);
    Frame();
}

// What a frame draws through the device: the render calls and the models
// they carry, the depth-only clears, and the fog the frame ends with.
struct GmDollDrawn {
    // These are the differences over one drawn frame, not running totals.
    uint32_t calls, models, depthClears;
};

TEST_F(GmDollFrame, DrawsThePedestalAloneFirstOrInOneListAndRestoresTheFog) {
    PutCompositeWorld();
    PutArt({122669, 16, 16, 0xFF808080});
    PutArt({122670, 16, 16, 0xFF404040});
    // The fog is set to a colour of the test's own before any doll exists, so finding it again
    // after the drawing shows that the doll put it back.
    const uint32_t fog = 0xFF102030;
    GrDeviceSetFog(nullptr, &fog, 10.0f, 200.0f);
    auto drawOnce = [&] {
        // The counters only grow, so they are noted before the frame and subtracted after it. From
        // their use here, counter 0 is the render calls and counter 8 the models.
        const uint32_t calls = GrPerfGetCounter(0, kGrPerfTotal), models = GrPerfGetCounter(8, kGrPerfTotal);
        PlatD3dRecordClear();
        PlatD3dRecordStart();
        Frame();
        PlatD3dRecordStop();
        uint32_t clears = 0;
        // The third argument of the Direct3D 8 Clear call holds its flags, and 2 is the depth
        // buffer alone. A clear of colour and depth together has flags 3 and is not counted.
        for (const PlatD3dCall &c : PlatD3dRecords())
            clears += !strcmp(c.name, "Clear") && c.args[2] == 2;
        PlatD3dRecordClear();
        return GmDollDrawn{GrPerfGetCounter(0, kGrPerfTotal) - calls, GrPerfGetCounter(8, kGrPerfTotal) - models,
                           clears};
    };
    // Builds a doll with the given extra style and runs it until the portrait view is applied. The
    // parent comes back through the pointer so that the caller can destroy the whole tree before
    // showing the next doll.
    auto shown = [&](uint32_t style, HFrame *parent) {
        *parent = MakeParent();
        const HFrame doll = FrCreate(*parent, style | kGmDollPedestal | kGmDollNormalise, 1, GmDollProc, 0, u"Doll");
        Place(doll, {10, 10}, {200, 300});
        FrSendMsg(doll, kGmDollMsgAppearance, CharAppearanceEncodeField(3, 2), nullptr);
        const GmDollViewRecord portrait{kGmDollPortraitView, 1};
        FrSendMsg(doll, kGmDollMsgView, reinterpret_cast<uintptr_t>(&portrait), nullptr);
        const GmDollCamera *camera = GmDollGetCamera(doll);
        EXPECT_TRUE(FramesUntil([&] {
            CpsUpdate(0);
            return camera->applied == kGmDollPortraitView;
        }));
        // One more frame passes here so that the frame measured later is not the one in which the
        // view was first applied.
        Frame();
    };
    HFrame parent = 0;
    shown(kGmDollDepthFirst, &parent);
    // The fixture's device builds no programs for the staged form: the
    // pedestal falls back to the plain material and still draws.
    EXPECT_EQ(GmDollPedestalStaged(FrGetChild(parent, 1)), 0u) << "the plain glow where the staged one fails";
    const GmDollDrawn split = drawOnce();
    // The colour and the two fog distances share one array of 32-bit words, with the floats
    // written through casts; only the colour is compared.
    uint32_t got[3] = {};
    GrDeviceGetFog(nullptr, &got[0], reinterpret_cast<float *>(&got[1]), reinterpret_cast<float *>(&got[2]));
    EXPECT_EQ(got[0], fog) << "the doll's fog is popped";
    EXPECT_EQ(split.depthClears, 1u) << "one depth clear";
    FrDestroy(parent);
    Frame();

    // The same doll without the depth-first style. The first one is already destroyed, so the
    // counts of the two frames can be compared directly.
    shown(0, &parent);
    const GmDollDrawn whole = drawOnce();
    EXPECT_EQ(whole.depthClears, 1u);
    FrDestroy(parent);
    Frame();

    EXPECT_EQ(split.models, whole.models) << "the same objects either way";
    EXPECT_EQ(split.calls, whole.calls + 1) << "the pedestal alone first, then the character; else one list";
    EXPECT_EQ(split.models, 2u) << "the pedestal and the character";
    EXPECT_EQ(GrDeviceHasPendingList(nullptr), 0u) << "between frames every creation is sent";
}

}  // namespace gm_doll_test
