// Composites: handles, equipment and link slots, costume overrides, the
// build queue, and the simple and non-player-character composites.
#include "Engine/Mdl/CpsApi.h"
#include "Engine/Mdl/CpsInt.h"

#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Const/ConstApi.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Mdl/MdlApi.h"

namespace {

constexpr uint32_t kCostumeParts = 4;
constexpr uint32_t kProfessionColumns = 10;
// Lies outside the 1..10 range UpdateOverride accepts, so a composite that keeps the base
// GetProfession gets no costume overrides.
constexpr uint32_t kNoProfession = 11;
constexpr uint32_t kMaxAgentIds = 8;
constexpr uint32_t kNpcComposite = 0x4;      // character data flag: built from composite ids
constexpr uint32_t kNpcFlatModel = 0x8000;   // model flag 4 outside instance type 0, sound variable set
constexpr uint32_t kNpcSoundVar = 0xD0997AE3;
constexpr uint32_t kPartModelFlags = 2;
constexpr uint32_t kCacheTextureFlags = 0x40;

// A skin texture shared by every model of one non-player-character
// definition.
struct SkinEntry {
    uint32_t key;
    uint32_t reserved;
    // Owned by the cache and closed by EmptySkinCache; CpsMonsterCreate duplicates it for each
    // use.
    HGrTexture texture;
};

struct CpsModelState {
    // Plain pointers without a reference: the constructor adds, the destructor removes.
    // CpsItemChanged walks this list, and its running empty triggers EmptyCaches.
    CArray<CIComposite *> all;    // construction order
    // Holds no references either; CIComposite::queued mirrors membership, so the two must change
    // together.
    CArray<CIComposite *> queue;  // work pending, each at most once
    // Holds one reference, taken and given back in CpsSetCurrent.
    CIComposite *current = nullptr;
    CpsClientQueries queries{};
    CArray<SkinEntry> skins;
#if VD_TEST_BUILD
    const CpsCostumeTablesForTest *costume = nullptr;
#endif
};
CpsModelState g_cps;

// "None" answers of the client queries nobody registered.
uint32_t NoEnum(uint32_t, uint32_t *, uint32_t *id) {
    // Clears the id for callers that read it anyway; the 0 returned ends the loop in
    // AgentCompositeIds with no ids.
    if (id)
        *id = 0;
    return 0;
}
uint32_t NoWord(uint32_t) {
    return 0;
}
const uint32_t *NoWords(uint32_t) {
    return nullptr;
}
uint32_t NoField(uint32_t, uint32_t) {
    return 0;
}
uint32_t NoItem(uint32_t, CpsItemData *) {
    return 0;
}
uint32_t NoInstance() {
    return 0;
}
uint32_t NoEmblem(uint32_t, CpsEmblem *) {
    return 0;
}

CpsClientQueries WithNoneAnswers(const CpsClientQueries &q) {
    CpsClientQueries r = q;
    r.enumCompositeData = q.enumCompositeData ? q.enumCompositeData : NoEnum;
    r.agentGetHue = q.agentGetHue ? q.agentGetHue : NoWord;
    r.agentGetCharacterData = q.agentGetCharacterData ? q.agentGetCharacterData : NoWords;
    r.getCharacterData = q.getCharacterData ? q.getCharacterData : NoWords;
    r.appearanceDecodeField = q.appearanceDecodeField ? q.appearanceDecodeField : NoField;
    r.itemGetData = q.itemGetData ? q.itemGetData : NoItem;
    r.getInstanceType = q.getInstanceType ? q.getInstanceType : NoInstance;
    r.guildGetEmblem = q.guildGetEmblem ? q.guildGetEmblem : NoEmblem;
    return r;
}

const CpsClientQueries &Queries() {
    // agentGetHue doubles as the "table filled" mark: WithNoneAnswers never leaves it null, so the
    // defaults are laid in once, on the first use before any registration.
    if (!g_cps.queries.agentGetHue)
        g_cps.queries = WithNoneAnswers(CpsClientQueries{});
    return g_cps.queries;
}

bool RemoveFrom(CArray<CIComposite *> *list, CIComposite *c) {
    for (uint32_t i = 0; i < ArrayGetCount(list); ++i) {
        if (*ArrayAt(list, i) != c)
            continue;
        ArrayMoveElements(list, i, i + 1, ArrayGetCount(list) - i - 1);
        ArrayTruncate(list, ArrayGetCount(list) - 1);
        return true;
    }
    return false;
}

void CloseModel(HModel *model) {
    if (*model)
        HandleClose(HandleOf(*model));
    *model = nullptr;
}

// The result is a handle of the caller's own, to be closed separately from the composite's.
HModel DupModel(HModel model) {
    return model ? HandleAs<HModel>(HandleDuplicate(HandleOf(model))) : nullptr;
}

void CloseTexture(HGrTexture texture) {
    if (texture)
        HandleClose(HandleOf(texture));
}

void EmptySkinCache() {
    for (uint32_t i = 0; i < ArrayGetCount(&g_cps.skins); ++i)
        CloseTexture(ArrayAt(&g_cps.skins, i)->texture);
    ArrayDestroy(&g_cps.skins);
}

// Both caches go together: the component textures and the skins.
void EmptyCaches() {
    CpsTextureCacheEmpty();
    EmptySkinCache();
}

// The costume table's row (1..23) whose part 0 in column equals id; 0 none.
uint32_t CostumeFindRow(uint32_t id, uint32_t column) {
    // A search for 0 could hit a table entry that holds 0; answering 0 at once keeps "no costume"
    // apart from a real row.
    if (id == 0)
        return 0;
#if VD_TEST_BUILD
    if (const CpsCostumeTablesForTest *t = g_cps.costume) {
        // The test table is indexed from 0 but rows are reported from 1, so a match at index 0
        // returns 1; CostumePart takes the 1 off again.
        for (uint32_t row = 0; row < t->costumeRows; ++row)
            if (t->costume[row][column][0] == id)
                return row + 1;
        return 0;
    }
#endif
    for (uint32_t row = 1; row <= kConstCostumeRows; ++row)
        if (ConstCostumeGetPart(row, 0, column) == id)
            return row;
    return 0;
}

// Expects a row found by CostumeFindRow, not 0; column is the profession minus 1.
uint32_t CostumePart(uint32_t row, uint32_t part, uint32_t column) {
#if VD_TEST_BUILD
    if (const CpsCostumeTablesForTest *t = g_cps.costume) {
        ASSERT(row >= 1 && row <= t->costumeRows);
        return t->costume[row - 1][column][part];
    }
#endif
    return ConstCostumeGetPart(row, part, column);
}

// The headgear table's row (1..59) whose entry in column equals id; 0 none.
uint32_t HeadgearFind(uint32_t id, uint32_t column) {
    if (id == 0)
        return 0;
#if VD_TEST_BUILD
    if (const CpsCostumeTablesForTest *t = g_cps.costume) {
        for (uint32_t row = 0; row < t->headgearRows; ++row)
            if (t->headgear[row][column] == id)
                return row + 1;
        return 0;
    }
#endif
    return ConstCostume2Find(id, column);
}

uint32_t HeadgearEntry(uint32_t row, uint32_t column) {
#if VD_TEST_BUILD
    if (const CpsCostumeTablesForTest *t = g_cps.costume) {
        ASSERT(row >= 1 && row <= t->headgearRows);
        return t->headgear[row - 1][column];
    }
#endif
    return ConstCostume2Get(row, column);
}

// The costume part that covers each slot 0..6 (none: kCostumeParts).
constexpr uint32_t kCostumePartOfSlot[7] = {kCostumeParts, kCostumeParts, 3, 1, kCostumeParts, 0, 2};
// The slots slot 7 covers, in the order they are set again.
constexpr uint32_t kCostumeCovered[4] = {5, 3, 6, 2};

// Overwrites the whole record, flags included, so an override's file and flags have to be laid on
// again afterwards, as SetSlotItem and ItemChanged do.
void SlotFromItem(CompositeSlot *slot, const CpsItemData &item) {
    slot->file = item.file;
    slot->holdKind = item.holdKind;
    slot->colorPart = item.colorPart;
    slot->dye = item.dye;
    slot->reserved = item.reserved;
    slot->flags = item.flags;
}

// Leaves the flags alone: the custom colour bit of an overridden slot comes from kCpsOverrideFlags
// instead.
void CopyDye(CompositeSlot *to, const CompositeSlot &from) {
    to->dye = from.dye;
    to->colorPart = from.colorPart;
}

// Up to eight composite ids of the agent's definition; logs when the list
// may have been cut.
uint32_t AgentCompositeIds(uint32_t agentId, uint32_t ids[kMaxAgentIds]) {
    uint32_t count = 0, cursor = 0;
    // The bound is tested before the query writes to ids[count], so nothing lands past the array.
    // A ninth id is never asked for, so a full array may mean exactly eight ids or more.
    while (count < kMaxAgentIds && Queries().enumCompositeData(agentId, &cursor, &ids[count]))
        ++count;
    if (count == kMaxAgentIds)
        LogPrintf(1,
                  "CharCliCharacterEnumCompositeData() returned more than %u composite ids and the model geometry "
                  "was truncated.",
                  kMaxAgentIds - 1);
    return count;
}

HModel CreateModelOrPlaceholder(uint32_t fileId, const Vec3 &position, uint32_t flags, const HGrTexture *textures) {
    if (fileId == 0)
        return ModelCreate(u"", position, flags, textures);
    return ModelCreate(FileIdName(fileId).name, position, flags, textures);
}

// The last step of both creation functions. The caller gets its own duplicate of the model handle;
// the scale is only reported here, so it must already be set on the model.
HComposite Finish(CIComposite *c, HModel *model, float scale, float *scaleOut) {
    ASSERTMSG(c->model, "composite without a model");
    if (model)
        *model = DupModel(c->model);
    if (scaleOut)
        *scaleOut = scale;
    return CpsHandleCreate(c);
}

CIComposite *Required(HComposite composite) {
    // CpsObjectOf would answer a null handle with the current composite; functions that go through
    // here demand an explicit one.
    ASSERTMSG(composite, "composite handle required");
    CIComposite *c = CpsObjectOf(composite);
    ASSERT(c);
    return c;
}

}  // namespace

