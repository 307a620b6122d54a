// The player trade window: a state machine over the trade client's answers
// that starts a request only while none waits, queues the removals the
// player asks for meanwhile, and never closes but through one cancel.
#include "Game/Items/GmTradeApi.h"

#include <algorithm>

#include "Base/files/File.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/Comm/CommCliApi.h"
#include "Client/It/ItCliApi.h"
#include "Client/Trade/TrdCliApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/Controls/UiMsgDlgApi.h"

namespace gm_trade {

// The k...Text... constants are text ids and go through TextEncodeId, TextAppendId or
// TextEncodeIdParams before they reach a control or the chat.
constexpr uint32_t kButtonStyle = 0x20300;
constexpr uint32_t kChannel = 10;
constexpr uint32_t kTextPrompt = 1108, kTextView = 1109, kTextDecline = 19, kTextTitle = 1099;
constexpr uint32_t kTextSubmit = 1107, kTextChange = 1102, kTextNone = 100298, kTextCancel = 24, kTextAccept = 35;
constexpr uint32_t kTextPartnerOffer = 1104, kTextPartnerStatus = 73528, kTextPartnerChanged = 1105;
constexpr uint32_t kTextWarnModified = 40466, kTextPlayerOffer = 1106;
constexpr uint32_t kTextPartnerLeft = 1103, kTextEnded = 1113, kTextGotLine = 1100, kTextGaveLine = 1101;
constexpr uint32_t kTextSeparator = 2, kTextListSeparator = 9;
constexpr uint32_t kTextConfirmNamed = 1110, kTextConfirmMarked = 77619, kTextConfirmEnd = 77620;
constexpr uint32_t kTextYes = 25, kTextNo = 26, kYesButton = 6, kNoButton = 4, kNotifyYes = 11;
constexpr uint32_t kConfirmStyle = 0x294030;
constexpr uint32_t kWarningColour = 0xFFFC423Bu;
constexpr uint32_t kSoundEnded = 134907, kSoundCompleted = 134909;
// These bits make up partnerFlags. A first offer gives 0x2. When it is withdrawn the flags become
// 0x1, and a second offer makes them 0x3, the one value that shows the modified-offer warning.
constexpr uint32_t kPartnerChanged = 0x1, kPartnerSubmitted = 0x2;
// Both are tested against ItCliItemData::flags. The first sorts an item into the second section of
// the accept question, the second makes the completion line name the item together with its
// quantity.
constexpr uint32_t kItemMarked = 0x40000000u, kItemCounted = 0x80000;
constexpr uint32_t kNoExtra = 1498;
constexpr uint32_t kNamePlain = 1, kNameCounted = 1027;
constexpr float kMinButton = 100.0f, kGoldRow = 14.0f;
// The embedded controls' messages.
enum : uint32_t {
    // The numbers overlap between controls: 70 is kCartAdd to a cart but kGoldAmount or
    // kGoldEditListen to a gold control, and notify code 6 comes from both the cart and the gold
    // edit. A value therefore means something only together with the child it is sent to or comes
    // from.
    kCartAdd = 70, kCartKeep = 71, kCartClear = 72, kCartUndo = 73, kCartLock = 74, kCartFreeze = 75,
    kGoldAmount = 70, kGoldEditListen = 70, kGoldEditGet = 71,
    kCartNotifyAdded = 6, kCartNotifyRemoved = 7, kGoldEditNotifyValue = 6,
};

// Borrowed, not copied: the table must outlive its use here. It is read when the trade children
// are created, so a later TradeSetServices does not change the procs of a window already built.
const TradeServices *g_services = nullptr;

void PopFront(CArray<uint32_t> *queue) {
    // Without this check count - 1 would wrap around to a huge unsigned number on an empty queue.
    if (!queue->count)
        return;
    // Shifts the rest down by one and cuts the tail: {7, 9, 0} becomes {9, 0}. With one entry
    // nothing moves and the truncate empties the queue.
    ArrayMoveElements(queue, 0, 1, queue->count - 1);
    ArrayTruncate(queue, queue->count - 1);
}

FrProc Embedded(FrProc TradeServices::*member) {
    // With no services set, or this member null, the child is still created with the default proc,
    // so lookups by id and layout keep working.
    return g_services && g_services->*member ? g_services->*member : CtlDefProc;
}

const char16_t *DisplayName(uint32_t player) {
    const char16_t *name = ChCliPlayerGetDisplayName(player);
    // Never null, so callers may read the first character directly, as OnInitialize does, or pass
    // the result on as a text parameter.
    return name && *name ? name : u"";
}

void Chat(TextString text) {
    CommCliPostText(kChannel, text);
}

// Names of offer entries separated by a text, or null for none.
TextString Names(const CArray<uint32_t> &items, uint32_t separator) {
    TextString list = nullptr;
    for (uint32_t i = 0; i < items.count; ++i) {
        TextString name = ItCliItemGetName(items.data[i], kNamePlain, 0);
        // An item without a name is skipped together with its separator, so the names A, none, B
        // give A, separator, B. If no item has a name the result stays null, which Accept reads as
        // nothing to ask about.
        if (!name || !*name)
            continue;
        list = list ? TextConcat(TextAppendId(list, separator), name) : name;
    }
    return list;
}

// Each request passes through Begin, which records it and locks the player's controls. The
// matching done or failed message reaches Answer, which moves m_tradeState, clears the record, and
// then either lets ProcessQueue send the next step or lets Refresh unlock the controls. The
// partner's side runs separately through partnerFlags, which can change even while the prompt is
// still up.
class CGmTrade : public CUiCtl {
public:
    static constexpr const char *kProcName = "GmTrade";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    uint32_t partnerFlags = 0;
    // The last number from UI_MSG_TRADE_VALUE. It is kept even while the status text is hidden,
    // and PartnerStatus puts it into that text the next time it runs.
    uint32_t partnerValue = 0;
    uint32_t partner = 0;
    // Item ids waiting to be withdrawn, oldest first. An entry of 0 names no item: it stands for a
    // lowered gold amount and only serves to bring the trade back to the editing state.
    CArray<uint32_t> queue{};
    uint32_t m_tradeState = kTradeStateEditing;
    // The single request awaiting its answer, kTradeNone when there is none. Answer ignores
    // results that arrive while it is kTradeNone.
    uint32_t m_tradeTransaction = kTradeNone;

