// The slider: a position from 0 to 1 along a track, shown as a thumb that
// snaps to the whole values of an integer range. The thumb is dragged, the
// track pages towards the pointer on a repeating timer, and the arrow keys
// step by one value. Its look is two elements (track and thumb) and the
// metrics message; a skin proc stacked above it may answer either.
//
// A range whose maximum is not above its minimum holds one value, the
// minimum: the thumb stays at the start and steps and paging do nothing, so
// that no position or timer interval is ever divided by an empty range.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

#include "Base/rtl/ExeBase.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Controls/CtlInt.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"

// The slider's own message that carries a record.
enum CtlSliderMsg : uint32_t {
    kCtlSliderMsgRange = 70,
};
// Binds message 70 to its record type, which UiArg<kCtlSliderMsgRange> then yields in
// OnFrameMessage. CtlSliderSetRange points it at a local record, so the handler copies both ends
// and keeps no pointer.
VD_UI_PAYLOAD(kCtlSliderMsgRange, const CtlSliderRange *)

namespace {

// Set by Press once the thumb is grabbed and cleared by Release. It decides whether pointer moves
// drag the thumb or only shift the paging target.
constexpr uint32_t kDragging = 0x1;
constexpr uint32_t kPageTimer = 0;
// Delay between the first page step, taken at once on the press, and the first repeat. Later
// repeats use StepSize as their delay.
constexpr float kPageFirst = 0.25f;
constexpr uint32_t kSliderLayerTrack = 4, kSliderLayerThumb = 5;
// Bit n stands for layer n, so layer 4 gives 0x10 and layer 5 gives 0x20. Draw tests these bits
// and FrInvalidateLayers takes them.
constexpr uint32_t kSliderMaskTrack = 1u << kSliderLayerTrack, kSliderMaskThumb = 1u << kSliderLayerThumb;
constexpr uint32_t kTrackColor = 0xFFC8C8C8, kThumbColor = 0xFF808080, kThumbDisabledColor = 0xFFC8C8C8;
enum : uint32_t { kKeyDown = 28, kKeyLeft = 29, kKeyRight = 30, kKeyUp = 31 };
enum : uint32_t { kNotifyPressed = 6, kNotifyChanged = 7, kNotifyReleased = 8 };

struct Slider : CCtlOwnDispatch<Slider> {
    static constexpr FrProc kBaseProc = CtlDefProc;
    uintptr_t OnFrameMessage(const FrameMsg *msg, uintptr_t value, void *out);

