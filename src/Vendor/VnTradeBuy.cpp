// The trader's buy page (page kind 12): the trader's offer with the prices
// the server sends, one batch of the selected item bought through a quote
// the server binds, and for a trader of upgrade components (category 257)
// a row of profession buttons that filters the offer.
#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/LogRate.h"
#include "Client/Char/ChCliAttrib.h"
#include "Client/Char/ChCliVendor.h"
#include "Client/It/ItCliApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/Controls/UiMsgDlgApi.h"
#include "Vendor/VendorInt.h"

namespace vn_trade_buy {

constexpr uint32_t kBtnStyle = 0x20000;
constexpr uint32_t kBuyText = 964, kExitText = 967, kQuoteText = 1050;
constexpr uint32_t kHelpText = 1051, kHelpOwnText = 99907, kHelpQuoteText = 1052;
constexpr uint32_t kGoldInvStyle = 0xc000;
constexpr uint32_t kGoldTextStyle = 0x28000, kGoldText = 1043;
constexpr uint32_t kGoldTextColor = 0xFFFFEAB8;
constexpr uint32_t kListStyle = 0x20000, kListContentStyle = 0x18000;
// The first category adds the profession buttons, the second only swaps the help text.
constexpr uint32_t kComponentsCategory = 257, kOwnHelpCategory = 14;
// Refusal code that makes Refused take the item's row out of the list while a quote is awaited.
constexpr uint32_t kRemovesRow = 10;
// The first button made gets the extra bit 0x80000; the rest share the other style.
constexpr uint32_t kFirstProfStyle = 0xc0100, kProfStyle = 0x40100;
// The list's forwarded notification.
constexpr uint32_t kListForwarded = 6;

// The profession buttons in their order: child id and profession.
struct ProfRow {
    // The profession does not follow from the child id: id 12 carries 9, id 11 carries 10, and id
    // 10 carries 8. Code that needs the profession has to go through this table or ask the button.
    uint32_t childId, profession;
    const char16_t *name;
};
// The ids must stay without gaps and in falling order, because OnNotifyChild uses the first and
// last rows as the bounds of the button range.
constexpr ProfRow kProfRows[] = {
    {13, 0, u"profBtn10"}, {12, 9, u"profBtn9"}, {11, 10, u"profBtn8"}, {10, 8, u"profBtn7"},
    {9, 7, u"profBtn6"},   {8, 6, u"profBtn5"}, {7, 5, u"profBtn4"},    {6, 4, u"profBtn3"},
    {5, 3, u"profBtn2"},   {4, 2, u"profBtn1"}, {3, 1, u"profBtn0"},
};

// The quote help and the detail entry share the area inside the background and are shown in turn.
// The profession places are 34 apart, from 8 to 348, and are filled only when the buttons were
// created.
constexpr FrFormControlDef kPageForm[] = {
    {kVnTradeBuyHelp, 8, 8, 384, 24, 2 | 4 | 8, 0, 0},
    {13, 8, 36, 32, 32, 2 | 8, 0, 0},
    {12, 42, 36, 32, 32, 2 | 8, 0, 0},
    {11, 76, 36, 32, 32, 2 | 8, 0, 0},
    {10, 110, 36, 32, 32, 2 | 8, 0, 0},
    {9, 144, 36, 32, 32, 2 | 8, 0, 0},
    {8, 178, 36, 32, 32, 2 | 8, 0, 0},
    {7, 212, 36, 32, 32, 2 | 8, 0, 0},
    {6, 246, 36, 32, 32, 2 | 8, 0, 0},
    {5, 280, 36, 32, 32, 2 | 8, 0, 0},
    {4, 314, 36, 32, 32, 2 | 8, 0, 0},
    {3, 348, 36, 32, 32, 2 | 8, 0, 0},
    {kVnTradeBuyList, 8, 72, 384, 200, 2 | 4 | 8 | 1, 0, 0},
    {kVnTradeBuyBackground, 8, 276, 384, 128, 2 | 4 | 1, 0, 0},
    {kVnTradeBuyHelpQuote, 12, 280, 376, 40, 2 | 4 | 1, 0, 0},
    {kVnTradeBuyDetail, 12, 280, 376, 120, 2 | 4 | 1, 0, 0},
    {kVnTradeBuyBtnQuote, 12, 372, 140, 28, 2 | 1, 0, 0},
    {kVnTradeBuyGoldText, 8, 428, 80, 24, 2 | 1, 0, 0},
    {kVnTradeBuyGoldInv, 92, 428, 80, 24, 2 | 1, 0, 0},
    {kVnTradeBuyBtnBuy, 180, 424, 100, 28, 4 | 1, 0, 0},
    {kVnTradeBuyBtnExit, 292, 424, 100, 28, 4 | 1, 0, 0},
};
// The known price and the unknown price have the same place in a row, so only one of them is meant
// to be visible at a time.
constexpr FrFormControlDef kRowForm[] = {
    {kVnItemSelection, 0, 0, 380, 48, 2 | 4 | 8 | 1, 0, 0},
    {kVnItemImg, 4, 4, 40, 40, 2 | 8, 0, 0},
    {kVnItemName, 48, 4, 196, 40, 2 | 4 | 8 | 1, 0, 0},
    {kVnTradeItemGoldLabel, 248, 4, 40, 40, 4 | 8, 0, 0},
    {kVnTradeItemGold, 292, 4, 84, 40, 4 | 8, 0, 0},
    {kVnTradeItemGoldUnknown, 292, 4, 84, 40, 4 | 8, 0, 0},
};
constexpr FrFormControlDef kDetailForm[] = {
    {kVnItemSelection, 0, 0, 376, 120, 2 | 4 | 8 | 1, 0, 0},
    {kVnItemImg, 4, 4, 56, 56, 2 | 8, 0, 0},
    {kVnItemName, 64, 4, 212, 56, 2 | 4 | 8, 0, 0},
    {kVnItemDesc, 4, 64, 272, 52, 2 | 4 | 8 | 1, 0, 0},
    {kVnTradeItemGold, 280, 4, 92, 24, 4 | 8, 0, 0},
};

// A purchase runs from kReady to kAwaitingQuote, kQuoted, kAwaitingPurchase and back to kReady.
// kInitial differs from kReady so that the first Reset makes a real state change, without a quote
// to cancel.
enum State : uint32_t { kQuoted = 0, kReady = 1, kAwaitingPurchase = 2, kAwaitingQuote = 3, kInitial = 4 };

// Serves the offer's rows and the detail entry. Unlike on the sell page, the price is not worked
// out from the item but arrives in a message.
class VnTradeBuyItem : public VnItem {
public:
    static constexpr const char *kProcName = "VnTradeBuyItem";

