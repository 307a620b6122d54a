// The scrolling view: one content frame inside a clip frame, bars created
// and destroyed by the arrange pass, the scroll offset carried by the clip
// frame's child offset so that scrolling never redraws the content.
#include <algorithm>
#include <new>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Math.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Controls/CtlScroll.h"

namespace {

constexpr int32_t kDefaultStep = 32;
constexpr float kFitTolerance = 0.1f;
constexpr float kBarGap = 4.0f;
constexpr uint32_t kClipStyle = kFrStyleArrangeParent | kFrStyleSizeParent;
constexpr uint32_t kChildStyle = kFrStyleArrangeParent | kFrStyleSizeParent;
constexpr uint32_t kVBarStyle = kFrStyleArrangeParent;
constexpr uint32_t kHBarStyle = kFrStyleArrangeParent | kCtlScrollHorizontal;
// Placements: full height against the low-x or high-x edge, cut off; full
// width against the low-y or high-y edge, cut off.
constexpr uint32_t kPlaceVLow = kFrPlaceFillHeight | kFrPlaceConsumeWidth | kFrPlaceLeft;
constexpr uint32_t kPlaceVHigh = kFrPlaceFillHeight | kFrPlaceConsumeWidth | kFrPlaceRight;
constexpr uint32_t kPlaceHLow = kFrPlaceFillWidth | kFrPlaceConsumeHeight | kFrPlaceBottom;
constexpr uint32_t kPlaceHHigh = kFrPlaceFillWidth | kFrPlaceConsumeHeight | kFrPlaceTop;
constexpr uint32_t kPlaceFill = kFrPlaceFillWidth | kFrPlaceFillHeight;
enum CtlViewMsg : uint32_t {
    kMsgShowFooter = 0x7ffffff3,
    kMsgSetVPos = 0x7ffffff4,
    kMsgCreateContent = 0x7ffffff5,
    kMsgSetStep = 0x7ffffff6,
    kMsgSetHPos = 0x7ffffff7,
    kMsgCreateFooter = 0x7ffffff8,
    kMsgEnsureVisible = 0x7ffffff9,
    kMsgShowBars = 0x7ffffffa,
    kMsgGetVInfo = 0x7ffffffb,
    kMsgGetContent = 0x7ffffffc,
    kMsgGetHInfo = 0x7ffffffe,
    kMsgGetFooter = 0x7fffffff,
};

}  // namespace

VD_UI_PAYLOAD(kMsgCreateContent, const CtlViewChildDesc *)
VD_UI_PAYLOAD(kMsgCreateFooter, const CtlViewChildDesc *)
VD_UI_PAYLOAD(kMsgEnsureVisible, const FrRectF *)

namespace {

// The frame's object: the view's record.
struct ViewBinding : CCtlOwnDispatch<ViewBinding> {
    uintptr_t OnFrameMessage(const FrameMsg *msg, uintptr_t value, void *out);

