// The options window's general tab: the interface and spoken languages,
// the chat filter, the clock, the floating-text and camera sliders and the
// preference check boxes. Every change is stored at once; a language change
// goes through the interface-language service, which may refuse it.
#include <algorithm>
#include <string>

#include "App/PrefApi.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Str.h"
#include "Client/Lang/LangApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Net/gc/GcApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiMsgDlgApi.h"
#include "Ui/UiApi.h"
#include "Ui/UiOptionsInt.h"

namespace ui_opt_general {

enum : uint32_t {
    kLanguages = 30,
    kSpoken = 31,
    kFilter = 32,
    kClock = 4,
    kFloaters = 33,
    kFov = 34,
    kRotation = 35,
    kHeader = 29,
    kFirstUnwatched = 29,  // children below this id report their size changes
};
constexpr uint32_t kNativeCount = 11;  // languages 0..10
// An item value for the spoken list's first entry, not a language id. ChooseSpoken tests for it
// before it treats the value as a language.
constexpr uint32_t kSameAsText = 0xFFFF;
constexpr uint32_t kTextSameAsText = 56291, kTextNameWithNative = 71289;
constexpr uint32_t kTextRefusedNoText = 1382, kTextRefusedStore = 40930;
constexpr uint32_t kLabelStyle = 0x20000, kCheckStyle = 0x8000, kHeaderFont = 8;
constexpr uint32_t kNotifySize = 4, kNotifyChosen = 6, kNotifyReleased = 8;
constexpr float kRowGap = 3.0f, kLabelPad = 10.0f;
// The refusal dialog's id under the options window (its header and pages
// are 0 and 1).
constexpr uint32_t kRefusalChild = 2;
// The spoken list offers these languages.
constexpr uint32_t kSpokenMax = 5, kSpokenExtra = 7;

enum : uint32_t {
    kPrefEnumFloaterScale = 7,
    kPrefEnumClockMode = 40,
    kPrefFlagShowRatings = 18,
};

struct Labelled {
    uint32_t label, control;
    const char16_t *labelName, *controlName;
    uint32_t text;
};
constexpr Labelled kLists[] = {
    {0, kLanguages, u"LanguagesText", u"LanguagesDropList", 1377},
    {1, kSpoken, u"LanguagesAudioText", u"LanguagesAudioDropList", 56290},
    {2, kFilter, u"FilterText", u"FilterDropList", 1378},
    {3, kClock, u"ClockText", u"ClockDropList", 78873},
};
// The preference holds the slider's position itself, with no scaling in this tab, so the range is
// in the preference's own units.
struct Slider {
    Labelled row;
    int32_t minimum, maximum;
    uint32_t pref;
};
constexpr Slider kSliders[] = {
    {{26, kFloaters, u"FloaterScaleLabel", u"FloaterScaleSlider", 31686}, 0, 100, kPrefEnumFloaterScale},
    {{27, kFov, u"CameraFovLabel", u"CameraFovSlider", 100272}, 50, 100, kPrefEnumCameraFov},
    {{28, kRotation, u"CameraRotateLabel", u"CameraRotateSlider", 100273}, 25, 175, kPrefEnumCameraRotationSpeed},
};
// With inverted set, flag 1 shows an empty box and ticking the box stores 0. OnInitialize and
// OnNotifyChild both have to apply it, or a box would come back reversed the next time the tab is
// built.
struct Check {
    uint32_t id;
    const char16_t *name;
    uint32_t text, flag;
    bool inverted;
};
// In layout order; box 9 only in login region 1.
constexpr Check kChecks[] = {
    {5, u"CheckCompassLock", 78871, 92, false},
    {7, u"CheckMouseDisableWalk", 1393, 23, true},
    {8, u"CheckMouseInvertVertical", 1394, 22, false},
    {23, u"CheckWalkDoubleTap", 1415, 66, false},
    {6, u"CheckMouseDisableAction", 1392, 21, true},
    {21, u"CheckTargetHighlight", 1405, 59, false},
    {24, u"CheckWindowDisableClose", 55111, 69, false},
    {14, u"CheckSkillHotkeyDisableTip", 55110, 52, false},
    {13, u"CheckSkillEffectDisableTip", 55297, 51, false},
    {25, u"CheckFloaterSkillShowText", 56289, 17, false},
    {19, u"CheckTargetEnableAutoForCombat", 73529, 57, false},
    {20, u"CheckTargetEnableAutoForNonCombat", 73530, 58, false},
    {22, u"CheckTargetTagDistanceFadeEnable", 78225, 60, true},
    {10, u"CheckSkillDescriptionUseConciseText", 76863, 50, false},
    {11, u"CheckIgnoreNonFriendWhispers", 100269, 85, false},
    {12, u"CheckChatTimestamps", 100271, 86, false},
    {15, u"CheckInventoryCollapseBags", 100286, 87, false},
    {16, u"CheckInventoryShowRarity", 100287, 88, false},
    {17, u"CheckNameplatesShowOther", 1476, 89, false},
    {18, u"CheckNameplatesShowTargets", 1478, 90, false},
    {9, u"CheckShowKoreanRatings", 73953, kPrefFlagShowRatings, false},
};
constexpr uint32_t kRatingsBox = 9;
constexpr int32_t kRatingsRegion = 1;
constexpr uint32_t kClockTexts[] = {78874, 78875, 78876};
constexpr uint32_t kFilterTexts[] = {1379, 1380, 1381};
constexpr int32_t kNoFilterRegionA = 5, kNoFilterRegionB = 6;

// The options window above a tab, or 0.
HFrame OptionsWindowOf(HFrame frame) {
    // The walk starts at the parent and climbs until a frame runs UiOptionsProc, so it does not
    // depend on how many frames lie between the tab and the window.
    for (HFrame f = FrGetParent(frame); f; f = FrGetParent(f))
        if (FrHasProc(f, UiOptionsProc))
            return f;
    return 0;
}

class General : public CUiOptTab {
public:
    static constexpr const char *kProcName = "DlgOptGeneral";

