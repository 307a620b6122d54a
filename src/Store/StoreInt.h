// The store folder's own declarations: what the content files ask of the
// world, and the test seams of its modules.
#pragma once

#include <cstdint>

#include "Base/files/File.h"
#include "Store/StoreApi.h"

// What the content files ask of the downloader and the file layer.
struct StoreFileOps {
    void (*queue)(uint32_t count, const uint32_t *fileIds, uint32_t flags);
    HFile (*open)(uint32_t id, uint32_t flags, uint32_t *error);
    uint32_t (*readable)(HFile file);
    void (*close)(HFile file);
};

#if VD_TEST_BUILD
// Store messages go to post instead of the frames (null: the frames again).
void StoreSetPostForTest(void (*post)(uint32_t code, uintptr_t word));
// The price tables start empty again.
void StoreResetPricesForTest();
// null: the downloader and the file layer again.
void StoreFileSetOpsForTest(const StoreFileOps *ops);
// The entries the content files keep.
uint32_t StoreFileCountForTest();
// The checkout's price request goes to request (null: the network client).
void StoreCheckoutSetCartRequestForTest(void (*request)(uint32_t count, const uint32_t *codes,
                                                        const uint32_t *quantities));
// The current UTC year of the payment form's lists (0: the clock's again).
void StorePaymentSetYearForTest(uint32_t year);
#endif
