// The skill and game effects: model files of what avatars show.
#include <array>

#include "Base/rtl/ExeBase.h"
#include "Const/ConstInt.h"

namespace {

// Row 0 is a sentinel so that a data file of no rows still makes an array.
constexpr EffectDef kEffectRows[] = {
    {kConstEffectCount, 0, 0, 0},
#define EFFECT(effect, model, alternate, fourth) {effect, model, alternate, fourth},
#include "Const/data/Effect.inc"
#undef EFFECT
};
constexpr uint32_t kEffectRowCount = sizeof kEffectRows / sizeof kEffectRows[0];
static_assert(IConst::IdsUniqueBelow<kConstEffectCount>(kEffectRows, 1, [](const EffectDef &r) { return r.index; }),
              "data/Effect.inc: effects 0..2076, each once");

// An effect not supplied keeps its index and no files.
constexpr std::array<EffectDef, kConstEffectCount> kEffects = [] {
    std::array<EffectDef, kConstEffectCount> t{};
    for (uint32_t i = 0; i < kConstEffectCount; ++i)
        t[i] = {i, 0, 0, 0};
    for (uint32_t i = 1; i < kEffectRowCount; ++i)
        t[kEffectRows[i].index] = kEffectRows[i];
    return t;
}();

}  // namespace

IConst::TableStatus IConstEffect::Status() {
    return {"effects", kEffectRowCount - 1, kConstEffectCount};
}

const EffectDef *ConstGetEffect(uint32_t effect) {
    ASSERT(effect < kConstEffectCount);
    return &kEffects[effect];
}
