// The text string files and the cache of their string records: a request
// for a string queues its file, the pump polls the file until the archive
// can read it, stores every record of the block and serves the waiting
// requests. The cache never blocks: it only polls FileIsReadable.
#include <cstring>
#include <new>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Text/textint.h"

namespace {

constexpr uint32_t kRecordHeader = 6;
constexpr uint32_t kEvictIdleMs = 60000;
constexpr uint32_t kEvictPerPump = 128;
constexpr uint32_t kPollFastMs = 32;
constexpr uint32_t kPollFastUntilMs = 256;
constexpr uint32_t kPollSlowMs = 128;
// A record holding the empty string.
constexpr uint8_t kEmptyRecord[kRecordHeader] = {kRecordHeader, 0, 0, 0, 16, 0};

HFile RealOpen(FileName name) {
    uint32_t error = 0;
    return FileOpen(name, kFileRead, &error);
}

void RealClose(HFile file) {
    HandleClose(HandleOf(file));
}

constexpr TextFileIo kRealIo = {RealOpen, FileIsReadable, FileReadAll, FileFreeData, RealClose};
const TextFileIo *g_io = &kRealIo;

uint16_t Read16(const uint8_t *at) {
    return uint16_t(at[0] | at[1] << 8);
}

TextCacheEntry *Find(TextCache *cache, uint32_t language, uint32_t id) {
    return HashFind(&cache->entries, id,
                    [&](const TextCacheEntry *e) { return e->id == id && e->language == language; });
}

// The most recently used entries lead the all-entries list.
void Touch(TextCache *cache, TextCacheEntry *entry) {
    entry->lastUse = cache->clock;
    ListPushFront(&cache->entries.all, entry);
}

TextCacheEntry *Create(TextCache *cache, uint32_t language, uint32_t id) {
    auto *entry = new (MemAlloc(sizeof(TextCacheEntry), kMemZero, "TextCache", __LINE__)) TextCacheEntry;
    entry->id = id;
    entry->language = language;
    HashInsert(&cache->entries, entry, id);
    return entry;
}

void FreeEntry(TextCache *cache, TextCacheEntry *entry) {
    HashRemove(&cache->entries, entry);
    ListUnlink(&cache->ready, entry);
    MemFree(entry->record);
    entry->~TextCacheEntry();
    MemFree(entry);
}

void Store(TextCache *cache, uint32_t language, uint32_t id, const uint8_t *record) {
    const uint32_t size = Read16(record);
    TextCacheEntry *entry = Find(cache, language, id);
    if (!entry) {
        if (size <= kRecordHeader)
            return;
        entry = Create(cache, language, id);
    }
    Touch(cache, entry);
    if (!entry->record) {
        ASSERT(size != 0);
        entry->record = static_cast<uint8_t *>(MemAlloc(size, 0, "TextCache", __LINE__));
        memcpy(entry->record, record, size);
    }
}

void MakeReady(TextCache *cache, TextCacheEntry *entry) {
    ListPushBack(&cache->ready, entry);
}

// Calls the waiters from the last to the first. The entry is pinned so that
// a pump run by a waiter's stage cannot evict it, and each waiter is taken
// off before its stage runs, so a waiter added meanwhile is served once.
void Serve(TextCache *cache, TextCacheEntry *entry) {
    ListUnlink(&cache->ready, entry);
    ++entry->pinned;
    while (entry->waiters.count)
        TextDecodeStringLoaded(ArrayPop(&entry->waiters), entry->id, entry->record);
    --entry->pinned;
}

bool PollDue(uint32_t old, uint32_t now) {
    if (old == 0)
        return true;
    if (old <= kPollFastUntilMs)
        return old / kPollFastMs != now / kPollFastMs;
    return old / kPollSlowMs != now / kPollSlowMs;
}

// Walks the block's records; false at the first one that does not fit or
// that the decoder could not read.
bool StoreBlock(TextCache *cache, const TextFile *file, const uint8_t *data, uint32_t size) {
    uint32_t at = 0;
    for (uint32_t id = file->firstId; id < file->endId; ++id) {
        const bool headerFits = size - at >= kRecordHeader;
        const uint32_t recordSize = headerFits ? Read16(data + at) : 0;
        const uint32_t bits = headerFits ? data[at + 4] : 0;
        if (!headerFits || recordSize < kRecordHeader || recordSize > size - at || bits == 0 || bits > 16) {
            LogPrintf(2, "Invalid text string file data at language %u string %u", file->language, id);
            return false;
        }
        Store(cache, file->language, id, data + at);
        at += recordSize;
    }
    return true;
}

void StepFile(TextCache *cache, TextFile *file, uint32_t elapsed) {
    const uint32_t old = file->pollClock;
    file->pollClock += elapsed;
    if (!PollDue(old, file->pollClock))
        return;
    if (!file->name) {
        if (!file->requested) {
            file->requested = 1;
            LogPrintf(2, "Text: no file supplied for language %u strings %u..%u", file->language, file->firstId,
                      file->endId - 1);
        }
        return;
    }
    const uint32_t fileId = FileIdFromName(file->name);
    if (fileId && !file->requested) {
        file->requested = 1;
        ASSERTMSG(cache->fetch, "TextCache: no fetch callback");
        cache->fetch(fileId);
    }
    if (!file->file) {
        file->file = g_io->open(file->name);
        if (!file->file)
            return;
    }
    if (!g_io->isReadable(file->file))
        return;
    uint32_t size = 0;
    void *data = g_io->readAll(file->file, &size);
    if (!data || size == 0) {
        // A failed read: polled again like a file that cannot be opened (no
        // text string file is empty).
        if (data)
            g_io->freeData(file->file, data);
        g_io->close(file->file);
        file->file = nullptr;
        return;
    }
    const bool good = StoreBlock(cache, file, static_cast<const uint8_t *>(data), size);
    g_io->freeData(file->file, data);
    g_io->close(file->file);
    file->file = nullptr;
    file->pollClock = 0;
    ListUnlink(&cache->queue, file);
    if (!good)
        return;
    // Served by this pump's last step, after every file has been stepped.
    for (uint32_t id = file->firstId; id < file->endId; ++id) {
        TextCacheEntry *entry = Find(cache, file->language, id);
        if (entry && entry->waiters.count)
            MakeReady(cache, entry);
    }
}

void Evict(TextCache *cache) {
    TextCacheEntry *entry = ListLast(&cache->entries.all);
    for (uint32_t evicted = 0; entry && evicted < kEvictPerPump; ++evicted) {
        if (!entry->record || entry->waiters.count || entry->pinned ||
            cache->clock - entry->lastUse <= kEvictIdleMs)
            return;
        TextCacheEntry *previous = ListPrev(&cache->entries.all, entry);
        FreeEntry(cache, entry);
        entry = previous;
    }
}

}  // namespace

