// The auras that costumes name.
#include "Base/rtl/ExeBase.h"
#include "Const/ConstInt.h"

namespace {

constexpr AuraDef kAuras[] = {
#define AURA(aura, model, third) {aura, model, third},
#include "Const/data/Aura.inc"
#undef AURA
};
static_assert(sizeof kAuras / sizeof kAuras[0] == kConstAuraCount, "data/Aura.inc: 44 rows");

// A row's position must equal its aura number, because ConstGetAura indexes the array directly; a
// missing, extra or swapped row stops the build instead of returning a neighbour's record.
static_assert(IConst::EveryRow(kAuras, [](const AuraDef &r, uint32_t i) { return r.index == i; }),
              "data/Aura.inc: rows in order");

}  // namespace

const AuraDef *ConstGetAura(uint32_t aura) {
    ASSERT(aura < kConstAuraCount);
    return &kAuras[aura];
}
