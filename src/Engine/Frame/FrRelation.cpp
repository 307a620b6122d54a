// Frame relations: children by id and name, the two sibling lists (layout
// order and draw order by order key), and the registers of popup layers and
// overlays with the popups' activation.
//
// Keys hold native pointers, so a child key is {pointer, child id} and its
// hash runs over the pointer's bytes, then the id's; nothing stores these
// hashes beyond the running tables.
#include <new>

#include "Engine/Frame/FrPriv.h"

namespace {

constexpr uint32_t kFrTableBuckets = 8;
// Child ids of the root that LayerActivate looks up to keep these two frames above the ordinary
// popups.
constexpr int32_t kFrToolTipId = -1;
constexpr int32_t kFrCursorId = -2;

// A popup's layer or an overlay: one per frame with style 0x20 or 0x400.
struct FrLayer {
    // Not owned. The record has to be freed by FrRelationDetach before the frame's relation part
    // is destroyed, which FrRelationDestroy asserts.
    FrRelationPart *part;
    CHashLink entry;
};

struct FrRelationState {
    // Its list of all entries also serves FrGetRoot, which expects the root to be the first frame
    // entered.
    CHashTable<FrRelationPart> children;
    // Holds one frame per parent and name: the first to come. Frames without a name are not
    // entered.
    CHashTable<FrRelationPart> names;
    CHashTable<FrLayer> layers;    // the list of all entries: bottom first, top last
    CHashTable<FrLayer> overlays;  // creation order
    uint32_t started = 0;
};
FrRelationState g_rel;

uint32_t KeyHash(const CFrame *parent, uint32_t word) {
    // Hashes the bytes of the pointer itself, not the frame behind it, so a null parent is a valid
    // key; the root is entered under it.
    return HashBytesUpdate(HashBytes(&parent, sizeof parent), &word, sizeof word);
}

uint32_t PartHash(const FrRelationPart *part) {
    return HashBytes(&part, sizeof part);
}

// The all-entries list of the layer and overlay tables runs oldest first:
// each new entry is moved from the front to the end.
void AppendLayer(CHashTable<FrLayer> *table, FrLayer *layer) {
    HashInsert(table, layer, PartHash(layer->part));
    // A null reference with kListBefore means the end of the list.
    ListInsert(&table->all, layer, kListBefore, nullptr);
}

FrLayer *FindLayer(const CHashTable<FrLayer> *table, const FrRelationPart *part) {
    // Different parts can share a hash, so the pointer decides. The result is null for a part
    // without a record.
    return HashFind(table, PartHash(part), [&](const FrLayer *l) { return l->part == part; });
}

bool IsPlaceholder(const FrRelationPart *p) {
    // The root has no parent either, but it is in no sibling list, so a walk meets only real
    // placeholders here.
    return p->parent == nullptr;
}

FrRelationPart *SkipForward(const CList<FrRelationPart> *list, FrRelationPart *p) {
    // Returns p itself when it is a real frame, and null when only placeholders remain.
    while (p && IsPlaceholder(p))
        p = ListNext(list, p);
    return p;
}

FrRelationPart *SkipBackward(const CList<FrRelationPart> *list, FrRelationPart *p) {
    while (p && IsPlaceholder(p))
        p = ListPrev(list, p);
    return p;
}

bool IsOrderCode(uint32_t code) {
    // These codes walk the list kept by order key; 1, 3, 5 and 6 walk the plain sibling list.
    return code == 0 || code == 2 || code == 4 || code == 7;
}

bool IsForwardCode(uint32_t code) {
    // Codes 0 and 1 start at the front and 2 and 5 go on from there; 7 and 3 start at the back and
    // 4 and 6 go on backwards.
    return code == 0 || code == 1 || code == 2 || code == 5;
}

// The code table on relation parts; reference may be a placeholder.
FrRelationPart *Relative(FrRelationPart *part, uint32_t code, FrRelationPart *reference) {
    CList<FrRelationPart> *list = IsOrderCode(code) ? &part->ordered : &part->children;
    switch (code) {
    case 0:
    case 1:
        return SkipForward(list, ListFirst(list));
    case 3:
    case 7:
        return SkipBackward(list, ListLast(list));
    case 2:
    case 5:
        // The reference must be in the list the code selects, which means it is a child of this
        // part or a placeholder put there by FrRelationStep.
        ASSERT(reference);
        return reference ? SkipForward(list, ListNext(list, reference)) : nullptr;
    case 4:
    case 6:
        ASSERT(reference);
        return reference ? SkipBackward(list, ListPrev(list, reference)) : nullptr;
    default:
        ASSERTMSG(false, "Unknown relation code.");
        return nullptr;
    }
}

CFrame *FrameOf(FrRelationPart *part) {
    return part ? FrOfRelation(part) : nullptr;
}

// Before the first child with a greater key, passing over equal keys, the
// frame itself and placeholders. The list is in ascending key order, so
// when its last child has no greater key the frame goes last: children
// mostly come with equal keys, and a long list is not walked for each.
void OrderedInsert(FrRelationPart *parent, FrRelationPart *part) {
    CList<FrRelationPart> *list = &parent->ordered;
    FrRelationPart *last = ListLast(list);
    // The frame may already be in the list with its new key stored, as when FrRelationSetOrder
    // calls this, so its own place says nothing about the order and is passed over.
    while (last && (last == part || IsPlaceholder(last)))
        last = ListPrev(list, last);
    if (!last || last->orderKey <= part->orderKey) {
        ListPushBack(list, part);
        return;
    }
    FrRelationPart *at = ListFirst(list);
    // With keys 0, 0 and 5 in the list, a frame with key 3 goes before the 5, and one with key 0
    // goes behind the two zeros.
    while (at && (at == part || IsPlaceholder(at) || at->orderKey <= part->orderKey))
        at = ListNext(list, at);
    if (at)
        ListInsert(list, part, kListBefore, at);
    else
        ListPushBack(list, part);
}

CFrame *ToolTipFrame() {
    CFrame *root = FrGetRoot();
    return root ? FrRelationFindChild(&root->relation, kFrToolTipId) : nullptr;
}

// The cursor module's frame that follows the mouse: the root's child -2.
CFrame *RelationCursorFrame() {
    CFrame *root = FrGetRoot();
    return root ? FrRelationFindChild(&root->relation, kFrCursorId) : nullptr;
}

bool LayerIs(const FrLayer *layer, const CFrame *frame) {
    // Null on either side is no match, so a tooltip or cursor that does not exist never matches a
    // layer.
    return layer && frame && layer->part == &frame->relation;
}

void SendLayerActive(FrLayer *layer, uint32_t value) {
    FrSendInternal(&FrOfRelation(layer->part)->msg, kFrMsgLayerActive, value, nullptr);
}

void LayerActivate(FrLayer *layer) {
    CList<FrLayer> *list = &g_rel.layers.all;
    // The handle is read before any message goes out, because afterwards the record itself may be
    // gone.
    const HFrame handle = layer ? FrOfRelation(layer->part)->msg.handle : 0;
    // The top layer is told even when it is the one being activated, so it then gets a 0 followed
    // by a 1. A null layer ends after this step and leaves the stacking alone.
    if (FrLayer *top = ListLast(list))
        SendLayerActive(top, 0);
    // A handler of the deactivation may have destroyed the popup being
    // activated, and its layer record with it.
    if (!layer || !FrIsValid(handle))
        return;
    const CFrame *toolTip = ToolTipFrame();
    const CFrame *cursor = RelationCursorFrame();
    uint32_t moved = 0;
    // The tooltip goes to the very top, above everything else.
    if (LayerIs(layer, toolTip)) {
        if (ListLast(list) != layer) {
            ListInsert(list, layer, kListBefore, nullptr);
            moved = 1;
        }
    } else if (LayerIs(layer, cursor)) {
        FrLayer *last = ListLast(list);
        FrLayer *before = last ? ListPrev(list, last) : nullptr;
        if (before && !LayerIs(before, cursor)) {
            ListInsert(list, before, kListBefore, nullptr);
            moved = 1;
        }
    } else {
        ASSERT(!ListIsEmpty(list));
        // An ordinary popup goes right above the highest other ordinary one, and so stays below
        // the tooltip and the cursor. From A, B, cursor, tooltip, activating A gives B, A, cursor,
        // tooltip.
        for (FrLayer *l = ListLast(list); l; l = ListPrev(list, l)) {
            if (l == layer || LayerIs(l, toolTip) || LayerIs(l, cursor))
                continue;
            if (ListNext(list, l) != layer)
                ListInsert(list, layer, kListAfter, l);
            // Set even when the popup already stands in the right place, which is the case for one
            // that FrRelationAttach has just appended.
            moved = 1;
            break;
        }
    }
    // Sent only after the list is in its new order, so a handler that looks at the layers finds
    // this one in place.
    SendLayerActive(layer, 1);
    if (moved)
        FrStackingChanged();
}

}  // namespace

