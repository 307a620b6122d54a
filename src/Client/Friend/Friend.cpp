// The friend table: entries by slot (freed slots reused, the most recently
// freed first), counted by list type and found by either name through two
// hash tables; the auth server's notifications change it, requests go to
// the auth server.
#include <cstddef>
#include <cstring>

#include "App/EvtApi.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Base/rtl/Str.h"
#include "Client/Comm/CommCliApi.h"
#include "Client/Friend/FriendApi.h"
#include "Client/Friend/FriendInt.h"
#include "Engine/Frame/FrApi.h"
#include "Net/gc/GcApi.h"
#include "Text/TextApi.h"

namespace {

// Friend errors print to this chat channel (the one the chat log does not
// keep).
constexpr uint32_t kFriendErrorChannel = 7;
constexpr uint32_t kFriendBuckets = 16;
constexpr uint32_t kFriendStatusMax = 3;

// One allocation sits in both hash tables through its two embedded links, so it must be unlinked
// from both before it is freed.
struct FriendRecord {
    FriendEntry entry;  // first: the public pointer is the record's
    CHashLink byDisplay;
    CHashLink byKey;
};

// Rules kept between calls: a slot in entries is null exactly when its number is in freeSlots,
// counts[type] is the number of live records of that type, and each live record is linked in both
// hash tables. FriendAddLocal and FriendRemoveLocal keep all of these together, so records should
// not be added or dropped any other way.
struct FriendTable {
    CArray<FriendRecord *> entries;
    CArray<uint32_t> freeSlots;
    uint32_t counts[kFriendTypeCount] = {};
    CHashTable<FriendRecord> byDisplayName{offsetof(FriendRecord, byDisplay), kFriendBuckets};
    CHashTable<FriendRecord> byKeyName{offsetof(FriendRecord, byKey), kFriendBuckets};
    uint32_t myStatus = kFriendStatusUnset;

