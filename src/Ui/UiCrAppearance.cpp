// The appearance step of character creation: four pickers of small live
// portraits around the preview (hair style and hair colour on the left, face
// and skin colour on the right). Each portrait is the game windows'
// character doll showing the current appearance with one choice applied;
// the picker under the mouse is the active one, fades its portraits in one
// by one and answers clicks and the arrow keys. Also the label plate the
// appearance and armour labels stand on.
#include <cmath>

#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Random.h"
#include "Base/rtl/Str.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiArtApi.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSharedApi.h"
#include "Ui/Controls/UiCtlSkinInt.h"
#include "Ui/UiCharCreateApi.h"
#include "Ui/UiCrPagesInt.h"

namespace ui_cr_appearance {

// ---------------------------------------------------------------------------
// The label plate
// ---------------------------------------------------------------------------
constexpr uint32_t kPlate = 164439, kPlateWidth = 256, kPlateHeight = 64, kPlateLayer = 0;
// The plate reaches 5 to the left of the label and 8 below it, while its right and top edges stay
// on the label's own, as CrLabelPlateProc draws it.
constexpr float kPlateLeft = 5.0f, kPlateBelow = 8.0f;

// ---------------------------------------------------------------------------
// The portraits
// ---------------------------------------------------------------------------
constexpr uint32_t kCells = 16, kColumns = 4, kFirstCell = 3;
constexpr uint32_t kCellStyle = 0x18200;
// The picker's y axis runs upward. The first row's corner lies 73 + 23 = 96 under the top, so a
// resting portrait of 68 leaves a band of 28 above it, where the label stands.
constexpr float kPitch = 73.0f, kCellLeft = 8.0f, kCellBelow = 23.0f;
// The offset is half the growth, (78.2 - 68) / 2 = 5.1, so a portrait grows and shrinks around its
// own centre. Change the three numbers together.
constexpr float kRestSize = 68.0f, kRaisedSize = 78.2f, kRaisedOffset = 5.1f;
constexpr float kSpringTime = 0.075f;
constexpr float kFadeStep = 1.0f / 60.0f;
constexpr uint32_t kHighlight = 164435, kHighlightSide = 64;
// 68 + 2 * 2.5 = 73, the cell pitch: the highlights of resting neighbours meet edge to edge.
constexpr float kHighlightGrow = 2.5f;
// The highlight's layer: the highest content layer under the caret layer.
constexpr uint32_t kHighlightLayer = 6;
constexpr uint32_t kHighlightOp = 7;
constexpr uint32_t kChooseSound = 175330;
constexpr int32_t kRestOrder = 1, kRaisedOrder = 2;
// The doll's view: the face only (parts 0..3), turned to the camera preset.
constexpr uint32_t kPortraitParts = uint32_t(-16);

// A value that glides to its target without overshoot. Set target and call Step with the seconds
// gone by; the velocity carries over, so a target changed in mid-flight turns the movement without
// a jerk.
struct Spring {
    float value, target, velocity;
    // One step of a critically damped spring of time constant T.
    void Step(float dt) {
        // x is the step measured in units of half the time constant: a step of 0.075 s gives x =
        // 2.
        const float x = dt * 2.0f / kSpringTime;
        // k approximates exp(-x) by the series' first four terms. For x = 2 it is 1 / 6.33 =
        // 0.158, against the exact 0.135. It stays between 0 and 1 for any positive step, so a
        // long frame cannot make the spring blow up.
        const float k = 1.0f / (1.0f + x + x * x / 2.0f + x * x * x / 6.0f);
        const float d = value - target;
        // b must be taken from the old velocity and distance, before the two assignments below.
        // From rest with x = 2, b is 2d and the distance left is 0.158 * 3d, about 0.47d.
        const float b = dt * (d * 2.0f / kSpringTime + velocity);
        value = k * (b + d) + target;
        velocity = k * (velocity - b * 2.0f / kSpringTime);
    }
};

// The lower-left corner of a choice's cell in the picker: four columns,
// the first row along the picker's top, the rows going down from it.
FrPoint CornerOf(uint32_t choice, float pickerHeight) {
    // With 16 choices the picker is 319 high. Choice 5 is column 1, row 1: x = 73 + 8 = 81, y =
    // 319 - 146 - 23 = 150. The fourth row ends at y = 4.
    return {float(choice % kColumns) * kPitch + kCellLeft,
            pickerHeight - float(choice / kColumns + 1) * kPitch - kCellBelow};
}
void PlaceSquare(HFrame f, FrPoint corner, float side) {
    const FrSize size{side, side};
    FrSetRect(f, &corner, &size);
}
float HeightOf(HFrame f) {
    FrSize size{};
    FrGetRects(f, nullptr, &size, nullptr, nullptr);
    return size.h;
}

// The current appearance with one choice swapped in. The choice is a picker index and goes through
// CrChoiceToValue, because the word stores the value and not the index.
uint32_t PreviewWord(const CrContext *cr, uint32_t field, uint32_t choice) {
    const uint32_t word = CrGetWord(cr);
    const uint32_t value = CrChoiceToValue(field, choice, CrFieldGet(word, kCrFieldCampaign), CrGetSex(cr),
                                           CrGetProfession(cr));
    // The height is fixed to 0xF, which is -1 as a signed four-bit number, so the portraits share
    // one body height whatever the player chose. That is why a picker can ignore changes of the
    // height field.
    return CrFieldPut(CrFieldPut(word, field, value), kCrFieldHeight, 0xF);
}
uint32_t ChoiceCount(const CrContext *cr, uint32_t field) {
    return CrChoiceCount(field, CrGetCampaign(cr), CrGetSex(cr), CrGetProfession(cr));
}
// The reverse of PreviewWord's mapping. The result can lie outside the list while the word and the
// lists disagree, so callers compare it with the count before they use it.
uint32_t CurrentChoice(const CrContext *cr, uint32_t field) {
    return CrValueToChoice(field, CrGetField(cr, field), CrGetCampaign(cr), CrGetSex(cr), CrGetProfession(cr));
}

// One portrait: the doll is its base procedure, and this class adds place, fade, highlight and the
// click. It decides nothing about the selection; its picker tells it through
// kCrPortraitMsgSelected and kCrPortraitMsgFade.
class CrPortrait : public CUiCtl {
public:
    // The doll is looked up when the class is asked for its base, so the controls have to be
    // registered before the first portrait is made. Without them the base is null and the portrait
    // a plain frame.
    static constexpr const char *kProcName = "CrAppearancePickCell";
    static void OnQueryBase(FrProcQuery &q) { q.baseProc = CrControlsGet().doll; }

