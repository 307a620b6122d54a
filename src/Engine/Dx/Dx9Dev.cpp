// The Direct3D 9 device of a graphics device: initialisation, the apply of
// changed device parameters, the creation and reset of the presentation with
// its fall-backs, the desktop mode, the gamma ramp, resource release,
// destruction, and the small queries (window flags, device name, window,
// input-method commands).
//
// States: initialised (window, no Direct3D device) -> the first apply with a
// presentation bit creates the device -> working; lost when Present reports
// it or a create or reset fails with every candidate, until an apply (the
// next scene start tries one) succeeds; destroyed by DDI_CMD_DESTROY.
#include <cstring>

#include "Base/os/OsInput.h"
#include "Base/rtl/Str.h"
#include "Engine/Dx/Dx9Int.h"
#include "Engine/Dx/DxFace.h"
#include "Engine/Dx/Dx9Priv.h"
#include "Engine/Dx/Dx9PerfHud.h"
#include "Engine/Gr/GrApi.h"

namespace {

// Change-mask bits (the core's).
constexpr uint32_t kChangeClipPlanes = 0x2;
constexpr uint32_t kChangeFrameLimit = 0x10;
constexpr uint32_t kChangeModeSet = 0x80;
constexpr uint32_t kChangeMove = 0x400;
constexpr uint32_t kChangeDesktop = 0x800;
constexpr uint32_t kChangeShaders = 0x1000;
constexpr uint32_t kChangeFiltering = 0x24000;  // parameters 12 and 14
constexpr uint32_t kChangeReduction = 0x8000;
constexpr uint32_t kChangeTitle = 0x10000;
// The sum covers 0x2000, 0x800, 0x200, 0x100, 0x80, 0x8, 0x4 and 0x1, so a mode-set or desktop
// change also rebuilds the presentation. Move (0x400), shaders (0x1000) and frame limit (0x10) lie
// outside it and are handled without a reset.
constexpr uint32_t kChangePresentation = 0x2B8D;

// The capability flags reported to the core (parameter 19).
uint32_t ReportedCaps(const Dx9Device *device) {
    // The stencil bit follows the depth format actually taken, not the adapter record, so the
    // value has to be sent again after each create or reset.
    return device->adapter.capsFlags | (device->hasStencil ? uint32_t(kDxCapsStencil) : 0u);
}

void WriteDeviceInfo(Dx9Device *device) {
    Dx9WindowGlobals &g = Dx9WindowState();
    if (g.infoWritten)
        return;
    // Set before the query, so the report is written at most once for all devices. If the query
    // fails, the zeroed identifier is reported and no second try follows.
    g.infoWritten = 1;
    D3DADAPTER_IDENTIFIER9 id{};
    Dx9BindGet()->GetAdapterIdentifier(device->adapter.adapter, 0, &id);
    // The crash report keeps the text for the life of the process.
    static char text[1024];
    DxReportDeviceInfo(text, sizeof text, id.VendorId, id.DeviceId, uint64_t(id.DriverVersion), id.Description,
                       sizeof id.Description, device->adapter.compatFlags, device->adapter.videoMemory);
}

// CreateDevice under the exception guard: an exception inside the driver
// counts as E_FAIL and leaves no device.
HRESULT CreateGuarded(Dx9Device *device, DWORD behaviour, D3DPRESENT_PARAMETERS9 params) {
    // The parameters arrive by value because CreateDevice may write into the structure it is
    // given. Each attempt of the caller thus starts from unchanged values.
    HRESULT hr;
    try {
        hr = Dx9BindGet()->CreateDevice(device->adapter.adapter, D3DDEVTYPE(device->adapter.deviceType),
                                        device->hwnd, behaviour, &params, &device->d3dDevice);
    } catch (const PlatD3dInjectedFault &) {
        hr = E_FAIL;
    }
    // ResetOrCreate chooses between reset and create by testing this pointer, so a failed attempt
    // must leave it null or the next candidate would take the reset path.
    if (FAILED(hr))
        device->d3dDevice = nullptr;
    return hr;
}

// The presentation parameters of the current mode and placement.
D3DPRESENT_PARAMETERS9 PresentParameters(Dx9Device *device) {
    const bool fullScreen = device->mode == kDxModeFullScreen;
    D3DPRESENT_PARAMETERS9 pp;
    memset(&pp, 0, sizeof pp);
    const int32_t width = device->clientRect.right - device->clientRect.left;
    const int32_t height = device->clientRect.bottom - device->clientRect.top;
    // Direct3D reads a zero size in windowed mode as "use the client area", so an empty or
    // inverted rectangle becomes 1 instead. Right 100 and left 100 give 0, hence 1.
    pp.BackBufferWidth = width > 1 ? uint32_t(width) : 1;
    pp.BackBufferHeight = height > 1 ? uint32_t(height) : 1;
    if (fullScreen) {
        const uint32_t bits = Dx9DevParamOr(device, kGrParamColorDepth,
                                            Dx9DeviceIsFormat32(device->desktopMode.Format) ? 32 : 16);
        // The depth is rounded to one of two formats: a stored 24 becomes 32, while 16 or less
        // becomes 16. The rounded value is written back to the full-screen set, so the core sees
        // what was really asked for.
        const uint32_t depth = bits > 16 ? 32 : 16;
        pp.BackBufferFormat = depth == 32 ? D3DFMT_X8R8G8B8 : D3DFMT_R5G6B5;
        Dx9DevSetParam(device, kDxModeFullScreen, kGrParamColorDepth, depth, 0);
        // Zero is Direct3D's value for the default refresh rate. The field must stay zero in
        // windowed mode, which the memset takes care of.
        pp.FullScreen_RefreshRateInHz = Dx9DevParamOr(device, kGrParamRefresh, 0);
    } else {
        // A windowed back buffer takes the desktop's format, so Dx9DeviceReadDesktop must have run
        // before this point.
        pp.BackBufferFormat = device->desktopMode.Format;
    }
    // Levels above 4 have no row: no multisampling.
    constexpr D3DMULTISAMPLE_TYPE kSamples[5] = {D3DMULTISAMPLE_NONE, D3DMULTISAMPLE_2_SAMPLES,
                                                 D3DMULTISAMPLE_3_SAMPLES, D3DMULTISAMPLE_4_SAMPLES,
                                                 D3DMULTISAMPLE_8_SAMPLES};
    // Levels are table indices, not sample counts: level 1 asks for 2 samples, 3 for 4 and 4 for
    // 8. On a nonmaskable adapter the same level picks a quality instead, or 0 where there is no
    // quality table.
    const uint32_t level = Dx9DevParamOr(device, kGrParamMultiSample, 0);
    if (!(device->adapter.compatFlags & kDxCompatNoMultisample) && level > 0 && level < 5) {
        if (device->adapter.nonmaskable) {
            pp.MultiSampleType = D3DMULTISAMPLE_NONMASKABLE;
            pp.MultiSampleQuality =
                device->adapter.multisampleQualities ? device->adapter.multisampleQualities[level] : 0;
        } else {
            pp.MultiSampleType = kSamples[level];
        }
    }
    // Direct3D 9 allows multisampling only with the discard swap effect.
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = device->hwnd;
    pp.Windowed = fullScreen ? 0 : 1;
    // The depth format is still zero here. ResetOrCreate fills it in for each candidate before the
    // structure is used.
    pp.EnableAutoDepthStencil = 1;
    // SetDialogBoxMode needs a lockable back buffer, so this flag goes with the call in
    // Dx9DeviceCreateOrReset.
    if (Dx9DevDialogParam(device))
        pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    uint32_t vsync;
    if (Dx9DevGetParam(device, kGrParamVerticalSync, &vsync))
        pp.PresentationInterval = vsync ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_IMMEDIATE;
    else
        pp.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
    return pp;
}

// Walks the depth candidates: a reset of the existing device, or a create
// with the vertex processing fall-backs. The depth format taken, or
// D3DFMT_UNKNOWN.
D3DFORMAT ResetOrCreate(Dx9Device *device, const D3DPRESENT_PARAMETERS9 &pp) {
    // Order of preference: stencil first, 16-bit depth second. All vertex processing fall-backs
    // are tried with D24S8 before D16 gets a turn, so a HAL device sees up to six creates, and
    // depth with stencil outranks hardware vertex processing.
    D3DFORMAT candidates[2] = {D3DFMT_D24S8, D3DFMT_D16};
    uint32_t count = 2;
    if (device->mode != kDxModeFullScreen && (device->adapter.compatFlags & kDx9CompatWindowedD16)) {
        candidates[0] = D3DFMT_D16;  // windowed under 0x4000: 16-bit depth only
        count = 1;
    }
    for (uint32_t i = 0; i < count; ++i) {
        // A fresh copy for each candidate, because Reset and CreateDevice may change the fields
        // they are given.
        D3DPRESENT_PARAMETERS9 used = pp;
        used.AutoDepthStencilFormat = candidates[i];
        if (device->d3dDevice) {
            device->d3dDevice->TestCooperativeLevel();
            if (SUCCEEDED(device->d3dDevice->Reset(&used)))
                return candidates[i];
            // A failed reset keeps the old device object, so this path never turns into a create.
            // A later call tries Reset on the same object again.
            continue;
        }
        const bool software = (device->adapter.compatFlags & kDxCompatSoftwareVp) ||
                              !(device->adapter.capsFlags & kDxCapsVertexShaders);
        const DWORD processing = software ? D3DCREATE_SOFTWARE_VERTEXPROCESSING : D3DCREATE_HARDWARE_VERTEXPROCESSING;
        device->softwareVertexProcessing = software;
        if (device->adapter.deviceType == D3DDEVTYPE_HAL) {
            if (SUCCEEDED(CreateGuarded(device, D3DCREATE_PUREDEVICE | processing, used)))
                return candidates[i];
            if (SUCCEEDED(CreateGuarded(device, processing, used)))
                return candidates[i];
        }
        // The last resort for HAL, and the only attempt for other device types. The flag is
        // corrected on success because it may still say hardware.
        if (SUCCEEDED(CreateGuarded(device, D3DCREATE_SOFTWARE_VERTEXPROCESSING, used))) {
            device->softwareVertexProcessing = 1;
            return candidates[i];
        }
    }
    return D3DFMT_UNKNOWN;
}

// Reset puts render states back to Direct3D's defaults, so this must run after a reset as well as
// after a create. Dithering is turned on only for a desktop that is not 32-bit.
void SetDefaultStates(Dx9Device *device) {
    IDirect3DDevice9 *d = device->d3dDevice;
    Dx9CheckResult(d->SetRenderState(D3DRS_NORMALIZENORMALS, (device->adapter.capsFlags & kDxCapsHwTnl) ? 1 : 0),
                   "Dx9Dev", 1245);
    Dx9CheckResult(d->SetRenderState(D3DRS_DITHERENABLE, Dx9DeviceIsFormat32(device->desktopMode.Format) ? 0 : 1),
                   "Dx9Dev", 1247);
    Dx9CheckResult(d->SetRenderState(D3DRS_LOCALVIEWER, 0), "Dx9Dev", 1249);
    D3DMATERIAL9 material;
    memset(&material, 0, sizeof material);
    material.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    material.Ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    Dx9CheckResult(d->SetMaterial(&material), "Dx9Dev", 1258);
}

// These live in the default pool, so Dx9DeviceReleaseResources has to free them before the next
// Reset. A failed creation is tolerated and leaves a null entry, which users must expect.
void MakeScratchSurfaces(Dx9Device *device) {
    for (IDirect3DSurface9 *&s : device->scratchSurfaces) {
        ComRelease(s);
        if (FAILED(device->d3dDevice->CreateOffscreenPlainSurface(16, 16, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &s,
                                                                  nullptr)))
            s = nullptr;
    }
}

// The back buffer's description after a create or reset; parameters 10 and
// 11 of the active set follow it.
void ReadBackBufferSize(Dx9Device *device) {
    IDirect3DSurface9 *back = nullptr;
    D3DSURFACE_DESC9 desc{};
    if (SUCCEEDED(device->d3dDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)))
        Dx9CheckResult(back->GetDesc(&desc), "Dx9Dev", 1702);
    // GetBackBuffer adds a reference, and one still held would make the next Reset fail.
    ComRelease(back);
    device->backBufferDesc = desc;
    Dx9DevSetParam(device, device->mode, kGrParamWidth, desc.Width, 0);
    Dx9DevSetParam(device, device->mode, kGrParamHeight, desc.Height, 0);
}

}  // namespace