    // The body runs before the members are destroyed, so FriendClear can still use the arrays and
    // hash tables. It works on g_friends and not on this object, so the type suits only that one
    // instance.
    ~FriendTable() { FriendClear(); }
};

FriendTable g_friends;

// ---- the outside world ----------------------------------------------------

void FriendNotifyHandler(EvtInfo *info, const void *payload) {
    EvtNotifyView view;
    if (EvtNotifyRead(info, payload, &view))
        FriendOnNotify(view.code, view.data, view.size);
}

void FriendRealListen(uint32_t on) {
    if (on)
        EvtRegister(kEvtNotify, FriendNotifyHandler, 0);
    else
        EvtUnregister(kEvtNotify, FriendNotifyHandler);
}

void FriendRealRequestChange(const char16_t *keyName, uint32_t type) {
    GcFriendAdd(keyName, type);
}

void FriendRealSendStatus(uint32_t status) {
    GcSetPlayerStatus(status);
}

// The number of words depends on the code: one for an added or removed friend, three for a changed
// one, and a null pointer for an error.
void FriendRealPostUi(uint32_t code, const uintptr_t *words) {
    FrSendUiMsg(code, reinterpret_cast<uintptr_t>(words), nullptr);
}

// Filled by position, so the entries must stay in the order of FriendWorld's members.
const FriendWorld kFriendRealWorld = {FriendRealListen,     GcFriendAddPair, FriendRealRequestChange,
                                      FriendRealSendStatus, CommCliPostText, FriendRealPostUi};
const FriendWorld *g_friendWorld = &kFriendRealWorld;

// ---- the table --------------------------------------------------------------

FriendRecord *FriendRecordAt(uint32_t slot) {
    // Null covers both a slot past the end and one that has been freed.
    return slot < g_friends.entries.count ? g_friends.entries[slot] : nullptr;
}

// The table and the field must belong together: the hash picks records by the name they were
// inserted under, and the comparison then checks that same field. A null name finds nothing.
FriendRecord *FriendFind(CHashTable<FriendRecord> *table, char16_t (FriendEntry::*field)[kFriendNameChars], const char16_t *name) {
    if (!name)
        return nullptr;
    return HashFind(table, StrHashW(name, kFriendNameChars),
                    [&](const FriendRecord *r) { return StrCompareW(r->entry.*field, name, kFriendNameChars) == 0; });
}

FriendRecord *FriendFindKey(const char16_t *name) {
    return FriendFind(&g_friends.byKeyName, &FriendEntry::keyName, name);
}

// Server codes: a status outside 0..3 is unset, a type outside 0..2 keeps
// the entry's; types sent to the server are 0..2, anything else 3.
uint32_t FriendMapStatus(uint32_t status) {
    return status <= kFriendStatusMax ? status : kFriendStatusUnset;
}
uint32_t FriendMapType(uint32_t type) {
    return type < kFriendTypeLocalFirst ? type : kFriendTypeKeep;
}
uint32_t FriendSendType(uint32_t type) {
    return type < kFriendTypeLocalFirst ? type : kFriendTypeLocalFirst;
}

void FriendPostEntry(uint32_t code, const FriendEntry *entry) {
    const uintptr_t words[1] = {reinterpret_cast<uintptr_t>(entry)};
    g_friendWorld->postUi(code, words);
}

// The caller must save the old type and status before changing the entry, since the entry sent
// along already holds the new values.
void FriendPostChanged(const FriendEntry *entry, uint32_t previousType, uint32_t previousStatus) {
    const uintptr_t words[3] = {reinterpret_cast<uintptr_t>(entry), previousType, previousStatus};
    g_friendWorld->postUi(UI_MSG_FRIEND_CHANGED, words);
}

// Sends the slot number instead of an entry, because the record has already been freed when this
// is called.
void FriendPostRemoved(uint32_t slot) {
    const uintptr_t words[1] = {slot};
    g_friendWorld->postUi(UI_MSG_FRIEND_REMOVED, words);
}

// Types below kFriendTypeLocalFirst belong to the server and change only through its answers; the
// others are changed here directly.
bool FriendIsLocalType(uint32_t type) {
    return type >= kFriendTypeLocalFirst;
}

// A name field of a notification: at most kFriendNameChars - 1 characters,
// always terminated, whatever the server put in the 20 characters.
void FriendReadName(char16_t *out, const uint8_t *data) {
    // Reads the full field whatever the name's length, so each handler checks the payload size
    // before calling this.
    memcpy(out, data, kFriendNameChars * sizeof(char16_t));
    out[kFriendNameChars - 1] = 0;
}

uint32_t FriendReadU32(const uint8_t *data) {
    uint32_t value;
    memcpy(&value, data, sizeof value);
    return value;
}

// ---- notifications ------------------------------------------------------------

// 38: {result, type, displayName, keyName}: a request's answer or a list
// record.
void FriendOnAnswer(const uint8_t *data, uint32_t size) {
    // With 20-character name fields this is 8 + 2 * 20 * 2 = 88 bytes. A shorter payload is
    // dropped before anything is read; a longer one is accepted and its tail ignored.
    constexpr uint32_t kSize = 8 + 2 * kFriendNameChars * sizeof(char16_t);
    if (size < kSize) {
        LogRateLimited(2, __FILE__, __LINE__, "FriendOnNotify: a friend answer of %u bytes is dropped", size);
        return;
    }
    const uint32_t result = FriendReadU32(data);
    const uint32_t type = FriendMapType(FriendReadU32(data + 4));
    char16_t displayName[kFriendNameChars], keyName[kFriendNameChars];
    FriendReadName(displayName, data + 8);
    FriendReadName(keyName, data + 8 + kFriendNameChars * sizeof(char16_t));
    if (result != 0) {
        // A non-zero result doubles as a code in the channel name table: 36 gives text 499, while
        // a code not listed gives 0 and prints no line. The error message goes to the UI either
        // way, and the table stays as it was.
        if (const uint32_t textId = CommChannelGetTextId(result))
            g_friendWorld->postText(kFriendErrorChannel, TextEncodeIdParams(textId, {{7, keyName}}));
        g_friendWorld->postUi(UI_MSG_FRIEND_ERROR, nullptr);
        return;
    }
    FriendRecord *r = FriendFindKey(keyName);
    if (!r) {
        // Type 0 means removal, so for an unknown key name there is nothing to do. An entry
        // without a key name is not added, since later notifications could not find it.
        if (type != 0 && keyName[0]) {
            // If the server sent no display name, the key name is shown instead.
            const FriendEntry *added =
                FriendAddLocal(type, kFriendStatusUnset, keyName, displayName[0] ? displayName : keyName);
            FriendPostEntry(UI_MSG_FRIEND_ADDED, added);
        }
        return;
    }
    // Copied out because FriendRemoveLocal frees the record, and the removal message still needs
    // the slot.
    const uint32_t slot = r->entry.slot;
    FriendSetDisplayName(slot, displayName);
    if (type == 0) {
        FriendRemoveLocal(slot);
        FriendPostRemoved(slot);
        return;
    }
    // Taken before the type changes, for FriendPostChanged. The status is not altered on this
    // path, so the previous one equals the current one.
    const uint32_t previousType = r->entry.type;
    const uint32_t previousStatus = r->entry.status;
    // The counts move with the type: going from 1 to 2 lowers counts[1] and raises counts[2].
    // Changing the type alone would make the later removal lower the wrong count.
    if (type != kFriendTypeKeep && type != previousType) {
        --g_friends.counts[previousType];
        ++g_friends.counts[type];
        r->entry.type = type;
    }
    FriendPostChanged(&r->entry, previousType, previousStatus);
}

// 40: {keyName, value, ...}.
void FriendOnValue(const uint8_t *data, uint32_t size) {
    constexpr uint32_t kSize = kFriendNameChars * sizeof(char16_t) + 4;
    if (size < kSize) {
        LogRateLimited(2, __FILE__, __LINE__, "FriendOnNotify: a friend value of %u bytes is dropped", size);
        return;
    }
    char16_t keyName[kFriendNameChars];
    FriendReadName(keyName, data);
    FriendRecord *r = FriendFindKey(keyName);
    if (!r)
        return;
    r->entry.extra = FriendReadU32(data + kFriendNameChars * sizeof(char16_t));
    // Type and status are passed as their own previous values, which tells the receiver that
    // neither changed.
    FriendPostChanged(&r->entry, r->entry.type, r->entry.status);
}

// 44: {keyName, displayName, status}.
void FriendOnStatus(const uint8_t *data, uint32_t size) {
    constexpr uint32_t kSize = 2 * kFriendNameChars * sizeof(char16_t) + 4;
    if (size < kSize) {
        LogRateLimited(2, __FILE__, __LINE__, "FriendOnNotify: a friend status of %u bytes is dropped", size);
        return;
    }
    char16_t keyName[kFriendNameChars], displayName[kFriendNameChars];
    // The key name comes first here and the display name second, the reverse of the answer handled
    // by FriendOnAnswer.
    FriendReadName(keyName, data);
    FriendReadName(displayName, data + kFriendNameChars * sizeof(char16_t));
    FriendRecord *r = FriendFindKey(keyName);
    if (!r)
        return;
    // Saved before the overwrite. Status and name are both updated before the single message is
    // posted, so the receiver sees them together.
    const uint32_t previousStatus = r->entry.status;
    r->entry.status = FriendMapStatus(FriendReadU32(data + 2 * kFriendNameChars * sizeof(char16_t)));
    FriendSetDisplayName(r->entry.slot, displayName);
    FriendPostChanged(&r->entry, r->entry.type, previousStatus);
}

}  // namespace

