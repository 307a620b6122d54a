// The icon texture cache: one texture per skill icon file, shared by every
// skill image, kept idle in least-recently-used order until the game view
// is left.
//
// The hash table's own list of entries is the age list. The table links a
// new entry at that list's front, so the list runs from the entry used last
// (front) to the one used longest ago (back): "moving to the back of the age
// list" is a push to the table list's front, and a trim walks it from its
// back.
#include <cstddef>

#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrApi.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Client/Mission/MsnManifestApi.h"
#include "Game/Ctl/GmCtlInt.h"

// The entry owns its texture handle. At refs 0 it is idle but stays cached until a trim or the
// cache's destruction frees it.
struct GmCtlTexCacheEntry {
    uint32_t fileId;
    CHashLink link;  // {hash, age link, bucket link}
    // Null when the file could not be loaded; the entry is kept all the same.
    HGrTexture texture;
    uint32_t refs;
};

struct GmCtlTextureCache {
    CHashTable<GmCtlTexCacheEntry> *table;
    // Changed only by Insert and Free, so it matches the number of linked entries.
    uint32_t count;
    // Owned copy of the wanted format; null keeps textures as they were loaded.
    GmCtlTexCacheFormat *format;
};

namespace {
namespace gmctl_texcache {

constexpr uint32_t kTextureFlags = 0x30;
constexpr uint32_t kInitialBuckets = 8;
constexpr uint32_t kSharedTrim = 100;

struct State {
    // Set while users is above 0 and null otherwise.
    GmCtlTextureCache *cache = nullptr;
    uint32_t users = 0;
    uint32_t loads = 0;  // textures opened, for the tests' count of archive reads
};
State g_state;

GmCtlTexCacheEntry *Find(const GmCtlTextureCache *cache, uint32_t fileId) {
    return HashFindDword(cache->table, &GmCtlTexCacheEntry::fileId, fileId);
}

// Most recent use: the front of the table's list (see the file comment).
void Touch(GmCtlTextureCache *cache, GmCtlTexCacheEntry *entry) {
    // The entry must leave its old place before it is pushed, as it has only one age link.
    ListUnlink(&cache->table->all, entry);
    ListPushFront(&cache->table->all, entry);
}

// With a format set, the loaded texture is copied into a blank one of that format and size, and
// the loaded one is closed. If the blank cannot be made, the loaded texture is returned
// unconverted.
HGrTexture Load(const GmCtlTextureCache *cache, uint32_t fileId) {
    char16_t name[4];
    FileIdToNameStream(fileId, 0, name);
    HGrTexture texture = GrTextureCreateFromFile(name, kTextureFlags);
    // Failed loads are counted too.
    ++g_state.loads;
    if (!cache->format || !texture)
        return texture;
    const GmCtlTexCacheFormat &f = *cache->format;
    HGrTexture blank = GrTextureCreateBlank(f.format, ImgSize{f.width, f.height}, 0, kTextureFlags);
    if (!blank)
        return texture;
    GrTextureCopy(blank, ImgPoint{0, 0}, texture, 0);
    HandleClose(HandleOf(texture));
    return blank;
}

// Does not look for an existing entry, so callers must try Find first. The new entry starts with
// no holders. A failed load is cached as a null texture and is not tried again while the entry
// lives.
GmCtlTexCacheEntry *Insert(GmCtlTextureCache *cache, uint32_t fileId) {
    auto *entry = new GmCtlTexCacheEntry{fileId, {}, nullptr, 0};
    ListPairInit(&entry->link);
    entry->texture = Load(cache, fileId);
    HashInsert(cache->table, entry, HashDword(fileId));
    ++cache->count;
    return entry;
}

// Does not look at refs; callers must make sure nobody holds the entry.
void Free(GmCtlTextureCache *cache, GmCtlTexCacheEntry *entry) {
    if (entry->texture)
        HandleClose(HandleOf(entry->texture));
    // The table's links run through the entry, so it has to be unlinked before it is deleted.
    HashRemove(cache->table, entry);
    delete entry;
    ASSERT(cache->count != 0);
    --cache->count;
}

// Hands out a separate handle, so the receiver can close its own without closing the one the entry
// keeps.
HGrTexture Duplicate(HGrTexture texture) {
    return texture ? HandleAs<HGrTexture>(HandleDuplicate(HandleOf(texture))) : nullptr;
}

}  // namespace gmctl_texcache
}  // namespace

