// The layout helper: nested columns and rows of a frame's children.
//
// The nodes lie in prefix order: a group (column or row), its members, then
// a null entry. Measuring and arranging walk that order recursively with a
// running index. A column stacks its members along the vertical axis, a row
// along the horizontal one; a member takes room from the rest of its group
// only through the consume bit of its group's axis.
#include <new>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Pool.h"
#include "Engine/Controls/CtlApi.h"

using Ui::CLayout;
using Node = CLayout::SizeNode;

namespace {

// The centre bit is the only one the two masks share (0x2e & 0x53 = 0x02). A centred node
// therefore passes a test against either mask, and clearing one mask also takes centring away from
// the other axis.
constexpr uint32_t kHorizontal = kFrPlaceCentre | kFrPlaceLeft | kFrPlaceRight | kFrPlaceFillWidth;  // 0x2e
constexpr uint32_t kVertical = kFrPlaceBottom | kFrPlaceCentre | kFrPlaceTop | kFrPlaceFillHeight;   // 0x53
// Measure and Arrange combine this as mask | ~kConsume, which keeps every placement bit but only
// the consume bit of the parent's axis.
constexpr uint32_t kConsume = kFrPlaceConsumeWidth | kFrPlaceConsumeHeight;

// Program-wide: every layout draws its nodes from here.
TNodePool<Node> g_nodes;

float Min(float a, float b) {
    return a < b ? a : b;
}
float Max(float a, float b) {
    return a > b ? a : b;
}

// An accepted placement names something on both axes, names at most one edge per axis, and does
// not mix a fill flag with an edge of the same axis.
void CheckPlacement(uint32_t flags) {
    // The centre flag serves both axes.
    ASSERT(flags & kHorizontal);
    ASSERT(flags & kVertical);
    ASSERT((flags & (kFrPlaceLeft | kFrPlaceRight)) != (kFrPlaceLeft | kFrPlaceRight));
    ASSERT((flags & (kFrPlaceBottom | kFrPlaceTop)) != (kFrPlaceBottom | kFrPlaceTop));
    ASSERT(!((flags & kFrPlaceFillWidth) && (flags & (kFrPlaceLeft | kFrPlaceRight))));
    ASSERT(!((flags & kFrPlaceFillHeight) && (flags & (kFrPlaceBottom | kFrPlaceTop))));
}

// The node lives in pool memory but belongs to the layout's array, and FreeNodes gives it back.
// The returned pointer lets the caller set size, margins and keep-space, and holds until the
// layout is cleared or destroyed.
Node *NewNode(CLayout *layout, uint32_t kind, uint32_t id, uint32_t placement, bool atMostUnbounded) {
    Node *node = new (g_nodes.Alloc()) Node();
    node->kind = kind;
    node->id = id;
    node->placement = placement;
    const float inf = __builtin_inff();
    node->size = FrSize{inf, inf};
    // Spacers pass false and keep the infinite size without an at-most limit; their extent comes
    // from the id alone.
    if (atMostUnbounded)
        node->SetSize(FrSize{kCtlLayoutUnbounded, kCtlLayoutUnbounded}, CLayout::kAtMost);
    ArrayPush(&layout->nodes, node);
    return node;
}

// The pool only takes memory back, so the destructor runs by hand. The array still holds the old
// pointers afterwards, so both callers truncate or destroy it at once.
void FreeNodes(CLayout *layout) {
    for (Node *node : layout->nodes) {
        // Null entries are group ends and own nothing.
        if (node) {
            node->~Node();
            g_nodes.Free(node);
        }
    }
}

Node *BeginGroup(CLayout *layout, uint32_t kind, uint32_t horizontal, uint32_t vertical, uint32_t consume) {
    const uint32_t flags = CtlLayoutFlags(horizontal, vertical, consume);
    // The check is skipped only for a first node whose flags are 0, and CtlLayoutFlags returns 0
    // just for a mode outside 0..3.
    if (layout->nodes.Count() != 0 || flags != 0)
        CheckPlacement(flags);
    return NewNode(layout, kind, 0, flags, true);
}

// Margins are stored left, bottom, right, top, so 0 and 2 are the horizontal pair and 1 and 3 the
// vertical one.
float HMargins(const Node *n) {
    return n->margins[0] + n->margins[2];
}
float VMargins(const Node *n) {
    return n->margins[1] + n->margins[3];
}

uint32_t MemberMask(const Node *group) {
    return group->kind == CLayout::kRow ? kFrPlaceConsumeWidth : kFrPlaceConsumeHeight;
}

// Groups and spacers count as visible. A child whose frame does not exist takes no room even with
// keep-space set, while a hidden child that exists does keep its room with it.
bool IsVisible(const CLayout *layout, const Node *n) {
    ASSERT(layout->frame);
    if (n->kind != CLayout::kChild)
        return true;
    const HFrame child = FrGetChild(layout->frame, int32_t(n->id));
    if (!child)
        return false;
    return FrIsVisible(child) || (n->mode & CLayout::kModeKeepSpace);
}

// Flags that name no edge, such as a fill or a filtered spacer, leave the rectangle as it is.
void Inset(uint32_t flags, FrRectF *r, float amount) {
    if (flags & (kFrPlaceBottom | kFrPlaceLeft | kFrPlaceRight | kFrPlaceTop))
        FrRectInset(flags, r, amount);
}

FrSize Measure(const CLayout *layout, uint32_t *index, FrSize available, uint32_t mask);

// The next member of a group walked at *index: false past the last node
// (an unbalanced group, which fails its assertion); a null member at the
// group's end, whose entry is stepped over.
bool NextMember(const CLayout *layout, uint32_t *index, const Node **member) {
    ASSERT(*index < layout->nodes.Count());  // an unbalanced group
    if (*index >= layout->nodes.Count())
        return false;
    *member = layout->nodes[*index];
    // Only the group's end is stepped over here. A real member is stepped over by Measure or
    // Arrange, which read the node at the index themselves.
    if (!*member)
        ++*index;
    return true;
}

// The members of the group at nodes[*index - 1], up to its null entry.
void MeasureMembers(const CLayout *layout, const Node *group, uint32_t *index, FrSize *v, FrSize *s, bool fixed) {
    const bool row = group->kind == CLayout::kRow;
    const uint32_t memberMask = MemberMask(group);
    for (;;) {
        const Node *member = nullptr;
        if (!NextMember(layout, index, &member) || !member)
            return;
        // The call is made for fixed groups too, because it is what carries the index past the
        // member and everything nested in it.
        FrSize m = Measure(layout, index, *v, memberMask);
        m = FrSize{Min(m.w, v->w), Min(m.h, v->h)};
        // A group with both sizes given needs no sum of its members, only the walk to its end.
        if (fixed)
            continue;
        if (row) {
            ASSERT(member->placement & kHorizontal);
            // Only a consuming member widens the row and narrows what the next one is offered. In
            // a row offered 100, a consuming member of 30 gives s.w = 30 and v.w = 70; a member
            // without the bit changes neither, though its height still counts.
            if (member->placement & kFrPlaceConsumeWidth) {
                s->w += m.w;
                v->w -= m.w;
                ASSERT(v->w >= 0.0f);
            }
            s->h = Max(s->h, m.h);
        } else {
            ASSERT(member->placement & kVertical);
            s->w = Max(s->w, m.w);
            if (member->placement & kFrPlaceConsumeHeight) {
                s->h += m.h;
                v->h -= m.h;
                ASSERT(v->h >= 0.0f);
            }
        }
    }
}

// Returns the node's size with its margins and leaves the index past its whole subtree. Here v is
// the room left for content and s the size found so far; mask is the parent's consume bit and
// matters only to spacers.
FrSize Measure(const CLayout *layout, uint32_t *index, FrSize available, uint32_t mask) {
    ASSERT(index);
    const Node *n = layout->nodes[*index];
    ASSERT(n);
    ++*index;
    FrSize v = available;
    bool fixed = false;
    if (n->mode & CLayout::kModeAtMost) {
        v = FrSize{Min(v.w, n->size.w), Min(v.h, n->size.h)};
    } else if (n->mode & CLayout::kModeExactly) {
        // A zero means that the axis was not given. Size {50, 0} narrows v.w to 50, leaves v.h as
        // offered and still measures the content, while {50, 20} makes measuring the content
        // unnecessary.
        if (n->size.w != 0.0f && n->size.h != 0.0f)
            fixed = true;
        else if (n->size.w != 0.0f)
            v.w = n->size.w;
        else if (n->size.h != 0.0f)
            v.h = n->size.h;
    }
    const float hm = HMargins(n), vm = VMargins(n);
    v = FrSize{Max(v.w - hm, 0.0f), Max(v.h - vm, 0.0f)};
    FrSize s{0.0f, 0.0f};
    const bool visible = IsVisible(layout, n);
    switch (n->kind) {
    case CLayout::kChild:
        // A hidden child leaves s at zero and gets no margins added below.
        if (!fixed && visible)
            FrMeasure(&s, FrGetChild(layout->frame, int32_t(n->id)), &v);
        break;
    case CLayout::kSpacer: {
        ASSERT(!fixed);
        // The amount counts only along the parent's axis. In a column the mask carries the
        // height's consume bit alone, so a left spacer loses its width bit, the filter strips its
        // horizontal flags and it measures 0 wide.
        const uint32_t f = layout->FilterSpacerFlags(n->placement & (mask | ~kConsume));
        if (f & (kFrPlaceLeft | kFrPlaceRight))
            s.w = float(n->id);
        else if (f & (kFrPlaceBottom | kFrPlaceTop))
            s.h = float(n->id);
        break;
    }
    default:
        // Members add to s and take from v, so after the call v holds what they left over.
        MeasureMembers(layout, n, index, &v, &s, fixed);
        break;
    }
    if (visible) {
        if (n->mode & CLayout::kModeExactly) {
            if (n->size.w != 0.0f)
                s.w = n->size.w;
            if (n->size.h != 0.0f)
                s.h = n->size.h;
        } else if (n->mode & CLayout::kModeAtLeast) {
            // A minimum only raises what was measured, and a zero puts no minimum on its axis.
            if (n->size.w != 0.0f)
                s.w = Max(s.w, n->size.w);
            if (n->size.h != 0.0f)
                s.h = Max(s.h, n->size.h);
        }
        s = FrSize{s.w + hm, s.h + vm};
    }
    // Used up exactly: the node takes everything it was offered.
    if (v.w == 0.0f)
        s.w = available.w;
    if (v.h == 0.0f)
        s.h = available.h;
    return s;
}

void Arrange(const CLayout *layout, uint32_t *index, FrRectF *r, uint32_t mask);

// One axis of a child's size for its placement, where the node gives one
// (size not 0): exactly that size, else at least it, else at most it less
// the margins. The flags are the width's (1 exactly, 2 at most, 4 at least),
// shifted up 3 for the height.
void SizeAxis(float size, float margins, bool exactly, bool atLeast, uint32_t shift, uint32_t *flags, float *out) {
    if (size == 0.0f)
        return;
    if (exactly) {
        *flags |= 1u << shift;
        *out = size;
    } else if (atLeast) {
        *flags |= 4u << shift;
        *out = size;
    } else {
        *flags |= 2u << shift;
        *out = Max(size - margins, 0.0f);
    }
}

void PlaceChild(const CLayout *layout, const Node *n, uint32_t e, FrRectF *rp) {
    const float hm = HMargins(n), vm = VMargins(n);
    FrRectPlacement place{};
    const bool exactly = n->mode & CLayout::kModeExactly, atLeast = n->mode & CLayout::kModeAtLeast;
    // Filling overrides an exact size, which then falls through to the at-most case. An exact
    // width of 50 with margins of 5 and 5 on a filling child becomes at most 40.
    SizeAxis(n->size.w, hm, exactly && !(e & kFrPlaceFillWidth), atLeast, 0, &place.flags, &place.width);
    SizeAxis(n->size.h, vm, exactly && !(e & kFrPlaceFillHeight), atLeast, 3, &place.flags, &place.height);
    FrRectPlace(FrGetChild(layout->frame, int32_t(n->id)), e, rp, &place);
}

// A group's extent of size along one axis of the span low..high: against
// the low edge, else against the high edge, else centred (where the
// placement allows it on this axis), else the whole span.
void PlaceSpan(float low, float high, float size, bool atLow, bool atHigh, bool centred, float *outLow,
               float *outHigh) {
    // In a span of 0..100, a size of 30 gives 0..30 at the low edge, 70..100 at the high edge and
    // 35..65 centred.
    if (atLow) {
        *outLow = low;
        *outHigh = low + size;
    } else if (atHigh) {
        *outHigh = high;
        *outLow = high - size;
    } else if (centred) {
        *outLow = low + (high - low - size) / 2;
        *outHigh = *outLow + size;
    } else {
        *outLow = low;
        *outHigh = high;
    }
}

void ArrangeGroup(const CLayout *layout, const Node *n, uint32_t *index, uint32_t e, FrSize f, FrRectF *rp) {
    // The group measures itself again from its own entry through a separate index, so the caller's
    // index stays on the first member for the arranging walk.
    uint32_t self = *index - 1;
    FrSize size = Measure(layout, &self, f, MemberMask(n));
    // Measure adds the margins to its result, but rp has already been inset by them, so they come
    // off again before the group is placed.
    size = FrSize{Max(size.w - HMargins(n), 0.0f), Max(size.h - VMargins(n), 0.0f)};
    FrRectF g{};
    // 0x2c is left, right and fill width together, and 0x51 below is bottom, top and fill height.
    // The centre bit speaks for an axis only when none of that axis's own bits is set.
    PlaceSpan(rp->left, rp->right, size.w, e & kFrPlaceLeft, e & kFrPlaceRight,
              (e & kFrPlaceCentre) && !(e & 0x2c), &g.left, &g.right);
    PlaceSpan(rp->bottom, rp->top, size.h, e & kFrPlaceBottom, e & kFrPlaceTop,
              (e & kFrPlaceCentre) && !(e & 0x51), &g.bottom, &g.top);
    ASSERT(g.left <= g.right && g.bottom <= g.top);
    // The members use G up; the group consumes its placed extent.
    const float width = g.right - g.left, height = g.top - g.bottom;
    const uint32_t memberMask = MemberMask(n);
    for (;;) {
        const Node *member = nullptr;
        if (!NextMember(layout, index, &member))
            return;
        if (!member)
            break;
        ASSERT(member->placement & (n->kind == CLayout::kRow ? kHorizontal : kVertical));
        // Members share one rectangle, and what a consuming member takes from g is gone for those
        // after it.
        Arrange(layout, index, &g, memberMask);
    }
    // At most one consume bit survives in e, so the order of the two tests does not matter. A
    // group that fills the consumed axis names no edge there, and Inset takes nothing.
    if (e & kFrPlaceConsumeHeight)
        Inset(e & (kFrPlaceBottom | kFrPlaceTop), rp, height);
    else if (e & kFrPlaceConsumeWidth)
        Inset(e & (kFrPlaceLeft | kFrPlaceRight), rp, width);
}

// On return r is the room left for the following siblings. The work is done on a copy, so an early
// return leaves the siblings' room untouched.
void Arrange(const CLayout *layout, uint32_t *index, FrRectF *r, uint32_t mask) {
    ASSERT(index);
    ASSERT(r);
    const Node *n = layout->nodes[*index];
    ASSERT(n);
    ++*index;
    FrRectF rp = *r;
    // Taken before the margins are inset, because Measure subtracts the margins from what it is
    // offered.
    FrSize f{rp.right - rp.left, rp.top - rp.bottom};
    if (n->mode & CLayout::kModeAtMost)
        f = FrSize{Min(f.w, n->size.w), Min(f.h, n->size.h)};
    // A node centred on both axes consumes nothing. Other nodes keep only the consume bit of the
    // parent's axis: left with both consume bits, placed in a row, keeps the width bit and drops
    // the height bit.
    const uint32_t e =
        (n->placement & ~kConsume) == kFrPlaceCentre ? kFrPlaceCentre : n->placement & (mask | ~kConsume);
    const bool visible = IsVisible(layout, n);
    const float *m = n->margins;
    // At an edge only the margin on that side applies before placing; the far margin follows after
    // placing if the node consumes. Centred and filling nodes are inset on both sides.
    if (visible) {
        if (e & kFrPlaceLeft) {
            Inset(kFrPlaceLeft, &rp, m[0]);
        } else if (e & kFrPlaceRight) {
            Inset(kFrPlaceRight, &rp, m[2]);
        } else {
            Inset(kFrPlaceLeft, &rp, m[0]);
            Inset(kFrPlaceRight, &rp, m[2]);
        }
        if (e & kFrPlaceBottom) {
            Inset(kFrPlaceBottom, &rp, m[1]);
        } else if (e & kFrPlaceTop) {
            Inset(kFrPlaceTop, &rp, m[3]);
        } else {
            Inset(kFrPlaceBottom, &rp, m[1]);
            Inset(kFrPlaceTop, &rp, m[3]);
        }
    }
    switch (n->kind) {
    case CLayout::kChild:
        if (!visible)
            return;
        PlaceChild(layout, n, e, &rp);
        break;
    case CLayout::kSpacer:
        Inset(layout->FilterSpacerFlags(e), &rp, float(n->id));
        break;
    default:
        ArrangeGroup(layout, n, index, e, f, &rp);
        break;
    }
    if (visible) {
        // The far margin separates the node from its next sibling. A left group of width 20 with
        // margins 5 and 3 in 0..100 moves the left edge to 5, then 25, then 28.
        if (e & kFrPlaceConsumeWidth) {
            if (e & kFrPlaceLeft)
                Inset(kFrPlaceLeft, &rp, m[2]);
            else if (e & kFrPlaceRight)
                Inset(kFrPlaceRight, &rp, m[0]);
        } else if (HMargins(n) != 0.0f) {
            // A node that does not consume this axis hands its full span on, so its margins do not
            // narrow later siblings.
            rp.left = r->left;
            rp.right = r->right;
        }
        if (e & kFrPlaceConsumeHeight) {
            if (e & kFrPlaceBottom)
                Inset(kFrPlaceBottom, &rp, m[3]);
            else if (e & kFrPlaceTop)
                Inset(kFrPlaceTop, &rp, m[1]);
        } else if (VMargins(n) != 0.0f) {
            rp.bottom = r->bottom;
            rp.top = r->top;
        }
    }
    ASSERT(rp.left <= rp.right && rp.bottom <= rp.top);
    *r = rp;
}

// Every node visited and the last entry ends the root group.
void CheckWalked(const CLayout *layout, uint32_t index) {
    ASSERT(index == layout->nodes.Count());
    ASSERT(layout->nodes[layout->nodes.Count() - 1] == nullptr);
}

}  // namespace

