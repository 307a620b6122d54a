// The message layer: the layouts and field codec of every protocol message,
// the channel registry that holds the layouts per (protocol, version), the
// traffic statistics, the key exchange and stream ciphers, and the message
// connections that carry enciphered messages over one TCP socket. This header
// is the folder's whole public face.
//
// Wire formats are byte-exact and little-endian. In-memory value lists carry
// native pointers (uintptr_t slots) where a string, blob or array is passed by
// address; send and receive records hold everything in place.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Crypt/CptApi.h"

struct ExeSocket;
struct MsgConn;
struct MsgChannel;

// ---------------------------------------------------------------------------
// Field descriptors: bits 0-3 the type, bits 4-7 an element size shift
// (type 11: element size 1 << shift; type 7: 1), bits 8-31 the size, maximum
// length or maximum count. Word 0 of a layout's array is the message code.
// ---------------------------------------------------------------------------
using MsgFieldDesc = uint32_t;

enum MsgFieldType : uint32_t {
    kMsgFieldU32 = 0,       // 4 bytes
    kMsgFieldU32b = 1,      // 4 bytes
    kMsgFieldU64 = 2,       // 8 bytes
    kMsgFieldU96 = 3,       // 12 bytes
    kMsgFieldInt = 4,       // low N bytes (N = 1, 2 or 4) of a 4-byte slot
    kMsgFieldBlob = 5,      // N raw bytes
    kMsgFieldArray = 6,     // count << shift bytes of the count before
    kMsgFieldString = 7,    // u16 length, UTF-16 units, no terminator
    kMsgFieldInt2 = 8,      // as 4
    kMsgFieldBlob2 = 9,     // as 5
    kMsgFieldArray2 = 10,   // as 6
    kMsgFieldCount = 11,    // u16 element count of the array that follows
    kMsgFieldGroup = 12,    // u8 repeat count of the remaining fields
};
inline constexpr uint32_t kMsgFieldTypes = 13;

constexpr MsgFieldDesc MsgField(uint32_t type, uint32_t size, uint32_t shift = 0) {
    return type | (shift << 4) | (size << 8);
}
constexpr uint32_t MsgFieldTypeOf(MsgFieldDesc d) { return d & 15; }
constexpr uint32_t MsgFieldShiftOf(MsgFieldDesc d) { return (d >> 4) & 15; }
constexpr uint32_t MsgFieldSizeOf(MsgFieldDesc d) { return d >> 8; }

// A handler gets the decoded receive record (u32 code, then the fields) and
// the argument passed to MsgConnReceive. Non-zero lets decoding go on; 0
// stops the connection's receiving for good.
using MsgHandler = int (*)(const void *record, void *arg);

// One layout per message code of a direction. Send layouts leave handler
// null; receive layouts must have one.
struct MsgLayout {
    const MsgFieldDesc *desc;
    uint32_t count;  // words including the code word
    MsgHandler handler;
};

inline constexpr uint32_t kMsgLayoutMaxRecord = 8192;
inline constexpr uint32_t kMsgFieldLimitSmall = 512;
inline constexpr uint32_t kMsgFieldLimitLarge = 4096;
inline constexpr uint32_t kMsgGroupMax = 128;

// The record size of a layout (code slot included; a group's entry counted
// max + 1 times), asserting every registration limit against fieldLimit.
uint32_t MsgLayoutRecordSize(const MsgFieldDesc *desc, uint32_t count, uint32_t fieldLimit);

// ---------------------------------------------------------------------------
// Channels. Registration happens at start-up, before any connection holds the
// channel; every misuse of a table is a failed assertion. Connections read
// their channel's tables without a lock (complete before the first acquire).
// ---------------------------------------------------------------------------
void MsgChannelRegister(uint32_t protocol, uint32_t version, const MsgLayout *sendLayouts, uint32_t sendCount,
                        const MsgLayout *recvLayouts, uint32_t recvCount);
void MsgChannelUnregister(uint32_t protocol, uint32_t version);
// Adds a reference; largestRecv receives the largest receive record (0 when
// none). Null when (protocol, version) is not registered.
MsgChannel *MsgChannelAcquire(uint32_t protocol, uint32_t version, uint32_t *largestRecv);
void MsgChannelRelease(MsgChannel *channel);
// A code without a send layout is a failed assertion.
const MsgLayout *MsgChannelSendLayout(const MsgChannel *channel, uint32_t code);
// Null when the code has no receive layout.
const MsgLayout *MsgChannelRecvLayout(const MsgChannel *channel, uint32_t code);
// The whole table of one direction (send 1: the send layouts), indexed by
// code, with count 0 where a code has no layout; *count gets its length. For
// tools and test peers that mirror a channel.
const MsgLayout *MsgChannelLayouts(const MsgChannel *channel, uint32_t send, uint32_t *count);

// ---------------------------------------------------------------------------
// Traffic statistics: direction 0 received, 1 sent. Eight 512 ms buckets of
// cumulative totals; the rate is over the last 4096 ms.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kMsgPerfRecv = 0;
inline constexpr uint32_t kMsgPerfSend = 1;
inline constexpr uint32_t kMsgPerfOverhead = 52;  // per delivery or flush: TCP/IP headers
void MsgPerfAdd(uint32_t direction, uint32_t bytes);
uint32_t MsgPerfRate(uint32_t direction);

