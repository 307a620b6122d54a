// The device of the Direct3D 8 back end through the graphics core: the
// first apply's reported words, the presentation parameters, loss and
// reset, lights, the name's driver rule, and destruction; then what both
// back ends' devices do alike (opening, the first apply and closing, the
// device information, gamma, the window's capability flags and the device's
// name), run over both.
#include <algorithm>
#include <cstring>
#include <limits>

#include "Engine/Dx/DxBothFaces.h"
#include "Engine/Dx/DxTestSupport.h"

namespace {

// Drives Direct3D devices through the graphics core and through command records sent straight to
// the device, then compares three views of the result: the core's mode parameters, the device's
// own fields and what the software Direct3D device reports back. DxDev holds the tests that look
// into DxDevice, while DxDevFaces runs its tests once per back end and reaches device fields
// mostly through the Face type's accessors. A test makes a device, applies settings so that the
// Direct3D device exists, and only then reads states. Refused calls, lost devices and driver
// profiles are staged through the PlatD3d functions, and asserts are checked by their recorded
// source position.
class DxDev : public DxTest {
  protected:
    // The odd starting value keeps a failed read from passing for a state of 0 or 1.
    static DWORD RenderState(DxDevice *x, D3DRENDERSTATETYPE state) {
        DWORD v = 0xDEAD;
        EXPECT_EQ(x->d3dDevice->GetRenderState(state, &v), D3D_OK);
        return v;
    }
    // Goes to the device by its id and not through GrDeviceApplySettings, so the caller sees the
    // command's own result and chooses the change mask.
    static DdiResult Apply(DxDevice *x, uint32_t mask) {
        DdiCmdApplySettings cmd{};
        cmd.changeMask = mask;
        return Send(x->id, cmd, DDI_CMD_APPLY_SETTINGS);
    }
};

TEST_F(DxDev, TheFirstApplyReportsTheCapsWithTheTargetBitsAndTheCompatibilityWords) {
    // The opening, first apply and closing run over both back ends below.
    HGrDevice d = MakeWindowed();
    // The three parts together make 0x3F8C3FF; 0x200000 is the stencil bit and 0x180000 the two
    // render-target bits.
    EXPECT_EQ(Param(d, kGrModeWindowed, kGrParamCaps), 0x3C0C3FFu | 0x200000u | 0x180000u)
        << "with the stencil bit and the render-target bits the texture formats found";
    // The words must be in parameter sets 0 to 2, although only the windowed mode was applied. The
    // memory is in bytes: 256 << 20 is 268,435,456.
    for (uint32_t set = 0; set < 3; ++set) {
        EXPECT_EQ(Param(d, set, kGrParamVideoMemory), 256u << 20);
        EXPECT_EQ(Param(d, set, kGrParamCompatA), 1u);
        EXPECT_EQ(Param(d, set, kGrParamCompatB), 1u);
    }
}

TEST_F(DxDev, BothDepthFormatsRefusedLeaveTheDeviceLostWithItsWindowUntilTheNextApply) {
    HGrDevice d = MakeWindowed();
    DxDevice *x = Dx(d);
    CGrDevice *core = GrDeviceResolve(d);
    // Cleared first, so that a 1 further down can only come from a reset made by this test.
    core->resetFlag = 0;
    // The first and the second Reset call are refused, one for each depth format tried; a third
    // call would succeed.
    ASSERT_TRUE(PlatD3dInject("Reset", 1, D3DERR_NOTAVAILABLE));
    ASSERT_TRUE(PlatD3dInject("Reset", 2, D3DERR_NOTAVAILABLE));
    GrDeviceReset(d);
    EXPECT_EQ(x->lost, 1u);
    EXPECT_TRUE(PlatIsWindow(x->window));
    EXPECT_TRUE(x->d3dDevice) << "the device stays for the next reset";
    EXPECT_EQ(core->resetFlag, 0u) << "no reset notice";
    // A reset asked for while lost waits for the next scene start.
    GrDeviceReset(d);
    // Both refusals are used up by now, so a Reset reaching Direct3D here would have succeeded and
    // cleared the flag. That it is still 1 shows that the request was put off.
    EXPECT_EQ(x->lost, 1u);
    // What the next scene start runs: a full apply, which resets.
    inputMessages.clear();
    EXPECT_EQ(Apply(x, 0x80), kDdiOk);
    EXPECT_EQ(x->lost, 0u);
    EXPECT_EQ(core->resetFlag, 1u) << "the core hears of the reset";
    // The list was emptied just before the apply, so 0x8001 cannot be left over from opening the
    // device.
    EXPECT_NE(std::find(inputMessages.begin(), inputMessages.end(), 0x8001u), inputMessages.end())
        << "the input layer hears of the reset";

    // The software device's own loss: the reset succeeds once it answers
    // "not reset".
    core->resetFlag = 0;
    // Only the software device knows of this loss: x->lost is still 0 after the apply above, so
    // the next reset request is carried out at once and not put off.
    PlatD3dLoseDevice(x->d3dDevice, 1);
    GrDeviceReset(d);
    EXPECT_EQ(x->lost, 0u);
    EXPECT_EQ(core->resetFlag, 1u);
}

TEST_F(DxDev, FailedApplyAnswersOneAndKeepsTheCoreRetrying) {
    HGrDevice d = MakeWindowed();
    DxDevice *x = Dx(d);
    // Set with 0 and not with a call number, the refusal holds for the apply below until
    // PlatD3dInjectClear takes it away.
    PlatD3dInject("Reset", 0, D3DERR_NOTAVAILABLE);
    EXPECT_EQ(Apply(x, 0x80), kDdiNotApplied);
    EXPECT_EQ(x->lost, 1u);
    // The failing path has to clear this too. Left at 1, it would turn the retry below into the
    // re-entry assertion.
    EXPECT_EQ(DxGlobal().settingsInProgress, 0u);
    PlatD3dInjectClear();
    EXPECT_EQ(Apply(x, 0x80), kDdiOk);
    // Re-entering the application is a failed assertion.
    DxGlobal().settingsInProgress = 1;
    try {
        // Called directly, with the flag already set by hand, to look like an apply started from
        // inside another one.
        DxDevApplySettings(x, 0x80);
        ADD_FAILURE();
    } catch (const EdAssertError &e) {
        // The error carries the file and line of the assertion, which tells the expected one from
        // any other that might fire on the way.
        EXPECT_EQ(e.file + ":" + std::to_string(e.line), "DxDev:1652");
    }
    // The assertion leaves the flag as the test set it, and it is global, so a later apply could
    // run into the same assertion.
    DxGlobal().settingsInProgress = 0;
}

TEST_F(DxDev, FullScreenRules) {
    // Colour depth 24 becomes 32 and is written back; a frame limit of 60
    // gives 16 ms.
    HGrDevice d = Make(kGrModeFullScreen, false);
    // The device was made without an apply, so these values are in place before its Direct3D
    // device is created.
    GrDeviceSetModeParam(d, kGrModeFullScreen, kGrParamColorDepth, 24);
    GrDeviceSetModeParam(d, kGrModeFullScreen, kGrParamFrameLimit, 60);
    ASSERT_EQ(GrDeviceApplySettings(d), 1u);
    DxDevice *x = Dx(d);
    EXPECT_EQ(x->mode, kDxModeFullScreen);
    EXPECT_EQ(Param(d, kGrModeFullScreen, kGrParamColorDepth), 32u);
    EXPECT_EQ(x->backBufferDesc.Format, uint32_t(D3DFMT_X8R8G8B8));
    // 1000 / 60 is 16.67 and the fraction is dropped. Further down a limit of 0 gives 0 ms, so
    // zero has to be handled apart from the division.
    EXPECT_EQ(x->frameLimitMs, 16u);
    EXPECT_EQ(Param(d, kGrModeFullScreen, kGrParamWidth), 1024u) << "the desktop's size";
    EXPECT_EQ(Param(d, kGrModeFullScreen, kGrParamHeight), 768u);
    const uint32_t style = uint32_t(PlatGetWindowLongPtr(x->window, kGwlStyle));
    // The caption is part of the mask but not of the expected value, so the check also proves that
    // the window has no title bar.
    EXPECT_EQ(style & (kWsPopup | kWsSysMenu | kWsCaption), kWsPopup | kWsSysMenu);
    EXPECT_TRUE(PlatIsTopmost(x->window));
    // 16 bits asked for: R5G6B5, and dithering on.
    GrDeviceSetModeParam(d, kGrModeFullScreen, kGrParamColorDepth, 16);
    GrDeviceSetModeParam(d, kGrModeFullScreen, kGrParamFrameLimit, 0);
    ASSERT_EQ(GrDeviceApplySettings(d), 1u);
    EXPECT_EQ(x->backBufferDesc.Format, uint32_t(D3DFMT_R5G6B5));
    EXPECT_EQ(RenderState(x, D3DRS_DITHERENABLE), 1u);
    EXPECT_EQ(x->frameLimitMs, 0u);
    // A 16-bit colour format does not cost the stencil buffer; the depth format decides that, as
    // the D16 case below shows.
    EXPECT_EQ(x->stencil, 1u);

    // An adapter that cannot render windowed goes full screen when asked
    // for windowed, and tells the core.
    x->record.compatFlags |= 0x20000;
    GrDeviceSetMode(d, kGrModeWindowed);
    ASSERT_EQ(GrDeviceApplySettings(d), 1u);
    EXPECT_EQ(x->mode, kDxModeFullScreen);
    // Read from the core: the device has to write its choice back, or the core would go on
    // believing in the windowed mode it asked for.
    EXPECT_EQ(GrDeviceGetMode(d), uint32_t(kGrModeFullScreen));
    // Windowed devices of flag 0x2000 take a 16-bit depth buffer.
    x->record.compatFlags = 0x2000;
    // The assignment above replaces the whole word, so 0x20000 is gone and the request for a
    // window is honoured this time.
    GrDeviceSetMode(d, kGrModeWindowed);
    GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamWidth, 200);
    GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamHeight, 100);
    ASSERT_EQ(GrDeviceApplySettings(d), 1u);
    EXPECT_EQ(x->mode, kDxModeWindowed);
    EXPECT_EQ(x->depthFormat, uint32_t(D3DFMT_D16));
    // D16 has no stencil bits, so both the device's field and the capability reported to the core
    // have to drop.
    EXPECT_EQ(x->stencil, 0u);
    EXPECT_EQ(Param(d, kGrModeWindowed, kGrParamCaps) & 0x200000, 0u) << "no stencil bit";
}

