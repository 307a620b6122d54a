// Names, descriptions and requirements of the PvP tables' entries: the
// rows of the game constants run through the item name builder as if they
// were items of quantity 1 without level, unit value or price.
#include "Client/It/ItCliInt.h"

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Str.h"
#include "Const/ConstApi.h"
#include "Text/TextApi.h"

namespace {

// The texts of the last PvP name; callers read them before the next one.
struct ItPvpTexts {
    TextWords name;
    TextWords description;
};
ItPvpTexts g_itPvpTexts;

#if VD_TEST_BUILD
ItCliPvpTextCallForTest g_itPvpLastCall;
#endif

// Bit 0 of a table row's flag word is the table's own; the builder never
// sees it.
constexpr uint32_t kItPvpTableFlag = 0x1;

// The name builder's inputs for a table row.
struct ItPvpNameInput {
    uint32_t nameText;
    uint32_t itemType;
    uint32_t callerFlags;
    uint32_t itemFlags;
    uint32_t codeCount;
    const uint32_t *codes;
};

void ItPvpKeep(const char16_t *text, TextWords *out) {
    const uint32_t words = StrLenW(text) + 1;
    ArrayResize(out, words, words);
    ArrayCopy(out->data, text, words);
}

// The builder's texts outlive only the next build or buffer release: the
// PvP windows keep theirs in this client's arrays.
void ItPvpNameBuild(const ItPvpNameInput &in, const TextWords &baseName, TextWords *name, TextWords *description) {
    const char16_t *fullName = nullptr;
    const char16_t *text = nullptr;
    ItemNameBuild(baseName.data, 1, in.itemType, 0, in.callerFlags, in.itemFlags, 0, 0, in.codeCount, in.codes,
                  &fullName, nullptr, &text);
    ItPvpKeep(fullName, name);
    ItPvpKeep(text, description);
}

void ItPvpBuild(const ItPvpNameInput &in, const char16_t **name, const char16_t **description) {
    TextWords base;
    TextEncodeValue(&base, in.nameText);
    TextEncodeFinish(&base);
    ItPvpNameInput row = in;
    row.itemFlags &= ~kItPvpTableFlag;
    ItPvpNameBuild(row, base, &g_itPvpTexts.name, &g_itPvpTexts.description);
    if (name)
        *name = g_itPvpTexts.name.data;
    if (description)
        *description = g_itPvpTexts.description.data;
}

}  // namespace

void ItCliPvpItemGetName(uint32_t pvpIndex, uint32_t flags, const char16_t **name, const char16_t **description) {
    ASSERTMSG(pvpIndex < kConstPvpUpgradeCount, "ItCliPvpItemGetName: PvP index below 340");
    const PvpUpgradeDef *row = ConstGetPvpUpgrade(pvpIndex);
    ItPvpBuild({row->nameId, row->itemType, flags, row->flags, row->modifierCount, row->modifiers}, name, description);
}

void ItCliPvpUnlockGetName(uint32_t index, uint32_t flags, uint32_t codeCount, const uint32_t *codes,
                           const char16_t **name, const char16_t **description) {
    ASSERTMSG(index < kConstPvpItemCount, "ItCliPvpUnlockGetName: index below 390");
    const PvpItemDef *row = ConstGetPvpItem(index);
#if VD_TEST_BUILD
    g_itPvpLastCall.itemId = index;
    g_itPvpLastCall.flags = flags;
    g_itPvpLastCall.count = codeCount;
    for (uint32_t i = 0; i < codeCount && i < 64; ++i)
        g_itPvpLastCall.values[i] = codes[i];
    ++g_itPvpLastCall.calls;
#endif
    ItPvpBuild({row->nameId, kItCliTypeUpgrade, flags, row->flags, codeCount, codes}, name, description);
}

uint32_t ItCliPvpItemGetRequirement(uint32_t pvpIndex, uint32_t *attribute, uint32_t *value) {
    ASSERTMSG(pvpIndex < kConstPvpUpgradeCount, "ItCliPvpItemGetRequirement: PvP index below 340");
    return ConstPvpUpgradeGetRequirement(ConstGetPvpUpgrade(pvpIndex), attribute, value);
}

#if VD_TEST_BUILD
const ItCliPvpTextCallForTest &ItCliPvpTextLastCallForTest() {
    return g_itPvpLastCall;
}
#endif
