// The merchant's sell page (page kind 11): the player's carried items at
// their fixed values, the selected one in a detail entry with the quantity
// to sell, one press to sell, and a confirmation first for an item the
// player might regret selling.
#include <algorithm>

#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Math.h"
#include "Client/Char/ChCliVendor.h"
#include "Client/It/ItCliApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/Controls/UiMsgDlgApi.h"
#include "Vendor/VendorInt.h"

namespace vn_sell {

constexpr uint32_t kHelpStyle = 0x40000, kHelpText = 1046;
constexpr uint32_t kDetailStyle = kVnItemDetail | kFrStyleHidden;
constexpr uint32_t kSellStyle = 0x20000 | kFrStyleDisabled, kSellText = 1045;
constexpr uint32_t kExitStyle = 0x20000, kExitText = 967;
constexpr uint32_t kConfirmStyle = 0x254000, kConfirmText = 36303;
// The two label values go to UiMsgBoxSetLabel when Sell opens the box. They are separate from the
// button numbers below, which say which button gets which label.
constexpr uint32_t kConfirmYes = 25, kConfirmNo = 26;
// The message box's buttons: 6 confirms, 4 declines; it tells 9 to 11
// for buttons 4 to 6.
constexpr uint32_t kConfirmYesButton = 6, kConfirmNoButton = 4;
// The box reports a button as its number plus 5, so confirm button 6 arrives as 11. Decline button
// 4 arrives as 9, which OnNotifyChild ignores.
constexpr uint32_t kBoxNotifyYes = 11;
// A mask of two bits, 0x20000 and 0x10. Either one set in the item's flags is enough to ask first.
constexpr uint32_t kAskFlags = 0x20010;
constexpr uint32_t kNotEquipped = 9;
constexpr uint32_t kNameAllParts = 255;
// Bit in VnSell::flags that is set while a sale waits for its answer. Dialog messages that find it
// clear are ignored.
constexpr uint32_t kPending = 0x1;

constexpr uint32_t kEntryGoldStyle = 0x20000;
constexpr uint32_t kEntryQuantityTextStyle = 0x20000 | kFrStyleHidden;
constexpr uint32_t kEntryQuantityStyle = kFrStyleHidden;
constexpr uint32_t kQuantityText = 1044;

// Each rectangle is laid out for the 400 by 460 size given to VnBindTemplate: a left edge of 8
// plus a width of 384 leaves 8 on the right. The entry count is passed there as a literal 5, so a
// row added here needs that number raised too.
constexpr FrFormControlDef kSellPageForm[] = {
    {kVnSellHelp, 8, 8, 384, 24, 2 | 4 | 8, 0, 0},
    {kVnSellInventory, 8, 36, 384, 240, 2 | 4 | 8 | 1, 0, 0},
    {kVnSellDetail, 8, 280, 384, 120, 2 | 4 | 1, 0, 0},
    {kVnSellBtnSell, 180, 424, 100, 28, 4 | 1, 0, 0},
    {kVnSellBtnExit, 292, 424, 100, 28, 4 | 1, 0, 0},
};
constexpr FrFormControlDef kSellRowForm[] = {
    {kVnItemSelection, 0, 0, 380, 48, 2 | 4 | 8 | 1, 0, 0},
    {kVnItemImg, 4, 4, 40, 40, 2 | 8, 0, 0},
    {kVnItemName, 48, 4, 180, 40, 2 | 4 | 8 | 1, 0, 0},
    {kVnSellItemQuantityText, 232, 4, 44, 40, 4 | 8, 0, 0},
    {kVnSellItemGold, 280, 4, 96, 40, 4 | 8, 0, 0},
};
constexpr FrFormControlDef kSellDetailForm[] = {
    {kVnItemSelection, 0, 0, 384, 120, 2 | 4 | 8 | 1, 0, 0},
    {kVnItemImg, 4, 4, 56, 56, 2 | 8, 0, 0},
    {kVnItemName, 64, 4, 216, 56, 2 | 4 | 8, 0, 0},
    {kVnItemDesc, 4, 64, 276, 52, 2 | 4 | 8 | 1, 0, 0},
    {kVnSellItemGold, 284, 4, 96, 24, 4 | 8, 0, 0},
    {kVnSellItemQuantity, 236, 92, 144, 24, 4 | 1, 0, 0},
};

// The gold of a sale: what the server's values give, never beyond what a
// gold word holds.
uint32_t Total(uint32_t value, uint32_t quantity) {
    // Multiplying in 64 bits keeps the product from wrapping before it is capped. A value of
    // 100000 times 50000 is 5000000000, which comes back as 4294967295.
    return uint32_t(std::min<uint64_t>(uint64_t(value) * quantity, 0xFFFFFFFFu));
}

// One class serves both the inventory rows and the larger detail entry, and Detail() tells them
// apart. Rows show the stack size as text, while the detail entry has a quantity control the
// player can change.
class VnSellItem : public VnItem {
public:
    static constexpr const char *kProcName = "VnSellItem";

