// Item records: making and remaking them, their code words and queries, and
// the ids and file ids a hostile server might send.
#include <gtest/gtest.h>

#include <functional>

#include "Client/It/ItCliScope.h"
#include "Text/TextApi.h"
#include "TestSupport/TestSupport.h"

namespace {

// Checks the client's item table through its public calls: records go in by id, and the tests read
// them back through queries that take the id alone. A test that needs items opens an ItCliScope
// first, because the table, the book pages and the recorded UI and avatar calls belong to that
// scope's context. Records come either straight from ItCliItemCreate, which leaves them without
// details, or from scope.Make, which also takes code words and a key. Some tests then write fields
// such as slot, agent or pairing directly into the record before they ask. Code lookups and money
// formatting are driven by tables of cases.
constexpr uint32_t kItemDownloadBit = 0x80000000u;

// Packs one code word: the id from bit 20 up, value A from bit 8, value B in the low byte.
// ItemCodeWord(592, 7, 0) is 0x25000700. Nothing is masked, so a must stay within 0x3ff and b
// within 0xff; a larger a would run into bits 18 and 19, which the lookup test sets by hand as
// flags.
uint32_t ItemCodeWord(uint32_t id, uint32_t a, uint32_t b) {
    return (id << 20) | (a << 8) | b;
}

TEST(ItCliItem, MakingGrowsTheTableWithNullEntriesAndRemakingKeepsThePlace) {
    ItCliScope scope;
    // Starts at 1 so that the 0 expected below proves the call wrote it.
    uint32_t existed = 1;
    ItCliItem *item = ItCliItemCreate({500, 77, 2, 9, 300, 0, 0, 0x80, 55}, nullptr, &existed);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(existed, 0u);
    // The table is indexed by id, so making id 500 in an empty table leaves 501 entries, 0 to 500.
    // Entry 499 is there but null, while 501 lies past the end; both must answer that no item
    // exists.
    EXPECT_EQ(scope.context->items.count, 501u);
    EXPECT_EQ(ItCliItemExists(499), 0u);
    EXPECT_EQ(ItCliItemExists(500), 1u);
    EXPECT_EQ(ItCliItemExists(501), 0u);
    const ItCliItemData *data = ItCliItemGetData(500);
    ASSERT_EQ(data, &item->data);
    EXPECT_EQ(data->file, 77u);
    EXPECT_EQ(data->holdKind, 2u);
    EXPECT_EQ(data->colorPart, 9u);
    EXPECT_EQ(data->dye, 300u);
    EXPECT_EQ(data->word2, 55u);
    EXPECT_EQ(data->flags, 0x80u);
    EXPECT_EQ(ItCliItemGetQuantity(500), 1u);
    // The extra-id field was 0 here, which stands for no extra id and reads back as 1498 instead
    // of 0 - 1.
    EXPECT_EQ(ItCliItemGetExtraId(500), 1498u);
    EXPECT_EQ(ItCliItemGetExtraByte(500), 0u);

    // Extra-id field n gives extra id n - 1 with its byte.
    ItCliItemCreate({501, 1, 0, 0, 0, 5, 8, 0, 0}, nullptr, &existed);
    EXPECT_EQ(ItCliItemGetExtraId(501), 4u);
    EXPECT_EQ(ItCliItemGetExtraByte(501), 8u);

    // A placed item with details and a price is made again: place, slot,
    // weapon sets and price stay, the details go.
    ItCliItemSetDetails(item, 3, 12, u"Vendral", nullptr, 0);
    ASSERT_EQ(ItCliInvCreate(7, 0), 1u);
    ASSERT_EQ(ItCliInvBagCreate(7, kItCliBagCarried, 0, 40, 5, 0), 1u);
    ASSERT_EQ(ItCliInvPlace(7, 500, 40, 3), 1u);
    item->price = 900;
    ItCliItemSetInscription(item, u"Tolvaric");
    ItCliItem *again = ItCliItemCreate({500, 78, 2, 0, 0, 0, 0, 0, 0}, nullptr, &existed);
    // The same record is reused, so pointers to it held elsewhere stay good across a remake.
    EXPECT_EQ(again, item);
    EXPECT_EQ(existed, 1u);
    EXPECT_EQ(ItCliItemIsPlaced(500), 1u);
    EXPECT_EQ(ItCliItemGetBagType(500), 0u);
    EXPECT_EQ(ItCliItemGetSlot(500), 3u);
    EXPECT_EQ(item->price, 900u);
    EXPECT_EQ(item->state & kItCliStateDetails, 0);
    EXPECT_EQ(item->nameText, nullptr);
    EXPECT_EQ(item->inscription, nullptr);
    // The quantity falls back to 1 with the details, the same value a newly made item reports.
    EXPECT_EQ(ItCliItemGetQuantity(500), 1u);
    EXPECT_EQ(ItCliItemGetData(500)->file, 78u);

    // An item that is not placed loses any stale place.
    ItCliItem *loose = scope.Make(30);
    // Slot and weapon sets are written straight into the record without ItCliInvPlace, so the item
    // has values but no bag behind them. That is the difference from item 500 above, whose slot
    // survived.
    loose->slot = 4;
    loose->weaponSets = 3;
    ItCliItemCreate({30, 1, 0, 0, 0, 0, 0, 0, 0}, nullptr, &existed);
    EXPECT_EQ(loose->slot, 0u);
    EXPECT_EQ(loose->weaponSets, 0u);
}

TEST(ItCliItem, HostileIdsAndFileIdZeroAreLoggedWithoutStopping) {
    ItCliScope scope;
    LogCapture log;
    uint32_t existed = 0;
    // Id 0 is no item to every module that takes one (the composites assert
    // on it).
    for (uint32_t id : {0u, 0x7fffffffu, kItCliMaxItemId}) {
        // The limit is exclusive: kItCliMaxItemId itself is refused here, and one less is accepted
        // further down.
        EXPECT_EQ(ItCliItemCreate({id, 1, 0, 0, 0, 0, 0, 0, 0}, nullptr, &existed), nullptr);
        EXPECT_NE(log.Take().find("ItCliItemCreate"), std::string::npos);
    }
    EXPECT_EQ(scope.context->items.count, 0u) << "no table growth for a dropped id";
    EXPECT_EQ(ItCliItemExists(0x7fffffff), 0u);
    // This has to come after the count check, since accepting the highest id grows the table up to
    // it.
    EXPECT_NE(ItCliItemCreate({kItCliMaxItemId - 1, 1, 0, 0, 0, 0, 0, 0, 0}, nullptr, &existed), nullptr);

    // File id 0 (with or without the download bit): the line is logged,
    // the item is made, no file is queued.
    ItCliItem *item = ItCliItemCreate({4, kItemDownloadBit, 5, 0, 0, 0, 0, 0, 0}, nullptr, &existed);
    ASSERT_NE(item, nullptr);
    EXPECT_NE(log.Take().find("FileId=0, type=5"), std::string::npos);
    // The log prints the first unit of the encoded name in decimal, so 0x1234 shows as 4660.
    const char16_t name[] = {0x1234, 0};
    EXPECT_NE(ItCliItemCreate({5, 0, 9, 0, 0, 0, 0, 0, 0}, name, &existed), nullptr);
    EXPECT_NE(log.Take().find("FileId=0, item name=4660. type=9"), std::string::npos);
    EXPECT_TRUE(scope.fake.queued.empty());
    EXPECT_EQ(ListFirst(&scope.context->files.files.all), nullptr);

    // A code list that ends with the end word keeps one end word.
    const uint32_t codes[] = {ItemCodeWord(592, 7, 0), kItCliCodeEnd};
    ItCliItemSetDetails(item, 0, 1, u"", codes, 2);
    // The count includes the end word: one code and one end make 2, with no second end added.
    EXPECT_EQ(item->codeCount, 2u);
    EXPECT_EQ(ItCliItemGetModifier592(4), 7u);
    EXPECT_NE(log.Take().find("end word"), std::string::npos);
}

TEST(ItCliItem, CodeLookupsTakeTheFirstMatchingIdOrTheDefault) {
    const uint32_t onlyEnd[] = {kItCliCodeEnd};
    // Each word sets one trap: bit 19 on the first, bit 18 with both values at their maximum on
    // the second, a repeated 603 that must lose to the first, and a 647 that stands behind the end
    // word.
    const uint32_t list[] = {ItemCodeWord(603, 1, 2) | (1u << 19), ItemCodeWord(590, 0x3ff, 0xff) | (1u << 18), ItemCodeWord(603, 9, 9),
                             kItCliCodeEnd, ItemCodeWord(647, 5, 0)};
    struct Case {
        const uint32_t *codes;
        // A lookup gives either value A or both values as (A << 8) | B. For the first 603 that is
        // 1, or 0x102; for 590 it is 0x3ff, or 0x3ffff, which fills all 18 value bits.
        uint32_t code;
        uint32_t a, ab;
    } cases[] = {
        {onlyEnd, 603, 46, 46},                           // empty list: the default
        {list, 603, 1, (1u << 8) | 2},                    // first match; group bit is not value
        {list, 590, 0x3ff, 0x3ffff},                      // skip bit is not value
        {list, 647, 46, 46},                              // past the end word
        {list, 604, 46, 46},
    };
    for (const Case &c : cases) {
        // No length is passed, so the end word is what stops the search. A list handed to these
        // lookups must have one. The default 46 comes back unchanged from both forms.
        EXPECT_EQ(ItemCodeGetA(c.codes, c.code, 46), c.a) << c.code;
        EXPECT_EQ(ItemCodeGetAB(c.codes, c.code, 46), c.ab) << c.code;
    }
}

TEST(ItCliItem, QueriesOfMissingItemsOrUnknownDetailsAnswerNone) {
    ItCliScope scope;
    uint32_t existed = 0;
    // Type 8 is the type that reads code 603 in the next test, so the 46 expected for this item
    // comes from its lack of details and not from its type.
    ItCliItemCreate({6, 1, 8, 0, 0, 0, 0, 0, 0}, nullptr, &existed);  // no details yet
    uint32_t out = 99;
    uint32_t out2 = 99;
    // Filled with non-null text so that the null checked after the loop shows that a failed page
    // query clears what the caller passed in.
    const char16_t *texts[4] = {u"x", u"x", u"x", u"x"};
    struct Case {
        const char *query;
        std::function<uint32_t(uint32_t)> call;
        // The answer that means there is nothing to report, which is often not 0. BagInfo has two
        // results and packs them into one number: 2100 is 21 in out and 0 in out2, and 21 is also
        // what BagType gives for no bag.
        uint32_t none;
    } cases[] = {
        {"ExtraId", ItCliItemGetExtraId, 1498},
        {"Pairing", ItCliItemGetPairing, 0},
        {"EquipSlot", ItCliItemGetEquipSlot, 9},
        {"TypeClass", ItCliItemGetTypeClass, 0},
        {"TypeUsable", ItCliItemIsTypeUsable, 0},
        {"Inscription", ItCliItemHasInscription, 0},
        {"BagType", ItCliItemGetBagType, 21},
        {"Inventory", ItCliItemGetInventory, 0},
        {"Key", [&](uint32_t id) { return ItCliItemGetKey(id, &out) + out; }, 0},
        {"KeyMarked", [&](uint32_t id) { return ItCliItemGetKeyMarked(id, &out) + out; }, 0},
        {"603", ItCliItemGetModifier603, 46},
        {"590", [&](uint32_t id) { return ItCliItemGetModifier590(id, &out) * 100 + out; }, 1400},
        {"592", ItCliItemGetModifier592, 41},
        {"606", ItCliItemGetModifier606, 10},
        {"587", ItCliItemGetModifier587, 14},
        {"Profession", ItCliItemGetProfession, 0},
        {"Customized", ItCliItemIsCustomized, 0},
        {"CanCustomize", ItCliItemCanCustomize, 0},
        {"Book", ItCliItemGetBookId, 33},
        {"BookPage", [&](uint32_t id) { return ItCliItemGetBookPage(id, 0, texts); }, 0},
        {"Pvp", ItCliItemGetPvpIndex, 0},
        {"BagInfo", [&](uint32_t id) { ItCliItemGetBagInfo(id, &out, &out2); return out * 100 + out2; }, 2100},
    };
    // Three ways to have no answer: item 6 exists but has no details, 7 is the first id past a
    // table of seven entries, and 0x7fffffff is far beyond it.
    for (uint32_t id : {6u, 7u, 0x7fffffffu})
        for (const Case &c : cases)
            EXPECT_EQ(c.call(id), c.none) << c.query << " of item " << id;
    EXPECT_EQ(ItCliItemGetData(7), nullptr);
    EXPECT_EQ(ItCliItemGetQuantity(7), 0u);
    EXPECT_EQ(ItCliItemGetQuantity(6), 1u) << "the quantity is part of the general fields";
    EXPECT_EQ(texts[0], nullptr);
    // Type 45 still has an equip slot of its own. From 46 on the answer is 9, the same value the
    // EquipSlot row expects for a missing item.
    EXPECT_EQ(ItCliItemTypeGetEquipSlot(46), 9u);
    EXPECT_EQ(ItCliItemTypeGetEquipSlot(200), 9u);
    EXPECT_EQ(ItCliItemTypeGetEquipSlot(45), 8u);
}

TEST(ItCliItem, QueriesReadCodesFlagsAndTheTypeTable) {
    ItCliScope scope;
    scope.Make(1, 5, 0, {ItemCodeWord(603, 3, 0)}, 11);           // a weapon type with code 603
    scope.Make(2, 8, 0x40, {ItemCodeWord(603, 3, 0), ItemCodeWord(590, 1, 2)}, 12);  // an upgrade, marked key
    scope.Make(3, 13, 0x80);
    EXPECT_EQ(ItCliItemGetModifier603(1), 46u) << "only upgrade components read code 603";
    EXPECT_EQ(ItCliItemGetModifier603(2), 3u);
    uint32_t first = 0;
    // Both values come back joined: A 1 and B 2 give (1 << 8) | 2 = 0x102. With a single 590 word,
    // the out value and the returned one agree.
    EXPECT_EQ(ItCliItemGetModifier590(2, &first), 0x102u);
    EXPECT_EQ(first, 0x102u);
    uint32_t key = 0;
    EXPECT_EQ(ItCliItemGetKey(1, &key), 1u);
    EXPECT_EQ(key, 11u);
    // Flag 0x40 decides which of the two key queries answers. Item 2 has it, so the plain query
    // refuses and the marked one gives key 12; item 1 lacks it and answers the plain query.
    EXPECT_EQ(ItCliItemGetKey(2, &key), 0u);
    EXPECT_EQ(ItCliItemGetKeyMarked(2, &key), 1u);
    EXPECT_EQ(key, 12u);
    EXPECT_EQ(ItCliItemGetTypeClass(3), 1u << 6);
    EXPECT_EQ(ItCliItemGetTypeClass(2), 0u);
    EXPECT_EQ(ItCliItemIsTypeUsable(3), 1u);
    EXPECT_EQ(ItCliItemIsPlain(1), 1u);
    EXPECT_EQ(ItCliItemIsPlain(3), 0u) << "flag 0x80";
    // Item 1 was plain a moment ago and its flags are untouched, so the inscription alone makes it
    // stop being plain.
    ItCliItemSetInscription(ItCliItemFind(1), u"Tolvaric");
    EXPECT_EQ(ItCliItemIsPlain(1), 0u);
    EXPECT_EQ(ItCliItemHasInscription(1), 1u);
}

TEST(ItCliItem, ProfessionByTheClassWordAndCustomizedByItsWord) {
    ItCliScope scope;
    // The class word's value A: 0..11 a profession, anything else any.
    const struct {
        std::vector<uint32_t> codes;
        // Customized depends on the word being present, not on its values: the row with values 0
        // and 0 still expects 1. The last row puts the class word third, so both searches must
        // look beyond the first word.
        uint32_t profession, customized;
    } cases[] = {
        {{}, 0, 0},
        {{ItemCodeWord(587, 3, 0)}, 3, 0},
        {{ItemCodeWord(587, 11, 0)}, 11, 0},
        {{ItemCodeWord(587, 12, 0)}, 0, 0},
        {{ItemCodeWord(587, 14, 0)}, 0, 0},
        {{ItemCodeWord(kItCliCodeCustomized, 0, 0)}, 0, 1},
        {{ItemCodeWord(592, 2, 0), ItemCodeWord(kItCliCodeCustomized, 1, 5), ItemCodeWord(587, 7, 0)}, 7, 1},
    };
    // Each row gets its own id, so no row remakes an earlier item, and the id in a failure names
    // the row: 40 is the first, 46 the last.
    uint32_t id = 40;
    for (const auto &c : cases) {
        scope.Make(id, 2, 0, c.codes);
        EXPECT_EQ(ItCliItemGetProfession(id), c.profession) << id;
        EXPECT_EQ(ItCliItemIsCustomized(id), c.customized) << id;
        ++id;
    }
}

TEST(ItCliItem, UpgradeTestChecksTypePairingKindAndTypeMatch) {
    ItCliScope scope;
    // Targets: type 2 (upgrade bits 0x1e9: bits 0, 3, 5, 6, 7, 8), type 12
    // (0x351: bits 0, 4, 6, 8, 9).
    scope.Make(10, 2, 0x8000000);
    // With no flags at all, this target lacks both 0x8000000 and 0x400, which the two rows that
    // use it depend on.
    scope.Make(11, 12, 0);
    // Same type as target 10 but with flag 0x4000, so the fourth row differs from the first in the
    // target alone.
    scope.Make(12, 2, 0x4000);
    struct Case {
        // Value 2 names the target's type directly. Values 38 and 39 name a group by bit, here
        // value - 35: 38 gives bit 3, set in 0x1e9, and 39 gives bit 4, clear in it.
        uint32_t upgradeType, flags, code603Value, target;
        uint8_t pairing;
        // The first row is the one that passes; the rows for two kind bits, the wrong type and the
        // wrong pairing each change a single field of it, so each refusal has one cause.
        uint32_t can;
    } cases[] = {
        {8, 0x10000, 2, 10, 11, 1},      // kind bit 7 on type 2, exact type
        {8, 0x10000, 38, 10, 11, 1},     // value 38: bit 3 of type 2
        {8, 0x10000, 39, 10, 11, 0},     // value 39: bit 4 clear on type 2
        {8, 0x10000, 2, 12, 11, 0},      // target flag 0x4000 fails bit 0x10000
        {8, 0x4000000, 2, 10, 11, 1},    // needs target flag 0x8000000; bit 6
        {8, 0x4000000, 12, 11, 11, 0},   // target lacks 0x8000000
        {8, 0x100000, 12, 11, 11, 0},    // type 12 has 0x200 and target lacks 0x400
        {8, 0x10000 | 0x100000, 2, 10, 11, 0},  // two kind bits
        {5, 0x10000, 2, 10, 11, 0},      // not an upgrade component
        {8, 0x10000, 2, 10, 4, 0},       // pairing 4 against the target's 11
    };
    uint32_t id = 100;
    for (const Case &c : cases) {
        ItCliItem *upgrade = scope.Make(id, c.upgradeType, c.flags, {ItemCodeWord(603, c.code603Value, 0)});
        // The pairing is not among the arguments passed to Make here, so it is set on the record
        // before the question is asked.
        upgrade->pairing = c.pairing;
        EXPECT_EQ(ItCliItemCanUpgrade(c.target, id), c.can) << "case of item " << id;
        ++id;
    }
}

TEST(ItCliItem, ChangedNotifiesWindowsAvatarAndCompositesAndDestroyClearsTheEntry) {
    ItCliScope scope;
    ItCliItem *item = scope.Make(9);
    // An avatar rebuild is addressed by agent, not by item, so the item needs an agent for one to
    // be recorded.
    item->agent = 44;
    ItCliItemChanged(item);
    // Whole lists are compared, so a repeated notice or one for another item fails too. Windows
    // and composites are told the item id 9, the avatar the agent id 44.
    EXPECT_EQ(scope.fake.ui, (std::vector<ItUi>{{UI_MSG_ITEM_CHANGED, {9}}}));
    EXPECT_EQ(scope.fake.rebuilt, std::vector<uint32_t>{44});
    EXPECT_EQ(scope.fake.compositeChanged, std::vector<uint32_t>{9});
    ItCliItemDestroy(item);
    EXPECT_EQ(ItCliItemExists(9), 0u);
    EXPECT_EQ(ItCliItemGetData(9), nullptr);
}

TEST(ItCliItem, BookPagesGrowToTheCellAndRefuseHostileRows) {
    ItCliScope scope;
    const char16_t *texts[4] = {u"Vendral", nullptr, u"", u"a long text past eight"};
    ItCliBookPageSet(3, 2, texts);
    const ItCliBookCell *cell = ItCliBookPageFind(3, 2);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(std::u16string(cell->text[0]), u"Vendral");
    EXPECT_EQ(cell->text[1], nullptr);
    // Text is cut to eight characters, spaces included.
    EXPECT_EQ(std::u16string(cell->text[3]), u"a long t");
    // Setting page 2 also made the pages before it, while page 3 and book 2 still have no cell.
    EXPECT_NE(ItCliBookPageFind(3, 0), nullptr);
    EXPECT_EQ(ItCliBookPageFind(3, 3), nullptr);
    EXPECT_EQ(ItCliBookPageFind(2, 0), nullptr);
    // The book number comes from the item's code word 647: values 0 and 3 give book 3, the one
    // filled above.
    scope.Make(20, 43, 0, {ItemCodeWord(647, 0, 3)});
    const char16_t *out[4] = {};
    EXPECT_EQ(ItCliItemGetBookPage(20, 2, out), 1u);
    // The query hands out the cell's own pointers and not copies, so the caller shares the stored
    // text.
    EXPECT_EQ(out[0], cell->text[0]);
    LogCapture log;
    ItCliBookPageSet(0x7fffffff, 0, texts);
    EXPECT_NE(log.Take().find("ItCliBookPageSet"), std::string::npos);
    // Books 0 to 3 make four rows, and the refused book number added none.
    EXPECT_EQ(scope.context->bookPages.count, 4u);
}

TEST(ItCliItem, MoneySplitsThousandsFromTheRest) {
    ItCliScope scope;
    struct Case {
        // The text id depends on the split: below 1000 it is 2498, whole thousands give 2499, and
        // a mixed amount gives 2500 in the short form or 2501 in the long. 0xffffffff is
        // 4294967295, split into 4294967 and 295.
        uint32_t amount, shortForm, text;
        std::vector<uint32_t> numbers;
    } cases[] = {
        {999, 1, 2498, {999}}, {0, 1, 2498, {0}},        {1000, 1, 2499, {1}},
        {1500, 1, 2500, {1, 500}}, {1500, 0, 2501, {1, 500}}, {0xffffffff, 1, 2500, {4294967, 295}},
    };
    for (const Case &c : cases) {
        const std::u16string got = ItCliFormatMoney(c.amount, c.shortForm);
        // Parameters are numbered from 1, with the thousands first when there are two.
        const std::u16string want = c.numbers.size() == 1
                                        ? TextEncodeIdParams(c.text, {{1, c.numbers[0]}})
                                        : TextEncodeIdParams(c.text, {{1, c.numbers[0]}, {2, c.numbers[1]}});
        EXPECT_EQ(got, want) << c.amount << " " << c.shortForm;
    }
}

// The vendor entry's icon state reads the flag word's bit 0x4 and the
// weapon-set byte; an unknown item answers 0 to both.
TEST(ItCliItem, FlagFourAndTheFlagByte) {
    ItCliScope scope;
    ItCliItem *marked = scope.Make(5, 0, 0x4 | 0x80000);
    // The bits on either side of 0x4 are set here, so a test of more than that one bit would
    // answer 1.
    ItCliItem *plain = scope.Make(6, 0, 0x80000 | 0x3);
    ASSERT_TRUE(marked && plain);
    // 0x5 contains bit 0x4 as well, but it sits in another field; the byte query must return it
    // whole.
    marked->weaponSets = 0x5;
    EXPECT_EQ(ItCliItemTestFlag4(5), 1u);
    EXPECT_EQ(ItCliItemTestFlag4(6), 0u);
    EXPECT_EQ(ItCliItemGetFlagByte(5), 0x5u);
    EXPECT_EQ(ItCliItemGetFlagByte(6), 0u);
    EXPECT_EQ(ItCliItemTestFlag4(77), 0u);
    EXPECT_EQ(ItCliItemGetFlagByte(77), 0u);
}

}  // namespace
