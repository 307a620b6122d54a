// The shopping cart: one line per catalog entry with a quantity, the rules
// that decide how many units of a product the account may still buy from
// what it owns and what the cart already holds, and the price tables of
// the server's price list.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Net/gc/GcApi.h"
#include "Store/StoreInt.h"

namespace {

// One row per catalog id; an entry without a row can never be bought.
constexpr StoreCartRule kRules[] = {
    {1, 0, 0, 0, 0, 0},           {1, 0, 0, 0, 0, 1},           {1, 0, 0, 0, 0, 2},
    {1, 0, 0, 0, 0, 3},           {1, 0, 0, 0, 0, 4},           {1, 0, 0, 0, 0, 5},
    {2, 0, 0, 0, 0, 7},           {2, 0, 0, 0, 0, 8},           {2, 0, 0, 0, 0, 9},
    {2, 0, 0, 0, 0, 10},          {2, 0, 0, 0, 0, 11},          {2, 0, 0, 0, 0, 12},
    {4, 0, 0, 0, 0, 14},          {0, 0, 0, 0, 1, 19},          {0, 0, 0, 0, 15, 27},
    {0, 0, 0, 0, 17, 28},         {0, 0, 0, 0, 18, 29},         {1, 0, 0, 0, 0, 6},
    {2, 0, 0, 0, 0, 13},          {4, 0, 0, 0, 0, 15},          {1, 0, 0x3f80, 0, 0, 31},
    {1, 0, 0x3f80, 0, 0, 32},     {1, 0, 0x3f80, 0, 0, 33},     {1, 0, 0x3f80, 0, 0, 34},
    {1, 0, 0x3f80, 0, 0, 35},     {1, 0, 0x3f80, 0, 0, 36},     {0, 0, 0x3f80, 0, 0, 37},
    {0, 0, 0x3f80, 0, 0, 38},     {0, 0, 0x3f80, 0, 0, 39},     {0, 0, 0x3f80, 0, 0, 40},
    {0, 0, 0x3f80, 0, 0, 41},     {0, 0, 0x3f80, 0, 0, 42},     {1, 0, 0x3f80, 0, 0, 43},
    {1, 0, 0x3f80, 0, 0, 44},     {1, 0, 0x3f80, 0, 0, 45},     {1, 0, 0x3f80, 0, 0, 46},
    {1, 0, 0x3f80, 0, 0, 47},     {1, 0, 0x3f80, 0, 0, 48},     {0, 0, 0x20000, 0, 0, 17},
    {1, 0, 0x20000, 0, 0, 18},    {0, 0, 0x10000, 0, 0, 16},    {0, 0, 0, 0, 28, 49},
    {0, 0, 0, 0, 29, 50},         {0, 0, 0, 0, 30, 51},         {0, 0, 0, 0, 31, 52},
    {0, 0, 0, 0, 32, 53},         {0, 0, 0, 0, 88, 54},         {0, 0, 0, 0, 33, 55},
    {0, 0, 0, 2, 0, 56},          {0, 0, 0, 0, 87, 57},         {0, 0, 0, 0, 91, 58},
    {0, 0, 0, 0, 92, 59},         {0, 0, 0, 0, 89, 60},         {0, 0, 0, 0, 90, 61},
    {0, 0, 0, 0, 93, 62},         {7, 0, 0, 0, 0, 63},          {1, 0, 0x20000, 0, 0, 64},
    {2, 0, 0x20000, 0, 0, 65},    {4, 0, 0x20000, 0, 0, 66},    {7, 0, 0x20000, 0, 0, 67},
    {0, 0, 0, 0, 98, 68},         {0, 0, 0, 0, 99, 69},         {0, 0, 0, 0, 101, 70},
    {0, 0, 0, 0, 102, 71},        {0, 0, 0, 0, 103, 72},        {0, 0, 0, 0, 104, 73},
    {0, 0, 0, 0, 105, 74},        {0, 0, 0, 0, 106, 75},        {0, 0, 0, 0, 107, 76},
    {0, 0, 0, 0, 108, 77},        {0, 0, 0, 0, 109, 78},        {0, 0, 0, 0, 110, 79},
    {0, 0, 0, 0, 112, 80},        {0, 0, 0, 0, 114, 81},        {0, 0, 0, 0, 115, 82},
    {0, 0, 0, 0, 117, 83},        {0, 0, 0, 0, 118, 87},        {0, 0, 0, 0, 119, 88},
    {0, 0, 0, 0, 120, 89},        {0, 0, 0, 0, 121, 90},        {0, 0, 0, 0, 122, 91},
    {0, 0, 0, 0, 123, 92},        {0, 0, 0, 0, 124, 93},        {0, 0, 0, 0, 125, 94},
    {0, 0, 0, 0, 126, 95},        {0, 0, 0, 0, 129, 96},        {0, 0, 0, 0, 130, 97},
    {0, 0, 0, 0, 131, 98},        {0, 0, 0, 0, 132, 99},
};
static_assert(sizeof kRules / sizeof kRules[0] == 89, "89 rules");
// Run by the compiler. kRuleOf is filled by id, so a repeated id would silently replace an earlier
// rule and a large one would index past the table.
constexpr bool EveryIdOnce() {
    bool seen[kStoreCatalogCount] = {};
    for (const StoreCartRule &r : kRules) {
        if (r.id >= kStoreCatalogCount || seen[r.id])
            return false;
        seen[r.id] = true;
    }
    return true;
}
static_assert(EveryIdOnce(), "a catalog id in two rules, or beyond the catalog");

// Ids without a rule, such as 20, keep a null pointer; StoreCartAllowance answers 0 for them.
constexpr auto kRuleOf = [] {
    std::array<const StoreCartRule *, kStoreCatalogCount> t{};
    for (const StoreCartRule &r : kRules)
        t[r.id] = &r;
    return t;
}();

// The campaign products, in the order the featured product is chosen.
constexpr uint32_t kCampaigns[] = {14, 7, 8, 9, 10, 11, 12, 31, 32, 33, 34, 35, 36};
// The same set as kCampaigns, written as ranges. Both have to change together, or a product could
// be treated as a campaign yet never be found by FirstCampaignHeld.
constexpr bool IsCampaign(uint32_t e) {
    return (e >= 7 && e <= 12) || e == 14 || (e >= 31 && e <= 36);
}

// The entries of each cart group, by group bit.
struct Group {
    uint32_t bit;
    // Unused places hold 0, which is a valid catalog index, so loops have to stop at count. An
    // entry may stand in several groups: 67 is in all four.
    uint32_t entries[10];
    uint32_t count;
};
constexpr Group kGroups[] = {
    {kStoreGroupA, {31, 32, 33, 34, 35, 36, 63, 18, 64, 67}, 10},
    {kStoreGroupB, {7, 8, 9, 10, 11, 12, 63, 65, 67}, 9},
    {kStoreGroupC, {14, 63, 66, 67}, 4},
    {kStoreGroupExtra, {17, 18, 64, 65, 66, 67}, 6},
};

// The entries that build on others, walked after a removal.
constexpr uint32_t kDependents[] = {87, 88, 89, 84, 80, 85, 81, 82, 86, 83, 74, 75, 76, 77, 78, 79, 73, 71, 72,
                                    70, 68, 69, 61, 58, 59, 60, 62, 19, 56, 17, 49, 50, 51, 52, 53, 55, 57};

// Product codes by catalog index.
constexpr uint8_t kCodes[kStoreCatalogCount] = {
    1,  1,  1,  1,  1,  1,  15, 2,  2,  2,  2,  2,  2,  16, 13, 17, 23, 21, 32, 3,   // 0..19
    4,  5,  6,  7,  8,  9,  10, 11, 12, 14, 22, 18, 18, 18, 18, 18, 18, 19, 19, 19,  // 20..39
    19, 19, 19, 20, 20, 20, 20, 20, 20, 24, 25, 26, 27, 28, 29, 30, 33, 35, 38, 39,  // 40..59
    36, 37, 41, 40, 42, 43, 44, 45, 46, 47, 48, 50, 49, 51, 52, 53, 54, 55, 56, 57,  // 60..79
    59, 61, 62, 64, 58, 60, 63, 65, 66, 67, 68, 69, 70, 71, 72, 73, 75, 74, 76, 77,  // 80..99
};
// The answer for an index beyond the catalog. The value does not occur in kCodes, so it cannot be
// mistaken for a product of the table.
constexpr uint32_t kCodeAbove = 31;

// The program-wide price tables: [catalog index][currency].
struct Prices {
    float table1[kStoreCatalogCount][kStoreCurrencyCount];
    float table2[kStoreCatalogCount][kStoreCurrencyCount];
    float table3[kStoreCatalogCount][kStoreCurrencyCount];
};
// Shared by every cart of the program and all zero until StoreSetPriceList fills it. A cart adds
// just the currency and the current entry used to read it.
Prices g_prices;

#if VD_TEST_BUILD
void (*g_post)(uint32_t code, uintptr_t word) = nullptr;
#endif

// What the rules read of the account, taken once per question.
struct Account {
    // L is the low word of the first mask, C its lowest six bits and E its lowest three; V and H
    // are the low and high words of the second mask. For a first mask of 0x29, C is 0x29 and E is
    // 1.
    uint32_t L, C, E, V, H;
    explicit Account() {
        const uint64_t bits = GcGetAccountContentBits(0);
        const uint64_t alt = GcGetAccountContentBitsAlt(0);
        L = uint32_t(bits);
        C = L & 0x3f;
        E = C & 7;
        V = uint32_t(alt);
        H = uint32_t(alt >> 32);
    }
};
// List 0 stands for no list and counts as nothing owned.
uint32_t Owned(uint32_t list) {
    return list ? GcAccountListGetCount(uint16_t(list)) : 0;
}

// Counts units, not lines: two lines of 3 and 1 give 4.
uint32_t Total(const StoreCart *cart) {
    uint32_t sum = 0;
    for (uint32_t i = 0; i < cart->lines.count; ++i)
        sum += cart->lines.data[i].quantity;
    return sum;
}

bool Holds(const StoreCart *cart, uint32_t e) {
    return StoreCartFind(cart, e) >= 0;
}

// The order of kCampaigns decides, not the order in the cart: with 31 added first and 14 later,
// the answer is 14.
uint32_t FirstCampaignHeld(const StoreCart *cart) {
    for (uint32_t e : kCampaigns) {
        if (Holds(cart, e))
            return e;
    }
    return kStoreNoProduct;
}

// max - r, never below 0.
uint32_t Left(uint32_t max, uint32_t r) {
    // The comparison comes first because the unsigned subtraction would wrap to a huge allowance
    // when r is above max.
    return r < max ? max - r : 0;
}

// The owned-count rules of steps 6 (rule list ids). m: the answer is 1
// when it holds and r (or r', the cart quantity of another entry, where
// the rule names one) is 0.
uint32_t ByOwnedCount(const StoreCart *cart, const Account &a, const StoreCartRule &row, uint32_t max, uint32_t r) {
    const uint32_t l = Owned(row.list);
    const bool anyGroup = StoreCartHasGroup(cart, kStoreGroupsAll) != 0;
    // True when none of the lowest six bits is set for the account and no entry of a group is in
    // the cart.
    const bool noCampaign = a.C == 0 && !anyGroup;
    auto held = [&](uint32_t e) { return Holds(cart, e); };
    auto q = [&](uint32_t e) { return StoreCartQuantity(cart, e); };
    auto owned = [](uint32_t list) { return Owned(list) != 0; };
    auto m = [](bool holds, uint32_t rr) -> uint32_t { return holds && rr == 0 ? 1 : 0; };
    switch (row.list) {
    case 1: {
        if (noCampaign)
            return 0;
        // Each lowest-three bit beyond the first, or each one at all when 0x20000 is set, takes
        // two off the owned count. With E = 7, that bit clear and l = 5, n is 2 and u is 1; with
        // max = 8 and r = 0 the answer is 7.
        int32_t n = std::popcount(a.E) - ((a.V & 0x20000) ? 0 : 1);
        n = std::max(n, 0);
        // Worked out in 64 signed bits so that owning fewer than 2 * n gives a negative number
        // that max turns into 0, not a wrapped one.
        const uint32_t u = uint32_t(std::max<int64_t>(int64_t(l) - 2 * n, 0));
        // r decides whether there is room but is not taken off the answer; a caller that counts
        // the cart should read this as zero or not zero.
        return r + u < max ? max - u : 0;
    }
    case 15:
    case 17:
    case 18:
        return m(l == 0, r);
    case 27:
    case 88:
        // Refused when nothing would be new: one of 15 and 29, one of 17 and 30, one of 18 and 31,
        // and 32 as well are already owned.
        if ((owned(15) || owned(29)) && (owned(17) || owned(30)) && (owned(18) || owned(31)) && owned(32))
            return 0;
        return l ? 0 : m(true, r);
    case 28:
        if (owned(15) || owned(17) || owned(18))
            return 0;
        // List 28 goes on with the test of list 33: one of the lowest six bits, a group in the
        // cart, or entry 54 in the cart has to be there.
        [[fallthrough]];
    case 33:
        if (a.C == 0 && !anyGroup && !held(54))
            return 0;
        return l ? 0 : m(true, r);
    case 29:
        // Lists 29, 30 and 31 follow one pattern: the matching list 15, 17 or 18 refuses, then a
        // bit of L, the matching group or entry 54 has to be present. StoreCartCanAdd tests the
        // same bits and groups to name the reason.
        if (owned(15))
            return 0;
        if ((!(a.L & 8) && !StoreCartHasGroup(cart, kStoreGroupA) && !held(54)) || l)
            return 0;
        return m(true, r);
    case 30:
        if (owned(17))
            return 0;
        if (!(a.L & 16) && !StoreCartHasGroup(cart, kStoreGroupB) && !held(54))
            return 0;
        return l ? 0 : m(true, r);
    case 31:
        if (owned(18))
            return 0;
        if (!(a.L & 32) && !StoreCartHasGroup(cart, kStoreGroupC) && !held(54))
            return 0;
        return l ? 0 : m(true, r);
    case 32:
        if (!(a.H & 1) && !StoreCartHasGroup(cart, kStoreGroupExtra) && !held(54))
            return 0;
        return l ? 0 : m(true, r);
    case 89:
    case 90:
    case 91:
    case 92:
    case 93:
        if (noCampaign)
            return 0;
        // With max = 5, two owned and one in the cart, 1 + 2 is below 5 and the answer is 3.
        return r + l < max ? max - l : 0;
    case 118:
    case 119: {
        if (noCampaign || owned(120) || held(89))
            return 0;
        // One shared tally, in which a unit of entry 88 or list 119 weighs as much as three of
        // entry 87 or list 118. Two owned of list 118 and one entry 88 in the cart give 2 + 3 = 5;
        // for list 119 that still allows 1, and from 6 on nothing.
        const uint32_t t = Owned(118) + q(87) + 3 * (q(88) + Owned(119));
        if (row.list == 118)
            return t < 9 ? Left(max, t) : 0;
        return t < 3 ? 2 : t < 6 ? 1 : 0;
    }
    case 120:
        // List 120 and the pair 118 and 119 shut each other out, whether owned or in the cart; the
        // case above holds the other half of this rule.
        if (noCampaign || owned(118) || owned(119) || held(87) || held(88))
            return 0;
        return m(!owned(120), q(89));
    case 132: {
        if (l || r || noCampaign)
            return 0;
        if (held(68) || held(69) || held(77) || held(78))
            return 0;
        // Owned parts are weighed, the single ones as 1 and the larger ones as 2. Owning 98, 99,
        // 110 and 131 gives 1 + 1 + 2 + 2 = 6, which refuses. One of the parts in the cart refuses
        // whatever the sum.
        uint32_t k = 0;
        for (uint32_t id : {98u, 99u, 108u, 109u, 129u, 130u})
            k += owned(id) ? 1 : 0;
        for (uint32_t id : {101u, 110u, 131u})
            k += owned(id) ? 2 : 0;
        const bool anyHeld = held(70) || held(79) || held(96) || held(97) || held(98);
        return !anyHeld && k < 6 ? 1 : 0;
    }
    default:
        break;
    }
    // The products of which the account holds one at most, each the choice
    // of a pair or a trio: refused when owned or in the cart, and without a
    // campaign.
    struct Exclusive {
        uint32_t list;
        uint32_t blockOwned;  // 0: none; an owned list id that refuses
        // Looked at just when blockOwned is set; a row with blockOwned 0 ignores it.
        uint32_t blockHeld;   // an entry in the cart that refuses (0: none)
        uint32_t otherEntry;  // r' = its cart quantity
        uint32_t mList;       // m = (owned mList is 0)
        uint32_t oneOwned;    // when neither this list is owned ...
        uint32_t oneHeld;     // ... nor this entry held: answer 1 (0: no such rule)
    };
    static constexpr Exclusive kExclusive[] = {
        {98, 132, 99, 70, 101, 0, 0},    {99, 132, 99, 70, 101, 0, 0},    {101, 132, 99, 68, 98, 99, 69},
        {102, 0, 0, 73, 104, 0, 0},      {103, 0, 0, 73, 104, 0, 0},      {104, 102, 71, 72, 103, 0, 0},
        {105, 0, 0, 76, 107, 0, 0},      {106, 0, 0, 76, 107, 0, 0},      {107, 105, 74, 75, 106, 0, 0},
        {108, 132, 99, 79, 110, 0, 0},   {109, 132, 99, 79, 110, 0, 0},   {110, 132, 99, 78, 109, 108, 77},
        {112, 0, 0, 83, 117, 0, 0},      {114, 0, 0, 83, 117, 0, 0},      {115, 0, 0, 83, 117, 0, 0},
        {121, 0, 0, 92, 123, 0, 0},      {122, 0, 0, 92, 123, 0, 0},      {123, 122, 91, 90, 121, 0, 0},
        {124, 0, 0, 95, 126, 0, 0},      {125, 0, 0, 95, 126, 0, 0},      {126, 124, 93, 94, 125, 0, 0},
        {129, 132, 99, 98, 131, 0, 0},   {130, 132, 99, 98, 131, 0, 0},   {131, 132, 99, 97, 130, 129, 96},
    };
    if (row.list == 117) {
        if (l || r || noCampaign)
            return 0;
        // The entry covers three others, and counts each as taken when owned or in the cart. One
        // taken still allows it; two, say list 112 owned and entry 81 in the cart, refuse it.
        const uint32_t k = (owned(112) || held(80)) + (owned(114) || held(81)) + (owned(115) || held(82));
        return k < 2 ? 1 : 0;
    }
    for (const Exclusive &x : kExclusive) {
        if (x.list != row.list)
            continue;
        if (l || r || noCampaign)
            return 0;
        if (x.blockOwned && (owned(x.blockOwned) || held(x.blockHeld)))
            return 0;
        // For list 101: if list 99 is not owned and entry 69 not in the cart, the answer is 1 at
        // once. Otherwise the last line decides by list 98 and entry 68, so 101 is refused once
        // both of its parts are covered.
        if (x.oneOwned && !owned(x.oneOwned) && !held(x.oneHeld))
            return 1;
        return m(!owned(x.mList), q(x.otherEntry));
    }
    // Rows with list 0 end here: nothing they own is counted, just the catalog's maximum less r.
    return Left(max, r);
}

void RemoveLine(StoreCart *cart, uint32_t index);

}  // namespace

