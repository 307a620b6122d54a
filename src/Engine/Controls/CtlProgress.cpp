// The progress bar: a value out of a maximum drawn as a filled bar, with a
// label or a number text over it. A rate moves the value toward the maximum
// (or toward 0 when negative) in whole steps on the frame system's tick; the
// parent hears 6 when such a run stops. The bar takes no part in mouse hit
// tests. Drawing goes through message 78 so that a proc stacked on the bar
// may draw it its own way.
#include <cmath>
#include <new>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Str.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Controls/CtlProgress.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"

// The progress bar's own messages that carry a record.
enum CtlProgressMsg : uint32_t {
    kCtlProgressMsgRate = 73,
    kCtlProgressMsgLabel = 76,
    kCtlProgressMsgLabelElements = 77,
    kCtlProgressMsgDrawBar = 78,
};
VD_UI_PAYLOAD(kCtlProgressMsgRate, const float *)
VD_UI_PAYLOAD(kCtlProgressMsgLabel, const char16_t *)
VD_UI_PAYLOAD(kCtlProgressMsgLabelElements, const FrTextParams *)
VD_UI_PAYLOAD(kCtlProgressMsgDrawBar, const CtlProgressBarDraw *)

namespace {

constexpr uint32_t kLayerBar = 4;
constexpr uint32_t kLayerText = 6;
constexpr uint32_t kMaskBar = 1u << kLayerBar;
constexpr uint32_t kMaskText = 1u << kLayerText;
constexpr uint32_t kNumberStyles = kCtlProgressPercent | kCtlProgressCount;
// Display flags of message 79.
constexpr uint32_t kShowBar = 3;
constexpr uint32_t kShowText = 4;

struct CtlProgress : CCtlOwnDispatch<CtlProgress> {
    static constexpr FrProc kBaseProc = CtlDefProc;
    uintptr_t OnFrameMessage(const FrameMsg *msg, uintptr_t value, void *out);

