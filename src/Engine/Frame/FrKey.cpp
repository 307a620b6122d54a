// Keyboard input: which frame receives each key and character. One frame
// holds the focus; hotkey registrations and character hooks may take a key
// or a character first; modal frames keep the keys inside their subtree and
// give the focus back when they close; a key up reaches whoever got the
// matching down, with the id it got.
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Pool.h"
#include "Engine/Frame/FrPriv.h"

// A registration (hotkey or character hook) or a receiver record (a key the
// frame got the down of): the same shape.
struct FrKeyReg {
    uint32_t key;  // the registered id, or the id delivered; kFrKeyCharHook for a hook
    uint32_t flags;
    HFrame frame;
    CListLink frameLink;  // the frame's key part
    CListLink listLink;   // the key node's list or the character-hook list
};

namespace {

constexpr uint32_t kFrKeyCharHook = 0xFFFFFFFFu;
// Registration flags.
constexpr uint32_t kPriority = 0x01;
constexpr uint32_t kNeedsAlt = 0x02;
constexpr uint32_t kAnyModifiers = 0x04;
constexpr uint32_t kNeedsCtrl = 0x08;
constexpr uint32_t kRepeats = 0x10;
constexpr uint32_t kNeedsShift = 0x20;
constexpr uint32_t kRegistered = 0x40;
// The function keys: a registration beats the focus frame for these.
constexpr uint32_t kFirstFunctionKey = 32;
constexpr uint32_t kLastFunctionKey = 43;

// The registrations of one key id, or the receivers of one pressed key.
struct KeyNode {
    CHashLink hashLink;
    uint32_t key;
    CList<FrKeyReg> list{offsetof(FrKeyReg, listLink)};
};

struct KeyState {
    HFrame focus = 0;
    uint32_t map[kFrKeyCount];
    CHashTable<KeyNode> *hotkeys = nullptr;  // key nodes live for the run
    CHashTable<KeyNode> *pressed = nullptr;  // from a key's first down to its up
    CList<FrKeyReg> charHooks{offsetof(FrKeyReg, listLink)};
    CArray<HFrame> modal{8};
    CArray<HFrame> savedFocus{8};  // beside modal: the focus when each was created
    uint32_t inputMode = 0;
    TNodePool<FrKeyReg> regs;