    void OnCreate(uintptr_t value) override {
        // The argument is a word that holds a pointer to a two-word record: word 0 nonzero asks
        // for the prompt first, word 1 is the partner's player id. Without a record the window
        // starts in editing with partner 0. Children are not built here but in OnInitialize, which
        // depends on the state chosen.
        const uintptr_t *w = UiArg<kFrMsgAttached>(value);
        const auto *record = w ? reinterpret_cast<const uint32_t *>(*w) : nullptr;
        partner = record ? record[1] : 0;
        m_tradeState = record && record[0] ? kTradeStatePrompt : kTradeStateEditing;
        ArrayInit(&queue, 64);
    }
    void OnDestroy() override { ArrayDestroy(&queue); }
    void OnInitialize() {
        for (const uint32_t code : {uint32_t(UI_MSG_TRADE_CLOSED), uint32_t(UI_MSG_TRADE_PARTNER_MONEY),
                                    uint32_t(UI_MSG_TRADE_ENDED), uint32_t(UI_MSG_TRADE_SERVER6),
                                    uint32_t(UI_MSG_TRADE_PARTNER_OFFER_CLEARED), uint32_t(UI_MSG_TRADE_NOTICE),
                                    uint32_t(UI_MSG_TRADE_VALUE), uint32_t(UI_MSG_TRADE_REQUEST_FAILED),
                                    uint32_t(UI_MSG_TRADE_REQUEST_DONE)})
            FrRegisterMsg(frame, code);
        // A missing name is only logged; the window is still built, with an empty name in its
        // texts.
        if (!*DisplayName(partner))
            LogPrintf(1, "GmTrade: partner player %u has no display name", partner);
        if (m_tradeState == kTradeStatePrompt) {
            BuildPrompt();
        } else {
            // On the prompt path this call is put off until the player presses the view button.
            TrdCliSetPartnerName(ChCliPlayerGetName(partner));
            BuildTrade();
        }
        FrSetNonclientText(frame, Named(kTextTitle));
    }

    TextString Named(uint32_t textId) const {
        return TextEncodeIdParams(textId, {{kTextParamFirstNested, TextEncodeIdParams(8, {{7, DisplayName(partner)}})}});
    }
    HFrame Child(uint32_t id) const { return FrGetChild(frame, int32_t(id)); }
    HFrame Button(uint32_t id, uint32_t textId, const char16_t *name) {
        return FrCreate(frame, kButtonStyle, id, UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(textId)),
                        name);
    }
    HFrame Text(uint32_t id, uint32_t style, TextString text, const char16_t *name) {
        return FrCreate(frame, style, id, CtlTextProc, reinterpret_cast<uintptr_t>(text), name);
    }