    // word points to the creation value, which in turn points to the parameter. The fields are
    // copied because the parameter is a local of the picker's creation loop.
    void OnCreate(uintptr_t word) override {
        if (const auto *p = reinterpret_cast<const CrPortraitParam *>(*reinterpret_cast<const uintptr_t *>(word))) {
            cr = p->cr;
            field = p->field;
            choice = p->choice;
        }
    }
    void OnInitialize() {
        // The tick drives both springs and is also what places the portrait: the picker's layout
        // does not set the portraits' rectangles.
        FrRegisterMsg(frame, kFrMsgTick);
        if (cr)
            FrSendMsg(frame, kCrDollMsgAppearance, UiWord<kCrDollMsgAppearance>(PreviewWord(cr, field, choice)),
                      nullptr);
    }
    void OnMouseDown(const FrMouseMsg &) override {
        if (!cr)
            return;
        // The portrait does not mark itself here. The picker hears CR_MSG_APPEARANCE_FIELD and
        // sends the new mark to its portraits, the same way as after a key.
        CrSetField(cr, field, choice);
        CrControlsGet().sound(kChooseSound);
    }
    void OnHover(uintptr_t on) override {
        // The selected portrait stays raised whether the mouse is on it or not.
        if (!selected)
            Raise(on != 0);
    }
    void OnTick(const FrTickMsg &t) override {
        offset.Step(t.raw);
        size.Step(t.raw);
        // The parent's height is read afresh at each tick, so the portraits follow when the picker
        // gains or loses a row.
        const FrPoint c = CornerOf(choice, HeightOf(FrGetParent(frame)));
        PlaceSquare(frame, {c.x - offset.value, c.y - offset.value}, size.value);
    }
    void OnTimer(const FrTimerMsg &t) override {
        if (t.id != 0 || !fading)
            return;
        // Clamping to the duration makes the last step land exactly on the target alpha. A zero
        // duration goes straight to the target and avoids the division.
        elapsed = std::fmin(elapsed + t.elapsed, duration);
        SetAlpha(duration > 0.0f ? from + (to - from) * elapsed / duration : to);
        if (elapsed < duration) {
            FrSetTimer(frame, 0, kFadeStep);
            return;
        }
        fading = false;
        // A portrait faded out draws nothing: it stops rendering its doll.
        if (to <= 0.0f)
            FrShow(frame, 0);
    }
    void OnDraw(const FrDrawParams &p) override {
        if (!(p.layers & (1u << kHighlightLayer)))
            return;
        const FrQuadRect r{p.local[0] - kHighlightGrow, p.local[1] - kHighlightGrow, p.local[2] + kHighlightGrow,
                           p.local[3] + kHighlightGrow};
        const FrTexSize side{kHighlightSide, kHighlightSide};
        const FrPixelPos origin{0, 0};
        FrAddTexture(frame, &r, FileIdName(kHighlight).name, &side, &origin, &side, kHighlightOp, 0, kHighlightLayer,
                     nullptr);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case kCrPortraitMsgSelected: {
            const bool on = UiArg<kCrPortraitMsgSelected>(value) != 0;
            // The picker repeats the marks to its portraits after each change. Without this test a
            // repeated "not selected" would lower the portrait under the mouse.
            if (on != selected) {
                selected = on;
                Raise(on);
            }
            return true;
        }
        case kCrPortraitMsgFade:
            if (const CrFade *f = UiArg<kCrPortraitMsgFade>(value))
                Fade(*f);
            return true;
        default:
            return false;  // the doll's own messages
        }
    }

private:
    // Sets only the targets; OnTick does the movement. The higher order puts a raised portrait
    // over its neighbours, whose cells it grows into.
    void Raise(bool on) {
        offset.target = on ? kRaisedOffset : 0.0f;
        size.target = on ? kRaisedSize : kRestSize;
        FrSetOrder(frame, on ? kRaisedOrder : kRestOrder);
    }
    // A fade that turns a running one around starts where the running one
    // stands, so a portrait never jumps.
    void Fade(const CrFade &f) {
        float start = 0.0f;
        // Example: a fade 0 to 1 over 0.5 s is turned around after 0.2 s, at alpha 0.4. The new
        // fade 1 to 0 gets start = (0.4 - 1) / (0 - 1) = 0.6, so elapsed is 0.3 and 0.2 s remain.
        // Equal ends are left out because they would divide by zero.
        if (fading && f.to != f.from) {
            const float now = duration > 0.0f ? from + (to - from) * elapsed / duration : to;
            start = std::fmin(std::fmax((now - f.from) / (f.to - f.from), 0.0f), 1.0f);
        }
        from = f.from;
        to = f.to;
        duration = f.duration;
        elapsed = start * f.duration;
        fading = true;
        FrKillTimer(frame, 0);
        FrSetTimer(frame, 0, kFadeStep);
    }
    // The doll takes its alpha through its own message, apart from the frame's alpha, so both are
    // set here.
    void SetAlpha(float alpha) {
        FrSendMsg(frame, kCrDollMsgAlpha, UiWord<kCrDollMsgAlpha>(&alpha), nullptr);
        FrSetAlpha(frame, std::fmin(std::fmax(alpha, 0.0f), 1.0f));
    }