TEST_F(DxDev, LightsBecomeDeviceLights) {
    HGrDevice d = MakeWindowed();
    DxDevice *x = Dx(d);
    const float inf = std::numeric_limits<float>::infinity();
    // A directional light ignores both range values. A point light whose start is infinite or huge
    // (2e19) does not fade: attenuation 1, 0 and the largest range, 1e19. Otherwise the linear
    // factor is 32 / rangeEnd, so an end of 64 gives 0.5 and the light is down to 1/32 at distance
    // 64. An end of 1e20 is capped to 1e19 as the range, but the factor is still worked out from
    // the uncapped value.
    struct Case {
        uint32_t type;
        float vector[3];
        float rangeStart, rangeEnd;
        D3DLIGHTTYPE expectedType;
        float a0, a1, range;
    } cases[] = {
        {0, {0, 0, 1}, 10, 20, D3DLIGHT_DIRECTIONAL, 1, 0, 1e19f},
        {1, {1, 2, 3}, inf, 64, D3DLIGHT_POINT, 1, 0, 1e19f},
        {1, {1, 2, 3}, 2e19f, 64, D3DLIGHT_POINT, 1, 0, 1e19f},
        {1, {1, 2, 3}, 10, 64, D3DLIGHT_POINT, 0, 0.5f, 64},
        {1, {1, 2, 3}, 10, 1e20f, D3DLIGHT_POINT, 0, 32.0f / 1e20f, 1e19f},
    };
    uint32_t slot = 0;
    for (const Case &c : cases) {
        DdiCmdSetLight cmd{};
        cmd.slot = slot;
        cmd.type = c.type;
        cmd.diffuse[0] = 0.25f;  // blue
        cmd.diffuse[2] = 0.75f;  // red
        cmd.ambient[1] = 0.5f;   // green
        memcpy(cmd.vector, c.vector, sizeof cmd.vector);
        cmd.rangeStart = c.rangeStart;
        cmd.rangeEnd = c.rangeEnd;
        // With all bits set beforehand, the command must clear its own slot's bit and leave the
        // others: for slot 2 the word becomes 0xFFFFFFFB.
        x->lightsUploaded = ~0u;
        ASSERT_EQ(Send(x->id, cmd, DDI_CMD_SET_LIGHT), kDdiOk);
        D3DLIGHT8 l{};
        ASSERT_EQ(x->d3dDevice->GetLight(slot, &l), D3D_OK);
        EXPECT_EQ(l.Type, c.expectedType) << slot;
        EXPECT_EQ(l.Diffuse.r, 0.75f);
        EXPECT_EQ(l.Diffuse.b, 0.25f);
        EXPECT_EQ(l.Ambient.g, 0.5f);
        EXPECT_EQ(l.Diffuse.a, 0.0f);
        EXPECT_EQ(l.Specular.r, 0.0f);
        EXPECT_EQ(l.Attenuation0, c.a0) << slot;
        EXPECT_EQ(l.Attenuation1, c.a1) << slot;
        EXPECT_EQ(l.Attenuation2, 0.0f);
        EXPECT_EQ(l.Range, c.range) << slot;
        // The command has one vector for both kinds of light, read as a direction or as a position
        // depending on the type.
        const D3DVECTOR &v = c.expectedType == D3DLIGHT_DIRECTIONAL ? l.Direction : l.Position;
        EXPECT_EQ(v.z, c.vector[2]);
        // The device's own copy must match, byte for byte, what Direct3D hands back.
        EXPECT_EQ(memcmp(&x->lights[slot], &l, sizeof l), 0) << "the shader path's copy";
        EXPECT_EQ(x->lightsUploaded, ~(1u << slot)) << "uploaded again by the next draw";
        ++slot;
    }
    // Flag 0x1000000: view and projection become the identity first.
    D3DMATRIX scale{};
    // A scale of 2 differs from the identity on the diagonal, so one element of each matrix is
    // enough below to show that it was replaced.
    scale.m[0][0] = scale.m[1][1] = scale.m[2][2] = 2.0f;
    scale.m[3][3] = 1.0f;
    x->d3dDevice->SetTransform(D3DTS_VIEW, &scale);
    x->d3dDevice->SetTransform(D3DTS_PROJECTION, &scale);
    x->record.compatFlags |= 0x1000000;
    DdiCmdSetLight cmd{};
    cmd.type = 0;
    cmd.vector[0] = 1;
    ASSERT_EQ(Send(x->id, cmd, DDI_CMD_SET_LIGHT), kDdiOk);
    D3DMATRIX view{}, projection{};
    x->d3dDevice->GetTransform(D3DTS_VIEW, &view);
    x->d3dDevice->GetTransform(D3DTS_PROJECTION, &projection);
    EXPECT_EQ(view.m[0][0], 1.0f);
    EXPECT_EQ(projection.m[2][2], 1.0f);
    // A zero direction is a failed assertion; a lost device answers 2,
    // which the entry reports as 0 without setting the light.
    cmd.vector[0] = 0;
    // The light is still of type 0, and with its first component cleared the direction is (0, 0,
    // 0), which has no length to normalise.
    try {
        Send(x->id, cmd, DDI_CMD_SET_LIGHT);
        ADD_FAILURE();
    } catch (const EdAssertError &e) {
        EXPECT_EQ(e.file + ":" + std::to_string(e.line), "DxLight:47");
    }
    // The vector is made valid again below, so the loss is the only thing that can stop this
    // light. Slot 9 was not used above, and its type of 0 shows that nothing was stored.
    x->lost = 1;
    cmd.vector[0] = 1;
    cmd.slot = 9;
    EXPECT_EQ(Send(x->id, cmd, DDI_CMD_SET_LIGHT), kDdiOk);
    EXPECT_EQ(x->lights[9].Type, 0u);
    x->lost = 0;
}

