// The cart: its purchase rules against an outside model over random
// accounts and carts, its operations as scripted steps against the store
// messages they post, and the price tables of the price list.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "Base/os/OsSys.h"
#include "Base/rtl/Prop.h"
#include "Const/ConstTestRows.h"
#include "Net/gc/GcApi.h"
#include "Net/gc/GcPriv.h"
#include "Store/StoreInt.h"
#include "StoreTestSupport.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

// Every catalog product as the tests want it: a maximum, a region and a
// variant group of its own choosing (the program's data has no rows).
void SupplyProduct(uint32_t index, uint32_t maximum, uint32_t variant = 0) {
    // Starts from a copy of the current row, so the group and all other fields survive. The
    // maximum is narrowed to eight bits, so values above 255 would wrap.
    StoreProduct row = *ConstGetStoreItem(index);
    row.maxQuantity = uint8_t(maximum);
    row.variant = variant;
    ConstSupplyStoreItemForTest(index, row);
}

void SetAccount(uint32_t L, uint32_t V, uint32_t H, const std::vector<GcAccountId> &owned) {
    // L fills the low word of the first mask, whose high word stays 0; V and H are the two words
    // of the second. The count passed on is in records, not bytes, although the pointer is cast to
    // bytes.
    const uint32_t mask[2] = {L, 0};
    const uint32_t second[2] = {V, H};
    GcSetContent(uint32_t(owned.size()), reinterpret_cast<const uint8_t *>(owned.data()), mask, second);
}

class StoreCartTest : public ::testing::Test {
protected:
    void SetUp() override {
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        GcSessionResetForTest();
        // Prices live outside the cart, so without this reset one test's price list would show up
        // in the next.
        StoreResetPricesForTest();
        StoreCartInit(&cart);
    }
    void TearDown() override {
        ConstClearTestRowsForTest();
        GcSessionResetForTest();
        PropSetContext(nullptr);
        PropContextDestroy(context);
    }
    // Flattens the cart to {entry, quantity, entry, quantity, ...} in line order, so one
    // comparison covers contents and order.
    std::vector<uint32_t> Lines() const {
        std::vector<uint32_t> out;
        for (uint32_t i = 0; i < cart.lines.count; ++i) {
            out.push_back(cart.lines.data[i].record->index);
            out.push_back(cart.lines.data[i].quantity);
        }
        return out;
    }

    CPropContext *context = nullptr;
    StoreCart cart;
    // Collects the store messages posted. Take() returns those gathered since the previous Take(),
    // so a test calls it once to discard its setup messages before the operation it examines.
    StorePosts posts;
};

TEST_F(StoreCartTest, RulesAgreeWithTheModelOverRandomAccountsAndCarts) {
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Store/store_cart_model.py") + " 185 2000");
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream lines(run.output);
    std::string line;
    uint32_t accounts = 0, removals = 0, mayAdd = 0, refused[6] = {};
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string tag;
        in >> tag;
        // The model prints one tagged record per line: K gives the maxima of all products, A
        // starts an account, O is one add or remove, C gives the expected lines, and E the
        // expected answers for every entry. The order matters, because C and E describe the cart
        // as the preceding O records left it.
        if (tag == "K") {
            for (uint32_t e = 0; e < kStoreCatalogCount; ++e) {
                uint32_t maximum = 0;
                in >> maximum;
                SupplyProduct(e, maximum);
            }
        } else if (tag == "A") {
            uint32_t L, V, H, options, state, n;
            in >> L >> V >> H >> options >> state >> n;
            std::vector<GcAccountId> owned(n);
            for (GcAccountId &o : owned) {
                uint32_t id, count;
                in >> id >> count;
                o = {uint16_t(id), uint16_t(count)};
            }
            SetAccount(L, V, H, owned);
            // Empties the cart left by the previous account; the options and state are set
            // afterwards so that they apply to the fresh cart.
            StoreCartInit(&cart);
            StoreCartSetOptions(&cart, options);
            cart.state = state;
            ++accounts;
        } else if (tag == "O") {
            char op;
            uint32_t e;
            in >> op >> e;
            if (op == '+') {
                StoreCartAdd(&cart, e);
            } else {
                StoreCartRemove(&cart, e);
                ++removals;
            }
        } else if (tag == "C") {
            uint32_t featured;
            in >> featured;
            std::vector<uint32_t> want;
            // The record has no count: quantities and entries are read until the line runs out, so
            // an empty cart simply leaves want empty.
            for (uint32_t v; in >> v;)
                want.push_back(v);
            ASSERT_EQ(Lines(), want) << "account " << accounts << ": the lines after the adds and removals";
            ASSERT_EQ(cart.featured, featured) << "account " << accounts;
        } else if (tag == "E") {
            for (uint32_t e = 0; e < kStoreCatalogCount; ++e) {
                uint32_t reason, withCart, without, offered0, offered1;
                in >> reason >> withCart >> without >> offered0 >> offered1;
                const std::string where = "account " + std::to_string(accounts) + ", entry " + std::to_string(e);
                // Asks every question of the same cart. The checks after this one assume that
                // asking changes nothing; an answer that altered the cart would upset later
                // entries.
                ASSERT_EQ(StoreCartCanAdd(&cart, e), reason) << where;
                ASSERT_EQ(StoreCartAllowance(&cart, e, 1), withCart) << where << ", counting the cart";
                ASSERT_EQ(StoreCartAllowance(&cart, e, 0), without) << where << ", not counting the cart";
                ASSERT_EQ(StoreCartIsOffered(&cart, e, 0), offered0) << where << ", without the featured rule";
                ASSERT_EQ(StoreCartIsOffered(&cart, e, 1), offered1) << where << ", with the featured rule";
                // Reason 0 means the entry may be added and is counted apart, so slot 0 of refused
                // stays unused. The tallies prove below that the random data really exercised the
                // refusals.
                reason == 0 ? ++mayAdd : ++refused[reason];
            }
        }
    }
    EXPECT_EQ(accounts, 2000u);
    // The random accounts reach every answer but a full cart (its own case
    // below) and carts that lose lines.
    EXPECT_GT(removals, 500u);
    EXPECT_GT(mayAdd, 1000u);
    // Guards against a weak sample: agreement with the model says little about a reason that
    // hardly ever came up.
    for (uint32_t reason = 1; reason <= 4; ++reason)
        EXPECT_GT(refused[reason], 100u) << "reason " << reason;
}

