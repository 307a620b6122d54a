// Dialog windows: records, canvas, pump, timer and text drawing.
#include "Base/os/OsWindow.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Base/os/OsApi.h"
#include "Base/os/OsFont.h"
#include "Base/os/OsSys.h"
#include "Base/os/OsWindowPriv.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/RtlUtf.h"
#include "Platform/PlatApi.h"
#include "Platform/PlatCanvas.h"

namespace {

struct Font {
    uint32_t height;  // magnitude
    uint32_t bold;
    uint32_t underline;
};

struct Record {
    uint8_t *canvas;  // null until the first paint
    CArray<Font> *fonts;
    bool painting;
    OsWindow *owner;
    uint32_t width;
    uint32_t height;
    PlatWindow *hwnd;
    uint32_t timerMs;  // 0: no timer
    uint32_t timerLast;
};

struct Title {
    PlatWindow *hwnd;
    char16_t *text;
};

struct State {
    CArray<Record> *records = nullptr;  // grow hint 5
    CArray<uint32_t> *freeIndexes = nullptr;  // grow hint 64
    uint32_t open = 0;
    PlatWindow *last = nullptr;
    uint32_t screenWidth = 0;  // 0: from VD_SCREEN_SIZE or the display's
    uint32_t screenHeight = 0;
    int32_t enterMs = -1;  // -1: from VD_HEADLESS_ENTER_MS
    uint32_t idleSince = 0;
    uint32_t dumpCount = 0;
    CArray<PlatWindow *> minimized{8};
    CArray<Title> titles{8};
};

State &S() {
    static State state;
    return state;
}

constexpr uint32_t kNoRecord = 0xFFFFFFFFu;
constexpr uint32_t kDefaultEnterMs = 1000;
constexpr uint32_t kNeverEnter = 0xFFFFFFFFu;
constexpr uint32_t kEnterScanCode = 0x1C;

Record *RecordOf(OsWindow *window) {
    State &s = S();
    if (!window || !s.records || window->m_osRecord >= s.records->count)
        return nullptr;
    Record *r = &(*s.records)[window->m_osRecord];
    return r->owner == window ? r : nullptr;
}

Record *RecordOfHandle(PlatWindow *hwnd) {
    State &s = S();
    if (!s.records || !hwnd)
        return nullptr;
    for (Record &r : *s.records)
        if (r.owner && r.hwnd == hwnd)
            return &r;
    return nullptr;
}

void ScreenSize(uint32_t *w, uint32_t *h) {
    State &s = S();
    if (s.screenWidth) {
        *w = s.screenWidth;
        *h = s.screenHeight;
        return;
    }
    // The display the host found (a 1024 x 768 screen centres the splash
    // on it, not half off it); the window seam's 1920 x 1080 without one.
    const int32_t dw = PlatGetSystemMetrics(kSmCxScreen), dh = PlatGetSystemMetrics(kSmCyScreen);
    *w = dw > 0 ? uint32_t(dw) : 1920;
    *h = dh > 0 ? uint32_t(dh) : 1080;
    if (const char *v = PlatGetEnv("VD_SCREEN_SIZE")) {
        unsigned a = 0, b = 0;
        if (sscanf(v, "%ux%u", &a, &b) == 2 && a && b && a < 65536 && b < 65536) {
            *w = a;
            *h = b;
        }
    }
}

uint32_t EnterMs() {
    State &s = S();
    if (s.enterMs >= 0)
        return uint32_t(s.enterMs);
    if (const char *v = PlatGetEnv("VD_HEADLESS_ENTER_MS")) {
        char *end = nullptr;
        const unsigned long ms = strtoul(v, &end, 10);
        if (end != v && !*end && ms < 0x7FFFFFFFul)
            return uint32_t(ms);
    }
    // Someone may be at a real display: never answer for them.
    return PlatHasDisplay() ? kNeverEnter : kDefaultEnterMs;
}

intptr_t WindowProc(PlatWindow *hwnd, uint32_t message, PlatWParam wparam, PlatLParam lparam) {
    State &s = S();
    if (message == kWmDestroy) {
        OsWindowSetText(hwnd, nullptr);  // the title goes with the window
        if (const PlatCanvasHost *host = PlatGetCanvasHost())
            host->hide(hwnd);
        if (s.last == hwnd)
            s.last = nullptr;
        if (Record *r = RecordOfHandle(hwnd))
            r->hwnd = nullptr;
        for (uint32_t i = 0; i < s.minimized.count; ++i)
            if (s.minimized[i] == hwnd) {
                s.minimized[i] = ArrayBack(&s.minimized);
                ArrayPop(&s.minimized);
                break;
            }
        return 0;
    }
    // Activation changes no thread priority here (the desktop schedules the
    // process alone); capture follows the left button so a press that leaves
    // the window still ends in a release here.
    if (message == kWmLButtonDown)
        PlatSetCapture(hwnd);
    else if (message == kWmLButtonUp)
        PlatReleaseCapture();
    if (message != kWmTimer)
        s.idleSince = PlatTickMs();
    Record *r = RecordOfHandle(hwnd);
    if (r) {
        const OsInputMsg msg = {hwnd, message, wparam, lparam, 0};
        OsInputEvent event;
        if (OsInputTranslate(&msg, &event))
            r->owner->OnInput(event);
    }
    return PlatDefWindowProc(hwnd, message, wparam, lparam);
}

void DumpCanvas(const Record &r) {
    State &s = S();
    const char *dir = PlatGetEnv("VD_CANVAS_DIR");
    if (!dir || !*dir)
        return;
    char header[32];
    const int n = snprintf(header, sizeof header, "P6\n%u %u\n255\n", r.width, r.height);
    const size_t pixels = size_t(r.width) * r.height;
    uint8_t *image = static_cast<uint8_t *>(MEM_ALLOC(size_t(n) + pixels * 3, 0));
    memcpy(image, header, size_t(n));
    for (size_t i = 0; i < pixels; ++i) {
        image[n + i * 3 + 0] = r.canvas[i * 3 + 2];
        image[n + i * 3 + 1] = r.canvas[i * 3 + 1];
        image[n + i * 3 + 2] = r.canvas[i * 3 + 0];
    }
    char path[1024];
    snprintf(path, sizeof path, "%s/canvas-%05u.ppm", dir, s.dumpCount++);
    if (!PlatReplaceSmallFile(path, image, size_t(n) + pixels * 3))
        LogPrintf(1, "OsWindow: cannot write %s", path);
    MemFree(image);
}

void Paint(Record *r) {
    if (r->painting)
        return;
    r->painting = true;
    const size_t bytes = size_t(r->width) * r->height * 3;
    if (!r->canvas)
        r->canvas = static_cast<uint8_t *>(MEM_ALLOC(bytes, 0));
    memset(r->canvas, kOsWindowFace, bytes);
    r->owner->OnPaint(r->canvas, r->width);
    if (const PlatCanvasHost *host = PlatGetCanvasHost())
        host->present(r->hwnd, r->canvas, r->width, r->height);
    DumpCanvas(*r);
    r->painting = false;
}

void FreeAllIfEmpty() {
    State &s = S();
    if (s.open)
        return;
    ArrayDestroy(s.records);
    delete s.records;
    s.records = nullptr;
    ArrayDestroy(s.freeIndexes);
    delete s.freeIndexes;
    s.freeIndexes = nullptr;
}

bool IsCjkPair() {
    const uint32_t cp = OsGetCodePageClass();
    const Language lang = OsGetUserLanguage();
    return (cp == kOsCodePageJapanese && lang == kLangJapanese) || (cp == kOsCodePageKorean && lang == kLangKorean) ||
           (cp == kOsCodePageChineseTrad && lang == kLangChineseTraditional) ||
           (cp == kOsCodePageChineseSimp && lang == kLangChineseSimplified);
}

const Font *FontOf(Record *r, uint32_t font) {
    if (!r || !r->fonts || font >= r->fonts->count)
        return nullptr;
    return &(*r->fonts)[font];
}

// Width of text[0 .. end) (end null: to the terminator).
uint32_t Measure(const Font &f, const char *text, const char *end) {
    uint32_t width = 0;
    while (*text && (!end || text < end)) {
        uint32_t cp;
        text += UtfDecode8(text, &cp);
        width += OsFontAdvance(cp, f.height, f.bold);
    }
    return width;
}

}  // namespace

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

