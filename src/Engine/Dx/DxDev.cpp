// The back end's half of a graphics device: initialisation, the application
// of changed device parameters, the creation and reset of the Direct3D
// device with the lost-device rule, the gamma ramp, destruction, and the
// device information text for crash reports.
//
// States: created (hidden, no Direct3D device) -> the first apply creates
// the device and shows the window -> running; lost when a create or reset
// fails with every depth format (or the frame reports it), until an apply
// or reset succeeds; destroyed by DDI_CMD_DESTROY.
#include <cmath>
#include <cstring>

#include "Base/exe/EdReport.h"
#include "Base/os/OsInput.h"
#include "Base/rtl/Math.h"
#include "Base/rtl/Str.h"
#include "Engine/Dx/DxDraw.h"
#include "Engine/Dx/DxFace.h"
#include "Engine/Dx/DxInt.h"
#include "Engine/Dx/DxPerfHud.h"
#include "Engine/Dx/DxPriv.h"
#include "Engine/Gr/GrApi.h"

namespace {

// Kept per process, not per device: a second device, or one created again later, adds no further
// section.
bool g_infoSent = false;
// Null selects EdReportAddSection.
DxReportSectionHook g_reportHook = nullptr;

void SendDeviceInfo(IDirect3D8 *d3d, const DxDevice *device) {
    if (g_infoSent)
        return;
    g_infoSent = true;
    D3DADAPTER_IDENTIFIER8 id{};
    // The result is not tested; on failure the zeroed structure is reported, with ids of 0 and an
    // empty description.
    d3d->GetAdapterIdentifier(device->record.adapter, D3DENUM_NO_WHQL_LEVEL, &id);
    // The crash report keeps the text; it lives as long as the process.
    static char text[1024];
    DxReportDeviceInfo(text, sizeof text, id.VendorId, id.DeviceId, uint64_t(id.DriverVersion), id.Description,
                       sizeof id.Description, device->record.compatFlags, device->record.videoMemory);
}

// One attempt at creating the device. On success it also publishes the adapter's fixed facts to
// the engine, so DxDevCreateOrReset can call it repeatedly with weaker settings.
HRESULT DxDevCreateDevice(DxDevice *device, uint32_t behaviour, D3DPRESENT_PARAMETERS *params) {
    IDirect3D8 *d3d = DxBindGet();
    HRESULT hr;
    // An exception inside the creation (an injected device fault here) is a
    // failed creation.
    try {
        hr = d3d->CreateDevice(device->record.adapter, D3DDEVTYPE(device->record.deviceType), device->window,
                               behaviour, params, &device->d3dDevice);
    } catch (const PlatD3dInjectedFault &) {
        hr = E_FAIL;
    }
    if (FAILED(hr)) {
        // DxDevCreateOrReset takes a non-null pointer as the sign that a device exists and must be
        // reset, so a failed attempt may leave nothing here.
        device->d3dDevice = nullptr;
        return hr;
    }
    const DxDeviceRecord &r = device->record;
    // Elsewhere the device's mode is passed as the set number. Writing all three sets keeps these
    // values available whichever mode is selected later.
    for (uint32_t set = 0; set < 3; ++set) {
        DxDevSetParam(device, set, kGrParamVideoMemory, r.videoMemory, 0);
        DxDevSetParam(device, set, kGrParamCompatA, r.compatA, 0);
        DxDevSetParam(device, set, kGrParamCompatB, r.compatB, 0);
        DxDevSetParam(device, set, kGrParamPciDevice, r.pciDevice, 0);
        DxDevSetParam(device, set, kGrParamPciVendor, r.pciVendor, 0);
    }
    SendDeviceInfo(d3d, device);
    return hr;
}

// The reported capability flags: the record's, with the stencil bit.
uint32_t ReportedCaps(const DxDevice *device) {
    return device->record.capsFlags | (device->stencil ? uint32_t(kDxCapsStencil) : 0u);
}

}  // namespace

// Returns nonzero when the parameter is set; only then may the caller use the value.
uint32_t DxDevGetParam(const DxDevice *device, uint32_t param, uint32_t *value) {
    return DxCallbacks().deviceGetParam(device->id, param, value);
}

// The fallback stands in for a parameter that is not set. One that is set to 0 comes back as 0.
uint32_t DxDevParamOr(const DxDevice *device, uint32_t param, uint32_t fallback) {
    uint32_t value;
    return DxDevGetParam(device, param, &value) ? value : fallback;
}