// ---------------------------------------------------------------------------

void FriendStart() {
    // Emptying comes before listening, so that entries brought by notifications are not wiped
    // again.
    FriendClear();
    g_friendWorld->listen(1);
}

void FriendStop() {
    // Status 0 goes out first. Listening then ends before the table is emptied, so no notification
    // can refill it, and the clear also sets the own status back to unset.
    FriendSetMyStatus(0);
    g_friendWorld->listen(0);
    FriendClear();
}

void FriendClear() {
    // Removal only nulls the slot and leaves the array's length alone, so the loop bound holds. No
    // removal messages are posted from here.
    for (uint32_t slot = 0; slot < g_friends.entries.count; ++slot)
        if (g_friends.entries[slot])
            FriendRemoveLocal(slot);
    // Both arrays must be emptied together: a slot number left in freeSlots would make the next
    // FriendAddLocal write past the end of entries.
    ArrayTruncate(&g_friends.entries, 0);
    ArrayTruncate(&g_friends.freeSlots, 0);
    g_friends.myStatus = kFriendStatusUnset;
}

// Start with a cursor of 0 and call until null. The cursor has already moved past the returned
// entry, so that entry may be removed during the walk; an entry added into a lower freed slot is
// not visited.
const FriendEntry *FriendNext(uint32_t *cursor) {
    ASSERT(cursor);
    while (*cursor < g_friends.entries.count) {
        const FriendRecord *r = g_friends.entries[(*cursor)++];
        if (r)
            return &r->entry;
    }
    return nullptr;
}

