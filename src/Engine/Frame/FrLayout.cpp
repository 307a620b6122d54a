// The layout queue and the arrange pass, and layout rules.
//
// Setters only queue a frame; once per rendered frame FrLayoutRun turns each
// queued frame's placement into its frame, client and visible rectangles,
// measuring where the placement leaves a size open, tells the frame what
// changed (messages 51 and 48) and queues the children whose area changed.
// Parents come before the children they queue: a frame whose parent was not
// laid out yet is dropped, and the parent's arrange queues it again.
//
// Layout rules place a frame's children in the frame or beside each other.
// Every placement grows one of nine bins (rows middle, bottom, top by
// columns centre, left, right), from which measuring computes the size the
// children need.
#include "Base/rtl/Math.h"
#include "Engine/Frame/FrPriv.h"

namespace {

// Near counts a difference strictly under 0.1 as none. FrLayoutPass compares with the stored
// rectangle and leaves it alone when equal, so small drifts add up: after shifts of 0.04, 0.08 and
// 0.12 from the stored edge, the third counts as a move.
constexpr float kFrLayoutTolerance = 0.1f;
constexpr uint32_t kFrRuleGrowStep = 64;

// The directions a relative rule places its child in.
constexpr uint32_t kFrRuleHorizontal = kFrRuleRightOf | kFrRuleLeftOf;
constexpr uint32_t kFrRuleVertical = kFrRuleAbove | kFrRuleBelow;
constexpr uint32_t kFrRuleDirections = kFrRuleHorizontal | kFrRuleVertical;

// The queue links the FrRectPart inside a frame, so stepping back by the member's offset yields
// the frame. The part must be the one embedded in a CFrame, not a copy.
inline CFrame *FrOfRect(FrRectPart *part) {
    return reinterpret_cast<CFrame *>(reinterpret_cast<char *>(part) - offsetof(CFrame, rect));
}

float Min(float a, float b) {
    return a < b ? a : b;
}

float Max(float a, float b) {
    return a > b ? a : b;
}

// The order left, bottom, right, top is what each reader of the float arrays relies on, from
// SameRect to the clipping in FrLayoutPass.
void Store(float *to, const FrRectF &r) {
    to[0] = r.left;
    to[1] = r.bottom;
    to[2] = r.right;
    to[3] = r.top;
}

// Left no further right than right, bottom no higher than top.
FrRectF Clamped(FrRectF r) {
    // The right and top edges stay and the others give way: left 10 with right 4 becomes 4 to 4,
    // an empty width rather than a negative one.
    r.left = Min(r.left, r.right);
    r.bottom = Min(r.bottom, r.top);
    return r;
}

bool Near(float a, float b) {
    const float d = a - b;
    return d < kFrLayoutTolerance && d > -kFrLayoutTolerance;
}

bool SameRect(const FrRectF &a, const float *b) {
    return Near(a.left, b[0]) && Near(a.bottom, b[1]) && Near(a.right, b[2]) && Near(a.top, b[3]);
}

// Compares extents only, so 0 to 100 becoming 50 to 150 is a move without a resize.
bool SameSize(const FrRectF &a, const float *b) {
    return Near(a.right - a.left, b[2] - b[0]) && Near(a.top - a.bottom, b[3] - b[1]);
}

// ---------------------------------------------------------------------------
// Rules
// ---------------------------------------------------------------------------
// Bins: index row * 3 + column; rows middle, bottom, top; columns centre,
// left, right.
constexpr uint32_t kBinCount = 9;

// Left wins over right and bottom over top when both are set, and neither means the middle. Top
// with left gives 2 * 3 + 1 = 7.
uint32_t BinOf(uint32_t flags) {
    const uint32_t column = (flags & kFrRuleLeft) ? 1 : (flags & kFrRuleRight) ? 2 : 0;
    const uint32_t row = (flags & kFrRuleBottom) ? 1 : (flags & kFrRuleTop) ? 2 : 0;
    return row * 3 + column;
}

// The used mark keeps the initial zeros out of the union; without it a first placement from 50 to
// 80 would give a bin from 0 to 80.
struct Bin {
    bool used = false;
    FrRectF r{0.0f, 0.0f, 0.0f, 0.0f};
};

// Entries are in rule order. A rule whose child does not exist still leaves one of zero size, so
// that later rules can refer to it.
struct Placement {
    uint32_t childId;
    FrRectF r;
    uint32_t flags;  // those that chose the bin
};

// Lives for a single arrange or measure. Placements and bins are in container coordinates, with
// the origin at the lower left and y upward.
struct LayoutContext {
    float width, height;
    CArray<Placement> placed;
    Bin bins[kBinCount];
    float fontGap = -1.0f;  // the line height of font 0, read once it is needed

