// The mercenary roster: the account's mercenary slots as a row of
// portraits, a large preview of the selected slot and its state; an empty
// slot takes the own character as its mercenary with the spinner's option,
// a filled slot is deleted once its name has been typed in the dialog.
#include <algorithm>

#include "Base/files/File.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Random.h"
#include "Base/rtl/Str.h"
#include "Client/Acct/AcctCliApi.h"
#include "Client/Char/ChCliHero.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/Char/ChCliQueryAttr.h"
#include "Client/It/ItCliApi.h"
#include "Client/Mission/MsnApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Mdl/CpsApi.h"
#include "Game/Char/GmCharApi.h"
#include "Game/Char/GmStylistInt.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace gm_stylist {

namespace {

// Null selects the real world. The pointer is borrowed, so the table behind it must outlive its
// use.
const GmStylistWorld *g_testWorld = nullptr;
// Borrowed like the test world. It may be null, and the two functions that read it have an answer
// for that case.
const GmStylistServices *g_services = nullptr;

// The call fills a block of 17 words, of which the first is the appearance word and the rest go
// unused here.
uint32_t RealOwnAppearance() {
    uint32_t equipment[17];
    CpsGetEquipment(nullptr, equipment);
    return equipment[0];
}
const char16_t *RealOwnName() { return ChCliPlayerGetCharName(MsCliGetOwnPlayerNumber()); }
uint32_t RealEquipped(uint32_t slot) { return ItCliAgentGetEquippedItem(ItCliGetPlayerInventory(), slot, nullptr); }

// The stylist windows ask for the own character, the allowances and the random numbers through
// this table, so a test can replace them together. The hero pool is not part of it: the mercenary
// code reads that directly.
constexpr GmStylistWorld kRealWorld = {
    .ownAppearance = RealOwnAppearance,
    .ownName = RealOwnName,
    .featureCount = AcctCliGetFeatureQuantity,
    .featureLeft = AcctCliGetFeatureAvailable,
    .playerFlags = ChCliGetPlayerFlags,
    .equippedItem = RealEquipped,
    .equipSlotOfType = ItCliItemTypeGetEquipSlot,
    .instanceFlagC = MsCliGetInstanceFlagC,
    .random = RandomGet,
};

}  // namespace

// Chosen anew at each call, so a test world set later takes effect at the next question.
const GmStylistWorld &World() { return g_testWorld ? *g_testWorld : kRealWorld; }

// Without services, or with services that bring no doll, the dolls are plain frames with the
// default proc. The windows then still work, but show no character.
FrProc DollProc() { return g_services && g_services->doll ? g_services->doll : CtlDefProc; }

// Unlike DollProc there is no substitute: without services the result is null.
CtlFrameListArrangeProc CPickerBase::ArrangeRows() { return g_services ? g_services->arrangeRows : nullptr; }

// The one caller is compiled for test builds only, so in other builds the function has no use and
// would draw a warning.
[[maybe_unused]] void SetTestWorld(const GmStylistWorld *world) { g_testWorld = world; }
void SetServices(const GmStylistServices *services) { g_services = services; }

}  // namespace gm_stylist

