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

// The skills a store product unlocks (the details view's child 9): one
// group a campaign and profession, p + 11 c.
inline constexpr uint32_t kStoreSkillCampaigns = 6;
inline constexpr uint32_t kStoreSkillProfessions = 11;
inline constexpr uint32_t kStoreSkillGroups = kStoreSkillCampaigns * kStoreSkillProfessions;
inline constexpr uint32_t kStoreSkillNameChars = 128;
struct StoreSkillEntry {
    char16_t name[kStoreSkillNameChars];  // empty until the decoded name arrives
    uint32_t skill;
    uint32_t named;  // the name arrived (a name may decode empty)
};
// Message 70 fills the list for a product and writes the counts of its
// core skills (counts[0]) and its own skills (counts[1]).
struct StoreSkillListFill {
    uint32_t index;
    uint32_t *counts;
};
enum StoreSkillListMsg : uint32_t { kStoreSkillListFill = 70 };
VD_UI_PAYLOAD(kStoreSkillListFill, const StoreSkillListFill *)
// A row's message 70: its two entries (a second of skill 0 stays empty).
enum StoreSkillRowMsg : uint32_t { kStoreSkillRowSet = 70 };
VD_UI_PAYLOAD(kStoreSkillRowSet, const StoreSkillEntry *)
// The list's notification when its dialog is closed (data 1): the list
// stays and its owner hides it.
inline constexpr uint32_t kStoreSkillListClosed = 9;
uintptr_t StoreSkillListProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t StoreSkillRowProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t StoreSkillHeaderProc(const FrameMsg *msg, uintptr_t value, void *out);

// The details of one product (the catalog page's two views): message 70
// shows a catalog index. Adding it to the cart tells the owner 6 with the
// flight's record (its file and the description's place and size).
enum StoreDetailsMsg : uint32_t { kStoreDetailsShow = 70 };
VD_UI_PAYLOAD(kStoreDetailsShow, uint32_t)
inline constexpr uint32_t kStoreDetailsAdded = 6;
uintptr_t StoreDetailsProc(const FrameMsg *msg, uintptr_t value, void *out);

// The cart the store window holds (STORE_MSG_GET_CART), null without one.
StoreCart *StoreAskCart();

// The promotion page (the store window's "Promo", StorePromoProc): a
// click on its clickable text tells the window 6 (back to the start
// page). The underline of a text is pushed on it.
inline constexpr uint32_t kStorePromoBack = 6;
uintptr_t StorePromoUnderlineProc(const FrameMsg *msg, uintptr_t value, void *out);

// The catalog page's product list and its header (message 70: the tab
// whose title it shows, 2 none).
enum StoreListHeaderMsg : uint32_t { kStoreListHeaderTab = 70 };
VD_UI_PAYLOAD(kStoreListHeaderTab, uint32_t)
uintptr_t StoreProductListProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t StoreListHeaderProc(const FrameMsg *msg, uintptr_t value, void *out);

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
// The UTC date of the new account page's age rule and year list (year 0:
// the clock's again).
void StoreAccountSetDateForTest(uint32_t year, uint32_t month, uint32_t day);
#endif
