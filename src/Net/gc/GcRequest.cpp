// The asynchronous server requests: one queue served strictly one request
// at a time in creation order, the replies that reach a waiting request by
// its serial, and the auth messages that answer no request and become
// notifications directly.
//
// Thread rules: the game's event context's thread only; nothing here takes
// a lock. Every notification goes to the context GcInit captured, so a
// result always arrives in a later dispatch than the call that caused it.
#include <cstring>

#include "App/EvtApi.h"
#include "Base/exe/ExeApi.h"
#include "Base/os/OsApi.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/List.h"
#include "Base/rtl/Str.h"
#include "Net/gc/GcPriv.h"

namespace {

// Keeps the asynchronous server requests in one queue and drives the oldest through a small state
// machine: start, wait for the connection, send, wait for the reply, complete. A request queues
// itself when constructed, and GcRequestPump steps the head until it has to wait or the queue is
// empty. The reply functions look up their request by serial through Target and at most mark it
// finished; a later pump runs Complete and deletes it. Messages that belong to no request are
// stored where needed and posted as events through GcPost, which drops them while no context is
// set.
struct RequestState {
    // The link is a member of the node itself, found by its offset, so a request has to leave the
    // list before its memory goes.
    CList<GcRequestNode> queue{offsetof(GcRequestNode, link)};
    // The last serial handed out, not the next one.
    uint32_t serial = 0;
    uint32_t helloValue = ~0u;
    // Stays -1 until a hello arrives and is 0 from then on; GcGetHelloValue returns it as its
    // status.
    int32_t helloState = -1;
    int32_t serverFileState = -1;
    // Newest first. A zero slot counts as empty and ends the run that GcGetPing averages.
    uint32_t ping[10] = {};
    CArray<GcStoredMessage> stored;
};
// Created on first use and never deleted, so a request destroyed during static teardown still
// finds its queue.
RequestState &R() {
    static RequestState *r = new RequestState;
    return *r;
}

// The request a reply operation applies to: by serial, waiting for its
// reply (or in any state), of an accepted kind.
CGcRequest *Target(uint32_t serial, bool anyState, std::initializer_list<uint32_t> kinds) {
    CGcRequest *request = GcRequestFind(serial);
    // Without anyState, a request not yet sent or already complete takes no reply, so an early or
    // repeated one is dropped here.
    if (!request || (!anyState && request->state != kGcReqWaitReply))
        return nullptr;
    // An empty list of kinds accepts every kind.
    if (kinds.size() == 0)
        return request;
    for (uint32_t k : kinds) {
        if (request->KindNumber() == k)
            return request;
    }
    return nullptr;
}

// Only marks the request. Complete and the delete happen in the next GcRequestStep that reaches
// it, so a caller may still use the pointer after this.
void Finish(CGcRequest *request, uint32_t result) {
    request->state = kGcReqComplete;
    request->result = result;
}

// Optional names may be null; the substitution keeps a null from reaching StrCopyW. The last
// argument is the capacity in characters, not bytes.
void CopyName(char16_t *out, const char16_t *text, uint32_t chars) {
    StrCopyW(out, text ? text : u"", chars);
}

}  // namespace

// ---------------------------------------------------------------------------
// Requests.
// ---------------------------------------------------------------------------
CGcRequest::CGcRequest(uint32_t kindWord, uint32_t serverKindValue)
    : kind(kindWord), serverKind(serverKindValue), state(kGcReqNew), result(0), connectionId(0) {
    RequestState &r = R();
    // Serial 0 is never handed out: after 0xFFFFFFFF comes 1, so a lookup of 0 finds nothing.
    r.serial = r.serial == 0xFFFFFFFFu ? 1 : r.serial + 1;
    serial = r.serial;
    // The request is in the queue before its derived part is built, so nothing may pump until the
    // constructor has returned. The entry points therefore call GcRequestPump after new.
    ListPushBack(&r.queue, static_cast<GcRequestNode *>(this));
}

// Unlinking here lets the queue move on by a plain delete: GcRequestStep and GcRequestDestroyAll
// both rely on it to bring up the next head.
CGcRequest::~CGcRequest() {
    if (ListLinkIsLinked(&link))
        ListUnlink(&R().queue, static_cast<GcRequestNode *>(this));
}

