// The Direct3D 9 device through the graphics core: the fields of
// initialisation and the first apply, the candidate walk of creation, loss
// and reset, the parameters written back, pacing, the frame counter, the
// small queries, and destruction. Opening and closing, gamma, the device
// information, the window's capability flags and the device's name are
// checked over both back ends in DxDevTest.cpp.
#include "Engine/Dx/Dx9DevTestSupport.h"

namespace {

class Dx9Dev : public Dx9DevTest {};

TEST_F(Dx9Dev, InitialisedRecordAndTheFirstApplysFieldsAndParameters) {
    // The opening, first apply and closing run over both back ends in
    // DxDevTest.cpp.
    HGrDevice d = Make(kGrModeWindowed, false);
    ASSERT_TRUE(d);
    Dx9Device *x = X(d);
    ASSERT_TRUE(x);
    EXPECT_EQ(x->mode, uint32_t(kDxModeWindowed));
    EXPECT_EQ(x->renderTargetId, kDx9None);
    EXPECT_EQ(x->clipTransformId, kDx9None);
    EXPECT_EQ(x->viewport[2], 1.0f);
    EXPECT_EQ(x->maxBones, 14u) << "(96 constants - 53) / 3 on the default profile";
    EXPECT_EQ(Dx9WindowState().liveWindows, 1);
    // Commands that need the Direct3D device fail their assertion with 4.
    EXPECT_ASSERTS(Clear(x, 1, 0));
    EXPECT_ASSERTS(EndFrame(x, 16));

    GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamWidth, 320);
    GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamHeight, 240);
    ASSERT_EQ(GrDeviceApplySettings(d), 1u);
    ASSERT_TRUE(x->d3dDevice);
    EXPECT_EQ(x->backBufferDesc.Width, 320u);
    EXPECT_EQ(x->backBufferDesc.Height, 240u);
    EXPECT_EQ(x->displayMode.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(x->videoMemoryLeft, x->adapter.videoMemory);
    EXPECT_TRUE(x->scratchSurfaces[0] && x->scratchSurfaces[1]);
    EXPECT_EQ(Param(d, kGrModeWindowed, kGrParamCaps), x->adapter.capsFlags | 0x200000u);
    EXPECT_EQ(Param(d, kGrModeWindowed, kGrParamRefreshRate), x->desktopMode.RefreshRate);
    for (uint32_t set = 0; set < 3; ++set) {
        EXPECT_EQ(Param(d, set, kGrParamVideoMemory), x->adapter.videoMemory);
        EXPECT_EQ(Param(d, set, kGrParamCompatA), x->adapter.compatA);
        EXPECT_EQ(Param(d, set, kGrParamCompatB), x->adapter.compatB);
        EXPECT_EQ(Param(d, set, kGrParamPciDevice), x->adapter.pciDevice);
        EXPECT_EQ(Param(d, set, kGrParamPciVendor), x->adapter.pciVendor);
    }
}