const FriendEntry *FriendGetBySlot(uint32_t slot) {
    const FriendRecord *r = FriendRecordAt(slot);
    ASSERT(r);
    return &r->entry;
}

const FriendEntry *FriendFindByDisplayName(const char16_t *name) {
    const FriendRecord *r = FriendFind(&g_friends.byDisplayName, &FriendEntry::displayName, name);
    return r ? &r->entry : nullptr;
}

const FriendEntry *FriendFindByKeyName(const char16_t *name) {
    const FriendRecord *r = FriendFindKey(name);
    return r ? &r->entry : nullptr;
}

uint32_t FriendGetCount(uint32_t type) {
    ASSERT(type < kFriendTypeCount);
    return g_friends.counts[type];
}

bool FriendIsIgnored(const char16_t *name) {
    // Matches the display name and not the key name, so the answer follows a rename. An unknown or
    // null name counts as not ignored.
    const FriendEntry *entry = FriendFindByDisplayName(name);
    return entry && entry->type == kFriendKindIgnored;
}

const FriendEntry *FriendAdd(const char16_t *displayName, const char16_t *keyName, uint32_t type) {
    ASSERT(displayName && displayName[0] && keyName && keyName[0]);
    ASSERT(type < kFriendTypeCount);
    // For a server type nothing is added yet: the null return means a request was sent, and the
    // entry appears when FriendOnAnswer handles the reply.
    if (!FriendIsLocalType(type)) {
        g_friendWorld->requestAdd(displayName, keyName, FriendSendType(type));
        return nullptr;
    }
    // An existing entry with this key name is returned unchanged, even if its type differs, and no
    // message is posted.
    if (const FriendRecord *r = FriendFindKey(keyName))
        return &r->entry;
    const FriendEntry *entry = FriendAddLocal(type, 1, keyName, displayName);
    FriendPostEntry(UI_MSG_FRIEND_ADDED, entry);
    return entry;
}

void FriendRemove(uint32_t slot) {
    FriendRecord *r = FriendRecordAt(slot);
    ASSERT(r);
    // A server entry stays in the table after this request for type 0; it goes when an answer with
    // type 0 arrives.
    if (!FriendIsLocalType(r->entry.type)) {
        g_friendWorld->requestChange(r->entry.keyName, 0);
        return;
    }
    FriendRemoveLocal(slot);
    FriendPostRemoved(slot);
}

void FriendSetType(uint32_t slot, uint32_t type) {
    FriendRecord *r = FriendRecordAt(slot);
    ASSERT(r);
    ASSERT(type < kFriendTypeCount);
    // Cleared at once, before any server answer and without a message to the UI.
    if (type == kFriendKindIgnored)
        r->entry.extra = 0;
    if (!FriendIsLocalType(r->entry.type)) {
        g_friendWorld->requestChange(r->entry.keyName, FriendSendType(type));
        return;
    }
    // The server's answer re-creates the entry as one of its own.
    g_friendWorld->requestAdd(r->entry.displayName, r->entry.keyName, FriendSendType(type));
    // Must follow the request, which reads both names from the record that is freed here.
    FriendRemoveLocal(slot);
    FriendPostRemoved(slot);
}

uint32_t FriendGetMyStatus() {
    return g_friends.myStatus;
}

void FriendSetMyStatus(uint32_t status) {
    ASSERT(status <= kFriendStatusMax);
    g_friends.myStatus = status;
    g_friendWorld->sendStatus(status);
}

