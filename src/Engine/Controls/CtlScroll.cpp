// The scroll bar: geometry recomputed from the last drawn size for every
// draw, press, move and repeat step; presses repeat on a frame timer; a
// glide spreads a change over a quarter of a second of ticks. The bar only
// asks its parent for steps and positions.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <new>

#include "Base/rtl/ExeBase.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlInt.h"
#include "Engine/Gr/GrBuild.h"

// The scroll bar's own messages that carry a record.
enum CtlScrollMsg : uint32_t {
    kCtlScrollMsgSpan = 76,
    kCtlScrollMsgRange = 79,
};
VD_UI_PAYLOAD(kCtlScrollMsgSpan, const CtlScrollSpan *)
VD_UI_PAYLOAD(kCtlScrollMsgRange, const CtlScrollRange *)

namespace {

constexpr uint32_t kRepeatTimer = 0;
// A held arrow or page area steps at once, then after 0.5 s, then every 0.1 s: Press arms the
// timer with the first value and the timer message re-arms it with the second.
constexpr float kRepeatFirst = 0.5f, kRepeatNext = 0.1f;
constexpr float kGlideSeconds = 0.25f;
constexpr float kMinThumb = 32.0f;
constexpr float kDefaultThickness = 12.0f, kDefaultLength = 24.0f;
constexpr uint32_t kLayerTrack = 4, kLayerThumb = 5;
// The thumb has a layer of its own, so a change of position, page or range can invalidate it
// without redrawing the arrows and the track.
constexpr uint32_t kMaskTrack = 1u << kLayerTrack, kMaskThumb = 1u << kLayerThumb;
enum : uint32_t { kKeyPageForward = 26, kKeyPageBack = 27 };
enum : uint32_t { kElemForwardArrow = 1, kElemBackArrow = 2, kElemTrack = 3, kElemThumb = 4 };

// Lives on the heap from message 75 until the glide's last tick, the next press or the bar's
// destruction. A null pointer in the bar means that no glide is running.
struct ScrollGlide {
    int32_t delta;  // the whole change asked for
    float elapsed;  // seconds since the start, at most kGlideSeconds
};

// The vertical bar; the horizontal one mirrors the axis through the virtual
// operations. Forward is the direction in which the position grows: toward
// low y on a vertical bar, toward high x on a horizontal one.
class CScrollBarV : public CCtlOwnDispatch<CScrollBarV> {
public:
    // The frame's object (CtlInstance.h), of the axis the style names.
    static constexpr FrProc kBaseProc = CtlDefProc;
    static CScrollBarV *New(const FrameMsg *msg);
    uintptr_t OnFrameMessage(const FrameMsg *msg, uintptr_t value, void *out);

    explicit CScrollBarV(HFrame f) { frame = f; }
    CScrollBarV(const CScrollBarV &) = delete;
    CScrollBarV &operator=(const CScrollBarV &) = delete;
    // Virtual because a horizontal bar is also held through a CScrollBarV pointer. It frees a
    // glide that is still running when the bar goes.
    virtual ~CScrollBarV() {
        if (glide)
            MemFree(glide);
    }
    virtual FrRectF ForwardArrowRect(float boundary) const { return {0.0f, 0.0f, size.w, boundary}; }
    virtual FrRectF BackArrowRect(float boundary) const { return {0.0f, boundary, size.w, size.h}; }
    // Takes its two edges in axis order, the forward side first and the back side second. The
    // horizontal override swaps them, since its forward side is the high x one, and so both bars
    // yield left below right and bottom below top.
    virtual FrRectF SpanRect(float from, float to) const { return {0.0f, from, size.w, to}; }
    // True when a lies nearer the back end than b. The test is strict, and the hit test and its
    // edges rely on this one comparison for both axes.
    virtual bool IsBeyond(float a, float b) const { return a > b; }
    // An arrow takes at most half the bar, so the two never overlap: at height 20 with arrows of
    // 12, both boundaries fall at 10 and the track is empty.
    virtual float ForwardBoundary(float arrow) const { return std::min(size.h / 2, arrow); }
    virtual float BackBoundary(float a) const { return size.h - a; }
    virtual float ThumbNearEdge(float far, float t) const { return far - t; }
    // q: the position to show (mirrored on a reversed bar).
    virtual float ThumbFarEdge(float b, float a, float s, float t, int32_t q) const {
        // While the thumb is held it follows the pointer and not the position, kept within the
        // track. It therefore moves smoothly between whole positions, and a position message does
        // not make it jump under the pointer.
        if (pressed == kCtlScrollPartThumb)
            return std::min(std::max(pointer + grab, a + t), b);
        return b - s * float(q - minimum);
    }
    // The distance of the pointer from the thumb's start edge at the range
    // minimum, less the grab.
    virtual float DragDistance(float b, float u) const { return b - u - grab; }
    float Across() const { return axis ? size.w : size.h; }
    float Along() const { return axis ? size.h : size.w; }