#if VD_TEST_BUILD
void TextSetFileIoForTest(const TextFileIo *io) {
    g_io = io ? io : &kRealIo;
}
#endif

void TextSetFetchCallback(TextFetchCallback callback, uint32_t stringsPerFile) {
    TextCache *cache = &TextGetContext()->cache;
    cache->fetch = callback;
    cache->stringsPerFile = stringsPerFile;
}

void TextSetLanguageFiles(uint32_t row, uint32_t count, const FileName *names) {
    TextCache *cache = &TextGetContext()->cache;
    ASSERTMSG(row < kTextLanguageRows, "TextCache: language row out of range");
    ASSERTMSG(cache->rows[row].count == 0, "TextCache: language row registered twice");
    ASSERTMSG(cache->stringsPerFile != 0, "TextCache: files before the strings per file");
    ASSERT(names || count == 0);
    // Sized once: the load queue links into these records.
    ArrayResize(&cache->rows[row], count, count);
    for (uint32_t n = 0; n < count; ++n) {
        TextFile *file = &cache->rows[row][n];
        memset(static_cast<void *>(file), 0, sizeof *file);
        file->name = names[n];
        file->language = row;
        file->firstId = n * cache->stringsPerFile;
        file->endId = file->firstId + cache->stringsPerFile;
        ListLinkInit(&file->queueLink);
    }
}

void TextCacheRequest(uint32_t language, uint32_t id, TextRequest *request) {
    TextCache *cache = &TextGetContext()->cache;
    ASSERTMSG(language < kTextLanguageRows, "TextCache: language out of range");
    const CArray<TextFile> &row = cache->rows[language];
    const uint64_t idEnd = uint64_t(cache->stringsPerFile) * row.count;
    TextCacheEntry *entry = Find(cache, language, id);
    if (!entry)
        entry = Create(cache, language, id);
    Touch(cache, entry);
    ArrayPush(&entry->waiters, request);
    if (!entry->record && id >= idEnd) {
        // Ids arrive in server strings: one beyond the row's files decodes
        // to the empty text instead of ending the program.
        LogPrintf(2, "Text: string %u of language %u lies beyond its files", id, language);
        entry->record = static_cast<uint8_t *>(MemAlloc(kRecordHeader, 0, "TextCache", __LINE__));
        memcpy(entry->record, kEmptyRecord, kRecordHeader);
    }
    if (entry->record) {
        MakeReady(cache, entry);
        return;
    }
    ListPushFront(&cache->queue, &cache->rows[language][id / cache->stringsPerFile]);
}

void TextCachePump(uint32_t elapsedMs) {
    TextCache *cache = &TextGetContext()->cache;
    cache->clock += elapsedMs;
    Evict(cache);
    for (TextFile *file = ListFirst(&cache->queue); file;) {
        TextFile *next = ListNext(&cache->queue, file);
        StepFile(cache, file, elapsedMs);
        file = next;
    }
    while (TextCacheEntry *entry = ListFirst(&cache->ready))
        Serve(cache, entry);
}

void TextCacheDestroy(TextCache *cache) {
    for (CArray<TextFile> &row : cache->rows) {
        for (TextFile &file : row) {
            if (file.file)
                g_io->close(file.file);
            ListUnlink(&cache->queue, &file);
        }
        ArrayDestroy(&row);
    }
    while (TextCacheEntry *entry = ListFirst(&cache->entries.all))
        FreeEntry(cache, entry);
}
