// The game window of a Direct3D 8 device: its class and creation, the style
// and placement of each display mode, moves and sizes reported back to the
// core, Alt+Enter and the maximise command, the cursor clip in full screen,
// sticky keys, the hardware cursor drawn from a texture, and the input-method
// commands. The last window's destruction ends the application.
//
// Thread rules: the procedure runs on the render thread (the window's own);
// while the back end applies settings it moves the window itself, and the
// settings-in-progress flag keeps those moves from being echoed back.
#include <cstring>

#include "Base/os/OsApi.h"
#include "Base/os/OsInput.h"
#include "Engine/Dx/DxFace.h"
#include "Engine/Dx/DxInt.h"
#include "Engine/Dx/DxPerfHud.h"
#include "Engine/Gr/GrApi.h"
#include "Img/ImgApi.h"

namespace {

constexpr char kClassName[] = "Tolvaric_Dx_Window_Class";
// A window of this class belongs to a program that fights over the display.
constexpr char kConflictingClass[] = "MOM Class";
// Must stay a multiple of 8, because the mask packs eight pixels to a byte with no padding: 32
// pixels make 4 bytes a row and 128 bytes in all.
constexpr uint32_t kCursorSide = 32;

// The do-nothing hooks stand in until others are installed, so callers can call through the table
// without testing for an input method. With them the device's ime value is null.
void NoImeDestroy(void *, PlatWindow *) {}
void NoImeSetWindow(void *, PlatWindow *) {}
void *NoImeCreate() {
    return nullptr;
}
void NoImeSetFullScreen(uint32_t) {}
void NoImeCommand(PlatWindow *, uint32_t, uint32_t, uint32_t) {}
constexpr DxImeHooks kNoIme = {NoImeCreate, NoImeSetWindow, NoImeDestroy, NoImeSetFullScreen, NoImeCommand};
// Never null: it holds either kNoIme or the table given to DxSetImeHooks. The table is not copied,
// so an installed one must outlive its use here.
const DxImeHooks *g_ime = &kNoIme;

// Passed as the template argument to the shared window templates, so its calls are bound at
// compile time. The accessors that return a reference let a template write the device's field as
// well as read it.
struct DxWindowFace {
    using Device = DxDevice;
    static constexpr const char *kSource = "DxDev";
    static PlatWindow *&Window(DxDevice *d) { return d->window; }
    static PlatRect &Margins(DxDevice *d) { return d->insets; }
    static PlatRect &Client(DxDevice *d) { return d->client; }
    static PlatCursor *Cursor(DxDevice *d) { return d->cursor; }
    static uint32_t CompatFlags(DxDevice *d) { return d->record.compatFlags; }
    // This count lives in the global state and not in the device, so the devices share one number;
    // the reference lets the template change it.
    static int32_t &LiveWindows() { return DxGlobal().nonHiddenCount; }
    static bool Applying() { return DxGlobal().settingsInProgress != 0; }
    static void ReadDesktop(DxDevice *d) { DxWindowReadDesktop(d); }
    static void Forget(DxDevice *) {}
    static void Moved(DxDevice *, PlatWindow *) {}
    // Only a windowed device follows the display, and not while an apply runs.
    static void DisplayChanged(DxDevice *d) {
        if (d->mode == kDxModeWindowed && !Applying()) {
            // The desktop is read first so that the apply that follows works from the new display
            // mode and work area.
            DxWindowReadDesktop(d);
            DxDevApplySettings(d, 0x2005);
        }
    }
    static void HudTab(DxDevice *d, uint32_t back) { DxPerfHudKeyTab(static_cast<DxPerfHud *>(d->perfHud), back); }
    static void HudKey(DxDevice *d, PlatWParam key) {
        DxPerfHudKeyAlt(static_cast<DxPerfHud *>(d->perfHud), uint32_t(key));
    }
    static void SelectSet(DxDevice *d, uint32_t set) { DxCallbacks().deviceSelectMode(d->id, set, 0); }
    static uint32_t Apply(DxDevice *d, uint32_t changes) { return DxDevApplySettings(d, changes); }
    static uint32_t ParamOr(DxDevice *d, uint32_t param, uint32_t fallback) { return DxDevParamOr(d, param, fallback); }
    static void SetParam(DxDevice *d, uint32_t set, uint32_t param, uint32_t value, uint32_t mark) {
        DxDevSetParam(d, set, param, value, mark);
    }
    // True when the core names no parent window. DxWindowComputePlacement makes the same test when
    // it drops the insets of a hosted window.
    static bool Framed(DxDevice *d) { return !DxCallbacks().deviceGetParentWindow(d->id); }
    static PlatWindow *Host(DxDevice *d) {
        return static_cast<PlatWindow *>(DxCallbacks().deviceGetParentWindow(d->id));
    }
    static void CheckAlive(PlatWindow *window) {
        DX_ASSERT(PlatIsWindow(window), "DxDev", 1561, "the game window is gone");
    }
    // The bits are added with OR, so whatever the caller already put in the style stays.
    static void Windowed(DxDevice *, uint32_t *style) { *style |= kWsOverlappedWindow; }
};

}  // namespace