    CrContext *cr = nullptr;
    uint32_t field = 0, choice = 0;
    bool selected = false;
    Spring offset{0.0f, 0.0f, 0.0f}, size{kRestSize, kRestSize, 0.0f};
    float from = 0.0f, to = 0.0f, duration = 0.0f, elapsed = 0.0f;
    bool fading = false;
};

// ---------------------------------------------------------------------------
// A picker
// ---------------------------------------------------------------------------
constexpr uint32_t kBackground = 0, kLabel = 1, kSelection = 2;
// 308 is four columns of 73 and a margin of 8 on both sides. The extra 27 is the 23 above the grid
// and 4 below it, so it has to follow kCellBelow.
constexpr float kPickerWidth = 308.0f, kPickerExtra = 27.0f;
// The selection frame reaches past a raised portrait on all four sides: 8.1 against 5.1 to the
// left, 7.1 against 5.1 below, and 77.0 and 78.0 against 73.1 to the right and above.
constexpr float kSelectionShiftX = 8.1f, kSelectionShiftY = 7.1f, kSelectionSide = 85.1f;
constexpr float kBackgroundDim = 0.1f, kPickerFade = 0.5f, kPhaseRange = 2.0f;
// At 1/32 s apiece, 16 portraits are rebuilt in 15/32 s, about the length of the picker's fade,
// since the first is built at once.
constexpr float kReloadStep = 0.03125f;
constexpr uint32_t kLabelFont = 8, kLabelColour = 0xFFFFEAB8, kLabelMsg = 75, kLabelMsgValue = 16;
constexpr uint32_t kTextColourMsg = 74;
constexpr float kLabelTop = 4.0f;
constexpr uint32_t kAppearanceStep = 3;
constexpr uint32_t kKeyUp = 28, kKeyLeft = 29, kKeyRight = 30, kKeyDown = 31, kKeyModifiers = 4;
constexpr uint32_t kFadeFromStart = 4;