TEST_F(StoreCartTest, EveryCatalogIdHasOneRuleAtMostAndEightyNineHaveOne) {
    uint32_t rows = 0;
    for (uint32_t id = 0; id < kStoreCatalogCount; ++id) {
        // An entry without a rule gives null, which is a legal answer here. Comparing r->id with
        // the id asked for catches a lookup that returns a neighbouring row.
        if (const StoreCartRule *r = StoreCartRuleOf(id)) {
            EXPECT_EQ(r->id, id);
            ++rows;
        }
    }
    EXPECT_EQ(rows, 89u);
    for (uint32_t id : {20u, 26u, 30u, 84u, 85u, 86u})
        EXPECT_EQ(StoreCartRuleOf(id), nullptr) << id << " can never be bought";
}

TEST_F(StoreCartTest, OperationsPostTheirMessagesInOrder) {
    // An account that owns campaign 1 and bought nothing else; products
    // allow up to 9 units unless said.
    SetAccount(1, 0, 0, {});
    for (uint32_t e = 0; e < kStoreCatalogCount; ++e)
        SupplyProduct(e, 9);
    // Must follow the loop, which has just given entry 15 a maximum of 9 like the others. The
    // limit of 3 is what the request for 50 units later runs into.
    SupplyProduct(15, 3);

    struct Step {
        const char *what;
        char op;  // + add, = set quantity, - remove, 0 clear, c current
        uint32_t e;
        // Read by the '=' step alone; the other operations leave it 0.
        uint32_t value;
        std::vector<uint32_t> lines;  // {entry, quantity} in order
        StoreRows posted;
    };
    // The steps share one cart, so each starts from the lines the one before left. Before the
    // removal of 8 the entries are 15, 8, 19, 0; the last, 0, takes the gap, giving 15, 0, 19.
    // Entry 19 stays although its campaign product left the cart, because this account owns
    // campaign 1.
    const Step steps[] = {
        {"a first unit adds a line", '+', 15, 0, {15, 1}, {{STORE_MSG_CART_ADDED, {15}}}},
        {"a second unit grows it", '+', 15, 0, {15, 2}, {{STORE_MSG_CART_QUANTITY, {15, 2}}}},
        {"a quantity above the allowance stores the allowance", '=', 15, 50, {15, 3},
         {{STORE_MSG_CART_QUANTITY, {15, 3}}}},
        {"a campaign product becomes the featured one", '+', 8, 0, {15, 3, 8, 1}, {{STORE_MSG_CART_ADDED, {8}}}},
        {"its dependent joins", '+', 19, 0, {15, 3, 8, 1, 19, 1}, {{STORE_MSG_CART_ADDED, {19}}}},
        {"another line", '+', 0, 0, {15, 3, 8, 1, 19, 1, 0, 1}, {{STORE_MSG_CART_ADDED, {0}}}},
        {"removing a middle line moves the last into its place", '-', 8, 0, {15, 3, 0, 1, 19, 1},
         {{STORE_MSG_CART_REMOVED, {8}}}},
        {"the current product is announced", 'c', 42, 0, {15, 3, 0, 1, 19, 1}, {{STORE_MSG_PAY_BY_PHONE, {42}}}},
        {"clear: one message a line, then -1", '0', 0, 0, {},
         {{STORE_MSG_CART_REMOVED, {15}},
          {STORE_MSG_CART_REMOVED, {0}},
          {STORE_MSG_CART_REMOVED, {19}},
          {STORE_MSG_CART_REMOVED, {0xFFFFFFFFu}}}},
    };
    for (const Step &s : steps) {
        switch (s.op) {
        case '+':
            StoreCartAdd(&cart, s.e);
            break;
        case '=':
            StoreCartSetQuantity(&cart, s.e, s.value);
            break;
        case '-':
            StoreCartRemove(&cart, s.e);
            break;
        case 'c':
            StoreCartSetCurrent(&cart, s.e);
            break;
        default:
            StoreCartClear(&cart);
            break;
        }
        EXPECT_EQ(Lines(), s.lines) << s.what;
        // Taking the messages after every step ties them to that step; a stray message would fail
        // here and not in a later one.
        EXPECT_EQ(posts.Take(), s.posted) << s.what;
    }
    // The current product was set to 42 before the final clear and is still there, so clearing
    // empties the lines but not this choice.
    EXPECT_EQ(cart.current, 42u);
    EXPECT_EQ(StoreCartCurrentCode(&cart), 19u);
}

