// The guild services vendor's prices.
#include "Base/rtl/ExeBase.h"
#include "Const/ConstInt.h"

namespace {

struct PriceRow {
    uint32_t service;
    uint32_t price;
    uint32_t second;
};
constexpr PriceRow kPrices[] = {
#define GUILD_PRICE(service, price, second) {service, price, second},
#include "Const/data/GuildPrice.inc"
#undef GUILD_PRICE
};
static_assert(sizeof kPrices / sizeof kPrices[0] == kConstGuildServiceCount, "data/GuildPrice.inc: 15 rows");
// ConstGuildGetServicePrice indexes by service without comparing the row's number, so this check
// is what ties a price to its service.
static_assert(IConst::EveryRow(kPrices, [](const PriceRow &r, uint32_t i) { return r.service == i; }),
              "data/GuildPrice.inc: rows in order");

}  // namespace

void ConstGuildGetServicePrice(uint32_t service, uint32_t *price, uint32_t *second) {
    ASSERT(service < kConstGuildServiceCount);
    // Both outputs are written on each call, so a caller that wants one value must still pass both
    // pointers.
    ASSERT(price && second);
    *price = kPrices[service].price;
    *second = kPrices[service].second;
}
