// The hero unlock page (page kind 14) and its list: the heroes the server
// offers as rows with their price in reward points or the unlocked mark,
// a detail view of the selected hero above them, the points owned and the
// selected hero's price, and the unlock as an NPC dialogue answer.
#include <algorithm>
#include <vector>

#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/LogRate.h"
#include "Client/Char/ChCliCmd.h"
#include "Client/Char/ChCliMsg.h"
#include "Client/Char/ChCliPoints.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Engine/Mdl/CpsApi.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Ui/Controls/UiCtlSharedApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/Controls/UiMsgDlgApi.h"
#include "Vendor/VendorInt.h"

namespace vn_unlock_hero {

// Shows the offered heroes in a list and unlocks the chosen one for reward points. Offers from the
// server reach the page, which notes the heroes already unlocked and passes each valid row to the
// list; the list makes an entry of it under the hero's id. Selections travel back up from the list
// to the page, while the list itself fetches the entry's summary for the detail view. The page
// keeps one unlock pending at a time and ends it on the server's close or error message. Page and
// entries each listen for changed points and recolour their prices on their own.
constexpr uint32_t kTextFlags = 64;
constexpr uint32_t kSelectedColour = 0xFFFFEAB8;

uint32_t Points() {
    return ChCliGetPoints(kVnRewardPointsCounter);
}
// The message carries the address of the parameter, which is valid only for the length of the
// call.
void Colour(HFrame text, uint32_t argb) {
    FrSendMsg(text, 74, reinterpret_cast<uintptr_t>(&argb), nullptr);
}

// ---------------------------------------------------------------------------
// The entry
// ---------------------------------------------------------------------------
constexpr uint32_t kNameStyle = 0x20300, kPriceStyle = 0x80300;
constexpr uint32_t kRowText = 56262, kPriceText = 4, kUnlockedText = 1076;
constexpr uint32_t kPricePlace = 138;

// A row keeps its own summary, including the unlocked flag, and is the place the list asks for it;
// text and colour of the price follow from that summary.
class VnHeroEntryCtl : public CUiCtl {
public:
    static constexpr const char *kProcName = "VnUnlockHeroEntry";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnCreate(uintptr_t param) override {
        const auto *word = reinterpret_cast<const uintptr_t *>(param);
        const auto *row = word ? reinterpret_cast<const uint32_t *>(*word) : nullptr;
        ASSERTMSG(row, "VnUnlockHeroEntry: no hero record");
        // A missing record or an id outside the hero table leaves the summary at its initial
        // value, whose hero equals kConstHeroCount and so fails every range check later.
        if (!row || row[0] >= kConstHeroCount)
            return;
        // The price comes from the constant hero table, not from the server's row. Word 8 holds
        // the flags, the same word the page tests in Offer.
        summary = {row[0], row[3], row[6], row[5], ConstGetHero(row[0])->unlockCost, row[8]};
    }

    void OnInitialize() {
        // Repeats the range check because OnCreate may have left the id at kConstHeroCount, which
        // must not be looked up; text 3 stands in for the name then.
        const uint32_t nameId = summary.hero < kConstHeroCount ? ConstGetHero(summary.hero)->nameId : 3;
        TextWords name;
        TextArrayEncodeIdParams(
            &name, kRowText,
            {{10, TextEncodeId(nameId)}, {11, TextEncodeId(VnProfessionNameText(summary.profession))}});
        const HFrame text =
            FrCreate(frame, kNameStyle, kVnHeroEntryName, CtlTextProc, reinterpret_cast<uintptr_t>(name.data), nullptr);
        FrSendMsg(text, 75, kTextFlags, nullptr);
        FrSetMouseFlags(text, 0, ~0u);
        const HFrame price = FrCreate(frame, kPriceStyle, kVnHeroEntryPrice, CtlTextProc, 0, nullptr);
        FrSendMsg(price, 75, kTextFlags, nullptr);
        FrSetMouseFlags(price, 0, ~0u);
        const HFrame selection = FrCreate(frame, 0, kVnHeroEntrySelection, GmCtlSelectionProc, 0, nullptr);
        FrSetMouseFlags(selection, 0, ~0u);
        FrSetOrder(selection, -1);
        Colour(text, kVnHeroLight);
        // Both branches set the flag, the text and the colour together, so the price control,
        // created without text, is filled either way.
        if (summary.flags & kVnHeroUnlocked)
            MarkUnlocked();
        else
            ShowPrice();
        FrRegisterMsg(frame, UI_MSG_POINTS_CHANGED);
    }

