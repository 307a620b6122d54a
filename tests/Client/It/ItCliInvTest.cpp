// Inventories and bags: one inventory's life as a table of message-level
// calls with the UI messages each must post, then the hostile fields and
// the places where a record could be left pointing at a freed one.
#include <gtest/gtest.h>

#include <functional>

#include "Client/It/ItCliScope.h"
#include "TestSupport/TestSupport.h"

namespace {

constexpr uint32_t kOwner = 7;
constexpr uint32_t kEquipment = 100;
constexpr uint32_t kCarried = 101;
constexpr uint32_t kStorage = 102;
constexpr uint32_t o = kOwner;  // the tables' owner column

// The player inventory with equipment (index 0), a 20-slot carried bag at
// index 0 and a 10-slot storage bag at index 8, and items: 1 a two-handed
// main-hand weapon, 2 an off-hand item, 3 a one-handed weapon, 4 an
// override item of type 6, 10 a container, 20..29 plain items.
void MakePlayer(ItCliScope &scope) {
    scope.Make(1, 5, kItCliFlagTwoHanded);
    scope.Make(2, 12);
    scope.Make(3, 2);
    scope.Make(4, 6);
    scope.Make(10, 3);
    for (uint32_t id = 20; id < 30; ++id)
        scope.Make(id, 0, 0, {}, 600);
    ASSERT_EQ(ItCliInvCreate(kOwner, 0), 1u);
    ASSERT_EQ(ItCliInvBagCreate(kOwner, kItCliBagEquipment, 0, kEquipment, 9, 0), 1u);
    ASSERT_EQ(ItCliInvBagCreate(kOwner, kItCliBagCarried, 0, kCarried, 20, 0), 1u);
    ASSERT_EQ(ItCliInvBagCreate(kOwner, kItCliBagStorage, 8, kStorage, 10, 0), 1u);
    scope.fake.ui.clear();
}

struct Step {
    const char *what;
    std::function<uint32_t()> call;
    uint32_t result;
    std::vector<ItUi> ui;
    std::function<void()> check = [] {};
};

void RunSteps(ItCliScope &scope, const std::vector<Step> &steps) {
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        LogCapture log;
        EXPECT_EQ(step.call(), step.result);
        EXPECT_EQ(scope.fake.ui, step.ui);
        scope.fake.ui.clear();
        if (step.result == 0) {
            EXPECT_NE(log.Take().find(", dropped"), std::string::npos) << "a dropped message is logged";
        }
        step.check();
    }
}

uint32_t Shown(uint32_t slot) {
    uint32_t shown = 9;
    ItCliAgentGetEquippedItem(kOwner, slot, &shown);
    return shown;
}

