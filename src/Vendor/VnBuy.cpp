// The merchant's buy page (page kind 1): the goods at fixed prices, the
// selected good in a detail entry with a quantity the carried gold limits,
// and the purchase sent to the game server.
#include <bit>
#include <cmath>

#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/LogRate.h"
#include "Base/rtl/Math.h"
#include "Client/Char/ChCliVendor.h"
#include "Client/It/ItCliApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/Controls/UiMsgDlgApi.h"
#include "Vendor/VendorInt.h"

namespace {

constexpr uint32_t kHelpStyle = 0x40000, kHelpText = 965;
constexpr uint32_t kGoldInvStyle = 0xc000;
constexpr uint32_t kGoldTextStyle = 0x28000, kGoldText = 1043;
constexpr uint32_t kGoldTextColor = 0xFFFFEAB8;  // 255, 234, 184, opaque
constexpr uint32_t kListStyle = 0x20000, kListContentStyle = 0x18000;
// The detail entry starts hidden and the buy button below starts disabled, because nothing is
// selected when the page opens.
constexpr uint32_t kDetailStyle = kVnItemDetail | kFrStyleHidden;
constexpr uint32_t kBuyStyle = 0x20000 | kFrStyleDisabled, kBuyText = 964;
constexpr uint32_t kExitStyle = 0x20000, kExitText = 967;

constexpr uint32_t kEntryGoldStyle = 0x20000;
constexpr uint32_t kEntryQuantityStyle = kFrStyleHidden;

constexpr uint32_t kStackable = 0x80000;
// The most that one purchase may hold, for stackable goods and for the others; SetLimits applies
// it after the limit set by the gold.
constexpr uint32_t kStackMax = 250, kSingleMax = 10;
// A bit in VnBuy::flags: set when a purchase is sent, cleared by the server's error or completion
// message.
constexpr uint32_t kPending = 0x1;

// The list's forwarded notification, its selection cleared and a row
// selected.
constexpr uint32_t kListForwarded = 6;

// The number of entries is repeated as a literal in the VnBindTemplate call, here 7, 4 for the row
// form and 6 for the detail form; adding an entry means changing both.
constexpr FrFormControlDef kBuyPageForm[] = {
    {kVnBuyHelp, 8, 8, 384, 24, 2 | 4 | 8, 0, 0},
    {kVnBuyList, 8, 36, 384, 232, 2 | 4 | 8 | 1, 0, 0},
    {kVnBuyDetail, 8, 272, 384, 120, 2 | 4 | 1, 0, 0},
    {kVnBuyGoldText, 8, 396, 120, 24, 2 | 1, 0, 0},
    {kVnBuyGoldInv, 132, 396, 120, 24, 2 | 1, 0, 0},
    {kVnBuyBtnBuy, 180, 424, 100, 28, 4 | 1, 0, 0},
    {kVnBuyBtnExit, 292, 424, 100, 28, 4 | 1, 0, 0},
};
constexpr FrFormControlDef kBuyRowForm[] = {
    {kVnItemSelection, 0, 0, 380, 48, 2 | 4 | 8 | 1, 0, 0},
    {kVnItemImg, 4, 4, 40, 40, 2 | 8, 0, 0},
    {kVnItemName, 48, 4, 228, 40, 2 | 4 | 8 | 1, 0, 0},
    {kVnBuyItemGold, 280, 4, 96, 40, 4 | 8, 0, 0},
};
constexpr FrFormControlDef kBuyDetailForm[] = {
    {kVnItemSelection, 0, 0, 384, 120, 2 | 4 | 8 | 1, 0, 0},
    {kVnItemImg, 4, 4, 56, 56, 2 | 8, 0, 0},
    {kVnItemName, 64, 4, 216, 56, 2 | 4 | 8, 0, 0},
    {kVnItemDesc, 4, 64, 276, 52, 2 | 4 | 8 | 1, 0, 0},
    {kVnBuyItemGold, 284, 4, 96, 24, 4 | 8, 0, 0},
    {kVnBuyItemQuantity, 236, 92, 144, 24, 4 | 1, 0, 0},
};

// A good's unit price at the factor. A good the item client does not know
// (yet) has no value to price: it cannot be bought rather than be free.
uint32_t GoodUnitPrice(uint32_t item, float factor, uint32_t *valid) {
    const ItCliItemData *data = ItCliItemGetData(item);
    if (!data) {
        *valid = 0;
        return 0;
    }
    // The item's word2 is the base value that the price is worked out from.
    return VnBuyUnitPrice(data->word2, factor, valid);
}

// A row's creation record: the item first, as every item entry reads it.
struct BuyItemInit {
    uint32_t item;
    const VnPageOpenRecord *record;
};

// The goods entry: the item entry with the price and, in the detail view,
// the quantity the player can afford.
class VnBuyItem : public VnItem {
public:
    static constexpr const char *kProcName = "VnBuyItem";

