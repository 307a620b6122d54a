// The trader's sell page (page kind 13): the player's items of the
// trader's category with the prices the server reports, and one batch of
// the selected item sold through a quote the server binds: the player asks
// for a quote, the server names the price, the player confirms.
#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Client/Char/ChCliVendor.h"
#include "Client/It/ItCliApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/Controls/UiMsgDlgApi.h"
#include "Vendor/VendorInt.h"

namespace vn_trade_sell {

// Runs a sale as a small state machine: the page gathers price checks while its inventory list
// fills, then moves from ready to awaiting a quote, quoted, awaiting the sale and back to ready.
// Clicks, list notifications and server messages all go through VnTradeSell, which accepts a
// message only in the states it belongs to. Reset is the common way back to ready, and it
// withdraws an open quote on the way. VnTradeSellItem draws both the list rows and the detail
// view, taking batch size and price by message. The filter and the two item helpers at the end are
// free functions outside the namespace.
constexpr uint32_t kBtnStyle = 0x20000;
constexpr uint32_t kExitText = 967, kQuoteText = 1057, kSellText = 1045;
constexpr uint32_t kHelpText = 1058, kHelpQuoteText = 1059;
constexpr uint32_t kPriceChecksReserved = 32, kPriceChecksPerRequest = 16;

constexpr uint32_t kStackable = 0x80000;
constexpr uint32_t kQuantityText = 1044;
constexpr uint32_t kShortColor = 0xFFFC423B;  // 252, 66, 59: below a batch
constexpr uint32_t kBatchColor = 0xFFFFEAB8;  // 255, 234, 184

// The quote help and the detail start at the same point, 12, 284, and the quote button lies over
// the detail's lower edge (376 to 404). They fit together only because Reset shows the help and
// button while hiding the detail, and QuoteReceived does the reverse.
constexpr FrFormControlDef kPageForm[] = {
    {kVnTradeSellHelp, 8, 8, 384, 24, 2 | 4 | 8, 0, 0},
    {kVnTradeSellInventory, 8, 36, 384, 240, 2 | 4 | 8 | 1, 0, 0},
    {kVnTradeSellBackground, 8, 280, 384, 128, 2 | 4 | 1, 0, 0},
    {kVnTradeSellHelpQuote, 12, 284, 376, 40, 2 | 4 | 1, 0, 0},
    {kVnTradeSellDetail, 12, 284, 376, 120, 2 | 4 | 1, 0, 0},
    {kVnTradeSellBtnQuote, 12, 376, 140, 28, 2 | 1, 0, 0},
    {kVnTradeSellBtnSell, 180, 424, 100, 28, 4 | 1, 0, 0},
    {kVnTradeSellBtnExit, 292, 424, 100, 28, 4 | 1, 0, 0},
};
// The gold amount and its unknown text have the same rectangle, so just one of them may be
// visible; VnTradeItemShowPrice switches between them.
constexpr FrFormControlDef kRowForm[] = {
    {kVnItemSelection, 0, 0, 380, 48, 2 | 4 | 8 | 1, 0, 0},
    {kVnItemImg, 4, 4, 40, 40, 2 | 8, 0, 0},
    {kVnItemName, 48, 4, 150, 40, 2 | 4 | 8 | 1, 0, 0},
    {kVnTradeItemQuantity, 200, 4, 44, 40, 4 | 8, 0, 0},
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

// A round runs kInitial, kReady, kAwaitingQuote, kQuoted, kAwaitingSale and back to kReady.
// kInitial lasts only until the Reset in OnInitialize. kQuoted is 0, so a zeroed state would mean
// an open quote, not an idle page.
enum State : uint32_t { kQuoted = 0, kReady = 1, kAwaitingQuote = 2, kAwaitingSale = 3, kInitial = 4 };

// One class serves two layouts: Detail() picks the large view with description and gold, otherwise
// the item is a list row with quantity, label and gold.
class VnTradeSellItem : public VnItem {
public:
    static constexpr const char *kProcName = "VnTradeSellItem";

    void OnInitialize() {
        // The trade children are made before the base's Build and before either branch below, so
        // they exist by the time a template with their places is bound.
        VnTradeItemBuild(frame, Detail(), true);
        Build();
        if (m_hasCreateItem)
            SetItem(m_createItem);
        else
            BindTemplate();
    }

    // A non-zero reset binds the template again, since another item may need the other row
    // template. The detail has no quantity text and leaves after that.
    void Refresh(uint32_t reset) override {
        BaseRefresh();
        if (reset)
            BindTemplate();
        const HFrame text = FrGetChild(frame, kVnTradeItemQuantity);
        if (!text)
            return;
        const uint32_t quantity = ItCliItemGetQuantity(item);
        // A batch size of 0 counts as 1, which keeps the division below defined.
        const uint32_t size = batchSize ? batchSize : 1;
        // Whole batches only: 25 items in batches of 10 show 2 in the light colour, while 7 items
        // show 0 in the short colour. With a batch size of 1 the text is hidden for a single item,
        // as 1 would tell nothing.
        const uint32_t batches = quantity / size;
        FrShow(text, size > 1 || batches > 1 ? 1 : 0);
        CtlTextSetText(text, TextEncodeIdParams(kQuantityText, {{1, batches}}));
        FrSendMsg(text, 74, reinterpret_cast<uintptr_t>(quantity < size ? &kShortColor : &kBatchColor), nullptr);
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        if (msg->id == kVnTradeItemMsgPrice) {
            VnTradeItemShowPrice(frame, Detail(), UiArg<kVnTradeItemMsgPrice>(value));
            return true;
        }
        if (msg->id == kVnTradeItemMsgBatch) {
            // The new size must be stored before Refresh, which divides by it. The template stays,
            // because the batch size has no part in choosing it.
            batchSize = UiArg<kVnTradeItemMsgBatch>(value);
            SetTip();
            Refresh(0);
            return true;
        }
        return VnItem::OnMessage(msg, value, out);
    }

    uint32_t batchSize = 1;

private:
    void BindTemplate() {
        if (Detail()) {
            VnBindTemplate(frame, u"VnTradeSell-Item-Detail", {376, 120}, 5, kDetailForm);
            return;
        }
        // An item that is not set or has no data gets the non-stackable template. Both row
        // templates are given the same default form and differ by name alone.
        const ItCliItemData *data = item ? ItCliItemGetData(item) : nullptr;
        VnBindTemplate(frame,
                       data && (data->flags & kStackable) ? u"VnTradeSell-Item" : u"VnTradeSell-Item-NonStackable",
                       {380, 48}, 7, kRowForm);
    }
};

class VnTradeSell : public CUiCtl {
public:
    static constexpr const char *kProcName = "VnTradeSell";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnCreate(uintptr_t param) override {
        // The create parameter points to a word that in turn holds the record's address, hence the
        // two steps.
        const auto *word = reinterpret_cast<const uintptr_t *>(param);
        const auto *head = word ? reinterpret_cast<const VnPageOpenRecord *>(*word) : nullptr;
        ASSERTMSG(head, "VnTradeSell: no page record");
        ASSERTMSG(!head || head->kind == kVnPageTradeSell, "VnTradeSell: another page's record");
        // Word 0 of the dialogue step is the category and word 1 the batch size. Without that step
        // the category stays 0, which VnTradeSellFilter matches with nothing, and the batch size
        // stays 1.
        if (const auto *record = VnPageStep<ChCliDialogWordsStep>(head)) {
            category = record->words[0];
            batchSize = record->words[1];
        }
        ArrayGrow(&priceChecks, kPriceChecksReserved, 0);
    }

    void OnInitialize() {
        const HFrame back = FrCreate(frame, 0, kVnTradeSellBackground, CtlDefProc, 0, u"QuoteBackground");
        FrPushProc(back, UiCtlPanelProc, 0);
        FrSetMouseFlags(back, 0, ~0u);
        FrSetOrder(back, -1);
        Button(kVnTradeSellBtnExit, kExitText, u"BtnExit");
        Button(kVnTradeSellBtnQuote, kQuoteText, u"BtnRequestQuote");
        Button(kVnTradeSellBtnSell, kSellText, u"BtnSell");
        FrCreate(frame, kVnItemDetail, kVnTradeSellDetail, CtlInstanceProc<VnTradeSellItem>, 0, u"ItemDetail");
        // The list gets the filter together with the category to be passed to it, and the item
        // class above as the proc for its rows.
        const VnInvInit init{0, VnTradeSellFilter, category, CtlInstanceProc<VnTradeSellItem>};
        FrCreate(frame, 0, kVnTradeSellInventory, VnPlayerInventory, reinterpret_cast<uintptr_t>(&init),
                 u"PlayerInventory");
        FrCreate(frame, 0, kVnTradeSellHelp, CtlTextProc, reinterpret_cast<uintptr_t>(TextEncodeId(kHelpText)),
                 u"TxtHelp");
        FrCreate(frame, 0, kVnTradeSellHelpQuote, CtlTextProc,
                 reinterpret_cast<uintptr_t>(TextEncodeId(kHelpQuoteText)), u"TxtHelpQuote");
        VnBindTemplate(frame, u"VnTradeSell", {400, 460}, 8, kPageForm);
        // Entries reported while the list was being created have only queued their ids, as the
        // state was still kInitial. They are sent here in groups, before Reset makes the page
        // ready; from then on EntryAdded sends for itself.
        SendPriceChecks();
        Reset();
        FrRegisterMsg(frame, UI_MSG_NPC_DIALOG_VALUE);
        FrRegisterMsg(frame, UI_MSG_OFFER_PRICES);
        FrRegisterMsg(frame, UI_MSG_NPC_DIALOG_CLOSE);
        FrRegisterMsg(frame, UI_MSG_OFFER_VALUES);
        FrRegisterMsg(frame, UI_MSG_ITEM_REMOVED);
        FrRegisterMsg(frame, UI_MSG_ITEM_CHANGED);
    }

    void OnDestroy() override {
        // Closing the page withdraws a quote that is asked for or standing. A sale already sent is
        // not cancelled.
        CancelIfOpen();
        ArrayDestroy(&priceChecks);
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        switch (n.childId) {
        case kVnTradeSellInventory:
            // The data word differs by code: an added entry passes the item id itself, a selection
            // passes a pointer to the id, which may be null.
            if (n.code == kVnInvNotifyAdded)
                EntryAdded(uint32_t(n.data));
            else if (n.code == kVnInvNotifySelected)
                SelectionChanged(reinterpret_cast<const uint32_t *>(n.data));
            break;
        case kVnTradeSellBtnQuote:
            if (n.code == kCtlNotifyClicked)
                RequestQuote();
            break;
        case kVnTradeSellBtnSell:
            if (n.code == kCtlNotifyClicked)
                Sell();
            break;
        case kVnTradeSellBtnExit:
            if (n.code == kCtlNotifyClicked)
                FrNotifyParent(frame, kVnNotifyClose, 0, nullptr);
            break;
        default:
            break;
        }
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case kVnMsgRefreshPage:
            Reset();
            return true;
        case UI_MSG_OFFER_VALUES:
            QuoteReceived(UiArg<UI_MSG_OFFER_VALUES>(value));
            return false;
        case UI_MSG_OFFER_PRICES:
            PriceList(UiArg<UI_MSG_OFFER_PRICES>(value));
            return false;
        case UI_MSG_NPC_DIALOG_CLOSE: {
            const uint32_t *done = UiArg<UI_MSG_NPC_DIALOG_CLOSE>(value);
            // A sale can end by this message, by the item's removal or by its stack falling below
            // a batch. Whichever comes first sets the state to kReady, so the others no longer
            // match and the sound is played once.
            if (done && done[0] == kVnPageTradeSell && state == kAwaitingSale) {
                // Must come before Reset, which sets quotedItem and quotedPrice to 0. It leaves
                // the row showing the price just paid.
                SetEntryPrice(quotedItem, quotedPrice);
                Reset();
                PlaySaleSound();
            }
            return false;
        }
        case UI_MSG_NPC_DIALOG_VALUE: {
            const uint32_t *error = UiArg<UI_MSG_NPC_DIALOG_VALUE>(value);
            if (error && error[0] == kVnPageTradeSell && (state == kAwaitingQuote || state == kAwaitingSale)) {
                // The dialog has a fixed child id, so an earlier error still on show is destroyed
                // before the next one is created.
                if (const HFrame old = FrGetChild(frame, kVnTradeSellDialog))
                    FrDestroy(old);
                UiMsgDlgCreate(frame, kVnTradeSellDialog, TextEncodeId(VnErrorTextId(kVnPageTradeSell, error[1])), 0,
                               0);
                Reset();
            }
            return false;
        }
        case UI_MSG_ITEM_REMOVED: {
            const uint32_t *r = UiArg<UI_MSG_ITEM_REMOVED>(value);
            if (r)
                ItemRemoved(r[1]);
            return false;
        }
        case UI_MSG_ITEM_CHANGED: {
            const uint32_t *r = UiArg<UI_MSG_ITEM_CHANGED>(value);
            if (r)
                ItemChanged(r[0]);
            return false;
        }
        default:
            return false;
        }
    }

    uint32_t quotedItem = 0;
    uint32_t quotedPrice = 0;
    CArray<uint32_t> priceChecks;
    uint32_t selected = 0;
    uint32_t batchSize = 1;
    uint32_t state = kInitial;
    uint32_t category = 0;

private:
    void Button(uint32_t id, uint32_t text, const char16_t *name) {
        FrCreate(frame, kBtnStyle, id, UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(text)), name);
    }
    HFrame Inventory() const { return FrGetChild(frame, kVnTradeSellInventory); }
    // The list answers through the out pointer; entry starts at 0, so an answer that is not
    // written reads as no entry.
    HFrame EntryOf(uint32_t item) const {
        HFrame entry = 0;
        FrSendMsg(Inventory(), kVnInvMsgEntry, item, &entry);
        return entry;
    }
    void SetEntryPrice(uint32_t item, uint32_t price) {
        if (const HFrame entry = item ? EntryOf(item) : 0)
            FrSendMsg(entry, kVnTradeItemMsgPrice, UiWord<kVnTradeItemMsgPrice>(price), nullptr);
    }
    void PlaySaleSound() {
        if (kVnTradeSellSoundFile)
            UiPlaySound(FileIdName(kVnTradeSellSoundFile).name, 0);
    }