    // The negative start value marks the height as unread, so a layout whose rules need no gap
    // does not ask the font.
    float FontGap() {
        if (fontGap < 0.0f)
            fontGap = FrFontGetHeight(0);
        return fontGap;
    }
};

void Grow(Bin *bin, const FrRectF &r) {
    if (!bin->used) {
        bin->used = true;
        bin->r = r;
        return;
    }
    bin->r = FrRectF{Min(bin->r.left, r.left), Min(bin->r.bottom, r.bottom), Max(bin->r.right, r.right),
                     Max(bin->r.top, r.top)};
}

// Stricter than used: a bin holding only zero-size placements takes no room and earns no gap when
// the needed size is summed.
bool BinFilled(const Bin &b) {
    return b.used && b.r.right - b.r.left > 0.0f && b.r.top - b.r.bottom > 0.0f;
}

// Widths of centre-column bins and heights of middle-row bins count
// symmetrically around the centre, since those bins stay centred.
float BinWidth(const LayoutContext &c, uint32_t i) {
    const Bin &b = c.bins[i];
    if (!BinFilled(b))
        return 0.0f;
    // In a width of 200, a centre bin from 90 to 130 reaches 10 left and 30 right of the middle.
    // It counts as 60 wide, not 40, because the larger reach is needed on both sides.
    if (i % 3 == 0)
        return 2 * Max(c.width / 2 - b.r.left, b.r.right - c.width / 2);
    return b.r.right - b.r.left;
}

float BinHeight(const LayoutContext &c, uint32_t i) {
    const Bin &b = c.bins[i];
    if (!BinFilled(b))
        return 0.0f;
    // Bins 0, 1 and 2 form the middle row, the ones kept centred in height.
    if (i / 3 == 0)
        return 2 * Max(c.height / 2 - b.r.bottom, b.r.top - c.height / 2);
    return b.r.top - b.r.bottom;
}

// The extent of a column (0 centre, 1 left, 2 right) or of a row (0 middle,
// 1 bottom, 2 top) of bins; side columns and rows reach to their edge.
void ColumnExtent(const LayoutContext &c, uint32_t column, float *lo, float *hi) {
    // The start values are inverted so that the first used bin replaces both. Place asks only for
    // the column of an existing reference, so at least one bin there is used. Left bins ending at
    // 60 and 90 give 0 to 90.
    float l = c.width, r = 0.0f;
    for (uint32_t row = 0; row < 3; ++row) {
        const Bin &b = c.bins[row * 3 + column];
        if (b.used) {
            l = Min(l, b.r.left);
            r = Max(r, b.r.right);
        }
    }
    *lo = column == 1 ? 0.0f : l;
    *hi = column == 2 ? c.width : r;
}

void RowExtent(const LayoutContext &c, uint32_t row, float *lo, float *hi) {
    float b0 = c.height, t = 0.0f;
    for (uint32_t column = 0; column < 3; ++column) {
        const Bin &b = c.bins[row * 3 + column];
        if (b.used) {
            b0 = Min(b0, b.r.bottom);
            t = Max(t, b.r.top);
        }
    }
    *lo = row == 1 ? 0.0f : b0;
    *hi = row == 2 ? c.height : t;
}

// The last placement of a child id; with -1 the last placement of all.
const Placement *FindReference(const LayoutContext &c, int32_t referenceId) {
    // Searching from the end lets the latest of several placements of one child win, and lets -1
    // match at once. An empty list or an id not placed yet gives null.
    for (uint32_t i = c.placed.count; i-- > 0;) {
        if (referenceId == -1 || c.placed.data[i].childId == uint32_t(referenceId))
            return &c.placed.data[i];
    }
    return nullptr;
}

// x of a container placement by the column flags (0x100 left, 0x200 right,
// else centred), y likewise by the row flags.
float ContainerX(uint32_t flags, float extent, float size) {
    // Tests left before right, the same precedence as BinOf, so position and bin agree. A size
    // beyond the extent gives a negative result when centred, such as (100 - 140) / 2 = -20, which
    // Place then moves to 0 for children that are not popups.
    if (flags & kFrRuleLeft)
        return 0.0f;
    if (flags & kFrRuleRight)
        return extent - size;
    return (extent - size) / 2;
}

float ContainerY(uint32_t flags, float extent, float size) {
    if (flags & kFrRuleBottom)
        return 0.0f;
    if (flags & kFrRuleTop)
        return extent - size;
    return (extent - size) / 2;
}

// Layered children add nothing to the measured size of their container, and unless they clip, they
// are visible over the whole screen instead of the parent's area.
bool IsLayered(const CFrame *frame) {
    return frame->style & (kFrStylePopup | kFrStyleOverlay);
}

}  // namespace

// A rule of a frame's layout: places one child (by child id) in the frame
// or beside the child placed before (or a named one).
struct FrLayoutRule final : IFrame::CLayoutObject {
    FrLayoutRule(uint32_t child, uint32_t f, int32_t reference, FrPoint a, FrPoint b)
        : childId(child), flags(f), referenceId(reference), pairA(a), pairB(b) {}

    // Grows the needed size S by what placing beside the reference adds.
    void Measure(LayoutContext *context, FrSize *size) const;
    // Places the child; 0 when the container died meanwhile.
    uint32_t Place(LayoutContext *context, CFrame *container, uint32_t apply) const;

