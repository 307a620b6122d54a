// The streak kinds: length, width, texture and the number n read from the
// top byte of the fourth word.
#include "Base/rtl/ExeBase.h"
#include "Const/ConstInt.h"

namespace {

struct StreakRow {
    uint32_t kind;
    uint32_t n;
    StreakDef def;
};
constexpr StreakRow kStreakRows[] = {
#define STREAK(kind, length, width, texture, n) {kind, n, {length, width, texture, static_cast<uint32_t>(n) << 24}},
#include "Const/data/Streak.inc"
#undef STREAK
};
static_assert(sizeof kStreakRows / sizeof kStreakRows[0] == kConstStreakCount, "data/Streak.inc: 12 rows");

static_assert(IConst::EveryRow(kStreakRows, [](const StreakRow &r, uint32_t i) { return r.kind == i && r.n <= 255; }),
              "data/Streak.inc: rows in order, n 0..255");

}  // namespace

const StreakDef *ConstGetStreak(uint32_t kind) {
    ASSERT(kind < kConstStreakCount);
    return &kStreakRows[kind].def;
}
