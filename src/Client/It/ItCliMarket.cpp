// The market lists: offers arrive one by one into a pending list and move
// as a whole into one of six lists. Entries hold item ids only; an entry
// may name an item the client never saw.
#include <utility>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Base/rtl/Time.h"
#include "Client/It/ItCliInt.h"

void ItCliMarketAddPending(uint32_t item, uint32_t a, uint32_t b, uint32_t age) {
    ArrayPush(&ItCliGetContext()->market.pending, ItCliMarketEntry{item, a, b, TimeGetSeconds() - age});
}

uint32_t ItCliMarketFill(uint32_t list, uint32_t value) {
    ItCliContext *context = ItCliGetContext();
    ItCliMarket &market = context->market;
    if (list >= kItCliMarketLists) {
        LogRateLimited(2, __FILE__, __LINE__, "ItCliMarketFill: market list %u past the six lists, message dropped",
                       list);
        return 0;
    }
    ItCliMarketList *&target = market.lists[list];
    if (!target)
        target = new ItCliMarketList;
    ArrayTruncate(&target->entries, 0);
    const uint32_t moved = market.pending.count;
    if (moved) {
        // The pending storage becomes the list's; the pending list starts
        // anew with the same grow step.
        target->entries = std::move(market.pending);
        market.pending.step = target->entries.step;
    }
    target->value = value;
    ItCliPost(context, UI_MSG_ITEM_MARKET_LIST, {list, moved});
    return 1;
}

void ItCliMarketRemoveItem(uint32_t itemId) {
    ItCliContext *context = ItCliGetContext();
    for (uint32_t list = 0; list < kItCliMarketLists; ++list) {
        ItCliMarketList *market = context->market.lists[list];
        if (!market)
            continue;
        CArray<ItCliMarketEntry> &entries = market->entries;
        for (uint32_t i = 0; i < entries.count; ++i) {
            if (entries[i].item != itemId)
                continue;
            // The last entry takes the removed one's place.
            const ItCliMarketEntry last = ArrayPop(&entries);
            if (i < entries.count)
                entries[i] = last;
            ItCliPost(context, UI_MSG_ITEM_MARKET_LIST, {list});
            break;
        }
    }
}

void ItCliMarketClear(ItCliContext *context) {
    ItCliMarket &market = context->market;
    for (uint32_t list = 0; list < kItCliMarketLists; ++list) {
        if (!market.lists[list])
            continue;
        delete market.lists[list];
        market.lists[list] = nullptr;
        ItCliPost(context, UI_MSG_ITEM_MARKET_LIST, {list});
    }
    ArrayTruncate(&market.pending, 0);
}

const ItCliMarketEntry *ItCliMarketGetList(uint32_t list, uint32_t *count, uint32_t *value) {
    const ItCliContext *context = ItCliFindContext();
    const ItCliMarketList *market = context && list < kItCliMarketLists ? context->market.lists[list] : nullptr;
    *count = market ? market->entries.count : 0;
    *value = market ? market->value : 0;
    return market ? market->entries.data : nullptr;
}