// The message-property slot: slot 9 of every context holds a CArray of
// connection pointers.
inline constexpr uint32_t kMsgPropSlot = 9;
void MsgPropRegister();
void MsgPropRemove(MsgConn *conn, uint32_t index);

// ---------------------------------------------------------------------------
// Stream ciphers: RC4 keyed through the program's key mix (CptKeyMix) over a
// 20-byte buffer. The same call enciphers and deciphers.
// ---------------------------------------------------------------------------
using MsgCipher = CptRc4State;
inline constexpr uint32_t kMsgKeyBytes = 20;
// REQUIRES: keyBytes <= 20 (more is a failed assertion); a shorter key is
// padded with zero bytes.
void MsgCipherInit(MsgCipher *c, uint32_t keyBytes, const void *key);
void MsgCipherCrypt(MsgCipher *c, uint32_t bytes, const void *in, void *out);

// ---------------------------------------------------------------------------
// Key exchange: a 136-byte block {u32 version 1, u32 g, 64-byte p, 64-byte
// server public Y}, numbers little-endian. The block is a deployment value:
// MsgKeyExchangeSetParams replaces the built-in one (the project's test
// block) and refuses a block of another size or version.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kMsgKeyParamsBytes = 136;
const void *MsgKeyExchangeParams(uint32_t *size);
bool MsgKeyExchangeSetParams(uint32_t size, const void *params);
// x = the 512-bit expansion of the seed (BigNumRandomBits); shared = Y^x
// mod p, clientPublic = g^x mod p. Nothing happens unless the block has 136
// bytes and version 1.
void MsgKeyExchangeCompute(uint32_t paramsSize, const void *params, uint32_t seedBytes, const void *seed,
                           BigNum *shared, BigNum *clientPublic);
void MsgKeyExchangeStart(MsgConn *conn, uint32_t paramsSize, const void *params);
// seedBytes 0 draws 20 bytes from the random pool.
void MsgConnSetSeed(MsgConn *conn, uint32_t seedBytes, const void *seed);
// Reads one whole server record from the front of data: 22 for the key
// record, 0 for anything else (a split record, another type, an error record,
// a refusing callback).
uint32_t MsgConnKeyRecord(MsgConn *conn, void *arg, uint32_t size, const uint8_t *data);

// The key-exchange callback: code 0 = established (a 0 result fails the
// connection); any other code is the server's error code.
using MsgKeyCallback = int (*)(void *arg, uint32_t code);

// ---------------------------------------------------------------------------
// Connections. A connection is used by one thread at a time (the event
// context that owns it); nothing in it is locked.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kMsgSendBufferBytes = 1460;
inline constexpr uint32_t kMsgStateKeyExchange = 1;
inline constexpr uint32_t kMsgStateEstablished = 2;
inline constexpr uint32_t kMsgSendKeepMark = 0x80000000u;  // size/count flag: next code word without bit 15

struct MsgBitReader {
    const uint8_t *next;
    const uint8_t *end;
    uint32_t acc;
    uint32_t bits;
};
// Reads bits (a multiple of 8) least significant byte first; 0 when the
// input runs out (the partial value stays in the accumulator for the next
// window).
int MsgBitRead(MsgBitReader *reader, uint32_t bits, uint32_t mask, void *dest, uint32_t destBytes);

struct MsgFlushList;

// Null when the protocol has no channel of version 0. socket may be null:
// flushed bytes are then enciphered and dropped.
MsgConn *MsgConnCreate(ExeSocket *socket, uint32_t protocol, MsgKeyCallback callback, uint32_t paramsSize,
                       const void *params, uint32_t seedBytes, const void *seed);
void MsgConnDestroy(MsgConn *conn, uint32_t closeSocket, uint32_t propIndex);
// 1 = consumed or waiting for more, 0 = drop the connection.
int MsgConnReceive(MsgConn *conn, const uint8_t *data, uint32_t size, void *arg);
void MsgConnSend(MsgConn *conn, uint32_t size, const void *record);
void MsgConnSendFields(MsgConn *conn, const uintptr_t *values, uint32_t count);
int MsgConnDecode(MsgConn *conn, void *arg);
[[noreturn]] void MsgDefError(uint16_t code);
void MsgConnWrite(MsgConn *conn, uint32_t bytes, const void *data);
void MsgConnFlush(MsgConn *conn);
void MsgConnFlushPending(MsgConn *conn);
void MsgConnSetFlushList(MsgConn *conn, MsgFlushList *list);
void MsgConnSetRateLimit(MsgConn *conn, uint32_t windowMs, uint32_t maxFlushes);
void MsgConnSetNoDelay(MsgConn *conn, uint32_t delay);
uint32_t MsgConnGetState(const MsgConn *conn);
uint32_t MsgConnPendingBytes(const MsgConn *conn);

MsgFlushList *MsgFlushListCreate(uint32_t intervalMs);
void MsgFlushListDestroy(MsgFlushList *list);
double MsgFlushListWait(const MsgFlushList *list);
void MsgFlushListRun(MsgFlushList *list);

// The seam to the socket layer. The defaults are ExeSocketSend,
// ExeSocketClose and ExeSocketSetDelay; tests put an in-memory peer here.
struct MsgSocketOps {
    void (*send)(ExeSocket *socket, const void *data, uint32_t size);
    void (*close)(ExeSocket *socket);
    void (*setDelay)(ExeSocket *socket, uint32_t delay);
};
// Null restores the defaults. Returns the previous table.
const MsgSocketOps *MsgSetSocketOps(const MsgSocketOps *ops);