    void OnMouseDown(const FrMouseMsg &m) override { UiRowPressNotify(frame, m); }

    void OnArranged(const FrArrangedMsg &a) override {
        // The insets add up to 3 at the top and 3 at the bottom, which is the 6 that OnMeasure
        // adds to two lines of text. A change to one needs the same change to the other.
        FrRectF r{0, 0, a.clientWidth, a.clientHeight};
        FrRectInset(kFrPlaceTop | kFrPlaceBottom, &r, 1);
        // The selection is placed in a copy, so that r goes on to the texts unchanged by that
        // placement.
        FrRectF whole = r;
        FrRectPlace(FrGetChild(frame, kVnHeroEntrySelection), kFrPlaceFillWidth | kFrPlaceFillHeight, &whole, nullptr);
        FrRectInset(kFrPlaceTop | kFrPlaceBottom, &r, 2);
        FrRectInset(kFrPlaceLeft | kFrPlaceRight, &r, 4);
        FrRectPlace(FrGetChild(frame, kVnHeroEntryPrice), kPricePlace, &r, nullptr);
        FrRectInset(kFrPlaceRight, &r, 4);
        FrRectPlace(FrGetChild(frame, kVnHeroEntryName), kFrPlaceFillWidth | kFrPlaceFillHeight, &r, nullptr);
    }

    void OnMeasure(const FrMeasureRecord &m) override {
        // With a font height of 14 a row asks for 34: two lines of 14 plus the insets of
        // OnArranged.
        if (m.desired)
            *m.desired = {m.width, 2 * FrGetFontHeight(frame) + 6};
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        switch (msg->id) {
        case kVnHeroEntryMsgDeselect:
        case kVnHeroEntryMsgSelect: {
            const bool on = msg->id == kVnHeroEntryMsgSelect;
            FrSendMsg(FrGetChild(frame, kVnHeroEntrySelection), 71, on ? 1 : 0, nullptr);
            // Selecting changes the colour of the name only; the price keeps the colour that tells
            // whether the hero can be paid for.
            Colour(FrGetChild(frame, kVnHeroEntryName), on ? kSelectedColour : kVnHeroLight);
            return true;
        }
        case kVnHeroEntryMsgSummary:
            ASSERTMSG(out, "VnUnlockHeroEntry: no room for the summary");
            // The caller supplies the memory and gets a copy, so a summary it holds does not
            // follow later changes of the row.
            if (out)
                *static_cast<VnHeroSummary *>(out) = summary;
            return true;
        case kVnHeroEntryMsgUnlocked:
            MarkUnlocked();
            return true;
        case UI_MSG_POINTS_CHANGED:
            // Other counters change nothing here. The message is answered with false, unlike the
            // row's own messages.
            if (UiArg<UI_MSG_POINTS_CHANGED>(value) == kVnRewardPointsCounter)
                Recolour();
            return false;
        default:
            return false;
        }
    }