OsWindow *OsWindowCreate(OsWindow *window, const char *title, uint32_t width, uint32_t height, uint32_t systemMenu) {
    ASSERT(window && width && height);
    (void)systemMenu;  // the close box is the host window's business
    State &s = S();
    if (!s.records) {
        s.records = new CArray<Record>(5);
        s.freeIndexes = new CArray<uint32_t>(64);
    }
    uint32_t index;
    if (s.freeIndexes->count)
        index = ArrayPop(s.freeIndexes);
    else {
        index = s.records->count;
        ArrayPush(s.records, Record{});
    }
    Record &r = (*s.records)[index];
    r = Record{};
    r.fonts = new CArray<Font>(32);
    r.owner = window;
    r.width = (width + 3) & ~3u;
    r.height = (height + 3) & ~3u;
    window->m_osRecord = index;
    ++s.open;

    uint32_t sw, sh;
    ScreenSize(&sw, &sh);
    PlatRect rect;
    rect.left = (int32_t(sw) - int32_t(r.width)) / 2;
    rect.top = (int32_t(sh) - int32_t(r.height)) / 2;
    rect.right = rect.left + int32_t(r.width);
    rect.bottom = rect.top + int32_t(r.height);
    s.idleSince = PlatTickMs();
    PlatWindow *hwnd = PlatWindowCreate(WindowProc, rect);
    (*s.records)[index].hwnd = hwnd;
    s.last = hwnd;
    PlatSetFocus(hwnd);
    if (title) {
        char16_t wide[256];
        OsAnsiToWide(wide, title, 256);
        OsWindowSetText(hwnd, wide);
    }
    if (const PlatCanvasHost *host = PlatGetCanvasHost())
        host->show(hwnd, title ? title : "", r.width, r.height);
    return window;
}