// ---------------------------------------------------------------------------
// The composite object
// ---------------------------------------------------------------------------
CIComposite::CIComposite() {
    ArrayPush(&g_cps.all, this);
}

CIComposite::~CIComposite() {
    CloseModel(&model);
    for (HModel &part : partModels)
        CloseModel(&part);
    // Must come before the count test below, which asks whether this was the last composite.
    RemoveFrom(&g_cps.all, this);
    // The queue holds no reference, so a composite that dies with work pending has to take its
    // pointer out itself.
    if (queued)
        RemoveFrom(&g_cps.queue, this);
    if (ArrayGetCount(&g_cps.all) == 0)
        EmptyCaches();
}

uint32_t CpsHoldKindLinkSlot(uint32_t holdKind) {
    // Several hold kinds share a link, so a newly added item can take the link from another slot.
    // Callers must test for kCpsNoLink before they pass the result to SetLinkSlot, which asserts
    // on it.
    switch (holdKind) {
    case 1: case 2: case 6: case 22: case 26: case 27: case 28: case 36: case 42: return 1;
    case 5: case 12: case 15: case 35: return 0;
    case 16: return 2;
    case 24: return 3;
    case 32: return kCpsLinkBoth;
    default: return kCpsNoLink;
    }
}

void CIComposite::Queue() {
    // The flag stands in for a search of the queue; CpsUpdate clears it when the composite is
    // done.
    if (queued)
        return;
    ArrayPush(&g_cps.queue, this);
    queued = true;
}

