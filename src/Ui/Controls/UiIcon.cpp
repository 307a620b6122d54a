// The icon caches (a hash look-up and a list move per hit, the oldest
// picture closed when a full cache takes a new one) and the icon cells
// composed over the standard frame overlays.
#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Handle.h"
#include "Const/ConstApi.h"
#include "Ui/Controls/UiCtlInt.h"
#include "Ui/Controls/UiIconApi.h"

namespace {

constexpr uint32_t kTextureFlags = 0x50;
constexpr FrCellSize kCell{56, 56};
constexpr uint32_t kOverlayFile = 104946;
// At 56 by 56 a cell, 256 by 128 pixels hold 4 columns and 2 rows, so the five overlay cells fit.
constexpr FrCellSize kOverlayImage{256, 128};
// UiIconSetSkill picks them by number: 0 over a picture, 1 for an empty slot, 2 for a skill with
// kSkillMarkFlag, 3 for mark A, 4 for mark B.
constexpr uint32_t kOverlayCells = 5;
constexpr uint32_t kPlaceholderFile = 122685;
constexpr uint32_t kSkillMarkFlag = 4;  // the skill's flag word bit 2

// Image-list copy modes: the picture layer, the overlay layer replaced,
// the overlay layer blended over what the cell holds.
constexpr uint32_t kModePicture = 0, kModeOverlay = 2, kModeOverlayBlend = 3;

// Borrowed, not copied: the struct must outlive its use here. While it is null the item and PvP
// caches make null pictures.
const UiIconSources *g_sources = nullptr;

// The image-list calls that compose a cell (a test records them).
constexpr UiIconCellOps kFrameOps = {FrImgListSetImage, FrImgListCopyCell, FrImgListGetCellRect,
                                     GrTextureAdjustColors};
const UiIconCellOps *g_ops = &kFrameOps;

HGrTexture FromFile(uint32_t fileId) {
    const FileIdName name(fileId);
    return GrTextureCreateFromFile(name.name, kTextureFlags);
}

class ItemCache final : public CUiIconCache {
public:
    ItemCache() : CUiIconCache(kUiIconItemCapacity) {}
    HGrTexture Create(uint32_t key) override {
        return g_sources && g_sources->item ? g_sources->item(key) : nullptr;
    }
};

class PvpUpgradeCache final : public CUiIconCache {
public:
    PvpUpgradeCache() : CUiIconCache(kUiIconItemCapacity) {}
    using CUiIconCache::Create;
    // Takes the two parts separately because the table look-up needs the index alone and the
    // variant goes to the source. The using line keeps the one-key Create visible, which this
    // override would otherwise hide.
    HGrTexture Create(uint32_t first, uint32_t second) override {
        const PvpUpgradeDef *def = ConstGetPvpUpgrade(first);
        if (!def || !g_sources || !g_sources->tinted)
            return nullptr;
        return g_sources->tinted(def->modelFile, def->flags, def->dye, second);
    }
};

class PvpItemCache final : public CUiIconCache {
public:
    PvpItemCache() : CUiIconCache(kUiIconItemCapacity) {}
    HGrTexture Create(uint32_t key) override {
        const PvpItemDef *def = ConstGetPvpItem(key);
        if (!def || !g_sources || !g_sources->plain)
            return nullptr;
        return g_sources->plain(def->modelFile, def->flags);
    }
};

class SkillCache final : public CUiIconCache {
public:
    SkillCache() : CUiIconCache(kUiIconSkillCapacity) {}
    // The cache is keyed by skill, not by file, so two skills with the same icon file take an
    // entry each.
    HGrTexture Create(uint32_t key) override { return CUiIconCache::Create(UiSkillIconFileId(key)); }
};

ItemCache g_items;
PvpUpgradeCache g_upgrades;
PvpItemCache g_pvpItems;
SkillCache g_skills;

HFrameImageList g_overlays = nullptr;
// Loaded when the first placeholder cell is drawn and kept until UiIconShutdown. A failed load
// leaves it null and is tried again next time.
HGrTexture g_placeholder = nullptr;

// The cache keeps its own handle and the caller closes this one, so an eviction does not take the
// picture from a caller still showing it.
HGrTexture NewHandle(HGrTexture texture) {
    return texture ? reinterpret_cast<HGrTexture>(HandleDuplicate(HandleOf(texture))) : nullptr;
}

}  // namespace

// Entries carry their own links for both the list and the table, hence the two offsets.
CUiIconCache::CUiIconCache(uint32_t capacity) : capacity(capacity) {
    ASSERTMSG(capacity != 0, "UiIcon: a cache of no entries");
    ListInitOffset(&recent, offsetof(Entry, recentLink));
    HashInitialize(&table, offsetof(Entry, hashLink), kHashMinBuckets);
}

CUiIconCache::~CUiIconCache() {
    UiIconCacheClear(this);
}

HGrTexture CUiIconCache::Create(uint32_t key) {
    return FromFile(key);
}

