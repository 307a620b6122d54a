// GcChar: the session's character list and the entry points of the
// character-select screen, player status, filter text and language.
//
// Thread rules: the game's event context's thread only.
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Str.h"
#include "Net/gc/GcPriv.h"

// Linear search by name, with null treated as the empty name. The returned pointer points into the
// session's array, and a call that creates an entry reallocates that array. Pointers and indexed
// references taken earlier therefore dangle after a creating call or after GcCharacterListClear.
GcCharacterEntry *GcCharacterFind(const char16_t *name, bool create) {
    GcSessionData *d = GcData();
    const char16_t *n = name ? name : u"";
    for (uint32_t i = 0; i < d->characterCount; ++i) {
        if (StrCompareW(d->characters[i].name, n) == 0)
            return &d->characters[i];
    }
    if (!create)
        return nullptr;
    // The trailing braces zero the new array, so an added entry starts with zero status, sizes and
    // key until its creator fills them in.
    auto *grown = new GcCharacterEntry[d->characterCount + 1]{};
    // With an empty list the old pointer may be null, and memcpy must not be given a null pointer
    // even for zero bytes.
    if (d->characterCount)
        memcpy(grown, d->characters, d->characterCount * sizeof(GcCharacterEntry));
    delete[] d->characters;
    d->characters = grown;
    // The old count is the index of the new slot. With two entries, grown holds three, e is entry
    // 2 and the count becomes 3.
    GcCharacterEntry *e = &d->characters[d->characterCount++];
    StrCopyW(e->name, n, kGcNameChars);
    return e;
}

// Pointer and count are reset together because GcCharacterFind trusts the count before it reads
// the array.
void GcCharacterListClear() {
    GcSessionData *d = GcData();
    delete[] d->characters;
    d->characters = nullptr;
    d->characterCount = 0;
}

void GcClearCurrentCharacter() {
    GcSessionData *d = GcData();
    d->currentCharacter[0] = 0;
    memset(d->instance, 0, sizeof d->instance);
}

// A non-zero auth server status is returned as it is and nothing is sent. Zero says only that the
// status was handed on, not that the server accepted it.
int32_t GcSetPlayerStatus(uint32_t status) {
    uint32_t id;
    const int32_t rc = GcServerStatus(kGcServerAuth, &id);
    if (rc != 0)
        return rc;
    GcAuthSendPlayerStatus(status);
    return 0;
}

