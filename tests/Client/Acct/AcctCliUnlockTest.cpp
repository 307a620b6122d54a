// The unlock block: the account and skill unlock sets, the PvP item store
// with its pending batch, the PvP item text, and what a hostile server's
// fields cannot make them do.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "AcctCliScope.h"
#include "Client/It/ItCliApi.h"
#include "Client/It/ItCliInt.h"
#include "Const/ConstApi.h"

namespace {

// Copies the words as they are, so comparing the vectors also checks how many words the set holds,
// trailing zeros included.
std::vector<uint32_t> AcctWords(const CBitArray *bits) {
    return std::vector<uint32_t>(bits->begin(), bits->end());
}

// The values the text of an item was built from.
std::vector<uint32_t> AcctTextValues(uint32_t itemId) {
    // The text itself is not used. The getter is called because building a text makes the test
    // hook record the values it was given.
    const char16_t *text;
    uint32_t length;
    AcctCliGetPvpItemText(itemId, 0, &text, &length);
    // The record is shared and the next text overwrites it, so the values are copied out. The id
    // check catches a getter that built no text and left an older record; the item must therefore
    // lie inside the table.
    const ItCliPvpTextCallForTest &call = ItCliPvpTextLastCallForTest();
    EXPECT_EQ(call.itemId, itemId);
    return std::vector<uint32_t>(call.values, call.values + call.count);
}

std::vector<uint32_t> AcctDefaults(uint32_t itemId) {
    // The result is used unchecked, so itemId must be one the table has. An item without an unlock
    // entry gets its text from these modifiers.
    const PvpItemDef *def = ConstGetPvpItem(itemId);
    return std::vector<uint32_t>(def->modifiers, def->modifiers + def->modifierCount);
}

TEST(AcctCliUnlockSets, ClearSetAndReplace) {
    AcctCliScope scope;
    CBitArray &account = scope.context->unlock.unlockBits;
    // Bit 40 alone in the second word; clearing it leaves no word.
    AcctCliRecvUnlockSet(40, 1, 2, 3, 0);
    // 40 = 32 + 8, so the bit is number 8 of the second word, and the first word is added as zero.
    // Clearing the bit trims trailing zero words, here both.
    EXPECT_EQ(AcctWords(&account), (std::vector<uint32_t>{0, 1u << 8}));
    AcctCliRecvUnlockClear(40);
    EXPECT_TRUE(AcctWords(&account).empty());
    // Clearing past the set still tells the windows.
    AcctCliRecvUnlockClear(200);
    // Quiet: set, not announced.
    AcctCliRecvUnlockSet(3, 0, 0, 0, 1);
    // Bit 3 has the value 8. The last argument, 1, keeps this change out of the messages expected
    // below.
    EXPECT_EQ(AcctWords(&account), (std::vector<uint32_t>{8}));
    // Replace takes the words as they come, trailing zeros included.
    AcctCliRecvUnlocks(3, std::vector<uint32_t>{0, 5, 0}.data());
    EXPECT_EQ(AcctWords(&account), (std::vector<uint32_t>{0, 5, 0}));
    AcctCliRecvUnlocks(0, nullptr);
    EXPECT_TRUE(AcctWords(&account).empty());
    // All steps are compared at once, in order. The quiet set is missing from the list, and both
    // replacements post the same message without data, the empty one too.
    EXPECT_EQ(scope.Take(), (std::vector<AcctUiMsg>{AcctUi(UI_MSG_UNLOCK_SET, {40, 1, 2, 3}),
                                                    AcctUi(UI_MSG_UNLOCK_CLEARED, {40}),
                                                    AcctUi(UI_MSG_UNLOCK_CLEARED, {200}), AcctUi(UI_MSG_UNLOCKS),
                                                    AcctUi(UI_MSG_UNLOCKS)}));

    // The skill set: clearing a middle bit keeps the words above it.
    AcctCliRecvSkillUnlock(5, 0);
    AcctCliRecvSkillUnlock(70, 1);
    AcctCliRecvSkillUnlockClear(5);
    // 70 = 2 * 32 + 6, so the bit is number 6 of the third word. The emptied first word has to
    // stay, since dropping it would move bit 70 to another number.
    EXPECT_EQ(AcctWords(AcctCliGetSkillUnlocks()), (std::vector<uint32_t>{0, 0, 1u << 6}));
    AcctCliRecvSkillUnlockClear(70);
    EXPECT_TRUE(AcctWords(AcctCliGetSkillUnlocks()).empty());
    AcctCliRecvSkillUnlockClear(9000);
    AcctCliRecvSkillUnlocks(2, std::vector<uint32_t>{1, 2}.data());
    // 33 = 32 + 1, and the second word is 2, which is exactly bit 1. A bit past the last word
    // reads as 0.
    EXPECT_EQ(AcctCliBitTest(AcctCliGetSkillUnlocks(), 33), 1u);
    EXPECT_EQ(AcctCliBitTest(AcctCliGetSkillUnlocks(), 5000), 0u);
    EXPECT_EQ(scope.Take(),
              (std::vector<AcctUiMsg>{AcctUi(UI_MSG_SKILL_UNLOCK, {5}), AcctUi(UI_MSG_SKILL_UNLOCK_CLEARED, {5}),
                                      AcctUi(UI_MSG_SKILL_UNLOCK_CLEARED, {70}),
                                      AcctUi(UI_MSG_SKILL_UNLOCK_CLEARED, {9000}), AcctUi(UI_MSG_SKILL_UNLOCKS)}));
}

TEST(AcctCliPvpItems, UnlockOverwriteAndRemoveOneByOne) {
    AcctCliScope scope;
    const uint32_t item = 17;
    EXPECT_EQ(AcctTextValues(item), AcctDefaults(item)) << "not unlocked: the table's defaults";

    AcctCliRecvPvpItemUnlock(item, 0, 2, std::vector<uint32_t>{11, 12}.data());
    // This must come before the next AcctTextValues call, which asks for a text with flags 0 and
    // overwrites the record.
    EXPECT_EQ(ItCliPvpTextLastCallForTest().flags, 1u) << "the announcement's text uses flags 1";
    EXPECT_EQ(AcctTextValues(item), (std::vector<uint32_t>{11, 12}));
    std::vector<AcctUiMsg> posted = scope.Take();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].code, UI_MSG_PVP_ITEM_UNLOCK);
    // The words are the item id, the text's length and the first field of the item's table record.
    EXPECT_EQ(posted[0].words, (std::vector<uint64_t>{item, posted[0].text.size(), ConstGetPvpItem(item)->modelFile}));
    EXPECT_FALSE(posted[0].text.empty());

    // Same count: in place; another count: only the new values read back.
    const uint32_t valuesBefore = scope.context->unlock.committed.values.count;
    AcctCliRecvPvpItemUnlock(item, 1, 2, std::vector<uint32_t>{21, 22}.data());
    // With the count unchanged at 2 the new values go over the old ones. A different count cannot
    // reuse that range, so the entry has to point to another.
    EXPECT_EQ(scope.context->unlock.committed.values.count, valuesBefore);
    EXPECT_EQ(AcctTextValues(item), (std::vector<uint32_t>{21, 22}));
    AcctCliRecvPvpItemUnlock(item, 1, 3, std::vector<uint32_t>{31, 32, 33}.data());
    EXPECT_EQ(AcctTextValues(item), (std::vector<uint32_t>{31, 32, 33}));
    AcctCliRecvPvpItemUnlock(2, 1, 0, nullptr);  // a neighbour with no values
    AcctCliRecvPvpItemUnlock(item + 1, 1, 1, std::vector<uint32_t>{41}.data());
    const CArray<AcctCliPvpItemEntry> &entries = scope.context->unlock.committed.entries;
    ASSERT_EQ(entries.count, 3u);
    // The entries are kept in id order whatever the order of arrival: item 2 came after 17 and
    // stands before it.
    EXPECT_TRUE(entries[0].id < entries[1].id && entries[1].id < entries[2].id);
    EXPECT_TRUE(scope.Take().empty()) << "quiet";

    // Removal: bit and entry together; an item not unlocked is ignored.
    AcctCliRecvPvpItemRemove(item);
    // The second removal of the same item, and that of 300, find nothing and post nothing; one
    // message is expected for the three calls.
    AcctCliRecvPvpItemRemove(item);
    AcctCliRecvPvpItemRemove(300);
    EXPECT_EQ(scope.Take(), (std::vector<AcctUiMsg>{AcctUi(UI_MSG_PVP_ITEM_UNLOCK_REMOVED, {item})}));
    EXPECT_EQ(AcctCliBitTest(AcctCliGetPvpItemUnlocks(), item), 0u);
    EXPECT_EQ(entries.count, 2u);
    EXPECT_EQ(AcctTextValues(item), AcctDefaults(item));
    // Removing item 17 must leave its neighbour's entry pointing at its own values.
    EXPECT_EQ(AcctTextValues(item + 1), (std::vector<uint32_t>{41}));
}