// The base version can start the auth connection only; a request for the game server has to
// override it. Returning true moves the request on to waiting for the connection.
bool CGcRequest::Start() {
    ASSERT(serverKind == kGcServerAuth);
    GcAuthReconnect(1);
    return true;
}

// The reply handlers do nothing by default, so a request overrides just those whose data it wants.
void CGcRequest::OnStatus(const char16_t *) {}
void CGcRequest::OnAddress(const ExeNetAddr *, int32_t) {}
void CGcRequest::OnLogin(const GcLoginReply &) {}
void CGcRequest::OnLoginExtra(uint32_t, uint32_t) {}
void CGcRequest::OnAccountState(uint32_t) {}
void CGcRequest::OnLoginInfo(uint32_t, const uint32_t *) {}
void CGcRequest::OnCharacter(const uint8_t *, const char16_t *, uint32_t, const uint8_t *, uint32_t) {}
void CGcRequest::OnAccountDetails(const char16_t *const *) {}
void CGcRequest::OnDistrictCounts(uint32_t, const uint8_t *) {}
void CGcRequest::OnGameServer(uint32_t, uint32_t, const ExeNetAddr *, uint32_t) {}
void CGcRequest::OnCatalog(uint32_t, uint32_t) {}
// Zero is below the limit GcReplyCatalogItem tests, so this default never ends a request.
uint32_t CGcRequest::OnCatalogItem(const void *) { return 0; }
void CGcRequest::OnStoreValue(uint32_t) {}
void CGcRequest::OnStoreOrder(const uint32_t *) {}
void CGcRequest::OnStorePhone(const void *) {}
void CGcRequest::OnStoreCart(uint32_t, const uint32_t *, const uint32_t *) {}
void CGcRequest::OnCharSlots(uint32_t) {}

// Runs one request as far as it can go now. It returns early while the request has to wait;
// otherwise it completes and deletes it, and the caller must not touch the pointer again.
void GcRequestStep(CGcRequest *request) {
    // A result set from outside, such as the 1 of GcRequestCancelMask, skips the loop, so a
    // request cancelled while queued goes to Complete without being started or sent.
    while (request->result == 0) {
        const uint32_t before = request->state;
        uint32_t id = 0;
        switch (request->state) {
        case kGcReqComplete:
            break;
        case kGcReqNew:
            // A false return leaves the state at new, so Start is called again on the next pump.
            if (!request->Start())
                return;
            request->state = kGcReqWaitConn;
            break;
        case kGcReqWaitConn: {
            // -1 means the connection is still being made, 0 means it is up, and any other value
            // becomes the request's result.
            const int32_t rc = GcServerStatus(request->serverKind, &id);
            if (rc == -1)
                return;
            if (rc == 0) {
                // Kept so the waiting state can tell this connection from a later one: a reconnect
                // gives status 0 again, but the reply to what was sent on the old connection will
                // not come.
                request->connectionId = id;
                request->Send();
                request->state = kGcReqWaitReply;
            } else {
                request->result = static_cast<uint32_t>(rc);
            }
            break;
        }
        case kGcReqWaitReply: {
            const int32_t rc = GcServerStatus(request->serverKind, &id);
            // For the game server the id is 0 both here and when it was stored, so there only the
            // status decides.
            if (rc == 0 && id == request->connectionId)
                return;
            // The connection the request was sent on is gone: an auth
            // connection was lost, whatever the state of the server's
            // address list; the game connection tells why it ended.
            request->result = request->serverKind == kGcServerGame && rc > 0 ? static_cast<uint32_t>(rc) : 7;
            break;
        }
        default:
            ASSERT(false);
        }
        // Success is state complete with result 0, which would keep the loop condition true; this
        // is the way out for it.
        if (request->state == kGcReqComplete)
            break;
        // Each pass must change the state or set a result, or the loop would spin forever.
        ASSERT(request->result != 0 || request->state != before);
    }
    // Complete may mark the session as changed (bit 28) itself.
    request->Complete();
    // Tested after Complete because Complete can still set the flag in kind.
    if (request->result == 14 || (request->kind & kGcReqPostState))
        GcPostSessionState();
    delete request;
}

