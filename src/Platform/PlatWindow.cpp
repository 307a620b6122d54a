// Windows, per-thread message queues, key state and the pointer.
//
// One process-wide mutex guards the windows, the asynchronous key state,
// the pointer, capture, focus and every queue's messages and key state. It
// is never held while a window procedure or the host source runs, so a
// procedure may call back into the seam.
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Platform/PlatWindow.h"
#include "Platform/PlatWindowPriv.h"

namespace {

struct Queue {
    std::deque<PlatMsg> messages;
    bool quit = false;
    int32_t quitCode = 0;
    std::condition_variable wake;
    std::thread::id owner;
    uint8_t keys[256] = {};  // as of the messages taken: 0x80 down, 0x01 toggled
};

constexpr PlatRect kDefaultScreen = {0, 0, 1920, 1080};

struct State {
    std::mutex lock;
    std::vector<PlatWindow *> windows;  // creation order: later windows lie on top
    uint8_t asyncKeys[256] = {};
    PlatPoint cursor = {0, 0};
    PlatRect screen = kDefaultScreen;
    bool clipped = false;
    PlatRect clip = {};
    int32_t showCount = 0;
    PlatWindow *capture = nullptr;
    PlatWindow *focus = nullptr;
    PlatWindow *tracked = nullptr;  // leave tracking
    bool failQueries = false;
    void (*source)(bool wait) = nullptr;
};

State &S() {
    static State *state = new State;  // never destroyed: a host thread may outlive statics
    return *state;
}

thread_local std::shared_ptr<Queue> t_queue;

Queue &ThisQueue() {
    if (!t_queue) {
        t_queue = std::make_shared<Queue>();
        t_queue->owner = std::this_thread::get_id();
    }
    return *t_queue;
}

}  // namespace

struct PlatWindow {
    PlatWndProc proc;
    std::shared_ptr<Queue> queue;
    PlatRect screen;
};