    void SendPriceChecks() {
        // Takes the ids from the end of the array, so that cutting the count is enough to drop
        // those sent. With 40 ids queued it sends 24 to 39, then 8 to 23, then 0 to 7. The second
        // argument, 1, marks a price check, where RequestQuote passes 0.
        while (priceChecks.count) {
            const uint32_t n = priceChecks.count < kPriceChecksPerRequest ? priceChecks.count : kPriceChecksPerRequest;
            ChCliVendorRequestQuote(kVnPageTradeSell, 1, 0, n, priceChecks.data + (priceChecks.count - n), 0, 0,
                                    nullptr);
            ArrayTruncate(&priceChecks, priceChecks.count - n);
        }
    }

    void EntryAdded(uint32_t item) {
        const HFrame entry = EntryOf(item);
        if (!entry)
            return;
        // The size goes out twice because two layers keep it: VnTradeSellItem hands the first
        // message on to VnItem and takes the second for its own batch count.
        FrSendMsg(entry, kVnItemMsgSetBatch, UiWord<kVnItemMsgSetBatch>(batchSize), nullptr);
        FrSendMsg(entry, kVnTradeItemMsgBatch, UiWord<kVnTradeItemMsgBatch>(batchSize), nullptr);
        uint32_t visible = 0;
        // Asks for prices only for entries the list reports as visible; visible starts at 0, so no
        // answer counts as hidden.
        FrSendMsg(Inventory(), kVnInvMsgVisible, item, &visible);
        if (!visible)
            return;
        ArrayPush(&priceChecks, item);
        if (state != kInitial)
            SendPriceChecks();
    }