    // The price and quantity controls are made before the template that places them is bound, and
    // the item is set last, when everything that shows it exists.
    void OnInitialize() {
        VnCreateGold(frame, kEntryGoldStyle, kVnBuyItemGold, u"Gold");
        if (Detail())
            FrCreate(frame, kEntryQuantityStyle, kVnBuyItemQuantity, CtlInstanceProc<VnQuantity>, 0, u"QuantityEdit");
        Build();
        if (Detail())
            VnBindTemplate(frame, u"VnBuy-Item-Detail", {384, 120}, 6, kBuyDetailForm);
        else
            VnBindTemplate(frame, u"VnBuy-Item", {380, 48}, 4, kBuyRowForm);
        FrRegisterMsg(frame, UI_MSG_ITEM_GOLD_CHARACTER);
        if (m_hasCreateItem)
            SetItem(m_createItem);
    }

    // The limits come before the price, because the price needs the quantity that SetLimits
    // returns. A list row has no quantity control and shows the price of one.
    void Refresh(uint32_t reset) override {
        BaseRefresh();
        const uint32_t quantity = Detail() ? SetLimits(reset != 0) : 1;
        UpdatePrice(reset != 0, quantity);
    }

    void OnNotifyChild(FrNotifyRecord &n) {
        // The notice carries the new quantity, so it is used directly instead of asking the
        // control again.
        if (n.childId == kVnBuyItemQuantity && n.code == kVnQuantityNotifyChanged)
            UpdatePrice(false, uint32_t(n.data));
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        if (msg->id == kVnBuyItemMsgQuantity) {
            ASSERTMSG(item, "VnBuyItem: no item");
            ASSERTMSG(out, "VnBuyItem: no answer word");
            // The answer is 1 if the quantity control is missing, so the asker still gets a usable
            // count.
            const HFrame quantity = FrGetChild(frame, kVnBuyItemQuantity);
            ASSERTMSG(quantity, "VnBuyItem: no quantity control");
            if (out)
                *static_cast<uint32_t *>(out) = quantity ? VnQuantityGetValue(quantity) : 1;
            return true;
        }
        if (msg->id == UI_MSG_ITEM_GOLD_CHARACTER) {
            // Every entry registers for this message, but only a detail entry with an item depends
            // on the gold carried. Passing false keeps the quantity the player has chosen instead
            // of setting it back to 1.
            if (Detail() && item)
                UpdatePrice(false, SetLimits(false));
            return false;
        }
        return VnItem::OnMessage(msg, value, out);
    }

    // The last state reported to the page. It starts at 0, which matches the buy button's disabled
    // start.
    uint32_t affordable = 0;

private:
    // The unit price by the page's factor (1 when nobody answers); *valid
    // 0 for a good the server priced beyond what can be paid.
    uint32_t UnitPrice(uint32_t *valid) {
        float factor = 1.0f;
        // VnBuy writes its factor through the pointer. The detail entry's request reaches it
        // directly; a row's arrives wrapped in the list's forwarded notice.
        FrNotifyParent(frame, kVnBuyNotifyFactor, 0, &factor);
        return GoodUnitPrice(item, factor, valid);
    }

    // Sets the largest quantity on offer and returns the one now in force. With 1000 gold and a
    // unit price of 30 the gold allows 33: a stackable good keeps 33, any other is cut to 10.
    uint32_t SetLimits(bool reset) {
        uint32_t valid = 0;
        const uint32_t unit = UnitPrice(&valid);
        uint32_t max = 1;
        if (valid) {
            // A price of 0 would divide by zero; it counts as unlimited gold, leaving only the
            // stack limit to apply.
            max = unit ? ItCliGetGoldCharacter() / unit : 0xFFFFFFFFu;
            // The maximum never drops to 0, even when one piece is too dear. Whether the purchase
            // can be paid for is decided in UpdatePrice.
            if (max < 1)
                max = 1;
            const ItCliItemData *data = ItCliItemGetData(item);
            const uint32_t limit = data && (data->flags & kStackable) ? kStackMax : kSingleMax;
            if (max > limit)
                max = limit;
        }
        const HFrame quantity = FrGetChild(frame, kVnBuyItemQuantity);
        if (!quantity)
            return 1;
        // The maximum is sent before the value is set or read, so that the quantity returned is
        // the one held under the new limit.
        FrSendMsg(quantity, kVnQuantityMsgMaximum, UiWord<kVnQuantityMsgMaximum>(max), nullptr);
        // With a maximum of 1 there is nothing to choose, so the control is hidden; its value can
        // still be read.
        FrShow(quantity, max > 1 ? 1 : 0);
        if (reset) {
            FrSendMsg(quantity, kVnQuantityMsgValue, UiWord<kVnQuantityMsgValue>(1), nullptr);
            return 1;
        }
        return VnQuantityGetValue(quantity);
    }