    VnHeroSummary summary{kConstHeroCount, 0, 0, 0, 0, 0};

private:
    void ShowPrice() {
        // The flag is changed before Recolour, which reads it to choose the colour; MarkUnlocked
        // keeps the same order.
        summary.flags &= ~kVnHeroUnlocked;
        CtlTextSetText(FrGetChild(frame, kVnHeroEntryPrice), TextEncodeIdParams(kPriceText, {{1, summary.price}}));
        Recolour();
    }
    void MarkUnlocked() {
        summary.flags |= kVnHeroUnlocked;
        CtlTextSetText(FrGetChild(frame, kVnHeroEntryPrice), TextEncodeId(kUnlockedText));
        Recolour();
    }
    void Recolour() {
        // Unlocked goes first, so such a hero is grey whatever the points are. Otherwise a price
        // of 500 is red with 499 points and light with 500.
        const uint32_t c = (summary.flags & kVnHeroUnlocked) ? kVnHeroGrey
                           : Points() < summary.price        ? kVnRewardRed
                                                             : kVnHeroLight;
        Colour(FrGetChild(frame, kVnHeroEntryPrice), c);
    }
};

// ---------------------------------------------------------------------------
// The doll and the detail
// ---------------------------------------------------------------------------

constexpr uint32_t kDollStyle = 0x4000, kHeadStyle = 0x24100, kHeadFont = 8, kProfStyle = 0x24100, kProfFont = 7;
constexpr uint32_t kDescViewStyle = 0x20000;
// The character doll's mouse record and its message showing a composite.
constexpr uint32_t kDollMode[3] = {1, 1, 4};
// The number is read by each control in its own way: Colour sends 74 to text controls with a
// colour, here it carries a composite to the doll.
constexpr uint32_t kDollMsgShow = 74;

// Has no state of its own beyond its children: a show message fills and reveals them, a clear
// message hides them.
class VnHeroDetailCtl : public CUiCtl {
public:
    static constexpr const char *kProcName = "VnUnlockHeroDetail";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnInitialize() {
        const HFrame doll = FrCreate(frame, kDollStyle, kVnHeroDetailDoll, VnCharacterDollProc(), 0, nullptr);
        FrSendMsg(doll, 77, reinterpret_cast<uintptr_t>(kDollMode), nullptr);
        const HFrame name = FrCreate(frame, kHeadStyle, kVnHeroDetailName, UiCtlHeaderTextProc, 0, nullptr);
        FrSetFont(name, kHeadFont);
        const HFrame profession = FrCreate(frame, kProfStyle, kVnHeroDetailProfession, CtlTextProc, 0, nullptr);
        FrSetFont(profession, kProfFont);
        const CtlViewChildDesc content{0, CtlTextProc, 0};
        FrCreate(frame, kDescViewStyle, kVnHeroDetailDesc, UiCtlViewProc, reinterpret_cast<uintptr_t>(&content),
                 nullptr);
        // Nothing is selected yet, so the empty children stay hidden until the first summary
        // arrives.
        ShowAll(false);
    }

    void OnArranged(const FrArrangedMsg &a) override {
        FrRectF r{0, 0, a.clientWidth, a.clientHeight};
        FrRectPlacement doll{1, kVnHeroDollWidth, 0, 0, 0, 0, 0};
        FrRectPlace(FrGetChild(frame, kVnHeroDetailDoll), 0x94 | kFrPlaceFillHeight, &r, &doll);
        FrRectPlace(FrGetChild(frame, kVnHeroDetailName), 0x130, &r, nullptr);
        FrRectPlace(FrGetChild(frame, kVnHeroDetailProfession), 0x130, &r, nullptr);
        FrRectInset(kFrPlaceTop, &r, FrGetFontHeight(frame));
        FrRectPlace(FrGetChild(frame, kVnHeroDetailDesc), 0x60, &r, nullptr);
    }

