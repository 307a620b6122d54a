// Messages: the frame id table, the procedure stacks, sending, passing on,
// notifications, class messages, broadcasts and the frame system's own base
// procedure.
//
// Procedures may create, destroy and re-enter at any message, so every
// sender that runs foreign code checks the frame's handle again before it
// touches the record.
#include <new>

#include "Base/rtl/Hash.h"
#include "Base/rtl/Pool.h"
#include "Engine/Frame/FrPriv.h"

// A frame's registration for one broadcast id: on the id's list and on the
// frame's own list.
struct FrRegistration {
    FrMsgPart *owner;
    uint32_t id;
    CListLink idLink;
    CListLink frameLink;
};

namespace {

// One per broadcast id ever registered; lives for the whole run.
struct FrSubscription {
    uint32_t id;
    CHashLink hashLink;
    CList<FrRegistration> registrations{offsetof(FrRegistration, idLink)};
};

// Slot values: a record, null (free) or the released marker (destroyed, its
// id not yet reusable).
CFrame *const kFrReleased = reinterpret_cast<CFrame *>(~uintptr_t(0));
constexpr uint32_t kFrIdStep = 64;

struct FrMsgState {
    // Registrations come from a pool: a delivery walks them in order.
    TNodePool<FrRegistration> registrations;
    CArray<CFrame *> slots{kFrIdStep};    // slot 0 reserved
    CArray<uint32_t> freeIds{kFrIdStep};  // the last released on top
    CArray<uint32_t> deadIds{kFrIdStep};  // released since the last tick
    uint32_t live = 0;
    CArray<FrProc> knownProcs;  // sorted by address
};
FrMsgState g_msg;

// The subscription table lives for the whole run: nodes are never removed.
CHashTable<FrSubscription> &Subscriptions() {
    static auto *table = new CHashTable<FrSubscription>(offsetof(FrSubscription, hashLink), kHashMinBuckets);
    return *table;
}

FrSubscription *FindSubscription(uint32_t id) {
    return HashFindDword(&Subscriptions(), &FrSubscription::id, id);
}

uintptr_t ProcAddress(FrProc proc) {
    return reinterpret_cast<uintptr_t>(proc);
}

// 1 when the procedure was new (it then gets class message 5).
uint32_t KnownProcAdd(FrProc proc) {
    CArray<FrProc> &known = g_msg.knownProcs;
    uint32_t low = 0, high = known.count;
    while (low < high) {
        const uint32_t mid = (low + high) / 2;
        if (ProcAddress(known.data[mid]) < ProcAddress(proc))
            low = mid + 1;
        else
            high = mid;
    }
    if (low < known.count && known.data[low] == proc)
        return 0;
    ArrayPush(&known, proc);
    ArrayMoveElements(&known, low + 1, low, known.count - 1 - low);
    known.data[low] = proc;
    return 1;
}

void SendClassMessage(FrProc proc, uint32_t id) {
    const FrameMsg msg{0, id, nullptr, 0, 0, 0};
    proc(&msg, 0, nullptr);
}

void KnownProcUse(FrProc proc) {
    if (KnownProcAdd(proc))
        SendClassMessage(proc, kFrMsgClassInit);
}

// The last frame went: every procedure hears class message 6, and a later
// use starts again with 5.
void ClassShutdown() {
    CArray<FrProc> known = static_cast<CArray<FrProc> &&>(g_msg.knownProcs);
    g_msg.knownProcs = CArray<FrProc>{};
    for (uint32_t i = known.count; i-- > 0;)
        SendClassMessage(known.data[i], kFrMsgClassShutdown);
}

// The record of a valid handle, else null: one bounds check and one load.
inline CFrame *SlotRecord(HFrame frame) {
    if (frame >= g_msg.slots.count)
        return nullptr;
    CFrame *slot = g_msg.slots.data[frame];
    return slot != kFrReleased ? slot : nullptr;
}

uintptr_t CallEntry(CFrame *frame, uint32_t level, uint32_t id, uintptr_t value, void *out) {
    FrProcEntry *entry = &frame->msg.procs.data[level];
    const FrameMsg msg{frame->msg.handle, id, &entry->data, frame->style, entry->flags, level};
    return entry->proc(&msg, value, out);
}

}  // namespace