// ---------------------------------------------------------------------------
// Messages.
// ---------------------------------------------------------------------------
void StorePostWord(uint32_t code, uintptr_t word) {
#if VD_TEST_BUILD
    if (g_post) {
        g_post(code, word);
        return;
    }
#endif
    FrSendUiMsg(code, word, nullptr);
}

StoreCart *StoreAskCart() {
    StoreCart *cart = nullptr;
    // The receiver writes the cart through the out pointer during the send. Without an answer the
    // pointer stays null, so callers have to test it.
    FrSendUiMsg(STORE_MSG_GET_CART, 0, &cart);
    return cart;
}

#if VD_TEST_BUILD
void StoreSetPostForTest(void (*post)(uint32_t code, uintptr_t word)) {
    g_post = post;
}
void StoreResetPricesForTest() {
    g_prices = Prices{};
}
#endif

// ---------------------------------------------------------------------------
// The cart.
// ---------------------------------------------------------------------------
const StoreCartRule *StoreCartRuleOf(uint32_t id) {
    return id < kStoreCatalogCount ? kRuleOf[id] : nullptr;
}

// The line array is destroyed first, so it has to be a valid array already, not raw memory. The
// currency is not touched here; StoreSetPriceList sets it.
void StoreCartInit(StoreCart *cart) {
    ArrayDestroy(&cart->lines);
    ArrayInit(&cart->lines, 32);
    cart->current = 0;
    cart->state = 0;
    cart->options = 0;
    cart->paid = 0;
    cart->featured = kStoreNoProduct;
}