void DxWindowCloseConflicting() {
    // The search goes by class with any title, and one call handles one window. The messages are
    // sent, not posted, so the second goes out only after the first has been handled.
    PlatWindow *other = PlatFindWindow(kConflictingClass, nullptr);
    if (!other)
        return;
    PlatShowWindow(other, kSwHide);
    PlatSendMessage(other, kWmDestroy, 0, 0);
    PlatSendMessage(other, kWmNcDestroy, 0, 0);
}

// Writes *saved only when the hotkey was active and is about to be turned off. The caller should
// pass a zeroed record, since DxStickyKeysRestore reads its flag to learn whether there is
// anything to put back.
void DxStickyKeysSuspend(PlatStickyKeys *saved) {
    PlatStickyKeys keys{sizeof keys, 0};
    if (!PlatSystemParametersInfo(kSpiGetStickyKeys, sizeof keys, &keys, 0))
        return;
    if (!(keys.dwFlags & kSkfHotkeyActive))
        return;
    *saved = keys;
    // Only the hotkey bit is cleared; the user's other sticky-key choices go back as they were
    // read. The last argument of 0 keeps the change out of the stored user profile.
    keys.dwFlags &= ~kSkfHotkeyActive;
    PlatSystemParametersInfo(kSpiSetStickyKeys, sizeof keys, &keys, 0);
}

void DxStickyKeysRestore(PlatStickyKeys *saved) {
    // The hotkey bit doubles as the mark that a suspend took place. Zeroing the record afterwards
    // makes a second restore do nothing.
    if (saved->dwFlags & kSkfHotkeyActive)
        PlatSystemParametersInfo(kSpiSetStickyKeys, sizeof *saved, saved, 0);
    *saved = {};
}

PlatCursor *DxTransparentCursor(uint32_t rowAlignBytes) {
    // The class cursor shows nothing: the hardware cursor or the game's own
    // drawing is the only pointer.
    const int32_t cx = PlatGetSystemMetrics(kSmCxCursor);
    const int32_t cy = PlatGetSystemMetrics(kSmCyCursor);
    // One bit per pixel, rounded up to whole bytes and then to the row alignment, which must not
    // be 0. With an alignment of 2, a width of 32 gives 4 bytes, and a width of 40 gives 5,
    // rounded to 6.
    const size_t rowBytes = (size_t((cx + 7) / 8) + rowAlignBytes - 1) / rowAlignBytes * rowAlignBytes;
    const size_t planeBytes = rowBytes * size_t(cy > 0 ? cy : 0);
    uint8_t *andPlane = new uint8_t[planeBytes + 1];
    uint8_t *xorPlane = new uint8_t[planeBytes + 1];
    // An AND bit of 1 with an XOR bit of 0 leaves the screen pixel as it is, so every pixel of the
    // cursor is see-through.
    memset(andPlane, 0xFF, planeBytes);
    memset(xorPlane, 0, planeBytes);
    PlatCursor *transparent = PlatCreateCursor(0, 0, cx, cy, andPlane, xorPlane);
    // The cursor holds its own copy of the planes, so both can go at once.
    delete[] andPlane;
    delete[] xorPlane;
    return transparent;
}