void FrRelationStartUp() {
    // Has to run before the first frame is created; FrRelationInit asserts that. The offsets tell
    // each table where its link lies inside the entries.
    ASSERT(!g_rel.started);
    HashInitialize(&g_rel.children, offsetof(FrRelationPart, childEntry), kFrTableBuckets);
    HashInitialize(&g_rel.names, offsetof(FrRelationPart, nameEntry), kFrTableBuckets);
    HashInitialize(&g_rel.layers, offsetof(FrLayer, entry), kFrTableBuckets);
    HashInitialize(&g_rel.overlays, offsetof(FrLayer, entry), kFrTableBuckets);
    g_rel.started = 1;
}

// The entries still linked are unlinked, not freed: relation parts belong
// to their frames and layer records to FrRelationDetach.
void FrRelationShutDown() {
    HashDestroy(&g_rel.children);
    HashDestroy(&g_rel.names);
    HashDestroy(&g_rel.layers);
    HashDestroy(&g_rel.overlays);
    g_rel.started = 0;
}

void FrRelationInitPlaceholder(FrRelationPart *part) {
    // The parent stays null, and that alone makes the part a placeholder that walks skip.
    // FrRelationInit starts from the same state and then sets the parent.
    new (part) FrRelationPart{};
    ListInitOffset(&part->children, offsetof(FrRelationPart, siblingLink));
    ListInitOffset(&part->ordered, offsetof(FrRelationPart, orderLink));
}

