// The auxiliary bag window and the equipment sets switches.
#include "Game/Items/InvAuxiliaryApi.h"

#include <algorithm>

#include "App/PrefApi.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Log.h"
#include "Client/It/ItCliApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Game/Items/InvApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace inv_auxiliary {

constexpr uint32_t kTextAcceptAll = 803;
constexpr uint32_t kCellFlags = 0x800;
constexpr FrSize kCell{39, 48};
// The steps exceed the cell size by 2 each way, which leaves that much space between neighbouring
// cells.
constexpr float kColumnStep = 41, kRowStep = 50;
constexpr uint32_t kColumns = 4;
constexpr uint32_t kTextSets = 1162, kTextSet = 1161, kTextCheck = 1163;
constexpr uint32_t kCheckStyle = 0x8000;
constexpr uint32_t kSets = 4;

// Shows the items found in the bag kInvAuxBag when the window opens, one slot each, with a button
// that requests them all. Item i of the array belongs to child i + 1 for the window's whole life:
// a removed item is zeroed in place, so the other cells neither move nor change id. The window
// destroys itself when a removal leaves none.
class CInvAuxiliary : public CUiCtl {
public:
    static constexpr const char *kProcName = "InvAuxiliary";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    // The items still shown. It falls with each removal, whereas items.count stays at the number
    // of cells made.
    uint32_t count = 0;
    CArray<uint32_t> items{};

    void OnCreate(uintptr_t) override { ArrayInit(&items, 64); }
    void OnDestroy() override { ArrayDestroy(&items); }
    void OnInitialize() {
        CArray<uint32_t> slots{};
        ArrayInit(&slots, 64);
        ItCliBagGetItems(kInvAuxBag, &slots);
        // Empty places are dropped, so the cells are packed: bag contents {5, 0, 9} become items
        // {5, 9} in children 1 and 2.
        for (uint32_t i = 0; i < slots.count; ++i)
            if (slots.data[i])
                ArrayPush(&items, slots.data[i]);
        ArrayDestroy(&slots);
        count = items.count;
        for (uint32_t i = 0; i < items.count; ++i) {
            if (const HFrame cell = FrCreate(frame, 0, i + 1, InvSlotProc, 0, nullptr)) {
                // The flags are set as a whole, and 0x800 is kInvSlotQuantity alone, so no accept
                // flag is on for these slots.
                FrSendMsg(cell, kInvSlotMsgFlags, kCellFlags, nullptr);
                FrSendMsg(cell, kInvSlotMsgItem, items.data[i], nullptr);
            }
        }
        if (const HFrame all = FrCreate(frame, 0x20000, kInvAuxAcceptAll, UiCtlBtnProc,
                                        reinterpret_cast<uintptr_t>(TextEncodeId(kTextAcceptAll)), u"AcceptAll"))
            FrSetProcFlags(all, UiCtlBtnProc, 1, 0);
        // Only removals are followed; the list of items is read once, above.
        FrRegisterMsg(frame, UI_MSG_ITEM_REMOVED);
    }
    void OnArranged(const FrArrangedMsg &) override {
        FrSize size{};
        FrGetRects(frame, nullptr, &size, nullptr, nullptr);
        for (uint32_t i = 0; i < items.count; ++i)
            if (const HFrame cell = FrGetChild(frame, int32_t(i + 1))) {
                const FrPoint at = InvAuxiliaryCell(i, size.h);
                FrSetRect(cell, &at, &kCell);
            }
        // Y 0 is the bottom edge, so the button sits in the bottom right corner at its own
        // measured size.
        if (const HFrame all = FrGetChild(frame, kInvAuxAcceptAll)) {
            FrSize s{};
            const FrSize available{size.w, 0};
            FrMeasure(&s, all, &available);
            const FrPoint at{size.w - s.w, 0};
            FrSetRect(all, &at, &s);
        }
    }
    // The click only sends the request and changes nothing here. The cells empty, and the window
    // closes, as the removal messages arrive. With count at 0 there is nothing left to ask for.
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId == kInvAuxAcceptAll && n.code == kCtlNotifyClicked && count != 0)
            ItCliRequestBagSix(int32_t(kInvAuxBag));
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id != UI_MSG_ITEM_REMOVED)
            return false;
        // Word 1 is compared as the item and word 2 as the bag; removals from other bags are
        // ignored.
        const uint32_t *w = UiArg<UI_MSG_ITEM_REMOVED>(value);
        if (!w || w[2] != kInvAuxBag)
            return false;
        for (uint32_t i = 0; i < items.count; ++i) {
            if (items.data[i] != w[1])
                continue;
            // Zeroing the entry also keeps a repeated message for the same item from lowering
            // count twice. From {5, 9}, removing 5 leaves {0, 9} with count 1, and removing 9 then
            // brings it to 0.
            items.data[i] = 0;
            if (const HFrame cell = FrGetChild(frame, int32_t(i + 1)))
                FrSendMsg(cell, kInvSlotMsgItem, 0, nullptr);
            if (count)
                --count;
        }
        // This comes after the loop because the loop still uses the items and the child cells.
        // Destroying the frame leads to OnDestroy, which frees the array, so no member may be
        // touched afterwards.
        if (count == 0)
            FrDestroy(frame);
        return false;
    }
};

