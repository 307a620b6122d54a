// The observer window's match names and game type names.
#include "Base/rtl/ExeBase.h"
#include "Const/ConstInt.h"

namespace {

// Maps match indexes and game types to text ids, using a different look-up for each. Match rows
// are checked to stand at their own index, so that getter reads the row directly and asserts the
// range. Type numbers may have gaps and come in any row order, so that getter searches.
struct MatchRow {
    uint32_t index;
    uint32_t nameId;
};
constexpr MatchRow kMatches[] = {
#define OBSERVE_MATCH(index, name) {index, name},
#include "Const/data/ObserveMatch.inc"
#undef OBSERVE_MATCH
};
static_assert(sizeof kMatches / sizeof kMatches[0] == kConstObserveMatchCount, "data/ObserveMatch.inc: 10 rows");
static_assert(IConst::EveryRow(kMatches,
                               [](const MatchRow &r, uint32_t i) { return r.index == i && r.nameId <= kConstTextNone; }),
              "data/ObserveMatch.inc: rows in order, text ids");

struct TypeRow {
    uint32_t type;
    uint32_t nameId;
};
constexpr TypeRow kTypes[] = {
#define OBSERVE_TYPE(type, name) {type, name},
#include "Const/data/ObserveType.inc"
#undef OBSERVE_TYPE
};
static_assert(IConst::IdsUniqueBelow<1024>(kTypes, 0, [](const TypeRow &r) { return r.type; }),
              "data/ObserveType.inc: each type once, below 1024");
static_assert(IConst::EveryRow(kTypes, [](const TypeRow &r, uint32_t) { return r.nameId <= kConstTextNone; }),
              "data/ObserveType.inc: text ids");

}  // namespace

uint32_t ConstObserveGetMatchNameId(uint32_t index) {
    ASSERT(index < kConstObserveMatchCount);
    return kMatches[index].nameId;
}

uint32_t ConstObserveGetTypeNameId(uint32_t type) {
    // A linear search suffices because each type is checked to occur once; a type without a row
    // gives kConstTextNone instead of asserting.
    for (const TypeRow &r : kTypes)
        if (r.type == type)
            return r.nameId;
    return kConstTextNone;
}