void FrRelationInit(CFrame *frame, CFrame *parent, int32_t childId, const char16_t *name) {
    ASSERT(g_rel.started);
    FrRelationPart *part = &frame->relation;
    FrRelationInitPlaceholder(part);
    part->parent = parent;
    part->childId = childId;
    part->nameParent = parent;
    // A hash of 0 marks a frame without a name, which keeps it out of the name table.
    part->nameHash = name ? StrHashNoCaseW(name) : 0;
    if (!parent) {
        // A frame without a parent is the root, and it must come first: FrGetRoot takes the oldest
        // entry of this table.
        ASSERT(ListIsEmpty(&g_rel.children.all));
    } else {
        ListPushBack(&parent->relation.children, part);
        OrderedInsert(&parent->relation, part);
    }
    HashInsert(&g_rel.children, part, KeyHash(parent, uint32_t(childId)));
    // The first frame with a name under a parent keeps it; a later one with the same name is not
    // entered, so FrRelationFindName goes on returning the first.
    if (part->nameHash && !FrRelationFindName(parent ? &parent->relation : nullptr, part->nameHash))
        HashInsert(&g_rel.names, part, KeyHash(parent, part->nameHash));
}

void FrRelationDestroy(FrRelationPart *part) {
    if (part->parent) {
        // FrRelationDetach must have run before this, or a layer record would still point at the
        // part.
        ASSERT(ListLinkIsLinked(&part->siblingLink));
        ASSERT(ListLinkIsLinked(&part->orderLink));
        ASSERT(!FindLayer(&g_rel.overlays, part));
        ASSERT(!FindLayer(&g_rel.layers, part));
    }
    HashRemove(&g_rel.names, part);
    HashRemove(&g_rel.children, part);
    ListLinkUnlink(&part->siblingLink);
    ListLinkInit(&part->siblingLink);
    ListLinkUnlink(&part->orderLink);
    ListLinkInit(&part->orderLink);
    // Whatever is still in the lists, children or a walk's placeholder, is unlinked and not freed,
    // as the lists do not own it.
    ListUnlinkAll(&part->children);
    ListUnlinkAll(&part->ordered);
}

