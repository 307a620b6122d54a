// The channel registry (layout tables per protocol and version), the layout
// checks run at registration, the traffic statistics and the
// message-property slot.
#include <atomic>

#include "Base/rtl/ExeBase.h"
#include "Base/os/OsApi.h"
#include "Base/rtl/Prop.h"
#include "Net/Msg/MsgApi.h"
#include "Net/Msg/MsgPriv.h"

// Keeps one process-wide list of channels, each with a send and a receive layout table indexed by
// message code and a plan array of the same length beside each. Registration checks every layout,
// works out its record size and builds its plan; a connection then acquires the channel and reads
// the tables without the lock. The registry lock covers the list, the reference counts and the
// filling of tables, so tables may change only while the registry is the sole holder. Traffic
// statistics are separate state with a lock of their own: a ring of time buckets per direction,
// written by MsgPerfAdd and read by MsgPerfRate.
struct MsgChannel {
    // The channel owns its plans, so they go before the arrays that list them. Codes without a
    // layout have a null plan, which MsgPlanFree must accept. The field descriptors are not freed,
    // since they belong to whoever registered them.
    virtual ~MsgChannel() {
        for (MsgPlan *plan : sendPlans)
            MsgPlanFree(plan);
        for (MsgPlan *plan : recvPlans)
            MsgPlanFree(plan);
        ArrayDestroy(&sendTable);
        ArrayDestroy(&recvTable);
        ArrayDestroy(&sendPlans);
        ArrayDestroy(&recvPlans);
    }
    // The first reference is the registry's own, given up by MsgChannelUnregister; each successful
    // acquire adds one.
    int32_t refs = 1;
    uint32_t protocol = 0;
    uint32_t version = 0;
    uint32_t largestRecv = 0;
    CArray<MsgLayout> sendTable;
    CArray<MsgLayout> recvTable;
    CArray<MsgPlan *> sendPlans;  // by code, beside the tables
    CArray<MsgPlan *> recvPlans;
};

namespace {

// Construct-on-first-use: registration runs before main's start-up order is
// known, and the lock is never destroyed (no static destructor races a
// late release).
struct Registry {
    OsCritSect lock;
    CArray<MsgChannel *> channels;
    Registry() { OsCritInit(&lock); }
};

Registry &TheRegistry() {
    static Registry *registry = new Registry;
    return *registry;
}

// The caller holds the registry lock. index is written only on a match.
MsgChannel *Find(Registry &r, uint32_t protocol, uint32_t version, uint32_t *index) {
    for (uint32_t n = 0; n < ArrayGetCount(&r.channels); ++n) {
        MsgChannel *c = *ArrayAt(&r.channels, n);
        if (c->protocol == protocol && c->version == version) {
            if (index)
                *index = n;
            return c;
        }
    }
    return nullptr;
}

// The caller holds the registry lock. An unregistered channel has already left the list, so it is
// only deleted; the comparison with c keeps another channel under the same key from being removed
// in its place.
void DropReference(Registry &r, MsgChannel *c) {
    ASSERT(c->refs > 0);
    if (--c->refs != 0)
        return;
    uint32_t index;
    if (Find(r, c->protocol, c->version, &index) == c) {
        ArrayMoveElements(&r.channels, index, index + 1, ArrayGetCount(&r.channels) - index - 1);
        ArrayTruncate(&r.channels, ArrayGetCount(&r.channels) - 1);
    }
    delete c;
}

// The first pass checks the entries and finds the highest code, the second fills the slots. Codes
// 3 and 7 alone give a table of 8 entries, six of them gaps with count 0 and a null plan.
void AddTable(CArray<MsgLayout> *table, CArray<MsgPlan *> *plans, const MsgLayout *layouts, uint32_t count,
              uint32_t fieldLimit, bool receive, uint32_t *largest) {
    if (count == 0)
        return;
    uint32_t top = 0;
    for (uint32_t n = 0; n < count; ++n) {
        ASSERT(layouts[n].count != 0);
        ASSERT(layouts[n].desc != nullptr);
        ASSERT(!receive || layouts[n].handler != nullptr);
        if (layouts[n].desc[0] > top)
            top = layouts[n].desc[0];
    }
    // The table is as long as the highest code plus one, so this caps it at 65536 entries however
    // few layouts there are.
    ASSERT(top <= 0xFFFF);
    if (ArrayGetCount(table) < top + 1) {
        ArraySetCount(table, top + 1, 1);
        ArraySetCount(plans, top + 1, 1);
    }
    for (uint32_t n = 0; n < count; ++n) {
        // The slot gets a copy of the layout but not of the words behind desc, so the descriptor
        // array must live as long as the channel.
        MsgLayout *slot = ArrayAt(table, layouts[n].desc[0]);
        // A non-zero count marks a taken slot, which catches duplicates within this call and from
        // earlier calls for the same channel.
        ASSERTMSG(slot->count == 0, "message code registered twice");
        const uint32_t size = MsgLayoutRecordSize(layouts[n].desc, layouts[n].count, fieldLimit);
        ASSERTMSG(size <= kMsgLayoutMaxRecord, "message layout too large");
        *slot = layouts[n];
        if (!receive)
            slot->handler = nullptr;
        *ArrayAt(plans, layouts[n].desc[0]) = MsgPlanBuild(*slot, size);
        if (largest && size > *largest)
            *largest = size;
    }
}

}  // namespace

