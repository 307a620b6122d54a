// The game windows' item requests: each checks what the client already
// knows and sends its client message only when the server could take it.
#include "Base/rtl/ExeBase.h"
#include "Client/It/ItCliInt.h"
#include "Client/It/ItCliMsg.h"

namespace {

// Turns item actions of the windows into client messages. Each request first asserts that the
// items, bags or agents it names exist on the client, then translates window values such as bag
// indexes into the ids and one-based numbers the message carries, and calls the matching
// ItCliMsgSend function. Some conditions are not asserted but end the request quietly, such as a
// full target or a move to the same place. Nothing here changes the item state; the requests only
// read the context and send.
inline constexpr uint32_t kItReqContainerType = 3;
inline constexpr uint32_t kItReqBagSix = 6;
inline constexpr uint32_t kItReqMaxPart = 17;

// Many callers drop the result and call this only for its assertion.
ItCliItem *ItReqItem(uint32_t itemId) {
    ItCliItem *item = ItCliItemFind(itemId);
    ASSERTMSG(item, "ItCliApi: request for an item that does not exist");
    return item;
}

ItCliInventory *ItReqPlayer() {
    ItCliInventory *player = ItCliGetContext()->player;
    ASSERTMSG(player, "ItCliApi: request without the player inventory");
    return player;
}

ItCliBag *ItReqPlayerBag(uint32_t bagIndex) {
    // A valid index can still name an empty place, so the result may be null and callers test it
    // before reading bagId.
    ASSERTMSG(bagIndex < kItCliBagSlots, "ItCliApi: bag index outside 0..20");
    return ItReqPlayer()->bags[bagIndex];
}

// The bag a move goes to: -1 the first carried bag that exists and is not
// full; null when there is none.
ItCliBag *ItReqMoveTarget(int32_t bagIndex) {
    // Only -1 asks for a search. Another negative index turns into a huge unsigned value and fails
    // the range assertion in ItReqPlayerBag.
    if (bagIndex != -1)
        return ItReqPlayerBag(uint32_t(bagIndex));
    ItCliInventory *player = ItReqPlayer();
    // The lowest index wins: with bag 0 full, place 1 empty and room in bag 2, the move goes to
    // bag 2. An explicitly named bag is not tested for room.
    for (uint32_t i = 0; i < kItCliCarriedBags; ++i) {
        ItCliBag *bag = player->bags[i];
        if (bag && bag->usedSlots != bag->slots.count)
            return bag;
    }
    return nullptr;
}

// The bag id and slot of a move, false when nothing is to be sent.
bool ItReqMovePlace(ItCliItem *item, int32_t bagIndex, uint32_t slot, uint32_t *bagId) {
    const ItCliBag *bag = ItReqMoveTarget(bagIndex);
    if (!bag)
        return false;
    // Both bag and slot must match to drop the move; another slot of the same bag is still a move.
    // bagId is written only when the result is true.
    if (item->location == bag && item->slot == slot)
        return false;
    *bagId = bag->bagId;
    return true;
}

void ItReqAgentWithInventory(uint32_t agent) {
    ASSERTMSG(agent != 0 && ItCliInvFind(agent), "ItCliApi: request for an agent without an inventory");
}

}  // namespace

void ItCliRequestOpenItem(uint32_t item) {
    ItReqItem(item);
    ItCliMsgSend107(item);
}

void ItCliRequestPlaceInItem(uint32_t itemA, uint32_t itemB, uint32_t value) {
    ItReqItem(itemA);
    ItReqItem(itemB);
    ItCliMsgSend108(itemA, itemB, value);
}

void ItCliRequestExtract(uint32_t item, uint32_t part, int32_t bagIndex, int32_t slot) {
    ItReqItem(item);
    ASSERTMSG(part <= kItReqMaxPart, "ItCliApi: part above 17");
    ItReqPlayer();
    uint32_t bagId = 0;
    // Either marker for "no bag" still sends the message, with bag id 0. A real index whose place
    // is empty sends nothing.
    if (bagIndex != -1 && uint32_t(bagIndex) != kItCliNoBag) {
        const ItCliBag *bag = ItReqPlayerBag(uint32_t(bagIndex));
        if (!bag)
            return;
        bagId = bag->bagId;
    }
    ItCliMsgSend109(item, part, bagId, uint32_t(slot));
}

void ItCliRequestDestroy(uint32_t item) {
    ItReqItem(item);
    ItCliMsgSend111(item);
}

void ItCliRequestDye(uint32_t item, uint32_t count, const uint32_t *items) {
    ItReqItem(item);
    ASSERTMSG(count >= 1 && count <= 4, "ItCliApi: dye of 1..4 items");
    for (uint32_t i = 0; i < count; ++i)
        ItReqItem(items[i]);
    ItCliMsgSend112(item, count, items);
}