// Serves requests until one has to wait. It has to be called again whenever something may have
// changed: GcSrvOnNotify does so after each connection event it handles, and the store entry
// points after each new request.
void GcRequestPump() {
    RequestState &r = R();
    while (GcRequestNode *head = ListFirst(&r.queue)) {
        GcRequestStep(static_cast<CGcRequest *>(head));
        // The same head still in place means it is waiting, and the ones behind it must not
        // overtake it.
        if (ListFirst(&r.queue) == head)
            break;
    }
}

// Marks matching requests with result 1 but deletes none, so walking the list stays valid. Each
// one still runs Complete when a pump reaches it, so its caller gets an answer.
void GcRequestCancelMask(uint32_t mask) {
    RequestState &r = R();
    for (GcRequestNode *n = ListFirst(&r.queue); n; n = ListNext(&r.queue, n)) {
        auto *q = static_cast<CGcRequest *>(n);
        // The upper half of the mask matches on any shared flag, the lower half as a whole number:
        // a mask of 0x1d hits the requests whose low 16 bits are exactly 0x1d, not those that
        // share a bit with it.
        if ((q->kind & mask & 0xFFFF0000u) || (q->kind & 0xFFFF) == (mask & 0xFFFF))
            q->result = 1;
    }
    if (mask & kGcReqResetGame)
        GcGameLeave();
}

CGcRequest *GcRequestFind(uint32_t serial) {
    RequestState &r = R();
    for (GcRequestNode *n = ListFirst(&r.queue); n; n = ListNext(&r.queue, n)) {
        if (static_cast<CGcRequest *>(n)->serial == serial)
            return static_cast<CGcRequest *>(n);
    }
    return nullptr;
}

// Complete is not called, so the callers of these requests get no notification. The destructor
// unlinks each one, which is what ends the loop.
void GcRequestDestroyAll() {
    RequestState &r = R();
    while (GcRequestNode *n = ListFirst(&r.queue))
        delete static_cast<CGcRequest *>(n);
}

#if VD_TEST_BUILD
// The next request gets lastSerial + 1, so a test can fix its serials or, with 0xFFFFFFFF,
// exercise the wrap to 1.
void GcRequestResetForTest(uint32_t lastSerial) {
    GcRequestDestroyAll();
    RequestState &r = R();
    r.serial = lastSerial;
    r.helloValue = ~0u;
    r.helloState = -1;
    r.serverFileState = -1;
    memset(r.ping, 0, sizeof r.ping);
    ArrayTruncate(&r.stored, 0);
}
#endif

// The game connection has no id of its own here and reports 0.
int32_t GcServerStatus(uint32_t serverKind, uint32_t *connectionId) {
    if (serverKind == kGcServerAuth)
        return GcAuthConnStatus(connectionId);
    ASSERT(serverKind == kGcServerGame);
    *connectionId = 0;
    return GcGameStatus();
}

// With no context, before GcInit or after GcShutdown, the event is silently dropped.
void GcPost(uint32_t code, const void *data, uint32_t size) {
    if (EvtContext *context = GcGetContext())
        EvtPost(context, 0, code, data, size);
}

// The state is computed at the time of the call, so callers first change the session data and then
// post.
void GcPostSessionState() {
    const uint32_t state = GcSessionState();
    GcPost(kGcNotifySessionState, &state, sizeof state);
}

// ---------------------------------------------------------------------------
// Reply operations.
// ---------------------------------------------------------------------------
uint32_t GcReplyResult(uint32_t serial, uint32_t result) {
    if (CGcRequest *q = Target(serial, false, {}))
        Finish(q, result);
    // Tells whether the server reported success, not whether a request was found.
    return result == 0;
}

// Passes progress text on and leaves the request waiting.
void GcReplyText(uint32_t serial, const char16_t *text) {
    if (CGcRequest *q = Target(serial, false, {}))
        q->OnStatus(text);
}

// The request sees the address whatever the result is, and sees it before it is marked finished.
void GcReplyAddress(uint32_t serial, int32_t region, const ExeNetAddr *address, uint32_t result) {
    if (CGcRequest *q = Target(serial, false, {})) {
        q->OnAddress(address, region);
        Finish(q, result);
    }
}

