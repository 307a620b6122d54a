// The collector's page (page kind 2): the collector's words, the item he
// wants with how many, how many the player still lacks, and the rewards to
// choose from; the exchange hands over the wanted items from the smallest
// stacks first for the chosen reward. A collector may want nothing.
#include <algorithm>

#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/LogRate.h"
#include "Client/Char/ChCliVendor.h"
#include "Client/It/ItCliApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/Controls/UiMsgDlgApi.h"
#include "Vendor/VendorInt.h"

// Named apart: the unity build shares one file between the pages.
namespace vn_collect {
namespace {

constexpr uint32_t kImageStyle = 0x100;
constexpr uint32_t kWantedStyle = 0x28100, kWantedFont = 9, kCountText = 4;
constexpr uint32_t kShortStyle = 0x18100, kShortFont = 2, kShortText = 969;
constexpr uint32_t kWordsStyle = 0x100;
// The collect button starts disabled; UpdateButton turns it on once a reward is chosen and the
// wanted items are covered.
constexpr uint32_t kButtonStyle = 0x20100 | kFrStyleDisabled, kCollectText = 970, kTakeText = 971;
constexpr uint32_t kExitStyle = 0x20100, kExitText = 967;
constexpr uint32_t kRewardStyle = kVnItemDetail | kVnItemOwnTemplate | 0x100;
constexpr uint32_t kListStyle = 0x20100, kListContentStyle = 0x18100;
constexpr uint32_t kRowStyle = kVnItemOwnTemplate;
constexpr uint32_t kTooManyStacksText = 976;
constexpr uint32_t kNoText = 1;

// kEnough mirrors the last Shortfall count, kPending stands while a sent exchange waits for its
// answer, and kAltKey picks which of the two key functions KeyOf calls.
constexpr uint32_t kEnough = 0x1, kPending = 0x2, kAltKey = 0x4;
constexpr uint32_t kKeyMarked = 0x40;
constexpr uint32_t kListForwarded = 6;
// What one entry of the transaction can carry: a quantity byte.
constexpr uint32_t kMostPerStack = 255;

// The layout's boxes and placements (FrRectPlace flags).
constexpr uint32_t kPlaceTopLeft = 148, kPlaceTopFill = 48, kPlaceButton = 137, kPlaceShortfall = 265;
constexpr uint32_t kPlaceReward = 289, kPlaceRest = 96;
constexpr uint32_t kExactWidth = 1, kExactHeight = 8;
constexpr uint32_t kEdgeBottom = 1, kEdgeTop = 16;
constexpr float kTopBox = 48, kImageWidth = 39, kGap = 4, kTopExtra = 8, kButtonWidth = 100;
constexpr float kShortGap = 5, kRewardHeight = 104, kRewardGap = 8, kListLeast = 90;

// The page keeps a list of the carried items that match the wanted one and counts them again on
// inventory messages. The count drives the shortfall text and the collect button, and Collect
// works from the same list.
class VnCollect : public CUiCtl {
public:
    static constexpr const char *kProcName = "VnCollect";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    // Param points to a word that holds the record's address, hence the double step. The record is
    // read here for the wanted item and again by Build, so m_record has to last until OnInitialize
    // clears it.
    void OnCreate(uintptr_t param) override {
        const auto *word = reinterpret_cast<const uintptr_t *>(param);
        const auto *head = word ? reinterpret_cast<const VnPageOpenRecord *>(*word) : nullptr;
        ASSERTMSG(head, "VnCollect: no page record");
        ASSERTMSG(!head || head->kind == kVnPageCollect, "VnCollect: another page's record");
        m_record = VnPageStep<ChCliDialogTextStep>(head);
        // With nothing wanted, wanted and key stay 0: Shortfall then returns 0, kEnough gets set,
        // and a chosen reward is enough to enable the button.
        wantedItem = m_record ? m_record->firstEntry : 0;
        if (!wantedItem)
            return;
        wanted = ItCliItemGetQuantity(wantedItem);
        const ItCliItemData *data = ItCliItemGetData(wantedItem);
        // This has to come before KeyOf below, which reads kAltKey. Carried items are later
        // compared through the same flag, so both sides of the comparison use the same kind of
        // key.
        if (data && (data->flags & kKeyMarked))
            flags |= kAltKey;
        // Without a key Matches refuses every item, so owned stays empty and a nonzero wanted
        // count remains short in full.
        hasKey = KeyOf(wantedItem, &key);
        if (!hasKey)
            LogRateLimited(1, __FILE__, __LINE__, "Vendor: the wanted item %u has no collect key: nothing counts",
                           wantedItem);
    }

