// The hair stylist: the own character's face, hair style, hair colour, skin
// colour and size (and optionally the other gender) chosen with a live
// preview; the new appearance word goes to the server only after the
// confirmation, which names the allowance it spends.
#include "Base/files/File.h"
#include "Base/rtl/Log.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/Char/ChCliQueryAttr.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Game/Char/GmCharApi.h"
#include "Game/Char/GmStylistInt.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiCtlSharedApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace gm_hair {

using namespace gm_stylist;

// All ones stands for "nothing chosen". It fails every range test in HairStyleComposeOn, so a
// value left at kNone keeps the own character's field. SetField also encodes it to get a mask that
// covers a whole field.
constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr uint32_t kFlagCostume = 0x20, kFlagCostumeHead = 0x80;
// Item types, not slots: the preview turns each into its equip slot through the world table before
// it empties that slot.
constexpr uint32_t kHeadgearTypes[2] = {45, 16};
constexpr uint32_t kSoundApplied = 144759;
constexpr uint32_t kButtonStyle = 0x20000, kCheckStyle = 0x8100, kPreviewStyle = 0x1040;
constexpr uint32_t kConfirmStyle = 0x254000, kRefusedStyle = 0x88000;
constexpr uint32_t kBoxFirstButton = 78, kBoxSecondButton = 76, kBoxOnlyButton = 77, kBoxNotifyFirst = 11;
constexpr uint32_t kTextApply = 87740, kTextCancel = 24, kTextRandom = 34, kTextGender = 84439, kTextHelm = 84440;
constexpr uint32_t kTextYes = 25, kTextNo = 26, kTextOk = 23, kTextRefused = 87741;
constexpr uint32_t kFeatureStylist = 101, kFeatureStylistGender = 102;
constexpr uint32_t kSliderSize = 8;  // the slider's middle: size field 0
constexpr FrSizeInt kDesign{720, 560};

// The word comes first here, while ChCliAppearanceDecodeField takes the field first. Both
// arguments are uint32_t, so the compiler does not catch a swap.
uint32_t Field(uint32_t word, uint32_t field) { return ChCliAppearanceDecodeField(field, word); }
// Encoding all ones yields the field's own bits, which are cleared before the new value is put in.
// Without the clearing, old and new bits would mix: 5 over 2 would read back as 7. It depends on
// the encoder keeping a value inside its field.
uint32_t SetField(uint32_t word, uint32_t field, uint32_t value) {
    return (word & ~ChCliAppearanceEncodeField(field, kNone)) | ChCliAppearanceEncodeField(field, value);
}

// ---------------------------------------------------------------------------
// The pickers: one row per value of their field.
// ---------------------------------------------------------------------------
class CHairStylePicker : public CPickerBase {
public:
    static constexpr const char *kProcName = "HairStylePicker";

    // The window sends a new picker its field first, then the row count, the appearance word, the
    // selected row and last the scroll message. Whatever is not handled here goes to PickerMessage
    // of the base class.
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case kStylistPickerMsgCount: {
            // The last row's index; an option without choices has none
            // (its last index wraps to the count 0).
            const uint32_t count = UiArg<kStylistPickerMsgCount>(value) + 1;
            SetRowCount(count, HairStyleOptionRowProc);
            return true;
        }
        case kStylistPickerMsgRefresh:
            // In this picker the refresh message carries the field to vary and draws nothing. The
            // rows take the new field the next time Refresh builds their words.
            field = UiArg<kStylistPickerMsgRefresh>(value);
            return true;
        case kStylistPickerMsgScroll:
            // The rows are dressed before the list moves to the selected one. The window sends
            // this last while it opens, when count, word and selection are already in place.
            Refresh();
            ScrollToSelected();
            return true;
        default:
            return PickerMessage(msg, value);
        }
    }

    uint32_t field = kHairFieldHairStyle;

