// Decoded text: encoded text strings become display text through the text
// system, one pending request per frame and slot; the answer reaches the
// frame as message 54. The text system is pumped by the front end's tick,
// never from here.
#include "Base/rtl/ExeBase.h"
#include "Engine/Frame/FrPriv.h"
#include "Text/TextApi.h"

namespace {

// A pending request; the text system hands it back as the callback's
// parameter.
struct DecodeNode {
    CHashLink hashLink;
    HFrame frame;
    uint32_t slot;
};

// Made on first use and kept for the run, as the broadcast table is.
CHashTable<DecodeNode> &Pending() {
    static auto *table = new CHashTable<DecodeNode>(offsetof(DecodeNode, hashLink), kHashMinBuckets);
    return *table;
}

uint32_t KeyHash(HFrame frame, uint32_t slot) {
    return HashBytesUpdate(HashBytes(&frame, sizeof frame), &slot, sizeof slot);
}

DecodeNode *Find(HFrame frame, uint32_t slot) {
    return HashFind(&Pending(), KeyHash(frame, slot),
                    [&](const DecodeNode *n) { return n->frame == frame && n->slot == slot; });
}

void FreeNode(DecodeNode *node) {
    HashRemove(&Pending(), node);
    node->~DecodeNode();
    MemFree(node);
}

void OnDecoded(void *param, const char16_t *text) {
    auto *node = static_cast<DecodeNode *>(param);
    const HFrame frame = node->frame;
    FrTextDecodedMsg msg{node->slot, text};
    // Off the table before the message, so that a handler may ask again for
    // the same slot; freed after it, so that a new request made meanwhile
    // never reuses the address the text system is still delivering to.
    HashRemove(&Pending(), node);
    if (FrIsValid(frame))
        FrSendInternal(&FrLookup(frame)->msg, kFrMsgTextDecoded, reinterpret_cast<uintptr_t>(&msg), nullptr);
    FreeNode(node);
}

void Cancel(DecodeNode *node) {
    TextCancelDecode(OnDecoded, node);
    FreeNode(node);
}

}  // namespace

void FrDecodeText(HFrame frame, const char16_t *encoded, uint32_t slot) {
    ASSERTMSG(encoded, "FrText: null encoded text");
    // A request for a dead frame would answer whichever frame reuses its id.
    ASSERTMSG(FrIsValid(frame), "FrText: decoding for a frame that is not valid");
    if (!encoded || !FrIsValid(frame))
        return;
    if (DecodeNode *old = Find(frame, slot))
        Cancel(old);
    auto *node = new (MEM_ALLOC(sizeof(DecodeNode), 0)) DecodeNode{{}, frame, slot};
    HashInsert(&Pending(), node, KeyHash(frame, slot));
    TextDecodeRequest(encoded, OnDecoded, node);
}

void FrTextPartDestroy(CFrame *frame) {
    const HFrame handle = frame->msg.handle;
    CList<DecodeNode> *all = &Pending().all;
    for (DecodeNode *n = ListFirst(all), *next; n; n = next) {
        next = ListNext(all, n);
        if (n->frame == handle)
            Cancel(n);
    }
}

#if VD_TEST_BUILD
void FrTextDecodeResetForTest() {
    while (DecodeNode *n = ListFirst(&Pending().all))
        Cancel(n);
}

uint32_t FrTextDecodePendingForTest() {
    uint32_t count = 0;
    for (DecodeNode *n = ListFirst(&Pending().all); n; n = ListNext(&Pending().all, n))
        ++count;
    return count;
}
#endif