    // Build comes before Rebuild because Rebuild ends in Refresh, which looks up the shortfall
    // text, the reward view and the button among the children.
    void OnInitialize() {
        Build();
        Rebuild();
        // Inventory messages matter only when something is wanted; the two dialog messages below
        // are needed either way, since they end a pending exchange.
        if (wantedItem) {
            FrRegisterMsg(frame, UI_MSG_ITEM_PLACED);
            FrRegisterMsg(frame, UI_MSG_ITEM_REMOVED);
            FrRegisterMsg(frame, UI_MSG_ITEM_CHANGED);
            FrRegisterMsg(frame, UI_MSG_ITEM_ICON_CHANGED);
        }
        FrRegisterMsg(frame, UI_MSG_NPC_DIALOG_VALUE);
        FrRegisterMsg(frame, UI_MSG_NPC_DIALOG_CLOSE);
        m_record = nullptr;  // it lives for the broadcast that made the page
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        switch (n.childId) {
        case kVnCollectList:
            ListNotified(n);
            break;
        case kVnCollectBtnCollect:
            if (n.code == kCtlNotifyClicked)
                Collect();
            break;
        case kVnCollectBtnExit:
            if (n.code == kCtlNotifyClicked)
                FrNotifyParent(frame, kVnNotifyClose, 0, nullptr);
            break;
        default:
            break;
        }
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case UI_MSG_ITEM_PLACED:
            if (const uint32_t *m = UiArg<UI_MSG_ITEM_PLACED>(value); Carried(m) && Matches(m[1])) {
                Insert(m[1]);
                // A new stack can only lower the shortfall, so once kEnough is set there is
                // nothing to recount. A removal can undo it, so that case below refreshes whatever
                // the flag says.
                if (!(flags & kEnough))
                    Refresh();
            }
            return false;
        case UI_MSG_ITEM_REMOVED:
            if (const uint32_t *m = UiArg<UI_MSG_ITEM_REMOVED>(value); Carried(m) && Matches(m[1])) {
                Remove(m[1]);
                Refresh();
            }
            return false;
        case UI_MSG_ITEM_CHANGED:
            // The message is limited to items already in owned, because a change of quantity
            // alters the count but not the list. Quantities are not stored here; Refresh reads
            // them afresh.
            if (const uint32_t *m = UiArg<UI_MSG_ITEM_CHANGED>(value); m && Owns(m[0]) && Matches(m[0]))
                Refresh();
            return false;
        case UI_MSG_ITEM_ICON_CHANGED:
            if (UiArg<UI_MSG_ITEM_ICON_CHANGED>(value) == wantedItem)
                FrInvalidate(FrGetChild(frame, kVnCollectImage));
            return false;
        case UI_MSG_NPC_DIALOG_VALUE: {
            const uint32_t *error = UiArg<UI_MSG_NPC_DIALOG_VALUE>(value);
            // An answer counts only for this page kind and while a request is out. Clearing
            // kPending lets the player try again, as Collect refuses to send while it is set.
            if (error && error[0] == kVnPageCollect && (flags & kPending)) {
                flags &= ~kPending;
                ShowDialog(TextEncodeId(VnErrorTextId(kVnPageCollect, error[1])));
            }
            return false;
        }
        case UI_MSG_NPC_DIALOG_CLOSE: {
            const uint32_t *done = UiArg<UI_MSG_NPC_DIALOG_CLOSE>(value);
            if (done && done[0] == kVnPageCollect && (flags & kPending)) {
                flags &= ~kPending;
                UiPlaySound(FileIdName(kVnDoneSoundFile).name, 0);
            }
            return false;
        }
        default:
            return false;
        }
    }

