// The item functions the windows share.
#include "Base/rtl/ExeBase.h"
#include "Client/Char/ChCliHero.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/It/ItCliApi.h"
#include "Game/Ctl/GmItemApi.h"

namespace gm_item {

constexpr uint32_t kSlotBits = 0x1FF, kSlots0And1 = 0x3, kSlots2To8 = 0x1FC;

template <typename F>
const ActiveHero *FindHero(F &&matches) {
    uint32_t cursor = 0;
    while (const ActiveHero *hero = ChCliHeroEnumActive(&cursor))
        if (matches(*hero))
            return hero;
    return nullptr;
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