    uint32_t value = 0;
    uint32_t maximum = 100;
    float rate = 0.0f;  // units a second; 0 not animated
    float seconds = 0.0f;
    CArray<char16_t> label{32};    // the encoded label and terminator, or empty
    CArray<char16_t> display{64};  // the decoded label or the number text, terminated, or empty
};

uint32_t Length(const char16_t *s) {
    uint32_t n = 0;
    while (s[n])
        ++n;
    return n;
}

void Assign(CArray<char16_t> *array, const char16_t *s) {
    ArrayTruncate(array, 0);
    const uint32_t n = Length(s);
    for (uint32_t i = 0; i <= n; ++i)
        ArrayPush(array, s[i]);
}

bool SameText(const CArray<char16_t> &array, const char16_t *s) {
    if (!array.count)
        return false;
    for (uint32_t i = 0;; ++i) {
        if (i >= array.count || array.data[i] != s[i])
            return false;
        if (!s[i])
            return true;
    }
}

// The decoder may answer during the request and the answer writes the
// display text, so it reads a copy of the label.
void RequestDecode(HFrame frame, const CtlProgress *p) {
    CArray<char16_t> copy(p->label);
    if (copy.count)
        FrDecodeText(frame, copy.data, 0);
}

// A change of value or maximum: the bar, and the number text when shown.
void ValueChanged(const FrameMsg *msg) {
    CtlMsg79Set(msg->frame, (msg->style & kNumberStyles) ? kShowBar | kShowText : kShowBar);
}

void Format(const FrameMsg *msg, CtlProgress *p) {
    ArrayTruncate(&p->display, 0);
    if (msg->style & kCtlProgressPercent) {
        // 64-bit product: a large value times 100 does not wrap.
        const uint64_t percent = p->maximum ? uint64_t(p->value) * 100u / p->maximum : 0u;
        StrAppendFormatW(&p->display, u"%llu%%", static_cast<unsigned long long>(percent));
    } else {
        StrAppendFormatW(&p->display, u"%u / %u", p->value, p->maximum);
    }
}

void Tick(const FrameMsg *msg, CtlProgress *p, const FrTickMsg *tick) {
    if (p->rate == 0.0f)
        return;
    if (p->value <= p->maximum) {
        p->seconds += tick->smoothed;
        const double speed = std::fabs(double(p->rate));
        const double steps = std::floor(double(p->seconds) * speed);
        if (!(steps >= 1.0))
            return;
        const uint32_t room = p->rate > 0.0f ? p->maximum - p->value : p->value;
        const uint32_t move = steps >= double(room) ? room : uint32_t(steps);
        p->seconds = std::isfinite(steps) ? float(double(p->seconds) - steps / speed) : 0.0f;
        p->value = p->rate > 0.0f ? p->value + move : p->value - move;
        ValueChanged(msg);
        if (p->value != 0 && p->value != p->maximum)
            return;
    }
    p->rate = 0.0f;
    FrNotifyParent(msg->frame, kCtlNotifyClicked, 0, nullptr);
}

void Draw(const FrameMsg *msg, CtlProgress *p, const FrDrawParams *d) {
    if (msg->style & kNumberStyles)
        Format(msg, p);
    CtlProgressBarDraw record{};
    record.layers = d->layers;
    for (int i = 0; i < 4; ++i) {
        record.local[i] = d->local[i];
        record.visible[i] = d->visible[i];
    }
    record.value = p->value;
    record.maximum = p->maximum;
    record.text = p->display.count > 1 ? p->display.data : nullptr;
    FrSendMsg(msg->frame, 78, reinterpret_cast<uintptr_t>(&record), nullptr);
}

void DrawBar(HFrame frame, const CtlProgressBarDraw *r) {
    float b[4] = {r->local[0], r->local[1], r->local[2], r->local[3]};
    ASSERTMSG(b[0] <= b[2] && b[1] <= b[3], "CtlProgress: inverted bar rectangle");
    if (!(b[0] <= b[2] && b[1] <= b[3]))
        return;
    const bool tall = CtlProgressTurnRect(b);
    if (r->layers & kMaskBar) {
        float fraction = r->maximum ? float(double(r->value) / double(r->maximum)) : 0.0f;
        if (fraction > 1.0f)
            fraction = 1.0f;  // a value past the maximum fills the bar, never more
        const float rect[4] = {b[0], b[1], b[0] + (b[2] - b[0]) * fraction, b[3]};
        HGrModel model = nullptr;
        FrDrawElement(frame, 1, 0, rect, kLayerBar, &model);
        if (model) {
            if (tall)
                CtlProgressTurnBack(model);
            HandleClose(HandleOf(model));
        }
    }
    if ((r->layers & kMaskText) && r->text && !tall &&
        0.85f * FrGetFontHeight(frame) <= r->local[3] - r->local[1]) {
        FrSendTextMsg(frame, 77, r->text, kFrTextToEnd, r->local, kFrAlignSingleLine | kFrAlignMiddle | kFrAlignCentre,
                      16, 0, nullptr, nullptr);
    }
}

void Handle(const FrameMsg *msg, CtlProgress *p, uintptr_t value, void *out) {
    switch (msg->id) {
    case kFrMsgDraw:
        Draw(msg, p, UiArg<kFrMsgDraw>(value));
        return;
    case kFrMsgMeasure: {
        const auto *r = UiArg<kFrMsgMeasure>(value);
        *r->desired = FrSize{r->width, 1.5f * FrGetFontHeight(msg->frame)};
        return;
    }
    case kFrMsgFontChanged:
        CtlMsg79Set(msg->frame, kShowBar | kShowText);
        FrInvalidateSize(msg->frame);
        return;
    case kFrMsgTextDecoded:
        if (!p->label.count)
            return;  // a late answer for a label cleared since
        Assign(&p->display, UiArg<kFrMsgTextDecoded>(value)->text);
        CtlMsg79Set(msg->frame, kShowText);
        return;
    case kFrMsgTick:
        Tick(msg, p, UiArg<kFrMsgTick>(value));
        return;
    case kFrMsgLanguage:
        RequestDecode(msg->frame, p);
        return;
    case 70:
    case 71:
        ASSERTMSG(out, "CtlProgress: no answer word");
        if (out)
            *static_cast<uint32_t *>(out) = msg->id == 70 ? p->value : p->maximum;
        return;
    case 72:
    case 74:
    case 75: {
        uint32_t v = uint32_t(value), *field = msg->id == 74 ? &p->maximum : &p->value;
        if (msg->id == 75)
            v = uint32_t(uint64_t(v) * p->maximum / 100u);
        if (*field != v) {
            *field = v;
            ValueChanged(msg);
        }
        return;
    }
    case kCtlProgressMsgRate: {
        const auto *rate = UiArg<kCtlProgressMsgRate>(value);
        ASSERTMSG(rate, "CtlProgress: no rate");
        if (!rate || *rate == p->rate)
            return;
        p->rate = std::isfinite(*rate) ? *rate : 0.0f;
        p->seconds = 0.0f;
        FrRegisterMsg(msg->frame, kFrMsgTick);
        return;
    }
    case kCtlProgressMsgLabel: {
        const bool numbers = msg->style & kNumberStyles;
        ASSERTMSG(!numbers, "CtlProgress: a label with a number style");
        if (numbers)
            return;
        const auto *label = UiArg<kCtlProgressMsgLabel>(value);
        if (!label) {
            ArrayTruncate(&p->label, 0);
            ArrayTruncate(&p->display, 0);
            CtlMsg79Set(msg->frame, kShowText);
            return;
        }
        if (SameText(p->label, label))
            return;
        Assign(&p->label, label);
        RequestDecode(msg->frame, p);
        return;
    }
    case kCtlProgressMsgLabelElements:
        FrAddControlText(msg->frame, UiArg<kCtlProgressMsgLabelElements>(value));
        return;
    case kCtlProgressMsgDrawBar:
        DrawBar(msg->frame, UiArg<kCtlProgressMsgDrawBar>(value));
        return;
    case 79: {
        uint32_t mask = 0;
        if (value & kShowBar)
            mask |= kMaskBar;
        if (value & kShowText)
            mask |= kMaskText;
        if (mask)
            FrInvalidateLayers(msg->frame, mask);
        return;
    }
    default:
        return;
    }
}

bool Handled(uint32_t id) {
    switch (id) {
    case kFrMsgDraw:
    case kFrMsgMeasure:
    case kFrMsgFontChanged:
    case kFrMsgTextDecoded:
    case kFrMsgTick:
    case kFrMsgLanguage:
        return true;
    default:
        return id >= 70 && id <= 79;
    }
}

}  // namespace

