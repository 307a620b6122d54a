// Frame rectangles: placements by anchors, the setters and getters of place
// and size limits, conversions between frames, the hit test, pixel snapping,
// the draw transforms, and the placement routines procedures arrange their
// children with. Setters only store and queue; the layout pass computes the
// rectangles once per rendered frame.
#include <new>

#include "Base/rtl/Math.h"
#include "Engine/Frame/FrPriv.h"

namespace {

// Keeps SnapOutward from adding a whole pixel for rounding noise. With a pixel size of 1, a left
// edge of 10.995 snaps to 11 instead of 10, and a right edge of 20.005 to 20 instead of 21.
constexpr float kFrSnapTolerance = 0.01f;  // of a pixel
// FrRectMeasure offers this much room on an axis whose available size is zero or negative.
constexpr float kFrUnbounded = 100000.0f;
constexpr float kFrReferenceAspect = 4.0f / 3.0f;
constexpr uint32_t kFrAnchorsLeftBottom = kFrAnchorLeft | kFrAnchorBottom;
constexpr uint32_t kFrAnchorsLeftTop = kFrAnchorLeft | kFrAnchorTop;

// The link sits inside the part, so a frame holds at most one place in the queue, and
// FrRectDestroy must take it out before the frame's memory goes.
CList<FrRectPart> g_queue{offsetof(FrRectPart, queueLink)};

// Rectangles held as four floats run left, bottom, right, top, with y growing upwards.
float Width(const float *r) {
    ASSERT(r[0] <= r[2]);
    return r[2] - r[0];
}

float Height(const float *r) {
    ASSERT(r[1] <= r[3]);
    return r[3] - r[1];
}

// The parent's client size; the screen's for the root.
FrSize ParentClientSize(const CFrame *frame) {
    if (const CFrame *p = frame->relation.parent)
        return FrSize{Width(p->rect.client), Height(p->rect.client)};
    // The root takes the right and top edges as its size, which relies on the screen rectangle
    // starting at 0, 0.
    const FrRectF s = FrScreenRect();
    return FrSize{s.right, s.top};
}

// One axis of a placement: the near and far edges from the two values.
void AxisEdges(uint32_t flags, uint32_t nearBit, uint32_t farBit, float v1, float v2, float extent, float *lo,
               float *hi) {
    // What the two values mean depends on the anchors. In an extent of 100: with both anchors, 10
    // and 20 are insets and give 10 to 80; with near only, 10 and 40 are positions and give 10 to
    // 40; with far only, 60 and 10 are distances back from the far edge and give 40 to 90; with
    // neither, 20 and 30 reach out from the middle and give 30 to 80.
    const bool n = flags & nearBit, f = flags & farBit;
    // When the insets overlap in a small parent, the far edge stops at the near one, so the size
    // ends at zero and not below.
    if (n && f) {
        *lo = v1;
        *hi = v1 > extent - v2 ? v1 : extent - v2;
    } else if (n) {
        *lo = v1;
        *hi = v2;
    } else if (f) {
        *lo = extent - v1;
        *hi = extent - v2;
    } else {
        *lo = extent / 2 - v1;
        *hi = extent / 2 + v2;
    }
}

// One axis of FrRectSetAnchored: the two values that keep the wanted edges.
void AxisValues(uint32_t flags, uint32_t nearBit, uint32_t farBit, float offset, float size, float extent, float *v1,
                float *v2) {
    // The inverse of AxisEdges, so the two must change together. Offset 30 and size 40 in an
    // extent of 100 become 30 and 30 with both anchors, 30 and 70 with near, 70 and 30 with far,
    // and 20 and 20 with neither; AxisEdges turns each pair back into 30 to 70.
    const bool n = flags & nearBit, f = flags & farBit;
    if (n && f) {
        *v1 = offset;
        *v2 = extent - offset - size;
    } else if (n) {
        *v1 = offset;
        *v2 = offset + size;
    } else if (f) {
        *v1 = extent - offset;
        *v2 = extent - offset - size;
    } else {
        *v1 = extent / 2 - offset;
        *v2 = offset + size - extent / 2;
    }
}

// FrSetWidth's rule on one axis (without queueing).
void AxisSetSize(uint32_t flags, uint32_t nearBit, uint32_t farBit, float size, float *v1, float *v2) {
    // A negative size becomes 1, but zero is kept: FrRectInvalidateSize looks for a zero extent
    // when it decides whether to queue the frame.
    if (size < 0.0f)
        size = 1.0f;
    const bool n = flags & nearBit, f = flags & farBit;
    if (n && f)
        return;  // the size follows the parent
    // The anchored edge stays and the other one moves. With the far anchor the values count back
    // from the far edge, so it is v1 that changes.
    if (n) {
        *v2 = *v1 + size;
    } else if (f) {
        *v1 = *v2 + size;
    } else {
        // e is how far the frame's midpoint lies from the parent's, and it is kept. Values 20 and
        // 40 span 60 with e at 10; a size of 30 turns them into 5 and 25, still 10 past the
        // middle.
        const float e = (*v2 - *v1) / 2;
        *v1 = size / 2 - e;
        *v2 = size / 2 + e;
    }
}

FrRectF SnapOutward(const float *r) {
    // Left and bottom round down and right and top round up, so a partly covered pixel counts as
    // covered once the overlap exceeds the tolerance.
    const float p = FrGetPixelSize();
    return FrRectF{MathFloor(r[0] / p + kFrSnapTolerance) * p, MathFloor(r[1] / p + kFrSnapTolerance) * p,
                   MathCeil(r[2] / p - kFrSnapTolerance) * p, MathCeil(r[3] / p - kFrSnapTolerance) * p};
}

bool IsEmpty(const FrRectF &r) {
    // The test is negated so that a rectangle with a NaN edge also counts as empty.
    return !(r.right > r.left && r.top > r.bottom);
}

CFrame *LookupOrRoot(HFrame frame) {
    // A zero handle stands for the root here, while the setters assert on it and do nothing.
    return frame ? FrLookup(frame) : FrRoot();
}

// The children are queued without owing an arrangement: their rectangles need computing again, but
// their own children keep their placements.
void QueueChildren(CFrame *frame) {
    for (CFrame *c = FrRelationGetRelative(&frame->relation, kFrRelSiblingFirst, nullptr); c;
         c = FrRelationGetRelative(&frame->relation, kFrRelSiblingNext, c))
        FrRectQueue(c, 0);
}

// The lower-left corner and the size, in the coordinates of the reference rectangle.
struct Placed {
    float x, y, w, h;
};

// Works out a placement without storing it; the callers decide what to write. The bits in
// place->flags limit the size: for the width, 1 is exact, 2 an upper limit and 4 a lower limit; 8,
// 0x10 and 0x20 do the same for the height.
Placed PlaceWorker(CFrame *frame, uint32_t flags, FrRectF *r, FrRectPlacement *place) {
    ASSERT(r->left <= r->right && r->bottom <= r->top);
    const uint32_t s = place ? place->flags : 0;
    ASSERT(s < 0x40);
    const float rw = r->right - r->left, rh = r->top - r->bottom;
    // An exact size is also the room offered to the measuring, so a height that depends on the
    // width is measured for the width the frame will get.
    const FrSize available{(s & 1) ? place->width : rw, (s & 8) ? place->height : rh};
    const bool widthFixed = (flags & kFrPlaceFillWidth) || (s & 1);
    const bool heightFixed = (flags & kFrPlaceFillHeight) || (s & 8);
    FrSize measured{0.0f, 0.0f};
    // Measuring sends messages to the frame, so it is skipped when both sizes are already settled.
    if (!(widthFixed && heightFixed))
        measured = FrRectMeasure(frame, available);
    Placed p{};
    // The first match wins: fill, exact, upper limit, lower limit, then the measured width. With
    // 80 measured and a place width of 50, bit 2 gives 50 and bit 4 gives 80.
    if (flags & kFrPlaceFillWidth)
        p.w = rw;
    else if (s & 1)
        p.w = place->width;
    else if (s & 2)
        p.w = place->width < measured.w ? place->width : measured.w;
    else if (s & 4)
        p.w = place->width > measured.w ? place->width : measured.w;
    else
        p.w = measured.w;
    if (flags & kFrPlaceFillHeight)
        p.h = rh;
    else if (s & 8)
        p.h = place->height;
    else if (s & 0x10)
        p.h = place->height < measured.h ? place->height : measured.h;
    else if (s & 0x20)
        p.h = place->height > measured.h ? place->height : measured.h;
    else
        p.h = measured.h;
    // Left wins over right, and right over centre, when several are set. A centred width of 40 in
    // a reference from 0 to 100 starts at 30; one wider than the reference sticks out equally on
    // both sides.
    if (flags & (kFrPlaceLeft | kFrPlaceFillWidth))
        p.x = r->left;
    else if (flags & kFrPlaceRight)
        p.x = r->right - p.w;
    else if (flags & kFrPlaceCentre)
        p.x = r->left + (rw - p.w) / 2;
    else
        ASSERTMSG(false, "No horizontal placement flags were specified.");
    // One centre flag serves both axes, and a side flag overrides it on its own axis: left with
    // centre sits at the left edge, centred vertically.
    if (flags & (kFrPlaceBottom | kFrPlaceFillHeight))
        p.y = r->bottom;
    else if (flags & kFrPlaceTop)
        p.y = r->top - p.h;
    else if (flags & kFrPlaceCentre)
        p.y = r->bottom + (rh - p.h) / 2;
    else
        ASSERTMSG(false, "No vertical placement flags were specified.");
    return p;
}

// Step 6 of the placement: the placed extent leaves the reference.
void Consume(uint32_t flags, FrRectF *r, const Placed &p) {
    // A filled axis leaves nothing, so the reference collapses onto its middle. Otherwise a strip
    // goes from the side the frame was placed at, which is why consuming needs a fill or a side
    // flag on that axis: FrRectInset asserts that it gets a side.
    if (flags & kFrPlaceConsumeWidth) {
        if (flags & kFrPlaceFillWidth)
            r->left = r->right = (r->left + r->right) / 2;
        else
            FrRectInset(flags & (kFrPlaceLeft | kFrPlaceRight), r, p.w);
    }
    if (flags & kFrPlaceConsumeHeight) {
        if (flags & kFrPlaceFillHeight)
            r->bottom = r->top = (r->bottom + r->top) / 2;
        else
            FrRectInset(flags & (kFrPlaceBottom | kFrPlaceTop), r, p.h);
    }
}

void WritePlacement(FrRectPlacement *place, const Placed &p) {
    if (!place)
        return;
    // Only the out fields are written, so the caller can use the same record, with its limits, for
    // the next child.
    place->outX = p.x;
    place->outY = p.y;
    place->outWidth = p.w;
    place->outHeight = p.h;
}

}  // namespace