    void BuildPrompt() {
        Text(kTradePrompt, 0x40300, Named(kTextPrompt), u"TxtPrompt");
        Button(kTradeView, kTextView, u"BtnView");
        Button(kTradeDecline, kTextDecline, u"BtnDecline");
    }
    void BuildTrade() {
        // The children come first because the calls at the end look them up by id and silently
        // skip missing ones. Those calls also apply what arrived during the prompt: if the partner
        // submitted meanwhile, partnerFlags already holds 0x2 and the offer shows at once.
        Button(kTradeModify, kTextSubmit, u"BtnModify");
        Button(kTradeCancel, kTextCancel, u"BtnCancel");
        Button(kTradeAccept, kTextAccept, u"BtnAccept");
        Text(kTradePartnerOffer, 0x20300, Named(kTextPartnerOffer), u"TxtPartnerOffer");
        FrCreate(frame, 0x80300, kTradeGoldPartner, Embedded(&TradeServices::gold), 0, u"GoldPartner");
        // Text 1 is only there until PartnerStatus sets the real one. If the partner has already
        // submitted, it stays unset, because PartnerSide hides this child.
        if (const HFrame status = Text(kTradePartnerModifying, 0x24300, TextEncodeId(1), u"TxtPartnerModifying"))
            FrPushProc(status, UiCtlTipProc, 0);
        if (const HFrame warn = Text(kTradeWarnModified, 0x24300, TextEncodeId(kTextWarnModified), u"TxtWarnModified")) {
            FrPushProc(warn, UiCtlTipProc, 0);
            FrSetOrder(warn, 1);
            FrSendMsg(warn, 74, reinterpret_cast<uintptr_t>(&kWarningColour), nullptr);
        }
        Text(kTradePlayerOffer, 0x20300, TextEncodeId(kTextPlayerOffer), u"TxtPlayerOffer");
        FrCreate(frame, 0x4300, kTradeGoldPlayer, Embedded(&TradeServices::goldEdit), 0, u"GoldEditPlayer");
        FrCreate(frame, 0x1300, kTradeCartPartner, Embedded(&TradeServices::cart), 0, u"CartPartner");
        FrCreate(frame, 0x300, kTradeCartPlayer, Embedded(&TradeServices::cart), 0, u"CartPlayer");
        AcceptButton();
        PartnerSide();
        if (!(partnerFlags & kPartnerSubmitted))
            PartnerStatus();
    }
    void RemovePrompt() {
        for (const uint32_t id : {uint32_t(kTradePrompt), uint32_t(kTradeView), uint32_t(kTradeDecline)})
            if (const HFrame c = Child(id))
                FrDestroy(c);
    }

    void Show(uint32_t id, bool on) {
        // A missing child is skipped, here and in Enable, so callers need not know whether the
        // prompt or the trade children exist.
        if (const HFrame c = Child(id))
            FrShow(c, on ? 1 : 0);
    }
    void Enable(uint32_t id, bool on) {
        if (const HFrame c = Child(id))
            FrEnable(c, on ? 1 : 0);
    }
    void PartnerSide() {
        if (m_tradeState == kTradeStatePrompt)
            return;
        // Exactly one of two views is visible: the status text while the partner is still changing
        // the offer, or the label, gold and cart once it is submitted.
        const bool submitted = (partnerFlags & kPartnerSubmitted) != 0;
        Show(kTradePartnerModifying, !submitted);
        Show(kTradePartnerOffer, submitted);
        Show(kTradeGoldPartner, submitted);
        Show(kTradeCartPartner, submitted);
        Show(kTradeWarnModified, submitted && (partnerFlags & kPartnerChanged));
        uint32_t money = 0, count = 0;
        const TradeItem *items = nullptr;
        TrdCliGetPartnerOffer(&money, &count, &items);
        if (const HFrame gold = Child(kTradeGoldPartner))
            FrSendMsg(gold, kGoldAmount, money, nullptr);
        if (const HFrame cart = Child(kTradeCartPartner)) {
            // The cart is emptied and refilled on each call, so repeated calls do not add the same
            // items twice.
            FrSendMsg(cart, kCartClear, 0, nullptr);
            for (uint32_t i = 0; i < count && items; ++i) {
                // This pair lives for one pass of the loop, so the cart must not keep the pointer
                // after the message returns.
                const uint32_t entry[2] = {items[i].itemId, items[i].quantity};
                FrSendMsg(cart, kCartAdd, reinterpret_cast<uintptr_t>(entry), nullptr);
            }
        }
        // OnArranged gives room only to visible rows, so the visibility changes above need a new
        // layout.
        FrInvalidateLayout(frame);
    }
    void PartnerStatus() {
        const HFrame status = Child(kTradePartnerModifying);
        if (!status)
            return;
        const uint32_t textId = (partnerFlags & kPartnerChanged) ? kTextPartnerChanged : kTextPartnerStatus;
        CtlTextSetText(status, TextEncodeIdParams(textId, {{kTextParamFirstNested,
                                                            TextEncodeIdParams(8, {{7, DisplayName(partner)}})},
                                                           {1, partnerValue}}));
    }
    void AcceptButton() {
        // Accepting needs both sides submitted. In the accepted state the test fails as well, so
        // the button goes off once an accept has succeeded.
        Enable(kTradeAccept, m_tradeState == kTradeStateSubmitted && (partnerFlags & kPartnerSubmitted));
    }