    void OnMeasure(const FrMeasureRecord &m) override {
        // Takes the height on offer up to a fixed maximum. The list compares this answer with half
        // of its own height to decide whether the detail is shown.
        if (m.desired)
            *m.desired = {m.width, std::min(m.height, kVnHeroDetailMaxHeight)};
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id == kVnHeroDetailMsgClear) {
            ShowAll(false);
            return true;
        }
        if (msg->id == kVnHeroDetailMsgShow) {
            if (const VnHeroSummary *s = UiArg<kVnHeroDetailMsgShow>(value))
                Show(*s);
            return true;
        }
        return false;
    }

private:
    void ShowAll(bool on) {
        // Runs over the ids from doll to description, so these must stay consecutive; a new child
        // is switched along only if its id lies between them.
        for (uint32_t id = kVnHeroDetailDoll; id <= kVnHeroDetailDesc; ++id)
            FrShow(FrGetChild(frame, id), on ? 1 : 0);
    }
    void Show(const VnHeroSummary &s) {
        // An id outside the table leaves the view as it was, since the table lookups below need a
        // valid one.
        if (s.hero >= kConstHeroCount)
            return;
        // The appearance and model words are the server's two ids of the
        // hero's files, never addresses.
        // A file id the archive cannot name would reach its assertion: no
        // model is built from it.
        HComposite composite = nullptr;
        // An appearance of 0 means no files, while a model of 0 is let through; both are held to
        // the largest file id.
        if (s.appearance && s.appearance <= kFileMaxId && s.model <= kFileMaxId) {
            HModel model = nullptr;
            float scale = 1.0f;
            composite = CpsCreate(s.appearance, s.model, Vec3{0, 0, 0}, &model, &scale);
            // Only the composite is needed, so the model handle that CpsCreate hands back is
            // closed at once.
            if (model)
                HandleClose(HandleOf(model));
        } else {
            LogRateLimited(1, __FILE__, __LINE__, "Vendor: hero %u has no model files (%u, %u)", s.hero, s.appearance,
                           s.model);
        }
        // Sent with a null composite as well, so the doll is told when the new hero has no model.
        // The composite's handle is closed only after this call, because the message passes it on.
        FrSendMsg(FrGetChild(frame, kVnHeroDetailDoll), kDollMsgShow, reinterpret_cast<uintptr_t>(&composite), nullptr);
        if (composite)
            HandleClose(HandleOf(composite));
        const HeroDef *hero = ConstGetHero(s.hero);
        CtlTextSetText(FrGetChild(frame, kVnHeroDetailName), TextEncodeId(hero->nameId));
        CtlTextSetText(FrGetChild(frame, kVnHeroDetailProfession), TextEncodeId(VnProfessionNameText(s.profession)));
        // The description sits in a scrolling view, so the text goes to the view's content and not
        // to the view.
        CtlTextSetText(CtlViewGetContent(FrGetChild(frame, kVnHeroDetailDesc)), TextEncodeId(hero->descriptionId));
        ShowAll(true);
    }
};

// ---------------------------------------------------------------------------
// The list
// ---------------------------------------------------------------------------
constexpr uint32_t kDetailStyle = 0x100, kViewStyle = 0x20100, kListStyle = 0x18000;
constexpr uint32_t kListForwarded = 6;

// Stacks the detail above a scrolling list and links the two: a change of selection is reported to
// the page and then shown in the detail.
class VnHeroListCtl : public CUiCtl {
public:
    static constexpr const char *kProcName = "VnUnlockHeroList";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnInitialize() {
        FrCreate(frame, kDetailStyle, kVnHeroListDetail, VnUnlockHeroDetail, 0, nullptr);
        const CtlViewChildDesc content{kListStyle, CtlFrameListSelProc, 0};
        FrPushProc(
            FrCreate(frame, kViewStyle, kVnHeroListView, UiCtlViewProc, reinterpret_cast<uintptr_t>(&content), nullptr),
            UiCtlPanelProc, 0);
    }