namespace {


// ---------------------------------------------------------------------------
// Characters.
// ---------------------------------------------------------------------------
class CGcReqCharacterDelete final : public CGcRequest {
public:
    // The name is copied into the record, which serves both as the source of the outgoing message
    // and as the notification's payload, so the caller's string need not outlive the call.
    explicit CGcReqCharacterDelete(const char16_t *name)
        : CGcRequest(kGcReqFlag | kGcKindCharacterDelete, kGcServerAuth) {
        GcCopyText(record.name, name, kGcNameChars);
    }
    void Send() override {
        // GcAuthSend sees only a pointer, so the count passed with it must match the number of
        // words listed here.
        const uintptr_t values[] = {7, serial, GcSendArg(record.name)};
        GcAuthSend(values, 3);
        // Deleting the current character clears the session's name and instance as soon as the
        // request is sent, before the result is known. Deleting another character leaves them
        // alone.
        if (StrCompareW(record.name, GcData()->currentCharacter) == 0) {
            GcClearCurrentCharacter();
            kind |= kGcReqPostState;
        }
    }
    void Complete() override {
        record.result = result;
        // The entry is marked rather than removed, so the count and the indices used by
        // GcCharacterGet stay stable. Passing true also records the deletion of a name the list
        // did not hold.
        if (result == 0)
            GcCharacterFind(record.name, true)->status = kGcCharacterDeleted;
        GcPost(kGcNotifyCharacterDelete, &record, sizeof record);
    }

private:
    GcCharacterNameRecord record{};
};

// Asks to play a character. The reply arrives in parts through OnLogin and OnAddress, which only
// fill the record; Complete then publishes the instance to the session and posts the record, on
// failure as well as on success.
class CGcReqCharacterPlay final : public CGcRequest {
public:
    explicit CGcReqCharacterPlay(const char16_t *name) : CGcRequest(kGcReqFlag | kGcKindCharacterPlay, kGcServerAuth) {
        GcCopyText(record.name, name, kGcNameChars);
    }
    void Send() override {
        const uintptr_t values[] = {10, serial, GcSendArg(record.name)};
        GcAuthSend(values, 3);
        // From here until a successful Complete the session instance is zero, so an opening record
        // built in between cannot carry the previous character's instance.
        GcClearCurrentCharacter();
        kind |= kGcReqPostState;
    }
    void OnLogin(const GcLoginReply &reply) override { memcpy(record.instance, reply.instance, 16); }
    void OnAddress(const ExeNetAddr *address, int32_t region) override {
        record.address = *address;
        record.region = region;
    }
    void Complete() override {
        record.result = result;
        if (result == 0)
            memcpy(GcData()->instance, record.instance, 16);
        GcPost(kGcNotifyCharacterPlay, &record, sizeof record);
    }

private:
    GcCharacterPlayRecord record{};
};

// Creates a character. The key is held apart from the record because it is neither sent nor
// posted; it goes only into the local list entry on success.
class CGcReqCharacterCreate final : public CGcRequest {
public:
    CGcReqCharacterCreate(const char16_t *name, const uint8_t key[16], uint32_t size, const void *appearance)
        : CGcRequest(kGcReqFlag | kGcKindCharacterCreate, kGcServerAuth) {
        record.appearanceSize = size;
        GcCopyText(record.name, name, kGcNameChars);
        // The copy relies on GcCharacterCreate having rejected sizes above 64. A size of zero
        // allows a null appearance pointer.
        if (size)
            memcpy(record.appearance, appearance, size);
        if (key)
            memcpy(characterKey, key, 16);
    }
    void Send() override {
        const uintptr_t values[] = {9, serial, GcSendArg(record.name), record.appearanceSize, GcSendArg(record.appearance)};
        GcAuthSend(values, 5);
    }
    void Complete() override {
        record.result = result;
        if (result == 0) {
            GcCharacterEntry *e = GcCharacterFind(record.name, true);
            // The find may return an existing entry, for example one marked deleted under the same
            // name, so status must be reset explicitly.
            e->status = 0;
            e->appearanceSize = record.appearanceSize;
            memcpy(e->key, characterKey, 16);
            // The whole array is copied, not just appearanceSize bytes. The record began zeroed,
            // so a 20-byte appearance that replaces a longer one also clears the old bytes from 20
            // onwards.
            memcpy(e->appearance, record.appearance, sizeof e->appearance);
        }
        GcPost(kGcNotifyCharacterCreate, &record, sizeof record);
    }

private:
    GcCharacterCreateRecord record{};
    uint8_t characterKey[16] = {};
};

// Serves both the plain and the paid rename; the flag changes only the leading message word and
// the notification posted at the end.
class CGcReqCharacterRename final : public CGcRequest {
public:
    CGcReqCharacterRename(const char16_t *oldName, const char16_t *newName, bool paidRename)
        : CGcRequest(kGcReqFlag | kGcKindCharacterRename, kGcServerAuth), paid(paidRename) {
        GcCopyText(record.newName, newName, kGcNameChars);
        GcCopyText(record.oldName, oldName, kGcNameChars);
    }
    void Send() override {
        const uintptr_t values[] = {paid ? 55u : 42u, serial, GcSendArg(record.oldName), GcSendArg(record.newName)};
        GcAuthSend(values, 4);
    }
    void Complete() override {
        record.result = result;
        if (result == 0) {
            // The entry is looked up by its old name and renamed in place, so its key, appearance
            // and status survive. If the list lacked it, an otherwise empty entry is added and
            // then takes the new name.
            GcCharacterEntry *e = GcCharacterFind(record.oldName, true);
            GcCopyText(e->name, record.newName, kGcNameChars);
            e->value = 0;
        }
        GcPost(paid ? kGcNotifyCharacterRenamePaid : kGcNotifyCharacterRename, &record, sizeof record);
    }

private:
    GcCharacterRenameRecord record{};
    bool paid;
};

// ---------------------------------------------------------------------------
// Districts and game servers.
// ---------------------------------------------------------------------------
class CGcReqDistrictCounts final : public CGcRequest {
public:
    CGcReqDistrictCounts(uint32_t a, uint32_t b, uint32_t c)
        : CGcRequest(kGcReqFlag | kGcReqGameFlag | kGcKindDistricts, kGcServerAuth) {
        record.a = a;
        record.b = b;
        record.c = c;
    }
    void Send() override {
        // The message order differs from the parameter order: a, b, c of 1, 2, 3 go out as 1, 3,
        // 2.
        const uintptr_t values[] = {11, serial, record.a, record.c, record.b};
        GcAuthSend(values, 5);
    }
    // Reads byte pairs of index and count, at most 11 of them. The total adds each count read,
    // while the table takes only indices below 11, and a repeated index keeps its last count.
    // Pairs (2,5) and (12,3) give a total of 8 and set only counts[2], to 5.
    void OnDistrictCounts(uint32_t count, const uint8_t *pairs) override {
        for (uint32_t i = 0; i < count && i < 11; ++i) {
            const uint32_t index = pairs[2 * i];
            record.total += pairs[2 * i + 1];
            if (index < 11)
                record.counts[index] = pairs[2 * i + 1];
        }
    }
    void Complete() override {
        record.result = result;
        GcPost(kGcNotifyDistricts, &record, sizeof record);
    }

private:
    GcDistrictRecord record{};
};

// Asks the auth server for a game server. The record starts with the requested values and the
// reply handlers overwrite some of them, so the posted notification can differ from what was
// asked.
class CGcReqGameServer final : public CGcRequest {
public:
    CGcReqGameServer(uint32_t mode, uint32_t a, uint32_t b, int32_t region, uint32_t value, const void *instance,
                     const void *key)
        : CGcRequest(kGcReqFlag | kGcReqGameFlag | kGcKindGameServer, kGcServerAuth) {
        record.mode = mode;
        record.a = a;
        record.b = b;
        record.region = region;
        record.value = value;
        if (instance)
            memcpy(record.instance, instance, 16);
        if (key)
            memcpy(record.key, key, 16);
    }
    void Send() override {
        // The key form needs the top bit clear and the low five bits equal to 2. Mode 0x22
        // qualifies, since 0x22 & 0x1F is 2; 0x80000002 and 11 do not, and send the value in place
        // of the key.
        if (!(record.mode & 0x80000000u) && (record.mode & 0x1F) == 2) {
            // The cast to uint32_t keeps a negative region from being sign-extended when uintptr_t
            // is 64 bits wide: -2 travels as 0xFFFFFFFE.
            const uintptr_t values[] = {37, serial, record.mode, record.a, record.b,
                                        static_cast<uint32_t>(record.region), GcSendArg(record.key)};
            GcAuthSend(values, 7);
        } else {
            const uintptr_t values[] = {41, serial, record.mode, record.a, record.b,
                                        static_cast<uint32_t>(record.region), record.value};
            GcAuthSend(values, 7);
        }
    }
    void OnGameServer(uint32_t first, uint32_t second, const ExeNetAddr *address, uint32_t value) override {
        record.mode = first;
        record.a = second;
        record.address = *address;
        record.replyValue = value;
    }
    void OnAddress(const ExeNetAddr *address, int32_t region) override {
        record.address = *address;
        record.region = region;
    }
    void Complete() override {
        record.result = result;
        // Only a successful request changes the session region. It is the requested region unless
        // OnAddress replaced it with the server's.
        if (result == 0)
            GcData()->region = record.region;
        GcPost(kGcNotifyGameServer, &record, sizeof record);
        kind |= kGcReqPostState;
    }

private:
    GcGameServerRecord record{};
};

// Opens the game connection. It belongs to the game server rather than the auth server, and its
// work is done in Start, so Send has nothing to do.
class CGcReqGameConnect final : public CGcRequest {
public:
    CGcReqGameConnect(uint32_t a, uint32_t b, const ExeNetAddr *address, uint32_t c, uint32_t d, uint32_t e)
        : CGcRequest(kGcReqFlag | kGcReqGameFlag | kGcKindGameConnect, kGcServerGame) {
        record.a = a;
        record.b = b;
        if (address)
            record.address = *address;
        record.c = c;
        record.d = d;
        record.e = e;
    }
    bool Start() override {
        // While a game connection is pending, this returns before the ping state is cleared or
        // anything is opened.
        if (GcGameConnPending())
            return false;
        GcPingClear();
        uint8_t opening[kGcOpeningBytes];
        // The record is built here and not in the constructor, so it takes the login key and
        // instance that the session holds when the request starts.
        GcGameOpeningRecord(record.a, record.b, record.c, record.d, record.e, opening);
        GcGameOpen(serial, &record.address, sizeof opening, opening);
        return true;
    }
    void Send() override {}
    void Complete() override {
        record.result = result;
        GcPost(kGcNotifyGameConnect, &record, sizeof record);
    }

private:
    GcGameConnectRecord record{};
};

// ---------------------------------------------------------------------------
// Friends.
// ---------------------------------------------------------------------------
class CGcReqFriend final : public CGcRequest {
public:
    // In the single form the first name is empty and the friend's name sits in secondName, the
    // only name sent. The pair form sends both.
    CGcReqFriend(const char16_t *first, const char16_t *second, uint32_t value, bool pairFlag)
        : CGcRequest(kGcReqFlag | kGcKindFriend, kGcServerAuth), pair(pairFlag) {
        record.value = value;
        GcCopyText(record.name, first, kGcNameChars);
        GcCopyText(record.secondName, second, kGcNameChars);
    }
    void Send() override {
        if (pair) {
            const uintptr_t values[] = {26, serial, record.value, GcSendArg(record.name), GcSendArg(record.secondName)};
            GcAuthSend(values, 5);
        } else {
            const uintptr_t values[] = {12, serial, record.value, GcSendArg(record.secondName)};
            GcAuthSend(values, 4);
        }
    }
    void OnStatus(const char16_t *text) override {
        // A name supplied by the server replaces the one the caller gave, so the notification
        // reports it. Null or empty text keeps the caller's name.
        if (text && text[0])
            GcCopyText(record.secondName, text, kGcNameChars);
    }
    void Complete() override {
        record.result = result;
        GcPost(kGcNotifyFriendPending, &record, sizeof record);
    }

private:
    GcFriendRecord record{};
    bool pair;
};

}  // namespace