void CIComposite::SetLinkSlot(uint32_t link, uint32_t source) {
    if (link == kCpsLinkBoth) {
        SetLinkSlot(0, source);
        SetLinkSlot(1, source);
        return;
    }
    ASSERTMSG(link < kCpsLinkSlotCount, "link slot above 3");
    if (link >= kCpsLinkSlotCount)
        return;
    linkSources[link] = static_cast<uint8_t>(source);
    // Marked even when the source is the same slot as before, since the item in that slot may have
    // changed. Link 2, for example, sets bit 0x4, and the model is exchanged only when Update
    // runs.
    linkDirty |= 1u << link;
    Queue();
}

uint32_t CIComposite::GetItemClassFlags(uint32_t slot) {
    ASSERT(slot < kCpsSlotCount);
    // Both are tested because a costume override can give a slot a file while its item id is 0.
    if (itemIds[slot] == 0 && slots[slot].file == 0)
        return 0;
    uint32_t link = CpsHoldKindLinkSlot(slots[slot].holdKind);
    if (link == kCpsNoLink)
        return 0;
    if (link == kCpsLinkBoth)
        link = 0;
    // Another slot may have taken the link since, and the part model is null until Update has
    // built it; either case answers 0.
    return linkSources[link] == slot && partModels[link] ? ModelGetFileFlags(partModels[link]) : 0;
}

void CIComposite::AddItem(uint32_t slot) {
    // Reads the slot's record, so SetSlotItem has to store the new record before it calls this.
    const uint32_t link = CpsHoldKindLinkSlot(slots[slot].holdKind);
    if (link == kCpsNoLink)
        return;
    // The file is the server's item's: an item without one shows nothing.
    if (!slots[slot].file) {
        LogRateLimited(2, __FILE__, __LINE__, "Composite: item %u in slot %u has no model file", itemIds[slot], slot);
        return;
    }
    SetLinkSlot(link, slot);
}

void CIComposite::RefreshItem(uint32_t slot) {
    // Keeps the link assignments and only marks for rebuilding the links that already show this
    // slot.
    for (uint32_t k = 0; k < kCpsLinkSlotCount; ++k)
        if (linkSources[k] == slot)
            linkDirty |= 1u << k;
    Queue();
}

