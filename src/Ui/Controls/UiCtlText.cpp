// Small product controls over the frame system's text, image-list and edit
// controls: the shy text, the bullet, the stat with its value panel, the
// header and key texts and the labelled edit box.
#include <algorithm>

#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSharedInt.h"
#include "Ui/Controls/UiCtlSkinInt.h"

namespace {
namespace uictl_text {

constexpr uint32_t kAllMouseFlags = ~0u;

// ---------------------------------------------------------------------------
// Shy text
// ---------------------------------------------------------------------------
constexpr float kShyOut = 0.2f, kShyIn = 1.0f, kShyOutSeconds = 0.2f, kShyInSeconds = 0.6f;

class CUiCtlTextShy : public CUiCtl {
public:
    static constexpr const char *kProcName = "UiCtlTextShy";
    static constexpr FrProc kBaseProc = CtlTextProc;

    void OnCreate(uintptr_t) override { FrRegisterMsg(frame, kFrMsgHoverFrame); }
    // Tests the frame the mouse left and the one it entered against the same sibling. A move
    // between two children of the watched frame is over it both times and starts no fade.
    void OnHoverFrame(const FrHoverMsg &h) {
        const HFrame sibling = Sibling(watched);
        Fade(Over(sibling, h.previous), Over(sibling, h.hover));
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id == kUiTextShyMsgWatch) {
            const int32_t id = UiArg<kUiTextShyMsgWatch>(value);
            const HFrame mouse = FrGetMouseOverFrame();
            // The old sibling is tested before the id changes and the new one after, with the same
            // mouse frame. If the mouse rests on the old sibling and not on the new one, the text
            // fades back in at once instead of waiting for the next mouse movement.
            const bool before = Over(Sibling(watched), mouse);
            watched = id;
            Fade(before, Over(Sibling(watched), mouse));
            return true;
        }
        return false;
    }

private:
    // A negative id means that nothing is watched. It yields the null frame, for which Over is
    // false, so sending -1 also brings a faded text back.
    HFrame Sibling(int32_t id) const { return id < 0 ? 0 : FrGetChild(FrGetParent(frame), id); }
    static bool Over(HFrame sibling, HFrame mouse) {
        // The validity check comes before the ancestor test because the frame the mouse left may
        // already be destroyed when the hover message is handled.
        return sibling && mouse && FrIsValid(mouse) && FrIsAncestor(sibling, mouse);
    }
    void Fade(bool before, bool now) {
        // Without this test every hover change elsewhere in the interface would start the fade
        // again. Fading out takes 0.2 s and coming back 0.6 s.
        if (before == now)
            return;
        if (now)
            FrFadeAlpha(frame, 0, kShyIn, kShyOut, kShyOutSeconds);
        else
            FrFadeAlpha(frame, 0, kShyOut, kShyIn, kShyInSeconds);
    }

    int32_t watched = -1;
};

// ---------------------------------------------------------------------------
// Bullet
// ---------------------------------------------------------------------------
constexpr uint32_t kBulletArt = 108147, kBulletStageFlags = 18;
// Two cells of 13 need 26 of the image's 32 pixels in width.
constexpr FrCellSize kBulletCell{13, 13}, kBulletImage{32, 16};
constexpr float kBulletSide = 10;
constexpr FrInsets kBulletInsets{0, 0, 2, 0};
HFrameImageList g_bullets = nullptr;  // from the class's first use to its last frame

// ---------------------------------------------------------------------------
// Stat
// ---------------------------------------------------------------------------
enum : uint32_t { kStatLabel = 0, kStatValue = 1 };
constexpr uint32_t kStatLabelStyle = 0x80300, kStatValueStyle = 0x300;
constexpr uint32_t kStatLabelColor = 0xFFFFEAB8, kStatValueColor = 0xFFF0F0F0;
constexpr uint32_t kStatValueAddStyle = 0xa4000, kStatValueFormat = 64;
constexpr uint32_t kStatValuePlace = 138, kStatLabelPlace = 134;
constexpr float kStatGap = 5, kStatValueMinWidth = 23, kStatPanelTopLess = 2;
constexpr FrInsets kStatInsets{0, 2, 0, 2};
// The sign of a stat number lies in the choice between these two text ids; the number put into the
// text has none.
constexpr uint32_t kTextPositive = 4, kTextNegative = 5;

// A label and a value text, made as children 0 and 1 and looked up by these ids whenever they are
// needed. Measuring and arranging both handle the value first, and the two have to stay in step.
class CUiCtlStat : public CUiCtl {
public:
    static constexpr const char *kProcName = "UiCtlStat";

