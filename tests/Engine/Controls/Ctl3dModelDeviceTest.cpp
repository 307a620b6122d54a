// The 3D model view on the software device: a lit built-in box handed out
// by a double of the model calls, drawn on message 49 over the whole
// screen, read back and compared at the centre with a numpy model of the
// lit box.
#include <sstream>
#include <string>

#include "Engine/Controls/Ctl3dModel.h"
#include "Engine/Dx/DxTestSupport.h"
#include "Engine/Frame/FrFixture.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrLightInt.h"
#include "Engine/Gr/GrMat.h"
#include "Engine/Gr/GrTransInt.h"
#include "TestSupport/TestPaths.h"

namespace {

// The back buffer size, also used for the fake window, the screen metrics and the read-back, so
// one pixel of the view is one entry of the pixel array.
constexpr uint32_t kW = 256, kH = 192;
constexpr uint32_t kClear = 0xFF203040u;

HGrModel g_box = nullptr;
// The handle is only a non-null token: no function of this double looks behind it, so nothing has
// to be allocated or freed.
HModel CreateBox(const char16_t *, const Vec3 &, uint32_t, const HGrTexture *) {
    return reinterpret_cast<HModel>(uintptr_t(1));
}
// Hands out the fixture's box without taking a reference here; g_box must be set before the first
// draw and outlive the last one.
void UpdateBox(HModel, CArray<HGrModel> *list, float, uint32_t) {
    ArrayPush(list, g_box);
}
void PlayNothing(HModel, uint32_t, uint32_t) {}
void ReleaseNothing(HModel) {}
constexpr Ctl3dModelOps kBoxOps{&CreateBox, &UpdateBox, &PlayNothing, &ReleaseNothing};

class Ctl3dModelDevice : public DxTest {
protected:
    // Device first, then the frame layer on its fakes, then the box, and the model calls last. The
    // size parameters have to be in place before the settings are applied.
    void SetUp() override {
        DxTest::SetUp();
        d = Make(kGrModeWindowed, false);
        GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamWidth, kW);
        GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamHeight, kH);
        ASSERT_EQ(GrDeviceApplySettings(d), 1u);
        g_frScript = &script;
        g_frEvents = &events;
        events.size = EvtWindowSize{int32_t(kW), int32_t(kH)};
        FrSetEvtOpsForTest(&kFrFakeEvtOps);
        FrApiInit(d);
        FrUpdateScreenMetrics(kW, kH);
        const HGrGeoset box = GrBuildBox(Vec3{-1, -1, -1}, Vec3{1, 1, 1});
        const HHandle geometry = HandleOf(box);
        // The box's colour times the lit colour.
        const HGrTexture texture = GrBuildColorTexture(0xFF000000u | kBoxColor);
        // One texture stage that multiplies the box's flat colour by the lit colour, which is the
        // product the expected values are built from.
        const uint32_t op = 0, stage = kGrStageCombineMul | kGrStageLitColour;
        const HGrMaterial material = GrMaterialCreate(1, &texture, &op, &stage, nullptr, nullptr, 0, 0);
        // The local handles are closed as soon as the next object has been built from them; from
        // here on g_box is the only one the fixture keeps and closes.
        HandleClose(HandleOf(texture));
        g_box = GrModelCreate(1, &geometry, &material, nullptr, nullptr);
        HandleClose(HandleOf(material));
        HandleClose(geometry);
        Ctl3dModelBindOps(&kBoxOps);
    }
    // The frame layer goes down before the box handle is closed, and the device goes last. The
    // light and transform resets keep one test's global state out of the next.
    void TearDown() override {
        script.on = nullptr;
        FrShutdown();
        FrResetForTest();
        FrSetEvtOpsForTest(nullptr);
        Ctl3dModelBindOps(nullptr);
        HandleClose(HandleOf(g_box));
        g_box = nullptr;
        g_frScript = nullptr;
        g_frEvents = nullptr;
        GrLightResetForTest();
        GrTransResetForTest();
        GrTransFlushFrustums();
        DxTest::TearDown();
    }

    // A view over the whole screen, drawn twice (textures reach the device
    // at the first frame's end); the second frame is read back.
    std::vector<uint32_t> DrawView(HFrame view) {
        // No layout pass runs here, so the view's three rectangles are written by hand as the
        // whole screen.
        float sw = 0, sh = 0;
        FrGetScreenSize(&sw, &sh);
        CFrame *f = FrLookup(view);
        const float whole[4] = {0, 0, sw, sh};
        for (int i = 0; i < 4; ++i)
            f->rect.client[i] = f->rect.frame[i] = f->rect.visible[i] = whole[i];
        // The fill differs from the clear colour even with alpha forced to 255 (0xFFADBEEF against
        // 0xFF203040), so a read-back that wrote nothing fails the corner check.
        std::vector<uint32_t> pixels(size_t(kW) * kH, 0xDEADBEEF);
        for (int frame = 0; frame < 2; ++frame) {
            GrDeviceClear(d, 3, &kClear);
            const float viewport[4] = {0, 0, 1, 1};
            GrDeviceSetViewport(nullptr, viewport);
            // Zero elapsed time: both frames show the same moment, and only the device's state
            // differs between them.
            const FrCachedDrawMsg m{0.0f, 0, 0, 1, 1};
            FrSendInternal(&f->msg, kFrMsgCachedDraw, reinterpret_cast<uintptr_t>(&m), nullptr);
            // Read before the frame is ended, while the picture just drawn is still the current
            // one.
            if (frame == 1) {
                const DdiReadBackSize size{kW, kH};
                GrDeviceReadBack(d, kImgFmtArgb8888, &size, pixels.data());
            }
            GrDeviceEndFrame(d);
        }
        return pixels;
    }

    // Red 224, green 192, blue 160, without alpha. Both the texture and the script's last argument
    // come from this constant, so the two sides can't drift apart.
    static constexpr uint32_t kBoxColor = 0xE0C0A0;
    HGrDevice d = nullptr;
    FrScript script;
    FrFakeEvents events;
};

