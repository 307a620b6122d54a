// Inventories and bags: one inventory's life as a table of message-level
// calls with the UI messages each must post, then the hostile fields and
// the places where a record could be left pointing at a freed one.
#include <gtest/gtest.h>

#include <functional>

#include "Client/It/ItCliScope.h"
#include "TestSupport/TestSupport.h"

namespace {

// Drives the inventory calls through a fake client scope and compares return values, posted UI
// messages and the state left behind. InvMakePlayer builds the common player inventory, and
// RunInvSteps plays a table of InvStep rows against it, in order, on one shared scope. A row
// therefore starts from whatever the rows before it left. Rows that expect 0 must also leave a log
// line. The last two tests mostly call the API directly, because they look at list contents and at
// pointers inside the records.
constexpr uint32_t kInvOwner = 7;
constexpr uint32_t kInvEquipment = 100;
constexpr uint32_t kInvCarried = 101;
constexpr uint32_t kInvStorage = 102;
constexpr uint32_t kO = kInvOwner;  // the tables' owner column

// The player inventory with equipment (index 0), a 20-slot carried bag at
// index 0 and a 10-slot storage bag at index 8, and items: 1 a two-handed
// main-hand weapon, 2 an off-hand item, 3 a one-handed weapon, 4 an
// override item of type 6, 10 a container, 20..29 plain items.
void InvMakePlayer(ItCliScope &scope) {
    // The two-handed flag on item 1 is what later hides item 2: with both equipped, item 2 keeps
    // its slot but is no longer shown.
    scope.Make(1, 5, kItCliFlagTwoHanded);
    scope.Make(2, 12);
    scope.Make(3, 2);
    scope.Make(4, 6);
    scope.Make(10, 3);
    // The ten plain items share the key 600, so a search by that key has several candidates and
    // its order can be tested. No item is made with key 601 here, which the search uses as its
    // miss.
    for (uint32_t id = 20; id < 30; ++id)
        scope.Make(id, 0, 0, {}, 600);
    // A failed ASSERT returns from this helper only; the calling test carries on with a half-built
    // inventory, so the first failure reported is the one to read.
    ASSERT_EQ(ItCliInvCreate(kInvOwner, 0), 1u);
    ASSERT_EQ(ItCliInvBagCreate(kInvOwner, kItCliBagEquipment, 0, kInvEquipment, 9, 0), 1u);
    ASSERT_EQ(ItCliInvBagCreate(kInvOwner, kItCliBagCarried, 0, kInvCarried, 20, 0), 1u);
    ASSERT_EQ(ItCliInvBagCreate(kInvOwner, kItCliBagStorage, 8, kInvStorage, 10, 0), 1u);
    // Steps compare the whole message list for equality, so messages posted during the set-up must
    // be gone before the first step runs.
    scope.fake.ui.clear();
}

// One row: a call, the value it must return, the exact messages it must post in order, and an
// optional look at the state afterwards. A row that joins two calls adds their results, so two
// successes read as 2.
struct InvStep {
    const char *what;
    std::function<uint32_t()> call;
    uint32_t result;
    std::vector<ItUi> ui;
    std::function<void()> check = [] {};
};

// Runs the rows in order and keeps going after a failed expectation, so one wrong row can make
// later rows fail as well. The caller must hand over an empty message list.
void RunInvSteps(ItCliScope &scope, const std::vector<InvStep> &steps) {
    for (const InvStep &step : steps) {
        SCOPED_TRACE(step.what);
        // Made anew for each step, so the search for the dropped text sees the log of this call
        // and not that of an earlier row.
        LogCapture log;
        EXPECT_EQ(step.call(), step.result);
        EXPECT_EQ(scope.fake.ui, step.ui);
        scope.fake.ui.clear();
        // This tests the expected result, not the returned one. A look-up that rightly answers 0
        // without logging cannot be a row's call; such look-ups belong in a check, as the key
        // searches that find nothing do.
        if (step.result == 0) {
            EXPECT_NE(log.Take().find(", dropped"), std::string::npos) << "a dropped message is logged";
        }
        // Runs after the message list was cleared, so a check should only read: a message it
        // caused would be counted against the next row.
        step.check();
    }
}

// Starts from 9, which is neither shown (1) nor hidden (0), so a call that leaves the output
// unwritten cannot pass for either answer.
uint32_t InvShown(uint32_t slot) {
    uint32_t shown = 9;
    ItCliAgentGetEquippedItem(kInvOwner, slot, &shown);
    return shown;
}

TEST(ItCliInv, AnInventorysLifePostsWhatTheWindowsShow) {
    ItCliScope scope;
    InvMakePlayer(scope);
    // The order of the rows matters. Item 20, for example, is placed at slot 3, compacted to 0 and
    // swapped to 1, and the final key search relies on that. Weapon set masks hold one bit per
    // set: item 3 put in set 2 is reported with mask 4, which is 1 << 2, and set 0 gives 1.
    const std::vector<InvStep> steps = {
        {"kind 3 with index 2 goes to index 6", [] { return ItCliInvBagCreate(kO, 3, 2, 103, 4, 0); }, 1, {},
         [] {
             EXPECT_EQ(ItCliBagGetId(6), 103u);
             EXPECT_EQ(ItCliBagGetId(2), 0u);
         }},
        {"kind 7 stays out of the bag array", [] { return ItCliInvBagCreate(kO, 7, 21, 104, 4, 0); }, 1, {},
         [&] {
             // The bag can be found by its id although no place in the player's bag array points
             // to it, so a walk over that array does not meet it.
             ASSERT_NE(ItCliInvFindBag(104), nullptr);
             EXPECT_EQ(ItCliInvFindBag(104)->index, 21u);
             for (const ItCliBag *bag : scope.context->player->bags)
                 EXPECT_NE(bag, ItCliInvFindBag(104));
         }},
        {"a carried bag is reported with its container", [] { return ItCliInvBagCreate(kO, 1, 4, 109, 2, 10); }, 1,
         {{UI_MSG_ITEM_BAG_ADDED, {kO, 4, 10}}},
         [] {
             // The container counts as placed and belongs to the owner while its bag is on the
             // bar, even though it was never put in a slot. Removing bag 109 in the next row makes
             // item 10 available again for the later rows.
             EXPECT_EQ(ItCliBagGetItemId(4), 10u);
             EXPECT_EQ(ItCliItemIsPlaced(10), 1u);
             EXPECT_EQ(ItCliItemGetInventory(10), kO);
         }},
        {"its removal frees the container", [] { return ItCliInvBagRemove(kO, 109); }, 1,
         {{UI_MSG_ITEM_BAG_REMOVED, {kO, 4}}}, [] { EXPECT_EQ(ItCliBagGetId(4), 0u); }},
        {"placing in a carried bag", [] { return ItCliInvPlace(kO, 20, kInvCarried, 3); }, 1,
         {{UI_MSG_ITEM_PLACED, {kO, 20, 0, 3}}}},
        {"the off hand follows into the active set", [] { return ItCliInvPlace(kO, 2, kInvEquipment, 1); }, 1,
         {{UI_MSG_ITEM_EQUIPPED, {kO, 2, 1, 1}},
          {UI_MSG_ITEM_WEAPON_SET_MASK, {kO, 2, 1}},
          {UI_MSG_ITEM_WEAPON_SET_CHANGED, {kO, 0}}}},
        {"a two-handed main hand hides the off hand", [] { return ItCliInvPlace(kO, 1, kInvEquipment, 0); }, 1,
         {{UI_MSG_ITEM_EQUIPPED, {kO, 1, 0, 1}},
          {UI_MSG_ITEM_EQUIPPED, {kO, 2, 1, 0}},
          {UI_MSG_ITEM_WEAPON_SET_MASK, {kO, 1, 1}},
          {UI_MSG_ITEM_WEAPON_SET_CHANGED, {kO, 0}}},
         [] {
             // Filled with 9 so that the 0 expected for the off hand must have been written by the
             // call. Item 2 still lies in equipment slot 1 at this point; the set merely reports
             // none for it.
             uint32_t ids[2] = {9, 9};
             EXPECT_EQ(ItCliGetWeaponSet(0, ids), 1u);
             EXPECT_EQ(ids[0], 1u);
             EXPECT_EQ(ids[1], 0u) << "the off hand of a two-handed set is none";
             EXPECT_EQ(ItCliItemGetEquipSlot(1), 0u);
             // 9 means not equipped: the equipment bag has 9 slots, 0 to 8, and item 20 lies in a
             // carried bag.
             EXPECT_EQ(ItCliItemGetEquipSlot(20), 9u);
             EXPECT_EQ(InvShown(1), 0u);
         }},
        {"an override hides both hands and shows itself", [] { return ItCliInvSetOverride(kO, 4); }, 1,
         {{UI_MSG_ITEM_EQUIPPED, {kO, 1, 0, 0}},
          {UI_MSG_ITEM_EQUIPPED, {kO, 4, 0, 1}},
          {UI_MSG_ITEM_EQUIPPED, {kO, 2, 1, 0}}},
         [] { EXPECT_EQ(InvShown(0), 0u); }},
        {"clearing the override", [] { return ItCliInvSetOverride(kO, 0); }, 1,
         {{UI_MSG_ITEM_EQUIPPED, {kO, 1, 0, 1}}, {UI_MSG_ITEM_EQUIPPED, {kO, 2, 1, 0}}}},
        {"taking out the main hand shows the off hand again", [] { return ItCliInvTakeOut(kO, 1); }, 1,
         {{UI_MSG_ITEM_UNEQUIPPED, {kO, 1, 0}},
          {UI_MSG_ITEM_EQUIPPED, {kO, 2, 1, 1}},
          {UI_MSG_ITEM_REMOVED, {kO, 1, 0, 0}},
          {UI_MSG_ITEM_WEAPON_SET_MASK, {kO, 1, 0}},
          {UI_MSG_ITEM_WEAPON_SET_CHANGED, {kO, 0}}},
         [] { EXPECT_EQ(ItCliItemIsPlaced(1), 0u); }},
        {"a weapon set from ids", [] { return ItCliInvSetWeaponSet(kO, 2, 3, 0); }, 1,
         {{UI_MSG_ITEM_WEAPON_SET_MASK, {kO, 3, 4}}, {UI_MSG_ITEM_WEAPON_SET_CHANGED, {kO, 2}}}},
        {"placing it", [] { return ItCliInvPlace(kO, 3, kInvCarried, 5); }, 1, {{UI_MSG_ITEM_PLACED, {kO, 3, 0, 5}}}},
        {"moving into storage drops it from the sets", [] { return ItCliInvMove(kO, 3, kInvStorage, 0); }, 1,
         {{UI_MSG_ITEM_REMOVED, {kO, 3, 0, 5}},
          {UI_MSG_ITEM_PLACED, {kO, 3, 8, 0}},
          {UI_MSG_ITEM_WEAPON_SET_MASK, {kO, 3, 0}},
          {UI_MSG_ITEM_WEAPON_SET_CHANGED, {kO, 2}}},
         [] { EXPECT_EQ(ItCliItemGetWeaponSets(3), 0u); }},
        {"selecting a set", [] { return ItCliInvSelectWeaponSet(kO, 1); }, 1,
         {{UI_MSG_ITEM_WEAPON_SET_SELECTED, {kO, 1}}}, [] { EXPECT_EQ(ItCliGetActiveWeaponSet(), 1u); }},
        {"selecting it again", [] { return ItCliInvSelectWeaponSet(kO, 1); }, 1, {}},
        {"gold on the character", [] { return ItCliInvGoldAdd(kO, 0, 500) + ItCliInvGoldSubtract(kO, 0, 200); }, 2,
         {{UI_MSG_ITEM_GOLD_CHARACTER, {kO, 500}}, {UI_MSG_ITEM_GOLD_CHARACTER, {kO, 300}}},
         [] { EXPECT_EQ(ItCliGetGoldCharacter(), 300u); }},
        {"gold in storage", [] { return ItCliInvGoldAdd(kO, 1, 50); }, 1, {{UI_MSG_ITEM_GOLD_STORAGE, {kO, 50}}},
         [] {
             EXPECT_EQ(ItCliGetGoldStorage(), 50u);
             EXPECT_EQ(ItCliGetStorageBagCount(), 1u);
         }},
        {"bags 2 and 2: nothing, not even the owner's look-up", [] { return ItCliInvBagSwap(99, 2, 2); }, 1, {}},
        {"a carried bag moves to an empty place", [] { return ItCliInvBagSwap(kO, 0, 3); }, 1,
         {{UI_MSG_ITEM_BAGS_SWAPPED, {kO, 0, 3}}},
         [] {
             EXPECT_EQ(ItCliBagGetId(3), kInvCarried);
             EXPECT_EQ(ItCliBagGetId(0), 0u);
             // The value follows the bag's place on the bar, not its kind: the same carried bag
             // gave its items 0 before the move. The items travel with the bag and post no
             // messages of their own.
             EXPECT_EQ(ItCliItemGetBagType(20), 3u);
         }},
        {"and back", [] { return ItCliInvBagSwap(kO, 3, 0); }, 1, {{UI_MSG_ITEM_BAGS_SWAPPED, {kO, 3, 0}}}},
        {"an item past the new end", [] { return ItCliInvPlace(kO, 21, kInvCarried, 15); }, 1,
         {{UI_MSG_ITEM_PLACED, {kO, 21, 0, 15}}}},
        {"shrinking the bag takes it out", [] { return ItCliInvBagResize(kO, kInvCarried, 10); }, 1,
         {{UI_MSG_ITEM_REMOVED, {kO, 21, 0, 15}}, {UI_MSG_ITEM_BAG_RESIZED, {kO, 0, 10}}},
         [] {
             EXPECT_EQ(ItCliItemIsPlaced(21), 0u);
             // This 21 is the value for lying in no bag and only happens to equal the item's id;
             // container item 10 yields it too further down.
             EXPECT_EQ(ItCliItemGetBagType(21), 21u);
             EXPECT_EQ(ItCliBagGetSlotCount(0), 10u);
             // Only item 21 at slot 15 lay past the new size of 10. Item 20 at slot 3 stays, hence
             // one used slot.
             EXPECT_EQ(ItCliBagGetUsedSlots(0), 1u);
         }},
        {"growing it again", [] { return ItCliInvBagResize(kO, kInvCarried, 12); }, 1,
         {{UI_MSG_ITEM_BAG_RESIZED, {kO, 0, 12}}}},
        {"another item", [] { return ItCliInvPlace(kO, 22, kInvCarried, 7); }, 1, {{UI_MSG_ITEM_PLACED, {kO, 22, 0, 7}}}},
        {"compacting keeps the order", [] { return ItCliInvBagCompact(kO, kInvCarried); }, 1,
         {{UI_MSG_ITEM_BAG_COMPACTED, {kO, 0}}},
         [] {
             // Items 20 and 22 lay at slots 3 and 7 and close up to 0 and 1. A single message
             // covers the bag, so a listener has to read the new slots itself.
             EXPECT_EQ(ItCliItemGetSlot(20), 0u);
             EXPECT_EQ(ItCliItemGetSlot(22), 1u);
         }},
        {"two placed items swap places", [] { return ItCliInvSwapItems(kO, 20, 22); }, 1,
         {{UI_MSG_ITEM_REMOVED, {kO, 20, 0, 0}},
          {UI_MSG_ITEM_REMOVED, {kO, 22, 0, 1}},
          {UI_MSG_ITEM_PLACED, {kO, 20, 0, 1}},
          {UI_MSG_ITEM_PLACED, {kO, 22, 0, 0}}}},
        {"a container in a bag slot", [] { return ItCliInvPlace(kO, 10, kInvCarried, 2); }, 1,
         {{UI_MSG_ITEM_PLACED, {kO, 10, 0, 2}}}},
        {"equipping it as bag 1", [] { return ItCliInvBagEquip(kO, 1, 105, 6, 10); }, 1,
         {{UI_MSG_ITEM_REMOVED, {kO, 10, 0, 2}}, {UI_MSG_ITEM_BAG_ADDED, {kO, 1, 10}}},
         [] {
             // Both start values differ from the expected 1 and 0, so the checks prove that the
             // call wrote them.
             uint32_t index = 0, used = 9;
             ItCliItemGetBagInfo(10, &index, &used);
             EXPECT_EQ(index, 1u);
             EXPECT_EQ(used, 0u);
             EXPECT_EQ(ItCliItemIsPlaced(10), 1u);
             EXPECT_EQ(ItCliItemGetBagType(10), 21u) << "a bag-bar container lies in no bag";
         }},
        {"unequipping it into a slot", [] { return ItCliInvBagUnequip(kO, 10, kInvCarried, 4); }, 1,
         {{UI_MSG_ITEM_BAG_REMOVED, {kO, 1}}, {UI_MSG_ITEM_PLACED, {kO, 10, 0, 4}}},
         [] {
             EXPECT_EQ(ItCliBagGetId(1), 0u);
             uint32_t index = 0, used = 9;
             ItCliItemGetBagInfo(10, &index, &used);
             // Item 10 now lies in slot 4 like a plain item and stands for no bag, which the bag
             // index reports as 21.
             EXPECT_EQ(index, 21u);
         }},
        {"a carried bag with an item", [] { return ItCliInvBagCreate(kO, 1, 2, 106, 3, 0) + ItCliInvPlace(kO, 23, 106, 1); },
         2, {{UI_MSG_ITEM_BAG_ADDED, {kO, 2, 0}}, {UI_MSG_ITEM_PLACED, {kO, 23, 2, 1}}}},
        {"removing the bag reports its items", [] { return ItCliInvBagRemove(kO, 106); }, 1,
         {{UI_MSG_ITEM_REMOVED, {kO, 23, 2, 1}}, {UI_MSG_ITEM_BAG_REMOVED, {kO, 2}}},
         [] { EXPECT_EQ(ItCliItemIsPlaced(23), 0u); }},
        {"the key search walks the carried bags", [] { return ItCliInvFindByKey(600, 0); }, 22, {},
         [] {
             // The second argument is the item to continue after. The swap left 22 at slot 0 and
             // 20 at slot 1, so the search gives 22, then 20. Item 10 at slot 4 comes behind both,
             // and nothing after it has the key.
             EXPECT_EQ(ItCliInvFindByKey(600, 22), 20u);
             EXPECT_EQ(ItCliInvFindByKey(600, 10), 0u);
             EXPECT_EQ(ItCliInvFindByKey(601, 0), 0u);
         }},
    };
    RunInvSteps(scope, steps);
}

// Weapon sets are kept for the player inventory alone. For owner 8 the calls still succeed, but
// they post no weapon set messages; placing item 3 in the main hand posts just the equip message.
TEST(ItCliInv, WeaponSetsOfAnotherInventoryChangeNothing) {
    ItCliScope scope;
    InvMakePlayer(scope);
    ASSERT_EQ(ItCliInvCreate(8, 1), 1u);
    ASSERT_EQ(ItCliInvBagCreate(8, kItCliBagEquipment, 0, 200, 9, 0), 1u);
    RunInvSteps(scope, {
                   {"set", [] { return ItCliInvSetWeaponSet(8, 0, 3, 2); }, 1, {}},
                   {"select", [] { return ItCliInvSelectWeaponSet(8, 2); }, 1, {}},
                   {"equip a main hand", [] { return ItCliInvPlace(8, 3, 200, 0); }, 1,
                    {{UI_MSG_ITEM_EQUIPPED, {8, 3, 0, 1}}}},
               });
    // Item 3 was both named in a set and equipped for owner 8, yet its mask stays 0, since the
    // mask describes the player's sets.
    EXPECT_EQ(ItCliItemGetWeaponSets(3), 0u);
    EXPECT_EQ(ItCliItemGetWeaponSets(2), 0u);
    EXPECT_EQ(scope.context->player->owner, kInvOwner) << "the player inventory stays the own one";
}

TEST(ItCliInv, HostileFieldsAreLoggedAndDroppedWithoutAChange) {
    ItCliScope scope;
    InvMakePlayer(scope);
    // Gives the slot 40 row a real 20-slot bag, so that the row is dropped for the slot number and
    // not for a missing bag.
    ASSERT_EQ(ItCliInvBagCreate(kInvOwner, kItCliBagStorage, 9, 107, 20, 0), 1u);
    // Item 20 at slot 0 serves two rows: it is the occupant of the taken slot, and it is the item
    // that may not be placed a second time.
    ASSERT_EQ(ItCliInvPlace(kInvOwner, 20, kInvCarried, 0), 1u);
    scope.fake.ui.clear();
    // All rows but the last expect 0 and thus a log line. Taking out an item that does not exist
    // counts as done, even for an unknown owner, and returns 1 without a message.
    RunInvSteps(scope, {
                   {"unknown owner", [] { return ItCliInvPlace(99, 21, kInvCarried, 1); }, 0, {}},
                   {"unknown owner of a bag-bar swap", [] { return ItCliInvBagSwap(99, 0, 1); }, 0, {}},
                   {"unknown owner of gold", [] { return ItCliInvGoldAdd(99, 0, 5); }, 0, {}},
                   {"slot 40 of a 20-slot bag", [] { return ItCliInvPlace(kO, 21, 107, 40); }, 0, {}},
                   {"a taken slot", [] { return ItCliInvPlace(kO, 21, kInvCarried, 0); }, 0, {}},
                   {"an item already in a bag", [] { return ItCliInvPlace(kO, 20, kInvCarried, 1); }, 0, {}},
                   {"a missing item", [] { return ItCliInvPlace(kO, 0x7fffffff, kInvCarried, 1); }, 0, {}},
                   {"a missing bag", [] { return ItCliInvMove(kO, 20, 999, 1); }, 0, {}},
                   {"weapon set 5", [] { return ItCliInvSetWeaponSet(kO, 5, 3, 0); }, 0, {}},
                   {"select set 5", [] { return ItCliInvSelectWeaponSet(kO, 5); }, 0, {}},
                   {"a weapon set with a missing item", [] { return ItCliInvSetWeaponSet(kO, 0, 3, 777); }, 0, {}},
                   {"bag-bar index 7", [] { return ItCliInvBagSwap(kO, 0, 7); }, 0, {}},
                   {"swap from an empty place", [] { return ItCliInvBagSwap(kO, 2, 3); }, 0, {}},
                   {"equip at bag-bar index 5", [] { return ItCliInvBagEquip(kO, 5, 120, 4, 10); }, 0, {}},
                   {"a second equipment bag", [] { return ItCliInvBagCreate(kO, 2, 0, 121, 9, 0); }, 0, {}},
                   {"a taken bag index", [] { return ItCliInvBagCreate(kO, 1, 0, 122, 9, 0); }, 0, {}},
                   {"a second inventory for the owner", [] { return ItCliInvCreate(kO, 0); }, 0, {}},
                   {"removing a bag of another owner", [] { return ItCliInvBagRemove(kO, 999); }, 0, {}},
                   {"unequipping an item without a bag", [] { return ItCliInvBagUnequip(kO, 21, kInvCarried, 3); }, 0, {}},
                   {"taking out a missing item: nothing", [] { return ItCliInvTakeOut(99, 4242); }, 1, {}},
               });
    // The move to missing bag 999 must fail before the item is lifted from its slot; otherwise
    // item 20 would have lost its place here.
    EXPECT_EQ(ItCliItemGetSlot(20), 0u);
    EXPECT_EQ(ItCliBagGetUsedSlots(0), 1u);
    EXPECT_EQ(ItCliItemIsPlaced(21), 0u);
    EXPECT_EQ(ItCliGetGoldCharacter(), 0u);
}

TEST(ItCliInv, BagItemsListEverySlot) {
    ItCliScope scope;
    InvMakePlayer(scope);
    ASSERT_EQ(ItCliInvBagCreate(kInvOwner, kItCliBagCarried, 1, 130, 5, 0), 1u);
    ItCliInvPlace(kInvOwner, 24, 130, 1);
    ItCliInvPlace(kInvOwner, 25, 130, 3);
    CArray<uint32_t> items;
    // The return value is the bag's slot count, not its number of items. With 24 at slot 1 and 25
    // at slot 3 of five slots, the list is 0, 24, 0, 25, 0, so a position in it is a slot number.
    EXPECT_EQ(ItCliBagGetItems(1, &items), 5u);
    EXPECT_EQ(std::vector<uint32_t>(items.data, items.data + items.count), (std::vector<uint32_t>{0, 24, 0, 25, 0}));
    // An empty place, an index past the bags and a negative index all answer 0, so callers may
    // pass an index without checking it first.
    EXPECT_EQ(ItCliBagGetItems(2, &items), 0u);
    EXPECT_EQ(ItCliBagGetItems(40, &items), 0u);
    EXPECT_EQ(ItCliBagGetId(-1), 0u);
    EXPECT_EQ(ItCliBagTypeIsCarried(4), 1u);
    EXPECT_EQ(ItCliBagTypeIsCarried(5), 0u);
    ItCliInvPlace(kInvOwner, 26, kInvEquipment, 2);
    uint32_t ids[16];
    uint32_t count = 0;
    ItCliAgentGetItems(kInvOwner, 16, ids, &count);
    // Unlike the bag list, this one is packed: empty slots are left out, and the carried items
    // come before the equipped one.
    EXPECT_EQ(std::vector<uint32_t>(ids, ids + count), (std::vector<uint32_t>{24, 25, 26}));
    ItCliAgentGetItems(kInvOwner, 2, ids, &count);
    // With room for 2 of the 3 items, the count is the number written, so it does not tell the
    // caller that the list was cut short.
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(ItCliAgentCountItems(kInvOwner), 3u) << "the count a caller sizes its list by";
    EXPECT_EQ(ItCliAgentCountItems(4242), 0u);
    ArrayDestroy(&items);
}

TEST(ItCliInv, NothingKeepsPointingAtAGoneItemBagOrInventory) {
    ItCliScope scope;
    InvMakePlayer(scope);
    // A destroyed item leaves its slot, its weapon set and the override.
    ItCliInvPlace(kInvOwner, 3, kInvEquipment, 0);
    // Item 3 is now referred to from three places: equipment slot 0, weapon set 0 and the
    // override. Destroying it has to clear all three, and the checks below look at each.
    ItCliInvSetOverride(kInvOwner, 3);
    scope.fake.ui.clear();
    ItCliItemDestroy(ItCliItemFind(3));
    EXPECT_EQ(scope.fake.TakeCodes().front(), UI_MSG_ITEM_UNEQUIPPED);
    uint32_t shown = 0;
    EXPECT_EQ(ItCliAgentGetEquippedItem(kInvOwner, 0, &shown), 0u);
    EXPECT_EQ(scope.context->player->overrideItem, nullptr);
    uint32_t ids[2];
    ItCliGetWeaponSet(0, ids);
    EXPECT_EQ(ids[0], 0u);

    // A bag id made again while the old bag still sits in the inventory:
    // the old bag leaves first and its items lose their place.
    ItCliInvPlace(kInvOwner, 20, kInvCarried, 2);
    scope.fake.ui.clear();
    // Index 0 is occupied, and a new bag with a different id would be dropped for that. With the
    // same id, the old bag is taken out first, which frees the index. The item is reported before
    // its bag, while bag index 0 still means the old one.
    ASSERT_EQ(ItCliInvBagCreate(kInvOwner, kItCliBagCarried, 0, kInvCarried, 4, 0), 1u);
    EXPECT_EQ(scope.fake.ui, (std::vector<ItUi>{{UI_MSG_ITEM_REMOVED, {kInvOwner, 20, 0, 2}},
                                                {UI_MSG_ITEM_BAG_REMOVED, {kInvOwner, 0}},
                                                {UI_MSG_ITEM_BAG_ADDED, {kInvOwner, 0, 0}}}));
    EXPECT_EQ(ItCliItemIsPlaced(20), 0u);
    EXPECT_EQ(ItCliItemGetBagType(20), 21u);
    EXPECT_EQ(ItCliBagGetSlotCount(0), 4u);

    // A bag leaves the inventory with an item in it; the item is made
    // again (unplaced) and destroyed: the bag, still in the table, must not
    // keep it (the sanitizer sees a freed record read at the reset).
    ASSERT_EQ(ItCliInvBagCreate(kInvOwner, kItCliBagCarried, 3, 150, 4, 0), 1u);
    ItCliInvPlace(kInvOwner, 27, 150, 2);
    ItCliInvPlace(kInvOwner, 28, 150, 3);
    // Removal takes the bag off the inventory but leaves its record and slot pointers in the
    // table, so bag 150 can still be found and still points to items 27 and 28.
    ASSERT_EQ(ItCliInvBagRemove(kInvOwner, 150), 1u);
    uint32_t existed = 0;
    ItCliItemCreate({27, 1, 0, 0, 0, 0, 0, 0, 0}, nullptr, &existed);
    // Creating id 27 again must clear the old pointer even though the item no longer counts as
    // placed. The used count drops with it, from 2 to 1, and destroying 28 takes it to 0.
    EXPECT_EQ(ItCliInvFindBag(150)->slots[2], nullptr);
    EXPECT_EQ(ItCliInvFindBag(150)->usedSlots, 1u);
    ItCliItemDestroy(ItCliItemFind(28));
    EXPECT_EQ(ItCliInvFindBag(150)->slots[3], nullptr);
    EXPECT_EQ(ItCliInvFindBag(150)->usedSlots, 0u);

    // The inventory goes; its equipment bag stays in the table without it.
    ItCliInvPlace(kInvOwner, 21, kInvCarried, 0);
    ItCliInvPlace(kInvOwner, 22, kInvEquipment, 2);
    ASSERT_EQ(ItCliInvRemove(kInvOwner), 1u);
    EXPECT_EQ(ItCliHasPlayerInventory(), 0u);
    EXPECT_EQ(ItCliItemIsPlaced(21), 0u);
    // Removing the inventory treats its bags differently: the carried bag's record is gone, while
    // the equipment bag's stays with a null inventory. Code that reaches a bag through the table
    // must therefore allow for that null.
    EXPECT_EQ(ItCliInvFindBag(kInvCarried), nullptr);
    ASSERT_NE(ItCliInvFindBag(kInvEquipment), nullptr);
    EXPECT_EQ(ItCliInvFindBag(kInvEquipment)->inventory, nullptr);
    // Item 22 was in the equipment bag that stayed behind, so the look-up has to get past a bag
    // without an inventory and answer 0.
    EXPECT_EQ(ItCliItemGetInventory(22), 0u);
    EXPECT_EQ(ItCliGetGoldCharacter(), 0u);
    // Its bag-table places are used again.
    ASSERT_EQ(ItCliInvCreate(kInvOwner, 0), 1u);
    // The count is the length of the table, free places included, not the number of live bags. It
    // is read after the inventory is made again, and adding bag 140 must fill a freed place rather
    // than lengthen the table.
    const uint32_t tableSize = scope.context->bags.count;
    ASSERT_EQ(ItCliInvBagCreate(kInvOwner, kItCliBagCarried, 0, 140, 4, 0), 1u);
    EXPECT_EQ(scope.context->bags.count, tableSize);
}

}  // namespace