// One record shared by all devices. It holds the applying guard, the count of live windows, the
// Windows version and the mark that the device report was written.
Dx9WindowGlobals &Dx9WindowState() {
    static Dx9WindowGlobals globals{};
    return globals;
}

uint32_t Dx9DevGetParam(const Dx9Device *device, uint32_t param, uint32_t *value) {
    return Dx9Core().deviceGetParam(device->deviceId, param, value);
}

uint32_t Dx9DevParamOr(const Dx9Device *device, uint32_t param, uint32_t fallback) {
    // Left uninitialised on purpose of the lookup's contract: it is read only when the core
    // reports the parameter as set.
    uint32_t value;
    return Dx9DevGetParam(device, param, &value) ? value : fallback;
}

void Dx9DevSetParam(const Dx9Device *device, uint32_t set, uint32_t param, uint32_t value, uint32_t markChanged) {
    Dx9Core().deviceSetParam(device->deviceId, set, param, value, markChanged);
}

uint32_t Dx9DevDialogParam(const Dx9Device *device) {
    // Dialog-box mode is read only on the old system family and on versions
    // up to 5.x.
    const uint32_t version = Dx9WindowState().version;
    // The low byte is the major version and the top bit marks the old family. 0x0105 (5.1) passes,
    // 0x0006 (6.0) answers 0, and anything with the top bit passes whatever its major version.
    if (!(version & 0x80000000u) && (version & 0xFF) > 5)
        return 0;
    return Dx9DevParamOr(device, kGrParamDialogs, 0);
}