void DxDevSetParam(const DxDevice *device, uint32_t set, uint32_t param, uint32_t value, uint32_t markChanged) {
    DxCallbacks().deviceSetParam(device->id, set, param, value, markChanged);
}

// Passing null brings back the default report function.
void DxSetReportSectionHook(DxReportSectionHook hook) {
    g_reportHook = hook;
}

void DxReportDeviceInfo(char *text, size_t size, uint32_t vendorId, uint32_t deviceId, uint64_t driverVersion,
                        char *description, size_t descriptionSize, uint32_t compatFlags, uint32_t videoMemory) {
    // The caller's buffer is changed here, so it must be writable and at least one byte long. The
    // forced terminator keeps the %s below inside it.
    description[descriptionSize - 1] = 0;
    // Four 16-bit parts, highest first: 0x0006000E000A1A20 prints as 6.14.0010.6688.
    const uint64_t v = driverVersion;
    // Video memory is rounded to the nearest megabyte: 0x07F80000 bytes (127.5 MB) plus 0x80000 is
    // 0x08000000, shown as 128. The sum is made in 64 bits so that sizes near 4 GB do not wrap.
    StrPrintfA(text, size,
               "VendorId    = 0x%04x\r\nDeviceId    = 0x%04x\r\nVersion     = %u.%u.%04u.%04u\r\n"
               "Description = %s\r\nCompat      = 0x%08x\r\nVidMem      = %u MB\r\n",
               vendorId, deviceId, uint32_t(v >> 48 & 0xFFFF), uint32_t(v >> 32 & 0xFFFF), uint32_t(v >> 16 & 0xFFFF),
               uint32_t(v & 0xFFFF), static_cast<const char *>(description), compatFlags,
               uint32_t((uint64_t(videoMemory) + 0x80000) >> 20));
    (g_reportHook ? g_reportHook : EdReportAddSection)("DirectX Device Info", text);
}

// Builds one curve for all three channels; g must be greater than 0, as its reciprocal is the
// exponent. With g = 2, entry 64 is the square root of 64/255, about 0.501, times 65535, or about
// 32831, where a straight ramp has 16448.
void DxGammaRampBuild(float g, const D3DGAMMARAMP &current, D3DGAMMARAMP *ramp) {
    constexpr float kInv255 = 1.0f / 255.0f;
    const float exponent = 1.0f / g;
    for (uint32_t i = 0; i < 256; ++i) {
        const float v = powf(float(i) * kInv255, exponent) * 65535.0f;
        const WORD entry = WORD(MathFloorToUint(v));
        ramp->red[i] = ramp->green[i] = ramp->blue[i] = entry;
    }
    // An unchanged ramp is nudged in its last entries, so the device takes
    // it as new.
    if (memcmp(ramp, &current, sizeof *ramp) == 0) {
        // Flipping the lowest bit is the smallest possible change and cannot overflow: 65535
        // becomes 65534, where adding 1 would wrap to 0.
        ramp->red[255] ^= 1;
        ramp->green[255] ^= 1;
        ramp->blue[255] ^= 1;
    }
}

#if VD_TEST_BUILD
void DxDevForgetInfoForTest() {
    g_infoSent = false;
}
#endif

DdiResult DxDevInit(DxDevice *device, const DdiCmdInit *cmd) {
    DxGlobals &g = DxGlobal();
    // Set first so that an early return leaves the device hidden, and thus outside nonHiddenCount.
    device->mode = kDxModeHidden;
    if (!DxBindAcquire())
        return kDdiNoLibrary;
    if (!DxEnumGetRecord(cmd->recordIndex, &device->record))
        return kDdiNoDevice;
    if (!DxWindowCreate(device))
        return kDdiNoDevice;
    device->frameNumber = 1;
    device->clipTransformId = -1;
    device->cursorTextureId = -1;
    // Every bit is set, so the first fog update treats all of its state as changed.
    device->fogDirty = 0xFFFFFFFFu;
    device->mode = kDxModeWindowed;
    device->renderTargetId = -1;
    // The viewport is kept in fractions, from 0, 0 to 1, 1 for the full area.
    device->viewport[0] = device->viewport[1] = 0.0f;
    device->viewport[2] = device->viewport[3] = 1.0f;
    // Counted only once every step has succeeded. DxDevApplySettings takes the device out again by
    // its mode, so mode and count must change together.
    ++g.nonHiddenCount;
    return kDdiOk;
}

