// The posted queue: how events reach a context from its own input pump and
// from other threads.
//
// Records are packed into blocks; a drain takes every block that holds
// records under the lock (a snapshot: what is posted from then on waits for
// the next drain) and dispatches from them without the lock. Emptied blocks
// go to the spare list and are reused, so steady posting does not allocate.
//
// Invariants (under the queue lock):
//   - every block is on exactly one of: the block list, the spare list, or
//     the private lists of a drain in progress; blockCount and spareCount
//     count the first two;
//   - the waiting flag is set whenever the block list holds records;
//   - in a block, data <= read <= write <= data + capacity, and the records
//     between read and write are complete;
//   - once the closed bit is set, nothing more is queued.
#include <cstring>
#include <new>

#include "App/EvtContext.h"

namespace {

constexpr uint32_t kRecordHeader = 4;
constexpr size_t kBlockHead = sizeof(EvtQueueBlock);

uint32_t Align4(uint32_t n) {
    return (n + 3) & ~3u;
}

EvtQueueBlock *NewBlock(uint32_t bytes) {
    uint32_t capacity = kEvtBlockBytes;
    if (bytes > capacity)
        capacity = (bytes + 1023) & ~1023u;
    void *memory = MemAlloc(kBlockHead + capacity, 0, "EvtQueue", __LINE__);
    auto *block = new (memory) EvtQueueBlock{};
    block->capacity = capacity;
    block->read = block->write = block->Data();
    return block;
}

void FreeBlocks(EvtBlockList *list) {
    while (EvtQueueBlock *block = ListFirst(list)) {
        ListUnlink(list, block);
        MemFree(block);
    }
}

// Room for `bytes` at the write end of the queue. Called with the lock held.
uint8_t *Reserve(EvtQueue *queue, uint32_t bytes) {
    EvtQueueBlock *last = ListLast(&queue->blocks);
    if (!last || static_cast<uint32_t>(last->Data() + last->capacity - last->write) < bytes) {
        last = nullptr;
        for (EvtQueueBlock *s = ListFirst(&queue->spare); s; s = ListNext(&queue->spare, s)) {
            if (s->capacity >= bytes) {
                last = s;
                break;
            }
        }
        if (last)
            --queue->spareCount;
        else
            last = NewBlock(bytes);
        last->read = last->write = last->Data();
        ListPushBack(&queue->blocks, last);
        ++queue->blockCount;
    }
    uint8_t *at = last->write;
    last->write += bytes;
    queue->waiting.store(1, std::memory_order_release);
    return at;
}

uint8_t *WriteHeader(EvtQueue *queue, uint8_t *at, uint32_t type, uint32_t size) {
    uint16_t header[2] = {static_cast<uint16_t>(type | ((queue->flags & kEvtQueueLive) ? kEvtRecordLive : 0)),
                          static_cast<uint16_t>(size)};
    memcpy(at, header, sizeof header);
    return at + kRecordHeader;
}

}  // namespace

void EvtQueueInit(EvtQueue *queue) {
    queue->flags = 0;
    queue->blockCount = 0;
    queue->spareCount = 0;
    queue->keepBlocks = 0;
    queue->keepSince = ExeTimeGetMs();
    queue->waiting.store(0, std::memory_order_relaxed);
    ListInitOffset(&queue->blocks, offsetof(EvtQueueBlock, link));
    ListInitOffset(&queue->spare, offsetof(EvtQueueBlock, link));
    OsCritInit(&queue->lock);
}

void EvtQueueDestroy(EvtQueue *queue) {
    FreeBlocks(&queue->blocks);
    FreeBlocks(&queue->spare);
    OsCritDestroy(&queue->lock);
}

uint32_t EvtQueuePost(EvtQueue *queue, uint32_t type, uint32_t size, const void *data, uint32_t extraSize,
                      const void *extraData) {
    ASSERT(!size || data);
    ASSERT(!extraSize || extraData);
    ASSERT(!(type & kEvtRecordLive));
    const uint64_t total = static_cast<uint64_t>(size) + extraSize;
    if (total > kEvtMaxPayload)
        return 0;
    OsCritLock lock(&queue->lock);
    if (queue->flags & kEvtQueueClosed)
        return 0;
    if (type == kEvtQuit)
        queue->flags |= kEvtQueueClosed;
    uint8_t *at = Reserve(queue, Align4(kRecordHeader + static_cast<uint32_t>(total)));
    at = WriteHeader(queue, at, type, static_cast<uint32_t>(total));
    if (size)
        memcpy(at, data, size);
    if (extraSize)
        memcpy(at + size, extraData, extraSize);
    return 1;
}