    void OnInitialize() {
        // 1. The children, each set from its preference.
        FrSetFont(UiOptLabel(frame, kHeader, 38702, 0, u"HeaderText"), kHeaderFont);
        for (const Labelled &l : kLists) {
            UiOptLabel(frame, l.label, l.text, kLabelStyle, l.labelName);
            UiOptDrop(frame, l.control, l.controlName);
        }
        FrEnable(Child(kLanguages), 0);
        FrEnable(Child(kSpoken), 0);
        for (const Check &c : kChecks) {
            if (c.id == kRatingsBox && GcGetLoginRegion() != kRatingsRegion)
                continue;
            const uint32_t flag = PrefGetFlag(c.flag) ? 1 : 0;
            UiOptSetCheck(UiOptButton(frame, c.id, kCheckStyle, c.text, c.name), c.inverted ? !flag : flag);
        }
        for (const Slider &s : kSliders) {
            UiOptLabel(frame, s.row.label, s.row.text, kLabelStyle, s.row.labelName);
            const HFrame slider = UiOptSlider(frame, s.row.control, s.minimum, s.maximum, s.row.controlName);
            // A stored value outside the range is clamped for the slider only: a field of view
            // stored as 120 shows as 100, and nothing is written back here.
            UiOptSetSlider(slider, std::clamp(int32_t(PrefGetEnum(s.pref)), s.minimum, s.maximum));
        }
        // 2. Each language's own name, decoded in that language.
        const uint32_t current = TextGetLanguage();
        // The text language is switched before each decode so that the name comes out in its own
        // language, from id 10 down to 0. n also goes along as the slot, which OnTextDecoded uses
        // as the index into native.
        for (uint32_t n = kNativeCount; n-- > 0;) {
            TextSetLanguage(n);
            FrDecodeText(frame, TextEncodeId(LangGetTextId(n)), n);
        }
        // Without this the text would be left in language 0, the last one set by the loop.
        TextSetLanguage(current);
        // 3. The lists.
        for (uint32_t i = 0; i < 3; ++i)
            UiOptDropAdd(Child(kClock), TextEncodeId(kClockTexts[i]), i);
        // The items are added with values 0, 1 and 2 in that order, so position and value agree
        // and OnNotifyChild can store the position as it is. A stored mode above 2 selects the
        // last item.
        UiOptDropSelect(Child(kClock), int32_t(std::min(PrefGetEnum(kPrefEnumClockMode), 2u)));
        for (uint32_t i = 0; i < 3; ++i)
            UiOptDropAdd(Child(kFilter), TextEncodeId(kFilterTexts[i]), i);
        UiOptDropSelect(Child(kFilter), int32_t(std::min(PrefGetChatFilterLevel(), 2u)));
        const int32_t region = GcGetLoginRegion();
        if (region == kNoFilterRegionA || region == kNoFilterRegionB)
            FrEnable(Child(kFilter), 0);
        // A language whose native name has not arrived is listed by its plain name for now;
        // OnTextDecoded fills the lists again once the names are complete.
        FillLanguages();
        FrRegisterMsg(frame, kFrMsgLanguage);
    }