void StoreCartSetOptions(StoreCart *cart, uint32_t options) {
    cart->options = options;
}

// Gives a position in the lines, or -1. The position holds until the next removal, which may move
// another line into it.
int32_t StoreCartFind(const StoreCart *cart, uint32_t index) {
    for (uint32_t i = 0; i < cart->lines.count; ++i) {
        if (cart->lines.data[i].record->index == index)
            return int32_t(i);
    }
    return -1;
}

uint32_t StoreCartQuantity(const StoreCart *cart, uint32_t index) {
    const int32_t line = StoreCartFind(cart, index);
    return line < 0 ? 0 : cart->lines.data[line].quantity;
}

// Applies no limit: neither the 128 units nor the allowance is looked at, so StoreCartCanAdd is
// the question to ask first.
void StoreCartAdd(StoreCart *cart, uint32_t index) {
    ASSERT(index < kStoreCatalogCount);
    const int32_t line = StoreCartFind(cart, index);
    if (line >= 0) {
        StoreCartLine *l = ArrayAt(&cart->lines, uint32_t(line));
        ++l->quantity;
        const StoreCartQuantityMsg msg{l->record->index, l->quantity};
        // The message is a local passed by address; a receiver has to copy what it wants to keep.
        StorePost<STORE_MSG_CART_QUANTITY>(&msg);
        return;
    }
    ArrayPush(&cart->lines, StoreCartLine{ConstGetStoreItem(index), 1});
    // The new line is already in the cart at this point, so FirstCampaignHeld sees it. With 31
    // featured, adding 8 makes 8 the featured product, since it comes earlier in kCampaigns.
    if (IsCampaign(index))
        cart->featured = cart->featured == kStoreNoProduct ? index : FirstCampaignHeld(cart);
    StorePost<STORE_MSG_CART_ADDED>(index);
}

