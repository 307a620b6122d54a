// The steps both Direct3D back ends take alike, written once over the face:
// each back end names its face (the library, its records and the numbers
// its assertions give) and keeps its own entry points as calls into these.
//
// Thread rules: as DxInt.h: the one render thread, nothing locked.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "Base/os/OsApi.h"
#include "Base/os/OsInput.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Engine/Dx/DxInt.h"
#include "Engine/Gr/GrApi.h"
#include "Platform/D3d/PlatD3d9.h"
#include "Platform/PlatApi.h"

// ---------------------------------------------------------------------------
// The run-time binding of the library: loaded by the first capability query
// or device, counted by devices, freed by the last one (or at exit when
// only queries loaded it). Face gives Api and CreateProc (the library's
// object and creation function), kSdk (the version asked for), kForgetOnFault
// (whether what a faulting load made is forgotten), kNames (below), and
// Enumerate(api) and ClearRecords() for the adapter records.
// ---------------------------------------------------------------------------
struct DxBindingNames {
    const char *library;    // the file
    const char *create;     // the creation function
    const char *faultText;  // the log line after a fault in the creation
    const char *source;     // the assertions' source, lines and texts
    int exitLine;
    const char *exitText;
    int releaseLine;
    const char *releaseText;
};

template <class Face>
struct DxBinding {
    typename Face::Api *d3d;
    PlatModule *library;
    uint32_t users;
    bool exitRegistered;

    static DxBinding &Get() {
        static DxBinding binding{};
        return binding;
    }

    // The library's creation function may throw (an injected device fault);
    // a hardware fault is not caught and reaches the crash report.
    uint32_t Load() {
        uint32_t loaded = 0;
        try {
            loaded = LoadSteps();
        } catch (const PlatD3dInjectedFault &) {
            LogPrintf(2, "%s", Face::kNames.faultText);
            if constexpr (Face::kForgetOnFault) {
                // What the failed sequence made is forgotten, not released:
                // it may be half made.
                d3d = nullptr;
                if (library)
                    PlatFreeLibrary(library);  // our own table's count, kept balanced
                library = nullptr;
            }
            loaded = 0;
        }
        if (library && !exitRegistered) {
            exitRegistered = true;
            atexit(AtExit);
        }
        return loaded;
    }
    typename Face::Api *Api() {
        if (!d3d)
            Load();
        return d3d;
    }
    uint32_t Acquire() {
        const uint32_t loaded = d3d ? 1 : Load();
        ++users;  // also after a failed load: every acquire pairs with a release
        return loaded;
    }
    void Release() {
        DX_ASSERT(users > 0, Face::kNames.source, Face::kNames.releaseLine, Face::kNames.releaseText);
        if (--users == 0)
            Free();
    }
    void Free() {
        Face::ClearRecords();
        if (d3d)
            d3d->Release();
        d3d = nullptr;
        if (library)
            PlatFreeLibrary(library);
        library = nullptr;
    }

  private:
    uint32_t LoadSteps() {
        if (!library) {
            library = PlatLoadLibrary(Face::kNames.library);
            if (!library)
                return 0;
        }
        if (!d3d) {
            auto create = reinterpret_cast<typename Face::CreateProc>(PlatGetProcAddress(library, Face::kNames.create));
            if (!create)
                return 0;
            d3d = create(Face::kSdk);
            if (!d3d)
                return 0;
        }
        Face::Enumerate(d3d);
        return 1;
    }
    // The exit check: every device released its use; what capability
    // queries loaded goes now. Registered once the library and its objects
    // exist, so it runs before the device's own process-wide state is torn
    // down.
    static void AtExit() {
        DxBinding &b = Get();
        DX_ASSERT(b.users == 0, Face::kNames.source, Face::kNames.exitLine, Face::kNames.exitText);
        b.Free();
    }
};

// ---------------------------------------------------------------------------
// The game window: its opening, the procedure, Alt+Enter and the maximise
// command, the window's move and its destruction. Face gives:
//   Device; kSource (the assertions' source)
//   Window(d), Margins(d), Client(d), Cursor(d)   the device's window, its
//       frame margins, client rectangle in screen terms and hardware cursor
//   CompatFlags(d); LiveWindows(); Applying()
//   ReadDesktop(d)                       on the window's creation
//   Forget(d)                            what else goes with the window
//   Moved(d, window)                     after a move was reported back
//   DisplayChanged(d)                    the display's mode changed
//   HudTab(d, back), HudKey(d, wparam)   the performance overlay's keys
//   SelectSet(d, set), Apply(d, changes), ParamOr(d, param, fallback),
//   SetParam(d, set, param, value, mark) the core's parameter sets
//   Framed(d)                            the window has a frame around the client
//   Host(d)                              the window it is a child of, or null
//   CheckAlive(window)                   checks the window still lives
//   Windowed(d, &style)                  a windowed device's style
// ---------------------------------------------------------------------------
inline constexpr uint32_t kDxChangeModeSet = 0x80;
inline constexpr uint32_t kDxMsgDriverError = 0x8000;  // to the input layer
// SC_KEYMENU's lparam for Enter: Alt+Enter.
inline constexpr PlatLParam kDxKeyMenuEnter = 13;

// Alt+Enter: full screen from windowed and back. A refused full screen is
// tried once more at the driver's default refresh rate (put back when that
// fails too); a switch that fails for good returns to the set before.
template <class Face>
void DxWindowSwitchMode(typename Face::Device *device) {
    const uint32_t previous = device->mode;
    const uint32_t next = previous == kDxModeFullScreen ? kDxModeWindowed : kDxModeFullScreen;
    Face::SelectSet(device, next);
    uint32_t done = Face::Apply(device, kDxChangeModeSet);
    if (!done && next == kDxModeFullScreen) {
        const uint32_t refresh = Face::ParamOr(device, kGrParamRefresh, 0);
        Face::SetParam(device, kDxModeFullScreen, kGrParamRefresh, 0, 1);
        done = Face::Apply(device, kDxChangeModeSet);
        if (!done)
            Face::SetParam(device, kDxModeFullScreen, kGrParamRefresh, refresh, 1);
    }
    if (!done) {
        Face::SelectSet(device, previous);
        Face::Apply(device, kDxChangeModeSet);
    }
}