    // Two sources count: the trade client being busy for whatever reason, and this window's own
    // request whose answer has not yet been handled.
    bool Waiting() const { return TrdCliIsBusy() != 0 || m_tradeTransaction != kTradeNone; }

    // A refused or doubled request changes nothing.
    bool Begin(uint32_t request, uint32_t sent) {
        // Callers write the send call as the argument, so it has already run by the time this body
        // starts. Begin cannot hold a request back; Waiting or CanBegin must be checked before the
        // call. A result of 0 means the client refused, and no control is locked.
        if (!sent) {
            LogPrintf(2, "GmTrade: the trade client refused request %u in state %u", request, m_tradeState);
            return false;
        }
        // From here until Refresh runs the player's controls stay locked, so every path that
        // records a transaction must later reach Refresh or close the window.
        m_tradeTransaction = request;
        if (m_tradeState == kTradeStatePrompt) {
            Enable(kTradeView, false);
            Enable(kTradeDecline, false);
        } else {
            if (const HFrame cart = Child(kTradeCartPlayer))
                FrSendMsg(cart, kCartLock, 1, nullptr);
            Enable(kTradeGoldPlayer, false);
            Enable(kTradeAccept, false);
            Enable(kTradeCancel, false);
            Enable(kTradeModify, false);
        }
        return true;
    }
    bool CanBegin(uint32_t request) const {
        if (!Waiting())
            return true;
        LogPrintf(2, "GmTrade: request %u while request %u waits; not sent", request, m_tradeTransaction);
        return false;
    }

    uint32_t OwnMoney() const {
        uint32_t money = 0, count = 0;
        const TradeItem *items = nullptr;
        TrdCliGetMyOffer(&money, &count, &items);
        return money;
    }
    uint32_t OwnCount(uint32_t item) const {
        uint32_t money = 0, count = 0;
        const TradeItem *items = nullptr;
        TrdCliGetMyOffer(&money, &count, &items);
        for (uint32_t i = 0; i < count && items; ++i)
            if (items[i].itemId == item)
                return items[i].quantity;
        return 0;
    }

    void ProcessQueue() {
        // Called after each push and after each answer. While a request is out it does nothing,
        // and the entries wait for Answer to call it again.
        if (Waiting() || queue.count == 0)
            return;
        // Items can be withdrawn only while editing, so the other states first step back. With
        // item 42 queued in the accepted state: the reopen request goes out, its success sets
        // editing, Answer calls here again, and now 42 is withdrawn.
        switch (m_tradeState) {
        case kTradeStateEditing:
            // Gold markers have done their work once editing is reached, so they are dropped
            // without a request.
            while (queue.count && queue.data[0] == 0)
                PopFront(&queue);
            // The item stays at the front while its withdrawal is out; Answer removes it when the
            // result comes.
            if (queue.count && CanBegin(kTradeRequestRemove))
                Begin(kTradeRequestRemove, TrdCliWithdrawItem(queue.data[0]));
            break;
        case kTradeStateSubmitted:
            Begin(kTradeRequestRetract, TrdCliSend6());
            break;
        case kTradeStateAccepted:
            Begin(kTradeRequestReopen, TrdCliSend4());
            break;
        default:
            LogPrintf(1, "GmTrade: No valid case for switch variable 'm_tradeState' (%u)", m_tradeState);
            break;
        }
    }