TEST_F(StoreCartTest, RemovingACampaignTakesTheProductsThatNeededIt) {
    // No campaign owned: 19 (list 1) and 50 (needs group 2) are allowed only
    // while campaign product 31 is in the cart; 16 stands alone.
    SetAccount(0, 0, 0, {});
    for (uint32_t e = 0; e < kStoreCatalogCount; ++e)
        SupplyProduct(e, 1);
    // Entry 31 has to come first: 19 and 50 pass the check only once it is in the cart.
    for (uint32_t e : {31u, 19u, 50u, 16u}) {
        ASSERT_EQ(StoreCartCanAdd(&cart, e), kStoreCartMayAdd) << e;
        StoreCartAdd(&cart, e);
    }
    EXPECT_EQ(cart.featured, 31u);
    posts.Take();
    // The lines are 31, 19, 50, 16. Moving the last line into each gap gives 16, 19, 50, then 16,
    // 50, then 16, which matches the message order 31, 19, 50 and leaves the independent product
    // alone.
    StoreCartRemove(&cart, 31);
    EXPECT_EQ(Lines(), (std::vector<uint32_t>{16, 1})) << "the dependents went with it";
    EXPECT_EQ(posts.Take(), (StoreRows{{STORE_MSG_CART_REMOVED, {31}},
                                       {STORE_MSG_CART_REMOVED, {19}},
                                       {STORE_MSG_CART_REMOVED, {50}}}));
    // No campaign product is left to take over, so the featured entry falls back to the no-product
    // value.
    EXPECT_EQ(cart.featured, kStoreNoProduct);
}

TEST_F(StoreCartTest, AFullCartRefusesEveryEntry) {
    SetAccount(0, 0, 0, {});
    // A maximum of 200 lies above the 128 units added, so the refusal comes from the cart's own
    // limit and not from the product's.
    SupplyProduct(0, 200);
    for (uint32_t i = 0; i < 128; ++i)
        StoreCartAdd(&cart, 0);
    // The cart holds a single line here, so it is units that fill it, not lines. Even entry 1,
    // which has no line yet, is refused.
    EXPECT_EQ(StoreCartCanAdd(&cart, 1), kStoreCartFull);
    StoreCartSetQuantity(&cart, 0, 127);
    EXPECT_EQ(StoreCartCanAdd(&cart, 0), kStoreCartMayAdd) << "127 units leave room for one";
}