TEST_F(Ctl3dModelDevice, LitBoxShowsAtTheCentreAsTheLightModelSays) {
    struct Case {
        Vec3 eye, direction;
        uint8_t diffuse[3], ambient[3];
        float intensity, ambientIntensity;
    };
    // The eye is always 10 units from the origin on one axis, so the centre pixel lies well inside
    // a face of the box. In the third case the light travels the way the visible face points, so
    // only the ambient part, 60 at half intensity, can reach it.
    const Case cases[] = {
        {{0, -10, 0}, {0, 1, 0}, {120, 120, 120}, {40, 40, 40}, 1.0f, 1.0f},  // light from behind the eye
        {{0, -10, 0}, {1, 1, 0}, {200, 150, 100}, {30, 40, 50}, 1.0f, 1.0f},  // at an angle, coloured
        {{0, -10, 0}, {0, -1, 0}, {200, 200, 200}, {60, 60, 60}, 1.0f, 0.5f},  // the lit side faces away
        {{10, 0, 0}, {-1, 0, 0}, {100, 200, 50}, {20, 20, 20}, 0.8f, 1.0f},   // another face
    };
    for (const Case &c : cases) {
        std::ostringstream args;
        // Argument order: eye, target, direction, diffuse colour and intensity, ambient colour and
        // intensity, box colour in hex. The first case gives "0 -10 0 0 0 0 0 1 0 120 120 120 1 40
        // 40 40 1 e0c0a0".
        args << c.eye.x << " " << c.eye.y << " " << c.eye.z << " 0 0 0 " << c.direction.x << " " << c.direction.y
             << " " << c.direction.z;
        // The cast matters: a uint8_t would be streamed as a character, not as a number.
        for (uint8_t b : c.diffuse)
            args << " " << int(b);
        args << " " << c.intensity;
        for (uint8_t b : c.ambient)
            args << " " << int(b);
        // std::hex stays set on the stream, so the box colour has to come last.
        args << " " << c.ambientIntensity << " " << std::hex << kBoxColor;
        SCOPED_TRACE(args.str());
        const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                          VdSourcePath("/tests/Engine/Controls/lit_box_model.py") + " " + args.str());
        ASSERT_EQ(run.status, 0) << run.output;
        std::istringstream words(run.output);
        int want[3] = {-1, -1, -1};
        words >> want[0] >> want[1] >> want[2];

        const HFrame view = FrCreate(0, 0, 0, Ctl3dModelProc, 0, nullptr);
        Ctl3dModelSetModel(view, u"Box.mdl");
        // The setter takes ambient before diffuse, the reverse of the script's argument order.
        Ctl3dModelSetLight(view, c.direction, c.ambient, c.ambientIntensity, c.diffuse, c.intensity);
        Ctl3dModelSetEye(view, c.eye);
        Ctl3dModelSetTarget(view, Vec3{0, 0, 0});
        const std::vector<uint32_t> pixels = DrawView(view);
        // Rows are stored one after another: row 96, column 128 is entry 96 * 256 + 128 = 24704.
        const uint32_t centre = pixels[size_t(kH / 2) * kW + kW / 2];
        // Splits ARGB into red, green and blue: 0xFFE0C0A0 would give 224, 192, 160.
        const int got[3] = {int((centre >> 16) & 255), int((centre >> 8) & 255), int(centre & 255)};
        // Two steps of 255 are allowed per channel, for rounding between the device and the model.
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(got[i], want[i], 2) << "channel " << i << " of " << std::hex << centre;
        // The corner is outside the box: only the clear colour.
        EXPECT_EQ(pixels[0] | 0xFF000000u, kClear);
        // Each case gets a view of its own, so no light or camera carries over to the next.
        FrDestroy(view);
    }
}

}  // namespace
