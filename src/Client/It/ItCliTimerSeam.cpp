// The assignment timers' entries the records call, in their least form
// until the item timers are built: no timer ever runs, so a cancel only
// clears the item's assignment bit.
#include "Client/It/ItCliInt.h"

void ItCliItemTimerCancel(uint32_t itemId) {
    if (ItCliItem *item = ItCliItemFind(itemId))
        item->state &= uint8_t(~kItCliStateAssigned);
}

void ItCliItemTimersRelease(ItCliContext *) {}
