// Item avatars: items lying in the world, with their drop sequence, ground
// marker, owner colours, pick-up and carrying.
#include "Avatar/AvKind.h"
#include "Base/files/File.h"
#include "Base/rtl/Color.h"
#include "Const/ConstApi.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Mdl/CpsApi.h"
#include "Base/rtl/Log.h"

namespace {

// Runs an item avatar from creation to removal. AvItemCreate builds the model and enters the
// avatar with the manager, then shows it through AvItemAppear or, when a pick-up is already
// pending for the agent, leaves it inactive and so undrawn. A drop links the item's model to a
// drop model until a trigger ends the sequence in Event, which then brings the ground model and
// the sound. Two module-wide lists, pending pick-ups and carried items, connect the pick-up calls
// and are emptied by AvItemListsClear when the map is left.
constexpr uint32_t kAvItemFlagComposite = 0x4;
constexpr uint32_t kAvItemFlagForeign = 0x8;
constexpr uint32_t kAvItemFlagNoGround = 0x2000;
constexpr uint32_t kAvFilterForPlayer = 0x1000000;
constexpr uint32_t kAvItemDefaultAppear = 91607;
constexpr uint32_t kAvItemDefaultPickUp = 91614;

// Holds ids rather than pointers, because the item's avatar may be gone by the time
// AvItemCarriedDone looks it up.
struct AvCarried {
    AgentId item;
    AgentId carrier;
};
CArray<AvCarried> g_avCarried(32);
CArray<AgentId> g_avPendingPickUps(64);

// {appear, pick-up} by item type; 0 takes the default.
struct AvItemSoundRow {
    uint32_t appear;
    uint32_t pickUp;
};
constexpr AvItemSoundRow AvItemSoundOf(uint32_t type) {
    switch (type) {
    case 0: case 19: return {91602, 91603};
    case 2: case 15: case 16: case 24: return {91612, 91613};
    case 4: case 13: case 27: case 32: return {91617, 91618};
    case 5: case 26: return {91626, 91627};
    case 7: return {91604, 91605};
    case 10: return {91619, 91620};
    case 20: return {91606, 91611};
    default: return {0, 0};
    }
}

AgentId AvPlayerAgent() {
    return g_av.manager ? g_av.manager->playerAgent : 0;
}

// Without item data the answer is 46, which lies past the sound table's 33 types, so
// AvItemTypeSounds falls back to the default sounds.
uint32_t AvItemType(const IAgentView::CItem *item) {
    ItCliItemData data;
    return g_avWorld.itemData(item->itemId, &data) ? data.holdKind : 46;
}

uint32_t AvItemDataFlags(const IAgentView::CItem *item) {
    ItCliItemData data;
    return g_avWorld.itemData(item->itemId, &data) ? data.flags : 0;
}

// An item without an owner, or whose owner is no longer a valid agent, counts as the player's too.
// The result is exactly 0 or 1, and NamePlate adds it to a number.
uint32_t AvIsForPlayer(AgentId owner) {
    return !owner || !g_avWorld.agentIsValid(owner) || owner == AvPlayerAgent();
}

void AvPlayItemSound(const IAgentView::CItem *item, uint32_t pickUp) {
    uint32_t appear, pick;
    AvItemTypeSounds(AvItemType(item), &appear, &pick);
    const uint32_t file = pickUp ? pick : appear;
    HSound sound = AvSoundPlayAt(FileIdName(file).name, item->position, 0);
    if (sound)
        HandleClose(HandleOf(sound));
}

// The ground model is made only once, so showing the item again keeps the one it has. The foreign
// flag is worked out here because AvItemSetOwner leaves it alone while the item is inactive.
void AvItemShow(IAgentView::CItem *item) {
    if (!item->groundModel && !(AvItemDataFlags(item) & kAvItemFlagNoGround))
        item->groundModel = AvModelCreateFromFileId(kAvItemGroundModelFile, item->position, 2);
    AvPlayItemSound(item, 0);
    AvItemReevaluateForeign(item);
}

}  // namespace

void AvItemTypeSounds(uint32_t type, uint32_t *appear, uint32_t *pickUp) {
    // Type 2 gives 91612 and 91613. Type 1 has no row and type 40 is out of range, so both end as
    // {0, 0} and take the defaults 91607 and 91614.
    const AvItemSoundRow row = type < 33 ? AvItemSoundOf(type) : AvItemSoundRow{0, 0};
    *appear = row.appear ? row.appear : kAvItemDefaultAppear;
    *pickUp = row.pickUp ? row.pickUp : kAvItemDefaultPickUp;
}