// Must build the same key as UiIconCacheGetPair. The second part has to stay below the stride: (1,
// stride + 5) and (2, 5) would give one key.
HGrTexture CUiIconCache::Create(uint32_t first, uint32_t second) {
    return Create(second + kUiIconPairStride * first);
}

// Writes the keys from the oldest use to the latest, stops at max, and returns how many were
// written.
uint32_t CUiIconCache::Keys(uint32_t *out, uint32_t max) const {
    uint32_t n = 0;
    for (Entry *e = ListFirst(&recent); e && n < max; e = ListNext(&recent, e))
        out[n++] = e->key;
    return n;
}

// The entry leaves the table and the list before it is freed, because both run through links
// inside it. It must already be counted.
void CUiIconCache::Destroy(Entry *entry) {
    HashRemove(&table, entry);
    ListUnlink(&recent, entry);
    if (entry->texture)
        HandleClose(HandleOf(entry->texture));
    delete entry;
    --count;
}

// The list runs from the oldest use to the latest. With capacity 3 and A, B, C held, a hit on A
// leaves B, C, A, and a miss on D then drops B. The handle returned stays the cache's own.
HGrTexture CUiIconCache::Get(uint32_t key, uint32_t first, uint32_t second, bool pair) {
    if (Entry *hit = HashFindDword(&table, &Entry::key, key)) {
        ListUnlink(&recent, hit);
        ListPushBack(&recent, hit);
        return hit->texture;
    }
    auto *entry = new Entry{key, nullptr, {}, {}};
    // A null picture is stored like any other, so a failed load is not repeated until its entry is
    // removed or evicted.
    entry->texture = pair ? Create(first, second) : Create(key);
    HashInsert(&table, entry, HashDword(key));
    if (count < capacity)
        ++count;
    else if (Entry *oldest = ListFirst(&recent)) {
        ++count;  // Destroy counts it off again
        Destroy(oldest);
    }
    // Linked only after the eviction, so the new entry can't be picked as the oldest.
    ListPushBack(&recent, entry);
    return entry->texture;
}

HGrTexture UiIconCacheGet(CUiIconCache *cache, uint32_t key) {
    ASSERTMSG(key != 0, "UiIcon: a picture of key 0");
    return cache && key ? cache->Get(key, 0, 0, false) : nullptr;
}

// Passes the joined key for the look-up and both parts for Create. To remove such an entry,
// UiIconCacheRemove needs the joined key.
HGrTexture UiIconCacheGetPair(CUiIconCache *cache, uint32_t first, uint32_t second) {
    ASSERTMSG(first != 0, "UiIcon: a picture of first part 0");
    return cache && first ? cache->Get(second + kUiIconPairStride * first, first, second, true) : nullptr;
}

void UiIconCacheRemove(CUiIconCache *cache, uint32_t key) {
    if (!cache)
        return;
    if (CUiIconCache::Entry *e = HashFindDword(&cache->table, &CUiIconCache::Entry::key, key))
        cache->Destroy(e);
}

void UiIconCacheClear(CUiIconCache *cache) {
    if (!cache)
        return;
    // Takes the head afresh each time, since Destroy frees the entry and its link with it.
    while (CUiIconCache::Entry *e = ListFirst(&cache->recent))
        cache->Destroy(e);
}

void UiIconSetSources(const UiIconSources *sources) {
    g_sources = sources;
}

HGrTexture UiIconGetItem(uint32_t itemId) {
    ASSERTMSG(itemId != 0, "UiIcon: item 0");
    return itemId ? NewHandle(UiIconCacheGet(&g_items, itemId)) : nullptr;
}

HGrTexture UiIconGetPvpUpgrade(uint32_t index, uint32_t variant) {
    ASSERTMSG(index != 0, "UiIcon: PvP upgrade 0");
    return index ? NewHandle(UiIconCacheGetPair(&g_upgrades, index, variant)) : nullptr;
}

HGrTexture UiIconGetPvpItem(uint32_t index) {
    ASSERTMSG(index != 0, "UiIcon: PvP item 0");
    return index ? NewHandle(UiIconCacheGet(&g_pvpItems, index)) : nullptr;
}

// The entry goes before the message is sent, so a listener that asks for the icon in response gets
// a newly made picture, not the old one.
void UiIconItemChanged(uint32_t itemId) {
    UiIconCacheRemove(&g_items, itemId);
    FrSendUiMsg(UI_MSG_ITEM_ICON_CHANGED, UiWord<UI_MSG_ITEM_ICON_CHANGED>(itemId), nullptr);
}

// Drops the picture without telling the frames.
void UiIconItemForget(uint32_t itemId) {
    UiIconCacheRemove(&g_items, itemId);
}

CUiIconCache *UiIconItemCache() {
    return &g_items;
}
CUiIconCache *UiIconPvpUpgradeCache() {
    return &g_upgrades;
}
CUiIconCache *UiIconPvpItemCache() {
    return &g_pvpItems;
}
CUiIconCache *UiIconSkillCache() {
    return &g_skills;
}