    void Accept() {
        uint32_t money = 0, count = 0;
        const TradeItem *items = nullptr;
        TrdCliGetPartnerOffer(&money, &count, &items);
        CArray<uint32_t> named{}, marked{};
        ArrayInit(&named, 8);
        ArrayInit(&marked, 8);
        for (uint32_t i = 0; i < count && items; ++i) {
            // Each partner item lands in at most one list. The marked flag is tested first, so a
            // marked item with an extra id appears only in the marked section.
            const ItCliItemData *data = ItCliItemGetData(items[i].itemId);
            if (data && (data->flags & kItemMarked))
                ArrayPush(&marked, items[i].itemId);
            else if (ItCliItemGetExtraId(items[i].itemId) != kNoExtra)
                ArrayPush(&named, items[i].itemId);
        }
        TextString a = Names(named, kTextSeparator), b = Names(marked, kTextSeparator);
        ArrayDestroy(&named);
        ArrayDestroy(&marked);
        // Nothing to point out, so the accept goes out directly. Otherwise no request starts here:
        // it is sent when the dialog reports its yes button to OnNotifyChild.
        if (!a && !b) {
            Begin(kTradeRequestAccept, TrdCliSend7());
            return;
        }
        TextString text = nullptr;
        const auto part = [&](uint32_t id, TextString list) {
            // Every section ends with two separators, which set it apart from the next section or
            // from the closing question. Text is therefore non-null when the closing question is
            // appended.
            TextString piece = TextAppendId(TextAppendId(TextEncodeIdParams(id, {{kTextParamFirstNested, list}}),
                                                         kTextSeparator),
                                            kTextSeparator);
            text = text ? TextConcat(text, piece) : piece;
        };
        if (a)
            part(kTextConfirmNamed, a);
        if (b)
            part(kTextConfirmMarked, b);
        text = TextAppendId(text, kTextConfirmEnd);
        // Pressing accept again while the question is open replaces the old dialog, so there is
        // never a second child with the same id.
        if (const HFrame old = Child(kTradeConfirm))
            FrDestroy(old);
        if (const HFrame box = UiMsgBoxCreate(frame, kTradeConfirm, kConfirmStyle, text)) {
            UiMsgBoxSetLabel(box, kYesButton, kTextYes);
            UiMsgBoxSetLabel(box, kNoButton, kTextNo);
        }
    }

    void Close() {
        // Only a close that arrives with the prompt still up, as through UI_MSG_TRADE_CLOSED,
        // skips this part. A declined prompt does not: its state has been set to closing before
        // this runs.
        if (m_tradeState != kTradeStatePrompt) {
            TrdCliSetPartnerName(nullptr);
            FrNotifyParent(frame, kTradeNotifyClosed, 0, nullptr);
        }
        Chat(TextEncodeId(kTextEnded));
        UiPlaySound(FileIdName(kSoundEnded).name, 0);
        FrDestroy(frame);
    }

    TextString OfferLine(uint32_t textId, bool partnerSide) const {
        uint32_t money = 0, count = 0;
        const TradeItem *items = nullptr;
        (partnerSide ? TrdCliGetPartnerOffer : TrdCliGetMyOffer)(&money, &count, &items);
        // An offer with neither items nor gold gives null, and Completed then posts no line for
        // that side.
        if (count == 0 && money == 0)
            return nullptr;
        TextString list = nullptr;
        for (uint32_t i = 0; i < count && items; ++i) {
            const ItCliItemData *data = ItCliItemGetData(items[i].itemId);
            // Counted items are named with their quantity, all others with the plain form and a
            // count of 0.
            const bool counted = data && (data->flags & kItemCounted);
            TextString name = ItCliItemGetName(items[i].itemId, counted ? kNameCounted : kNamePlain,
                                               counted ? items[i].quantity : 0);
            if (!name || !*name)
                continue;
            list = list ? TextConcat(TextAppendId(list, kTextListSeparator), name) : name;
        }
        // Gold comes last in the list, or alone when no item was named.
        if (money) {
            TextString gold = ItCliFormatMoney(money, 0);
            list = list ? TextConcat(TextAppendId(list, kTextListSeparator), gold) : gold;
        }
        // The offer was not empty but none of its items had a name; text 1 fills the list
        // parameter so that it is not null.
        if (!list)
            list = TextEncodeId(1);
        return TextEncodeIdParams(textId, {{kTextParamFirstNested, TextEncodeIdParams(8, {{7, DisplayName(partner)}})},
                                           {kTextParamFirstNested + 1, list}});
    }
    void Completed() {
        // Both lines are built from the trade client's offers before the parent is told that the
        // window is closing.
        if (TextString got = OfferLine(kTextGotLine, true))
            Chat(got);
        if (TextString gave = OfferLine(kTextGaveLine, false))
            Chat(gave);
        TrdCliSetPartnerName(nullptr);
        FrNotifyParent(frame, kTradeNotifyClosed, 0, nullptr);
        UiPlaySound(FileIdName(kSoundCompleted).name, 0);
        FrDestroy(frame);
    }