// Fills a fixed layout: a 4-byte header, five words at 4, the login key at 24, the instance at 40,
// then d at 56 and e at 60. The last write ends at byte 63, so kGcOpeningBytes must be at least
// 64. Words are copied in the machine's own byte order, and memcpy avoids any demand on the
// alignment of out.
void GcGameOpeningRecord(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, uint8_t out[kGcOpeningBytes]) {
    const GcSessionData *s = GcData();
    memset(out, 0, kGcOpeningBytes);
    out[1] = 5;
    const uint16_t twelve = 12;
    memcpy(out + 2, &twelve, 2);
    const uint32_t words[5] = {kGcBuildNumber, 1, a, b, c};
    memcpy(out + 4, words, sizeof words);
    memcpy(out + 24, s->loginKey, 16);
    memcpy(out + 40, s->instance, 16);
    memcpy(out + 56, &d, 4);
    memcpy(out + 60, &e, 4);
}

// An index past the end zeroes the output and returns 0, so a caller can count up from 0 until
// that happens. Entries marked deleted are still returned.
uint32_t GcCharacterGet(uint32_t index, GcCharacterEntry *out) {
    const GcSessionData *d = GcData();
    if (index >= d->characterCount) {
        memset(out, 0, sizeof *out);
        return 0;
    }
    *out = d->characters[index];
    return 1;
}

