// Inside character select: the account it reads, the list and its orders,
// the selector strip's messages, the purchase panel's choice and what the
// tests reach.
#pragma once

#include <cstdint>

#include "App/UiMsgApi.h"
#include "Base/rtl/Array.h"
#include "Engine/Frame/FrApi.h"
#include "Net/gc/GcApi.h"
#include "Ui/UiCardSelectApi.h"

struct UiChModel;

// ---------------------------------------------------------------------------
// The account: the network client's list, counts and requests and the
// mission client's campaign masks. The program's are the default; a test
// installs its own account.
// ---------------------------------------------------------------------------
struct UiChAccount {
    uint32_t (*character)(uint32_t index, GcCharacterEntry *out);
    void (*characterByName)(const char16_t *name, GcCharacterEntry *out);  // null: the current one
    void (*remove)(const char16_t *name);
    void (*play)(const char16_t *name);
    void (*rename)(const char16_t *oldName, const char16_t *newName);
    void (*renamePaid)(const char16_t *oldName, const char16_t *newName);
    uint32_t (*paidRenamesUsed)();
    void (*paidRenameUsed)();
    uint32_t (*listCount)(uint16_t id);
    uint32_t (*accountType)();
    int32_t (*loginRegion)();
    uint64_t (*content)(uint32_t effective);
    uint64_t (*contentAlt)(uint32_t effective);
    void (*slotsRequest)();
    void (*cancel)(uint32_t kind);
    uint32_t (*chapterMask)();
    uint32_t (*chapterMaskD)();
};
const UiChAccount &UiChAccountGet();

// The account count entries character select reads.
enum : uint16_t { kUiChCountExtraSlots = 1, kUiChCountPaidRenames = 89 };
// Paid renames the account has left: bought less used, 0 when fewer were bought.
uint32_t UiChPaidRenamesLeft();
// The record's name, at most 20 units, terminated.
void UiChRecordName(const GcCharacterEntry &record, char16_t out[kGcNameChars + 1]);

// ---------------------------------------------------------------------------
// The list and its orders
// ---------------------------------------------------------------------------
struct CharListEntry {
    int32_t slot;  // -1 until assigned
    GcCharacterEntry record;
};
inline bool UiChEntryEmpty(const CharListEntry &e) {
    return e.record.name[0] == 0;
}
// Sort orders: 0 the kept slots, 1 by name, 2 by kind.
enum : uint32_t { kUiChSortSlots = 0, kUiChSortNames = 1, kUiChSortKind = 2 };
// The bytes the slot order preference keeps (510 and a terminator).
inline constexpr uint32_t kUiChSlotOrderBytes = 510;

// Ascending by name (UTF-16 units, case-sensitive). REQUIRES: count entries.
void UiChSortByName(CharListEntry *entries, uint32_t count);
// Empty slots last; an undecodable summary after a decodable one; the kind
// flag first; then by name.
void UiChSortByKind(CharListEntry *entries, uint32_t count);
// Ascending by slot position.
void UiChSortBySlot(CharListEntry *entries, uint32_t count);
// Gives the entries (in name order) their positions from the stored bytes
// (byte k = 1 + the k-th character's position) and the rest the smallest
// free ones. Returns 1 when a byte repeated a position or named none.
uint32_t UiChSlotOrderApply(CharListEntry *entries, uint32_t count, const uint8_t *stored, uint32_t length);
// The stored form of the named entries' positions, in their order, cut at
// capacity; returns the bytes written.
uint32_t UiChSlotOrderEncode(const CharListEntry *entries, uint32_t count, uint8_t *out, uint32_t capacity);
// The preference's bytes and their count (up to the first zero).
uint32_t UiChSlotOrderLoad(uint8_t out[kUiChSlotOrderBytes + 2]);
void UiChSlotOrderStore(const CharListEntry *entries, uint32_t count);
// Stores the bytes up to the first zero, at most length of them and never
// more than the preference keeps.
void UiChSlotOrderStoreBytes(const uint8_t *bytes, uint32_t length);

// ---------------------------------------------------------------------------
// The selector strip's messages and notification
// ---------------------------------------------------------------------------
// The strip speaks UiCardSelectApi.h's messages: an append carries a
// UiSelectorSlot, a rename a UiSelectorRename (the info dialogs' rename
// result is the same pair), a click comes back as kUiSelectorChosen with a
// UiSelectorChoice.
using UiChRenamePair = UiSelectorRename;
static_assert(kGcNameChars == kUiSelectorNameUnits, "a rename's names are the roster's");

// ---------------------------------------------------------------------------
// The info panel, the dialogs and the purchase panel
// ---------------------------------------------------------------------------
// The info panel's messages (answers through the out word).
enum UiChInfoMsg : uint32_t {
    kUiChInfoCampaign = 70,
    kUiChInfoKind = 71,
    kUiChInfoPrimary = 72,
    kUiChInfoSecondary = 73,
    kUiChInfoHasSummary = 74,
    kUiChInfoShow = 75,  // const char16_t *
};
VD_UI_PAYLOAD(kUiChInfoShow, const char16_t *)
uintptr_t UiChInfoProc(const FrameMsg *msg, uintptr_t value, void *out);
// The dialogs' creation value: a pointer to a pointer to the name.
uintptr_t UiChPaidRenameProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t UiChRenameProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t UiChDeleteProc(const FrameMsg *msg, uintptr_t value, void *out);
// The dialogs' codes to character select.
inline constexpr uint32_t kUiChDialogDone = 6, kUiChDialogCancelled = 7;

// The purchase panel: control message 70 gives it the offer flags.
enum UiChPurchaseMsg : uint32_t { kUiChPurchaseFlags = 70 };
VD_UI_PAYLOAD(kUiChPurchaseFlags, uint32_t)
uintptr_t UiChPurchaseProc(const FrameMsg *msg, uintptr_t value, void *out);
// The account's facts the offer is chosen from.
struct UiChOfferFacts {
    uint64_t content, extra;
    uint32_t (*count)(uint16_t id);
};
// The store item offered (100: none applies).
uint32_t UiChOfferChoose(const UiChOfferFacts &facts);
// What the panel shows for an offer and the server's flags.
struct UiChOfferLook {
    uint32_t title, other;      // text ids; 1 the empty text
    uint32_t titleStoreItem;    // non-zero: the title's value 10 is this store item's name
    uint32_t picture;           // archive file
    uint32_t pictureOffer;      // the offer whose picture shows (after flags 0x800, 0x1000, 0x2000)
    float sourceX, sourceWidth, sourceHeight, textureSize;  // the picture's region
    float measureWidth, measureHeight;
    uint32_t flagMatched;       // the flag row that chose the texts (0: the offer's)
};
UiChOfferLook UiChOfferLookFor(uint32_t offer, uint32_t flags, uint64_t extra);

#if VD_TEST_BUILD
// Null puts back the program's account.
void UiChSetAccountForTest(const UiChAccount *account);
// The selector strip's proc in place of the strip (null puts the strip back).
void UiChSelectSetSelectorProcForTest(FrProc proc);
#endif