    // Space is handed out by shrinking r: first the top band, then the bottom buttons, the
    // shortfall and the reward, and the list gets the rest. Changing the order changes who gives
    // way when the page is small.
    void OnArranged(const FrArrangedMsg &a) override {
        FrRectF r{0, 0, std::max(a.right - a.left, 0.0f), std::max(a.top - a.bottom, 0.0f)};
        const FrRectF whole = r;
        // The top: the number wanted, the wanted item's picture, the words.
        float taken = 0;
        FrRectPlacement p{kExactHeight, 0, kTopBox, 0, 0, 0, 0};
        if (const HFrame count = FrGetChild(frame, kVnCollectWanted)) {
            FrRectPlace(count, kPlaceTopLeft, &r, &p);
            taken = std::max(taken, p.outHeight);
            FrRectInset(4, &r, kGap);
        }
        if (const HFrame image = FrGetChild(frame, kVnCollectImage)) {
            p = {kExactWidth | kExactHeight, kImageWidth, kTopBox, 0, 0, 0, 0};
            FrRectPlace(image, kPlaceTopLeft, &r, &p);
            taken = std::max(taken, p.outHeight);
            FrRectInset(4, &r, kGap);
        }
        p = {0, 0, 0, 0, 0, 0, 0};
        FrRectPlace(FrGetChild(frame, kVnCollectWords), kPlaceTopFill, &r, &p);
        taken = std::max(taken, p.outHeight);
        // The boxes of the top band ate into r sideways. Start again from the whole area and cut
        // off the height of the tallest of them plus kTopExtra.
        r = whole;
        FrRectInset(kEdgeTop, &r, taken + kTopExtra);
        // The buttons along the bottom, the shortfall above them.
        float buttons = 0;
        for (const uint32_t id : {kVnCollectBtnExit, kVnCollectBtnCollect}) {
            p = {kExactWidth, kButtonWidth, 0, 0, 0, 0, 0};
            FrRectPlace(FrGetChild(frame, id), kPlaceButton, &r, &p);
            buttons = std::max(buttons, p.outHeight);
        }
        FrRectInset(kEdgeBottom, &r, buttons);
        const HFrame shortfall = FrGetChild(frame, kVnCollectShortfall);
        // A hidden shortfall text takes no height, which is why Refresh asks for a new layout when
        // its visibility flips.
        if (shortfall && FrIsVisible(shortfall)) {
            p = {0, 0, 0, 0, 0, 0, 0};
            FrRectPlace(shortfall, kPlaceShortfall, &r, &p);
        }
        FrRectInset(kEdgeBottom, &r, kShortGap);
        // The reward's view, given up when the list would keep too little.
        const HFrame reward = FrGetChild(frame, kVnCollectReward);
        const FrRectF beforeReward = r;
        // An earlier pass may have hidden the reward. Showing it first makes each pass decide
        // anew, so it returns when the page grows.
        FrShow(reward, 1);
        p = {kExactHeight, 0, kRewardHeight, 0, 0, 0, 0};
        FrRectPlace(reward, kPlaceReward, &r, &p);
        FrRectInset(kEdgeBottom, &r, kRewardGap);
        // A remainder of exactly 90 keeps the reward, 89 hides it. Hiding leaves the frame and its
        // item in place: UpdateButton and Collect still read the chosen reward from it.
        if (r.top - r.bottom < kListLeast) {
            FrShow(reward, 0);
            r = beforeReward;
        }
        p = {0, 0, 0, 0, 0, 0, 0};
        FrRectPlace(FrGetChild(frame, kVnCollectList), kPlaceRest, &r, &p);
    }

