// The display text of a PvP item, least form: the record's name text as an
// encoded string.
#include "Client/It/ItCliApi.h"

#include "Base/rtl/ExeBase.h"
#include "Const/ConstApi.h"
#include "Text/TextApi.h"

namespace {

TextWords g_itPvpText;

#if VD_TEST_BUILD
ItCliPvpTextCallForTest g_itPvpLastCall;
#endif

}  // namespace

void ItCliPvpItemGetText(uint32_t itemId, uint32_t flags, uint32_t count, const uint32_t *values,
                         const char16_t **text, uint32_t *length) {
    const PvpItemDef *def = ConstGetPvpItem(itemId);
#if VD_TEST_BUILD
    g_itPvpLastCall.itemId = itemId;
    g_itPvpLastCall.flags = flags;
    g_itPvpLastCall.count = count;
    for (uint32_t i = 0; i < count && i < 64; ++i)
        g_itPvpLastCall.values[i] = values[i];
    ++g_itPvpLastCall.calls;
#else
    (void)flags;
    (void)count;
    (void)values;
#endif
    ArrayTruncate(&g_itPvpText, 0);
    TextEncodeValue(&g_itPvpText, def->nameId);
    TextEncodeFinish(&g_itPvpText);
    *text = g_itPvpText.data;
    *length = g_itPvpText.count - 1;
}

#if VD_TEST_BUILD
const ItCliPvpTextCallForTest &ItCliPvpTextLastCallForTest() {
    return g_itPvpLastCall;
}
#endif