// ---------------------------------------------------------------------------
// The part and the layout queue
// ---------------------------------------------------------------------------
CList<FrRectPart> *FrLayoutQueue() {
    return &g_queue;
}

void FrRectQueue(CFrame *frame, uint32_t owe) {
    // Passing 0 does not clear an arrangement that is already owed; the frame is just queued.
    if (owe)
        FrStateChange(frame, kFrStateArrangeOwed, 0, 0);
    ListPushBack(&g_queue, &frame->rect);
}

void FrRectInit(CFrame *frame) {
    // Constructs the part over raw memory, so it must run before anything queues the frame: a link
    // already in the queue would be overwritten. The frame is queued at once so that the next
    // layout pass gives it its rectangles.
    new (&frame->rect) FrRectPart{};
    ListPushBack(&g_queue, &frame->rect);
}

namespace {

// A frame whose size or arrangement feeds its parent's tells the parent.
void TellParent(CFrame *frame) {
    CFrame *parent = frame->relation.parent;
    if (!parent)
        return;
    // The styles are independent. One makes the parent's own size stale, which can travel further
    // up; the other only has the parent arrange its children again.
    if (frame->style & kFrStyleSizeParent)
        FrRectInvalidateSize(parent);
    if (frame->style & kFrStyleArrangeParent)
        FrRectQueue(parent, 1);
}

}  // namespace