uint32_t EvtPostEx(EvtContext *context, uint32_t selector, uint32_t code, uint32_t partCount,
                   const void *const *partDatas, const uint32_t *partSizes) {
    ASSERTMSG(context, "posting to no context");
    uint64_t total = 0;
    for (uint32_t i = 0; i < partCount; ++i) {
        ASSERT(!partSizes[i] || partDatas[i]);
        total += partSizes[i];
    }
    // The record's 16-bit size field cannot describe more: refuse rather than
    // deliver a cut notification.
    if (total > kEvtMaxNotifyData)
        return 0;
    EvtQueue *queue = &context->queue;
    {
        OsCritLock lock(&queue->lock);
        if (queue->flags & kEvtQueueClosed)
            return 0;
        const uint32_t payload = sizeof(EvtNotifyHead) + static_cast<uint32_t>(total);
        uint8_t *at = WriteHeader(queue, Reserve(queue, Align4(kRecordHeader + payload)), kEvtNotify, payload);
        const EvtNotifyHead head{code, selector, static_cast<uint32_t>(total)};
        memcpy(at, &head, sizeof head);
        at += sizeof head;
        for (uint32_t i = 0; i < partCount; ++i) {
            if (partSizes[i])
                memcpy(at, partDatas[i], partSizes[i]);
            at += partSizes[i];
        }
    }
    // A normal context runs every frame anyway; others are woken.
    if (!(context->flags & kEvtCtxNormal))
        EvtContextWake(context);
    return 1;
}

uint32_t EvtPost(EvtContext *context, uint32_t selector, uint32_t code, const void *data, uint32_t dataSize) {
    ASSERTMSG(context, "posting to no context");
    const void *parts[1] = {data};
    const uint32_t sizes[1] = {dataSize};
    return EvtPostEx(context, selector, code, 1, parts, sizes);
}

void EvtPostMarker(EvtContext *context, uint32_t value) {
    ASSERTMSG(context, "posting to no context");
    EvtQueuePost(&context->queue, kEvtMarker, sizeof value, &value, 0, nullptr);
}

void EvtDrainPosted(EvtContext *context) {
    EvtQueue *queue = &context->queue;
    if (!queue->waiting.load(std::memory_order_acquire))
        return;
    // The drain's private lists: the blocks taken from the queue, and those
    // read to the end. When the drain ends (also when it is left early) the
    // read blocks go to the spare list and any unread ones back to the front
    // of the queue, under one lock.
    struct Reader {
        EvtQueue *queue;
        EvtBlockList unread{offsetof(EvtQueueBlock, link)};
        EvtBlockList done{offsetof(EvtQueueBlock, link)};
        uint32_t doneCount = 0;
        ~Reader() {
            uint32_t unreadCount = 0;
            for (EvtQueueBlock *b = ListFirst(&unread); b; b = ListNext(&unread, b))
                ++unreadCount;
            OsCritLock lock(&queue->lock);
            ListSplice(&queue->spare, &done, static_cast<EvtQueueBlock *>(nullptr),
                       static_cast<EvtQueueBlock *>(nullptr), kListBefore, static_cast<EvtQueueBlock *>(nullptr));
            queue->spareCount += doneCount;
            if (unreadCount) {
                ListSplice(&queue->blocks, &unread, static_cast<EvtQueueBlock *>(nullptr),
                           static_cast<EvtQueueBlock *>(nullptr), kListAfter, static_cast<EvtQueueBlock *>(nullptr));
                queue->blockCount += unreadCount;
                queue->waiting.store(1, std::memory_order_release);
            }
        }
    } reader{queue};
    {
        OsCritLock lock(&queue->lock);
        queue->waiting.store(0, std::memory_order_relaxed);
        // Keep as many spare blocks as the largest drain of about the last
        // second took: the producers need about that many again, so steady
        // and bursty posting alike do not allocate. The mark halves each
        // second without a larger drain; spares beyond it are freed, oldest
        // first.
        const uint32_t taken = queue->blockCount;
        const uint32_t now = ExeTimeGetMs();
        if (static_cast<int32_t>(now - queue->keepSince) >= kEvtSpareDecayMs) {
            queue->keepBlocks /= 2;
            queue->keepSince = now;
        }
        if (taken >= queue->keepBlocks) {
            queue->keepBlocks = taken;
            queue->keepSince = now;
        }
        for (; queue->spareCount > queue->keepBlocks; --queue->spareCount) {
            EvtQueueBlock *oldest = ListFirst(&queue->spare);
            ListUnlink(&queue->spare, oldest);
            MemFree(oldest);
        }
        ListSplice(&reader.unread, &queue->blocks, static_cast<EvtQueueBlock *>(nullptr),
                   static_cast<EvtQueueBlock *>(nullptr), kListBefore, static_cast<EvtQueueBlock *>(nullptr));
        queue->blockCount = 0;
    }
    while (EvtQueueBlock *block = ListFirst(&reader.unread)) {
        while (block->read < block->write) {
            uint16_t header[2];
            memcpy(header, block->read, sizeof header);
            uint8_t *payload = block->read + kRecordHeader;
            block->read += Align4(kRecordHeader + header[1]);
            const uint32_t type = header[0] & ~kEvtRecordLive;
            EvtDispatchEvent(context, type, header[1], payload, (header[0] & kEvtRecordLive) ? 1 : 0);
            // The start block can carry a password: gone once delivered.
            if (type == kEvtStart)
                memset(payload, 0, header[1]);
        }
        ListPushBack(&reader.done, block);  // moves it off the unread list
        ++reader.doneCount;
    }
}