    void OnArranged(const FrArrangedMsg &a) override {
        FrRectF r{0, 0, a.clientWidth, a.clientHeight};
        const HFrame detail = FrGetChild(frame, kVnHeroListDetail);
        FrSize wanted{};
        const FrSize available{a.clientWidth, a.clientHeight};
        FrMeasure(&wanted, detail, &available);
        // The detail gets room only if it takes at most half the height. If it wanted 200, a list
        // 500 high would show it (250) and one 300 high would not (150).
        const bool fits = a.clientHeight / 2 >= wanted.h;
        // When hidden, the detail is not placed either, so r is still whole and the view below
        // gets all of it.
        FrShow(detail, fits ? 1 : 0);
        if (fits)
            FrRectPlace(detail, kFrPlaceTop | kFrPlaceFillWidth | kFrPlaceConsumeHeight, &r, nullptr);
        FrRectPlace(FrGetChild(frame, kVnHeroListView), 0x60, &r, nullptr);
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId != kVnHeroListView)
            return;
        // This code wraps a notification from a row. Only a double press is passed up, as an
        // activation; the selection comes under codes of its own.
        if (n.code == kListForwarded) {
            const auto *row = reinterpret_cast<const CtlFrameListNotify *>(n.data);
            if (row && row->code == kVnItemNotifyDoublePressed)
                FrNotifyParent(frame, kVnHeroNotifyActivated, 0, nullptr);
        } else if (n.code == kCtlListNotifyCleared) {
            // A cleared selection is reported as 0, the same value as a selected hero 0. The page
            // has to ask the list which of the two it was.
            FrNotifyParent(frame, kVnHeroNotifySelected, 0, nullptr);
            UpdateDetail();
        } else if (n.code == kCtlListNotifySelected) {
            FrNotifyParent(frame, kVnHeroNotifySelected, n.data, nullptr);
            UpdateDetail();
        }
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        switch (msg->id) {
        case kVnHeroListMsgAdd:
            // The hero id doubles as the row's child id. An offer that names a hero again
            // therefore finds the row there and adds no second one; it does not update the first
            // either.
            if (const uint32_t *row = UiArg<kVnHeroListMsgAdd>(value);
                row && row[0] < kConstHeroCount && !FrGetChild(List(), int32_t(row[0])))
                CtlFrameListAddRow(List(), 0, row[0], VnUnlockHeroEntry, reinterpret_cast<uintptr_t>(row));
            return true;
        case kVnHeroListMsgSummary: {
            const HFrame row = FrGetChild(List(), int32_t(UiArg<kVnHeroListMsgSummary>(value)));
            ASSERTMSG(row, "VnUnlockHeroList: no such row");
            if (row && out)
                FrSendMsg(row, kVnHeroEntryMsgSummary, 0, out);
            return true;
        }
        case kVnHeroListMsgUnlocked:
            // A hero without a row is passed over quietly here, whereas a summary asked for such a
            // hero trips the assertion above.
            if (const HFrame row = FrGetChild(List(), int32_t(UiArg<kVnHeroListMsgUnlocked>(value))))
                FrSendMsg(row, kVnHeroEntryMsgUnlocked, 0, nullptr);
            return true;
        default:
            return false;
        }
    }

private:
    HFrame List() const { return CtlViewGetContent(FrGetChild(frame, kVnHeroListView)); }
    void UpdateDetail() {
        const HFrame detail = FrGetChild(frame, kVnHeroListDetail);
        uint32_t row = 0;
        // Asks the list for its selection instead of trusting the notified value, so that hero 0
        // and no selection lead to different branches.
        if (CtlFrameListGetSelection(List(), &row) && row < kConstHeroCount) {
            VnHeroSummary s{};
            // The row copies its summary into s during the call, and s then lives long enough for
            // the detail to read it in the next one.
            FrSendMsg(FrGetChild(List(), int32_t(row)), kVnHeroEntryMsgSummary, 0, &s);
            FrSendMsg(detail, kVnHeroDetailMsgShow, UiWord<kVnHeroDetailMsgShow>(&s), nullptr);
        } else {
            FrSendMsg(detail, kVnHeroDetailMsgClear, 0, nullptr);
        }
    }
};

// ---------------------------------------------------------------------------
// The page
// ---------------------------------------------------------------------------
constexpr uint32_t kHelpStyle = 0x100, kHelpText = 54517;
constexpr uint32_t kPointsStyle = 0x100, kPointsText = 1070, kPointsColour = 0xFFB8EAFF;
constexpr uint32_t kPriceStyleText = 0x100, kHeroPriceText = 54516, kOwnedText = 54559;
constexpr uint32_t kBtnStyle = 0x20100, kUnlockText = 35046, kExitText = 967;
constexpr uint32_t kUnlockAnswer = 0x0E000000;
constexpr float kButtonMinWidth = 100.0f;