void StoreCartSetQuantity(StoreCart *cart, uint32_t index, uint32_t quantity) {
    const int32_t line = StoreCartFind(cart, index);
    ASSERT(line >= 0);
    if (line < 0)
        return;
    StoreCartLine *l = ArrayAt(&cart->lines, uint32_t(line));
    // Asked without counting the cart, because the new quantity replaces the line's own units. A
    // request for 5 with an allowance of 3 gives 3. The result can be 0, and the line then stays
    // in the cart and is still found.
    l->quantity = std::min(quantity, StoreCartAllowance(cart, index, 0));
    const StoreCartQuantityMsg msg{l->record->index, l->quantity};
    StorePost<STORE_MSG_CART_QUANTITY>(&msg);
}

namespace {

void RemoveLine(StoreCart *cart, uint32_t index) {
    const int32_t line = StoreCartFind(cart, index);
    ASSERT(line >= 0);
    if (line < 0)
        return;
    // 1. The last line takes the removed line's place.
    const StoreCartLine last = ArrayPop(&cart->lines);
    if (uint32_t(line) < cart->lines.count)
        *ArrayAt(&cart->lines, uint32_t(line)) = last;
    // 2. The featured product is chosen again.
    if (cart->featured == index)
        cart->featured = FirstCampaignHeld(cart);
    // 3. Announced.
    StorePost<STORE_MSG_CART_REMOVED>(int32_t(index));
    // 4. What built on it and now lacks its base goes too (each removal
    // walks the list again).
    for (uint32_t d : kDependents) {
        // Tested afresh for each entry because a nested removal may have taken it out already.
        // Every nested call drops a line, so the recursion ends.
        if (!Holds(cart, d))
            continue;
        // The three reasons below mean a missing base. An entry that is merely at its limit gives
        // kStoreCartNoMore and stays.
        const StoreCartReason why = StoreCartCanAdd(cart, d);
        if (why == kStoreCartNeedsBase || why == kStoreCartNeedsCampaign || why == kStoreCartNeedsGroup)
            RemoveLine(cart, d);
    }
}

}  // namespace

