// The title tracks.
#include "Base/rtl/ExeBase.h"
#include "Const/ConstInt.h"

namespace {

// Builds the title table at compile time from its data file and checks that each row's index
// equals its position, which lets ConstTitleGet index the array directly.
constexpr TitleDef kTitles[] = {
#define TITLE(title, name) {title, name},
#include "Const/data/Title.inc"
#undef TITLE
};
static_assert(sizeof kTitles / sizeof kTitles[0] == kConstTitleCount, "data/Title.inc: 48 rows");

// A name id may equal kConstTextNone but not exceed it.
static_assert(IConst::EveryRow(kTitles,
                               [](const TitleDef &r, uint32_t i) { return r.index == i && r.nameId <= kConstTextNone; }),
              "data/Title.inc: rows in order, text ids");

}  // namespace

const TitleDef *ConstTitleGet(uint32_t title) {
    ASSERT(title < kConstTitleCount);
    return &kTitles[title];
}