    uint32_t flags = 0;
    uint32_t wanted = 0;
    uint32_t key = 0;
    uint32_t hasKey = 0;
    uint32_t wantedItem = 0;
    // Ids of the carried items that match the key, ascending and without duplicates. Owns, Insert
    // and Remove search it by halves, so anything that fills it must keep that order.
    CArray<uint32_t> owned;

private:
    // The rows are children of the view's content frame, not of the view, and carry the reward's
    // item id as their child id.
    HFrame List() const { return CtlViewGetContent(FrGetChild(frame, kVnCollectList)); }

    uint32_t KeyOf(uint32_t item, uint32_t *out) const {
        return (flags & kAltKey) ? ItCliItemGetKeyMarked(item, out) : ItCliItemGetKey(item, out);
    }
    bool Matches(uint32_t item) const {
        uint32_t k = 0;
        return hasKey && KeyOf(item, &k) && k == key;
    }
    // The placed and removed messages have the same layout: inventory, item, bag type. Another
    // inventory or a bag that is not carried does not count.
    static bool Carried(const uint32_t *m) {
        return m && m[0] == ItCliGetPlayerInventory() && ItCliBagTypeIsCarried(m[2]);
    }
    bool Owns(uint32_t item) const { return std::binary_search(owned.begin(), owned.end(), item); }

    // An item the server reports entering a bag before it reports it
    // leaving another is there already: it is not counted twice.
    void Insert(uint32_t item) {
        uint32_t *at = std::lower_bound(owned.begin(), owned.end(), item);
        if (at != owned.end() && *at == item)
            return;
        // The position is kept as an index because ArrayPush may move the storage, which would
        // leave the pointer dangling. For 3, 7, 9 and a new 5 the index is 1: the push gives 3, 7,
        // 9, 5 and the rotation 3, 5, 7, 9.
        const uint32_t index = uint32_t(at - owned.begin());
        ArrayPush(&owned, item);
        std::rotate(owned.begin() + index, owned.end() - 1, owned.end());
    }
    void Remove(uint32_t item) {
        uint32_t *at = std::lower_bound(owned.begin(), owned.end(), item);
        if (at == owned.end() || *at != item)
            return;
        // Rotating moves the item to the end with the others still in order, and the truncation
        // then drops it: 3, 5, 7 without 5 goes through 3, 7, 5 to 3, 7.
        std::rotate(at, at + 1, owned.end());
        ArrayTruncate(&owned, owned.count - 1);
    }

    void Build() {
        // The picture, the count and the shortfall text exist only when an item is wanted, so
        // OnArranged and Refresh test for them before use.
        if (wantedItem) {
            const uint32_t image[4] = {2, 0, wantedItem, 0};
            const HFrame picture = FrCreate(frame, kImageStyle, kVnCollectImage, CtlDefProc,
                                            reinterpret_cast<uintptr_t>(image), nullptr);
            FrSetMouseFlags(picture, 0, ~0u);
            const HFrame count = FrCreate(frame, kWantedStyle, kVnCollectWanted, CtlTextProc,
                                          reinterpret_cast<uintptr_t>(TextEncodeIdParams(kCountText, {{1, wanted}})),
                                          nullptr);
            FrSetFont(count, kWantedFont);
            const HFrame shortfall = FrCreate(frame, kShortStyle, kVnCollectShortfall, CtlTextProc, 0, nullptr);
            FrSetFont(shortfall, kShortFont);
        }
        // The collector's words are the server's: text that does not decode
        // shows as none.
        const char16_t *words = m_record ? m_record->text : nullptr;
        if (!words || !TextIsEncoded(words))
            words = TextEncodeId(kNoText);
        FrCreate(frame, kWordsStyle, kVnCollectWords, CtlTextMlProc, reinterpret_cast<uintptr_t>(words), nullptr);
        FrCreate(frame, kButtonStyle, kVnCollectBtnCollect, UiCtlBtnProc,
                 reinterpret_cast<uintptr_t>(TextEncodeId(wantedItem ? kCollectText : kTakeText)), nullptr);
        FrCreate(frame, kExitStyle, kVnCollectBtnExit, UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(kExitText)),
                 nullptr);
        FrCreate(frame, kRewardStyle, kVnCollectReward, CtlInstanceProc<VnItem>, 0, nullptr);
        const CtlViewChildDesc content{kListContentStyle, CtlFrameListSelProc, 0};
        const HFrame view =
            FrCreate(frame, kListStyle, kVnCollectList, UiCtlViewProc, reinterpret_cast<uintptr_t>(&content), nullptr);
        FrPushProc(view, UiCtlPanelProc, 0);
        const HFrame list = List();
        for (uint32_t i = 0; m_record && list && i < m_record->count; ++i) {
            const uint32_t reward = m_record->entries[i];
            // ListNotified finds a row by its item id, so two rows with one id could not be told
            // apart.
            if (FrGetChild(list, int32_t(reward))) {
                LogRateLimited(1, __FILE__, __LINE__, "Vendor: reward %u offered twice, listed once", reward);
                continue;
            }
            const uint32_t init[1] = {reward};
            CtlFrameListAddRow(list, kRowStyle, reward, CtlInstanceProc<VnItem>, reinterpret_cast<uintptr_t>(init));
        }
    }