    void OnTextDecoded(const FrTextDecodedMsg &m) override {
        ASSERTMSG(m.slot < kNativeCount, "DlgOptGeneral: a native name for a language above 10");
        if (m.slot >= kNativeCount)
            return;
        native[m.slot] = m.text ? m.text : u"";
        // An empty string stands for a name that has not arrived, so a single name that decodes to
        // nothing keeps both language lists disabled.
        if (std::all_of(native, native + kNativeCount, [](const std::u16string &s) { return !s.empty(); })) {
            FrEnable(Child(kLanguages), 1);
            FrEnable(Child(kSpoken), 1);
            FillLanguages();
        }
    }

    // The items depend on the current language, which is listed without its native name, so both
    // lists are built again. The labels' widths set the column in Layout, so the rows are laid out
    // again too.
    void OnLanguage(const FrLanguageMsg &) override {
        FillLanguages();
        Relayout();
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        // Ids below 29 are the row labels, the clock list and the check boxes. A size change from
        // any other child falls through the tests below and does nothing.
        if (n.childId < kFirstUnwatched && n.code == kNotifySize) {
            RelayoutSoon();
            return;
        }
        for (const Check &c : kChecks) {
            if (n.childId == c.id && (n.code == kCtlNotifyChecked || n.code == kCtlNotifyUnchecked)) {
                const uint32_t on = n.code == kCtlNotifyChecked ? 1 : 0;
                PrefSetFlag(c.flag, c.inverted ? !on : on);
                return;
            }
        }
        // A slider's value is stored on release only, so the positions passed while dragging are
        // not written.
        if (n.code == kNotifyReleased) {
            for (const Slider &s : kSliders)
                if (n.childId == s.row.control)
                    // The game camera takes the field of view in degrees and the
                    // rotation speed as value x 0.01 from these when it starts.
                    PrefSetEnum(s.pref, uint32_t(n.data));
            return;
        }
        if (n.code != kNotifyChosen)
            return;
        // This is the item's position in its list. The language lists leave out some languages, so
        // there the position has to be turned into the item's value; for the clock and the filter
        // the two are equal.
        const auto index = uint32_t(n.data);
        switch (n.childId) {
        case kLanguages:
            ChooseText(int32_t(UiOptDropValue(Child(kLanguages), index)));
            break;
        case kSpoken:
            ChooseSpoken(UiOptDropValue(Child(kSpoken), index));
            break;
        case kClock:
            PrefSetEnum(kPrefEnumClockMode, index);
            break;
        case kFilter: {
            PrefSetChatFilterLevel(index);
            // The level is announced after it has been stored, so a listener that reads the
            // preference finds the new value.
            const uint32_t level = index;
            FrPostUi<UI_MSG_CHAT_FILTER_CHANGED>(&level);
            break;
        }
        default:
            break;
        }
    }

protected:
    void Layout(float width, float height, FrSize *desired) override {
        UiColumn c(width, height, desired != nullptr);
        const uint32_t labels[] = {0, 1, 2, 3, 26, 27, 28};
        // The lists and sliders share one column so that their controls line up: if the widest of
        // the seven labels is 90, the column is 100.
        const float column = UiOptWidest(frame, labels, 7) + kLabelPad;
        UiOptLine(c, Child(kHeader), kRowGap);
        for (const Labelled &l : kLists)
            UiOptRow(c, Child(l.label), Child(l.control), column, kRowGap);
        for (const Slider &s : kSliders)
            UiOptRow(c, Child(s.row.label), Child(s.row.control), column, kRowGap);
        for (const Check &ch : kChecks)
            UiOptLine(c, Child(ch.id), kRowGap);
        if (desired)
            *desired = c.Size();
    }

private:
    // The current text language is listed by its name alone, and others by both names once the
    // native one is there. Ids from 11 up have no place in native, so the range test has to come
    // before the lookup.
    const char16_t *ItemText(uint32_t language) {
        const TextString name = TextEncodeId(LangGetTextId(language));
        if (int32_t(language) == UiLanguageGet(0) || language >= kNativeCount || native[language].empty())
            return name;
        itemName.assign(name, name + StrLenW(name) + 1);
        return TextEncodeIdParams(kTextNameWithNative, {{10, itemName.c_str()}, {8, native[language].c_str()}});
    }

