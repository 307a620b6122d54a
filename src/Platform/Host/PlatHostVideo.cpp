// SDL video: who owns it, the SDL window behind each top-level seam window,
// the event source that turns SDL's events into the seam's input, and the
// cursor, clip and pointer requests of the seam.
#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <thread>

#include "Platform/PlatApi.h"
#include "Platform/Host/PlatHost.h"
#include "Platform/D3d/PlatD3dEngine.h"
#include "Platform/Gl/PlatGl.h"
#include "Platform/Host/PlatHostInt.h"
#include "Platform/PlatUtf.h"
#include "Platform/PlatWindow.h"
#include "Platform/PlatWindowHost.h"

using IPlatHost::HostWindow;

namespace {

// Keeps an SDL window behind each top-level seam window and carries changes both ways. OnChange
// applies the seam's notices to SDL; PollEvents drains SDL's queue through OnEvent into the seam,
// with FromHost stopping the echo. The first window created takes video for its thread
// (AcquireVideo), and removing the last gives it back (ReleaseVideo). Cursor, clip and pointer
// requests may come from other threads, so they only set flags in the shared Video state, which
// ApplyPending carries out on the owner's thread. PlatHostStart must run first, as it installs the
// hooks that drive all this.
struct Video {
    std::mutex lock;  // owner and up; the window map is the owner's alone
    std::atomic<bool> up{false};
    std::thread::id owner;
    std::string driver;
    // The SDL event type that Wake pushes; 0 until video first comes up, then kept when video is
    // released and taken again.
    uint32_t wakeType = 0;
    // True while a wake event sits in SDL's queue, so a burst of posted messages adds one event
    // and not one each.
    std::atomic<bool> wakePending{false};
    std::atomic<bool> cursorDirty{false};
    std::atomic<bool> clipDirty{false};
    std::atomic<bool> warpDirty{false};
    // Ordered by SDL window id; PlatHostFeedInput takes the last entry as the newest window.
    std::map<uint32_t, HostWindow *> byId;
    // The cursor last given to SDL, owned here; it is freed only once another has replaced it or
    // video is released.
    SDL_Cursor *cursor = nullptr;
    bool started = false;
    int32_t fedX = 0, fedY = 0;  // where fed input last moved the pointer (fed buttons happen there)
};

Video &V() {
    static Video *video = new Video;  // outlives any thread that still polls
    return *video;
}

std::atomic<void (*)(uint32_t, const char *)> g_logHook{nullptr};
thread_local bool t_fromHost = false;  // a seam change the host makes for an SDL event

// Marks seam changes that mirror SDL's own state, so they are not sent back.
struct FromHost {
    // The mark is a plain flag and not a count: the end of an inner mark would also end an outer
    // one, so marks must not be nested.
    FromHost() { t_fromHost = true; }
    ~FromHost() { t_fromHost = false; }
};

// The client rectangle starts at 0, so its right and bottom are its size: 640x480 with its origin
// at (100, 50) gives {100, 50, 740, 530}.
PlatRect ClientOnScreen(PlatWindow *hwnd) {
    PlatRect r{0, 0, 0, 0};
    PlatWindowGetClientRect(hwnd, &r);
    PlatPoint origin{0, 0};
    PlatClientToScreen(hwnd, &origin);
    return {origin.x, origin.y, origin.x + r.right, origin.y + r.bottom};
}

// Two signed 16-bit halves as window messages carry them; negative values keep their low 16 bits:
// Pack(-5, 10) is 0x000AFFFB.
PlatLParam Pack(int32_t low, int32_t high) {
    return static_cast<PlatLParam>(uint32_t(uint16_t(low)) | (uint32_t(uint16_t(high)) << 16));
}

}  // namespace

// The display's bounds become the seam's screen and work area.
void IPlatHost::ReadDisplay() {
    SDL_Rect bounds;
    // SDL gives a size where the seam wants edges: 1280x1024 at (1920, 0) becomes {1920, 0, 3200,
    // 1024}. When SDL has no answer, the seam keeps the rectangle it had.
    if (SDL_GetDisplayBounds(0, &bounds) == 0)
        PlatSetScreenRect({bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h});
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0)
        PlatSetWorkArea({usable.x, usable.y, usable.x + usable.w, usable.y + usable.h});
}

