// The store's small controls: the panel and hover looks, the edit filter,
// the glowing image button, the category tabs, the badge and the picture
// that flies into the cart; the click sound, the material of a picture,
// and the damped spring that animates them.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Frame/FrNames.h"
#include "Engine/Gr/GrMat.h"
#include "Engine/Gr/GrModel.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Store/StoreInt.h"
#include "Ui/Controls/UiCtlInstance.h"

// A static text's colour (the text control's message 74).
enum StoreLabelMsg : uint32_t { kStoreLabelColour = 74 };
// The message carries a pointer to the colour, not the colour itself, so senders pass an address.
VD_UI_PAYLOAD(kStoreLabelColour, const uint32_t *)

namespace {

constexpr uint32_t kPanelFile = 200552;
constexpr uint32_t kPanelFileSecond = 200554;
constexpr uint32_t kHoverFile = 296963;
constexpr uint32_t kTabsFile = 200548;
constexpr uint32_t kBadgeFile = 366331;
constexpr uint32_t kClickFile = 175330;
// Indexed by StoreImageButton::ListOf(): 0 wide or no style, 1 small, 2 flat, 3 plain, 4 tab.
// Reordering the ids changes which picture a style gets.
constexpr uint32_t kButtonFiles[5] = {200541, 200542, 200543, 200544, 200547};
constexpr uint32_t kNineGridOp = 7;

// The same value in all four bytes, so a disabled picture is both darkened and made more
// transparent, to about 56 percent.
constexpr uint32_t kDisabledTint = 0x8f8f8f8f;
constexpr uint32_t kLabelDisabled = 0xff808080;
constexpr uint32_t kLabelOver = 0xffffffff;
constexpr uint32_t kLabelNormal = 0xffdcdcdc;
constexpr uint32_t kLabelFont = 7;

constexpr float kGlowTime = 0.5f;
// The turning points lie inside 0 and 1 because the spring only creeps towards its target; waiting
// for exactly 1 or 0 would stall the pulse.
constexpr float kGlowHigh = 0.9f, kGlowLow = 0.1f;
constexpr float kFlyTime = 0.25f;
// The flight counts as finished here, short of 1, for the same reason as the glow's marks.
constexpr float kFlyFadeAt = 0.98f;
constexpr float kFlyFadeSeconds = 0.25f;

// The image lists of the image button, from the procedure's first use to
// its last frame's end.
struct Controls {
    HFrameImageList buttons[5] = {};
};
Controls g_controls;

// The draw layers a nine-grid goes to.
constexpr uint32_t kPanelLayer = 0;
// Layers are bit numbers in FrDrawParams::layers: layer 5 is tested as 1 << 5, that is 32.
constexpr uint32_t kHoverLayer = 5;
constexpr uint32_t kButtonLayer = 1;

// The frame's own rectangle grown by a border, in the client coordinates a
// draw works in: the frame's insets (the panel's own 5 among them) lie
// between the two.
FrQuadRect GrownFrame(HFrame frame, const FrDrawParams &p, float left, float bottom, float right, float top) {
    // With insets of 5, a client width of 100 and the panel's borders of 13 left and 11 right, the
    // rectangle runs from x -18 to 116. The result is in the order left, bottom, right, top.
    const FrInsets in = FrGetInsets(frame);
    return {-in.left - left, -in.bottom - bottom, p.width + in.right + right, p.height + in.top + top};
}

void SetLabelColour(HFrame label, uint32_t colour) {
    if (label)
        FrSendMsg(label, kStoreLabelColour, UiWord<kStoreLabelColour>(&colour), nullptr);
}

// A picture button with a text label as child 0. Mouse and message presses both end in Press(),
// which tells the parent with code 6. While the glow is on, ticks add up time, the render step
// moves the spring and colours the glow model, and each draw of the button's layer makes that
// model anew.
class StoreImageButton : public CUiCtl {
public:
    static constexpr const char *kProcName = "StoreImageButton";

    // The button may go away while it glows, and then it still holds the handle of its glow model.
    ~StoreImageButton() { ReleaseGlowModel(); }