// The parent link must be set by now, since TellParent reads it and does nothing for a frame
// without a parent.
void FrRectAttach(CFrame *frame) {
    TellParent(frame);
}

void FrRectDestroy(CFrame *frame) {
    // A parent on its way out is not measured or arranged again: its own
    // destruction tells the frames that outlive it.
    if (!(frame->relation.parent && (frame->relation.parent->state & kFrStateDestroying)))
        TellParent(frame);
    // Leaving the queue keeps the layout pass from reaching a frame that no longer exists.
    ListLinkUnlink(&frame->rect.queueLink);
    ListLinkInit(&frame->rect.queueLink);
}

// ---------------------------------------------------------------------------
// Placement
// ---------------------------------------------------------------------------
FrRectF FrRectPlacementRect(CFrame *frame) {
    // The root ignores its stored placement and covers the screen. For other frames the result is
    // relative to the parent's client rectangle, not to the screen.
    if (!frame->relation.parent)
        return FrScreenRect();
    const FrSize parent = ParentClientSize(frame);
    const FrPlacement &pl = frame->rect.placement;
    float left, right, bottom, top;
    AxisEdges(pl.flags, kFrAnchorLeft, kFrAnchorRight, pl.x1, pl.x2, parent.w, &left, &right);
    AxisEdges(pl.flags, kFrAnchorBottom, kFrAnchorTop, pl.y1, pl.y2, parent.h, &bottom, &top);
    // Crossed edges collapse onto the right or top one. Left-anchored values of 50 and 30 give a
    // left and right of 30, so the width is zero and not negative.
    return FrRectF{left < right ? left : right, bottom < top ? bottom : top, right, top};
}

void FrRectSetAnchored(CFrame *frame, const FrPoint *offset, const FrSize *size, uint32_t anchors) {
    if (!frame->relation.parent)
        return;
    // The offset counts from the parent's lower-left corner whatever the anchors are. The anchors
    // decide how the frame follows when the parent changes size later, because the values are
    // worked out against the client size of the latest layout.
    const FrSize parent = ParentClientSize(frame);
    FrPlacement &pl = frame->rect.placement;
    pl.flags = anchors;
    AxisValues(anchors, kFrAnchorLeft, kFrAnchorRight, offset->x, size->w, parent.w, &pl.x1, &pl.x2);
    AxisValues(anchors, kFrAnchorBottom, kFrAnchorTop, offset->y, size->h, parent.h, &pl.y1, &pl.y2);
    FrRectQueue(frame, 0);
}

void FrRectSetPos(CFrame *frame, const FrPoint *pos) {
    if (!frame->relation.parent)
        return;
    // Moving a frame keeps its present size but replaces its anchors with left and bottom. A frame
    // stretched with insets of 10 in a parent 200 wide is 180 wide; moved to x 5, it is stored as
    // 5 and 185 and no longer follows the parent's width.
    const FrRectF p = FrRectPlacementRect(frame);
    frame->rect.placement =
        FrPlacement{kFrAnchorsLeftBottom, pos->x, pos->y, pos->x + (p.right - p.left), pos->y + (p.top - p.bottom)};
    FrRectQueue(frame, 0);
}