uintptr_t CtlProgressProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstanceProc<CtlProgress>(msg, value, out);
}

uintptr_t CtlProgress::OnFrameMessage(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgAttached) {
        FrSetMouseFlags(msg->frame, 0, 0xFFFFFFFFu);
        FrRegisterMsg(msg->frame, kFrMsgLanguage);
    }
    if (!Handled(msg->id))
        return FrDefProc(msg, value, out);
    Handle(msg, this, value, out);
    return 0;
}

bool CtlProgressTurnRect(float rect[4]) {
    if (!(rect[3] - rect[1] > rect[2] - rect[0]))
        return false;
    const float t[4] = {rect[1], -rect[2], rect[3], -rect[0]};
    for (int i = 0; i < 4; ++i)
        rect[i] = t[i];
    return true;
}

// The model was built a quarter turn clockwise; this turns it back:
// (x, y) = (-y', x').
void CtlProgressTurnBack(HGrModel model) {
    static const float row0[4] = {0.0f, -1.0f, 0.0f, 0.0f};
    static const float row1[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    static const float row2[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    GrModelLoadTransform(model, 0);
    GrTransMultiply(GR_TRANS_MODEL, row0, row1, row2);
    GrModelSetTransform(model, 0);
}

void CtlProgressSetRate(HFrame frame, float rate) {
    FrSendMsg(frame, 73, reinterpret_cast<uintptr_t>(&rate), nullptr);
}
