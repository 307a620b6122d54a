// The game window of a Direct3D 9 device: its class and creation, the style
// and placement of each display mode (framed, borderless on the work area or
// the monitor, full screen, inside a host window), moves and sizes reported
// back to the core, Alt+Enter and the maximise command, the cursor clip in
// full screen, sticky keys, the hardware cursor, and the last window's
// destruction that ends the application.
//
// Thread rules: the procedure runs on the render thread (the window's own);
// while the device applies settings it moves the window itself, and the
// applying mark keeps those moves from being echoed back.
#include <cstring>

#include "Base/os/OsApi.h"
#include "Base/os/OsInput.h"
#include "Engine/Dx/Dx9Int.h"
#include "Engine/Dx/DxFace.h"
#include "Engine/Dx/Dx9PerfHud.h"
#include "Engine/Gr/GrApi.h"

namespace {

constexpr char kClassName[] = "Tolvaric_Dx_Window_Class";
constexpr uint32_t kChangePlaceTopLeft = 0x80000;
// What a display change re-applies in windowed mode.
constexpr uint32_t kChangeDisplay = 0x2005;

// The class cursor that shows nothing, kept while the class it was
// registered with lives (a later registration means the class was made
// anew).
PlatCursor *g_classCursor = nullptr;

PlatWindow *HostOf(const Dx9Device *device) {
    return static_cast<PlatWindow *>(Dx9Core().deviceGetParentWindow(device->deviceId));
}

struct Dx9WindowFace {
    using Device = Dx9Device;
    static constexpr const char *kSource = "Dx9Dev";
    static PlatWindow *&Window(Dx9Device *d) { return d->hwnd; }
    static PlatRect &Margins(Dx9Device *d) { return d->frameMargins; }
    static PlatRect &Client(Dx9Device *d) { return d->clientRect; }
    static PlatCursor *Cursor(Dx9Device *d) { return d->hwCursor; }
    static uint32_t CompatFlags(Dx9Device *d) { return d->adapter.compatFlags; }
    static int32_t &LiveWindows() { return Dx9WindowState().liveWindows; }
    static bool Applying() { return Dx9WindowState().applying != 0; }
    static void ReadDesktop(Dx9Device *d) { Dx9DeviceReadDesktop(d); }
    static void Forget(Dx9Device *d) { d->monitor = nullptr; }
    // On another monitor the next apply places the window again.
    static void Moved(Dx9Device *d, PlatWindow *window) {
        if (d->mode == kDxModeWindowed && PlatMonitorFromWindow(window, kMonitorDefaultToNearest) != d->monitor)
            Dx9DevSetParam(d, d->mode, kGrParamWidth, Dx9DevParamOr(d, kGrParamWidth, 0), 1);
    }
    // A windowed device is placed again (after the apply that runs); a
    // full-screen one reads the desktop's mode.
    static void DisplayChanged(Dx9Device *d) {
        if (d->mode == kDxModeWindowed) {
            if (Applying())
                d->pendingChanges |= kChangeDisplay;
            else
                Dx9DeviceApply(d, kChangeDisplay);
        } else if (d->mode == kDxModeFullScreen) {
            Dx9DeviceReadDesktop(d);
        }
    }
    static void HudTab(Dx9Device *d, uint32_t back) { Dx9PerfHudSelect(d->perfHud, back); }
    static void HudKey(Dx9Device *d, PlatWParam key) { Dx9PerfHudKey(d->perfHud, uint32_t(key & 0xFF)); }
    static void SelectSet(Dx9Device *d, uint32_t set) { Dx9Core().deviceSelectMode(d->deviceId, set, 0); }
    static uint32_t Apply(Dx9Device *d, uint32_t changes) { return Dx9DeviceApply(d, changes); }
    static uint32_t ParamOr(Dx9Device *d, uint32_t param, uint32_t fallback) {
        return Dx9DevParamOr(d, param, fallback);
    }
    static void SetParam(Dx9Device *d, uint32_t set, uint32_t param, uint32_t value, uint32_t mark) {
        Dx9DevSetParam(d, set, param, value, mark);
    }
    static bool Framed(Dx9Device *d) { return !HostOf(d) && !Dx9DevParamOr(d, kGrParamBorderless, 0); }
    static PlatWindow *Host(Dx9Device *d) { return HostOf(d); }
    static void CheckAlive(PlatWindow *) {}
    // A windowed device lets the cursor go; borderless, it has no frame.
    static void Windowed(Dx9Device *d, uint32_t *style) {
        PlatClipCursor(nullptr);
        if (!Dx9DevParamOr(d, kGrParamBorderless, 0))
            *style |= kWsOverlappedWindow;
    }
};

int32_t Width(const PlatRect &r) {
    return r.right - r.left;
}
int32_t Height(const PlatRect &r) {
    return r.bottom - r.top;
}

}  // namespace

void Dx9WindowCloseConflicting() {
    DxWindowCloseConflicting();
}

void Dx9StickyKeysSuspend(Dx9Device *device) {
    DxStickyKeysSuspend(&device->savedStickyKeys);
}

void Dx9StickyKeysRestore(Dx9Device *device) {
    DxStickyKeysRestore(&device->savedStickyKeys);
}

