// The glow colours.
#include "Base/rtl/ExeBase.h"
#include "Const/ConstInt.h"

namespace {

constexpr GlowDef kGlows[] = {
#define GLOW(glow, red, green, blue, fourth) {glow, red, green, blue, fourth},
#include "Const/data/Glow.inc"
#undef GLOW
};
static_assert(sizeof kGlows / sizeof kGlows[0] == kConstGlowCount, "data/Glow.inc: 11 rows");

// Each row's own number must equal its position, because ConstGetGlow uses the glow as a direct
// array index; a row out of place stops the build.
static_assert(IConst::EveryRow(kGlows, [](const GlowDef &r, uint32_t i) { return r.index == i; }),
              "data/Glow.inc: rows in order");

}  // namespace

const GlowDef *ConstGetGlow(uint32_t glow) {
    ASSERT(glow < kConstGlowCount);
    return &kGlows[glow];
}