    void FillLanguages() {
        const HFrame text = Child(kLanguages), spoken = Child(kSpoken);
        UiOptDropClear(text);
        UiOptDropClear(spoken);
        // This has to be the first item added, because SelectCurrent and ChooseSpoken select it by
        // position 0.
        UiOptDropAdd(spoken, TextEncodeId(kTextSameAsText), kSameAsText);
        const uint32_t count = LangGetListCount();
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t id = LangGetListEntry(i);
            if (!LangIsTextLanguage(id))
                continue;
            if (UiLanguageAccept(int32_t(id), 0, nullptr))
                UiOptDropAdd(text, ItemText(id), id);
            // Ids 0 to 5 and 7 can be spoken languages; 6 and those above 7 can appear in the text
            // list only. The service is asked for each slot separately, 0 for text and 1 for
            // spoken.
            if ((id <= kSpokenMax || id == kSpokenExtra) && UiLanguageAccept(int32_t(id), 1, nullptr))
                UiOptDropAdd(spoken, ItemText(id), id);
        }
        SelectCurrent();
    }

    // The slot's current language's item, when it is listed.
    void SelectLanguage(uint32_t list, uint32_t slot) {
        const int32_t language = UiLanguageGet(slot);
        // A negative language is never looked up. When it is negative or not listed, the item is
        // -1 and the list's selection stays as it was.
        const int32_t item = language >= 0 ? UiOptDropFind(Child(list), uint32_t(language)) : -1;
        if (item >= 0)
            UiOptDropSelect(Child(list), item);
    }
    void SelectCurrent() {
        SelectLanguage(kLanguages, 0);
        // While the spoken language follows the text, the list shows that choice instead of the
        // language that slot 1 holds.
        if (PrefGetFlag(kPrefFlagLanguageAudioMatchText))
            UiOptDropSelect(Child(kSpoken), 0);
        else
            SelectLanguage(kSpoken, 1);
    }

    void ChooseText(int32_t language) {
        if (language == UiLanguageGet(0))
            return;
        uint32_t reason = 0;
        if (UiLanguageTrySelect(language, 0, &reason)) {
            // The spoken slot is moved along with the text. No reason is asked for, so a refusal
            // here brings up no dialog.
            if (PrefGetFlag(kPrefFlagLanguageAudioMatchText))
                UiLanguageTrySelect(language, 1, nullptr);
            return;
        }
        // The player has already picked the refused language in the list, so the selection is put
        // back to what the slot holds.
        SelectLanguage(kLanguages, 0);
        ShowRefusal(reason, language);
    }

    void ChooseSpoken(uint32_t value) {
        const bool same = value == kSameAsText;
        const uint32_t wasSet = PrefGetFlag(kPrefFlagLanguageAudioMatchText);
        if (same && wasSet)
            return;
        PrefSetFlag(kPrefFlagLanguageAudioMatchText, same ? 1 : 0);
        // The flag is stored even when the spoken language stays the same: with both slots on
        // language 2, going from the first item to language 2 only clears the flag.
        const int32_t wanted = same ? UiLanguageGet(0) : int32_t(value);
        if (wanted == UiLanguageGet(1))
            return;
        uint32_t reason = 0;
        if (UiLanguageTrySelect(wanted, 1, &reason))
            return;
        // The first item with the flag already set returned above, so here the player had picked a
        // language. The flag goes back to 1 and the list to its first item.
        if (wasSet) {
            PrefSetFlag(kPrefFlagLanguageAudioMatchText, 1);
            UiOptDropSelect(Child(kSpoken), 0);
        } else {
            SelectLanguage(kSpoken, 1);
        }
        ShowRefusal(reason, wanted);
    }

    // Reasons 1 and 3 are the player's to read; the others say nothing.
    void ShowRefusal(uint32_t reason, int32_t language) {
        uint32_t text = 0;
        if (reason == kUiLanguageReasonNoText)
            text = kTextRefusedNoText;
        else if (reason == kUiLanguageReasonStore)
            text = kTextRefusedStore;
        if (!text || language < 0)
            return;
        // Under the options window, beside its header and pages: the root's
        // child 0 is the window itself.
        const HFrame window = OptionsWindowOf(frame);
        const TextString name = TextEncodeId(LangGetTextId(uint32_t(language)));
        UiMsgDlgCreate(window, window ? kRefusalChild : 0, TextEncodeIdParams(text, {{10, name}}), 0, 0);
    }

    // Indexed by language id; an empty entry means that the name has not been decoded yet.
    std::u16string native[kNativeCount];
    std::u16string itemName;
};

}  // namespace ui_opt_general

uintptr_t DlgOptGeneralProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<ui_opt_general::General>::Proc(msg, value, out);
}