void FrRelationAttach(CFrame *frame) {
    const uint32_t style = frame->style;
    ASSERTMSG((style & (kFrStylePopup | kFrStyleOverlay)) != (kFrStylePopup | kFrStyleOverlay),
              "A frame cannot be both a popup and an overlay.");
    if (style & kFrStylePopup) {
        auto *layer = new (MEM_ALLOC(sizeof(FrLayer), 0)) FrLayer{&frame->relation, {}};
        // Appended before activation, since LayerActivate moves the record within the list and
        // expects to find it there. Overlays have no activation and stay in creation order.
        AppendLayer(&g_rel.layers, layer);
        LayerActivate(layer);
    } else if (style & kFrStyleOverlay) {
        auto *overlay = new (MEM_ALLOC(sizeof(FrLayer), 0)) FrLayer{&frame->relation, {}};
        AppendLayer(&g_rel.overlays, overlay);
    }
}

void FrRelationDetach(CFrame *frame) {
    FrRelationPart *part = &frame->relation;
    if (frame->style & kFrStylePopup) {
        FrLayer *layer = FindLayer(&g_rel.layers, part);
        ASSERT(layer);
        if (!layer)
            return;
        // If the top popup goes, the one below takes over while this record is still listed, so
        // the leaving popup gets its deactivation first. With none below, LayerActivate gets null
        // and only deactivates.
        if (ListLast(&g_rel.layers.all) == layer)
            LayerActivate(ListPrev(&g_rel.layers.all, layer));
        // The table's link lies inside the record, so it must leave the table before the memory is
        // freed.
        HashRemove(&g_rel.layers, layer);
        MemFree(layer);
    }
    if (frame->style & kFrStyleOverlay) {
        FrLayer *overlay = FindLayer(&g_rel.overlays, part);
        ASSERT(overlay);
        if (!overlay)
            return;
        HashRemove(&g_rel.overlays, overlay);
        MemFree(overlay);
    }
}

CFrame *FrRelationGetRelative(FrRelationPart *part, uint32_t code, CFrame *reference) {
    return FrameOf(Relative(part, code, reference ? &reference->relation : nullptr));
}

CFrame *FrRelationNextOrdered(FrRelationPart *part, uint32_t code, CFrame *reference, uint32_t *out) {
    ASSERT(reference);
    ASSERT(out);
    if (!reference || !out)
        return nullptr;
    // The output is 1 when the step crosses into another order key, which lets a caller notice
    // where a group of equal keys ends. It is 0 when there is no further frame.
    CFrame *found = FrRelationGetRelative(part, code, reference);
    *out = found && found->relation.orderKey != reference->relation.orderKey ? 1 : 0;
    return found;
}