namespace gm_mercenary {

using namespace gm_stylist;

// The order counts: the three quantities go to MercenarySlotCount by position.
constexpr uint32_t kFeatureSlots[3] = {121, 120, 119};
constexpr uint32_t kItemWords = 5;
constexpr uint32_t kFlagCostume = 0x10, kFlagCostumeHead = 0x40;
// Stands in for a dye of 0 in the large preview; the portraits keep the 0.
constexpr uint32_t kDefaultDye = 43;
constexpr uint32_t kButtonStyle = 0x20000, kSpinnerStyle = kCtlScrollArrowsOnly, kPreviewStyle = 0x1040;
constexpr uint32_t kTextCancel = 24, kTextApply = 93651, kTextRandom = 93650, kTextName = 8, kParamName = 7;
constexpr uint32_t kTextDeletePrompt = 93646, kTextOk = 448;
constexpr int32_t kSpinnerRange[2] = {0, 10};
constexpr FrSizeInt kDesign{640, 520};

// A mercenary slot as the hero pool holds it (hero 28 + slot).
struct Slot {
    // Null for a slot past the maximum, or when the pool gives no record.
    const HeroRecord *hero;
    // A record alone does not make a slot filled. One whose lookSource is 0 still counts as empty.
    bool Filled() const { return hero && hero->lookSource; }
};
// The bound is checked before the hero number is formed. The roster's starting selection of all
// ones therefore gives an empty slot and not a lookup far outside the pool.
Slot SlotOf(uint32_t slot) { return Slot{slot < kMercenarySlotsMax ? ChCliHeroGetData(MercenaryHeroOf(slot)) : nullptr}; }

// The doll's items of a filled slot: every word with a model.
void SendItems(HFrame doll, const HeroRecord &hero, bool defaultDye) {
    for (uint32_t i = 0; i < kItemWords; ++i) {
        // The low 16 bits are the model and the high 16 the dye: 0x000A0123 is model 0x123 with
        // dye 10. A word without a model is skipped even if it has a dye.
        const uint32_t word = hero.look[i];
        const uint32_t model = word & 0xFFFFu, dye = word >> 16;
        if (!model)
            continue;
        // A dye of 0 becomes 43 only if the caller asks for the default; a dye that is set passes
        // through in both cases.
        const GmStylistDollItem item{model, dye || !defaultDye ? dye : kDefaultDye, hero.colour[i]};
        FrSendMsg(doll, kStylistDollMsgItem, reinterpret_cast<uintptr_t>(&item), nullptr);
    }
}

// ---------------------------------------------------------------------------
// The picker: one portrait per unlocked slot.
// ---------------------------------------------------------------------------
class CStylistOptionPicker : public CPickerBase {
public:
    static constexpr const char *kProcName = "StylistOptionPicker";

    // Two messages differ from the hair pickers here. The count is the number of rows itself, not
    // the last index, and is capped at the maximum. The refresh message dresses the rows at once
    // and its value is ignored.
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case kStylistPickerMsgCount:
            SetRowCount(std::min(UiArg<kStylistPickerMsgCount>(value), kMercenarySlotsMax), MercenaryOptionRowProc);
            return true;
        case kStylistPickerMsgRefresh:
            Refresh();
            return true;
        default:
            return PickerMessage(msg, value);
        }
    }

private:
    // Empty slots stay out of the fade and so remain at the alpha of 0 that Refresh gives them.
    bool RowFades(uint32_t i) const override { return SlotOf(i).Filled(); }
    // Reads the hero pool anew for each portrait, so it must run again after a hire or a release.
    // A slot without a record gets appearance 0, and an empty one is left transparent with no
    // items sent.
    void Refresh() override {
        for (uint32_t i = 0; i < rows && i < kMercenarySlotsMax; ++i) {
            const HFrame doll = RowDoll(i);
            if (!doll)
                continue;
            const Slot s = SlotOf(i);
            FrSendMsg(doll, kStylistDollMsgAppearance, s.hero ? s.hero->lookSource : 0, nullptr);
            if (s.Filled()) {
                SendItems(doll, *s.hero, false);
                DollAlpha(doll, 0.0f);
                const GmStylistDollView view{0, 1};
                FrSendMsg(doll, kStylistDollMsgView, reinterpret_cast<uintptr_t>(&view), nullptr);
            } else {
                DollAlpha(doll, 0.0f);
            }
        }
        // Started once after the loop, when the dolls have their new look and are transparent.
        fade.Restart(frame);
    }
};

// ---------------------------------------------------------------------------
// The preview: the selected slot's mercenary, or the own character.
// ---------------------------------------------------------------------------
class CMercenaryPreview : public CPreviewBase {
public:
    static constexpr const char *kProcName = "MercenaryPreview";