    uint32_t childId;
    uint32_t flags;
    int32_t referenceId;  // -1: the rule placed just before
    // Its meaning follows the flags: an offset with kFrRuleOffset, the minimum with
    // kFrRuleMinSize, the maximum with kFrRuleMaxSize alone, and with none of these the fixed
    // size.
    FrPoint pairA;
    // Read only as the maximum, when minimum and maximum are both asked for.
    FrPoint pairB;
};

namespace {

FrLayoutRule *RuleAt(CFrame *frame, uint32_t i) {
    // The layout objects of a frame are its rules (FrLayoutAddRule alone
    // adds to them).
    return static_cast<FrLayoutRule *>(frame->layouts.data[i]);
}

// Every rule places with a context of the given size; 0 when the container
// died while a child was measured.
uint32_t PlaceAll(CFrame *frame, LayoutContext *context, uint32_t apply) {
    // Taken up front because a handler run by measuring may destroy the frame, after which the
    // pointer must not be read even for the rule count.
    const HFrame handle = frame->msg.handle;
    ArrayGrow(&context->placed, frame->layouts.count, 0);
    // By index: a measured child's handler may add rules.
    for (uint32_t i = 0; i < frame->layouts.count; ++i) {
        if (!RuleAt(frame, i)->Place(context, frame, apply) || !FrIsValid(handle))
            return 0;
    }
    return 1;
}

}  // namespace