// ---------------------------------------------------------------------------
// Nodes and the layout object
// ---------------------------------------------------------------------------
void Node::SetSize(const FrSize &s, uint32_t sizeMode) {
    // The keep-space bit survives a change of size mode, so SetSize and SetKeepSpace may be called
    // in either order.
    const uint8_t keep = mode & CLayout::kModeKeepSpace;
    switch (sizeMode) {
    case CLayout::kAtMost:
        // In this mode a 0 is stored as unbounded, because Measure takes the minimum with the size
        // and a 0 would collapse the node. The other modes store 0, which means not given.
        size = FrSize{s.w == 0.0f ? kCtlLayoutUnbounded : s.w, s.h == 0.0f ? kCtlLayoutUnbounded : s.h};
        mode = keep | CLayout::kModeAtMost;
        break;
    case CLayout::kAtLeast:
        size = s;
        mode = keep | CLayout::kModeAtLeast;
        break;
    case CLayout::kExactly:
        size = s;
        mode = keep | CLayout::kModeExactly;
        break;
    default:
        ASSERTMSG(false, "Unknown layout size mode.");
        break;
    }
}

void Node::SetMargins(float left, float bottom, float right, float top) {
    margins[0] = left;
    margins[1] = bottom;
    margins[2] = right;
    margins[3] = top;
}

