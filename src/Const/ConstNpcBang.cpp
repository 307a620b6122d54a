// The overhead markers of non-player characters.
#include "Base/rtl/ExeBase.h"
#include "Const/ConstInt.h"

namespace {

// Serves one constant marker record per kind; compile-time checks fix the row count and make each
// row's index equal its position, so the look-up can index directly with a kind below
// kConstNpcBangCount.
constexpr NpcBangDef kMarkers[] = {
#define NPC_BANG(kind, normal, a, b) {kind, normal, a, b},
#include "Const/data/NpcBang.inc"
#undef NPC_BANG
};
static_assert(sizeof kMarkers / sizeof kMarkers[0] == kConstNpcBangCount, "data/NpcBang.inc: 8 rows");

static_assert(IConst::EveryRow(kMarkers, [](const NpcBangDef &r, uint32_t i) { return r.index == i; }),
              "data/NpcBang.inc: rows in order");

}  // namespace

const NpcBangDef *ConstGetNpcBang(uint32_t kind) {
    ASSERT(kind < kConstNpcBangCount);
    return &kMarkers[kind];
}