    KeyState() {
        for (uint32_t k = 0; k < kFrKeyCount; ++k)
            map[k] = k;
    }
};
KeyState g_key;

CHashTable<KeyNode> *Table(CHashTable<KeyNode> **table) {
    if (!*table)
        *table = new (MEM_ALLOC(sizeof(CHashTable<KeyNode>), 0))
            CHashTable<KeyNode>(offsetof(KeyNode, hashLink), kHashMinBuckets);
    return *table;
}

KeyNode *FindNode(CHashTable<KeyNode> **table, uint32_t key) {
    return *table ? HashFindDword(*table, &KeyNode::key, key) : nullptr;
}

KeyNode *FindOrAddNode(CHashTable<KeyNode> **table, uint32_t key) {
    if (KeyNode *node = FindNode(table, key))
        return node;
    auto *node = new (MEM_ALLOC(sizeof(KeyNode), 0)) KeyNode{};
    node->key = key;
    HashInsert(Table(table), node, HashDword(key));
    return node;
}

void FreeNode(CHashTable<KeyNode> *table, KeyNode *node) {
    HashRemove(table, node);
    node->~KeyNode();
    MemFree(node);
}

#if VD_TEST_BUILD
// The tables live as long as the program; only a test starts them over.
void DestroyTable(CHashTable<KeyNode> **table) {
    if (!*table)
        return;
    while (KeyNode *node = ListFirst(&(*table)->all)) {
        ListUnlinkAll(&node->list);
        FreeNode(*table, node);
    }
    (*table)->~CHashTable<KeyNode>();
    MemFree(*table);
    *table = nullptr;
}
#endif

FrKeyReg *NewReg(uint32_t key, uint32_t flags, CFrame *frame, CList<FrKeyReg> *frameList, CList<FrKeyReg> *list) {
    auto *r = static_cast<FrKeyReg *>(g_key.regs.Alloc());
    *r = FrKeyReg{key, flags, frame->msg.handle, {}, {}};
    ListLinkInit(&r->frameLink);
    ListLinkInit(&r->listLink);
    ListPushBack(frameList, r);
    ListPushBack(list, r);
    return r;
}

void FreeReg(FrKeyReg *r) {
    ListLinkUnlink(&r->frameLink);
    ListLinkUnlink(&r->listLink);
    g_key.regs.Free(r);
}

uint32_t Has(uint32_t flags, uint32_t bit) {
    return (flags & bit) ? 1 : 0;
}

// Unless any state matches, the modifier word must be exactly what the
// flags ask for, plus the modifier key's own bit when the key is one.
bool ModifiersMatch(const FrKeyReg *r, uint32_t modifiers) {
    if (r->flags & kAnyModifiers)
        return true;
    uint32_t want = 0;
    if ((r->flags & kNeedsAlt) || r->key == 0)
        want |= kEvtModAlt;
    if ((r->flags & kNeedsCtrl) || r->key == 1)
        want |= kEvtModCtrl;
    if ((r->flags & kNeedsShift) || r->key == 2)
        want |= kEvtModShift;
    return modifiers == want;
}

// The best registration of key for the modifiers, competing by preference
// for the pressed key.
FrKeyReg *FindReg(uint32_t key, uint32_t modifiers, uint32_t pressed) {
    KeyNode *node = FindNode(&g_key.hotkeys, key);
    if (!node)
        return nullptr;
    FrKeyReg *best = nullptr;
    for (FrKeyReg *r = ListFirst(&node->list); r; r = ListNext(&node->list, r)) {
        ASSERTMSG(r->key == key, "FrKey: a registration in the wrong key node");
        if (!ModifiersMatch(r, modifiers))
            continue;
        if (FrKeyPrefer(best ? best->frame : 0, best ? best->flags : 0, r->frame, r->flags, pressed))
            best = r;
    }
    return best;
}

uint32_t HoldsAKey(HFrame frame) {
    return !ListIsEmpty(&FrLookup(frame)->keys.held);
}

void Send(HFrame frame, uint32_t id, const void *payload) {
    if (FrIsValid(frame))
        FrSendInternal(&FrLookup(frame)->msg, id, reinterpret_cast<uintptr_t>(payload), nullptr);
}

// The input method's notifications go to the focus frame only while it
// can receive keys.
HFrame ImeTarget() {
    return FrKeyCanReceive(g_key.focus) ? g_key.focus : 0;
}

// Each key the frame holds is let go: message 32 {id, 0, 0}; stops when a
// handler destroys the frame.
void ReleaseHeld(CFrame *frame) {
    const HFrame handle = frame->msg.handle;
    while (FrIsValid(handle)) {
        FrKeyReg *r = ListFirst(&frame->keys.held);
        if (!r)
            return;
        const FrKeyMsg msg{r->key, 0, 0};
        FreeReg(r);
        Send(handle, kFrMsgKeyUp, &msg);
    }
}

void RemoveAt(CArray<HFrame> *array, uint32_t at) {
    for (uint32_t i = at; i + 1 < array->count; ++i)
        (*array)[i] = (*array)[i + 1];
    ArrayTruncate(array, array->count - 1);
}

// Where the frame lies in the draw order, bottom first; 0 when not drawn.
uint32_t DrawPosition(HFrame frame) {
    const CFrame *f = FrLookup(frame);
    uint32_t count = 0;
    CFrame *const *order = FrCacheGetOrder(&count);
    for (uint32_t i = 0; i < count; ++i) {
        if (order[i] == f)
            return i + 1;
    }
    return 0;
}

// Reads a payload of at least size bytes; anything shorter is not one.
template <typename T>
bool ReadPayload(const EvtInfo *info, const void *payload, T *out) {
    if (!payload || info->size < sizeof(T))
        return false;
    memcpy(out, payload, sizeof(T));
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// The record's part and its hooks
// ---------------------------------------------------------------------------
void FrKeyPartInit(CFrame *frame) {
    ListInitOffset(&frame->keys.held, offsetof(FrKeyReg, frameLink));
    ListInitOffset(&frame->keys.regs, offsetof(FrKeyReg, frameLink));
}

void FrKeyAttach(CFrame *frame) {
    if (!(frame->style & kFrStyleModal))
        return;
    ArrayPush(&g_key.modal, frame->msg.handle);
    ArrayPush(&g_key.savedFocus, g_key.focus);
    FrSetFocus(0);
}

void FrKeyStateHook(CFrame *frame, uint32_t state, uint32_t changed) {
    if (FrStateShownChanged(state, changed) && g_key.focus && !FrIsShown(g_key.focus))
        FrSetFocus(0);
    if ((changed & kFrStateDisabled) && (state & kFrStateDisabled))
        ReleaseHeld(frame);
}

void FrKeyTeardown(CFrame *frame) {
    const HFrame handle = frame->msg.handle;
    if (frame->style & kFrStyleModal) {
        // Searched from the top: modal frames usually close in reverse order.
        uint32_t at = g_key.modal.count;
        while (at > 0 && g_key.modal[at - 1] != handle)
            --at;
        ASSERTMSG(at > 0, "FrKey: a modal frame missing from the modal stack");
        if (at > 0) {
            const HFrame saved = g_key.savedFocus[at - 1];
            RemoveAt(&g_key.modal, at - 1);
            RemoveAt(&g_key.savedFocus, at - 1);
            if (g_key.focus == handle)
                FrSetFocus(0);
            FrSetFocus(saved);
        }
    }
    if (g_key.focus == handle)
        FrSetFocus(0);
    ASSERTMSG(g_key.focus != handle, "FrKey: the focus frame's key part is going");
    for (HFrame &saved : g_key.savedFocus) {
        if (saved == handle)
            saved = 0;
    }
    while (FrKeyReg *r = ListFirst(&frame->keys.regs))
        FreeReg(r);
    ReleaseHeld(frame);
}

// ---------------------------------------------------------------------------
// Receiving and preference
// ---------------------------------------------------------------------------
uint32_t FrKeyCanReceive(HFrame frame) {
    if (!frame || !FrIsValid(frame))
        return 0;
    if (!FrIsShown(frame) || !FrIsEnabledInLayer(frame))
        return 0;
    if (frame == g_key.focus || !g_key.modal.count)
        return 1;
    return FrIsAncestor(g_key.modal[g_key.modal.count - 1], frame);
}

uint32_t FrKeyPrefer(HFrame current, uint32_t currentFlags, HFrame candidate, uint32_t candidateFlags, uint32_t key) {
    if (!FrKeyCanReceive(candidate))
        return 0;
    if (!FrKeyCanReceive(current))
        return 1;
    const uint32_t d = currentFlags ^ candidateFlags;
    if (key >= kFirstFunctionKey && key <= kLastFunctionKey && (d & kRegistered))
        return Has(candidateFlags, kRegistered);
    if (d & kPriority)
        return Has(candidateFlags, kPriority);
    if (current == g_key.focus)
        return 0;
    if (candidate == g_key.focus)
        return 1;
    if (d & kAnyModifiers)
        return Has(candidateFlags, kAnyModifiers);
    return DrawPosition(candidate) > DrawPosition(current) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Focus
// ---------------------------------------------------------------------------
HFrame FrGetFocus() {
    return g_key.focus;
}

void FrSetFocus(HFrame frame) {
    if (frame == g_key.focus)
        return;
    if (frame && !FrIsShown(frame))
        return;
    const HFrame old = g_key.focus;
    g_key.focus = 0;
    if (old && FrIsValid(old)) {
        FrStateChange(FrLookup(old), 0, kFrStateFocus, 0);
        Send(old, kFrMsgFocus, nullptr);
    }
    if (old && frame) {
        // A message 31 handler moved the focus itself, or destroyed the
        // frame that was to get it.
        if (g_key.focus || !FrIsValid(frame))
            return;
    }
    g_key.focus = frame;
    if (frame) {
        FrStateChange(FrLookup(frame), kFrStateFocus, 0, 0);
        if (FrIsValid(frame))
            FrSendInternal(&FrLookup(frame)->msg, kFrMsgFocus, 1, nullptr);
    }
}

// ---------------------------------------------------------------------------
// Hotkeys and character hooks
// ---------------------------------------------------------------------------
void FrAddHotkey(HFrame frame, uint32_t key, uint32_t flags) {
    ASSERTMSG(frame, "FrKey: null frame");
    if (!frame)
        return;
    CFrame *f = FrLookup(frame);
    KeyNode *node = FindOrAddNode(&g_key.hotkeys, key);
    const uint32_t full = flags | kRegistered;
    for (FrKeyReg *r = ListFirst(&node->list); r; r = ListNext(&node->list, r)) {
        if (r->frame == frame && (r->flags == full || (r->flags & kAnyModifiers)))
            return;
    }
    if (flags & kAnyModifiers) {
        for (FrKeyReg *r = ListFirst(&node->list), *next; r; r = next) {
            next = ListNext(&node->list, r);
            if (r->frame == frame)
                FreeReg(r);
        }
    }
    NewReg(key, full, f, &f->keys.regs, &node->list);
}

namespace {
// Frees the frame's registrations the test picks.
template <class Pick>
void FreeRegsWhere(HFrame frame, Pick pick) {
    ASSERTMSG(frame, "FrKey: null frame");
    if (!frame)
        return;
    CFrame *f = FrLookup(frame);
    for (FrKeyReg *r = ListFirst(&f->keys.regs), *next; r; r = next) {
        next = ListNext(&f->keys.regs, r);
        if (pick(r))
            FreeReg(r);
    }
}
}  // namespace

void FrRemoveHotkey(HFrame frame, uint32_t key, uint32_t flags) {
    FreeRegsWhere(frame, [&](const FrKeyReg *r) {
        return r->key == key && key != kFrKeyCharHook && (r->flags & ~kRegistered) == flags;
    });
}

void FrRemoveAllHotkeys(HFrame frame) {
    ASSERTMSG(frame, "FrKey: null frame");
    if (!frame)
        return;
    CFrame *f = FrLookup(frame);
    while (FrKeyReg *r = ListFirst(&f->keys.regs))
        FreeReg(r);
}

void FrRemoveCharHook(HFrame frame) {
    FreeRegsWhere(frame, [](const FrKeyReg *r) { return r->key == kFrKeyCharHook; });
}

void FrAddCharHook(HFrame frame, uint32_t flags) {
    ASSERTMSG(frame, "FrKey: null frame");
    if (!frame)
        return;
    FrRemoveCharHook(frame);
    CFrame *f = FrLookup(frame);
    NewReg(kFrKeyCharHook, flags | kRegistered, f, &f->keys.regs, &g_key.charHooks);
}

// ---------------------------------------------------------------------------
// The key map
// ---------------------------------------------------------------------------
void FrSetKeyMap(uint32_t count, const uint32_t *table) {
    ASSERTMSG(count == kFrKeyCount && table, "FrKey: a key map has 117 entries");
    if (count != kFrKeyCount || !table)
        return;
    memcpy(g_key.map, table, sizeof g_key.map);
    FrBroadcast(kFrMsgKeyMapChanged, 0, nullptr);
}

void FrGetKeyMap(uint32_t count, uint32_t *table) {
    ASSERTMSG(count == kFrKeyCount && table, "FrKey: a key map has 117 entries");
    if (count != kFrKeyCount || !table)
        return;
    memcpy(table, g_key.map, sizeof g_key.map);
}

uint32_t FrKeyFindNext(uint32_t key, uint32_t *iterator, uint32_t *out) {
    ASSERTMSG(iterator && out, "FrKey: null iterator or output");
    if (!iterator || !out)
        return 0;
    for (uint32_t i = *iterator; i < kFrKeyCount; ++i) {
        *out = i;
        *iterator = i + 1;
        if (g_key.map[i] == key)
            return 1;
    }
    return 0;
}

uint32_t FrGetInputMode() {
    return g_key.inputMode;
}

// ---------------------------------------------------------------------------
// Events
// ---------------------------------------------------------------------------
void FrKeyOnDown(uint32_t key, uint32_t repeat, uint32_t modifiers) {
    if (FrMouseOnKey(key))
        return;
    KeyNode *node = repeat ? nullptr : FindOrAddNode(&g_key.pressed, key);
    HFrame target = g_key.focus;
    uint32_t delivered = target ? key : kFrKeyNone;
    uint32_t flags = 0;
    if (FrKeyReg *r = FindReg(key, modifiers, key); r && FrKeyPrefer(target, flags, r->frame, r->flags, key)) {
        target = r->frame;
        delivered = key;
        flags = r->flags;
    }
    const uint32_t mapped = key < kFrKeyCount ? g_key.map[key] : key;
    if (mapped != key) {
        if (FrKeyReg *r = FindReg(mapped, modifiers, key); r && FrKeyPrefer(target, flags, r->frame, r->flags, key)) {
            target = r->frame;
            delivered = mapped;
            flags = r->flags;
        }
    }
    // Events that no frame can receive are dropped.
    if (!FrKeyCanReceive(target))
        return;
    if (repeat && target != g_key.focus && !(flags & kRepeats))
        return;
    if (node) {
        CFrame *f = FrLookup(target);
        NewReg(delivered, flags, f, &f->keys.held, &node->list);
    }
    const FrKeyMsg msg{delivered, repeat, modifiers};
    Send(target, kFrMsgKeyDown, &msg);
}

void FrKeyOnUp(uint32_t key, uint32_t repeat, uint32_t modifiers) {
    KeyNode *node = FindNode(&g_key.pressed, key);
    if (!node)
        return;
    // One receiver at a time from the front: a handler may destroy frames,
    // whose teardown takes their receivers off this node.
    while (FrKeyReg *r = ListFirst(&node->list)) {
        const HFrame frame = r->frame;
        const FrKeyMsg msg{r->key, repeat, modifiers};
        FreeReg(r);
        Send(frame, kFrMsgKeyUp, &msg);
    }
    FreeNode(g_key.pressed, node);
}

void FrKeyOnChar(const uint32_t *words) {
    FrKeyReg *best = nullptr;
    for (FrKeyReg *r = ListFirst(&g_key.charHooks); r; r = ListNext(&g_key.charHooks, r)) {
        if (FrKeyPrefer(best ? best->frame : 0, best ? best->flags : 0, r->frame, r->flags, kFrKeyCharHook))
            best = r;
    }
    if (best) {
        // Taken either way; a repeated character only reaches a hook that
        // asked for repeats.
        if (!(words[1] && !(best->flags & kRepeats)))
            Send(best->frame, kFrMsgChar, words);
        return;
    }
    const HFrame focus = g_key.focus;
    if (FrKeyCanReceive(focus) && HoldsAKey(focus))
        Send(focus, kFrMsgChar, words);
}

void FrKeyOnInputMode(uint32_t first, uint32_t second) {
    g_key.inputMode = second;
    if (const HFrame target = ImeTarget()) {
        const FrInputModeKeyMsg msg{first, second};
        Send(target, kFrMsgInputMode, &msg);
    }
}

void FrOnKeyDownEvent(EvtInfo *info, const void *payload) {
    EvtKeyRecord r;
    if (ReadPayload(info, payload, &r))
        FrKeyOnDown(r.key, r.flags, r.modifiers);
}

void FrOnKeyUpEvent(EvtInfo *info, const void *payload) {
    EvtKeyRecord r;
    if (ReadPayload(info, payload, &r))
        FrKeyOnUp(r.key, r.flags, r.modifiers);
}

void FrOnCharEvent(EvtInfo *info, const void *payload) {
    uint32_t words[3];
    if (ReadPayload(info, payload, &words))
        FrKeyOnChar(words);
}

void FrOnImeCharEvent(EvtInfo *info, const void *payload) {
    uint32_t words[3];
    if (const HFrame target = ImeTarget(); target && ReadPayload(info, payload, &words))
        Send(target, kFrMsgChar, words);
}

namespace {

// Events 15 and 17: eight words, then data.
void SendCandidates(EvtInfo *info, const void *payload, uint32_t id) {
    FrImeCandidateMsg msg{};
    const HFrame target = ImeTarget();
    if (!target || !ReadPayload(info, payload, &msg.words))
        return;
    msg.data = static_cast<const uint8_t *>(payload) + sizeof msg.words;
    msg.dataSize = info->size - uint32_t(sizeof msg.words);
    Send(target, id, &msg);
}

}  // namespace

void FrOnImeCandidatesEvent(EvtInfo *info, const void *payload) {
    SendCandidates(info, payload, kFrMsgImeCandidates);
}

void FrOnImeCandidatesClosedEvent(EvtInfo *, const void *) {
    if (const HFrame target = ImeTarget())
        Send(target, kFrMsgImeCandidatesClosed, nullptr);
}

void FrOnImeCandidatesOpenedEvent(EvtInfo *info, const void *payload) {
    SendCandidates(info, payload, kFrMsgImeCandidatesOpened);
}

void FrOnImeReadingEvent(EvtInfo *info, const void *payload) {
    const HFrame target = ImeTarget();
    uint32_t words[4];
    if (!target || !ReadPayload(info, payload, &words))
        return;
    if (words[1] == 0) {
        Send(target, kFrMsgImeReadingEnd, nullptr);
        return;
    }
    const FrImeReadingMsg msg{{words[0], words[1], words[2], words[3]},
                              static_cast<const uint8_t *>(payload) + sizeof words,
                              info->size - uint32_t(sizeof words)};
    Send(target, kFrMsgImeReading, &msg);
}

void FrOnImeReadingEndEvent(EvtInfo *, const void *) {
    if (const HFrame target = ImeTarget())
        Send(target, kFrMsgImeReadingEnd, nullptr);
}

void FrOnImeCursorEvent(EvtInfo *info, const void *payload) {
    uint32_t words[3];
    if (const HFrame target = ImeTarget(); target && ReadPayload(info, payload, &words))
        Send(target, kFrMsgImeCursor, words);
}

void FrOnImeCompositionEvent(EvtInfo *info, const void *payload) {
    const HFrame target = ImeTarget();
    uint32_t words[9];
    if (!target || !ReadPayload(info, payload, &words))
        return;
    // The text and the clause records follow the nine words; both must lie
    // inside the payload.
    const uint32_t clauseCount = words[5], textBytes = words[6];
    const uint64_t need = uint64_t(sizeof words) + textBytes + uint64_t(clauseCount) * kFrImeClauseBytes;
    if ((textBytes & 1) || need > info->size)
        return;
    const auto *bytes = static_cast<const uint8_t *>(payload);
    const FrImeCompositionMsg msg{{words[0], words[1], words[2], words[3], words[4]},
                                  reinterpret_cast<const char16_t *>(bytes + sizeof words),
                                  textBytes / 2,
                                  clauseCount ? bytes + sizeof words + textBytes : nullptr,
                                  clauseCount};
    Send(target, kFrMsgImeComposition, &msg);
}

EvtHandlerProc FrKeyHandler(uint32_t type) {
    switch (type) {
    case kEvtChar: return FrOnCharEvent;
    case 15: return FrOnImeCandidatesEvent;
    case 16: return FrOnImeCandidatesClosedEvent;
    case 17: return FrOnImeCandidatesOpenedEvent;
    case 18: return FrOnImeCharEvent;
    case 20: return FrOnImeReadingEvent;
    case 21: return FrOnImeReadingEndEvent;
    case 22: return FrOnImeCursorEvent;
    case 23: return FrOnImeCompositionEvent;
    case kEvtKeyDown: return FrOnKeyDownEvent;
    case kEvtKeyUp: return FrOnKeyUpEvent;
    default: return nullptr;
    }
}

#if VD_TEST_BUILD
void FrKeyResetForTest() {
    DestroyTable(&g_key.hotkeys);
    DestroyTable(&g_key.pressed);
    ListUnlinkAll(&g_key.charHooks);
    g_key.regs.FreeAll();
    ArrayTruncate(&g_key.modal, 0);
    ArrayTruncate(&g_key.savedFocus, 0);
    g_key.focus = 0;
    g_key.inputMode = 0;
    for (uint32_t k = 0; k < kFrKeyCount; ++k)
        g_key.map[k] = k;
}
#endif
