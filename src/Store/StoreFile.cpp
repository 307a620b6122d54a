// The store's pictures: each archive file is asked of the content
// downloader the first time a store page needs it, remembered, and
// announced with a store message once it can be read.
#include <cstddef>

#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Hash.h"
#include "Net/download/DnApi.h"
#include "Store/StoreInt.h"

namespace {

constexpr uint32_t kQueueFlags = 16;
constexpr uint32_t kOpenFlags = 1;

struct StoreFileEntry {
    uint32_t fileId;
    HFile handle;
    uint32_t ready;
    CHashLink link;  // its hash (of the file id), its place in the table and in the list of all entries
};

void CloseFile(HFile file) {
    HandleClose(HandleOf(file));
}
constexpr StoreFileOps kFileOps = {DnQueueFiles, FileOpenId, FileIsReadable, CloseFile};

// Every entry asked for since the last release, in a table by file id whose
// list of all entries the release walks.
struct Files {
    CHashTable<StoreFileEntry> entries{offsetof(StoreFileEntry, link), 8};
    const StoreFileOps *ops = &kFileOps;
};
Files g_files;

}  // namespace

#if VD_TEST_BUILD
void StoreFileSetOpsForTest(const StoreFileOps *ops) {
    g_files.ops = ops ? ops : &kFileOps;
}
uint32_t StoreFileCountForTest() {
    uint32_t n = 0;
    for (StoreFileEntry *e = ListFirst(&g_files.entries.all); e; e = ListNext(&g_files.entries.all, e))
        ++n;
    return n;
}
#endif

uint32_t StoreFileRequest(uint32_t fileId, uint32_t closeAfter) {
    if (fileId == 0)
        return 0;
    const StoreFileOps &ops = *g_files.ops;
    // 1. A first request queues the file once.
    StoreFileEntry *e = HashFindDword(&g_files.entries, &StoreFileEntry::fileId, fileId);
    if (!e) {
        ops.queue(1, &fileId, kQueueFlags);
        e = new StoreFileEntry{fileId, nullptr, 0, {}};
        HashInsert(&g_files.entries, e, HashDword(fileId));
    }
    // 2. Known ready.
    if (e->ready)
        return 1;
    // 3. Not there yet: an opened handle stays for the next request.
    if (!e->handle) {
        uint32_t error = 0;
        e->handle = ops.open(fileId, kOpenFlags, &error);
        if (!e->handle)
            return 0;
    }
    if (!ops.readable(e->handle))
        return 0;
    // 4. Arrived: announced once.
    e->ready = 1;
    StorePost<STORE_MSG_FILE_READY>(fileId);
    if (closeAfter) {
        ops.close(e->handle);
        e->handle = nullptr;
    }
    return 1;
}

uint32_t StoreFileRequestAndClose(uint32_t fileId) {
    return StoreFileRequest(fileId, 1);
}

void StoreFilePrefetchGroup(uint32_t group) {
    const StoreProduct *const *first = nullptr;
    const StoreProduct *const *last = nullptr;
    ConstStoreGetGroup(group, &first, &last);
    for (const StoreProduct *const *p = first; p <= last; ++p) {
        if (!StoreCartInRegion((*p)->index))
            continue;
        const StoreProduct *record = ConstGetStoreItem((*p)->index);
        for (uint32_t file : record->images) {
            if (file)
                StoreFileRequest(file, 0);
        }
    }
}

void StoreFileReleaseAll() {
    while (StoreFileEntry *e = ListFirst(&g_files.entries.all)) {
        if (e->handle)
            g_files.ops->close(e->handle);
        HashRemove(&g_files.entries, e);
        delete e;
    }
}