uint32_t Dx9DeviceIsFormat32(D3DFORMAT format) {
    return DxIs32BitFormat(format) ? 1 : 0;
}

D3DFORMAT Dx9DeviceGetDisplayFormat(const Dx9Device *device) {
    return device->displayMode.Format;
}

uint32_t Dx9DeviceGetRenderTarget(const Dx9Device *device) {
    return device->renderTargetId;
}

void Dx9DeviceSetDriverError(Dx9Device *device) {
    // While this is set, the dispatcher answers a draw batch inside an open scene with kDdiOk and
    // draws nothing.
    device->driverError = 1;
}

DdiResult Dx9DevInit(Dx9Device *device, const DdiCmdInit *cmd) {
    // The mode stays hidden until everything has succeeded, because liveWindows counts devices in
    // other modes only. An early return therefore leaves the count right; the record itself stays
    // in the dispatcher's table until DDI_CMD_DESTROY.
    device->mode = kDxModeHidden;
    if (!Dx9BindAcquire())
        return kDdiNoLibrary;
    if (!Dx9EnumCopyAdapter(cmd->recordIndex, &device->adapter))
        return kDdiNoDevice;
    if (!Dx9WindowCreate(device))
        return kDdiNoDevice;
    device->clipTransformId = kDx9None;
    device->cursorTextureId = kDx9None;
    device->renderTargetId = kDx9None;
    device->viewport[0] = device->viewport[1] = 0.0f;
    device->viewport[2] = device->viewport[3] = 1.0f;
    device->frameCounter = 1;
    device->mode = kDxModeWindowed;
    ++Dx9WindowState().liveWindows;
    // 53 constants are set aside and each bone takes three of the rest, rounded down: 256
    // constants give 203 / 3 = 67 bones.
    if (device->adapter.capsFlags & kDxCapsVertexShaders)
        device->maxBones = (device->adapter.vertexShaderConstants - 53) / 3;
    return kDdiOk;
}