void GcReplyLoginExtra(uint32_t serial, uint32_t a, uint32_t b, uint32_t result) {
    if (CGcRequest *q = Target(serial, false, {})) {
        q->OnLoginExtra(a, b);
        Finish(q, result);
    }
}

// The request keeps waiting after this; another reply, such as GcReplyResult, has to finish it.
void GcReplyLogin(uint32_t serial, const GcLoginReply &reply) {
    if (CGcRequest *q = Target(serial, false, {1, 0x11, 0}))
        q->OnLogin(reply);
}

// Also kept in the session data and announced as an event, but only if a login request was waiting
// for it.
void GcReplyAccountState(uint32_t serial, uint32_t value) {
    if (CGcRequest *q = Target(serial, false, {1})) {
        q->OnAccountState(value);
        GcData()->accountState = value;
        GcPost(15, &value, sizeof value);
    }
}

void GcReplyPrefs(uint32_t serial, uint32_t size, const void *data) {
    if (Target(serial, false, {1})) {
        GcSessionData *d = GcData();
        // A blob larger than the buffer is cut to its size, and prefSize records what was kept.
        d->prefSize = size < sizeof d->prefs ? size : static_cast<uint32_t>(sizeof d->prefs);
        memcpy(d->prefs, data, d->prefSize);
        // Leaves the initial -1: the server's copy is now known, even if it is empty.
        d->prefState = 0;
    }
}

void GcReplyLoginInfo(uint32_t serial, uint32_t count, const uint32_t *words) {
    if (CGcRequest *q = Target(serial, false, {1}))
        q->OnLoginInfo(count, words);
}

void GcReplyCharacter(uint32_t serial, const uint8_t key[16], const char16_t *name, uint32_t size,
                      const uint8_t *appearance, uint32_t value) {
    if (CGcRequest *q = Target(serial, false, {1}))
        q->OnCharacter(key, name, size, appearance, value);
}

void GcReplyAccountDetails(uint32_t serial, const char16_t *const texts[7]) {
    if (CGcRequest *q = Target(serial, false, {0xa})) {
        q->OnAccountDetails(texts);
        // The result is left alone, so it stays 0 and the request completes as a success.
        q->state = kGcReqComplete;
    }
}

void GcReplyDistrictCounts(uint32_t serial, uint32_t count, const uint8_t *pairs) {
    // Accepted in any state. A request still queued is then completed without ever being started,
    // since GcRequestStep looks at the state first.
    if (CGcRequest *q = Target(serial, true, {0xe})) {
        q->OnDistrictCounts(count, pairs);
        q->state = kGcReqComplete;
    }
}

void GcReplyGameServer(uint32_t serial, uint32_t a, uint32_t b, const ExeNetAddr *address, uint32_t value) {
    if (CGcRequest *q = Target(serial, true, {0xf})) {
        q->OnGameServer(a, b, address, value);
        q->state = kGcReqComplete;
    }
}

void GcReplyCatalog(uint32_t serial, uint32_t a, uint32_t b) {
    if (CGcRequest *q = Target(serial, false, {0x1d})) {
        q->OnCatalog(a, b);
        q->state = kGcReqComplete;
    }
}

void GcReplyCatalogItem(uint32_t serial, const void *record) {
    if (CGcRequest *q = Target(serial, false, {0x1d})) {
        // The handler returns the number of items held so far; more than 128 ends the request with
        // result 10.
        if (q->OnCatalogItem(record) > 128)
            Finish(q, 10);
    }
}

void GcReplyStoreValue(uint32_t serial, uint32_t value) {
    if (CGcRequest *q = Target(serial, false, {0x1e, 0x1f, 0x20}))
        q->OnStoreValue(value);
}

void GcReplyStoreOrder(uint32_t serial, const uint32_t words[8]) {
    if (CGcRequest *q = Target(serial, false, {0x20, 0x21, 0x23}))
        q->OnStoreOrder(words);
}

void GcReplyStorePhone(uint32_t serial, const void *record) {
    if (CGcRequest *q = Target(serial, false, {0x22}))
        q->OnStorePhone(record);
}