// Holds what the list does not: which heroes are owned, which one is chosen and whether an unlock
// is waiting for its answer. Price line and button are worked out from these and the points.
class VnUnlockHero : public CUiCtl {
public:
    static constexpr const char *kProcName = "VnUnlockHero";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnInitialize() {
        FrCreate(frame, kHelpStyle, kVnUnlockHeroHelp, CtlTextMlProc,
                 reinterpret_cast<uintptr_t>(TextEncodeId(kHelpText)), nullptr);
        Colour(FrCreate(frame, kPointsStyle, kVnUnlockHeroPoints, CtlTextProc, 0, nullptr), kPointsColour);
        FrSetOrder(FrCreate(frame, kPriceStyleText, kVnUnlockHeroPrice, CtlTextProc, 0, nullptr), 1);
        FrCreate(frame, 0, kVnUnlockHeroList, VnUnlockHeroList, 0, nullptr);
        Button(kVnUnlockHeroBtnUnlock, kUnlockText);
        Button(kVnUnlockHeroBtnExit, kExitText);
        // Without a selection ShowPrice hides the price line and UpdateUnlockButton turns the
        // button off, so the page starts with nothing to unlock.
        ShowPoints();
        ShowPrice();
        UpdateUnlockButton();
        FrRegisterMsg(frame, UI_MSG_POINTS_CHANGED);
        FrRegisterMsg(frame, UI_MSG_NPC_DIALOG_VALUE);
        FrRegisterMsg(frame, UI_MSG_HERO_OFFERS);
        FrRegisterMsg(frame, UI_MSG_NPC_DIALOG_CLOSE);
    }