TEST(AcctCliPvpItems, ABatchReplacesTheStoreWhenCommitted) {
    AcctCliScope scope;
    AcctCliRecvPvpItemUnlock(7, 1, 1, std::vector<uint32_t>{70}.data());
    AcctCliRecvPvpItemBatch(5, 2, std::vector<uint32_t>{50, 51}.data());
    AcctCliRecvPvpItemBatch(9, 0, nullptr);
    AcctCliRecvPvpItemBatch(12, 1, std::vector<uint32_t>{120}.data());
    EXPECT_TRUE(scope.Take().empty()) << "a batch is not announced item by item";
    // A single unlock does not make the store ready; only the commit of a batch does.
    EXPECT_EQ(AcctCliPvpItemUnlocksReady(), 0u);
    EXPECT_EQ(AcctTextValues(5), AcctDefaults(5)) << "not readable before the commit";

    AcctCliRecvPvpItemCommit();
    EXPECT_EQ(scope.Take(), (std::vector<AcctUiMsg>{AcctUi(UI_MSG_PVP_ITEM_UNLOCKS)}));
    EXPECT_EQ(AcctCliPvpItemUnlocksReady(), 1u);
    EXPECT_EQ(AcctTextValues(5), (std::vector<uint32_t>{50, 51}));
    // An item unlocked with no values has an empty list. That differs from an item not unlocked,
    // which falls back to the table's defaults.
    EXPECT_EQ(AcctTextValues(9), std::vector<uint32_t>{});
    EXPECT_EQ(AcctTextValues(12), (std::vector<uint32_t>{120}));
    EXPECT_EQ(AcctCliBitTest(AcctCliGetPvpItemUnlocks(), 7), 0u) << "item 7 was not in the batch";
    // The commit replaces the whole store, so item 7, unlocked singly before, loses both its bit
    // and its values.
    EXPECT_EQ(AcctTextValues(7), AcctDefaults(7));

    // A game end between a batch and its commit: the commit empties the store.
    AcctCliRecvPvpItemBatch(20, 1, std::vector<uint32_t>{200}.data());
    AcctCliGameEnd();
    // The game end dropped the pending item 20, so this commit puts an empty batch in place of
    // items 5, 9 and 12. The store still counts as ready.
    AcctCliRecvPvpItemCommit();
    EXPECT_TRUE(AcctWords(AcctCliGetPvpItemUnlocks()).empty());
    EXPECT_EQ(scope.context->unlock.committed.entries.count, 0u);
    EXPECT_EQ(AcctTextValues(20), AcctDefaults(20));
    EXPECT_EQ(AcctCliPvpItemUnlocksReady(), 1u);
}