    // Kept only until OnInitialize() hands it to the label as its text.
    void OnCreate(uintptr_t value) override { m_label = *UiArg<kFrMsgAttached>(value); }
    void OnInitialize() {
        const HFrame label = FrCreate(frame, kCtlTextCentre | kCtlTextMiddle | kCtlTextSingleLine | kFrStyleFillParent,
                                      0, CtlTextProc, m_label, nullptr);
        if (FrTestStyle(frame, kStoreButtonWide | kStoreButtonTab))
            FrSetFont(label, kLabelFont);
        FrSetMouseFlags(label, 0, 0xFFFFFFFFu);
        // Gives the label its first colour; later ones come with hover, enable changes and
        // presses.
        Recolour();
    }
    void OnEnableChanged(uintptr_t) override {
        Recolour();
        FrInvalidate(frame);
    }
    void OnHover(uintptr_t) override {
        Recolour();
        FrInvalidate(frame);
    }
    // Reacts to button 0 going down, not to its release. The enabled test stands here and not in
    // Press(), so kStoreButtonPress is not held back by it.
    void OnMouseDown(const FrMouseMsg &m) override {
        if (m.button == 0 && FrIsEnabled(frame))
            Press();
    }
    // Several ticks may fall between two renders; their time is summed and used up in one spring
    // step.
    void OnTick(const FrTickMsg &t) override { m_elapsed += t.smoothed; }
    void OnRender(const FrRenderMsg &) override {
        if (!m_glowOn)
            return;
        StoreSpringStepScalar(kGlowTime, m_elapsed, &m_glow, m_glowTarget, &m_glowVelocity);
        // Without this reset the next step would count the same time again.
        m_elapsed = 0;
        // A pulse: up to the high mark, down to the low one, and again.
        if (m_glowTarget == 1.0f && m_glow > kGlowHigh)
            m_glowTarget = 0.0f;
        else if (m_glowTarget == 0.0f && m_glow < kGlowLow)
            m_glowTarget = 1.0f;
        if (m_glowModel) {
            // The glow becomes the alpha of a white tint: 0.5 gives 127, so 0x7FFFFFFF. The clamp
            // comes before the cast because a value outside 0..1 would not fit the alpha byte.
            const uint32_t colour = uint32_t(std::clamp(m_glow, 0.0f, 1.0f) * 255.0f) << 24 | 0xFFFFFF;
            GrModelSetColor(m_glowModel, &colour);
        }
    }
    void OnDraw(const FrDrawParams &p) override {
        if (!(p.layers & (1u << kButtonLayer)))
            return;
        // The list is missing before class init and after class shutdown; the picture is then left
        // out.
        const HFrameImageList list = g_controls.buttons[ListOf()];
        if (!list)
            return;
        const bool enabled = FrIsEnabled(frame) != 0;
        // Cell 0 is the normal look, 1 the mouse over, 2 pressed and 3 the glow. Hover wins over
        // pressed, pressed shows only on wide and tab buttons, and a disabled button stays on cell
        // 0.
        uint32_t cell = 0;
        if (enabled && FrIsMouseOver(frame))
            cell = 1;
        else if (enabled && m_pressed && FrTestStyle(frame, kStoreButtonWide | kStoreButtonTab))
            cell = 2;
        // The picture runs past the frame's end by a square of its smaller side.
        const FrQuadRect rect{0, 0, p.width + std::min(p.width, p.height), p.height};
        HGrModel model = nullptr;
        // The model is asked for only when disabled, since only then does the picture need a tint.
        // Its handle is closed right after tinting, unlike the glow's, which OnRender() needs
        // later.
        FrAddImgListImage(frame, &rect, list, cell, kButtonLayer, enabled ? nullptr : &model);
        if (model) {
            GrModelSetColor(model, &kDisabledTint);
            HandleClose(HandleOf(model));
        }
        if (m_glowOn) {
            // The handle from the previous draw must go before the call below overwrites it.
            ReleaseGlowModel();
            FrAddImgListImage(frame, &rect, list, 3, kButtonLayer, &m_glowModel);
        }
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case kStoreButtonPress:
            Press();
            return true;
        case kStoreButtonGlow:
            Glow(UiArg<kStoreButtonGlow>(value) != 0);
            return true;
        case kStoreButtonPressed:
            // Sets the look alone, with no notification or sound. Press() only ever sets the flag,
            // so the owner has to send 0 to clear it, as StoreCategoryTabs does for the button not
            // chosen.
            m_pressed = UiArg<kStoreButtonPressed>(value);
            FrInvalidate(frame);
            return true;
        default:
            return false;
        }
    }