void CIComposite::RemoveItem(uint32_t slot) {
    // The old item's hold kind tells which link to clear, so this must run before the slot's
    // record is overwritten.
    const uint32_t link = CpsHoldKindLinkSlot(slots[slot].holdKind);
    // An item without a file was never linked.
    if (link == kCpsNoLink || !slots[slot].file)
        return;
    SetLinkSlot(link, kCpsLinkSourceNone);
}

uint32_t CIComposite::AcceptPartModel(HModel) {
    // A derived class may return 0 to refuse the part; BuildLinkSlot then closes it and leaves the
    // link empty.
    return 1;
}

uint32_t CIComposite::GetProfession() {
    return kNoProfession;
}

void CIComposite::BuildLinkSlot(uint32_t k) {
    const uint32_t location = kCpsLinkLocations[k];
    // The old part goes first, so each early return below leaves the link empty instead of showing
    // the previous item.
    if (partModels[k]) {
        ModelUnlink(model, location, partModels[k]);
        CloseModel(&partModels[k]);
    }
    const uint32_t source = linkSources[k];
    if (source == kCpsLinkSourceNone)
        return;
    const CompositeSlot &slot = slots[source];
    // A part not downloaded yet stays away until the slot changes again.
    if (slot.file == 0 || !FileIdExists(nullptr, slot.file, 0))
        return;
    HModel part = ModelCreate(FileIdName(slot.file).name, Vec3{0, 0, 0}, kPartModelFlags, nullptr);
    ASSERTMSG(part, "part model not created");
    if (!AcceptPartModel(part)) {
        CloseModel(&part);
        return;
    }
    // Characters far from the usual height hold their items scaled, within
    // a fifth either way.
    float scale = ModelGetDefaultScale(model);
    // A default scale other than 1 is used as it stands, with no clamp. Otherwise the height
    // decides: 60 lies within 48..96 and keeps scale 1; 40 gives 0.56, raised to 0.8; 100 gives
    // 1.39, cut to 1.2. With these bounds a height outside the band always ends at 0.8 or 1.2.
    if (scale == 1.0f) {
        float radius = 0, top = 0, bottom = 0;
        ModelGetExtents(model, 0, &radius, &top, &bottom);
        const float height = (top - bottom) * ModelGetScale(model);
        if (height < 48.0f || height > 96.0f) {
            scale = height / 72.0f;
            scale = scale < 0.8f ? 0.8f : scale > 1.2f ? 1.2f : scale;
        }
    }
    ModelSetScale(part, scale);
    ModelLink(model, location, part, 0);
    // From here the composite owns the part's handle; the colour steps below may return early
    // without closing it.
    partModels[k] = part;

    // An undyed item keeps the colours of its file.
    if (ConstItemColorIsNone(slot.dye, slot.flags))
        return;
    HGrTexture armour = nullptr, mask = nullptr;
    ModelGetTexture(part, 1, &armour, &mask);
    // A mask can be returned without an armour texture, so it is closed on this path too.
    if (!armour) {
        LogPrintf(2, "Linked item specifies a custom color but uses a model file %xthat does not define an armor texture.",
                  slot.file);
        CloseTexture(mask);
        return;
    }
    ColorShift c{};
    ConstItemColorGet(slot.dye, slot.flags, slot.colorPart, &c);
    if (mask) {
        // The dye shows only where the mask lets it.
        HGrTexture dyed = GrTextureDuplicate(armour);
        // Only the duplicate is recoloured, so armour still has its undyed pixels when the masked
        // result is copied back over it.
        GrTextureAdjustColors(dyed, c.brightness, c.contrast, c.hue, c.saturation, c.value);
        GrTextureCopy(dyed, ImgPoint{0, 0}, mask, 4);
        GrTextureCopy(armour, ImgPoint{0, 0}, dyed, 3);
        CloseTexture(dyed);
    } else {
        GrTextureAdjustColors(armour, c.brightness, c.contrast, c.hue, c.saturation, c.value);
    }
    CloseTexture(mask);
    CloseTexture(armour);
}

uint32_t CIComposite::Update() {
    if (!linkDirty)
        return 1;
    // Handles each marked link in one call, lowest first. With linkDirty 0x5, link 0 is built,
    // link 1 skipped, link 2 built, and the loop ends as the mask is 0. A bit above 3 would
    // survive the four shifts and trip the assert.
    for (uint32_t k = 0; k < kCpsLinkSlotCount && linkDirty; ++k) {
        const bool dirty = linkDirty & 1;
        linkDirty >>= 1;
        if (dirty)
            BuildLinkSlot(k);
    }
    ASSERTMSG(linkDirty == 0, "link dirty bits above the link slots");
    linkDirty = 0;
    return 1;
}