    CtlViewData data = {};
};

HFrame Clip(HFrame view) {
    return FrGetChild(view, kCtlViewClip);
}

HFrame Content(HFrame view) {
    const HFrame clip = Clip(view);
    return clip ? FrGetChild(clip, 0) : 0;
}

CtlScrollInfo Info(HFrame bar) {
    if (!bar)
        return CtlScrollInfo{0, 0, 0, 0};
    const CtlScrollRange r = CtlScrollGetRange(bar);
    return CtlScrollInfo{CtlMsg72Get(bar), r.minimum, r.maximum, int32_t(CtlMsg73Get(bar))};
}

int32_t Position(HFrame bar) {
    return bar ? int32_t(CtlMsg73Get(bar)) : 0;
}

// The content scrolls by the clip frame's child offset: vertical position 0
// shows the content's high-y end.
void ApplyOffset(HFrame view) {
    const HFrame clip = Clip(view);
    if (!clip)
        return;
    const FrPoint offset{-float(Position(FrGetChild(view, kCtlViewHBar))),
                         float(Position(FrGetChild(view, kCtlViewVBar)))};
    FrSetChildOffset(clip, &offset);
}

void AssertUpright(const FrRectF &r) {
    ASSERTMSG(r.left <= r.right && r.bottom <= r.top, "CtlView: the placement rectangle is inverted");
}

FrSize SizeOf(const FrRectF &r) {
    return {r.right - r.left, r.top - r.bottom};
}

// Creates, shows and places a bar when needed, else destroys it.
void ArrangeBar(HFrame view, const CtlViewData *d, bool needed, uint32_t childId, uint32_t style, FrProc skin,
                uint32_t placement, uint32_t inset, FrRectF *r) {
    HFrame bar = FrGetChild(view, int32_t(childId));
    if (!needed) {
        if (bar)
            FrDestroy(bar);
        return;
    }
    if (!bar) {
        bar = FrCreate(view, style, childId, CtlScrollProc, 0, nullptr);
        if (skin)
            FrPushProc(bar, skin, 0);
    }
    FrShow(bar, d->showBars);
    FrRectPlace(bar, placement, r, nullptr);
    FrRectInset(inset, r, kBarGap);
}

void SetBar(HFrame bar, float page, float extent) {
    if (!bar)
        return;
    CtlMsg77Set(bar, uintptr_t(uint32_t(MathRoundToInt(page))));
    const CtlScrollRange range{0, MathCeilToInt(extent)};
    CtlMsg79Set(bar, reinterpret_cast<uintptr_t>(&range));
}

void Arrange(HFrame view, CtlViewData *d, float width, float height) {
    const HFrame content = Content(view);
    if (!content)
        return;
    const bool hAllowed = FrTestStyle(view, kCtlViewHScrollLow | kCtlViewHScrollHigh);
    const bool vAllowed = FrTestStyle(view, kCtlViewVScrollLow | kCtlViewVScrollHigh);
    const bool keep = FrTestStyle(view, kCtlViewKeepBars);
    const HFrame footer = FrGetChild(view, kCtlViewFooter);
    const bool footerShown = footer && FrIsVisible(footer);

    FrRectF r{0.0f, 0.0f, width, height};
    if (footerShown) {
        FrSize grown{0.0f, 0.0f};
        FrRectPlaceGrow(footer, kPlaceHHigh, &r, &grown, nullptr);
    }
    AssertUpright(r);
    FrSize avail = SizeOf(r);
    FrSize measure{hAllowed ? 0.0f : avail.w, vAllowed ? 0.0f : avail.h};
    FrSize cs{0.0f, 0.0f};
    FrMeasure(&cs, content, &measure);

    CtlViewSizeChange change{};
    change.oldSize = d->contentSize;
    change.oldH = Info(FrGetChild(view, kCtlViewHBar));
    change.oldV = Info(FrGetChild(view, kCtlViewVBar));

    uintptr_t skinWord = 0;
    FrSendMsg(view, kCtlViewMsgSkinProc, 0, &skinWord);
    const auto skin = reinterpret_cast<FrProc>(skinWord);
    if (!FrIsValid(view) || !FrIsValid(content))
        return;

    r = {0.0f, 0.0f, width, height};
    const bool vLow = FrTestStyle(view, kCtlViewVScrollLow);
    ArrangeBar(view, d, vAllowed && (keep || cs.h > avail.h + kFitTolerance), kCtlViewVBar, kVBarStyle, skin,
               vLow ? kPlaceVLow : kPlaceVHigh, vLow ? kFrPlaceLeft : kFrPlaceRight, &r);
    const bool hLow = FrTestStyle(view, kCtlViewHScrollLow);
    ArrangeBar(view, d, hAllowed && (keep || cs.w > avail.w + kFitTolerance), kCtlViewHBar, kHBarStyle, skin,
               hLow ? kPlaceHLow : kPlaceHHigh, hLow ? uint32_t(kFrPlaceBottom) : uint32_t(kFrPlaceTop), &r);
    if (footerShown)
        FrRectPlace(footer, kPlaceHHigh, &r, nullptr);
    AssertUpright(r);

    const HFrame hBar = FrGetChild(view, kCtlViewHBar), vBar = FrGetChild(view, kCtlViewVBar);
    const FrSize now = SizeOf(r);
    if (now.w != avail.w || now.h != avail.h) {
        avail = now;
        measure = {hBar ? 0.0f : avail.w, vBar ? 0.0f : avail.h};
        FrMeasure(&cs, content, &measure);
    }
    SetBar(vBar, avail.h, cs.h);
    SetBar(hBar, avail.w, cs.w);

    if (const HFrame clip = Clip(view))
        FrRectPlace(clip, kPlaceFill, &r, nullptr);
    const FrPoint at{FrTestStyle(view, kCtlViewAlignRight) && cs.w < avail.w ? avail.w - cs.w : 0.0f,
                     FrTestStyle(view, kCtlViewAlignBottom) && cs.h < avail.h ? 0.0f : avail.h - cs.h};
    FrSetRect(content, &at, &cs);
    d->contentSize = cs;
    ApplyOffset(view);

    const bool shownBar = (hBar && FrIsVisible(hBar)) || (vBar && FrIsVisible(vBar));
    FrSetMouseFlags(view, shownBar ? uint32_t(kFrMouseWheel) : 0u, shownBar ? 0u : uint32_t(kFrMouseWheel));

    if (cs.w != change.oldSize.w || cs.h != change.oldSize.h) {
        change.newSize = cs;
        change.newH = Info(hBar);
        change.newV = Info(vBar);
        FrNotifyParent(view, kCtlViewNotifySize, reinterpret_cast<uintptr_t>(&change), nullptr);
    }
}

void BarRequest(HFrame view, const CtlViewData *d, const FrNotifyRecord *n) {
    const HFrame bar = n->sender;
    const int32_t page = int32_t(CtlMsg72Get(bar));
    int32_t delta = 0;
    switch (n->code) {
    case kCtlScrollStepForward:
        delta = d->step;
        break;
    case kCtlScrollStepBack:
        delta = -d->step;
        break;
    case kCtlScrollPageForward:
        delta = page - d->step;
        break;
    case kCtlScrollPageBack:
        delta = d->step - page;
        break;
    case kCtlScrollSetPosition:
        CtlMsg78Set(bar, n->data);
        if (FrIsValid(view))
            ApplyOffset(view);
        return;
    default:
        return;
    }
    CtlMsg75Set(bar, uintptr_t(uint32_t(delta)));
}

void Notified(HFrame view, const CtlViewData *d, const FrNotifyRecord *n) {
    if (n->code < kCtlNotifyClicked)
        return;
    if (n->childId == kCtlViewClip && n->sender == Clip(view)) {
        FrNotifyParent(view, n->code, n->data, n->out);
        return;
    }
    if (n->childId == kCtlViewHBar || n->childId == kCtlViewVBar)
        BarRequest(view, d, n);
}

void Wheel(HFrame view, const CtlViewData *d, const FrMouseMsg *m) {
    HFrame bar = FrGetChild(view, kCtlViewVBar);
    if (!bar)
        bar = FrGetChild(view, kCtlViewHBar);
    if (!bar)
        return;
    const int32_t amount = int32_t(m->button);
    CtlMsg75Set(bar, uintptr_t(uint32_t(amount > 0 ? -d->step : d->step)));
}

void CreateContent(HFrame view, CtlViewData *d, const CtlViewChildDesc *desc) {
    const HFrame clip = Clip(view);
    ASSERTMSG(clip && desc, "CtlView: no clip frame or no content");
    if (!clip || !desc)
        return;
    FrDestroyChildren(clip);
    d->contentSize = {0.0f, 0.0f};
    FrCreate(clip, desc->style | kChildStyle, 0, desc->proc, desc->value, nullptr);
}

void CreateFooter(HFrame view, const CtlViewChildDesc *desc) {
    ASSERTMSG(desc, "CtlView: no footer");
    if (!desc)
        return;
    if (const HFrame old = FrGetChild(view, kCtlViewFooter))
        FrDestroy(old);
    FrCreate(view, desc->style | kChildStyle, kCtlViewFooter, desc->proc, desc->value, nullptr);
}

void SetPosition(HFrame view, uint32_t childId, int32_t position) {
    const HFrame bar = FrGetChild(view, int32_t(childId));
    if (!bar || Position(bar) == position)
        return;
    CtlMsg78Set(bar, uintptr_t(uint32_t(position)));
    if (FrIsValid(view))
        ApplyOffset(view);
}

void EnsureVisible(HFrame view, const FrRectF *r) {
    ASSERTMSG(r && r->left <= r->right && r->bottom <= r->top, "CtlView: the rectangle is inverted");
    if (!r || r->left > r->right || r->bottom > r->top)
        return;
    if (const HFrame h = FrGetChild(view, kCtlViewHBar)) {
        const CtlScrollSpan span{MathFloorToInt(r->left), MathCeilToInt(r->right)};
        CtlMsg76Set(h, reinterpret_cast<uintptr_t>(&span));
    }
    if (!FrIsValid(view))
        return;
    if (const HFrame v = FrGetChild(view, kCtlViewVBar)) {
        const int32_t m = CtlScrollGetRange(v).maximum;
        const CtlScrollSpan span{m - MathCeilToInt(r->top), m - MathFloorToInt(r->bottom)};
        CtlMsg76Set(v, reinterpret_cast<uintptr_t>(&span));
    }
}

template <typename T>
T *ViewOut(void *out) {
    ASSERTMSG(out, "CtlView: null out pointer");
    return static_cast<T *>(out);
}

void ViewAttach(const FrameMsg *msg, CtlViewData *d, uintptr_t value) {
    const HFrame view = msg->frame;
    ASSERTMSG(!FrTestStyle(view, kCtlViewVScrollLow) || !FrTestStyle(view, kCtlViewVScrollHigh),
              "CtlView: both vertical bar sides");
    ASSERTMSG(!FrTestStyle(view, kCtlViewHScrollLow) || !FrTestStyle(view, kCtlViewHScrollHigh),
              "CtlView: both horizontal bar sides");
    *d = {kDefaultStep, view, 1, {0.0f, 0.0f}};
    const HFrame clip = FrCreate(view, kClipStyle, kCtlViewClip, CtlViewClipProc, 0, nullptr);
    FrSetMouseFlags(clip, 0, 0xFFFFFFFFu);
    const FrPoint zero{0.0f, 0.0f};
    FrSetChildOffset(clip, &zero);
    if (const auto *desc = reinterpret_cast<const CtlViewChildDesc *>(*UiArg<kFrMsgAttached>(value)))
        CreateContent(view, d, desc);
}

// Returns true when the message was the view's own.
bool ViewMessage(const FrameMsg *msg, CtlViewData *d, uintptr_t value, void *out) {
    const HFrame view = msg->frame;
    switch (msg->id) {
    case kMsgShowFooter: {
        const HFrame footer = FrGetChild(view, kCtlViewFooter);
        ASSERTMSG(footer, "CtlView: no footer to show");
        if (footer) {
            FrShow(footer, uint32_t(value));
            FrInvalidateLayout(view);
        }
        return true;
    }
    case kMsgSetVPos:
        SetPosition(view, kCtlViewVBar, int32_t(uint32_t(value)));
        return true;
    case kMsgCreateContent:
        CreateContent(view, d, UiArg<kMsgCreateContent>(value));
        return true;
    case kMsgSetStep:
        d->step = int32_t(uint32_t(value));
        return true;
    case kMsgSetHPos:
        SetPosition(view, kCtlViewHBar, int32_t(uint32_t(value)));
        return true;
    case kMsgCreateFooter:
        CreateFooter(view, UiArg<kMsgCreateFooter>(value));
        return true;
    case kMsgEnsureVisible:
        EnsureVisible(view, UiArg<kMsgEnsureVisible>(value));
        return true;
    case kMsgShowBars:
        d->showBars = uint32_t(value);
        FrInvalidateLayout(view);
        return true;
    case kMsgGetVInfo:
        if (auto *o = ViewOut<CtlScrollInfo>(out))
            *o = Info(FrGetChild(view, kCtlViewVBar));
        return true;
    case kMsgGetContent:
        if (auto *o = ViewOut<HFrame>(out))
            *o = Content(view);
        return true;
    case kMsgGetHInfo:
        if (auto *o = ViewOut<CtlScrollInfo>(out))
            *o = Info(FrGetChild(view, kCtlViewHBar));
        return true;
    case kMsgGetFooter:
        if (auto *o = ViewOut<HFrame>(out))
            *o = FrGetChild(view, kCtlViewFooter);
        return true;
    default:
        return false;
    }
}

}  // namespace