    // -1 says that no glow is on; 0 is a real value, the start of a pulse.
    float GlowValue() const { return m_glowOn ? m_glow : -1.0f; }

private:
    // The first style that matches wins, so a button with both the wide and the tab style uses
    // list 0.
    uint32_t ListOf() const {
        if (FrTestStyle(frame, kStoreButtonWide))
            return 0;
        if (FrTestStyle(frame, kStoreButtonTab))
            return 4;
        if (FrTestStyle(frame, kStoreButtonFlat))
            return 2;
        if (FrTestStyle(frame, kStoreButtonSmall))
            return 1;
        if (FrTestStyle(frame, kStoreButtonPlain))
            return 3;
        return 0;
    }
    void Recolour() {
        // Disabled is tested first, so a disabled button under the mouse keeps the grey label.
        const uint32_t colour = !FrIsEnabled(frame)  ? kLabelDisabled
                                : FrIsMouseOver(frame) ? kLabelOver
                                                       : kLabelNormal;
        SetLabelColour(FrGetChild(frame, 0), colour);
    }
    void Press() {
        m_pressed = 1;
        Recolour();
        FrNotifyParent(frame, 6, 0, nullptr);
        FrInvalidate(frame);
        StorePlayClick();
    }
    void Glow(bool on) {
        // A repeated request changes nothing: the pulse doesn't restart and the two messages
        // aren't registered twice.
        if (on == m_glowOn)
            return;
        m_glowOn = on;
        if (on) {
            // Every glow starts dark and at rest, whatever the last one left behind.
            m_glow = 0.0f;
            m_glowTarget = 1.0f;
            m_glowVelocity = 0.0f;
            m_elapsed = 0.0f;
            FrRegisterMsg(frame, kFrMsgTick);
            FrRegisterMsg(frame, kFrMsgRender);
        } else {
            // Ticks and renders are taken only while glowing, so an idle button costs no work per
            // frame.
            FrUnregisterMsg(frame, kFrMsgTick);
            FrUnregisterMsg(frame, kFrMsgRender);
            ReleaseGlowModel();
        }
        FrInvalidate(frame);
    }
    void ReleaseGlowModel() {
        if (m_glowModel)
            HandleClose(HandleOf(m_glowModel));
        // Cleared so that a second call, from the destructor for example, doesn't close the handle
        // twice.
        m_glowModel = nullptr;
    }

    uintptr_t m_label = 0;
    uint32_t m_pressed = 0;
    bool m_glowOn = false;
    float m_glow = 0, m_glowTarget = 0, m_glowVelocity = 0;
    float m_elapsed = 0;  // seconds since the last render step
    HGrModel m_glowModel = nullptr;
};

// Two image buttons side by side that act as one switch: a click on either marks it pressed,
// clears the other and posts the tab to show.
class StoreCategoryTabs : public CUiCtl {
public:
    static constexpr const char *kProcName = "StoreCategoryTabs";
    static constexpr float kGap = 50.0f;

    void OnInitialize() {
        // The child ids 0 and 1 double as positions from left to right in OnArranged() and as the
        // index in OnNotifyChild().
        FrCreate(frame, kStoreButtonTab, 0, StoreImageButtonProc, uintptr_t(TextEncodeId(32944)), nullptr);
        FrCreate(frame, kStoreButtonWide, 1, StoreImageButtonProc, uintptr_t(TextEncodeId(32943)), nullptr);
    }
    void OnArranged(const FrArrangedMsg &a) override {
        // A width of 650 gives two buttons of 300, at x 0 and 350. Below the gap's 50 the width
        // stops at 0 instead of turning negative.
        const float w = std::max((a.right - a.left - kGap) / 2.0f, 0.0f);
        const FrSize size{w, a.top - a.bottom};
        for (uint32_t i = 0; i < 2; ++i) {
            const FrPoint at{float(i) * (w + kGap), 0};
            FrSetRect(FrGetChild(frame, int32_t(i)), &at, &size);
        }
    }
    void OnDraw(const FrDrawParams &p) override {
        if (!(p.layers & (1u << kPanelLayer)))
            return;
        const FrQuadRect rect{0, 0, p.width, p.height};
        const FrTexSize size{256, 64};
        const FrPixelPos from{0, 0};
        FrAddTexture(frame, &rect, FileIdName(kTabsFile).name, &size, &from, &size, kNineGridOp, 0, kPanelLayer,
                     nullptr);
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        // Limiting the id to 0 and 1 also keeps the unsigned 1 - i below from wrapping around.
        if (n.code != 6 || n.childId > 1)
            return;
        const uint32_t i = n.childId;
        StorePlayClick();
        FrSendMsg(FrGetChild(frame, int32_t(i)), kStoreButtonPressed, UiWord<kStoreButtonPressed>(1), nullptr);
        FrSendMsg(FrGetChild(frame, int32_t(1 - i)), kStoreButtonPressed, UiWord<kStoreButtonPressed>(0), nullptr);
        // Button 0 opens tab 1 and button 1 tab 0.
        StorePost<STORE_MSG_SHOW_TAB>(1 - i);
    }
};