TEST_F(DxDev, DriversBefore6_14_10_6177HideTheDeviceName) {
    // The window's flags and the name's bounds run over both back ends below.
    PlatD3dProfile p;
    ASSERT_TRUE(PlatD3dProfileByName("ids", &p));
    p.vendorId = 0x10de;
    p.deviceId = 0x0300;
    // Four 16-bit fields, highest first: this is 6.14.10.6000, below the limit of 6177 in the last
    // field.
    p.driverVersion = uint64_t(6) << 48 | uint64_t(14) << 32 | uint64_t(10) << 16 | 6000;
    // Set before the device is made, so that its record already holds the compatibility flag when
    // the name is asked for.
    PlatD3dSetProfile(p);
    HGrDevice d = MakeWindowed();
    DxDevice *x = Dx(d);
    // Neither 0 nor 1, so either answer proves that the flag was written.
    uint32_t flag = 7;
    char16_t name[4] = {u'x', u'x', u'x', u'x'};
    DdiCmdGetDeviceName query{};
    query.flagOut = &flag;
    query.capacity = 4;
    query.name = name;
    EXPECT_EQ(Send(x->id, query, DDI_CMD_GET_DEVICE_NAME), kDdiOk);
    EXPECT_EQ(flag, 0u);
    // A capacity of 4 leaves room for three characters and the terminator. The name is filled in
    // even though the flag says to hide it.
    EXPECT_EQ(std::u16string(name), u"nvi") << "bounded and terminated";
    // This 0x200000 is a bit of the compatibility flags and has nothing to do with the stencil bit
    // of the same value in the capabilities.
    x->record.compatFlags &= ~0x200000u;
    EXPECT_EQ(Send(x->id, query, DDI_CMD_GET_DEVICE_NAME), kDdiOk);
    EXPECT_EQ(flag, 1u);
}