TEST(ItCliInv, AnInventorysLifePostsWhatTheWindowsShow) {
    ItCliScope scope;
    MakePlayer(scope);
    const std::vector<Step> steps = {
        {"kind 3 with index 2 goes to index 6", [] { return ItCliInvBagCreate(o, 3, 2, 103, 4, 0); }, 1, {},
         [] {
             EXPECT_EQ(ItCliBagGetId(6), 103u);
             EXPECT_EQ(ItCliBagGetId(2), 0u);
         }},
        {"kind 7 stays out of the bag array", [] { return ItCliInvBagCreate(o, 7, 21, 104, 4, 0); }, 1, {},
         [&] {
             ASSERT_NE(ItCliInvFindBag(104), nullptr);
             EXPECT_EQ(ItCliInvFindBag(104)->index, 21u);
             for (const ItCliBag *bag : scope.context->player->bags)
                 EXPECT_NE(bag, ItCliInvFindBag(104));
         }},
        {"a carried bag is reported with its container", [] { return ItCliInvBagCreate(o, 1, 4, 109, 2, 10); }, 1,
         {{UI_MSG_ITEM_BAG_ADDED, {o, 4, 10}}},
         [] {
             EXPECT_EQ(ItCliBagGetItemId(4), 10u);
             EXPECT_EQ(ItCliItemIsPlaced(10), 1u);
             EXPECT_EQ(ItCliItemGetInventory(10), o);
         }},
        {"its removal frees the container", [] { return ItCliInvBagRemove(o, 109); }, 1,
         {{UI_MSG_ITEM_BAG_REMOVED, {o, 4}}}, [] { EXPECT_EQ(ItCliBagGetId(4), 0u); }},
        {"placing in a carried bag", [] { return ItCliInvPlace(o, 20, kCarried, 3); }, 1,
         {{UI_MSG_ITEM_PLACED, {o, 20, 0, 3}}}},
        {"the off hand follows into the active set", [] { return ItCliInvPlace(o, 2, kEquipment, 1); }, 1,
         {{UI_MSG_ITEM_EQUIPPED, {o, 2, 1, 1}},
          {UI_MSG_ITEM_WEAPON_SET_MASK, {o, 2, 1}},
          {UI_MSG_ITEM_WEAPON_SET_CHANGED, {o, 0}}}},
        {"a two-handed main hand hides the off hand", [] { return ItCliInvPlace(o, 1, kEquipment, 0); }, 1,
         {{UI_MSG_ITEM_EQUIPPED, {o, 1, 0, 1}},
          {UI_MSG_ITEM_EQUIPPED, {o, 2, 1, 0}},
          {UI_MSG_ITEM_WEAPON_SET_MASK, {o, 1, 1}},
          {UI_MSG_ITEM_WEAPON_SET_CHANGED, {o, 0}}},
         [] {
             uint32_t ids[2] = {9, 9};
             EXPECT_EQ(ItCliGetWeaponSet(0, ids), 1u);
             EXPECT_EQ(ids[0], 1u);
             EXPECT_EQ(ids[1], 0u) << "the off hand of a two-handed set is none";
             EXPECT_EQ(ItCliItemGetEquipSlot(1), 0u);
             EXPECT_EQ(ItCliItemGetEquipSlot(20), 9u);
             EXPECT_EQ(Shown(1), 0u);
         }},
        {"an override hides both hands and shows itself", [] { return ItCliInvSetOverride(o, 4); }, 1,
         {{UI_MSG_ITEM_EQUIPPED, {o, 1, 0, 0}},
          {UI_MSG_ITEM_EQUIPPED, {o, 4, 0, 1}},
          {UI_MSG_ITEM_EQUIPPED, {o, 2, 1, 0}}},
         [] { EXPECT_EQ(Shown(0), 0u); }},
        {"clearing the override", [] { return ItCliInvSetOverride(o, 0); }, 1,
         {{UI_MSG_ITEM_EQUIPPED, {o, 1, 0, 1}}, {UI_MSG_ITEM_EQUIPPED, {o, 2, 1, 0}}}},
        {"taking out the main hand shows the off hand again", [] { return ItCliInvTakeOut(o, 1); }, 1,
         {{UI_MSG_ITEM_UNEQUIPPED, {o, 1, 0}},
          {UI_MSG_ITEM_EQUIPPED, {o, 2, 1, 1}},
          {UI_MSG_ITEM_REMOVED, {o, 1, 0, 0}},
          {UI_MSG_ITEM_WEAPON_SET_MASK, {o, 1, 0}},
          {UI_MSG_ITEM_WEAPON_SET_CHANGED, {o, 0}}},
         [] { EXPECT_EQ(ItCliItemIsPlaced(1), 0u); }},
        {"a weapon set from ids", [] { return ItCliInvSetWeaponSet(o, 2, 3, 0); }, 1,
         {{UI_MSG_ITEM_WEAPON_SET_MASK, {o, 3, 4}}, {UI_MSG_ITEM_WEAPON_SET_CHANGED, {o, 2}}}},
        {"placing it", [] { return ItCliInvPlace(o, 3, kCarried, 5); }, 1, {{UI_MSG_ITEM_PLACED, {o, 3, 0, 5}}}},
        {"moving into storage drops it from the sets", [] { return ItCliInvMove(o, 3, kStorage, 0); }, 1,
         {{UI_MSG_ITEM_REMOVED, {o, 3, 0, 5}},
          {UI_MSG_ITEM_PLACED, {o, 3, 8, 0}},
          {UI_MSG_ITEM_WEAPON_SET_MASK, {o, 3, 0}},
          {UI_MSG_ITEM_WEAPON_SET_CHANGED, {o, 2}}},
         [] { EXPECT_EQ(ItCliItemGetWeaponSets(3), 0u); }},
        {"selecting a set", [] { return ItCliInvSelectWeaponSet(o, 1); }, 1,
         {{UI_MSG_ITEM_WEAPON_SET_SELECTED, {o, 1}}}, [] { EXPECT_EQ(ItCliGetActiveWeaponSet(), 1u); }},
        {"selecting it again", [] { return ItCliInvSelectWeaponSet(o, 1); }, 1, {}},
        {"gold on the character", [] { return ItCliInvGoldAdd(o, 0, 500) + ItCliInvGoldSubtract(o, 0, 200); }, 2,
         {{UI_MSG_ITEM_GOLD_CHARACTER, {o, 500}}, {UI_MSG_ITEM_GOLD_CHARACTER, {o, 300}}},
         [] { EXPECT_EQ(ItCliGetGoldCharacter(), 300u); }},
        {"gold in storage", [] { return ItCliInvGoldAdd(o, 1, 50); }, 1, {{UI_MSG_ITEM_GOLD_STORAGE, {o, 50}}},
         [] {
             EXPECT_EQ(ItCliGetGoldStorage(), 50u);
             EXPECT_EQ(ItCliGetStorageBagCount(), 1u);
         }},
        {"bags 2 and 2: nothing, not even the owner's look-up", [] { return ItCliInvBagSwap(99, 2, 2); }, 1, {}},
        {"a carried bag moves to an empty place", [] { return ItCliInvBagSwap(o, 0, 3); }, 1,
         {{UI_MSG_ITEM_BAGS_SWAPPED, {o, 0, 3}}},
         [] {
             EXPECT_EQ(ItCliBagGetId(3), kCarried);
             EXPECT_EQ(ItCliBagGetId(0), 0u);
             EXPECT_EQ(ItCliItemGetBagType(20), 3u);
         }},
        {"and back", [] { return ItCliInvBagSwap(o, 3, 0); }, 1, {{UI_MSG_ITEM_BAGS_SWAPPED, {o, 3, 0}}}},
        {"an item past the new end", [] { return ItCliInvPlace(o, 21, kCarried, 15); }, 1,
         {{UI_MSG_ITEM_PLACED, {o, 21, 0, 15}}}},
        {"shrinking the bag takes it out", [] { return ItCliInvBagResize(o, kCarried, 10); }, 1,
         {{UI_MSG_ITEM_REMOVED, {o, 21, 0, 15}}, {UI_MSG_ITEM_BAG_RESIZED, {o, 0, 10}}},
         [] {
             EXPECT_EQ(ItCliItemIsPlaced(21), 0u);
             EXPECT_EQ(ItCliItemGetBagType(21), 21u);
             EXPECT_EQ(ItCliBagGetSlotCount(0), 10u);
             EXPECT_EQ(ItCliBagGetUsedSlots(0), 1u);
         }},
        {"growing it again", [] { return ItCliInvBagResize(o, kCarried, 12); }, 1,
         {{UI_MSG_ITEM_BAG_RESIZED, {o, 0, 12}}}},
        {"another item", [] { return ItCliInvPlace(o, 22, kCarried, 7); }, 1, {{UI_MSG_ITEM_PLACED, {o, 22, 0, 7}}}},
        {"compacting keeps the order", [] { return ItCliInvBagCompact(o, kCarried); }, 1,
         {{UI_MSG_ITEM_BAG_COMPACTED, {o, 0}}},
         [] {
             EXPECT_EQ(ItCliItemGetSlot(20), 0u);
             EXPECT_EQ(ItCliItemGetSlot(22), 1u);
         }},
        {"two placed items swap places", [] { return ItCliInvSwapItems(o, 20, 22); }, 1,
         {{UI_MSG_ITEM_REMOVED, {o, 20, 0, 0}},
          {UI_MSG_ITEM_REMOVED, {o, 22, 0, 1}},
          {UI_MSG_ITEM_PLACED, {o, 20, 0, 1}},
          {UI_MSG_ITEM_PLACED, {o, 22, 0, 0}}}},
        {"a container in a bag slot", [] { return ItCliInvPlace(o, 10, kCarried, 2); }, 1,
         {{UI_MSG_ITEM_PLACED, {o, 10, 0, 2}}}},
        {"equipping it as bag 1", [] { return ItCliInvBagEquip(o, 1, 105, 6, 10); }, 1,
         {{UI_MSG_ITEM_REMOVED, {o, 10, 0, 2}}, {UI_MSG_ITEM_BAG_ADDED, {o, 1, 10}}},
         [] {
             uint32_t index = 0, used = 9;
             ItCliItemGetBagInfo(10, &index, &used);
             EXPECT_EQ(index, 1u);
             EXPECT_EQ(used, 0u);
             EXPECT_EQ(ItCliItemIsPlaced(10), 1u);
             EXPECT_EQ(ItCliItemGetBagType(10), 21u) << "a bag-bar container lies in no bag";
         }},
        {"unequipping it into a slot", [] { return ItCliInvBagUnequip(o, 10, kCarried, 4); }, 1,
         {{UI_MSG_ITEM_BAG_REMOVED, {o, 1}}, {UI_MSG_ITEM_PLACED, {o, 10, 0, 4}}},
         [] {
             EXPECT_EQ(ItCliBagGetId(1), 0u);
             uint32_t index = 0, used = 9;
             ItCliItemGetBagInfo(10, &index, &used);
             EXPECT_EQ(index, 21u);
         }},
        {"a carried bag with an item", [] { return ItCliInvBagCreate(o, 1, 2, 106, 3, 0) + ItCliInvPlace(o, 23, 106, 1); },
         2, {{UI_MSG_ITEM_BAG_ADDED, {o, 2, 0}}, {UI_MSG_ITEM_PLACED, {o, 23, 2, 1}}}},
        {"removing the bag reports its items", [] { return ItCliInvBagRemove(o, 106); }, 1,
         {{UI_MSG_ITEM_REMOVED, {o, 23, 2, 1}}, {UI_MSG_ITEM_BAG_REMOVED, {o, 2}}},
         [] { EXPECT_EQ(ItCliItemIsPlaced(23), 0u); }},
        {"the key search walks the carried bags", [] { return ItCliInvFindByKey(600, 0); }, 22, {},
         [] {
             EXPECT_EQ(ItCliInvFindByKey(600, 22), 20u);
             EXPECT_EQ(ItCliInvFindByKey(600, 10), 0u);
             EXPECT_EQ(ItCliInvFindByKey(601, 0), 0u);
         }},
    };
    RunSteps(scope, steps);
}

