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

#include <string>
#include <strings.h>

#include "Platform/PlatIme.h"
#include "Platform/PlatUtf.h"
#include "Platform/PlatWindow.h"
#include "Platform/PlatWindowHost.h"
#include "Platform/PlatWindowPriv.h"

namespace {

// One per thread, made on first use. Its windows share ownership of it, so posting to a window
// stays valid after the thread that made it has ended.
struct Queue {
    std::deque<PlatMsg> messages;
    bool quit = false;
    int32_t quitCode = 0;
    std::condition_variable wake;
    std::thread::id owner;
    uint8_t keys[256] = {};  // as of the messages taken: 0x80 down, 0x01 toggled
};

constexpr PlatRect kDefaultScreen = {0, 0, 1920, 1080};

// Shared between the class list and the windows made from it, so a change to its cursor or icon is
// seen by all of those windows.
struct WndClass {
    std::string name;
    uint32_t style;
    PlatWndProc proc;
    PlatCursor *icon;
    PlatCursor *cursor;
};

// Everything the lock guards besides the queues. The mutex is not recursive: functions ending in
// Locked, and also MouseKeyFlags and Clamp, expect the caller to hold it, while the public calls
// take it themselves and so must not be called with it held.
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
    bool (*sourceEx)(bool wait) = nullptr;
    void (*wake)() = nullptr;
    PlatHostNotify host = nullptr;
    std::vector<std::shared_ptr<WndClass>> classes;
    PlatRect workArea = kDefaultScreen;
    bool workAreaSet = false;
    uint32_t stickyFlags = kSkfHotkeyActive;
    bool appActive = true;
    bool hostTypesText = false;
    bool altGrControl = false;  // the left Ctrl the held AltGr pressed
    PlatCursor *shape = nullptr;  // the current cursor
    std::u16string composition;
    int32_t compositionCaret = 0;
    PlatRect compositionRect = {0, 0, 0, 0};
    bool compositionRectSet = false;
};

State &S() {
    static State *state = new State;  // never destroyed: a host thread may outlive statics
    return *state;
}

thread_local std::shared_ptr<Queue> t_queue;

// Touches only the calling thread's pointer, so it needs no lock. Callers that copy t_queue call
// this first, because t_queue is null until then.
Queue &ThisQueue() {
    if (!t_queue) {
        t_queue = std::make_shared<Queue>();
        t_queue->owner = std::this_thread::get_id();
    }
    return *t_queue;
}

}  // namespace

// Owned by the list in State from creation until PlatWindowDestroy deletes it; the pointer itself
// serves as the handle.
struct PlatWindow {
    PlatWndProc proc = nullptr;
    std::shared_ptr<Queue> queue;
    PlatRect screen;  // the client area in screen coordinates
    std::shared_ptr<WndClass> cls;  // null for PlatWindowCreate's windows
    uint32_t style = 0;
    uint32_t exStyle = 0;
    intptr_t userData = 0;
    std::u16string title;
    PlatWindow *parent = nullptr;
    bool topmost = false;
    PlatRect insets = {0, 0, 0, 0};
    PlatRect restored = {0, 0, 0, 0};  // the client area before minimise or maximise
    void *hostData = nullptr;
    bool sizeTold = false;  // a WM_SIZE with the client size was sent
};

