// The account feature pages' type names and the promotions window's rows and
// kind texts.
#include <array>

#include "Base/rtl/ExeBase.h"
#include "Const/ConstInt.h"

namespace {

// Answers text ids and numbers for account types and promotions from constant tables that are
// filled from data files and checked while compiling. Account types are spread into an array
// indexed by type. Promotion values come from two sources, a row for the tier and a row for the
// kind, and a kind's own row text or name wins over the tier's. A kind without a row shares one
// fallback row, whereas a tier or type past its table is a failed assertion.
struct TypeRow {
    uint32_t type;
    uint32_t nameId;
};
constexpr TypeRow kTypeRows[] = {
#define ACCOUNT_TYPE(type, name) {type, name},
#include "Const/data/AccountType.inc"
#undef ACCOUNT_TYPE
};
// Also keeps the fill of kTypeNames within its array, since each row's type is used there as an
// index.
static_assert(IConst::IdsUniqueBelow<kConstAccountTypeCount>(kTypeRows, 0, [](const TypeRow &r) { return r.type; }),
              "data/AccountType.inc: types 0..131, each once");
// The bound is inclusive because kConstTextNone, the empty text, is a valid answer.
static_assert(IConst::EveryRow(kTypeRows, [](const TypeRow &r, uint32_t) { return r.nameId <= kConstTextNone; }),
              "data/AccountType.inc: text ids");

constexpr std::array<uint32_t, kConstAccountTypeCount> kTypeNames = [] {
    std::array<uint32_t, kConstAccountTypeCount> t{};
    // Filled first because a zeroed element would name text 0. A type without a row thus answers
    // kConstTextNone.
    for (uint32_t &name : t)
        name = kConstTextNone;
    for (const TypeRow &r : kTypeRows)
        t[r.type] = r.nameId;
    return t;
}();

struct PromotionRow {
    uint32_t tier;
    uint32_t nameId;
    uint32_t number;
    uint32_t textId;
};
constexpr PromotionRow kPromotions[] = {
#define PROMOTION(tier, name, number, text) {tier, name, number, text},
#include "Const/data/Promotion.inc"
#undef PROMOTION
};
static_assert(sizeof kPromotions / sizeof kPromotions[0] == kConstPromotionTierCount, "data/Promotion.inc: 10 rows");
static_assert(IConst::EveryRow(kPromotions,
                               [](const PromotionRow &r, uint32_t i) {
                                   // The tier must equal the row's position, because Promotion
                                   // indexes the table by tier without a search.
                                   return r.tier == i && r.nameId <= kConstTextNone && r.textId <= kConstTextNone;
                               }),
              "data/Promotion.inc: rows in order, text ids");

// rowText and rowName 0: the tier row's own.
struct KindRow {
    uint32_t kind;
    uint32_t headingId;
    uint32_t secondHeadingId;
    uint32_t thirdHeadingId;
    uint32_t extraNumber;
    uint32_t rowText;
    uint32_t rowName;
};
// The data file is read twice. Here the fallback row expands to nothing, so only the listed kinds
// enter the table.
constexpr KindRow kKinds[] = {
#define PROMOTION_KIND(kind, heading, second, third, extra, rowText, rowName) \
    {kind, heading, second, third, extra, rowText, rowName},
#define PROMOTION_KIND_OTHER(heading, second, third, extra)
#include "Const/data/PromotionKind.inc"
#undef PROMOTION_KIND_OTHER
#undef PROMOTION_KIND
};
// The second reading drops the listed kinds and keeps the fallback as this initialiser. The data
// file must hold exactly one such row, or the definition does not compile. Its kind of 0 is a
// filler that Kind never compares.
constexpr KindRow kOtherKind =
#define PROMOTION_KIND(kind, heading, second, third, extra, rowText, rowName)
#define PROMOTION_KIND_OTHER(heading, second, third, extra) {0, heading, second, third, extra, 0, 0}
#include "Const/data/PromotionKind.inc"
#undef PROMOTION_KIND_OTHER
#undef PROMOTION_KIND
    ;

constexpr bool KindsValid() {
    for (uint32_t i = 0; i < sizeof kKinds / sizeof kKinds[0]; ++i) {
        const KindRow &k = kKinds[i];
        // Compares each row with the ones before it, so every pair is tested once: row 2 against
        // rows 0 and 1. A repeated kind would be unreachable, as Kind returns the first match.
        for (uint32_t j = 0; j < i; ++j)
            if (kKinds[j].kind == k.kind)
                return false;
        for (uint32_t id : {k.headingId, k.secondHeadingId, k.thirdHeadingId, k.rowText, k.rowName})
            if (id > kConstTextNone)
                return false;
    }
    return true;
}
static_assert(KindsValid(), "data/PromotionKind.inc: each kind once, text ids");

const KindRow &Kind(uint32_t kind) {
    for (const KindRow &k : kKinds)
        if (k.kind == kind)
            return k;
    // Any number is a valid kind, so an unlisted one is answered here and not asserted on.
    return kOtherKind;
}

const PromotionRow &Promotion(uint32_t tier) {
    ASSERT(tier < kConstPromotionTierCount);
    return kPromotions[tier];
}

}  // namespace

uint32_t ConstAccountGetTypeNameId(uint32_t type) {
    ASSERT(type < kConstAccountTypeCount);
    return kTypeNames[type];
}

uint32_t ConstPromotionGetHeadingId(uint32_t kind) {
    return Kind(kind).headingId;
}

uint32_t ConstPromotionGetSecondHeadingId(uint32_t kind) {
    return Kind(kind).secondHeadingId;
}

uint32_t ConstPromotionGetThirdHeadingId(uint32_t kind) {
    return Kind(kind).thirdHeadingId;
}

uint32_t ConstPromotionGetNumber(uint32_t tier) {
    return Promotion(tier).number;
}

uint32_t ConstPromotionGetExtraNumber(uint32_t kind) {
    return Kind(kind).extraNumber;
}

uint32_t ConstPromotionGetRowText(uint32_t tier, uint32_t kind) {
    // Looked up before the kind's text, so the tier must be below 10 even when the kind overrides
    // it; ConstPromotionGetRowName is looser.
    const PromotionRow &row = Promotion(tier);
    const uint32_t text = Kind(kind).rowText;
    // 0 marks no override, so text id 0 cannot be one. With a rowText of 500 every tier answers
    // 500; with 0 each tier answers its own textId.
    return text ? text : row.textId;
}

uint32_t ConstPromotionGetRowName(uint32_t tier, uint32_t kind) {
    // A kind with a row name of its own answers before the tier is looked at.
    if (const uint32_t name = Kind(kind).rowName)
        return name;
    return Promotion(tier).nameId;
}
