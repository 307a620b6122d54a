// Message connections: creation with the client's half of the key exchange,
// the receive path (key records, then deciphering and decoding), the send
// buffer with its flushes, the send-rate limit and the flush lists.
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

#include "Base/exe/ExeApi.h"
#include "Base/exe/ExeNet.h"
#include "Base/rtl/Prop.h"
#include "Net/Msg/MsgApi.h"
#include "Net/Msg/MsgPriv.h"

namespace {

// These three wrappers fill the default table; the rest of the file reaches the socket only
// through g_ops, so a replaced table sees every send, close and delay change made here.
void DefaultSend(ExeSocket *socket, const void *data, uint32_t size) { ExeSocketSend(socket, data, size); }
void DefaultClose(ExeSocket *socket) { ExeSocketClose(socket); }
void DefaultSetDelay(ExeSocket *socket, uint32_t delay) { ExeSocketSetDelay(socket, delay); }

constexpr MsgSocketOps kDefaultOps = {DefaultSend, DefaultClose, DefaultSetDelay};
// Holds the table's address, not a copy, so a table handed to MsgSetSocketOps must outlive its use
// here.
std::atomic<const MsgSocketOps *> g_ops{&kDefaultOps};
std::atomic<uint32_t (*)()> g_clock{nullptr};

// Deciphered input is decoded in pieces of this size: the decoder resumes at
// any byte, so no buffer the size of the delivery is needed.
constexpr uint32_t kDecipherChunk = 4096;

// Times are pushed in the order of the flushes, so the oldest is at the front and the loop can
// stop at the first one still inside the window. The unsigned subtraction survives a wrap of the
// millisecond clock: a flush at 0xFFFFFFF0 seen at 0x10 is 32 ms old.
void DropStale(MsgConn *conn, uint32_t now) {
    while (conn->rateTimes->Count() != 0 && now - FifoPeek(conn->rateTimes) >= conn->rateWindowMs)
        FifoPop(conn->rateTimes);
}

void RecordFlush(MsgConn *conn) {
    if (!conn->rateWindowMs)
        return;
    const uint32_t now = MsgNowMs();
    DropStale(conn, now);
    FifoPush(conn->rateTimes, now);
}

// Only MsgFlushListRun asks this. Flushes from a full buffer or a direct call are not held back,
// but they are recorded and use up the allowance.
bool AtRateLimit(MsgConn *conn) {
    if (!conn->rateWindowMs)
        return false;
    DropStale(conn, MsgNowMs());
    return conn->rateTimes->Count() >= conn->rateMaxFlushes;
}

void ResetWorkingState(MsgConn *conn) {
    memset(&conn->dec, 0, sizeof(conn->dec));
    conn->dec.writePos = 4;
    conn->sendPos = 0;
    conn->receiveOk = 1;
    conn->reader = MsgBitReader{nullptr, nullptr, 0, 0};
    conn->codeMark = 1;
    conn->keyPendingBytes = 0;
}

// Feeds key-exchange records while the connection is not established. A
// record split across deliveries is collected in keyPending until whole.
// Returns the bytes consumed, or -1 when the connection must be dropped.
int64_t ReceiveKeyRecords(MsgConn *conn, const uint8_t *data, uint32_t size, void *arg) {
    uint32_t used = 0;
    while (conn->state != kMsgStateEstablished && used < size) {
        // A record that lies whole in the delivery is parsed in place; the copy below is only for
        // one that is cut.
        if (conn->keyPendingBytes == 0) {
            const uint32_t left = size - used;
            if (left >= 2 && data[used + 1] <= left) {
                const uint32_t n = MsgConnKeyRecord(conn, arg, left, data + used);
                if (n == 0)
                    return -1;
                used += n;
                continue;
            }
        }
        // Collect: first the two header bytes, then up to the record's length.
        const uint32_t want = conn->keyPendingBytes < 2 ? 2 : conn->keyPending[1];
        if (conn->keyPendingBytes >= 2 && want < 2)
            return -1;  // a length that does not even cover the header
        const uint32_t need = want - conn->keyPendingBytes;
        const uint32_t take = need < size - used ? need : size - used;
        memcpy(conn->keyPending + conn->keyPendingBytes, data + used, take);
        conn->keyPendingBytes += take;
        used += take;
        if (conn->keyPendingBytes >= 2 && conn->keyPending[1] < 2)
            return -1;
        if (conn->keyPendingBytes >= 2 && conn->keyPendingBytes == conn->keyPending[1]) {
            const uint32_t have = conn->keyPendingBytes;
            // Cleared before the record is handled, so that the next one starts with its own
            // header; the length is kept in have.
            conn->keyPendingBytes = 0;
            if (MsgConnKeyRecord(conn, arg, have, conn->keyPending) == 0)
                return -1;
        }
    }
    return used;
}

}  // namespace