DdiResult Dx9DevApplySettings(Dx9Device *device, const DdiCmdApplySettings *cmd) {
    const bool bound = Dx9BindGet() != nullptr;
    DX_ASSERT(bound, "Dx9Dev", 2725, "settings applied without Direct3D 9");
    if (!bound)
        return kDdiNoLibrary;
    // Apply returns 0 both for a missing window and for a failed create or reset. The window test,
    // made afterwards, tells them apart: no window counts as success, a failure with a window is
    // reported.
    if (Dx9DeviceApply(device, cmd->changeMask) || !device->hwnd)
        return kDdiOk;
    return kDdiNotApplied;
}

void Dx9DeviceReadDesktop(Dx9Device *device) {
    const HRESULT hr = Dx9BindGet()->GetAdapterDisplayMode(device->adapter.adapter, &device->desktopMode);
    // A lost device cannot name its mode, so a plain 32-bit one stands in and the later format
    // choices still have a value to work with.
    if (hr == D3DERR_DEVICELOST)
        device->desktopMode = {1024, 768, 0, D3DFMT_X8R8G8B8};
    else
        Dx9CheckResult(hr, "Dx9Dev", 1580);
    PlatSystemParametersInfo(kSpiGetWorkArea, 0, &device->workArea, 0);
    Dx9DevSetParam(device, device->mode, kGrParamRefreshRate, device->desktopMode.RefreshRate, 0);
}