TEST_F(StoreCartTest, TheRegionSwitchesLinesInsideTheirVariantGroup) {
    // Region variants of campaign product code 18 (32 for region 3, the
    // others for region 1) and one product offered everywhere.
    SetAccount(0, 0, 0, {});
    // Lines can switch only between products of one group, so the test first makes sure that 31
    // and 32 share theirs.
    const uint32_t group = ConstGetStoreItem(31)->group;
    ASSERT_EQ(ConstGetStoreItem(32)->group, group) << "the variants share a group";
    // Entry 32 alone gets region 3; the remaining five get region 1. Entry 16 is not supplied here
    // and keeps its own row, whose region 0 fits everywhere.
    for (uint32_t e = 31; e <= 36; ++e)
        SupplyProduct(e, 1, e == 32 ? 3 : 1);
    StoreCartAdd(&cart, 31);
    StoreCartAdd(&cart, 16);
    posts.Take();
    // A French login in the European region: variant 3.
    GcData()->loginRegion = 2;
    TextSetLanguage(kLangFrench);
    // The region follows from both the login region and the language, so both must be set before
    // the cart is asked to apply it.
    ASSERT_EQ(StoreCurrentRegion(), 3u);
    // Entry 31 becomes 32 in the same place and with the same quantity. Once something has to
    // change, a message goes out for every line, even 16, which maps to itself, followed by one
    // refresh.
    StoreCartApplyRegion(&cart);
    EXPECT_EQ(Lines(), (std::vector<uint32_t>{32, 1, 16, 1}));
    EXPECT_EQ(cart.featured, 32u) << "the featured product follows its line";
    EXPECT_EQ(posts.Take(), (StoreRows{{STORE_MSG_CART_RELOCALISED, {31, 32}},
                                       {STORE_MSG_CART_RELOCALISED, {16, 16}},
                                       {STORE_MSG_CART_REFRESHED, {}}}));
    StoreCartApplyRegion(&cart);
    EXPECT_TRUE(posts.Take().empty()) << "a cart already in its region is left alone";
    EXPECT_EQ(StoreCartInRegion(31), 0u);
    EXPECT_EQ(StoreCartInRegion(32), 1u);
    EXPECT_EQ(StoreCartInRegion(16), 1u) << "region 0 is everywhere";
}

TEST_F(StoreCartTest, ProductCodesAreTheModelsAndAnythingAbove99Is31) {
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Store/store_cart_model.py") + " codes");
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream in(run.output);
    uint32_t index = 0;
    for (uint32_t code; in >> code; ++index)
        EXPECT_EQ(StoreProductCode(index), code) << index;
    // Proves that the model printed all 151 codes, for indices 0 to 150; a shorter output would
    // otherwise pass with fewer comparisons.
    EXPECT_EQ(index, 151u);
}

TEST_F(StoreCartTest, ThePriceListFillsTheTablesOfEveryMatchingIndex) {
    auto list = std::make_unique<GcCatalogRecord>();
    list->a = 2;  // currency
    list->b = 1;  // store state
    list->count = 2;
    list->ids[0] = 18;  // catalog 31..36
    list->ids[1] = 13;  // catalog 14
    // The list stores prices as raw bits, addressed by block, currency and position in ids, so the
    // float is copied bytewise. For example, put(2, 3, 0, 33) is the block C price in currency 3
    // for the first id.
    auto put = [&](uint32_t block, uint32_t c, uint32_t i, float f) {
        std::memcpy(&list->groups[block][c][i], &f, sizeof f);
    };
    // Each block and currency gets a different value, 10 to 13, 20 to 23 and 30 to 33, so a
    // mixed-up block or currency shows in the result. The second id gets block 0 prices only.
    for (uint32_t c = 0; c < 4; ++c) {
        put(0, c, 0, 10.0f + float(c));
        put(1, c, 0, 20.0f + float(c));
        put(2, c, 0, 30.0f + float(c));
        put(0, c, 1, 1.5f);
    }
    // What an earlier list left: table 1 goes, tables 2 and 3 stay.
    auto earlier = std::make_unique<GcCatalogRecord>();
    earlier->count = 1;
    earlier->ids[0] = 1;  // catalog 0..5
    for (uint32_t block = 0; block < 3; ++block)
        std::memcpy(&earlier->groups[block][3][0], "\x00\x00\x80\x40", 4);  // 4.0f
    // The earlier list must go in first: it leaves 4.0 for entries 0 to 5 in currency 3, entries
    // the second list does not mention. That shows which tables a new list clears and which it
    // merely overwrites where an index matches.
    StoreSetPriceList(&cart, *earlier);
    StoreSetPriceList(&cart, *list);
    EXPECT_EQ(cart.currency, 2u);
    EXPECT_EQ(cart.state, 1u);

    float p[4];
    for (uint32_t e : {31u, 36u}) {
        StoreGetPrices(e, p);
        EXPECT_EQ(std::vector<float>(p, p + 4), (std::vector<float>{10, 11, 12, 13})) << e;
        StoreGetHalfPrices(e, p);
        EXPECT_EQ(std::vector<float>(p, p + 4), (std::vector<float>{5, 5.5f, 6, 6.5f})) << e;
        // The two getters below take no entry and read the cart's current product instead. Note
        // that blocks and tables cross over: block B ends up in table 3 and block C in table 2.
        cart.current = e;
        StoreGetCurrentPrices2(&cart, p);
        EXPECT_EQ(std::vector<float>(p, p + 4), (std::vector<float>{30, 31, 32, 33})) << "block C to table 2";
        StoreGetCurrentPrices3(&cart, p);
        EXPECT_EQ(std::vector<float>(p, p + 4), (std::vector<float>{20, 21, 22, 23})) << "block B to table 3";
        // The cart's currency is 2, and table 3 holds 22 there, so a price exists and the offer
        // stands.
        EXPECT_EQ(StoreCartPhoneOffered(&cart, e), 1u);
    }
    StoreGetPrices(14, p);
    EXPECT_EQ(p[0], 1.5f);
    StoreGetPrices(0, p);
    EXPECT_EQ(p[3], 0.0f) << "table 1 was cleared";
    cart.current = 0;
    StoreGetCurrentPrices2(&cart, p);
    EXPECT_EQ(p[3], 4.0f) << "table 2 was not";
    StoreGetCurrentPrices3(&cart, p);
    EXPECT_EQ(p[3], 4.0f) << "table 3 was not";
    EXPECT_EQ(StoreCartPhoneOffered(&cart, 0), 0u) << "no table-3 price in currency 2";
    cart.currency = 3;
    // The earlier list priced entry 0 in currency 3 alone, so the same entry that was refused in
    // currency 2 is offered after nothing but a currency change.
    EXPECT_EQ(StoreCartPhoneOffered(&cart, 0), 1u);
    cart.currency = 7;
    EXPECT_EQ(StoreCartPhoneOffered(&cart, 0), 0u) << "a currency beyond 3 offers nothing";
}