    void OnInitialize() {
        // The price controls come first, so that Build, the template and a possible SetItem find
        // them in place.
        VnTradeItemBuild(frame, Detail(), false);
        Build();
        if (Detail())
            VnBindTemplate(frame, u"VnTradeBuy-Item-Detail", {376, 120}, 5, kDetailForm);
        else
            VnBindTemplate(frame, u"VnTradeBuy-Item", {380, 48}, 6, kRowForm);
        if (m_hasCreateItem)
            SetItem(m_createItem);
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        if (msg->id == kVnTradeItemMsgPrice) {
            VnTradeItemShowPrice(frame, Detail(), UiArg<kVnTradeItemMsgPrice>(value));
            return true;
        }
        return VnItem::OnMessage(msg, value, out);
    }
};

// The page holds at most one quote at a time, and state decides which presses and server messages
// count. Reset is the common way back to kReady, after a purchase, a refusal, a new offer or a
// lost selection.
class VnTradeBuy : public CUiCtl {
public:
    static constexpr const char *kProcName = "VnTradeBuy";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnCreate(uintptr_t param) override {
        const auto *word = reinterpret_cast<const uintptr_t *>(param);
        const auto *head = word ? reinterpret_cast<const VnPageOpenRecord *>(*word) : nullptr;
        ASSERTMSG(head, "VnTradeBuy: no page record");
        ASSERTMSG(!head || head->kind == kVnPageTradeBuy, "VnTradeBuy: another page's record");
        // Without this part of the record the defaults stay: category 0, so no profession buttons,
        // and a batch of 1.
        if (const auto *record = VnPageStep<ChCliDialogWordsStep>(head)) {
            category = record->words[0];
            batchSize = record->words[1];
        }
    }