uintptr_t CtlViewProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstanceProc<ViewBinding>(msg, value, out);
}

uintptr_t ViewBinding::OnFrameMessage(const FrameMsg *msg, uintptr_t value, void *out) {
    const HFrame view = msg->frame;
    CtlViewData *d = &data;
    switch (msg->id) {
    case kFrMsgAttached:
        ViewAttach(msg, d, value);
        return FrDefProc(msg, value, out);
    case kFrMsgDetached:
        return FrDefProc(msg, value, out);
    case kFrMsgWheel:
        Wheel(view, d, UiArg<kFrMsgWheel>(value));
        break;
    case kFrMsgNotifyChild:
        Notified(view, d, UiArg<kFrMsgNotifyChild>(value));
        break;
    case kFrMsgArranged: {
        const auto *a = UiArg<kFrMsgArranged>(value);
        Arrange(view, d, a->clientWidth, a->clientHeight);
        break;
    }
    case kFrMsgMeasure: {
        const auto *m = UiArg<kFrMsgMeasure>(value);
        if (const HFrame content = Content(view)) {
            const FrSize available{m->width, m->height};
            FrSize size{0.0f, 0.0f};
            FrMeasure(&size, content, &available);
            *m->desired = {std::min(size.w, m->width), std::min(size.h, m->height)};
        }
        break;
    }
    default:
        if (msg->id >= kFrMsgFirstUser && !ViewMessage(msg, d, value, out)) {
            if (const HFrame content = Content(view))
                FrSendMsg(content, msg->id, value, out);
        }
        break;
    }
    if (!FrIsValid(view))
        return 0;
    return FrDefProc(msg, value, out);
}