// Takes the reference rectangle q, settles the size from fixed, filled, borrowed or measured
// values, then positions the child and records the result for later rules. With apply 0 it is a
// dry run for measuring: the child gets no position or size.
uint32_t FrLayoutRule::Place(LayoutContext *c, CFrame *container, uint32_t apply) const {
    const HFrame containerHandle = container->msg.handle;
    CFrame *child = FrRelationFindChild(&container->relation, int32_t(childId));
    const bool layered = child && IsLayered(child);
    // Returning before the placement is recorded means that, while measuring, the next rule with
    // reference -1 sees the placement before the layered child. While arranging it sees the
    // layered child itself.
    if (!apply && layered)
        return 1;
    const float W = c->width, H = c->height;
    const FrPoint offset = (flags & kFrRuleOffset) ? pairA : FrPoint{0.0f, 0.0f};
    const float gap = (flags & kFrRuleFontGap) ? c->FontGap() : 0.0f;

    // Without a reference, because nothing was placed or the named child was not placed yet, q is
    // an empty rectangle at the lower-left corner.
    const Placement *ref = FindReference(*c, referenceId);
    FrRectF q = ref ? ref->r : FrRectF{0.0f, 0.0f, 0.0f, 0.0f};
    const uint32_t refFlags = ref ? ref->flags : 0;
    // Only the axis the rule moves along is widened to the group. With left-column placements
    // ending at 60 and 90, a rule right of the first starts after 90 instead of overlapping the
    // second; its vertical alignment still follows the reference alone.
    if ((flags & kFrRuleGroupExtent) && ref) {
        const uint32_t bin = BinOf(ref->flags);
        if (flags & kFrRuleHorizontal)
            ColumnExtent(*c, bin % 3, &q.left, &q.right);
        if (flags & kFrRuleVertical)
            RowExtent(*c, bin / 3, &q.bottom, &q.top);
    }
    const float qw = q.right - q.left, qh = q.top - q.bottom;

    // Zero means still open from here on. A hidden child under kFrRuleHiddenZero keeps both zeros
    // and takes up no extent, though a gap or offset of the rule still applies.
    float w = 0.0f, h = 0.0f;
    if (child && (!(child->state & kFrStateNotShown) || !(flags & kFrRuleHiddenZero))) {
        // With no flag claiming pairA it is the fixed size. A zero component stays open and is
        // measured below.
        if (!(flags & (kFrRuleMaxSize | kFrRuleMinSize | kFrRuleOffset))) {
            w = pairA.x;
            h = pairA.y;
        }
        float aw, ah;
        // aw and ah become the room left from the rule's position to the container's edge. In a
        // width of 300 with the reference from 100 to 160 and a gap of 12, right of it leaves 128
        // and left of it 88. Centred on it, the room is twice the shorter side: 2 * min(130, 170)
        // = 260.
        const float cx = (q.left + q.right) / 2, cy = (q.bottom + q.top) / 2;
        if (flags & kFrRuleInContainer)
            aw = W;
        else if (flags & kFrRuleRightOf)
            aw = W - q.right - offset.x - gap;
        else if (flags & kFrRuleLeftOf)
            aw = offset.x + q.left - gap;
        else if (flags & kFrRuleLeft)
            aw = W - q.left - offset.x;
        else if (flags & kFrRuleCentre)
            aw = 2 * Min(offset.x + cx, W - cx - offset.x);
        else if (flags & kFrRuleRight)
            aw = offset.x + q.right;
        else
            aw = W;
        // An offset may push the start outside the container: left-aligned at 0 with offset -20
        // would offer W + 20.
        aw = Min(aw, W);
        if (flags & kFrRuleInContainer)
            ah = H;
        else if (flags & kFrRuleAbove)
            ah = H - q.top - offset.y - gap;
        else if (flags & kFrRuleBelow)
            ah = offset.y + q.bottom - gap;
        else if (flags & kFrRuleBottom)
            ah = H - q.bottom - offset.y;
        else if (flags & kFrRuleCentre)
            ah = 2 * Min(offset.y + cy, H - cy - offset.y);
        else if (flags & kFrRuleTop)
            ah = offset.y + q.top;
        else
            ah = H;
        ah = Min(ah, H);
        // A layered child is offered 1 by 1, so its size does not follow the container's room.
        // This must come before the fill below, which would otherwise take that room.
        if (layered)
            aw = ah = 1.0f;
        // Filling happens only when arranging. While measuring, the child is asked for its own
        // size instead; otherwise a filling child needing 80 would claim all 500 on offer and the
        // container could not report less.
        if (apply && (flags & kFrRuleFillWidth))
            w = aw;
        if (apply && (flags & kFrRuleFillHeight))
            h = ah;
        if (flags & kFrRuleMaxSize) {
            // pairA holds the minimum when both limits are given, so the maximum moves to pairB. A
            // zero component sets no limit on that axis.
            const FrPoint m = (flags & kFrRuleMinSize) ? pairB : pairA;
            if (m.x != 0.0f)
                aw = Min(aw, m.x);
            if (m.y != 0.0f)
                ah = Min(ah, m.y);
        }
        // The reference limits the axis across the direction: beside it the height, above or below
        // it the width.
        if (flags & kFrRuleLimitToRef) {
            if (flags & kFrRuleHorizontal)
                ah = Min(ah, qh);
            if (flags & kFrRuleVertical)
                aw = Min(aw, qw);
        }
        // Applied after the maximum and the reference limit, so the minimum wins: room of 40 with
        // a minimum of 60 offers 60.
        if (flags & kFrRuleMinSize) {
            aw = Max(aw, pairA.x);
            ah = Max(ah, pairA.y);
        }
        if (flags & kFrRuleAtLeastRef) {
            if (flags & kFrRuleHorizontal)
                ah = Max(ah, qh);
            if (flags & kFrRuleVertical)
                aw = Max(aw, qw);
        }
        // Replaces even a fixed or filled extent. A reference of zero extent leaves the value
        // open, so it is measured.
        if (flags & kFrRuleSizeFromRef) {
            if (flags & kFrRuleHorizontal)
                h = qh;
            if (flags & kFrRuleVertical)
                w = qw;
        }
        // One open side is enough to measure, and the known side is handed over as its limit. A
        // child of fixed width 120 is measured with 120 by the room in height, and only the height
        // of the answer is used.
        if (w == 0.0f || h == 0.0f) {
            const HFrame childHandle = child->msg.handle;
            const FrSize m = FrRectMeasure(child, FrSize{w != 0.0f ? w : aw, h != 0.0f ? h : ah});
            if (!FrIsValid(containerHandle))
                return 0;
            // The measured handler may have destroyed its own frame.
            child = FrIsValid(childHandle) ? child : nullptr;
            if (w == 0.0f)
                w = m.w;
            if (h == 0.0f)
                h = m.h;
            // Later size changes of the child reach the container.
            if (child)
                child->style |= kFrStyleArrangeParent | kFrStyleSizeParent;
        }
        // Repeated on the final size, because the limits above changed only what was offered: a
        // child may measure 45 despite a minimum of 60.
        if (flags & kFrRuleMinSize) {
            w = Max(w, pairA.x);
            h = Max(h, pairA.y);
        }
        if (flags & kFrRuleAtLeastRef) {
            if (flags & kFrRuleHorizontal)
                h = Max(h, qh);
            if (flags & kFrRuleVertical)
                w = Max(w, qw);
        }
        // Placed after the minimum so that it wins: the child adds no width to the container's
        // needed size, yet is arranged with its real width.
        if (!apply && (flags & kFrRuleMeasureNoWidth))
            w = 0.0f;
        if (!apply && (flags & kFrRuleMeasureNoHeight))
            h = 0.0f;
        // The room used for filling can be negative: a width of 100 less a right edge of 95 and a
        // gap of 12 leaves -7.
        w = Max(w, 0.0f);
        h = Max(h, 0.0f);
    }

    float x, y;
    if (flags & kFrRuleInContainer) {
        x = ContainerX(flags, W, w);
        y = ContainerY(flags, H, h);
    } else {
        // Outside container mode, left, centre and right align to the reference's edges, not the
        // container's. With no horizontal flag the child takes the reference's column in the
        // container, so a child above a left-aligned reference starts at 0.
        if (flags & kFrRuleRightOf)
            x = q.right + gap;
        else if (flags & kFrRuleLeftOf)
            x = q.left - w - gap;
        else if (flags & kFrRuleLeft)
            x = q.left;
        else if (flags & kFrRuleCentre)
            x = (q.left + q.right) / 2 - w / 2;
        else if (flags & kFrRuleRight)
            x = q.right - w;
        else
            x = ContainerX(refFlags, W, w);
        // The centre flag serves both axes but yields to a direction on its own axis: right of the
        // reference with centre puts the child beside it and centres it in height.
        if (flags & kFrRuleAbove)
            y = q.top + gap;
        else if (flags & kFrRuleBelow)
            y = q.bottom - h - gap;
        else if (flags & kFrRuleBottom)
            y = q.bottom;
        else if (flags & kFrRuleCentre)
            y = (q.bottom + q.top) / 2 - h / 2;
        else if (flags & kFrRuleTop)
            y = q.top - h;
        else
            y = ContainerY(refFlags, H, h);
    }
    x += offset.x;
    y += offset.y;
    // Taking the upper bound first and 0 last makes a child larger than the container start at 0
    // rather than at a negative position. Popups may leave the container; FrLayoutPass fits them
    // to the screen instead.
    if (!(child && (child->style & kFrStylePopup))) {
        x = Max(0.0f, Min(x, W - w));
        y = Max(0.0f, Min(y, H - h));
    }

    // A relative rule joins its reference's bin and passes those flags on, so a chain started at
    // the left edge counts as one left group however long it gets.
    const uint32_t binFlags = (flags & kFrRuleInContainer) ? flags : refFlags;
    const FrRectF r{x, y, x + w, y + h};
    Grow(&c->bins[BinOf(binFlags)], r);
    ArrayPush(&c->placed, Placement{childId, r, binFlags});

    // Only an arrange writes to the child. FrLayoutMeasureRules uses a size that is merely on
    // offer, and its positions must not reach the frames.
    if (apply && child) {
        const FrPoint pos{x, y};
        const FrSize size{w, h};
        FrRectSetPos(child, &pos);
        FrRectSetSize(child, &size);
    }
    return 1;
}