    void OnInitialize() {
        if (category == kComponentsCategory) {
            for (const ProfRow &row : kProfRows) {
                // Comparing the address with the start of the table picks out the first row
                // without a counter.
                const HFrame button = FrCreate(frame, &row == kProfRows ? kFirstProfStyle : kProfStyle, row.childId,
                                               VnProfessionButton, 0, row.name);
                FrSendMsg(button, kVnProfessionMsgSet, UiWord<kVnProfessionMsgSet>(row.profession), nullptr);
            }
            // Only says that the buttons exist; it does not hold the chosen profession.
            professionFilter = 1;
        }
        // The panel encloses the quote help and the detail entry, with a margin of 4 on each side,
        // and is ordered apart from them as their backdrop.
        const HFrame back = FrCreate(frame, 0, kVnTradeBuyBackground, CtlDefProc, 0, u"QuoteBackground");
        FrPushProc(back, UiCtlPanelProc, 0);
        FrSetMouseFlags(back, 0, ~0u);
        FrSetOrder(back, -1);
        Button(kVnTradeBuyBtnBuy, kBuyText, u"BtnBuy");
        Button(kVnTradeBuyBtnExit, kExitText, u"BtnExit");
        Button(kVnTradeBuyBtnQuote, kQuoteText, u"BtnRequestQuote");
        VnShowGold(VnCreateGold(frame, kGoldInvStyle, kVnTradeBuyGoldInv, u"GoldInv"),
                   ItCliGetGoldCharacter());
        FrCreate(frame, kVnItemDetail, kVnTradeBuyDetail, CtlInstanceProc<VnTradeBuyItem>, 0, u"ItemDetail");
        const CtlViewChildDesc content{kListContentStyle, CtlFrameListSelProc, 0};
        const HFrame view =
            FrCreate(frame, kListStyle, kVnTradeBuyList, UiCtlViewProc, reinterpret_cast<uintptr_t>(&content), u"ListItems");
        FrPushProc(view, UiCtlPanelProc, 0);
        const HFrame goldText = FrCreate(frame, kGoldTextStyle, kVnTradeBuyGoldText, CtlTextProc,
                                         reinterpret_cast<uintptr_t>(TextEncodeId(kGoldText)), u"TxtGoldLabel");
        // The message takes the address of the color, so the value is a constant with static
        // lifetime and not a local.
        FrSendMsg(goldText, 74, reinterpret_cast<uintptr_t>(&kGoldTextColor), nullptr);
        const uint32_t help = category == kOwnHelpCategory ? kHelpOwnText : kHelpText;
        FrCreate(frame, 0, kVnTradeBuyHelp, CtlTextProc, reinterpret_cast<uintptr_t>(TextEncodeId(help)), u"TxtHelp");
        FrCreate(frame, 0, kVnTradeBuyHelpQuote, CtlTextProc,
                 reinterpret_cast<uintptr_t>(TextEncodeId(kHelpQuoteText)), u"TxtHelpQuote");
        VnBindTemplate(frame, u"VnTradeBuy", {400, 460}, uint32_t(sizeof kPageForm / sizeof kPageForm[0]), kPageForm);
        // Runs after the last child is created because it enables, shows and clears several of
        // them. It also hides the detail entry, whose creation style does not include the hidden
        // bit.
        Reset();
        // Registered last, so the handlers for these messages work on a complete page.
        FrRegisterMsg(frame, UI_MSG_NPC_DIALOG_VALUE);
        FrRegisterMsg(frame, UI_MSG_OFFER_PRICES);
        FrRegisterMsg(frame, UI_MSG_NPC_DIALOG_CLOSE);
        FrRegisterMsg(frame, UI_MSG_OFFER_VALUES);
        FrRegisterMsg(frame, UI_MSG_ITEM_GOLD_CHARACTER);
    }

    // Closing the page gives up a quote that is held or still being asked for. A purchase already
    // sent is left to run.
    void OnDestroy() override { CancelIfOpen(); }