    // The children are created first, then Build and the matching template run, and an item given
    // at creation is set last, when the controls that show it exist.
    void OnInitialize() {
        VnCreateGold(frame, kEntryGoldStyle, kVnSellItemGold, u"Gold");
        if (Detail()) {
            FrCreate(frame, kEntryQuantityStyle, kVnSellItemQuantity, CtlInstanceProc<VnQuantity>, 0, u"QuantityEdit");
        } else {
            // The row's quantity text starts hidden, like the detail entry's control, and Refresh
            // shows it for a stack of more than one.
            const HFrame text =
                FrCreate(frame, kEntryQuantityTextStyle, kVnSellItemQuantityText, CtlTextProc, 0, u"TxtQuantity");
            CtlMsg75Set(text, 16);
        }
        Build();
        if (Detail())
            VnBindTemplate(frame, u"VnSell-Item-Detail", {384, 120}, 6, kSellDetailForm);
        else
            VnBindTemplate(frame, u"VnSell-Item", {380, 48}, 5, kSellRowForm);
        if (m_hasCreateItem)
            SetItem(m_createItem);
    }

    // Brings quantity and gold in line with the item. A nonzero reset puts the detail entry back
    // to the whole stack; zero keeps the number the player has chosen.
    void Refresh(uint32_t reset) override {
        BaseRefresh();
        const uint32_t q = ItCliItemGetQuantity(item);
        uint32_t chosen = q;
        if (Detail()) {
            const HFrame quantity = FrGetChild(frame, kVnSellItemQuantity);
            // The maximum is sent before the value is set or read, so the control already knows
            // the current stack size and any adjustment it makes is included in the gold shown
            // below.
            FrSendMsg(quantity, kVnQuantityMsgMaximum, UiWord<kVnQuantityMsgMaximum>(q), nullptr);
            if (reset)
                FrSendMsg(quantity, kVnQuantityMsgValue, UiWord<kVnQuantityMsgValue>(q), nullptr);
            else
                chosen = VnQuantityGetValue(quantity);
            FrShow(quantity, q > 1 ? 1 : 0);
        } else if (const HFrame text = FrGetChild(frame, kVnSellItemQuantityText)) {
            // For a single item the old text is left in place, because the text is hidden right
            // after.
            if (q > 1)
                CtlTextSetText(text, TextEncodeIdParams(kQuantityText, {{1, q}}));
            FrShow(text, q > 1 ? 1 : 0);
        }
        // A row always prices its whole stack, while the detail entry prices the chosen part. With
        // a value of 25 and a stack of 10 the row shows 250, and the detail entry shows 100 when 4
        // are chosen.
        ShowGold(chosen);
    }

    // A changed quantity only needs new gold, so this skips Refresh and uses the new number
    // carried in the notification's data.
    void OnNotifyChild(FrNotifyRecord &n) {
        if (n.childId == kVnSellItemQuantity && n.code == kVnQuantityNotifyChanged)
            ShowGold(uint32_t(n.data));
    }

    // The page asks the detail entry for the quantity to sell through this message, and the answer
    // is written to out. An entry without a quantity control answers 1. Other messages go on to
    // VnItem.
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        if (msg->id == kVnSellItemMsgQuantity) {
            const HFrame quantity = FrGetChild(frame, kVnSellItemQuantity);
            ASSERTMSG(quantity, "VnSellItem: no quantity control");
            ASSERTMSG(out, "VnSellItem: no answer word");
            if (out)
                *static_cast<uint32_t *>(out) = quantity ? VnQuantityGetValue(quantity) : 1;
            return true;
        }
        return VnItem::OnMessage(msg, value, out);
    }

private:
    void ShowGold(uint32_t quantity) {
        // Uses the same value and the same cap as SellNow, so the gold shown is computed the same
        // way as the total sent with the sale.
        VnShowGold(FrGetChild(frame, kVnSellItemGold), Total(VnSellItemValue(item), quantity));
    }
};