// SC_MAXIMIZE: full screen, else back to the set before.
template <class Face>
void DxWindowMaximize(typename Face::Device *device) {
    PlatWindow *window = Face::Window(device);
    if (PlatIsIconic(window))
        PlatShowWindow(window, kSwRestore);
    const uint32_t previous = device->mode;
    Face::SelectSet(device, kDxModeFullScreen);
    if (!Face::Apply(device, kDxChangeModeSet)) {
        Face::SelectSet(device, previous);
        Face::Apply(device, kDxChangeModeSet);
    }
}

// The window to the placement in the parameters: full screen by a maximised
// size message, else moved with its frame around the client.
template <class Face>
void DxWindowMoveTo(typename Face::Device *device) {
    if (device->mode == kDxModeHidden)
        return;
    int32_t x = int32_t(Face::ParamOr(device, kGrParamWindowX, 0));
    int32_t y = int32_t(Face::ParamOr(device, kGrParamWindowY, 0));
    int32_t width = int32_t(Face::ParamOr(device, kGrParamWidth, 0));
    int32_t height = int32_t(Face::ParamOr(device, kGrParamHeight, 0));
    if (device->mode == kDxModeFullScreen) {
        DX_ASSERT(x == 0, Face::kSource, 1616, "a full-screen window starts at 0");
        DX_ASSERT(y == 0, Face::kSource, 1617, "a full-screen window starts at 0");
        PlatSendMessage(Face::Window(device), kWmSize, kSizeMaximized,
                        PlatLParam((uint32_t(height) & 0xFFFF) << 16 | (uint32_t(width) & 0xFFFF)));
        return;
    }
    if (Face::Framed(device)) {
        const PlatRect &in = Face::Margins(device);
        x -= in.left;
        y -= in.top;
        width += in.left + in.right;
        height += in.top + in.bottom;
    }
    PlatMoveWindow(Face::Window(device), x, y, width, height, true);
}

// The margins of a window's frame around its client area.
inline PlatRect DxWindowFrameMargins(PlatWindow *window) {
    PlatRect client{}, outer{};
    PlatWindowGetClientRect(window, &client);
    PlatPoint topLeft{client.left, client.top}, bottomRight{client.right, client.bottom};
    PlatClientToScreen(window, &topLeft);
    PlatClientToScreen(window, &bottomRight);
    PlatGetWindowRect(window, &outer);
    return {topLeft.x - outer.left, topLeft.y - outer.top, outer.right - bottomRight.x, outer.bottom - bottomRight.y};
}

// The game window over the work area with the core's title, the device as
// its creation data: the input method follows it and the frame's margins
// are kept. A refused window takes the device's input method with it (0).
template <class Face>
uint32_t DxWindowOpen(typename Face::Device *device, const char *className, const char *coreTitle) {
    char16_t title[256];
    OsAnsiToWide(title, coreTitle, 256);
    const PlatRect &wa = device->workArea;
    PlatWindow *window = PlatCreateWindowEx(0, className, title, kWsOverlappedWindow, wa.left, wa.top,
                                            wa.right - wa.left, wa.bottom - wa.top, nullptr, device);
    Face::Window(device) = window;
    if (!window) {
        DxIme().destroy(device->ime, nullptr);
        device->ime = nullptr;
        return 0;
    }
    DxIme().setWindow(device->ime, window);
    Face::Margins(device) = DxWindowFrameMargins(window);
    return 1;
}

// The placement worked out for the window: its client rectangle in screen
// terms, and the same four figures into the mode's parameter set.
template <class Face>
void DxWindowKeepPlacement(typename Face::Device *device, int32_t x, int32_t y, int32_t width, int32_t height) {
    Face::Client(device) = {x, y, x + width, y + height};
    Face::SetParam(device, device->mode, kGrParamWindowX, uint32_t(x), 0);
    Face::SetParam(device, device->mode, kGrParamWindowY, uint32_t(y), 0);
    Face::SetParam(device, device->mode, kGrParamWidth, uint32_t(width), 0);
    Face::SetParam(device, device->mode, kGrParamHeight, uint32_t(height), 0);
}

// The window's style for the device's mode: a child of its host, a topmost
// pop-up in full screen, or windowed as Windowed(d, &style) makes it; a
// hidden device's window keeps its style.
template <class Face>
void DxWindowApplyModeStyle(typename Face::Device *device) {
    PlatWindow *window = Face::Window(device);
    DX_ASSERT(window, Face::kSource, 1560, "no game window");
    Face::CheckAlive(window);
    uint32_t style = uint32_t(PlatGetWindowLongPtr(window, kGwlStyle)) & kWsVisible;
    bool topmost = false;
    if (PlatWindow *host = Face::Host(device)) {
        PlatSetParent(window, host);
        style |= kWsChild;
    } else if (device->mode == kDxModeFullScreen) {
        style |= kWsPopup | kWsSysMenu;
        topmost = true;
    } else if (device->mode == kDxModeWindowed) {
        Face::Windowed(device, &style);
    } else {
        return;  // hidden: no change at all
    }
    PlatSetWindowLongPtr(window, kGwlStyle, intptr_t(style));
    PlatSetWindowPos(window, topmost ? kHwndTopmost : kHwndNoTopmost, 0, 0, 0, 0,
                     kSwpFrameChanged | kSwpNoMove | kSwpNoSize);
}

// The window's destruction (its procedure forgets the device).
template <class Face>
DdiResult DxWindowDestroy(typename Face::Device *device) {
    if (PlatWindow *window = Face::Window(device)) {
        PlatDestroyWindow(window);
        DX_ASSERT(!Face::Window(device), Face::kSource, 1908, "the game window outlived its destruction");
    }
    return kDdiOk;
}