namespace {

bool IsWindowLocked(const PlatWindow *hwnd) {
    const auto &all = S().windows;
    return hwnd && std::find(all.begin(), all.end(), hwnd) != all.end();
}

bool Contains(const PlatRect &r, PlatPoint p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

PlatLParam MakeLParam(int32_t low, int32_t high) {
    return static_cast<PlatLParam>(static_cast<uint32_t>(static_cast<uint16_t>(low)) |
                                   (static_cast<uint32_t>(static_cast<uint16_t>(high)) << 16));
}

void PostLocked(PlatWindow *hwnd, uint32_t message, PlatWParam wparam, PlatLParam lparam) {
    hwnd->queue->messages.push_back({hwnd, message, wparam, lparam});
    hwnd->queue->wake.notify_all();
}

bool Down(const uint8_t *keys, uint32_t vk) {
    return keys[vk & 0xFF] & 0x80;
}

void Press(uint8_t *keys, uint32_t vk, bool down) {
    uint8_t &k = keys[vk & 0xFF];
    if (down && !(k & 0x80))
        k ^= 0x01;
    k = down ? (k | 0x80) : (k & ~0x80);
}

uint32_t MouseKeyFlags() {
    const uint8_t *keys = S().asyncKeys;
    uint32_t flags = 0;
    flags |= Down(keys, kVkLButton) ? kMkLButton : 0;
    flags |= Down(keys, kVkRButton) ? kMkRButton : 0;
    flags |= Down(keys, kVkShift) ? kMkShift : 0;
    flags |= Down(keys, kVkControl) ? kMkControl : 0;
    flags |= Down(keys, kVkMButton) ? kMkMButton : 0;
    flags |= Down(keys, kVkXButton1) ? kMkXButton1 : 0;
    flags |= Down(keys, kVkXButton2) ? kMkXButton2 : 0;
    return flags;
}

// Mouse input goes to the capture window, else to the topmost window under
// the pointer.
PlatWindow *MouseTargetLocked() {
    State &s = S();
    if (s.capture)
        return s.capture;
    for (auto it = s.windows.rbegin(); it != s.windows.rend(); ++it)
        if (Contains((*it)->screen, s.cursor))
            return *it;
    return nullptr;
}

void CheckLeaveLocked() {
    State &s = S();
    if (!s.tracked)
        return;
    if (s.capture == s.tracked || (MouseTargetLocked() == s.tracked && Contains(s.tracked->screen, s.cursor)))
        return;
    PostLocked(s.tracked, kWmMouseLeave, 0, 0);
    s.tracked = nullptr;
}

PlatPoint Clamp(PlatPoint p) {
    State &s = S();
    const PlatRect &r = s.clipped ? s.clip : s.screen;
    p.x = std::clamp(p.x, r.left, std::max(r.left, r.right - 1));
    p.y = std::clamp(p.y, r.top, std::max(r.top, r.bottom - 1));
    return p;
}

// The queue's key state follows the messages as they are taken.
void TakeLocked(Queue &queue, const PlatMsg &msg) {
    switch (msg.message) {
    case kWmKeyDown:
    case kWmSysKeyDown:
        Press(queue.keys, static_cast<uint32_t>(msg.wparam), true);
        break;
    case kWmKeyUp:
    case kWmSysKeyUp:
        Press(queue.keys, static_cast<uint32_t>(msg.wparam), false);
        break;
    default:
        break;
    }
    if (msg.message >= kWmMouseMove && msg.message <= kWmXButtonDblClk) {
        const uint32_t flags = static_cast<uint32_t>(msg.wparam);
        queue.keys[kVkLButton] = (flags & kMkLButton) ? 0x80 : 0;
        queue.keys[kVkRButton] = (flags & kMkRButton) ? 0x80 : 0;
        queue.keys[kVkMButton] = (flags & kMkMButton) ? 0x80 : 0;
        queue.keys[kVkXButton1] = (flags & kMkXButton1) ? 0x80 : 0;
        queue.keys[kVkXButton2] = (flags & kMkXButton2) ? 0x80 : 0;
    }
}

void Poll(bool wait) {
    void (*source)(bool) = nullptr;
    {
        std::lock_guard<std::mutex> lock(S().lock);
        source = S().source;
    }
    if (source)
        source(wait);
}

}  // namespace

// ---------------------------------------------------------------------------
// Windows
// ---------------------------------------------------------------------------

PlatWindow *PlatWindowCreate(PlatWndProc proc, const PlatRect &screenRect) {
    if (!proc)
        return nullptr;
    ThisQueue();
    auto *window = new PlatWindow{proc, t_queue, screenRect};
    {
        std::lock_guard<std::mutex> lock(S().lock);
        S().windows.push_back(window);
    }
    proc(window, kWmCreate, 0, 0);
    return window;
}

bool PlatWindowDestroy(PlatWindow *hwnd) {
    if (!PlatIsWindow(hwnd))
        return false;
    hwnd->proc(hwnd, kWmDestroy, 0, 0);
    State &s = S();
    {
        std::lock_guard<std::mutex> lock(s.lock);
        auto it = std::find(s.windows.begin(), s.windows.end(), hwnd);
        if (it == s.windows.end())
            return false;  // destroyed from its own WM_DESTROY
        s.windows.erase(it);
        auto &messages = hwnd->queue->messages;
        messages.erase(std::remove_if(messages.begin(), messages.end(),
                                      [hwnd](const PlatMsg &m) { return m.hwnd == hwnd; }),
                       messages.end());
        if (s.capture == hwnd)
            s.capture = nullptr;
        if (s.focus == hwnd)
            s.focus = nullptr;
        if (s.tracked == hwnd)
            s.tracked = nullptr;
    }
    delete hwnd;
    return true;
}

bool PlatIsWindow(PlatWindow *hwnd) {
    std::lock_guard<std::mutex> lock(S().lock);
    return IsWindowLocked(hwnd);
}

bool PlatWindowSetScreenRect(PlatWindow *hwnd, const PlatRect &screenRect) {
    std::lock_guard<std::mutex> lock(S().lock);
    if (!IsWindowLocked(hwnd))
        return false;
    hwnd->screen = screenRect;
    return true;
}

bool PlatWindowGetClientRect(PlatWindow *hwnd, PlatRect *out) {
    std::lock_guard<std::mutex> lock(S().lock);
    if (!out || !IsWindowLocked(hwnd))
        return false;
    *out = {0, 0, hwnd->screen.right - hwnd->screen.left, hwnd->screen.bottom - hwnd->screen.top};
    return true;
}

bool PlatClientToScreen(PlatWindow *hwnd, PlatPoint *point) {
    std::lock_guard<std::mutex> lock(S().lock);
    if (!point || S().failQueries || !IsWindowLocked(hwnd))
        return false;
    point->x += hwnd->screen.left;
    point->y += hwnd->screen.top;
    return true;
}

bool PlatScreenToClient(PlatWindow *hwnd, PlatPoint *point) {
    std::lock_guard<std::mutex> lock(S().lock);
    if (!point || S().failQueries || !IsWindowLocked(hwnd))
        return false;
    point->x -= hwnd->screen.left;
    point->y -= hwnd->screen.top;
    return true;
}

intptr_t PlatDefWindowProc(PlatWindow *hwnd, uint32_t message, PlatWParam, PlatLParam) {
    if (message == kWmClose)
        PlatWindowDestroy(hwnd);
    return 0;
}

intptr_t PlatSendMessage(PlatWindow *hwnd, uint32_t message, PlatWParam wparam, PlatLParam lparam) {
    PlatWndProc proc = nullptr;
    {
        std::lock_guard<std::mutex> lock(S().lock);
        if (!IsWindowLocked(hwnd))
            return 0;
        if (hwnd->queue->owner != std::this_thread::get_id()) {
            PostLocked(hwnd, message, wparam, lparam);
            return 0;
        }
        proc = hwnd->proc;
    }
    return proc(hwnd, message, wparam, lparam);
}

// ---------------------------------------------------------------------------
// Queues
// ---------------------------------------------------------------------------

bool PlatPostMessage(PlatWindow *hwnd, uint32_t message, PlatWParam wparam, PlatLParam lparam) {
    Queue &own = ThisQueue();
    std::lock_guard<std::mutex> lock(S().lock);
    if (!hwnd) {
        own.messages.push_back({nullptr, message, wparam, lparam});
        own.wake.notify_all();
        return true;
    }
    if (!IsWindowLocked(hwnd))
        return false;
    PostLocked(hwnd, message, wparam, lparam);
    return true;
}

void PlatPostQuitMessage(int32_t exitCode) {
    Queue &queue = ThisQueue();
    std::lock_guard<std::mutex> lock(S().lock);
    queue.quit = true;
    queue.quitCode = exitCode;
    queue.wake.notify_all();
}

bool PlatPeekMessage(PlatMsg *out, bool remove) {
    Queue &queue = ThisQueue();
    Poll(false);
    std::lock_guard<std::mutex> lock(S().lock);
    if (!queue.messages.empty()) {
        if (out)
            *out = queue.messages.front();
        if (remove) {
            TakeLocked(queue, queue.messages.front());
            queue.messages.pop_front();
        }
        return true;
    }
    if (queue.quit) {
        if (out)
            *out = {nullptr, kWmQuit, static_cast<PlatWParam>(queue.quitCode), 0};
        if (remove)
            queue.quit = false;
        return true;
    }
    return false;
}

int32_t PlatGetMessage(PlatMsg *out) {
    Queue &queue = ThisQueue();
    for (;;) {
        if (PlatPeekMessage(out, true))
            return out->message == kWmQuit ? 0 : 1;
        std::unique_lock<std::mutex> lock(S().lock);
        if (!queue.messages.empty() || queue.quit)
            continue;
        if (S().source) {
            lock.unlock();
            Poll(true);
        } else {
            queue.wake.wait(lock);
        }
    }
}

bool PlatTranslateMessage(const PlatMsg *msg) {
    if (!msg || (msg->message != kWmKeyDown && msg->message != kWmSysKeyDown) || !msg->hwnd)
        return false;
    Queue &queue = ThisQueue();
    std::lock_guard<std::mutex> lock(S().lock);
    const uint32_t scan = (static_cast<uint32_t>(msg->lparam) >> 16) & 0xFF;
    const bool alt = Down(queue.keys, kVkMenu);
    const char16_t ch = PlatKeyCharacter(static_cast<uint32_t>(msg->wparam) & 0xFF, scan, Down(queue.keys, kVkShift),
                                         Down(queue.keys, kVkControl) && !alt, queue.keys[kVkCapital] & 1);
    if (!ch)
        return false;
    const uint32_t charMessage = msg->message == kWmSysKeyDown ? kWmSysChar : kWmChar;
    queue.messages.push_front({msg->hwnd, charMessage, ch, msg->lparam});
    return true;
}

intptr_t PlatDispatchMessage(const PlatMsg *msg) {
    if (!msg || !msg->hwnd)
        return 0;
    PlatWndProc proc = nullptr;
    {
        std::lock_guard<std::mutex> lock(S().lock);
        if (!IsWindowLocked(msg->hwnd))
            return 0;
        proc = msg->hwnd->proc;
    }
    return proc(msg->hwnd, msg->message, msg->wparam, msg->lparam);
}

void PlatSetMessageSource(void (*poll)(bool wait)) {
    std::lock_guard<std::mutex> lock(S().lock);
    S().source = poll;
}

// ---------------------------------------------------------------------------
// Key state
// ---------------------------------------------------------------------------

int16_t PlatGetKeyState(uint32_t virtualKey) {
    Queue &queue = ThisQueue();
    std::lock_guard<std::mutex> lock(S().lock);
    const uint8_t k = queue.keys[virtualKey & 0xFF];
    return static_cast<int16_t>(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

int16_t PlatGetAsyncKeyState(uint32_t virtualKey) {
    std::lock_guard<std::mutex> lock(S().lock);
    const uint8_t k = S().asyncKeys[virtualKey & 0xFF];
    return static_cast<int16_t>(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

// ---------------------------------------------------------------------------
// Pointer, capture, focus
// ---------------------------------------------------------------------------

bool PlatGetCursorPos(PlatPoint *out) {
    std::lock_guard<std::mutex> lock(S().lock);
    if (!out || S().failQueries)
        return false;
    *out = S().cursor;
    return true;
}

bool PlatSetCursorPos(int32_t x, int32_t y) {
    std::lock_guard<std::mutex> lock(S().lock);
    S().cursor = Clamp({x, y});
    return true;
}

bool PlatClipCursor(const PlatRect *clip) {
    std::lock_guard<std::mutex> lock(S().lock);
    S().clipped = clip != nullptr;
    if (clip)
        S().clip = *clip;
    S().cursor = Clamp(S().cursor);
    return true;
}

bool PlatGetClipCursor(PlatRect *out) {
    std::lock_guard<std::mutex> lock(S().lock);
    if (!out || S().failQueries)
        return false;
    *out = S().clipped ? S().clip : S().screen;
    return true;
}

int32_t PlatShowCursor(bool show) {
    std::lock_guard<std::mutex> lock(S().lock);
    return show ? ++S().showCount : --S().showCount;
}

PlatWindow *PlatSetCapture(PlatWindow *hwnd) {
    PlatWindow *previous = nullptr;
    {
        std::lock_guard<std::mutex> lock(S().lock);
        if (hwnd && !IsWindowLocked(hwnd))
            return nullptr;
        previous = S().capture;
        S().capture = hwnd;
    }
    if (previous && previous != hwnd)
        PlatSendMessage(previous, kWmCaptureChanged, 0, reinterpret_cast<PlatLParam>(hwnd));
    return previous;
}

bool PlatReleaseCapture() {
    PlatWindow *previous = nullptr;
    {
        std::lock_guard<std::mutex> lock(S().lock);
        previous = S().capture;
        S().capture = nullptr;
        CheckLeaveLocked();
    }
    if (previous)
        PlatSendMessage(previous, kWmCaptureChanged, 0, 0);
    return true;
}

PlatWindow *PlatGetCapture() {
    std::lock_guard<std::mutex> lock(S().lock);
    return S().capture;
}

PlatWindow *PlatSetFocus(PlatWindow *hwnd) {
    PlatWindow *previous = nullptr;
    {
        std::lock_guard<std::mutex> lock(S().lock);
        if (hwnd && !IsWindowLocked(hwnd))
            return nullptr;
        previous = S().focus;
        S().focus = hwnd;
    }
    if (previous != hwnd) {
        if (previous)
            PlatSendMessage(previous, kWmKillFocus, reinterpret_cast<PlatWParam>(hwnd), 0);
        if (hwnd)
            PlatSendMessage(hwnd, kWmSetFocus, reinterpret_cast<PlatWParam>(previous), 0);
    }
    return previous;
}

PlatWindow *PlatGetFocus() {
    std::lock_guard<std::mutex> lock(S().lock);
    return S().focus;
}

bool PlatTrackMouseLeave(PlatWindow *hwnd) {
    std::lock_guard<std::mutex> lock(S().lock);
    if (!IsWindowLocked(hwnd))
        return false;
    S().tracked = hwnd;
    CheckLeaveLocked();  // a pointer already outside reports at once
    return true;
}

void PlatSetScreenRect(const PlatRect &screen) {
    std::lock_guard<std::mutex> lock(S().lock);
    S().screen = screen;
    S().cursor = Clamp(S().cursor);
}

// ---------------------------------------------------------------------------
// Input
// ---------------------------------------------------------------------------

void PlatInputKey(uint32_t scanCode, bool extended, bool down) {
    State &s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    const uint32_t vk = PlatKeyVirtualKey(scanCode, extended, s.asyncKeys[kVkNumLock] & 1);
    if (!vk)
        return;
    const bool altBefore = Down(s.asyncKeys, kVkMenu);
    const bool wasDown = Down(s.asyncKeys, vk);
    Press(s.asyncKeys, vk, down);
    if (vk == kVkSnapshot && down)
        return;  // the system reports Print Screen on release only
    if (!s.focus)
        return;
    const bool alt = Down(s.asyncKeys, kVkMenu);
    const bool control = Down(s.asyncKeys, kVkControl);
    // Keys typed with Alt (but not Ctrl+Alt), Alt itself and F10 are system keys.
    const bool system = !control && (alt || altBefore || vk == kVkF10);
    uint32_t lparam = 1 | ((scanCode & 0xFF) << 16) | (extended ? kKeyParamExtended : 0);
    if (alt)
        lparam |= kKeyParamAltDown;
    if (down)
        lparam |= wasDown ? kKeyParamWasDown : 0;
    else
        lparam |= kKeyParamWasDown | kKeyParamReleased;
    const uint32_t message = down ? (system ? kWmSysKeyDown : kWmKeyDown) : (system ? kWmSysKeyUp : kWmKeyUp);
    PostLocked(s.focus, message, vk, static_cast<PlatLParam>(lparam));
}

void PlatInputMouseMove(int32_t screenX, int32_t screenY) {
    State &s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    s.cursor = Clamp({screenX, screenY});
    CheckLeaveLocked();
    if (PlatWindow *target = MouseTargetLocked())
        PostLocked(target, kWmMouseMove, MouseKeyFlags(),
                   MakeLParam(s.cursor.x - target->screen.left, s.cursor.y - target->screen.top));
}

void PlatInputMouseButton(uint32_t button, bool down, bool doubleClick) {
    struct ButtonRow {
        uint32_t vk, down, up, dblclk, xbutton;
    };
    static constexpr ButtonRow kButtons[] = {
        {kVkLButton, kWmLButtonDown, kWmLButtonUp, kWmLButtonDblClk, 0},
        {kVkMButton, kWmMButtonDown, kWmMButtonUp, kWmMButtonDblClk, 0},
        {kVkRButton, kWmRButtonDown, kWmRButtonUp, kWmRButtonDblClk, 0},
        {kVkXButton1, kWmXButtonDown, kWmXButtonUp, kWmXButtonDblClk, 1},
        {kVkXButton2, kWmXButtonDown, kWmXButtonUp, kWmXButtonDblClk, 2},
    };
    if (button >= std::size(kButtons))
        return;
    const ButtonRow &row = kButtons[button];
    State &s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    Press(s.asyncKeys, row.vk, down);
    PlatWindow *target = MouseTargetLocked();
    if (!target)
        return;
    const uint32_t message = !down ? row.up : (doubleClick ? row.dblclk : row.down);
    PostLocked(target, message, MouseKeyFlags() | (row.xbutton << 16),
               MakeLParam(s.cursor.x - target->screen.left, s.cursor.y - target->screen.top));
}

void PlatInputMouseWheel(int32_t delta) {
    State &s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    if (!s.focus)
        return;
    const uint32_t wparam = MouseKeyFlags() | (static_cast<uint32_t>(static_cast<uint16_t>(delta)) << 16);
    PostLocked(s.focus, kWmMouseWheel, wparam, MakeLParam(s.cursor.x, s.cursor.y));
}

// ---------------------------------------------------------------------------
// Test seams
// ---------------------------------------------------------------------------

void PlatWindowFailQueriesForTest(bool fail) {
    std::lock_guard<std::mutex> lock(S().lock);
    S().failQueries = fail;
}

void PlatWindowResetForTest() {
    Queue &queue = ThisQueue();
    PlatActivateKeyboardLayout(kPlatLayoutUs);
    State &s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    memset(s.asyncKeys, 0, sizeof s.asyncKeys);
    s.cursor = {0, 0};
    s.screen = kDefaultScreen;
    s.clipped = false;
    s.showCount = 0;
    s.capture = s.focus = s.tracked = nullptr;
    s.failQueries = false;
    queue.messages.clear();
    queue.quit = false;
    memset(queue.keys, 0, sizeof queue.keys);
}