// The default is the skin colour, the one remaining field of kPickerRows. A new picker row needs
// its own case here.
uint32_t LabelText(uint32_t field) {
    switch (field) {
    case kCrFieldFace:
        return 419;
    case kCrFieldHairColour:
        return 416;
    case kCrFieldHairStyle:
        return 415;
    default:
        return 417;
    }
}

// One picker. The group switches it on and off; the context's messages tell it what changed. Work
// on portraits that nobody sees is put off in the two pending flags and done when the picker
// becomes active on the appearance step.
class CrAppearancePick : public CUiCtl {
public:
    static constexpr const char *kProcName = "CrAppearancePick";

    void OnCreate(uintptr_t word) override {
        if (const auto *p = reinterpret_cast<const CrPickParam *>(*reinterpret_cast<const uintptr_t *>(word))) {
            cr = p->cr;
            field = p->field;
            preset = p->preset;
        }
    }
    void OnInitialize() {
        if (!cr)
            return;
        // CR_MSG_STEP reports later changes, so the step at creation has to be read here.
        step = CrGetStep(cr);
        CrMakeLabel(frame, kLabel, LabelText(field), u"Label");
        // All 16 portraits are made once and start hidden. The number of choices changes with
        // campaign, sex and profession, and Activate and Refresh hide those beyond it. Choice i is
        // child 3 + i, after the three ids of background, label and selection.
        for (uint32_t i = 0; i < kCells; ++i) {
            char16_t name[16] = {};
            StrPrintfW(name, 16, u"Face%u", i + 1);
            const CrPortraitParam param{cr, field, i};
            const HFrame cell = FrCreate(frame, kCellStyle, kFirstCell + i, CrAppearanceCellProc,
                                         reinterpret_cast<uintptr_t>(&param), name);
            FrSetOrder(cell, kRestOrder);
            const uint32_t view[2] = {preset, 1};
            FrSendMsg(cell, kCrDollMsgView, UiWord<kCrDollMsgView>(view), nullptr);
            // The mask names the hidden parts: with its low four bits clear, parts 0..3 stay
            // visible and the others are hidden.
            FrSendMsg(cell, kCrDollMsgParts, UiWord<kCrDollMsgParts>(kPortraitParts), nullptr);
            const uint32_t mouse[3] = {0, 0, preset};
            FrSendMsg(cell, kCrDollMsgMouse, UiWord<kCrDollMsgMouse>(mouse), nullptr);
            FrShow(cell, 0);
            FrInvalidateLayout(cell);
        }
        // Orders from bottom to top: background 0, resting portraits 1, the raised one 2,
        // selection frame 4.
        const HFrame background = FrCreate(frame, 0, kBackground, UiArtPanelProc, 0, u"Background");
        FrSetOrder(background, 0);
        FrSetAlpha(background, kBackgroundDim);
        const HFrame selection = FrCreate(frame, 0, kSelection, UiCtlAnimSelectionProc, 0, u"Selection");
        FrSetAlpha(selection, 0.0f);
        FrSetOrder(selection, 4);
        for (uint32_t id : {uint32_t(CR_MSG_SEX), uint32_t(CR_MSG_APPEARANCE_FIELD), uint32_t(CR_MSG_PROFESSION),
                            uint32_t(CR_MSG_STEP)})
            FrRegisterMsg(frame, id);
        FrSetForm(frame, u"CharCreate-AppearancePick");
        if (const HFrame first = Cell(0))
            FrSendMsg(first, kCrPortraitMsgSelected, UiWord<kCrPortraitMsgSelected>(1u), nullptr);
        for (uint32_t key : {kKeyUp, kKeyLeft, kKeyRight, kKeyDown})
            FrAddHotkey(frame, key, kKeyModifiers);
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired || !cr)
            return;
        const uint32_t n = ChoiceCount(cr, field);
        // The rows are rounded up: 10 choices take 3 rows and a height of 3 * 73 + 27 = 246. The
        // background gets the same size here, so it follows each measurement.
        const FrSize size{kPickerWidth, float((n + kColumns - 1) / kColumns) * kPitch + kPickerExtra};
        *m.desired = size;
        if (const HFrame background = FrGetChild(frame, kBackground)) {
            const FrPoint at{0.0f, 0.0f};
            FrSetRect(background, &at, &size);
        }
    }
    void OnArranged(const FrArrangedMsg &a) override {
        if (const HFrame label = FrGetChild(frame, kLabel)) {
            // Over the grid, beside the first column.
            FrSize s{};
            FrMeasureUnbounded(&s, label);
            const FrPoint at{kCellLeft, a.clientHeight - s.h - kLabelTop};
            FrSetRect(label, &at, &s);
        }
        // Kept for MoveSelection, which also runs from messages, outside a layout. Without a
        // context there is no selection frame, so the call returns before it reads cr.
        height = a.clientHeight;
        MoveSelection();
    }
    void OnKeyDown(const FrKeyMsg &k) override {
        if (!active || !cr)
            return;
        const uint32_t n = Count();
        if (!n)
            return;
        const int32_t l = int32_t(CurrentChoice(cr, field)), count = int32_t(n);
        int32_t r = l;
        switch (k.key) {
        case kKeyUp:
            r = l + 4 < count ? l + 4 : l % 4;
            break;
        case kKeyLeft:
            r = l - 1 < 0 ? count - 1 : l - 1;
            break;
        case kKeyRight:
            r = l + 1 >= count ? 0 : l + 1;
            break;
        case kKeyDown:
            r = l - 4;
            if (r < 0) {
                // Wraps to the last row that has this column. With 10 choices, choice 1 gives -3 +
                // 12 = 9, which exists; choice 3 gives -1 + 12 = 11, which does not, so it steps
                // back to 7.
                r += (count + 3) / 4 * 4;
                if (r >= count)
                    r -= 4;
            }
            break;
        default:
            return;
        }
        // A current value the lists do not hold (a profession change under
        // way) moves nowhere.
        if (r < 0 || r >= count) {
            LogPrintf(2, "CrAppearancePick: key %u from choice %d of %u moves nowhere", k.key, l, n);
            return;
        }
        CrSetField(cr, field, uint32_t(r));
    }
    void OnTimer(const FrTimerMsg &t) override {
        if (t.id == 0)
            BuildNext();
    }
    // The context's messages return false even when handled; only the group's own kCrPickMsgActive
    // is answered with true.
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (!cr)
            return false;
        switch (msg->id) {
        case kCrPickMsgActive:
            Activate(UiArg<kCrPickMsgActive>(value) != 0, false);
            return true;
        case CR_MSG_SEX:
        case CR_MSG_PROFESSION:
            Refresh();
            return false;
        case CR_MSG_APPEARANCE_FIELD: {
            const uint32_t f = UiArg<CR_MSG_APPEARANCE_FIELD>(value);
            if (f == field) {
                // A change of the picker's own field alters no portrait, since each one replaces
                // that field with its own choice. Only the marks move.
                Marks();
            } else if (f != kCrFieldHeight && f != kCrFieldProfession) {
                // The other pickers' fields show in these portraits, so they must be rebuilt, at
                // once when active and otherwise on activation. Height is fixed in PreviewWord,
                // and a profession change comes as CR_MSG_PROFESSION.
                reloadPending = true;
                if (active)
                    Reload();
            }
            return false;
        }
        case CR_MSG_STEP:
            step = CrGetStep(cr);
            if (step == kAppearanceStep) {
                // Forced, because the group may have set active before this step came up, and then
                // nothing has been shown yet.
                Activate(active, true);
                Marks();
                for (uint32_t i = 0; i < kCells; ++i)
                    if (const HFrame c = Cell(i))
                        FrInvalidateLayout(c);
            } else {
                applied = false;
            }
            return false;
        default:
            return false;
        }
    }