void FrRectSetPosFromTop(CFrame *frame, const FrPoint *pos) {
    if (!frame->relation.parent)
        return;
    // Here y counts down from the parent's top edge, and with the top anchor both values do too.
    // For y 10 and a height of 20 they are 30 and 10, which in a parent 100 high gives a bottom of
    // 70 and a top of 90.
    const FrRectF p = FrRectPlacementRect(frame);
    frame->rect.placement =
        FrPlacement{kFrAnchorsLeftTop, pos->x, pos->y + (p.top - p.bottom), pos->x + (p.right - p.left), pos->y};
    FrRectQueue(frame, 0);
}

void FrRectSetSize(CFrame *frame, const FrSize *size) {
    if (!frame->relation.parent)
        return;
    // The anchors stay as they are, so an axis anchored on both sides ignores the new size.
    FrPlacement &pl = frame->rect.placement;
    AxisSetSize(pl.flags, kFrAnchorLeft, kFrAnchorRight, size->w, &pl.x1, &pl.x2);
    AxisSetSize(pl.flags, kFrAnchorBottom, kFrAnchorTop, size->h, &pl.y1, &pl.y2);
    FrRectQueue(frame, 0);
}

FrPoint FrRectGetPos(CFrame *frame) {
    const CFrame *p = frame->relation.parent;
    if (!p)
        return FrPoint{0.0f, 0.0f};
    // Both rectangles come from the latest layout and share one coordinate space, so the
    // difference is relative to the parent. A position that was just set shows up here only after
    // the next pass.
    return FrPoint{frame->rect.frame[0] - p->rect.client[0], frame->rect.frame[1] - p->rect.client[1]};
}

FrPoint FrRectGetPosFromTop(CFrame *frame) {
    const CFrame *p = frame->relation.parent;
    if (!p)
        return FrPoint{0.0f, 0.0f};
    // The y result is the gap between the parent's client top and the frame's top, growing
    // downwards to match FrRectSetPosFromTop.
    return FrPoint{frame->rect.frame[0] - p->rect.client[0], p->rect.client[3] - frame->rect.frame[3]};
}

// Client points count from the lower-left corner of the client rectangle.
FrPoint FrRectClientToScreen(CFrame *frame, FrPoint p) {
    return FrPoint{p.x + frame->rect.client[0], p.y + frame->rect.client[1]};
}

FrPoint FrRectScreenToClient(CFrame *frame, FrPoint p) {
    return FrPoint{p.x - frame->rect.client[0], p.y - frame->rect.client[1]};
}

FrPoint FrRectToNormalized(CFrame *frame, FrPoint p) {
    // Maps the client area to -1 to 1 on each axis: in a client 200 wide, x 50 gives -0.5. It
    // divides by the client size, so the frame must have been laid out with a width and a height.
    const float *c = frame->rect.client;
    return FrPoint{p.x / Width(c) * 2 - 1, p.y / Height(c) * 2 - 1};
}

FrInsets FrRectGetInsets(CFrame *frame) {
    // The frame's handlers fill in the insets, which stay zero when none answers. A handler may
    // also destroy the frame, so callers that go on using it must check its handle first, as
    // FrRectMeasure does.
    FrInsets insets{0.0f, 0.0f, 0.0f, 0.0f};
    FrSendInternal(&frame->msg, kFrMsgInsets, 0, &insets);
    return insets;
}

// ---------------------------------------------------------------------------
// Hit test, snapping, draw transforms
// ---------------------------------------------------------------------------
uint32_t FrRectHitTest(CFrame *frame, FrPoint p) {
    // The parent's visible area clips first: outside it the frame gets no message at all.
    const FrRectF v = FrRectParentVisible(frame);
    if (p.x < v.left || p.y < v.bottom || p.x >= v.right || p.y >= v.top)
        return 0;
    const float *f = frame->rect.frame;
    // Left and bottom edges belong to the frame, right and top do not, so two frames that share an
    // edge never both claim a point on it.
    uint32_t result = (f[0] <= p.x && p.x < f[2] && f[1] <= p.y && p.y < f[3]) ? 1 : 0;
    const HFrame handle = frame->msg.handle;
    // The record points at result, so a handler can change the verdict. The message goes out even
    // when result is 0, which lets a frame claim points outside its own rectangle.
    FrHitRecord record{p.x - f[0], p.y - f[1], Width(f), Height(f), &result};
    FrSendInternal(&frame->msg, kFrMsgHitTestFrame, reinterpret_cast<uintptr_t>(&record), nullptr);
    // The client stage runs only while the verdict is still the plain 1 and the frame has survived
    // the first message. After this only the local result is read, so the frame may be gone by the
    // return.
    if (result == 1 && FrIsValid(handle)) {
        const float *c = frame->rect.client;
        record = FrHitRecord{p.x - c[0], p.y - c[1], Width(c), Height(c), &result};
        FrSendInternal(&frame->msg, kFrMsgHitTestClient, reinterpret_cast<uintptr_t>(&record), nullptr);
    }
    return result;
}

FrRectF FrRectSnapVisible(CFrame *frame) {
    return SnapOutward(frame->rect.visible);
}

FrRectF FrRectParentVisible(CFrame *frame) {
    const CFrame *p = frame->relation.parent;
    // Popups and overlays are not clipped by their parent, so the whole screen stands in for its
    // visible area.
    if (!p || (frame->style & (kFrStylePopup | kFrStyleOverlay)))
        return FrScreenRect();
    return SnapOutward(p->rect.visible);
}