TEST(ItCliInv, WeaponSetsOfAnotherInventoryChangeNothing) {
    ItCliScope scope;
    MakePlayer(scope);
    ASSERT_EQ(ItCliInvCreate(8, 1), 1u);
    ASSERT_EQ(ItCliInvBagCreate(8, kItCliBagEquipment, 0, 200, 9, 0), 1u);
    RunSteps(scope, {
                   {"set", [] { return ItCliInvSetWeaponSet(8, 0, 3, 2); }, 1, {}},
                   {"select", [] { return ItCliInvSelectWeaponSet(8, 2); }, 1, {}},
                   {"equip a main hand", [] { return ItCliInvPlace(8, 3, 200, 0); }, 1,
                    {{UI_MSG_ITEM_EQUIPPED, {8, 3, 0, 1}}}},
               });
    EXPECT_EQ(ItCliItemGetWeaponSets(3), 0u);
    EXPECT_EQ(ItCliItemGetWeaponSets(2), 0u);
    EXPECT_EQ(scope.context->player->owner, kOwner) << "the player inventory stays the own one";
}

TEST(ItCliInv, HostileFieldsAreLoggedAndDroppedWithoutAChange) {
    ItCliScope scope;
    MakePlayer(scope);
    ASSERT_EQ(ItCliInvBagCreate(kOwner, kItCliBagStorage, 9, 107, 20, 0), 1u);
    ASSERT_EQ(ItCliInvPlace(kOwner, 20, kCarried, 0), 1u);
    scope.fake.ui.clear();
    RunSteps(scope, {
                   {"unknown owner", [] { return ItCliInvPlace(99, 21, kCarried, 1); }, 0, {}},
                   {"unknown owner of a bag-bar swap", [] { return ItCliInvBagSwap(99, 0, 1); }, 0, {}},
                   {"unknown owner of gold", [] { return ItCliInvGoldAdd(99, 0, 5); }, 0, {}},
                   {"slot 40 of a 20-slot bag", [] { return ItCliInvPlace(o, 21, 107, 40); }, 0, {}},
                   {"a taken slot", [] { return ItCliInvPlace(o, 21, kCarried, 0); }, 0, {}},
                   {"an item already in a bag", [] { return ItCliInvPlace(o, 20, kCarried, 1); }, 0, {}},
                   {"a missing item", [] { return ItCliInvPlace(o, 0x7fffffff, kCarried, 1); }, 0, {}},
                   {"a missing bag", [] { return ItCliInvMove(o, 20, 999, 1); }, 0, {}},
                   {"weapon set 5", [] { return ItCliInvSetWeaponSet(o, 5, 3, 0); }, 0, {}},
                   {"select set 5", [] { return ItCliInvSelectWeaponSet(o, 5); }, 0, {}},
                   {"a weapon set with a missing item", [] { return ItCliInvSetWeaponSet(o, 0, 3, 777); }, 0, {}},
                   {"bag-bar index 7", [] { return ItCliInvBagSwap(o, 0, 7); }, 0, {}},
                   {"swap from an empty place", [] { return ItCliInvBagSwap(o, 2, 3); }, 0, {}},
                   {"equip at bag-bar index 5", [] { return ItCliInvBagEquip(o, 5, 120, 4, 10); }, 0, {}},
                   {"a second equipment bag", [] { return ItCliInvBagCreate(o, 2, 0, 121, 9, 0); }, 0, {}},
                   {"a taken bag index", [] { return ItCliInvBagCreate(o, 1, 0, 122, 9, 0); }, 0, {}},
                   {"a second inventory for the owner", [] { return ItCliInvCreate(o, 0); }, 0, {}},
                   {"removing a bag of another owner", [] { return ItCliInvBagRemove(o, 999); }, 0, {}},
                   {"unequipping an item without a bag", [] { return ItCliInvBagUnequip(o, 21, kCarried, 3); }, 0, {}},
                   {"taking out a missing item: nothing", [] { return ItCliInvTakeOut(99, 4242); }, 1, {}},
               });
    EXPECT_EQ(ItCliItemGetSlot(20), 0u);
    EXPECT_EQ(ItCliBagGetUsedSlots(0), 1u);
    EXPECT_EQ(ItCliItemIsPlaced(21), 0u);
    EXPECT_EQ(ItCliGetGoldCharacter(), 0u);
}