// A picture of fixed size with one of two texts on it, chosen once at creation.
class StoreBadge : public CUiCtl {
public:
    static constexpr const char *kProcName = "StoreBadge";
    static constexpr float kSide = 128.0f;
    static constexpr float kInset = 5.0f;

    // Any nonzero creation value picks the second text; it must be read before OnInitialize()
    // creates the text.
    void OnCreate(uintptr_t value) override { m_second = *UiArg<kFrMsgAttached>(value) != 0; }
    void OnInitialize() {
        const HFrame text = FrCreate(frame, 0x24000, 0, CtlTextProc, uintptr_t(TextEncodeId(m_second ? 80522 : 88096)),
                                     nullptr);
        CtlMsg75Set(text, 8);
        FrSetMouseFlags(text, 0, 0xFFFFFFFFu);
    }
    void OnArranged(const FrArrangedMsg &a) override {
        const FrPoint at{kInset, kInset};
        // At the full side of 128 the text gets 118 by 118, 5 in from each edge.
        const FrSize size{std::max(a.right - a.left - 2 * kInset, 0.0f), std::max(a.top - a.bottom - 2 * kInset, 0.0f)};
        FrSetRect(FrGetChild(frame, 0), &at, &size);
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        // The wish is the same whatever width is offered.
        if (m.desired)
            *m.desired = {kSide, kSide};
    }
    void OnDraw(const FrDrawParams &p) override {
        if (!(p.layers & (1u << kPanelLayer)))
            return;
        const FrQuadRect rect{0, 0, p.width, p.height};
        const FrTexSize size{128, 128};
        const FrPixelPos from{0, 0};
        FrAddTexture(frame, &rect, FileIdName(kBadgeFile).name, &size, &from, &size, kNineGridOp, 0, kPanelLayer,
                     nullptr);
    }

private:
    bool m_second = false;
};

// Moves its own frame from a start rectangle to a square at the end place. One spring value, m_h
// from 0 to 1, drives both size and position; once it is nearly there the picture fades out.
class StoreFlyPicture : public CUiCtl {
public:
    static constexpr const char *kProcName = "StoreFlyPicture";