// Concerns rules anchored in the container that also name a direction. The two groups sit at their
// own anchors, so only a large enough container keeps them apart, and this computes that size from
// the finished bins.
void FrLayoutRule::Measure(LayoutContext *c, FrSize *size) const {
    if (!(flags & kFrRuleInContainer) || !(flags & kFrRuleDirections))
        return;
    // The own placement, then the reference: the one placed before it, or
    // the reference id's last.
    uint32_t own = c->placed.count;
    // Ends with own one past the index of the child's last placement, or 0 when it has none, as
    // for a layered child skipped while measuring.
    while (own > 0 && c->placed.data[own - 1].childId != childId)
        --own;
    if (own == 0)
        return;
    const Placement *ref = nullptr;
    if (referenceId == -1) {
        if (own >= 2)
            ref = &c->placed.data[own - 2];
    } else {
        ref = FindReference(*c, referenceId);
    }
    if (!ref)
        return;
    const uint32_t a = BinOf(ref->flags), b = BinOf(flags);
    const float gap = c->FontGap();
    if (flags & kFrRuleHorizontal) {
        const float aw = BinWidth(*c, a), bw = BinWidth(*c, b);
        float width;
        // A centred group needs the same space on both sides. With an own width of 100, a
        // reference of 40 and a gap of 10, an own centre bin needs 100 + 2 * 50 = 200, a centred
        // reference 40 + 2 * 110 = 260, and two side bins 150.
        if (b % 3 == 0)
            width = bw + 2 * (aw + gap);
        else if (a % 3 == 0)
            width = aw + 2 * (bw + gap);
        else
            width = aw + bw + gap;
        size->w = Max(size->w, width);
    }
    if (flags & kFrRuleVertical) {
        const float ah = BinHeight(*c, a), bh = BinHeight(*c, b);
        float height;
        if (b / 3 == 0)
            height = bh + 2 * (ah + gap);
        else if (a / 3 == 0)
            height = ah + 2 * (bh + gap);
        else
            height = ah + bh + gap;
        size->h = Max(size->h, height);
    }
}

// ---------------------------------------------------------------------------
// Rules of a frame
// ---------------------------------------------------------------------------
void FrLayoutAddRule(CFrame *frame, uint32_t childId, uint32_t flags, FrPoint pairA, FrPoint pairB,
                     int32_t referenceId) {
    // The first rule has nothing to stand beside, so it is placed in the container whatever the
    // caller asked for.
    if (frame->layouts.count == 0)
        flags |= kFrRuleInContainer;
    // The frame owns the rule from here; FrLayoutRulesDestroy deletes it.
    ArrayPush(&frame->layouts,
              static_cast<IFrame::CLayoutObject *>(new FrLayoutRule(childId, flags, referenceId, pairA, pairB)));
    // The handle tells after the size invalidation whether the frame still exists and may be
    // queued.
    const HFrame handle = frame->msg.handle;
    FrRectInvalidateSize(frame);
    if (FrIsValid(handle))
        FrRectQueue(frame, 0);
}

// Both pairs are zero, so the rule has no offset and no maximum, and its size is left to filling,
// the reference or measuring.
void FrAddLayoutRule(HFrame frame, uint32_t childId, uint32_t flags, int32_t referenceId) {
    ASSERT(frame);
    if (frame)
        FrLayoutAddRule(FrLookup(frame), childId, flags, FrPoint{0.0f, 0.0f}, FrPoint{0.0f, 0.0f}, referenceId);
}