    void UpdatePrice(bool report, uint32_t quantity) {
        uint32_t valid = 0;
        const uint32_t total = UnitPrice(&valid) * quantity;
        if (Detail()) {
            // A good without a valid price has a total of 0, which any purse covers, so valid must
            // be tested as well or it would count as affordable.
            const uint32_t now = valid && ItCliGetGoldCharacter() >= total ? 1 : 0;
            // Report forces the notice even without a change. The page disables its buy button by
            // itself when the selection is cleared, so the stored state can differ from the
            // button's.
            if (report || now != affordable) {
                affordable = now;
                FrNotifyParent(frame, kVnBuyNotifyAffordable, affordable, nullptr);
            }
        }
        VnShowGold(FrGetChild(frame, kVnBuyItemGold), total);
    }
};

// The page holds the price factor and the entries ask it for it by notification. Selecting a row
// fills the detail entry, whose affordability notices switch the buy button; the outcome of a
// purchase comes back later as a dialog message.
class VnBuy : public CUiCtl {
public:
    static constexpr const char *kProcName = "VnBuy";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnCreate(uintptr_t param) override {
        // The parameter is the address of a word that in turn holds the record's address, hence
        // the two steps.
        const auto *word = reinterpret_cast<const uintptr_t *>(param);
        const auto *head = word ? reinterpret_cast<const VnPageOpenRecord *>(*word) : nullptr;
        ASSERTMSG(head, "VnBuy: no page record");
        ASSERTMSG(!head || head->kind == kVnPageBuy, "VnBuy: another page's record");
        // The server may send the kind in a message of another shape: the
        // page then lists nothing rather than read past the record.
        m_record = VnPageStep<ChCliDialogValueListStep>(head);
        // The value word holds the bits of a float, not a number to convert: 0x3F800000 means 1.0.
        // Without a record the factor stays 1.
        if (m_record)
            factor = std::bit_cast<float>(m_record->value);
    }

    void OnInitialize() {
        FrRegisterMsg(frame, UI_MSG_NPC_DIALOG_VALUE);
        FrRegisterMsg(frame, UI_MSG_NPC_DIALOG_CLOSE);
        FrRegisterMsg(frame, UI_MSG_ITEM_GOLD_CHARACTER);
        // Has to run while m_record is still set, since AddRows reads the goods from it.
        Build();
        m_record = nullptr;  // it lives for the broadcast that made the page
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        switch (n.childId) {
        case kVnBuyBtnBuy:
            if (n.code == kCtlNotifyClicked)
                Buy();
            break;
        case kVnBuyBtnExit:
            if (n.code == kCtlNotifyClicked)
                FrNotifyParent(frame, kVnNotifyClose, 0, nullptr);
            break;
        case kVnBuyList:
            ListNotified(n);
            break;
        case kVnBuyDetail:
            if (n.code == kVnBuyNotifyAffordable)
                FrEnable(FrGetChild(frame, kVnBuyBtnBuy), n.data ? 1 : 0);
            else if (n.code == kVnBuyNotifyFactor && n.out)
                *static_cast<float *>(n.out) = factor;
            break;
        default:
            break;
        }
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case UI_MSG_NPC_DIALOG_VALUE: {
            const uint32_t *error = UiArg<UI_MSG_NPC_DIALOG_VALUE>(value);
            // Word 0 is the page kind and word 1 the error. Only a reply to this page's own
            // outstanding purchase is shown; clearing the flag makes a repeated message do
            // nothing.
            if (error && error[0] == kVnPageBuy && (flags & kPending)) {
                flags &= ~kPending;
                // The dialog has a fixed child id, so one still open is removed before the next
                // takes that id.
                if (const HFrame old = FrGetChild(frame, kVnBuyDialog))
                    FrDestroy(old);
                UiMsgDlgCreate(frame, kVnBuyDialog, TextEncodeId(VnErrorTextId(kVnPageBuy, error[1])), 0, 0);
            }
            return false;
        }
        case UI_MSG_NPC_DIALOG_CLOSE: {
            const uint32_t *done = UiArg<UI_MSG_NPC_DIALOG_CLOSE>(value);
            // The purchase went through: the flag is cleared and the sound played, while the page
            // stays open for further purchases.
            if (done && done[0] == kVnPageBuy && (flags & kPending)) {
                flags &= ~kPending;
                UiPlaySound(FileIdName(kVnBuySoundFile).name, 0);
            }
            return false;
        }
        case UI_MSG_ITEM_GOLD_CHARACTER:
            // Only the gold total is updated here; the detail entry receives the same message
            // itself and works out its own limits.
            VnShowGold(FrGetChild(frame, kVnBuyGoldInv), ItCliGetGoldCharacter());
            return false;
        default:
            return false;
        }
    }

