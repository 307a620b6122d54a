// The auras that costumes name.
#include "Base/exe/ExeBase.h"
#include "Const/ConstInt.h"

namespace {

constexpr AuraDef kAuras[] = {
#define AURA(aura, model, third) {aura, model, third},
#include "Const/data/Aura.inc"
#undef AURA
};
static_assert(sizeof kAuras / sizeof kAuras[0] == kConstAuraCount, "data/Aura.inc: 44 rows");

constexpr bool RowsInOrder() {
    for (uint32_t i = 0; i < kConstAuraCount; ++i)
        if (kAuras[i].index != i)
            return false;
    return true;
}
static_assert(RowsInOrder(), "data/Aura.inc: rows in order");

}  // namespace

const AuraDef *ConstGetAura(uint32_t aura) {
    ASSERT(aura < kConstAuraCount);
    return &kAuras[aura];
}