// Adds up the widest in-memory form of each field. A code word, a U32 and a count of at most 10
// two-byte elements with its array give 4 + 4 + 4 + 20 = 32 bytes.
uint32_t MsgLayoutRecordSize(const MsgFieldDesc *desc, uint32_t count, uint32_t fieldLimit) {
    ASSERT(count >= 1);
    ASSERT(desc != nullptr);
    uint64_t size = 4;
    uint64_t groupStart = 0;
    uint32_t groupMax = 0;
    bool haveGroup = false;
    bool afterCount = false;  // the previous field was a type 11
    uint64_t arrayRoom = 0;
    for (uint32_t n = 1; n < count; ++n) {
        const uint32_t type = MsgFieldTypeOf(desc[n]);
        const uint32_t shift = MsgFieldShiftOf(desc[n]);
        const uint32_t max = MsgFieldSizeOf(desc[n]);
        ASSERTMSG(type < kMsgFieldTypes, "unknown message field type");
        ASSERTMSG(!afterCount || type == kMsgFieldArray || type == kMsgFieldArray2,
                  "an element count must be followed by its array");
        switch (type) {
        case kMsgFieldU32:
        case kMsgFieldU32b:
            size += 4;
            break;
        case kMsgFieldU64:
            size += 8;
            break;
        case kMsgFieldU96:
            size += 12;
            break;
        case kMsgFieldInt:
        case kMsgFieldInt2:
            ASSERT(max >= 1 && max <= fieldLimit);
            ASSERT(max <= 4);
            // The value fills a whole 4-byte slot in the record, even when only 1 or 2 bytes of it
            // travel.
            size += 4;
            break;
        case kMsgFieldBlob:
        case kMsgFieldBlob2:
            ASSERT(max >= 1 && max <= fieldLimit);
            size += max;
            break;
        case kMsgFieldCount:
            ASSERT(shift < 16);
            // Widened before the shift: a 24-bit count shifted by up to 15 needs 39 bits, and a
            // 32-bit result could drop the top ones and pass the limit check.
            arrayRoom = uint64_t(max) << shift;
            ASSERT(arrayRoom >= 1 && arrayRoom <= fieldLimit);
            size += 4;
            break;
        case kMsgFieldArray:
        case kMsgFieldArray2:
            ASSERTMSG(afterCount, "an array must follow its element count");
            // The array's own size bits are not used; its room comes from the count just before
            // it.
            size += arrayRoom;
            break;
        case kMsgFieldString:
            // The maximum is in UTF-16 units, so the byte limit is halved: 512 bytes allow 256
            // units.
            ASSERT(max >= 1 && max <= fieldLimit / 2);
            ASSERT(max % 2 == 0);
            ASSERT(shift == 1);
            size += uint64_t(2) * max;
            break;
        case kMsgFieldGroup:
            ASSERTMSG(!haveGroup, "at most one repeat group per layout");
            ASSERT(max >= 1 && max <= kMsgGroupMax);
            haveGroup = true;
            groupMax = max;
            size += 4;
            groupStart = size;
            break;
        }
        afterCount = type == kMsgFieldCount;
    }
    ASSERTMSG(!afterCount, "an element count must be followed by its array");
    if (haveGroup) {
        ASSERTMSG(size > groupStart, "a repeat group needs a field");
        // The loop has counted the group's fields once; this adds them groupMax more times. A U32,
        // then a group of at most 3 holding one U64: groupStart is 12, size 20, and the result 20
        // + 8 * 3 = 44.
        size += (size - groupStart) * groupMax;
    }
    ASSERT(size <= 0xFFFFFFFFu);
    return static_cast<uint32_t>(size);
}