FrRectF FrRectSnapClient(CFrame *frame) {
    const float p = FrGetPixelSize();
    const float *c = frame->rect.client;
    // The whole rectangle shifts by one amount, so its size is kept exactly. With a pixel size of
    // 1, 10.3 to 20.6 becomes 10 to 20.3; rounding each edge by itself could change the width.
    const float dx = MathRound(c[0] / p) * p - c[0];
    const float dy = MathRound(c[1] / p) * p - c[1];
    return FrRectF{c[0] + dx, c[1] + dy, c[2] + dx, c[3] + dy};
}

void FrRectSetOrtho(const FrRectF *r) {
    GrTransLoadIdentity(GR_TRANS_PROJECTION);
    GrTransLoadIdentity(GR_TRANS_VIEW);
    // An empty rectangle leaves both transforms at identity and avoids a division by zero below.
    if (IsEmpty(*r))
        return;
    // Read after the identities are loaded, so the depth does not depend on what was drawn before.
    const float depth = GrTransMapPoint(0, 0.0f, 0.0f).z;
    // Maps the rectangle to -1 to 1. With a depth of 1 and a rectangle from 100 to 300, the scale
    // is 0.01 and the shift -2, so 100 lands on -1 and 300 on 1.
    const Vec3 scale{2.0f / (r->right - r->left) * depth, 2.0f / (r->top - r->bottom) * depth, depth};
    const float cx = (r->left + r->right) / 2, cy = (r->bottom + r->top) / 2;
    GrTransScaleTranslate(GR_TRANS_PROJECTION, scale, Vec3{-(cx * scale.x), -(cy * scale.y), 0.0f});
}

void FrRectSetViewOrigin(const FrRectF *r) {
    // Makes the rectangle's lower-left corner the origin for drawing, replacing the view transform
    // that was there.
    GrTransLoadIdentity(GR_TRANS_VIEW);
    GrTransTranslate(GR_TRANS_VIEW, Vec3{r->left, r->bottom, 1.0f});
}

void FrRectSetDrawTransforms(CFrame *frame) {
    const FrRectF visible = FrRectSnapVisible(frame);
    const FrRectF client = FrRectSnapClient(frame);
    // The order matters: FrRectSetOrtho resets the view transform as well, so the view origin has
    // to be set after it.
    FrRectSetOrtho(&visible);
    FrRectSetViewOrigin(&client);
}

void FrRectSetDrawTransformsInParent(CFrame *frame) {
    // Uses the parent's visible area in place of the frame's own, so the frame can draw beyond its
    // own rectangle.
    const FrRectF visible = FrRectParentVisible(frame);
    const FrRectF client = FrRectSnapClient(frame);
    FrRectSetOrtho(&visible);
    FrRectSetViewOrigin(&client);
}

// value1 is given for a 4:3 screen measured diagonally; the other modes
// take it converted to their own measure.
void FrRectSetProjection(CFrame *frame, float value1, float value2, uint32_t mode) {
    // Loaded before the empty check, so a frame with nothing visible is left with identity and not
    // with the projection of an earlier frame.
    GrTransLoadIdentity(GR_TRANS_PROJECTION);
    const FrRectF v = FrRectFromFloats(frame->rect.visible);
    if (IsEmpty(v))
        return;
    if (mode != 0)
        value1 = GrTransConvertFov(GR_FOV_DIAGONAL, mode, value1, kFrReferenceAspect);
    GrTransPerspective(GR_TRANS_PROJECTION, mode, value1, value2, (v.right - v.left) / (v.top - v.bottom));
}

// ---------------------------------------------------------------------------
// Measuring
// ---------------------------------------------------------------------------
FrSize FrRectMeasure(CFrame *frame, FrSize available) {
    // The handle is taken first because each message below may destroy the frame; once it is no
    // longer valid, the result is zero and the frame is not touched again.
    const HFrame handle = frame->msg.handle;
    const FrSizeInt m = FrGetMinSize(handle);
    // Zero or less means unbounded; otherwise the minimum size raises the room offered. An
    // available width of 50 with a minimum of 80 is measured as 80.
    float w = available.w <= 0.0f ? kFrUnbounded : (available.w > float(m.w) ? available.w : float(m.w));
    float h = available.h <= 0.0f ? kFrUnbounded : (available.h > float(m.h) ? available.h : float(m.h));
    const FrInsets in = FrRectGetInsets(frame);
    if (!FrIsValid(handle))
        return FrSize{0.0f, 0.0f};
    // Handlers measure the content without the insets, which are added back at the end. Of 200
    // available with insets of 10 on each side, 180 is offered, and a desired 100 returns 120.
    const float innerW = w - in.left - in.right > 0.0f ? w - in.left - in.right : 0.0f;
    const float innerH = h - in.bottom - in.top > 0.0f ? h - in.bottom - in.top : 0.0f;
    FrSize desired{0.0f, 0.0f};
    FrMeasureRecord record{innerW, innerH, &desired};
    FrSendInternal(&frame->msg, kFrMsgMeasure, reinterpret_cast<uintptr_t>(&record), nullptr);
    if (!FrIsValid(handle))
        return FrSize{0.0f, 0.0f};
    // Zero on an axis means no answer yet. The form's default size fills it next, capped to the
    // inner room, then the layout rules; each source touches only the axes still at zero.
    if (desired.w == 0.0f || desired.h == 0.0f) {
        const FrSizeInt d = FrFormGetDefSize(frame);
        if (desired.w == 0.0f)
            desired.w = float(d.w) < innerW ? float(d.w) : innerW;
        if (desired.h == 0.0f)
            desired.h = float(d.h) < innerH ? float(d.h) : innerH;
    }
    if (desired.w == 0.0f || desired.h == 0.0f) {
        const FrSize rules = FrLayoutMeasureRules(frame, FrSize{innerW, innerH});
        if (!FrIsValid(handle))
            return FrSize{0.0f, 0.0f};
        if (desired.w == 0.0f)
            desired.w = rules.w;
        if (desired.h == 0.0f)
            desired.h = rules.h;
    }
    return FrSize{desired.w + in.left + in.right, desired.h + in.bottom + in.top};
}

