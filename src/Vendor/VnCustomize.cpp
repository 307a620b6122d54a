// The customize page (page kind 4): the player's items that may be bound
// to the own character, the chosen one with the fee, and the customization
// sent as a transaction that gives the item and the fee.
#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Client/Char/ChCliVendor.h"
#include "Client/It/ItCliApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/Controls/UiMsgDlgApi.h"
#include "Vendor/VendorInt.h"

// Named apart: the unity build shares one file between the pages.
namespace vn_customize {
namespace {

constexpr uint32_t kHelpStyle = 0x40000, kHelpText = 978;
constexpr uint32_t kDetailStyle = kVnItemDetail | kFrStyleHidden;
constexpr uint32_t kCustomizeStyle = 0x20000 | kFrStyleDisabled, kCustomizeText = 977;
constexpr uint32_t kExitStyle = 0x20000, kExitText = 967;
constexpr uint32_t kSelectorStyle = 0x1000;
constexpr uint32_t kEntryGoldStyle = 0x20000;
constexpr uint32_t kCustomizedStyle = 0x28000, kCustomizedFont = 2, kCustomizedText = 979;
constexpr uint32_t kCustomizedColor = 0xFFA0A0A0, kNameColor = 0xFFF0F0F0;
constexpr uint32_t kPending = 0x1;
constexpr uint32_t kShowFlag = 0x2000000;

constexpr FrFormControlDef kPageForm[] = {
    {kVnCustomizeHelp, 8, 8, 384, 24, 2 | 4 | 8, 0, 0},
    {kVnCustomizeInventory, 8, 36, 384, 240, 2 | 4 | 8 | 1, 0, 0},
    {kVnCustomizeDetail, 8, 280, 384, 120, 2 | 4 | 1, 0, 0},
    {kVnCustomizeBtnCustomize, 180, 424, 100, 28, 4 | 1, 0, 0},
    {kVnCustomizeBtnExit, 292, 424, 100, 28, 4 | 1, 0, 0},
};
constexpr FrFormControlDef kRowForm[] = {
    {kVnItemSelection, 0, 0, 380, 48, 2 | 4 | 8 | 1, 0, 0},
    {kVnItemImg, 4, 4, 40, 40, 2 | 8, 0, 0},
    {kVnItemName, 48, 4, 228, 40, 2 | 4 | 8 | 1, 0, 0},
    {kVnCustomizeItemCustomized, 280, 4, 96, 40, 4 | 8, 0, 0},
};
constexpr FrFormControlDef kDetailForm[] = {
    {kVnItemSelection, 0, 0, 384, 120, 2 | 4 | 8 | 1, 0, 0},
    {kVnItemImg, 4, 4, 56, 56, 2 | 8, 0, 0},
    {kVnItemName, 64, 4, 216, 56, 2 | 4 | 8, 0, 0},
    {kVnItemDesc, 4, 64, 276, 52, 2 | 4 | 8 | 1, 0, 0},
    {kVnCustomizeItemGold, 284, 4, 96, 24, 4 | 8, 0, 0},
};

// The customize entry: the item entry with the fee (detail) or the
// customized mark (list), and whether the item can be customized now.
class VnCustomizeItem : public VnItem {
public:
    static constexpr const char *kProcName = "VnCustomizeItem";

    void OnInitialize() {
        if (Detail()) {
            VnCreateGold(frame, kEntryGoldStyle, kVnCustomizeItemGold, u"Gold");
        } else {
            const HFrame mark = FrCreate(frame, kCustomizedStyle, kVnCustomizeItemCustomized, CtlTextProc,
                                         reinterpret_cast<uintptr_t>(TextEncodeId(kCustomizedText)), u"TxtCustomized");
            FrSetFont(mark, kCustomizedFont);
        }
        Build();
        if (Detail())
            VnBindTemplate(frame, u"VnCustomize-Item-Detail", {384, 120}, 5, kDetailForm);
        else
            VnBindTemplate(frame, u"VnCustomize-Item", {380, 48}, 4, kRowForm);
        FrRegisterMsg(frame, UI_MSG_ITEM_GOLD_CHARACTER);
        if (m_hasCreateItem)
            SetItem(m_createItem);
    }

    void Refresh(uint32_t reset) override {
        BaseRefresh();
        const uint32_t customized = item ? ItCliItemIsCustomized(item) : 0;
        const uint32_t color = customized ? kCustomizedColor : kNameColor;
        FrSendMsg(FrGetChild(frame, kVnItemName), 77, reinterpret_cast<uintptr_t>(&color), nullptr);
        if (const HFrame mark = FrGetChild(frame, kVnCustomizeItemCustomized))
            FrShow(mark, customized);
        Evaluate(reset != 0);
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        switch (msg->id) {
        case kVnCustomizeItemMsgFee:
            fee = UiArg<kVnCustomizeItemMsgFee>(value);
            VnShowGold(FrGetChild(frame, kVnCustomizeItemGold), fee);
            Evaluate(false);
            return true;
        case UI_MSG_ITEM_GOLD_CHARACTER:
            Evaluate(false);
            return false;
        default:
            return VnItem::OnMessage(msg, value, out);
        }
    }

    uint32_t possible = 0;
    uint32_t fee = 0;

private:
    void Evaluate(bool report) {
        const uint32_t now = item && ItCliGetGoldCharacter() >= fee && ItCliItemCanCustomize(item) ? 1 : 0;
        if (!report && now == possible)
            return;
        possible = now;
        if (Detail())
            FrNotifyParent(frame, kVnCustomizeNotifyPossible, possible, nullptr);
    }
};

class VnCustomize : public CUiCtl {
public:
    static constexpr const char *kProcName = "VnCustomize";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnCreate(uintptr_t param) override {
        const auto *word = reinterpret_cast<const uintptr_t *>(param);
        const auto *record = word ? reinterpret_cast<const VnPageOpenRecord *>(*word) : nullptr;
        ASSERTMSG(record, "VnCustomize: no page record");
        ASSERTMSG(!record || record->kind == kVnPageCustomize, "VnCustomize: another page's record");
        fee = record ? record->value : 0;
    }