    void OnArranged(const FrArrangedMsg &a) override {
        const float h = FrGetFontHeight(frame);
        FrRectF r{0, 0, a.clientWidth, a.clientHeight};
        FrRectPlace(FrGetChild(frame, kVnUnlockHeroHelp), 304, &r, nullptr);
        FrRectInset(kFrPlaceTop, &r, h);
        FrRectPlace(FrGetChild(frame, kVnUnlockHeroPoints), 280, &r, nullptr);
        FrRectInset(kFrPlaceTop, &r, h);
        // The buttons are placed in a copy of the rectangle; what they take is then cut from r by
        // hand, as they share one strip at the bottom.
        FrRectF buttons = r;
        FrRectPlacement exitPlace{4, kButtonMinWidth, 0, 0, 0, 0, 0};
        FrRectPlacement unlockPlace = exitPlace;
        FrRectPlace(FrGetChild(frame, kVnUnlockHeroBtnExit), 137, &buttons, &exitPlace);
        FrRectPlace(FrGetChild(frame, kVnUnlockHeroBtnUnlock), 9, &buttons, &unlockPlace);
        // Needs the heights that the two placements above have written, so it cannot move before
        // them. With a font height of 16 and buttons 28 and 30 high, 8 + 30 = 38 is taken off the
        // bottom.
        FrRectInset(kFrPlaceBottom, &r, h / 2 + std::max(exitPlace.outHeight, unlockPlace.outHeight));
        FrRectPlace(FrGetChild(frame, kVnUnlockHeroPrice), 265, &r, nullptr);
        FrRectInset(kFrPlaceBottom, &r, h);
        FrRectPlace(FrGetChild(frame, kVnUnlockHeroList), 96, &r, nullptr);
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        switch (n.childId) {
        case kVnUnlockHeroList:
            if (n.code == kVnHeroNotifySelected) {
                selected = n.data < kConstHeroCount ? uint32_t(n.data) : 0;
                // A value such as 5 is a selection by itself; for 0 the list is asked whether row
                // 0 is really selected.
                hasSelection = n.data != 0 || HeroZeroSelected();
                UpdateUnlockButton();
                ShowPrice();
            } else if (n.code == kVnHeroNotifyActivated) {
                // A double press is passed to the unlock button and not straight to Unlock, which
                // is run by the button's clicked notification.
                CtlMsg70(FrGetChild(frame, kVnUnlockHeroBtnUnlock));
            }
            break;
        case kVnUnlockHeroBtnUnlock:
            if (n.code == kCtlNotifyClicked)
                Unlock();
            break;
        case kVnUnlockHeroBtnExit:
            if (n.code == kCtlNotifyClicked)
                FrNotifyParent(frame, kVnNotifyClose, 0, nullptr);
            break;
        default:
            break;
        }
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case UI_MSG_HERO_OFFERS:
            if (const ChCliOfferListMsg *offer = UiArg<UI_MSG_HERO_OFFERS>(value); offer && offer->entries)
                Offer(offer->count, static_cast<const ChCliMsgGroupRow *>(offer->entries));
            return false;
        case UI_MSG_NPC_DIALOG_CLOSE: {
            const uint32_t *done = UiArg<UI_MSG_NPC_DIALOG_CLOSE>(value);
            // Without a pending unlock the close message is ignored, even if it names this page
            // kind.
            if (done && done[0] == kVnPageUnlockHero && pending) {
                // The hero is marked as owned before the price line and the button are brought up
                // to date, since both look it up. pendingHero is cleared only after its last use.
                SetOwned(pendingHero);
                FrSendMsg(FrGetChild(frame, kVnUnlockHeroList), kVnHeroListMsgUnlocked,
                          UiWord<kVnHeroListMsgUnlocked>(pendingHero), nullptr);
                pending = false;
                pendingHero = 0;
                ShowPrice();
                UpdateUnlockButton();
            }
            return false;
        }
        case UI_MSG_NPC_DIALOG_VALUE: {
            const uint32_t *error = UiArg<UI_MSG_NPC_DIALOG_VALUE>(value);
            if (error && error[0] == kVnPageUnlockHero && pending) {
                // The hero stays selected and not owned, so UpdateUnlockButton can offer the
                // unlock again if the points suffice.
                pending = false;
                pendingHero = 0;
                UpdateUnlockButton();
                if (const HFrame old = FrGetChild(frame, kVnUnlockHeroDialog))
                    FrDestroy(old);
                UiMsgDlgCreate(frame, kVnUnlockHeroDialog, TextEncodeId(VnErrorTextId(kVnPageUnlockHero, error[1])), 0,
                               0);
            }
            return false;
        }
        case UI_MSG_POINTS_CHANGED:
            // The points decide three things: the number shown, the price's colour and whether the
            // button is on. All are renewed together.
            if (UiArg<UI_MSG_POINTS_CHANGED>(value) == kVnRewardPointsCounter) {
                ShowPoints();
                ShowPrice();
                UpdateUnlockButton();
            }
            return false;
        default:
            return false;
        }
    }

    uint32_t pendingHero = 0;
    uint32_t selected = 0;
    // A separate flag is needed because hero 0 is valid, so a pendingHero of 0 cannot say that
    // nothing is pending.
    bool pending = false;
    bool hasSelection = false;
    std::vector<uint32_t> owned;  // bits by hero id