    uint32_t flags = 0;
    float factor = 1.0f;

private:
    // The child under kVnBuyList is the scrolling view; the rows belong to the content frame
    // inside it.
    HFrame List() const { return CtlViewGetContent(FrGetChild(frame, kVnBuyList)); }

    void Build() {
        FrCreate(frame, kHelpStyle, kVnBuyHelp, CtlTextProc, reinterpret_cast<uintptr_t>(TextEncodeId(kHelpText)),
                 u"TxtHelp");
        VnShowGold(VnCreateGold(frame, kGoldInvStyle, kVnBuyGoldInv, u"GoldInv"), ItCliGetGoldCharacter());
        const HFrame goldText = FrCreate(frame, kGoldTextStyle, kVnBuyGoldText, CtlTextProc,
                                         reinterpret_cast<uintptr_t>(TextEncodeId(kGoldText)), u"TxtGold");
        // The text's colour message takes the colour word's address.
        FrSendMsg(goldText, 74, reinterpret_cast<uintptr_t>(&kGoldTextColor), nullptr);
        const CtlViewChildDesc content{kListContentStyle, CtlFrameListSelProc, 0};
        const HFrame view =
            FrCreate(frame, kListStyle, kVnBuyList, UiCtlViewProc, reinterpret_cast<uintptr_t>(&content), u"ListItems");
        FrPushProc(view, UiCtlPanelProc, 0);
        FrCreate(frame, kDetailStyle, kVnBuyDetail, CtlInstanceProc<VnBuyItem>, 0, u"Detail");
        FrCreate(frame, kBuyStyle, kVnBuyBtnBuy, UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(kBuyText)),
                 u"BtnBuy");
        FrCreate(frame, kExitStyle, kVnBuyBtnExit, UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(kExitText)),
                 u"BtnExit");
        // The rows need the list view made above. The template is bound after them, once all seven
        // controls it places exist.
        AddRows();
        VnBindTemplate(frame, u"VnBuy", {400, 460}, 7, kBuyPageForm);
    }

    void AddRows() {
        const HFrame list = List();
        if (!m_record || !list)
            return;
        for (uint32_t i = 0; i < m_record->count; ++i) {
            const uint32_t good = m_record->entries[i];
            // The good's id is also its row's child id, so a lookup finds duplicates and two rows
            // can never share an id.
            if (FrGetChild(list, int32_t(good))) {
                LogRateLimited(1, __FILE__, __LINE__, "Vendor: good %u offered twice, listed once", good);
                continue;
            }
            // This record lasts for one pass of the loop and the page record is dropped after
            // Build, so a row must take what it needs while it is being created.
            const BuyItemInit init{good, &m_record->head};
            CtlFrameListAddRow(list, 0, good, CtlInstanceProc<VnBuyItem>, reinterpret_cast<uintptr_t>(&init));
        }
    }

    // Every row's price query passes here: the detail entry is looked up
    // only by the codes that use it.
    void ListNotified(const FrNotifyRecord &n) {
        if (n.code == kListForwarded) {
            const auto *row = reinterpret_cast<const CtlFrameListNotify *>(n.data);
            if (!row)
                return;
            // A double press is handed to the buy button instead of calling Buy() from here.
            if (row->code == kVnItemNotifyDoublePressed)
                CtlMsg70(FrGetChild(frame, kVnBuyBtnBuy));
            else if (row->code == kVnBuyNotifyFactor && row->out)
                *static_cast<float *>(row->out) = factor;
        } else if (n.code == kCtlListNotifyCleared) {
            const HFrame detail = FrGetChild(frame, kVnBuyDetail);
            // The detail entry is emptied as well as hidden, because Buy() takes the good from it
            // and not from the list.
            FrSendMsg(detail, kVnItemMsgClear, 0, nullptr);
            FrShow(detail, 0);
            FrEnable(FrGetChild(frame, kVnBuyBtnBuy), 0);
        } else if (n.code == kCtlListNotifySelected) {
            const HFrame row = FrGetChild(List(), int32_t(n.data));
            ASSERTMSG(row, "VnBuy: a selected row without its entry");
            if (!row)
                return;
            // Stays 0 if the row gives no answer.
            uint32_t good = 0;
            VnItemQueryItem(row, &good);
            const HFrame detail = FrGetChild(frame, kVnBuyDetail);
            // The message carries the address of the good's id, not the id itself. The entry is
            // filled before it is shown, and the buy button is left to its affordability notice.
            FrSendMsg(detail, kVnItemMsgSetItem, UiWord<kVnItemMsgSetItem>(&good), nullptr);
            FrShow(detail, 1);
        }
    }

    void Buy() {
        const HFrame detail = FrGetChild(frame, kVnBuyDetail);
        uint32_t good = VnItemGetItem(detail);
        ASSERTMSG(good, "VnBuy: buying without a good");
        if (!good)
            return;
        // One piece is assumed unless the detail entry answers otherwise.
        uint32_t quantity = 1;
        FrSendMsg(detail, kVnBuyItemMsgQuantity, 0, &quantity);
        uint32_t valid = 0;
        // The price is worked out again by the same function and factor as the one on display, so
        // the total sent agrees with it: 4 pieces at 25 are sent as 100.
        const uint32_t unit = GoodUnitPrice(good, factor, &valid);
        if (!valid)
            return;
        // The good and its quantity are passed as lists of one entry, hence the count of 1 and the
        // two addresses.
        ChCliVendorTransact(kVnPageBuy, unit * quantity, 0, nullptr, nullptr, 0, 1, &good, &quantity);
        flags |= kPending;
    }

    // Set only between OnCreate and the end of OnInitialize; later code must rely on factor and
    // the rows instead.
    const ChCliDialogValueListStep *m_record = nullptr;
};

}  // namespace