// The page keeps one selected item. A press on the sell button leads to Sell, which either opens a
// confirmation or goes straight to SellNow; the sale then stays pending until a dialog message
// reports a refusal or its completion.
class VnSell : public CUiCtl {
public:
    static constexpr const char *kProcName = "VnSell";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnCreate(uintptr_t param) override {
        // The parameter points to a word that holds the record's address, so there are two
        // pointers to follow. The record is only checked here and nothing from it is kept.
        const auto *word = reinterpret_cast<const uintptr_t *>(param);
        const auto *record = word ? reinterpret_cast<const VnPageOpenRecord *>(*word) : nullptr;
        ASSERTMSG(record, "VnSell: no page record");
        ASSERTMSG(!record || record->kind == kVnPageSell, "VnSell: another page's record");
    }

    void OnInitialize() {
        // The first message brings a refusal with its error code, the second the completion of a
        // sale. Both are handled in OnMessage.
        FrRegisterMsg(frame, UI_MSG_NPC_DIALOG_VALUE);
        FrRegisterMsg(frame, UI_MSG_NPC_DIALOG_CLOSE);
        FrCreate(frame, kHelpStyle, kVnSellHelp, CtlTextProc, reinterpret_cast<uintptr_t>(TextEncodeId(kHelpText)),
                 u"TxtHelp");
        FrCreate(frame, kDetailStyle, kVnSellDetail, CtlInstanceProc<VnSellItem>, 0, u"ItemDetail");
        FrCreate(frame, kSellStyle, kVnSellBtnSell, UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(kSellText)),
                 u"BtnSell");
        FrCreate(frame, kExitStyle, kVnSellBtnExit, UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(kExitText)),
                 u"BtnExit");
        // The inventory builds its rows from the same entry class as the detail. The struct is a
        // local, so it must be read during FrCreate. The inventory is created after the detail
        // entry and the sell button because Selected works on both.
        const VnInvInit init{0, nullptr, 0, CtlInstanceProc<VnSellItem>};
        FrCreate(frame, 0, kVnSellInventory, VnPlayerInventory, reinterpret_cast<uintptr_t>(&init), u"PlayerInventory");
        VnBindTemplate(frame, u"VnSell", {400, 460}, 5, kSellPageForm);
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        switch (n.childId) {
        case kVnSellInventory:
            // The two codes carry different data: a selection passes a pointer to the item id, an
            // activation the id itself. An activation counts only for the item already selected,
            // and it goes through the sell button so that it takes the same route as a click.
            if (n.code == kVnInvNotifySelected)
                Selected(reinterpret_cast<const uint32_t *>(n.data));
            else if (n.code == kVnInvNotifyActivated && selected && n.data == selected)
                CtlMsg70(FrGetChild(frame, kVnSellBtnSell));
            break;
        case kVnSellBtnSell:
            if (n.code == kCtlNotifyClicked)
                Sell();
            break;
        case kVnSellBtnExit:
            if (n.code == kCtlNotifyClicked)
                FrNotifyParent(frame, kVnNotifyClose, 0, nullptr);
            break;
        case kVnSellConfirm:
            // The box closes itself after either button.
            if (n.code == kBoxNotifyYes)
                SellNow();
            break;
        default:
            break;
        }
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id == UI_MSG_NPC_DIALOG_VALUE) {
            const uint32_t *error = UiArg<UI_MSG_NPC_DIALOG_VALUE>(value);
            // The first word is the page kind and the second the error code. The pending bit
            // limits this to a refusal of a sale this page sent.
            if (error && error[0] == kVnPageSell && (flags & kPending)) {
                flags &= ~kPending;
                // The dialog reuses one child id, so an earlier one has to go before the next is
                // created.
                if (const HFrame old = FrGetChild(frame, kVnSellDialog))
                    FrDestroy(old);
                UiMsgDlgCreate(frame, kVnSellDialog, TextEncodeId(VnErrorTextId(kVnPageSell, error[1])), 0, 0);
            }
        } else if (msg->id == UI_MSG_NPC_DIALOG_CLOSE) {
            const uint32_t *done = UiArg<UI_MSG_NPC_DIALOG_CLOSE>(value);
            if (done && done[0] == kVnPageSell && (flags & kPending)) {
                flags &= ~kPending;
                // A sound file constant of 0 means a completed sale plays nothing.
                if (kVnSellSoundFile)
                    UiPlaySound(FileIdName(kVnSellSoundFile).name, 0);
            }
        }
        return false;
    }

    uint32_t flags = 0;
    // Item id of the current selection, 0 when there is none. Selected is the only writer.
    uint32_t selected = 0;