// A null name means the current character. There is no return value: a name that is not found
// leaves the output all zero, and the list is not extended.
void GcCharacterGetByName(const char16_t *name, GcCharacterEntry *out) {
    memset(out, 0, sizeof *out);
    if (const GcCharacterEntry *e = GcCharacterFind(name ? name : GcData()->currentCharacter, false))
        *out = *e;
}

// The request's pointer is not kept, because the caller learns the outcome from the posted
// notification and not from the object.
void GcCharacterDelete(const char16_t *name) {
    new CGcReqCharacterDelete(name);
    GcRequestPump();
}

void GcCharacterPlay(const char16_t *name) {
    new CGcReqCharacterPlay(name);
    GcRequestPump();
}

void GcCharacterCreate(const char16_t *name, const uint8_t key[16], uint32_t size, const void *appearance) {
    ASSERTMSG(size <= 64, "appearance too large");
    // The check is repeated so that an oversized appearance is stopped even where the assertion
    // does not end the call. No request is made then, so no notification follows; 64 passes and 65
    // returns.
    if (size > 64)
        return;
    new CGcReqCharacterCreate(name, key, size, appearance);
    GcRequestPump();
}

void GcCharacterRename(const char16_t *oldName, const char16_t *newName) {
    new CGcReqCharacterRename(oldName, newName, false);
    GcRequestPump();
}