uint32_t MsgNowMs() {
    uint32_t (*clock)() = g_clock.load();
    return clock ? clock() : ExeTimeGetMs();
}

void MsgSetClockForTest(uint32_t (*clock)()) { g_clock.store(clock); }

// Returns the table that was active, so that a caller can put it back later. Null selects the
// default table.
const MsgSocketOps *MsgSetSocketOps(const MsgSocketOps *ops) {
    return g_ops.exchange(ops ? ops : &kDefaultOps);
}

void MsgSocketSend(ExeSocket *socket, const void *data, uint32_t size) { g_ops.load()->send(socket, data, size); }

// The connection and its receive record share one allocation, so a single MemFree releases both.
// Returns null when no channel can be acquired for the protocol.
MsgConn *MsgConnCreate(ExeSocket *socket, uint32_t protocol, MsgKeyCallback callback, uint32_t paramsSize,
                       const void *params, uint32_t seedBytes, const void *seed) {
    uint32_t largest = 0;
    MsgChannel *channel = MsgChannelAcquire(protocol, 0, &largest);
    if (!channel)
        return nullptr;
    if (largest < 4)
        largest = 4;
    // Rounds up to a multiple of 16 so that the record starts aligned within the block: a size of
    // 1000 becomes 1008.
    const size_t head = (sizeof(MsgConn) + 15) & ~size_t(15);
    // The zero fill matters: rateWindowMs starts at 0, which means no rate limit until
    // MsgConnSetRateLimit is called.
    void *memory = MEM_ALLOC(head + largest, kMemZero);
    auto *conn = static_cast<MsgConn *>(memory);
    new (&conn->flushLink) CListLink();
    conn->record = static_cast<uint8_t *>(memory) + head;
    conn->recordBytes = largest;
    conn->socket = socket;
    conn->protocol = protocol;
    conn->channel = channel;
    conn->state = kMsgStateKeyExchange;
    conn->flushList = nullptr;
    conn->rateTimes = new CFifo<uint32_t>;
    ResetWorkingState(conn);
    conn->callback = callback;
    // The seed must be in keyMaterial before the exchange starts, because MsgKeyExchangeStart
    // reads it from there and then overwrites it. The socket must be set by then too, since the
    // client's public value goes out at once.
    MsgConnSetSeed(conn, seedBytes, seed);
    MsgKeyExchangeStart(conn, paramsSize, params);
    return conn;
}

void MsgConnDestroy(MsgConn *conn, uint32_t closeSocket, uint32_t propIndex) {
    if (!conn)
        return;
    MsgChannelRelease(conn->channel);
    if (closeSocket && conn->socket)
        g_ops.load()->close(conn->socket);
    if (propIndex)
        MsgPropRemove(conn, propIndex);
    delete conn->rateTimes;
    // The list links through the connection itself, so it has to be unlinked before the memory
    // goes.
    if (conn->flushList && ListLinkIsLinked(&conn->flushLink))
        ListUnlink(&conn->flushList->conns, conn);
    // Key material and cipher states are secrets.
    explicit_bzero(conn->keyMaterial, sizeof(conn->keyMaterial));
    explicit_bzero(&conn->recvCipher, sizeof(conn->recvCipher));
    explicit_bzero(&conn->sendCipher, sizeof(conn->sendCipher));
    MemFree(conn);
}

// Returns 1 when the whole delivery was consumed and 0 on failure. A decoding failure clears
// receiveOk, and later deliveries are then refused without being read.
int MsgConnReceive(MsgConn *conn, const uint8_t *data, uint32_t size, void *arg) {
    ASSERT(conn != nullptr);
    if (PropIsInteractive())
        MsgPerfAdd(kMsgPerfRecv, size + kMsgPerfOverhead);
    if (!conn->receiveOk)
        return 0;
    if (conn->state != kMsgStateEstablished) {
        const int64_t used = ReceiveKeyRecords(conn, data, size, arg);
        if (used < 0)
            return 0;
        // Bytes behind the key record in the same delivery are already enciphered, so they go on
        // to the loop below.
        data += used;
        size -= static_cast<uint32_t>(used);
        if (size == 0)
            return 1;
    }
    uint8_t plain[kDecipherChunk];
    // The cipher is a running stream, so pieces must be deciphered in order and without gaps. A
    // delivery of 10000 bytes is handled as 4096, 4096 and 1808.
    while (size) {
        const uint32_t n = size < kDecipherChunk ? size : kDecipherChunk;
        MsgCipherCrypt(&conn->recvCipher, n, data, plain);
        conn->reader.next = plain;
        conn->reader.end = plain + n;
        const int ok = MsgConnDecode(conn, arg);
        // plain lives on this stack frame, so the reader must not keep pointing into it.
        conn->reader.next = conn->reader.end = nullptr;
        if (!ok) {
            conn->receiveOk = 0;
            return 0;
        }
        data += n;
        size -= n;
    }
    return 1;
}