CFrame *FrRelationStep(FrRelationPart *parent, uint32_t code, FrRelationPart *placeholder) {
    ASSERT(placeholder);
    ASSERTMSG(code <= 7, "Unknown relation code.");
    if (!placeholder || code > 7)
        return nullptr;
    // Walks the children with a bookmark, so the frame just returned may be moved or destroyed
    // before the next step. Codes 0, 1, 3 and 7 begin a walk, and the others continue from the
    // placeholder.
    const bool fromStart = code == 0 || code == 1 || code == 3 || code == 7;
    CList<FrRelationPart> *list = IsOrderCode(code) ? &parent->ordered : &parent->children;
    // A continuing walk needs the placeholder in the code's list.
    ASSERT(fromStart || ListIsLinked(list, placeholder));
    if (!fromStart && !ListIsLinked(list, placeholder))
        return nullptr;
    FrRelationPart *found = Relative(parent, code, fromStart ? nullptr : placeholder);
    if (!found)
        return nullptr;
    // The bookmark goes on the far side of the frame found. In A, B, C, code 1 returns A and
    // leaves A, bookmark, B, C; even if A then goes, code 5 returns B. At the end of the walk the
    // bookmark stays in the list, so the caller has to unlink it.
    ListInsert(list, placeholder, IsForwardCode(code) ? kListAfter : kListBefore, found);
    return FrOfRelation(found);
}

CFrame *FrRelationFindChild(FrRelationPart *parent, int32_t childId) {
    // A null parent is a key of its own, and the root is the frame entered under it.
    CFrame *p = parent ? FrOfRelation(parent) : nullptr;
    return FrameOf(HashFind(&g_rel.children, KeyHash(p, uint32_t(childId)),
                            [&](const FrRelationPart *e) { return e->parent == p && e->childId == childId; }));
}

CFrame *FrRelationFindName(FrRelationPart *parent, uint32_t nameHash) {
    CFrame *p = parent ? FrOfRelation(parent) : nullptr;
    // Compares the hash and not the text, so two names with the same hash count as the same name.
    return FrameOf(HashFind(&g_rel.names, KeyHash(p, nameHash),
                            [&](const FrRelationPart *e) { return e->nameParent == p && e->nameHash == nameHash; }));
}

CFrame *FrRelationGetParent(FrRelationPart *part) {
    return part->parent;
}

uint32_t FrRelationIsAncestor(FrRelationPart *a, CFrame *b) {
    const CFrame *frameA = FrOfRelation(a);
    // The walk starts at b itself, so a frame counts as its own ancestor. A null b gives 0.
    for (const CFrame *f = b; f; f = f->relation.parent) {
        if (f == frameA)
            return 1;
    }
    return 0;
}

CFrame *FrGetRoot() {
    ASSERT(!ListIsEmpty(&g_rel.children.all));
    // The table's list runs newest first: the root, entered first, is last.
    return FrameOf(ListLast(&g_rel.children.all));
}

void FrRelationSetOrder(FrRelationPart *part, int32_t key) {
    // Setting the same key again keeps the frame's place among its equals; a new key puts it
    // behind those that already have that key.
    if (part->orderKey == key)
        return;
    part->orderKey = key;
    if (part->parent)
        OrderedInsert(&part->parent->relation, part);
    FrStackingChanged();
}

void FrRelationSetSiblingPos(FrRelationPart *part, uint32_t where, CFrame *sibling) {
    ASSERT(part->parent);
    ASSERT(!sibling || sibling->relation.parent == part->parent);
    // Only siblings can be ordered against each other, so a foreign frame or the frame itself as
    // reference changes nothing.
    if (!part->parent || (sibling && sibling->relation.parent != part->parent) ||
        (sibling && &sibling->relation == part))
        return;
    CList<FrRelationPart> *list = &part->parent->relation.children;
    FrRelationPart *ref = sibling ? &sibling->relation : nullptr;
    // Moves the frame in the layout order only; the draw order follows the order key. Values of
    // where other than 0 and 1 are ignored.
    if (where == 0)
        ListInsert(list, part, kListAfter, ref);
    else if (where == 1)
        ListInsert(list, part, kListBefore, ref);
}