    void SelectionChanged(const uint32_t *item) {
        // The choice is stored in every state, but while a sale is pending the page is left alone;
        // the Reset that ends the sale then works with the new selection. In the other states
        // after creation a new choice drops the old quote.
        selected = item ? *item : 0;
        if (state != kAwaitingSale && state != kInitial)
            Reset();
    }

    // With a batch of 10, a selected stack of 10 can be quoted and one of 9 cannot.
    bool CanRequest() const {
        return state == kReady && selected && ItCliItemGetQuantity(selected) >= batchSize;
    }

    void CancelIfOpen() {
        if (state == kQuoted || state == kAwaitingQuote)
            ChCliVendorCancelQuote(kVnPageTradeSell);
    }

    void Reset() {
        if (state != kReady) {
            // CancelIfOpen reads the state, so it has to run before the state becomes kReady; the
            // other way round no quote would ever be withdrawn.
            CancelIfOpen();
            state = kReady;
            quotedItem = 0;
            quotedPrice = 0;
        }
        const HFrame quote = FrGetChild(frame, kVnTradeSellBtnQuote);
        // This part runs even if the page was ready already, because SelectionChanged relies on it
        // to judge the quote button for the new selection.
        FrEnable(quote, CanRequest() ? 1 : 0);
        FrEnable(FrGetChild(frame, kVnTradeSellBtnSell), 0);
        FrShow(quote, 1);
        const HFrame detail = FrGetChild(frame, kVnTradeSellDetail);
        FrSendMsg(detail, kVnItemMsgClear, 0, nullptr);
        FrShow(detail, 0);
        FrShow(FrGetChild(frame, kVnTradeSellHelpQuote), 1);
    }