void GcReplyStoreCart(uint32_t serial, uint32_t count, const uint32_t *ids, const uint32_t *quantities) {
    if (CGcRequest *q = Target(serial, false, {0x23}))
        q->OnStoreCart(count, ids, quantities);
}

void GcReplyCharSlots(uint32_t serial, uint32_t value) {
    if (CGcRequest *q = Target(serial, false, {0x25}))
        q->OnCharSlots(value);
}

void GcReplyUnused(uint32_t serial) {
    // Kind 25 is created by no entry point: the reply never finds one.
    Target(serial, false, {25});
}

// ---------------------------------------------------------------------------
// Unsolicited messages.
// ---------------------------------------------------------------------------
void GcOnHello(uint32_t value) {
    RequestState &r = R();
    r.helloValue = value;
    r.helloState = 0;
    GcPost(kGcNotifyHello, &value, sizeof value);
}

// While the auth connection is not up, its status is returned and an earlier hello is hidden, so a
// value from a lost connection is not passed off as current.
int32_t GcGetHelloValue(uint32_t *value) {
    uint32_t id;
    const int32_t status = GcServerStatus(kGcServerAuth, &id);
    if (status != 0) {
        *value = ~0u;
        return status;
    }
    *value = R().helloValue;
    return R().helloState;
}

// The content is stored before the event is posted; the event carries no data, so a receiver reads
// the session data.
void GcOnContent(uint32_t count, const uint8_t *pairs, const uint32_t mask[2], const uint32_t secondMask[2]) {
    GcSetContent(count, pairs, mask, secondMask);
    GcPost(kGcNotifyContent, nullptr, 0);
}

// Posted only while the request with this serial waits for its reply. The request itself is not
// finished.
void GcOnFriendPending(uint32_t serial, uint32_t value, const char16_t *name) {
    if (!Target(serial, false, {}))
        return;
    GcFriendRecord record{};
    record.value = value;
    CopyName(record.secondName, name, kGcNameChars);
    GcPost(kGcNotifyFriendPending, &record, sizeof record);
}

namespace {
// Shared by both status events, which differ only in their code. The record is zeroed first so
// that no stale stack bytes are posted.
void PostFriendStatus(uint32_t code, uint32_t value, uint32_t word, uint32_t byte1, uint32_t byte2,
                      const char16_t *name) {
    GcFriendStatusRecord record{};
    CopyName(record.name, name, kGcNameChars);
    record.value = value;
    record.byte1 = byte1;
    record.byte2 = byte2;
    record.word = word;
    GcPost(code, &record, sizeof record);
}
}  // namespace

void GcOnFriendStatus(uint32_t value, uint32_t word, uint32_t byte1, uint32_t byte2, const char16_t *name) {
    PostFriendStatus(kGcNotifyFriendStatus, value, word, byte1, byte2, name);
}

void GcOnFriendStatus2(uint32_t value, uint32_t word, uint32_t byte1, uint32_t byte2, const char16_t *name) {
    PostFriendStatus(kGcNotifyFriendStatus2, value, word, byte1, byte2, name);
}

void GcOnFriendRename(uint32_t value, const char16_t *name, const char16_t *otherName) {
    GcFriendRenameRecord record{};
    CopyName(record.name, name, kGcNameChars);
    CopyName(record.otherName, otherName, kGcNameChars);
    record.value = value;
    GcPost(kGcNotifyFriendRename, &record, sizeof record);
}

void GcOnWhisper(uint32_t value, const char16_t *name, const char16_t *text) {
    GcWhisperRecord record{};
    record.value = value;
    CopyName(record.name, name, kGcNameChars);
    // Cutting the text comes first, so the length measured below never exceeds the record.
    CopyName(record.text, text, kGcTextChars);
    // The fixed part and the text up to and with its terminator.
    const uint32_t size =
        static_cast<uint32_t>(offsetof(GcWhisperRecord, text)) + 2 * (StrLenW(record.text) + 1);
    // Posts just the used part: a text of "hi" adds 2 * (2 + 1) = 6 bytes to the fixed part.
    GcPost(kGcNotifyWhisper, &record, size);
}