void Node::SetKeepSpace(uint32_t keep) {
    mode = keep ? (mode | CLayout::kModeKeepSpace) : (mode & ~CLayout::kModeKeepSpace);
}

CLayout::CLayout() {
    CtlLayoutConstruct(this);
}

CLayout::~CLayout() {
    CtlLayoutDestruct(this);
}

// Without a consume bit an axis loses its placement bits. Centre lies in both masks, so it stays
// only when both consume bits are set.
uint32_t CLayout::FilterSpacerFlags(uint32_t flags) const {
    if (!(flags & kFrPlaceConsumeWidth))
        flags &= ~kHorizontal;
    if (!(flags & kFrPlaceConsumeHeight))
        flags &= ~kVertical;
    return flags;
}

// ---------------------------------------------------------------------------
// Building
// ---------------------------------------------------------------------------
void CtlLayoutConstruct(CLayout *layout) {
    // The caller has to set the frame before arranging or measuring a layout that has nodes; both
    // assert it.
    layout->frame = 0;
    ArrayInit(&layout->nodes, 64);
}

void CtlLayoutDestruct(CLayout *layout) {
    FreeNodes(layout);
    ArrayDestroy(&layout->nodes);
}

void CtlLayoutClear(CLayout *layout) {
    FreeNodes(layout);
    ArrayTruncate(&layout->nodes, 0);
}