// A null cursor ends the call early, leaving the class cursor and the current pointer alone. The
// caller's pointer is nulled, so calling twice is harmless.
void DxCursorDestroy(PlatCursor **cursor, PlatWindow *window) {
    if (!*cursor)
        return;
    PlatDestroyCursor(*cursor);
    *cursor = nullptr;
    if (window)
        PlatSetClassLongPtr(window, kGclHCursor, 0);
    PlatSetCursor(nullptr);
}

// The caller owns the cursor returned and gives it back through DxCursorDestroy, which also takes
// it out of the window class. Null means that nothing was built and that the current pointer was
// not touched.
PlatCursor *DxCursorFromTexture(const DdiCallbacks &cb, uint32_t textureId, uint32_t hotX, uint32_t hotY,
                                bool deep, PlatWindow *window) {
    // The blit writes the texture's whole top level: only a texture that
    // fits the 32 x 32 cursor can be drawn into it.
    uint32_t size[2] = {0, 0}, levels = 0, flags = 0;
    if (cb.textureDescribe)
        cb.textureDescribe(textureId, size, &levels, &flags);
    if (!cb.textureBltLevel || size[0] > kCursorSide || size[1] > kCursorSide)
        return nullptr;
    // The zeros matter for a texture smaller than the cursor: a 16 x 16 one fills only the top
    // left corner, and the rest keeps alpha 0 and so stays hidden.
    uint8_t alpha[kCursorSide * kCursorSide] = {};
    uint32_t color32[kCursorSide * kCursorSide] = {};
    uint16_t color16[kCursorSide * kCursorSide] = {};
    const DdiTextureLevel alphaLevel{kImgFmtA8, kCursorSide, 0};
    cb.textureBltLevel(textureId, alpha, &alphaLevel);
    // The second value is the row pitch in bytes: 128 for 32-bit colour and 64 for 16-bit. It
    // follows the cursor's width, not the texture's, so that small textures land on the right
    // rows.
    const DdiTextureLevel colorLevel{deep ? kImgFmtArgb8888 : kImgFmtRgb565, deep ? kCursorSide * 4 : kCursorSide * 2, 0};
    cb.textureBltLevel(textureId, deep ? static_cast<void *>(color32) : static_cast<void *>(color16), &colorLevel);

    // A pixel shows where its alpha is at least 128; the mask bit of a
    // hidden pixel is 1, rows most significant bit first.
    uint8_t mask[kCursorSide * kCursorSide / 8] = {};
    for (uint32_t i = 0; i < kCursorSide * kCursorSide; ++i) {
        if (alpha[i] >= 128)
            continue;
        // A masked pixel must also be black, because a colour left under a mask bit of 1 would be
        // XORed onto the screen. Both arrays are cleared, though only one of them becomes the
        // bitmap.
        color32[i] = 0;
        color16[i] = 0;
        // Pixel 35 is the fourth of the second row: byte 35 / 8 = 4, bit 0x80 >> 3 = 0x10.
        mask[i / 8] |= uint8_t(0x80u >> (i % 8));
    }
    PlatBitmap *maskBitmap = PlatCreateBitmap(kCursorSide, kCursorSide, 1, 1, mask);
    PlatBitmap *colorBitmap = PlatCreateBitmap(kCursorSide, kCursorSide, 1, deep ? 32 : 16,
                                               deep ? static_cast<const void *>(color32) : color16);
    // The leading false asks for a cursor and not an icon; only then does the hot spot count.
    const PlatIconInfo info{false, hotX, hotY, maskBitmap, colorBitmap};
    PlatCursor *cursor = PlatCreateIconIndirect(&info);
    // The system copies both bitmaps into the cursor, so these two are still ours to delete.
    PlatDeleteObject(maskBitmap);
    PlatDeleteObject(colorBitmap);
    PlatSetCursor(cursor);
    // The default handling of the set-cursor message puts the class cursor back as the mouse
    // moves, so setting the current cursor alone would not last.
    if (window)
        PlatSetClassLongPtr(window, kGclHCursor, reinterpret_cast<intptr_t>(cursor));
    return cursor;
}