const FriendEntry *FriendAddLocal(uint32_t type, uint32_t status, const char16_t *keyName,
                                  const char16_t *displayName) {
    ASSERT(type < kFriendTypeCount);
    ASSERT(keyName && displayName);
    // Keeps key names unique. The old record's slot is freed last, so the new record takes that
    // same slot, but pointers to the old entry are no longer valid.
    if (const FriendRecord *old = FriendFindKey(keyName))
        FriendRemoveLocal(old->entry.slot);
    auto *r = static_cast<FriendRecord *>(MemAlloc(sizeof(FriendRecord), kMemZero, "FriendTable", __LINE__));
    ListPairInit(&r->byDisplay);
    ListPairInit(&r->byKey);
    r->entry.type = type;
    r->entry.status = status;
    StrCopyW(r->entry.keyName, keyName, kFriendNameChars);
    StrCopyW(r->entry.displayName, displayName, kFriendNameChars);
    // The last slot freed is reused first: after removing slots 2 and then 5, the next entry gets
    // 5. Only when none is free does the array grow.
    if (g_friends.freeSlots.count) {
        r->entry.slot = ArrayPop(&g_friends.freeSlots);
        g_friends.entries[r->entry.slot] = r;
    } else {
        r->entry.slot = g_friends.entries.count;
        ArrayPush(&g_friends.entries, r);
    }
    ++g_friends.counts[type];
    // Hashed from the record's own copies, with the same length limit FriendFind uses, so that
    // look-ups arrive at the same hash.
    HashInsert(&g_friends.byDisplayName, r, StrHashW(r->entry.displayName, kFriendNameChars));
    HashInsert(&g_friends.byKeyName, r, StrHashW(r->entry.keyName, kFriendNameChars));
    return &r->entry;
}

void FriendRemoveLocal(uint32_t slot) {
    FriendRecord *r = FriendRecordAt(slot);
    ASSERT(r);
    ArrayPush(&g_friends.freeSlots, slot);
    g_friends.entries[slot] = nullptr;
    // The count, like both unlinkings below, needs the record and so has to come before MemFree.
    // Callers post any UI message themselves.
    --g_friends.counts[r->entry.type];
    HashRemove(&g_friends.byDisplayName, r);
    HashRemove(&g_friends.byKeyName, r);
    MemFree(r);
}

void FriendSetDisplayName(uint32_t slot, const char16_t *name) {
    FriendRecord *r = FriendRecordAt(slot);
    ASSERT(r);
    // An empty name never erases the stored one, and an equal name skips the rehash.
    if (!name || !name[0] || StrCompareW(r->entry.displayName, name, kFriendNameChars) == 0)
        return;
    StrCopyW(r->entry.displayName, name, kFriendNameChars);
    // The bucket depends on the name's hash, so the record is linked anew under the new name. The
    // key name has not changed, so the other table is left alone.
    HashRemove(&g_friends.byDisplayName, r);
    HashInsert(&g_friends.byDisplayName, r, StrHashW(r->entry.displayName, kFriendNameChars));
}

void FriendOnNotify(uint32_t code, const void *data, uint32_t size) {
    if (!data)
        return;
    const auto *bytes = static_cast<const uint8_t *>(data);
    // Go by the payload layouts, not the constants' wording: the status code carries a value for
    // FriendOnValue, and the rename code carries the status that FriendOnStatus reads. Other codes
    // are ignored.
    switch (code) {
    case kGcNotifyFriendPending:
        FriendOnAnswer(bytes, size);
        break;
    case kGcNotifyFriendStatus:
        FriendOnValue(bytes, size);
        break;
    case kGcNotifyFriendRename:
        FriendOnStatus(bytes, size);
        break;
    default:
        break;
    }
}

#if VD_TEST_BUILD
void FriendSetWorldForTest(const FriendWorld *world) {
    // Only the pointer is kept, so a test's table must stay alive until it is replaced.
    g_friendWorld = world ? world : &kFriendRealWorld;
}

const FriendWorld &FriendRealWorld() {
    return kFriendRealWorld;
}
#endif