void FrRelationCollectLayers(CArray<CFrame *> *out) {
    ASSERT(out);
    // Adds the frames bottom first, after whatever the array already holds.
    for (FrLayer *l = ListFirst(&g_rel.layers.all); l; l = ListNext(&g_rel.layers.all, l))
        ArrayPush(out, FrOfRelation(l->part));
}

void FrRelationCollectOverlays(CArray<CFrame *> *out) {
    ASSERT(out);
    for (FrLayer *l = ListFirst(&g_rel.overlays.all); l; l = ListNext(&g_rel.overlays.all, l))
        ArrayPush(out, FrOfRelation(l->part));
}

void FrRelationActivate(FrRelationPart *part) {
    CFrame *f = FrOfRelation(part);
    // Activates the popup this frame lives in, which may be the frame itself. If the climb ends at
    // a root that is no popup, no layer is found and the top popup is merely deactivated.
    while (f->relation.parent && !(f->style & kFrStylePopup))
        f = f->relation.parent;
    LayerActivate(FindLayer(&g_rel.layers, &f->relation));
}

// ---------------------------------------------------------------------------
// Public face
// ---------------------------------------------------------------------------
namespace {

}  // namespace

HFrame FrGetChild(HFrame parent, int32_t childId) {
    // Zero means the root here, while the calls below assert on a zero frame.
    CFrame *p = parent ? FrLookup(parent) : FrRoot();
    return p ? FrHandleOf(FrRelationFindChild(&p->relation, childId)) : 0;
}

int32_t FrGetChildId(HFrame frame) {
    ASSERT(frame);
    return frame ? FrLookup(frame)->relation.childId : 0;
}

HFrame FrGetParent(HFrame frame) {
    ASSERT(frame);
    return frame ? FrHandleOf(FrLookup(frame)->relation.parent) : 0;
}

HFrame FrGetRelative(HFrame frame, uint32_t code, HFrame reference) {
    ASSERT(frame);
    if (!frame)
        return 0;
    CFrame *ref = reference ? FrLookup(reference) : nullptr;
    return FrHandleOf(FrRelationGetRelative(&FrLookup(frame)->relation, code, ref));
}

uint32_t FrIsAncestor(HFrame a, HFrame b) {
    ASSERT(a);
    // A zero b is a valid question with the answer 0, while a zero a is asserted against.
    if (!a || !b)
        return 0;
    return FrRelationIsAncestor(&FrLookup(a)->relation, FrLookup(b));
}

void FrSetSiblingPos(HFrame frame, uint32_t where, HFrame sibling) {
    ASSERT(frame);
    if (frame)
        FrRelationSetSiblingPos(&FrLookup(frame)->relation, where, sibling ? FrLookup(sibling) : nullptr);
}

void FrSetOrder(HFrame frame, int32_t key) {
    ASSERT(frame);
    if (frame)
        FrRelationSetOrder(&FrLookup(frame)->relation, key);
}

void FrActivate(HFrame frame) {
    ASSERT(frame);
    if (frame)
        FrRelationActivate(&FrLookup(frame)->relation);
}

#if VD_TEST_BUILD
void FrRelationTableStatsForTest(uint32_t *buckets, uint32_t *longest) {
    *buckets = HashBucketCount(&g_rel.children);
    *longest = 0;
    // Counts the entries of each bucket to find the longest chain, which shows how evenly KeyHash
    // spreads the keys.
    for (uint32_t i = 0; i < g_rel.children.buckets.count; ++i) {
        uint32_t n = 0;
        const CList<FrRelationPart> *b = &g_rel.children.buckets.data[i];
        for (FrRelationPart *e = ListFirst(b); e; e = ListNext(b, e))
            ++n;
        if (n > *longest)
            *longest = n;
    }
}
#endif