private:
    HFrame Cell(uint32_t i) const { return FrGetChild(frame, int32_t(kFirstCell + i)); }
    uint32_t Count() const {
        const uint32_t n = ChoiceCount(cr, field);
        return n < kCells ? n : kCells;
    }
    // active is what the group asked for, applied says that it was carried out on the current
    // visit to the step. On other steps the wish is only remembered, and CR_MSG_STEP carries it
    // out later.
    void Activate(bool on, bool force) {
        // The group sends the state again with each hover inside a picker. Without this test every
        // mouse move would restart the fades.
        if (!force && on == active && applied)
            return;
        active = on;
        if (step != kAppearanceStep)
            return;
        applied = true;
        const uint32_t n = Count();
        for (uint32_t i = 0; i < kCells; ++i) {
            const HFrame c = Cell(i);
            if (!c)
                continue;
            if (i >= n) {
                FrShow(c, 0);
                continue;
            }
            if (on) {
                const CrFade in{0.0f, 1.0f, kPickerFade};
                FrSendMsg(c, kCrPortraitMsgFade, UiWord<kCrPortraitMsgFade>(&in), nullptr);
                FrShow(c, 1);
                // A random phase of up to 2 s keeps the portraits from moving in unison.
                const float phase = RandomGetRange(0.0f, kPhaseRange);
                FrSendMsg(c, kCrDollMsgPhase, UiWord<kCrDollMsgPhase>(&phase), nullptr);
            } else {
                const CrFade outFade{1.0f, 0.0f, kPickerFade};
                FrSendMsg(c, kCrPortraitMsgFade, UiWord<kCrPortraitMsgFade>(&outFade), nullptr);
            }
        }
        const HFrame background = FrGetChild(frame, kBackground), label = FrGetChild(frame, kLabel);
        if (on) {
            // active is already true at this point, and Refresh needs that: while inactive it only
            // notes that it is pending.
            if (refreshPending)
                Refresh();
            if (reloadPending)
                Reload();
            if (background)
                FrFadeAlpha(background, kFadeFromStart, kBackgroundDim, 1.0f, kPickerFade);
            if (label)
                FrFadeAlpha(label, kFadeFromStart, 0.0f, 1.0f, kPickerFade);
            FrSetFocus(frame);
        } else {
            if (background)
                FrFadeAlpha(background, kFadeFromStart, 1.0f, kBackgroundDim, kPickerFade);
            if (label)
                FrFadeAlpha(label, kFadeFromStart, 1.0f, 0.0f, kPickerFade);
        }
    }
    // For a change of the lists themselves. The size is invalidated even while inactive, because
    // the number of rows may differ and the column is laid out from it; the portraits can wait.
    void Refresh() {
        refreshPending = true;
        FrInvalidateSize(frame);
        if (!active)
            return;
        const uint32_t n = Count();
        for (uint32_t i = 0; i < kCells; ++i) {
            const HFrame c = Cell(i);
            if (!c)
                continue;
            if (i >= n) {
                FrShow(c, 0);
                continue;
            }
            FrSendMsg(c, kCrDollMsgAppearance, UiWord<kCrDollMsgAppearance>(PreviewWord(cr, field, i)), nullptr);
        }
        Marks();
        refreshPending = false;
    }
    // Portraits one by one: a new one every 1/32 s.
    void Reload() {
        reloadPending = false;
        loaded = 0;
        // A change during a running rebuild starts again from portrait 0, since those already
        // built show the old appearance.
        FrKillTimer(frame, 0);
        BuildNext();
    }
    void BuildNext() {
        // The count is read again for each portrait, so a list that shrinks during the rebuild
        // ends it instead of asking for a choice past its end.
        const uint32_t n = Count();
        if (loaded >= n)
            return;
        if (const HFrame c = Cell(loaded))
            FrSendMsg(c, kCrDollMsgAppearance, UiWord<kCrDollMsgAppearance>(PreviewWord(cr, field, loaded)), nullptr);
        ++loaded;
        if (loaded < n)
            FrSetTimer(frame, 0, kReloadStep);
    }
    // A current choice outside the list matches no portrait: all lose their mark and MoveSelection
    // hides the frame.
    void Marks() {
        const uint32_t current = CurrentChoice(cr, field), n = Count();
        for (uint32_t i = 0; i < n; ++i)
            if (const HFrame c = Cell(i))
                FrSendMsg(c, kCrPortraitMsgSelected, UiWord<kCrPortraitMsgSelected>(i == current ? 1u : 0u), nullptr);
        MoveSelection();
    }
    void MoveSelection() {
        const HFrame selection = FrGetChild(frame, kSelection);
        if (!selection)
            return;
        const uint32_t current = CurrentChoice(cr, field);
        if (current >= Count()) {
            FrSetAlpha(selection, 0.0f);
            return;
        }
        FrSetAlpha(selection, 1.0f);
        const FrPoint c = CornerOf(current, height);
        PlaceSquare(selection, {c.x - kSelectionShiftX, c.y - kSelectionShiftY}, kSelectionSide);
    }

    CrContext *cr = nullptr;
    uint32_t field = 0, preset = 0;
    bool active = false, applied = false;
    bool reloadPending = false, refreshPending = false;
    uint32_t step = kCrStepNone;
    uint32_t loaded = 0;
    float height = 0.0f;
};