TEST_F(Dx9Dev, CreationWalksTheCandidatesUnderInjectedFailures) {
    // The walk on a hardware adapter with vertex shaders: per depth format
    // (D24S8, then D16) pure hardware, hardware, software.
    struct Case {
        uint32_t failures;
        bool thrown;  // the first failure is an exception inside the driver
        uint32_t depth;
        uint32_t software;
        uint32_t behaviour;  // of the creation that succeeded
    } cases[] = {
        {0, false, D3DFMT_D24S8, 0, D3DCREATE_PUREDEVICE | D3DCREATE_HARDWARE_VERTEXPROCESSING},
        {1, false, D3DFMT_D24S8, 0, D3DCREATE_HARDWARE_VERTEXPROCESSING},
        {1, true, D3DFMT_D24S8, 0, D3DCREATE_HARDWARE_VERTEXPROCESSING},
        {2, false, D3DFMT_D24S8, 1, D3DCREATE_SOFTWARE_VERTEXPROCESSING},
        {3, false, D3DFMT_D16, 0, D3DCREATE_PUREDEVICE | D3DCREATE_HARDWARE_VERTEXPROCESSING},
        {5, false, D3DFMT_D16, 1, D3DCREATE_SOFTWARE_VERTEXPROCESSING},
    };
    for (const Case &c : cases) {
        HGrDevice d = Make(kGrModeWindowed, false);
        Dx9Device *x = X(d);
        PlatD3dInjectClear();
        for (uint32_t i = 1; i <= c.failures; ++i) {
            if (i == 1 && c.thrown)
                PlatD3dInjectThrow("CreateDevice", 1);
            else
                PlatD3dInject("CreateDevice", i, E_FAIL);
        }
        PlatD3dRecordClear();
        PlatD3dRecordStart();
        EXPECT_EQ(GrDeviceApplySettings(d), 1u) << c.failures;
        PlatD3dRecordStop();
        ASSERT_TRUE(x->d3dDevice) << c.failures;
        EXPECT_EQ(x->depthFormat, c.depth) << c.failures;
        EXPECT_EQ(x->hasStencil, c.depth == D3DFMT_D24S8 ? 1u : 0u);
        EXPECT_EQ(x->softwareVertexProcessing, c.software) << c.failures;
        const std::vector<PlatD3dCall> creates = Calls("CreateDevice");
        ASSERT_EQ(creates.size(), c.failures + 1) << c.failures;
        EXPECT_EQ(creates.back().args[3], c.behaviour) << c.failures;
        PlatD3dInjectClear();
        Close(d);
    }
    // Every candidate refused: lost, no device, the apply answers 1 and the
    // core keeps its mask for the next try.
    HGrDevice d = Make(kGrModeWindowed, false);
    Dx9Device *x = X(d);
    PlatD3dInject("CreateDevice", 0, E_FAIL);
    EXPECT_EQ(Apply(x, 0x80), kDdiNotApplied);
    EXPECT_EQ(x->lost, 1u);
    EXPECT_FALSE(x->d3dDevice);
    EXPECT_EQ(Dx9WindowState().applying, 0u);
    PlatD3dInjectClear();
    EXPECT_EQ(Apply(x, 0x80), kDdiOk);
    EXPECT_EQ(x->lost, 0u);
}

TEST_F(Dx9Dev, CompatibilityAndCapabilitiesNarrowTheCandidates) {
    // Windowed under 0x4000: D16 only. 0x40 or no vertex shaders: software
    // vertex processing from the start (pure device still tried first).
    struct Case {
        uint32_t compat;
        uint32_t capsCleared;
        uint32_t depth;
        uint32_t firstBehaviour;
    } cases[] = {
        {kDx9CompatWindowedD16, 0, D3DFMT_D16, D3DCREATE_PUREDEVICE | D3DCREATE_HARDWARE_VERTEXPROCESSING},
        {kDxCompatSoftwareVp, 0, D3DFMT_D24S8, D3DCREATE_PUREDEVICE | D3DCREATE_SOFTWARE_VERTEXPROCESSING},
        {0, kDxCapsVertexShaders, D3DFMT_D24S8, D3DCREATE_PUREDEVICE | D3DCREATE_SOFTWARE_VERTEXPROCESSING},
    };
    for (const Case &c : cases) {
        HGrDevice d = Make(kGrModeWindowed, false);
        Dx9Device *x = X(d);
        x->adapter.compatFlags |= c.compat;
        x->adapter.capsFlags &= ~c.capsCleared;
        PlatD3dRecordClear();
        PlatD3dRecordStart();
        ASSERT_EQ(GrDeviceApplySettings(d), 1u);
        PlatD3dRecordStop();
        EXPECT_EQ(x->depthFormat, c.depth) << std::hex << c.compat;
        const bool software = (c.compat & kDxCompatSoftwareVp) || c.capsCleared;
        EXPECT_EQ(x->softwareVertexProcessing, software ? 1u : 0u) << std::hex << c.compat;
        const std::vector<PlatD3dCall> creates = Calls("CreateDevice");
        ASSERT_FALSE(creates.empty());
        EXPECT_EQ(creates[0].args[3], c.firstBehaviour) << std::hex << c.compat;
        // The driver refuses a pure device with software vertex processing:
        // the next candidate, without the pure flag, is taken.
        ASSERT_EQ(creates.size(), software ? 2u : 1u);
        EXPECT_EQ(refusals, software ? std::vector<std::string>{"CreateDevice: a pure device needs hardware vertex "
                                                                "processing"}
                                     : std::vector<std::string>{});
        refusals.clear();
        Close(d);
    }
}