private:
    // The appearance row i shows: the stored word with this picker's field set to i. The limits of
    // 64 styles and 32 of the others match those in HairStyleComposeOn; a row past them shows the
    // stored word as it is.
    uint32_t RowWord(uint32_t i) const {
        const uint32_t limit = field == kHairFieldHairStyle ? 64 : 32;
        uint32_t word = i < limit ? SetField(stored, field, i) : stored;
        // Under a style that hides the hair, all colour rows would look alike, so they show a
        // substitute. For profession 3, gender 0 and style 5 the rows are drawn with style 3. Only
        // the row's word is altered; the chosen style stays 5 in the window and in the preview.
        if (field == kHairFieldHairColor) {
            const uint32_t style = Field(word, kHairFieldHairStyle);
            word = SetField(word, kHairFieldHairStyle,
                            HairStyleShownStyle(Field(word, kHairFieldProfession), Field(word, kHairFieldGender), style));
        }
        return word;
    }
    // Dresses each row that has a doll, makes it transparent and then starts the common fade once
    // for the whole list. Rows without a doll are passed over.
    void Refresh() override {
        for (uint32_t i = 0; i < rows; ++i) {
            const HFrame doll = RowDoll(i);
            if (!doll)
                continue;
            FrSendMsg(doll, kStylistDollMsgAppearance, RowWord(i), nullptr);
            // The view lives on the stack for this pass of the loop, so the address sent below
            // must not be kept by the receiver.
            const GmStylistDollView view{3, 1};
            FrSendMsg(doll, kStylistDollMsgView, reinterpret_cast<uintptr_t>(&view), nullptr);
            DollAlpha(doll, 0.0f);
        }
        fade.Restart(frame);
    }
};

// ---------------------------------------------------------------------------
// The preview: the own character with the chosen values.
// ---------------------------------------------------------------------------
class CHairStylePreview : public CPreviewBase {
public:
    static constexpr const char *kProcName = "HairStylePreview";

    // The chosen values are still kNone and the gender flag is 0 at this point, so the composed
    // word is the own appearance unchanged. The window sends the real values afterwards.
    void OnInitialize() {
        CreateDoll(GmStylistDollMouse{1, 1, 3}, GmStylistDollView{3, 1});
        if (const HFrame doll = Doll())
            FrSendMsg(doll, kStylistDollMsgAppearance, World().ownAppearance(), nullptr);
        Refresh(true);
    }
    // A case that ends in break stores its value and falls to the common refresh with a fade
    // below. A case that returns has done its own work, and false reports a message that is not
    // the preview's.
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case kHairPreviewMsgFace:
            face = UiArg<kHairPreviewMsgFace>(value);
            break;
        case kHairPreviewMsgGender:
            flipGender = UiArg<kHairPreviewMsgGender>(value);
            break;
        case kHairPreviewMsgHairColor:
            colour = UiArg<kHairPreviewMsgHairColor>(value);
            break;
        case kHairPreviewMsgHairStyle:
            style = UiArg<kHairPreviewMsgHairStyle>(value);
            break;
        // The size is applied without a fade, so that moving the slider does not start a new one
        // at every step.
        case kHairPreviewMsgSize:
            size = UiArg<kHairPreviewMsgSize>(value);
            Refresh(false);
            return true;
        case kHairPreviewMsgSkinColor:
            skin = UiArg<kHairPreviewMsgSkinColor>(value);
            break;
        case kHairPreviewMsgHeadgear:
            headgear = UiArg<kHairPreviewMsgHeadgear>(value);
            break;
        // Nothing is stored for these. The refresh below reads the own equipment again, which is
        // what brings the doll up to date.
        case UI_MSG_ITEM_EQUIPPED:
        case UI_MSG_ITEM_UNEQUIPPED:
            break;
        default:
            return false;
        }
        Refresh(true);
        return true;
    }

    // The choices as last sent by the window. kNone keeps the own character's value; flipGender
    // and headgear are flags, with 0 for the own gender and for a hidden helmet.
    uint32_t face = kNone, flipGender = 0, colour = kNone, style = kNone, size = kNone, skin = kNone, headgear = 0;