void FrRectInvalidateSize(CFrame *frame) {
    const HFrame handle = frame->msg.handle;
    // The parents are told before this frame is notified, so a change deep in the tree climbs for
    // as long as the frames carry the size style.
    if (CFrame *parent = frame->relation.parent) {
        if (frame->style & kFrStyleSizeParent)
            FrRectInvalidateSize(parent);
        if (frame->style & kFrStyleArrangeParent)
            FrRectQueue(parent, 1);
    }
    FrNotifyInternal(&frame->msg, kFrNotifySize, 0, nullptr);
    if (!FrIsValid(handle))
        return;
    const FrRectF p = FrRectPlacementRect(frame);
    const FrSizeInt f = FrFormSizeControl(frame, FrSizeInt{0, 0});
    // The frame is queued only if, on some axis, its placement has no extent and the form gives no
    // size either, so that its size there has to come from measuring.
    if ((p.right - p.left == 0.0f && f.w == 0) || (p.top - p.bottom == 0.0f && f.h == 0))
        FrRectQueue(frame, 0);
}

// ---------------------------------------------------------------------------
// Public face
// ---------------------------------------------------------------------------
void FrSetRect(HFrame frame, const FrPoint *offset, const FrSize *size) {
    ASSERT(frame);
    // The offset is the lower-left corner, counted from that of the parent's client area.
    if (frame)
        FrRectSetAnchored(FrLookup(frame), offset, size, kFrAnchorsLeftBottom);
}

void FrSetRectAnchored(HFrame frame, const FrPoint *offset, const FrSize *size, uint32_t anchors) {
    ASSERT(frame);
    if (frame)
        FrRectSetAnchored(FrLookup(frame), offset, size, anchors);
}

void FrSetPos(HFrame frame, const FrPoint *pos) {
    ASSERT(frame);
    if (frame)
        FrRectSetPos(FrLookup(frame), pos);
}

void FrSetWidth(HFrame frame, float width) {
    ASSERT(frame);
    if (!frame)
        return;
    CFrame *f = FrLookup(frame);
    if (!f->relation.parent)
        return;
    FrPlacement &pl = f->rect.placement;
    // Only the horizontal values change. FrRectSetSize applies the same rule to both axes.
    AxisSetSize(pl.flags, kFrAnchorLeft, kFrAnchorRight, width, &pl.x1, &pl.x2);
    FrRectQueue(f, 0);
}

void FrSetHeight(HFrame frame, float height) {
    ASSERT(frame);
    if (!frame)
        return;
    CFrame *f = FrLookup(frame);
    if (!f->relation.parent)
        return;
    FrPlacement &pl = f->rect.placement;
    AxisSetSize(pl.flags, kFrAnchorBottom, kFrAnchorTop, height, &pl.y1, &pl.y2);
    FrRectQueue(f, 0);
}

void FrSetSize(HFrame frame, const FrSize *size) {
    ASSERT(frame);
    if (frame)
        FrRectSetSize(FrLookup(frame), size);
}

void FrSetChildOffset(HFrame frame, const FrPoint *offset) {
    ASSERT(frame);
    if (!frame)
        return;
    CFrame *f = FrLookup(frame);
    // The offset is kept as whole units in 16 bits: 10.4 is stored as 10, and values must lie
    // within -32768 to 32767.
    const int16_t x = int16_t(MathRoundToInt(offset->x));
    const int16_t y = int16_t(MathRoundToInt(offset->y));
    int16_t *stored = f->rect.childOffset;
    // The flag is tested along with the values so that a first call with 0, 0 still turns clipping
    // on.
    if ((f->state & kFrStateClips) && stored[0] == x && stored[1] == y)
        return;
    stored[0] = x;
    stored[1] = y;
    if (!(f->state & kFrStateClips)) {
        FrStateChange(f, kFrStateClips, 0, 0);
        FrRectQueue(f, 0);
    }
    // The offset moves the children and not this frame, so they are queued at every change, while
    // the frame itself is queued only when it starts to clip.
    QueueChildren(f);
}