// ---------------------------------------------------------------------------
// The id table
// ---------------------------------------------------------------------------
uint32_t FrIsValid(HFrame frame) {
    return SlotRecord(frame) ? 1 : 0;
}

CFrame *FrLookup(HFrame frame) {
    CFrame *record = SlotRecord(frame);
    ASSERT(record);
    return record;
}

void FrReleaseHandles() {
    for (uint32_t id : g_msg.deadIds) {
        ASSERT(id < g_msg.slots.count);
        ASSERT(g_msg.slots.data[id]);
        g_msg.slots.data[id] = nullptr;
        ArrayPush(&g_msg.freeIds, id);
    }
    ArrayTruncate(&g_msg.deadIds, 0);
}

uint32_t FrLiveFrameCount() {
    return g_msg.live;
}

void FrMsgPartInit(CFrame *frame, uint32_t childId) {
    FrMsgPart *part = &frame->msg;
    ListInitOffset(&part->registrations, offsetof(FrRegistration, frameLink));
    part->childId = childId;
    if (g_msg.slots.count == 0)
        ArrayPush(&g_msg.slots, static_cast<CFrame *>(nullptr));
    if (g_msg.freeIds.count) {
        part->handle = ArrayPop(&g_msg.freeIds);
        g_msg.slots.data[part->handle] = frame;
    } else {
        part->handle = ArrayPush(&g_msg.slots, frame) - 1;
    }
    ++g_msg.live;
}

void FrMsgPartDestroy(CFrame *frame) {
    FrMsgPart *part = &frame->msg;
    while (FrRegistration *r = ListFirst(&part->registrations)) {
        ListLinkUnlink(&r->idLink);
        ListUnlink(&part->registrations, r);
        g_msg.registrations.Free(r);
    }
    ASSERT(FrIsValid(part->handle));
    g_msg.slots.data[part->handle] = kFrReleased;
    ArrayPush(&g_msg.deadIds, part->handle);
    ASSERT(g_msg.live > 0);
    if (--g_msg.live == 0)
        ClassShutdown();
}

// ---------------------------------------------------------------------------
// Procedure stacks
// ---------------------------------------------------------------------------
void FrProcStackPush(CFrame *frame, FrProc proc, uintptr_t param, void (*createHooks)(CFrame *)) {
    CArray<FrProcEntry> &procs = frame->msg.procs;
    // Every frame made passes here: the params of a chain as long as the
    // stack's first allocation stay on the machine stack, a longer chain
    // moves them to the heap.
    uintptr_t local[kFrProcStackStep];
    CArray<uintptr_t> spill;
    uint32_t paramCount = 0;
    const auto pushParam = [&](uintptr_t p) {
        if (paramCount < kFrProcStackStep) {
            local[paramCount++] = p;
            return;
        }
        if (!spill.count)
            for (uintptr_t held : local)
                ArrayPush(&spill, held);
        ArrayPush(&spill, p);
        ++paramCount;
    };
    FrProcQuery query{};
    query.parent = frame->relation.parent ? frame->relation.parent->msg.handle : 0;
    query.style = &frame->style;
    uint32_t flags = 0;
    while (proc) {
        KnownProcUse(proc);
        const uint32_t level = ArrayPush(&procs, FrProcEntry{proc, 0, flags}) - 1;
        pushParam(param);
        // A procedure that names a base without a param passes its own on.
        query.param = param;
        query.baseProc = nullptr;
        query.baseFlags = 0;
        query.baseParam = param;
        FrProcEntry *entry = &procs.data[level];
        const FrameMsg msg{frame->msg.handle, kFrMsgQueryBase, &entry->data, frame->style, entry->flags, 0};
        proc(&msg, reinterpret_cast<uintptr_t>(&query), nullptr);
        ASSERT(!(query.baseFlags & kFrProcAttached));
        ASSERT(query.baseProc != proc);
        proc = query.baseProc;
        flags = query.baseFlags;  // the flags a procedure answers go to its base's entry
        param = query.baseParam;
    }
    uintptr_t *params = spill.count ? spill.data : local;
    for (uint32_t i = 0, j = procs.count; j-- > i + 1; ++i) {
        const FrProcEntry e = procs.data[i];
        procs.data[i] = procs.data[j];
        procs.data[j] = e;
        const uintptr_t p = params[i];
        params[i] = params[j];
        params[j] = p;
    }
    createHooks(frame);
    // A frame cannot be destroyed before it is created, so the record stays.
    // A procedure may pop entries in its message 9: the walk stops there.
    for (uint32_t level = 0; level < paramCount && level < procs.count; ++level) {
        FrProcEntry *entry = &procs.data[level];
        entry->flags |= kFrProcAttached;
        uintptr_t word = params[level];
        const FrameMsg msg{frame->msg.handle, kFrMsgAttached, &entry->data, frame->style, entry->flags, 0};
        entry->proc(&msg, reinterpret_cast<uintptr_t>(&word), nullptr);
    }
}