TEST_F(Dx9Dev, LostAtPresentIsResetByTheNextSceneStart) {
    HGrDevice d = MakeWindowed();
    Dx9Device *x = X(d);
    CGrDevice *core = GrDeviceResolve(d);
    ASSERT_EQ(Clear(x, 1, 0xFF000000u), kDdiOk);
    PlatD3dLoseDevice9(x->d3dDevice, 3);
    EXPECT_EQ(EndFrame(x, 16), kDdiOk);
    EXPECT_EQ(x->lost, 1u) << "Present reported the loss";
    // While lost: copies, read backs and targets answer 2; the entry turns
    // the last record's 2 into 0.
    DdiCmdSetRenderTarget target{};
    target.textureId = kDx9None;
    EXPECT_EQ(Dx9DevSetRenderTarget(x, &target), kDdiDeviceLost);
    // The next scene start tries a full apply; while the device still
    // answers "lost" both candidates fail and the scene stays shut.
    core->resetFlag = 0;
    EXPECT_EQ(Dx9DeviceBeginScene(x), kDdiDeviceLost);
    EXPECT_EQ(x->lost, 1u);
    EXPECT_EQ(x->inScene, 0u);
    EXPECT_EQ(core->resetFlag, 0u);
    // Then it answers "not reset": the reset goes through.
    inputMessages.clear();
    EXPECT_EQ(Dx9DeviceBeginScene(x), kDdiOk);
    EXPECT_EQ(x->lost, 0u);
    EXPECT_EQ(x->inScene, 1u);
    EXPECT_EQ(core->resetFlag, 1u) << "the core hears of the reset";
    EXPECT_TRUE(InputSaw(0x8001)) << "the input layer hears of the reset";
    EXPECT_TRUE(x->scratchSurfaces[0] && x->scratchSurfaces[1]) << "made again after the reset";
    EXPECT_EQ(EndFrame(x, 16), kDdiOk);
}

TEST_F(Dx9Dev, EndSceneResetsThePresentationUnlessLostOrTold) {
    HGrDevice d = MakeWindowed();
    Dx9Device *x = X(d);
    ASSERT_EQ(Clear(x, 1, 0), kDdiOk);
    PlatD3dRecordStart();
    EXPECT_EQ(SendBare(x, DDI_CMD_RESET), kDdiOk);
    EXPECT_EQ(x->inScene, 0u);
    EXPECT_EQ(Calls("Reset").size(), 1u);
    x->adapter.compatFlags |= kDx9CompatNoResetAtEndScene;
    EXPECT_EQ(SendBare(x, DDI_CMD_RESET), kDdiOk);
    x->adapter.compatFlags &= ~kDx9CompatNoResetAtEndScene;
    x->lost = 1;
    EXPECT_EQ(SendBare(x, DDI_CMD_RESET), kDdiOk);
    x->lost = 0;
    PlatD3dRecordStop();
    EXPECT_EQ(Calls("Reset").size(), 1u);
}