    void Answer(bool success) {
        const uint32_t t = m_tradeTransaction;
        // Results can arrive for requests this window did not start; they must not move its state.
        if (t == kTradeNone)
            return;
        // A failure leaves the state as it was. Two requests still act on it: a failed add is
        // undone in the cart, and a removal leaves the queue either way, so a failed one is not
        // sent again.
        switch (t) {
        case kTradeRequestCancel:
            if (success)
                m_tradeState = kTradeStateClosing;
            break;
        case kTradeRequestAccept:
            if (success)
                m_tradeState = kTradeStateAccepted;
            break;
        case kTradeRequestAdd:
            if (const HFrame cart = Child(kTradeCartPlayer))
                FrSendMsg(cart, success ? kCartKeep : kCartUndo, 0, nullptr);
            break;
        case kTradeRequestRemove:
            if (queue.count)
                PopFront(&queue);
            else
                LogPrintf(2, "GmTrade: a removal answered with an empty queue");
            break;
        case kTradeRequestSubmit:
            if (success)
                m_tradeState = kTradeStateSubmitted;
            break;
        case kTradeRequestReopen:
        case kTradeRequestRetract:
            if (success)
                m_tradeState = kTradeStateEditing;
            break;
        default:
            LogPrintf(1, "GmTrade: No valid case for switch variable 'm_tradeTransaction' (%u)", t);
            break;
        }
        // Must be cleared before ProcessQueue, which would otherwise see a waiting request and
        // send nothing.
        m_tradeTransaction = kTradeNone;
        if (m_tradeState == kTradeStateClosing) {
            Close();
            return;
        }
        ProcessQueue();
        // When the queue has started its next request, the controls must stay locked. With two
        // items queued, the first answer returns here and the second one reaches Refresh.
        if (queue.count && Waiting())
            return;
        Refresh();
    }
    void Refresh() {
        // Undoes the locking done by Begin, as far as the current state allows. In the prompt
        // state only the two prompt buttons exist.
        if (m_tradeState == kTradeStatePrompt) {
            Enable(kTradeView, true);
            Enable(kTradeDecline, true);
            return;
        }
        if (const HFrame modify = Child(kTradeModify)) {
            // One button serves two purposes: it submits while editing, and takes the offer back
            // once submitted or accepted. Its label follows the state, as its click handling does.
            const uint32_t label = m_tradeState == kTradeStateEditing ? kTextSubmit
                                   : (m_tradeState == kTradeStateSubmitted || m_tradeState == kTradeStateAccepted)
                                       ? kTextChange
                                       : kTextNone;
            FrSendMsg(modify, 76, reinterpret_cast<uintptr_t>(TextEncodeId(label)), nullptr);
        }
        if (const HFrame cart = Child(kTradeCartPlayer))
            FrSendMsg(cart, kCartLock, m_tradeState == kTradeStateEditing ? 0 : 1, nullptr);
        Enable(kTradeGoldPlayer, m_tradeState == kTradeStateEditing);
        Enable(kTradeCancel, true);
        Enable(kTradeModify, true);
        AcceptButton();
    }