uintptr_t VnBuyProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<VnBuy>::Proc(msg, value, out);
}

// The price is twice the item's value times the factor, rounded: a value of 15 at factor 1.5 costs
// 45. *valid is written on both paths, so callers can test it whatever is returned.
uint32_t VnBuyUnitPrice(uint32_t value, float factor, uint32_t *valid) {
    const float x = float(value) * factor * 2.0f;
    // Written as a negated range test so that a NaN, which fails every comparison, is refused
    // along with negative and oversized results.
    if (!(x >= 0.0f && x <= kMathRoundULimit)) {
        // Server data: the item's value and the page's factor.
        LogRateLimited(1, __FILE__, __LINE__, "Vendor: a good of value %u at factor %f cannot be priced", value,
                       double(factor));
        *valid = 0;
        return 0;
    }
    *valid = 1;
    return MathRoundToUint(x);
}

namespace {
FrProc g_goldProc;
FrProc g_agentDollProc, g_characterDollProc;
}  // namespace

// VnCreateGold and VnShowGold each look at this procedure when called, so it must be set before
// the first gold control is made. A control created as plain text would otherwise be sent
// kVnGoldSetAmount.
void VnSetGoldProc(FrProc proc) {
    g_goldProc = proc;
}

// Either procedure may be null; the getters below then answer with CtlDefProc, so their callers
// always have one to create a frame with.
void VnSetDollProcs(FrProc agentDoll, FrProc characterDoll) {
    g_agentDollProc = agentDoll;
    g_characterDollProc = characterDoll;
}

FrProc VnAgentDollProc() {
    return g_agentDollProc ? g_agentDollProc : CtlDefProc;
}

FrProc VnCharacterDollProc() {
    return g_characterDollProc ? g_characterDollProc : CtlDefProc;
}

HFrame VnCreateGold(HFrame parent, uint32_t style, uint32_t id, const char16_t *name) {
    return FrCreate(parent, style, id, g_goldProc ? g_goldProc : CtlTextProc, 0, name);
}

void VnShowGold(HFrame gold, uint32_t amount) {
    // Callers pass the result of a child lookup straight in, so a missing control is simply
    // skipped.
    if (!gold)
        return;
    // The gold procedure takes the bare amount and shows it its own way; the plain text control
    // needs the amount formatted first.
    if (g_goldProc)
        FrSendMsg(gold, kVnGoldSetAmount, amount, nullptr);
    else
        CtlTextSetText(gold, ItCliFormatMoney(amount, 1));
}
