// The connection record and helpers shared by the files of this folder.
#pragma once

#include <cstdint>

#include "Net/Msg/MsgApi.h"

uint32_t MsgNowMs();
void MsgPerfResetForTest();
void MsgSocketSend(ExeSocket *socket, const void *data, uint32_t size);
// Moves the connection to the tail of its flush list (if it has one).
void MsgFlushListTouch(MsgConn *conn);

// Decoder state between deliveries: where the message under way stands.
struct MsgDecodeState {
    const MsgLayout *layout;  // null between messages
    uint32_t index;           // current descriptor
    uint32_t groupFirst;      // first descriptor of the repeat group
    uint32_t groupLeft;       // repetitions still due, the current one included
    uint32_t progress;        // words or bytes of the current field already read
    uint32_t byteCount;       // bytes of the array or string under way
    uint32_t room;            // room of the array under way
    uint32_t stringStarted;   // the string length has been read
    uint32_t writePos;        // next byte of the receive record
};

struct MsgConn {
    ExeSocket *socket;
    uint32_t protocol;
    MsgChannel *channel;
    CListLink flushLink;
    MsgFlushList *flushList;
    MsgDecodeState dec;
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
};

struct MsgFlushList {
    CList<MsgConn> conns;
    uint32_t lastRun;
    uint32_t interval;
    MsgFlushList() : conns(offsetof(MsgConn, flushLink)) {}
};