// The window procedure, in single precision: the device is the window's
// user data from its creation on; moves and sizes go back to the core
// except while settings are applied; the last window's destruction ends the
// application; what is not handled here reaches the input layer while the
// device shows, then the default procedure.
template <class Face>
intptr_t DxWindowProcOf(PlatWindow *hwnd, uint32_t message, PlatWParam wparam, PlatLParam lparam) {
    using Device = typename Face::Device;
    DxSinglePrecision precision;
    Device *device = reinterpret_cast<Device *>(PlatGetWindowLongPtr(hwnd, kGwlUserData));
    bool handled = false;
    intptr_t result = 0;
    const auto low16 = [](PlatLParam value) { return int32_t(int16_t(uint32_t(value) & 0xFFFF)); };
    const auto high16 = [](PlatLParam value) { return int32_t(int16_t((uint32_t(value) >> 16) & 0xFFFF)); };
    switch (message) {
    case kWmCreate:
        device = static_cast<Device *>(reinterpret_cast<const PlatCreateStruct *>(lparam)->createParams);
        PlatSetWindowLongPtr(hwnd, kGwlUserData, reinterpret_cast<intptr_t>(device));
        Face::Window(device) = hwnd;
        Face::ReadDesktop(device);
        break;
    case kWmDestroy:
        if (!device)
            break;
        if (device->mode != kDxModeHidden) {
            device->mode = kDxModeHidden;
            if (--Face::LiveWindows() == 0) {
                PlatSetPriorityClass(kNormalPriorityClass);
                PlatPostQuitMessage(0);
            }
        }
        DxIme().destroy(device->ime, hwnd);
        device->ime = nullptr;
        Face::Window(device) = nullptr;
        Face::Forget(device);
        PlatSetWindowLongPtr(hwnd, kGwlUserData, 0);
        PlatClipCursor(nullptr);
        device = nullptr;  // nothing more reaches the input layer
        break;
    case kWmMove:
        if (device && !Face::Applying() && !PlatIsIconic(hwnd)) {
            Face::SetParam(device, device->mode, kGrParamWindowX, uint32_t(low16(lparam)), 1);
            Face::SetParam(device, device->mode, kGrParamWindowY, uint32_t(high16(lparam)), 1);
            Face::Moved(device, hwnd);
        }
        break;
    case kWmSize:
        if (device && wparam != kSizeMinimized && wparam != kSizeMaximized && !Face::Applying()) {
            Face::SetParam(device, device->mode, kGrParamWidth, uint32_t(low16(lparam)), 1);
            Face::SetParam(device, device->mode, kGrParamHeight, uint32_t(high16(lparam)), 1);
        }
        break;
    case kWmActivateApp:
        if (!device)
            break;
        if (wparam) {
            DxStickyKeysSuspend(&device->savedStickyKeys);
            if (device->mode == kDxModeFullScreen) {
                const PlatRect clip = Face::Client(device);
                PlatClipCursor(&clip);
            } else {
                PlatClipCursor(nullptr);
            }
        } else {
            DxStickyKeysRestore(&device->savedStickyKeys);
            PlatClipCursor(nullptr);
        }
        break;
    case kWmSetCursor:
        if (device && (Face::CompatFlags(device) & kDxCompatOwnSetCursor))
            handled = true;
        break;
    case kWmDisplayChange:
        if (device)
            Face::DisplayChanged(device);
        break;
    case kWmNcHitTest:
        if (device && device->mode == kDxModeFullScreen) {
            handled = true;
            result = kHtClient;
        }
        break;
    case kWmEraseBkgnd:
        handled = true;
        result = 1;
        break;
    case kWmChar:
        if (device && device->perfHud && wparam == 9)
            Face::HudTab(device, PlatGetKeyState(kVkShift) < 0 ? 1 : 0);
        break;
    case kWmSysChar:
        if (device && device->perfHud)
            Face::HudKey(device, wparam);
        break;
    case kWmSysCommand:
        if (!device)
            break;
        if ((wparam & 0xFFF0) == kScMaximize) {
            DxWindowMaximize<Face>(device);
            handled = true;
        } else if ((wparam & 0xFFF0) == kScKeyMenu) {
            // The system menu never opens from the keyboard; Alt+Enter
            // switches between windowed and full screen.
            if (lparam == kDxKeyMenuEnter && (device->mode == kDxModeFullScreen || device->mode == kDxModeWindowed))
                DxWindowSwitchMode<Face>(device);
            handled = true;
        }
        break;
    case kWmClose:
        handled = true;  // the input layer records it; a frame end destroys the window
        break;
    case kWmMouseMove:
        if (device && Face::Cursor(device))
            PlatSetCursor(Face::Cursor(device));
        break;
    default:
        break;
    }
    if (device && device->mode != kDxModeHidden && Face::Window(device)) {
        if (OsInputWindowProc(hwnd, message, wparam, lparam))
            return result;
    }
    return handled ? result : PlatDefWindowProc(hwnd, message, wparam, lparam);
}

// ---------------------------------------------------------------------------
// The device: gamma, the reset notice, the window's capability flags, the
// device's name and its destruction
// ---------------------------------------------------------------------------
inline constexpr uint32_t kDxMsgDeviceReset = 0x8001;  // to the input layer

inline void DxGetGammaRamp(IDirect3DDevice8 *d, D3DGAMMARAMP *ramp) {
    d->GetGammaRamp(ramp);
}
inline void DxGetGammaRamp(IDirect3DDevice9 *d, D3DGAMMARAMP *ramp) {
    d->GetGammaRamp(0, ramp);
}
inline void DxSetGammaRamp(IDirect3DDevice8 *d, const D3DGAMMARAMP *ramp) {
    d->SetGammaRamp(D3DSGR_NO_CALIBRATION, ramp);
}
inline void DxSetGammaRamp(IDirect3DDevice9 *d, const D3DGAMMARAMP *ramp) {
    d->SetGammaRamp(0, D3DSGR_NO_CALIBRATION, ramp);
}

// The core's gamma parameter (16.16; 0 means 1) as the device's ramp, where
// the adapter has full-screen gamma, the Direct3D device exists and the
// parameter is set (getParam(&value) answers whether it is).
template <class D3dDevice, class GetParam>
void DxApplyGamma(D3dDevice *d, uint32_t capsFlags, GetParam getParam) {
    uint32_t param;
    if (!(capsFlags & kDxCapsGamma) || !d || !getParam(&param))
        return;
    const float gamma = param ? float(param) / 65536.0f : 1.0f;
    D3DGAMMARAMP current, ramp;
    DxGetGammaRamp(d, &current);
    DxGammaRampBuild(gamma, current, &ramp);
    DxSetGammaRamp(d, &ramp);
}