void GcOnServerText(uint32_t a, uint32_t b, const char16_t *text, const char16_t *secondText) {
    auto *record = new GcServerTextRecord{};
    record->a = a;
    record->b = b;
    CopyName(record->text, text, 512);
    CopyName(record->secondText, secondText, 512);
    GcPost(kGcNotifyServerText, record, sizeof *record);
    delete record;
}

namespace {
// Adds to the list without an event. GcStoredMessageAdd uses it as is, while GcOnStoredMessage
// also announces the message.
void AppendStored(uint32_t value, uint32_t packedDate, const uint8_t id[16], const char16_t *name,
                  const char16_t *secondName, const char16_t *text) {
    GcStoredMessage m{};
    memcpy(m.id, id, 16);
    m.value = value;
    CopyName(m.sender, name, kGcNameChars);
    CopyName(m.secondName, secondName, kGcNameChars);
    m.time = OsPackedDateToFileTime(packedDate);
    CopyName(m.text, text, kGcTextChars);
    ArrayPush(&R().stored, m);
}
}  // namespace

void GcStoredMessageAdd(uint32_t value, uint32_t packedDate, const uint8_t id[16], const char16_t *name,
                        const char16_t *secondName, const char16_t *text) {
    AppendStored(value, packedDate, id, name, secondName, text);
}

void GcOnStoredMessage(uint32_t value, uint32_t packedDate, const uint8_t id[16], const char16_t *name,
                       const char16_t *secondName, const char16_t *text) {
    AppendStored(value, packedDate, id, name, secondName, text);
    // The event carries the 16-byte id alone; GcGetStoredMessage fetches the message by it.
    GcPost(kGcNotifyStoredMessage, id, 16);
}

// A nonzero value is reported as a server text event and no count is posted. Otherwise the event
// carries the total held, and an empty list posts nothing.
void GcOnStoredMessagesEnd(uint32_t value) {
    if (value) {
        GcOnServerText(value, 0, u"", u"");
        return;
    }
    const uint32_t count = ArrayGetCount(&R().stored);
    if (count)
        GcPost(kGcNotifyStoredMessages, &count, sizeof count);
}

const GcStoredMessage *GcStoredMessageFind(const uint32_t id[4]) {
    RequestState &r = R();
    for (uint32_t i = 0; i < ArrayGetCount(&r.stored); ++i) {
        const GcStoredMessage *m = ArrayAt(&r.stored, i);
        // Ids are compared as raw bytes; if two messages share one, the earlier is returned.
        if (memcmp(m->id, id, 16) == 0)
            return m;
    }
    return nullptr;
}

// Copies the message out, so the caller holds no pointer into the list. On a miss it returns 0 and
// leaves out untouched.
uint32_t GcGetStoredMessage(const uint32_t id[4], GcStoredMessage *out) {
    ASSERT(out != nullptr);
    const GcStoredMessage *m = GcStoredMessageFind(id);
    if (!m)
        return 0;
    *out = *m;
    return 1;
}

void GcOnServerFile() {
    R().serverFileState = 0;
    GcPost(kGcNotifyServerFile, nullptr, 0);
}

int32_t GcGetServerFileState() {
    return R().serverFileState;
}

void GcPingRecord(uint32_t value) {
    RequestState &r = R();
    // Outliers are ignored entirely, so they change neither the last value nor the average.
    if (value > 5000)
        return;
    // Moves nine values up one slot and drops the oldest; the ranges overlap, which memmove allows
    // and memcpy does not.
    memmove(r.ping + 1, r.ping, sizeof r.ping - sizeof r.ping[0]);
    r.ping[0] = value;
}

void GcPingClear() {
    memset(R().ping, 0, sizeof R().ping);
}

void GcOnPing(uint32_t value) {
    GcPingRecord(value);
    GcPost(kGcNotifyPing, nullptr, 0);
}

void GcGetPing(uint32_t *last, uint32_t *average) {
    RequestState &r = R();
    *last = r.ping[0];
    uint32_t sum = 0, n = 0;
    // Averages the filled slots alone: after pings of 100 and 50 the sum is 150 over n = 2, giving
    // 75. With no pings n stays 0 and the division is skipped.
    while (n < 10 && r.ping[n])
        sum += r.ping[n++];
    *average = n ? sum / n : 0;
}