// The costume override of slot; itemFile is the file word of the item being
// put into slot 7 or 8. Returns whether the slot counts as changed.
bool CIComposite::UpdateOverride(uint32_t slot, uint32_t itemFile) {
    if (slot >= kCpsSlotCount)
        return false;
    const uint32_t profession = GetProfession();
    // Leaves overrides[slot] untouched, so a composite that never had a profession in range keeps
    // its initial zeros.
    if (profession < 1 || profession > kProfessionColumns)
        return false;
    const uint32_t column = profession - 1;
    uint32_t value = 0;
    // The costume and headgear slots are overridden by their own item's file; that is what gives
    // them the override flags in SetSlotItem.
    if (slot == kCpsSlotCostume || slot == kCpsSlotHeadgear) {
        value = itemFile;
    } else if (slot < 7 && kCostumePartOfSlot[slot] < kCostumeParts) {
        // The worn costume is looked up in column 0, then the part is read from the same row in
        // the wearer's column. For slot 5 and profession 3 that is part 0 of column 2. Slot 7's id
        // and record must therefore be stored before the covered slots are evaluated.
        if (itemIds[kCpsSlotCostume]) {
            const uint32_t row = CostumeFindRow(slots[kCpsSlotCostume].file, 0);
            value = row ? CostumePart(row, kCostumePartOfSlot[slot], column) : 0;
        }
    } else if (slot == 4) {
        if (itemIds[kCpsSlotHeadgear]) {
            const uint32_t row = HeadgearFind(slots[kCpsSlotHeadgear].file, 0);
            value = row ? HeadgearEntry(row, column) : 0;
        }
    }
    // False only when the override was 0 and stays 0. A nonzero override counts as changed even if
    // equal, so setting the same costume again also sets the covered slots again.
    const bool changed = value != overrides[slot] || value != 0;
    overrides[slot] = value;
    return changed;
}

// Sets the covered slots again with the items they already hold, which makes SetSlotItem recompute
// their overrides. The recursion stops after one level, since slots 2 to 6 cover nothing. Dye 0
// leaves the colour to the item or the costume.
void CIComposite::ReevaluateCovered(uint32_t slot) {
    if (slot == kCpsSlotHeadgear) {
        SetSlotItem(4, itemIds[4], 0);
    } else if (slot == kCpsSlotCostume) {
        for (uint32_t covered : kCostumeCovered)
            SetSlotItem(covered, itemIds[covered], 0);
    }
}

void CIComposite::SetSlotItem(uint32_t slot, uint32_t itemId, uint32_t dye) {
    ASSERTMSG(slot < kCpsSlotCount, "slot above 8");
    if (slot >= kCpsSlotCount)
        return;
    const CpsItemData item = itemId ? CpsItemGet(itemId) : CpsItemData{};
    // Must precede the read of overrides[slot], which it updates. Without an item the file passed
    // is 0, so emptying slot 7 or 8 clears its override.
    const bool overrideChanged = UpdateOverride(slot, item.file);
    const uint32_t override = overrides[slot];

    // An empty slot under a costume does not end here: its override is nonzero, so it goes on to
    // get a record and a link of its own.
    if (itemId == 0 && override == 0) {
        // The slot was empty and stays so; nothing is queued.
        if (itemIds[slot] == 0 && !overrideChanged)
            return;
        RemoveItem(slot);
        slots[slot] = CompositeSlot{};
        // Cleared before ReevaluateCovered, because UpdateOverride reads this id to tell whether a
        // costume or headgear is worn.
        itemIds[slot] = 0;
        if (overrideChanged)
            ReevaluateCovered(slot);
        return;
    }

    CompositeSlot record{};
    SlotFromItem(&record, item);
    if (override) {
        record.file = override;
        record.flags |= kCpsOverrideFlags;
        // A covered slot takes its dye from the slot that covers it: slot 4 from the headgear, the
        // others from the costume. The dye argument counts only for slots 7 and 8 themselves.
        if (slot != kCpsSlotCostume && slot != kCpsSlotHeadgear)
            CopyDye(&record, slots[slot == 4 ? kCpsSlotHeadgear : kCpsSlotCostume]);
        else if (dye)
            record.dye = static_cast<uint16_t>(dye);
    } else if (dye) {
        record.dye = static_cast<uint16_t>(dye);
        record.flags |= kCpsItemCustomColor;
    }
    // The XOR leaves the custom colour bit set only if old and new differ in it. This has to be
    // worked out while slots[slot] still holds the old record.
    const bool colorChanged =
        ((record.flags ^ slots[slot].flags) & kCpsItemCustomColor) != 0 || record.dye != slots[slot].dye;

    // With the same item and no override in play only the colour can matter, so the link stays and
    // its part is rebuilt. If the colour is the same too, the call does nothing.
    if (itemId == itemIds[slot] && !overrideChanged) {
        if (!colorChanged)
            return;
        slots[slot] = record;
        RefreshItem(slot);
        return;
    }
    // Clears the old item's link while its record is still in place; the new item may use another
    // link, or none.
    if (itemIds[slot] != 0 && itemIds[slot] != itemId)
        RemoveItem(slot);
    itemIds[slot] = itemId;
    slots[slot] = record;
    AddItem(slot);
    if (overrideChanged)
        ReevaluateCovered(slot);
}