TEST_F(DxDev, ResetWithoutDirect3DDeviceAsserts) {
    // Without an apply the window exists but the Direct3D device does not, which is the state the
    // reset must refuse.
    HGrDevice d = Make(kGrModeWindowed, false);
    DxDevice *x = Dx(d);
    DdiCommand reset{sizeof reset, DDI_CMD_RESET};
    try {
        DxDdiEntry(x->id, sizeof reset, &reset);
        ADD_FAILURE();
    } catch (const EdAssertError &e) {
        EXPECT_EQ(e.file + ":" + std::to_string(e.line), "DxDev:2214");
    }
}

template <class Face>
class DxDevFaces : public Face::Fixture {};
TYPED_TEST_SUITE(DxDevFaces, DxBothFaces, DxFaceName);

// The device information is reported once for the whole process run of the test, while the user
// count and the windows follow the number of devices. Two closes leave one window alive, so no
// quit may be posted before the third.
TYPED_TEST(DxDevFaces, InformationGoesOnceHoweverManyDevicesAndOnlyTheLastWindowQuits) {
    HGrDevice a = this->MakeWindowed();
    HGrDevice b = this->MakeWindowed();
    HGrDevice c = this->MakeWindowed();
    EXPECT_EQ(this->sections.size(), 1u);
    EXPECT_EQ(TypeParam::BindUsers(), 3u);
    EXPECT_EQ(TypeParam::LiveWindows(), 3);
    this->Close(a);
    this->Close(b);
    EXPECT_FALSE(this->DrainQuit());
    this->Close(c);
    EXPECT_TRUE(this->DrainQuit());
    EXPECT_EQ(TypeParam::LiveWindows(), 0);
    EXPECT_EQ(this->sections.size(), 1u);
}