void OsWindowDestroy(OsWindow *window) {
    Record *r = RecordOf(window);
    if (!r)
        return;
    ASSERTMSG(!r->painting, "OsWindow: destroyed while painting");
    State &s = S();
    MemFree(r->canvas);
    ArrayDestroy(r->fonts);
    delete r->fonts;
    PlatWindow *hwnd = r->hwnd;
    const uint32_t index = window->m_osRecord;
    *r = Record{};
    if (hwnd)
        PlatWindowDestroy(hwnd);
    window->m_osRecord = kNoRecord;
    ArrayPush(s.freeIndexes, index);
    --s.open;
    FreeAllIfEmpty();
}

uint32_t OsWindowClose(OsWindow *window) {
    Record *r = RecordOf(window);
    if (!r || !r->hwnd)
        return 0;
    return PlatWindowDestroy(r->hwnd) ? 1 : 0;
}

PlatWindow *OsWindowGetHandle(OsWindow *window) {
    Record *r = RecordOf(window);
    return r ? r->hwnd : nullptr;
}

uint32_t OsWindowGetWidth(OsWindow *window) {
    Record *r = RecordOf(window);
    return r ? r->width : 0;
}

uint32_t OsWindowGetHeight(OsWindow *window) {
    Record *r = RecordOf(window);
    return r ? r->height : 0;
}

const uint8_t *OsWindowGetCanvas(OsWindow *window) {
    Record *r = RecordOf(window);
    return r ? r->canvas : nullptr;
}

PlatWindow *OsWindowGetLast() {
    return S().last;
}

// ---------------------------------------------------------------------------
// Pump and timer
// ---------------------------------------------------------------------------

namespace {

// Dialog windows whose system window still exists.
uint32_t LiveCount() {
    State &s = S();
    uint32_t n = 0;
    for (uint32_t i = 0; s.records && i < s.records->count; ++i)
        n += (*s.records)[i].owner && (*s.records)[i].hwnd ? 1 : 0;
    return n;
}

}  // namespace

uint32_t OsWindowPump(uint32_t wait) {
    State &s = S();
    if (!LiveCount())
        return 0;
    for (;;) {
        // A due timer becomes a WM_TIMER message, as the system makes one
        // when the queue is otherwise empty.
        const uint32_t now = PlatTickMs();
        for (uint32_t i = 0; s.records && i < s.records->count; ++i) {
            Record &r = (*s.records)[i];
            if (r.owner && r.hwnd && r.timerMs && now - r.timerLast >= r.timerMs) {
                r.timerLast = now;
                PlatPostMessage(r.hwnd, kWmTimer, 1, 0);
            }
        }
        PlatMsg msg;
        if (PlatPeekMessage(&msg, true)) {
            if (msg.message != kWmQuit) {
                PlatTranslateMessage(&msg);
                PlatDispatchMessage(&msg);
            }
            return 1;
        }
        // Idle: every open window's idle operation. It may destroy windows.
        for (uint32_t i = 0; s.records && i < s.records->count; ++i) {
            OsWindow *owner = (*s.records)[i].owner;
            if (owner)
                owner->OnIdle();
        }
        if (!LiveCount())
            return 0;
        // Nobody at the keyboard of a headless run: press Enter for the user.
        const uint32_t enterMs = EnterMs();
        if (enterMs != kNeverEnter && PlatTickMs() - s.idleSince >= enterMs && RecordOfHandle(PlatGetFocus())) {
            LogPrintf(1, "OsWindow: no input for %u ms, pressing Enter", enterMs);
            s.idleSince = PlatTickMs();
            PlatInputKey(kEnterScanCode, false, true);
            PlatInputKey(kEnterScanCode, false, false);
            continue;
        }
        if (!wait)
            return 1;
        PlatSleepMs(1);
    }
}

