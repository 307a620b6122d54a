// Non-client handling: a frame's procedure answers the hit test with a
// non-client code, and dragging its caption moves it, dragging a border or
// corner resizes it, and pressing and releasing on its close box closes it.
// One drag state serves the whole system: there is one mouse.
#include <cstring>

#include "Engine/Frame/FrPriv.h"
#include "Text/TextApi.h"

namespace {

enum : uint32_t {
    kCodeClose = 2,
    kCodeFirstEdge = 4,  // corners 4..7, edges 8..11
    kCodeLastEdge = 11,
    kCodeCaption = 12,
};
constexpr float kThresholdSquared = 16.0f;  // more than 4 units
constexpr float kMinSide = 10.0f;

// start holds the press point as fractions of the screen, while startPos, startW and startH are in
// frame units. started stays 0 until the drag passes the threshold. pressed and hover use 0 for no
// code.
struct NonclientState {
    CFrame *frame = nullptr;
    uint32_t pressed = 0, hover = 0;
    float start[2] = {};
    uint32_t started = 0;
    FrPoint startPos{};
    float startW = 0.0f, startH = 0.0f;
    uint32_t cursor = 0;
};
NonclientState g_nc;

bool IsEdge(uint32_t code) {
    return code >= kCodeFirstEdge && code <= kCodeLastEdge;
}

uint32_t CursorOf(uint32_t code) {
    // Opposite corners and opposite edges share a cursor: codes 4 and 6 give 5, codes 8 and 10
    // give 3. Codes outside 4..11 give 0.
    static constexpr uint32_t kCursors[] = {5, 4, 5, 4, 3, 2, 3, 2};  // codes 4..11
    return IsEdge(code) ? kCursors[code - kCodeFirstEdge] : 0;
}

void SetCursor(uint32_t code) {
    const uint32_t index = CursorOf(code);
    if (index != g_nc.cursor) {
        g_nc.cursor = index;
        FrCursorSetDefault(index);
    }
}

// Codes of 32 or more are a procedure's own: they are reported but cannot
// enter the mask.
uint32_t Bit(uint32_t code) {
    return code < 32 ? 1u << code : 0u;
}

// Sends the frame both codes and a mask of what changed, with the old and the new code of each
// pair set. Pressing the caption from rest goes from 0 to 12 in both, so the mask is 1 | 0x1000 =
// 0x1001. Nothing is sent when neither code changed.
void SetHitState(CFrame *frame, uint32_t pressed, uint32_t hover, uint32_t value) {
    if (pressed == g_nc.pressed && hover == g_nc.hover)
        return;
    uint32_t mask = 0;
    if (pressed != g_nc.pressed) {
        mask |= Bit(g_nc.pressed) | Bit(pressed);
        // Stored before the message goes out, so a procedure that asks for the hit state while
        // handling it reads the new codes.
        g_nc.pressed = pressed;
    }
    if (hover != g_nc.hover) {
        mask |= Bit(g_nc.hover) | Bit(hover);
        g_nc.hover = hover;
    }
    const FrHitStateMsg msg{value, mask, pressed, hover};
    FrSendInternal(&frame->msg, kFrMsgNonClient, reinterpret_cast<uintptr_t>(&msg), nullptr);
}

// The drag in frame units; false until it passed the threshold once.
bool Delta(CFrame *frame, float x, float y, uint32_t bit, uint32_t message, FrPoint *d) {
    float sw = 0.0f, sh = 0.0f;
    FrGetScreenSize(&sw, &sh);
    *d = FrPoint{(x - g_nc.start[0]) * sw, (y - g_nc.start[1]) * sh};
    // Moving by 1/256 of a screen 1024 units wide is exactly 4 units, squared 16, and does not
    // start the drag yet. Once started, the test is skipped, so dragging back close to the press
    // point still moves the frame. The full distance counts, including those first units.
    if (!g_nc.started) {
        if (d->x * d->x + d->y * d->y <= kThresholdSquared)
            return false;
        // Set before the begin message, so a mouse move handled inside that message does not begin
        // the drag a second time.
        g_nc.started = 1;
        FrStateChange(frame, bit, 0, 0);
        FrSendInternal(&frame->msg, message, 0, nullptr);
        if (!FrIsValid(frame->msg.handle) || g_nc.frame != frame)
            return false;
    }
    return true;
}

void MoveDrag(CFrame *frame, float x, float y) {
    FrPoint d{};
    if (!Delta(frame, x, y, kFrStateNonClientA, kFrMsgMoveBegin, &d))
        return;
    // Mouse y grows upwards but the position is counted from the top, so y is subtracted. The
    // target comes from the start position rather than the current one, so repeated moves do not
    // add up errors.
    const FrPoint at{g_nc.startPos.x + d.x, g_nc.startPos.y - d.y};
    FrRectSetPosFromTop(frame, &at);
}

void ResizeDrag(CFrame *frame, uint32_t code, float x, float y) {
    FrPoint d{};
    if (!Delta(frame, x, y, kFrStateNonClientB, kFrMsgResizeBegin, &d))
        return;
    // A corner sets one horizontal and one vertical flag: 4 is top left, 5 top right, 6 bottom
    // right, 7 bottom left. The edges 8, 9, 10 and 11 are top, right, bottom and left.
    const bool left = code == 4 || code == 7 || code == 11;
    const bool right = code == 5 || code == 6 || code == 9;
    const bool top = code == 4 || code == 5 || code == 8;
    const bool bottom = code == 6 || code == 7 || code == 10;
    float w = g_nc.startW, h = g_nc.startH;
    // Only a side being dragged gets the floor of 10. The other keeps its start value, which can
    // be the 0 stored at the press for a measured side.
    if (left || right) {
        w = left ? g_nc.startW - d.x : g_nc.startW + d.x;
        if (w <= kMinSide)
            w = kMinSide;
    }
    if (top || bottom) {
        h = top ? g_nc.startH + d.y : g_nc.startH - d.y;
        if (h <= kMinSide)
            h = kMinSide;
    }
    // A limit of 0 means none. The maximum is applied last and wins a conflict: minimum 200 with
    // maximum 150 gives 150.
    const FrSizeInt minSize = FrGetMinSize(frame->msg.handle);
    if (minSize.w && w < float(minSize.w))
        w = float(minSize.w);
    if (minSize.h && h < float(minSize.h))
        h = float(minSize.h);
    const int16_t *maxSize = frame->rect.maxSize;
    if (maxSize[0] && w > float(maxSize[0]))
        w = float(maxSize[0]);
    if (maxSize[1] && h > float(maxSize[1]))
        h = float(maxSize[1]);
    // Dragging the left or top edge must keep the opposite edge in place, so the position shifts
    // by the change in size after limiting. With x 100, width 200 and d.x -30, the width becomes
    // 230 and x 70, and the right edge stays at 300. Using d.x directly would push the frame along
    // once a limit is reached.
    FrPoint at = g_nc.startPos;
    if (left)
        at.x = g_nc.startPos.x - (w - g_nc.startW);
    if (top)
        at.y = g_nc.startPos.y + (g_nc.startH - h);
    FrRectSetPosFromTop(frame, &at);
    const FrSize size{w, h};
    FrSetSize(frame->msg.handle, &size);
}

float Clamp01(float v) {
    return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
}


// ---------------------------------------------------------------------------
// Texts: each array holds the encoded text and its terminator, then, once
// decoding answered, the decoded text and its terminator.
// ---------------------------------------------------------------------------
struct NonclientText {
    // The sort key of the table, compared by address. An array count of 0 means that text was
    // never set.
    CFrame *key;
    CArray<char16_t> keyText{128};
    CArray<char16_t> text{128};
};

struct TextTable {
    CArray<NonclientText *> entries{7};
};
TextTable g_texts;

// The first entry whose frame is not below the frame's address.
uint32_t LowerBound(const CFrame *frame) {
    uint32_t lo = 0, hi = g_texts.entries.count;
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        // Compared as integers because the language gives no dependable order for < on pointers to
        // unrelated objects.
        if (reinterpret_cast<uintptr_t>(g_texts.entries.data[mid]->key) < reinterpret_cast<uintptr_t>(frame))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

NonclientText *Find(const CFrame *frame) {
    const uint32_t at = LowerBound(frame);
    // The lower bound may be a neighbour's entry or the end of the table, so the key must match
    // too.
    return at < g_texts.entries.count && g_texts.entries.data[at]->key == frame ? g_texts.entries.data[at] : nullptr;
}

NonclientText *FindOrInsert(CFrame *frame) {
    if (NonclientText *e = Find(frame))
        return e;
    const uint32_t at = LowerBound(frame);
    auto *e = new (MEM_ALLOC(sizeof(NonclientText), 0)) NonclientText{};
    e->key = frame;
    const uint32_t n = g_texts.entries.count;
    ArraySetCount(&g_texts.entries, n + 1, 0);
    // Opens the gap that keeps the table sorted for the binary search. With 3 entries and at = 1,
    // entries 1 and 2 move to 2 and 3.
    ArrayMoveElements(&g_texts.entries, at + 1, at, n - at);
    g_texts.entries.data[at] = e;
    return e;
}

// Length includes the terminator and stops at the first one, so a decoded text behind it is not
// counted. Encoded "ab" followed by decoded "xyz" gives 3 out of a count of 7.
uint32_t EncodedLength(const CArray<char16_t> *a) {
    return a->count ? StrLenW(a->data) + 1 : 0;
}

void StoreEncoded(CArray<char16_t> *a, TextString encoded) {
    const uint32_t n = StrLenW(encoded) + 1;
    // Sizing to the encoded text alone also drops any decoded text left from before.
    ArraySetCount(a, n, 0);
    memcpy(a->data, encoded, n * sizeof(char16_t));
}

void AppendDecoded(CArray<char16_t> *a, const char16_t *text) {
    // Writing starts right behind the encoded text, so a second answer replaces the first instead
    // of following it.
    const uint32_t base = EncodedLength(a);
    const uint32_t n = StrLenW(text) + 1;
    ArraySetCount(a, base + n, 0);
    memcpy(a->data + base, text, n * sizeof(char16_t));
}

// Gives an empty text until an answer has been appended, that is, while the count is no larger
// than the encoded part.
const char16_t *Decoded(const CArray<char16_t> *a) {
    const uint32_t base = EncodedLength(a);
    return a->count > base ? a->data + base : u"";
}

// The entry is looked up by address before the frame is touched, and an answer without an entry is
// dropped. Invalidating the content lets the frame draw the new text.
void OnTextDecoded(void *param, const char16_t *text) {
    auto *frame = static_cast<CFrame *>(param);
    if (NonclientText *e = Find(frame)) {
        AppendDecoded(&e->text, text);
        FrContentInvalidate(&frame->content, 4, kFrLayersAll);
    }
}

void OnKeyTextDecoded(void *param, const char16_t *text) {
    auto *frame = static_cast<CFrame *>(param);
    if (NonclientText *e = Find(frame)) {
        AppendDecoded(&e->keyText, text);
        FrContentInvalidate(&frame->content, 4, kFrLayersAll);
    }
}

}  // namespace

void FrNonclientTextsDestroy(CFrame *frame) {
    // Only a frame with an entry can have requests outstanding.
    const uint32_t at = LowerBound(frame);
    if (at >= g_texts.entries.count || g_texts.entries.data[at]->key != frame)
        return;
    // Both requests carry the raw frame pointer as their param, so they are cancelled before the
    // entry goes.
    TextCancelDecode(OnTextDecoded, frame);
    TextCancelDecode(OnKeyTextDecoded, frame);
    NonclientText *e = g_texts.entries.data[at];
    ArrayMoveElements(&g_texts.entries, at, at + 1, g_texts.entries.count - at - 1);
    ArrayTruncate(&g_texts.entries, g_texts.entries.count - 1);
    // The entry was built by placement new in MEM_ALLOC memory, so its destructor, which ends its
    // two arrays, is called by hand before the memory is freed.
    e->~NonclientText();
    MemFree(e);
}

void FrNonclientRedecodeTexts() {
    for (uint32_t i = 0; i < g_texts.entries.count; ++i) {
        NonclientText *e = g_texts.entries.data[i];
        // An entry made by a key text alone has nothing to request here.
        if (!e->text.count)
            continue;
        TextCancelDecode(OnTextDecoded, e->key);
        // Cuts off the old decoded text but keeps the encoded one, which is the source of the new
        // request. Until the answer comes, the text reads as empty.
        ArrayTruncate(&e->text, EncodedLength(&e->text));
        TextDecodeRequest(e->text.data, OnTextDecoded, e->key);
    }
}

void FrNonclientSetText(CFrame *f, TextString text) {
    ASSERT(text);
    NonclientText *e = FindOrInsert(f);
    // Cancelled before the new text is stored, otherwise a late answer to the old text would be
    // appended behind the new one.
    TextCancelDecode(OnTextDecoded, f);
    StoreEncoded(&e->text, text);
    TextDecodeRequest(e->text.data, OnTextDecoded, f);
}

void FrNonclientSetKeyText(CFrame *f, TextString text) {
    ASSERT(text);
    NonclientText *e = FindOrInsert(f);
    TextCancelDecode(OnKeyTextDecoded, f);
    StoreEncoded(&e->keyText, text);
    TextDecodeRequest(e->keyText.data, OnKeyTextDecoded, f);
}

void FrSetNonclientText(HFrame frame, TextString text) {
    ASSERT(text);
    FrNonclientSetText(FrLookup(frame), text);
}

void FrSetNonclientKeyText(HFrame frame, TextString text) {
    ASSERT(text);
    FrNonclientSetKeyText(FrLookup(frame), text);
}

const char16_t *FrGetNonclientText(HFrame frame) {
    const NonclientText *e = Find(FrLookup(frame));
    if (!e)
        return u"";
    ASSERTMSG(e->text.count, "FrNonclient: a frame with only a key text");
    // The pointer leads into the entry's own array, so callers must not keep it across a new text,
    // a redecode or the frame's destruction.
    return Decoded(&e->text);
}

const char16_t *FrGetNonclientKeyText(HFrame frame) {
    const NonclientText *e = Find(FrLookup(frame));
    return e ? Decoded(&e->keyText) : u"";
}

namespace {
}  // namespace

void FrNonclientCapture(CFrame *frame) {
    g_nc.frame = frame;
}

void FrNonclientRelease(CFrame *frame) {
    // Sent while the frame is still the current one, so its procedure can still query the hit
    // state. Clearing the pointer afterwards also meets the condition FrNonclientDestroy asserts.
    SetHitState(frame, 0, 0, 0);
    g_nc.frame = nullptr;
}

CFrame *FrNonclientCurrent() {
    return g_nc.frame;
}

void FrNonclientButtonDown(CFrame *frame, const EvtMouseRecord *e, uint32_t code) {
    if (e->held != 1)
        return;
    g_nc.start[0] = e->x;
    g_nc.start[1] = e->y;
    // Each accepted press has to pass the threshold again before it moves or resizes anything.
    g_nc.started = 0;
    if (IsEdge(code)) {
        g_nc.startPos = FrRectGetPosFromTop(frame);
        const float *r = frame->rect.frame;
        g_nc.startW = r[2] - r[0];
        g_nc.startH = r[3] - r[1];
        FrPlacement placement{};
        FrGetPlacement(frame->msg.handle, &placement);
        // A dimension the frame measures for itself stays measured.
        if ((code == 8 || code == 10) && placement.x1 == placement.x2)
            g_nc.startW = 0.0f;
        if ((code == 9 || code == 11) && placement.y1 == placement.y2)
            g_nc.startH = 0.0f;
    } else if (code == kCodeCaption) {
        g_nc.startPos = FrRectGetPosFromTop(frame);
    } else if (code != kCodeClose) {
        return;
    }
    SetCursor(code);
    // From here on the stored pressed code, not the code under the mouse, decides what moves and
    // the release do.
    SetHitState(frame, code, code, e->flags);
}

void FrNonclientMouseMove(CFrame *frame, const EvtMouseRecord *e, uint32_t code) {
    // Clamped so that a drag stops at the screen's border when the mouse reports a point outside
    // it.
    const float x = Clamp01(e->x), y = Clamp01(e->y);
    uint32_t hover = code;
    const uint32_t pressed = g_nc.pressed;
    if (IsEdge(pressed)) {
        ResizeDrag(frame, pressed, x, y);
        // While a drag runs, hover stays on the pressed part even if the mouse slips off it. A
        // pressed close box differs: moving from it onto the caption reports pressed 2, hover 12.
        hover = pressed;
    } else if (pressed == kCodeCaption) {
        MoveDrag(frame, x, y);
        hover = pressed;
    } else if (pressed != kCodeClose) {
        SetCursor(code);
    }
    if (FrIsValid(frame->msg.handle))
        SetHitState(frame, pressed, hover, e->flags);
}

void FrNonclientButtonUp(CFrame *frame, const EvtMouseRecord *e, uint32_t code) {
    const uint32_t pressed = g_nc.pressed;
    if (IsEdge(pressed)) {
        // The end message pairs with the begin message, so a click that never passed the threshold
        // sends neither.
        if (g_nc.started) {
            FrStateChange(frame, 0, kFrStateNonClientB, 0);
            FrSendInternal(&frame->msg, kFrMsgResizeEnd, 0, nullptr);
        }
    } else if (pressed == kCodeCaption) {
        if (g_nc.started) {
            FrStateChange(frame, 0, kFrStateNonClientA, 0);
            FrSendInternal(&frame->msg, kFrMsgMoveEnd, 0, nullptr);
        }
    } else if (pressed == kCodeClose && code == kCodeClose) {
        // The handle is copied first because closing may destroy the frame, and the record must
        // not be read after that. Releasing anywhere but on the close box closes nothing.
        const HFrame handle = frame->msg.handle;
        FrClose(handle);
        if (!FrIsValid(handle))
            return;
    }
    g_nc.started = 0;
    if (!FrIsValid(frame->msg.handle))
        return;
    SetCursor(code);
    SetHitState(frame, 0, code, e->flags);
}

// There is one state for the whole system, so a frame other than the current one gets 0 for both.
void FrNonclientGetHitState(CFrame *frame, uint32_t *pressed, uint32_t *hover) {
    const bool current = frame == g_nc.frame;
    *pressed = current ? g_nc.pressed : 0;
    *hover = current ? g_nc.hover : 0;
}

void FrNonclientDestroy(CFrame *frame) {
    // The state holds a plain pointer that would dangle, so the frame has to be released before it
    // is destroyed.
    ASSERTMSG(frame != g_nc.frame, "FrNonclient: the current non-client frame is destroyed");
    FrNonclientTextsDestroy(frame);
}

#if VD_TEST_BUILD
void FrNonclientResetForTest() {
    g_nc = NonclientState{};
    // Each call removes the entry it is given, so the first slot holds a new one every time until
    // the table is empty.
    while (g_texts.entries.count)
        FrNonclientTextsDestroy(g_texts.entries.data[0]->key);
}
#endif