// After a reset (not a first creation): the input layer hears of it
// through the window, when there is one, and the core by the device's id.
inline void DxNoticeReset(PlatWindow *window, const DdiCallbacks &core, uint32_t deviceId) {
    if (window)
        OsInputWindowProc(window, kDxMsgDeviceReset, 0, 0);
    core.deviceNotifyReset(deviceId);
}

// The capability flags a window clears (pixel shaders and the two
// vertex-shader flags are those it may; a mask of none of them fails its
// assertion, source): vertex shaders take their second flag along.
inline void DxClearWindowCaps(uint32_t *capsFlags, uint32_t mask, const char *source) {
    DX_ASSERT(mask & (kDxCapsPixelShaders | kDxCapsVertexShadersToo | kDxCapsVertexShaders), source, 2047,
              "window flags without a flag that can be cleared");
    *capsFlags &= ~mask;
    if (mask & kDxCapsVertexShaders)
        *capsFlags &= ~kDxCapsVertexShadersToo;
}

// The device's name record: whether the adapter's name may be shown, and the
// name cut to the caller's room.
inline DdiResult DxAnswerDeviceName(const DdiCmdGetDeviceName *cmd, bool nameHidden, const char16_t *name) {
    if (cmd->flagOut)
        *cmd->flagOut = nameHidden ? 0 : 1;
    if (cmd->name && cmd->capacity)
        StrCopyW(cmd->name, name, cmd->capacity);
    return kDdiOk;
}

// A device's destruction: what it holds goes (release) while it counts as
// applying settings, so nothing the window's destruction reports is taken
// for a change; then the window, whose procedure forgets it (a device
// without one must be hidden), and last the device's use of the library.
template <class Device, class Release>
DdiResult DxDestroyDevice(Device *device, uint32_t *applying, PlatWindow *const &window, const char *source,
                          Release release, void (*unbind)()) {
    DX_ASSERT(!*applying, source, 2012, "device destroyed while settings are applied");
    *applying = 1;
    release();
    if (window) {
        PlatDestroyWindow(window);
        DX_ASSERT(!window, source, 2022, "the game window outlived its destruction");
    } else {
        DX_ASSERT(device->mode == kDxModeHidden, source, 2028, "a device without window must be hidden");
    }
    *applying = 0;
    unbind();
    return kDdiOk;
}

// ---------------------------------------------------------------------------
// Adapter records
// ---------------------------------------------------------------------------
// The first steps of an adapter's record: its capabilities into caps (false:
// none, or a rasteriser that does not match the type, so no record), the
// values read from them and the compatibility flags (fill is the back end's).
template <class Api, class Caps, class Record>
bool DxEnumBeginRecord(Api *d3d, uint32_t ordinal, uint32_t deviceType, Caps *caps, Record *r,
                       void (*fill)(Record *)) {
    if (FAILED(d3d->GetDeviceCaps(ordinal, D3DDEVTYPE(deviceType), caps)))
        return false;
    const bool hwRaster = (caps->DevCaps & D3DDEVCAPS_HWRASTERIZATION) != 0;
    if (hwRaster != (deviceType == D3DDEVTYPE_HAL))
        return false;
    r->adapter = ordinal;
    r->deviceType = deviceType;
    r->maxUserClipPlanes = caps->MaxUserClipPlanes;
    r->pixelShaderVersion = caps->PixelShaderVersion;
    r->textureStages = caps->MaxTextureBlendStages < caps->MaxSimultaneousTextures ? caps->MaxTextureBlendStages
                                                                                   : caps->MaxSimultaneousTextures;
    fill(r);
    if (caps->MaxUserClipPlanes == 0)
        r->compatFlags |= kDxCompatNoClipPlanes;
    return true;
}

// The capability flags both back ends read alike from an adapter's caps:
// hardware, its rasteriser and transform, gamma, anisotropy (unless the
// compatibility flags turn it off), trilinear and cube mip filters, and
// textures of any size.
template <class Caps>
uint32_t DxEnumCommonCaps(const Caps &caps, uint32_t deviceType, uint32_t compat) {
    uint32_t f = 0;
    if (deviceType == D3DDEVTYPE_HAL) {
        f |= kDxCapsHardware;
        if (caps.DevCaps & D3DDEVCAPS_HWRASTERIZATION)
            f |= kDxCapsHwRaster;
        if (caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT)
            f |= kDxCapsHwTnl;
    }
    if (caps.Caps2 & D3DCAPS2_FULLSCREENGAMMA)
        f |= kDxCapsGamma;
    if ((caps.TextureFilterCaps & D3DPTFILTERCAPS_MINFANISOTROPIC) && !(compat & kDxCompatAnisoOff)) {
        if (caps.MaxAnisotropy >= 4)
            f |= kDxCapsAniso4;
        if (caps.MaxAnisotropy >= 8)
            f |= kDxCapsAniso8;
        if (caps.MaxAnisotropy >= 16)
            f |= kDxCapsAniso16;
    }
    if (caps.TextureFilterCaps & D3DPTFILTERCAPS_MIPFLINEAR)
        f |= kDxCapsTrilinear;
    if (caps.CubeTextureFilterCaps & D3DPTFILTERCAPS_MIPFPOINT)
        f |= kDxCapsCubeMipFilter;
    if ((caps.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL) || !(caps.TextureCaps & D3DPTEXTURECAPS_POW2))
        f |= kDxCapsNonPow2;
    return f;
}

// The shader flags' last rule: vertex shaders only with pixel shaders, then
// what the compatibility flags refuse (pixel shaders; vertex shaders by the
// back end's own flag noVertexShaders), and the second vertex-shader flag
// wherever vertex shaders stand.
inline uint32_t DxEnumShaderRule(uint32_t f, uint32_t compat, uint32_t noVertexShaders) {
    if (!(f & kDxCapsPixelShaders))
        f &= ~kDxCapsVertexShaders;
    if (compat & kDxCompatNoPixelShaders)
        f &= ~kDxCapsPixelShaders;
    if (compat & noVertexShaders)
        f &= ~kDxCapsVertexShaders;
    if (f & kDxCapsVertexShaders)
        f |= kDxCapsVertexShadersToo;
    return f;
}