    void OnNotifyChild(FrNotifyRecord &n) override {
        // The table's last row gives the lowest id, 3, and its first row the highest, 13. This
        // range returns before the switch, so no other child of the page may use an id in it.
        if (n.childId >= kProfRows[10].childId && n.childId <= kProfRows[0].childId) {
            if (n.code == kCtlNotifyChecked)
                FilterByProfession(VnProfessionButtonGet(n.sender));
            return;
        }
        switch (n.childId) {
        case kVnTradeBuyList:
            // Losing the selection drops the quote, except while a purchase is awaited: resetting
            // then would make the page ignore the answer.
            if (n.code == kCtlListNotifyCleared) {
                if (state != kAwaitingPurchase)
                    Reset();
            } else if (n.code == kCtlListNotifySelected) {
                // Outside kReady a new selection leaves the quote button disabled, since only one
                // quote can be under way.
                FrEnable(FrGetChild(frame, kVnTradeBuyBtnQuote), state == kReady ? 1 : 0);
            } else if (n.code == kListForwarded) {
                // The list passes on a row's own notification in this record. A double press on a
                // row acts like a press on the quote button, and only when a quote may be asked
                // for.
                const auto *row = reinterpret_cast<const CtlFrameListNotify *>(n.data);
                if (row && row->code == kVnItemNotifyDoublePressed && state == kReady)
                    CtlMsg70(FrGetChild(frame, kVnTradeBuyBtnQuote));
            }
            break;
        case kVnTradeBuyBtnQuote:
            if (n.code == kCtlNotifyClicked)
                RequestQuote();
            break;
        case kVnTradeBuyBtnBuy:
            if (n.code == kCtlNotifyClicked)
                Buy();
            break;
        case kVnTradeBuyBtnExit:
            if (n.code == kCtlNotifyClicked)
                FrNotifyParent(frame, kVnNotifyClose, 0, nullptr);
            break;
        default:
            break;
        }
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        // The page's own message is answered with true. The registered server messages below
        // return false after they are handled.
        case kVnMsgRefreshPage:
            Reset();
            return true;
        case UI_MSG_OFFER_PRICES:
            Offer(UiArg<UI_MSG_OFFER_PRICES>(value));
            return false;
        case UI_MSG_OFFER_VALUES:
            QuoteReceived(UiArg<UI_MSG_OFFER_VALUES>(value));
            return false;
        case UI_MSG_ITEM_GOLD_CHARACTER:
            VnShowGold(FrGetChild(frame, kVnTradeBuyGoldInv), ItCliGetGoldCharacter());
            // The test must come first because CanAfford needs a quote. With a price of 500, gold
            // going from 450 to 500 enables the button.
            if (state == kQuoted)
                FrEnable(FrGetChild(frame, kVnTradeBuyBtnBuy), CanAfford() ? 1 : 0);
            return false;
        case UI_MSG_NPC_DIALOG_CLOSE: {
            const uint32_t *done = UiArg<UI_MSG_NPC_DIALOG_CLOSE>(value);
            if (done && done[0] == kVnPageTradeBuy && state == kAwaitingPurchase) {
                // The row takes over the price just paid. This has to happen before Reset, which
                // sets the item and the price to 0.
                if (const HFrame row = FrGetChild(List(), int32_t(quotedItem)))
                    FrSendMsg(row, kVnTradeItemMsgPrice, UiWord<kVnTradeItemMsgPrice>(quotedPrice), nullptr);
                Reset();
                if (kVnTradeBuySoundFile)
                    UiPlaySound(FileIdName(kVnTradeBuySoundFile).name, 0);
            }
            return false;
        }
        case UI_MSG_NPC_DIALOG_VALUE: {
            const uint32_t *error = UiArg<UI_MSG_NPC_DIALOG_VALUE>(value);
            // Refusals are of interest only while an answer is outstanding; in other states they
            // are ignored.
            if (error && error[0] == kVnPageTradeBuy && (state == kAwaitingPurchase || state == kAwaitingQuote))
                Refused(error[1]);
            return false;
        }
        default:
            return false;
        }
    }