DdiResult DxDevApplySettingsCmd(DxDevice *device, const DdiCmdApplySettings *cmd) {
    const bool bound = DxBindGet() != nullptr;
    DX_ASSERT(bound, "DxDev", 2725, "settings applied without Direct3D 8");
    if (!bound)
        return kDdiNoLibrary;
    // Without a window there is nothing to apply to, which is answered as success.
    if (!device->window)
        return kDdiOk;
    return DxDevApplySettings(device, cmd->changeMask) ? kDdiOk : kDdiNotApplied;
}

// Brings the device in line with the parameters whose bits are set in mask. The order is mode,
// window, Direct3D device, then the states that live on the device. Returns 0 only if there is no
// window or the device could not be created or reset.
uint32_t DxDevApplySettings(DxDevice *device, uint32_t mask) {
    DxGlobals &g = DxGlobal();
    if (!device->window)
        return 0;
    // An open scene is closed first, as the device may be reset further down.
    if (device->inScene) {
        device->d3dDevice->EndScene();
        device->inScene = 0;
    }
    DX_ASSERT(!g.settingsInProgress, "DxDev", 1652, "settings applied while being applied");
    g.settingsInProgress = 1;

    // Done before the new mode is chosen, while the mode in force is still the windowed one.
    if (device->mode == kDxModeWindowed)
        DxWindowReadDesktop(device);
    // Taken out under the old mode and added back under the new one: hidden to windowed gains one,
    // windowed to full screen changes nothing.
    if (device->mode != kDxModeHidden)
        --g.nonHiddenCount;
    uint32_t mode = device->mode;
    uint32_t wanted;
    // If the engine has no mode to give, the present one is kept.
    if (DxCallbacks().deviceGetMode(device->id, &wanted))
        mode = wanted;
    if ((device->record.compatFlags & kDxCompatNoWindowed) && mode == kDxModeWindowed)
        mode = kDxModeFullScreen;
    // Reported after the full-screen override, so the engine learns the mode really used and not
    // the one it asked for.
    DxCallbacks().deviceSelectMode(device->id, mode, 0);
    device->mode = mode;
    if (mode != kDxModeHidden)
        ++g.nonHiddenCount;

    if (mask & 0x10000)
        PlatSetWindowTextA(device->window, DxCallbacks().deviceGetTitle(device->id));
    if (mask & 0x10) {
        // Whole milliseconds: 60 frames per second gives 16. Zero is kept away from the division,
        // and rates above 1000 also end as 0.
        const uint32_t fps = DxDevParamOr(device, kGrParamFrameLimit, 0);
        device->frameLimitMs = fps ? 1000 / fps : 0;
    }

    // A minimised window skips the create or reset. Bit 0x400 is not part of this mask, so on its
    // own it moves the window and leaves the device alone.
    if ((mask & 0x2b85) && !PlatIsIconic(device->window)) {
        DxWindowApplyStyle(device);
        // Has to come before the create, which takes the size of the back buffer from the client
        // rectangle.
        DxWindowComputePlacement(device);
        const uint32_t made = DxDevCreateOrReset(device);
        if (!made) {
            // The placement's size stays: reporting the size of the buffer
            // that a failed reset left behind would make every later try
            // (such as full screen at the default refresh rate) ask for
            // the old size again.
            DX_ASSERT(device->lost, "DxDev", 1736, "a failed create leaves the device lost");
            // Must be cleared on this way out too, or the next apply would trip the assertion
            // above.
            g.settingsInProgress = 0;
            return 0;
        }
        // The size is read back from the real buffer, since it may differ from the one requested;
        // it stays 0 if the query fails.
        uint32_t width = 0, height = 0;
        IDirect3DSurface8 *back = nullptr;
        D3DSURFACE_DESC desc{};
        if (SUCCEEDED(device->d3dDevice->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back)) &&
            SUCCEEDED(back->GetDesc(&desc))) {
            width = desc.Width;
            height = desc.Height;
        }
        DxRelease(back);
        DxDevSetParam(device, device->mode, kGrParamWidth, width, 0);
        DxDevSetParam(device, device->mode, kGrParamHeight, height, 0);
        DxWindowMove(device);
        PlatShowWindow(device->window, device->mode == kDxModeHidden ? kSwHide : kSwShow);
    } else if (mask & 0x400) {
        DxWindowComputePlacement(device);
        DxWindowMove(device);
    }

    if (!device->lost) {
        // Bits 0x80 and 0x2000 appear in each of these masks and in the one that resets the
        // device, so either of them brings back every state here; the remaining bit of a mask
        // selects its state alone.
        if (mask & 0x2082)
            DxDevApplyClipPlanes(device, nullptr);
        if (mask & 0x2080)
            DxDevBuildCursor(device);
        if (mask & 0x20a0)
            DxDevApplyGamma(device);
        if (mask & 0x20c0)
            DxDevApplyFog(device);
        if (mask & 0x42080)
            DxDevApplyViewport(device);
    }
    if (mask & 0x24000) {
        // Read by the material pass builder.
        device->filter = DxDevParamOr(device, kGrParamFilterSwitch, 0) && (device->record.capsFlags & kDxCapsTrilinear);
        // The old shaders go before the state is set up again, so that none made under the
        // previous filter setting stays in use.
        DxShadReleaseAll(device);
        DxShadReset(device);
    }
    if (mask & 0x8000)
        DxTexSetDetailReduction(device, DxDevParamOr(device, kGrParamTextureLod, 0));
    g.settingsInProgress = 0;
    return 1;
}