uint32_t FrProcStackDetachAll(CFrame *frame) {
    const HFrame handle = frame->msg.handle;
    for (uint32_t level = frame->msg.procs.count; level-- > 0;) {
        FrProcEntry *entry = &frame->msg.procs.data[level];
        if (!entry->proc || !(entry->flags & kFrProcAttached))
            continue;
        // Detached before the call: a destruction started inside message 11
        // does not detach this procedure a second time.
        entry->flags &= ~kFrProcAttached;
        const FrameMsg msg{handle, kFrMsgDetached, &entry->data, frame->style, entry->flags, level};
        entry->proc(&msg, 0, nullptr);
        if (!FrIsValid(handle))
            return 0;
    }
    ArrayDestroy(&frame->msg.procs);
    return 1;
}

uint32_t FrPushProc(HFrame frame, FrProc proc, uint32_t flags) {
    ASSERT(frame);
    CFrame *f = FrLookup(frame);
    const uint32_t level = ArrayPush(&f->msg.procs, FrProcEntry{nullptr, 0, 0}) - 1;
    FrSetProc(frame, level, proc, flags);
    return level;
}

void FrSetProc(HFrame frame, uint32_t level, FrProc proc, uint32_t flags) {
    ASSERT(frame);
    CFrame *f = FrLookup(frame);
    ASSERT(level < f->msg.procs.count);
    ASSERT(!(flags & kFrProcAttached));
    if (f->msg.procs.data[level].proc) {
        CallEntry(f, level, kFrMsgDetached, 0, nullptr);
        if (!FrIsValid(frame) || level >= f->msg.procs.count)
            return;
        f->msg.procs.data[level].flags &= ~kFrProcAttached;
    }
    // The old procedure clears its word on message 11.
    ASSERT(f->msg.procs.data[level].data == 0);
    f->msg.procs.data[level].proc = proc;
    f->msg.procs.data[level].flags = flags | kFrProcAttached;
    if (!proc)
        return;
    KnownProcUse(proc);
    uintptr_t word = 0;
    CallEntry(f, level, kFrMsgAttached, reinterpret_cast<uintptr_t>(&word), nullptr);
    if (FrIsValid(frame) && level < f->msg.procs.count)
        f->msg.procs.data[level].flags |= kFrProcAttached;
}

void FrPopProc(HFrame frame, uint32_t level) {
    ASSERT(frame);
    CFrame *f = FrLookup(frame);
    ASSERT(f->msg.procs.count > 0 && level == f->msg.procs.count - 1);
    ArrayPop(&f->msg.procs);
}