void StoreCartRemove(StoreCart *cart, uint32_t index) {
    RemoveLine(cart, index);
}

// Lines are announced while they are still in the array, since the loop reads them; the -1 after
// the truncation tells receivers that the cart is empty.
void StoreCartClear(StoreCart *cart) {
    for (uint32_t i = 0; i < cart->lines.count; ++i)
        StorePost<STORE_MSG_CART_REMOVED>(int32_t(cart->lines.data[i].record->index));
    ArrayTruncate(&cart->lines, 0);
    StorePost<STORE_MSG_CART_REMOVED>(-1);
    // The state changes to 2 when a campaign was featured and no order has been noted as paid;
    // StoreCartIsOffered then offers every campaign again, if the options allow campaigns.
    if (cart->featured != kStoreNoProduct) {
        cart->featured = kStoreNoProduct;
        if (cart->paid == 0)
            cart->state = 2;
    }
}

// Takes several group bits at once and answers 1 as soon as an entry of one of them is in the
// cart. Entry 63 alone satisfies A, B and C.
uint32_t StoreCartHasGroup(const StoreCart *cart, uint32_t groups) {
    for (const Group &g : kGroups) {
        if (!(groups & g.bit))
            continue;
        for (uint32_t i = 0; i < g.count; ++i) {
            if (Holds(cart, g.entries[i]))
                return 1;
        }
    }
    return 0;
}