private:
    void Button(uint32_t id, uint32_t text) {
        FrCreate(frame, kBtnStyle, id, UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(text)), nullptr);
    }
    HFrame ListContent() const {
        return CtlViewGetContent(FrGetChild(FrGetChild(frame, kVnUnlockHeroList), kVnHeroListView));
    }
    // Hero 0 is a row id like any other: a selection of 0 is told apart
    // by the list itself.
    bool HeroZeroSelected() const {
        uint32_t row = 0;
        return CtlFrameListGetSelection(ListContent(), &row) && row == 0;
    }
    // Hero 37 is bit 5 of word 1. A word the vector has not grown to counts as not owned.
    bool Owned(uint32_t hero) const { return hero / 32 < owned.size() && (owned[hero / 32] >> (hero % 32) & 1); }
    void SetOwned(uint32_t hero) {
        if (hero >= kConstHeroCount)
            return;
        // Grows just far enough: hero 70 lies in word 2, so the vector gets 3 words, the new ones
        // zero. The range check above bounds that growth.
        if (hero / 32 >= owned.size())
            owned.resize(hero / 32 + 1, 0);
        owned[hero / 32] |= 1u << (hero % 32);
    }
    // Does no range check, so the id must lie below kConstHeroCount; selected is held to that in
    // OnNotifyChild.
    uint32_t Price(uint32_t hero) const { return ConstGetHero(hero)->unlockCost; }

    void ShowPoints() {
        CtlTextSetText(FrGetChild(frame, kVnUnlockHeroPoints), TextEncodeIdParams(kPointsText, {{1, Points()}}));
    }

    void ShowPrice() {
        const HFrame price = FrGetChild(frame, kVnUnlockHeroPrice);
        FrShow(price, hasSelection ? 1 : 0);
        if (!hasSelection)
            return;
        // An owned hero shows its name in the owned text, in grey; the price no longer matters
        // then.
        if (Owned(selected)) {
            TextWords t;
            TextArrayEncodeIdParams(&t, kOwnedText, {{10, TextEncodeId(ConstGetHero(selected)->nameId)}});
            CtlTextSetText(price, t.data);
            Colour(price, kVnHeroGrey);
        } else {
            CtlTextSetText(price, TextEncodeIdParams(kHeroPriceText, {{1, Price(selected)}}));
            Colour(price, Points() < Price(selected) ? kVnRewardRed : kVnHeroLight);
        }
    }

    void UpdateUnlockButton() {
        // The cheap tests come first, and the price is looked up only for a hero that is selected,
        // not pending and not owned. Points equal to the price are enough.
        const bool on = hasSelection && !pending && !Owned(selected) && Points() >= Price(selected);
        FrEnable(FrGetChild(frame, kVnUnlockHeroBtnUnlock), on ? 1 : 0);
    }

    void Offer(uint32_t count, const ChCliMsgGroupRow *rows) {
        const HFrame list = FrGetChild(frame, kVnUnlockHeroList);
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t *w = rows[i].words;
            // The hero table holds the heroes there are; an id past it
            // would grow the owned set without bound.
            if (w[0] >= kConstHeroCount) {
                LogRateLimited(1, __FILE__, __LINE__, "Vendor: offered hero %u is no hero, not listed", w[0]);
                continue;
            }
            // The unlocked flag is kept in two places, here for the page's button and price line
            // and in the row for its mark. The close message therefore updates both.
            if (w[8] & kVnHeroUnlocked)
                SetOwned(w[0]);
            FrSendMsg(list, kVnHeroListMsgAdd, UiWord<kVnHeroListMsgAdd>(w), nullptr);
        }
    }

    void Unlock() {
        ASSERTMSG(!pending && hasSelection, "VnUnlockHero: an unlock out of turn");
        if (pending || !hasSelection)
            return;
        pending = true;
        // The id is kept apart from selected, because the player may choose another hero before
        // the answer comes; that answer belongs to this one.
        pendingHero = selected;
        // The hero id fills the low bits of the answer: hero 5 is sent as 0x0E000005.
        ChCliSendNpcDialog(selected | kUnlockAnswer);
        // With pending set, this turns the button off until a close or error message for this page
        // clears it, so a second unlock cannot be started by clicking.
        UpdateUnlockButton();
    }
};

}  // namespace vn_unlock_hero

// The four classes reach each other through such plain functions: the page creates its list by
// VnUnlockHeroList, and the list its children by VnUnlockHeroDetail and VnUnlockHeroEntry.
uintptr_t VnUnlockHeroProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<vn_unlock_hero::VnUnlockHero>::Proc(msg, value, out);
}
uintptr_t VnUnlockHeroList(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<vn_unlock_hero::VnHeroListCtl>::Proc(msg, value, out);
}
uintptr_t VnUnlockHeroEntry(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<vn_unlock_hero::VnHeroEntryCtl>::Proc(msg, value, out);
}
uintptr_t VnUnlockHeroDetail(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<vn_unlock_hero::VnHeroDetailCtl>::Proc(msg, value, out);
}