TEST(ItCliInv, BagItemsListEverySlot) {
    ItCliScope scope;
    MakePlayer(scope);
    ASSERT_EQ(ItCliInvBagCreate(kOwner, kItCliBagCarried, 1, 130, 5, 0), 1u);
    ItCliInvPlace(kOwner, 24, 130, 1);
    ItCliInvPlace(kOwner, 25, 130, 3);
    CArray<uint32_t> items;
    EXPECT_EQ(ItCliBagGetItems(1, &items), 5u);
    EXPECT_EQ(std::vector<uint32_t>(items.data, items.data + items.count), (std::vector<uint32_t>{0, 24, 0, 25, 0}));
    EXPECT_EQ(ItCliBagGetItems(2, &items), 0u);
    EXPECT_EQ(ItCliBagGetItems(40, &items), 0u);
    EXPECT_EQ(ItCliBagGetId(-1), 0u);
    EXPECT_EQ(ItCliBagTypeIsCarried(4), 1u);
    EXPECT_EQ(ItCliBagTypeIsCarried(5), 0u);
    ItCliInvPlace(kOwner, 26, kEquipment, 2);
    uint32_t ids[16];
    uint32_t count = 0;
    ItCliAgentGetItems(kOwner, 16, ids, &count);
    EXPECT_EQ(std::vector<uint32_t>(ids, ids + count), (std::vector<uint32_t>{24, 25, 26}));
    ItCliAgentGetItems(kOwner, 2, ids, &count);
    EXPECT_EQ(count, 2u);
    ArrayDestroy(&items);
}