uint32_t CtlLayoutFlags(uint32_t horizontal, uint32_t vertical, uint32_t consume) {
    // Modes 0 to 3 are left, centre, right, fill across and top, centre, bottom, fill down.
    static constexpr uint32_t kH[4] = {kFrPlaceLeft, kFrPlaceCentre, kFrPlaceRight, kFrPlaceFillWidth};
    static constexpr uint32_t kV[4] = {kFrPlaceTop, kFrPlaceCentre, kFrPlaceBottom, kFrPlaceFillHeight};
    ASSERTMSG(horizontal < 4, "Unknown horizontal layout mode.");
    ASSERTMSG(vertical < 4, "Unknown vertical layout mode.");
    if (horizontal >= 4 || vertical >= 4)
        return 0;
    uint32_t flags = kH[horizontal] | kV[vertical];
    // A centred axis takes no consume bit. Horizontal 0 and vertical 1 with consume give left,
    // centre and the width's consume bit only.
    if (consume) {
        if (horizontal != 1)
            flags |= kFrPlaceConsumeWidth;
        if (vertical != 1)
            flags |= kFrPlaceConsumeHeight;
    }
    return flags;
}

Node *CtlLayoutBeginColumn(CLayout *layout, uint32_t horizontal, uint32_t vertical, uint32_t consume) {
    return BeginGroup(layout, CLayout::kColumn, horizontal, vertical, consume);
}