void ItCliRequestEquipBag(uint32_t itemId, uint32_t index) {
    const ItCliItem *item = ItReqItem(itemId);
    ASSERTMSG(item->data.holdKind == kItReqContainerType && !item->providedBag,
              "ItCliApi: equip a container that provides no bag");
    // The message counts places from 1, so index 0 goes out as 1.
    ItCliMsgSend113(itemId, index + 1);
}

void ItCliRequestApply(uint32_t item, uint32_t target) {
    ItReqItem(item);
    ItReqItem(target);
    ItCliMsgSend114(item, target);
}

void ItCliRequestSkillTome(uint32_t item, uint32_t value) {
    ItReqItem(item);
    ItCliMsgSend115(item, value);
}

void ItCliRequestUse(uint32_t item) {
    ItReqItem(item);
    ItCliMsgSend118(item);
}

uint32_t ItCliRequestMove(uint32_t itemId, int32_t bagIndex, uint32_t slot) {
    ItCliItem *item = ItReqItem(itemId);
    uint32_t bagId;
    // The result tells only whether a message went out, not whether the item was moved.
    if (!ItReqMovePlace(item, bagIndex, slot, &bagId))
        return 0;
    ItCliMsgSend120(itemId, bagId, slot);
    return 1;
}

uint32_t ItCliRequestMoveCount(uint32_t itemId, uint32_t count, int32_t bagIndex, uint32_t slot) {
    ItCliItem *item = ItReqItem(itemId);
    uint32_t bagId;
    // Taking the whole stack is allowed: of a quantity of 5, a count of 5 is sent and a count of 6
    // returns 0.
    if (!ItReqMovePlace(item, bagIndex, slot, &bagId) || item->quantity < count)
        return 0;
    ItCliMsgSend123(itemId, count, bagId, slot);
    return 1;
}

void ItCliRequestBagSix(int32_t bagIndex) {
    if (bagIndex != int32_t(kItReqBagSix))
        return;
    const ItCliInventory *player = ItCliGetContext()->player;
    if (player && player->bags[kItReqBagSix])
        ItCliMsgSend121(player->bags[kItReqBagSix]->bagId);
}

void ItCliRequestSwapBags(int32_t a, int32_t b) {
    // The signs are tested before the casts; each place must be below kItCliCarriedBags.
    if (a < 0 || b < 0 || uint32_t(a) >= kItCliCarriedBags || uint32_t(b) >= kItCliCarriedBags)
        return;
    const ItCliInventory *player = ItCliGetContext()->player;
    // Only place a must hold a bag. Place b may be empty, and the message carries indexes, not bag
    // ids.
    if (player && player->bags[a])
        ItCliMsgSend122(uint32_t(a), uint32_t(b));
}

void ItCliRequestAgentSwap(uint32_t itemA, uint32_t agent, uint32_t itemB) {
    ItReqAgentWithInventory(agent);
    ItReqItem(itemA);
    ItReqItem(itemB);
    ItCliMsgSend125(agent, itemA, itemB);
}

void ItCliRequestAgentItem(uint32_t agent, uint32_t item) {
    ItReqAgentWithInventory(agent);
    ASSERTMSG(item != 0, "ItCliApi: item 0");
    ItReqItem(item);
    ItCliMsgSend134(agent, item);
}

void ItCliRequestGoldMove(uint32_t a, uint32_t b) {
    ItCliMsgSend130(a, b);
}

void ItCliRequestUnequipBag(uint32_t itemId, uint32_t bagIndex, uint32_t slot) {
    const ItCliItem *item = ItReqItem(itemId);
    ASSERTMSG(item->data.holdKind == kItReqContainerType && item->providedBag,
              "ItCliApi: unequip a container that provides a bag");
    const ItCliBag *bag = ItReqPlayerBag(bagIndex);
    // Unlike the extract request, an empty place does not stop this one: it sends bag id 0. The
    // slot goes out one-based, slot 0 as 1.
    ItCliMsgSend131(itemId, bag ? bag->bagId : 0, slot + 1);
}

void ItCliRequestItem132(uint32_t item) {
    ASSERTMSG(item != 0, "ItCliApi: item 0");
    ItReqItem(item);
    ItCliMsgSend132(item);
}

void ItCliRequest135() {
    ItCliMsgSend135();
}

void ItCliRequest136() {
    ItCliMsgSend136();
}

void ItCliRequestCreateSet(uint32_t a, uint32_t b) {
    ASSERTMSG(a <= 8 && b <= 13, "ItCliApi: set a <= 8, b <= 13");
    ItCliMsgSend138(a, b);
}

void ItCliSalvageCancel() {
    ItCliMsgSend126();
}

void ItCliSalvageAck() {
    ItCliMsgSend127();
}

void ItCliSalvageAccept() {
    ItCliMsgSend128();
}

void ItCliSalvageChoose(uint32_t choice) {
    ItCliMsgSend129(choice);
}

void ItCliUpgradeChoose(uint32_t choice, uint32_t item) {
    ASSERTMSG(item != 0, "ItCliApi: item 0");
    ItReqItem(item);
    ItCliMsgSend133(choice, item);
}