private:
    // A null pointer or an id of 0 clears the selection.
    void Selected(const uint32_t *item) {
        // SellNow reads the selection at the moment the box is answered. If a box stayed open
        // across a change of selection, a yes would sell a different item from the one it named.
        if (const HFrame box = FrGetChild(frame, kVnSellConfirm))
            FrDestroy(box);
        const HFrame detail = FrGetChild(frame, kVnSellDetail);
        if (item && *item) {
            selected = *item;
            // An item with a value of 0 can still be selected and viewed, but the button stays
            // disabled for it.
            FrEnable(FrGetChild(frame, kVnSellBtnSell), VnSellItemValue(selected) != 0 ? 1 : 0);
            FrShow(detail, 1);
            FrSendMsg(detail, kVnItemMsgSetItem, UiWord<kVnItemMsgSetItem>(&selected), nullptr);
        } else {
            FrSendMsg(detail, kVnItemMsgClear, 0, nullptr);
            selected = 0;
            FrShow(detail, 0);
            FrEnable(FrGetChild(frame, kVnSellBtnSell), 0);
        }
    }

    void Sell() {
        ASSERTMSG(selected, "VnSell: selling without an item");
        if (!selected)
            return;
        if (!VnSellNeedsConfirmation(selected)) {
            SellNow();
            return;
        }
        if (const HFrame old = FrGetChild(frame, kVnSellConfirm))
            FrDestroy(old);
        // The name can be null, in which case the text is built with an empty one.
        const char16_t *name = ItCliItemGetName(selected, kNameAllParts, 0);
        const HFrame box = UiMsgBoxCreate(frame, kVnSellConfirm, kConfirmStyle,
                                          TextEncodeIdParams(kConfirmText, {{kTextParamFirstNested, name ? name : u""}}));
        UiMsgBoxSetLabel(box, kConfirmYesButton, kConfirmYes);
        UiMsgBoxSetLabel(box, kConfirmNoButton, kConfirmNo);
    }

    // Reached directly from Sell or from the confirmation box, so it checks the selection again
    // for itself.
    void SellNow() {
        ASSERTMSG(selected, "VnSell: selling without an item");
        if (!selected)
            return;
        // Starts at 1, which is what is sold if the detail entry gives no answer.
        uint32_t quantity = 1;
        FrSendMsg(FrGetChild(frame, kVnSellDetail), kVnSellItemMsgQuantity, 0, &quantity);
        uint32_t item = selected;
        // The item goes in the first list with its quantity, and the gold after it is the total: a
        // value of 25 and a quantity of 4 send 100. The buy page leaves this list empty and uses
        // the other one.
        ChCliVendorTransact(kVnPageSell, 0, 1, &item, &quantity, Total(VnSellItemValue(item), quantity), 0, nullptr,
                            nullptr);
        flags |= kPending;
    }
};

}  // namespace vn_sell

uintptr_t VnSellProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<vn_sell::VnSell>::Proc(msg, value, out);
}

// Returns 0 when there is no data for the item, which also disables the sell button in Selected.
uint32_t VnSellItemValue(uint32_t item) {
    const ItCliItemData *data = ItCliItemGetData(item);
    if (!data)
        return 0;
    // The value travels as a float; one beyond what the rounding takes is
    // already a whole number.
    const float f = float(data->word2);
    // A float holds whole numbers exactly only up to 16777216, so a value of 16777217 becomes
    // 16777216 here. Above the rounding limit the original word is returned unchanged.
    return f <= kMathRoundULimit ? MathRoundToUint(f) : data->word2;
}

// Any one ground is enough: customized, in an equip slot, a nonzero flag byte, or one of the ask
// bits. Missing item data drops only the last test.
uint32_t VnSellNeedsConfirmation(uint32_t item) {
    const ItCliItemData *data = ItCliItemGetData(item);
    return ItCliItemIsCustomized(item) || ItCliItemGetEquipSlot(item) != vn_sell::kNotEquipped ||
                   ItCliItemGetFlagByte(item) != 0 || (data && (data->flags & vn_sell::kAskFlags))
               ? 1
               : 0;
}