Node *CtlLayoutBeginRow(CLayout *layout, uint32_t horizontal, uint32_t vertical, uint32_t consume) {
    return BeginGroup(layout, CLayout::kRow, horizontal, vertical, consume);
}

// Ends the innermost open group. A missing or surplus end is not noticed here but by the
// assertions of the next measuring or arranging walk.
void CtlLayoutEnd(CLayout *layout) {
    ASSERT(layout->nodes.Count() != 0);
    ArrayPush(&layout->nodes, static_cast<Node *>(nullptr));
}

Node *CtlLayoutAddChild(CLayout *layout, uint32_t childId, uint32_t horizontal, uint32_t vertical, uint32_t consume) {
    ASSERTMSG(layout->nodes.Count() != 0, "A layout starts with a column or a row.");
    const uint32_t flags = CtlLayoutFlags(horizontal, vertical, consume);
    CheckPlacement(flags);
    return NewNode(layout, CLayout::kChild, childId, flags, true);
}

// Unlike the other builders, this one takes placement bits and not modes 0 to 3. The amount is
// stored as the node's id.
Node *CtlLayoutAddSpace(CLayout *layout, uint32_t amount, uint32_t horizontal, uint32_t vertical) {
    uint32_t flags = horizontal | vertical;
    ASSERT(flags != 0);
    ASSERT(!(flags & (kFrPlaceFillWidth | kFrPlaceFillHeight)));
    // Each named edge brings its axis's consume bit. A spacer may carry both, and the parent's
    // axis decides which one counts.
    if (flags & (kFrPlaceLeft | kFrPlaceRight))
        flags |= kFrPlaceConsumeWidth;
    if (flags & (kFrPlaceBottom | kFrPlaceTop))
        flags |= kFrPlaceConsumeHeight;
    ASSERTMSG(layout->nodes.Count() != 0, "A layout starts with a column or a row.");
    return NewNode(layout, CLayout::kSpacer, amount, flags, false);
}

// ---------------------------------------------------------------------------
// Using
// ---------------------------------------------------------------------------
void CtlLayoutArrange(CLayout *layout, const FrRectF *rect) {
    ASSERT(rect);
    if (layout->nodes.Count() == 0 || !rect)
        return;
    ASSERT(layout->frame);
    FrRectF r = *rect;
    uint32_t index = 0;
    // The root is treated like the member of a column, so only its height's consume bit can take
    // effect.
    Arrange(layout, &index, &r, kFrPlaceConsumeHeight);
    CheckWalked(layout, index);
}

void CtlLayoutMeasure(CLayout *layout, FrSize *out, const FrSize *available) {
    if (layout->nodes.Count() == 0) {
        *out = FrSize{0.0f, 0.0f};
        return;
    }
    ASSERT(layout->frame);
    // A zero extent means no limit on that axis.
    const FrSize a{available->w == 0.0f ? kCtlLayoutUnbounded : available->w,
                   available->h == 0.0f ? kCtlLayoutUnbounded : available->h};
    uint32_t index = 0;
    *out = Measure(layout, &index, a, kFrPlaceConsumeHeight);
    CheckWalked(layout, index);
}