void DxSetImeHooks(const DxImeHooks *hooks) {
    g_ime = hooks ? hooks : &kNoIme;
}

const DxImeHooks &DxIme() {
    return *g_ime;
}

void DxWindowReadDesktop(DxDevice *device) {
    // Without Direct3D the desktop mode keeps its earlier value, while the work area is read in
    // either case.
    if (IDirect3D8 *d3d = DxBindGet())
        d3d->GetAdapterDisplayMode(device->record.adapter, &device->desktopMode);
    PlatSystemParametersInfo(kSpiGetWorkArea, 0, &device->workArea, 0);
}

uint32_t DxWindowCreate(DxDevice *device) {
    PlatCursor *transparent = DxTransparentCursor(2);  // rows padded to 16 bits
    DxWindowCloseConflicting();
    // No icon resource exists: the system's icon applies.
    PlatSystemParametersInfo(kSpiGetWorkArea, 0, &device->workArea, 0);
    // Uses the hooks in force at this moment, so DxSetImeHooks has to run before the window is
    // created if its create hook is to supply the device's value.
    device->ime = DxIme().create();

    const PlatWndClass cls{kCsDblClks | kCsHRedraw | kCsVRedraw, DxWindowProc, nullptr, transparent, kClassName};
    PlatRegisterClass(&cls);  // refused when an earlier device registered it
    const uint32_t made = DxWindowOpen<DxWindowFace>(device, kClassName, DxCallbacks().deviceGetTitle(device->id));
    PlatDestroyCursor(transparent);
    return made;
}

void DxWindowApplyStyle(DxDevice *device) {
    DxWindowApplyModeStyle<DxWindowFace>(device);
}

// Works in layers: a default, then what the mode suggests, then the device's parameters, then the
// limits of the work area. A later layer overrides an earlier one.
void DxWindowComputePlacement(DxDevice *device) {
    // A mode that is neither full screen nor windowed starts from this 256 x 256 at the origin.
    int32_t x = 0, y = 0, width = 256, height = 256;
    uint32_t value;
    if (device->mode == kDxModeFullScreen) {
        width = int32_t(device->desktopMode.Width);
        height = int32_t(device->desktopMode.Height);
    } else if (device->mode == kDxModeWindowed) {
        PlatRect client{};
        // A client rectangle starts at 0, 0, so it yields only the size; the position comes from
        // mapping that corner to the screen. x and y thus name the corner of the client area, not
        // of the frame.
        PlatWindowGetClientRect(device->window, &client);
        PlatPoint origin{0, 0};
        PlatClientToScreen(device->window, &origin);
        x = origin.x;
        y = origin.y;
        width = client.right - client.left;
        height = client.bottom - client.top;
        // The position parameters count in windowed mode only, whereas width and height below are
        // read in every mode.
        if (DxDevGetParam(device, kGrParamWindowX, &value))
            x = int32_t(value);
        if (DxDevGetParam(device, kGrParamWindowY, &value))
            y = int32_t(value);
    }
    if (DxDevGetParam(device, kGrParamWidth, &value))
        width = int32_t(value);
    if (DxDevGetParam(device, kGrParamHeight, &value))
        height = int32_t(value);
    // Full screen skips the limits, since the work area leaves out the taskbar and would shrink
    // the picture.
    if (device->mode != kDxModeFullScreen) {
        const bool hosted = DxCallbacks().deviceGetParentWindow(device->id) != nullptr;
        // The insets make room for the frame around the client area. With a work area of 1280 x
        // 984 at the origin and insets of 4, 24, 4, 4 (left, top, right, bottom), a request for
        // 1280 x 984 at 0, 0 becomes 1272 x 956 at 4, 24.
        const PlatRect in = hosted ? PlatRect{0, 0, 0, 0} : device->insets;
        const PlatRect &wa = device->workArea;
        // Unsigned on purpose: a window placed at a negative position (on a
        // monitor left of or above the first) stays there.
        const uint32_t minX = uint32_t(wa.left + in.left), minY = uint32_t(wa.top + in.top);
        const uint32_t maxW = uint32_t(wa.right - wa.left - in.left - in.right);
        const uint32_t maxH = uint32_t(wa.bottom - wa.top - in.top - in.bottom);
        // As an unsigned number -100 is 4294967196, which is not below a minX of 4, so it is kept;
        // an x of 2 is raised to 4.
        if (uint32_t(x) < minX)
            x = int32_t(minX);
        if (uint32_t(y) < minY)
            y = int32_t(minY);
        if (uint32_t(width) > maxW)
            width = int32_t(maxW);
        if (uint32_t(height) > maxH)
            height = int32_t(maxH);
    }
    DxWindowKeepPlacement<DxWindowFace>(device, x, y, width, height);
}