void MsgChannelRegister(uint32_t protocol, uint32_t version, const MsgLayout *sendLayouts, uint32_t sendCount,
                        const MsgLayout *recvLayouts, uint32_t recvCount) {
    Registry &r = TheRegistry();
    OsCritLock lock(&r.lock);
    MsgChannel *c = Find(r, protocol, version, nullptr);
    if (!c) {
        c = new MsgChannel;
        c->protocol = protocol;
        c->version = version;
        ArrayPush(&r.channels, c);
    }
    // Growing a table can move its storage, which a connection reading without the lock would not
    // survive.
    ASSERTMSG(c->refs == 1, "layouts added while a connection holds the channel");
    // With bit 7 of the protocol clear, version 0 gets 512 bytes per field for sending and 4096
    // for receiving, and other versions the reverse. With bit 7 set, both directions get 4096.
    const bool large = version != 0 || (protocol & 0x80) != 0;
    const bool smallRecv = version != 0 && (protocol & 0x80) == 0;
    AddTable(&c->sendTable, &c->sendPlans, sendLayouts, sendCount, large ? kMsgFieldLimitLarge : kMsgFieldLimitSmall, false,
             nullptr);
    AddTable(&c->recvTable, &c->recvPlans, recvLayouts, recvCount, smallRecv ? kMsgFieldLimitSmall : kMsgFieldLimitLarge, true,
             &c->largestRecv);
}

// Connections that hold the channel keep using it; the last release deletes it. An unknown key is
// ignored.
void MsgChannelUnregister(uint32_t protocol, uint32_t version) {
    Registry &r = TheRegistry();
    OsCritLock lock(&r.lock);
    uint32_t index;
    MsgChannel *c = Find(r, protocol, version, &index);
    if (!c)
        return;
    ArrayMoveElements(&r.channels, index, index + 1, ArrayGetCount(&r.channels) - index - 1);
    ArrayTruncate(&r.channels, ArrayGetCount(&r.channels) - 1);
    c->protocol = ~0u;  // no longer findable even if another channel takes its key
    DropReference(r, c);
}

// Each non-null result needs one MsgChannelRelease. The count rises under the same lock as the
// search, so the channel cannot be deleted in between.
MsgChannel *MsgChannelAcquire(uint32_t protocol, uint32_t version, uint32_t *largestRecv) {
    Registry &r = TheRegistry();
    OsCritLock lock(&r.lock);
    MsgChannel *c = Find(r, protocol, version, nullptr);
    if (largestRecv)
        *largestRecv = c ? c->largestRecv : 0;
    if (c)
        ++c->refs;
    return c;
}

void MsgChannelRelease(MsgChannel *channel) {
    ASSERT(channel != nullptr);
    Registry &r = TheRegistry();
    OsCritLock lock(&r.lock);
    DropReference(r, channel);
}

const MsgLayout *MsgChannelSendLayout(const MsgChannel *channel, uint32_t code) {
    ASSERTMSG(code < ArrayGetCount(&channel->sendTable), "message code beyond the send table");
    const MsgLayout *layout = ArrayAt(&channel->sendTable, code);
    ASSERTMSG(layout->count != 0, "message code without a send layout");
    return layout;
}

// Unlike the send side, a code past the table or in a gap is a normal answer here, not an
// assertion.
const MsgLayout *MsgChannelRecvLayout(const MsgChannel *channel, uint32_t code) {
    if (code >= ArrayGetCount(&channel->recvTable))
        return nullptr;
    const MsgLayout *layout = ArrayAt(&channel->recvTable, code);
    return layout->count ? layout : nullptr;
}

const MsgPlan *MsgChannelSendPlan(const MsgChannel *channel, uint32_t code) {
    ASSERTMSG(code < channel->sendPlans.count, "message code beyond the send table");
    const MsgPlan *plan = channel->sendPlans.data[code];
    ASSERTMSG(plan != nullptr, "message code without a send layout");
    return plan;
}

const MsgPlan *MsgChannelRecvPlan(const MsgChannel *channel, uint32_t code) {
    return code < channel->recvPlans.count ? channel->recvPlans.data[code] : nullptr;
}

// The result points into the channel's own table, so it is good only while the caller holds a
// reference.
const MsgLayout *MsgChannelLayouts(const MsgChannel *channel, uint32_t send, uint32_t *count) {
    ASSERT(channel != nullptr && count != nullptr);
    const CArray<MsgLayout> &table = send ? channel->sendTable : channel->recvTable;
    *count = ArrayGetCount(&table);
    return table.data;
}

