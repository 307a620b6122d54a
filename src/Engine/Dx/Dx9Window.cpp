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
#include "Engine/Dx/Dx9PerfHud.h"
#include "Engine/Gr/GrApi.h"

namespace {

constexpr char kClassName[] = "Tolvaric_Dx_Window_Class";
// SC_KEYMENU's lparam for Enter: Alt+Enter.
constexpr PlatLParam kKeyMenuEnter = 13;
constexpr uint32_t kChangeModeSet = 0x80;
constexpr uint32_t kChangePlaceTopLeft = 0x80000;
// What a display change re-applies in windowed mode.
constexpr uint32_t kChangeDisplay = 0x2005;

// The class cursor that shows nothing, kept while the class it was
// registered with lives (a later registration means the class was made
// anew).
PlatCursor *g_classCursor = nullptr;

Dx9Device *DeviceOf(PlatWindow *hwnd) {
    return reinterpret_cast<Dx9Device *>(PlatGetWindowLongPtr(hwnd, kGwlUserData));
}

PlatWindow *HostOf(const Dx9Device *device) {
    return static_cast<PlatWindow *>(Dx9Core().deviceGetParentWindow(device->deviceId));
}

void SelectSet(Dx9Device *device, uint32_t set) {
    Dx9Core().deviceSelectMode(device->deviceId, set, 0);
}

// Alt+Enter: full screen from windowed and back. A refused full screen is
// tried once more at the driver's default refresh rate (parameter 8 = 0,
// put back when that fails too); a switch that fails for good returns to
// the set before.
void SwitchMode(Dx9Device *device) {
    const uint32_t previous = device->mode;
    const uint32_t next = previous == kDxModeFullScreen ? kDxModeWindowed : kDxModeFullScreen;
    SelectSet(device, next);
    uint32_t done = Dx9DeviceApply(device, kChangeModeSet);
    if (!done && next == kDxModeFullScreen) {
        uint32_t refresh = 0;
        Dx9Core().deviceGetParam(device->deviceId, kGrParamRefresh, &refresh);
        Dx9DevSetParam(device, kDxModeFullScreen, kGrParamRefresh, 0, 1);
        done = Dx9DeviceApply(device, kChangeModeSet);
        if (!done)
            Dx9DevSetParam(device, kDxModeFullScreen, kGrParamRefresh, refresh, 1);
    }
    if (!done) {
        SelectSet(device, previous);
        Dx9DeviceApply(device, kChangeModeSet);
    }
}

void Maximize(Dx9Device *device) {
    if (PlatIsIconic(device->hwnd))
        PlatShowWindow(device->hwnd, kSwRestore);
    const uint32_t previous = device->mode;
    SelectSet(device, kDxModeFullScreen);
    if (!Dx9DeviceApply(device, kChangeModeSet)) {
        SelectSet(device, previous);
        Dx9DeviceApply(device, kChangeModeSet);
    }
}

int32_t Low16(PlatLParam value) {
    return int16_t(uint32_t(value) & 0xFFFF);
}
int32_t High16(PlatLParam value) {
    return int16_t((uint32_t(value) >> 16) & 0xFFFF);
}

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
    char16_t title[256];
    OsAnsiToWide(title, Dx9Core().deviceGetTitle(device->deviceId), 256);
    const PlatRect &wa = device->workArea;
    PlatWindow *window = PlatCreateWindowEx(0, kClassName, title, kWsOverlappedWindow, wa.left, wa.top, Width(wa),
                                            Height(wa), nullptr, device);
    if (!window) {
        DxIme().destroy(device->ime, nullptr);
        device->ime = nullptr;
        device->hwnd = nullptr;
        return 0;
    }
    device->hwnd = window;
    DxIme().setWindow(device->ime, window);

    PlatRect client{}, outer{};
    PlatWindowGetClientRect(window, &client);
    PlatPoint topLeft{client.left, client.top}, bottomRight{client.right, client.bottom};
    PlatClientToScreen(window, &topLeft);
    PlatClientToScreen(window, &bottomRight);
    PlatGetWindowRect(window, &outer);
    device->frameMargins = {topLeft.x - outer.left, topLeft.y - outer.top, outer.right - bottomRight.x,
                            outer.bottom - bottomRight.y};
    return 1;
}