void FrLayoutRulesDestroy(CFrame *frame) {
    for (uint32_t i = frame->layouts.count; i-- > 0;)
        delete frame->layouts.data[i];
    ArrayDestroy(&frame->layouts);
}

// The result of PlaceAll is dropped because nothing here reads the frame afterwards. The caller
// must check its handle before going on.
void FrLayoutArrangeRules(CFrame *frame, FrSize client) {
    if (frame->layouts.count == 0)
        return;
    LayoutContext context{client.w, client.h, CArray<Placement>{}, {}};
    PlaceAll(frame, &context, 1);
}

// Places the rules without applying them in the available size, then takes the widest row and the
// tallest column of bins. Last, each rule may raise that size through Measure.
FrSize FrLayoutMeasureRules(CFrame *frame, FrSize available) {
    if (frame->layouts.count == 0)
        return FrSize{0.0f, 0.0f};
    LayoutContext context{available.w, available.h, CArray<Placement>{}, {}};
    if (!PlaceAll(frame, &context, 0))
        return FrSize{0.0f, 0.0f};
    FrSize s{0.0f, 0.0f};
    for (uint32_t line = 0; line < 3; ++line) {
        // Row `line` across the columns, and column `line` across the rows.
        uint32_t rowCount = 0, columnCount = 0;
        for (uint32_t k = 0; k < 3; ++k) {
            rowCount += BinFilled(context.bins[line * 3 + k]) ? 1 : 0;
            columnCount += BinFilled(context.bins[k * 3 + line]) ? 1 : 0;
        }
        // Also guards the gap count: rowCount is unsigned, so 0 - 1 would wrap to a huge number of
        // gaps.
        if (rowCount) {
            const uint32_t centre = line * 3;
            const float gaps = float(rowCount - 1) * context.FontGap();
            const float l = BinWidth(context, centre + 1), r = BinWidth(context, centre + 2);
            // With a centre bin, both sides get the larger side's width so that the centre stays
            // centred. Centre 100, left 40, right 20 and gap 10 need 100 + 80 + 20 = 200; without
            // the centre, 40 + 20 + 10 = 70.
            const float width =
                BinFilled(context.bins[centre]) ? BinWidth(context, centre) + 2 * Max(l, r) + gaps : l + r + gaps;
            s.w = Max(s.w, width);
        }
        if (columnCount) {
            const float gaps = float(columnCount - 1) * context.FontGap();
            // In a column, line itself is the middle bin, line + 3 the bottom one and line + 6 the
            // top one.
            const float b = BinHeight(context, line + 3), t = BinHeight(context, line + 6);
            const float height =
                BinFilled(context.bins[line]) ? BinHeight(context, line) + 2 * Max(b, t) + gaps : b + t + gaps;
            s.h = Max(s.h, height);
        }
    }
    // Runs after the whole placement because Measure needs complete bins, including those grown by
    // later rules.
    for (uint32_t i = 0; i < frame->layouts.count; ++i)
        RuleAt(frame, i)->Measure(&context, &s);
    return s;
}