namespace {

// The seam's layouts follow the host's: an AZERTY map selects the French one.
void FollowKeymap() {
    // The key in the place of the US Q types an A on an AZERTY keyboard, which tells the two
    // layouts apart.
    const bool azerty = SDL_GetKeyFromScancode(SDL_SCANCODE_Q) == SDLK_a;
    const PlatKeyLayout wanted = azerty ? kPlatLayoutFrench : kPlatLayoutUs;
    // The message is posted only for a real change, so calling this again with the same keymap has
    // no effect.
    if (PlatGetKeyboardLayout() != wanted) {
        PlatActivateKeyboardLayout(wanted);
        PlatPostToTopLevel(kWmInputLangChange, 0, static_cast<PlatLParam>(wanted));
    }
}

// Returns true when the calling thread owns video afterwards. If video is already up, it only
// answers whether this thread is the owner and starts nothing.
bool AcquireVideo() {
    Video &v = V();
    std::lock_guard<std::mutex> lock(v.lock);
    if (v.up)
        return v.owner == std::this_thread::get_id();
    if (IPlatHost::DisplayGone()) {
        IPlatHost::Log(1, "host: the display is gone; the window stays headless");
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        // Copied at once, because the second attempt below would overwrite SDL's error text.
        const std::string first = SDL_GetError();
        // The dummy driver is a fallback for headless runs only. With a display or a driver named
        // by the user, the failure is reported instead of being hidden behind windows nobody can
        // see.
        if (getenv("SDL_VIDEODRIVER") || PlatHasDisplay()) {
            IPlatHost::Log(1, "host: no video (%s)", first.c_str());
            return false;
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            IPlatHost::Log(1, "host: no video (%s; dummy: %s)", first.c_str(), SDL_GetError());
            return false;
        }
    }
    // SDL never takes a registered event type back, so one is reserved for the life of the
    // process.
    if (!v.wakeType)
        v.wakeType = SDL_RegisterEvents(1);
    v.owner = std::this_thread::get_id();
    v.driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    // Set after owner and driver, because OwnsVideo tests this flag first and then reads owner
    // without the lock.
    v.up = true;
    PlatSetHostTypesText(true);
    IPlatHost::ReadDisplay();
    FollowKeymap();
    return true;
}

// Called by Unmake when the last host window has gone, on the owner's thread.
void ReleaseVideo() {
    Video &v = V();
    if (IPlatHost::DisplayGone()) {
        // SDL's X side cannot be shut down without its server; it stays as
        // it is, and no window opens on it again.
        std::lock_guard<std::mutex> lock(v.lock);
        v.up = false;
        v.owner = std::thread::id();
        // The cursor is forgotten and not freed, since freeing it would call into the dead X
        // connection.
        v.cursor = nullptr;
        PlatSetHostTypesText(false);
        return;
    }
    // The cursor belongs to the video driver, so it has to go before the driver is shut down.
    if (v.cursor) {
        SDL_FreeCursor(v.cursor);
        v.cursor = nullptr;
    }
    std::lock_guard<std::mutex> lock(v.lock);
    v.up = false;
    v.owner = std::thread::id();
    PlatSetHostTypesText(false);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_TLSCleanup();  // SDL keeps per-thread data it frees only for its own threads
}

// Brings the border, resizing, topmost state and frame insets in line with the seam's style. It
// runs when the window is made and at each later style change.
void ApplyStyle(HostWindow *host) {
    const uint32_t style = static_cast<uint32_t>(PlatGetWindowLongPtr(host->hwnd, kGwlStyle));
    host->framed = style & (kWsCaption | kWsThickFrame);
    SDL_SetWindowBordered(host->window, (style & kWsCaption) ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowResizable(host->window, (style & kWsThickFrame) ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowAlwaysOnTop(host->window, PlatIsTopmost(host->hwnd) ? SDL_TRUE : SDL_FALSE);
    int top = 0, left = 0, bottom = 0, right = 0;
    // SDL reports the borders as top, left, bottom, right, while the seam's rectangle starts with
    // left. A driver that cannot tell them leaves the insets at zero.
    if (host->framed && SDL_GetWindowBordersSize(host->window, &top, &left, &bottom, &right) == 0)
        PlatWindowSetFrameInsets(host->hwnd, {left, top, right, bottom});
    else
        PlatWindowSetFrameInsets(host->hwnd, {0, 0, 0, 0});
}

void ApplyPlacement(HostWindow *host) {
    const PlatRect r = ClientOnScreen(host->hwnd);
    if (host->fullScreen)
        return;  // the display's size while a full-screen device shows
    // SDL places a window by its client area, without the borders, so the client rectangle is
    // passed and not the outer one.
    SDL_SetWindowPosition(host->window, r.left, r.top);
    // SDL refuses a size below 1, which an empty client area would otherwise ask for.
    SDL_SetWindowSize(host->window, std::max(1, r.right - r.left), std::max(1, r.bottom - r.top));
}

// Compares the seam's style with SDL's flags and asks only for the differences, so repeating the
// call does not show or minimise the window again.
void ApplyShow(HostWindow *host) {
    const uint32_t style = static_cast<uint32_t>(PlatGetWindowLongPtr(host->hwnd, kGwlStyle));
    const uint32_t flags = SDL_GetWindowFlags(host->window);
    if (!(style & kWsVisible)) {
        if (flags & SDL_WINDOW_SHOWN)
            SDL_HideWindow(host->window);
        return;
    }
    if (!(flags & SDL_WINDOW_SHOWN))
        SDL_ShowWindow(host->window);
    if ((style & kWsMinimize) && !(flags & SDL_WINDOW_MINIMIZED))
        SDL_MinimizeWindow(host->window);
    else if (!(style & kWsMinimize) && (flags & SDL_WINDOW_MINIMIZED))
        SDL_RestoreWindow(host->window);
    if (!(style & kWsMinimize))
        ApplyPlacement(host);  // maximise and restore place the client area themselves
}

// On failure nothing is registered: Find then returns null for hwnd, and later changes to the
// window pass it by.
void Make(PlatWindow *hwnd) {
    const PlatRect r = ClientOnScreen(hwnd);
    const uint32_t style = static_cast<uint32_t>(PlatGetWindowLongPtr(hwnd, kGwlStyle));
    // The window starts hidden so that its style and renderer are ready before ApplyShow lets it
    // appear.
    uint32_t flags = SDL_WINDOW_HIDDEN;
    if (style & kWsThickFrame)
        flags |= SDL_WINDOW_RESIZABLE;
    if (!(style & kWsCaption))
        flags |= SDL_WINDOW_BORDERLESS;
    SDL_Window *window = SDL_CreateWindow(PlatUtf16ToUtf8(PlatWindowTitle(hwnd)).c_str(), r.left, r.top,
                                          std::max(1, r.right - r.left), std::max(1, r.bottom - r.top), flags);
    if (!window) {
        IPlatHost::Log(1, "host: SDL_CreateWindow failed (%s); the window stays headless", SDL_GetError());
        return;
    }
    IPlatHost::WatchDisplay(window);
    auto *host = new HostWindow;
    host->hwnd = hwnd;
    host->window = window;
    host->windowId = SDL_GetWindowID(window);
    V().byId[host->windowId] = host;
    // The seam only holds the pointer. The HostWindow is owned here and deleted in Unmake, which
    // clears this link first.
    PlatWindowSetHostData(hwnd, host);
    ApplyStyle(host);
    // The renderer is made while the window is still hidden: made later, it
    // may have to make the window again and then wait for the server to show
    // it, and a server that goes away meanwhile would leave that wait
    // unanswered.
    IPlatHost::EnsureRenderer(host);
    ApplyShow(host);
}

// Undoes Make. The caller must not use host afterwards, and video may have been released as well.
void Unmake(HostWindow *host) {
    PlatWindowSetHostData(host->hwnd, nullptr);
    V().byId.erase(host->windowId);
    // With the display gone, SDL's window, renderer and texture are left as they are, since
    // destroying them could wait forever; only our own record is freed.
    if (!IPlatHost::DisplayGone()) {
        IPlatHost::DropRenderer(host);
        SDL_DestroyWindow(host->window);
    }
    delete host;
    if (V().byId.empty())
        ReleaseVideo();
}

// Null for an id without a host window, such as that of an event still queued when its window was
// closed.
HostWindow *ById(uint32_t id) {
    auto it = V().byId.find(id);
    return it == V().byId.end() ? nullptr : it->second;
}

// Returns a cursor the caller must free, or null. The surface only wraps the seam's pixels and SDL
// makes its own copy for the cursor, so the surface can go at once.
SDL_Cursor *MakeCursor(PlatCursor *cursor) {
    int32_t w, h, hx, hy;
    const uint32_t *argb;
    if (!PlatCursorImage(cursor, &w, &h, &hx, &hy, &argb))
        return nullptr;
    SDL_Surface *surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t *>(argb), w, h, 32, w * 4,
                                                              SDL_PIXELFORMAT_ARGB8888);
    if (!surface)
        return nullptr;
    SDL_Cursor *made = SDL_CreateColorCursor(surface, hx, hy);
    SDL_FreeSurface(surface);
    return made;
}

// Cursor, clip, capture and pointer moves asked for on any thread, carried
// out on the owner's.
void ApplyPending() {
    Video &v = V();
    if (IPlatHost::DisplayGone())
        return;
    // The flag is cleared before the seam's state is read: a request that arrives meanwhile sets
    // it again and is served at the next call, so none is lost.
    if (v.cursorDirty.exchange(false)) {
        PlatCursor *cursor = PlatGetCursor();
        // As on Windows, the cursor is hidden while its display count is below zero, whatever its
        // image.
        if (!cursor || PlatCursorDisplayCount() < 0) {
            SDL_ShowCursor(SDL_DISABLE);
        } else if (SDL_Cursor *made = MakeCursor(cursor)) {
            SDL_SetCursor(made);
            // The old cursor is freed only after the new one is active. If MakeCursor fails, this
            // branch is skipped and the old one stays in use.
            if (v.cursor)
                SDL_FreeCursor(v.cursor);
            v.cursor = made;
            SDL_ShowCursor(SDL_ENABLE);
        }
    }
    if (v.clipDirty.exchange(false)) {
        PlatRect clip{0, 0, 0, 0};
        const bool clipped = PlatClipRect(&clip);
        for (auto &[id, host] : v.byId) {
            if (!clipped) {
                SDL_SetWindowMouseRect(host->window, nullptr);
                SDL_SetWindowGrab(host->window, SDL_FALSE);
                continue;
            }
            // The clip in the window's own coordinates, computed wide: a
            // clip far off the window must not overflow.
            const PlatRect c = ClientOnScreen(host->hwnd);
            // With clip.left at 300 and the client area at 100, left is 200. Halving the 32-bit
            // limits leaves room for the sum of position and size, which then still fits an int.
            const int64_t left = std::clamp<int64_t>(int64_t(clip.left) - c.left, INT32_MIN / 2, INT32_MAX / 2);
            const int64_t top = std::clamp<int64_t>(int64_t(clip.top) - c.top, INT32_MIN / 2, INT32_MAX / 2);
            const int64_t w = std::clamp<int64_t>(int64_t(clip.right) - clip.left, 0, INT32_MAX / 2);
            const int64_t h = std::clamp<int64_t>(int64_t(clip.bottom) - clip.top, 0, INT32_MAX / 2);
            const SDL_Rect rel{int(left), int(top), int(w), int(h)};
            SDL_SetWindowMouseRect(host->window, &rel);
            SDL_SetWindowGrab(host->window, SDL_TRUE);
        }
        // The mouse capture is brought up to date under the clip's flag; it has none of its own.
        SDL_CaptureMouse(PlatGetCapture() ? SDL_TRUE : SDL_FALSE);
    }
    if (v.warpDirty.exchange(false)) {
        PlatPoint p;
        if (PlatGetCursorPos(&p))
            SDL_WarpMouseGlobal(p.x, p.y);
    }
}

// The seam's notice of a window or pointer change, on whichever thread made it. The order of the
// tests matters: flags first, then creation, which may win ownership, then the work reserved for
// the owner.
void OnChange(PlatHostChange change, PlatWindow *hwnd) {
    if (t_fromHost)
        return;
    Video &v = V();
    switch (change) {
    // These flags are set before the ownership test below, so a request from another thread is
    // kept for the owner's next ApplyPending.
    case PlatHostChange::Cursor: v.cursorDirty = true; break;
    case PlatHostChange::Clip: v.clipDirty = true; break;
    case PlatHostChange::CursorPos: v.warpDirty = true; break;
    default: break;
    }
    if (change == PlatHostChange::Created) {
        if (!PlatWindowIsTopLevel(hwnd))
            return;
        if (!AcquireVideo()) {
            // Without video up, AcquireVideo has already logged why it failed; only the case of
            // another owner is logged here.
            if (v.up)
                IPlatHost::Log(1, "host: a window of another thread than the video owner stays headless");
            return;
        }
        Make(hwnd);
        return;
    }
    if (!IPlatHost::OwnsVideo())
        return;
    HostWindow *host = hwnd ? IPlatHost::Find(hwnd) : nullptr;
    // Handled before the test for a lost display, so that the record is freed and the last window
    // still releases video.
    if (change == PlatHostChange::Destroyed) {
        if (host)
            Unmake(host);
        return;
    }
    if (IPlatHost::DisplayGone())
        return;
    switch (change) {
    case PlatHostChange::Style:
        // A style change can turn a top-level window into a child or back, so the SDL window is
        // removed or made to match.
        if (host && !PlatWindowIsTopLevel(hwnd))
            Unmake(host);
        else if (!host && PlatWindowIsTopLevel(hwnd))
            Make(hwnd);
        else if (host)
            ApplyStyle(host);
        break;
    case PlatHostChange::Placement:
        if (host)
            ApplyPlacement(host);
        break;
    case PlatHostChange::Show:
        if (host)
            ApplyShow(host);
        break;
    case PlatHostChange::Title:
        if (host)
            SDL_SetWindowTitle(host->window, PlatUtf16ToUtf8(PlatWindowTitle(hwnd)).c_str());
        break;
    case PlatHostChange::CompositionRect: {
        // The desktop's input method places its candidate window at the
        // edit control's caret (client coordinates of the focused window).
        PlatRect caret;
        if (host && PlatGetCompositionRect(&caret)) {
            const PlatRect client = ClientOnScreen(hwnd);
            SDL_Rect r{caret.left - client.left, caret.top - client.top, caret.right - caret.left,
                       caret.bottom - caret.top};
            SDL_SetTextInputRect(&r);
        }
        break;
    }
    default:
        break;
    }
    // The Style case may have removed the last window and released video with it, hence the test.
    if (v.up)
        ApplyPending();
}

void OnWindowEvent(const SDL_WindowEvent &e) {
    HostWindow *host = ById(e.windowID);
    if (!host)
        return;
    PlatWindow *hwnd = host->hwnd;
    // The seam's own idea of the client area. An event that reports the same place or size is the
    // echo of a change made from here and is dropped.
    const PlatRect now = ClientOnScreen(hwnd);
    // Lasts to the end of the function, so OnChange ignores the notices that the seam calls below
    // set off.
    FromHost mark;
    switch (e.event) {
    case SDL_WINDOWEVENT_MOVED:
        // A full-screen window has the desktop's place, which is not the one the seam keeps for
        // it, and a minimised one has no useful place at all.
        if (host->fullScreen || PlatIsIconic(hwnd) || (now.left == e.data1 && now.top == e.data2))
            break;
        // Moves the seam's client area and keeps its size: 640x480 moved to (200, 80) becomes
        // {200, 80, 840, 560}.
        PlatWindowSetScreenRect(hwnd, {e.data1, e.data2, e.data1 + now.right - now.left, e.data2 + now.bottom - now.top});
        PlatPostMessage(hwnd, kWmMove, 0, Pack(e.data1, e.data2));
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        // SDL sends this event both for the user's resizing and for sizes set through
        // ApplyPlacement; the comparison drops the latter.
        if (host->fullScreen || (now.right - now.left == e.data1 && now.bottom - now.top == e.data2))
            break;
        PlatWindowSetScreenRect(hwnd, {now.left, now.top, now.left + e.data1, now.top + e.data2});
        PlatPostMessage(hwnd, kWmSize, PlatIsZoomed(hwnd) ? kSizeMaximized : kSizeRestored, Pack(e.data1, e.data2));
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        if (!PlatIsIconic(hwnd))
            PlatShowWindow(hwnd, kSwMinimize);
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
        if (!PlatIsZoomed(hwnd))
            PlatShowWindow(hwnd, kSwMaximize);
        break;
    case SDL_WINDOWEVENT_RESTORED:
        if (PlatIsIconic(hwnd) || PlatIsZoomed(hwnd))
            PlatShowWindow(hwnd, kSwRestore);
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        // WM_ACTIVATEAPP goes out only when the active state changes, while the focus is set every
        // time.
        if (!PlatIsAppActive()) {
            PlatSetAppActive(true);
            PlatPostToTopLevel(kWmActivateApp, 1, 0);
        }
        PlatSetFocus(hwnd);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        PlatSetFocus(nullptr);
        if (PlatIsAppActive()) {
            PlatSetAppActive(false);
            PlatPostToTopLevel(kWmActivateApp, 0, 0);
        }
        break;
    case SDL_WINDOWEVENT_CLOSE:
        // Posted and not carried out: the program decides whether its window closes.
        PlatPostMessage(hwnd, kWmClose, 0, 0);
        break;
    case SDL_WINDOWEVENT_LEAVE:
        PlatInputMouseLeave();
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        IPlatHost::Redraw(host);
        break;
    default:
        break;
    }
}

// Turns a position in the client area into a screen position; a move for a window no longer known
// is dropped.
void MoveTo(uint32_t windowId, int32_t x, int32_t y) {
    if (HostWindow *host = ById(windowId)) {
        const PlatRect c = ClientOnScreen(host->hwnd);
        PlatInputMouseMove(c.left + x, c.top + y);
    }
}

void OnEvent(const SDL_Event &e) {
    Video &v = V();
    // Tested outside the switch because the type is assigned at run time. Clearing the flag lets
    // the next posted message push a new wake event.
    if (e.type == v.wakeType) {
        v.wakePending = false;
        return;
    }
    switch (e.type) {
    case SDL_WINDOWEVENT:
        OnWindowEvent(e.window);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        uint32_t scan;
        bool extended;
        if (PlatHostScanCode(e.key.keysym.scancode, &scan, &extended))
            PlatInputKey(scan, extended, e.type == SDL_KEYDOWN);
        break;
    }
    case SDL_TEXTINPUT:
        // The seam takes UTF-16 units, so a character beyond U+FFFF arrives as two calls, one for
        // each surrogate.
        for (char16_t unit : PlatUtf8ToUtf16(e.text.text))
            PlatInputChar(unit);
        break;
    case SDL_TEXTEDITING: {
        const std::u16string text = PlatUtf8ToUtf16(e.edit.text);
        PlatInputComposition(text.data(), text.size(), e.edit.start);
        break;
    }
    case SDL_TEXTEDITING_EXT: {
        const std::u16string text = PlatUtf8ToUtf16(e.editExt.text);
        // The text of the extended event is allocated for the receiver, who has to free it; it has
        // been converted above by then.
        SDL_free(e.editExt.text);
        PlatInputComposition(text.data(), text.size(), e.editExt.start);
        break;
    }
    case SDL_MOUSEMOTION:
        MoveTo(e.motion.windowID, e.motion.x, e.motion.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        static constexpr int8_t kButtons[] = {-1, 0, 1, 2, 3, 4};  // SDL 1..5: left, middle, right, X1, X2
        // The length test comes first and guards the table lookup; number 0 and those above 5 are
        // ignored.
        if (e.button.button >= std::size(kButtons) || kButtons[e.button.button] < 0)
            break;
        // The pointer is moved first, so the button message carries the place of the click.
        MoveTo(e.button.windowID, e.button.x, e.button.y);
        HostWindow *host = ById(e.button.windowID);
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        // Only a class with CS_DBLCLKS gets double clicks. In a quick run of presses the second
        // and fourth count as double, the first and third as plain ones.
        const bool classTakesDouble = host && (PlatWindowClassStyle(host->hwnd) & kCsDblClks);
        PlatInputMouseButton(uint32_t(kButtons[e.button.button]), down,
                             down && classTakesDouble && e.button.clicks >= 2 && e.button.clicks % 2 == 0);
        break;
    }
    case SDL_MOUSEWHEEL: {
        const int32_t steps = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        // Windows counts 120 a wheel step, so two steps give 240. A purely horizontal turn leaves
        // steps at 0 and sends nothing.
        if (steps)
            PlatInputMouseWheel(steps * 120);
        break;
    }
    case SDL_KEYMAPCHANGED:
        FollowKeymap();
        break;
    case SDL_DISPLAYEVENT: {
        IPlatHost::ReadDisplay();
        SDL_DisplayMode mode;
        // The message carries the colour depth as 32 or 16: a 24-bit desktop format is reported as
        // 32.
        if (SDL_GetDesktopDisplayMode(0, &mode) == 0)
            PlatPostToTopLevel(kWmDisplayChange, SDL_BITSPERPIXEL(mode.format) > 16 ? 32 : 16, Pack(mode.w, mode.h));
        break;
    }
    default:
        break;
    }
}

// The window system went away: every host window is closed (WM_CLOSE
// first) and then treated as destroyed.
void CloseAllForGoneDisplay() {
    IPlatHost::DisplayLossHeard();
    // The handles are copied first, since destroying a window erases its entry from byId and would
    // break a loop over the map itself.
    std::vector<PlatWindow *> open;
    for (auto &[id, host] : V().byId)
        open.push_back(host->hwnd);
    IPlatHost::Log(1, "host: the display connection broke; closing %zu window(s)", open.size());
    for (PlatWindow *hwnd : open) {
        // Sent and not posted, so the program's handler has finished on return. It may have
        // destroyed the window itself, hence the test before destroying it here.
        PlatSendMessage(hwnd, kWmClose, 0, 0);
        if (PlatIsWindow(hwnd))
            PlatDestroyWindow(hwnd);
    }
}

// Returns false when this thread does not own video and so has nothing to poll here, otherwise
// true. With wait set it blocks for 50 ms at most, until a first event arrives.
bool PollEvents(bool wait) {
    if (!IPlatHost::OwnsVideo())
        return false;
    SDL_Event e;
    // One bounded wait: the owner is the render thread, which must never
    // stall on the window system for long.
    if (!IPlatHost::DisplayGone() && wait && SDL_WaitEventTimeout(&e, 50))
        OnEvent(e);
    // Both conditions are tested again before each event, since handling one may lose the display
    // or release video.
    while (!IPlatHost::DisplayGone() && IPlatHost::OwnsVideo() && SDL_PollEvent(&e))
        OnEvent(e);
    if (IPlatHost::DisplayGone()) {
        if (IPlatHost::OwnsVideo())
            CloseAllForGoneDisplay();
        return true;
    }
    if (IPlatHost::OwnsVideo())
        ApplyPending();
    return true;
}

// May be called on any thread, as SDL_PushEvent allows. exchange returns the old value, so only
// the first caller pushes an event until OnEvent clears the flag.
void Wake() {
    Video &v = V();
    if (!v.up || IPlatHost::DisplayGone() || v.wakePending.exchange(true))
        return;
    SDL_Event e{};
    e.type = v.wakeType;
    SDL_PushEvent(&e);
}

}  // namespace