uint32_t Dx9DeviceApply(Dx9Device *device, uint32_t m) {
    Dx9WindowGlobals &g = Dx9WindowState();
    if (!device->hwnd)
        return 0;
    // Pending bits are taken and cleared up front, so bits recorded while this apply runs are kept
    // for the next one.
    m |= device->pendingChanges;
    device->pendingChanges = 0;
    Dx9EndOpenScene(device);
    DX_ASSERT(!g.applying, "Dx9Dev", 1652, "settings applied while being applied");
    // The window calls below can send messages straight back into the window procedure, so this
    // marks the apply as under way. Both later exits must clear it, or the next apply would trip
    // the assertion.
    g.applying = 1;

    // The count is lowered under the old mode and raised under the new one, so the two tests must
    // stay on either side of the assignment. Windowed to full screen nets 0, windowed to hidden
    // nets -1.
    if (device->mode != kDxModeHidden)
        --g.liveWindows;
    uint32_t mode = device->mode;
    uint32_t wanted;
    if (Dx9Core().deviceGetMode(device->deviceId, &wanted))
        mode = wanted;
    if ((device->adapter.compatFlags & kDx9CompatNoWindowed) && mode == kDxModeWindowed)
        mode = kDxModeFullScreen;
    device->mode = mode;
    Dx9Core().deviceSelectMode(device->deviceId, mode, 0);
    if (mode != kDxModeHidden)
        ++g.liveWindows;

    // Windowed mode reads the desktop on each apply because the back buffer copies its format.
    // This follows the mode assignment since the refresh rate is stored in the set of
    // device->mode.
    if (mode == kDxModeWindowed || (m & (kChangeModeSet | kChangeDesktop)))
        Dx9DeviceReadDesktop(device);
    if (m & kChangeShaders)
        Dx9ReleaseShaderState(device);
    if (m & kChangeTitle)
        PlatSetWindowTextA(device->hwnd, Dx9Core().deviceGetTitle(device->deviceId));
    if (m & kChangeFrameLimit) {
        const uint32_t fps = Dx9DevParamOr(device, kGrParamFrameLimit, 0);
        // Whole milliseconds: 60 frames give 16. Zero means no limit, and rates above 1000 also
        // come out as 0.
        device->minFrameMs = fps ? 1000 / fps : 0;
    }

    if ((m & kChangePresentation) && !PlatIsIconic(device->hwnd)) {
        // Style and placement come first because PresentParameters takes the back buffer size from
        // clientRect.
        Dx9DeviceSetWindowStyle(device);
        Dx9DevicePlaceWindow(device, m);
        if (!Dx9DeviceCreateOrReset(device)) {
            // The placement's size stays in parameters 10 and 11: the size of
            // the buffer a failed reset left behind would make the next try
            // (full screen at the default refresh rate) ask for the old size.
            DX_ASSERT(device->lost, "Dx9Dev", 1736, "a failed create leaves the device lost");
            g.applying = 0;
            return 0;
        }
        ReadBackBufferSize(device);
        Dx9DeviceMoveWindow(device);
        PlatShowWindow(device->hwnd, device->mode == kDxModeHidden ? kSwHide : kSwShow);
    } else {
        if (m & kChangeMove) {
            Dx9DevicePlaceWindow(device, m);
            Dx9DeviceMoveWindow(device);
        }
        // The shader state was released above. After a create or reset Dx9ResetStates has already
        // run, so only this branch needs to call it.
        if ((m & kChangeShaders) && device->d3dDevice)
            Dx9ResetStates(device);
    }

    // Bits 0x2000 and 0x80 trigger all four steps, since both also rebuild the presentation. The
    // other bits are narrower: 0x20 alone redoes just the gamma ramp, 0x40000 alone just the
    // viewport.
    if (!device->lost) {
        if (m & (0x2000 | kChangeModeSet | kChangeClipPlanes))
            Dx9DeviceApplyClipPlanes(device, nullptr);
        if (m & 0x2080)
            Dx9DeviceBuildCursor(device);
        if (m & 0x20A0)
            Dx9DeviceApplyGamma(device);
        if (m & 0x42080)
            Dx9DeviceApplyViewport(device);
    }
    if ((m & kChangeFiltering) && device->d3dDevice)
        Dx9UpdateFiltering(device);
    if (m & kChangeShaders)
        device->shaderQuality = Dx9DevParamOr(device, kGrParamShaderQuality, 3);
    if (m & kChangeReduction)
        Dx9TextureSetReduction(device, Dx9DevParamOr(device, kGrParamTextureLod, 0));
    g.applying = 0;
    return 1;
}