TYPED_TEST(DxDevFaces, GammaRampFollowsTheSinglePrecisionCurve) {
    HGrDevice d = this->MakeWindowed();
    auto *x = TypeParam::Of(d);
    // Needed for the curve checks: without this flag the ramp is left alone, as the end of the
    // test shows.
    ASSERT_TRUE(TypeParam::CapsFlags(x) & kDxCapsGamma);
    // numpy float32 reference: tests/Engine/Dx/make_gamma_ref.py (with the
    // arguments 0x1CCCD 0xB333 for the two between the powers of two).
    struct Case {
        // Gamma in 16.16 fixed point, 0x10000 being 1.0. An entry is 65535 * (i / 255) ^ (1 /
        // gamma) with the fraction dropped: for 0x20000 and i = 64 the root of 64 / 255 is
        // 0.50098, which gives 32831. At 1.0 the curve is simply i * 257.
        uint32_t param;
        uint16_t entries[7];  // at 0, 1, 64, 128, 200, 254, 255
    } cases[] = {{0x20000, {0, 4103, 32831, 46431, 58038, 65406, 65535}},
                 {0x1CCCD, {0, 3016, 30404, 44686, 57260, 65392, 65535}},
                 {0x10000, {0, 257, 16448, 32896, 51400, 65278, 65535}},
                 {0xB333, {0, 23, 9095, 24482, 46317, 65168, 65535}},
                 {0x8000, {0, 1, 4128, 16512, 40313, 65022, 65535}},
                 {0, {0, 257, 16448, 32896, 51400, 65278, 65535}}};  // 0 is taken as 1.0
    const int at[7] = {0, 1, 64, 128, 200, 254, 255};
    for (const Case &c : cases) {
        GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamGamma, c.param);
        ASSERT_EQ(GrDeviceApplySettings(d), 1u);
        D3DGAMMARAMP ramp{};
        TypeParam::GammaRamp(x, &ramp);
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(ramp.red[at[i]], c.entries[i]) << std::hex << c.param << " " << std::dec << at[i];
            EXPECT_EQ(ramp.green[at[i]], c.entries[i]);
            EXPECT_EQ(ramp.blue[at[i]], c.entries[i]);
        }
    }
    // The ramp already set changes by one unit in its last entries, then
    // back.
    TypeParam::ApplyGamma(x);
    D3DGAMMARAMP ramp{};
    TypeParam::GammaRamp(x, &ramp);
    EXPECT_EQ(ramp.red[255], 65534);
    EXPECT_EQ(ramp.green[255], 65534);
    // The loop ended with parameter 0, the linear ramp, where entry 254 is 254 * 257 = 65278. It
    // stays so; only entry 255 moves, from 65535 to 65534.
    EXPECT_EQ(ramp.blue[254], 65278);
    TypeParam::ApplyGamma(x);
    TypeParam::GammaRamp(x, &ramp);
    EXPECT_EQ(ramp.red[255], 65535);
    // Without the gamma capability nothing is set.
    TypeParam::CapsFlags(x) &= ~kDxCapsGamma;
    GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamGamma, 0x20000);
    ASSERT_EQ(GrDeviceApplySettings(d), 1u);
    TypeParam::GammaRamp(x, &ramp);
    // The apply succeeds but the linear ramp stays: a gamma of 2.0 would have put 32831 here.
    EXPECT_EQ(ramp.red[64], 16448);
}