void OsWindowSetTimer(OsWindow *window, uint32_t ms) {
    if (Record *r = RecordOf(window)) {
        r->timerMs = std::max(1u, ms);
        r->timerLast = PlatTickMs();
    }
}

void OsWindowKillTimer(OsWindow *window) {
    if (Record *r = RecordOf(window))
        r->timerMs = 0;
}

// ---------------------------------------------------------------------------
// Fonts and text
// ---------------------------------------------------------------------------

uint32_t OsWindowAddFont(OsWindow *window, int32_t height, uint32_t bold, uint32_t underline) {
    Record *r = RecordOf(window);
    ASSERT(r);
    const uint32_t magnitude = height < 0 ? uint32_t(-int64_t(height)) : uint32_t(height);
    return ArrayPush(r->fonts, Font{std::max(1u, magnitude), bold ? 1u : 0u, underline ? 1u : 0u}) - 1;
}

uint32_t OsWindowFontHeight(OsWindow *window, uint32_t font) {
    const Font *f = FontOf(RecordOf(window), font);
    return f ? f->height : 0;
}

uint32_t OsWindowLineGap(OsWindow *window, uint32_t font) {
    const Font *f = FontOf(RecordOf(window), font);
    if (!f || OsGetCodePageClass() == 0 || OsGetUserLanguage() == kLangEnglish)
        return 0;
    return f->height <= 11 ? 1 : f->height <= 17 ? 2 : 3;
}

uint32_t OsWindowTextWidth(OsWindow *window, uint32_t font, const char *text) {
    Record *r = RecordOf(window);
    const Font *f = FontOf(r, font);
    if (!f || !r->painting || !text)
        return 0;
    return Measure(*f, text, nullptr);
}

void OsWindowDrawText(OsWindow *window, const OsDrawText &d) {
    if (d.next)
        *d.next = d.text;
    Record *r = RecordOf(window);
    const Font *f = FontOf(r, d.font);
    if (!f || !r->painting || !d.text)
        return;
    const char *start = d.text;
    const char *end = strchr(start, '\n');
    if (!end)
        end = start + strlen(start);
    const char *cut = end;
    if (d.flags & kOsTextWrap) {
        const int64_t room = int64_t(d.rect.right) - d.rect.left;
        int64_t used = 0;
        const char *p = start;
        while (p < end) {
            uint32_t cp;
            const uint32_t n = UtfDecode8(p, &cp);
            used += OsFontAdvance(cp, f->height, f->bold);
            // At least one character goes on each line, so wrapping ends.
            if (used > room && p != start)
                break;
            p += n;
        }
        cut = p;
        if (cut < end && !IsCjkPair()) {
            uint32_t first;
            const char *minimum = start + UtfDecode8(start, &first);
            for (const char *q = cut; q > minimum; --q)
                if (*q == ' ' || q[-1] == ' ') {
                    cut = q;
                    break;
                }
        }
    }
    // Horizontal and vertical placement.
    const int32_t width = int32_t(Measure(*f, start, cut));
    int32_t x = d.rect.left;
    if (d.flags & kOsTextRight)
        x = d.rect.right - width;
    else if (d.flags & kOsTextCenter)
        x = (d.rect.left + d.rect.right) / 2 - width / 2;
    int32_t y = d.rect.top;
    const int32_t fh = int32_t(f->height);
    if (d.flags & kOsTextBottom)
        y = d.rect.bottom - fh;
    else if ((d.flags & kOsTextVCenter) && d.rect.bottom - d.rect.top > fh)
        y = d.rect.top + (d.rect.bottom - d.rect.top - fh) / 2;
    OsFontCanvas canvas = {r->canvas, r->width, r->height, {0, 0, int32_t(r->width), int32_t(r->height)}};
    if (!(d.flags & kOsTextWrap)) {
        canvas.clip.left = std::max(canvas.clip.left, d.rect.left);
        canvas.clip.top = std::max(canvas.clip.top, d.rect.top);
        canvas.clip.right = std::min(canvas.clip.right, d.rect.right);
        canvas.clip.bottom = std::min(canvas.clip.bottom, d.rect.bottom);
    }
    for (const char *p = start; p < cut;) {
        uint32_t cp;
        p += UtfDecode8(p, &cp);
        x += int32_t(OsFontDrawChar(canvas, x, y, cp, f->height, f->bold, f->underline, d.colour));
    }
    // Where the next line starts: past blanks and one line feed.
    const char *next = cut;
    while (*next == ' ')
        ++next;
    if (*next == '\n')
        ++next;
    if (d.next)
        *d.next = next;
}