    void RequestQuote() {
        ASSERTMSG(state == kReady && selected, "VnTradeSell: a quote asked for out of turn");
        if (state != kReady || !selected)
            return;
        // The id is copied and kept in quotedItem, since selected may change while the server's
        // answer is on its way.
        uint32_t item = selected;
        ChCliVendorRequestQuote(kVnPageTradeSell, 0, 0, 1, &item, 0, 0, nullptr);
        FrEnable(FrGetChild(frame, kVnTradeSellBtnQuote), 0);
        state = kAwaitingQuote;
        quotedItem = item;
    }

    void QuoteReceived(const uint32_t *quote) {
        // Word 0 of the answer is the item and word 1 the price. An answer that comes after a
        // cancel, or for an item asked about earlier, is dropped here and changes nothing.
        if (!quote || state != kAwaitingQuote || quote[0] != quotedItem)
            return;
        const HFrame entry = EntryOf(quotedItem);
        ASSERTMSG(entry, "VnTradeSell: a quote for an item without its entry");
        if (!entry)
            return;
        quotedPrice = quote[1];
        state = kQuoted;
        uint32_t item = 0;
        VnItemQueryItem(entry, &item);
        const HFrame detail = FrGetChild(frame, kVnTradeSellDetail);
        FrSendMsg(detail, kVnItemMsgSetItem, UiWord<kVnItemMsgSetItem>(&item), nullptr);
        FrSendMsg(detail, kVnItemMsgSetBatch, UiWord<kVnItemMsgSetBatch>(batchSize), nullptr);
        FrSendMsg(detail, kVnTradeItemMsgPrice, UiWord<kVnTradeItemMsgPrice>(quotedPrice), nullptr);
        FrShow(FrGetChild(frame, kVnTradeSellBtnQuote), 0);
        FrShow(FrGetChild(frame, kVnTradeSellHelpQuote), 0);
        FrShow(detail, 1);
        FrEnable(FrGetChild(frame, kVnTradeSellBtnSell), 1);
    }