void GcCharacterRenamePaid(const char16_t *oldName, const char16_t *newName) {
    new CGcReqCharacterRename(oldName, newName, true);
    GcRequestPump();
}

uint32_t GcGetCounter() {
    return GcData()->accountCounter;
}

void GcIncCounter() {
    GcData()->accountCounter += 1;
}

void GcDistrictCountsRequest(uint32_t a, uint32_t b, uint32_t c) {
    new CGcReqDistrictCounts(a, b, c);
    GcRequestPump();
}

void GcGameServerRequest(uint32_t mode, uint32_t a, uint32_t b, int32_t region, const char16_t *characterName,
                         const void *instance, const void *key, uint32_t value) {
    GcSessionData *d = GcData();
    // The placeholder is resolved before the request is built, so the message and the region saved
    // on success hold the session's actual region.
    if (region == kGcRegionCurrent)
        region = d->region;
    // Cancelling must come before the new request is built, because that request carries the same
    // flag. District, game server and game connect requests have it; character and friend requests
    // do not.
    GcRequestCancelMask(kGcReqGameFlag);
    // The name is not part of the message; it is only remembered as the session's current
    // character, which GcCharacterGetByName and the delete request consult.
    GcCopyText(d->currentCharacter, characterName, kGcNameChars);
    // A missing instance is zeroed rather than left, since GcGameOpeningRecord would otherwise
    // send the one from an earlier request.
    if (instance)
        memcpy(d->instance, instance, 16);
    else
        memset(d->instance, 0, 16);
    new CGcReqGameServer(mode, a, b, region, value, instance, key);
    GcRequestPump();
}

// Unlike GcGameServerRequest, this leaves the current character and the session instance
// untouched. Mode 11 takes the message form that carries the value, here 0.
void GcGameServerRequestDefault() {
    GcRequestCancelMask(kGcReqGameFlag);
    new CGcReqGameServer(11, 0, 0, GcData()->region, 0, nullptr, nullptr);
    GcRequestPump();
}

void GcGameConnect(uint32_t a, uint32_t b, const ExeNetAddr *address, uint32_t c, uint32_t d, uint32_t e) {
    GcRequestCancelMask(kGcReqGameFlag | kGcReqResetGame);
    new CGcReqGameConnect(a, b, address, c, d, e);
    GcRequestPump();
}

void GcFriendAdd(const char16_t *name, uint32_t value) {
    new CGcReqFriend(u"", name, value, false);
    GcRequestPump();
}