    // Starts on slot 0; the roster sends the slot it has really selected when it sets itself up.
    void OnInitialize() {
        CreateDoll(GmStylistDollMouse{1, 1, 6}, GmStylistDollView{6, 1});
        Show(0);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case kMercenaryPreviewMsgSlot: {
            const uint32_t slot = UiArg<kMercenaryPreviewMsgSlot>(value);
            // The assert reports a bad slot, and the test after it keeps such a slot from being
            // shown where the assert does not stop the program.
            ASSERTMSG(slot < kMercenarySlotsMax, "MercenaryPreview: a slot past 7");
            if (slot < kMercenarySlotsMax)
                Show(slot);
            return true;
        }
        // A change of equipment matters when the own character is on show. The current slot is
        // simply shown again, whichever kind it is.
        case UI_MSG_ITEM_EQUIPPED:
        case UI_MSG_ITEM_UNEQUIPPED:
            Show(shown);
            return true;
        default:
            return false;
        }
    }

    // The slot last asked for, kept so that an equipment change can show it again.
    uint32_t shown = 0;

private:
    // Shows the mercenary of a filled slot, or the own character for an empty one, which is who
    // would be hired into it.
    void Show(uint32_t slot) {
        // Remembered before the doll is looked up, so the choice is kept even when there is no
        // doll to dress yet.
        shown = slot;
        const HFrame doll = Doll();
        if (!doll)
            return;
        // Clears the doll first, so that nothing of the slot shown before mixes with the new one.
        FrSendMsg(doll, kStylistDollMsgClear, 0, nullptr);
        const Slot s = SlotOf(slot);
        if (s.Filled()) {
            FrSendMsg(doll, kStylistDollMsgAppearance, s.hero->lookSource, nullptr);
            // All slots are emptied ahead of SendItems. The other way round, the loop would strip
            // the items just put on.
            for (uint32_t e = 0; e < kEquipSlots; ++e) {
                const GmStylistDollSlot none{0, e, 0};
                FrSendMsg(doll, kStylistDollMsgSlot, reinterpret_cast<uintptr_t>(&none), nullptr);
            }
            SendItems(doll, *s.hero, true);
        } else {
            // The own character: slots 0 and 1 never, the costume by its bits.
            FrSendMsg(doll, kStylistDollMsgAppearance, World().ownAppearance(), nullptr);
            EquipOwn(doll, 2, kFlagCostume, kFlagCostumeHead);
        }
        FadeIn();
    }
};

// ---------------------------------------------------------------------------
// The delete dialog: the name typed again before a mercenary goes.
// ---------------------------------------------------------------------------
class CMercenaryDeleteDlg : public CUiCtl {
public:
    static constexpr const char *kProcName = "MercenaryDeleteDlg";
    static constexpr FrProc kBaseProc = CtlDefProc;