    void Sell() {
        ASSERTMSG(state == kQuoted && quotedItem, "VnTradeSell: a sale out of turn");
        if (state != kQuoted || !quotedItem)
            return;
        uint32_t item = quotedItem;
        // The quoted price is sent along with the item, so the sale refers to the sum the player
        // saw.
        ChCliVendorTransact(kVnPageTradeSell, 0, 1, &item, nullptr, quotedPrice, 0, nullptr, nullptr);
        state = kAwaitingSale;
        FrEnable(FrGetChild(frame, kVnTradeSellBtnSell), 0);
    }

    void PriceList(const ChCliOfferPricesMsg *prices) {
        // Arrays A and B run side by side: entry i of A is an item id and entry i of B its price.
        // Both must be there, and the list must be for this page kind.
        if (!prices || prices->byteValue != kVnPageTradeSell || !prices->entriesA || !prices->entriesB)
            return;
        for (uint32_t i = 0; i < prices->count; ++i)
            SetEntryPrice(prices->entriesA[i], prices->entriesB[i]);
    }

    void ItemRemoved(uint32_t item) {
        // A quote for an item that is gone is simply dropped, but during a pending sale the
        // removal is taken as the sale's success, hence the sound.
        if (item && item == quotedItem) {
            if (state == kQuoted || state == kAwaitingQuote) {
                Reset();
            } else if (state == kAwaitingSale) {
                Reset();
                PlaySaleSound();
            }
        }
        for (uint32_t i = 0; i < priceChecks.count; ++i) {
            if (priceChecks.data[i] == item) {
                // The last id fills the gap and the count drops by one, so 5, 6, 7 without 5
                // becomes 7, 6. The order of price checks has no meaning, so nothing needs to be
                // shifted.
                priceChecks.data[i] = priceChecks.data[priceChecks.count - 1];
                ArrayTruncate(&priceChecks, priceChecks.count - 1);
                break;
            }
        }
    }