    // More than a record for message 71: the value kCtlScrollPartThumb switches ThumbFarEdge from
    // the position to the pointer, so setting or clearing it changes the geometry.
    uint32_t pressed = kCtlScrollPartNone;
    // Written by each draw and read by all geometry, so hit tests and drags work on what was last
    // drawn. It is zero until the first draw.
    FrSize size{0.0f, 0.0f};
    float pointer = 0.0f;
    uint32_t page = 0;
    // Changes only through messages 77, 78 and 79, which clamp it. A request to the parent leaves
    // it alone until the parent answers.
    int32_t position = 0;
    int32_t minimum = 0, maximum = 0;
    int32_t axis = 1;
    ScrollGlide *glide = nullptr;
    // The distance from the pointer to the thumb's reference edge at the moment of the press. It
    // keeps the grabbed point under the pointer during a drag, and has no meaning unless the thumb
    // is held.
    float grab = 0.0f;
};

class CScrollBarH : public CScrollBarV {
public:
    explicit CScrollBarH(HFrame f) : CScrollBarV(f) { axis = 0; }
    FrRectF ForwardArrowRect(float boundary) const override { return {boundary, 0.0f, size.w, size.h}; }
    FrRectF BackArrowRect(float boundary) const override { return {0.0f, 0.0f, boundary, size.h}; }
    FrRectF SpanRect(float from, float to) const override { return {to, 0.0f, from, size.h}; }
    bool IsBeyond(float a, float b) const override { return a < b; }
    // At width 200 with arrows of 12 this gives 188, and BackBoundary then gives 12: the forward
    // boundary is the higher number here, the lower one on a vertical bar.
    float ForwardBoundary(float arrow) const override { return std::max(size.w / 2, size.w - arrow); }
    float BackBoundary(float a) const override { return size.w - a; }
    float ThumbNearEdge(float far, float t) const override { return far + t; }
    float ThumbFarEdge(float b, float a, float s, float t, int32_t q) const override {
        if (pressed == kCtlScrollPartThumb)
            return std::min(std::max(pointer - grab, b), a - t);
        return b + s * float(q - minimum);
    }
    float DragDistance(float b, float u) const override { return u - b - grab; }
};

// ---------------------------------------------------------------------------
// Positions
// ---------------------------------------------------------------------------
// Position arithmetic wraps at 32 bits as the callers' ranges expect,
// without the undefined signed overflow of extreme ranges.
int32_t Wrap(int64_t v) {
    return int32_t(uint32_t(uint64_t(v)));
}

// To the nearest integer, halves to even; far beyond any 32-bit position
// saturates, so that a move across a huge range stays a huge move.
int64_t RoundWide(float x) {
    return int64_t(std::nearbyint(std::clamp(x, -8.0e9f, 8.0e9f)));
}

// A 64-bit candidate position limited to what 32 bits hold.
int32_t Narrow(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Both ends belong to the range, so 0 to 99 counts 100. The subtraction is done in 64 bits because
// the distance between two 32-bit ends may not fit a signed 32-bit value.
uint32_t Count(const CScrollBarV *b) {
    return uint32_t(int64_t(b->maximum) - b->minimum) + 1;
}

// The position is the first unit shown, so the last valid one leaves a full page: in 0 to 99 with
// a page of 10 it is 90. A page that covers the whole range leaves only the minimum.
int32_t Clamp(const CScrollBarV *b, int32_t v) {
    if (b->page >= Count(b))
        return b->minimum;
    v = std::max(v, b->minimum);
    const int32_t last = Wrap(int64_t(b->maximum) - b->page + 1);
    if (uint32_t(v) > uint32_t(last))  // unsigned, as the range's users expect
        v = last;
    return v;
}

// Swaps the two ends of the valid positions: in 0 to 99 with a page of 10, 0 becomes 90 and 90
// becomes 0. Applied twice it gives the first value back, so the same formula serves drawing and
// dragging.
int32_t Mirror(const CScrollBarV *b, int32_t p) {
    return Wrap(int64_t(b->minimum) + b->maximum + 1 - b->page - p);
}

bool Reversed(const CScrollBarV *b) {
    return FrTestStyle(b->frame, kCtlScrollReversed) != 0;
}

// ---------------------------------------------------------------------------
// Geometry
// ---------------------------------------------------------------------------
CtlScrollMetrics Metrics(HFrame frame) {
    // The zeros stand for the defaults, so a message that nobody answers leaves a usable result.
    // The question is asked again for each geometry and measure, and nothing is cached.
    CtlScrollMetrics m{0.0f, 0.0f};
    FrSendMsg(frame, 70, reinterpret_cast<uintptr_t>(&m), nullptr);
    return m;
}

struct Geometry {
    float a, b;  // forward and back boundaries
    float t, s;  // thumb length, units per position
    float f;     // the thumb's reference edge
};

// Example: a vertical bar 12 wide and 224 high, range 0 to 99, page 10, default metrics. The
// boundaries are 12 and 212 and the track is 200. The proportional thumb of 20 is raised to 32,
// and the other 168 are shared by 90 steps, about 1.87 each. At position 90 the thumb's far edge
// is at 44 and its near edge at 12, exactly on the forward boundary.
Geometry Compute(const CScrollBarV *bar) {
    const CtlScrollMetrics m = Metrics(bar->frame);
    const float arrow = m.arrowLength != 0.0f ? m.arrowLength : bar->Across();
    Geometry g{};
    g.a = bar->ForwardBoundary(arrow);
    g.b = bar->BackBoundary(g.a);
    const float track = std::fabs(g.b - g.a);
    const uint32_t n = Count(bar);
    // This test also keeps the divisor n - page below at 1 or more.
    if (bar->page < n) {
        g.t = float(bar->page) / float(n) * track;
        // A minimum thumb may take no more than half of a short track, so some room to drag
        // remains.
        if (g.t < kMinThumb)
            g.t = std::min(track / 2, kMinThumb);
        // Uses the thumb length after the minimum was applied. With the proportional length, the
        // last position would push an enlarged thumb past the forward boundary.
        g.s = (track - g.t) / float(n - bar->page);
    } else {
        g.t = track;
        g.s = 0.0f;
    }
    const int32_t q = Reversed(bar) ? Mirror(bar, bar->position) : bar->position;
    g.f = bar->ThumbFarEdge(g.b, g.a, g.s, g.t, q);
    return g;
}

// Looks at the pointer along the bar only, so a pointer that slides off sideways still counts as
// over the part. The tests run from the ends inwards, and each relies on the ones before it. grab
// is written only when the answer is the thumb.
uint32_t HitTest(const CScrollBarV *bar, float u, float *grab) {
    if (u < 0.0f || u > bar->Along())
        return kCtlScrollPartNone;
    const Geometry g = Compute(bar);
    if (bar->IsBeyond(u, g.b))
        return kCtlScrollPartBackArrow;
    if (bar->IsBeyond(g.a, u))
        return kCtlScrollPartForwardArrow;
    if (bar->IsBeyond(u, g.f))
        return kCtlScrollPartPageBack;
    if (bar->IsBeyond(bar->ThumbNearEdge(g.f, g.t), u))
        return kCtlScrollPartPageForward;
    *grab = std::fabs(g.f - u);
    return kCtlScrollPartThumb;
}

// The position under a dragged thumb whose pointer stands at u.
int32_t MapDrag(const CScrollBarV *bar, const Geometry &g, float u) {
    const float d = bar->DragDistance(g.b, u);
    int64_t p = bar->minimum;
    // A page that fills the range gives s = 0. The division is skipped and Clamp answers the
    // minimum.
    if (g.s > 0.0f)
        p += RoundWide(d / g.s);
    if (Reversed(bar))
        p = int64_t(bar->minimum) + bar->maximum + 1 - bar->page - p;
    return Clamp(bar, Narrow(p));
}

bool NonEmpty(const FrRectF &r) {
    return r.right > r.left && r.top > r.bottom;
}

void Element(HFrame frame, uint32_t kind, const FrRectF &r, uint32_t layer) {
    if (!NonEmpty(r))
        return;
    const float rect[4] = {r.left, r.bottom, r.right, r.top};
    FrDrawElement(frame, kind, 0, rect, layer, nullptr);
}

void Draw(CScrollBarV *bar, const FrDrawParams *p) {
    // Must come before Compute, which would otherwise lay out the bar for the size of the previous
    // draw.
    bar->size = {p->width, p->height};
    const Geometry g = Compute(bar);
    const HFrame frame = bar->frame;
    const bool arrowsOnly = FrTestStyle(frame, kCtlScrollArrowsOnly) != 0;
    if (!arrowsOnly && (p->layers & kMaskThumb))
        Element(frame, kElemThumb, bar->SpanRect(bar->ThumbNearEdge(g.f, g.t), g.f), kLayerThumb);
    // Drawing an element can run procedures that destroy the frame, and the bar with it. The frame
    // is therefore checked before each further use of the bar, through the handle copied above.
    if (!FrIsValid(frame) || !(p->layers & kMaskTrack))
        return;
    if (!arrowsOnly)
        Element(frame, kElemTrack, bar->SpanRect(g.a, g.b), kLayerTrack);
    if (FrIsValid(frame))
        Element(frame, kElemBackArrow, bar->BackArrowRect(g.b), kLayerTrack);
    if (FrIsValid(frame))
        Element(frame, kElemForwardArrow, bar->ForwardArrowRect(g.a), kLayerTrack);
}

// The plain look of the four elements. Their message ends here, while elements of other kinds go
// on to FrDefProc.
void DrawDefaultElement(HFrame frame, const FrElementParams *e) {
    uint32_t color = 0xFF606060;  // arrows
    if (e->kind == kElemTrack)
        color = 0xFFC8C8C8;
    else if (e->kind == kElemThumb)
        color = 0xFF808080;
    HGrMaterial material = GrBuildColorMaterial(color, kCtlColorMaterialFlags, 0);
    const FrQuadRect rect{e->rect[0], e->rect[1], e->rect[2], e->rect[3]};
    const FrTexCoord size{1.0f, 1.0f}, origin{0.0f, 0.0f};
    FrAddImage(frame, &rect, material, &size, &origin, e->layer, static_cast<HGrModel *>(e->out));
    HandleClose(HandleOf(material));
}

// The bar asks for its thickness across and at least two arrows along, stretched to the size in
// the record unless it has arrows only. By default, in a height of 200, a vertical bar wants 12 by
// 200, or 12 by 24 with arrows only.
void Measure(const CScrollBarV *bar, const FrMeasureRecord *m) {
    const CtlScrollMetrics metrics = Metrics(bar->frame);
    const float across = metrics.thickness != 0.0f ? metrics.thickness : kDefaultThickness;
    float along = metrics.arrowLength != 0.0f ? 2 * metrics.arrowLength : kDefaultLength;
    if (!FrTestStyle(bar->frame, kCtlScrollArrowsOnly))
        along = std::max(along, bar->axis ? m->height : m->width);
    *m->desired = bar->axis ? FrSize{across, along} : FrSize{along, across};
}

// ---------------------------------------------------------------------------
// Requests to the parent
// ---------------------------------------------------------------------------
void Notify(const CScrollBarV *bar, uint32_t code, uintptr_t data = 0) {
    if (Reversed(bar) && code >= kCtlScrollStepForward && code <= kCtlScrollPageBack)
        code ^= 1;  // 6 <-> 7, 8 <-> 9
    FrNotifyParent(bar->frame, code, data, nullptr);
}

void RequestPosition(const CScrollBarV *bar, int32_t position) {
    // Going through uint32_t keeps a negative position from being sign-extended in a wider word:
    // -1 travels as 0xFFFFFFFF, and message 78 reads such a value back as -1.
    FrNotifyParent(bar->frame, kCtlScrollSetPosition, uintptr_t(uint32_t(position)), nullptr);
}

void RepeatStep(const CScrollBarV *bar) {
    static const uint32_t kCodes[] = {0, kCtlScrollStepForward, kCtlScrollStepBack, kCtlScrollPageForward,
                                      kCtlScrollPageBack};
    ASSERTMSG(bar->pressed >= kCtlScrollPartForwardArrow && bar->pressed <= kCtlScrollPartPageBack,
              "CtlScroll: no arrow or page area is pressed");
    if (bar->pressed < kCtlScrollPartForwardArrow || bar->pressed > kCtlScrollPartPageBack)
        return;
    float grab = 0.0f;
    // Steps only while the pointer is over the pressed part. Leaving it pauses the repeat and
    // coming back resumes it, and paging ends once the thumb has arrived under the pointer.
    // Nothing may touch the bar after Notify, since the parent can destroy it in its answer.
    if (HitTest(bar, bar->pointer, &grab) == bar->pressed)
        Notify(bar, kCodes[bar->pressed]);
}

void FreeGlide(CScrollBarV *bar) {
    if (bar->glide) {
        MemFree(bar->glide);
        bar->glide = nullptr;
    }
}

// The share of the glide done after the given time, fast at first and slowing to a stop: 0 at 0 s,
// 0.75 at 0.125 s, 1 at 0.25 s. The factor 4 is 1 / kGlideSeconds and must change with it.
float Ease(float elapsed) {
    const float r = 1.0f - 4.0f * elapsed;
    return 1.0f - r * r;
}

void GlideTick(CScrollBarV *bar, float dt) {
    const HFrame frame = bar->frame;
    // A glide that ended or was cut short by a press leaves the tick registered. The next tick
    // finds no glide and unregisters it.
    if (!bar->glide) {
        FrUnregisterMsg(frame, kFrMsgTick);
        return;
    }
    ScrollGlide *g = bar->glide;
    const float e0 = Ease(g->elapsed);
    // Stored before the request goes out, because the parent may start a new glide while answering
    // and that one must keep its own elapsed time of 0. The limit makes the last share end at
    // exactly 1.
    g->elapsed = std::min(g->elapsed + dt, kGlideSeconds);
    const float e1 = Ease(g->elapsed);
    // Each tick asks only for its own share, added to the current position: a delta of 100 with
    // ticks at 0.125 s and 0.25 s asks for 75 and then 25. A position set between two ticks is
    // thus carried along and not undone.
    const int64_t moved = RoundWide((e1 - e0) * float(g->delta));
    RequestPosition(bar, Clamp(bar, Narrow(bar->position + moved)));
    // The parent may have destroyed the bar, or started a new glide.
    if (FrIsValid(frame) && bar->glide && bar->glide->elapsed >= kGlideSeconds)
        FreeGlide(bar);
}

void StartGlide(CScrollBarV *bar, int32_t delta) {
    if (!bar->glide)
        bar->glide = static_cast<ScrollGlide *>(MEM_ALLOC(sizeof(ScrollGlide), 0));
    *bar->glide = {delta, 0.0f};
    FrRegisterMsg(bar->frame, kFrMsgTick);
}

// Moves by the nearer edge. With position 50 and page 10, the span 20 to 25 gives 20 and 65 to 70
// gives 60. A span longer than the page fills it from the side it comes from: 55 to 80 gives 55,
// and 30 to 52 gives 42.
void EnsureVisible(const CScrollBarV *bar, const CtlScrollSpan *span) {
    const bool before = span->first < bar->position;
    const bool after = int64_t(span->end) > int64_t(bar->position) + bar->page;
    // Equal means that the span is either wholly in view or sticks out on both sides. In both
    // cases no move would show more of it.
    if (before == after)
        return;
    const bool fits = int64_t(span->end) - span->first <= int64_t(bar->page);
    const int32_t target = before == fits ? span->first : Wrap(int64_t(span->end) - bar->page);
    RequestPosition(bar, Clamp(bar, target));
}

float AlongOf(const CScrollBarV *bar, const FrMouseMsg *m) {
    return bar->axis ? m->y : m->x;
}

void Press(CScrollBarV *bar, const FrMouseMsg *m) {
    if (m->captured != 1)
        return;
    FreeGlide(bar);
    bar->pointer = AlongOf(bar, m);
    float grab = 0.0f;
    bar->pressed = kCtlScrollPartNone;  // the hit test places a held thumb by the pointer
    bar->pressed = HitTest(bar, bar->pointer, &grab);
    if (bar->pressed == kCtlScrollPartThumb)
        bar->grab = grab;
    FrInvalidate(bar->frame);
    if (bar->pressed >= kCtlScrollPartForwardArrow && bar->pressed <= kCtlScrollPartPageBack) {
        // The first step is taken at once and may destroy the bar, so the handle is copied before
        // it and checked before the timer is set.
        const HFrame frame = bar->frame;
        RepeatStep(bar);
        if (FrIsValid(frame))
            FrSetTimer(frame, kRepeatTimer, kRepeatFirst);
    }
}

void Move(CScrollBarV *bar, const FrMouseMsg *m) {
    if (!(m->captured & 1))
        return;
    // For an arrow or a page area the move only records the pointer. The next repeat step decides
    // with it whether to go on.
    if (bar->pressed != kCtlScrollPartThumb) {
        bar->pointer = AlongOf(bar, m);
        return;
    }
    // One geometry serves both mappings, because MapDrag uses only g.b and g.s and neither depends
    // on the pointer.
    const Geometry g = Compute(bar);
    const int32_t before = MapDrag(bar, g, bar->pointer);
    bar->pointer = AlongOf(bar, m);
    const int32_t now = MapDrag(bar, g, bar->pointer);
    const HFrame frame = bar->frame;
    // Compares the positions under the old and the new pointer, not the bar's own position. A
    // parent that refuses or alters a request is therefore not asked again until the pointer
    // reaches another position.
    if (before != now)
        RequestPosition(bar, now);
    // Redrawn even without a request, since the held thumb follows the pointer between positions
    // too.
    if (FrIsValid(frame))
        FrInvalidateLayers(frame, kMaskThumb);
}

template <typename T>
T *ScrollOut(void *out) {
    ASSERTMSG(out, "CtlScroll: null out pointer");
    return static_cast<T *>(out);
}

void ControlMessage(CScrollBarV *bar, uint32_t id, uintptr_t value, void *out) {
    const HFrame frame = bar->frame;
    switch (id) {
    case 71:
        if (auto *o = ScrollOut<uint32_t>(out))
            *o = bar->pressed;
        break;
    case 72:
        if (auto *o = ScrollOut<uint32_t>(out))
            *o = bar->page;
        break;
    case 73:
        if (auto *o = ScrollOut<int32_t>(out))
            *o = bar->position;
        break;
    case 74:
        if (auto *o = ScrollOut<int32_t>(out)) {
            o[0] = bar->minimum;
            o[1] = bar->maximum;
        }
        break;
    case 75:
        StartGlide(bar, int32_t(uint32_t(value)));
        break;
    case kCtlScrollMsgSpan: {
        const auto *span = UiArg<kCtlScrollMsgSpan>(value);
        ASSERTMSG(span && span->end >= span->first, "CtlScroll: span ends before it starts");
        if (span && span->end >= span->first)
            EnsureVisible(bar, span);
        break;
    }
    case 77:
        // The page must be at least 1, because with 0 Clamp would allow a position one past the
        // maximum. The page is stored first, as the clamp of the position depends on it.
        bar->page = std::max(uint32_t(value), 1u);
        bar->position = Clamp(bar, bar->position);
        FrInvalidateLayers(frame, kMaskThumb);
        break;
    case 78:
        // Takes the position without notifying the parent, so a parent can answer a request with
        // this message and not set off another one.
        bar->position = Clamp(bar, int32_t(uint32_t(value)));
        FrInvalidateLayers(frame, kMaskThumb);
        break;
    case kCtlScrollMsgRange: {
        const auto *range = UiArg<kCtlScrollMsgRange>(value);
        ASSERTMSG(range && range->maximum >= range->minimum, "CtlScroll: range ends before it starts");
        if (!range || range->maximum < range->minimum)
            break;
        // Both ends are stored before the position is clamped against them. The page stays as it
        // was, even if it now exceeds the range.
        bar->minimum = range->minimum;
        bar->maximum = range->maximum;
        bar->position = Clamp(bar, bar->position);
        FrInvalidateLayers(frame, kMaskThumb);
        break;
    }
    default:
        break;
    }
}

void Key(const CScrollBarV *bar, const FrKeyMsg *key) {
    switch (key->key) {
    case kKeyPageForward:
        Notify(bar, kCtlScrollPageForward);
        break;
    case kKeyPageBack:
        Notify(bar, kCtlScrollPageBack);
        break;
    case 28:
    case 30:
        Notify(bar, kCtlScrollStepForward);
        break;
    case 29:
    case 31:
        Notify(bar, kCtlScrollStepBack);
        break;
    default:
        break;
    }
}

// The style is read once, at creation. It chooses the class and with it the axis for the life of
// the bar.
CScrollBarV *CScrollBarV::New(const FrameMsg *msg) {
    if (FrTestStyle(msg->frame, kCtlScrollHorizontal))
        return new (MEM_ALLOC(sizeof(CScrollBarH), 0)) CScrollBarH(msg->frame);
    return new (MEM_ALLOC(sizeof(CScrollBarV), 0)) CScrollBarV(msg->frame);
}

}  // namespace

uintptr_t CtlScrollProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstanceProc<CScrollBarV>(msg, value, out);
}

