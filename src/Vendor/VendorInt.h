// Inside the vendor floor: what its modules share.
#pragma once

#include "Base/rtl/Array.h"
#include "Vendor/VendorApi.h"

// Binds the layout template of that name, defining it from controls (the
// design size, y down from the top) when no form file gave one.
void VnBindTemplate(HFrame frame, const char16_t *name, FrSizeInt design, uint32_t count,
                    const FrFormControlDef *controls);

// A page's gold amount: the game's gold display the program registered
// (VnSetGoldProc), else a static text in the item client's money format.
HFrame VnCreateGold(HFrame parent, uint32_t style, uint32_t id, const char16_t *name);
void VnShowGold(HFrame gold, uint32_t amount);

// Every item of the player's inventory (carried bags, then equipment), in
// a list sized by their number.
void VnListPlayerItems(CArray<uint32_t> *out);

// The entries the element cache holds, released ones and the sentinel
// included: what tells a reused entry from a new one.
uint32_t VnElementCacheEntryCount();

void VnLogShortRecord(uint32_t kind, uint32_t size);
// A page's record as the step shape it reads, or null (logged) when the
// server sent the page's kind in a shorter record.
template <typename Step>
const Step *VnPageStep(const VnPageOpenRecord *record) {
    const Step *step = ChCliDialogStepAs<Step>(record);
    if (record && !step)
        VnLogShortRecord(record->kind, record->size);
    return step;
}

// The trader entries' price children: "Gold", and in a list row
// "TxtGoldLabel", "TxtGoldUnknown" and (the sell page's) "TxtQuantity".
void VnTradeItemBuild(HFrame entry, bool detail, bool withQuantity);
// The price shown; a list row shows "TxtGoldUnknown" for 0.
void VnTradeItemShowPrice(HFrame entry, bool detail, uint32_t price);

// The skill list of the trainer and unlock pages: the skills with their
// state bits (bit 0: cannot be bought), one selected, and a caption above.
// It stands in the place of the game windows' shared skill list, whose
// messages it answers; the pages are not moved onto that list yet: a row is
// the skill's name.
struct VnSkillEntry {
    uint32_t skill, state;
};
enum VnSkillStockMsg : uint32_t {
    kVnSkillStockMsgClear = 70,
    kVnSkillStockMsgAdd = 71,       // const VnSkillEntry *
    kVnSkillStockMsgRemove = 72,    // the skill
    kVnSkillStockMsgSelected = 74,  // out: VnSkillEntry *, zeros for none
    kVnSkillStockMsgHas = 75,       // the skill; out: uint32_t *
    kVnSkillStockMsgAgent = 77,
    kVnSkillStockMsgModeA = 78,
    kVnSkillStockMsgModeB = 79,
    kVnSkillStockMsgCaption = 80,  // an encoded text
};
VD_UI_PAYLOAD(kVnSkillStockMsgClear, UiNoData)
VD_UI_PAYLOAD(kVnSkillStockMsgAdd, const VnSkillEntry *)
VD_UI_PAYLOAD(kVnSkillStockMsgRemove, uint32_t)
VD_UI_PAYLOAD(kVnSkillStockMsgSelected, UiNoData)
VD_UI_PAYLOAD(kVnSkillStockMsgHas, uint32_t)
VD_UI_PAYLOAD(kVnSkillStockMsgAgent, uint32_t)
VD_UI_PAYLOAD(kVnSkillStockMsgModeA, int32_t)
VD_UI_PAYLOAD(kVnSkillStockMsgModeB, uint32_t)
VD_UI_PAYLOAD(kVnSkillStockMsgCaption, const char16_t *)
// Its notification of a changed selection; data: the VnSkillEntry *.
inline constexpr uint32_t kVnSkillStockNotifySelected = 8;
// Its children: the caption and the view of rows (row id = skill + 1).
enum : uint32_t { kVnSkillStockCaption = 0, kVnSkillStockView = 1 };
uintptr_t VnSkillStock(const FrameMsg *msg, uintptr_t value, void *out);
VnSkillEntry VnSkillStockSelected(HFrame stock);
uint32_t VnSkillStockHas(HFrame stock, uint32_t skill);
// The state of a listed skill; ~0 when it is not listed.
uint32_t VnSkillStockState(HFrame stock, uint32_t skill);