TEST_F(StoreCartTest, RegularPricesMatchSinglePrecisionValuesExactly) {
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " -c \"" +
                                      "import numpy as np\n"
                                      "for c, x in [(2, '6.74'), (2, '4.49'), (2, '6.75'), (3, '2.99'), (3, '4.49'),"
                                      " (3, '5.99'), (0, '4.95'), (1, '4.99'), (1, '7.49'), (1, '5.00'), (0, '4.9500005'),"
                                      " (4, '4.99')]:\n"
                                      "    print(c, np.float32(x).view(np.uint32))\"");
    ASSERT_EQ(run.status, 0) << run.output;
    // One expected result per pair printed above, in the same order; 0 means there is no regular
    // price. In currency 2, 6.74 gives 8.99 while 6.75 gives 0, and 4.99 counts in currency 1 but
    // not in currency 4.
    const float want[] = {8.99f, 8.99f, 0, 5.99f, 5.99f, 0, 9.95f, 9.99f, 9.99f, 0, 0, 0};
    std::istringstream in(run.output);
    uint32_t i = 0;
    for (uint32_t currency, bits; in >> currency >> bits; ++i) {
        float x;
        // The bits come from numpy's float32, so the lookup gets the exact single-precision value.
        // This matters for 4.9500005, which lies so close to 4.95 that a tolerant comparison would
        // accept it.
        std::memcpy(&x, &bits, sizeof x);
        cart.currency = currency;
        // Stops the test before want[i] could read past the end if the script printed extra lines.
        ASSERT_LT(i, std::size(want));
        EXPECT_EQ(StoreRegularPrice(&cart, x), want[i]) << "currency " << currency << ", " << x;
    }
    EXPECT_EQ(i, std::size(want));
}

TEST_F(StoreCartTest, AnOrderWithASecondExtraAmountMarksTheCartPaid) {
    StoreCartPriceResult result{};
    StoreCartNoteOrder(&cart, result);
    EXPECT_EQ(cart.paid, 0u);
    // Even a very small second extra amount is enough; the all-zero result before it left the cart
    // unpaid.
    result.extra2 = 0.01f;
    StoreCartNoteOrder(&cart, result);
    EXPECT_EQ(cart.paid, 1u);
    StoreCartAdd(&cart, 14);
    // Set by hand so that the clear has something to preserve: the paid cart loses its lines and
    // its featured product but keeps state 1.
    cart.state = 1;
    StoreCartClear(&cart);
    EXPECT_EQ(cart.featured, kStoreNoProduct);
    EXPECT_EQ(cart.state, 1u) << "a paid cart keeps its state";
}

}  // namespace