void UiIconStartup() {
    ASSERTMSG(!g_overlays, "UiIcon: started twice");
    if (g_overlays)
        return;
    const FileIdName name(kOverlayFile);
    g_overlays = FrImgListCreateGrid(ImgFormat(0), 7, 18, &kCell, &kOverlayImage, name.name, kOverlayCells);
}

// Clearing the pointers lets UiIconStartup run again. Emptying the caches here leaves their static
// destructors nothing to close at exit, unless icons are fetched afterwards.
void UiIconShutdown() {
    HandleCloseSafe(HandleOf(g_overlays));
    HandleCloseSafe(HandleOf(g_placeholder));
    g_overlays = nullptr;
    g_placeholder = nullptr;
    UiIconCacheClear(&g_items);
    UiIconCacheClear(&g_upgrades);
    UiIconCacheClear(&g_pvpItems);
    UiIconCacheClear(&g_skills);
}

HFrameImageList UiIconListCreate(uint32_t expectedCount, uint32_t style) {
    // Only bit 0 of style is read; it selects the settings of both layers.
    const bool blended = style & 1;
    const HFrameImageList list = blended ? FrImgListCreate(ImgFormat(15), 7, 18, &kCell, expectedCount)
                                         : FrImgListCreate(ImgFormat(21), 0, 0x100000, &kCell, expectedCount);
    FrImgListAddLayer(list, ImgFormat(0), 7, blended ? 18 : 0);
    FrImgListSetMaterialParams(list, 2, 0);
    return list;
}

// The order matters: kModeOverlay replaces the overlay layer, so the marks that blend over it must
// follow. The placeholder flag wins over a skill, and skill 0 sets only the overlay, leaving the
// picture layer as it was. UiIconStartup must have made g_overlays first.
void UiIconSetSkill(HFrameImageList list, uint32_t cell, uint32_t skill, uint32_t flags) {
    static constexpr GrPoint kOrigin{0, 0}, kInside{4, 4};
    if (flags & kUiIconPlaceholder) {
        if (!g_placeholder) {
            const FileIdName name(kPlaceholderFile);
            g_placeholder = GrTextureCreateFromFile(name.name, 0);
        }
        g_ops->setImage(list, cell, g_placeholder, &kOrigin, 0, kModePicture);
        g_ops->copyCell(list, cell, g_overlays, 0, kModeOverlay);
    } else if (skill) {
        // This handle belongs to the cache and is not closed here, unlike the picture in
        // UiIconSetImageFile.
        g_ops->setImage(list, cell, UiIconCacheGet(&g_skills, skill), &kInside, 0, kModePicture);
        g_ops->copyCell(list, cell, g_overlays, 0, kModeOverlay);
        const SkillDef *def = ConstGetSkill(skill);
        if (def && (def->flags & kSkillMarkFlag))
            g_ops->copyCell(list, cell, g_overlays, 2, kModeOverlayBlend);
    } else {
        g_ops->copyCell(list, cell, g_overlays, 1, kModeOverlay);
    }
    // Mark A is copied after mark B, so with both flags set it blends over B.
    if (flags & kUiIconMarkB)
        g_ops->copyCell(list, cell, g_overlays, 4, kModeOverlayBlend);
    if (flags & kUiIconMarkA)
        g_ops->copyCell(list, cell, g_overlays, 3, kModeOverlayBlend);
    // Greyed: the cell's picture at a quarter of its saturation, hue and
    // brightness kept.
    if (flags & kUiIconGrey) {
        // Works on the picture read back from the cell, not on the cached texture that other cells
        // use. This handle is ours to close; when there is none the cell stays ungreyed.
        if (HGrTexture picture = g_ops->getCellRect(list, cell, 0)) {
            g_ops->adjustColors(picture, 0, 1.0f, 0, 0.25f, 1.0f);
            g_ops->setImage(list, cell, picture, &kOrigin, 0, kModePicture);
            HandleClose(HandleOf(picture));
        }
    }
}

// Loads the file on each call, past the caches, and closes its handle once the cell has been set.
void UiIconSetImageFile(HFrameImageList list, uint32_t cell, const char16_t *name) {
    ASSERTMSG(name && *name, "UiIcon: no file name");
    if (!name || !*name)
        return;
    static constexpr GrPoint kOrigin{0, 0};
    const HGrTexture picture = GrTextureCreateFromFile(name, kTextureFlags);
    g_ops->setImage(list, cell, picture, &kOrigin, 0, kModePicture);
    HandleCloseSafe(HandleOf(picture));
    g_ops->copyCell(list, cell, g_overlays, 0, kModeOverlay);
}

#if VD_TEST_BUILD
void UiIconSetCellOpsForTest(const UiIconCellOps *ops) {
    g_ops = ops ? ops : &kFrameOps;
}
#endif
