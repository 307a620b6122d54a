// The item functions the windows share.
#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Client/Char/ChCliCmd.h"
#include "Client/Char/ChCliHero.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/It/ItCliApi.h"
#include "Client/Msg/CharMsg.h"
#include "Game/Ctl/GmItemApi.h"
#include "Ui/Controls/UiCtlApi.h"

namespace gm_item {

// Turns the item actions of the windows into requests for the controlled character or one of the
// activated heroes, and refuses other agents with a log line. One walk over the active heroes
// joins agent ids to inventory ids in either direction. A move to a bag first sorts the item into
// a worn item, a container or a loose stack; a worn item finds its owner through its inventory and
// leaves by the unequip path. No state is kept between calls.
constexpr uint32_t kSlotBits = 0x1FF, kSlots0And1 = 0x3, kSlots2To8 = 0x1FC;
constexpr uint32_t kUseSoundFile = 91608, kUnequipSoundFile = 91625;
// The character channel's use messages: {item} for the own character,
// {hero agent, item} for a hero.
constexpr uint32_t kMsgUseOwn = 54, kMsgUseHero = 55;
// Bag indices run from 0 to 20 and equipment slots from 0 to 8, which leaves 21 and 9 to stand for
// none.
constexpr uint32_t kNoEquipSlot = 9, kNoBag = 21, kLastBagIndex = 20, kTypeContainer = 3;

// Stops at the first hero that matches and gives null once the enumeration ends.
template <typename F>
const ActiveHero *FindHero(F &&matches) {
    uint32_t cursor = 0;
    while (const ActiveHero *hero = ChCliHeroEnumActive(&cursor))
        if (matches(*hero))
            return hero;
    return nullptr;
}

bool IsActiveHero(uint32_t agent) {
    return FindHero([&](const ActiveHero &h) { return h.agentId == agent; }) != nullptr;
}

}  // namespace gm_item

uint32_t GmItemSlotMaskHasSlot2To8(uint32_t mask) {
    using namespace gm_item;
    ASSERTMSG(!(mask & ~kSlotBits), "GmItem: an equipment-slot mask wider than 9 bits");
    return mask & kSlots2To8 ? 1 : 0;
}

uint32_t GmItemSlotMaskHasSlot0Or1(uint32_t mask) {
    using namespace gm_item;
    ASSERTMSG(!(mask & ~kSlotBits), "GmItem: an equipment-slot mask wider than 9 bits");
    return mask & kSlots0And1 ? 1 : 0;
}

uint32_t GmItemGetInventoryAgent(uint32_t inventory) {
    using namespace gm_item;
    ASSERTMSG(inventory, "GmItem: no inventory");
    if (!inventory)
        return 0;
    if (inventory == ItCliGetPlayerInventory())
        return ChCliGetControlledAgentId();
    const ActiveHero *hero = FindHero([&](const ActiveHero &h) { return h.inventoryId == inventory; });
    return hero ? hero->agentId : 0;
}

uint32_t GmItemGetAgentInventory(uint32_t agent) {
    using namespace gm_item;
    ASSERTMSG(agent, "GmItem: no agent");
    if (!agent)
        return 0;
    if (agent == ChCliGetControlledAgentId())
        return ItCliGetPlayerInventory();
    const ActiveHero *hero = FindHero([&](const ActiveHero &h) { return h.agentId == agent; });
    return hero ? hero->inventoryId : 0;
}

void GmItemUseOnAgent(uint32_t item, uint32_t agent) {
    using namespace gm_item;
    if (!item || !agent) {
        LogPrintf(1, "GmItem: use of item %u on agent %u; ignored", item, agent);
        return;
    }
    const bool own = agent == ChCliGetControlledAgentId();
    // The hero walk is skipped for the own character. Both refusals come before the sound, so a
    // refused use is silent.
    if (!own && !IsActiveHero(agent)) {
        LogPrintf(1, "GmItem: item %u used on agent %u, neither the character nor a hero; ignored", item, agent);
        return;
    }
    UiPlaySound(FileIdName(kUseSoundFile).name, 0);
    if (own) {
        CharMsgBuilder<8> record(kMsgUseOwn);
        CharMsgSend(record.U32(item));
    } else {
        CharMsgBuilder<12> record(kMsgUseHero);
        CharMsgSend(record.U32(agent).U32(item));
    }
}