uint32_t Dx9WindowCreate(Dx9Device *device) {
    Dx9WindowGlobals &g = Dx9WindowState();
    PlatCursor *transparent = DxTransparentCursor(4);  // rows of whole 32-bit words
    Dx9WindowCloseConflicting();
    // No icon resource exists: the system's icon applies.
    PlatSystemParametersInfo(kSpiGetWorkArea, 0, &device->workArea, 0);
    device->ime = DxIme().create();
    g.version = PlatGetVersion();

    // The seam's windows are wide: the old family's narrow class and
    // procedure have no other path here.
    const PlatWndClass cls{kCsDblClks | kCsHRedraw | kCsVRedraw, Dx9WindowProc, nullptr, transparent, kClassName};
    if (PlatRegisterClass(&cls)) {
        if (g_classCursor)
            PlatDestroyCursor(g_classCursor);
        g_classCursor = transparent;
    } else {
        PlatDestroyCursor(transparent);  // the class keeps the cursor it was made with
    }
    return DxWindowOpen<Dx9WindowFace>(device, kClassName, Dx9Core().deviceGetTitle(device->deviceId));
}

void Dx9DeviceSetWindowStyle(Dx9Device *device) {
    DxWindowApplyModeStyle<Dx9WindowFace>(device);
}

void Dx9DevicePlaceWindow(Dx9Device *device, uint32_t m) {
    int32_t x = 0, y = 0, width = 256, height = 256;
    uint32_t value;
    const bool windowed = device->mode == kDxModeWindowed;
    if (device->mode == kDxModeFullScreen) {
        width = int32_t(device->desktopMode.Width);
        height = int32_t(device->desktopMode.Height);
    } else if (windowed) {
        PlatRect client{};
        PlatWindowGetClientRect(device->hwnd, &client);
        PlatPoint origin{0, 0};
        PlatClientToScreen(device->hwnd, &origin);
        x = Dx9DevGetParam(device, kGrParamWindowX, &value) ? int32_t(value) : origin.x;
        y = Dx9DevGetParam(device, kGrParamWindowY, &value) ? int32_t(value) : origin.y;
        width = Width(client);
        height = Height(client);
    }
    if (Dx9DevGetParam(device, kGrParamWidth, &value))
        width = int32_t(value);
    if (Dx9DevGetParam(device, kGrParamHeight, &value))
        height = int32_t(value);
    device->monitor = PlatMonitorFromWindow(device->hwnd, kMonitorDefaultToNearest);

    if (windowed) {
        PlatMonitorInfo info{sizeof info, {}, {}, 0};
        if (!device->monitor || !PlatGetMonitorInfo(device->monitor, &info)) {
            info.rcMonitor = {0, 0, int32_t(device->desktopMode.Width), int32_t(device->desktopMode.Height)};
            info.rcWork = device->workArea;
        }
        const PlatRect &work = info.rcWork;
        const uint32_t style = Dx9DevParamOr(device, kGrParamBorderless, 0);
        if (style == 1 || style == 2) {
            const PlatRect &r = style == 1 ? work : info.rcMonitor;
            x = r.left;
            y = r.top;
            width = Width(r);
            height = Height(r);
        } else {
            const PlatRect margins = HostOf(device) ? PlatRect{0, 0, 0, 0} : device->frameMargins;
            const int32_t widest = Width(work) > Width(device->workArea) ? Width(work) : Width(device->workArea);
            if (width > widest)
                width = widest;
            if (height > Height(work) - margins.top)
                height = Height(work) - margins.top;
            if (m & kChangePlaceTopLeft) {
                x = work.left;
                y = work.top + margins.top;
            } else if (device->monitor) {
                // Keep at least the title bar's height of the window on the
                // monitor's work area.
                if (x < work.left + margins.top - width)
                    x = work.left + margins.top - width;
                if (x > work.right - margins.top)
                    x = work.right - margins.top;
            }
            if (y < work.top + margins.top)
                y = work.top + margins.top;
            if (y > work.bottom)
                y = work.bottom;
        }
    }
    DxWindowKeepPlacement<Dx9WindowFace>(device, x, y, width, height);
}

void Dx9DeviceMoveWindow(Dx9Device *device) {
    DxWindowMoveTo<Dx9WindowFace>(device);
}

intptr_t Dx9WindowProc(PlatWindow *hwnd, uint32_t message, PlatWParam wparam, PlatLParam lparam) {
    return DxWindowProcOf<Dx9WindowFace>(hwnd, message, wparam, lparam);
}

DdiResult Dx9DevDestroyWindow(Dx9Device *device, const DdiCommand *) {
    return DxWindowDestroy<Dx9WindowFace>(device);
}

void Dx9DeviceDestroyCursor(Dx9Device *device) {
    DxCursorDestroy(&device->hwCursor, device->hwnd);
}

void Dx9DeviceBuildCursor(Dx9Device *device) {
    Dx9DeviceDestroyCursor(device);
    if (device->cursorTextureId == kDx9None)
        return;
    device->hwCursor = DxCursorFromTexture(Dx9Core(), device->cursorTextureId, device->cursorHotX, device->cursorHotY,
                                           Dx9DeviceIsFormat32(device->displayMode.Format), device->hwnd);
}

DdiResult Dx9DevSetCursor(Dx9Device *device, const DdiCmdCursor *cmd) {
    if (!(device->adapter.capsFlags & kDxCapsHardware))
        return kDdiUnavailable;
    device->cursorTextureId = cmd->textureId;
    device->cursorHotX = uint32_t(cmd->hotX);
    device->cursorHotY = uint32_t(cmd->hotY);
    Dx9DeviceBuildCursor(device);
    return kDdiOk;
}