namespace IAgentView {

CItem::CItem(AgentId agentId, uint32_t item) : CAgent(agentId, kAvCategoryItem), itemId(item) {}

// Only the two models that items add are closed here; the item's own model was handed to the base
// part through AvAgentSetModel.
CItem::~CItem() {
    HandleCloseClear(&dropModel);
    HandleCloseClear(&groundModel);
}

void CItem::MarkerColor(uint32_t selected, uint32_t out[2]) {
    out[0] = selected ? 0xff00ff00u : 0x6000ff00u;
    out[1] = 1;
}

void CItem::NamePlate(NamePlateRecord *name, NamePlateRecord *title) {
    *name = {};
    *title = {};
    ItCliItemData data;
    if (!g_avWorld.itemData(itemId, &data))
        return;
    const uint32_t forPlayer = AvIsForPlayer(owner);
    // The name is asked for with 254 for someone else's item and 255 for the player's, and the
    // former is drawn grey.
    const uint32_t color = forPlayer ? 0u : 0xff808080u;
    *name = {g_avWorld.itemName(itemId, 0xfe + forPlayer), 1, color, color, 0};
    TextString description = g_avWorld.itemDescription(itemId, 255);
    if (owner && g_avWorld.agentIsValid(owner)) {
        if (g_avWorld.agentType(owner) == 1) {
            const TextParams params = {TextParam(10, g_avWorld.agentName(owner))};
            description = description ? TextAppendIdParams(TextAppendId(description, 2), 2502, params)
                                      : TextEncodeIdParams(2502, params);
        }
    } else {
        // Building the plate also forgets an owner that is no longer valid, so later checks see an
        // ownerless item.
        owner = 0;
    }
    *title = {description, 0, 0, 0, 0};
}

void CItem::Update(float elapsed) {
    if (!(flags & kAvFlagCarried))
        CAgent::Update(elapsed);
}

// Returns 1 only when the item was drawn; the manager then records which models it added. During a
// cinematic only item types 6 and 21 go on.
uint32_t CItem::AnimStep(uint32_t culled, float elapsed, CArray<HGrModel> *models) {
    if (culled)
        return 0;
    if (AvManagerTestFlags(kAvManagerCinematic)) {
        const uint32_t type = AvItemType(this);
        if (type != 6 && type != 21)
            return 0;
    }
    AvAgentDistanceFade(this);
    if (!(flags & kAvFlagActive) || alpha == 0)
        return 0;
    // While the drop runs, the item's model hangs on the drop model, so the drop model is updated
    // in its place.
    if (HModel shown = dropModel ? dropModel : model)
        ModelUpdate(shown, models, elapsed, 0);
    if (groundModel)
        ModelUpdate(groundModel, models, elapsed, 0);
    flags |= kAvFlagDrawn;
    return 1;
}

// A carried item matches no filter, which takes it out of picking, name plates and target cycling
// at once. Weight stays 0, so items get no distance penalty there.
uint32_t CItem::Filter(uint32_t filter, uint32_t *weight) {
    *weight = 0;
    if (!(category & filter) || (flags & kAvFlagCarried))
        return 0;
    return !(filter & kAvFilterForPlayer) || AvIsForPlayer(owner);
}

void CItem::Event(CTrigger *trigger) {
    // Kind 20 is the trigger AvItemAppear sets for the length of the drop sequence. If the drop
    // model is gone by then, there is nothing left to finish.
    if (trigger->kind != 20 || !dropModel)
        return;
    // The item's model is unlinked before the drop model is closed; from then on AnimStep updates
    // it by itself.
    if (model)
        ModelUnlink(dropModel, kAvLinkItemDrop, model);
    HandleCloseClear(&dropModel);
    AvItemShow(this);
}

}  // namespace IAgentView

void AvItemReevaluateForeign(IAgentView::CItem *item) {
    const uint32_t foreign =
        (AvItemDataFlags(item) & kAvItemFlagForeign) || (item->owner && item->owner != AvPlayerAgent());
    AvAgentSetFlags(item, kAvFlagForeign, foreign);
}

IAgentView::CItem *AvItemCreate(AgentId agentId, uint32_t itemId) {
    if (agentId > kAgMaxAgentId) {
        LogPrintf(2, "AvItemCreate: agent id %u is beyond the agent table", agentId);
        return nullptr;
    }
    // One avatar an agent: whatever the agent showed before goes.
    if (AvAgent *old = AvManagerGet(agentId)) {
        LogPrintf(2, "Agentview type %d replaced by item", static_cast<int>(old->category));
        AvManagerRemove(old);
    }
    auto *item = new IAgentView::CItem(agentId, itemId);
    AvItemBuildModel(item);
    AvItemReevaluateForeign(item);
    if (!AvManagerAdd(item)) {
        delete item;
        return nullptr;
    }
    // A pending pick-up uses up one entry and skips AvItemAppear, so the avatar stays without
    // kAvFlagActive and makes no sound. The last entry fills the gap, as order does not matter.
    for (uint32_t i = 0; i < g_avPendingPickUps.count; ++i) {
        if (g_avPendingPickUps[i] == agentId) {
            g_avPendingPickUps[i] = g_avPendingPickUps[g_avPendingPickUps.count - 1];
            --g_avPendingPickUps.count;
            return item;
        }
    }
    AvItemAppear(item, 0);
    return item;
}