// ---------------------------------------------------------------------------
// The group
// ---------------------------------------------------------------------------
constexpr uint32_t kPickers = 4;
// Row order is child id and place: rows 0 and 1 form the left column, 2 and 3 the right one. The
// context is filled in on a copy when the pickers are made.
constexpr CrPickParam kPickerRows[kPickers] = {
    {nullptr, kCrFieldHairStyle, 5},
    {nullptr, kCrFieldHairColour, 5},
    {nullptr, kCrFieldFace, 4},
    {nullptr, kCrFieldSkinColour, 3},
};
constexpr const char16_t *kPickerNames[kPickers] = {u"HairStyle", u"HairColor", u"FaceType", u"SkinColor"};
constexpr float kSideMargin = 20.0f, kTopMargin = 36.0f, kPickerGap = 40.0f;

// The group owns the four pickers, places them in two columns and keeps one of them active. The
// choices themselves pass between the pickers and the context without it.
class CrAppearance : public CUiCtl {
public:
    static constexpr const char *kProcName = "CrAppearance";
    // Without a form the group spans the screen it stands on.
    static void OnQueryBase(FrProcQuery &q) {
        if (q.style)
            *q.style |= kFrStyleFillParent;
    }

    void OnCreate(uintptr_t word) override {
        // The creation value is the context itself, not a parameter record as for the pickers and
        // portraits.
        cr = reinterpret_cast<CrContext *>(*reinterpret_cast<const uintptr_t *>(word));
    }
    void OnInitialize() {
        if (!cr)
            return;
        for (uint32_t i = 0; i < kPickers; ++i) {
            CrPickParam p = kPickerRows[i];
            p.cr = cr;
            FrCreate(frame, 0, i, CrAppearancePickProc, reinterpret_cast<uintptr_t>(&p), kPickerNames[i]);
        }
        FrSetForm(frame, u"CharCreate-AppearanceGroup");
        for (uint32_t id : {uint32_t(CR_MSG_SEX), uint32_t(CR_MSG_PROFESSION), uint32_t(kFrMsgHoverFrame)})
            FrRegisterMsg(frame, id);
        for (uint32_t i = 0; i < kPickers; ++i)
            if (const HFrame p = FrGetChild(frame, int32_t(i)))
                FrInvalidateLayout(p);
        // The hair style picker starts active, so one picker has its portraits and the keys before
        // the mouse has touched any.
        if (const HFrame first = FrGetChild(frame, 0))
            FrSendMsg(first, kCrPickMsgActive, UiWord<kCrPickMsgActive>(1u), nullptr);
    }
    // The hovered picker becomes the active one; the mouse elsewhere keeps
    // the last one active, so its keys and portraits stay.
    void OnHoverFrame(const FrHoverMsg &m) {
        if (!m.hover || !FrIsValid(m.hover))
            return;
        int32_t hovered = -1;
        // The mouse is usually on a frame inside the picker, such as a portrait, hence the search
        // by ancestor.
        for (uint32_t i = 0; i < kPickers; ++i)
            if (const HFrame p = FrGetChild(frame, int32_t(i)); p && FrIsAncestor(p, m.hover))
                hovered = int32_t(i);
        if (hovered < 0)
            return;
        for (uint32_t i = 0; i < kPickers; ++i)
            if (const HFrame p = FrGetChild(frame, int32_t(i)))
                FrSendMsg(p, kCrPickMsgActive, UiWord<kCrPickMsgActive>(int32_t(i) == hovered ? 1u : 0u), nullptr);
    }
    void OnArranged(const FrArrangedMsg &a) override {
        const float w = a.clientWidth, h = a.clientHeight;
        // Each column's first picker 36 under the top, the second 40 under
        // the first.
        for (uint32_t column = 0; column < 2; ++column) {
            // y runs upward, so top moves down the column. With a height of 768 the first picker's
            // top is at 732; if it is 246 high it sits at y = 486 and the second one's top is at
            // 446.
            float top = h - kTopMargin;
            for (uint32_t row = 0; row < 2; ++row) {
                const HFrame p = FrGetChild(frame, int32_t(column * 2 + row));
                if (!p)
                    continue;
                FrSize s{};
                FrMeasureUnbounded(&s, p);
                const FrPoint at{column == 0 ? kSideMargin : w - s.w - kSideMargin, top - s.h};
                FrSetRect(p, &at, &s);
                top = at.y - kPickerGap;
            }
        }
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t, void *) {
        // A new sex or profession can change a picker's rows, and the second picker of a column
        // hangs from the first one's lower edge.
        if (msg->id == CR_MSG_SEX || msg->id == CR_MSG_PROFESSION)
            FrInvalidateLayout(frame);
        return false;
    }

private:
    CrContext *cr = nullptr;
};

}  // namespace ui_cr_appearance