void Dx9DeviceSetWindowStyle(Dx9Device *device) {
    DX_ASSERT(device->hwnd, "Dx9Dev", 1560, "no game window");
    uint32_t style = uint32_t(PlatGetWindowLongPtr(device->hwnd, kGwlStyle)) & kWsVisible;
    bool topmost = false;
    if (PlatWindow *host = HostOf(device)) {
        PlatSetParent(device->hwnd, host);
        style |= kWsChild;
    } else if (device->mode == kDxModeFullScreen) {
        style |= kWsPopup | kWsSysMenu;
        topmost = true;
    } else if (device->mode == kDxModeWindowed) {
        PlatClipCursor(nullptr);
        if (!Dx9DevParamOr(device, kGrParamBorderless, 0))
            style |= kWsOverlappedWindow;
    } else {
        return;  // hidden: no change at all
    }
    PlatSetWindowLongPtr(device->hwnd, kGwlStyle, intptr_t(style));
    PlatSetWindowPos(device->hwnd, topmost ? kHwndTopmost : kHwndNoTopmost, 0, 0, 0, 0,
                     kSwpFrameChanged | kSwpNoMove | kSwpNoSize);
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
    device->clientRect = {x, y, x + width, y + height};
    Dx9DevSetParam(device, device->mode, kGrParamWindowX, uint32_t(x), 0);
    Dx9DevSetParam(device, device->mode, kGrParamWindowY, uint32_t(y), 0);
    Dx9DevSetParam(device, device->mode, kGrParamWidth, uint32_t(width), 0);
    Dx9DevSetParam(device, device->mode, kGrParamHeight, uint32_t(height), 0);
}

void Dx9DeviceMoveWindow(Dx9Device *device) {
    if (device->mode == kDxModeHidden)
        return;
    int32_t x = int32_t(Dx9DevParamOr(device, kGrParamWindowX, 0));
    int32_t y = int32_t(Dx9DevParamOr(device, kGrParamWindowY, 0));
    int32_t width = int32_t(Dx9DevParamOr(device, kGrParamWidth, 0));
    int32_t height = int32_t(Dx9DevParamOr(device, kGrParamHeight, 0));
    if (device->mode == kDxModeFullScreen) {
        DX_ASSERT(x == 0, "Dx9Dev", 1616, "a full-screen window starts at 0");
        DX_ASSERT(y == 0, "Dx9Dev", 1617, "a full-screen window starts at 0");
        PlatSendMessage(device->hwnd, kWmSize, kSizeMaximized,
                        PlatLParam((uint32_t(height) & 0xFFFF) << 16 | (uint32_t(width) & 0xFFFF)));
        return;
    }
    if (!HostOf(device) && !Dx9DevParamOr(device, kGrParamBorderless, 0)) {
        const PlatRect &in = device->frameMargins;
        x -= in.left;
        y -= in.top;
        width += in.left + in.right;
        height += in.top + in.bottom;
    }
    PlatMoveWindow(device->hwnd, x, y, width, height, true);
}