TEST(AcctCliPvpItems, AnOutOfOrderBatchStaysReadable) {
    AcctCliScope scope;
    // The ids arrive as 12, 5, 12: out of order and with one repeated. Looking up by id still has
    // to find both.
    AcctCliRecvPvpItemBatch(12, 1, std::vector<uint32_t>{1}.data());
    AcctCliRecvPvpItemBatch(5, 1, std::vector<uint32_t>{2}.data());
    AcctCliRecvPvpItemBatch(12, 1, std::vector<uint32_t>{3}.data());
    AcctCliRecvPvpItemCommit();
    EXPECT_EQ(AcctTextValues(5), (std::vector<uint32_t>{2}));
    EXPECT_EQ(AcctTextValues(12), (std::vector<uint32_t>{1})) << "an id's first entry";
    AcctCliRecvPvpItemRemove(12);
    EXPECT_EQ(AcctCliBitTest(AcctCliGetPvpItemUnlocks(), 12), 0u);
    // Item 5 alone is left. If the second entry for 12 survived the removal, the store would hold
    // values for an item whose bit is clear.
    EXPECT_EQ(scope.context->unlock.committed.entries.count, 1u) << "no entry left without its bit";
}

TEST(AcctCliPvpItems, ItemsPastTheTableKeepTheirValuesWithoutText) {
    AcctCliScope scope;
    // The counter is noted first and compared after all the calls, which shows that no text was
    // built for an id past the table.
    const uint32_t calls = ItCliPvpTextLastCallForTest().calls;
    // kConstPvpItemCount is the first id past the table and 0xFFFF the largest 16-bit one. Both
    // are stored and announced, with no text, length 0 and a zero in place of the record's field.
    AcctCliRecvPvpItemUnlock(kConstPvpItemCount, 0, 2, std::vector<uint32_t>{5, 6}.data());
    AcctCliRecvPvpItemUnlock(0xFFFF, 0, 0, nullptr);
    EXPECT_EQ(AcctCliBitTest(AcctCliGetPvpItemUnlocks(), kConstPvpItemCount), 1u);
    EXPECT_EQ(AcctCliBitTest(AcctCliGetPvpItemUnlocks(), 0xFFFF), 1u);
    const std::vector<AcctUiMsg> posted = scope.Take();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].words, (std::vector<uint64_t>{kConstPvpItemCount, 0, 0}));
    EXPECT_TRUE(posted[0].text.empty());
    const char16_t *text = nullptr;
    // Both outputs start from values that would fail the checks: the getter has to supply an empty
    // text, not a null pointer, and set the length to 0.
    uint32_t length = 9;
    AcctCliGetPvpItemText(kConstPvpItemCount, 0, &text, &length);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text[0], u'\0');
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(ItCliPvpTextLastCallForTest().calls, calls) << "the table is never asked";
    const AcctCliPvpItemStore &store = scope.context->unlock.committed;
    ASSERT_EQ(store.entries.count, 2u);
    EXPECT_EQ(store.entries[0].count, 2u);
    // An entry holds an offset and a count into the shared values array, so its second value
    // stands at offset + 1.
    EXPECT_EQ(store.values[store.entries[0].offset + 1], 6);
    AcctCliRecvPvpItemRemove(0xFFFF);
    EXPECT_EQ(store.entries.count, 1u);
}