// An adapter record by its index: 0 past the records.
template <class Record>
uint32_t DxEnumCopyRecord(const CArray<Record> &records, uint32_t index, Record *out) {
    if (index >= records.count)
        return 0;
    *out = records.data[index];
    return 1;
}

// The device-less queries' record: 5 without the library, 4 past the
// records.
template <class Api, class Record>
DdiResult DxEnumQueryRecord(Api *(*bound)(), uint32_t (*copy)(uint32_t, Record *), uint32_t index, Api **d3d,
                            Record *record) {
    *d3d = bound();
    if (!*d3d)
        return kDdiNoLibrary;
    return copy(index, record) ? kDdiOk : kDdiNoDevice;
}

// The device-less queries, a capability record and a display mode, over the
// face: Api, Record and Identifier; Bound() (the library's object, null
// without it), Copy(index, &record) (0 past the records), Identify(api,
// record, &id), ModeCount(api, record) and Mode(api, record, index, &mode).
template <class Face>
struct DxEnumQueries {
    static DdiResult Caps(const DdiCmdGetCaps *cmd) {
        typename Face::Api *api;
        typename Face::Record r;
        if (const DdiResult result = DxEnumQueryRecord(&Face::Bound, &Face::Copy, cmd->recordIndex, &api, &r))
            return result;
        typename Face::Identifier id{};
        Face::Identify(api, r, &id);
        DxEnumAnswerCaps(cmd, id.Description, sizeof id.Description, r.capsFlags, r.videoMemory);
        return kDdiOk;
    }
    static DdiResult Modes(const DdiCmdEnumModes *cmd) {
        typename Face::Api *api;
        typename Face::Record r;
        if (const DdiResult result = DxEnumQueryRecord(&Face::Bound, &Face::Copy, cmd->recordIndex, &api, &r))
            return result;
        if (cmd->modeIndex >= Face::ModeCount(api, r))
            return kDdiEndOfList;
        D3DDISPLAYMODE mode{};
        Face::Mode(api, r, cmd->modeIndex, &mode);
        DxEnumAnswerMode(cmd, mode);
        return kDdiOk;
    }
};

// ---------------------------------------------------------------------------
// The entry: the device table by the id the core assigns (null where no
// device lives), the render-thread rule and the handler rows tests swap.
// ---------------------------------------------------------------------------
template <class Device, uint32_t kGrowth>
struct DxDeviceTable {
    static CArray<Device *> &Get() {
        static CArray<Device *> table(kGrowth);
        return table;
    }
    // The slot of an id, the table grown to it.
    static Device *&Slot(uint32_t id) {
        CArray<Device *> &table = Get();
        if (id >= table.count)
            ArraySetCount(&table, id + 1, 1);
        return table.data[id];
    }
    static Device *Find(uint32_t id) {
        CArray<Device *> &table = Get();
        return id < table.count ? table.data[id] : nullptr;
    }
    // Drops null entries from the end; an empty table unbinds the render
    // thread, so that the next call (from any thread) binds its own.
    static void Trim(uint32_t *threadId) {
        CArray<Device *> &table = Get();
        while (table.count && !table.data[table.count - 1])
            --table.count;
        if (!table.count)
            *threadId = 0;
    }
};

// The first call binds its thread as the render thread; a call from another
// fails its assertion.
inline void DxBindRenderThread(uint32_t *threadId, const char *source, int line, const char *text) {
    const uint32_t thread = PlatThreadCurrentId();
    if (!*threadId)
        *threadId = thread;
    else
        DX_ASSERT(thread == *threadId, source, line, text);
}

// After one record of the walk: a lost device or a driver's error answers 0
// (the core carries on), and the walk moves on by step, or to the end where
// the step would not move it (a size below a header) or would leave the
// buffer.
inline DdiResult DxWalkOn(DdiResult result, uint32_t step, const uint8_t **at, uint32_t *left) {
    if (step < sizeof(DdiCommand) || step > *left)
        step = *left;
    *at += step;
    *left -= step;
    return result == kDdiDeviceLost || result == kDdiDriverError ? kDdiOk : result;
}

// The walk over a buffer of records, in single precision: every record with
// a whole header goes to record(cmd, left, &step, &result) with step set to
// its size; record answers false to end the walk there, result as it
// stands. Otherwise the walk moves on as DxWalkOn says.
template <class Record>
DdiResult DxWalk(uint32_t byteCount, const DdiCommand *records, Record record) {
    DxSinglePrecision precision;
    DdiResult result = kDdiOk;
    const auto *at = reinterpret_cast<const uint8_t *>(records);
    uint32_t left = byteCount;
    while (left >= sizeof(DdiCommand)) {
        const auto *cmd = reinterpret_cast<const DdiCommand *>(at);
        uint32_t step = cmd->size;
        if (!record(cmd, left, &step, &result))
            break;
        result = DxWalkOn(result, step, &at, &left);
    }
    return result;
}

// Tests swap single rows to watch the walk; returns the row it replaced.
template <class Handler>
Handler DxSwapHandler(Handler (&handlers)[kDdiCmdCodeCount], uint32_t code, Handler handler) {
    ASSERT(code < kDdiCmdCodeCount);
    const Handler previous = handlers[code];
    handlers[code] = handler;
    return previous;
}

// ---------------------------------------------------------------------------
// Scenes: records applied at once when asked, the viewport, the user clip
// planes
// ---------------------------------------------------------------------------
// A device record without its Direct3D device (before the first apply, or
// after a failed one) fails its assertion (source): true when it has none.
template <class Device>
bool DxNoDevice(const Device *device, const char *source) {
    DX_ASSERT(device->d3dDevice, source, 1790, "no Direct3D device");
    return !device->d3dDevice;
}

// What a command that draws into or reads the device needs: the Direct3D
// device (else 4, its assertion failed) and a device not lost (else 3); 0
// when it may go on.
template <class Device>
DdiResult DxUsable(const Device *device, const char *source) {
    if (DxNoDevice(device, source))
        return kDdiNoDevice;
    return device->lost ? kDdiDeviceLost : kDdiOk;
}