    void OnCreate(uintptr_t) override {
        const HFrame label = FrCreate(frame, kStatLabelStyle, kStatLabel, CtlTextProc, 0, nullptr);
        UiSkinSetTextColour(label, kStatLabelColor);
        const HFrame valueText = FrCreate(frame, kStatValueStyle, kStatValue, UiCtlStatValueProc, 0, nullptr);
        FrSetMouseFlags(label, 0, kAllMouseFlags);
        FrSetMouseFlags(valueText, 0, kAllMouseFlags);
    }
    void OnInsets(FrInsets &in) override { in = kStatInsets; }
    void OnArranged(const FrArrangedMsg &a) override {
        FrRectF r{a.left, a.bottom, a.right, a.top};
        // FrRectPlace takes the placed child's share out of r, so the label gets what the value
        // leaves. Swapping the two calls would give the label first choice of the room.
        FrRectPlace(Child(kStatValue), kStatValuePlace, &r, nullptr);
        FrRectPlace(Child(kStatLabel), kStatLabelPlace, &r, nullptr);
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        FrRectF r{0, 0, m.width, m.height};
        // The children's needs collect in grown and the gap of 5 in track; the wanted size is the
        // sum of both. The same r runs through all three calls, so each sees what the one before
        // left.
        FrSize grown{0, 0};
        FrPoint track{0, 0};
        FrRectPlaceGrow(Child(kStatValue), kStatValuePlace, &r, &grown, nullptr);
        FrRectInsetTrack(kFrPlaceRight, &r, kStatGap, &track);
        FrRectPlaceGrow(Child(kStatLabel), kStatLabelPlace, &r, &grown, nullptr);
        *m.desired = FrSize{grown.w + track.x, grown.h + track.y};
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case kUiStatMsgLabel:
            SetText(kStatLabel, UiArg<kUiStatMsgLabel>(value));
            return true;
        case kUiStatMsgValue:
            SetText(kStatValue, UiArg<kUiStatMsgValue>(value));
            return true;
        case kUiStatMsgNumber: {
            const int32_t n = UiArg<kUiStatMsgNumber>(value);
            // The magnitude as an unsigned number: the lowest int32 has one.
            const uint32_t magnitude = n < 0 ? 0u - uint32_t(n) : uint32_t(n);
            // For example, -7 becomes text 5 with the parameter 7, and 7 becomes text 4 with the
            // parameter 7. Zero counts as positive.
            CtlTextSetText(Child(kStatValue),
                           TextEncodeIdParams(n < 0 ? kTextNegative : kTextPositive, {{1, magnitude}}));
            return true;
        }
        default:
            return false;
        }
    }

private:
    HFrame Child(uint32_t id) const { return FrGetChild(frame, id); }
    void SetText(uint32_t id, const char16_t *text) {
        ASSERTMSG(text, "UiCtlStat: no text");
        // A null text leaves the old one standing; to blank a field, send an empty string.
        if (text)
            CtlTextSetText(Child(id), text);
    }
};

// ---------------------------------------------------------------------------
// Header and key texts
// ---------------------------------------------------------------------------
constexpr uint32_t kHeaderFont = 8, kKeyFont = 3, kHeaderPadded = 0x20000;