    uint32_t flags = 0;
    float grab = 0.0f;  // pointer minus thumb centre along the axis while dragging
    // Both ends belong to the range. The initial 0 and 0 form an empty range until Attach or
    // SetRange fills them.
    int32_t minimum = 0, maximum = 0;
    // Kept within 0 to 1 by SetPosition. During a drag it may lie between two whole values;
    // ValueOf does the rounding wherever a value is needed.
    float position = 0.0f;
    // Where the pointer asks the thumb to go while the track is paged, on the same 0 to 1 scale as
    // position.
    float target = 0.0f;
    // This and track are written by Draw and read by the pointer code, so both stay zero until the
    // first draw.
    float thumb[2] = {0.0f, 0.0f};  // width, height
    float track[2] = {0.0f, 0.0f};  // travel along x, along y
    // Handle owned by the slider for the thumb last drawn. While it is null, a position change
    // redraws the thumb layer instead of moving a model.
    HGrModel thumbModel = nullptr;
};

bool Vertical(const Slider *s) {
    return FrTestStyle(s->frame, kCtlSliderVertical) != 0;
}

// The number of steps between the ends; 0 or less for an empty range.
int64_t Span(const Slider *s) {
    // Widened before subtracting: from the lowest to the highest int32_t the span is 4294967295,
    // which a 32-bit difference can't hold.
    return int64_t(s->maximum) - s->minimum;
}

// Nearest whole step, halves to even.
int32_t ValueOf(const Slider *s, float position) {
    const int64_t span = Span(s);
    if (span <= 0)
        return s->minimum;
    // With the range 10 to 20, position 0.26 gives 2.6 steps, rounded to 3, so the value is 13.
    // The clamp keeps the sum inside the range and thus inside int32_t.
    const auto steps = int64_t(std::nearbyint(double(span) * double(position)));
    return int32_t(s->minimum + std::clamp<int64_t>(steps, 0, span));
}

// The inverse of ValueOf: 13 in the range 10 to 20 gives 0.3. It does not clamp, so callers pass a
// value that lies in the range.
float PositionOf(const Slider *s, int32_t value) {
    const int64_t span = Span(s);
    if (span <= 0)
        return 0.0f;
    return float(double(int64_t(value) - s->minimum) / double(span));
}

// One value's share of the track, 0.1 for a span of 10. The span must be above 0, which Step and
// StepTowardTarget test before they call it.
float StepSize(const Slider *s) {
    return float(1.0 / double(Span(s)));
}

// Asks by message rather than reading constants, so that a skin proc can answer first. The record
// starts at zero, which is what remains if nobody fills it in.
CtlSliderMetrics SliderMetrics(HFrame frame) {
    CtlSliderMetrics m{0.0f, 0.0f, 0.0f};
    FrSendMsg(frame, 73, 0, &m);
    return m;
}

// Clears the handle after closing it, so a second call, such as a detach after a draw that left no
// model, does nothing.
void ReleaseThumb(Slider *s) {
    if (s->thumbModel) {
        HandleClose(HandleOf(s->thumbModel));
        s->thumbModel = nullptr;
    }
}

// The thumb sits at the value the position rounds to.
void MoveThumb(const Slider *s) {
    const int64_t span = Span(s);
    const float along = Vertical(s) ? s->track[1] : s->track[0];
    // Uses the rounded value, not the raw position, which makes the thumb snap during a drag. With
    // the range 0 to 4 and a travel of 100, position 0.3 rounds to value 1 and the offset is 25.
    const float offset =
        span > 0 ? float(double(int64_t(ValueOf(s, s->position)) - s->minimum) * along / double(span)) : 0.0f;
    // The offset counts from the start of the track, where Draw places the thumb, so the matrix is
    // reset first; otherwise offsets would add up.
    GrTransLoadIdentity(GR_TRANS_MODEL);
    GrTransTranslate(GR_TRANS_MODEL, Vertical(s) ? Vec3{0.0f, offset, 0.0f} : Vec3{offset, 0.0f, 0.0f});
    GrModelSetTransform(s->thumbModel, 0);
}

// Clamps and stores a new position, moves or redraws the thumb and, if asked, tells the parent.
// The parent's handler may destroy the frame, so the notice comes last and callers that go on test
// FrIsValid.
void SetPosition(Slider *s, float x, bool notify) {
    // Written as a negated comparison so that NaN also ends up at 0.
    if (!(x > 0.0f) || Span(s) <= 0)
        x = 0.0f;
    else if (x > 1.0f)
        x = 1.0f;
    if (x == s->position)
        return;
    // Must be read before position is overwritten, or the comparison below would never see a
    // change.
    const int32_t old = ValueOf(s, s->position);
    s->position = x;
    if (s->thumbModel)
        MoveThumb(s);
    else
        FrInvalidateLayers(s->frame, kSliderMaskThumb);
    // Moving from 0.31 to 0.34 in a range of 0 to 10 keeps value 3 and sends nothing, though the
    // raw position is stored. The cast through uint32_t carries a negative value as its 32-bit
    // pattern, without sign extension.
    const int32_t now = ValueOf(s, x);
    if (notify && now != old)
        FrNotifyParent(s->frame, kNotifyChanged, uintptr_t(uint32_t(now)), nullptr);
}

// Adds a step to the raw position; SetPosition clamps at the ends, so a key pressed there changes
// nothing.
void Step(Slider *s, float direction) {
    if (Span(s) > 0)
        SetPosition(s, s->position + direction * StepSize(s), true);
}

// One step in the target's direction, taken only when it ends strictly
// closer to the target. Returns whether it was taken.
bool StepTowardTarget(Slider *s) {
    if (Span(s) <= 0)
        return false;
    const float step = s->target > s->position ? StepSize(s) : -StepSize(s);
    const float candidate = s->position + step;
    // In a range of 0 to 10 at 0.3, target 0.7 allows the step to 0.4. Target 0.34 refuses it,
    // since 0.06 is farther than 0.04. The strict test also stops paging from swinging between two
    // equally distant positions.
    if (!(std::fabs(candidate - s->target) < std::fabs(s->position - s->target)))
        return false;
    SetPosition(s, candidate, true);
    return true;
}

// u: the point along the slider's axis.
float PositionFromPoint(const Slider *s, float u) {
    const bool v = Vertical(s);
    // Half the thumb is taken off so that its centre lands on the point: with a thumb of 16 and a
    // travel of 84, u = 50 gives 42 / 84 = 0.5.
    const float p = (u - (v ? s->thumb[1] : s->thumb[0]) / 2) / (v ? s->track[1] : s->track[0]);
    // A travel of zero makes the division yield NaN or an infinity. NaN and negative results fall
    // to 0 here, and positive infinity becomes 1 below.
    if (!(p > 0.0f))
        return 0.0f;
    return p >= 1.0f ? 1.0f : p;
}

float Along(const Slider *s, const FrMouseMsg *m) {
    return Vertical(s) ? m->y : m->x;
}

bool OnThumb(const Slider *s, const FrMouseMsg *m) {
    const float w = s->thumb[0], h = s->thumb[1];
    if (Vertical(s)) {
        const float y0 = s->position * s->track[1];
        return m->x >= 0.0f && m->x <= w && m->y >= y0 && m->y <= y0 + h;
    }
    const float x0 = s->position * s->track[0];
    return m->x >= x0 && m->x <= x0 + w && m->y >= 0.0f && m->y <= h;
}

// Starts either a drag or paging for button 0. The parent hears of the press before anything
// changes.
void Press(Slider *s, const FrMouseMsg *m) {
    if (m->button != 0)
        return;
    // Kept in a local because the parent may destroy the slider during a notice; the handle can
    // then be tested without touching s.
    const HFrame frame = s->frame;
    FrNotifyParent(frame, kNotifyPressed, 0, nullptr);
    if (!FrIsValid(frame))
        return;
    const float u = Along(s, m);
    if (OnThumb(s, m)) {
        const bool v = Vertical(s);
        const float centre = s->position * (v ? s->track[1] : s->track[0]) + (v ? s->thumb[1] : s->thumb[0]) / 2;
        // Remembers how far off centre the thumb was caught, so it does not jump to the pointer.
        // Taking grab off u again gives the old centre and leaves the position as it was, apart
        // from float rounding.
        s->grab = u - centre;
        SetPosition(s, PositionFromPoint(s, u - s->grab), true);
        if (FrIsValid(frame))
            s->flags |= kDragging;
        return;
    }
    // Off the thumb, the first step is taken at once. The timer starts only if that step was taken
    // and the frame outlived its notice.
    s->target = PositionFromPoint(s, u);
    if (StepTowardTarget(s) && FrIsValid(frame))
        FrSetTimer(frame, kPageTimer, kPageFirst);
}

// While paging, a move just updates the target; the timer takes the steps, so paging follows the
// pointer at its own pace.
void Move(Slider *s, const FrMouseMsg *m) {
    if (s->flags & kDragging)
        SetPosition(s, PositionFromPoint(s, Along(s, m) - s->grab), true);
    else if (m->captured & 1)
        s->target = PositionFromPoint(s, Along(s, m));
}

void Release(Slider *s, const FrMouseMsg *m) {
    if (m->button != 0)
        return;
    int32_t value;
    if (s->flags & kDragging) {
        value = ValueOf(s, PositionFromPoint(s, Along(s, m) - s->grab));
        // Settles the raw position on the exact value: in the range 0 to 4, a release at 0.3 gives
        // value 1 and position 0.25. No change notice is sent, because the release notice below
        // carries the value.
        SetPosition(s, PositionOf(s, value), false);
        s->flags &= ~kDragging;
    } else {
        value = ValueOf(s, s->position);
        FrKillTimer(s->frame, kPageTimer);
    }
    FrNotifyParent(s->frame, kNotifyReleased, uintptr_t(uint32_t(value)), nullptr);
}

// Sets the timer again only after a step was taken, so paging ends once the target is reached. The
// delay is one step's share of the track: 0.1 for 10 steps, 0.01 for 100, so long ranges page
// faster.
void PageRepeat(Slider *s) {
    if (StepTowardTarget(s) && FrIsValid(s->frame))
        FrSetTimer(s->frame, kPageTimer, StepSize(s));
}

void Key(Slider *s, const FrKeyMsg *k) {
    switch (k->key) {
    case kKeyDown:
    case kKeyRight:
        Step(s, 1.0f);
        break;
    case kKeyLeft:
    case kKeyUp:
        Step(s, -1.0f);
        break;
    default:
        break;
    }
}

void Draw(Slider *s, const FrDrawParams *p) {
    const CtlSliderMetrics m = SliderMetrics(s->frame);
    // Stored whichever layers are due, because hit testing and PositionFromPoint read them later.
    s->thumb[0] = m.thumbWidth;
    s->thumb[1] = m.thumbHeight;
    // The travel is the frame's size less the thumb's, so at position 1 the thumb's far edge meets
    // the end of the frame.
    s->track[0] = p->width - m.thumbWidth;
    s->track[1] = p->height - m.thumbHeight;
    const float w = p->width, h = p->height, tw = m.thumbWidth, th = m.thumbHeight, t = m.trackThickness;
    const bool v = Vertical(s);
    const HFrame frame = s->frame;
    if (p->layers & kSliderMaskThumb) {
        // The old model has to be closed before FrDrawElement is given the same slot for the new
        // one.
        ReleaseThumb(s);
        // Drawn at the start of the axis and centred across it; MoveThumb then shifts it to the
        // current value.
        const float thumb[4] = {v ? w / 2 - tw / 2 : 0.0f, v ? 0.0f : h / 2 - th / 2, v ? w / 2 + tw / 2 : tw,
                                v ? th : h / 2 + th / 2};
        FrDrawElement(frame, 2, 0, thumb, kSliderLayerThumb, &s->thumbModel);
        // Drawing an element sends a message that a skin proc may answer, so the frame is tested
        // before s is used again.
        if (!FrIsValid(frame))
            return;
        if (s->thumbModel)
            MoveThumb(s);
    }
    if (p->layers & kSliderMaskTrack) {
        const float track[4] = {v ? w / 2 - t / 2 : 0.0f, v ? 0.0f : h / 2 - t / 2, v ? w / 2 + t / 2 : w,
                                v ? h : h / 2 + t / 2};
        FrDrawElement(frame, 1, 0, track, kSliderLayerTrack, nullptr);
    }
}

// Draws a plain coloured rectangle when no skin proc has answered. Kinds other than 1 and 2 return
// false, and the message then goes on to FrDefProc.
bool SliderDrawDefaultElement(HFrame frame, const FrElementParams *e) {
    uint32_t color;
    if (e->kind == 1)
        color = kTrackColor;
    else if (e->kind == 2)
        color = FrIsEnabled(frame) ? kThumbColor : kThumbDisabledColor;
    else
        return false;
    HGrMaterial material = GrBuildColorMaterial(color, kCtlColorMaterialFlags, 0);
    const FrQuadRect rect{e->rect[0], e->rect[1], e->rect[2], e->rect[3]};
    const FrTexCoord size{1.0f, 1.0f}, origin{0.0f, 0.0f};
    FrAddImage(frame, &rect, material, &size, &origin, e->layer, static_cast<HGrModel *>(e->out));
    HandleClose(HandleOf(material));
    return true;
}

// Asks for half the cross size per step along the axis: 10 steps at a height of 16 want a length
// of 80. An empty range counts as 0 steps, never as a negative length.
void Measure(const Slider *s, const FrMeasureRecord *r) {
    const CtlSliderMetrics m = SliderMetrics(s->frame);
    const float steps = float(std::max<int64_t>(Span(s), 0));
    if (Vertical(s)) {
        const float width = std::max(m.trackThickness, m.thumbWidth);
        *r->desired = FrSize{width, width * steps / 2};
    } else {
        const float height = std::max(m.trackThickness, m.thumbHeight);
        *r->desired = FrSize{height * steps / 2, height};
    }
}

// Keeps the position as a fraction, not the value: at 0.5, going from 0 to 10 to 0 to 20 turns 5
// into 10, with no notice to the parent. Both the snap points and the measured length depend on
// the span, hence the two invalidations.
void SetRange(Slider *s, const CtlSliderRange *range) {
    ASSERTMSG(range, "CtlSlider: no range");
    if (!range)
        return;
    s->minimum = range->minimum;
    s->maximum = range->maximum;
    if (Span(s) <= 0)
        s->position = 0.0f;
    FrInvalidateLayers(s->frame, kSliderMaskThumb);
    FrInvalidateSize(s->frame);
}

// Tests against the current range, so a new range has to be set before a value that only it
// contains. The parent gets no change notice for a value set this way.
void SetValue(Slider *s, int32_t value) {
    const bool inside = value >= s->minimum && value <= s->maximum;
    ASSERTMSG(inside, "CtlSlider: value outside the range");
    if (inside)
        SetPosition(s, PositionOf(s, value), false);
}

// The creation argument may be null; the range then stays empty at 0 to 0.
void Attach(Slider *s, uintptr_t value) {
    if (const auto *range = reinterpret_cast<const CtlSliderRange *>(*UiArg<kFrMsgAttached>(value))) {
        s->minimum = range->minimum;
        s->maximum = range->maximum;
    }
}

}  // namespace