    void Rebuild() {
        ArrayTruncate(&owned, 0);
        if (wantedItem) {
            CArray<uint32_t> items;
            VnListPlayerItems(&items);
            for (uint32_t item : items)
                if (Matches(item))
                    ArrayPush(&owned, item);
            // The sort is needed twice over: std::unique drops only neighbouring duplicates, and
            // the searches on owned rely on the order.
            std::sort(owned.begin(), owned.end());
            // An item listed twice counts once.
            ArrayTruncate(&owned, uint32_t(std::unique(owned.begin(), owned.end()) - owned.begin()));
        }
        Refresh();
    }

    // Taking the smaller of the two keeps the unsigned remainder from wrapping. With 10 wanted and
    // stacks of 4 and 8 it goes 10, 6, 0; with stacks of 4 and 3 it ends at 3.
    uint32_t Shortfall() const {
        uint32_t r = wanted;
        for (uint32_t item : owned) {
            if (!r)
                break;
            r -= std::min(r, ItCliItemGetQuantity(item));
        }
        return r;
    }

    void Refresh() {
        const uint32_t r = Shortfall();
        // The flag is set before UpdateButton runs at the end, since the button's state is taken
        // from it.
        flags = r == 0 ? flags | kEnough : flags & ~kEnough;
        if (const HFrame shortfall = FrGetChild(frame, kVnCollectShortfall)) {
            const uint32_t was = FrIsVisible(shortfall) ? 1 : 0;
            if (r)
                CtlTextSetText(shortfall,
                               TextEncodeIdParams(kShortText, {{1, r}, {10, ItCliItemGetName(wantedItem, 0, 1)}}));
            FrShow(shortfall, r ? 1 : 0);
            // A changed number alone keeps the layout; only appearing or vanishing moves the
            // controls below the top band.
            if (was != (r ? 1u : 0u))
                FrInvalidateLayout(frame);
        }
        UpdateButton();
    }

    void UpdateButton() {
        const uint32_t can = VnItemGetItem(FrGetChild(frame, kVnCollectReward)) && (flags & kEnough) ? 1 : 0;
        FrEnable(FrGetChild(frame, kVnCollectBtnCollect), can);
    }