// The reason is worked out after the allowance has come to 0. It repeats the base conditions of
// StoreCartAllowance and ByOwnedCount, and RemoveLine relies on it to drop dependents, so a
// changed condition belongs in both places.
StoreCartReason StoreCartCanAdd(const StoreCart *cart, uint32_t index) {
    // 1. The cart holds at most 128 units.
    if (Total(cart) > kStoreCartMaxUnits - 1)
        return kStoreCartFull;
    // 2. Room left.
    if (StoreCartAllowance(cart, index, 1) != 0)
        return kStoreCartMayAdd;
    // 3. Why not: owned to the limit, or something it builds on is missing.
    const Account a;
    auto has = [&](uint32_t g) { return StoreCartHasGroup(cart, g) != 0; };
    uint32_t need = 0;
    auto in = [index](uint32_t lo, uint32_t hi) { return index >= lo && index <= hi; };
    if (index == 17 || index == 56)
        return a.E == 0 && !has(kStoreGroupsCampaign) ? kStoreCartNeedsBase : kStoreCartNoMore;
    if (index == 19 || in(58, 62) || in(68, 83) || index == 87 || in(90, 99))
        return a.C != 0 || has(kStoreGroupsAll) ? kStoreCartNoMore : kStoreCartNeedsBase;
    // The same bit that step 7 of StoreCartAllowance asks for; nothing in the cart can stand in
    // for it.
    if (in(37, 42))
        return (a.L & 1) ? kStoreCartNoMore : kStoreCartNeedsCampaign;
    switch (index) {
    case 49:
    case 55:
        // With the base already owned, the refusal can only be the limit. The cases below do the
        // same with the one bit that belongs to their group.
        if (a.C != 0)
            return kStoreCartNoMore;
        need = kStoreGroupsAll;
        break;
    case 50:
        if (a.L & 8)
            return kStoreCartNoMore;
        need = kStoreGroupA;
        break;
    case 51:
        if (a.L & 16)
            return kStoreCartNoMore;
        need = kStoreGroupB;
        break;
    case 52:
        if (a.L & 32)
            return kStoreCartNoMore;
        need = kStoreGroupC;
        break;
    case 53:
        if (a.H & 1)
            return kStoreCartNoMore;
        need = kStoreGroupExtra;
        break;
    case 57:
        return a.E != 0 || has(kStoreGroupsAll) ? kStoreCartNoMore : kStoreCartNeedsBase;
    default:
        return kStoreCartNoMore;
    }
    // Entry 54 in the cart stands in for whichever group is needed. When either is there the base
    // is not what is missing, so the answer is that no more may be bought.
    return has(need) || Holds(cart, 54) ? kStoreCartNoMore : kStoreCartNeedsGroup;
}

// The steps run from special to general, and the first that applies decides, so their order is
// part of the rules. countCart 1 asks how many more fit beside the cart; 0 leaves this entry's own
// units out of r.
uint32_t StoreCartAllowance(const StoreCart *cart, uint32_t index, uint32_t countCart) {
    ASSERT(index < kStoreCatalogCount);
    if (index >= kStoreCatalogCount)
        return 0;
    const StoreProduct *record = ConstGetStoreItem(index);
    const uint32_t r = countCart ? StoreCartQuantity(cart, index) : 0;
    const uint32_t max = record->maxQuantity;
    const uint32_t p = record->index;
    const StoreCartRule *row = StoreCartRuleOf(p);
    if (!row)
        return 0;
    const Account a;
    auto has = [&](uint32_t g) { return StoreCartHasGroup(cart, g) != 0; };
    auto held = [&](uint32_t e) { return Holds(cart, e); };
    const uint32_t cb = row->campaigns;

    // 1. The bundles of every campaign: one campaign owned at most, none in
    // the cart.
    if (p == 63 || p == 67) {
        // Counts which of the lowest three bits are set. Bits 0x1 give 1 and leave the bundle
        // open; 0x3 give 2 and refuse it.
        const uint32_t owned = (a.C & 1 ? 1 : 0) + (a.L & 2 ? 1 : 0) + (a.E & 4 ? 1 : 0);
        return owned > 1 || has(kStoreGroupsCampaign) ? 0 : Left(max, r);
    }
    // 2. A campaign product: not beside its group in the cart, not owned.
    if (((cb & 1) && has(kStoreGroupA)) || ((cb & 2) && has(kStoreGroupB)) || ((cb & 4) && has(kStoreGroupC)))
        return 0;
    if (cb & a.C)
        return 0;
    // 3. Entries with rules of their own.
    if (p == 57) {
        if (a.C == 0 || has(kStoreGroupsAll) || Owned(row->list) != 0)
            return 0;
        return Left(max, r);
    }
    if (p >= 64 && p <= 66) {
        const uint32_t group = p == 64 ? kStoreGroupA : p == 65 ? kStoreGroupB : kStoreGroupC;
        if (held(17) || has(group) || Owned(row->list) != 0)
            return 0;
        return Left(max, r);
    }
    // These rows carry 0x3f80 in maskLow, but returning here keeps the mask tests of steps 4 and 7
    // away from them; the campaign tests above have already been passed.
    if (p >= 31 && p <= 36)
        return Left(max, r);
    // 4. Already unlocked by the second mask.
    if ((a.V & 0x33f80 & row->maskLow) || (a.H & 3 & row->maskHigh))
        return 0;
    // 5. The extras of a campaign and the extra that needs one.
    if (row->maskLow & 0x20000) {
        if (cb & 1) {
            if ((held(17) || has(kStoreGroupA)) && p != 64)
                return 0;
        } else if (cb & 2) {
            if ((held(17) || has(kStoreGroupB)) && p != 65)
                return 0;
        } else if (cb & 4) {
            if ((held(17) || has(kStoreGroupC)) && p != 66)
                return 0;
        } else {
            // Reached by an extra that belongs to no single campaign. It is refused beside the
            // extras and bundles that share its group, and the next test wants a campaign owned or
            // in the cart.
            if (held(18) || held(64) || held(65) || held(66) || held(67))
                return 0;
            if (a.E == 0 && !has(kStoreGroupsCampaign))
                return 0;
        }
    } else if (row->maskHigh & 2) {
        if (a.E == 0 && !has(kStoreGroupsCampaign))
            return 0;
    }
    // 6. Counted by what the account owns.
    if (!(row->maskLow & 0x3f80))
        return ByOwnedCount(cart, a, *row, max, r);
    // 7. Unlocked by the mask.
    if (cb == 0 && row->extra == 0)
        return (a.L & 1) ? Left(max, r) : 0;
    // Entries tied to a campaign that are unlocked by the mask are shut out by entry 18 in the
    // cart; otherwise the catalog's maximum counts.
    return held(18) ? 0 : Left(max, r);
}