// ---------------------------------------------------------------------------
// Traffic statistics.
// ---------------------------------------------------------------------------
namespace {

// time is the start of a 512 ms slot; total is the running sum since the start, not the slot's own
// bytes.
struct PerfBucket {
    std::atomic<uint32_t> time{0};
    std::atomic<uint32_t> total{0};
};

struct Perf {
    OsCritSect lock;
    std::atomic<uint32_t> current[2] = {0, 0};
    PerfBucket buckets[2][8];
    Perf() { OsCritInit(&lock); }
};

Perf &ThePerf() {
    static Perf *perf = new Perf;
    return *perf;
}

}  // namespace

void MsgPerfAdd(uint32_t direction, uint32_t bytes) {
    ASSERT(direction <= 1);
    Perf &p = ThePerf();
    // Rounds down to the slot's start: 1300 ms becomes 1024.
    const uint32_t t = MsgNowMs() & ~511u;
    PerfBucket *cur = &p.buckets[direction][p.current[direction].load()];
    if (cur->time.load() != t) {
        OsCritLock lock(&p.lock);
        const uint32_t index = p.current[direction].load();
        cur = &p.buckets[direction][index];
        // Checked again under the lock, because another thread may have opened the new bucket
        // meanwhile; a second advance would use up a bucket for the same slot.
        if (cur->time.load() != t) {
            const uint32_t next = (index + 1) & 7;
            PerfBucket *b = &p.buckets[direction][next];
            b->total.store(cur->total.load());
            b->time.store(t);
            // Published last, so a thread that reads the new index without the lock finds the
            // bucket's time and carried total in place.
            p.current[direction].store(next);
            cur = b;
        }
    }
    cur->total.fetch_add(bytes);
}

uint32_t MsgPerfRate(uint32_t direction) {
    ASSERT(direction <= 1);
    Perf &p = ThePerf();
    const uint32_t t = MsgNowMs() & ~511u;
    OsCritLock lock(&p.lock);
    const uint32_t index = p.current[direction].load();
    const uint32_t total = p.buckets[direction][index].total.load();
    // Goes from the oldest bucket towards the newest and takes the first one within 4096 ms as the
    // base. With totals 9000 now and 1000 at an age of 3584 ms, the rate is 8000 * 1000 / 3584 =
    // 2232 bytes per second.
    for (uint32_t k = 1; k < 8; ++k) {
        const PerfBucket &b = p.buckets[direction][(index + k) & 7];
        // Unsigned subtraction keeps the age right when the millisecond clock wraps.
        const uint32_t age = t - b.time.load();
        if (age <= 4096) {
            const uint32_t diff = total - b.total.load();
            // An untouched bucket has time 0, so the age is 0 during the clock's first 512 ms; the
            // test avoids dividing by it.
            if (diff == 0 || age == 0)
                return 0;
            return static_cast<uint32_t>(uint64_t(diff) * 1000 / age);
        }
    }
    return 0;
}

#if VD_TEST_BUILD
void MsgPerfResetForTest() {
    Perf &p = ThePerf();
    OsCritLock lock(&p.lock);
    for (uint32_t d = 0; d < 2; ++d) {
        p.current[d].store(0);
        for (PerfBucket &b : p.buckets[d]) {
            b.time.store(0);
            b.total.store(0);
        }
    }
}
#endif

// ---------------------------------------------------------------------------
// The message-property slot.
// ---------------------------------------------------------------------------
void MsgPropRegister() {
    PropRegisterCreate(kMsgPropSlot, []() -> void * {
        auto *list = new CArray<MsgConn *>;
        ArrayInit(list, 64);
        return list;
    });
    PropRegisterDestroy(kMsgPropSlot, [](void *value) { delete static_cast<CArray<MsgConn *> *>(value); });
}

// Works on the current context's list. The entry is nulled rather than removed, so the indexes of
// the other connections stay valid and readers of the list must expect null entries.
void MsgPropRemove(MsgConn *conn, uint32_t index) {
    auto *list = static_cast<CArray<MsgConn *> *>(PropGet(kMsgPropSlot));
    ASSERT(list != nullptr);
    ASSERT(index < ArrayGetCount(list) && *ArrayAt(list, index) == conn);
    *ArrayAt(list, index) = nullptr;
}