void CIComposite::ItemChanged(uint32_t itemId) {
    const CpsItemData item = CpsItemGet(itemId);
    // The id must not be 0, which would match each empty slot; CpsItemChanged asserts this.
    for (uint32_t s = 0; s < kCpsSlotCount; ++s) {
        if (itemIds[s] != itemId)
            continue;
        SlotFromItem(&slots[s], item);
        // SlotFromItem has just put the item's own file and flags back, so the override is laid
        // over them again.
        if (overrides[s]) {
            slots[s].file = overrides[s];
            slots[s].flags |= kCpsOverrideFlags;
            if (s == kCpsSlotHeadgear) {
                CopyDye(&slots[4], slots[s]);
                RefreshItem(4);
            } else if (s == kCpsSlotCostume) {
                // Each covered slot has the new dye before the first RefreshItem call, which a
                // derived class may replace.
                for (uint32_t covered : kCostumeCovered)
                    CopyDye(&slots[covered], slots[s]);
                for (uint32_t covered : kCostumeCovered)
                    RefreshItem(covered);
            } else {
                // A covered item keeps the colour of what covers it, whatever dye its own data now
                // carries.
                CopyDye(&slots[s], slots[s == 4 ? kCpsSlotHeadgear : kCpsSlotCostume]);
            }
        }
        RefreshItem(s);
    }
}

// ---------------------------------------------------------------------------
// Handles, the current composite and the queue
// ---------------------------------------------------------------------------
HComposite CpsHandleCreate(CIComposite *composite) {
    // The type name is picked here from the player flag, so that must be set on the object
    // beforehand.
    return HandleAs<HComposite>(HandleCreate(composite, composite->player ? "HCompositePlayer" : "HComposite",
                                             kCompositeKey, nullptr, nullptr));
}

CIComposite *CpsObjectOf(HComposite composite) {
    if (!composite)
        return g_cps.current;
    return static_cast<CIComposite *>(HandleGetObject(HandleOf(composite), kCompositeKey));
}

CIComposite *CpsCurrent() {
    return g_cps.current;
}

const CpsClientQueries &CpsQueries() {
    return Queries();
}

void CpsSetClientQueries(const CpsClientQueries &queries) {
    g_cps.queries = WithNoneAnswers(queries);
}

CpsItemData CpsItemGet(uint32_t itemId) {
    CpsItemData data{};
    // A failed query may have written part of the record; it is wiped so callers see zeros.
    if (!Queries().itemGetData(itemId, &data))
        data = CpsItemData{};
    return data;
}

bool CpsGuildEmblemGet(uint32_t guild, CpsEmblem *out) {
    *out = CpsEmblem{};
    if (Queries().guildGetEmblem(guild, out))
        return true;
    *out = CpsEmblem{};
    return false;
}

void CpsSetCurrent(HComposite composite) {
    CIComposite *next = composite ? CpsObjectOf(composite) : nullptr;
    // The new composite is held before the old one is released, so setting the current composite
    // again cannot drop its last reference. The global is switched in between, so a destructor run
    // by Release no longer finds the old one as current.
    if (next)
        next->AddRef();
    CIComposite *previous = g_cps.current;
    g_cps.current = next;
    if (previous)
        previous->Release();
}

void CpsUpdate(uint32_t) {
    // Steps may queue or release composites: work on a held snapshot.
    CArray<CIComposite *> work;
    ArrayAssign(&work, &g_cps.queue);
    // Takes all the references before the first Update, so a step that releases another composite
    // cannot leave a dangling pointer in the snapshot.
    for (uint32_t i = 0; i < ArrayGetCount(&work); ++i)
        (*ArrayAt(&work, i))->AddRef();
    for (uint32_t i = 0; i < ArrayGetCount(&work); ++i) {
        CIComposite *c = *ArrayAt(&work, i);
        // A composite whose Update returns 0 stays queued for the next call. One queued by
        // another's step is not in the snapshot and also waits until then.
        if (c->Update() && c->queued) {
            RemoveFrom(&g_cps.queue, c);
            c->queued = false;
        }
    }
    // Destructors may run here and edit the global lists; the loop walks only the snapshot.
    for (uint32_t i = 0; i < ArrayGetCount(&work); ++i)
        (*ArrayAt(&work, i))->Release();
    ArrayDestroy(&work);
}

