// The item unit against the loopback game server's own table of the item
// layouts: every server message reaches its own handler in its shape; an
// inventory's life scripted by the server shows in the queries and the UI
// messages; every request is the record the server reads; hostile fields
// are logged and dropped while the connection stays.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Client/It/ItCliApi.h"
#include "GamePeerBoundary.h"
#include "ItCliMsgScope.h"

namespace {

using itmsg::Scope;
using itmsg::Send;
using itmsg::ItWireUi;

// Checks the item unit from both ends of the connection. Server messages are built as records,
// delivered to the unit and judged by the UI messages that come out, the answers of the query
// functions and the log. Requests go the other way: they are called as game code would call them,
// collected as bytes and split back into records with the server's own layouts. A test opens a
// Scope first, then makes the items and bags it needs, and drains the UI messages of that set-up
// before the part it checks, because UI messages are compared as exact lists.
TEST(ItCliMsgWire, EveryServerMessageReachesItsOwnHandlerInItsShape) {
    Scope scope;
    uint32_t count = 0;
    const GamePeerCharEntry *table = GamePeerItemTable(false, &count);
    // 0x138 to 0x171 spans 58 codes. Two of them, 0x14d and 0x156, have no entry, which leaves 56.
    // A message added to or taken from the table has to change this number and the range check
    // below together.
    ASSERT_EQ(count, 56u);
    for (uint32_t i = 0; i < count; ++i)
        EXPECT_TRUE(table[i].code >= 0x138 && table[i].code <= 0x171 && table[i].code != 0x14d && table[i].code != 0x156);
    // Every handler with every field at its top names nothing that exists,
    // so it only logs, forwards or drops.
    GamePeerExpectEachMessageReachesItsHandler(
        table, count, [](uint32_t code) { return GamePeerItemLayout(false, code); }, ItCliMsgSetProbeForTest);
}

// Sends two messages whose element counts are larger than their arrays. Unlike a bad field value,
// which a handler drops, such a count has to stop the message before a handler runs, so the probe
// must record no call.
TEST(ItCliMsgWire, CountsPastTheLayoutStopReceiving) {
    Scope scope;
    GamePeerRecord salvage(0x167);
    // The third word is the count: it says 4 for an array that holds 3, and four words really
    // follow, so the count and the data agree with each other and only the layout is exceeded.
    salvage.U32(1).U32(2).U32(4).U32(1).U32(2).U32(3).U32(4);
    GamePeerRecord details(0x164);
    details.U32(5).U32(1).U32(1).Wstr(u"", 64).U32(65);
    for (uint32_t w = 0; w < 65; ++w)
        details.U32(w);
    ItCliMsgSetProbeForTest(GamePeerProbe);
    // The list of probe calls is global, so calls left by an earlier test would make the final
    // emptiness check fail.
    g_gamePeerProbeCalls.clear();
    for (const GamePeerRecord *r : {&salvage, &details}) {
        uint32_t code;
        // A record starts with its message code. It is copied out with memcpy because the bytes
        // are a plain byte vector, and the code then picks the layout to encode with.
        std::memcpy(&code, r->bytes.data(), 4);
        // The unchecked encoder lets the oversized count through. The result must not be empty, or
        // the refusal below would prove nothing about the count.
        const std::vector<uint8_t> wire = GamePeerItemLayout(false, code)->EncodeUnchecked(r->bytes);
        ASSERT_FALSE(wire.empty());
        // Delivery gives 0 when receiving stops and 1 when the connection goes on;
        // HostileFieldsAreLoggedAndDropped expects 1 for each of its rows.
        EXPECT_EQ(GamePeerDeliver(wire), 0) << std::hex << code;
    }
    // The probe stands in for the real handlers, so it is taken out again for the tests that
    // follow.
    ItCliMsgSetProbeForTest(nullptr);
    EXPECT_TRUE(g_gamePeerProbeCalls.empty());
}

// ---------------------------------------------------------------------------
// An inventory's life as the server scripts it
// ---------------------------------------------------------------------------
constexpr uint32_t kWrOwner = 50;
// Owner, bag and item ids come from separate ranges (50, 10 to 13, 100 to 104), so a swapped field
// in a record or UI message shows up as a wrong number. Bag ids are also unlike bag indices:
// messages from the server name a bag by id, while most queries and UI messages use its index.
constexpr uint32_t kWrBackpack = 10, kWrPouch = 11, kWrEquip = 12, kWrStorage = 13;
constexpr uint32_t kWrSword = 100, kWrShield = 101, kWrBow = 102, kWrPouchItem = 103, kWrPotion = 104;

// Returns a bag's content with one entry for each slot, 0 for an empty one, so the position in the
// vector is the slot number. The 8 given to the array is no limit: the hostile-field test reads a
// 20-slot bag through here.
std::vector<uint32_t> WrItems(uint32_t bagIndex) {
    CArray<uint32_t> ids(8);
    const uint32_t n = ItCliBagGetItems(bagIndex, &ids);
    // The ids are copied out before ArrayDestroy releases the array they lie in.
    std::vector<uint32_t> out(ids.data, ids.data + n);
    ArrayDestroy(&ids);
    return out;
}

// One step of a scripted session. Steps share one inventory and run in order, so a step may rely
// on what earlier ones left behind, and inserting or moving one can change what later steps
// expect.
struct WrScriptStep {
    const char *what;
    std::function<void()> send;
    // The exact UI messages in the exact order. An empty list is a claim too: the step must send
    // none.
    std::vector<ItWireUi> ui;
    std::function<void()> check;  // queries afterwards
};

TEST(ItCliMsgWire, InventoryLifeScriptedByTheServer) {
    Scope scope;
    ASSERT_EQ(itmsg::MakeItem(kWrSword, 2), 1);                     // type 2: main hand
    ASSERT_EQ(itmsg::MakeItem(kWrShield, 24), 1);                   // type 24: off hand
    ASSERT_EQ(itmsg::MakeItem(kWrBow, 5, kItCliFlagTwoHanded), 1);  // two-handed
    ASSERT_EQ(itmsg::MakeItem(kWrPouchItem, 3), 1);                 // container
    // The last argument is the quantity: a stack of 5. The argument before it holds the item
    // flags, here 0.
    ASSERT_EQ(itmsg::MakeItem(kWrPotion, 11, 0, 5), 1);
    // Making items may leave UI messages behind; they are dropped so that the first step is
    // compared with its own messages alone.
    scope.TakeUi();
    // In 0x142 the fields after the owner are the bag's kind, its index within that kind, its id
    // and its slot count. In this script the backpack, of kind 1, announces itself with a UI
    // message, while the equipment bag (kind 2) and the storage bag (kind 4) are added silently.
    const std::vector<WrScriptStep> script = {
        {"player inventory", [] { Send(0x147, {kWrOwner, 0}); }, {}, [] { EXPECT_EQ(ItCliGetPlayerInventory(), kWrOwner); }},
        {"backpack at index 0",
         [] { Send(0x142, {kWrOwner, 1, 0, kWrBackpack, 4, 0}); },
         {{UI_MSG_ITEM_BAG_ADDED, {kWrOwner, 0, 0}}},
         [] { EXPECT_EQ(ItCliBagGetSlotCount(0), 4u); }},
        {"equipment bag", [] { Send(0x142, {kWrOwner, 2, 0, kWrEquip, 9, 0}); }, {}, nullptr},
        {"storage bag", [] { Send(0x142, {kWrOwner, 4, 8, kWrStorage, 5, 0}); }, {},
         [] { EXPECT_EQ(ItCliGetStorageBagCount(), 1u); }},
        {"potion and sword into the backpack",
         [] {
             // The fields are owner, item, bag id and slot. The UI message that follows has the
             // bag's index in place of its id: bag id 10 becomes index 0.
             Send(0x141, {kWrOwner, kWrPotion, kWrBackpack, 1});
             Send(0x141, {kWrOwner, kWrSword, kWrBackpack, 3});
         },
         {{UI_MSG_ITEM_PLACED, {kWrOwner, kWrPotion, 0, 1}}, {UI_MSG_ITEM_PLACED, {kWrOwner, kWrSword, 0, 3}}},
         [] { EXPECT_EQ(WrItems(0), (std::vector<uint32_t>{0, kWrPotion, 0, kWrSword})); }},
        {"sword equipped in the main hand",
         [] { Send(0x14e, {kWrOwner, kWrSword, kWrEquip, 0}); },
         {{UI_MSG_ITEM_REMOVED, {kWrOwner, kWrSword, 0, 3}},
          {UI_MSG_ITEM_EQUIPPED, {kWrOwner, kWrSword, 0, 1}},
          {UI_MSG_ITEM_WEAPON_SET_MASK, {kWrOwner, kWrSword, 1}},
          {UI_MSG_ITEM_WEAPON_SET_CHANGED, {kWrOwner, 0}}},
         [] {
             // Starts at 9, a value the query is not expected to give, so the 1 checked below must
             // have been written by the call.
             uint32_t shown = 9;
             EXPECT_EQ(ItCliAgentGetEquippedItem(kWrOwner, 0, &shown), kWrSword);
             EXPECT_EQ(shown, 1u);
         }},
        {"weapon set 2 bow and shield, then selected",
         [] {
             // The weapon-set mask has one bit for each set: set 2 gives 1 << 2 = 4, as set 0 gave
             // 1 for the sword. The shield is given its bit too, although the query below leaves
             // it out beside a two-handed bow.
             Send(0x14a, {kWrOwner, 2, kWrBow, kWrShield});
             Send(0x14b, {kWrOwner, 2});
         },
         {{UI_MSG_ITEM_WEAPON_SET_MASK, {kWrOwner, kWrBow, 4}},
          {UI_MSG_ITEM_WEAPON_SET_MASK, {kWrOwner, kWrShield, 4}},
          {UI_MSG_ITEM_WEAPON_SET_CHANGED, {kWrOwner, 2}},
          {UI_MSG_ITEM_WEAPON_SET_SELECTED, {kWrOwner, 2}}},
         [] {
             uint32_t set[2] = {};
             EXPECT_EQ(ItCliGetWeaponSet(2, set), 1u) << "the bow is two-handed";
             EXPECT_EQ(set[0], kWrBow);
             EXPECT_EQ(set[1], 0u);
             EXPECT_EQ(ItCliGetActiveWeaponSet(), 2u);
         }},
        {"gold in and out",
         [] {
             Send(0x143, {kWrOwner, 500});
             // Takes 120 from the 500 set above. The UI message carries the new total, 380, and
             // not the amount that was taken.
             Send(0x152, {kWrOwner, 120});
             Send(0x144, {kWrOwner, 1000});
         },
         {{UI_MSG_ITEM_GOLD_CHARACTER, {kWrOwner, 500}},
          {UI_MSG_ITEM_GOLD_CHARACTER, {kWrOwner, 380}},
          {UI_MSG_ITEM_GOLD_STORAGE, {kWrOwner, 1000}}},
         [] {
             EXPECT_EQ(ItCliGetGoldCharacter(), 380u);
             EXPECT_EQ(ItCliGetGoldStorage(), 1000u);
         }},
        {"a pouch equipped at bag-bar index 1",
         [] { Send(0x149, {kWrOwner, 1, kWrPouch, 3, kWrPouchItem}); },
         {{UI_MSG_ITEM_BAG_ADDED, {kWrOwner, 1, kWrPouchItem}}},
         [] { EXPECT_EQ(ItCliBagGetItemId(1), kWrPouchItem); }},
        {"bags 0 and 1 swap places",
         [] { Send(0x14f, {kWrOwner, 0, 1}); },
         {{UI_MSG_ITEM_BAGS_SWAPPED, {kWrOwner, 0, 1}}},
         [] {
             // The swap exchanges whole bags, so their items go along. The potion, placed at index
             // 0, is now found at index 1 slot 1, which is where its removal is reported when it
             // is destroyed below.
             EXPECT_EQ(ItCliBagGetId(0), kWrPouch);
             EXPECT_EQ(ItCliBagGetId(1), kWrBackpack);
         }},
        {"a swap of a bag with itself does nothing", [] { Send(0x14f, {kWrOwner, 3, 3}); }, {}, nullptr},
        {"the potion is destroyed and replaced",
         [] { Send(0x161, {kWrShield, kWrPotion}); },
         {{UI_MSG_ITEM_REMOVED, {kWrOwner, kWrPotion, 1, 1}},
          {UI_MSG_ITEM_DESTROYED, {kWrPotion}},
          {UI_MSG_ITEM_REPLACED, {kWrShield}}},
         [] {
             EXPECT_EQ(ItCliItemExists(kWrPotion), 0u);
             // All four slots are empty: the sword left for the equipment bag, the potion is gone,
             // and the replacement shield does not inherit the potion's slot.
             EXPECT_EQ(WrItems(1), (std::vector<uint32_t>{0, 0, 0, 0}));
         }},
        {"the inventory goes", [] { Send(0x148, {kWrOwner}); }, {},
         [] { EXPECT_EQ(ItCliHasPlayerInventory(), 0u); }},
    };
    for (const WrScriptStep &step : script) {
        SCOPED_TRACE(step.what);
        step.send();
        // TakeUi hands over the collected messages and empties the list, so each comparison covers
        // one step.
        EXPECT_EQ(scope.TakeUi(), step.ui);
        // Steps without queries hold nullptr, which makes an empty std::function; calling that
        // would throw.
        if (step.check)
            step.check();
    }
}

// Each row delivers one message and compares everything the UI receives. Rows with an empty list
// pin down the filters: 0x13f is forwarded for first field 3 but not for 2, and 0x15f confirms an
// item when both ids are equal and not 0, so {6, 6} passes while {6, 5} and {0, 0} do not.
TEST(ItCliMsgWire, NoticesAreForwardedWithTheirFields) {
    Scope scope;
    GamePeerRecord salvage(0x167);
    // Two values go into an array with room for three. The UI message still has all three words,
    // so the unused one is expected as 0: {7, 8, 1, 2, 0}.
    salvage.U32(7).U32(8).Array4({1, 2}, 3);  // the third word as the record has it
    GamePeerRecord upgrade(0x16e);
    upgrade.U32(9).U32(10).Array4({3, 4, 5}, 3);
    const struct {
        std::function<void()> send;
        std::vector<ItWireUi> ui;
    } rows[] = {
        {[] { Send(0x139, {4}); }, {{UI_MSG_ITEM_BOOK_NOTICE, {4}}}},
        {[] { Send(0x13a, {1, 2}); }, {{UI_MSG_ITEM_VIEW_NOTICE, {1, 2}}}},
        {[] { Send(0x13f, {2, 77}); }, {}},
        {[] { Send(0x13f, {3, 77}); }, {{UI_MSG_ITEM_WEAPON_BAR_NOTICE, {0, 77}}}},
        {[] { Send(0x140, {1, 2, 3}); }, {}},
        {[] { Send(0x158, {5, 6, 7}); }, {{UI_MSG_ITEM_SKILL_TOME_OFFER, {5, 6, 7}}}},
        {[] { Send(0x15f, {6, 6}); }, {{UI_MSG_ITEM_CONFIRM, {6}}}},
        {[] { Send(0x15f, {6, 5}); }, {}},
        {[] { Send(0x15f, {0, 0}); }, {}},
        {[] { Send(0x161, {7, 7}); }, {{UI_MSG_ITEM_KEPT, {7}}}},
        {[&] { itmsg::Deliver(salvage.bytes); }, {{UI_MSG_ITEM_SALVAGE_OFFER, {7, 8, 1, 2, 0}}}},
        {[] { Send(0x168, {}); }, {{UI_MSG_ITEM_SALVAGE_CLOSE, {}}}},
        {[] { Send(0x169, {}); }, {{UI_MSG_ITEM_SALVAGE_DONE, {}}}},
        {[] { Send(0x16a, {}); }, {{UI_MSG_ITEM_SALVAGE_STEP, {}}}},
        {[] { Send(0x16b, {0xFF}); }, {{UI_MSG_ITEM_SALVAGE_RESULT, {0xFF}}}},
        {[] { Send(0x16d, {1, 2}); }, {{UI_MSG_ITEM_UPGRADE_OPEN, {1, 2}}}},
        {[&] { itmsg::Deliver(upgrade.bytes); }, {{UI_MSG_ITEM_UPGRADE_OFFER, {9, 10, 3, 4, 5}}}},
        {[] { Send(0x16f, {}); }, {{UI_MSG_ITEM_UPGRADE_CLOSE, {}}}},
        {[] { Send(0x170, {}); }, {{UI_MSG_ITEM_UPGRADE_DONE, {}}}},
        {[] { Send(0x171, {3}); }, {{UI_MSG_ITEM_UPGRADE_RESULT, {3}}}},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        // The rows for salvage and upgrade hold references to the two records above, so these must
        // live until the loop is done.
        rows[i].send();
        EXPECT_EQ(scope.TakeUi(), rows[i].ui);
    }
    // The pick-up message goes to the avatar code and not to the UI, so it is checked through the
    // recorded avatar calls and stays out of the table.
    Send(0x16c, {30, 40});
    EXPECT_EQ(Scope::TakeAvatarCalls(), (std::vector<std::string>{"AvItemPickUp 30 40"}));
}

// Follows item 9 through destruction, creation and changes, to show which of these the windows
// hear about.
TEST(ItCliMsgWire, DestroyingWithoutAReplacementAndRemakes) {
    Scope scope;
    ASSERT_EQ(itmsg::MakeItem(9, 2), 1);
    scope.TakeUi();
    // The first field is the replacement and the second the item to destroy. With 0 as replacement
    // there is no replaced message, and as the item lies in no bag there is no removed message
    // either.
    Send(0x161, {0, 9});
    EXPECT_EQ(scope.TakeUi(), (std::vector<ItWireUi>{{UI_MSG_ITEM_DESTROYED, {9}}}));
    EXPECT_EQ(ItCliItemExists(9), 0u);
    // 0x162 and 0x165 tell the windows of a remade item; 0x163 and 0x166
    // make a new one silently.
    ASSERT_EQ(itmsg::MakeItem(9, 2), 1);
    // Item 9 was destroyed above, so this creation is a new item and stays silent. The same call
    // repeated below meets an existing item and reports a change.
    EXPECT_TRUE(scope.TakeUi().empty());
    ASSERT_EQ(itmsg::MakeItem(9, 2), 1);
    EXPECT_EQ(scope.TakeUi(), (std::vector<ItWireUi>{{UI_MSG_ITEM_CHANGED, {9}}}));
    // The fields are the same as those sent with 0x163 below, so the different outcome can come
    // from the message code alone.
    Send(0x162, {9, 0x500, 2, 0, 0, 0, 0, 0, 10});
    EXPECT_EQ(scope.TakeUi(), (std::vector<ItWireUi>{{UI_MSG_ITEM_CHANGED, {9}}}));
    Send(0x163, {9, 0x500, 2, 0, 0, 0, 0, 0, 10});
    EXPECT_TRUE(scope.TakeUi().empty());
    // Price, quantity, inscription and pairing.
    ASSERT_EQ(itmsg::MakeItem(9, 2), 1);
    scope.TakeUi();
    Send(0x159, {9, 250});
    EXPECT_EQ(ItCliItemFind(9)->price, 250u);
    // Only the low 16 bits of the quantity count: 0x10007 & 0xFFFF = 7.
    Send(0x13c, {9, 0x10007});
    EXPECT_EQ(ItCliItemGetQuantity(9), 7u);
    GamePeerRecord inscription(0x13d);
    inscription.U32(9).Wstr(u"mine", 32);
    itmsg::Deliver(inscription.bytes);
    EXPECT_EQ(ItCliItemHasInscription(9), 1u);
    // Clears the price of 250 set above back to 0.
    Send(0x15a, {9});
    EXPECT_EQ(ItCliItemFind(9)->price, 0u);
    Send(0x15e, {9, 4});
    EXPECT_EQ(ItCliItemGetPairing(9), 4u);
    // Five messages were sent since the last drain, yet four changes are expected: one of the five
    // updates the item silently.
    EXPECT_EQ(scope.TakeUi(), std::vector<ItWireUi>(4, ItWireUi{UI_MSG_ITEM_CHANGED, {9}}));
}

// ---------------------------------------------------------------------------
// Hostile fields: logged, dropped, the connection stays
// ---------------------------------------------------------------------------
TEST(ItCliMsgWire, HostileFieldsAreLoggedAndDropped) {
    // The set-up is valid: a known owner, an existing sword and a 20-slot bag. A row therefore
    // fails because of the field it names, such as slot 40, and not for want of an inventory.
    Scope scope;
    ASSERT_EQ(itmsg::MakeItem(kWrSword, 2), 1);
    Send(0x147, {kWrOwner, 0});
    Send(0x142, {kWrOwner, 1, 0, kWrBackpack, 20, 0});
    scope.TakeUi();
    const struct {
        const char *what;
        // The function returns the result of the delivery, since the test has to see that the
        // connection goes on as well as that the message had no effect.
        std::function<int()> send;
    } rows[] = {
        {"unknown owner in a bag swap", [] { return Send(0x14f, {77, 0, 1}); }},
        {"bag-bar index 5 in a bag swap", [] { return Send(0x14f, {kWrOwner, 0, 5}); }},
        {"slot 40 in a 20-slot bag", [] { return Send(0x141, {kWrOwner, kWrSword, kWrBackpack, 40}); }},
        {"weapon set 5", [] { return Send(0x14a, {kWrOwner, 5, kWrSword, 0}); }},
        {"weapon set 5 selected", [] { return Send(0x14b, {kWrOwner, 5}); }},
        {"an unknown bag", [] { return Send(0x141, {kWrOwner, kWrSword, 999, 0}); }},
        {"a missing item placed", [] { return Send(0x141, {kWrOwner, 555, kWrBackpack, 0}); }},
        {"item id 0x7fffffff made", [] { return itmsg::MakeItem(0x7fffffff, 2); }},
        {"item id 0x7fffffff priced", [] { return Send(0x159, {0x7fffffff, 1}); }},
        {"file id 0 for the file table", [] { return Send(0x13e, {3, 0}); }},
        {"a missing item's details",
         [] { return itmsg::Deliver(GamePeerRecord(0x164).U32(555).U32(1).U32(1).Wstr(u"", 64).U32(0).bytes); }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        // A fresh capture for each row ties the log line to that row; a shared one could let one
        // row's line hide another's silence.
        LogCapture log;
        EXPECT_EQ(row.send(), 1) << "the connection stays";
        EXPECT_NE(log.Take(), "") << "a line names what was dropped";
        EXPECT_TRUE(scope.TakeUi().empty());
    }
    EXPECT_EQ(ItCliItemExists(0x7fffffff), 0u);
    // All 20 slots are still empty, so none of the refused placements stored the sword or the item
    // that does not exist.
    EXPECT_EQ(WrItems(0), std::vector<uint32_t>(20, 0));
    // A creation with file id 0 makes the item, which then queues no file.
    LogCapture log;
    // The last argument is the file id. A file id of 0 refuses the whole message in the 0x13e row
    // above, but here the item is still made and the log just mentions the file.
    EXPECT_EQ(itmsg::MakeItem(6, 2, 0, 1, 0), 1);
    EXPECT_NE(log.Take().find("FileId=0"), std::string::npos);
    EXPECT_EQ(ItCliItemExists(6), 1u);
}

// ---------------------------------------------------------------------------
// Requests: what each sends, as the server reads it
// ---------------------------------------------------------------------------
struct WrSendRow {
    const char *what;
    // Runs while a connection is set. It may also check the request's return value, which tells
    // whether anything was sent.
    std::function<void()> request;
    std::vector<uint8_t> record;  // what the server reads; empty: nothing sent
};

// Calls each request on a prepared inventory and compares the bytes that leave with a record
// written out by hand. All rows share one inventory state, since a request alone does not move
// items; the server's answer would.
TEST(ItCliMsgWire, EveryRequestIsTheRecordTheServerReads) {
    Scope scope;
    ASSERT_EQ(itmsg::MakeItem(kWrSword, 2), 1);
    ASSERT_EQ(itmsg::MakeItem(kWrShield, 24), 1);
    ASSERT_EQ(itmsg::MakeItem(kWrPouchItem, 3), 1);
    ASSERT_EQ(itmsg::MakeItem(kWrPotion, 11, 0, 5), 1);
    ASSERT_EQ(itmsg::MakeItem(kWrBow, 3), 1);  // a container not in the bag bar
    Send(0x147, {kWrOwner, 0});
    // A second inventory beside the player's. The agent swap row needs it as a partner, while
    // kWrOwner + 2 is left without one for the assertion further down.
    Send(0x147, {kWrOwner + 1, 1});
    // One slot, taken by the potion below. A move with bag index -1 must therefore pass over index
    // 0 and reach the pouch at index 2.
    Send(0x142, {kWrOwner, 1, 0, kWrBackpack, 1, 0});  // full below
    Send(0x149, {kWrOwner, 2, kWrPouch, 3, kWrPouchItem});
    Send(0x142, {kWrOwner, 3, 2, kWrStorage, 4, 0});  // kind 3: index 6
    Send(0x141, {kWrOwner, kWrPotion, kWrBackpack, 0});
    // The sword lies at bag index 2, slot 1, the very place the row "move to where it lies" asks
    // for; that request returns 0 and sends nothing.
    Send(0x141, {kWrOwner, kWrSword, kWrPouch, 1});
    scope.TakeUi();
    auto rec = [](uint32_t code) { return GamePeerRecord(code); };
    const uint32_t dyes[] = {kWrSword, kWrShield};
    // Sent as 16-bit values, low byte first: 34 12, FF FF, 01 00. These six bytes are filled up
    // with two zero bytes to a multiple of four, which is the eight-byte run in the last row.
    const uint16_t halves[] = {0x1234, 0xFFFF, 1};
    // Several arguments change on their way into a record. Some are cut to a byte: 0x103 becomes
    // 3, and slot -1 becomes 0xFF. Equipping or unequipping a bag counts from 1, so index 2 is
    // sent as 3 and slot 0 as 1, but extracting sends slot 1 as 1. Missing bags differ as well:
    // unequipping to index 4 sends bag id 0, while extracting to index 4 sends nothing.
    const std::vector<WrSendRow> rows = {
        {"open", [] { ItCliRequestOpenItem(kWrSword); }, rec(107).U32(kWrSword).bytes},
        {"place in", [] { ItCliRequestPlaceInItem(kWrSword, kWrShield, 0x103); },
         rec(108).U32(kWrSword).U32(kWrShield).U32(3).bytes},
        {"extract to no bag", [] { ItCliRequestExtract(kWrSword, 3, -1, -1); },
         rec(109).U32(kWrSword).U32(3).U32(0).U32(0xFF).bytes},
        {"extract to bag index 21", [] { ItCliRequestExtract(kWrSword, 17, 21, 2); },
         rec(109).U32(kWrSword).U32(17).U32(0).U32(2).bytes},
        {"extract to bag 2", [] { ItCliRequestExtract(kWrSword, 0, 2, 1); },
         rec(109).U32(kWrSword).U32(0).U32(kWrPouch).U32(1).bytes},
        {"extract to a missing bag", [] { ItCliRequestExtract(kWrSword, 0, 4, 1); }, {}},
        {"destroy", [] { ItCliRequestDestroy(kWrShield); }, rec(111).U32(kWrShield).bytes},
        {"dye", [&] { ItCliRequestDye(kWrSword, 2, dyes); }, rec(112).U32(kWrSword).Array4({kWrSword, kWrShield}, 4).bytes},
        {"equip a bag at index 2", [] { ItCliRequestEquipBag(kWrBow, 2); }, rec(113).U32(kWrBow).U32(3).bytes},
        {"apply", [] { ItCliRequestApply(kWrSword, kWrShield); }, rec(114).U32(kWrSword).U32(kWrShield).bytes},
        {"skill tome", [] { ItCliRequestSkillTome(kWrSword, 8); }, rec(115).U32(kWrSword).U32(8).bytes},
        {"use", [] { ItCliRequestUse(kWrPotion); }, rec(118).U32(kWrPotion).bytes},
        {"move to the first bag with room", [] { EXPECT_EQ(ItCliRequestMove(kWrShield, -1, 2), 1u); },
         rec(120).U32(kWrShield).U32(kWrPouch).U32(2).bytes},
        {"move to where it lies", [] { EXPECT_EQ(ItCliRequestMove(kWrSword, 2, 1), 0u); }, {}},
        {"move to a missing bag", [] { EXPECT_EQ(ItCliRequestMove(kWrSword, 3, 0), 0u); }, {}},
        {"move part of a stack", [] { EXPECT_EQ(ItCliRequestMoveCount(kWrPotion, 5, 2, 0), 1u); },
         rec(123).U32(kWrPotion).U32(5).U32(kWrPouch).U32(0).bytes},
        {"move more than the stack", [] { EXPECT_EQ(ItCliRequestMoveCount(kWrPotion, 6, 2, 0), 0u); }, {}},
        {"bag six", [] { ItCliRequestBagSix(6); }, rec(121).U32(kWrStorage).bytes},
        {"bag five is no bag six", [] { ItCliRequestBagSix(5); }, {}},
        {"swap bags", [] { ItCliRequestSwapBags(2, 4); }, rec(122).U32(2).U32(4).bytes},
        {"swap from a missing bag", [] { ItCliRequestSwapBags(3, 0); }, {}},
        {"swap with a negative index", [] { ItCliRequestSwapBags(0, -1); }, {}},
        {"agent swap", [] { ItCliRequestAgentSwap(kWrSword, kWrOwner + 1, kWrShield); },
         rec(125).U32(kWrOwner + 1).U32(kWrSword).U32(kWrShield).bytes},
        {"salvage cancel", [] { ItCliSalvageCancel(); }, rec(126).bytes},
        {"salvage ack", [] { ItCliSalvageAck(); }, rec(127).bytes},
        {"salvage accept", [] { ItCliSalvageAccept(); }, rec(128).bytes},
        {"salvage choose", [] { ItCliSalvageChoose(0x102); }, rec(129).U32(2).bytes},
        {"gold move", [] { ItCliRequestGoldMove(0x80000001, 5); }, rec(130).U32(0x80000001).U32(5).bytes},
        {"unequip a bag to bag 4 slot 0", [] { ItCliRequestUnequipBag(kWrPouchItem, 4, 0); },
         rec(131).U32(kWrPouchItem).U32(0).U32(1).bytes},
        {"unequip a bag into bag 0", [] { ItCliRequestUnequipBag(kWrPouchItem, 0, 2); },
         rec(131).U32(kWrPouchItem).U32(kWrBackpack).U32(3).bytes},
        {"item 132", [] { ItCliRequestItem132(kWrSword); }, rec(132).U32(kWrSword).bytes},
        {"upgrade choose", [] { ItCliUpgradeChoose(1, kWrSword); }, rec(133).U32(1).U32(kWrSword).bytes},
        {"agent item", [] { ItCliRequestAgentItem(kWrOwner, kWrSword); }, rec(134).U32(kWrOwner).U32(kWrSword).bytes},
        {"135", [] { ItCliRequest135(); }, rec(135).bytes},
        {"136", [] { ItCliRequest136(); }, rec(136).bytes},
        {"create set", [] { ItCliRequestCreateSet(8, 13); }, rec(138).U32(8).U32(13).bytes},
        // The templates' two sends; 140 carries 16-bit values.
        {"templates", [] { ItCliMsgSend139(0x10007); }, rec(139).U32(7).bytes},
        {"template item", [&] { ItCliMsgSend140(7, 3, 3, halves, 1, 2, 0x1FF); },
         rec(140).U32(7).U32(3).U32(3).Bytes({0x34, 0x12, 0xFF, 0xFF, 0x01, 0x00, 0, 0}).U32(1).U32(2).U32(0xFF).bytes},
    };
    // With no send probe in place the requests go through the connection set below, so real
    // encoded bytes are compared. The next test reads its sends from the scope instead.
    CharMsgSetSendProbeForTest(nullptr);
    std::vector<uint8_t> plain;
    std::string why;
    std::vector<size_t> expected;  // rows that send
    ASSERT_TRUE(GamePeerCollectSends(
        kCharMsgProtocol,
        [&](MsgConn *conn) {
            CharMsgSetConnForTest(conn);
            for (size_t i = 0; i < rows.size(); ++i) {
                SCOPED_TRACE(rows[i].what);
                rows[i].request();
                // Notes the rows that must send, in call order, so that the n-th record received
                // can be matched with its row. A row with an empty record adds nothing, and a send
                // from it would upset the count below.
                if (!rows[i].record.empty())
                    expected.push_back(i);
            }
            // Broken preconditions are the caller's fault.
            EXPECT_ASSERTS(ItCliRequestUse(555));
            EXPECT_ASSERTS(ItCliRequestEquipBag(kWrPouchItem, 0));  // provides a bag already
            // One above the 17 that a row sends without trouble.
            EXPECT_ASSERTS(ItCliRequestExtract(kWrSword, 18, -1, 0));
            // No inventory was made for this owner.
            EXPECT_ASSERTS(ItCliRequestAgentItem(kWrOwner + 2, kWrSword));
            EXPECT_ASSERTS(ItCliRequestCreateSet(9, 0));
            // The connection was handed in for this callback, so the unit must not keep using it
            // afterwards.
            CharMsgSetConnForTest(nullptr);
        },
        &plain, &why))
        << why;
    std::vector<GamePeerSent> sent;
    ASSERT_TRUE(GamePeerSplitSends(
        plain, 107, [](uint32_t code) { return GamePeerItemLayout(true, code); }, &sent, &why))
        << why;
    // Must hold before the loop, which uses one index for both lists. It also shows that the rows
    // meant to be silent and the asserting calls put nothing on the wire.
    ASSERT_EQ(sent.size(), expected.size()) << "nothing else was sent";
    for (size_t i = 0; i < expected.size(); ++i) {
        const WrSendRow &row = rows[expected[i]];
        EXPECT_EQ(sent[i].record, row.record) << row.what;
    }
}

// Covers the search done for bag index -1: it goes through the carried bags by index and takes the
// first that exists and has a free slot.
TEST(ItCliMsgWire, MovePassesOverMissingAndFullBags) {
    Scope scope;
    ASSERT_EQ(itmsg::MakeItem(kWrSword, 2), 1);
    ASSERT_EQ(itmsg::MakeItem(kWrShield, 24), 1);
    Send(0x147, {kWrOwner, 0});
    // One-slot bags at indices 1 and 3 leave 0 and 2 without a bag, so the search meets both a gap
    // and a full bag before it succeeds.
    Send(0x142, {kWrOwner, 1, 1, kWrBackpack, 1, 0});
    Send(0x142, {kWrOwner, 1, 3, kWrPouch, 1, 0});
    Send(0x141, {kWrOwner, kWrSword, kWrBackpack, 0});
    EXPECT_EQ(ItCliRequestMove(kWrShield, -1, 0), 1u);
    EXPECT_EQ(scope.TakeSent(), (std::vector<std::vector<uint32_t>>{{120, kWrShield, kWrPouch, 0}}))
        << "bag 0 is missing, bag 1 full: bag 3";
    // The request itself did not move the shield. This message plays the server's answer and fills
    // the last free slot.
    Send(0x141, {kWrOwner, kWrShield, kWrPouch, 0});
    // A third item, because the other two already lie in bags. The search now finds no room,
    // returns 0 and sends nothing.
    ASSERT_EQ(itmsg::MakeItem(kWrBow, 2), 1);
    EXPECT_EQ(ItCliRequestMove(kWrBow, -1, 0), 0u) << "every carried bag is full";
    EXPECT_TRUE(scope.TakeSent().empty());
}

}  // namespace
