// The tabard display: a guild's emblem painted on a tabard, in a tall 1:2
// picture. Painting an emblem is costly, so every display shares its
// picture through a registry keyed by the whole description (colour, flags,
// design): the registry hands out small ids, counts each entry's users and
// keeps the entry's material from its first draw to its last user.
#include <algorithm>
#include <cstring>

#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/PoolIdMgr.h"
#include "Engine/Gr/GrMat.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Mdl/CpsApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSharedInt.h"

namespace {
namespace uictl_tabard {

constexpr uint32_t kAllMouseFlags = ~0u;
constexpr uint32_t kOverlayArt = 107270, kOverlayTextureFlags = 16;
constexpr uint32_t kStage = 2048, kMaterialFlags = 992;
constexpr uint32_t kPictureLayer = 5;
constexpr float kMaxWidth = 64;

// Owned by the registry and linked into its table through hashLink. The key must not change after
// insertion, because the entry is filed under its hash. The material is null until a display first
// draws, and is then a handle the entry itself must close.
struct Entry {
    UiTabardKey key;
    CHashLink hashLink;
    uint32_t uses = 0;
    HGrMaterial material = nullptr;
    uint32_t id = 0;
};

struct Registry {
    Registry() { IdMgrInit(&ids); }
    ~Registry() { Clear(); }
    Registry(const Registry &) = delete;
    Registry &operator=(const Registry &) = delete;

    void Clear() {
        // Destroy unlinks the entry from the list being walked, so taking the first one each time
        // ends the loop.
        while (Entry *e = ListFirst(&table.all))
            Destroy(e);
        // The table and the ids are set up afresh, so the registry is usable again at once. Ids
        // handed out earlier no longer stand for their entries.
        HashDestroy(&table);
        HashInitialize(&table, offsetof(Entry, hashLink), kHashMinBuckets);
        IdMgrDestroy(&ids);
        IdMgrInit(&ids);
    }
    void Destroy(Entry *e) {
        // Both the table and the id manager point at the entry, so it leaves them before it is
        // deleted.
        HashRemove(&table, e);
        IdMgrRemove(&ids, e->id);
        if (e->material)
            HandleClose(HandleOf(e->material));
        delete e;
    }
    // Id 0 is refused outright because displays use it for "no tabard". A bad id asserts and
    // yields null, which the callers check.
    Entry *Find(uint32_t id) const {
        const bool valid = IdMgrIsValid(&ids, id) && id != 0;
        ASSERTMSG(valid, "UiTabard: no such id");
        return valid ? static_cast<Entry *>(IdMgrGet(&ids, id)) : nullptr;
    }