// A record's applyNow: carried out at once unless the device is lost; a
// device without its Direct3D device fails its assertion (source) and
// answers 4.
template <class Device, class Apply>
DdiResult DxApplyNow(Device *device, uint32_t applyNow, const char *source, Apply apply) {
    if (!applyNow)
        return kDdiOk;
    if (DxNoDevice(device, source))
        return kDdiNoDevice;
    if (!device->lost)
        apply();
    return kDdiOk;
}

// Stored by position: the core writes its {left, bottom, right, top} into
// these four, and the viewport rule reads them by position.
template <class Device>
void DxStoreViewport(Device *device, const DdiCmdViewport *cmd) {
    device->viewport[0] = cmd->left;
    device->viewport[1] = cmd->top;
    device->viewport[2] = cmd->right;
    device->viewport[3] = cmd->bottom;
}

// Keeps exactly the record's planes (they follow it; a count beyond its size
// is cut to it): fewer than before (none, when the caller is done clipping)
// must drop the rest, or the old plane keeps clipping, or keeps bending the
// near plane, in every later draw.
template <class Device>
void DxStoreClipPlanes(Device *device, const DdiCmdClipPlanes *cmd) {
    uint32_t count = cmd->count;
    const uint32_t room = cmd->header.size > sizeof *cmd ? (cmd->header.size - uint32_t(sizeof *cmd)) / 16 : 0;
    if (count > room)
        count = room;
    ArrayGrow(&device->clipPlanes, count, count);
    if (count)
        memcpy(device->clipPlanes.data, DdiClipPlanesOf(cmd), size_t(count) * 16);
}

// The kept planes to the device, through the matrix when there is one (no
// matrix: the planes as they are, and no clip transform); only the count is
// kept where the compatibility flags say the adapter has no clip planes.
template <class Device>
uint32_t DxApplyClipPlanes(Device *device, const float (*m)[4], uint32_t compatFlags) {
    const uint32_t n = device->clipPlanes.count;
    device->clipPlaneCount = n;
    if (compatFlags & kDxCompatNoClipPlanes)
        return kDdiOk;
    if (!m)
        device->clipTransformId = decltype(device->clipTransformId)(-1);
    bool failed = false;
    for (uint32_t i = 0; i < n; ++i) {
        const float *p = device->clipPlanes.data[i].v;
        float plane[4];
        if (m)
            DxTransformPlane(p, m, plane);
        else
            memcpy(plane, p, sizeof plane);
        failed |= FAILED(device->d3dDevice->SetClipPlane(i, plane));
    }
    const DWORD enable = n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1;
    failed |= FAILED(device->d3dDevice->SetRenderState(D3DRS_CLIPPLANEENABLE, enable));
    return failed ? kDdiUnavailable : kDdiOk;
}

// The frame's last steps, after the buffers and textures had theirs: the
// frame number moves on (skipping 0), the frame's upload count starts again,
// the input queue is compacted (which may destroy the window after a close
// nobody read), and a driver error met in the frame is told to the input
// layer as message 0x8000, also without a window where toldWithoutWindow.
inline void DxFrameClose(uint32_t &frame, uint32_t &uploaded, uint32_t &driverError, PlatWindow *window,
                         bool toldWithoutWindow) {
    if (++frame == 0)
        frame = 1;
    uploaded = 0;
    if (window)
        OsInputCompact(window);
    if (driverError) {
        driverError = 0;
        if (window || toldWithoutWindow)
            OsInputWindowProc(window, kDxMsgDriverError, 0, 0);
    }
}

// Opens the frame's scene once: a lost device is reset first (answering 3
// when it cannot be, or stays lost, as with a minimised window); a device
// without its Direct3D device fails its assertion (source). begin() makes
// the device's own call and answers 0 when the scene is open.
template <class Device, class Reset, class Begin>
DdiResult DxOpenScene(Device *device, const char *source, Reset reset, Begin begin) {
    if (device->inScene)
        return kDdiOk;
    if (device->lost && !reset())
        return kDdiDeviceLost;
    if (device->lost)
        return kDdiDeviceLost;
    DX_ASSERT(device->d3dDevice, source, 1819, "scene without a Direct3D device");
    if (const DdiResult r = begin())
        return r;
    device->inScene = 1;
    return kDdiOk;
}

// A clear record's flags (1 target, 2 depth, 4 stencil) as the device's:
// the target also when the adapter wants it cleared anyway, the stencil only
// where the depth surface has a stencil part. Depth or stencil on a target
// drawn without depth fails its assertion (source).
inline DWORD DxClearFlags(uint32_t asked, bool targetAnyway, bool withoutDepth, bool hasStencil,
                          const char *source) {
    DWORD flags = 0;
    if ((asked & 1) || targetAnyway)
        flags |= D3DCLEAR_TARGET;
    if (asked & 2) {
        DX_ASSERT(!withoutDepth, source, 1850, "depth cleared on a target without depth");
        flags |= D3DCLEAR_ZBUFFER;
    }
    if ((asked & 4) && hasStencil) {
        DX_ASSERT(!withoutDepth, source, 1854, "stencil cleared on a target without depth");
        flags |= D3DCLEAR_STENCIL;
    }
    return flags;
}