// Resets the device if there is one, otherwise creates it, trying the depth formats in order of
// preference. Returns 0 and marks the device lost if none works. Expects mode, client rectangle
// and desktop mode to be up to date.
uint32_t DxDevCreateOrReset(DxDevice *device) {
    // Direct3D 8 refuses a reset while resources in the default pool are alive, so they go first.
    DxDevReleaseDefaultPool(device, 0);
    DX_ASSERT(DxBindGet(), "DxDev", 1076, "no Direct3D 8 object");
    const bool fullScreen = device->mode == kDxModeFullScreen;
    const uint32_t compat = device->record.compatFlags;

    DxIme().setFullScreen(fullScreen ? 1 : 0);
    D3DPRESENT_PARAMETERS pp;
    // Fields not set below must be 0. In windowed mode Direct3D 8 demands this of the refresh rate
    // and the presentation interval.
    memset(&pp, 0, sizeof pp);
    if (fullScreen) {
        uint32_t depth;
        if (!DxDevGetParam(device, kGrParamColorDepth, &depth))
            depth = DxIs32BitFormat(device->desktopMode.Format) ? 32 : 16;
        // Only two depths are used. A request for 24 becomes 32 and is stored back; anything up to
        // 16 becomes 16 without being stored.
        if (depth > 16) {
            depth = 32;
            DxDevSetParam(device, device->mode, kGrParamColorDepth, 32, 0);
        } else {
            depth = 16;
        }
        pp.BackBufferFormat = depth == 32 ? D3DFMT_X8R8G8B8 : D3DFMT_R5G6B5;
        pp.FullScreen_RefreshRateInHz = DxDevParamOr(device, kGrParamRefresh, 0);
        // Three cases: on, off, and not set, which leaves the interval to the driver.
        uint32_t vsync;
        if (DxDevGetParam(device, kGrParamVerticalSync, &vsync))
            pp.FullScreen_PresentationInterval = vsync ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_IMMEDIATE;
        else
            pp.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
    } else {
        // In a window the back buffer has to fit the format of the desktop.
        pp.BackBufferFormat = device->desktopMode.Format;
        pp.Windowed = 1;
    }
    const int32_t width = device->client.right - device->client.left;
    const int32_t height = device->client.bottom - device->client.top;
    // An empty client area is raised to 1 pixel. Zero would ask Direct3D to pick the window's
    // size, and a negative value would turn into a huge unsigned one.
    pp.BackBufferWidth = width > 0 ? uint32_t(width) : 1;
    pp.BackBufferHeight = height > 0 ? uint32_t(height) : 1;
    pp.BackBufferCount = 0;
    // Direct3D 8 allows multisampling only with this swap effect.
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = device->window;
    pp.EnableAutoDepthStencil = 1;
    // Levels above 4 have no row: no multisampling.
    constexpr uint32_t kSamples[5] = {0, 2, 3, 4, 8};
    uint32_t level;
    // The level is an index, not a sample count: 1 stands for 2 samples and 4 for 8. The tests run
    // left to right, so level is compared only after it has been filled.
    if ((compat & kDxCompatNoMultisample) || !DxDevGetParam(device, kGrParamMultiSample, &level) || level >= 5)
        level = 0;
    pp.MultiSampleType = D3DMULTISAMPLE_TYPE(kSamples[level]);

    // D24S8 is preferred because it brings a stencil buffer; D16 is the fallback.
    D3DFORMAT candidates[2] = {D3DFMT_D24S8, D3DFMT_D16};
    uint32_t candidateCount = 2;
    if (!fullScreen && (compat & kDxCompatWindowedD16)) {
        candidates[0] = D3DFMT_D16;
        candidateCount = 1;
    }

    const bool reset = device->d3dDevice != nullptr;
    D3DFORMAT chosen = D3DFMT_UNKNOWN;
    // Direct3D may write into the structure it is given, so each attempt works on a fresh copy and
    // pp stays as requested.
    D3DPRESENT_PARAMETERS used = pp;
    if (reset) {
        // References to the back buffer and the depth surface would make the reset fail.
        DxDevReleaseSurfaces(device, 0);
        for (uint32_t i = 0; i < candidateCount && chosen == D3DFMT_UNKNOWN; ++i) {
            used = pp;
            used.AutoDepthStencilFormat = candidates[i];
            // The answer is not used; whether the reset itself succeeds decides.
            device->d3dDevice->TestCooperativeLevel();
            if (SUCCEEDED(device->d3dDevice->Reset(&used)))
                chosen = candidates[i];
        }
    } else {
        const bool hal = device->record.deviceType == D3DDEVTYPE_HAL;
        // Each format goes through up to three attempts before the next one is tried: pure device,
        // the same without the pure flag, then software vertex processing. D24S8 with software
        // processing therefore wins over D16 with hardware processing.
        for (uint32_t i = 0; i < candidateCount && chosen == D3DFMT_UNKNOWN; ++i) {
            const bool software = compat & kDxCompatSoftwareVp;
            const uint32_t base =
                software ? D3DCREATE_SOFTWARE_VERTEXPROCESSING : D3DCREATE_HARDWARE_VERTEXPROCESSING;
            used = pp;
            used.AutoDepthStencilFormat = candidates[i];
            device->softwareVp = software;
            if (hal && SUCCEEDED(DxDevCreateDevice(device, base | D3DCREATE_PUREDEVICE, &used))) {
                chosen = candidates[i];
                break;
            }
            used = pp;
            used.AutoDepthStencilFormat = candidates[i];
            if (hal && SUCCEEDED(DxDevCreateDevice(device, base, &used))) {
                chosen = candidates[i];
                break;
            }
            used = pp;
            used.AutoDepthStencilFormat = candidates[i];
            // For a device that is not a hardware one this is the only attempt made.
            if (SUCCEEDED(DxDevCreateDevice(device, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &used))) {
                device->softwareVp = 1;
                chosen = candidates[i];
            }
        }
    }
    if (chosen == D3DFMT_UNKNOWN) {
        // After a failed reset the old device pointer is kept, so the next try is a reset again;
        // after a failed creation it is null and the next try creates.
        device->lost = 1;
        return 0;
    }
    device->lost = 0;
    device->stencil = chosen == D3DFMT_D24S8;
    device->depthFormat = chosen;
    device->multisample = pp.MultiSampleType;
    // Taken from the copy that was passed to Direct3D, so that values it filled in are the ones
    // recorded.
    device->backBufferDesc.Format = used.BackBufferFormat;
    device->backBufferDesc.Width = used.BackBufferWidth;
    device->backBufferDesc.Height = used.BackBufferHeight;
    // Set back to the full amount before the textures are made again below.
    device->textureBudget = device->record.videoMemory;

    IDirect3DDevice8 *d = device->d3dDevice;
    DxCheckResult(d->GetDisplayMode(&device->deviceMode), "DxDev", 1237);
    DxCheckResult(d->SetRenderState(D3DRS_NORMALIZENORMALS, (device->record.capsFlags & kDxCapsHwTnl) ? 1 : 0),
                  "DxDev", 1245);
    // Dithering is needed only where a 16-bit buffer would show bands.
    DxCheckResult(d->SetRenderState(D3DRS_DITHERENABLE, DxIs32BitFormat(used.BackBufferFormat) ? 0 : 1), "DxDev",
                  1247);
    DxCheckResult(d->SetRenderState(D3DRS_LOCALVIEWER, 0), "DxDev", 1249);
    D3DMATERIAL8 material;
    // Specular, emissive and power stay 0; only diffuse and ambient are white.
    memset(&material, 0, sizeof material);
    material.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    material.Ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    DxCheckResult(d->SetMaterial(&material), "DxDev", 1258);

    DxDevRestoreDefaultPool(device);
    // After the textures' format check, which tells whether render-target
    // textures exist, so that the ring is there from the first frame.
    DxDevCreateSyncRing(device);
    // A new or reset device has lost its render states, so every fog state must be sent again, not
    // just those changed since.
    device->fogDirty = 0xFFFFFFFFu;
    DxDevApplyFog(device);
    DxDevApplyGamma(device);

    // Comes after the depth format is settled, because the reported flags contain the stencil bit.
    DxDevSetParam(device, device->mode, kGrParamCaps, ReportedCaps(device), 0);
    if (reset)
        DxNoticeReset(device->window, DxCallbacks(), device->id);
    return 1;
}