void CpsReleaseAll() {
    EmptyCaches();
    CpsSetCurrent(nullptr);
}

uint32_t CpsShutdown() {
    CpsReleaseAll();
    return 0;
}

// ---------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------
HComposite CpsCreate(uint32_t skeletonId, uint32_t geometryId, const Vec3 &position, HModel *model, float *scale) {
    auto *c = new CICompositeMonster;
    // With a geometry id the file is first tried as a skeleton that takes one mesh. If there is no
    // id, or that gives no model, the same file is loaded as an ordinary model below.
    if (geometryId) {
        c->model = ModelCreateFromSkeleton(FileIdName(skeletonId).name, position, 0, nullptr);
        if (c->model)
            ModelSetCombinedMeshIds(c->model, 1, &geometryId, nullptr);
    }
    if (!c->model)
        c->model = ModelCreate(FileIdName(skeletonId).name, position, 0, nullptr);
    ModelSetLayer(c->model, 1);
    return Finish(c, model, 1.0f, scale);
}

HComposite CpsMonsterCreate(uint32_t agentId, uint32_t characterKey, const Vec3 &position, HModel *model,
                            float *scale) {
    const CpsClientQueries &q = Queries();
    // The word packs four bytes, lowest first: hue, saturation, signed brightness, scale in
    // percent. 0x5A0A1420 gives hue 32 (about 2.01 once multiplied), saturation 20 (1.20),
    // brightness 10 (1.10) and scale 90 (0.90); a brightness byte of 0xF6 is -10 and gives 0.90.
    const uint32_t hue = q.agentGetHue(agentId);
    const float hueShift = float(hue & 0xFF);
    const float saturation = float((hue >> 8) & 0xFF);
    const float brightness = float(int8_t((hue >> 16) & 0xFF));
    uint32_t percent = hue >> 24;
    // A hue word that gives no scale (0) leaves the model unscaled: a zero
    // scale is no size at all.
    if (percent == 0)
        percent = 100;
    // Leaves out the scale byte: 0x5A000000 resizes the model but asks for no recolouring.
    const bool shifted = (hue & 0xFFFFFF) != 0;

    // Without a definition both files are 0, and the model is made without a file id.
    const uint32_t *definition = q.getCharacterData(characterKey);
    const uint32_t modelFile = definition ? definition[0] : 0;
    const uint32_t skinFile = definition ? definition[1] : 0;

    HGrTexture textures[6] = {};
    bool cached = false;
    for (uint32_t i = 0; i < ArrayGetCount(&g_cps.skins); ++i) {
        const SkinEntry &e = *ArrayAt(&g_cps.skins, i);
        if (e.key == characterKey) {
            // A separate handle for this call, so the CloseTexture below does not take the cache's
            // own.
            textures[0] = HandleAs<HGrTexture>(HandleDuplicate(HandleOf(e.texture)));
            cached = true;
            break;
        }
    }
    if (!cached && skinFile)
        textures[0] = GrTextureCreateFromFile(FileIdName(skinFile).name, kCacheTextureFlags);

    const uint32_t *data = q.agentGetCharacterData(agentId);
    const uint32_t flags = data ? data[4] : 0;
    const uint32_t modelFlags = (flags & kNpcFlatModel) && q.getInstanceType() == 0 ? 4 : 0;
    auto *c = new CICompositeMonster;
    // Needs the flag, a model file and at least one composite id; if one is absent, or the
    // skeleton fails, the plain model is created below.
    if ((flags & kNpcComposite) && modelFile) {
        uint32_t ids[kMaxAgentIds];
        const uint32_t count = AgentCompositeIds(agentId, ids);
        if (count) {
            c->model = ModelCreateFromSkeleton(FileIdName(modelFile).name, position, modelFlags, textures);
            if (c->model)
                ModelSetCombinedMeshIds(c->model, count, ids, nullptr);
        }
    }
    if (!c->model)
        c->model = CreateModelOrPlaceholder(modelFile, position, modelFlags, textures);
    if (flags & kNpcFlatModel)
        ModelSetSoundVar(c->model, kNpcSoundVar, 1);
    ModelSetLayer(c->model, 1);
    // Closes this call's handle, whether duplicated from the cache or loaded from the skin file;
    // null is allowed.
    CloseTexture(textures[0]);

    // Only the first model of a characterKey comes here. Later ones were given the cached texture,
    // which is already recoloured, and adjusting it again would shift it twice.
    if (!cached && (shifted || skinFile)) {
        HGrTexture skin = nullptr;
        ModelGetTexture(c->model, 0, &skin, nullptr);
        if (shifted) {
            if (skin)
                GrTextureAdjustColors(skin, 0.0f, 1.0f, hueShift * 0.0628f, 1.0f + saturation * 0.01f,
                                      1.0f + brightness * 0.01f);
            else
                LogPrintf(2,
                          "Monster class %u specifies a hue shift but model does not use MODEL_TEX_BLITID_SKIN.  "
                          "FileId=%x.",
                          characterKey, modelFile);
        }
        // The handle from ModelGetTexture passes to the cache, so it is not closed here.
        if (skin)
            ArrayPush(&g_cps.skins, SkinEntry{characterKey, 0, skin});
    }
    if (percent != 100)
        ModelSetScale(c->model, float(percent) * 0.01f);
    return Finish(c, model, float(percent) * 0.01f, scale);
}