TEST_F(Dx9Dev, FullScreenPresentationFollowsItsParameters) {
    HGrDevice d = Make(kGrModeFullScreen, false);
    Dx9Device *x = X(d);
    // Colour depth 24 is taken as 32 and written back as exactly 32; the
    // refresh rate and vertical sync reach the presentation.
    GrDeviceSetModeParam(d, kGrModeFullScreen, kGrParamColorDepth, 24);
    GrDeviceSetModeParam(d, kGrModeFullScreen, kGrParamVerticalSync, 1);
    ASSERT_EQ(GrDeviceApplySettings(d), 1u);
    ASSERT_TRUE(x->d3dDevice);
    EXPECT_EQ(x->mode, uint32_t(kDxModeFullScreen));
    EXPECT_EQ(Param(d, kGrModeFullScreen, kGrParamColorDepth), 32u);
    EXPECT_EQ(x->backBufferDesc.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(x->backBufferDesc.Width, x->desktopMode.Width);
    EXPECT_EQ(x->backBufferDesc.Height, x->desktopMode.Height);
    IDirect3DSwapChain9 *chain = nullptr;
    ASSERT_EQ(x->d3dDevice->GetSwapChain(0, &chain), D3D_OK);
    D3DPRESENT_PARAMETERS9 pp{};
    chain->GetPresentParameters(&pp);
    chain->Release();
    EXPECT_EQ(pp.Windowed, 0);
    EXPECT_EQ(pp.PresentationInterval, D3DPRESENT_INTERVAL_ONE);
    EXPECT_EQ(pp.Flags, 0u) << "dialog-box mode is not read on this system version";
    // 16 gives R5G6B5 and the dithered 16-bit states stay with the desktop.
    GrDeviceSetModeParam(d, kGrModeFullScreen, kGrParamColorDepth, 16);
    ASSERT_EQ(GrDeviceApplySettings(d), 1u);
    EXPECT_EQ(x->backBufferDesc.Format, D3DFMT_R5G6B5);
    EXPECT_EQ(x->displayMode.Format, D3DFMT_R5G6B5);
    EXPECT_EQ(Param(d, kGrModeFullScreen, kGrParamColorDepth), 16u);
    // Windows that refuse windowed mode (0x40000) make windowed full screen.
    x->adapter.compatFlags |= kDx9CompatNoWindowed;
    GrDeviceSetMode(d, kGrModeWindowed);
    ASSERT_EQ(GrDeviceApplySettings(d), 1u);
    EXPECT_EQ(x->mode, uint32_t(kDxModeFullScreen));
}

TEST_F(Dx9Dev, DialogBoxModeOnlyOnOldSystems) {
    HGrDevice d = Make(kGrModeFullScreen, false);
    Dx9Device *x = X(d);
    GrDeviceSetModeParam(d, kGrModeFullScreen, kGrParamDialogs, 1);
    // Versions up to 5.x (and the old family) read parameter 2: a lockable
    // back buffer and dialog-box mode on.
    struct Case {
        uint32_t version;
        DWORD flags;
    } cases[] = {{0x1DB10106u, 0}, {0x0A280105u, D3DPRESENTFLAG_LOCKABLE_BACKBUFFER},
                 {0xC0000A04u, D3DPRESENTFLAG_LOCKABLE_BACKBUFFER}};
    for (const Case &c : cases) {
        Dx9WindowState().version = c.version;
        PlatD3dRecordClear();
        PlatD3dRecordStart();
        ASSERT_EQ(Apply(x, 0x80), kDdiOk) << std::hex << c.version;
        PlatD3dRecordStop();
        IDirect3DSwapChain9 *chain = nullptr;
        ASSERT_EQ(x->d3dDevice->GetSwapChain(0, &chain), D3D_OK);
        D3DPRESENT_PARAMETERS9 pp{};
        chain->GetPresentParameters(&pp);
        chain->Release();
        EXPECT_EQ(pp.Flags, c.flags) << std::hex << c.version;
        const std::vector<PlatD3dCall> dialogs = Calls("SetDialogBoxMode");
        ASSERT_EQ(dialogs.size(), 1u);
        EXPECT_EQ(dialogs[0].args[0], c.flags ? 1u : 0u) << std::hex << c.version;
    }
    Dx9WindowState().version = PlatGetVersion();
}

TEST_F(Dx9Dev, ApplyGroupsReachTheirFields) {
    HGrDevice d = MakeWindowed();
    Dx9Device *x = X(d);
    EXPECT_EQ(x->shaderQuality, 3u) << "the first, full apply: the default without parameter 9";
    GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamShaderQuality, 1);
    GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamTextureLod, 2);
    ASSERT_EQ(GrDeviceApplySettings(d), 1u);
    EXPECT_EQ(x->shaderQuality, 1u);
    EXPECT_EQ(x->reductionLevel, 2u);
    // 0x40000 applies the stored viewport again.
    x->viewport[1] = 0.5f;
    ASSERT_EQ(Apply(x, 0x40000), kDdiOk);
    D3DVIEWPORT9 vp{};
    x->d3dDevice->GetViewport(&vp);
    EXPECT_EQ(vp.Height, 120u);
    // A minimised window skips the presentation group but not the rest.
    PlatShowWindow(x->hwnd, kSwMinimize);
    PlatD3dRecordClear();
    PlatD3dRecordStart();
    ASSERT_EQ(Apply(x, 0x2B8D | 0x10), kDdiOk);
    PlatD3dRecordStop();
    EXPECT_TRUE(Calls("Reset").empty());
    EXPECT_FALSE(Calls("SetViewport").empty()) << "the mode-set bit's viewport";
    PlatShowWindow(x->hwnd, kSwRestore);
}