    // The param points at the creation value, which is itself the address of the roster's local
    // name pointer; hence the two steps to reach the text. That local ends with OpenDelete, so the
    // text is copied into m_name.
    void OnCreate(uintptr_t param) override {
        const auto *const *name = *reinterpret_cast<const char16_t *const *const *>(param);
        ASSERTMSG(name && *name, "MercenaryDeleteDlg: no name");
        const char16_t *given = name && *name ? *name : u"";
        // Counts the terminator: a name of 4 characters takes 5 units, which is 10 bytes in the
        // copy below.
        const uint32_t chars = StrLenW(given) + 1;
        ArrayGrow(&m_name, chars, chars);
        MemCopy(m_name.data, given, chars * sizeof(char16_t));
    }
    // Needs the name from OnCreate for the prompt. OK starts disabled and the edit field has the
    // focus, so the player has to type before anything can be confirmed.
    void OnInitialize() {
        FrSetFont(frame, kFont);
        FrCreate(frame, 0x300, kMercenaryDeletePrompt, CtlTextProc,
                 reinterpret_cast<uintptr_t>(TextEncodeIdParams(kTextDeletePrompt, {{kParamName, m_name.data}})),
                 nullptr);
        const HFrame edit =
            FrCreate(frame, kCtlEditIme | kCtlStyleFocusable | 0x300, kMercenaryDeleteEdit, UiCtlEditProc, 0, nullptr);
        const HFrame ok = FrCreate(frame, 0x24300, kMercenaryDeleteOk, UiCtlBtnProc,
                                   reinterpret_cast<uintptr_t>(TextEncodeId(kTextOk)), nullptr);
        FrCreate(frame, 0x22300, kMercenaryDeleteCancel, UiCtlBtnProc,
                 reinterpret_cast<uintptr_t>(TextEncodeId(kTextCancel)), nullptr);
        if (ok)
            FrEnable(ok, 0);
        if (edit)
            FrSetFocus(edit);
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        switch (n.childId) {
        // This notice from the edit field leads to a new comparison, which can enable OK and also
        // disable it again.
        case kMercenaryDeleteEdit:
            if (n.code == kCtlNotifyClicked)
                Check();
            break;
        case kMercenaryDeleteOk:
            // The button's state is tested as well as the code, so a notice that reaches the
            // dialog while the names differ does not confirm the deletion.
            if (n.code == kCtlNotifyClicked && FrIsEnabled(FrGetChild(frame, kMercenaryDeleteOk)))
                Finish(kMercenaryDeleteNotifyOk, m_name.data);
            break;
        case kMercenaryDeleteCancel:
            if (n.code == kCtlNotifyClicked)
                Finish(kMercenaryDeleteNotifyCancel, nullptr);
            break;
        default:
            break;
        }
    }
    // Heights add up with one text line between the parts: prompt 40, edit 24, buttons 28 and a
    // line of 16 give 124. The buttons share a row, so only the taller counts. Their widths are
    // left out, since the minimum of 240 already holds two of 120.
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        const float line = FrGetFontHeight(frame);
        const FrSize wide{kMeasureWidth, m.height}, narrow{kButtonMeasureWidth, m.height};
        const FrSize prompt = Measured(kMercenaryDeletePrompt, wide), edit = Measured(kMercenaryDeleteEdit, wide);
        const FrSize ok = Measured(kMercenaryDeleteOk, narrow), cancel = Measured(kMercenaryDeleteCancel, narrow);
        *m.desired = {std::max({kMinWidth, prompt.w, edit.w}), prompt.h + line + edit.h + line + std::max(ok.h, cancel.h)};
    }
    // The parts are placed from the top down in one rectangle that is handed on by address, so
    // each takes its place in what the earlier ones left. Changing the order of the calls changes
    // the layout. An empty client area is skipped.
    void OnArranged(const FrArrangedMsg &a) override {
        if (a.clientWidth <= 0 || a.clientHeight <= 0)
            return;
        const float line = FrGetFontHeight(frame);
        FrRectF r{0, 0, a.clientWidth, a.clientHeight};
        FrRectPlace(FrGetChild(frame, kMercenaryDeletePrompt), kPlaceTop, &r, nullptr);
        FrRectInset(kFrPlaceTop, &r, line);
        FrRectPlace(FrGetChild(frame, kMercenaryDeleteEdit), kPlaceFullWidth, &r, nullptr);
        FrRectInset(kFrPlaceTop, &r, line);
        // Cancel is placed before OK; both take their place from the same remaining rectangle.
        for (uint32_t id : {kMercenaryDeleteCancel, kMercenaryDeleteOk}) {
            FrRectPlacement p{1, kButtonMinWidth, 0, 0, 0, 0, 0};
            FrRectPlace(FrGetChild(frame, id), kPlaceButton, &r, &p);
        }
    }