// ---------------------------------------------------------------------------
// Labelled edit box
// ---------------------------------------------------------------------------
enum : uint32_t { kEditBox = 0, kEditLabel = 1 };
constexpr uint32_t kEditForcedStyle = 0x300, kLabelStyle = 0x300, kLabelWidthMessage = 79, kLabelWidthValue = 16;
constexpr uint32_t kLabelPlace = 148, kEditPlace = 48;
// The range of messages handed on to the edit box as they are. The label's 77 lies inside it, so a
// caller reaches the label through kUiLabeledEditMsgLabel77 instead.
constexpr uint32_t kEditFirstMessage = 70, kEditLastMessage = 81, kLabelMessage = 77;

// Places the label first and the edit box in the room beside it. The edit's left border depends on
// where the label ended, so the order matters.
void LabeledEditArrange(HFrame frame, const FrArrangedMsg &a) {
    const HFrame edit = FrGetChild(frame, kEditBox), label = FrGetChild(frame, kEditLabel);
    FrSize editSize{}, labelSize{};
    FrMeasureUnbounded(&editSize, edit);
    FrMeasureUnbounded(&labelSize, label);
    FrRectF r{a.left, a.bottom, a.right, a.top};
    // The label gets a copy, so that its vertical shift does not move the edit box as well.
    FrRectF labelRect = r;
    // Centres the label on the edit box; y grows upward, so a larger bottom raises it. An edit 24
    // high and a label 14 high give a shift of 5, and a label taller than the edit gives a
    // negative shift.
    labelRect.bottom += (editSize.h - labelSize.h) / 2;
    FrRectPlace(label, kLabelPlace, &labelRect, nullptr);
    // Placing the label moved labelRect.left past it. The edit box starts half a font height
    // further on: with the label ending at 80 and a font height of 16, at 88.
    r.left = labelRect.left + FrGetFontHeight(frame) / 2;
    FrRectPlace(edit, kEditPlace, &r, nullptr);
}

}  // namespace uictl_text
}  // namespace

uintptr_t UiCtlTextShyProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace uictl_text;
    return UiCtlInstance<CUiCtlTextShy>::Proc(msg, value, out);
}

uintptr_t UiTipProcTextShy(const FrameMsg *msg, uintptr_t value, void *out) {
    // The shy text beneath: a text that steps back while the mouse is over
    // what it would cover.
    if (msg->id == kFrMsgQueryBase)
        UiArg<kFrMsgQueryBase>(value)->baseProc = UiCtlTextShyProc;
    // This procedure has no state of its own; the watch and hover messages reach the shy text
    // beneath through here.
    return FrDefProc(msg, value, out);
}

uintptr_t UiCtlBulletProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace uictl_text;
    const HFrame frame = msg->frame;
    switch (msg->id) {
    case kFrMsgQueryBase:
        UiArg<kFrMsgQueryBase>(value)->baseProc = CtlImageListProc;
        break;
    // One list serves every bullet. It has to exist before the first bullet's kFrMsgInitialize,
    // which hands it to the image list control.
    case kFrMsgClassInit:
        ASSERTMSG(!g_bullets, "UiCtlBullet: the image list exists already");
        if (!g_bullets)
            g_bullets = FrImgListCreateGrid(kImgFmtArgb4444, 7, kBulletStageFlags, &kBulletCell, &kBulletImage,
                                            FileIdName(kBulletArt).name, 2);
        break;
    case kFrMsgClassShutdown:
        if (g_bullets)
            HandleClose(HandleOf(g_bullets));
        // Cleared so that a later first use of the class makes the list again instead of meeting a
        // closed handle.
        g_bullets = nullptr;
        break;
    case kFrMsgInitialize:
        CtlImageListSetImage(frame, g_bullets, 0);
        break;
    case kFrMsgInsets:
        // Insets and size are answered here without asking the image list control, so its own
        // values do not apply. The size is a fixed 10 x 10, independent of the 13 x 13 cell.
        UiSkinAnswerInsets(out, kBulletInsets);
        return 0;
    case kFrMsgMeasure:
        if (const FrMeasureRecord *m = UiArg<kFrMsgMeasure>(value); m && m->desired)
            *m->desired = FrSize{kBulletSide, kBulletSide};
        return 0;
    case kUiBulletMsgValue:
        // The value is inverted on its way to the control: 0 sets 1, and any other value sets 0.
        CtlMsg72Set(frame, UiArg<kUiBulletMsgValue>(value) == 0 ? 1 : 0);
        return 0;
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}