// Frees what cannot survive a reset. A reset passes 0 for destroyTextures, the final teardown
// passes 1.
void DxDevReleaseDefaultPool(DxDevice *device, uint32_t destroyTextures) {
    DxDevDestroyCursor(device);
    DxBufferReleaseAll(device);
    DxShadReleaseAll(device);
    DxTexReleaseDefaultPool(device, destroyTextures);
    DxRelease(device->extraDepth);
    device->extraDepthWidth = device->extraDepthHeight = 0;
}

// Drops the surfaces that belong to the device and, if asked, the device itself. A reset passes 0
// and keeps the device.
void DxDevReleaseSurfaces(DxDevice *device, uint32_t releaseDevice) {
    DxDevReleaseSyncRing(device);
    DxRelease(device->backBuffer);
    DxRelease(device->autoDepth);
    DxRelease(device->readBack);
    if (releaseDevice) {
        // The overlay goes before the device it draws with, and the device comes last of all.
        DxPerfHudDestroy(static_cast<DxPerfHud *>(device->perfHud));
        device->perfHud = nullptr;
        DxRelease(device->d3dDevice);
    }
}

void DxDevRestoreDefaultPool(DxDevice *device) {
    // The drawing defaults and the shader state are made again here by
    // their modules.
    DxDrawResetState(device);
    DxShadReset(device);
    DxTexRecreateAll(device);
}