uintptr_t CScrollBarV::OnFrameMessage(const FrameMsg *msg, uintptr_t value, void *out) {
    CScrollBarV *const bar = this;
    switch (msg->id) {
    case kFrMsgDrawElement: {
        const auto *e = UiArg<kFrMsgDrawElement>(value);
        if (e->kind >= kElemForwardArrow && e->kind <= kElemThumb) {
            DrawDefaultElement(msg->frame, e);
            return 0;
        }
        break;
    }
    case kFrMsgDraw:
        Draw(bar, UiArg<kFrMsgDraw>(value));
        break;
    case kFrMsgKeyDown:
        Key(bar, UiArg<kFrMsgKeyDown>(value));
        break;
    case kFrMsgMouseDown:
        Press(bar, UiArg<kFrMsgMouseDown>(value));
        break;
    case kFrMsgMouseMove:
        Move(bar, UiArg<kFrMsgMouseMove>(value));
        break;
    case kFrMsgMouseUp:
        if (UiArg<kFrMsgMouseUp>(value)->button == 0) {
            // Lets a dragged thumb settle at the bar's position again. The timer is stopped along
            // with it, because RepeatStep asserts that an arrow or a page area is pressed.
            bar->pressed = kCtlScrollPartNone;
            FrInvalidate(msg->frame);
            FrKillTimer(msg->frame, kRepeatTimer);
        }
        break;
    case kFrMsgMeasure:
        Measure(bar, UiArg<kFrMsgMeasure>(value));
        break;
    case kFrMsgTimer:
        if (UiArg<kFrMsgTimer>(value)->id == kRepeatTimer) {
            RepeatStep(bar);
            if (FrIsValid(msg->frame))
                FrSetTimer(msg->frame, kRepeatTimer, kRepeatNext);
        }
        break;
    case kFrMsgTick:
        GlideTick(bar, UiArg<kFrMsgTick>(value)->smoothed);
        break;
    default:
        // Message 70 is left out of this range, so the bar's question for its metrics passes on to
        // FrDefProc and is not answered here.
        if (msg->id >= 71 && msg->id <= 79)
            ControlMessage(bar, msg->id, value, out);
        break;
    }
    // The handlers above can reach the parent, which may destroy the frame. The message goes on to
    // FrDefProc only if the frame is still there.
    if (!FrIsValid(msg->frame))
        return 0;
    return FrDefProc(msg, value, out);
}

CtlScrollRange CtlScrollGetRange(HFrame bar) {
    ASSERTMSG(bar, "CtlScroll: null frame");
    // The order, minimum then maximum, is the one in which message 74 fills the array. A frame
    // that writes nothing yields 0 to 0.
    int32_t range[2] = {0, 0};
    FrSendMsg(bar, 74, 0, range);
    return {range[0], range[1]};
}

uint32_t CtlScrollIsScrollable(HFrame bar) {
    const CtlScrollRange r = CtlScrollGetRange(bar);
    // For a range of 0 to 99, a page of 99 answers 1 and a page of 100 answers 0.
    return CtlMsg72Get(bar) < uint32_t(int64_t(r.maximum) - r.minimum) + 1 ? 1 : 0;
}