// ---------------------------------------------------------------------------
// Queries and changes
// ---------------------------------------------------------------------------
HModel CpsGetModel(HComposite composite) {
    return DupModel(Required(composite)->model);
}

uint32_t CpsGetSlotItem(HComposite composite, uint32_t slot) {
    CIComposite *c = Required(composite);
    ASSERTMSG(slot < kCpsSlotCount, "slot above 8");
    return slot < kCpsSlotCount ? c->itemIds[slot] : 0;
}

void CpsSetSlotItem(HComposite composite, uint32_t slot, uint32_t itemId, uint32_t dye) {
    Required(composite)->SetSlotItem(slot, itemId, dye);
}

HModel CpsGetSlotModel(HComposite composite, uint32_t slot) {
    CIComposite *c = Required(composite);
    ASSERTMSG(slot < kCpsSlotCount, "slot above 8");
    if (slot >= kCpsSlotCount)
        return nullptr;
    // An item on both links 0 and 1 answers with the model on link 0 if that is built. Before
    // Update has built the part, or when its file is absent, the answer is null.
    for (uint32_t k = 0; k < kCpsLinkSlotCount; ++k)
        if (c->linkSources[k] == slot && c->partModels[k])
            return DupModel(c->partModels[k]);
    return nullptr;
}

uint32_t CpsGetSlotLinkLocation(HComposite composite, uint32_t slot) {
    const CIComposite *c = Required(composite);
    // Searches in the same order as CpsGetSlotModel, so location and model belong to the same
    // link.
    for (uint32_t k = 0; k < kCpsLinkSlotCount; ++k)
        if (c->linkSources[k] == slot && c->partModels[k])
            return kCpsLinkLocations[k];
    return 0;
}

uint32_t CpsGetSlotClassFlags(HComposite composite, uint32_t slot) {
    CIComposite *c = Required(composite);
    ASSERTMSG(slot < kCpsSlotCount, "slot above 8");
    return slot < kCpsSlotCount ? c->GetItemClassFlags(slot) : 0;
}

void CpsItemChanged(uint32_t itemId) {
    ASSERTMSG(itemId, "CpsItemChanged: item id required");
    // Walks the live list, so an ItemChanged must not create or destroy composites; the one here
    // only edits records and queues.
    for (uint32_t i = 0; i < ArrayGetCount(&g_cps.all); ++i)
        (*ArrayAt(&g_cps.all, i))->ItemChanged(itemId);
}

void CpsSetGeometryFromAgent(HComposite composite, uint32_t agentId) {
    CIComposite *c = Required(composite);
    ASSERTMSG(agentId, "CpsSetGeometryFromAgent: agent required");
    const uint32_t *data = Queries().agentGetCharacterData(agentId);
    if (!data || !(data[4] & kNpcComposite))
        return;
    uint32_t ids[kMaxAgentIds];
    const uint32_t count = AgentCompositeIds(agentId, ids);
    // An empty id list leaves the present geometry in place.
    if (count)
        ModelSetCombinedMeshIds(c->model, count, ids, nullptr);
}

#if VD_TEST_BUILD
void CpsSetCostumeTablesForTest(const CpsCostumeTablesForTest *tables) {
    g_cps.costume = tables;
}

void CpsResetForTest() {
    CpsReleaseAll();
    // Nulls agentGetHue as well, so the next Queries call lays the "none" answers in again.
    g_cps.queries = CpsClientQueries{};
    g_cps.costume = nullptr;
    CpsSetColorTablesForTest(nullptr, nullptr);
    CpsDataResetForTest();
}

uint32_t CpsQueueLengthForTest() {
    return ArrayGetCount(&g_cps.queue);
}
#endif