void FrSetPlacement(HFrame frame, const FrPlacement *placement) {
    ASSERT(frame);
    if (!frame)
        return;
    CFrame *f = FrLookup(frame);
    // Stored as given, without checks. On the root it has no effect on the rectangle, since
    // FrRectPlacementRect returns the screen there.
    f->rect.placement = *placement;
    FrRectQueue(f, 0);
}

void FrGetPlacement(HFrame frame, FrPlacement *out) {
    ASSERT(frame);
    ASSERT(out);
    if (frame && out)
        *out = FrLookup(frame)->rect.placement;
}

namespace {

void SetSizePair(HFrame frame, bool maximum, const FrSizeInt *size) {
    ASSERT(frame);
    if (!frame)
        return;
    CFrame *f = FrLookup(frame);
    int16_t *p = maximum ? f->rect.maxSize : f->rect.minSize;
    // Only the low 16 bits are kept, so sizes must fit them: 70000 would be stored as 4464.
    const int16_t w = int16_t(uint16_t(uint32_t(size->w))), h = int16_t(uint16_t(uint32_t(size->h)));
    if (p[0] == w && p[1] == h)
        return;
    p[0] = w;
    p[1] = h;
    FrRectQueue(f, 0);
}

}  // namespace

void FrSetMinSize(HFrame frame, const FrSizeInt *size) {
    SetSizePair(frame, false, size);
}

void FrSetMaxSize(HFrame frame, const FrSizeInt *size) {
    SetSizePair(frame, true, size);
}

FrSizeInt FrGetMinSize(HFrame frame) {
    ASSERT(frame);
    if (!frame)
        return FrSizeInt{0, 0};
    CFrame *f = FrLookup(frame);
    const int16_t *own = f->rect.minSize;
    // Zero means not set, and each axis falls back to the form by itself. An own size of 0 by 40
    // and a form size of 120 by 30 give 120 by 40. The form is not asked when both are set.
    if (own[0] && own[1])
        return FrSizeInt{own[0], own[1]};
    const FrSizeInt form = FrFormGetMinSize(f);
    return FrSizeInt{own[0] ? own[0] : form.w, own[1] ? own[1] : form.h};
}

void FrGetRects(HFrame frame, FrPoint *pos, FrSize *size, FrSize *parentClient, uint32_t *flags) {
    // Each output may be null to skip it. The flags are the stored ones, while position and sizes
    // come from the latest layout, so right after a setter they can differ.
    CFrame *f = LookupOrRoot(frame);
    if (!f)
        return;
    if (pos)
        *pos = FrRectGetPos(f);
    if (size)
        *size = FrSize{Width(f->rect.frame), Height(f->rect.frame)};
    if (parentClient)
        *parentClient = ParentClientSize(f);
    if (flags)
        *flags = f->rect.placement.flags;
}

void FrMapViewPoint(FrPoint *out, HFrame frame, const FrPoint *normalised) {
    ASSERT(frame);
    *out = FrPoint{0.0f, 0.0f};
    const CFrame *f = frame ? FrLookup(frame) : nullptr;
    if (!f)
        return;
    // Scales by the whole frame rectangle, where FrMapFromNormalized uses the client area. An x of
    // 0 in a frame 200 wide gives 100. The output is cleared before the input is read, so the two
    // must not be the same point.
    out->x = Width(f->rect.frame) * (normalised->x + 1.0f) * 0.5f;
    out->y = Height(f->rect.frame) * (normalised->y + 1.0f) * 0.5f;
}

FrInsets FrGetInsets(HFrame frame) {
    ASSERT(frame);
    return frame ? FrRectGetInsets(FrLookup(frame)) : FrInsets{0.0f, 0.0f, 0.0f, 0.0f};
}

FrRectF FrGetVisibleRect(HFrame frame) {
    ASSERT(frame);
    // In the layout's coordinates and not snapped to pixels; FrRectSnapVisible gives the snapped
    // one.
    return frame ? FrRectFromFloats(FrLookup(frame)->rect.visible) : FrRectF{0.0f, 0.0f, 0.0f, 0.0f};
}

void FrMapPoint(FrPoint *out, HFrame from, const FrPoint *point, HFrame to) {
    ASSERT(from != to);
    if (from == to) {
        *out = FrPoint{0.0f, 0.0f};
        return;
    }
    // Goes through the shared space by adding one client origin and taking off the other. From an
    // origin of 100 to one of 40, an x of 5 becomes 65. A zero handle means the root on either
    // side.
    const CFrame *a = LookupOrRoot(from), *b = LookupOrRoot(to);
    *out = FrPoint{point->x + a->rect.client[0] - b->rect.client[0], point->y + a->rect.client[1] - b->rect.client[1]};
}

void FrMapFromNormalized(FrPoint *out, HFrame frame, const FrPoint *point) {
    ASSERT(frame);
    if (!frame)
        return;
    // The inverse of FrRectToNormalized: -0.5 in a client 200 wide gives 50.
    const float *c = FrLookup(frame)->rect.client;
    *out = FrPoint{(point->x + 1) / 2 * Width(c), (point->y + 1) / 2 * Height(c)};
}

