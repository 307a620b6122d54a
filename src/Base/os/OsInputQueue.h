// The queue of window messages between the game window's procedure and the
// input event source (one per process, on the game window's thread).
//
// Records are fixed-size byte copies appended to one growable array. Reading
// advances an offset; a compaction drops what was read and what was already
// there two compactions ago, so an unread record survives at most two
// compactions. The marked record (a WM_CLOSE) is reported when it is
// dropped unread.
//
// Invariants: readOffset <= bytes.count; saved[i] <= bytes.count; mark is -1
// or the offset of a whole record; every record is recordSize bytes.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"

struct OsInputQueue {
    CArray<uint8_t> bytes{4096};
    uint32_t recordSize = 0;  // fixed by the first push
    uint32_t readOffset = 0;
    int32_t mark = -1;
    uint32_t saved[2] = {0, 0};  // byte counts at the last two compactions
    uint32_t toggle = 0;         // selects the slot of the next compaction
};

// REQUIRES: size != 0 and equal to every earlier push's size.
void OsInputQueuePush(OsInputQueue *queue, uint32_t size, const void *record, bool mark);
// 0 when fewer than size unread bytes remain. Reading the last record
// empties the queue completely.
uint32_t OsInputQueuePop(OsInputQueue *queue, uint32_t size, void *out);
// 1 when the compaction dropped the marked record.
uint32_t OsInputQueueCompact(OsInputQueue *queue);
// The process's queue.
OsInputQueue *OsInputGetQueue();
