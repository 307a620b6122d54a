// The message box: children by style, skins from above, the answer to the
// parent and closing, and the layout of icon, text, check box and buttons.
#include <algorithm>

#include "App/EvtApi.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Handle.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/DlgMsgInt.h"

// The message box's own messages that carry a record: its text and the
// labels of button 2, the check box and buttons 4 to 6.
enum DlgMsgBoxMsg : uint32_t {
    kDlgMsgBoxMsgText = 72,
    kDlgMsgBoxMsgButton2Label = 73,
    kDlgMsgBoxMsgCheckLabel = 75,
    kDlgMsgBoxMsgButton4Label = 76,
    kDlgMsgBoxMsgButton5Label = 77,
    kDlgMsgBoxMsgButton6Label = 78,
};
VD_UI_PAYLOAD(kDlgMsgBoxMsgText, const char16_t *)
VD_UI_PAYLOAD(kDlgMsgBoxMsgButton2Label, const char16_t *)
VD_UI_PAYLOAD(kDlgMsgBoxMsgCheckLabel, const char16_t *)
VD_UI_PAYLOAD(kDlgMsgBoxMsgButton4Label, const char16_t *)
VD_UI_PAYLOAD(kDlgMsgBoxMsgButton5Label, const char16_t *)
VD_UI_PAYLOAD(kDlgMsgBoxMsgButton6Label, const char16_t *)