intptr_t Dx9WindowProc(PlatWindow *hwnd, uint32_t message, PlatWParam wparam, PlatLParam lparam) {
    DxSinglePrecision precision;
    Dx9WindowGlobals &g = Dx9WindowState();
    Dx9Device *device = DeviceOf(hwnd);
    bool handled = false;
    intptr_t result = 0;
    switch (message) {
    case kWmCreate:
        device = static_cast<Dx9Device *>(reinterpret_cast<const PlatCreateStruct *>(lparam)->createParams);
        PlatSetWindowLongPtr(hwnd, kGwlUserData, reinterpret_cast<intptr_t>(device));
        device->hwnd = hwnd;
        Dx9DeviceReadDesktop(device);
        break;
    case kWmDestroy:
        if (!device)
            break;
        if (device->mode != kDxModeHidden) {
            device->mode = kDxModeHidden;
            if (--g.liveWindows == 0) {
                PlatSetPriorityClass(kNormalPriorityClass);
                PlatPostQuitMessage(0);
            }
        }
        DxIme().destroy(device->ime, hwnd);
        device->ime = nullptr;
        device->hwnd = nullptr;
        device->monitor = nullptr;
        PlatSetWindowLongPtr(hwnd, kGwlUserData, 0);
        PlatClipCursor(nullptr);
        device = nullptr;  // nothing more reaches the input layer
        break;
    case kWmMove:
        if (device && !g.applying && !PlatIsIconic(hwnd)) {
            Dx9DevSetParam(device, device->mode, kGrParamWindowX, uint32_t(Low16(lparam)), 1);
            Dx9DevSetParam(device, device->mode, kGrParamWindowY, uint32_t(High16(lparam)), 1);
            // On another monitor the next apply places the window again.
            if (device->mode == kDxModeWindowed &&
                PlatMonitorFromWindow(hwnd, kMonitorDefaultToNearest) != device->monitor)
                Dx9DevSetParam(device, device->mode, kGrParamWidth, Dx9DevParamOr(device, kGrParamWidth, 0), 1);
        }
        break;
    case kWmSize:
        if (device && wparam != kSizeMinimized && wparam != kSizeMaximized && !g.applying) {
            Dx9DevSetParam(device, device->mode, kGrParamWidth, uint32_t(Low16(lparam)), 1);
            Dx9DevSetParam(device, device->mode, kGrParamHeight, uint32_t(High16(lparam)), 1);
        }
        break;
    case kWmActivateApp:
        if (!device)
            break;
        if (wparam) {
            Dx9StickyKeysSuspend(device);
            if (device->mode == kDxModeFullScreen) {
                const PlatRect clip = device->clientRect;
                PlatClipCursor(&clip);
            } else {
                PlatClipCursor(nullptr);
            }
        } else {
            Dx9StickyKeysRestore(device);
            PlatClipCursor(nullptr);
        }
        break;
    case kWmSetCursor:
        if (device && (device->adapter.compatFlags & kDxCompatOwnSetCursor))
            handled = true;
        break;
    case kWmDisplayChange:
        if (!device)
            break;
        if (device->mode == kDxModeWindowed) {
            if (g.applying)
                device->pendingChanges |= kChangeDisplay;
            else
                Dx9DeviceApply(device, kChangeDisplay);
        } else if (device->mode == kDxModeFullScreen) {
            Dx9DeviceReadDesktop(device);
        }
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
            Dx9PerfHudSelect(device->perfHud, PlatGetKeyState(kVkShift) < 0 ? 1 : 0);
        break;
    case kWmSysChar:
        if (device && device->perfHud)
            Dx9PerfHudKey(device->perfHud, uint32_t(wparam & 0xFF));
        break;
    case kWmSysCommand:
        if (!device)
            break;
        if ((wparam & 0xFFF0) == kScMaximize) {
            Maximize(device);
            handled = true;
        } else if ((wparam & 0xFFF0) == kScKeyMenu) {
            // The system menu never opens from the keyboard.
            if (lparam == kKeyMenuEnter && (device->mode == kDxModeFullScreen || device->mode == kDxModeWindowed))
                SwitchMode(device);
            handled = true;
        }
        break;
    case kWmClose:
        handled = true;  // the input layer records it; a frame end destroys the window
        break;
    case kWmMouseMove:
        if (device && device->hwCursor)
            PlatSetCursor(device->hwCursor);
        break;
    default:
        break;
    }
    if (device && device->mode != kDxModeHidden && device->hwnd) {
        if (OsInputWindowProc(hwnd, message, wparam, lparam))
            return result;
    }
    return handled ? result : PlatDefWindowProc(hwnd, message, wparam, lparam);
}

DdiResult Dx9DevDestroyWindow(Dx9Device *device, const DdiCommand *) {
    if (device->hwnd) {
        PlatDestroyWindow(device->hwnd);
        DX_ASSERT(!device->hwnd, "Dx9Dev", 1908, "the game window outlived its destruction");
    }
    return kDdiOk;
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