TEST_F(Dx9Dev, MultisamplingFollowsTheLevelTable) {
    Open("msaa");
    HGrDevice d = Make(kGrModeWindowed, false);
    Dx9Device *x = X(d);
    GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamWidth, 64);
    GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamHeight, 64);
    GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamMultiSample, 3);
    ASSERT_EQ(GrDeviceApplySettings(d), 1u);
    if (x->adapter.nonmaskable) {
        EXPECT_EQ(x->msType, uint32_t(D3DMULTISAMPLE_NONMASKABLE));
        EXPECT_EQ(x->msQuality, x->adapter.multisampleQualities[3]);
    } else {
        EXPECT_EQ(x->msType, uint32_t(D3DMULTISAMPLE_4_SAMPLES));
        EXPECT_EQ(x->msQuality, 0u);
    }
    // Compatibility flag 0x200 turns multisampling off.
    x->adapter.compatFlags |= kDxCompatNoMultisample;
    ASSERT_EQ(Apply(x, 0x100), kDdiOk);
    EXPECT_EQ(x->msType, 0u);
}

TEST_F(Dx9Dev, FramesSleepToTheLimitAndTheCounterNeverWrapsToZero) {
    HGrDevice d = MakeWindowed();
    Dx9Device *x = X(d);
    // The limit from parameter 3: frames per second into whole milliseconds.
    struct Limit {
        uint32_t fps;
        uint32_t ms;
    } limits[] = {{62, 16}, {0, 0}, {1000, 1}, {1001, 0}, {30, 33}};
    for (const Limit &l : limits) {
        GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamFrameLimit, l.fps);
        ASSERT_EQ(GrDeviceApplySettings(d), 1u);
        EXPECT_EQ(x->minFrameMs, l.ms) << l.fps;
    }
    GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamFrameLimit, 62);
    ASSERT_EQ(GrDeviceApplySettings(d), 1u);
    ASSERT_EQ(EndFrame(x, 100), kDdiOk);  // the first present sets the mark
    sleeps.clear();
    ASSERT_EQ(EndFrame(x, 10), kDdiOk);
    EXPECT_EQ(sleeps, std::vector<uint32_t>{6}) << "16 ms limit, 10 ms elapsed";
    ASSERT_EQ(EndFrame(x, 20), kDdiOk);
    EXPECT_EQ(sleeps, std::vector<uint32_t>{6}) << "slower than the limit: no sleep";
    ASSERT_EQ(EndFrame(x, 1, 1), kDdiOk);
    EXPECT_EQ(sleeps, std::vector<uint32_t>{6}) << "no present, no pacing";
    // A clock that went back sleeps the whole limit.
    s_clock -= 50000;
    ASSERT_EQ(EndFrame(x, 0), kDdiOk);
    EXPECT_EQ(sleeps, (std::vector<uint32_t>{6, 16}));

    x->frameCounter = 0xFFFFFFFFu;
    ASSERT_EQ(EndFrame(x, 20), kDdiOk);
    EXPECT_EQ(x->frameCounter, 1u);
    ASSERT_EQ(EndFrame(x, 20), kDdiOk);
    EXPECT_EQ(x->frameCounter, 2u);
}