void FrSnapPoint(FrPoint *out, const FrPoint *point) {
    // Rounds to the nearest pixel, not outward: with a pixel size of 0.5, 1.3 becomes 1.5.
    const float p = FrGetPixelSize();
    *out = FrPoint{MathRound(point->x / p) * p, MathRound(point->y / p) * p};
}

void FrSetProjection(HFrame frame, uint32_t mode, float value1, float value2) {
    ASSERT(frame);
    ASSERT(value1 > 0.0f);
    ASSERT(value2 > 0.0f);
    ASSERT(mode <= 2);
    // The mode comes last in the inner call but second here. Values out of range leave the current
    // projection as it is.
    if (frame && value1 > 0.0f && value2 > 0.0f && mode <= 2)
        FrRectSetProjection(FrLookup(frame), value1, value2, mode);
}

void FrRectPlace(HFrame frame, uint32_t flags, FrRectF *reference, FrRectPlacement *place) {
    ASSERT(frame);
    ASSERT(reference);
    if (!frame || !reference)
        return;
    CFrame *f = FrLookup(frame);
    // The reference is in the parent's client coordinates and shrinks from call to call, which is
    // how a procedure lines up its children. With 0 to 200 across, a child 60 wide placed left and
    // consuming width sits at 0, and the next one starts at 60.
    const Placed p = PlaceWorker(f, flags, reference, place);
    const FrPoint offset{p.x, p.y};
    const FrSize size{p.w, p.h};
    FrRectSetAnchored(f, &offset, &size, kFrAnchorsLeftBottom);
    Consume(flags, reference, p);
    WritePlacement(place, p);
}

void FrRectPlaceGrow(HFrame frame, uint32_t flags, FrRectF *reference, FrSize *accumulator, FrRectPlacement *place) {
    ASSERT(frame);
    ASSERT(reference);
    ASSERT(accumulator);
    if (!frame || !reference || !accumulator)
        return;
    FrRectPlacement local{};
    if (!place)
        place = &local;
    // A dry run of FrRectPlace: the reference shrinks in the same way, but the frame's placement
    // is not stored. Procedures can use it to total the size their children need.
    const Placed p = PlaceWorker(FrLookup(frame), flags, reference, place);
    Consume(flags, reference, p);
    WritePlacement(place, p);
    // A consumed axis adds up and the other keeps the largest. Two children of 60 by 20 and 40 by
    // 30 that consume width make 100 by 30.
    if (flags & kFrPlaceConsumeWidth)
        accumulator->w += p.w;
    else if (p.w > accumulator->w)
        accumulator->w = p.w;
    if (flags & kFrPlaceConsumeHeight)
        accumulator->h += p.h;
    else if (p.h > accumulator->h)
        accumulator->h = p.h;
}

void FrRectInset(uint32_t flags, FrRectF *rect, float amount) {
    ASSERT(rect);
    ASSERT(flags & (kFrPlaceBottom | kFrPlaceLeft | kFrPlaceRight | kFrPlaceTop));
    if (!rect)
        return;
    // Each edge stops at the opposite one, so the rectangle never turns inside out: insetting 0 to
    // 10 by 15 from the left gives 10 to 10. Several sides may be given, and each then uses the
    // edges already moved.
    if (flags & kFrPlaceBottom)
        rect->bottom = rect->bottom + amount < rect->top ? rect->bottom + amount : rect->top;
    if (flags & kFrPlaceLeft)
        rect->left = rect->left + amount < rect->right ? rect->left + amount : rect->right;
    if (flags & kFrPlaceRight)
        rect->right = rect->right - amount > rect->left ? rect->right - amount : rect->left;
    if (flags & kFrPlaceTop)
        rect->top = rect->top - amount > rect->bottom ? rect->top - amount : rect->bottom;
}

void FrRectInsetTrack(uint32_t flags, FrRectF *rect, float amount, FrPoint *tracker) {
    ASSERT(rect);
    ASSERT(tracker);
    if (!rect || !tracker)
        return;
    const float w = rect->right - rect->left, h = rect->top - rect->bottom;
    FrRectInset(flags, rect, amount);
    // Adds what was really taken, not the amount asked for: an inset of 15 on a width of 10 adds
    // 10.
    tracker->x += w - (rect->right - rect->left);
    tracker->y += h - (rect->top - rect->bottom);
}

void FrMeasure(FrSize *out, HFrame frame, const FrSize *available) {
    ASSERT(frame);
    *out = frame ? FrRectMeasure(FrLookup(frame), *available) : FrSize{0.0f, 0.0f};
}

void FrMeasureUnbounded(FrSize *out, HFrame frame) {
    // Zero on both axes is how FrRectMeasure is told there is no limit.
    ASSERT(frame);
    *out = frame ? FrRectMeasure(FrLookup(frame), FrSize{0.0f, 0.0f}) : FrSize{0.0f, 0.0f};
}

void FrInvalidateSize(HFrame frame) {
    ASSERT(frame);
    if (frame)
        FrRectInvalidateSize(FrLookup(frame));
}

void FrInvalidateLayout(HFrame frame) {
    ASSERT(frame);
    // Has the frame arrange its children again without touching its size, its parents or its
    // notifications, unlike FrInvalidateSize.
    if (frame)
        FrRectQueue(FrLookup(frame), 1);
}