private:
    // Dresses the doll in a fixed order: own equipment, then the headgear slots emptied, then the
    // appearance word. Emptying the slots first would let EquipOwn put the headgear back on.
    void Refresh(bool withFade) {
        const HFrame doll = Doll();
        if (!doll)
            return;
        EquipOwn(doll, 0, kFlagCostume, kFlagCostumeHead);
        // Headgear comes off unless the helm box shows it.
        for (uint32_t type : kHeadgearTypes) {
            // The flag is tested inside the loop, but it does not change there: when it is set the
            // loop ends on its first pass and neither slot is emptied.
            if (headgear)
                break;
            // A zero item in the slot that belongs to the type takes off what is worn there.
            const GmStylistDollSlot none{0, World().equipSlotOfType(type), 0};
            FrSendMsg(doll, kStylistDollMsgSlot, reinterpret_cast<uintptr_t>(&none), nullptr);
        }
        // The word is composed from the own appearance each time and not from the doll's last
        // word, so repeated refreshes do not add up. With flipGender at 1, ten refreshes still
        // show the other gender and do not toggle it back and forth.
        FrSendMsg(doll, kStylistDollMsgAppearance, HairStyleCompose(style, colour, skin, face, size, flipGender),
                  nullptr);
        if (withFade)
            FadeIn();
    }
};

// ---------------------------------------------------------------------------
// The window.
// ---------------------------------------------------------------------------
// The options a picker varies, by picker.
struct OptionRow {
    uint32_t picker, field, previewMsg;
};
// The rows must stand in the order of the Option enum below. One index picks the row here, the
// entry in values and the count in CountOf; the order on the screen comes from the form instead.
constexpr OptionRow kOptions[4] = {
    {kHairStyleFacePicker, kHairFieldFace, kHairPreviewMsgFace},
    {kHairStyleColorPicker, kHairFieldHairColor, kHairPreviewMsgHairColor},
    {kHairStyleStylePicker, kHairFieldHairStyle, kHairPreviewMsgHairStyle},
    {kHairStyleSkinPicker, kHairFieldSkinColor, kHairPreviewMsgSkinColor},
};
enum Option : uint32_t { kFace, kColour, kStyle, kSkin };

class CHairStyle : public CUiCtl {
public:
    static constexpr const char *kProcName = "HairStyle";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    // Children are created first, because Send drops a message whose child does not exist. Then
    // the own look is read, the counts are worked out, and the values are passed on. Scrolling
    // comes last, when each picker knows its selection.
    void OnInitialize() {
        for (uint32_t id : {uint32_t(kHairStyleGenderBox), uint32_t(kHairStyleHelmBox)}) {
            FrCreate(frame, kCheckStyle, id, UiCtlBtnProc,
                     reinterpret_cast<uintptr_t>(TextEncodeId(id == kHairStyleGenderBox ? kTextGender : kTextHelm)),
                     id == kHairStyleGenderBox ? u"CheckboxGender" : u"CheckboxHelm");
        }
        Button(kHairStyleApply, kTextApply, u"Apply");
        Button(kHairStyleCancel, kTextCancel, u"Cancel");
        Button(kHairStyleRandom, kTextRandom, u"Random");
        FrCreate(frame, kPreviewStyle, kHairStylePreview, HairStylePreviewProc, 0, u"Preview");
        Label(kHairStyleFaceLabel, 84436, u"FaceLabel");
        Label(kHairStyleStyleLabel, 84434, u"StyleLabel");
        Label(kHairStyleColorLabel, 84435, u"ColorLabel");
        Label(kHairStyleScaleLabel, 84438, u"ScaleLabel");
        Label(kSkinLabelId, 84437, u"SkinColorLabel");
        FrCreate(frame, 0, kHairStyleInfoText, CtlTextMlProc, 0, u"InfoText");
        // The cost stays hidden until a value differs from the own look; UpdateApply decides that
        // from then on, and it also replaces the text set here.
        if (const HFrame cost = FrCreate(frame, 0, kHairStyleCostText, CtlTextMlProc, 0, u"CostText")) {
            CtlTextMlSetText(cost, TextEncodeId(87541));
            FrShow(cost, 0);
        }
        Picker(kHairStyleStylePicker, kHairFieldHairStyle, u"HairStylePicker");
        Picker(kHairStyleColorPicker, kHairFieldHairColor, u"HairColorPicker");
        Picker(kHairStyleFacePicker, kHairFieldFace, u"FacePicker");
        Picker(kHairStyleSkinPicker, kHairFieldSkinColor, u"SkinColorPicker");
        // The slider counts positions from 0 to the last size, not values of the size field.
        // HairStyleSliderOfSize and HairStyleSizeField convert between the two.
        const CtlSliderRange range{0, int32_t(kHairSizeCount - 1)};
        FrCreate(frame, 0, kHairStyleSizeSlider, UiCtlSliderSkinProc, reinterpret_cast<uintptr_t>(&range),
                 u"SizeSlider");
        BindForm();

        // Taken once when the window opens. Changed, Counts and GenderToggled compare with or
        // build on this copy.
        own = World().ownAppearance();
        Send(kHairStylePreview, kHairPreviewMsgGender, UiWord<kHairPreviewMsgGender>(0));
        // Has to run before the lines below: it sets the gender that goes into the pickers' word
        // and the counts against which SetOption and SetSize clamp.
        Counts();
        for (const OptionRow &o : kOptions)
            Send(o.picker, kStylistPickerMsgValue, UiWord<kStylistPickerMsgValue>(SetField(own, kHairFieldGender, gender)));
        // Every value starts as the own look's and is passed on once.
        for (uint32_t o : {kStyle, kColour, kFace, kSkin}) {
            // The value is stored before SetOption runs, because an option with no choices keeps
            // whatever is stored. As stored and new value are then equal, the call must be forced
            // or the preview and the picker would hear nothing.
            values[o] = Field(own, kOptions[o].field);
            SetOption(o, values[o], true);
        }
        // SetSize has no force flag. Starting from kNone makes the first position differ, so it
        // reaches both the preview and the slider; a size field of 0, for example, goes out as
        // position 8.
        size = kNone;
        SetSize(HairStyleSliderOfSize(Field(own, kHairFieldSize)));
        UpdateApply();
        for (const OptionRow &o : kOptions)
            Send(o.picker, kStylistPickerMsgScroll, UiWord<kStylistPickerMsgScroll>());
    }

