// The store's product table, its two product groups and the store variant of
// a region and language. The order inside a group is the one the program's
// quick sort leaves when it sorts the products by group (equal groups do not
// keep their table order), so the groups are built with that sort at start-up.
#include <array>

#include "Base/rtl/ExeBase.h"
#include "Base/os/OsSys.h"
#include "Base/rtl/Sort.h"
#include "Const/ConstInt.h"

namespace {

struct GroupRow {
    uint32_t product;
    uint32_t group;
};
constexpr GroupRow kGroups[] = {
#define STORE_GROUP(product, group) {product, group},
#include "Const/data/StoreGroup.inc"
#undef STORE_GROUP
};
static_assert(sizeof kGroups / sizeof kGroups[0] == kConstStoreProductCount, "data/StoreGroup.inc: 100 rows");
static_assert(IConst::EveryRow(kGroups,
                               [](const GroupRow &r, uint32_t i) {
                                   return r.product == i && r.group < kConstStoreGroupCount;
                               }),
              "data/StoreGroup.inc: rows in order, groups 0 and 1");
constexpr bool EveryGroupHasProducts() {
    for (uint32_t g = 0; g < kConstStoreGroupCount; ++g) {
        bool any = false;
        for (const GroupRow &r : kGroups)
            any = any || r.group == g;
        if (!any)
            return false;
    }
    return true;
}
static_assert(EveryGroupHasProducts(), "data/StoreGroup.inc: no group is empty");

#define FILES(...) {__VA_ARGS__}
// Row 0 is a sentinel so that a data file of no rows still makes an array.
constexpr StoreProduct kStoreRows[] = {
    {kConstStoreProductCount, 0, 0, {}, 0, 0, 0, 0, 0, {}},
#define STORE_PRODUCT(product, maximum, variant, name, text1, layout, text2, files) \
    {product, 0, maximum, {}, variant, name, text1, layout, text2, files},
#include "Const/data/StoreProduct.inc"
#undef STORE_PRODUCT
};
#undef FILES
constexpr uint32_t kStoreRowCount = sizeof kStoreRows / sizeof kStoreRows[0];
static_assert(IConst::IdsUniqueBelow<kConstStoreProductCount>(kStoreRows, 1, [](const StoreProduct &r) { return r.index; }),
              "data/StoreProduct.inc: products 0..99, each once");
static_assert(IConst::EveryRow(kStoreRows,
                               [](const StoreProduct &r, uint32_t i) {
                                   return i == 0 || (r.variant <= 6 && r.imageLayout <= 3 &&
                                                     r.nameId <= kConstTextNone && r.unreadTextId1 <= kConstTextNone &&
                                                     r.unreadTextId2 <= kConstTextNone);
                               }),
              "data/StoreProduct.inc: variants 0..6, layouts 0..3, text ids");

constexpr std::array<StoreProduct, kConstStoreProductCount> kProducts = [] {
    std::array<StoreProduct, kConstStoreProductCount> t{};
    for (uint32_t i = 0; i < kConstStoreProductCount; ++i)
        t[i] = {i, 0, 0, {}, 0, kConstTextNone, kConstTextNone, 0, kConstTextNone, {}};
    for (uint32_t i = 1; i < kStoreRowCount; ++i)
        t[kStoreRows[i].index] = kStoreRows[i];
    for (uint32_t i = 0; i < kConstStoreProductCount; ++i)
        t[i].group = static_cast<uint8_t>(kGroups[i].group);
    return t;
}();

struct ByGroup {
    const StoreProduct *list[kConstStoreProductCount];
    uint32_t first[kConstStoreGroupCount];
    uint32_t last[kConstStoreGroupCount];
    ByGroup() {
        for (uint32_t i = 0; i < kConstStoreProductCount; ++i)
            list[i] = &kProducts[i];
        SortQuick(list, kConstStoreProductCount,
                  [](const StoreProduct *a, const StoreProduct *b) { return a->group < b->group; });
        // Cut into runs of equal group; the data checks above make every
        // group a run of its own.
        for (uint32_t i = 0; i < kConstStoreProductCount; ++i) {
            const uint32_t g = list[i]->group;
            if (i == 0 || list[i - 1]->group != g)
                first[g] = i;
            last[g] = i;
        }
    }
};
const ByGroup g_byGroup;

}  // namespace

IConst::TableStatus IConstStore::Status() {
    return {"store products", kStoreRowCount - 1, kConstStoreProductCount};
}

const StoreProduct *ConstGetStoreItem(uint32_t product) {
    ASSERT(product < kConstStoreProductCount);
#if VD_TEST_BUILD
    if (const StoreProduct *row = IConst::TestStoreItem(product))
        return row;
#endif
    return &kProducts[product];
}

void ConstStoreGetGroup(uint32_t group, const StoreProduct *const **first, const StoreProduct *const **last) {
    ASSERT(group < kConstStoreGroupCount);
    ASSERT(first && last);
    *first = &g_byGroup.list[g_byGroup.first[group]];
    *last = &g_byGroup.list[g_byGroup.last[group]];
}

uint32_t ConstStoreGetVariant(uint32_t region, uint32_t language) {
    if (region != 2)
        return 1;
    switch (language) {
    case kLangFrench:
        return 3;
    case kLangGerman:
        return 5;
    case kLangItalian:
        return 4;
    case kLangSpanish:
        return 6;
    default:
        return 2;
    }
}