void GcFriendAddPair(const char16_t *name, const char16_t *otherName, uint32_t value) {
    new CGcReqFriend(name, otherName, value, true);
    GcRequestPump();
}

// Follows the same rule as GcSetPlayerStatus: a non-zero auth status is returned and nothing is
// sent. Null text is sent as an empty string.
int32_t GcSendFilterText(const char16_t *text) {
    uint32_t id;
    const int32_t rc = GcServerStatus(kGcServerAuth, &id);
    if (rc != 0)
        return rc;
    GcAuthSendFilterText(text ? text : u"");
    return 0;
}

void GcSetLanguage(uint32_t language) {
    // Languages 0 to 10 are passed on; a larger value is ignored without any report.
    if (language <= 10)
        GcAuthSetLanguage(language);
}

// ---------------------------------------------------------------------------
// Getters.
// ---------------------------------------------------------------------------
uint32_t GcGetBuildNumber() {
    return kGcBuildNumber;
}

int32_t GcGetLoginRegion() {
    return GcData()->loginRegion;
}

int32_t GcGetRegion() {
    return GcData()->region;
}

void GcSetRegion(int32_t region) {
    // The placeholder for "current region" must never be stored, or GcGameServerRequest would
    // resolve it to itself.
    if (region != kGcRegionCurrent)
        GcData()->region = region;
}

void GcSetServerValue(uint32_t value) {
    GcData()->serverValue = value;
}

uint32_t GcGetServerValue() {
    return GcData()->serverValue;
}

void GcSetServerCpuLoad(float load) {
    // Clamps to the range 0 to 1, so 1.7 becomes 1 and -0.2 becomes 0. A NaN fails the first
    // comparison and is stored as 0, which is why the test is written as >= 0 rather than < 0.
    GcData()->serverCpuLoad = load >= 0.0f ? (load <= 1.0f ? load : 1.0f) : 0.0f;
}

float GcGetServerCpuLoad() {
    return GcData()->serverCpuLoad;
}

uint32_t GcGetAccountType() {
    return GcData()->accountType;
}

// Non-zero selects the session's mask, zero the login mask. Word 0 is the low half, so words {5,
// 1} give 0x100000005. The widening to 64 bits must come before the shift, as shifting a 32-bit
// value by 32 is undefined.
uint64_t GcGetAccountContentBits(uint32_t effective) {
    const uint32_t *m = effective ? GcData()->mask : GcData()->loginMask;
    return m[0] | uint64_t(m[1]) << 32;
}

uint64_t GcGetAccountContentBitsAlt(uint32_t effective) {
    const uint32_t *m = effective ? GcData()->secondMask : GcData()->loginSecondMask;
    return m[0] | uint64_t(m[1]) << 32;
}

// An unknown id and a known one whose count is zero both return 0, so the result cannot tell them
// apart.
uint32_t GcAccountListGetCount(uint16_t id) {
    const GcAccountId *e = GcAccountListFind(id);
    return e ? e->count : 0;
}

int32_t GcAuthStatus() {
    uint32_t id;
    return GcServerStatus(kGcServerAuth, &id);
}

void GcGetAccountName(char16_t *out, uint32_t chars) {
    ASSERT(out != nullptr);
    if (out)
        GcCopyText(out, GcData()->accountName, chars);
}

void GcGetSecurityName(char16_t *out, uint32_t chars) {
    ASSERT(out != nullptr);
    if (out)
        GcCopyText(out, GcData()->securityName, chars);
}

// Exactly 16 bytes are written. The array bound in the parameter is not enforced by the language,
// so the caller must supply that much room.
void GcGetMachineRecord(uint8_t out[16]) {
    ASSERT(out != nullptr);
    if (out)
        memcpy(out, GcMachineRecord(), 16);
}

void GcGetLatencyValue(uint32_t *out) {
    *out = GcData()->latency;
}

void GcSetLatencyValue(uint32_t value) {
    GcData()->latency = value;
}