private:
    static constexpr uint32_t kFont = 8;
    static constexpr uint32_t kPlaceTop = 276, kPlaceFullWidth = 304, kPlaceButton = 137;
    static constexpr float kMinWidth = 240, kMeasureWidth = 300, kButtonMeasureWidth = 120, kButtonMinWidth = 120;
    static constexpr uint32_t kTypedStep = 128;

    // A missing child measures 0 by 0, so it adds nothing to the sums in OnMeasure.
    FrSize Measured(uint32_t id, FrSize avail) const {
        FrSize s{};
        if (const HFrame c = FrGetChild(frame, id))
            FrMeasure(&s, c, &avail);
        return s;
    }
    // Reads the typed text into a buffer sized for its length and terminator, then sets OK by the
    // outcome of the comparison. The buffer has to be freed by hand before returning, as m_name is
    // in the destructor.
    void Check() {
        const HFrame edit = FrGetChild(frame, kMercenaryDeleteEdit);
        CArray<char16_t> typed{kTypedStep};
        const uint32_t chars = CtlEditGetLength(edit) + 1;
        ArrayGrow(&typed, chars, chars);
        CtlEditGetText(edit, typed.data, chars);
        FrEnable(FrGetChild(frame, kMercenaryDeleteOk), MercenaryDeleteNameMatches(typed.data, m_name.data) ? 1 : 0);
        ArrayDestroy(&typed);
    }
    // The parent is told first, because the name points into m_name and is gone once the dialog is
    // destroyed. A parent that needs the text longer has to copy it.
    void Finish(uint32_t code, const char16_t *name) {
        FrNotifyParent(frame, code, reinterpret_cast<uintptr_t>(name), nullptr);
        FrDestroy(frame);
    }

    // The dialog's own copy of the mercenary's name, filled in OnCreate and freed in the
    // destructor.
    CArray<char16_t> m_name{kTypedStep};

public:
    ~CMercenaryDeleteDlg() { ArrayDestroy(&m_name); }
};

// ---------------------------------------------------------------------------
// The roster window.
// ---------------------------------------------------------------------------
class CMercenaryRoster : public CUiCtl {
public:
    static constexpr const char *kProcName = "MercenaryRoster";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    // Children come first, then the slot count, then the selection. SelectSlot uses count both to
    // pick a valid slot and to collect names, so it cannot run earlier. The portraits are
    // refreshed last, when the picker has its rows.
    void OnInitialize() {
        Button(kMercenaryApply, kTextApply, u"Apply");
        Button(kMercenaryCancel, kTextCancel, u"Cancel");
        if (const HFrame spinner = FrCreate(frame, kSpinnerStyle, kMercenarySpinner, UiCtlScrollProc, 0, u"SpinnerChatter")) {
            const CtlScrollRange range{kSpinnerRange[0], kSpinnerRange[1]};
            FrSendMsg(spinner, 79, reinterpret_cast<uintptr_t>(&range), nullptr);
        }
        Button(kMercenaryRandom, kTextRandom, u"Random");
        FrCreate(frame, kPreviewStyle, kMercenaryPreview, MercenaryPreviewProc, 0, u"Preview");
        FrCreate(frame, 0, kMercenaryInfoText, CtlTextMlProc, 0, u"InfoText");
        FrCreate(frame, 0, kMercenaryCostText, CtlTextMlProc, 0, u"CostText");
        FrCreate(frame, 0, kMercenaryPicker, StylistOptionPickerProc, 0, u"RosterPicker");
        BindForm();

        // Nothing is selected until SelectSlot runs below; all ones is outside any count.
        selected = ~0u;
        option = 0;
        const GmStylistWorld &world = World();
        count = MercenarySlotCount(world.featureCount(int32_t(kFeatureSlots[0])),
                                   world.featureCount(int32_t(kFeatureSlots[1])),
                                   world.featureCount(int32_t(kFeatureSlots[2])));
        Picker(kStylistPickerMsgCount, UiWord<kStylistPickerMsgCount>(count));
        SelectSlot(0);
        ShowOption();
        Picker(kStylistPickerMsgRefresh, UiWord<kStylistPickerMsgRefresh>(0));
    }