void DxDevApplyGamma(DxDevice *device) {
    // The lambda reports whether a gamma parameter is set at all, which keeps DxApplyGamma free of
    // the device type.
    DxApplyGamma(device->d3dDevice, device->record.capsFlags,
                 [&](uint32_t *param) { return DxDevGetParam(device, kGrParamGamma, param) != 0; });
}

DdiResult DxDevReset(DxDevice *device) {
    DX_ASSERT(device->d3dDevice, "DxDev", 2214, "reset without a Direct3D device");
    if (!device->d3dDevice)
        return kDdiNoDevice;
    // A lost device is left alone here; DxDevApplySettings has no such test and can bring it back.
    // The answer is kDdiOk even if the reset fails, and then the lost flag tells.
    if (!device->lost)
        DxDevCreateOrReset(device);
    return kDdiOk;
}

DdiResult DxDevDestroy(DxDevice *device) {
    // The steps that differ for this back end are handed in: the lambda frees the resources first
    // and the device after them, and DxBindRelease is the counterpart of DxBindAcquire in
    // DxDevInit.
    return DxDestroyDevice(
        device, &DxGlobal().settingsInProgress, device->window, "DxDev",
        [&] {
            DxDevReleaseDefaultPool(device, 1);
            DxDevReleaseSurfaces(device, 1);
        },
        &DxBindRelease);
}

DdiResult DxDevClearWindowFlags(DxDevice *device, const DdiCmdWindowFlags *cmd) {
    DxClearWindowCaps(&device->record.capsFlags, cmd->clearMask, "DxDev");
    // The flags in the record have changed, so the engine's copy is written again, with the
    // stencil bit added as usual.
    DxDevSetParam(device, device->mode, kGrParamCaps, ReportedCaps(device), 0);
    return kDdiOk;
}

DdiResult DxDevGetDeviceName(DxDevice *device, const DdiCmdGetDeviceName *cmd) {
    // The name is the one DxCompatFill stored; it is empty for a vendor without an entry in the
    // name list.
    return DxAnswerDeviceName(cmd, device->record.compatFlags & kDxCompatNoDeviceName, device->record.vendorName);
}

void DxDevMarkDriverError(DxDevice *device) {
    // From here on DxDdiEntry skips the draw batches of this device, while its other commands
    // still run.
    device->driverError = 1;
}