TEST_F(Dx9Dev, FrameEndCountsSurfaceMemoryAndReportsDriverErrors) {
    HGrDevice d = MakeWindowed();
    Dx9Device *x = X(d);
    ASSERT_EQ(Clear(x, 1, 0), kDdiOk);
    DdiCmdSetRenderTarget target{};
    target.textureId = kDx9None;
    ASSERT_EQ(Send(x, target, DDI_CMD_SET_RENDER_TARGET), kDdiOk);
    ASSERT_TRUE(x->backBuffer && x->depthSurface) << "held from the target's binding";
    x->frameUploadBytes = 1000;
    GrPerfResetForTest();
    const uint32_t display = 4 * x->displayMode.Width * x->displayMode.Height;
    ASSERT_EQ(EndFrame(x, 16), kDdiOk);
    EXPECT_EQ(GrPerfGetCounter(16, kGrPerfCurrent), 1000u);
    EXPECT_EQ(GrPerfGetCounter(17, kGrPerfCurrent), 1000u + display + 320u * 240 * 4 * 2) << "display, back buffer, depth";
    EXPECT_FALSE(x->backBuffer);
    EXPECT_FALSE(x->depthSurface);
    EXPECT_EQ(x->frameUploadBytes, 0u);
    // A driver error is told to the input layer once, at the frame end.
    x->driverError = 1;
    inputMessages.clear();
    ASSERT_EQ(EndFrame(x, 16), kDdiOk);
    EXPECT_EQ(x->driverError, 0u);
    EXPECT_TRUE(InputSaw(0x8000));
}

TEST_F(Dx9Dev, ApplyWithoutAWindowAnswersZeroAndChangesNothing) {
    HGrDevice d = MakeWindowed();
    Dx9Device *x = X(d);
    ASSERT_EQ(SendBare(x, DDI_CMD_DESTROY_WINDOW), kDdiOk);
    EXPECT_FALSE(x->hwnd);
    EXPECT_EQ(x->mode, uint32_t(kDxModeHidden));
    EXPECT_TRUE(DrainQuit()) << "the last window's destruction ends the application";
    IDirect3DDevice9 *before = x->d3dDevice;
    PlatD3dRecordStart();
    EXPECT_EQ(Apply(x, 0xFFFFFFFFu), kDdiOk);
    PlatD3dRecordStop();
    EXPECT_TRUE(PlatD3dRecords().empty()) << "nothing reached the device";
    EXPECT_EQ(x->d3dDevice, before);
    EXPECT_EQ(x->mode, uint32_t(kDxModeHidden));
    // The frame end without a window does nothing either.
    EXPECT_EQ(EndFrame(x, 16), kDdiOk);
}

TEST_F(Dx9Dev, WindowQueryAnswersTheGameWindow) {
    // The window's flags and the device's name run over both back ends in
    // DxDevTest.cpp.
    HGrDevice d = MakeWindowed();
    Dx9Device *x = X(d);
    void *window = nullptr;
    DdiCmdGetWindow w{};
    w.window = &window;
    ASSERT_EQ(Send(x, w, DDI_CMD_GET_WINDOW), kDdiOk);
    EXPECT_EQ(window, static_cast<void *>(x->hwnd));
}

TEST_F(Dx9Dev, FogAndHazeKeepTheirValuesOnlyWhenEnabled) {
    HGrDevice d = MakeWindowed();
    Dx9Device *x = X(d);
    DdiCmdFog f{};
    f.color = 0x80FF8000u;
    f.start = 10;
    f.end = 30;
    ASSERT_EQ(Send(x, f, DDI_CMD_FOG), kDdiOk);
    EXPECT_EQ(x->fogEnabled, 1u);
    EXPECT_EQ(x->fogColourArgb, 0x80FF8000u);
    EXPECT_EQ(x->fogColour[0], 1.0f);
    EXPECT_EQ(x->fogColour[1], 128.0f / 255.0f);
    EXPECT_EQ(x->fogColour[2], 0.0f);
    EXPECT_EQ(x->fogColour[3], 1.0f) << "alpha is always 1";
    EXPECT_EQ(x->fogInvRange, 1.0f / 20.0f);
    EXPECT_EQ(x->fogEndOverRange, 30.0f / 20.0f);
    // Disabled by an end of 0 or below the start: the old values stay.
    struct Off {
        float start, end;
    } offs[] = {{5, 0}, {40, 30}};
    for (const Off &o : offs) {
        f.color = 0xFF000000u;
        f.start = o.start;
        f.end = o.end;
        ASSERT_EQ(Send(x, f, DDI_CMD_FOG), kDdiOk);
        EXPECT_EQ(x->fogEnabled, 0u) << o.start << " " << o.end;
        EXPECT_EQ(x->fogColourArgb, 0x80FF8000u);
        EXPECT_EQ(x->fogStart, 10.0f);
    }
    f.start = f.end = 7;  // end equal to start is enabled
    ASSERT_EQ(Send(x, f, DDI_CMD_FOG), kDdiOk);
    EXPECT_EQ(x->fogEnabled, 1u);

    DdiCmdHaze h{};
    h.hazeNear = 3;
    h.hazeFar = 7;
    ASSERT_EQ(Send(x, h, DDI_CMD_HAZE), kDdiOk);
    EXPECT_EQ(x->hazeEnabled, 1u);
    EXPECT_EQ(x->hazeNear, 3.0f);
    EXPECT_EQ(x->hazeHalfInvRange, 1.0f / 8.0f);
    EXPECT_EQ(x->hazeInvRange, 1.0f / 4.0f);
    EXPECT_EQ(x->hazeFarOverRange, 7.0f / 4.0f);
    h.hazeNear = 7;
    ASSERT_EQ(Send(x, h, DDI_CMD_HAZE), kDdiOk);
    EXPECT_EQ(x->hazeEnabled, 0u);
    EXPECT_EQ(x->hazeNear, 3.0f);
    // Compatibility flag 0x8 ignores haze altogether.
    x->adapter.compatFlags |= kDxCompatNoHaze;
    h.hazeNear = 1;
    ASSERT_EQ(Send(x, h, DDI_CMD_HAZE), kDdiOk);
    EXPECT_EQ(x->hazeEnabled, 0u);
}