    // The child ids do not match what the buttons do: kMercenaryRandom hires the own character
    // into the slot, and kMercenaryApply opens the dialog to delete the one in it.
    void OnNotifyChild(FrNotifyRecord &n) override {
        switch (n.childId) {
        case kMercenaryPicker:
            if (n.code == kStylistNotifyRow)
                SelectSlot(uint32_t(n.data));
            break;
        case kMercenarySpinner:
            if (n.code == kCtlScrollStepBack || n.code == kCtlScrollStepForward) {
                // Stepping back raises the option by one and stepping forward lowers it. The
                // window keeps the option itself and does not read a position from the spinner.
                option = MercenaryOptionStep(option, n.code == kCtlScrollStepBack ? 1 : -1);
                ShowOption();
            }
            break;
        case kMercenaryRandom:
            if (n.code == kCtlNotifyClicked)
                Create();
            break;
        case kMercenaryApply:
            if (n.code == kCtlNotifyClicked)
                OpenDelete();
            break;
        case kMercenaryDeleteDlg:
            // The dialog has already compared the names, so only its OK code is checked here. The
            // slot is tested against count before its hero is released.
            if (n.code == kMercenaryDeleteNotifyOk && selected < count) {
                ChCliMercenaryRelease(MercenaryHeroOf(selected));
                AfterChange();
            }
            break;
        case kMercenaryCancel:
            if (n.code == kCtlNotifyClicked)
                FrDestroy(frame);
            break;
        default:
            break;
        }
    }

    uint32_t selected = ~0u;
    // The spinner's option, handed over when a mercenary is hired. It stays the same when another
    // slot is selected.
    uint32_t option = 0;
    // The number of unlocked slots, worked out once when the window opens.
    uint32_t count = 0;
    // The rule's answer for the selected slot as of the last SelectSlot. Create consults it again
    // before it hires.
    MercenarySlotView view{};

private:
    void Button(uint32_t id, uint32_t caption, const char16_t *name) {
        FrCreate(frame, kButtonStyle, id, UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(caption)), name);
    }
    // The fallback layout in the 640 by 520 design space, used when FrSetForm does not take a form
    // of that name. Rows give child id, x, y, width and height; the picker spans 16 to 624 and so
    // leaves 16 units on both sides.
    void BindForm() {
        const FrFormControlDef controls[] = {
            {kMercenaryPicker, 16, 16, 608, 100, 2 | 4 | 8, 0, 0},
            {kMercenaryPreview, 16, 124, 300, 340, 2 | 8 | 1, 0, 0},
            {kMercenaryInfoText, 332, 124, 292, 120, 4 | 8, 0, 0},
            {kMercenarySpinner, 332, 252, 24, 40, 4 | 8, 0, 0},
            {kMercenaryCostText, 364, 252, 260, 40, 4 | 8, 0, 0},
            {kMercenaryRandom, 332, 300, 140, 28, 4 | 8, 0, 0},
            {kMercenaryApply, 332, 476, 140, 28, 4 | 1, 0, 0},
            {kMercenaryCancel, 484, 476, 140, 28, 4 | 1, 0, 0},
        };
        if (!FrSetForm(frame, u"GmView-MercenaryRoster"))
            FrFormDefine(frame, u"GmView-MercenaryRoster", &kDesign, uint32_t(std::size(controls)), controls);
    }
    HFrame Child(uint32_t id) const { return FrGetChild(frame, int32_t(id)); }
    void Picker(uint32_t code, uintptr_t word) {
        if (const HFrame picker = Child(kMercenaryPicker))
            FrSendMsg(picker, code, word, nullptr);
    }
    void ShowOption() {
        if (const HFrame cost = Child(kMercenaryCostText))
            CtlTextMlSetText(cost, TextEncodeId(MercenaryOptionText(option)));
    }

    // The one place that changes the selection. It brings the picker, the preview, the texts and
    // the buttons in line with the slot, and is also called for the same slot when its contents
    // have changed.
    void SelectSlot(uint32_t slot) {
        selected = MercenarySelectSlot(slot, count);
        Picker(kStylistPickerMsgSelect, UiWord<kStylistPickerMsgSelect>(selected));
        if (const HFrame preview = Child(kMercenaryPreview))
            FrSendMsg(preview, kMercenaryPreviewMsgSlot, UiWord<kMercenaryPreviewMsgSlot>(selected), nullptr);
        // One entry per unlocked slot, null where the slot is empty. The array has room for
        // kMercenarySlotsMax names, so count must not go beyond that.
        const char16_t *names[kMercenarySlotsMax] = {};
        for (uint32_t i = 0; i < count; ++i) {
            const Slot s = SlotOf(i);
            names[i] = s.Filled() ? s.hero->name : nullptr;
        }
        // The rule sees the names in all unlocked slots together with the own name, not just the
        // selected slot. A hire or a release in one slot can therefore matter for the others.
        view = MercenarySlotRule(selected, names, count, World().ownName());
        if (const HFrame info = Child(kMercenaryInfoText)) {
            const Slot s = SlotOf(selected);
            // A filled slot shows its mercenary's name in place of the rule's text.
            if (selected < count && s.Filled())
                CtlTextMlSetText(info, TextEncodeIdParams(kTextName, {{kParamName, s.hero->name}}));
            else
                CtlTextMlSetText(info, TextEncodeId(view.infoText));
        }
        FrShow(Child(kMercenarySpinner), view.spinnerShown ? 1 : 0);
        FrShow(Child(kMercenaryCostText), view.spinnerShown ? 1 : 0);
        FrEnable(Child(kMercenaryRandom), view.randomEnabled ? 1 : 0);
        FrEnable(Child(kMercenaryApply), view.applyEnabled ? 1 : 0);
    }

    void Create() {
        const Slot s = SlotOf(selected);
        // Random is pressed only while the slot offers it; a press that
        // slipped through must not take a second slot.
        if (selected >= count || s.Filled() || !view.randomEnabled)
            return;
        ChCliMercenaryHire(MercenaryHeroOf(selected), option);
        AfterChange();
    }
    // Does nothing for an empty slot or while a dialog is already open, so a second click does not
    // stack another one.
    void OpenDelete() {
        const Slot s = SlotOf(selected);
        if (selected >= count || !s.Filled() || Child(kMercenaryDeleteDlg))
            return;
        const char16_t *name = s.hero->name;
        // The address of the local is enough, because the dialog copies the text while it is being
        // created.
        if (const HFrame dlg = FrCreate(frame, 0x30, kMercenaryDeleteDlg, MercenaryDeleteDlgProc,
                                        reinterpret_cast<uintptr_t>(&name), nullptr))
            FrPushProc(dlg, UiCtlDlgProc, 0);
    }
    // For use after a hire or a release: the slot number is the same but its hero record is not.
    // Preview and portraits read the pool again, then SelectSlot works out texts and buttons from
    // the new names.
    void AfterChange() {
        if (const HFrame preview = Child(kMercenaryPreview))
            FrSendMsg(preview, kMercenaryPreviewMsgSlot, UiWord<kMercenaryPreviewMsgSlot>(selected), nullptr);
        Picker(kStylistPickerMsgRefresh, UiWord<kStylistPickerMsgRefresh>(0));
        SelectSlot(selected);
    }
};