void OsWindowRepaint(OsWindow *window) {
    Record *r = RecordOf(window);
    if (r && r->hwnd)
        Paint(r);
}

// ---------------------------------------------------------------------------
// Any window
// ---------------------------------------------------------------------------

void OsWindowCenter(PlatWindow *hwnd) {
    PlatRect client;
    PlatPoint origin = {0, 0};
    if (!PlatWindowGetClientRect(hwnd, &client) || !PlatClientToScreen(hwnd, &origin))
        return;
    uint32_t sw, sh;
    ScreenSize(&sw, &sh);
    const int32_t w = client.right, h = client.bottom;
    PlatRect rect;
    rect.left = w > int32_t(sw) ? 0 : (int32_t(sw) - w) / 2;
    rect.top = h > int32_t(sh) ? 0 : (int32_t(sh) - h) / 2;
    rect.right = rect.left + w;
    rect.bottom = rect.top + h;
    PlatWindowSetScreenRect(hwnd, rect);
}

uint32_t OsWindowIsMinimized(PlatWindow *hwnd) {
    State &s = S();
    for (PlatWindow *w : s.minimized)
        if (w == hwnd)
            return 1;
    return 0;
}

uint32_t OsWindowMinimize(PlatWindow *hwnd) {
    if (!PlatIsWindow(hwnd))
        return 0;
    if (!OsWindowIsMinimized(hwnd))
        ArrayPush(&S().minimized, hwnd);
    return 1;
}

void OsWindowRestore(PlatWindow *hwnd) {
    State &s = S();
    for (uint32_t i = 0; i < s.minimized.count; ++i)
        if (s.minimized[i] == hwnd) {
            s.minimized[i] = ArrayBack(&s.minimized);
            ArrayPop(&s.minimized);
            return;
        }
}

// ---------------------------------------------------------------------------
// Titles
// ---------------------------------------------------------------------------

uint32_t OsWindowGetText(PlatWindow *hwnd, char16_t *out, uint32_t outChars) {
    if (!out || !outChars)
        return 0;
    out[0] = 0;
    for (const Title &t : S().titles)
        if (t.hwnd == hwnd) {
            uint32_t n = 0;
            while (t.text[n] && n + 1 < outChars) {
                out[n] = t.text[n];
                ++n;
            }
            // Never end on the first half of a pair.
            if (n && t.text[n] && out[n - 1] >= 0xD800 && out[n - 1] <= 0xDBFF)
                --n;
            out[n] = 0;
            return n;
        }
    return 0;
}

uint32_t OsWindowSetText(PlatWindow *hwnd, const char16_t *text) {
    State &s = S();
    for (uint32_t i = 0; i < s.titles.count; ++i)
        if (s.titles[i].hwnd == hwnd) {
            MemFree(s.titles[i].text);
            s.titles[i] = ArrayBack(&s.titles);
            ArrayPop(&s.titles);
            break;
        }
    if (!text)
        return 1;  // forgetting a title (the window goes)
    if (!PlatIsWindow(hwnd))
        return 0;
    uint32_t n = 0;
    while (text[n])
        ++n;
    auto *copy = static_cast<char16_t *>(MEM_ALLOC((n + 1) * sizeof(char16_t), 0));
    memcpy(copy, text, (n + 1) * sizeof(char16_t));
    ArrayPush(&s.titles, Title{hwnd, copy});
    return 1;
}

// ---------------------------------------------------------------------------
// Test hooks
// ---------------------------------------------------------------------------

#if VD_TEST_BUILD
void OsWindowSetScreenForTest(uint32_t width, uint32_t height) {
    S().screenWidth = width;
    S().screenHeight = height;
}

void OsWindowSetHeadlessEnterForTest(int32_t ms) {
    S().enterMs = ms;
}

uint32_t OsWindowRecordCountForTest() {
    return S().records ? S().records->count : 0;
}
#endif