uintptr_t CtlViewClipProc(const FrameMsg *msg, uintptr_t value, void *) {
    if (msg->id == kFrMsgNotifyChild) {
        const auto *n = UiArg<kFrMsgNotifyChild>(value);
        if (n->code >= kFrNotifyFirstControl)
            FrNotifyParent(msg->frame, n->code, n->data, n->out);
    }
    return 0;
}

HFrame CtlViewGetContent(HFrame view) {
    HFrame content = 0;
    FrSendMsg(view, kMsgGetContent, 0, &content);
    return content;
}

HFrame CtlViewGetFooter(HFrame view) {
    HFrame footer = 0;
    FrSendMsg(view, kMsgGetFooter, 0, &footer);
    return footer;
}

void CtlViewGetScrollInfo(HFrame view, CtlScrollInfo *out) {
    FrSendMsg(view, kMsgGetVInfo, 0, out);
}

void CtlViewGetHScrollInfo(HFrame view, CtlScrollInfo *out) {
    FrSendMsg(view, kMsgGetHInfo, 0, out);
}

void CtlViewCreateContent(HFrame view, uint32_t style, FrProc proc, uintptr_t value) {
    const CtlViewChildDesc desc{style, proc, value};
    FrSendMsg(view, kMsgCreateContent, reinterpret_cast<uintptr_t>(&desc), nullptr);
}

