// Icons of items, skills and PvP unlocks: four texture caches that keep the
// most recently used pictures, and the 56 x 56 icon cells composed with the
// standard frame overlays into frame image lists.
//
// Thread rules: the frame system's thread only. Misuse asserts.
#pragma once

#include <cstdint>

#include "Base/rtl/Hash.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Gr/GrApi.h"

// ---------------------------------------------------------------------------
// The cache: a hash table of 8 buckets to start with (the byte hash of the
// key's four bytes) and a list of its entries, oldest first. A full cache
// closes its oldest picture for a new one. The pictures are the cache's.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kUiIconPairStride = 340;  // key = second + 340 x first

class CUiIconCache {
public:
    // REQUIRES: capacity != 0.
    explicit CUiIconCache(uint32_t capacity);
    virtual ~CUiIconCache();
    CUiIconCache(const CUiIconCache &) = delete;
    CUiIconCache &operator=(const CUiIconCache &) = delete;

    // A new picture for a key: by default the archive file the key names.
    virtual HGrTexture Create(uint32_t key);
    // For two-part keys; by default the picture of the joined key.
    virtual HGrTexture Create(uint32_t first, uint32_t second);

    uint32_t Count() const { return count; }
    uint32_t Capacity() const { return capacity; }
    // The keys held, oldest first (for tests and diagnostics).
    uint32_t Keys(uint32_t *out, uint32_t max) const;

private:
    struct Entry {
        uint32_t key;
        HGrTexture texture;
        CHashLink hashLink;
        CListLink recentLink;
    };
    friend HGrTexture UiIconCacheGet(CUiIconCache *cache, uint32_t key);
    friend HGrTexture UiIconCacheGetPair(CUiIconCache *cache, uint32_t first, uint32_t second);
    friend void UiIconCacheRemove(CUiIconCache *cache, uint32_t key);
    friend void UiIconCacheClear(CUiIconCache *cache);
    HGrTexture Get(uint32_t key, uint32_t first, uint32_t second, bool pair);
    void Destroy(Entry *entry);

    uint32_t capacity;
    uint32_t count = 0;
    CList<Entry> recent;  // oldest first
    CHashTable<Entry> table;
};

// The picture of a key, owned by the cache: a hit becomes the most recent;
// a miss makes it (closing the oldest when full). REQUIRES: key != 0.
HGrTexture UiIconCacheGet(CUiIconCache *cache, uint32_t key);
// Key second + 340 x first; a miss makes it with Create(first, second).
// REQUIRES: first != 0.
HGrTexture UiIconCacheGetPair(CUiIconCache *cache, uint32_t first, uint32_t second);
void UiIconCacheRemove(CUiIconCache *cache, uint32_t key);
void UiIconCacheClear(CUiIconCache *cache);

// ---------------------------------------------------------------------------
// The four caches and the pictures of game objects. Each Get returns a new
// handle the caller closes.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kUiIconItemCapacity = 54, kUiIconSkillCapacity = 64;

// Where the pictures of items and PvP unlocks come from: the composite
// models' icons, installed by the program (src/Main). Null members (or no
// table) make no picture.
struct UiIconSources {
    HGrTexture (*item)(uint32_t itemId);
    HGrTexture (*tinted)(uint32_t fileId, uint32_t flags, uint32_t dye, uint32_t colorPart);
    HGrTexture (*plain)(uint32_t fileId, uint32_t flags);
};
void UiIconSetSources(const UiIconSources *sources);

// REQUIRES (each): the argument named first is not 0.
HGrTexture UiIconGetItem(uint32_t itemId);
HGrTexture UiIconGetPvpUpgrade(uint32_t index, uint32_t variant);
HGrTexture UiIconGetPvpItem(uint32_t index);
// The item's picture changed: forgotten, then UI_MSG_ITEM_ICON_CHANGED
// with the item id, so that the windows showing it rebuild their pictures.
void UiIconItemChanged(uint32_t itemId);
// Forgotten without a broadcast.
void UiIconItemForget(uint32_t itemId);
// The archive file of a skill's icon: the alternative one for the login
// regions 5 and 6 when it has one.
uint32_t UiSkillIconFileId(uint32_t skill);
// The cache behind each kind, for tests and diagnostics.
CUiIconCache *UiIconItemCache();
CUiIconCache *UiIconPvpUpgradeCache();
CUiIconCache *UiIconPvpItemCache();
CUiIconCache *UiIconSkillCache();

// ---------------------------------------------------------------------------
// Icon cells
// ---------------------------------------------------------------------------
// The overlay cells (image 104946): 0 the frame, 1 an empty icon's frame,
// 2 the mark of a skill with flag bit 2, 3 and 4 marks the callers ask for.
// Startup asserts a second start; Shutdown closes the overlays and the
// placeholder and empties the four caches.
void UiIconStartup();
void UiIconShutdown();
// An image list of 56 x 56 cells: layer 0 the picture, layer 1 the frame
// overlays; style bit 0 the alpha-blended formats.
HFrameImageList UiIconListCreate(uint32_t expectedCount, uint32_t style);
enum UiIconSkillFlags : uint32_t {
    kUiIconGrey = 0x01,         // the picture at a quarter of its saturation
    kUiIconPlaceholder = 0x04,  // the placeholder picture, whatever the skill
    kUiIconMarkA = 0x08,        // overlay cell 3
    kUiIconMarkB = 0x10,        // overlay cell 4
};
void UiIconSetSkill(HFrameImageList list, uint32_t cell, uint32_t skill, uint32_t flags);
// REQUIRES: name not empty.
void UiIconSetImageFile(HFrameImageList list, uint32_t cell, const char16_t *name);