TEST(ItCliInv, NothingKeepsPointingAtAGoneItemBagOrInventory) {
    ItCliScope scope;
    MakePlayer(scope);
    // A destroyed item leaves its slot, its weapon set and the override.
    ItCliInvPlace(kOwner, 3, kEquipment, 0);
    ItCliInvSetOverride(kOwner, 3);
    scope.fake.ui.clear();
    ItCliItemDestroy(ItCliItemFind(3));
    EXPECT_EQ(scope.fake.TakeCodes().front(), UI_MSG_ITEM_UNEQUIPPED);
    uint32_t shown = 0;
    EXPECT_EQ(ItCliAgentGetEquippedItem(kOwner, 0, &shown), 0u);
    EXPECT_EQ(scope.context->player->overrideItem, nullptr);
    uint32_t ids[2];
    ItCliGetWeaponSet(0, ids);
    EXPECT_EQ(ids[0], 0u);

    // A bag id made again while the old bag still sits in the inventory:
    // the old bag leaves first and its items lose their place.
    ItCliInvPlace(kOwner, 20, kCarried, 2);
    scope.fake.ui.clear();
    ASSERT_EQ(ItCliInvBagCreate(kOwner, kItCliBagCarried, 0, kCarried, 4, 0), 1u);
    EXPECT_EQ(scope.fake.ui, (std::vector<ItUi>{{UI_MSG_ITEM_REMOVED, {kOwner, 20, 0, 2}},
                                                {UI_MSG_ITEM_BAG_REMOVED, {kOwner, 0}},
                                                {UI_MSG_ITEM_BAG_ADDED, {kOwner, 0, 0}}}));
    EXPECT_EQ(ItCliItemIsPlaced(20), 0u);
    EXPECT_EQ(ItCliItemGetBagType(20), 21u);
    EXPECT_EQ(ItCliBagGetSlotCount(0), 4u);

    // A bag leaves the inventory with an item in it; the item is made
    // again (unplaced) and destroyed: the bag, still in the table, must not
    // keep it (the sanitizer sees a freed record read at the reset).
    ASSERT_EQ(ItCliInvBagCreate(kOwner, kItCliBagCarried, 3, 150, 4, 0), 1u);
    ItCliInvPlace(kOwner, 27, 150, 2);
    ItCliInvPlace(kOwner, 28, 150, 3);
    ASSERT_EQ(ItCliInvBagRemove(kOwner, 150), 1u);
    uint32_t existed = 0;
    ItCliItemCreate({27, 1, 0, 0, 0, 0, 0, 0, 0}, nullptr, &existed);
    EXPECT_EQ(ItCliInvFindBag(150)->slots[2], nullptr);
    EXPECT_EQ(ItCliInvFindBag(150)->usedSlots, 1u);
    ItCliItemDestroy(ItCliItemFind(28));
    EXPECT_EQ(ItCliInvFindBag(150)->slots[3], nullptr);
    EXPECT_EQ(ItCliInvFindBag(150)->usedSlots, 0u);

    // The inventory goes; its equipment bag stays in the table without it.
    ItCliInvPlace(kOwner, 21, kCarried, 0);
    ItCliInvPlace(kOwner, 22, kEquipment, 2);
    ASSERT_EQ(ItCliInvRemove(kOwner), 1u);
    EXPECT_EQ(ItCliHasPlayerInventory(), 0u);
    EXPECT_EQ(ItCliItemIsPlaced(21), 0u);
    EXPECT_EQ(ItCliInvFindBag(kCarried), nullptr);
    ASSERT_NE(ItCliInvFindBag(kEquipment), nullptr);
    EXPECT_EQ(ItCliInvFindBag(kEquipment)->inventory, nullptr);
    EXPECT_EQ(ItCliItemGetInventory(22), 0u);
    EXPECT_EQ(ItCliGetGoldCharacter(), 0u);
    // Its bag-table places are used again.
    ASSERT_EQ(ItCliInvCreate(kOwner, 0), 1u);
    const uint32_t tableSize = scope.context->bags.count;
    ASSERT_EQ(ItCliInvBagCreate(kOwner, kItCliBagCarried, 0, 140, 4, 0), 1u);
    EXPECT_EQ(scope.context->bags.count, tableSize);
}

}  // namespace
