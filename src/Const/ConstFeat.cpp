// The feat board's descriptions.
#include "Base/rtl/ExeBase.h"
#include "Const/ConstInt.h"

namespace {

// Keeps the feat descriptions in a compile-time array whose rows are checked to stand at their own
// index, so that look-up is plain indexing.
struct FeatRow {
    uint32_t feat;
    FeatDef def;
};
constexpr FeatRow kFeats[] = {
#define FEAT(feat, description) {feat, {description}},
#include "Const/data/Feat.inc"
#undef FEAT
};
static_assert(sizeof kFeats / sizeof kFeats[0] == kConstFeatCount, "data/Feat.inc: 13 rows");
static_assert(IConst::EveryRow(kFeats,
                               [](const FeatRow &r, uint32_t i) {
                                   return r.feat == i && r.def.descriptionId <= kConstTextNone;
                               }),
              "data/Feat.inc: rows in order, text ids");

}  // namespace

// The pointer refers to static data and stays valid throughout the program.
const FeatDef *ConstFeatGet(uint32_t feat) {
    ASSERT(feat < kConstFeatCount);
    return &kFeats[feat].def;
}