uintptr_t UiCtlStatProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace uictl_text;
    return UiCtlInstance<CUiCtlStat>::Proc(msg, value, out);
}

uintptr_t UiCtlStatValueProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace uictl_text;
    const HFrame frame = msg->frame;
    switch (msg->id) {
    case kFrMsgQueryBase: {
        FrProcQuery *q = UiArg<kFrMsgQueryBase>(value);
        // The style bits are added to those the creator chose, through the query's pointer, and
        // replace none of them.
        q->baseProc = CtlTextProc;
        *q->style |= kStatValueAddStyle;
        break;
    }
    case kFrMsgAttached:
        UiSkinSetTextColour(frame, kStatValueColor);
        CtlMsg75Set(frame, kStatValueFormat);
        // Pushed last, so the panel sits above this procedure and sees the frame's messages first.
        // Its flags are 0, so none of the UiPanelFlags looks is selected.
        FrPushProc(frame, UiCtlStatValuePanelProc, 0);
        break;
    case kFrMsgMeasure: {
        // The text measures itself first, and only then is its width raised to the minimum: a
        // digit 9 wide becomes 23, while a number 40 wide stays at 40. The height is left as
        // measured.
        const uintptr_t r = FrDefProc(msg, value, out);
        if (const FrMeasureRecord *m = UiArg<kFrMsgMeasure>(value); m && m->desired)
            m->desired->w = std::max(m->desired->w, kStatValueMinWidth);
        return r;
    }
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}

uintptr_t UiCtlStatValuePanelProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace uictl_text;
    // The panel skin keeps no object: it answers through this entry.
    const uintptr_t r = UiCtlPanelProc(msg, value, out);
    // The adjustment has to follow the panel's answer, since it subtracts from the inset the panel
    // has just written: a top inset of 6 becomes 4.
    if (msg->id == kFrMsgInsets) {
        if (auto *in = static_cast<FrInsets *>(out))
            in->top -= kStatPanelTopLess;
    }
    return r;
}

uintptr_t UiCtlHeaderTextProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace uictl_text;
    const HFrame frame = msg->frame;
    switch (msg->id) {
    case kFrMsgQueryBase:
        UiArg<kFrMsgQueryBase>(value)->baseProc = CtlTextProc;
        break;
    case kFrMsgAttached:
        FrSetFont(frame, kHeaderFont);
        break;
    case kFrMsgInsets: {
        FrInsets in{0, 0, 0, 0};
        // With the padded style, half a font height goes above and below the text, 8 each for a
        // height of 16. The height is read at each query, so the padding follows a font set later.
        // Without the style all insets are 0.
        if (FrTestStyle(frame, kHeaderPadded))
            in.bottom = in.top = FrGetFontHeight(frame) / 2;
        UiSkinAnswerInsets(out, in);
        return 0;
    }
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}

uintptr_t UiCtlKeyTextProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace uictl_text;
    switch (msg->id) {
    case kFrMsgQueryBase:
        UiArg<kFrMsgQueryBase>(value)->baseProc = CtlTextProc;
        break;
    case kFrMsgAttached:
        // The font is the one thing this procedure changes; everything else is the plain text
        // control beneath.
        FrSetFont(msg->frame, kKeyFont);
        break;
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}

