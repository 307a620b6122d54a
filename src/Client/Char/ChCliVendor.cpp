// The vendor windows' requests by name: each is the player's command that
// sends its message.
#include "Client/Char/ChCliVendor.h"

#include "Client/Char/ChCliCmd.h"

namespace {

constexpr uint32_t kListMax = 16;

// The low bytes of up to 16 quantities; null for none.
struct QuantityBytes {
    // Zeroed at the start, so entries past the count stay 0.
    uint8_t bytes[kListMax] = {};
    // The result points into this object, which therefore has to outlive the call that reads the
    // bytes.
    const uint8_t *Of(uint32_t count, const uint32_t *quantities) {
        // Null is passed on as null and not as a row of zeros, so the command can tell a list
        // without quantities from one that has them.
        if (!quantities)
            return nullptr;
        // The second bound keeps a larger count from writing past the array. The cast keeps the
        // low eight bits, so a quantity of 300 becomes 44.
        for (uint32_t i = 0; i < count && i < kListMax; ++i)
            bytes[i] = uint8_t(quantities[i]);
        return bytes;
    }
};

}  // namespace

void ChCliVendorTransact(uint32_t kind, uint32_t goldGiven, uint32_t givenCount, const uint32_t *given,
                         const uint32_t *givenQuantities, uint32_t goldReceived, uint32_t receivedCount,
                         const uint32_t *received, const uint32_t *receivedQuantities) {
    // Two named buffers, because both lists' bytes must be alive at once during the send.
    QuantityBytes g, r;
    ChCliSendItemLists(kind, goldGiven, givenCount, given, g.Of(givenCount, givenQuantities), goldReceived,
                       receivedCount, received, r.Of(receivedCount, receivedQuantities));
}

void ChCliVendorRequestQuote(uint32_t kind, uint32_t flag, uint32_t goldOffered, uint32_t offeredCount,
                             const uint32_t *offered, uint32_t goldWanted, uint32_t wantedCount,
                             const uint32_t *wanted) {
    ChCliSendCmd82(kind, flag, goldOffered, offeredCount, offered, goldWanted, wantedCount, wanted);
}

uint32_t ChCliVendorCancelQuote(uint32_t kind) {
    return ChCliSendCmd81(kind);
}

uint32_t ChCliVendorSetAccountName(uint32_t kind, const char16_t *name) {
    return ChCliSendCmd84(kind, name);
}

void ChCliVendorBuyTabard(uint32_t price, const uint32_t record[7]) {
    ChCliSendCmd62(price, record);
}

void ChCliGuildBuyService(uint32_t service, uint32_t price, uint32_t count, const uint32_t *words) {
    // The command takes price before service, the reverse of this function's order. Both are
    // uint32_t, so the compiler would not notice a swap.
    ChCliSendCmd58(price, service, count, words);
}

uint32_t ChCliGuildDonateFaction(uint32_t a, uint32_t faction, uint32_t amount) {
    return ChCliSendCmd59(a, faction, amount);
}

void ChCliGuildRegister(uint32_t fee, const char16_t *name, const char16_t *tag) {
    ChCliSendCmd60(fee, name, tag);
}
