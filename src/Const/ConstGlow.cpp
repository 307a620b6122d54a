// The glow colours.
#include "Base/exe/ExeBase.h"
#include "Const/ConstInt.h"

namespace {

constexpr GlowDef kGlows[] = {
#define GLOW(glow, red, green, blue, fourth) {glow, red, green, blue, fourth},
#include "Const/data/Glow.inc"
#undef GLOW
};
static_assert(sizeof kGlows / sizeof kGlows[0] == kConstGlowCount, "data/Glow.inc: 11 rows");

constexpr bool RowsInOrder() {
    for (uint32_t i = 0; i < kConstGlowCount; ++i)
        if (kGlows[i].index != i)
            return false;
    return true;
}
static_assert(RowsInOrder(), "data/Glow.inc: rows in order");

}  // namespace

const GlowDef *ConstGetGlow(uint32_t glow) {
    ASSERT(glow < kConstGlowCount);
    return &kGlows[glow];
}
