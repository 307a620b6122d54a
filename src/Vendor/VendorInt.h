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
// The dolls the program gave (VnSetDollProcs), else a plain frame's.
FrProc VnAgentDollProc();
FrProc VnCharacterDollProc();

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

