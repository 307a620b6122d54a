// The effect floater: three key-frame tracks (alpha, position, scale)
// evaluated every tick over one model, which the draw pass places so that
// its source rectangle's centre lands on the position at the scaled size.
#include <algorithm>
#include <cmath>
#include <new>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Math.h"
#include "Engine/Gr/GrTrans.h"
#include "Game/Hud/GmEffectFloaterApi.h"

namespace {

// Asks a floater frame for its object (out: GmEffectFloater **); far above
// the controls' own numbers and below the UI messages.
constexpr uint32_t kMsgFloaterOf = 0x0FFFFF10;

// Blends from a to b, with u the fraction of the stretch already passed. For a = 10, b = 20 and u
// = 0.5, linear gives 15, the slow start 11.25 and the fast start about 17.9. Any other code holds
// a, so such a track jumps to b only when the time reaches the later key.
float Ease(uint32_t ease, float a, float b, float u) {
    switch (ease) {
    case kFloaterEaseLinear:
        return a + u * (b - a);
    case kFloaterEaseSlowStart:
        return a + u * u * u * (b - a);
    case kFloaterEaseFastStart:
        // pow returns NaN for a negative base with this exponent, so u must not be below 0; both
        // evaluators pick the key pair so that it isn't.
        return a + float(std::pow(double(u), 0.3333333333333333)) * (b - a);
    default:
        return a;
    }
}

// The index of the first key later than t; count when there is none.
template <typename K>
uint32_t FirstLater(const K *keys, uint32_t count, float t) {
    // A key standing exactly at t counts as reached. With times 0, 0.5, 0.5, 1 and t = 0.5 the
    // result is 3: the last of the equal keys wins, and the evaluators never divide by a stretch
    // of length zero. The times must not decrease.
    return uint32_t(std::upper_bound(keys, keys + count, t, [](float v, const K &k) { return v < k.time; }) - keys);
}

// Turns the caller's delays into times from the start: 5, 0.2, 0.3 become 0, 0.2, 0.5. *duration
// only ever grows here, so it must be set to 0 before the first track is copied.
template <typename K>
void CopyTrack(CArray<K> *track, const K *keys, uint32_t count, float *duration) {
    ArrayResize(track, count, count);
    ArrayCopy(track->data, keys, count);
    // The evaluators rely on a key at time 0, which gives any t >= 0 a key before it.
    track->data[0].time = 0;
    track->data[0].ease = 0;
    // Must run forwards, since each sum builds on the predecessor's finished time. A negative
    // delay would break the order that FirstLater searches.
    for (uint32_t i = 1; i < count; ++i)
        track->data[i].time += track->data[i - 1].time;
    *duration = std::max(*duration, track->data[count - 1].time);
}

// Stores the three tracks' values for the current elapsed time; the draw reads only these, so a
// change of elapsed shows up only after another call.
void Evaluate(GmEffectFloater *f) {
    f->alpha = GmEffectFloaterEval(f->alphaTrack.data, f->alphaTrack.count, f->elapsed);
    GmEffectFloaterEval2(f->posTrack.data, f->posTrack.count, f->elapsed, f->pos);
    f->scale = GmEffectFloaterEval(f->scaleTrack.data, f->scaleTrack.count, f->elapsed);
}

// The parameters are needed only during this call: the model handle is duplicated and the keys are
// copied.
void GmEffectFloaterInit(GmEffectFloater *f, HFrame frame, const GmEffectFloaterParams *p) {
    FrSetMouseFlags(frame, 0, ~0u);
    FrRegisterMsg(frame, kFrMsgTick);
    f->frame = frame;
    f->model = HandleAs<HGrModel>(HandleDuplicate(HandleOf(p->model)));
    f->elapsed = 0;
    std::copy(p->rect, p->rect + 4, f->rect);
    f->scaleX = p->scaleX;
    f->scaleY = p->scaleY;
    f->duration = 0;
    CopyTrack(&f->alphaTrack, p->alphaKeys, p->alphaCount, &f->duration);
    CopyTrack(&f->posTrack, p->posKeys, p->posCount, &f->duration);
    CopyTrack(&f->scaleTrack, p->scaleKeys, p->scaleCount, &f->duration);
    // Gives a draw that comes before the first tick valid values.
    Evaluate(f);
}

void GmEffectFloaterTick(GmEffectFloater *f, float dt) {
    f->elapsed += dt;
    // The overshoot is cut off so that the last frame shows the tracks' end. With a duration of
    // 0.5, elapsed 0.45 and dt 0.1, the sum 0.55 goes back to 0.5. If each track has a single key
    // the duration is 0 and the first tick ends it.
    const bool done = f->elapsed >= f->duration;
    if (done)
        f->elapsed = f->duration;
    Evaluate(f);
    FrInvalidate(f->frame);
    if (!done)
        return;
    // Unregistering comes first, so the end is told once. The notice stays the last step because
    // the parent may destroy the floater in reply, and f must not be touched after that.
    FrUnregisterMsg(f->frame, kFrMsgTick);
    FrNotifyParent(f->frame, kGmFloaterNotifyDone, 0, nullptr);
}

void GmEffectFloaterDraw(GmEffectFloater *f, const FrDrawParams &p) {
    ASSERTMSG(f->model, "GmEffectFloater: no model to draw");
    float sx = f->scale * f->scaleX, sy = f->scale * f->scaleY;
    float px = f->pos[0], py = f->pos[1];
    // Position and size are then fractions: in a 200 x 100 frame, position 0.5, 0.5 becomes 100,
    // 50.
    if (FrTestStyle(f->frame, kGmFloaterRelative)) {
        sx *= p.width;
        sy *= p.height;
        px *= p.width;
        py *= p.height;
    }
    const float left = f->rect[0], bottom = f->rect[1], right = f->rect[2], top = f->rect[3];
    ASSERTMSG(left <= right && bottom <= top, "GmEffectFloater: inverted source rectangle");
    const float rw = right - left, rh = top - bottom;
    // The calls take effect on the geometry in reverse: centre on the origin, scale, then move.
    // With the rectangle 0, 0, 64, 32, a size of 32 x 16 and the position 100, 50, the corner (64,
    // 32) goes to (32, 16), (16, 8) and at last (116, 58).
    GrTransLoadIdentity(GR_TRANS_MODEL);
    GrTransTranslate(GR_TRANS_MODEL, Vec3{px, py, 0});
    GrTransScale(GR_TRANS_MODEL, Vec3{sx / rw, sy / rh, 1});
    GrTransTranslate(GR_TRANS_MODEL, Vec3{-left - rw / 2, -bottom - rh / 2, 0});
    GrModelSetTransform(f->model, 0);
    // Keys outside 0..1 would carry into the colour's other channels.
    const uint32_t color = 0x00FFFFFFu | (MathRoundToUint(std::clamp(f->alpha, 0.0f, 1.0f) * 255.0f) << 24);
    GrModelSetColor(f->model, &color);
    FrAddModels(f->frame, 1, &f->model, kGmFloaterLayer);
}

// Null before the attach message has stored an object and again after the detach message has
// cleared the word.
GmEffectFloater *Object(const FrameMsg *msg) {
    return msg->procData ? reinterpret_cast<GmEffectFloater *>(*msg->procData) : nullptr;
}

}  // namespace