bool IPlatHost::OwnsVideo() {
    return V().up && V().owner == std::this_thread::get_id();
}

// On a thread that does not own video every window looks headless, which keeps HostWindow records
// out of other threads' hands.
HostWindow *IPlatHost::Find(PlatWindow *hwnd) {
    return OwnsVideo() ? static_cast<HostWindow *>(PlatWindowHostData(hwnd)) : nullptr;
}

void IPlatHost::Log(uint32_t level, const char *format, ...) {
    // Longer lines are cut to 511 characters.
    char line[512];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // Loaded once into a local, so the hook that was tested is the one called even if another
    // thread replaces it meanwhile.
    if (auto hook = g_logHook.load())
        hook(level, line);
}

void PlatHostSetLogHook(void (*hook)(uint32_t level, const char *line)) {
    g_logHook = hook;
}

void PlatHostStart() {
    Video &v = V();
    if (v.started)
        return;
    v.started = true;
    // Devices draw through OpenGL where a context opens, else on the
    // software device; VD_DEVICE=soft or gl forces one.
    PlatGlInstall();
    PlatD3dSetChoiceHook([](const char *line) { IPlatHost::Log(1, "%s", line); });
    // The hints come before the first start of SDL's video below, because SDL reads some of them
    // only while it starts.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // SIGINT and SIGTERM are the program's
    SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");         // the system's input method draws its candidates
    SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // When the software renderer draws, its pixels go to the window as they
    // are, without a detour through a GL context.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!getenv("SDL_VIDEODRIVER") && !PlatHasDisplay())
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (PlatHasDisplay())
        IPlatHost::InstallModes();
    PlatSetWindowHost(OnChange);
    PlatSetMessageSourceEx(PollEvents, Wake);
    IPlatHost::InstallPresenter();
    IPlatHost::InstallClipboard();
}