void DxWindowMove(DxDevice *device) {
    DxWindowMoveTo<DxWindowFace>(device);
}

// A plain function, so that the window class can hold its address; the handling itself is in the
// template.
intptr_t DxWindowProc(PlatWindow *hwnd, uint32_t message, PlatWParam wparam, PlatLParam lparam) {
    return DxWindowProcOf<DxWindowFace>(hwnd, message, wparam, lparam);
}

DdiResult DxWindowDestroyCmd(DxDevice *device) {
    return DxWindowDestroy<DxWindowFace>(device);
}

DdiResult DxWindowGetCmd(DxDevice *device, const DdiCmdGetWindow *cmd) {
    const bool bound = DxBindGet() != nullptr;
    DX_ASSERT(bound, "DxDev", 2106, "window asked for without Direct3D 8");
    // On this path the caller's window pointer is left unwritten.
    if (!bound)
        return kDdiNoLibrary;
    *cmd->window = device->window;
    return kDdiOk;
}

void DxDevDestroyCursor(DxDevice *device) {
    DxCursorDestroy(&device->cursor, device->window);
}

void DxDevBuildCursor(DxDevice *device) {
    // The old cursor goes first in every case, so a texture id of -1 is the way to remove the
    // cursor.
    DxDevDestroyCursor(device);
    if (device->cursorTextureId == -1)
        return;
    // The colour depth follows the back buffer: 32-bit formats get a 32-bit cursor and all others
    // a 16-bit one.
    device->cursor = DxCursorFromTexture(DxCallbacks(), uint32_t(device->cursorTextureId),
                                         uint32_t(device->cursorHotX), uint32_t(device->cursorHotY),
                                         DxIs32BitFormat(device->backBufferDesc.Format), device->window);
}

DdiResult DxDevSetCursorCmd(DxDevice *device, const DdiCmdCursor *cmd) {
    // A device without the hardware flag refuses before anything is stored, so its earlier cursor
    // settings stand.
    if (!(device->record.capsFlags & kDxCapsHardware))
        return kDdiUnavailable;
    // The request is stored first because DxDevBuildCursor reads it from the device. The result is
    // kDdiOk even when the texture does not fit and no cursor comes of it.
    device->cursorTextureId = int32_t(cmd->textureId);
    device->cursorHotX = cmd->hotX;
    device->cursorHotY = cmd->hotY;
    DxDevBuildCursor(device);
    return kDdiOk;
}

DdiResult DxDevImeCmd(DxDevice *device, const DdiCmdIme *cmd) {
    // Before the window exists the command is dropped and still reported as done.
    if (!device->window)
        return kDdiOk;
    DX_ASSERT(cmd->operation <= 6, "DxDev", 407, "unknown input-method operation");
    DxIme().command(device->window, cmd->operation, cmd->a, cmd->b);
    return kDdiOk;
}