// Lies over the label's own procedure, adds the plate on layer 0 and passes every message on, so
// the label keeps its text and behaviour.
uintptr_t CrLabelPlateProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace ui_cr_appearance;
    if (msg->id == kFrMsgDraw)
        if (const FrDrawParams *p = UiArg<kFrMsgDraw>(value); p && (p->layers & (1u << kPlateLayer)))
            UiSkinNineGrid(msg->frame, {p->local[0] - kPlateLeft, p->local[1] - kPlateBelow, p->local[2], p->local[3]},
                           kPlate, kPlateWidth, kPlateHeight, 7, kPlateLayer, nullptr);
    return FrDefProc(msg, value, out);
}

HFrame CrMakeLabel(HFrame parent, uint32_t id, uint32_t textId, const char16_t *name) {
    using namespace ui_cr_appearance;
    const HFrame label = FrCreate(parent, 0, id, CtlTextProc, 0, name);
    FrSetFont(label, kLabelFont);
    uint32_t colour = kLabelColour;
    FrSendMsg(label, kTextColourMsg, reinterpret_cast<uintptr_t>(&colour), nullptr);
    CtlTextSetText(label, TextEncodeId(textId));
    FrSendMsg(label, kLabelMsg, kLabelMsgValue, nullptr);
    // Pushed onto a finished text control, so the label stays an ordinary text frame to the code
    // that measures and places it.
    FrPushProc(label, CrLabelPlateProc, 0);
    return label;
}

uintptr_t CrAppearanceProc(const FrameMsg *msg, uintptr_t value, void *out) {
    // The group spans the screen: between its pickers the mouse reaches the
    // pre-game scene (the camera).
    if (CrAnswerNoHit(msg, value))
        return 0;
    // Binds the class to its procedure. The hit test is answered before the class sees the
    // message.
    return UiCtlNamedProc<ui_cr_appearance::CrAppearance, CrAppearanceProc>(msg, value, out);
}
uintptr_t CrAppearancePickProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<ui_cr_appearance::CrAppearancePick, CrAppearancePickProc>(msg, value, out);
}
uintptr_t CrAppearanceCellProc(const FrameMsg *msg, uintptr_t value, void *out) {
    // The wheel would zoom the doll beneath: a portrait keeps its framing.
    if (msg->id == kFrMsgWheel)
        return 0;
    return UiCtlNamedProc<ui_cr_appearance::CrPortrait, CrAppearanceCellProc>(msg, value, out);
}