void PlatHostStop() {
    Video &v = V();
    if (!v.started)
        return;
    // The seam's hooks are removed before SDL shuts down, so no notice or poll can reach it
    // afterwards.
    IPlatHost::RemoveClipboard();
    IPlatHost::RemovePresenter();
    IPlatHost::RemoveModes();
    PlatSetMessageSourceEx(nullptr, nullptr);
    PlatSetWindowHost(nullptr);
    v.started = false;
    std::lock_guard<std::mutex> lock(v.lock);
    v.up = false;
    v.owner = std::thread::id();
    // SDL_Quit would wait on the lost connection, so it is left out then and SDL stays as it is.
    if (!IPlatHost::DisplayGone()) {
        SDL_Quit();
        SDL_TLSCleanup();
    }
}

std::string PlatHostDriver() {
    std::lock_guard<std::mutex> lock(V().lock);
    return V().up ? V().driver : std::string();
}

bool PlatHostFeedInput(const PlatHostInput &input) {
    Video &v = V();
    if (!IPlatHost::OwnsVideo() || IPlatHost::DisplayGone() || v.byId.empty())
        return false;
    // The newest window is the one a user would be looking at.
    const uint32_t windowId = v.byId.rbegin()->first;
    SDL_Event e{};
    // Input comes from a user at the window, which the desktop gave the
    // focus first (a headless run has no desktop to give it).
    if (!PlatIsAppActive() || PlatGetFocus() != v.byId.rbegin()->second->hwnd) {
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = windowId;
        e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
        // SDL_PushEvent returns 1 only when the event was queued; 0 means it was filtered out and
        // a negative value that it failed.
        if (SDL_PushEvent(&e) != 1)
            return false;
        // SDL_Event is a union: without clearing it, the window event's fields would show up in
        // the input event built next.
        e = SDL_Event{};
    }
    using Kind = PlatHostInput::Kind;
    switch (input.kind) {
    case Kind::kKeyDown:
    case Kind::kKeyUp: {
        const SDL_Scancode code = input.text ? SDL_GetScancodeFromName(input.text) : SDL_SCANCODE_UNKNOWN;
        if (code == SDL_SCANCODE_UNKNOWN)
            return false;
        e.type = input.kind == Kind::kKeyDown ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = windowId;
        e.key.state = input.kind == Kind::kKeyDown ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = code;
        e.key.keysym.sym = SDL_GetKeyFromScancode(code);
        return SDL_PushEvent(&e) == 1;
    }
    case Kind::kText: {
        // One character at a time, as a keyboard types it: the character
        // comes while its key is down (the frame system gives characters
        // only to a frame that holds a key: a space too); a character
        // without a key of its own on the layout comes alone.
        const char *p = input.text ? input.text : "";
        while (*p) {
            // Counts the bytes of one UTF-8 character by taking in the continuation bytes
            // (10xxxxxx): "é" is C3 A9, so n is 2.
            size_t n = 1;
            while (p[n] && (static_cast<unsigned char>(p[n]) & 0xC0) == 0x80)
                ++n;
            // Leaves room for the terminating zero, which comes from clearing e before the copy.
            if (n >= sizeof e.text.text)
                return false;
            const auto c = static_cast<unsigned char>(*p);
            // Only printable ASCII is looked up as a key. SDL names letter keys by their small
            // letters, so 'A' looks up 'a'; no Shift key is fed, and the text event alone carries
            // the capital.
            const SDL_Scancode key = n == 1 && c >= ' ' && c < 0x7F
                                         ? SDL_GetScancodeFromKey(SDL_Keycode(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c))
                                         : SDL_SCANCODE_UNKNOWN;
            SDL_Event press{};
            press.key.windowID = windowId;
            press.key.keysym.scancode = key;
            press.key.keysym.sym = SDL_GetKeyFromScancode(key);
            press.type = SDL_KEYDOWN;
            press.key.state = SDL_PRESSED;
            // A failed push ends the call with false, but the events queued before it stay in the
            // queue and are still delivered.
            if (key != SDL_SCANCODE_UNKNOWN && SDL_PushEvent(&press) != 1)
                return false;
            e = SDL_Event{};
            e.type = SDL_TEXTINPUT;
            e.text.windowID = windowId;
            memcpy(e.text.text, p, n);
            if (SDL_PushEvent(&e) != 1)
                return false;
            press.type = SDL_KEYUP;
            press.key.state = SDL_RELEASED;
            if (key != SDL_SCANCODE_UNKNOWN && SDL_PushEvent(&press) != 1)
                return false;
            p += n;
        }
        return true;
    }
    case Kind::kMove:
        // Remembered for the button events that follow, which carry no position of their own.
        v.fedX = input.x;
        v.fedY = input.y;
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = windowId;
        e.motion.x = v.fedX;
        e.motion.y = v.fedY;
        return SDL_PushEvent(&e) == 1;
    case Kind::kButtonDown:
    case Kind::kButtonUp:
        // For buttons x holds SDL's button number, so 4 and 5, the extra buttons, are accepted
        // too.
        if (input.x < 1 || input.x > 5)
            return false;
        e.type = input.kind == Kind::kButtonDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = windowId;
        e.button.button = uint8_t(input.x);
        e.button.state = input.kind == Kind::kButtonDown ? SDL_PRESSED : SDL_RELEASED;
        // Each fed press counts as a first click, so two in a row never make a double click in
        // OnEvent.
        e.button.clicks = 1;
        e.button.x = v.fedX;
        e.button.y = v.fedY;
        return SDL_PushEvent(&e) == 1;
    case Kind::kWheel:
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = windowId;
        e.wheel.y = input.x;
        e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        return SDL_PushEvent(&e) == 1;
    }
    return false;
}

// Also 0 on a thread that does not own video, because Find finds nothing there.
uint32_t PlatHostWindowId(PlatWindow *window) {
    HostWindow *host = IPlatHost::Find(window);
    return host ? host->windowId : 0;
}