void GmItemUnequip(uint32_t agent, uint32_t equipSlot, int32_t bagIndex, uint32_t slot) {
    using namespace gm_item;
    // The test for a non-zero agent keeps agent 0 from matching a controlled agent id of 0.
    const bool own = agent && agent == ChCliGetControlledAgentId();
    if (!own && (!agent || !IsActiveHero(agent))) {
        LogPrintf(1, "GmItem: unequip for agent %u, neither the character nor a hero; ignored", agent);
        return;
    }
    UiPlaySound(FileIdName(kUnequipSoundFile).name, 0);
    const uint32_t bagId = ItCliBagGetId(bagIndex);
    if (own)
        ChCliSendCmd85(equipSlot, bagId, slot);
    else
        ChCliSendCmd86(agent, equipSlot, bagId, slot);
}

uint32_t GmItemMoveToBag(uint32_t item, uint32_t count, int32_t bagIndex, uint32_t slot) {
    using namespace gm_item;
    const ItCliItemData *data = item ? ItCliItemGetData(item) : nullptr;
    const uint32_t quantity = ItCliItemGetQuantity(item);
    // The item and the count come from windows over server data that may
    // have changed since: refuse rather than stop.
    if (!data || !count || count > quantity || bagIndex < -1 || bagIndex > int32_t(kLastBagIndex) ||
        !ItCliHasPlayerInventory()) {
        LogPrintf(1, "GmItem: move of %u of item %u to bag %d; ignored", count, item, bagIndex);
        return 0;
    }
    // From here the count is between 1 and the stack, and the bag index between -1 and 20.
    const bool container = data->holdKind == kTypeContainer;
    uint32_t providedIndex = kNoBag, used = 0;
    if (container) {
        // An index of kNoBag marks a container not in use. One in use that still holds items ends
        // the call below: with 5 slots used, 5 is returned and nothing is sent.
        ItCliItemGetBagInfo(item, &providedIndex, &used);
        if (providedIndex != kNoBag && used)
            return used;
    }
    // Asked before the container and stack cases because a worn item needs the unequip request,
    // which has no field for a count. A part of a worn stack is therefore refused below: 1 of 2 is
    // logged and not sent.
    const uint32_t equipSlot = ItCliItemGetEquipSlot(item);
    if (equipSlot != kNoEquipSlot) {
        const uint32_t inventory = ItCliItemGetInventory(item);
        // An inventory of 0 is not passed on, since GmItemGetInventoryAgent asserts on it; the
        // owner is then 0 and the move is refused.
        const uint32_t owner = inventory ? GmItemGetInventoryAgent(inventory) : 0;
        if (count != quantity || !owner) {
            LogPrintf(1, "GmItem: equipped item %u moved by %u of %u, owner %u; ignored", item, count, quantity, owner);
            return 0;
        }
        GmItemUnequip(owner, equipSlot, bagIndex, slot);
        return 0;
    }
    if (container) {
        // An empty bag leaves the bag bar for the place; a bag not in use
        // moves as any item.
        if (providedIndex != kNoBag && bagIndex >= 0)
            ItCliRequestUnequipBag(item, uint32_t(bagIndex), slot);
        else if (providedIndex != kNoBag)
            LogPrintf(1, "GmItem: bag %u moved to no bag in particular; ignored", item);
        else
            ItCliRequestMove(item, bagIndex, slot);
        return 0;
    }
    // A move of 250 out of 250 goes as a whole-stack request, 100 out of 250 as a request with its
    // count.
    if (count == quantity)
        ItCliRequestMove(item, bagIndex, slot);
    else
        ItCliRequestMoveCount(item, count, bagIndex, slot);
    return 0;
}