uint32_t Dx9DeviceCreateOrReset(Dx9Device *device) {
    // Reset fails while default-pool resources or references to the back buffer are still held, so
    // both releases come first. The 0 keeps the shader state and the device itself.
    Dx9DeviceReleaseResources(device, 0);
    Dx9DeviceReleaseSurfaces(device, 0);
    const D3DPRESENT_PARAMETERS9 pp = PresentParameters(device);
    const bool fullScreen = device->mode == kDxModeFullScreen;
    DxIme().setFullScreen(fullScreen ? 1 : 0);

    // Sampled before ResetOrCreate, which fills in the pointer; afterwards a new device could not
    // be told from a reset one.
    const bool reset = device->d3dDevice != nullptr;
    const D3DFORMAT depth = ResetOrCreate(device, pp);
    if (depth == D3DFMT_UNKNOWN) {
        device->lost = 1;
        return 0;
    }
    device->lost = 0;
    device->hasStencil = depth == D3DFMT_D24S8;
    device->depthFormat = depth;
    if (!reset) {
        const Dx9AdapterInfo &a = device->adapter;
        // Adapter facts do not depend on the mode, so they go into all three parameter sets, once,
        // when the device is first created.
        for (uint32_t set = 0; set < 3; ++set) {
            Dx9DevSetParam(device, set, kGrParamVideoMemory, a.videoMemory, 0);
            Dx9DevSetParam(device, set, kGrParamCompatA, a.compatA, 0);
            Dx9DevSetParam(device, set, kGrParamCompatB, a.compatB, 0);
            Dx9DevSetParam(device, set, kGrParamPciDevice, a.pciDevice, 0);
            Dx9DevSetParam(device, set, kGrParamPciVendor, a.pciVendor, 0);
        }
        WriteDeviceInfo(device);
    }
    IDirect3DDevice9 *d = device->d3dDevice;
    if (fullScreen)
        Dx9CheckResult(d->SetDialogBoxMode(Dx9DevDialogParam(device) ? 1 : 0), "Dx9Dev", 1226);
    Dx9CheckResult(d->GetDisplayMode(0, &device->displayMode), "Dx9Dev", 1237);
    device->videoMemoryLeft = device->adapter.videoMemory;
    device->msType = pp.MultiSampleType;
    device->msQuality = pp.MultiSampleQuality;
    SetDefaultStates(device);

    Dx9ResetStates(device);
    Dx9TextureProbeFormats(device);
    Dx9TextureRestore(device);
    MakeScratchSurfaces(device);
    Dx9DeviceApplyGamma(device);
    // This must follow the hasStencil assignment above, as falling back to D16 withdraws the
    // stencil capability.
    Dx9DevSetParam(device, device->mode, kGrParamCaps, ReportedCaps(device), 0);
    if (reset)
        DxNoticeReset(device->hwnd, Dx9Core(), device->deviceId);
    return 1;
}