// A full buffer is flushed at once, so sendPos is below kMsgSendBufferBytes on return and room is
// never zero on the next call. With 10 bytes free, a write of 25 copies 10, flushes, and continues
// with the other 15. Because a write may flush, it can need an established connection.
void MsgConnWrite(MsgConn *conn, uint32_t bytes, const void *data) {
    const auto *in = static_cast<const uint8_t *>(data);
    while (bytes) {
        const uint32_t room = kMsgSendBufferBytes - conn->sendPos;
        const uint32_t n = bytes < room ? bytes : room;
        memcpy(conn->sendBuffer + conn->sendPos, in, n);
        conn->sendPos += n;
        in += n;
        bytes -= n;
        if (conn->sendPos == kMsgSendBufferBytes)
            MsgConnFlush(conn);
    }
}

// Enciphers into a separate buffer and empties sendBuffer. Without a socket the bytes are dropped,
// though the cipher still advances. An empty flush sends nothing but still counts towards the rate
// limit; MsgConnFlushPending avoids that.
void MsgConnFlush(MsgConn *conn) {
    RecordFlush(conn);
    ASSERT(conn->state == kMsgStateEstablished);
    const uint32_t bytes = conn->sendPos;
    uint8_t out[kMsgSendBufferBytes];
    MsgCipherCrypt(&conn->sendCipher, bytes, conn->sendBuffer, out);
    if (conn->socket && bytes)
        g_ops.load()->send(conn->socket, out, bytes);
    conn->sendPos = 0;
    if (PropIsInteractive())
        MsgPerfAdd(kMsgPerfSend, bytes + kMsgPerfOverhead);
}

void MsgConnFlushPending(MsgConn *conn) {
    if (conn->sendPos)
        MsgConnFlush(conn);
}

// Only leaves the old list and remembers the new one. The connection is linked when
// MsgFlushListTouch is next called.
void MsgConnSetFlushList(MsgConn *conn, MsgFlushList *list) {
    if (conn->flushList && ListLinkIsLinked(&conn->flushLink))
        ListUnlink(&conn->flushList->conns, conn);
    conn->flushList = list;
}

void MsgFlushListTouch(MsgConn *conn) {
    if (!conn->flushList)
        return;
    if (ListLinkIsLinked(&conn->flushLink))
        ListUnlink(&conn->flushList->conns, conn);
    ListPushBack(&conn->flushList->conns, conn);
}

// With a window of 1000 and a maximum of 3, a list run holds back a fourth flush until the oldest
// of the three is 1000 ms old. A window of 0 is refused because it stands for no limit.
void MsgConnSetRateLimit(MsgConn *conn, uint32_t windowMs, uint32_t maxFlushes) {
    ASSERT(windowMs != 0);
    conn->rateWindowMs = windowMs;
    conn->rateMaxFlushes = maxFlushes;
}

void MsgConnSetNoDelay(MsgConn *conn, uint32_t delay) {
    if (conn->socket)
        g_ops.load()->setDelay(conn->socket, delay);
}

uint32_t MsgConnGetState(const MsgConn *conn) { return conn->state; }
uint32_t MsgConnPendingBytes(const MsgConn *conn) { return conn->sendPos; }

MsgFlushList *MsgFlushListCreate(uint32_t intervalMs) {
    auto *list = new MsgFlushList;
    list->interval = intervalMs;
    // Places the last run one millisecond further back than the interval, so a new list is due
    // immediately.
    list->lastRun = MsgNowMs() - intervalMs - 1;
    return list;
}

void MsgFlushListDestroy(MsgFlushList *list) {
    if (!list)
        return;
    // Starts again from the head each time, because unlinking removes the element the loop stands
    // on.
    for (MsgConn *c = ListFirst(&list->conns); c; c = ListFirst(&list->conns)) {
        ListUnlink(&list->conns, c);
        c->flushList = nullptr;
    }
    delete list;
}

// Seconds until the next run is due, negative when overdue and infinite when nothing is linked.
// The signed cast gives the sign: last run 1000, interval 50 and time 1030 yield 0.02, while time
// 1060 yields -0.01.
double MsgFlushListWait(const MsgFlushList *list) {
    if (ListIsEmpty(&list->conns))
        return INFINITY;
    const int32_t due = static_cast<int32_t>(list->lastRun + list->interval - MsgNowMs());
    return due * 0.001;
}

void MsgFlushListRun(MsgFlushList *list) {
    ASSERT(list != nullptr);
    list->lastRun = MsgNowMs();
    for (MsgConn *c = ListFirst(&list->conns); c;) {
        // Fetched first, since c may be unlinked below.
        MsgConn *next = ListNext(&list->conns, c);
        if (c->sendPos == 0) {
            ListUnlink(&list->conns, c);
        } else if (!AtRateLimit(c)) {
            MsgConnFlush(c);
            ListUnlink(&list->conns, c);
        }
        c = next;
    }
}