using namespace gmctl_texcache;

GmCtlTextureCache *GmCtlTexCacheCreate() {
    auto *cache = new GmCtlTextureCache{nullptr, 0, nullptr};
    cache->table = new CHashTable<GmCtlTexCacheEntry>(offsetof(GmCtlTexCacheEntry, link), kInitialBuckets);
    cache->table->limit = kHashBucketLimit;
    return cache;
}

void GmCtlTexCacheDestroy(GmCtlTextureCache *cache) {
    ASSERT(cache);
    // Each Free removes the last entry, so the loop ends when the list is empty. A held entry
    // trips the assertion.
    while (GmCtlTexCacheEntry *entry = ListLast(&cache->table->all)) {
        ASSERTMSG(entry->refs == 0, "GmCtlTextureCache: an icon texture is still in use");
        Free(cache, entry);
    }
    ASSERT(cache->count == 0);
    delete cache->format;
    delete cache->table;
    delete cache;
}

// Adds one hold, to be matched by one GmCtlTexCacheRelease. With a null texture pointer only the
// hold is taken, and an existing entry keeps its age.
void GmCtlTexCacheAcquire(GmCtlTextureCache *cache, uint32_t fileId, HGrTexture *texture) {
    ASSERT(cache);
    GmCtlTexCacheEntry *entry = Find(cache, fileId);
    if (!entry)
        entry = Insert(cache, fileId);
    ++entry->refs;
    if (texture) {
        *texture = Duplicate(entry->texture);
        Touch(cache, entry);
    }
}

// Takes no further hold: the caller must already have one from GmCtlTexCacheAcquire.
void GmCtlTexCacheGetTexture(GmCtlTextureCache *cache, uint32_t fileId, HGrTexture *texture) {
    ASSERT(cache);
    ASSERT(texture);
    GmCtlTexCacheEntry *entry = Find(cache, fileId);
    ASSERTMSG(entry, "GmCtlTextureCache: the texture of an icon that is not cached");
    ASSERTMSG(entry->refs != 0, "GmCtlTextureCache: the texture of an icon nobody holds");
    *texture = Duplicate(entry->texture);
    Touch(cache, entry);
}

void GmCtlTexCacheRelease(GmCtlTextureCache *cache, uint32_t fileId) {
    ASSERT(cache);
    GmCtlTexCacheEntry *entry = Find(cache, fileId);
    ASSERTMSG(entry, "GmCtlTextureCache: releasing an icon that is not cached");
    ASSERTMSG(entry->refs != 0, "GmCtlTextureCache: releasing an icon nobody holds");
    // Reaching 0 frees nothing and does not change the age; the entry merely becomes open to
    // trimming.
    --entry->refs;
}

// A new entry has refs 0, so a trim may drop it before anyone acquires it. An entry already cached
// keeps its age.
void GmCtlTexCachePreload(GmCtlTextureCache *cache, uint32_t fileId) {
    ASSERT(cache);
    if (!Find(cache, fileId))
        Insert(cache, fileId);
}

// Affects only textures loaded afterwards; cached ones keep the format they have. The caller's
// record is copied and need not outlive the call.
void GmCtlTexCacheSetFormat(GmCtlTextureCache *cache, const GmCtlTexCacheFormat *format) {
    ASSERT(cache);
    if (!format) {
        delete cache->format;
        cache->format = nullptr;
        return;
    }
    if (!cache->format)
        cache->format = new GmCtlTexCacheFormat{};
    *cache->format = *format;
}