// ---------------------------------------------------------------------------
// The queue and the arrange pass
// ---------------------------------------------------------------------------
FrRectF FrLayoutComputeRect(CFrame *frame) {
    const FrRectF screen = FrScreenRect();
    CFrame *parent = frame->relation.parent;
    if (!parent)
        return screen;
    const FrRectF pc = FrRectFromFloats(parent->rect.client);
    // Takes the parent's client rectangle as it is; placement, minimum size and child offset play
    // no part.
    if (frame->style & kFrStyleFillParent)
        return pc;
    const HFrame handle = frame->msg.handle;
    const float pw = pc.right - pc.left, ph = pc.top - pc.bottom;
    const FrRectF p = FrRectPlacementRect(frame);
    float w = p.right - p.left, h = p.top - p.bottom;
    // A zero extent is open. The form is asked first, then the frame is measured for what is still
    // zero, and a fixed extent is kept throughout.
    if (w == 0.0f || h == 0.0f) {
        const FrSizeInt f =
            FrFormSizeControl(frame, FrSizeInt{int32_t(MathRoundToUint(pw)), int32_t(MathRoundToUint(ph))});
        if (w == 0.0f)
            w = float(f.w);
        if (h == 0.0f)
            h = float(f.h);
    }
    if (w == 0.0f || h == 0.0f) {
        // An open side is offered the screen's extent, not the parent's, so a frame may come out
        // larger than its parent.
        const FrSize m = FrRectMeasure(frame, FrSize{w != 0.0f ? w : screen.right, h != 0.0f ? h : screen.top});
        // The zero rectangle is only a filler; FrLayoutRun checks the handle before it uses the
        // result.
        if (!FrIsValid(handle))
            return FrRectF{0.0f, 0.0f, 0.0f, 0.0f};
        if (w == 0.0f)
            w = m.w;
        if (h == 0.0f)
            h = m.h;
    }
    const FrSizeInt minimum = FrGetMinSize(handle);
    // The minimum also holds for fixed extents: a placement 30 wide with a minimum of 50 gives 50.
    w = Max(w, float(minimum.w));
    h = Max(h, float(minimum.h));

    float x, y;
    const FrPlacement &pl = frame->rect.placement;
    if (!(pl.flags & kFrAnchorForm)) {
        x = p.left;
        // A top-anchored placement without height marks the upper edge, so the measured height
        // hangs below it: a line at 200 with height 30 gives y = 170. Otherwise the frame grows
        // upward from p.bottom.
        y = ((pl.flags & kFrAnchorTop) && p.top - p.bottom == 0.0f) ? p.bottom - h : p.bottom;
    } else if (frame->form[0] == -1) {
        x = y = 0.0f;
    } else {
        // The form measures from the parent's top-left, y downward.
        const FrSizeInt at{MathRoundToInt(pc.left), MathRoundToInt(screen.top - pc.top)};
        const FrSizeInt parentSize{int32_t(MathRoundToUint(pw)), int32_t(MathRoundToUint(ph))};
        const FrSizeInt own{int32_t(MathRoundToUint(w)), int32_t(MathRoundToUint(h))};
        const FrSizeInt f = FrFormPlaceControl(frame, at, parentSize, own);
        // The size type carries a position here, w across and h down. The next line flips it:
        // parent height 300, 20 down and height 50 give y = 230, with the top edge 20 below the
        // parent's.
        x = float(f.w);
        y = ph - float(f.h) - h;
    }
    float left, bottom;
    // Only a frame with both styles is centred on the screen; its x and y are ignored.
    if ((frame->style & (kFrStyleModal | kFrStylePopup)) == (kFrStyleModal | kFrStylePopup)) {
        left = screen.right / 2 - w / 2;
        bottom = screen.top / 2 - h / 2;
    } else {
        // x and y are relative to the parent's client corner. The parent's childOffset shifts its
        // children without changing their own placements.
        left = pc.left + float(parent->rect.childOffset[0]) + x;
        bottom = pc.bottom + float(parent->rect.childOffset[1]) + y;
    }
    return Clamped(FrRectF{left, bottom, left + w, bottom + h});
}

// Takes the frame rectangle in screen coordinates and derives the client and visible ones from it.
// The messages go out last, so their handlers find all three rectangles up to date. Returns 0 once
// a handler destroyed the frame, and the caller must then not touch it.
uint32_t FrLayoutPass(CFrame *frame, FrRectF r) {
    ASSERT(r.left <= r.right && r.bottom <= r.top);
    const HFrame handle = frame->msg.handle;
    CFrame *parent = frame->relation.parent;
    const FrRectF screen = FrScreenRect();
    FrRectPart &rect = frame->rect;

    if (frame->style & kFrStylePopup) {
        // Pushed onto the screen, and cut to it when larger.
        const float dx = r.left < 0.0f ? -r.left : r.right > screen.right ? -(r.right - screen.right) : 0.0f;
        const float dy = r.bottom < 0.0f ? -r.bottom : r.top > screen.top ? -(r.top - screen.top) : 0.0f;
        // On a screen 1024 wide, 900 to 1100 shifts by -76 to 824 to 1024. A popup from -50 to
        // 1200 shifts to 0 to 1250 and is cut at 1024.
        r = FrRectF{Max(r.left + dx, 0.0f), Max(r.bottom + dy, 0.0f), Min(r.right + dx, screen.right),
                    Min(r.top + dy, screen.top)};
    }

    const bool moved = !SameRect(r, rect.frame);
    bool resized = false;
    if (moved) {
        // Must compare before Store overwrites the old rectangle.
        resized = !SameSize(r, rect.frame);
        Store(rect.frame, r);
    }

    const FrRectF v = FrRectParentVisible(frame);
    const float *f = rect.frame;
    // The comparison is strict, so a frame that only touches the parent's visible area, or has no
    // extent, counts as clipped out.
    const bool overlaps = Max(f[0], v.left) < Min(f[2], v.right) && Max(f[1], v.bottom) < Min(f[3], v.top);
    // The last argument toggles the bit, so this acts only when the stored state disagrees with
    // the overlap.
    if (overlaps == ((frame->state & kFrStateClippedOut) != 0))
        FrStateChange(frame, 0, 0, kFrStateClippedOut);

    const FrInsets in = FrRectGetInsets(frame);
    if (!FrIsValid(handle))
        return 0;
    // Insets wider than the frame would turn the client inside out: a width of 10 with 8 on each
    // side gives 8 to 2, which becomes the empty 2 to 2.
    const FrRectF c = Clamped(FrRectF{f[0] + in.left, f[1] + in.bottom, f[2] - in.right, f[3] - in.top});
    const bool clientMoved = !SameRect(c, rect.client);
    bool clientResized = false;
    if (clientMoved) {
        clientResized = !SameSize(c, rect.client);
        Store(rect.client, c);
    }

    FrRectF vis;
    if (!parent) {
        vis = screen;
    } else if ((frame->style & kFrStyleClipClient) || (frame->state & kFrStateClips)) {
        // The clip test comes before the layered one, so even a popup or overlay that clips stays
        // within its parent's visible area.
        const float *pv = parent->rect.visible;
        vis = FrRectF{Max(pv[0], c.left), Max(pv[1], c.bottom), Min(pv[2], c.right), Min(pv[3], c.top)};
    } else if (IsLayered(frame)) {
        vis = screen;
    } else {
        vis = FrRectFromFloats(parent->rect.visible);
    }
    // The intersection of two areas that do not meet is inverted; this makes it empty.
    vis = Clamped(vis);
    const bool visibleChanged = !SameRect(vis, rect.visible);
    if (visibleChanged)
        Store(rect.visible, vis);

    FrContentInvalidate(&frame->content, resized ? kFrInvalidateResized : kFrInvalidateShifted, 0);
    if (clientResized)
        FrContentInvalidate(&frame->content, kFrInvalidateAll, 0);
    else if (clientMoved || visibleChanged)
        FrContentInvalidate(&frame->content, kFrInvalidateMoved, 0);

    // Children compute their rectangles from this frame's client and visible ones, so a change to
    // either makes theirs stale.
    if (clientMoved || visibleChanged) {
        for (CFrame *child = FrRelationGetRelative(&frame->relation, kFrRelSiblingFirst, nullptr); child;
             child = FrRelationGetRelative(&frame->relation, kFrRelSiblingNext, child))
            FrRectQueue(child, 0);
    }

    if (clientResized || (frame->state & kFrStateArrangeOwed)) {
        // Cleared before sending, so that an arrange owed anew by the handler stays for the next
        // pass.
        FrStateChange(frame, 0, kFrStateArrangeOwed, 0);
        // All edges are relative to the client's lower-left corner. A frame from 10 to 110 with a
        // client from 15 to 105 sends width 90, left -5 and right 95.
        const FrArrangedMsg msg{c.right - c.left, c.top - c.bottom, f[0] - c.left,
                                f[1] - c.bottom,  f[2] - c.left,    f[3] - c.bottom};
        FrSendInternal(&frame->msg, kFrMsgArranged, reinterpret_cast<uintptr_t>(&msg), nullptr);
        if (!FrIsValid(handle))
            return 0;
    }

    // FrLayoutRun marks the frame laid out only after this pass, so a first layout sends the
    // message even when the rectangle matches the stored one. The position is relative to the
    // parent's client area.
    if ((moved || !(frame->state & kFrStateLaidOut)) && parent) {
        const float *pc = parent->rect.client;
        const FrMovedMsg msg{f[0] - pc[0], f[1] - pc[1], f[2] - f[0], f[3] - f[1], pc[2] - pc[0], pc[3] - pc[1]};
        FrSendInternal(&frame->msg, kFrMsgMoved, reinterpret_cast<uintptr_t>(&msg), nullptr);
        if (!FrIsValid(handle))
            return 0;
    }
    return 1;
}