uintptr_t UiCtlLabeledEditProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace uictl_text;
    const HFrame frame = msg->frame;
    switch (msg->id) {
    case kFrMsgAttached: {
        // The message's value points to the creation value, which is itself a pointer to the
        // record, hence the two steps. The record is read only during this message, so the creator
        // may keep it on its stack.
        const auto *create = reinterpret_cast<const UiLabeledEditCreate *>(*UiArg<kFrMsgAttached>(value));
        ASSERTMSG(create, "UiCtlLabeledEdit: no creation record");
        // Without a record the edit box still gets the forced style bits and the label a null
        // text, so both children exist for the other messages.
        const uint32_t style = (create ? create->editStyle : 0) | kEditForcedStyle;
        FrCreate(frame, style, kEditBox, UiCtlEditProc, 0, nullptr);
        const HFrame label = FrCreate(frame, kLabelStyle, kEditLabel, CtlTextMlProc,
                                      reinterpret_cast<uintptr_t>(create ? create->label : nullptr), nullptr);
        FrSendMsg(label, kLabelWidthMessage, kLabelWidthValue, nullptr);
        FrSetMouseFlags(label, 0, kAllMouseFlags);
        break;
    }
    case kFrMsgEnableChanged:
        // Only the edit box follows the enabled state; the label is not touched.
        FrEnable(FrGetChild(frame, kEditBox), uint32_t(value));
        break;
    case kFrMsgNotifyChild: {
        const FrNotifyRecord *n = UiArg<kFrMsgNotifyChild>(value);
        // Codes 6 to 11 of the edit box are repeated to this frame's parent as this control's own,
        // so the parent can treat it like a plain edit box. The out pointer goes along, which lets
        // the parent's answer reach the edit. Other codes, and whatever the label sends, are not
        // repeated.
        if (n->childId == kEditBox && n->code >= 6 && n->code <= 11)
            FrNotifyParent(frame, n->code, n->data, n->out);
        break;
    }
    case kFrMsgArranged:
        LabeledEditArrange(frame, *UiArg<kFrMsgArranged>(value));
        return 0;
    case kFrMsgMeasure: {
        const FrMeasureRecord *m = UiArg<kFrMsgMeasure>(value);
        if (!m || !m->desired)
            return 0;
        const FrSize available{m->width, m->height};
        FrSize editSize{}, labelSize{};
        // The control asks for the whole width it is offered and the height of the taller child:
        // an edit 24 high beside a label 14 high gives 24.
        FrMeasure(&editSize, FrGetChild(frame, kEditBox), &available);
        FrMeasure(&labelSize, FrGetChild(frame, kEditLabel), &available);
        *m->desired = FrSize{m->width, std::max(editSize.h, labelSize.h)};
        return 0;
    }
    case kUiLabeledEditMsgLabelSize:
        if (auto *size = static_cast<FrSize *>(out))
            FrMeasureUnbounded(size, FrGetChild(frame, kEditLabel));
        return 0;
    case kUiLabeledEditMsgLabel77:
        return FrSendMsg(FrGetChild(frame, kEditLabel), kLabelMessage, UiArg<kUiLabeledEditMsgLabel77>(value), nullptr);
    default:
        // Reached only by ids without a case above. The edit box's result and out data go straight
        // back to the sender, so its messages can be sent to this frame directly.
        if (msg->id >= kEditFirstMessage && msg->id <= kEditLastMessage)
            return FrSendMsg(FrGetChild(frame, kEditBox), msg->id, value, out);
        break;
    }
    return FrDefProc(msg, value, out);
}

FrSize UiCtlLabeledEditGetLabelSize(HFrame frame) {
    using namespace uictl_text;
    // Starts at 0 x 0, so a frame that does not answer the message gives an empty size rather than
    // an undefined one.
    FrSize size{0, 0};
    FrSendMsg(frame, kUiLabeledEditMsgLabelSize, UiWord<kUiLabeledEditMsgLabelSize>(), &size);
    return size;
}
