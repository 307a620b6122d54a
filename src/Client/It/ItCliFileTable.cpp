// The item file table: archive files some item needs, each handed to the
// downloader once, and the notification of the windows when they arrive.
#include "Base/rtl/Hash.h"
#include "Base/rtl/Log.h"
#include "Client/It/ItCliInt.h"

namespace {

// Keeps one record per file id in a pooled hash table, so a list of ids with nothing new is not
// queued again. While the notify switch is on, an add also stores a value in the pending list and
// registers one shared download callback. That callback marks the records done and posts each
// pending value to the windows. Composite files bypass the records and go straight to the
// downloader.
constexpr const char *kFileDefTag = "FileDef";

ItemClient::FileDef *FindFile(ItemClient::CFileTable *table, uint32_t fileId) {
    return HashFindDword(&table->files, &ItemClient::FileDef::fileId, fileId);
}

}  // namespace

ItemClient::CFileTable::~CFileTable() {
    // The context's clear has run: only the storage is left.
    while (FileDef *def = ListFirst(&files.all)) {
        // The hash link lies inside the record, so it is unlinked before the pool takes the memory
        // back.
        HashRemove(&files, def);
        PoolFree(&pool, def);
    }
    PoolFreeAll(&pool);
}

void ItCliEnableFileNotify() {
    if (ItCliContext *context = ItCliFindContext())
        context->files.notify = 1;
    else
        LogPrintf(2, "ItCliEnableFileNotify: no item client in this context");
}

uint32_t ItCliFileNotifyEnabled() {
    const ItCliContext *context = ItCliFindContext();
    return context ? context->files.notify : 0;
}

void ItCliFileTableAdd(uint32_t count, const uint32_t *fileIds, uint32_t value) {
    ItCliContext *context = ItCliGetContext();
    ItemClient::CFileTable *table = &context->files;
    uint32_t added = 0;
    for (uint32_t i = 0; i < count; ++i) {
        // Also catches repeats within one list: ids 7, 7, 9 on an empty table give added = 2.
        if (FindFile(table, fileIds[i]))
            continue;
        auto *def = static_cast<ItemClient::FileDef *>(PoolAlloc(&table->pool, sizeof(ItemClient::FileDef), kFileDefTag));
        *def = ItemClient::FileDef{};
        def->fileId = fileIds[i];
        HashInsert(&table->files, def, HashDword(fileIds[i]));
        ++added;
    }
    if (added == 0)
        return;
    // Queued before the callback is registered, so the callback has these files to wait for.
    context->world->queueFiles(count, fileIds, kItCliFileQueueFlags);
    if (!table->notify)
        return;
    ArrayPush(&table->pending, value);
    if (!table->callbackRegistered) {
        // Set before registering: a callback that runs at once clears the flag, and setting it
        // afterwards would block later registrations.
        table->callbackRegistered = 1;
        // With nothing pending the downloader runs the callback at once.
        context->world->addDownloadCallback(ItCliFileTableOnDownloaded);
    }
}

uint32_t ItCliFileTableOnDownloaded() {
    ItCliContext *context = ItCliFindContext();
    if (!context)
        return 0;
    ItemClient::CFileTable *table = &context->files;
    // Posting may reach windows that queue further items: work on a copy.
    CArray<uint32_t> pending = static_cast<CArray<uint32_t> &&>(table->pending);
    // Cleared before posting, so an add made by a window during the posts registers the callback
    // again.
    table->callbackRegistered = 0;
    for (ItemClient::FileDef *def = ListFirst(&table->files.all); def; def = ListNext(&table->files.all, def))
        def->done = 1;
    for (uint32_t i = 0; i < pending.count; ++i)
        ItCliPost(context, UI_MSG_ITEM_FILES_READY, {pending.data[i]});
    ArrayDestroy(&pending);
    return 1;
}

void ItCliFileTableQueueComposite(ItCliItem *item) {
    ItCliContext *context = ItCliGetContext();
    CArray<uint32_t> &manifest = context->files.manifest;
    ArrayTruncate(&manifest, 0);
    context->world->compositeManifestAdd(item->data.file, &manifest);
    if (manifest.count)
        context->world->queueFiles(manifest.count, manifest.data, kItCliCompositeQueueFlags);
    // The scratch list is left empty between calls.
    ArrayTruncate(&manifest, 0);
}

void ItCliFileTableClear(ItemClient::CFileTable *table, const ItCliWorld *world) {
    if (table->callbackRegistered)
        world->removeDownloadCallback(ItCliFileTableOnDownloaded);
    table->callbackRegistered = 0;
    while (ItemClient::FileDef *def = ListFirst(&table->files.all)) {
        HashRemove(&table->files, def);
        PoolFree(&table->pool, def);
    }
    ArrayDestroy(&table->pending);
    ArrayDestroy(&table->manifest);
    // Notifications stay off until ItCliEnableFileNotify is called again.
    table->notify = 0;
}