void Dx9DeviceReleaseResources(Dx9Device *device, uint32_t destroying) {
    Dx9DeviceDestroyCursor(device);
    // Vertex and pixel shaders survive a Reset, so their state is dropped only when the device
    // goes for good.
    if (destroying)
        Dx9ReleaseShaderState(device);
    Dx9FvfFreeDeclarations(device);
    Dx9BufferDestroyAll(device);
    Dx9TextureReleaseAll(device, destroying);
    ComRelease(device->rtDepthSurface);
    device->rtDepthWidth = device->rtDepthHeight = 0;
    for (IDirect3DSurface9 *&s : device->scratchSurfaces)
        ComRelease(s);
}

void Dx9DeviceReleaseSurfaces(Dx9Device *device, uint32_t destroying) {
    ComRelease(device->backBuffer);
    ComRelease(device->depthSurface);
    ComRelease(device->resolveSurface);
    device->resolveWidth = device->resolveHeight = device->resolveFormat = 0;
    if (destroying) {
        // The performance overlay goes before the device, whose release comes last.
        if (device->perfHud) {
            Dx9PerfHudDestroy(device->perfHud);
            device->perfHud = nullptr;
        }
        ComRelease(device->d3dDevice);
    }
}

void Dx9DeviceApplyGamma(Dx9Device *device) {
    DxApplyGamma(device->d3dDevice, device->adapter.capsFlags,
                 [&](uint32_t *param) { return Dx9DevGetParam(device, kGrParamGamma, param) != 0; });
}

DdiResult Dx9DevReset(Dx9Device *device, const DdiCommand *) {
    DX_ASSERT(device->d3dDevice, "Dx9Dev", 2214, "reset without a Direct3D device");
    if (!device->d3dDevice)
        return kDdiNoDevice;
    Dx9EndOpenScene(device);
    // A lost device is left for a later apply to recover. The answer is kDdiOk even if the reset
    // fails; the failure shows in device->lost.
    if (!device->lost && !(device->adapter.compatFlags & kDx9CompatNoResetAtEndScene))
        Dx9DeviceCreateOrReset(device);
    return kDdiOk;
}

DdiResult Dx9DevDestroy(Dx9Device *device, const DdiCommand *) {
    // Resources must go before surfaces, because the second call also releases the Direct3D
    // device. The dispatcher then runs the shader, texture and buffer releases once more before
    // deleting the record, so those must cope with a device already emptied.
    return DxDestroyDevice(
        device, &Dx9WindowState().applying, device->hwnd, "Dx9Dev",
        [&] {
            Dx9DeviceReleaseResources(device, 1);
            Dx9DeviceReleaseSurfaces(device, 1);
        },
        &Dx9BindRelease);
}

DdiResult Dx9DevClearWindowFlags(Dx9Device *device, const DdiCmdWindowFlags *cmd) {
    // The bits are cleared in this device's adapter record, which a reset does not refill, so they
    // stay cleared. The core is then sent the new value.
    DxClearWindowCaps(&device->adapter.capsFlags, cmd->clearMask, "Dx9Dev");
    Dx9DevSetParam(device, device->mode, kGrParamCaps, ReportedCaps(device), 0);
    return kDdiOk;
}

DdiResult Dx9DevGetDeviceName(Dx9Device *device, const DdiCmdGetDeviceName *cmd) {
    return DxAnswerDeviceName(cmd, device->adapter.compatFlags & kDx9CompatNoDeviceName, device->adapter.name);
}

DdiResult Dx9DevGetWindow(Dx9Device *device, const DdiCmdGetWindow *cmd) {
    const bool bound = Dx9BindGet() != nullptr;
    DX_ASSERT(bound, "Dx9Dev", 2106, "window asked for without Direct3D 9");
    if (!bound)
        return kDdiNoLibrary;
    *cmd->window = device->hwnd;
    return kDdiOk;
}

DdiResult Dx9DevIme(Dx9Device *device, const DdiCmdIme *cmd) {
    if (!device->hwnd)
        return kDdiOk;
    DX_ASSERT(cmd->operation <= 6, "Dx9Dev", 407, "unknown input-method operation");
    DxIme().command(device->hwnd, cmd->operation, cmd->a, cmd->b);
    return kDdiOk;
}

#if VD_TEST_BUILD
void Dx9DevForgetInfoForTest() {
    // Lets WriteDeviceInfo run again at the next device creation.
    Dx9WindowState().infoWritten = 0;
}
#endif