void FrSetProcFlags(HFrame frame, FrProc proc, uint32_t set, uint32_t clear) {
    ASSERT(frame);
    ASSERT(proc);
    ASSERT(!(set & kFrProcAttached));
    ASSERT(!(clear & kFrProcAttached));
    CFrame *f = FrLookup(frame);
    for (FrProcEntry &e : f->msg.procs) {
        if (e.proc == proc)
            e.flags = set | (e.flags & ~clear);
    }
}

uint32_t FrHasProc(HFrame frame, FrProc proc) {
    ASSERT(frame);
    CFrame *f = FrLookup(frame);
    for (const FrProcEntry &e : f->msg.procs) {
        if (e.proc == proc)
            return 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Sending and passing on
// ---------------------------------------------------------------------------
uintptr_t FrSendInternal(FrMsgPart *part, uint32_t id, uintptr_t value, void *out) {
    ASSERT(id != kFrMsgAttached);
    ASSERT(id != kFrMsgDetached);
    for (uint32_t level = part->procs.count; level-- > 0;) {
        const FrProcEntry &e = part->procs.data[level];
        if (e.proc && (e.flags & kFrProcAttached))
            return CallEntry(FrOfMsgPart(part), level, id, value, out);
    }
    return 0;
}

uintptr_t FrSendMsg(HFrame frame, uint32_t id, uintptr_t value, void *out) {
    ASSERT(frame);
    ASSERT(id >= kFrMsgFirstUser);
    return FrSendInternal(&FrLookup(frame)->msg, id, value, out);
}

uintptr_t FrDefaultMsgPass(const FrameMsg *msg, uintptr_t value, void *out) {
    ASSERT(msg);
    if (msg->id == kFrMsgAttached || msg->id == kFrMsgDetached)
        return 0;
    CFrame *f = SlotRecord(msg->frame);  // slot 0 holds null: class messages
    if (!f)
        return 0;
    ASSERT(msg->level < f->msg.procs.count);
    for (uint32_t level = msg->level; level-- > 0;) {
        FrProcEntry *e = &f->msg.procs.data[level];
        if (!e->proc)
            continue;
        // Field by field: the record was just written field by field, and
        // a wide copy of it would wait for those stores.
        const FrameMsg lower{msg->frame, msg->id, &e->data, msg->style, e->flags, level};
        return e->proc(&lower, value, out);
    }
    return 0;
}

uintptr_t FrDefProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return FrDefaultMsgPass(msg, value, out);
}

// ---------------------------------------------------------------------------
// Notifications
// ---------------------------------------------------------------------------
uintptr_t FrNotifyInternal(FrMsgPart *part, uint32_t code, uintptr_t data, void *out) {
    CFrame *frame = FrOfMsgPart(part);
    if (!frame->relation.parent)
        return 0;
    const HFrame handle = part->handle;
    FrNotifyRecord record{handle, part->childId, code, data, out, 0};
    FrSendInternal(part, kFrMsgNotifyOwn, reinterpret_cast<uintptr_t>(&record), &record.answer);
    if (!FrIsValid(handle))
        return 0;
    if (record.answer)
        return record.answer;
    // While the frame lives its parent does: children go before parents.
    CFrame *parent = FrLookup(handle)->relation.parent;
    return FrSendInternal(&parent->msg, kFrMsgNotifyChild, reinterpret_cast<uintptr_t>(&record), nullptr);
}

uintptr_t FrNotifyParent(HFrame frame, uint32_t code, uintptr_t data, void *out) {
    ASSERT(frame);
    ASSERT(code >= kFrNotifyFirstControl);
    return FrNotifyInternal(&FrLookup(frame)->msg, code, data, out);
}

// ---------------------------------------------------------------------------
// Broadcasts
// ---------------------------------------------------------------------------
void FrRegisterMsg(HFrame frame, uint32_t id) {
    ASSERT(frame);
    CFrame *f = FrLookup(frame);
    CList<FrRegistration> *own = &f->msg.registrations;
    for (FrRegistration *r = ListFirst(own); r; r = ListNext(own, r)) {
        if (r->id == id)
            return;
    }
    FrSubscription *node = FindSubscription(id);
    if (!node) {
        node = new (MEM_ALLOC(sizeof(FrSubscription), 0)) FrSubscription{};
        node->id = id;
        HashInsert(&Subscriptions(), node, HashDword(id));
    }
    auto *r = static_cast<FrRegistration *>(g_msg.registrations.Alloc());
    r->owner = &f->msg;
    r->id = id;
    ListLinkInit(&r->idLink);
    ListLinkInit(&r->frameLink);
    ListPushBack(&node->registrations, r);
    ListPushBack(own, r);
}

void FrUnregisterMsg(HFrame frame, uint32_t id) {
    ASSERT(frame);
    CFrame *f = FrLookup(frame);
    CList<FrRegistration> *own = &f->msg.registrations;
    for (FrRegistration *r = ListFirst(own); r; r = ListNext(own, r)) {
        if (r->id == id) {
            ListLinkUnlink(&r->idLink);
            ListUnlink(own, r);
            g_msg.registrations.Free(r);
            return;
        }
    }
}

void FrBroadcast(uint32_t id, uintptr_t value, void *out) {
    FrSubscription *node = FindSubscription(id);
    if (!node)
        return;
    // The records waiting for this delivery sit on a local list and go back
    // to the id's list one by one: receivers may unregister, destroy or
    // register meanwhile, and nothing is allocated.
    CList<FrRegistration> waiting{offsetof(FrRegistration, idLink)};
    ListSplice(&waiting, &node->registrations, nullptr, nullptr, kListBefore, nullptr);
    while (FrRegistration *r = ListFirst(&waiting)) {
        ListPushBack(&node->registrations, r);
        ASSERT(r->id == node->id);
        FrSendInternal(r->owner, id, value, out);
    }
}

uintptr_t FrSendUiMsg(uint32_t id, uintptr_t value, void *out) {
    ASSERT(id >= kFrMsgFirstUser);
    FrBroadcast(id, value, out);
    return 0;
}

// ---------------------------------------------------------------------------
// The base procedure
// ---------------------------------------------------------------------------
namespace {

// Colours of the standard elements by layer, as {red, green, blue, alpha}.
constexpr uint8_t kFrLayerColors[10][4] = {
    {0, 0, 0, 255},       {32, 32, 32, 255},    {128, 128, 128, 255}, {255, 255, 255, 255}, {128, 128, 128, 255},
    {128, 128, 128, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, {0, 0, 0, 32},        {0, 0, 0, 32},
};

}  // namespace

uint32_t FrBaseLayerColor(uint32_t layer) {
    ASSERT(layer < 10);
    const uint8_t *c = kFrLayerColors[layer];
    return uint32_t(c[3]) << 24 | uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
}

uintptr_t FrBaseProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id != kFrMsgDrawElement)
        return FrDefProc(msg, value, out);
    const auto *element = UiArg<kFrMsgDrawElement>(value);
    ASSERT(element->layer < 10);
    // A plain quad in the layer's colour; message 1 is never passed on.
    FrContentAssertDrawing(element->layer);
    HGrMaterial material = GrBuildColorMaterial(FrBaseLayerColor(element->layer), kFrElementMaterialFlags, 0);
    const FrQuadRect rect{element->rect[0], element->rect[1], element->rect[2], element->rect[3]};
    const FrTexCoord size{1.0f, 1.0f}, origin{0.0f, 0.0f};
    FrAddImage(msg->frame, &rect, material, &size, &origin, element->layer, static_cast<HGrModel *>(element->out));
    HandleClose(HandleOf(material));
    return 0;
}

#if VD_TEST_BUILD
void FrMsgResetForTest() {
    g_msg.slots = CArray<CFrame *>{kFrIdStep};
    g_msg.freeIds = CArray<uint32_t>{kFrIdStep};
    g_msg.deadIds = CArray<uint32_t>{kFrIdStep};
    g_msg.live = 0;
    g_msg.knownProcs = CArray<FrProc>{};
}

uint32_t FrBroadcastBucketCountForTest() {
    return HashBucketCount(&Subscriptions());
}
#endif