    // Routes what the children report. Rows of the four pickers are matched through kOptions
    // first, with n.data as the row and so as the new value; the other children follow in the
    // switch.
    void OnNotifyChild(FrNotifyRecord &n) override {
        for (uint32_t o = 0; o < 4; ++o) {
            if (n.childId == kOptions[o].picker && n.code == kStylistNotifyRow) {
                SetOption(o, uint32_t(n.data), false);
                UpdateApply();
                return;
            }
        }
        switch (n.childId) {
        case kHairStyleSizeSlider:
            // With either code n.data is taken as the slider's position.
            if (n.code == 7 || n.code == 8) {
                SetSize(uint32_t(n.data));
                UpdateApply();
            }
            break;
        case kHairStyleRandom:
            if (n.code == kCtlNotifyClicked)
                Randomise();
            break;
        case kHairStyleGenderBox:
            if (n.code == kCtlNotifyChecked || n.code == kCtlNotifyUnchecked)
                GenderToggled();
            break;
        case kHairStyleHelmBox:
            // The helm box affects the preview alone. It is no part of the appearance word, so
            // neither the cost nor the Apply button is worked out again.
            if (n.code == kCtlNotifyChecked || n.code == kCtlNotifyUnchecked)
                Send(kHairStylePreview, kHairPreviewMsgHeadgear,
                     UiWord<kHairPreviewMsgHeadgear>(CtlMsg72Get(Child(kHairStyleHelmBox)) ? 1 : 0));
            break;
        case kHairStyleApply:
            if (n.code == kCtlNotifyClicked)
                Apply();
            break;
        case kHairStyleCancel:
            // Closes the window without sending anything; the choices exist only in this window
            // and its preview.
            if (n.code == kCtlNotifyClicked)
                FrDestroy(frame);
            break;
        case kHairStyleConfirm:
            // Only the confirmation sends: the refusal's one button closes
            // its box and nothing else.
            if (n.code == kBoxNotifyFirst && confirming)
                Confirmed();
            break;
        default:
            break;
        }
    }

    // The own appearance word as it was when the window opened.
    uint32_t own = 0;
    // The chosen values, indexed by Option and already clamped to the current counts.
    uint32_t values[4] = {kNone, kNone, kNone, kNone};
    // A slider position, not a size field value: position 8 is field 0.
    uint32_t size = kNone;
    // The gender the choices are for: the own one, or the other while the gender box is ticked.
    uint32_t gender = 0;
    bool genderBox = false;
    // True while the open box is the question and not the refusal. Both use the same child id, so
    // the notice alone does not tell them apart.
    bool confirming = false;
    HairStyleCounts counts{};

private:
    static constexpr uint32_t kSkinLabelId = 7;

