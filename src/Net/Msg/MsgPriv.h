// The connection record and helpers shared by the files of this folder.
#pragma once

#include <cstdint>

#include "Base/rtl/Fifo.h"
#include "Net/Msg/MsgApi.h"

uint32_t MsgNowMs();
#if VD_TEST_BUILD
void MsgPerfResetForTest();
#endif
void MsgSocketSend(ExeSocket *socket, const void *data, uint32_t size);
// Moves the connection to the tail of its flush list (if it has one).
void MsgFlushListTouch(MsgConn *conn);

// A layout compiled at registration: one step per field, except that runs
// of 4-byte slots (words and integers of 1, 2 or 4 wire bytes) form one step
// with a table of wire widths. The same plan serves packed records, value
// lists and the receive record; the steps after a repeat group's step are
// its entry.
enum MsgStepKind : uint8_t {
    kMsgStepSlots,   // n 4-byte slots (value lists: n values), widths[first..] wire bytes each; wire = their sum
    kMsgStepCopy,    // a blob of n bytes (value lists: by pointer)
    kMsgStepCount,   // a u32 slot, a u16 on the wire; n = maximum
    kMsgStepArray,   // count << shift bytes of the count before; room = record bytes
    kMsgStepString,  // n = maximum units; room = 2 * n
    kMsgStepGroup,   // a u32 slot, a u8 on the wire; n = maximum
};

struct MsgStep {
    uint8_t kind;
    uint8_t shift;
    uint16_t first;  // slots: the first width
    uint32_t n;
    uint32_t room;   // record bytes
    uint32_t wire;   // slots: wire bytes
};

struct MsgPlan {
    MsgLayout layout;     // a copy: plans never move, table rows may
    uint32_t recordSize;  // the receive record (MsgLayoutRecordSize)
    uint32_t sendSize;    // a packed send record: a group's maximum number of entries
    uint32_t groupEnd;    // record offset just after the group count; 0 without a group
    // The longest message on the wire, code word included: every count,
    // string and group at its maximum. It never exceeds recordSize - 2.
    uint32_t wireMax;
    uint32_t stepCount;
    const uint8_t *widths;  // in the same allocation, after the steps
    MsgStep steps[1];       // stepCount of them
};

// REQUIRES: the layout passed MsgLayoutRecordSize (recordSize its result).
MsgPlan *MsgPlanBuild(const MsgLayout &layout, uint32_t recordSize);
void MsgPlanFree(MsgPlan *plan);
// As MsgChannelSendLayout / MsgChannelRecvLayout.
const MsgPlan *MsgChannelSendPlan(const MsgChannel *channel, uint32_t code);
const MsgPlan *MsgChannelRecvPlan(const MsgChannel *channel, uint32_t code);

struct MsgConn {
    ExeSocket *socket;
    uint32_t protocol;
    MsgChannel *channel;
    CListLink flushLink;
    MsgFlushList *flushList;
    // A message cut by the end of a delivery waits here, from its code word
    // on, until its last byte arrives; it is then decoded whole. tailPlan is
    // null while only one byte of the code word is in; tailNeed is how far
    // the tail must reach before decoding can get further.
    const MsgPlan *tailPlan;
    uint32_t tailBytes;  // 0 between messages
    uint32_t tailNeed;
    uint32_t receiveOk;
    uint32_t sendPos;
    MsgBitReader reader;
    uint32_t rateWindowMs;
    uint32_t rateMaxFlushes;
    CFifo<uint32_t> *rateTimes;
    uint32_t codeMark;
    uint32_t state;
    MsgKeyCallback callback;
    uint8_t keyMaterial[kMsgKeyBytes];
    MsgCipher recvCipher;
    MsgCipher sendCipher;
    uint8_t keyPending[256];  // a server key record split across deliveries
    uint32_t keyPendingBytes;
    uint8_t sendBuffer[kMsgSendBufferBytes];
    uint32_t recordBytes;
    uint8_t *record;  // the receive record, recordBytes long, in the same allocation after this
    uint8_t *tail;    // recordBytes long, after the record: above any receive plan's wireMax
};

struct MsgFlushList {
    CList<MsgConn> conns;
    uint32_t lastRun;
    uint32_t interval;
    MsgFlushList() : conns(offsetof(MsgConn, flushLink)) {}
};