    void OnInitialize() {
        FrRegisterMsg(frame, UI_MSG_NPC_DIALOG_VALUE);
        FrRegisterMsg(frame, UI_MSG_NPC_DIALOG_CLOSE);
        FrCreate(frame, kHelpStyle, kVnCustomizeHelp, CtlTextProc,
                 reinterpret_cast<uintptr_t>(TextEncodeId(kHelpText)), u"TxtHelp");
        FrCreate(frame, kDetailStyle, kVnCustomizeDetail, CtlInstanceProc<VnCustomizeItem>, 0, u"ItemDetail");
        FrCreate(frame, kCustomizeStyle, kVnCustomizeBtnCustomize, UiCtlBtnProc,
                 reinterpret_cast<uintptr_t>(TextEncodeId(kCustomizeText)), u"BtnCustomize");
        FrCreate(frame, kExitStyle, kVnCustomizeBtnExit, UiCtlBtnProc,
                 reinterpret_cast<uintptr_t>(TextEncodeId(kExitText)), u"BtnExit");
        const VnInvInit init{kSelectorStyle, CustomizeFilter, 0, CtlInstanceProc<VnCustomizeItem>};
        FrCreate(frame, 0, kVnCustomizeInventory, VnPlayerInventory, reinterpret_cast<uintptr_t>(&init),
                 u"PlayerInventory");
        VnBindTemplate(frame, u"VnCustomize", {400, 460}, 5, kPageForm);
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        switch (n.childId) {
        case kVnCustomizeInventory:
            if (n.code == kVnInvNotifySelected)
                Selected(reinterpret_cast<const uint32_t *>(n.data));
            else if (n.code == kVnInvNotifyActivated && selected && n.data == selected)
                CtlMsg70(FrGetChild(frame, kVnCustomizeBtnCustomize));
            break;
        case kVnCustomizeDetail:
            if (n.code == kVnCustomizeNotifyPossible)
                FrEnable(FrGetChild(frame, kVnCustomizeBtnCustomize), n.data == 1 ? 1 : 0);
            break;
        case kVnCustomizeBtnCustomize:
            if (n.code == kCtlNotifyClicked)
                Customize();
            break;
        case kVnCustomizeBtnExit:
            if (n.code == kCtlNotifyClicked)
                FrNotifyParent(frame, kVnNotifyClose, 0, nullptr);
            break;
        default:
            break;
        }
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id == UI_MSG_NPC_DIALOG_VALUE) {
            const uint32_t *error = UiArg<UI_MSG_NPC_DIALOG_VALUE>(value);
            if (error && error[0] == kVnPageCustomize && (flags & kPending)) {
                flags &= ~kPending;
                if (const HFrame old = FrGetChild(frame, kVnCustomizeDialog))
                    FrDestroy(old);
                UiMsgDlgCreate(frame, kVnCustomizeDialog,
                               TextEncodeId(VnErrorTextId(kVnPageCustomize, error[1])), 0, 0);
            }
        } else if (msg->id == UI_MSG_NPC_DIALOG_CLOSE) {
            const uint32_t *done = UiArg<UI_MSG_NPC_DIALOG_CLOSE>(value);
            if (done && done[0] == kVnPageCustomize && (flags & kPending)) {
                flags &= ~kPending;
                if (kVnCustomizeSoundFile)
                    UiPlaySound(FileIdName(kVnCustomizeSoundFile).name, 0);
            }
        }
        return false;
    }

    uint32_t fee = 0;
    uint32_t flags = 0;
    uint32_t selected = 0;

private:
    void Selected(const uint32_t *item) {
        const HFrame detail = FrGetChild(frame, kVnCustomizeDetail);
        if (item && *item) {
            selected = *item;
            FrSendMsg(detail, kVnItemMsgSetItem, UiWord<kVnItemMsgSetItem>(&selected), nullptr);
            FrSendMsg(detail, kVnCustomizeItemMsgFee, UiWord<kVnCustomizeItemMsgFee>(fee), nullptr);
            FrShow(detail, 1);
        } else {
            FrSendMsg(detail, kVnItemMsgClear, 0, nullptr);
            selected = 0;
            FrShow(detail, 0);
            FrEnable(FrGetChild(frame, kVnCustomizeBtnCustomize), 0);
        }
    }

    void Customize() {
        ASSERTMSG(selected, "VnCustomize: customizing without an item");
        // A double press reaches here with the button disabled: only an
        // item that can be customized now, once.
        if (!selected || (flags & kPending) || !ItCliItemCanCustomize(selected) || ItCliGetGoldCharacter() < fee)
            return;
        ChCliVendorTransact(kVnPageCustomize, fee, 1, &selected, nullptr, 0, 0, nullptr, nullptr);
        FrEnable(FrGetChild(frame, kVnCustomizeBtnCustomize), 0);
        flags |= kPending;
    }
};

}  // namespace
}  // namespace vn_customize

uintptr_t VnCustomizeProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<vn_customize::VnCustomize>::Proc(msg, value, out);
}

uint32_t CustomizeFilter(uint32_t item, uintptr_t) {
    const ItCliItemData *data = ItCliItemGetData(item);
    const bool shown = data && (data->flags & vn_customize::kShowFlag) && !ItCliItemIsCustomized(item) &&
                       ItCliItemGetFlagByte(item) == 0;
    return shown ? 0 : 1;
}