// Four check boxes tied to four flag preferences. Box n, with child id n from 1 to 4, stands for
// preference kInvEquipSetFirstPref + n, so the constant itself lies one below the first preference
// used. Clicks write the preference, and preference messages bring the boxes up to date.
class CInvEquipSet : public CUiCtl {
public:
    static constexpr const char *kProcName = "InvEquipSet";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnInitialize() {
        FrSetNonclientText(frame, TextEncodeId(kTextSet));
        FrCreate(frame, 0, 0, CtlTextProc, reinterpret_cast<uintptr_t>(TextEncodeId(kTextSets)), u"Text");
        static const char16_t *const kNames[kSets] = {u"CheckF1", u"CheckF2", u"CheckF3", u"CheckF4"};
        for (uint32_t n = 1; n <= kSets; ++n) {
            const FrProc proc = n == kSets ? UiCtlBtnProc : CtlBtnProc;
            const HFrame check = FrCreate(frame, kCheckStyle, n, proc,
                                          reinterpret_cast<uintptr_t>(TextEncodeIdParams(kTextCheck, {{1, n}})),
                                          kNames[n - 1]);
            // Message 71 sets the box's checked state, here from the stored preference; message
            // 72, used below, reads it back.
            if (check)
                FrSendMsg(check, 71, PrefGetFlag(kInvEquipSetFirstPref + n) ? 1 : 0, nullptr);
        }
        FrRegisterMsg(frame, UI_MSG_PREF_FLAG);
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        // Child 0 is the text line, so only ids 1 to 4 map to a preference.
        if (n.childId < 1 || n.childId > kSets)
            return;
        if (n.code == kCtlNotifyChecked || n.code == kCtlNotifyUnchecked)
            PrefSetFlag(kInvEquipSetFirstPref + n.childId, n.code == kCtlNotifyChecked ? 1 : 0);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        // Another window's change of the same preferences.
        if (msg->id == UI_MSG_PREF_FLAG)
            if (const uint32_t *w = UiArg<UI_MSG_PREF_FLAG>(value);
                w && w[0] > kInvEquipSetFirstPref && w[0] <= kInvEquipSetFirstPref + kSets)
                if (const HFrame check = FrGetChild(frame, int32_t(w[0] - kInvEquipSetFirstPref))) {
                    // The box's present state is read first and set only when it differs. A
                    // message that merely confirms what the player just clicked therefore changes
                    // nothing, and no further check notification can be started by it.
                    uint32_t on = 0;
                    FrSendMsg(check, 72, 0, &on);
                    if ((on != 0) != (w[1] != 0))
                        FrSendMsg(check, 71, w[1] ? 1 : 0, nullptr);
                }
        return false;
    }
    // Stacks the text and then the boxes downward from the top edge, each at full width and its
    // own measured height. A child that could not be created is skipped and leaves no gap.
    void OnArranged(const FrArrangedMsg &) override {
        FrSize size{};
        FrGetRects(frame, nullptr, &size, nullptr, nullptr);
        float top = size.h;
        for (uint32_t id = 0; id <= kSets; ++id) {
            const HFrame c = FrGetChild(frame, int32_t(id));
            if (!c)
                continue;
            FrSize s{};
            const FrSize available{size.w, 0};
            FrMeasure(&s, c, &available);
            const FrPoint at{0, top - s.h};
            const FrSize row{size.w, s.h};
            FrSetRect(c, &at, &row);
            top -= s.h;
        }
    }
};

}  // namespace inv_auxiliary

// Cells fill rows of four from the top left, and the result is the cell's bottom-left corner. In a
// height of 200, index 5 is row 1, column 1: x is 41 and y is 200 - 48 - 50 = 102.
FrPoint InvAuxiliaryCell(uint32_t index, float clientHeight) {
    const uint32_t row = index / inv_auxiliary::kColumns, column = index % inv_auxiliary::kColumns;
    return {inv_auxiliary::kColumnStep * float(column),
            clientHeight - inv_auxiliary::kCell.h - inv_auxiliary::kRowStep * float(row)};
}

uintptr_t InvAuxiliaryProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<inv_auxiliary::CInvAuxiliary, InvAuxiliaryProc>(msg, value, out);
}

uintptr_t InvEquipSetProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<inv_auxiliary::CInvEquipSet, InvEquipSetProc>(msg, value, out);
}