float GmEffectFloaterEval(const FloaterKey *keys, uint32_t count, float t) {
    ASSERT(count >= 1);
    const uint32_t i = FirstLater(keys, count, t);
    // Past the end the last value holds; a track with one key always takes this way.
    if (i >= count)
        return keys[count - 1].value;
    ASSERT(i >= 1);
    const FloaterKey &k0 = keys[i - 1], &k1 = keys[i];
    // The later key's ease rules the stretch. Keys 0 at time 0 and 10 at time 1, linear, give 2.5
    // at t = 0.25.
    return Ease(k1.ease, k0.value, k1.value, (t - k0.time) / (k1.time - k0.time));
}

void GmEffectFloaterEval2(const FloaterKey2 *keys, uint32_t count, float t, float out[2]) {
    ASSERT(count >= 1);
    const uint32_t i = FirstLater(keys, count, t);
    if (i >= count) {
        out[0] = keys[count - 1].x;
        out[1] = keys[count - 1].y;
        return;
    }
    ASSERT(i >= 1);
    const FloaterKey2 &k0 = keys[i - 1], &k1 = keys[i];
    // One fraction serves both coordinates, so x and y stay in step along the path.
    const float u = (t - k0.time) / (k1.time - k0.time);
    out[0] = Ease(k1.ease, k0.x, k1.x, u);
    out[1] = Ease(k1.ease, k0.y, k1.y, u);
}