// Answers whether an entry may be put forward, by the option bits; whether it can still be bought
// is for StoreCartCanAdd. Entries not named here get 0.
uint32_t StoreCartIsOffered(const StoreCart *cart, uint32_t index, uint32_t featuredRule) {
    const uint32_t o = cart->options;
    if (IsCampaign(index)) {
        // Option 16 offers every campaign and skips the featured rules; without it option 4 is
        // needed for them to be looked at.
        if (o & 16)
            return 1;
        if (!(o & 4))
            return 0;
        if (featuredRule == 0)
            return 1;
        // In state 2 the featured campaign is the one offered, or all of them while none is
        // featured.
        if (cart->state == 2)
            return index == cart->featured || cart->featured == kStoreNoProduct ? 1 : 0;
        if (index == cart->featured)
            return 0;
        // Outside state 2 the featured product itself is held back and a second campaign in the
        // cart takes its place. With 14 featured and 8 also in the cart, 8 gets 1 and 9 gets 0;
        // with 14 alone, all the others get 1.
        for (uint32_t e : kCampaigns) {
            if (e != cart->featured && Holds(cart, e))
                return e == index ? 1 : 0;
        }
        return cart->featured != kStoreNoProduct ? 1 : 0;
    }
    if (index >= 49 && index <= 53)
        return (o & 2048) ? 1 : 0;
    switch (index) {
    case 17:
    case 63:
        return (o & 16) ? 1 : 0;
    case 87:
        return (o & 2048) ? 1 : 0;
    case 61:
        return (o & 8) || (o & 8192) ? 1 : 0;
    case 19:
        return (o & 8192) ? 1 : 0;
    case 70:
    case 79:
    case 98:
        return (o & 4096) ? 1 : 0;
    default:
        return 0;
    }
}

// Gives the matching bits themselves, not 0 or 1, so test the result against 0.
uint32_t StoreCartHasOption(const StoreCart *cart, uint32_t mask) {
    return cart->options & mask;
}

void StoreCartSetCurrent(StoreCart *cart, uint32_t index) {
    // The index has to be below kStoreCatalogCount: the getters of the current prices use it as a
    // table row.
    cart->current = index;
    StorePost<STORE_MSG_PAY_BY_PHONE>(index);
}

uint32_t StoreCartCurrentCode(const StoreCart *cart) {
    return StoreProductCode(cart->current);
}

uint32_t StoreCurrentRegion() {
    return ConstStoreGetVariant(uint32_t(GcGetLoginRegion()), TextGetLanguage());
}

uint32_t StoreCartInRegion(uint32_t index) {
    if (index >= kStoreCatalogCount)
        return 0;
    const uint32_t variant = ConstGetStoreItem(index)->variant;
    // Variant 0 belongs to every region; any other has to equal the current one.
    return variant == 0 || variant == StoreCurrentRegion() ? 1 : 0;
}

uint32_t StoreCartPhoneOffered(const StoreCart *cart, uint32_t index) {
    // Both indexes are checked before the table is read. A price of 0, which is also what the
    // tables start with, means not offered.
    if (index >= kStoreCatalogCount || cart->currency >= kStoreCurrencyCount)
        return 0;
    return g_prices.table3[index][cart->currency] > 0.0f ? 1 : 0;
}

