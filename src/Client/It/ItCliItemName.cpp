// Item names and the money format. The name builder is not part of this
// client yet: names and descriptions are empty encoded texts until it is.
#include "Client/It/ItCliInt.h"
#include "Text/TextApi.h"

namespace {

constexpr uint32_t kMoneyUnits = 2498;
constexpr uint32_t kMoneyThousands = 2499;
constexpr uint32_t kMoneyShort = 2500;
constexpr uint32_t kMoneyLong = 2501;

}  // namespace

const char16_t *ItCliItemGetName(uint32_t, uint32_t, uint32_t) {
    return u"";
}

const char16_t *ItCliItemGetTextEx(uint32_t, uint32_t, uint32_t, uint32_t, const char16_t **name,
                                   const char16_t **description) {
    *name = u"";
    *description = u"";
    return *name;
}

const char16_t *ItCliItemGetText(uint32_t itemId, uint32_t flags, uint32_t count, const char16_t **name,
                                 const char16_t **description) {
    return ItCliItemGetTextEx(itemId, flags, count, 0, name, description);
}

const char16_t *ItemFormatMoney(uint32_t amount, uint32_t shortForm) {
    const uint32_t upper = amount / 1000;
    const uint32_t lower = amount % 1000;
    if (upper == 0)
        return TextEncodeIdParams(kMoneyUnits, {{1, lower}});
    if (lower == 0)
        return TextEncodeIdParams(kMoneyThousands, {{1, upper}});
    return TextEncodeIdParams(shortForm == 1 ? kMoneyShort : kMoneyLong, {{1, upper}, {2, lower}});
}

const char16_t *ItCliFormatMoney(uint32_t amount, uint32_t shortForm) {
    return ItemFormatMoney(amount, shortForm);
}