    void OnCreate(uintptr_t value) override {
        // The record is copied, so the creator's own need not outlive this call. Without one m_fly
        // stays zero, and OnDraw() draws nothing for file id 0.
        if (const auto *r = reinterpret_cast<const StoreFlyRecord *>(*UiArg<kFrMsgAttached>(value)))
            m_fly = *r;
    }
    void OnInitialize() {
        FrSetMouseFlags(frame, 0, 0xFFFFFFFFu);
        FrRegisterMsg(frame, kFrMsgTick);
        FrRegisterMsg(frame, kFrMsgRender);
        // Puts the frame at its start before the first render step, with m_h still 0.
        Place();
    }
    void OnTick(const FrTickMsg &t) override { m_elapsed += t.smoothed; }
    void OnRender(const FrRenderMsg &) override {
        if (m_landed)
            return;
        StoreSpringStepScalar(kFlyTime, m_elapsed, &m_h, 1.0f, &m_velocity);
        m_elapsed = 0;
        Place();
        if (m_h > kFlyFadeAt) {
            // Ends the motion for good: the flag stops later steps, and the fade is started just
            // once. The frame itself is not destroyed here.
            m_landed = true;
            FrFadeAlpha(frame, 4, 1.0f, 0.0f, kFlyFadeSeconds);
            FrUnregisterMsg(frame, kFrMsgTick);
            FrUnregisterMsg(frame, kFrMsgRender);
        }
    }
    void OnDraw(const FrDrawParams &p) override {
        if (!(p.layers & (1u << kPanelLayer)) || !m_fly.fileId)
            return;
        const FrQuadRect rect{0, 0, p.width, p.height};
        const FrTexSize size{256, 256};
        const FrPixelPos from{0, 0};
        FrAddTexture(frame, &rect, FileIdName(m_fly.fileId).name, &size, &from, &size, kNineGridOp, 0, kPanelLayer,
                     nullptr);
    }

private:
    // Size and place by h, on a loop around the straight line.
    void Place() {
        // The loop's offset is zero at h 0, 0.5 and 1, so the flight starts and ends exactly on
        // its points. At 0.25 it is half the start width to the left and half the start height up,
        // at 0.75 the opposite.
        const float h = m_h;
        const float turn = 2.0f * std::numbers::pi_v<float> * h;
        // Both sides run to the same endSize: a start of 200 by 100 and an end of 40 give 120 by
        // 70 halfway.
        const FrSize size{m_fly.startW + (m_fly.endSize - m_fly.startW) * h,
                          m_fly.startH + (m_fly.endSize - m_fly.startH) * h};
        const FrPoint at{m_fly.startX + (m_fly.endX - m_fly.startX) * h +
                             std::cos(turn + std::numbers::pi_v<float> / 2) * m_fly.startW / 2,
                         m_fly.startY + (m_fly.endY - m_fly.startY) * h + std::sin(turn) * m_fly.startH / 2};
        FrSetRect(frame, &at, &size);
    }

    StoreFlyRecord m_fly{};
    float m_h = 0, m_velocity = 0, m_elapsed = 0;
    bool m_landed = false;
};

}  // namespace

// One step of a critically damped spring; value and velocity are the caller's state and must be
// kept between steps. timeConstant must not be 0. A dt of 0 changes nothing.
void StoreSpringStepScalar(float timeConstant, float dt, float *value, float target, float *velocity) {
    const float w = 2.0f / timeConstant;
    const float d = *value - target;
    // Uses the old velocity, so it has to be worked out before the two results are written.
    const float k = dt * (*velocity + w * d);
    const float x = w * dt;
    // Approximates exp(-x) and stays between 0 and 1 for any dt from 0 up, so a long frame lands
    // near the target instead of blowing up. From 0 at rest towards 1, with a time constant of 0.5
    // and a dt of 0.05: w is 4, x 0.2, e about 0.819, the new value about 0.017 and the velocity
    // about 0.655.
    const float e = 1.0f / (1.0f + x + 0.5f * x * x + 0.16666667f * x * x * x);
    *value = target + e * (d + k);
    *velocity = e * (*velocity - w * k);
}