    CHashTable<Entry> table{offsetof(Entry, hashLink), kHashMinBuckets};
    CIdMgr ids;
};

// Built on first use; its destructor clears whatever entries remain at exit.
Registry &TheRegistry() {
    static Registry registry;
    return registry;
}

// The key's nine words mixed a word at a time (the byte hash walks 36
// dependent steps; look-ups of existing tabards run every frame a window
// rebuilds its rows): each word scrambled and folded in, then the result
// mixed so that the bucket bits depend on every word.
uint32_t Rotl(uint32_t x, uint32_t r) {
    // r must lie in 1..31, since a shift by 0 would make the other one 32, which is undefined. The
    // calls here use 15 and 13.
    return (x << r) | (x >> (32 - r));
}

// Works on the raw bytes, as does the memcmp in UiTabardAcquire. Every word must therefore be set,
// unused ones to zero, or equal tabards would get separate entries.
uint32_t KeyHash(const UiTabardKey &key) {
    uint32_t words[sizeof key / 4];
    std::memcpy(words, &key, sizeof key);
    uint32_t h = kHashSeed;
    for (uint32_t w : words) {
        w *= 0xCC9E2D51u;
        w = Rotl(w, 15) * 0x1B873593u;
        h = Rotl(h ^ w, 13) * 5 + 0xE6546B64u;
    }
    h ^= sizeof key;
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    return h ^ (h >> 16);
}

// The emblem painted for the key, as a material of one or two textures.
HGrMaterial BuildMaterial(const UiTabardKey &key) {
    // The flag is inverted: set means kind 0. The texture must be created and painted with the
    // same kind.
    const uint32_t kind = (key.flags & kUiTabardSecondKind) ? 0 : 1;
    HGrTexture emblem = CpsCreateEmblemTexture(kind);
    if (!emblem)
        return nullptr;
    CpsEmblem design{};
    static_assert(sizeof design == sizeof key.design);
    std::memcpy(&design, key.design, sizeof design);
    const bool hasDesign = !(key.flags & kUiTabardNoDesign);
    // Without a design the painter draws the colour's own emblem; with
    // neither there is nothing to paint.
    if (hasDesign || key.color)
        CpsDrawEmblem(emblem, kind, hasDesign ? &design : nullptr, key.color);
    GrTextureUnpack(emblem, 1);
    HGrMaterial material = nullptr;
    if (key.flags & kUiTabardOverlay) {
        HGrTexture overlay = GrTextureCreateFromFile(FileIdName(kOverlayArt).name, kOverlayTextureFlags);
        const HGrTexture textures[2] = {emblem, overlay};
        const uint32_t ops[2] = {7, 13}, stages[2] = {kStage, kStage};
        material = GrMaterialCreate(2, textures, ops, stages, nullptr, nullptr, kMaterialFlags, 0);
        if (overlay)
            HandleClose(HandleOf(overlay));
    } else {
        const uint32_t op = 7, stage = kStage;
        material = GrMaterialCreate(1, &emblem, &op, &stage, nullptr, nullptr, kMaterialFlags, 0);
    }
    // The local texture handle is closed on both paths. The material returned belongs to the
    // caller, which must close it.
    HandleClose(HandleOf(emblem));
    return material;
}

class CUiCtlTabard : public CUiCtl {
public:
    static constexpr const char *kProcName = "UiCtlTabard";