using CMercenaryOptionRow = COptionRow<0>;

}  // namespace gm_mercenary

const GmStylistWorld &GmStylistRealWorld() { return gm_stylist::kRealWorld; }

#if VD_TEST_BUILD
// Exists in test builds only. Passing null returns to the real world.
void GmStylistSetWorldForTest(const GmStylistWorld *world) { gm_stylist::SetTestWorld(world); }
#endif

// Keeps the pointer, not a copy, so the services must stay alive as long as they are set. Null
// takes them away again.
void GmStylistSetServices(const GmStylistServices *services) { gm_stylist::SetServices(services); }

// As with the hair stylist, these procs bind the classes to their frames and are what FrCreate and
// SetRowCount are given.
uintptr_t StylistOptionPickerProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<gm_mercenary::CStylistOptionPicker>::Proc(msg, value, out);
}
uintptr_t MercenaryOptionRowProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<gm_mercenary::CMercenaryOptionRow>::Proc(msg, value, out);
}
uintptr_t MercenaryPreviewProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<gm_mercenary::CMercenaryPreview>::Proc(msg, value, out);
}
uintptr_t MercenaryDeleteDlgProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<gm_mercenary::CMercenaryDeleteDlg>::Proc(msg, value, out);
}
uintptr_t MercenaryRosterProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<gm_mercenary::CMercenaryRoster>::Proc(msg, value, out);
}
