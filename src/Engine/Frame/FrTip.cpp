// Tool tips: a frame may describe a tip frame (style, procedure, creation
// data) and where it goes beside the frame. The mouse module names the
// current owner; its tip is a popup child of the root (child id -1) that
// lives until the owner changes. The tip's own procedure draws it.
#include <cstring>

#include "Engine/Frame/FrPriv.h"

namespace {

constexpr int32_t kTipId = -1;
constexpr uint32_t kFirstAnchor = 12;    // the owner's upper-right corner
constexpr uint32_t kFirstAlignment = 3;  // the tip's lower-left corner

struct TipState {
    CFrame *owner = nullptr;
};
TipState g_tip;

FrTipRecord *RecordOf(CFrame *frame) {
    return static_cast<FrTipRecord *>(frame->toolTip);
}

CFrame *TipFrame() {
    CFrame *root = FrRoot();
    return root ? FrRelationFindChild(&root->relation, kTipId) : nullptr;
}

// A record with room for size bytes of data; the placement of the old one
// (or the first defaults) carries over.
FrTipRecord *Reserve(CFrame *frame, uint32_t size, bool defaults) {
    FrTipRecord *old = RecordOf(frame);
    if (old && size <= old->capacity)
        return old;
    auto *r = static_cast<FrTipRecord *>(MEM_ALLOC(sizeof(FrTipRecord) + size, 0));
    memset(static_cast<void *>(r), 0, sizeof(FrTipRecord) + size);
    r->capacity = size;
    if (old) {
        r->anchor = old->anchor;
        r->alignment = old->alignment;
        r->offset = old->offset;
        MemFree(old);
    } else if (defaults) {
        r->anchor = kFirstAnchor;
        r->alignment = kFirstAlignment;
    }
    frame->toolTip = r;
    return r;
}

void DestroyTipFrame() {
    if (CFrame *tip = TipFrame())
        FrDestroyRecord(tip);
}

}  // namespace

FrPoint FrTipCorner(const FrRectF *owner, uint32_t anchor, uint32_t alignment, const FrSize *tip) {
    const float ax = (anchor & 2) ? owner->left : (anchor & 4) ? owner->right : (owner->left + owner->right) / 2.0f;
    const float ay = (anchor & 1) ? owner->bottom : (anchor & 8) ? owner->top : (owner->bottom + owner->top) / 2.0f;
    const float tx = (alignment & 2) ? ax : (alignment & 4) ? ax - tip->w : ax - tip->w / 2.0f;
    const float ty = (alignment & 1) ? ay : (alignment & 8) ? ay - tip->h : ay - tip->h / 2.0f;
    return FrPoint{tx, ty};
}

void FrTipPlace() {
    CFrame *tip = TipFrame();
    FrTipRecord *r = g_tip.owner ? RecordOf(g_tip.owner) : nullptr;
    if (!tip || !r)
        return;
    FrSize size{};
    FrMeasureUnbounded(&size, tip->msg.handle);
    // The owner's own rectangle on the screen: its clip region may be the
    // whole screen when it does not clip its children.
    const float *o = g_tip.owner->rect.frame;
    const FrRectF owner{o[0], o[1], o[2], o[3]};
    FrPoint at = FrTipCorner(&owner, r->anchor, r->alignment, &size);
    at.x += r->offset.x;
    at.y += r->offset.y;
    // A new frame covers its parent until placed: the tip takes its measure.
    FrSetRectAnchored(tip->msg.handle, &at, &size, kFrAnchorLeft | kFrAnchorBottom);
}

void FrTipShow() {
    FrTipRecord *r = g_tip.owner ? RecordOf(g_tip.owner) : nullptr;
    if (!r || !r->proc)
        return;
    const HFrame tip = FrCreate(FrRoot()->msg.handle, r->style | kFrStylePopup, uint32_t(kTipId), r->proc,
                                reinterpret_cast<uintptr_t>(r->data), nullptr);
    ASSERTMSG(tip, "FrTip: the tip frame was not created");
    if (!tip)
        return;
    FrSetMouseFlags(tip, 0, 0xFFFFFFFF);
    FrTipPlace();
}

void FrTipSetCurrent(CFrame *owner) {
    if (owner == g_tip.owner)
        return;
    CFrame *tip = TipFrame();
    if (tip && owner && FrRelationIsAncestor(&tip->relation, owner))
        return;  // the pointer is on the tip itself
    DestroyTipFrame();
    g_tip.owner = owner;
    if (!owner)
        return;
    ASSERTMSG(FrIsValid(owner->msg.handle), "FrTip: the owner is gone");
    FrTipShow();
}

// The current owner's tip again, after its record changed.
void Reshow(CFrame *frame) {
    if (g_tip.owner != frame)
        return;
    DestroyTipFrame();
    FrTipShow();
}

void FrTipPartDestroy(CFrame *frame) {
    if (g_tip.owner == frame)
        FrTipSetCurrent(nullptr);
    MemFree(frame->toolTip);
    frame->toolTip = nullptr;
}

void FrSetTip(HFrame frame, uint32_t style, FrProc proc, const void *data, uint32_t size) {
    CFrame *f = FrLookup(frame);
    ASSERT(proc);
    ASSERT(data || size == 0);
    FrTipRecord *r = Reserve(f, size, true);
    r->style = style;
    r->proc = proc;
    r->size = size;
    if (size) {
        memcpy(r + 1, data, size);
        r->data = r + 1;
    } else {
        r->data = data;
    }
    Reshow(f);
}

void FrSetTipParams(HFrame frame, uint32_t anchor, uint32_t alignment, const FrPoint *offset) {
    CFrame *f = FrLookup(frame);
    FrTipRecord *r = Reserve(f, 0, false);
    r->anchor = anchor;
    r->alignment = alignment;
    r->offset = offset ? *offset : FrPoint{};
    Reshow(f);
}

void FrClearTip(HFrame frame) {
    CFrame *f = FrLookup(frame);
    if (FrTipRecord *r = RecordOf(f)) {
        r->style = 0;
        r->proc = nullptr;
        r->data = nullptr;
        r->size = 0;
    }
    if (g_tip.owner == f)
        DestroyTipFrame();
}

uint32_t FrHasTip(HFrame frame) {
    const FrTipRecord *r = RecordOf(FrLookup(frame));
    return r && r->proc ? 1 : 0;
}

#if VD_TEST_BUILD
void FrTipResetForTest() {
    g_tip = TipState{};
}
#endif