TYPED_TEST(DxDevFaces, AWindowClearsVertexShadersWithTheirCompanionAndTheNameComesBounded) {
    using Face = TypeParam;
    HGrDevice d = this->MakeWindowed();
    auto *x = Face::Of(d);
    const uint32_t caps = Face::CapsFlags(x);
    ASSERT_TRUE(caps & kDxCapsVertexShaders);
    DdiCmdWindowFlags flags{};
    flags.clearMask = kDxCapsVertexShaders;
    ASSERT_EQ(Face::Send(x, flags, DDI_CMD_WINDOW_FLAGS), kDdiOk);
    EXPECT_EQ(Face::CapsFlags(x), caps & ~(kDxCapsVertexShaders | kDxCapsVertexShadersToo));
    // The device's own flags word is compared without the stencil bit, which is added in the
    // report to the core.
    EXPECT_EQ(this->Param(d, kGrModeWindowed, kGrParamCaps), Face::CapsFlags(x) | kDxCapsStencil)
        << "reported to the core with the stencil bit";
    // Bit 0 is not among the flags that a window may clear, and a mask without a clearable flag
    // asserts.
    flags.clearMask = 0x1;
    try {
        Face::Send(x, flags, DDI_CMD_WINDOW_FLAGS);
        ADD_FAILURE() << "no clearable flag in the mask";
    } catch (const EdAssertError &e) {
        EXPECT_EQ(e.file + ":" + std::to_string(e.line), std::string(Face::kDevSource) + ":2047");
    }

    uint32_t flag = 7;
    char16_t name[4] = {u'x', u'x', u'x', u'x'};
    DdiCmdGetDeviceName query{};
    query.flagOut = &flag;
    query.capacity = 4;
    query.name = name;
    // Cleared by hand, so the answer does not depend on the driver version of the profile in use.
    Face::CompatFlags(x) &= ~Face::kNoDeviceNameFlag;
    ASSERT_EQ(Face::Send(x, query, DDI_CMD_GET_DEVICE_NAME), kDdiOk);
    EXPECT_EQ(flag, 1u);
    EXPECT_EQ(std::u16string(name), std::u16string(Face::Name(x)).substr(0, 3)) << "bounded and terminated";
    Face::CompatFlags(x) |= Face::kNoDeviceNameFlag;
    ASSERT_EQ(Face::Send(x, query, DDI_CMD_GET_DEVICE_NAME), kDdiOk);
    EXPECT_EQ(flag, 0u);
    // Both outputs are optional, and capacity stays at 4, so the null name alone must keep the
    // device from writing.
    query.flagOut = nullptr;
    query.name = nullptr;
    EXPECT_EQ(Face::Send(x, query, DDI_CMD_GET_DEVICE_NAME), kDdiOk) << "nothing asked, nothing written";
}