uintptr_t GmEffectFloaterProc(const FrameMsg *msg, uintptr_t value, void *out) {
    switch (msg->id) {
    case kFrMsgAttached: {
        ASSERTMSG(!Object(msg), "GmEffectFloater: created twice");
        // The argument points to a word that in turn holds the parameters' address, hence the two
        // steps.
        const uintptr_t *param = UiArg<kFrMsgAttached>(value);
        const auto *p = param ? reinterpret_cast<const GmEffectFloaterParams *>(*param) : nullptr;
        ASSERTMSG(p, "GmEffectFloater: no parameters");
        ASSERTMSG(p->alphaKeys && p->posKeys && p->scaleKeys, "GmEffectFloater: a track is missing");
        ASSERTMSG(p->alphaCount && p->posCount && p->scaleCount, "GmEffectFloater: a track is empty");
        auto *f = new (MEM_ALLOC(sizeof(GmEffectFloater), 0)) GmEffectFloater{};
        *msg->procData = reinterpret_cast<uintptr_t>(f);
        GmEffectFloaterInit(f, msg->frame, p);
        return 0;
    }
    case kFrMsgDetached: {
        GmEffectFloater *f = Object(msg);
        ASSERTMSG(f, "GmEffectFloater: destroyed without an object");
        // The object was built in place in MEM_ALLOC memory, so it is taken down by hand: its
        // model reference and arrays first, then the destructor, then the memory.
        HandleCloseClear(&f->model);
        ArrayDestroy(&f->alphaTrack);
        ArrayDestroy(&f->posTrack);
        ArrayDestroy(&f->scaleTrack);
        f->~GmEffectFloater();
        MemFree(f);
        *msg->procData = 0;
        return 0;
    }
    case kFrMsgTick:
        if (GmEffectFloater *f = Object(msg))
            GmEffectFloaterTick(f, UiArg<kFrMsgTick>(value)->smoothed);
        return 0;
    case kFrMsgDraw:
        // Draw passes whose mask lacks the floater's layer bit (1 << 5, or 32) are skipped.
        if (GmEffectFloater *f = Object(msg); f && (UiArg<kFrMsgDraw>(value)->layers & (1u << kGmFloaterLayer)))
            GmEffectFloaterDraw(f, *UiArg<kFrMsgDraw>(value));
        return 0;
    case kMsgFloaterOf:
        if (out)
            *static_cast<GmEffectFloater **>(out) = Object(msg);
        return 0;
    default:
        return 0;
    }
}

const GmEffectFloater *GmEffectFloaterOf(HFrame frame) {
    GmEffectFloater *f = nullptr;
    // The procedure is checked first because the message number has its meaning only for this
    // procedure.
    if (FrIsValid(frame) && FrHasProc(frame, GmEffectFloaterProc))
        FrSendMsg(frame, kMsgFloaterOf, 0, &f);
    return f;
}