TEST_F(Dx9Dev, ClipPlanesKeepOnlyTheirCountUnderFlagOneElseTransform) {
    HGrDevice d = MakeWindowed();
    Dx9Device *x = X(d);
    struct {
        DdiCmdClipPlanes head;
        float planes[2][4];
    } rec{};
    rec.head.applyNow = 1;
    rec.head.count = 2;
    const float planes[2][4] = {{1, 0, 0, -1}, {0, 1, 0, 2}};
    memcpy(rec.planes, planes, sizeof planes);
    rec.head.header = {uint32_t(sizeof rec), DDI_CMD_CLIP_PLANES};
    // Flag 0x1 is on every hardware adapter: the count only.
    ASSERT_TRUE(x->adapter.compatFlags & kDxCompatNoClipPlanes);
    PlatD3dRecordStart();
    ASSERT_EQ(Dx9DdiEntry(x->deviceId, sizeof rec, &rec.head.header), kDdiOk);
    PlatD3dRecordStop();
    EXPECT_EQ(x->clipPlaneCount, 2u);
    EXPECT_TRUE(Calls("SetClipPlane").empty());

    x->adapter.compatFlags &= ~kDxCompatNoClipPlanes;
    ASSERT_EQ(Dx9DdiEntry(x->deviceId, sizeof rec, &rec.head.header), kDdiOk);
    float got[4];
    ASSERT_EQ(x->d3dDevice->GetClipPlane(1, got), D3D_OK);
    EXPECT_EQ(got[3], 2.0f);
    DWORD enable = 0;
    x->d3dDevice->GetRenderState(D3DRS_CLIPPLANEENABLE, &enable);
    EXPECT_EQ(enable, 3u);
    // A transform: the planes as row vectors times the matrix; the id kept.
    const float m[4][4] = {{2, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    Dx9DeviceSetClipTransform(x, m, 7);
    EXPECT_EQ(Dx9DeviceGetClipTransformId(x), 7u);
    ASSERT_EQ(x->d3dDevice->GetClipPlane(0, got), D3D_OK);
    EXPECT_EQ(got[0], 2.0f);
    EXPECT_EQ(got[3], -1.0f);
    EXPECT_ASSERTS(Dx9DeviceSetClipTransform(x, nullptr, 8));
    // Untransformed again: the id forgotten.
    ASSERT_EQ(Dx9DdiEntry(x->deviceId, sizeof rec, &rec.head.header), kDdiOk);
    EXPECT_EQ(Dx9DeviceGetClipTransformId(x), kDx9None);
    // A count beyond the record is cut to the planes it holds.
    rec.head.count = 1000;
    ASSERT_EQ(Dx9DdiEntry(x->deviceId, sizeof rec, &rec.head.header), kDdiOk);
    EXPECT_EQ(x->clipPlanes.count, 2u);
    // Fewer planes, then none: the dropped ones stop clipping, with and
    // without flag 0x1 (where a kept plane would bend every projection).
    for (const uint32_t compat : {0u, uint32_t(kDxCompatNoClipPlanes)}) {
        x->adapter.compatFlags = (x->adapter.compatFlags & ~kDxCompatNoClipPlanes) | compat;
        rec.head.count = 2;
        ASSERT_EQ(Dx9DdiEntry(x->deviceId, sizeof rec, &rec.head.header), kDdiOk);
        rec.head.count = 1;
        ASSERT_EQ(Dx9DdiEntry(x->deviceId, sizeof rec, &rec.head.header), kDdiOk);
        EXPECT_EQ(x->clipPlanes.count, 1u);
        EXPECT_EQ(x->clipPlaneCount, 1u);
        DdiCmdClipPlanes none{};
        none.applyNow = 1;
        none.header = {uint32_t(sizeof none), DDI_CMD_CLIP_PLANES};
        ASSERT_EQ(Dx9DdiEntry(x->deviceId, sizeof none, &none.header), kDdiOk);
        EXPECT_EQ(x->clipPlanes.count, 0u);
        EXPECT_EQ(x->clipPlaneCount, 0u);
        if (!compat) {
            x->d3dDevice->GetRenderState(D3DRS_CLIPPLANEENABLE, &enable);
            EXPECT_EQ(enable, 0u);
        }
    }
}

TEST_F(Dx9Dev, StencilAskedForWithoutAStencilPartLeavesNothingToClear) {
    // The clears' flags run over both back ends in DxSceneTest.cpp.
    HGrDevice d = MakeWindowed();
    Dx9Device *x = X(d);
    x->adapter.compatFlags &= ~kDx9CompatClearTarget;
    x->hasStencil = 0;
    PlatD3dRecordClear();
    PlatD3dRecordStart();
    ASSERT_EQ(Clear(x, 4, 0), kDdiOk);
    PlatD3dRecordStop();
    EXPECT_TRUE(Calls("Clear").empty()) << "nothing left to clear";
    EXPECT_EQ(x->inScene, 1u) << "the scene is open all the same";
    x->hasStencil = 1;
    EXPECT_EQ(EndFrame(x, 16), kDdiOk);
}

TEST_F(Dx9Dev, InputMethodOperationsGoToTheWindowsLayer) {
    static std::vector<std::vector<uint32_t>> seen;
    seen.clear();
    static const DxImeHooks hooks = {
        []() -> void * { return nullptr; }, [](void *, PlatWindow *) {}, [](void *, PlatWindow *) {},
        [](uint32_t) {},
        [](PlatWindow *, uint32_t op, uint32_t a, uint32_t b) { seen.push_back({op, a, b}); }};
    DxSetImeHooks(&hooks);
    HGrDevice d = MakeWindowed();
    Dx9Device *x = X(d);
    for (uint32_t op = 0; op <= 6; ++op) {
        DdiCmdIme ime{};
        ime.operation = op;
        ime.a = 10 + op;
        ime.b = 20 + op;
        ASSERT_EQ(Send(x, ime, DDI_CMD_IME), kDdiOk);
    }
    ASSERT_EQ(seen.size(), 7u);
    EXPECT_EQ(seen[4], (std::vector<uint32_t>{4, 14, 24}));
    DdiCmdIme bad{};
    bad.operation = 7;
    EXPECT_ASSERTS(Send(x, bad, DDI_CMD_IME));
    // Without a window nothing happens.
    ASSERT_EQ(SendBare(x, DDI_CMD_DESTROY_WINDOW), kDdiOk);
    DrainQuit();
    ASSERT_EQ(Send(x, bad, DDI_CMD_IME), kDdiOk);
    EXPECT_EQ(seen.size(), 7u);
}

TEST_F(Dx9Dev, MissingLibraryAnswersFive) {
    PlatD3dSetModuleMissing("d3d9.dll", true);
    HGrDevice d = GrDeviceCreate(kDdiTypeDx9, 0, nullptr);
    EXPECT_FALSE(d) << "the core gives up on an init that answers 5";
    if (d)
        devices.push_back(d);
}

}  // namespace