namespace {

enum : int32_t {
    kChildIcon = 0,
    kChildText = 1,
    kChildButton2 = 2,
    kChildCheck = 3,
    kChildButton4 = 4,
    kChildButton5 = 5,
    kChildButton6 = 6,
};

// Every child passes its size changes on to the box.
constexpr uint32_t kChildSizeBits = kFrStyleArrangeParent | kFrStyleSizeParent;
constexpr uint32_t kTextStyle = 0x20000 | kChildSizeBits;  // scrolls vertically
constexpr uint32_t kCheckStyle = kCtlBtnCheck | kChildSizeBits;
constexpr uint32_t kButtonBase = 0x200000 | kCtlBtnNoBox | kChildSizeBits;  // 4.5 line heights at least
constexpr uint32_t kButtonEnter = kButtonBase | kCtlBtnEnter;
constexpr uint32_t kButtonEscape = kButtonBase | kCtlBtnEscape;
constexpr uint32_t kButtonBoth = kButtonBase | kCtlBtnEnter | kCtlBtnEscape;
constexpr uint32_t kIconStyles = kDlgMsgIconCell2 | kDlgMsgIconCell1 | kDlgMsgIconCell0;

constexpr float kBaseWidth = 360.0f, kWideWidth = 560.0f, kIconExtraWidth = 40.0f;
constexpr float kMinWidth = 330.0f, kMinHeight = 130.0f;
constexpr float kButtonMinWidth = 120.0f, kIconSize = 56.0f;
constexpr float kGap = 10.0f, kIconRightGap = 20.0f;
constexpr float kCheckBottomGap = 16.0f, kNoCheckBottomGap = 14.0f;
// The buttons line up from the right edge in this order.
constexpr int32_t kRowOrder[] = {kChildButton2, kChildButton5, kChildButton4, kChildButton6};

void RealRegister(uint32_t type, EvtHandlerProc handler, int32_t priority) {
    EvtRegister(type, handler, priority);
}
void RealUnregister(uint32_t type, EvtHandlerProc handler) {
    EvtUnregister(type, handler);
}
const DlgMsgEvtOps kEventSystem = {RealRegister, RealUnregister};
const DlgMsgEvtOps *g_evt = &kEventSystem;

// The icons' image list, a handle of the module's own.
HFrameImageList g_icons = nullptr;

void ReleaseIcons() {
    if (g_icons)
        HandleCloseSafe(HandleOf(g_icons));
    g_icons = nullptr;
}

void OnQuit(EvtInfo *, const void *) {
    ReleaseIcons();
}

struct ButtonDef {
    int32_t id;
    uint32_t style;
};

// The buttons a box style asks for, in creation order; returns their count.
uint32_t ButtonSet(uint32_t style, ButtonDef *out) {
    const bool cancel = style & kDlgMsgButtonsCancel;
    if ((style & kDlgMsgButtonsFive) && cancel) {
        out[0] = {kChildButton5, kButtonEnter};
        out[1] = {kChildButton2, kButtonEscape};
        return 2;
    }
    const uint32_t many = kDlgMsgButtonsMany | kDlgMsgButtonsThree;
    if ((style & many) != many) {
        out[0] = {(style & kDlgMsgButtonsFive) ? kChildButton5 : kChildButton2, kButtonBoth};
        return 1;
    }
    out[0] = {kChildButton6, kButtonEnter};
    if (!cancel) {
        out[1] = {kChildButton4, kButtonEscape};
        return 2;
    }
    out[1] = {kChildButton4, kButtonBase};
    out[2] = {kChildButton2, kButtonEscape};
    return 3;
}

uint32_t IconCell(uint32_t style) {
    if (style & kDlgMsgIconCell2)
        return 2;
    return (style & kDlgMsgIconCell0) ? 0 : 1;
}

void ShowIconCell(HFrame icon, uint32_t style) {
    if (!g_icons)
        return;
    CtlImgImage image{};
    image.material = FrImgListGetCell(g_icons, IconCell(style), image.textureExtent, image.textureOrigin);
    FrImgListGetCellSize(g_icons, &image.naturalSize[0], &image.naturalSize[1]);
    FrSendMsg(icon, 72, reinterpret_cast<uintptr_t>(&image), nullptr);
    if (image.material)
        HandleCloseSafe(HandleOf(image.material));  // the image keeps its own
}

void CreateChildren(HFrame box, uint32_t style, uintptr_t text) {
    if (style & kIconStyles) {
        const HFrame icon = FrCreate(box, 0, kChildIcon, CtlImgProc, 0, nullptr);
        if (FrIsValid(icon))
            ShowIconCell(icon, style);
    }
    const CtlViewChildDesc content{0, CtlTextMlProc, 0};
    const HFrame view =
        FrCreate(box, kTextStyle, kChildText, CtlViewProc, reinterpret_cast<uintptr_t>(&content), nullptr);
    if (text && FrIsValid(view))
        CtlTextMlSetText(view, reinterpret_cast<const char16_t *>(text));
    if (style & kDlgMsgCheckBox)
        FrCreate(box, kCheckStyle, kChildCheck, CtlBtnProc, 0, nullptr);
    ButtonDef buttons[3];
    const uint32_t count = ButtonSet(style, buttons);
    for (uint32_t i = 0; i < count && FrIsValid(box); ++i)
        FrCreate(box, buttons[i].style, uint32_t(buttons[i].id), CtlBtnProc, 0, nullptr);
}

void PushSkins(HFrame box) {
    DlgMsgSkin skin{nullptr, nullptr};
    FrSendMsg(box, 70, 0, &skin);
    if (!FrIsValid(box))
        return;
    if (skin.buttonProc) {
        for (int32_t id = kChildButton2; id <= kChildButton6; ++id) {
            if (const HFrame child = FrGetChild(box, id))
                FrPushProc(child, skin.buttonProc, 0);
        }
    }
    if (skin.viewProc) {
        if (const HFrame view = FrGetChild(box, kChildText))
            FrPushProc(view, skin.viewProc, 0);
    }
}

// Child notifications: what the box tells its parent, and whether it closes.
void OnChildNotify(HFrame box, uint32_t style, const FrNotifyRecord *n) {
    uint32_t code = 0;
    uintptr_t data = 0;
    bool close = true;
    switch (n->childId) {
    case kChildText:
        if (n->code != kCtlNotifyChecked)
            return;
        code = 6;
        data = n->data;
        break;
    case kChildCheck:
        if (n->code != kCtlNotifyChecked && n->code != kCtlNotifyUnchecked)
            return;
        code = 8;
        data = n->code == kCtlNotifyChecked ? 1 : 0;
        close = false;
        break;
    case kChildButton2:
    case kChildButton4:
    case kChildButton5:
    case kChildButton6:
        if (n->code != kCtlNotifyClicked)
            return;
        code = n->childId == kChildButton2 ? 7 : n->childId + 5;
        break;
    default:
        return;
    }
    FrNotifyParent(box, code, data, nullptr);
    if (close && FrIsValid(box) && !(style & kDlgMsgStayOpen))
        FrDestroy(box);
}

// The sizes the layout collects while measuring; the arrange places the
// same way without collecting.
struct Parts {
    FrSize row{0.0f, 0.0f};
    FrSize icon{0.0f, 0.0f};
    FrSize check{0.0f, 0.0f};
    FrSize frame{0.0f, 0.0f};
};

// Places (or with parts, measures) the children inside rect.
void Layout(HFrame box, FrRectF rect, Parts *parts) {
    const FrRectF full = rect;
    auto place = [&](HFrame child, uint32_t flags, FrSize *grow, FrRectPlacement *how) {
        if (parts)
            FrRectPlaceGrow(child, flags, &rect, grow, how);
        else
            FrRectPlace(child, flags, &rect, how);
    };
    FrPoint track{0.0f, 0.0f};
    auto inset = [&](uint32_t flags, float amount) {
        if (parts)
            FrRectInsetTrack(flags, &rect, amount, &track);
        else
            FrRectInset(flags, &rect, amount);
    };
    FrSize row{0.0f, 0.0f};
    float rowHeight = 0.0f;
    for (int32_t id : kRowOrder) {
        const HFrame button = FrGetChild(box, id);
        if (!button)
            continue;
        FrRectPlacement how{4, kButtonMinWidth, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
        place(button, kFrPlaceBottom | kFrPlaceRight | kFrPlaceConsumeWidth, &row, &how);
        rowHeight = std::max(rowHeight, how.outHeight);
    }
    rect = full;
    FrRectInset(kFrPlaceBottom, &rect, rowHeight);

    const HFrame icon = FrGetChild(box, kChildIcon);
    FrSize iconPart{0.0f, 0.0f};
    if (icon) {
        FrRectPlacement how{1 | 8, kIconSize, kIconSize, 0.0f, 0.0f, 0.0f, 0.0f};
        place(icon, kFrPlaceLeft | kFrPlaceTop | kFrPlaceConsumeWidth, &iconPart, &how);
        track = FrPoint{0.0f, 0.0f};
        inset(kFrPlaceLeft, kGap);
        iconPart.w += track.x;
    }

    FrSize checkPart{0.0f, 0.0f};
    track = FrPoint{0.0f, 0.0f};
    if (const HFrame check = FrGetChild(box, kChildCheck)) {
        inset(kFrPlaceBottom, kGap);
        place(check, kFrPlaceBottom | kFrPlaceLeft | kFrPlaceConsumeHeight, &checkPart, nullptr);
        inset(kFrPlaceBottom, kCheckBottomGap);
    } else {
        inset(kFrPlaceBottom, kNoCheckBottomGap);
    }
    checkPart.h += track.y;

    track = FrPoint{0.0f, 0.0f};
    inset(kFrPlaceTop, kGap);
    if (icon)
        inset(kFrPlaceRight, kIconRightGap);
    FrSize framePart{track.x, track.y};
    if (const HFrame view = FrGetChild(box, kChildText)) {
        FrSize text{0.0f, 0.0f};
        place(view, kFrPlaceLeft | kFrPlaceTop | kFrPlaceConsumeHeight, &text, nullptr);
        framePart.w += text.w;
        framePart.h += text.h;
    }
    if (parts)
        *parts = Parts{FrSize{row.w, rowHeight}, iconPart, checkPart, framePart};
}

void Measure(HFrame box, uint32_t style, const FrMeasureRecord *m) {
    float width = (style & kDlgMsgWide) ? kWideWidth : kBaseWidth;
    if (style & kIconStyles)
        width += kIconExtraWidth;
    Parts p;
    Layout(box, FrRectF{0.0f, 0.0f, width, m->height}, &p);
    const float w = std::max({p.row.w, p.check.w, p.icon.w + p.frame.w});
    const float h = std::max(p.icon.h, p.frame.h) + p.check.h + p.row.h;
    *m->desired = FrSize{std::max(w, kMinWidth), std::max(h, kMinHeight)};
}

template <DlgMsgBoxMsg Id>
void SetLabel(HFrame box, int32_t id, uintptr_t value) {
    if (const HFrame child = FrGetChild(box, id)) {
        CtlBtnSetText(child, UiArg<Id>(value));
        FrInvalidate(box);
    }
}

// The box's own messages.
void ControlMessage(const FrameMsg *msg, uintptr_t value, void *out) {
    const HFrame box = msg->frame;
    switch (msg->id) {
    case 71:
        ASSERTMSG(out, "DlgMsg: message 71 without an answer word");
        ASSERTMSG(msg->style & kDlgMsgCheckBox, "DlgMsg: the box has no check box");
        if (out)
            *static_cast<uint32_t *>(out) = 0;
        if (out && (msg->style & kDlgMsgCheckBox)) {
            if (const HFrame check = FrGetChild(box, kChildCheck))
                *static_cast<uint32_t *>(out) = CtlMsg72Get(check);
        }
        break;
    case kDlgMsgBoxMsgText:
        if (const HFrame view = FrGetChild(box, kChildText)) {
            CtlTextMlSetText(view, UiArg<kDlgMsgBoxMsgText>(value));
            FrInvalidate(box);
        }
        break;
    case kDlgMsgBoxMsgButton2Label:
        SetLabel<kDlgMsgBoxMsgButton2Label>(box, kChildButton2, value);
        break;
    case 74:
        ASSERTMSG(msg->style & kDlgMsgCheckBox, "DlgMsg: the box has no check box");
        if (msg->style & kDlgMsgCheckBox) {
            if (const HFrame check = FrGetChild(box, kChildCheck))
                CtlMsg71Set(check, value);
        }
        break;
    case kDlgMsgBoxMsgCheckLabel:
        SetLabel<kDlgMsgBoxMsgCheckLabel>(box, kChildCheck, value);
        break;
    case kDlgMsgBoxMsgButton4Label:
        SetLabel<kDlgMsgBoxMsgButton4Label>(box, int32_t(msg->id) - 72, value);
        break;
    case kDlgMsgBoxMsgButton5Label:
        SetLabel<kDlgMsgBoxMsgButton5Label>(box, int32_t(msg->id) - 72, value);
        break;
    case kDlgMsgBoxMsgButton6Label:
        SetLabel<kDlgMsgBoxMsgButton6Label>(box, int32_t(msg->id) - 72, value);
        break;
    case 79:
        if (const HFrame icon = FrGetChild(box, kChildIcon)) {
            FrSendMsg(icon, 72, value, nullptr);
            FrInvalidate(box);
        }
        break;
    default:
        break;
    }
}

}  // namespace

uintptr_t DlgMsgProc(const FrameMsg *msg, uintptr_t value, void *out) {
    const HFrame box = msg->frame;
    switch (msg->id) {
    case kFrMsgQueryBase: {
        auto *query = UiArg<kFrMsgQueryBase>(value);
        query->baseProc = CtlDefGroupProc;
        *query->style |= kFrStyleModal | kFrStylePopup;  // a popup layer over a dimmed screen
        break;
    }
    case kFrMsgAttached:
        CreateChildren(box, msg->style, *UiArg<kFrMsgAttached>(value));
        break;
    case kFrMsgInitialize:
        PushSkins(box);
        break;
    case kFrMsgNotifyChild:
        OnChildNotify(box, msg->style, UiArg<kFrMsgNotifyChild>(value));
        break;
    case kFrMsgArranged: {
        const auto *a = UiArg<kFrMsgArranged>(value);
        Layout(box, FrRectF{0.0f, 0.0f, a->clientWidth, a->clientHeight}, nullptr);
        break;
    }
    case kFrMsgMeasure:
        Measure(box, msg->style, UiArg<kFrMsgMeasure>(value));
        break;
    default:
        if (msg->id >= kFrMsgFirstUser)
            ControlMessage(msg, value, out);
        break;
    }
    if (box && !FrIsValid(box))
        return 0;
    return FrDefProc(msg, value, out);
}

void DlgMsgSetIcons(HFrameImageList list) {
    ASSERTMSG(list, "DlgMsg: a null icon list");
    if (!list)
        return;
    HFrameImageList second = HandleAs<HFrameImageList>(HandleDuplicate(HandleOf(list)));
    ReleaseIcons();
    g_icons = second;
    g_evt->unregisterHandler(kEvtQuit, OnQuit);
    g_evt->registerHandler(kEvtQuit, OnQuit, 0);
}

#if VD_TEST_BUILD
void DlgMsgSetEvtOpsForTest(const DlgMsgEvtOps *ops) {
    g_evt = ops ? ops : &kEventSystem;
}

HFrameImageList DlgMsgIconsForTest() {
    return g_icons;
}
#endif