    void OnCloseQuery(uint32_t &veto) override {
        // The close is always refused here. The frame goes later, through FrDestroy in Close, once
        // the cancel has been answered; while another request waits, the attempt is simply
        // dropped.
        veto = 1;
        if (Waiting())
            return;
        if (!Begin(kTradeRequestCancel, TrdCliCancel()))
            return;
        // With no trade open the trade client sends nothing and no answer
        // comes: the window goes as after the cancel's success.
        if (!TrdCliIsOpen()) {
            m_tradeTransaction = kTradeNone;
            m_tradeState = kTradeStateClosing;
            Close();
        }
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        // The child id is tested before the code, because different children use the same code
        // numbers.
        switch (n.childId) {
        case kTradeView:
            if (n.code == kCtlNotifyClicked && m_tradeState == kTradeStatePrompt) {
                // The state must change before BuildTrade, since PartnerSide returns at once while
                // it is still the prompt state.
                m_tradeState = kTradeStateEditing;
                RemovePrompt();
                TrdCliSetPartnerName(ChCliPlayerGetName(partner));
                BuildTrade();
                FrNotifyParent(frame, kTradeNotifyView, 0, nullptr);
            }
            break;
        case kTradeDecline:
        case kTradeCancel:
            // Both buttons take the same way as any other close: FrClose leads to OnCloseQuery,
            // which sends the cancel.
            if (n.code == kCtlNotifyClicked)
                FrClose(frame);
            break;
        case kTradeModify:
            if (n.code != kCtlNotifyClicked || !CanBegin(kTradeRequestSubmit))
                break;
            if (m_tradeState == kTradeStateEditing) {
                // Submitting carries only the gold amount. Items were already offered one at a
                // time, as the cart reported them added.
                uint32_t amount = 0;
                if (const HFrame gold = Child(kTradeGoldPlayer))
                    FrSendMsg(gold, kGoldEditGet, 0, &amount);
                Begin(kTradeRequestSubmit, TrdCliOfferMoney(amount));
            } else if (m_tradeState == kTradeStateSubmitted) {
                Begin(kTradeRequestRetract, TrdCliSend6());
            } else if (m_tradeState == kTradeStateAccepted) {
                Begin(kTradeRequestReopen, TrdCliSend4());
            }
            break;
        case kTradeAccept:
            if (n.code == kCtlNotifyClicked && CanBegin(kTradeRequestAccept))
                Accept();
            break;
        case kTradeCartPlayer: {
            const auto *entry = reinterpret_cast<const uint32_t *>(n.data);
            if (!entry)
                break;
            if (n.code == kCartNotifyAdded) {
                // An add is never queued: if a request is waiting, or the client refuses this one,
                // the cart is told to undo it. Otherwise the answer decides between keep and undo.
                if (Waiting()) {
                    FrSendMsg(n.sender, kCartUndo, 0, nullptr);
                } else if (!Begin(kTradeRequestAdd, TrdCliOfferItem(entry[0], entry[1]))) {
                    FrSendMsg(n.sender, kCartUndo, 0, nullptr);
                }
            } else if (n.code == kCartNotifyRemoved && m_tradeState != kTradeStateLocked) {
                // Unlike an add, a removal is stored even while a request waits, and Answer sends
                // it later.
                ArrayPush(&queue, entry[0]);
                ProcessQueue();
            }
            break;
        }
        case kTradeGoldPlayer:
            // Acts only when the new amount is below the gold already offered. Offered 500 and
            // edited to 300 in the submitted state, it queues a 0, the offer is retracted, and on
            // success the marker is dropped and the gold edit is enabled again. With entries
            // already queued no marker is needed, since they lead back to editing too.
            if (n.code == kGoldEditNotifyValue && m_tradeState != kTradeStateEditing &&
                m_tradeState != kTradeStateLocked && m_tradeState != kTradeStatePrompt && queue.count == 0 &&
                uint32_t(n.data) < OwnMoney()) {
                ArrayPush(&queue, 0u);
                ProcessQueue();
            }
            break;
        case kTradeConfirm:
            if (n.code == kNotifyYes && CanBegin(kTradeRequestAccept))
                Begin(kTradeRequestAccept, TrdCliSend7());
            break;
        default:
            break;
        }
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        const bool trade = m_tradeState != kTradeStatePrompt;
        // The kTradeMsg... queries return true as handled; the registered UI_MSG_TRADE_...
        // messages return false.
        switch (msg->id) {
        case kTradeMsgView:
            if (!trade)
                if (const HFrame view = Child(kTradeView))
                    CtlMsg70(view);
            return true;
        case kTradeMsgPastPrompt:
            if (out)
                *static_cast<uint32_t *>(out) = trade ? 1 : 0;
            return true;
        case kTradeMsgPartner:
            if (out)
                *static_cast<uint32_t *>(out) = partner;
            return true;
        case kTradeMsgState:
            if (out) {
                // The caller's buffer must hold two words here; the two queries above write only
                // one.
                static_cast<uint32_t *>(out)[0] = m_tradeState;
                static_cast<uint32_t *>(out)[1] = m_tradeTransaction;
            }
            return true;
        case UI_MSG_TRADE_CLOSED:
            Close();
            return false;
        case UI_MSG_TRADE_PARTNER_MONEY:
            // Adds the bit and keeps kPartnerChanged, so an offer submitted again still shows its
            // warning. During the prompt only the flag is noted, and BuildTrade applies it later.
            partnerFlags |= kPartnerSubmitted;
            if (trade) {
                AcceptButton();
                PartnerSide();
            }
            return false;
        case UI_MSG_TRADE_ENDED:
            Completed();
            return false;
        case UI_MSG_TRADE_SERVER6:
            Chat(Named(kTextPartnerLeft));
            return false;
        case UI_MSG_TRADE_PARTNER_OFFER_CLEARED:
            // Assigned, not or-ed: this clears the submitted bit and sets the changed one, 0x2 or
            // 0x3 becoming 0x1.
            partnerFlags = kPartnerChanged;
            if (trade) {
                // The player's accept was for an offer that is now gone, so it falls back to
                // submitted and has to be given again after the partner's next offer.
                if (m_tradeState == kTradeStateAccepted)
                    m_tradeState = kTradeStateSubmitted;
                AcceptButton();
                PartnerSide();
                PartnerStatus();
            }
            return false;
        case UI_MSG_TRADE_NOTICE:
            if (m_tradeState == kTradeStateSubmitted || m_tradeState == kTradeStateAccepted) {
                // In the locked state cart removals and gold changes are ignored, and the modify
                // button sends nothing.
                m_tradeState = kTradeStateLocked;
                if (const HFrame cart = Child(kTradeCartPlayer))
                    FrSendMsg(cart, kCartFreeze, 1, nullptr);
                if (const HFrame gold = Child(kTradeGoldPlayer))
                    FrSendMsg(gold, kGoldEditListen, 0, nullptr);
            }
            return false;
        case UI_MSG_TRADE_VALUE:
            if (const uint32_t *w = UiArg<UI_MSG_TRADE_VALUE>(value)) {
                partnerValue = w[0];
                if (trade && !(partnerFlags & kPartnerSubmitted))
                    PartnerStatus();
            }
            return false;
        case UI_MSG_TRADE_REQUEST_FAILED:
            Answer(false);
            return false;
        case UI_MSG_TRADE_REQUEST_DONE:
            Answer(true);
            return false;
        default:
            return false;
        }
    }