void FrLayoutRun() {
    CList<FrRectPart> *queue = FrLayoutQueue();
    // The head is fetched anew each time because laying out a frame queues others; the loop ends
    // when no more are added.
    while (FrRectPart *part = ListFirst(queue)) {
        // Unlinked before any work, so that the frame can be queued again while its own layout
        // runs.
        ListUnlink(queue, part);
        CFrame *frame = FrOfRect(part);
        const CFrame *parent = frame->relation.parent;
        if (parent && !(parent->state & kFrStateLaidOut))
            continue;
        const HFrame handle = frame->msg.handle;
        const FrRectF r = FrLayoutComputeRect(frame);
        if (!FrIsValid(handle) || !FrLayoutPass(frame, r))
            continue;
        const float *c = frame->rect.client;
        // Needs the client rectangle the pass has just stored, so the rules cannot run earlier.
        FrLayoutArrangeRules(frame, FrSize{c[2] - c[0], c[3] - c[1]});
        // Children queued during the pass or by the rules wait until this turn ends, so they find
        // their parent marked as laid out.
        if (FrIsValid(handle))
            FrStateChange(frame, kFrStateLaidOut, 0, 0);
    }
}

// Forgets the layout of a frame and everything below it. Each frame is queued before its children,
// and clearing the mark on the way down makes a child wait for its parent's new layout.
void FrRectResetLayout(CFrame *frame) {
    FrStateChange(frame, 0, kFrStateLaidOut, 0);
    FrRectPart &rect = frame->rect;
    // Zeroed rectangles make the next pass see a change even where the new rectangle equals the
    // old one, so messages and child layouts run again.
    for (float *r : {rect.client, rect.visible, rect.frame})
        Store(r, FrRectF{0.0f, 0.0f, 0.0f, 0.0f});
    FrRectQueue(frame, 0);
    for (CFrame *child = FrRelationGetRelative(&frame->relation, kFrRelSiblingFirst, nullptr); child;
         child = FrRelationGetRelative(&frame->relation, kFrRelSiblingNext, child))
        FrRectResetLayout(child);
}

void FrLayoutResetAll() {
    if (CFrame *root = FrRoot())
        FrRectResetLayout(root);
}