// The read back's pixels handed to the core's conversion: from the surface
// locked for reading, or none (no source, pitch 0) when there is no surface
// or it does not lock, so the caller always hears of the read. The caller
// keeps and releases the surface.
template <class Surface>
void DxConvertReadBack(const DdiCmdReadBack *cmd, Surface *surface, uint32_t format, DdiReadBackSize size,
                       const char *source) {
    const auto *wanted = reinterpret_cast<const DdiReadBackSize *>(&cmd->width);
    D3DLOCKED_RECT locked{};
    if (surface && SUCCEEDED(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
        cmd->convert(cmd->pixels, cmd->format, wanted, locked.pBits, format, &size, uint32_t(locked.Pitch));
        DxCheckResult(surface->UnlockRect(), source, 2494);
    } else {
        cmd->convert(cmd->pixels, cmd->format, wanted, nullptr, format, &size, 0);
    }
}

inline HRESULT DxCreateDepthIn(IDirect3DDevice8 *d, uint32_t width, uint32_t height, uint32_t format,
                               IDirect3DSurface8 **out) {
    return d->CreateDepthStencilSurface(width, height, D3DFORMAT(format), D3DMULTISAMPLE_NONE, out);
}
inline HRESULT DxCreateDepthIn(IDirect3DDevice9 *d, uint32_t width, uint32_t height, uint32_t format,
                               IDirect3DSurface9 **out) {
    return d->CreateDepthStencilSurface(width, height, D3DFORMAT(format), D3DMULTISAMPLE_NONE, 0, 1, out,
                                        nullptr);
}

// A device's depth surfaces as a texture target chooses among them: the
// back buffer's own, and the extra one that only grows.
template <class Surface>
struct DxDepthSlots {
    Surface *backDepth;
    uint32_t backWidth, backHeight;
    bool multisampled;  // the back buffer's depth cannot serve a plain target
    Surface *&extra;
    uint32_t &extraWidth, &extraHeight;
    uint32_t format;
};

// The depth surface a texture target of this size draws with: none when the
// record asks for none and the adapter does not insist (wanted false); the
// back buffer's own when the target fits inside it; the extra one when it
// fits in that; else the extra one made again, grown to cover both the old
// and the new size, never shrunk (managed resources evicted first to make
// room). Out of video memory: no depth, and that answer; another failure
// fails its assertion (source).
template <class D3dDevice, class Surface>
DdiResult DxTargetDepth(D3dDevice *d, DxDepthSlots<Surface> slots, const uint32_t size[2], bool wanted,
                        const char *source, Surface **depth) {
    *depth = nullptr;
    if (!wanted)
        return kDdiOk;
    if (size[0] <= slots.backWidth && size[1] <= slots.backHeight && !slots.multisampled) {
        *depth = slots.backDepth;
        return kDdiOk;
    }
    if (slots.extra && size[0] <= slots.extraWidth && size[1] <= slots.extraHeight) {
        *depth = slots.extra;
        return kDdiOk;
    }
    const uint32_t w = size[0] > slots.extraWidth ? size[0] : slots.extraWidth;
    const uint32_t h = size[1] > slots.extraHeight ? size[1] : slots.extraHeight;
    DxRelease(slots.extra);
    slots.extraWidth = slots.extraHeight = 0;
    DxEvictManaged(d);
    const HRESULT hr = DxCreateDepthIn(d, w, h, slots.format, &slots.extra);
    if (hr == D3DERR_OUTOFVIDEOMEMORY) {
        slots.extra = nullptr;
        return kDdiOutOfVideoMemory;
    }
    DxCheckResult(hr, source, 2650);
    slots.extraWidth = w;
    slots.extraHeight = h;
    *depth = slots.extra;
    return kDdiOk;
}

// ---------------------------------------------------------------------------
// Vertex and index buffers: the sub-allocator's steps over its records
// (DxBufferAllocOf, DxBufferBlockOf in DxInt.h) and a block's storage
// ---------------------------------------------------------------------------
inline HRESULT DxCreateBufferIn(IDirect3DDevice8 *d, uint32_t vertex, uint32_t size, DWORD usage, D3DPOOL pool,
                                IDirect3DVertexBuffer8 **vertices, IDirect3DIndexBuffer8 **indices) {
    return vertex ? d->CreateVertexBuffer(size, usage, 0, pool, vertices)
                  : d->CreateIndexBuffer(size, usage, D3DFMT_INDEX16, pool, indices);
}
inline HRESULT DxCreateBufferIn(IDirect3DDevice9 *d, uint32_t vertex, uint32_t size, DWORD usage, D3DPOOL pool,
                                IDirect3DVertexBuffer9 **vertices, IDirect3DIndexBuffer9 **indices) {
    return vertex ? d->CreateVertexBuffer(size, usage, 0, pool, vertices, nullptr)
                  : d->CreateIndexBuffer(size, usage, D3DFMT_INDEX16, pool, indices, nullptr);
}
inline void DxEvictManaged(IDirect3DDevice8 *d) {
    d->ResourceManagerDiscardBytes(0);
}
inline void DxEvictManaged(IDirect3DDevice9 *d) {
    d->EvictManagedResources();
}

// The storage of a new block, a vertex or an index buffer, with the pool
// fall-backs and managed resources evicted between tries. When none was
// made the block goes (drop), a driver's internal error marks the device
// (driverError) and running out of memory is fatal, naming source and line.
template <class D3dDevice, class Block, class Drop, class DriverError>
bool DxCreateBlockStorage(D3dDevice *d, uint32_t vertex, uint32_t size, DWORD usage, Block *block, Drop drop,
                          DriverError driverError, const char *source, int line) {
    const HRESULT hr = DxBufferCreateTries(
        [&](D3DPOOL pool) {
            return DxCreateBufferIn(d, vertex, size, usage, pool, &block->vertexBuffer, &block->indexBuffer);
        },
        [&] { DxEvictManaged(d); });
    if (SUCCEEDED(hr))
        return true;
    drop();
    if (hr == D3DERR_DRIVERINTERNALERROR)
        driverError();
    if (hr == E_OUTOFMEMORY)
        MemOutOfMemory(source, line);
    return false;
}

// A compacted block's storage is dropped by a discarding lock.
template <class Buffer, class Data>
Data *DxLockDataOf(HRESULT (Buffer::*)(UINT, UINT, Data **, DWORD));
template <class Buffer>
HRESULT DxLockDiscard(Buffer *buffer, uint32_t size) {
    decltype(DxLockDataOf(&Buffer::Lock)) data = nullptr;
    return buffer->Lock(0, size, &data, D3DLOCK_DISCARD);
}
template <class Block>
void DxDiscardBlockStorage(Block *b) {
    if (b->vertexBuffer && SUCCEEDED(DxLockDiscard(b->vertexBuffer, b->size)))
        b->vertexBuffer->Unlock();
    else if (b->indexBuffer && SUCCEEDED(DxLockDiscard(b->indexBuffer, b->size)))
        b->indexBuffer->Unlock();
}

// A new block of size bytes on the manager's list with its storage; null
// when none could be made, the block gone (drop) and a driver's internal
// error reported (driverError).
template <class Alloc, class Block, class D3dDevice, class Drop, class DriverError>
Block *DxBufferNewBlock(DxBufferManagerOf<Alloc, Block> *m, D3dDevice *d, uint32_t vertex, uint32_t size,
                        uint32_t dynamic, bool softwareVp, Drop drop, DriverError driverError, const char *source,
                        int line) {
    auto *block = new Block{};
    block->size = size;
    block->dynamic = dynamic;
    block->lastUsed = m->frame;
    ListPushBack(&m->blocks, block);
    const DWORD usage = D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC | (softwareVp ? D3DUSAGE_SOFTWAREPROCESSING : 0);
    const bool made = DxCreateBlockStorage(
        d, vertex, size, usage, block, [&] { drop(block); }, driverError, source, line);
    return made ? block : nullptr;
}

// Allocations outliving their block are orphaned: their geosets upload again
// on their next draw.
template <class Block>
void DxBufferOrphanAll(Block *block) {
    while (auto *a = ListFirst(&block->allocs)) {
        a->block = nullptr;
        ListUnlink(&block->allocs, a);
    }
}

// A block goes: its allocations orphaned, off the manager's list and the
// list of its kind, its storage released.
template <class Alloc, class Block>
void DxBufferDestroyBlock(DxBufferManagerOf<Alloc, Block> *m, Block *block) {
    DxBufferOrphanAll(block);
    ListUnlink(&m->blocks, block);
    ListUnlink(&m->kinds[0], block);  // the kind link, whichever list holds it
    DxRelease(block->indexBuffer);
    DxRelease(block->vertexBuffer);
    delete block;
}

// The first block of a list with room for size bytes at the stride, of the
// dynamic kind asked; *gap gets the padding that aligns the start. The
// division is skipped while allocations of one stride follow each other (the
// common case of a frame's dynamic space).
template <class Block>
Block *DxBufferFindRoom(CList<Block> &list, uint32_t dynamic, uint32_t size, uint32_t stride, uint32_t *gap) {
    for (Block *b = ListFirst(&list); b; b = ListNext(&list, b)) {
        if (b->dynamic != dynamic)
            continue;
        const uint32_t rest = (b->fillStride == stride || !stride) ? 0 : b->cursor % stride;
        *gap = rest ? stride - rest : 0;
        if (uint64_t(b->size - b->cursor) >= uint64_t(size) + *gap)
            return b;
    }
    return nullptr;
}

// An allocation placed at the block's cursor after gap bytes. listDynamic
// false: dynamic space stays off the block's list (it is freed at the end
// of its frame, before any block is compacted or ages out, so it is never
// orphaned).
template <class Block, class Alloc>
void DxBufferPlace(Block *block, Alloc *a, uint32_t gap, bool listDynamic) {
    a->block = block;
    a->start = block->cursor + gap;
    a->alignedSize = gap + a->size;
    block->cursor += gap + a->size;
    block->live += gap + a->size;
    block->fillStride = a->stride;  // the cursor is a multiple of it again
    if (listDynamic || !block->dynamic)
        ListPushBack(&block->allocs, a);
}

// The lock of an allocation's range: a dynamic block's first lock in a frame
// discards, later ones do not overwrite (plainLocks: neither). Null when the
// lock failed; a driver's internal error marks the device (driverError).
template <class Alloc, class DriverError>
void *DxBufferLockRange(Alloc *alloc, uint32_t frame, bool plainLocks, DriverError driverError) {
    auto *b = alloc->block;
    DWORD flags = (b->dynamic && b->lastLocked != frame) ? D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK
                                                         : D3DLOCK_NOOVERWRITE | D3DLOCK_NOSYSLOCK;
    if (plainLocks)
        flags = 0;
    decltype(DxLockDataOf(&std::remove_pointer_t<decltype(b->vertexBuffer)>::Lock)) data = nullptr;
    const HRESULT hr = b->vertexBuffer ? b->vertexBuffer->Lock(alloc->start, alloc->size, &data, flags)
                                       : b->indexBuffer->Lock(alloc->start, alloc->size, &data, flags);
    if (SUCCEEDED(hr)) {
        b->lastLocked = frame;
        return data;
    }
    if (hr == D3DERR_DRIVERINTERNALERROR)
        driverError();
    return nullptr;
}

template <class Alloc>
void DxBufferUnlockRange(Alloc *alloc) {
    auto *b = alloc->block;
    if (b->vertexBuffer)
        b->vertexBuffer->Unlock();
    else
        b->indexBuffer->Unlock();
}

// A block a draw binds: the last of the least recently used.
template <class Alloc, class Block>
void DxBufferTouchBlock(DxBufferManagerOf<Alloc, Block> *m, Block *block) {
    block->lastUsed = m->frame;
    ListPushBack(&m->blocks, block);
}

// An allocation off the manager's lists, dead, back in the pool.
template <class Alloc, class Block>
void DxBufferForget(DxBufferManagerOf<Alloc, Block> *m, Alloc *a) {
    a->check = kDxBufferDead;
    ListUnlink(&m->allocs, a);
    ListUnlink(&m->freeLater, a);
    m->pool.Free(a);
}

// The end of a frame: the frees put off until it (free), each block's fate
// (destroy: the back end's destruction of one), and the next frame's number,
// never 0.
template <class Alloc, class Block, class Free, class Destroy>
void DxBufferFrameEnd(DxBufferManagerOf<Alloc, Block> *m, Free free, Destroy destroy) {
    while (auto *a = ListFirst(&m->freeLater))
        free(a);
    for (Block *b = ListFirst(&m->blocks), *next; b; b = next) {
        next = ListNext(&m->blocks, b);
        const DxBufferFate fate =
            DxBufferFateAtFrameEnd(m->frame, b->lastUsed, b->dynamic, b->cursor, b->live, b->size);
        if (fate == DxBufferFate::Destroy) {
            destroy(b);
        } else if (fate == DxBufferFate::Empty) {
            b->cursor = b->live = 0;
        } else if (fate == DxBufferFate::Compact) {
            DxBufferOrphanAll(b);
            b->cursor = b->live = 0;
            DxDiscardBlockStorage(b);
        }
    }
    if (++m->frame == 0)
        m->frame = 1;
}