    // Set when the quote is requested, not when it arrives, so that the answer can be matched
    // against it. It is 0 when no quote is in play.
    uint32_t quotedItem = 0;
    // Meaningful only from the quote's arrival until the next Reset.
    uint32_t quotedPrice = 0;
    uint32_t professionFilter = 0;
    uint32_t batchSize = 1;
    uint32_t state = kInitial;
    uint32_t category = 0;

private:
    void Button(uint32_t id, uint32_t text, const char16_t *name) {
        FrCreate(frame, kBtnStyle, id, UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(text)), name);
    }
    HFrame List() const { return CtlViewGetContent(FrGetChild(frame, kVnTradeBuyList)); }
    // Row ids in this list are item ids, so the result is the selected item itself, or 0 for none.
    uint32_t Selected() const {
        uint32_t row = 0;
        return CtlFrameListGetSelection(List(), &row) ? row : 0;
    }
    bool CanAfford() const {
        ASSERTMSG(state == kQuoted, "VnTradeBuy: affordability without a quote");
        return ItCliGetGoldCharacter() >= quotedPrice;
    }
    // Covers the two states in which a quote is requested or held. It reads state, so it has to be
    // called before state is changed.
    void CancelIfOpen() {
        if (state == kQuoted || state == kAwaitingQuote)
            ChCliVendorCancelQuote(kVnPageTradeBuy);
    }

    // Works in two parts: the quote is dropped only when the page is not yet ready, but the
    // controls are set every time, so calling it twice does no harm and sends no second cancel.
    void Reset() {
        if (state != kReady) {
            CancelIfOpen();
            state = kReady;
            quotedItem = 0;
            quotedPrice = 0;
        }
        FrEnable(FrGetChild(frame, kVnTradeBuyBtnBuy), 0);
        const HFrame quote = FrGetChild(frame, kVnTradeBuyBtnQuote);
        // The selection may survive a reset, and then the same item can be quoted again at once.
        FrEnable(quote, Selected() ? 1 : 0);
        FrShow(quote, 1);
        const HFrame detail = FrGetChild(frame, kVnTradeBuyDetail);
        FrSendMsg(detail, kVnItemMsgClear, 0, nullptr);
        FrShow(detail, 0);
        FrShow(FrGetChild(frame, kVnTradeBuyHelpQuote), 1);
    }

    // The message holds two arrays read side by side: entriesA gives the item and entriesB the
    // price at the same index. An offer for another page or without either array is ignored.
    void Offer(const ChCliOfferPricesMsg *offer) {
        if (!offer || offer->byteValue != kVnPageTradeBuy || !offer->entriesA || !offer->entriesB)
            return;
        // Drops a quote that belongs to the old offer before its rows are removed.
        Reset();
        const HFrame list = List();
        FrSendMsg(list, 70, 0, nullptr);
        for (uint32_t i = 0; i < offer->count; ++i) {
            const uint32_t item = offer->entriesA[i];
            // Row ids are item ids: 0 and an item offered twice name no new row.
            if (!item || FrGetChild(list, int32_t(item))) {
                LogRateLimited(1, __FILE__, __LINE__, "Vendor: trader item %u offered again or as none, listed once",
                               item);
                continue;
            }
            const uint32_t init[1] = {item};
            // The item id is used as the row id, which lets later steps find the row with
            // FrGetChild. The init word is a local of this pass, so the row must read it while it
            // is created.
            const HFrame row =
                CtlFrameListAddRow(list, 0, item, CtlInstanceProc<VnTradeBuyItem>, reinterpret_cast<uintptr_t>(init));
            FrSendMsg(row, kVnItemMsgSetBatch, UiWord<kVnItemMsgSetBatch>(batchSize), nullptr);
            FrSendMsg(row, kVnTradeItemMsgPrice, UiWord<kVnTradeItemMsgPrice>(offer->entriesB[i]), nullptr);
        }
        // Without the profession buttons the whole offer stays visible.
        if (!professionFilter)
            return;
        // A new offer starts filtered to the player's own primary profession. If that is 0, the
        // button for 0 is checked and the items without a profession are shown.
        const uint32_t own = ChCliAgentGetPrimaryProfession(ChCliGetControlledAgentId());
        for (const ProfRow &r : kProfRows)
            CtlMsg71Set(FrGetChild(frame, r.childId), r.profession == own ? 1 : 0);
        FilterByProfession(own);
    }

    // Profession 0 selects the items that have none, which may be stored as 0 or as
    // kVnProfessionNone. Any other number must match exactly: with 6, an item of profession 6 is
    // shown and one of profession 0 is hidden.
    void FilterByProfession(uint32_t p) {
        const HFrame list = List();
        for (HFrame row = FrGetRelative(list, kFrRelSiblingFirst, 0); row;
             row = FrGetRelative(list, kFrRelSiblingNext, row)) {
            const uint32_t item = VnItemGetItem(row);
            const uint32_t q = ItCliItemGetProfession(item);
            const bool show = p == 0 ? (q == 0 || q == kVnProfessionNone) : q == p;
            // Rows are hidden and not removed, so another button can bring them back without a new
            // offer.
            CtlFrameListShowRow(list, uint32_t(FrGetChildId(row)), show ? 1 : 0);
        }
    }

    // Takes the page from kReady to kAwaitingQuote for the selected item. The button is disabled
    // to prevent a second request before the answer.
    void RequestQuote() {
        const uint32_t item = Selected();
        ASSERTMSG(state == kReady && item, "VnTradeBuy: a quote asked for out of turn");
        if (state != kReady || !item)
            return;
        uint32_t wanted = item;
        ChCliVendorRequestQuote(kVnPageTradeBuy, 0, 0, 0, nullptr, 0, 1, &wanted);
        FrEnable(FrGetChild(frame, kVnTradeBuyBtnQuote), 0);
        state = kAwaitingQuote;
        quotedItem = item;
    }

    void QuoteReceived(const uint32_t *quote) {
        // The first word must name the item that was asked for. An answer that comes after a
        // reset, or for an earlier request, is dropped here.
        if (!quote || state != kAwaitingQuote || quote[0] != quotedItem)
            return;
        const HFrame row = FrGetChild(List(), int32_t(quotedItem));
        ASSERTMSG(row, "VnTradeBuy: a quote for an item without its row");
        if (!row)
            return;
        // Must be set before CanAfford is called below, which requires this state.
        state = kQuoted;
        quotedPrice = quote[1];
        uint32_t item = 0;
        // Asks the row for its item and hands that to the detail entry, which then gets the same
        // batch size as the rows and the quoted price.
        VnItemQueryItem(row, &item);
        const HFrame detail = FrGetChild(frame, kVnTradeBuyDetail);
        FrSendMsg(detail, kVnItemMsgSetItem, UiWord<kVnItemMsgSetItem>(&item), nullptr);
        FrSendMsg(detail, kVnItemMsgSetBatch, UiWord<kVnItemMsgSetBatch>(batchSize), nullptr);
        FrSendMsg(detail, kVnTradeItemMsgPrice, UiWord<kVnTradeItemMsgPrice>(quotedPrice), nullptr);
        // The quote button and the help text make way for the detail entry, which covers the same
        // area. Reset swaps them back.
        FrShow(FrGetChild(frame, kVnTradeBuyBtnQuote), 0);
        FrShow(FrGetChild(frame, kVnTradeBuyHelpQuote), 0);
        FrShow(detail, 1);
        FrEnable(FrGetChild(frame, kVnTradeBuyBtnBuy), CanAfford() ? 1 : 0);
    }

    // Buys at the quoted price, not at the price listed in the row. The quoted item and price are
    // kept until the answer comes, since the completion handler needs them.
    void Buy() {
        ASSERTMSG(state == kQuoted && quotedItem, "VnTradeBuy: a purchase out of turn");
        if (state != kQuoted || !quotedItem)
            return;
        uint32_t item = quotedItem;
        // The mirror image of a sale: the gold goes in front, the first item list is empty, and
        // the single bought item stands in the second.
        ChCliVendorTransact(kVnPageTradeBuy, quotedPrice, 0, nullptr, nullptr, 0, 1, &item, nullptr);
        state = kAwaitingPurchase;
        FrEnable(FrGetChild(frame, kVnTradeBuyBtnBuy), 0);
    }

    void Refused(uint32_t code) {
        // The dialog's child id is reused, so an earlier dialog is removed first.
        if (const HFrame old = FrGetChild(frame, kVnTradeBuyDialog))
            FrDestroy(old);
        // Code 10 says the quoted item is no longer offered; while a
        // purchase is awaited it is shown like any other refusal.
        if (code == kRemovesRow && state == kAwaitingQuote && quotedItem) {
            // Message 72 takes the row id, which in this list is the item id.
            FrSendMsg(List(), 72, quotedItem, nullptr);
        }
        UiMsgDlgCreate(frame, kVnTradeBuyDialog, TextEncodeId(VnErrorTextId(kVnPageTradeBuy, code)), 0, 0);
        // Comes last because the steps above still need the state and the quoted item. After a
        // refused quote request it also sends the cancel, since the state is still kAwaitingQuote.
        Reset();
    }
};

}  // namespace vn_trade_buy

uintptr_t VnTradeBuyProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<vn_trade_buy::VnTradeBuy>::Proc(msg, value, out);
}

// Gives outside callers the button table by position: index 0 returns child 13 with profession 0,
// index 10 returns child 3 with profession 1. From index 11 on it returns 0 and leaves the
// profession unwritten. The pointer must not be null for a valid index.
uint32_t VnTradeBuyProfessionChild(uint32_t index, uint32_t *profession) {
    if (index >= sizeof vn_trade_buy::kProfRows / sizeof vn_trade_buy::kProfRows[0])
        return 0;
    *profession = vn_trade_buy::kProfRows[index].profession;
    return vn_trade_buy::kProfRows[index].childId;
}