TYPED_TEST(DxDevFaces, OpensHiddenCreatesOnTheFirstApplyAndTheLastWindowQuitsAtItsClose) {
    using Face = TypeParam;
    HGrDevice d = this->Make(kGrModeWindowed, false);
    ASSERT_TRUE(d);
    EXPECT_EQ(GrDeviceGetType(d), Face::kType);
    auto *x = Face::Of(d);
    ASSERT_TRUE(x);
    // Initialised: the window exists, hidden, without a Direct3D device.
    ASSERT_TRUE(PlatIsWindow(Face::Window(x)));
    EXPECT_FALSE(PlatIsWindowVisible(Face::Window(x)));
    EXPECT_FALSE(x->d3dDevice);
    EXPECT_EQ(GrDeviceGetWindow(d), static_cast<void *>(Face::Window(x)));
    EXPECT_EQ(Face::BindUsers(), 1u);
    EXPECT_EQ(Face::Frame(x), 1u);
    EXPECT_EQ(Face::CursorTexture(x), 0xFFFFFFFFu) << "no cursor texture";

    // The size is set between opening and the first apply, and is checked below both in the core
    // and on the window.
    GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamWidth, 320);
    GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamHeight, 240);
    ASSERT_EQ(GrDeviceApplySettings(d), 1u);
    ASSERT_TRUE(x->d3dDevice);
    EXPECT_TRUE(PlatIsWindowVisible(Face::Window(x)));
    EXPECT_EQ(x->lost, 0u);
    EXPECT_EQ(x->depthFormat, uint32_t(D3DFMT_D24S8));
    EXPECT_EQ(Face::Stencil(x), 1u);
    EXPECT_EQ(Face::SoftwareVertices(x), 0u);
    EXPECT_EQ(this->Param(d, kGrModeWindowed, kGrParamWidth), 320u);
    EXPECT_EQ(this->Param(d, kGrModeWindowed, kGrParamHeight), 240u);
    // A client rectangle starts at 0, 0, so right and bottom are the width and height of the
    // drawing area without the frame.
    PlatRect client{};
    PlatWindowGetClientRect(Face::Window(x), &client);
    EXPECT_EQ(client.right, 320);
    EXPECT_EQ(client.bottom, 240);
    // The first render states and material.
    const auto state = [&](D3DRENDERSTATETYPE s) {
        DWORD v = 0xDEAD;
        EXPECT_EQ(x->d3dDevice->GetRenderState(s, &v), D3D_OK);
        return v;
    };
    EXPECT_EQ(state(D3DRS_NORMALIZENORMALS), 1u);
    EXPECT_EQ(state(D3DRS_DITHERENABLE), 0u) << "the desktop is 32-bit";
    EXPECT_EQ(state(D3DRS_LOCALVIEWER), 0u);
    typename Face::Material m{};
    ASSERT_EQ(x->d3dDevice->GetMaterial(&m), D3D_OK);
    EXPECT_EQ(m.Diffuse.r, 1.0f);
    EXPECT_EQ(m.Ambient.a, 1.0f);
    EXPECT_EQ(m.Specular.r, 0.0f);
    EXPECT_EQ(m.Specular.g, 0.0f);
    EXPECT_EQ(m.Emissive.b, 0.0f);
    EXPECT_EQ(Face::Frame(x), 1u) << "no frame has ended yet";
    ASSERT_EQ(this->sections.size(), 1u);
    // Pins the whole text, line ends and zero padding included; only the Compat value differs
    // between the back ends.
    EXPECT_EQ(this->sections[0],
              std::string("DirectX Device Info|VendorId    = 0x0000\r\nDeviceId    = 0x0000\r\n"
                          "Version     = 1.0.0000.0000\r\nDescription = Vd software device\r\nCompat      = ") +
                  Face::kInfoCompat + "\r\nVidMem      = 256 MB\r\n");

    // Fetched now because x belongs to the device that Close destroys.
    PlatWindow *window = Face::Window(x);
    // No quit may be waiting yet, so the one found after Close comes from the window's
    // destruction.
    EXPECT_FALSE(this->DrainQuit());
    this->Close(d);
    EXPECT_FALSE(PlatIsWindow(window));
    EXPECT_TRUE(this->DrainQuit()) << "the last window's destruction ends the application";
}

}  // namespace
