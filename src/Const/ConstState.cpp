// The states of the store's billing address form.
#include "Const/ConstInt.h"
#include "Text/TextApi.h"

namespace {

// Gives a state's encoded name or its two-letter code by index. Compile-time checks make each
// index its row number, so both getters read the row directly, and an index of kConstStateCount or
// more gives null.
struct StateRow {
    uint32_t index;
    // Two letters and the terminating zero, so the getter can return it as a string.
    char16_t code[3];
    uint32_t nameId;
};
constexpr StateRow kStates[] = {
#define STATE(index, code, name) {index, code, name},
#include "Const/data/State.inc"
#undef STATE
};
static_assert(sizeof kStates / sizeof kStates[0] == kConstStateCount, "data/State.inc: 61 rows");
static_assert(IConst::EveryRow(kStates,
                               [](const StateRow &r, uint32_t i) {
                                   return r.index == i && r.code[0] && r.code[1] && r.nameId <= kConstTextNone;
                               }),
              "data/State.inc: rows in order, two-letter codes, text ids");

}  // namespace

const char16_t *ConstGetStateName(uint32_t index) {
    return index < kConstStateCount ? TextEncodeId(kStates[index].nameId) : nullptr;
}

const char16_t *ConstGetStateCode(uint32_t index) {
    return index < kConstStateCount ? kStates[index].code : nullptr;
}