    void OnCreate(uintptr_t param) override {
        // The own-guild style takes precedence over the creation parameter. Otherwise param leads
        // to a word holding a UiTabardShow pointer; if that is null the control stays empty, with
        // id 0, until a show message comes.
        if (FrTestStyle(frame, kUiTabardOwnGuild)) {
            FrRegisterMsg(frame, UI_MSG_GUILD_TABARD_REFRESH);
            ShowOwnGuild();
        } else if (const auto *show =
                       reinterpret_cast<const UiTabardShow *>(*reinterpret_cast<const uintptr_t *>(param))) {
            Show(*show);
        }
        FrSetMouseFlags(frame, 0, kAllMouseFlags);
    }
    void OnDestroy() override {
        if (id)
            UiTabardRelease(id);
        id = 0;
    }
    void OnDraw(const FrDrawParams &p) override {
        if (!(p.layers & (1u << kPictureLayer)) || !id)
            return;
        // Painting waits for the first draw by any display of this entry; the others then find the
        // material in the registry. If building fails nothing is stored, so the next draw tries
        // again.
        HGrMaterial material = UiTabardGetMaterial(id);
        if (!material) {
            material = BuildMaterial(UiTabardGetKey(id));
            if (!material)
                return;
            UiTabardSetMaterial(id, material);
        }
        const FrQuadRect q = UiTabardPictureRect(p.width, p.height);
        const FrTexCoord size{1, 1}, origin{0, 0};
        HGrModel model = nullptr;
        FrAddImage(frame, &q, material, &size, &origin, kPictureLayer, &model);
        // Whether duplicated by the registry or just built, this handle is ours to close; the
        // registry holds its own. Closing before the model test covers the early return too.
        HandleClose(HandleOf(material));
        if (!model)
            return;
        // The painted emblem lies upside down in its texture.
        GrTransLoadIdentity(GR_TRANS_TEXTURE);
        // The scale by -1 turns the vertical range 0..1 into 0..-1, and the shift by 1 brings it
        // back as 1..0.
        GrTransScaleTranslate(GR_TRANS_TEXTURE, Vec3{1, -1, 1}, Vec3{0, 1, 0});
        GrModelSetTextureTransform(model, 0);
        HandleClose(HandleOf(model));
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        // Takes the width first, capped at 64, then shrinks both sides if the height doesn't fit.
        // For 100 x 80: w = 64 and h = 128, too tall, so w = 64 * 80 / 128 = 40 and h = 80. The
        // width must be scaled before h is overwritten.
        float w = std::min(m.width, kMaxWidth), h = 2 * w;
        if (h > m.height) {
            w *= m.height / h;
            h = m.height;
        }
        *m.desired = FrSize{w, h};
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id == kUiTabardMsgShow) {
            const UiTabardShow *show = UiArg<kUiTabardMsgShow>(value);
            ASSERTMSG(show, "UiCtlTabard: nothing to show");
            if (show)
                Show(*show);
            return true;
        }
        // Returns false although it acted, unlike the show message, which is reported as handled
        // even when its pointer is null.
        if (msg->id == UI_MSG_GUILD_TABARD_REFRESH) {
            ShowOwnGuild();
            return false;
        }
        return false;
    }

private:
    void ShowOwnGuild() {
        // Without an emblem the current picture stays. The local array is enough, since Show
        // copies the design into its key before returning.
        if (const GuildEmblem *emblem = UiSharedGuildEmblem(UiSharedOwnGuild())) {
            static_assert(sizeof *emblem == sizeof(UiTabardKey::design));
            uint32_t design[7];
            std::memcpy(design, emblem, sizeof design);
            Show(UiTabardShow{0, design});
        }
    }
    void Show(const UiTabardShow &show) {
        // Zeroed first, so that two tabards without a design but with the same colour compare
        // equal byte for byte. The style flags are part of the key, because they change the
        // painted material.
        UiTabardKey key{};
        key.color = show.color;
        if (show.design)
            std::memcpy(key.design, show.design, sizeof key.design);
        else
            key.flags |= kUiTabardNoDesign;
        if (FrTestStyle(frame, kUiTabardStyleOverlay))
            key.flags |= kUiTabardOverlay;
        if (FrTestStyle(frame, kUiTabardStyleSecondKind))
            key.flags |= kUiTabardSecondKind;
        // The new id first: an unchanged tabard keeps its entry and picture.
        const uint32_t next = UiTabardAcquire(key);
        // With one user, the same key goes from 1 use to 2 and back to 1. Releasing first would
        // reach 0 and destroy the picture, only to paint it again.
        if (id)
            UiTabardRelease(id);
        id = next;
        FrInvalidate(frame);
    }

    uint32_t id = 0;
};

}  // namespace uictl_tabard
}  // namespace

uint32_t UiTabardAcquire(const UiTabardKey &key) {
    using namespace uictl_tabard;
    // Each call adds one use and must be matched by one UiTabardRelease. Two displays with equal
    // keys get the same id and a count of 2. A new entry starts without a material.
    Registry &r = TheRegistry();
    const uint32_t hash = KeyHash(key);
    Entry *e = HashFind(&r.table, hash,
                        [&](const Entry *candidate) { return std::memcmp(&candidate->key, &key, sizeof key) == 0; });
    if (!e) {
        e = new Entry;
        e->key = key;
        HashInsert(&r.table, e, hash);
        e->id = IdMgrAdd(&r.ids, e);
    }
    ++e->uses;
    return e->id;
}