    void ItemChanged(uint32_t item) {
        // Holds only if the quoted stack can no longer fill one batch. With a batch of 10, a drop
        // from 25 to 15 leaves a standing quote alone and a drop to 9 ends it.
        const bool short_ = item && item == quotedItem && ItCliItemGetQuantity(item) < batchSize;
        switch (state) {
        case kReady:
            if (item && item == selected)
                FrEnable(FrGetChild(frame, kVnTradeSellBtnQuote), CanRequest() ? 1 : 0);
            break;
        case kAwaitingSale:
            // A stack that still holds a full batch after the sale does not end the wait here; the
            // dialogue's close message does that.
            if (short_) {
                Reset();
                PlaySaleSound();
            }
            break;
        case kQuoted:
        case kAwaitingQuote:
            if (short_)
                Reset();
            break;
        default:
            break;
        }
    }
};

}  // namespace vn_trade_sell

uintptr_t VnTradeSellProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<vn_trade_sell::VnTradeSell>::Proc(msg, value, out);
}

// Returns 0 for an item to show and 1 for one to leave out. An item without data, or a category
// not listed below, is left out.
uint32_t VnTradeSellFilter(uint32_t item, uintptr_t category) {
    const ItCliItemData *data = ItCliItemGetData(item);
    if (!data)
        return 1;
    const uint32_t type = data->holdKind, flags = data->flags;
    bool shown = false;
    switch (category) {
    case 10: {
        uint32_t first = 0;
        const int32_t v = int32_t(ItCliItemGetModifier590(item, &first));
        // The modifier is compared as signed: negative values, 2 to 13 and 15 upwards pass, while
        // 0, 1 and 14 do not.
        shown = type == 10 && !(flags & 0x100) && (v < 0 || (v >= 2 && v != 14));
        break;
    }
    case 11: shown = type == 11 && !(flags & 0x100) && (flags & 0x20); break;
    case 14: shown = type == 14; break;
    case 31: shown = type == 31; break;
    case 257: shown = type == 8 && ItCliItemGetModifier603(item) == 0 && !(flags & 0x800000); break;
    // Categories 11 and 258 split the same type by flag 0x20: 11 demands it and 258 refuses it, so
    // no item appears in both.
    case 258: shown = type == 11 && !(flags & (0x100 | 0x20 | 0x20000)); break;
    default: break;
    }
    return shown ? 0 : 1;
}

// The detail gets just the gold control. A row's gold starts hidden, so until a first price
// arrives the unknown text stands in its place.
void VnTradeItemBuild(HFrame entry, bool detail, bool withQuantity) {
    constexpr uint32_t kLabelStyle = 0x8000, kGoldRowStyle = kFrStyleHidden, kGoldDetailStyle = 0x20000;
    constexpr uint32_t kLabelColor = 0xFFA0A0A0;  // 160, 160, 160, opaque
    VnCreateGold(entry, detail ? kGoldDetailStyle : kGoldRowStyle, kVnTradeItemGold, u"Gold");
    if (detail)
        return;
    const HFrame label = FrCreate(entry, kLabelStyle, kVnTradeItemGoldLabel, CtlTextProc,
                                  reinterpret_cast<uintptr_t>(TextEncodeId(withQuantity ? 1062 : 1053)),
                                  u"TxtGoldLabel");
    FrSendMsg(label, 74, reinterpret_cast<uintptr_t>(&kLabelColor), nullptr);
    FrCreate(entry, kLabelStyle, kVnTradeItemGoldUnknown, CtlTextProc,
             reinterpret_cast<uintptr_t>(TextEncodeId(withQuantity ? 1063 : 1054)), u"TxtGoldUnknown");
    if (withQuantity) {
        const HFrame quantity = FrCreate(entry, 0x20000, kVnTradeItemQuantity, CtlTextProc, 0, u"TxtQuantity");
        CtlMsg75Set(quantity, 16);
    }
}

void VnTradeItemShowPrice(HFrame entry, bool detail, uint32_t price) {
    const HFrame gold = FrGetChild(entry, kVnTradeItemGold);
    VnShowGold(gold, price);
    if (detail)
        return;
    // A price of 0 means not known: the gold is hidden and the unknown text shown. The detail has
    // no such text, so it returned above with its gold as set.
    FrShow(gold, price ? 1 : 0);
    FrShow(FrGetChild(entry, kVnTradeItemGoldUnknown), price ? 0 : 1);
}