TEST(AcctCliPvpItems, RepeatedMessagesGrowTheStoreOnlyWithinBounds) {
    AcctCliScope scope;
    // Alternating counts leave old ranges behind; they are dropped once they
    // outweigh the live ones.
    std::vector<uint32_t> values(64, 9);
    for (uint32_t i = 0; i < 1000; ++i) {
        values[0] = i;
        // Odd and even rounds use ids 4 and 3. Id 3 gets 63 values and then 64, id 4 gets 64 and
        // then 63, so the count differs each time and no range can be reused.
        AcctCliRecvPvpItemUnlock(3 + i % 2, 1, 63 + i % 2, values.data());
        AcctCliRecvPvpItemUnlock(3 + i % 2, 1, 64 - i % 2, values.data());
    }
    // The live ranges hold 64 + 63 = 127 values, which gives a bound of 3 * 127 + 64 = 445.
    // Without dropping old ranges the loop would leave 1000 * 127 = 127000.
    EXPECT_LE(scope.context->unlock.committed.values.count, 3u * 127 + 64);
    EXPECT_EQ(AcctTextValues(4).size(), 63u);
    // The last round, i = 999, wrote id 4, and the one before it id 3. Their first values show
    // that dropping old ranges moved the right data along.
    EXPECT_EQ(AcctTextValues(4)[0], 999u);
    EXPECT_EQ(AcctTextValues(3).size(), 64u);
    EXPECT_EQ(AcctTextValues(3)[0], 998u);
    // Unlocking and removing again and again leaves nothing behind either.
    for (uint32_t i = 0; i < 1000; ++i) {
        AcctCliRecvPvpItemUnlock(100, 1, 64, values.data());
        AcctCliRecvPvpItemRemove(100);
    }
    EXPECT_LE(scope.context->unlock.committed.values.count, 3u * 127 + 64);
    EXPECT_EQ(AcctTextValues(4)[0], 999u);
    // A batch never committed stops at one entry per possible id.
    for (uint32_t i = 0; i < 0x10000 + 5; ++i)
        AcctCliRecvPvpItemBatch(i & 0xFFFF, 0, nullptr);
    // 0x10005 messages arrived, the last five repeating ids 0 to 4, yet the pending store holds
    // 0x10000 entries.
    EXPECT_EQ(scope.context->unlock.pending.entries.count, 0x10000u);
}