// Meant to be pushed onto another control: it adds the background and the insets, and passes
// everything but the insets query on to FrDefProc.
uintptr_t StorePanelProc(const FrameMsg *msg, uintptr_t value, void *out) {
    switch (msg->id) {
    case kFrMsgDraw: {
        const FrDrawParams *p = UiArg<kFrMsgDraw>(value);
        // Drawn whenever its layer is rebuilt: a layer rebuilt alone keeps it.
        if (!(p->layers & (1u << kPanelLayer)))
            break;
        // Pushed with flags 1: the second look.
        const bool second = (msg->flags & 0x7FFFFFFFu) == 1;
        // The frame grown by the panel's border: 13 left, 16 top, 11 right, 26 bottom.
        const FrQuadRect rect = GrownFrame(msg->frame, *p, 13.0f, 26.0f, 11.0f, 16.0f);
        const FrTexSize size{128, 128};
        FrAddNineGridThirds(msg->frame, &rect, FileIdName(second ? kPanelFileSecond : kPanelFile).name, &size,
                            kNineGridOp, 0, kPanelLayer, nullptr);
        break;
    }
    case kFrMsgInsets:
        // These insets keep the content off the panel's edge; GrownFrame() adds them back when the
        // background is drawn.
        if (auto *in = static_cast<FrInsets *>(out))
            *in = {5, 5, 5, 5};
        return 0;
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}

uintptr_t StoreHoverProc(const FrameMsg *msg, uintptr_t value, void *out) {
    switch (msg->id) {
    case kFrMsgDraw: {
        const FrDrawParams *p = UiArg<kFrMsgDraw>(value);
        // The look is decided while drawing, which is why the hover message below has to
        // invalidate the frame; otherwise the highlight would not follow the mouse.
        if (!(p->layers & (1u << kHoverLayer)) || !FrIsMouseOver(msg->frame))
            break;
        const FrQuadRect rect = GrownFrame(msg->frame, *p, 4.0f, 4.0f, 4.0f, 4.0f);
        const FrTexSize size{32, 32};
        FrAddNineGridThirds(msg->frame, &rect, FileIdName(kHoverFile).name, &size, kNineGridOp, 0, kHoverLayer,
                            nullptr);
        break;
    }
    case kFrMsgHover:
        FrInvalidate(msg->frame);
        break;
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}

uintptr_t StoreEditFilterProc(const FrameMsg *msg, uintptr_t value, void *out) {
    // Markup brackets never reach the store's forms.
    if (msg->id == kFrMsgChar) {
        const uint32_t *c = UiArg<kFrMsgChar>(value);
        // Returning here, ahead of FrDefProc, is what drops the character; all others pass
        // through.
        if (c && (*c == '<' || *c == '>'))
            return 0;
    }
    return FrDefProc(msg, value, out);
}

uintptr_t StoreImageButtonProc(const FrameMsg *msg, uintptr_t value, void *out) {
    switch (msg->id) {
    case kFrMsgClassInit: {
        FrNameProc(StoreImageButtonProc, StoreImageButton::kProcName);
        // Cells of 64 in an image of 128 make a two by two grid, the four cells that OnDraw()
        // picks from.
        const FrCellSize cell{64, 64}, image{128, 128};
        for (uint32_t i = 0; i < 5; ++i) {
            // A list that already exists is kept, so a repeated class init leaks none.
            if (!g_controls.buttons[i])
                g_controls.buttons[i] =
                    FrImgListCreateGrid(kImgFmtArgb8888, kNineGridOp, 0, &cell, &image, FileIdName(kButtonFiles[i]).name, 4);
        }
        break;
    }
    case kFrMsgClassShutdown:
        for (HFrameImageList &list : g_controls.buttons) {
            if (list)
                HandleClose(HandleOf(list));
            // Cleared so that a later class init builds the lists again and a draw doesn't use a
            // closed handle.
            list = nullptr;
        }
        break;
    default:
        break;
    }
    return UiCtlInstance<StoreImageButton>::Proc(msg, value, out);
}

float StoreImageButtonGlow(HFrame button) {
    // A frame without a button instance gives -1 too, the same answer as a button that doesn't
    // glow.
    const StoreImageButton *b = CtlInstanceOf<StoreImageButton>(button);
    return b ? b->GlowValue() : -1.0f;
}

uintptr_t StoreCategoryTabsProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgClassInit)
        FrNameProc(StoreCategoryTabsProc, StoreCategoryTabs::kProcName);
    return UiCtlInstance<StoreCategoryTabs>::Proc(msg, value, out);
}

uintptr_t StoreBadgeProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgClassInit)
        FrNameProc(StoreBadgeProc, StoreBadge::kProcName);
    return UiCtlInstance<StoreBadge>::Proc(msg, value, out);
}

uintptr_t StoreFlyPictureProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgClassInit)
        FrNameProc(StoreFlyPictureProc, StoreFlyPicture::kProcName);
    return UiCtlInstance<StoreFlyPicture>::Proc(msg, value, out);
}

void StorePlayClick() {
    UiPlaySound(FileIdName(kClickFile).name, 0);
}

HGrMaterial StoreMaterialFromFile(const char16_t *name, uint32_t option) {
    // A nonzero option changes two things together: the creation value here and the colour
    // adjustment below.
    HGrTexture texture = GrTextureCreateFromFile(name, option ? 112 : 48);
    // A picture that can't be loaded gives a null material, which the caller has to expect.
    if (!texture)
        return nullptr;
    if (option)
        GrTextureAdjustColors(texture, 0.0f, 1.0f, 0.0f, 0.3f, 0.8f);
    const uint32_t op = 7;
    const uint32_t blend = 18;
    const HGrMaterial material = GrMaterialCreate(1, &texture, &op, &blend, nullptr, nullptr, 992, 0);
    // The texture handle is only needed to build the material and is closed whether or not that
    // worked. The material's handle passes to the caller.
    HandleClose(HandleOf(texture));
    return material;
}