uintptr_t CtlSliderProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstanceProc<Slider>(msg, value, out);
}

// Attach, detach, an element drawn here and the metrics answer return directly. The other messages
// reach FrDefProc after their handler, provided the frame still exists.
uintptr_t Slider::OnFrameMessage(const FrameMsg *msg, uintptr_t value, void *out) {
    Slider *s = this;
    switch (msg->id) {
    case kFrMsgAttached:
        Attach(s, value);
        return FrDefProc(msg, value, out);
    case kFrMsgDetached:
        ReleaseThumb(s);
        return FrDefProc(msg, value, out);
    case kFrMsgDrawElement:
        if (SliderDrawDefaultElement(msg->frame, UiArg<kFrMsgDrawElement>(value)))
            return 0;
        break;
    case kFrMsgDraw:
        Draw(s, UiArg<kFrMsgDraw>(value));
        break;
    case kFrMsgKeyDown:
        Key(s, UiArg<kFrMsgKeyDown>(value));
        break;
    case kFrMsgMouseDown:
        Press(s, UiArg<kFrMsgMouseDown>(value));
        break;
    case kFrMsgMouseMove:
        Move(s, UiArg<kFrMsgMouseMove>(value));
        break;
    case kFrMsgMouseUp:
        Release(s, UiArg<kFrMsgMouseUp>(value));
        break;
    case kFrMsgMeasure:
        Measure(s, UiArg<kFrMsgMeasure>(value));
        break;
    case kFrMsgFontChanged:
        FrInvalidateSize(msg->frame);
        break;
    case kFrMsgTimer:
        if (UiArg<kFrMsgTimer>(value)->id == kPageTimer)
            PageRepeat(s);
        break;
    case kCtlSliderMsgRange:
        SetRange(s, UiArg<kCtlSliderMsgRange>(value));
        break;
    case 71:
        SetValue(s, int32_t(uint32_t(value)));
        break;
    case 72:
        ASSERTMSG(out, "CtlSlider: no answer word");
        if (out)
            *static_cast<uint32_t *>(out) = uint32_t(ValueOf(s, s->position));
        break;
    // The default metrics, used when no proc stacked above has answered. Returning here keeps
    // FrDefProc out of it.
    case 73:
        ASSERTMSG(out, "CtlSlider: no metrics record");
        if (out)
            *static_cast<CtlSliderMetrics *>(out) = CtlSliderMetrics{4.0f, 16.0f, 8.0f};
        return 0;
    default:
        break;
    }
    // A handler above may have notified a parent that destroyed the frame. The test reads
    // msg->frame because s may be gone by then.
    if (!FrIsValid(msg->frame))
        return 0;
    return FrDefProc(msg, value, out);
}

void CtlSliderSetRange(HFrame frame, int32_t minimum, int32_t maximum) {
    const CtlSliderRange range{minimum, maximum};
    FrSendMsg(frame, 70, reinterpret_cast<uintptr_t>(&range), nullptr);
}

void CtlSliderSetValue(HFrame frame, int32_t value) {
    FrSendMsg(frame, 71, uintptr_t(uint32_t(value)), nullptr);
}

// Carries the value back as 32 raw bits, so negative values survive. If nothing answers, the
// result is 0.
int32_t CtlSliderGetValue(HFrame frame) {
    uint32_t value = 0;
    FrSendMsg(frame, 72, 0, &value);
    return int32_t(value);
}