TEST(AcctCliHandlers, FieldsPastTheirWireWidthAreDropped) {
    AcctCliScope scope;
    // The array has more words than the largest count below, 129, so a handler that did read them
    // would stay inside it.
    const uint32_t words[200] = {1};
    // Many of the values sit just past a limit: 0x10000 for 16 bits, 0x100 for 8 bits, and counts
    // of 9, 65 and 129. The label names the field and is printed when its case fails.
    const std::pair<const char *, std::function<void()>> cases[] = {
        {"16 id", [] { AcctCliRecvFeature(0x10000, 1, 1); }},
        {"16 used", [] { AcctCliRecvFeature(1, 1, 0x10000); }},
        {"17 bit", [] { AcctCliRecvUnlockClear(0x100); }},
        {"18 item", [] { AcctCliRecvPvpItemRemove(0x10000); }},
        {"19 bit", [] { AcctCliRecvSkillUnlockClear(0xFFFFFFFFu); }},
        {"20 id", [] { AcctCliRecvPromotionEnd(0x100); }},
        {"21 id", [] { AcctCliRecvPromotionStart(0x100, 5, 5); }},
        {"22 id", [] { AcctCliRecvPromotionUpdate(0x1FF, 5); }},
        {"24 bit", [] { AcctCliRecvUnlockSet(0x80000000u, 0, 0, 0, 0); }},
        {"24 quiet", [] { AcctCliRecvUnlockSet(1, 0, 0, 0, 0x100); }},
        {"25 count", [&] { AcctCliRecvUnlocks(9, words); }},
        {"26 item", [&] { AcctCliRecvPvpItemUnlock(0x10000, 0, 1, words); }},
        {"26 count", [&] { AcctCliRecvPvpItemUnlock(1, 0, 65, words); }},
        {"27 item", [&] { AcctCliRecvPvpItemBatch(0xFFFFFFFFu, 1, words); }},
        {"27 count", [&] { AcctCliRecvPvpItemBatch(1, 65, words); }},
        {"29 bit", [] { AcctCliRecvSkillUnlock(0xFFFFFFF0u, 0); }},
        {"30 count", [&] { AcctCliRecvSkillUnlocks(129, words); }},
    };
    for (const auto &[what, deliver] : cases) {
        deliver();
        EXPECT_TRUE(scope.Take().empty()) << what;
    }
    const AcctCliContext &c = *scope.context;
    // Silence alone could hide a stored value, so the counts of the six containers are added up as
    // well; a single accepted field would make the sum nonzero.
    EXPECT_EQ(c.features.count + c.promotions.count + c.unlock.unlockBits.count + c.unlock.skillBits.count +
                  c.unlock.committed.entries.count + c.unlock.pending.entries.count,
              0u);
}

}  // namespace