    HFrame Child(uint32_t id) const { return FrGetChild(frame, int32_t(id)); }
    // A message to a child that does not exist is dropped, which lets the callers go without a
    // check of their own.
    void Send(uint32_t child, uint32_t msg, uintptr_t word) {
        if (const HFrame c = Child(child))
            FrSendMsg(c, msg, word, nullptr);
    }
    void Button(uint32_t id, uint32_t caption, const char16_t *name) {
        FrCreate(frame, kButtonStyle, id, UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(caption)), name);
    }
    void Label(uint32_t id, uint32_t text, const char16_t *name) {
        FrCreate(frame, 0, id, CtlTextProc, reinterpret_cast<uintptr_t>(TextEncodeId(text)), name);
    }
    // The new picker is told its field at once, before it has rows. Otherwise it would vary the
    // hair style, the default of its field member.
    void Picker(uint32_t id, uint32_t field, const char16_t *name) {
        if (const HFrame p = FrCreate(frame, 0, id, HairStylePickerProc, 0, name))
            FrSendMsg(p, kStylistPickerMsgRefresh, UiWord<kStylistPickerMsgRefresh>(field), nullptr);
    }
    // The table is the fallback layout in the 720 by 560 design space, used when FrSetForm does
    // not take a form of that name. Each row gives a child id, then x, y, width and height. The
    // pickers run from 292 to 704, which leaves the same 16 units at the right that the preview
    // has at the left.
    void BindForm() {
        const FrFormControlDef controls[] = {
            {kHairStylePreview, 16, 16, 260, 440, 2 | 8 | 1, 0, 0},
            {kHairStyleStyleLabel, 292, 16, 200, 20, 2 | 4 | 8, 0, 0},
            {kHairStyleStylePicker, 292, 36, 412, 92, 2 | 4 | 8, 0, 0},
            {kHairStyleColorLabel, 292, 132, 200, 20, 2 | 4 | 8, 0, 0},
            {kHairStyleColorPicker, 292, 152, 412, 92, 2 | 4 | 8, 0, 0},
            {kHairStyleFaceLabel, 292, 248, 200, 20, 2 | 4 | 8, 0, 0},
            {kHairStyleFacePicker, 292, 268, 412, 92, 2 | 4 | 8, 0, 0},
            {kSkinLabelId, 292, 364, 200, 20, 2 | 4 | 8, 0, 0},
            {kHairStyleSkinPicker, 292, 384, 412, 92, 2 | 4 | 8, 0, 0},
            {kHairStyleScaleLabel, 292, 480, 100, 20, 2 | 8, 0, 0},
            {kHairStyleSizeSlider, 400, 480, 304, 20, 2 | 4 | 8, 0, 0},
            {kHairStyleGenderBox, 16, 464, 260, 20, 2 | 1, 0, 0},
            {kHairStyleHelmBox, 16, 488, 260, 20, 2 | 1, 0, 0},
            {kHairStyleInfoText, 16, 512, 400, 20, 2 | 1, 0, 0},
            {kHairStyleCostText, 16, 532, 400, 20, 2 | 1, 0, 0},
            {kHairStyleRandom, 424, 520, 88, 28, 4 | 1, 0, 0},
            {kHairStyleApply, 520, 520, 88, 28, 4 | 1, 0, 0},
            {kHairStyleCancel, 616, 520, 88, 28, 4 | 1, 0, 0},
        };
        if (!FrSetForm(frame, u"GmView-Hair"))
            FrFormDefine(frame, u"GmView-Hair", &kDesign, uint32_t(std::size(controls)), controls);
    }

    uint32_t CountOf(uint32_t option) const {
        switch (option) {
        case kFace:
            return counts.face;
        case kColour:
            return counts.hairColor;
        case kStyle:
            return counts.hairStyle;
        default:
            return counts.skinColor;
        }
    }
    // The choices for the profession and the gender the box makes; the
    // pickers get their last rows (none for an option without choices).
    void Counts() {
        // The box flips the own gender and does not name one: for a character of gender 1 a ticked
        // box gives 0. It is always worked out from the own word, so ticking and unticking returns
        // to the start.
        gender = Field(own, kHairFieldGender) ^ (genderBox ? 1 : 0);
        counts = HairStyleCountsFor(Field(own, kHairFieldProfession), gender);
        for (uint32_t o = 0; o < 4; ++o)
            Send(kOptions[o].picker, kStylistPickerMsgCount, UiWord<kStylistPickerMsgCount>(CountOf(o) - 1));
    }
    // The one way a value gets into values after its first load, for clicks, random picks and
    // gender changes alike. It clamps, stores, then tells preview and picker. With 20 choices, 20
    // becomes 0 and 25 becomes 19. An unchanged result is not sent unless forced.
    void SetOption(uint32_t option, uint32_t v, bool force) {
        const uint32_t kept = HairStyleClampValue(v, CountOf(option), values[option]);
        if (kept == values[option] && !force)
            return;
        values[option] = kept;
        // The message id is read from the table at run time, so the value goes as a plain word
        // here and not through the UiWord template, which needs the id as a constant.
        Send(kHairStylePreview, kOptions[option].previewMsg, kept);
        Send(kOptions[option].picker, kStylistPickerMsgSelect, UiWord<kStylistPickerMsgSelect>(kept));
    }
    void SetSize(uint32_t v) {
        const uint32_t kept = HairStyleClampValue(v, counts.size, size);
        if (kept == size)
            return;
        // Stored before the slider is moved. Should the slider report the position set below, the
        // comparison above finds it equal and ends the round trip.
        size = kept;
        Send(kHairStylePreview, kHairPreviewMsgSize, UiWord<kHairPreviewMsgSize>(size));
        if (const HFrame slider = Child(kHairStyleSizeSlider))
            CtlSliderSetValue(slider, int32_t(size));
    }
    // A ticked gender box counts as a change by itself. The size is compared as a slider position,
    // so the own field has to be converted first: field 0 equals position 8.
    bool Changed() const {
        if (genderBox)
            return true;
        for (uint32_t o = 0; o < 4; ++o) {
            if (values[o] != Field(own, kOptions[o].field))
                return true;
        }
        return size != HairStyleSliderOfSize(Field(own, kHairFieldSize));
    }
    // Must follow every change of a value, the size or the gender box. It reads both allowances
    // afresh, then sets the info text, the cost and the Apply button from the rules.
    void UpdateApply() {
        const GmStylistWorld &world = World();
        const uint32_t r1 = world.featureLeft(int32_t(kFeatureStylist));
        const uint32_t r2 = world.featureLeft(int32_t(kFeatureStylistGender));
        if (const HFrame info = Child(kHairStyleInfoText)) {
            const uint32_t text = HairStyleInfoText(r1, r2);
            const bool any = r1 || r2;
            CtlTextMlSetText(info, TextEncodeIdParams(text, {{1, any ? r1 : 0}, {2, any ? r2 : 0}}));
        }
        const HairStyleCostView view = HairStyleCostRule(Changed(), genderBox, r1, r2);
        if (const HFrame cost = Child(kHairStyleCostText)) {
            FrShow(cost, view.costShown ? 1 : 0);
            CtlTextMlSetText(cost, TextEncodeId(view.costText));
        }
        FrEnable(Child(kHairStyleApply), view.applyEnabled ? 1 : 0);
    }
    // Draws a separate random number for each of the four options; size and gender stay as they
    // are. A draw that hits the current value sends nothing, and an option without choices keeps
    // its value.
    void Randomise() {
        const GmStylistWorld &world = World();
        for (uint32_t o : {kFace, kColour, kStyle, kSkin})
            SetOption(o, HairStyleRandomValue(world.random(), CountOf(o), values[o]), false);
        UpdateApply();
    }
    // The box is read first because Counts depends on it. The values are then forced through the
    // new counts: style 30 becomes 24 if the other gender has 25 styles. Forcing also sends the
    // values that did not change, since the pickers have new row counts.
    void GenderToggled() {
        genderBox = CtlMsg72Get(Child(kHairStyleGenderBox)) != 0;
        Send(kHairStylePreview, kHairPreviewMsgGender, UiWord<kHairPreviewMsgGender>(genderBox ? 1 : 0));
        Counts();
        for (uint32_t o = 0; o < 4; ++o)
            SetOption(o, values[o], true);
        UpdateApply();
        // The pickers' new base word has the own style, colours and face, not the ones chosen, in
        // the gender the box gives. The middle slider position sets the size field to 0, so the
        // rows show one normal size whatever the own size is.
        const uint32_t base = HairStyleCompose(Field(own, kHairFieldHairStyle), Field(own, kHairFieldHairColor),
                                               Field(own, kHairFieldSkinColor), Field(own, kHairFieldFace), kSliderSize,
                                               genderBox ? 1 : 0);
        for (const OptionRow &o : kOptions)
            Send(o.picker, kStylistPickerMsgValue, UiWord<kStylistPickerMsgValue>(base));
    }
    // Sends nothing to the server; it only opens the box that asks or refuses. The allowances are
    // read again here, so the answer rests on the counts at the time of the click.
    void Apply() {
        const GmStylistWorld &world = World();
        const uint32_t r1 = world.featureLeft(int32_t(kFeatureStylist));
        const uint32_t kind = HairStyleApplyFeature(genderBox, r1);
        const uint32_t text = HairStyleConfirmText(kind, world.featureLeft(int32_t(kind)), world.instanceFlagC() != 0);
        // A box left from an earlier click goes first, so there are never two children with the
        // same id.
        if (const HFrame old = Child(kHairStyleConfirm))
            FrDestroy(old);
        // The text decides the kind of box: the refusal gets a single OK, any other text gets Yes
        // and No. OnNotifyChild needs this flag to act on Yes alone.
        confirming = text != kTextRefused;
        const HFrame box = FrCreate(frame, confirming ? kConfirmStyle : kRefusedStyle, kHairStyleConfirm,
                                    UiCtlMsgBoxProc, reinterpret_cast<uintptr_t>(TextEncodeId(text)), nullptr);
        if (!box)
            return;
        FrPushProc(box, UiCtlDlgProc, 0);
        if (confirming) {
            FrSendMsg(box, kBoxFirstButton, reinterpret_cast<uintptr_t>(TextEncodeId(kTextYes)), nullptr);
            FrSendMsg(box, kBoxSecondButton, reinterpret_cast<uintptr_t>(TextEncodeId(kTextNo)), nullptr);
        } else {
            FrSendMsg(box, kBoxOnlyButton, reinterpret_cast<uintptr_t>(TextEncodeId(kTextOk)), nullptr);
        }
    }
    // The word is composed before the window is destroyed, as the values live in it. The window
    // closes straight after the send and does not wait for an answer.
    void Confirmed() {
        ChCliSendHairStyle(HairStyleCompose(values[kStyle], values[kColour], values[kSkin], values[kFace], size,
                                            genderBox ? 1 : 0));
        UiPlaySound(FileIdName(kSoundApplied).name, 0);
        FrDestroy(frame);
    }
};

using CHairStyleOptionRow = COptionRow<14>;

}  // namespace gm_hair

// Puts the choices on the own character's current word. Preview, pickers and the final send all
// come through here, so what is shown and what is sent follow the same rules.
uint32_t HairStyleCompose(uint32_t style, uint32_t colour, uint32_t skin, uint32_t face, uint32_t size,
                          uint32_t flipGender) {
    return HairStyleComposeOn(gm_stylist::World().ownAppearance(), style, colour, skin, face, size, flipGender);
}

// The four frame procs below and here bind a class to its frame through UiCtlInstance; FrCreate
// and SetRowCount take these functions to make the children.
uintptr_t HairStyleProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<gm_hair::CHairStyle>::Proc(msg, value, out);
}
uintptr_t HairStylePickerProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<gm_hair::CHairStylePicker>::Proc(msg, value, out);
}
uintptr_t HairStyleOptionRowProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<gm_hair::CHairStyleOptionRow>::Proc(msg, value, out);
}
uintptr_t HairStylePreviewProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<gm_hair::CHairStylePreview>::Proc(msg, value, out);
}