    void ListNotified(const FrNotifyRecord &n) {
        // What n.data holds depends on the code: for a forwarded notification it is the address of
        // the row's own record, for a selection it is the row's id. A double press is passed on to
        // the collect button.
        if (n.code == kListForwarded) {
            const auto *row = reinterpret_cast<const CtlFrameListNotify *>(n.data);
            if (row && row->code == kVnItemNotifyDoublePressed)
                CtlMsg70(FrGetChild(frame, kVnCollectBtnCollect));
        } else if (n.code == kCtlListNotifyCleared) {
            FrSendMsg(FrGetChild(frame, kVnCollectReward), kVnItemMsgClear, 0, nullptr);
            // The reward has just been emptied, so this disables the button.
            UpdateButton();
        } else if (n.code == kCtlListNotifySelected) {
            const HFrame row = FrGetChild(List(), int32_t(n.data));
            ASSERTMSG(row, "VnCollect: a selected row without its entry");
            if (!row)
                return;
            uint32_t reward = 0;
            VnItemQueryItem(row, &reward);
            FrSendMsg(FrGetChild(frame, kVnCollectReward), kVnItemMsgSetItem, UiWord<kVnItemMsgSetItem>(&reward),
                      nullptr);
            UpdateButton();
        }
    }

    void ShowDialog(TextString text) {
        // The dialog has a fixed child id, so an open one is destroyed before the next takes its
        // place.
        if (const HFrame old = FrGetChild(frame, kVnCollectDialog))
            FrDestroy(old);
        UiMsgDlgCreate(frame, kVnCollectDialog, text, 0, 0);
    }

    void Collect() {
        uint32_t reward = VnItemGetItem(FrGetChild(frame, kVnCollectReward));
        ASSERTMSG(reward, "VnCollect: collecting without a reward");
        // A double press reaches here with the button disabled.
        if (!reward || (flags & kPending) || !(flags & kEnough))
            return;
        CArray<uint32_t> items, quantities;
        if (wantedItem && wanted) {
            // Work on a copy: owned has to stay ordered by id for its searches. The stable sort
            // leaves stacks of equal size in id order, so the choice is repeatable.
            CArray<uint32_t> bySize = owned;
            std::stable_sort(bySize.begin(), bySize.end(), [](uint32_t a, uint32_t b) {
                return ItCliItemGetQuantity(a) < ItCliItemGetQuantity(b);
            });
            uint32_t remaining = wanted;
            for (uint32_t item : bySize) {
                if (!remaining)
                    break;
                // With 10 wanted from stacks of 8, 3 and 5 the order is 3, 5, 8 and the gifts are
                // 3, 5 and 2. Only the last stack used can be given in part.
                const uint32_t give = std::min(remaining, ItCliItemGetQuantity(item));
                // An empty stack would take up an entry without covering anything.
                if (!give)
                    continue;
                ArrayPush(&items, item);
                ArrayPush(&quantities, give);
                remaining -= give;
            }
            // The stacks no longer cover what is wanted (they changed since
            // the last count): count again, send nothing.
            if (remaining) {
                Refresh();
                return;
            }
            // Small stacks first can need many entries, so the count is tested before sending. The
            // early returns leave kPending clear, and the player may try again.
            if (items.count > kVnCraftMaxStacks) {
                ShowDialog(TextEncodeId(kTooManyStacksText));
                return;
            }
            // A larger amount is refused rather than split: if 300 were due from one stack,
            // nothing would be sent and the log would say so.
            for (uint32_t q : quantities) {
                if (q > kMostPerStack) {
                    LogRateLimited(1, __FILE__, __LINE__, "Vendor: %u of one stack cannot be handed over at once", q);
                    return;
                }
            }
        }
        // The two arrays run in parallel, one quantity for each item. With nothing wanted the
        // count is 0 and no quantities are passed, only the reward.
        ChCliVendorTransact(kVnPageCollect, 0, items.count, items.data, items.count ? quantities.data : nullptr, 0, 1,
                            &reward, nullptr);
        // Until the dialog's value or close message clears this, further clicks send nothing.
        flags |= kPending;
    }

    const ChCliDialogTextStep *m_record = nullptr;
};

}  // namespace
}  // namespace vn_collect

uintptr_t VnCollectProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<vn_collect::VnCollect>::Proc(msg, value, out);
}