void CtlViewCreateFooter(HFrame view, uint32_t style, FrProc proc, uintptr_t value) {
    const CtlViewChildDesc desc{style, proc, value};
    FrSendMsg(view, kMsgCreateFooter, reinterpret_cast<uintptr_t>(&desc), nullptr);
}

void CtlViewSetScrollPos(HFrame view, int32_t position) {
    FrSendMsg(view, kMsgSetVPos, uintptr_t(uint32_t(position)), nullptr);
}

void CtlViewSetHScrollPos(HFrame view, int32_t position) {
    FrSendMsg(view, kMsgSetHPos, uintptr_t(uint32_t(position)), nullptr);
}

void CtlViewSetStep(HFrame view, int32_t step) {
    FrSendMsg(view, kMsgSetStep, uintptr_t(uint32_t(step)), nullptr);
}

void CtlViewShowBars(HFrame view, uint32_t show) {
    FrSendMsg(view, kMsgShowBars, show, nullptr);
}

void CtlViewShowFooter(HFrame view, uint32_t show) {
    FrSendMsg(view, kMsgShowFooter, show, nullptr);
}

void CtlViewEnsureVisible(HFrame view, const FrRectF *rect) {
    FrSendMsg(view, kMsgEnsureVisible, reinterpret_cast<uintptr_t>(rect), nullptr);
}