void StoreCartApplyRegion(StoreCart *cart) {
    const uint32_t region = StoreCurrentRegion();
    // The first line stands for the whole cart: if it already has the region's variant, nothing is
    // changed and no refresh is posted.
    if (cart->lines.count && cart->lines.data[0].record->variant == region)
        return;
    for (uint32_t i = 0; i < cart->lines.count; ++i) {
        StoreCartLine *line = &cart->lines.data[i];
        const uint32_t oldId = line->record->index;
        const uint32_t code = StoreProductCode(oldId);
        const StoreProduct *const *first = nullptr;
        const StoreProduct *const *last = nullptr;
        ConstStoreGetGroup(line->record->group, &first, &last);
        // last points at the group's final entry, not past it, hence the <=.
        for (const StoreProduct *const *p = first; p <= last; ++p) {
            // The table's own look-up: the row it gives may stand in for the
            // group's.
            const StoreProduct *candidate = ConstGetStoreItem((*p)->index);
            // Variants of one product share a code: entries 37 to 42 all have 19, so a line with
            // 37 may move to whichever of them fits the region.
            if (StoreProductCode(candidate->index) != code ||
                (candidate->variant != region && candidate->variant != 0))
                continue;
            // Just the record is exchanged, so the quantity survives. The first fit wins through
            // the break below; a line without one keeps its old record.
            line->record = candidate;
            if (cart->featured == oldId)
                cart->featured = candidate->index;
            const StoreCartRelocalisedMsg msg{oldId, candidate->index};
            StorePost<STORE_MSG_CART_RELOCALISED>(&msg);
            break;
        }
    }
    StorePost<STORE_MSG_CART_REFRESHED>();
}

void StoreCartNoteOrder(StoreCart *cart, const StoreCartPriceResult &result) {
    // Sets the mark and does not clear it on a later result without an amount; StoreCartInit
    // resets it. While it is set, StoreCartClear leaves the state alone.
    if (result.extra2 > 0.0f)
        cart->paid = 1;
}

// ---------------------------------------------------------------------------
// Prices.
// ---------------------------------------------------------------------------
void StoreSetPriceList(StoreCart *cart, const StorePriceList &list) {
    cart->currency = list.a;
    // Clearing first gives products missing from the new list a price of 0 instead of the one from
    // the list before.
    memset(g_prices.table1, 0, sizeof g_prices.table1);
    // The count comes with the list, so it is capped to keep the loop inside the arrays.
    const uint32_t count = std::min(list.count, kGcCatalogMax);
    // The blocks are float bits: group 0 is the prices, 1 goes to table 3,
    // 2 to table 2.
    auto read = [&](uint32_t block, uint32_t currency, uint32_t i) {
        float f;
        // Copies the bits instead of converting the integer's value or casting the pointer, which
        // would break the aliasing rules.
        memcpy(&f, &list.groups[block][currency][i], sizeof f);
        return f;
    };
    for (uint32_t i = 0; i < count; ++i) {
        // Runs through the whole catalog without stopping at a match because one code may cover
        // several entries: code 18 fills 31 to 36.
        for (uint32_t j = 0; j < kStoreCatalogCount; ++j) {
            if (StoreProductCode(j) != list.ids[i])
                continue;
            for (uint32_t c = 0; c < kStoreCurrencyCount; ++c) {
                g_prices.table1[j][c] = read(0, c, i);
                g_prices.table2[j][c] = read(2, c, i);
                g_prices.table3[j][c] = read(1, c, i);
            }
        }
    }
    cart->state = list.b;
}

// The caller's array needs room for kStoreCurrencyCount floats; a whole row is copied, not just
// the cart's currency.
void StoreGetPrices(uint32_t index, float out[kStoreCurrencyCount]) {
    ASSERT(index < kStoreCatalogCount);
    memcpy(out, g_prices.table1[index], sizeof g_prices.table1[index]);
}

void StoreGetHalfPrices(uint32_t index, float out[kStoreCurrencyCount]) {
    StoreGetPrices(index, out);
    for (uint32_t c = 0; c < kStoreCurrencyCount; ++c)
        out[c] *= 0.5f;
}

void StoreGetCurrentPrices2(const StoreCart *cart, float out[kStoreCurrencyCount]) {
    ASSERT(cart->current < kStoreCatalogCount);
    memcpy(out, g_prices.table2[cart->current], sizeof g_prices.table2[0]);
}

void StoreGetCurrentPrices3(const StoreCart *cart, float out[kStoreCurrencyCount]) {
    ASSERT(cart->current < kStoreCatalogCount);
    memcpy(out, g_prices.table3[cart->current], sizeof g_prices.table3[0]);
}

float StoreRegularPrice(const StoreCart *cart, float x) {
    switch (cart->currency) {
    case 0:
    case 1:
        if (x == 4.95f)
            return 9.95f;
        return x == 4.99f || x == 7.49f ? 9.99f : 0.0f;
    case 2:
        return x == 4.49f || x == 6.74f ? 8.99f : 0.0f;
    case 3:
        return x == 2.99f || x == 4.49f ? 5.99f : 0.0f;
    default:
        return 0.0f;
    }
}

// Several indexes can share a code, so it cannot be turned back into one index; StoreSetPriceList
// and StoreCartApplyRegion compare codes instead.
uint32_t StoreProductCode(uint32_t index) {
    return index < kStoreCatalogCount ? kCodes[index] : kCodeAbove;
}