void UiTabardRelease(uint32_t id) {
    using namespace uictl_tabard;
    Registry &r = TheRegistry();
    Entry *e = r.Find(id);
    if (!e)
        return;
    ASSERTMSG(e->uses > 0, "UiTabard: released more often than acquired");
    // A count of 2 drops to 1 and the entry stays; 1 drops to 0 and it is destroyed. The test for
    // zero before the decrement keeps the unsigned count from wrapping.
    if (e->uses && --e->uses)
        return;
    r.Destroy(e);
}

// Returns a copy, so it outlives the entry; an unknown id gives an empty key.
UiTabardKey UiTabardGetKey(uint32_t id) {
    using namespace uictl_tabard;
    const Entry *e = TheRegistry().Find(id);
    return e ? e->key : UiTabardKey{};
}

HGrMaterial UiTabardGetMaterial(uint32_t id) {
    using namespace uictl_tabard;
    const Entry *e = TheRegistry().Find(id);
    if (!e || !e->material)
        return nullptr;
    // A duplicate, which the caller must close. Null means the tabard has not been painted yet.
    return HandleAs<HGrMaterial>(HandleDuplicate(HandleOf(e->material)));
}

void UiTabardSetMaterial(uint32_t id, HGrMaterial material) {
    using namespace uictl_tabard;
    ASSERTMSG(material, "UiTabard: no material");
    Entry *e = TheRegistry().Find(id);
    if (!e || !material)
        return;
    // The caller keeps its own handle. Duplicating before closing the old one means that setting
    // the material already held can't release it in between.
    HGrMaterial held = HandleAs<HGrMaterial>(HandleDuplicate(HandleOf(material)));
    if (e->material)
        HandleClose(HandleOf(e->material));
    e->material = held;
}

uintptr_t UiCtlTabardProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace uictl_tabard;
    return UiCtlInstance<CUiCtlTabard>::Proc(msg, value, out);
}

// Fits the largest centred 1:2 picture into w x h. A 100 x 100 area has ratio 1, so the width
// halves to 50 and the rectangle is 25, 0, 75, 100. A 40 x 100 area has ratio 0.4, so the height
// becomes 80 and the rectangle is 0, 10, 40, 90. Empty areas return early, which also avoids
// dividing by zero.
FrQuadRect UiTabardPictureRect(float w, float h) {
    using namespace uictl_tabard;
    if (w <= 0 || h <= 0)
        return FrQuadRect{0, 0, 0, 0};
    const float ratio = w / h;
    float pw = w, ph = h;
    if (ratio > 0.5f)
        pw = w * (0.5f / ratio);
    else
        ph = h * 2 * ratio;
    const float x0 = (w - pw) / 2, y0 = (h - ph) / 2;
    return FrQuadRect{x0, y0, x0 + pw, y0 + ph};
}

#if VD_TEST_BUILD
UiTabardRegistryStats UiTabardStatsForTest() {
    using namespace uictl_tabard;
    const Registry &r = TheRegistry();
    UiTabardRegistryStats s{HashBucketCount(&r.table), 0, 0};
    // Walks every bucket, since the entry total and the longest chain both come from the chain
    // lengths.
    for (uint32_t b = 0; b < r.table.buckets.count; ++b) {
        uint32_t n = 0;
        for (const Entry *e = ListFirst(&r.table.buckets.data[b]); e; e = ListNext(&r.table.buckets.data[b], e))
            ++n;
        s.entries += n;
        s.longestBucket = std::max(s.longestBucket, n);
    }
    return s;
}

void UiTabardResetForTest() {
    using namespace uictl_tabard;
    TheRegistry().Clear();
}

uint32_t UiTabardUsesForTest(uint32_t id) {
    using namespace uictl_tabard;
    const Registry &r = TheRegistry();
    // Checks the id itself instead of using Find, so asking about a released id returns 0 without
    // an assert.
    if (!id || !IdMgrIsValid(&r.ids, id))
        return 0;
    return static_cast<const Entry *>(IdMgrGet(&r.ids, id))->uses;
}
#endif
