// The title tracks.
#include "Base/exe/ExeBase.h"
#include "Const/ConstInt.h"

namespace {

constexpr TitleDef kTitles[] = {
#define TITLE(title, name) {title, name},
#include "Const/data/Title.inc"
#undef TITLE
};
static_assert(sizeof kTitles / sizeof kTitles[0] == kConstTitleCount, "data/Title.inc: 48 rows");

constexpr bool RowsValid() {
    for (uint32_t i = 0; i < kConstTitleCount; ++i)
        if (kTitles[i].index != i || kTitles[i].nameId > kConstTextNone)
            return false;
    return true;
}
static_assert(RowsValid(), "data/Title.inc: rows in order, text ids");

}  // namespace

const TitleDef *ConstTitleGet(uint32_t title) {
    ASSERT(title < kConstTitleCount);
    return &kTitles[title];
}