// Without item data or a model the avatar simply stays without one. Composite items are assembled
// from the item id; others load a file, and only those are dyed.
void AvItemBuildModel(IAgentView::CItem *item) {
    ItCliItemData data;
    if (!g_avWorld.itemData(item->itemId, &data))
        return;
    HModel model{};
    if (data.flags & kAvItemFlagComposite) {
        model = CpsCreateItemModel(item->itemId);
    } else {
        model = AvModelCreateFromFileId(data.file, item->position, 2);
        if (model && !ConstItemColorIsNone(data.dye, data.flags)) {
            HGrTexture texture{};
            ModelGetTexture(model, 1, &texture, nullptr);
            if (texture) {
                ColorShift shift{};
                ConstItemColorGet(data.dye, data.flags, 0, &shift);
                GrTextureAdjustColors(texture, shift.brightness, shift.contrast, shift.hue, shift.saturation,
                                      shift.value);
                HandleClose(HandleOf(texture));
            }
        }
    }
    if (!model)
        return;
    AvAgentSetModel(item, model);
    // AvAgentSetModel has stored the model, so this closes the local handle, and the lines below
    // use item->model.
    HandleClose(HandleOf(model));
    ModelPlaySequenceById(item->model, kAvSeqItem, 3);
    ModelSetPosition(item->model, item->position, Vec3{item->facing[0], item->facing[1], 0.0f});
}

// With drop set, the ground model and sound wait for the trigger's Event. If the drop model or its
// sequence is missing, the item is shown at once instead.
void AvItemAppear(IAgentView::CItem *item, uint32_t drop) {
    AvAgentSetFlags(item, kAvFlagActive, 1);
    if (drop) {
        HandleCloseClear(&item->dropModel);
        item->dropModel = AvModelCreateFromFileId(kAvItemDropModelFile, item->position, 2);
        const int32_t sequence = item->dropModel ? AvSeqPick(item->dropModel, 0, 0) : -1;
        if (sequence >= 0) {
            ModelPlaySequence(item->dropModel, static_cast<uint32_t>(sequence), 0);
            if (item->model)
                ModelLink(item->dropModel, kAvLinkItemDrop, item->model, 0);
            AvTriggerCreate(20, item->agentId, AvSeqGetDuration(item->dropModel, sequence), 0, 0);
            return;
        }
        HandleCloseClear(&item->dropModel);
    }
    AvItemShow(item);
}

void AvItemSetOwner(IAgentView::CItem *item, AgentId owner) {
    if (owner == item->owner)
        return;
    item->owner = owner;
    SelRefresh(item->agentId);
    if (item->flags & kAvFlagActive)
        AvItemReevaluateForeign(item);
}

void AvItemSetCarried(IAgentView::CItem *item, AgentId carrier) {
    ArrayPush(&g_avCarried, AvCarried{item->agentId, carrier});
    item->flags |= kAvFlagCarried;
}

void AvItemPickUp(AgentId itemAgent) {
    ArrayPush(&g_avPendingPickUps, itemAgent);
}

// Ends the carrying for each item of this carrier. Only the player's own pick-ups sound and post a
// UI message, and both read the item before AvManagerRemove deletes it.
void AvItemCarriedDone(AgentId carrier) {
    for (uint32_t i = 0; i < g_avCarried.count;) {
        if (g_avCarried[i].carrier != carrier) {
            ++i;
            continue;
        }
        const AgentId agent = g_avCarried[i].item;
        // The last entry moves into this slot and i stays put, so the moved entry is examined
        // next.
        g_avCarried[i] = g_avCarried[g_avCarried.count - 1];
        --g_avCarried.count;
        IAgentView::CItem *item = AvManagerGetItem(agent);
        if (!item)
            continue;
        if (carrier == AvPlayerAgent()) {
            AvPlayItemSound(item, 1);
            const uint32_t record[2] = {item->itemId, carrier};
            FrPostUi<UI_MSG_ITEM_PICKED_UP>(record);
        }
        item->flags &= ~kAvFlagCarried;
        AvManagerRemove(item);
    }
}

void AvItemListsClear() {
    // The carried list names agents of the map being left as well.
    ArrayDestroy(&g_avPendingPickUps);
    ArrayDestroy(&g_avCarried);
}

#if VD_TEST_BUILD
uint32_t AvItemPendingCountForTest() {
    return g_avPendingPickUps.count;
}
uint32_t AvItemCarriedCountForTest() {
    return g_avCarried.count;
}
#endif