namespace {

// A handle is valid while it is in the list. It is looked up by address without being
// dereferenced, so a stale handle can be tested; its fields may be read only after this returns
// true and while the lock is still held.
bool IsWindowLocked(const PlatWindow *hwnd) {
    const auto &all = S().windows;
    return hwnd && std::find(all.begin(), all.end(), hwnd) != all.end();
}

bool Contains(const PlatRect &r, PlatPoint p) {
    // The right and bottom edges are exclusive: a window from 0 to 100 holds x 99 but not x 100.
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

PlatLParam MakeLParam(int32_t low, int32_t high) {
    // Packs two signed 16-bit values: (-1, 5) becomes 0x0005FFFF. Readers have to sign-extend each
    // half, as PlatPeekMessage does, or a coordinate left of the window turns into 65535.
    return static_cast<PlatLParam>(static_cast<uint32_t>(static_cast<uint16_t>(low)) |
                                   (static_cast<uint32_t>(static_cast<uint16_t>(high)) << 16));
}

void PostLocked(PlatWindow *hwnd, uint32_t message, PlatWParam wparam, PlatLParam lparam) {
    hwnd->queue->messages.push_back({hwnd, message, wparam, lparam});
    hwnd->queue->wake.notify_all();
    // The wake hook runs with the lock held, unlike the source and the host notification, so it
    // must not call back into this seam. It is for an owner that waits inside the host's source
    // and would not notice the condition variable.
    if (S().wake)
        S().wake();
}

// Copies the hook under the lock and calls it after letting go, so the host may query the window
// from inside its notification. Callers must not hold the lock.
void Notify(PlatHostChange change, PlatWindow *hwnd) {
    PlatHostNotify host;
    {
        std::lock_guard<std::mutex> lock(S().lock);
        host = S().host;
    }
    if (host)
        host(change, hwnd);
}

bool Down(const uint8_t *keys, uint32_t vk) {
    return keys[vk & 0xFF] & 0x80;
}

void Press(uint8_t *keys, uint32_t vk, bool down) {
    uint8_t &k = keys[vk & 0xFF];
    // The toggle bit flips only on the change from up to down; auto-repeat sends further downs and
    // must not flip Caps Lock or Num Lock back. From 0x00, a press gives 0x81, the release 0x01,
    // the next press 0x80.
    if (down && !(k & 0x80))
        k ^= 0x01;
    k = down ? (k | 0x80) : (k & ~0x80);
}

// Reads the asynchronous state, so the flags describe the moment of input and not the moment the
// message is taken. The caller updates that state first.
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
    // Walks from the newest window to the oldest, so a child made after its parent is hit before
    // it. Hidden windows and minimised ones are passed over; a minimised window keeps its old
    // rectangle and would otherwise still catch the pointer.
    for (auto it = s.windows.rbegin(); it != s.windows.rend(); ++it)
        if (((*it)->style & (kWsVisible | kWsMinimize)) == kWsVisible && Contains((*it)->screen, s.cursor))
            return *it;
    return nullptr;
}

void CheckLeaveLocked() {
    State &s = S();
    if (!s.tracked)
        return;
    // A tracked window that holds the capture does not lose the pointer. Without that capture,
    // another window lying on top, or having the capture, counts as leaving even when the pointer
    // is still inside the rectangle.
    if (s.capture == s.tracked || (MouseTargetLocked() == s.tracked && Contains(s.tracked->screen, s.cursor)))
        return;
    PostLocked(s.tracked, kWmMouseLeave, 0, 0);
    // Tracking is one-shot: after the message the window has to ask again through
    // PlatTrackMouseLeave.
    s.tracked = nullptr;
}

PlatPoint Clamp(PlatPoint p) {
    State &s = S();
    const PlatRect &r = s.clipped ? s.clip : s.screen;
    // The last pixel inside is right - 1: on the default screen x 5000 becomes 1919. The inner max
    // keeps the bounds in order for an empty rectangle, since std::clamp is undefined when the low
    // bound exceeds the high one.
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
    // Mouse messages carry the button state in wparam, so the queue's buttons are overwritten from
    // it rather than toggled. This also corrects buttons whose own message went to another
    // thread's queue. Shift and Ctrl are left to the key messages.
    if (msg.message >= kWmMouseMove && msg.message <= kWmXButtonDblClk) {
        const uint32_t flags = static_cast<uint32_t>(msg.wparam);
        queue.keys[kVkLButton] = (flags & kMkLButton) ? 0x80 : 0;
        queue.keys[kVkRButton] = (flags & kMkRButton) ? 0x80 : 0;
        queue.keys[kVkMButton] = (flags & kMkMButton) ? 0x80 : 0;
        queue.keys[kVkXButton1] = (flags & kMkXButton1) ? 0x80 : 0;
        queue.keys[kVkXButton2] = (flags & kMkXButton2) ? 0x80 : 0;
    }
}

// True when a source served the calling thread (and, with wait, waited).
bool Poll(bool wait) {
    // Both pointers are copied under the lock and called without it, because a source delivers
    // input through calls that lock. The extended source takes precedence; its result says whether
    // it served this thread, while a plain source is taken to have served it.
    void (*source)(bool) = nullptr;
    bool (*sourceEx)(bool) = nullptr;
    {
        std::lock_guard<std::mutex> lock(S().lock);
        source = S().source;
        sourceEx = S().sourceEx;
    }
    if (sourceEx)
        return sourceEx(wait);
    if (source)
        source(wait);
    return source != nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Windows
// ---------------------------------------------------------------------------

PlatWindow *PlatWindowCreate(PlatWndProc proc, const PlatRect &screenRect) {
    if (!proc)
        return nullptr;
    // Makes sure t_queue exists before it is shared with the window below; the calling thread
    // becomes the owner.
    ThisQueue();
    auto *window = new PlatWindow;
    window->proc = proc;
    window->queue = t_queue;
    window->screen = screenRect;
    // Visible from the start, without a WM_SHOWWINDOW or a first WM_SIZE; PlatCreateWindowEx goes
    // the longer way through PlatShowWindow.
    window->style = kWsVisible;
    {
        std::lock_guard<std::mutex> lock(S().lock);
        S().windows.push_back(window);
    }
    // A host window layer shows it (the dialog windows on a display).
    Notify(PlatHostChange::Created, window);
    proc(window, kWmCreate, 0, 0);
    return window;
}

// Runs in stages: children, WM_DESTROY, WM_NCDESTROY, the host's notification, then removal and
// delete. A procedure or the host may destroy the same window in between, so the list is checked
// again after the stages that call out. False means the handle was not valid or somebody else
// finished the job first.
bool PlatWindowDestroy(PlatWindow *hwnd) {
    if (!PlatIsWindow(hwnd))
        return false;
    // Children go first, as on Win32.
    for (;;) {
        PlatWindow *child = nullptr;
        {
            std::lock_guard<std::mutex> lock(S().lock);
            // Searches from the beginning each round, because destroying a child runs code without
            // the lock and may change the list.
            for (PlatWindow *w : S().windows)
                if (w->parent == hwnd) {
                    child = w;
                    break;
                }
        }
        if (!child)
            break;
        // A child that could not be destroyed but is still listed is cut loose; otherwise the
        // search would find it again and the loop would not end.
        if (!PlatWindowDestroy(child)) {
            std::lock_guard<std::mutex> lock(S().lock);
            if (IsWindowLocked(child))
                child->parent = nullptr;  // destroyed elsewhere meanwhile, or refused
        }
    }
    hwnd->proc(hwnd, kWmDestroy, 0, 0);
    State &s = S();
    {
        std::lock_guard<std::mutex> lock(s.lock);
        if (!IsWindowLocked(hwnd))
            return false;  // destroyed from its own WM_DESTROY
    }
    hwnd->proc(hwnd, kWmNcDestroy, 0, 0);
    // Sent before the window leaves the list, so that lookups such as PlatWindowHostData still
    // work while the host frees what it attached.
    if (PlatIsWindow(hwnd))
        Notify(PlatHostChange::Destroyed, hwnd);  // the host still sees the window
    {
        std::lock_guard<std::mutex> lock(s.lock);
        auto it = std::find(s.windows.begin(), s.windows.end(), hwnd);
        if (it == s.windows.end())
            return false;  // destroyed from its own WM_NCDESTROY
        s.windows.erase(it);
        auto &messages = hwnd->queue->messages;
        // Messages still waiting for this window are dropped, so the queue does not hand out a
        // handle about to be freed. Messages already taken are covered by the check in
        // PlatDispatchMessage.
        messages.erase(std::remove_if(messages.begin(), messages.end(),
                                      [hwnd](const PlatMsg &m) { return m.hwnd == hwnd; }),
                       messages.end());
        // The three roles are cleared without WM_CAPTURECHANGED or WM_KILLFOCUS, since the window
        // can no longer receive them. Left in place, the next input would be posted through a
        // dangling pointer.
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
    // Client coordinates start at 0, 0, so the result carries only the size: a window at 100..900
    // reports 0..800.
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

// What a window procedure falls back on. It turns requests into further calls: Alt with a
// character into WM_SYSCOMMAND, the close command into WM_CLOSE, and WM_CLOSE into destruction, so
// a procedure can stop the chain at each step by handling that message itself.
intptr_t PlatDefWindowProc(PlatWindow *hwnd, uint32_t message, PlatWParam wparam, PlatLParam lparam) {
    switch (message) {
    case kWmClose:
        PlatWindowDestroy(hwnd);
        return 0;
    case kWmSysChar:
        // Alt with a character asks for the window menu by that key.
        PlatSendMessage(hwnd, kWmSysCommand, kScKeyMenu, static_cast<PlatLParam>(wparam & 0xFFFF));
        return 0;
    case kWmSysCommand:
        // The low four bits of the command are reserved for the system on Win32 and are masked off
        // before comparing.
        switch (wparam & 0xFFF0) {
        case kScMinimize:
            PlatShowWindow(hwnd, kSwMinimize);
            break;
        case kScMaximize:
            PlatShowWindow(hwnd, kSwMaximize);
            break;
        case kScRestore:
            PlatShowWindow(hwnd, kSwRestore);
            break;
        case kScClose:
            PlatSendMessage(hwnd, kWmClose, 0, 0);
            break;
        default:
            break;
        }
        return 0;
    case kWmSetCursor: {
        // The low word is the hit-test code. Only the client area takes the class cursor;
        // elsewhere the shape stays as it is.
        if ((static_cast<uint32_t>(lparam) & 0xFFFF) != kHtClient)
            return 0;
        PlatCursor *cursor = nullptr;
        {
            std::lock_guard<std::mutex> lock(S().lock);
            if (IsWindowLocked(hwnd) && hwnd->cls)
                cursor = hwnd->cls->cursor;
        }
        // 0 tells the caller that no cursor was set, which covers windows from PlatWindowCreate,
        // as they have no class.
        if (!cursor)
            return 0;
        PlatSetCursor(cursor);
        return 1;
    }
    case kWmNcHitTest:
        return kHtClient;
    default:
        return 0;
    }
}

intptr_t PlatSendMessage(PlatWindow *hwnd, uint32_t message, PlatWParam wparam, PlatLParam lparam) {
    PlatWndProc proc = nullptr;
    {
        std::lock_guard<std::mutex> lock(S().lock);
        if (!IsWindowLocked(hwnd))
            return 0;
        // A procedure runs only on its window's own thread here, so a send from another thread
        // becomes a post: it returns 0 at once, without the procedure's answer, and anything the
        // parameters point to has to live until the message is handled.
        if (hwnd->queue->owner != std::this_thread::get_id()) {
            PostLocked(hwnd, message, wparam, lparam);
            return 0;
        }
        // The procedure is copied under the lock and called after it is released, so it may send,
        // post or destroy windows itself.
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
    // Without a window the message goes to the calling thread's own queue. That thread cannot be
    // waiting while it posts, so the host's wake hook is not needed.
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
    // Kept as a flag and not as a message, so that the messages already queued are handed out
    // first.
    queue.quit = true;
    queue.quitCode = exitCode;
    queue.wake.notify_all();
}

// Serves the source, then hands out the oldest message, and reports WM_QUIT only once the queue is
// empty. With remove false nothing changes, neither the queue, its key state nor the quit flag.
bool PlatPeekMessage(PlatMsg *out, bool remove) {
    Queue &queue = ThisQueue();
    // Must come before the lock is taken: the source delivers input through the PlatInput calls,
    // which lock for themselves.
    Poll(false);
    std::unique_lock<std::mutex> lock(S().lock);
    if (!queue.messages.empty()) {
        const PlatMsg msg = queue.messages.front();
        if (out)
            *out = msg;
        if (remove) {
            // Key state changes here, on removal, so PlatGetKeyState matches the message being
            // handled even when later keys are already queued.
            TakeLocked(queue, msg);
            queue.messages.pop_front();
            // The system asks the window for its cursor before each move
            // over the client area (not while the pointer is captured).
            if (msg.message == kWmMouseMove && !S().capture && IsWindowLocked(msg.hwnd)) {
                // Sign-extends the packed halves; a move left of or above the window reads as
                // negative and fails the test below.
                const int32_t x = static_cast<int16_t>(msg.lparam & 0xFFFF);
                const int32_t y = static_cast<int16_t>((msg.lparam >> 16) & 0xFFFF);
                const PlatRect &r = msg.hwnd->screen;
                if (x >= 0 && y >= 0 && x < r.right - r.left && y < r.bottom - r.top) {
                    // The send may run the window procedure, which needs the lock for nearly every
                    // call. It happens before this function returns, so the cursor is chosen
                    // before the caller dispatches the move.
                    lock.unlock();
                    PlatSendMessage(msg.hwnd, kWmSetCursor, reinterpret_cast<PlatWParam>(msg.hwnd),
                                    MakeLParam(kHtClient, kWmMouseMove));
                }
            }
        }
        return true;
    }
    if (queue.quit) {
        if (out)
            *out = {nullptr, kWmQuit, static_cast<PlatWParam>(queue.quitCode), 0};
        // Reported once: the next call finds an empty queue again unless the quit is posted anew.
        if (remove)
            queue.quit = false;
        return true;
    }
    return false;
}

// Blocks until there is a message. Returns 0 for WM_QUIT and 1 for everything else, so it can
// drive a while loop; out must not be null, because the result is read back from it.
int32_t PlatGetMessage(PlatMsg *out) {
    Queue &queue = ThisQueue();
    for (;;) {
        if (PlatPeekMessage(out, true))
            return out->message == kWmQuit ? 0 : 1;
        std::unique_lock<std::mutex> lock(S().lock);
        // A message may have arrived between the peek and this lock. Checked under the same lock
        // that the wait gives up, it cannot slip by unnoticed.
        if (!queue.messages.empty() || queue.quit)
            continue;
        if (S().source || S().sourceEx) {
            lock.unlock();
            // Lets the source do the waiting when it serves this thread; the loop then peeks
            // again, whether or not something came. A source that does not serve the thread
            // returns false, and the thread sleeps on its own queue instead.
            if (Poll(true))
                continue;
            lock.lock();
            // The lock was open during the poll, so the queue has to be looked at again before
            // sleeping.
            if (!queue.messages.empty() || queue.quit)
                continue;
        }
        queue.wake.wait(lock);
    }
}

// Makes a character message from a key-down that has just been taken, reading Shift, Ctrl, Alt and
// Caps Lock from the queue's key state. It therefore has to be called after the message was
// removed and before the next one is. True means a character was queued.
bool PlatTranslateMessage(const PlatMsg *msg) {
    if (!msg || (msg->message != kWmKeyDown && msg->message != kWmSysKeyDown) || !msg->hwnd)
        return false;
    Queue &queue = ThisQueue();
    std::lock_guard<std::mutex> lock(S().lock);
    const uint32_t scan = (static_cast<uint32_t>(msg->lparam) >> 16) & 0xFF;
    const bool alt = Down(queue.keys, kVkMenu);
    // Ctrl is passed on only without Alt: Ctrl and Alt together are how AltGr appears, and that
    // pair selects a character rather than a control code.
    const char16_t ch = PlatKeyCharacter(static_cast<uint32_t>(msg->wparam) & 0xFF, scan, Down(queue.keys, kVkShift),
                                         Down(queue.keys, kVkControl) && !alt, queue.keys[kVkCapital] & 1);
    // With a typing host only control characters such as Enter (0x0D) or Delete (0x7F) are made
    // here; printing ones would otherwise arrive twice, once from here and once through
    // PlatInputChar.
    if (!ch || (S().hostTypesText && ch >= 0x20 && ch != 0x7F))
        return false;  // a host delivers printing characters itself
    const uint32_t charMessage = msg->message == kWmSysKeyDown ? kWmSysChar : kWmChar;
    // Put at the front, so the character is taken right after its key-down and before a key-up or
    // further keys that are already queued.
    queue.messages.push_front({msg->hwnd, charMessage, ch, msg->lparam});
    return true;
}

intptr_t PlatDispatchMessage(const PlatMsg *msg) {
    if (!msg || !msg->hwnd)
        return 0;
    PlatWndProc proc = nullptr;
    {
        std::lock_guard<std::mutex> lock(S().lock);
        // The window may have been destroyed after the message was taken; its message is then
        // dropped with the result 0.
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
    // Down sets the top bit, which makes the result negative as a signed 16-bit value; bit 0 is
    // the toggle. Caps Lock on but released reads 0x0001.
    return static_cast<int16_t>(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

int16_t PlatGetAsyncKeyState(uint32_t virtualKey) {
    std::lock_guard<std::mutex> lock(S().lock);
    // The state as input arrived, ahead of messages not yet taken, whichever thread's queue they
    // wait in.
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
    {
        std::lock_guard<std::mutex> lock(S().lock);
        // Stores the position after clamping, so a host that reads it back on the notification
        // gets a point inside the clip rectangle or the screen. No WM_MOUSEMOVE is posted.
        S().cursor = Clamp({x, y});
    }
    Notify(PlatHostChange::CursorPos, nullptr);
    return true;
}

bool PlatClipCursor(const PlatRect *clip) {
    {
        std::lock_guard<std::mutex> lock(S().lock);
        // Null lifts the clip. The pointer is clamped again at once, because a new rectangle may
        // not contain it.
        S().clipped = clip != nullptr;
        if (clip)
            S().clip = *clip;
        S().cursor = Clamp(S().cursor);
    }
    Notify(PlatHostChange::Clip, nullptr);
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
    int32_t count;
    {
        std::lock_guard<std::mutex> lock(S().lock);
        // A counter, not a switch: hiding twice takes two shows to undo. The new count is
        // returned, starting from 0.
        count = show ? ++S().showCount : --S().showCount;
    }
    Notify(PlatHostChange::Cursor, nullptr);
    return count;
}

// Moves the capture and then tells the previous holder, outside the lock. Null as hwnd gives the
// capture up. A null result means either that nobody held it or that hwnd was not a window, in
// which case nothing changes.
PlatWindow *PlatSetCapture(PlatWindow *hwnd) {
    PlatWindow *previous = nullptr;
    {
        std::lock_guard<std::mutex> lock(S().lock);
        if (hwnd && !IsWindowLocked(hwnd))
            return nullptr;
        previous = S().capture;
        S().capture = hwnd;
    }
    // The host hears of a capture change as Clip, the same notification as for a new clip
    // rectangle.
    Notify(PlatHostChange::Clip, nullptr);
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
        // While captured, the window was exempt from leaving. With the capture gone, a pointer
        // already outside the tracked window has to be reported now, since no further move may
        // come.
        CheckLeaveLocked();
    }
    Notify(PlatHostChange::Clip, nullptr);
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
        // Stored before either message is sent, so both procedures see the new focus if they ask
        // for it. The loser is told first, then the winner; setting the focus to its present
        // holder sends nothing.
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
    // One window is tracked at a time; a new request replaces the earlier one without a message to
    // it.
    S().tracked = hwnd;
    CheckLeaveLocked();  // a pointer already outside reports at once
    return true;
}

void PlatSetScreenRect(const PlatRect &screen) {
    std::lock_guard<std::mutex> lock(S().lock);
    S().screen = screen;
    // The pointer may lie outside a smaller screen and is pulled in. While a clip is set, Clamp
    // uses the clip and not the screen.
    S().cursor = Clamp(S().cursor);
}

// ---------------------------------------------------------------------------
// Input
// ---------------------------------------------------------------------------

namespace {

void InputKeyLocked(State &s, uint32_t vk, uint32_t scanCode, bool extended, bool down) {
    // Alt's state before this key counts too: when Alt itself is released it is already up after
    // Press, yet its key-up still has to go out as a system key.
    const bool altBefore = Down(s.asyncKeys, kVkMenu);
    const bool wasDown = Down(s.asyncKeys, vk);
    // The asynchronous state changes even when no window has the focus and no message follows.
    Press(s.asyncKeys, vk, down);
    if (vk == kVkSnapshot && down)
        return;  // the system reports Print Screen on release only
    if (!s.focus)
        return;
    const bool alt = Down(s.asyncKeys, kVkMenu);
    const bool control = Down(s.asyncKeys, kVkControl);
    // Keys typed with Alt (but not Ctrl+Alt), Alt itself and F10 are system keys.
    const bool system = !control && (alt || altBefore || vk == kVkF10);
    // Builds the key parameter: a repeat count of 1 in the low word and the scan code in bits 16
    // to 23. Left Ctrl, scan code 0x1D, pressed afresh without Alt gives 0x001D0001.
    uint32_t lparam = 1 | ((scanCode & 0xFF) << 16) | (extended ? kKeyParamExtended : 0);
    if (alt)
        lparam |= kKeyParamAltDown;
    // On a press the flag marks auto-repeat, judged from the state before Press; a release has
    // been down by definition and carries both flags.
    if (down)
        lparam |= wasDown ? kKeyParamWasDown : 0;
    else
        lparam |= kKeyParamWasDown | kKeyParamReleased;
    const uint32_t message = down ? (system ? kWmSysKeyDown : kWmKeyDown) : (system ? kWmSysKeyUp : kWmKeyUp);
    PostLocked(s.focus, message, vk, static_cast<PlatLParam>(lparam));
}

}  // namespace

void PlatInputKey(uint32_t scanCode, bool extended, bool down) {
    State &s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    // Num Lock's toggle bit takes part, as the keypad keys mean digits or movement depending on
    // it. A scan code without a virtual key is ignored.
    const uint32_t vk = PlatKeyVirtualKey(scanCode, extended, s.asyncKeys[kVkNumLock] & 1);
    if (!vk)
        return;
    // Under a layout with AltGr the right Alt comes with a left Ctrl of its
    // own, pressed before it and released after it: with Ctrl+Alt held its
    // characters are plain WM_CHAR (typed text) rather than WM_SYSCHAR (an
    // Alt shortcut, which no text takes), and its keys are not system keys.
    const bool altGr = vk == kVkMenu && extended && PlatKeyLayoutHasAltGr();
    // Only when no Ctrl is held: altGrControl remembers that the press was added here, so that the
    // release below does not let go of a Ctrl the user is holding.
    if (altGr && down && !Down(s.asyncKeys, kVkControl)) {
        s.altGrControl = true;
        InputKeyLocked(s, kVkControl, 0x1D, false, true);
    }
    InputKeyLocked(s, vk, scanCode, extended, down);
    if (altGr && !down && s.altGrControl) {
        s.altGrControl = false;
        InputKeyLocked(s, kVkControl, 0x1D, false, false);
    }
}

void PlatInputMouseMove(int32_t screenX, int32_t screenY) {
    State &s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    // Clamped first, since the leave check and the target search both read the stored position.
    // The leave message is thus queued before the move that goes to the new window.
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
    // Indexed by button: 0 left, 1 middle, 2 right, then the two extra buttons, which share their
    // messages and are told apart by the last column.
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
    // Updated before MouseKeyFlags is read: a press includes its own button in the flags and a
    // release no longer does. It is also recorded when no window is under the pointer.
    Press(s.asyncKeys, row.vk, down);
    PlatWindow *target = MouseTargetLocked();
    if (!target)
        return;
    const uint32_t message = !down ? row.up : (doubleClick ? row.dblclk : row.down);
    // The extra button's number sits in the high word: the second one adds 0x00020000 to the
    // flags.
    PostLocked(target, message, MouseKeyFlags() | (row.xbutton << 16),
               MakeLParam(s.cursor.x - target->screen.left, s.cursor.y - target->screen.top));
}

void PlatInputMouseWheel(int32_t delta) {
    State &s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    if (!s.focus)
        return;
    // The wheel goes to the focused window, not the one under the pointer, and its position is in
    // screen coordinates, unlike moves and buttons. The signed delta fills the high word: -120
    // becomes 0xFF88.
    const uint32_t wparam = MouseKeyFlags() | (static_cast<uint32_t>(static_cast<uint16_t>(delta)) << 16);
    PostLocked(s.focus, kWmMouseWheel, wparam, MakeLParam(s.cursor.x, s.cursor.y));
}

// ---------------------------------------------------------------------------
// Test seams
// ---------------------------------------------------------------------------

#if VD_TEST_BUILD
void PlatWindowFailQueriesForTest(bool fail) {
    std::lock_guard<std::mutex> lock(S().lock);
    // Makes the calls that convert points or read the pointer, clip and window rectangles return
    // false, as if the system had refused.
    S().failQueries = fail;
}

void PlatWindowResetForTest() {
    // Fetched before the lock is taken. Only the calling thread's queue is emptied; the windows,
    // the host hook and the message sources stay as they are.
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
    s.classes.clear();
    s.workArea = kDefaultScreen;
    s.workAreaSet = false;
    s.stickyFlags = kSkfHotkeyActive;
    s.appActive = true;
    s.hostTypesText = false;
    s.altGrControl = false;
    s.shape = nullptr;
    s.composition.clear();
    s.compositionCaret = 0;
    s.compositionRectSet = false;
    queue.messages.clear();
    queue.quit = false;
    memset(queue.keys, 0, sizeof queue.keys);
}
#endif

// ---------------------------------------------------------------------------
// Window calls
// ---------------------------------------------------------------------------
namespace {

bool Framed(const PlatWindow *hwnd) {
    // The insets apply only to a window that is no child and has a caption or a sizing border; for
    // others the outer rectangle and the client area are the same.
    return !(hwnd->style & kWsChild) && (hwnd->style & (kWsCaption | kWsThickFrame));
}

// The stored rectangle is the client area, so the outer one is worked out on demand. With insets
// of 8, 30, 8, 8 a client area at 108, 130 to 892, 692 has its outer corners at 100, 100 and 900,
// 700.
PlatRect OuterLocked(const PlatWindow *hwnd) {
    PlatRect r = hwnd->screen;
    if (Framed(hwnd)) {
        r.left -= hwnd->insets.left;
        r.top -= hwnd->insets.top;
        r.right += hwnd->insets.right;
        r.bottom += hwnd->insets.bottom;
    }
    return r;
}

PlatRect ClientOfOuterLocked(const PlatWindow *hwnd, PlatRect outer) {
    if (Framed(hwnd)) {
        outer.left += hwnd->insets.left;
        outer.top += hwnd->insets.top;
        outer.right -= hwnd->insets.right;
        outer.bottom -= hwnd->insets.bottom;
    }
    // An outer rectangle smaller than its frame gives an empty client area, never a negative size.
    outer.right = std::max(outer.right, outer.left);
    outer.bottom = std::max(outer.bottom, outer.top);
    return outer;
}

std::shared_ptr<WndClass> FindClassLocked(const char *name) {
    if (!name)
        return nullptr;
    for (const auto &c : S().classes)
        if (strcasecmp(c->name.c_str(), name) == 0)
            return c;
    return nullptr;
}

void TellSize(PlatWindow *hwnd, uint32_t sizeKind, const PlatRect &client) {
    {
        std::lock_guard<std::mutex> lock(S().lock);
        // Marked before the message goes out, so that a procedure which shows the window from its
        // WM_SIZE handler does not trigger the first report a second time.
        if (IsWindowLocked(hwnd))
            hwnd->sizeTold = true;
    }
    PlatSendMessage(hwnd, kWmSize, sizeKind, MakeLParam(client.right - client.left, client.bottom - client.top));
}

// Moves the client area and sends WM_MOVE / WM_SIZE for what changed.
void Place(PlatWindow *hwnd, const PlatRect &client, uint32_t sizeKind, bool alwaysSize = false) {
    PlatRect before;
    {
        std::lock_guard<std::mutex> lock(S().lock);
        if (!IsWindowLocked(hwnd))
            return;
        // The new rectangle is stored before anyone is told, so the host and the procedure read
        // the new place. The host comes first, then WM_MOVE, then WM_SIZE; each send checks again
        // that the window still exists.
        before = hwnd->screen;
        hwnd->screen = client;
    }
    const bool moved = before.left != client.left || before.top != client.top;
    const bool sized = before.right - before.left != client.right - client.left ||
                       before.bottom - before.top != client.bottom - client.top;
    if (moved || sized)
        Notify(PlatHostChange::Placement, hwnd);
    if (moved)
        PlatSendMessage(hwnd, kWmMove, 0, MakeLParam(client.left, client.top));
    // The size is also sent unchanged when the caller insists or the kind is not a plain restore,
    // because the receiver needs the kind itself.
    if (sized || alwaysSize || sizeKind != kSizeRestored)
        TellSize(hwnd, sizeKind, client);
}

}  // namespace

uint16_t PlatRegisterClass(const PlatWndClass *wndClass) {
    if (!wndClass || !wndClass->proc || !wndClass->className || !*wndClass->className)
        return 0;
    std::lock_guard<std::mutex> lock(S().lock);
    if (FindClassLocked(wndClass->className))
        return 0;
    S().classes.push_back(std::make_shared<WndClass>(
        WndClass{wndClass->className, wndClass->style, wndClass->proc, wndClass->icon, wndClass->cursor}));
    // Not 0 on success, which is how callers tell it from a refusal; the first class gets 0xC001.
    return static_cast<uint16_t>(0xC000 + S().classes.size());
}

bool PlatUnregisterClass(const char *className) {
    std::lock_guard<std::mutex> lock(S().lock);
    auto &all = S().classes;
    auto c = FindClassLocked(className);
    if (!c)
        return false;
    // Compared by object and not by name, so only windows that really hold this class keep it
    // registered.
    for (PlatWindow *w : S().windows)
        if (w->cls == c)
            return false;  // still in use, as Win32 refuses
    all.erase(std::find(all.begin(), all.end(), c));
    return true;
}

// Takes an outer rectangle, like Win32, and stores the client area. The window is listed and known
// to the host before WM_CREATE runs, so the procedure can use its handle. Null means an unknown
// class, a dead parent, or a window that did not survive its own creation.
PlatWindow *PlatCreateWindowEx(uint32_t exStyle, const char *className, const char16_t *title, uint32_t style,
                               int32_t x, int32_t y, int32_t width, int32_t height, PlatWindow *parent,
                               void *createParams) {
    ThisQueue();
    auto *window = new PlatWindow;
    window->queue = t_queue;
    window->screen = {x, y, x + std::max(0, width), y + std::max(0, height)};
    {
        std::lock_guard<std::mutex> lock(S().lock);
        window->cls = FindClassLocked(className);
        if (!window->cls || (parent && !IsWindowLocked(parent))) {
            delete window;
            return nullptr;
        }
        window->proc = window->cls->proc;
        window->style = style & ~kWsVisible;  // shown below, after WM_CREATE
        window->exStyle = exStyle;
        window->parent = parent;
        window->title = title ? std::u16string(title) : std::u16string();
        // The insets are still zero in a new window, so the client area begins equal to the
        // rectangle asked for until the host sets them.
        window->screen = ClientOfOuterLocked(window, window->screen);
        S().windows.push_back(window);
    }
    Notify(PlatHostChange::Created, window);
    // Lives on this stack frame: the procedure may use the pointer only during WM_CREATE and has
    // to copy what it wants to keep. The style in it still includes kWsVisible.
    PlatCreateStruct create{createParams, parent, height, width, y, x, style, title, className, exStyle};
    // A result of -1 refuses the creation, and the window is destroyed with its usual messages.
    if (window->proc(window, kWmCreate, 0, reinterpret_cast<PlatLParam>(&create)) == -1) {
        PlatWindowDestroy(window);
        return nullptr;
    }
    // WM_CREATE may have destroyed the window, and so may the messages that showing it sends;
    // hence the check before and after.
    if ((style & kWsVisible) && PlatIsWindow(window))
        PlatShowWindow(window, kSwShow);
    return PlatIsWindow(window) ? window : nullptr;
}

bool PlatDestroyWindow(PlatWindow *hwnd) {
    return PlatWindowDestroy(hwnd);
}

PlatWindow *PlatFindWindow(const char *className, const char16_t *title) {
    std::lock_guard<std::mutex> lock(S().lock);
    // The class is required, and a null title matches every title. Only top-level windows count,
    // and the oldest match wins.
    auto c = FindClassLocked(className);
    if (!c)
        return nullptr;
    for (PlatWindow *w : S().windows)
        if (w->cls == c && !w->parent && !(w->style & kWsChild) && (!title || w->title == title))
            return w;
    return nullptr;
}

// Swaps one value and returns the old one. 0 is ambiguous: the old value may have been 0, the
// index unknown or the window gone.
intptr_t PlatSetWindowLongPtr(PlatWindow *hwnd, int32_t index, intptr_t value) {
    intptr_t previous = 0;
    {
        std::lock_guard<std::mutex> lock(S().lock);
        if (!IsWindowLocked(hwnd))
            return 0;
        switch (index) {
        case kGwlStyle:
            previous = hwnd->style;
            hwnd->style = static_cast<uint32_t>(value);
            break;
        case kGwlExStyle:
            previous = hwnd->exStyle;
            hwnd->exStyle = static_cast<uint32_t>(value);
            break;
        case kGwlUserData:
            previous = hwnd->userData;
            hwnd->userData = value;
            // User data means nothing to the host, so this path returns without a notification.
            return previous;
        default:
            return 0;
        }
    }
    Notify(PlatHostChange::Style, hwnd);
    const uint32_t changed = static_cast<uint32_t>(previous ^ value);
    // The host hears of Show only when one of the three state bits flipped. The window's own
    // procedure gets no message here, unlike with PlatShowWindow.
    if (index == kGwlStyle && (changed & (kWsVisible | kWsMinimize | kWsMaximize)))
        Notify(PlatHostChange::Show, hwnd);
    return previous;
}

intptr_t PlatGetWindowLongPtr(PlatWindow *hwnd, int32_t index) {
    std::lock_guard<std::mutex> lock(S().lock);
    if (!IsWindowLocked(hwnd))
        return 0;
    switch (index) {
    case kGwlStyle: return hwnd->style;
    case kGwlExStyle: return hwnd->exStyle;
    case kGwlUserData: return hwnd->userData;
    default: return 0;
    }
}

intptr_t PlatSetClassLongPtr(PlatWindow *hwnd, int32_t index, intptr_t value) {
    std::lock_guard<std::mutex> lock(S().lock);
    if (!IsWindowLocked(hwnd) || !hwnd->cls)
        return 0;
    // The slot belongs to the class, so the change reaches every window that shares it. The cursor
    // on display changes only with the next WM_SETCURSOR.
    PlatCursor **slot = index == kGclHCursor ? &hwnd->cls->cursor : index == kGclHIcon ? &hwnd->cls->icon : nullptr;
    if (!slot)
        return 0;
    const intptr_t previous = reinterpret_cast<intptr_t>(*slot);
    *slot = reinterpret_cast<PlatCursor *>(value);
    return previous;
}

// Works on the outer rectangle and converts to the client area at the end. The geometry is
// computed under the lock, while the notifications, the move and the showing follow without it, in
// that order.
bool PlatSetWindowPos(PlatWindow *hwnd, PlatWindow *insertAfter, int32_t x, int32_t y, int32_t width,
                      int32_t height, uint32_t flags) {
    PlatRect client;
    {
        std::lock_guard<std::mutex> lock(S().lock);
        if (!IsWindowLocked(hwnd))
            return false;
        if (!(flags & kSwpNoZOrder)) {
            if (insertAfter == kHwndTopmost)
                hwnd->topmost = true;
            else if (insertAfter == kHwndNoTopmost)
                hwnd->topmost = false;
        }
        PlatRect outer = OuterLocked(hwnd);
        if (!(flags & kSwpNoMove)) {
            // Right and bottom move by the same distance as left and top, which keeps the size;
            // they have to be changed first, while the old corner is still there to measure from.
            outer.right += x - outer.left;
            outer.bottom += y - outer.top;
            outer.left = x;
            outer.top = y;
        }
        if (!(flags & kSwpNoSize)) {
            outer.right = outer.left + std::max(0, width);
            outer.bottom = outer.top + std::max(0, height);
        }
        client = ClientOfOuterLocked(hwnd, outer);
    }
    if (!(flags & kSwpNoZOrder) || (flags & kSwpFrameChanged))
        Notify(PlatHostChange::Style, hwnd);
    // Skipped only when both the place and the size are to stay; otherwise Place itself finds out
    // which of them really changed.
    if ((flags & (kSwpNoMove | kSwpNoSize)) != (kSwpNoMove | kSwpNoSize))
        Place(hwnd, client, kSizeRestored);
    if (flags & kSwpShowWindow)
        PlatShowWindow(hwnd, kSwShowNa);
    if (flags & kSwpHideWindow)
        PlatShowWindow(hwnd, kSwHide);
    return true;
}

bool PlatMoveWindow(PlatWindow *hwnd, int32_t x, int32_t y, int32_t width, int32_t height, bool) {
    // With kSwpNoZOrder the null insertAfter is not looked at.
    return PlatSetWindowPos(hwnd, nullptr, x, y, width, height, kSwpNoZOrder);
}

// Changes the style bits under the lock, then reports in a fixed order: WM_SHOWWINDOW if the
// visibility changed, the host's Show, and last the size and place. Returns whether the window was
// visible before, not whether the call worked.
bool PlatShowWindow(PlatWindow *hwnd, int32_t command) {
    uint32_t before;
    PlatRect client;
    uint32_t sizeKind = kSizeRestored;
    bool place = false;
    bool told;
    {
        std::lock_guard<std::mutex> lock(S().lock);
        if (!IsWindowLocked(hwnd))
            return false;
        before = hwnd->style;
        told = hwnd->sizeTold;
        // The normal rectangle is saved only when leaving the normal state. Going from maximised
        // to minimised keeps the one saved earlier, so a later restore does not bring back the
        // maximised size as normal.
        const bool wasAside = before & (kWsMinimize | kWsMaximize);
        client = hwnd->screen;
        switch (command) {
        case kSwHide:
            hwnd->style &= ~kWsVisible;
            break;
        case kSwShowMinimized:
        case kSwMinimize:
            if (!wasAside)
                hwnd->restored = hwnd->screen;
            hwnd->style = (hwnd->style & ~kWsMaximize) | kWsMinimize | kWsVisible;
            sizeKind = kSizeMinimized;
            // The size is reported only on entering the state; minimising a window already
            // minimised sends none.
            place = !(before & kWsMinimize);
            break;
        case kSwMaximize: {
            if (!wasAside)
                hwnd->restored = hwnd->screen;
            hwnd->style = (hwnd->style & ~kWsMinimize) | kWsMaximize | kWsVisible;
            // The work area, once set, or else the whole screen is taken as the outer rectangle,
            // so the frame's insets are subtracted and the frame stays inside it.
            client = ClientOfOuterLocked(hwnd, S().workAreaSet ? S().workArea : S().screen);
            sizeKind = kSizeMaximized;
            place = !(before & kWsMaximize);
            break;
        }
        case kSwShowNormal:
        case kSwRestore:
            // Only a window that was minimised or maximised has a saved rectangle to go back to;
            // for a normal one this is a plain show.
            if (wasAside) {
                client = hwnd->restored;
                place = true;
            }
            hwnd->style = (hwnd->style & ~(kWsMinimize | kWsMaximize)) | kWsVisible;
            break;
        default:  // SW_SHOW and the other showing commands
            hwnd->style |= kWsVisible;
            break;
        }
    }
    const bool wasVisible = before & kWsVisible;
    const bool visible = command != kSwHide;
    if (wasVisible != visible)
        PlatSendMessage(hwnd, kWmShowWindow, visible ? 1 : 0, 0);
    // Reads the style anew, as the procedure may have altered it while handling WM_SHOWWINDOW.
    if (PlatGetWindowLongPtr(hwnd, kGwlStyle) != static_cast<intptr_t>(before))
        Notify(PlatHostChange::Show, hwnd);
    if (place) {
        // A minimised window is told a size of 0 by 0, but its stored client area stays as it was.
        if (sizeKind == kSizeMinimized)
            PlatSendMessage(hwnd, kWmSize, kSizeMinimized, 0);
        else
            Place(hwnd, client, sizeKind, true);  // leaving a show state always reports the size
    } else if (visible && !told) {
        // A window learns its client size and place before it is first seen,
        // whether or not they changed since it was made: whoever waits for a
        // size (a device's frames) hears one even when the window was made
        // at the size it keeps.
        TellSize(hwnd, kSizeRestored, client);
        PlatSendMessage(hwnd, kWmMove, 0, MakeLParam(client.left, client.top));
    }
    return wasVisible;
}

bool PlatIsIconic(PlatWindow *hwnd) {
    return PlatGetWindowLongPtr(hwnd, kGwlStyle) & kWsMinimize;
}

bool PlatIsZoomed(PlatWindow *hwnd) {
    return PlatGetWindowLongPtr(hwnd, kGwlStyle) & kWsMaximize;
}

bool PlatIsWindowVisible(PlatWindow *hwnd) {
    // Looks at the window's own bit alone; a hidden parent does not count.
    return PlatGetWindowLongPtr(hwnd, kGwlStyle) & kWsVisible;
}

bool PlatIsTopmost(PlatWindow *hwnd) {
    std::lock_guard<std::mutex> lock(S().lock);
    return IsWindowLocked(hwnd) && hwnd->topmost;
}

PlatWindow *PlatSetParent(PlatWindow *hwnd, PlatWindow *parent) {
    PlatWindow *previous;
    {
        std::lock_guard<std::mutex> lock(S().lock);
        // Null is returned both for a refusal and for a window that had no parent. A null parent
        // detaches the window.
        if (!IsWindowLocked(hwnd) || (parent && !IsWindowLocked(parent)) || parent == hwnd)
            return nullptr;
        // Only the link changes; the child style bit is left to the caller, and a window needs
        // both no parent and no child bit to count as top-level.
        previous = hwnd->parent;
        hwnd->parent = parent;
    }
    Notify(PlatHostChange::Style, hwnd);
    return previous;
}

PlatWindow *PlatGetParent(PlatWindow *hwnd) {
    std::lock_guard<std::mutex> lock(S().lock);
    return IsWindowLocked(hwnd) ? hwnd->parent : nullptr;
}

bool PlatSetWindowText(PlatWindow *hwnd, const char16_t *title) {
    {
        std::lock_guard<std::mutex> lock(S().lock);
        if (!IsWindowLocked(hwnd))
            return false;
        // The text is copied, so the caller may free its own at once; null sets an empty title.
        hwnd->title = title ? std::u16string(title) : std::u16string();
    }
    Notify(PlatHostChange::Title, hwnd);
    return true;
}

bool PlatSetWindowTextA(PlatWindow *hwnd, const char *utf8Title) {
    return PlatSetWindowText(hwnd, PlatUtf8ToUtf16(utf8Title ? utf8Title : "").c_str());
}

bool PlatGetWindowRect(PlatWindow *hwnd, PlatRect *out) {
    std::lock_guard<std::mutex> lock(S().lock);
    if (!out || S().failQueries || !IsWindowLocked(hwnd))
        return false;
    *out = OuterLocked(hwnd);
    return true;
}

bool PlatSystemParametersInfo(uint32_t action, uint32_t, void *data, uint32_t) {
    if (!data)
        return false;
    std::lock_guard<std::mutex> lock(S().lock);
    switch (action) {
    case kSpiGetWorkArea:
        *static_cast<PlatRect *>(data) = S().workAreaSet ? S().workArea : S().screen;
        return true;
    case kSpiGetStickyKeys:
    case kSpiSetStickyKeys: {
        auto *keys = static_cast<PlatStickyKeys *>(data);
        // The structure has to carry its own size, as on Win32; a mismatch is refused before the
        // flags are touched.
        if (keys->cbSize != sizeof(PlatStickyKeys))
            return false;
        if (action == kSpiGetStickyKeys)
            keys->dwFlags = S().stickyFlags;
        else
            S().stickyFlags = keys->dwFlags;
        return true;
    }
    default:
        return false;
    }
}

int32_t PlatGetSystemMetrics(int32_t index) {
    std::lock_guard<std::mutex> lock(S().lock);
    switch (index) {
    case kSmCxScreen: return S().screen.right - S().screen.left;
    case kSmCyScreen: return S().screen.bottom - S().screen.top;
    case kSmCxCursor:
    case kSmCyCursor: return 32;
    default: return 0;
    }
}

namespace {
// The one monitor's handle: any address that is not null.
char g_monitor;
}  // namespace

PlatMonitor *PlatMonitorFromWindow(PlatWindow *hwnd, uint32_t flags) {
    // There is one monitor, so every live window is on it. A window that does not exist yields it
    // only when the caller asks for the nearest.
    if (!PlatIsWindow(hwnd) && flags != kMonitorDefaultToNearest)
        return nullptr;
    return reinterpret_cast<PlatMonitor *>(&g_monitor);
}

bool PlatGetMonitorInfo(PlatMonitor *monitor, PlatMonitorInfo *info) {
    if (monitor != reinterpret_cast<PlatMonitor *>(&g_monitor) || !info || info->cbSize != sizeof *info)
        return false;
    // These calls lock for themselves, so the lock must not be held here; it is not recursive.
    info->rcMonitor = {0, 0, PlatGetSystemMetrics(kSmCxScreen), PlatGetSystemMetrics(kSmCyScreen)};
    PlatSystemParametersInfo(kSpiGetWorkArea, 0, &info->rcWork, 0);
    info->dwFlags = 1;
    return true;
}

bool PlatSetPriorityClass(uint32_t) {
    // Accepted without effect, so callers carry on as if the priority had been set.
    return true;
}

PlatCursor *PlatSetCursor(PlatCursor *cursor) {
    PlatCursor *previous;
    {
        std::lock_guard<std::mutex> lock(S().lock);
        previous = S().shape;
        S().shape = cursor;
    }
    // WM_SETCURSOR comes with each move over the client area and mostly sets the same shape again;
    // the host is troubled only by a real change.
    if (previous != cursor)
        Notify(PlatHostChange::Cursor, nullptr);
    return previous;
}

PlatCursor *PlatGetCursor() {
    std::lock_guard<std::mutex> lock(S().lock);
    return S().shape;
}

// Forgets a cursor that is about to be freed wherever the seam holds it.
void PlatWindowForgetCursor(PlatCursor *cursor) {
    bool current = false;
    {
        std::lock_guard<std::mutex> lock(S().lock);
        // A class that kept the pointer would put a freed cursor on display at the next
        // WM_SETCURSOR, so this has to run before the cursor is released.
        for (const auto &c : S().classes) {
            if (c->cursor == cursor)
                c->cursor = nullptr;
            if (c->icon == cursor)
                c->icon = nullptr;
        }
        current = S().shape == cursor;
        if (current)
            S().shape = nullptr;
    }
    if (current)
        Notify(PlatHostChange::Cursor, nullptr);
}

// ---------------------------------------------------------------------------
// The host's side
// ---------------------------------------------------------------------------
void PlatSetWindowHost(PlatHostNotify notify) {
    std::lock_guard<std::mutex> lock(S().lock);
    S().host = notify;
}

void PlatSetMessageSourceEx(bool (*poll)(bool wait), void (*wake)()) {
    std::lock_guard<std::mutex> lock(S().lock);
    // Replaces the poll and its wake hook together. While it is set, it is used instead of the
    // plain source; passing null for both returns to that one.
    S().sourceEx = poll;
    S().wake = wake;
}

bool PlatWindowIsTopLevel(PlatWindow *hwnd) {
    std::lock_guard<std::mutex> lock(S().lock);
    return IsWindowLocked(hwnd) && !hwnd->parent && !(hwnd->style & kWsChild);
}

std::u16string PlatWindowTitle(PlatWindow *hwnd) {
    std::lock_guard<std::mutex> lock(S().lock);
    return IsWindowLocked(hwnd) ? hwnd->title : std::u16string();
}

uint32_t PlatWindowClassStyle(PlatWindow *hwnd) {
    std::lock_guard<std::mutex> lock(S().lock);
    return IsWindowLocked(hwnd) && hwnd->cls ? hwnd->cls->style : 0;
}

void PlatWindowSetHostData(PlatWindow *hwnd, void *data) {
    std::lock_guard<std::mutex> lock(S().lock);
    if (IsWindowLocked(hwnd))
        hwnd->hostData = data;
}

void *PlatWindowHostData(PlatWindow *hwnd) {
    std::lock_guard<std::mutex> lock(S().lock);
    return IsWindowLocked(hwnd) ? hwnd->hostData : nullptr;
}

int32_t PlatCursorDisplayCount() {
    // The raw count from PlatShowCursor; it goes negative when hides outnumber shows.
    std::lock_guard<std::mutex> lock(S().lock);
    return S().showCount;
}

bool PlatClipRect(PlatRect *out) {
    std::lock_guard<std::mutex> lock(S().lock);
    // Leaves out untouched and returns false when no clip is set, whereas PlatGetClipCursor falls
    // back to the screen.
    if (out && S().clipped)
        *out = S().clip;
    return S().clipped;
}

void PlatWindowSetFrameInsets(PlatWindow *hwnd, const PlatRect &insets) {
    std::lock_guard<std::mutex> lock(S().lock);
    // Only the outer rectangle changes with the insets: the client area stays where it is, and no
    // message is sent.
    if (IsWindowLocked(hwnd))
        hwnd->insets = insets;
}

void PlatSetWorkArea(const PlatRect &workArea) {
    std::lock_guard<std::mutex> lock(S().lock);
    S().workArea = workArea;
    // Until this is set, maximising and the work-area query use the whole screen, also after the
    // screen has changed.
    S().workAreaSet = true;
}

void PlatSetAppActive(bool active) {
    std::lock_guard<std::mutex> lock(S().lock);
    S().appActive = active;
}

bool PlatIsAppActive() {
    std::lock_guard<std::mutex> lock(S().lock);
    return S().appActive;
}

void PlatInputChar(char16_t unit) {
    State &s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    if (!s.focus)
        return;
    const bool alt = Down(s.asyncKeys, kVkMenu);
    // Alt alone makes it a shortcut; Ctrl with Alt is AltGr text and stays a plain WM_CHAR,
    // matching the rule for keys.
    const bool system = alt && !Down(s.asyncKeys, kVkControl);
    PostLocked(s.focus, system ? kWmSysChar : kWmChar, unit, 1 | (alt ? kKeyParamAltDown : 0));
}

void PlatSetHostTypesText(bool hostTypes) {
    std::lock_guard<std::mutex> lock(S().lock);
    S().hostTypesText = hostTypes;
}

void PlatInputMouseLeave() {
    std::lock_guard<std::mutex> lock(S().lock);
    State &s = S();
    // The pointer has left the host's windows altogether, so no position is compared. A capturing
    // window still gets its input and is not told.
    if (!s.tracked || s.capture == s.tracked)
        return;
    PostLocked(s.tracked, kWmMouseLeave, 0, 0);
    s.tracked = nullptr;
}

void PlatPostToTopLevel(uint32_t message, PlatWParam wparam, PlatLParam lparam) {
    std::lock_guard<std::mutex> lock(S().lock);
    for (PlatWindow *w : S().windows)
        if (!w->parent && !(w->style & kWsChild))
            PostLocked(w, message, wparam, lparam);
}

void PlatInputComposition(const char16_t *text, size_t length, int32_t caret) {
    State &s = S();
    std::lock_guard<std::mutex> lock(s.lock);
    // The messages depend on the change: empty to text sends start and composition, text to text
    // composition alone, text to empty composition and end, and empty to empty nothing.
    const bool was = !s.composition.empty();
    // Stored before the messages are posted and even without a focus. The messages carry no
    // string; the receiver fetches the latest through PlatGetComposition, so several quick changes
    // may all read the last text.
    s.composition.assign(text ? text : u"", text ? length : 0);
    s.compositionCaret = caret;
    if (!s.focus)
        return;
    if (!was && s.composition.empty())
        return;
    if (!was)
        PostLocked(s.focus, kWmImeStartComposition, 0, 0);
    if (!s.composition.empty()) {
        PostLocked(s.focus, kWmImeComposition, s.composition.back(), kGcsCompStr | kGcsCursorPos);
    } else {
        // The composition string is now empty: the composition is taken out
        // of the edit control's text before it ends; what the input method
        // committed arrives as typed text.
        PostLocked(s.focus, kWmImeComposition, 0, kGcsCompStr | kGcsCursorPos);
        PostLocked(s.focus, kWmImeEndComposition, 0, 0);
    }
}

void PlatSetCompositionRect(const PlatRect &screenRect) {
    PlatWindow *focus;
    {
        std::lock_guard<std::mutex> lock(S().lock);
        S().compositionRect = screenRect;
        S().compositionRectSet = true;
        // Taken under the same lock as the rectangle, so the host is told of the window that had
        // the focus when it was set; this may be null.
        focus = S().focus;
    }
    Notify(PlatHostChange::CompositionRect, focus);
}

bool PlatGetCompositionRect(PlatRect *out) {
    std::lock_guard<std::mutex> lock(S().lock);
    if (S().compositionRectSet)
        *out = S().compositionRect;
    return S().compositionRectSet;
}

void PlatGetComposition(std::u16string *text, int32_t *caret) {
    std::lock_guard<std::mutex> lock(S().lock);
    // Either pointer may be null when the caller wants just the other; reading both in one call
    // gives a text and a caret that belong together.
    if (text)
        *text = S().composition;
    if (caret)
        *caret = S().compositionCaret;
}