    void OnArranged(const FrArrangedMsg &) override {
        // The layout has its origin at the bottom: the buttons sit at y 0, and top starts at the
        // full height and moves down as rows are placed. Each row is put at top minus its height.
        FrSize size{};
        FrGetRects(frame, nullptr, &size, nullptr, nullptr);
        const float h = FrGetFontHeight(frame), gap = h * 0.5f;
        float top = size.h;
        const auto measure = [](HFrame f, float width) {
            FrSize s{0, 0};
            // A missing child measures 0 by 0, so it takes no height.
            const FrSize available{width, 0};
            if (f)
                FrMeasure(&s, f, &available);
            return s;
        };
        const auto put = [](HFrame f, float x, float y, float w, float hh) {
            if (!f)
                return;
            const FrPoint at{x, y};
            // In a very small window the computed sizes could turn negative, so they are held at
            // 0.
            const FrSize s{std::max(w, 0.0f), std::max(hh, 0.0f)};
            FrSetRect(f, &at, &s);
        };
        const auto shown = [&](uint32_t id) { return Child(id) && FrIsVisible(Child(id)); };
        const auto buttons = [&](std::initializer_list<uint32_t> ids) {
            // Filled from right to left, so the first id is rightmost. With width 400, gap 8 and
            // no button wider than 100, cancel starts at x 300, modify at 192 and accept at 84.
            float right = size.w;
            for (const uint32_t id : ids) {
                const HFrame b = Child(id);
                const FrSize s = measure(b, 0);
                const float w = std::max(s.w, kMinButton);
                put(b, right - w, 0, w, s.h);
                right -= w + gap;
            }
        };
        if (m_tradeState == kTradeStatePrompt) {
            const FrSize t = measure(Child(kTradePrompt), size.w);
            put(Child(kTradePrompt), 0, top - t.h, size.w, t.h);
            buttons({kTradeDecline, kTradeView});
            return;
        }
        if (shown(kTradePartnerOffer) && shown(kTradeGoldPartner)) {
            const FrSize t = measure(Child(kTradePartnerOffer), size.w);
            put(Child(kTradePartnerOffer), 0, top - std::max(t.h, kGoldRow), size.w * 0.5f, std::max(t.h, kGoldRow));
            put(Child(kTradeGoldPartner), size.w * 0.5f, top - kGoldRow, size.w * 0.5f, kGoldRow);
            top -= kGoldRow + gap;
        }
        if (shown(kTradePartnerModifying)) {
            const FrSize t = measure(Child(kTradePartnerModifying), size.w);
            put(Child(kTradePartnerModifying), 0, top - t.h, size.w, t.h);
            top -= t.h;
        }
        if (shown(kTradeCartPartner)) {
            const FrSize c = measure(Child(kTradeCartPartner), size.w);
            put(Child(kTradeCartPartner), 0, top - c.h, c.w, c.h);
            // The warning gets the same rectangle as the partner's cart, so it lies over it and
            // adds no height.
            put(Child(kTradeWarnModified), 0, top - c.h, c.w, c.h);
            top -= c.h;
        }
        top -= gap;
        if (shown(kTradePlayerOffer) && shown(kTradeGoldPlayer)) {
            const FrSize t = measure(Child(kTradePlayerOffer), size.w * 0.5f);
            const FrSize g = measure(Child(kTradeGoldPlayer), size.w * 0.5f);
            const float row = std::max(t.h, g.h);
            put(Child(kTradePlayerOffer), 0, top - row, size.w * 0.5f, row);
            // The gold edit keeps its measured width and is set against the right edge, while the
            // label takes the left half.
            put(Child(kTradeGoldPlayer), size.w - g.w, top - row, g.w, row);
            top -= row + gap;
        }
        const FrSize c = measure(Child(kTradeCartPlayer), size.w);
        put(Child(kTradeCartPlayer), 0, top - c.h, c.w, c.h);
        buttons({kTradeCancel, kTradeModify, kTradeAccept});
    }
};

}  // namespace gm_trade

void TradeSetServices(const TradeServices *services) {
    // Call this before the trade children are built; until then they would be created with the
    // default proc.
    gm_trade::g_services = services;
}

uintptr_t DlgTradeProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<gm_trade::CGmTrade, DlgTradeProc>(msg, value, out);
}