void GmCtlTexCacheTrim(GmCtlTextureCache *cache, uint32_t maximum) {
    ASSERT(cache);
    if (cache->count <= maximum)
        return;
    // With 120 entries and a maximum of 100, up to 20 idle entries go, the longest unused first.
    // Held entries are skipped, so the count can stay above the maximum.
    uint32_t toGo = cache->count - maximum;
    GmCtlTexCacheEntry *entry = ListLast(&cache->table->all);
    while (entry && toGo) {
        // Fetched before Free, which deletes the entry and its links.
        GmCtlTexCacheEntry *newer = ListPrev(&cache->table->all, entry);
        if (entry->refs == 0) {
            Free(cache, entry);
            --toGo;
        }
        entry = newer;
    }
}

// The first user creates the shared cache. Each call needs a matching GmCtlTexCacheReleaseModule.
GmCtlTextureCache *GmCtlTexCacheAddRef() {
    if (!g_state.users) {
        ASSERTMSG(!g_state.cache, "GmCtlTextureCache: a second icon cache");
        g_state.cache = GmCtlTexCacheCreate();
    }
    ++g_state.users;
    return g_state.cache;
}

void GmCtlTexCacheReleaseModule() {
    ASSERTMSG(g_state.users != 0, "GmCtlTextureCache: the icon cache released more often than held");
    if (--g_state.users)
        return;
    // Every icon hold must be released before the last user leaves, since destruction asserts on
    // held entries.
    GmCtlTexCacheDestroy(g_state.cache);
    g_state.cache = nullptr;
}

// Null while there are no users; adds no user of its own.
GmCtlTextureCache *GmCtlTexCacheShared() {
    return g_state.cache;
}

void GmCtlTexCachePreloadList(const MsnSkillFilesMsg *list) {
    ASSERT(g_state.cache);
    if (!list)
        return;
    // A null id array is accepted only with a count of 0.
    ASSERT(list->count == 0 || list->fileIds);
    for (uint32_t i = 0; i < list->count; ++i) {
        // The list is the map manifest's, from the server: an id of 0 would
        // name no file and reach the file name's precondition.
        if (list->fileIds[i] == 0 || list->fileIds[i] > kFileMaxId) {
            LogPrintf(1, "GmCtlTextureCache: the manifest's icon list holds the file id %u, skipped",
                      list->fileIds[i]);
            continue;
        }
        GmCtlTexCachePreload(g_state.cache, list->fileIds[i]);
    }
}

void GmCtlTexCacheTrimShared() {
    // Needs at least one user of the shared cache, unlike GmCtlTexCacheShared.
    ASSERT(g_state.cache);
    GmCtlTexCacheTrim(g_state.cache, kSharedTrim);
}

#if VD_TEST_BUILD
uint32_t GmCtlTexCacheCountForTest(const GmCtlTextureCache *cache) {
    return cache->count;
}

uint32_t GmCtlTexCacheBucketsForTest(const GmCtlTextureCache *cache) {
    return HashBucketCount(cache->table);
}

uint32_t GmCtlTexCacheRefsForTest(const GmCtlTextureCache *cache, uint32_t fileId) {
    const GmCtlTexCacheEntry *entry = Find(cache, fileId);
    // 0xFFFFFFFF stands for an icon that is not cached, to tell it from an idle one with 0.
    return entry ? entry->refs : 0xFFFFFFFFu;
}

HGrTexture GmCtlTexCachePeekForTest(const GmCtlTextureCache *cache, uint32_t fileId) {
    const GmCtlTexCacheEntry *entry = Find(cache, fileId);
    // Returns the entry's own handle, not a duplicate, so the caller must not close it.
    return entry ? entry->texture : nullptr;
}

uint32_t GmCtlTexCacheAgeForTest(const GmCtlTextureCache *cache, uint32_t *out, uint32_t max) {
    uint32_t n = 0;
    // Writes file ids from the longest unused to the latest used and stops after max.
    for (GmCtlTexCacheEntry *e = ListLast(&cache->table->all); e && n < max; e = ListPrev(&cache->table->all, e))
        out[n++] = e->fileId;
    return n;
}

uint32_t GmCtlTexCacheLoadsForTest() {
    return g_state.loads;
}

uint32_t GmCtlTexCacheUsersForTest() {
    return g_state.users;
}
#endif
