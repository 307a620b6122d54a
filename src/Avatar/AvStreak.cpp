// Streaks: a fading ribbon behind a moving part of a model. Over its
// duration a streak samples the model's two streak link points every frame,
// lays quads between the last edge and the new one (a spline through the
// last samples when a frame owes several) and lets every quad fade; dead
// quads give their slots to the next ones.
//
// Streaks live in one program-wide list that holds one reference on each;
// a caller may hold another through an "HStreak" handle. The open handles
// are registered, so that the map leave's shutdown can end them all and a
// holder that closes its handle afterwards does nothing.
#include <cmath>
#include <cstring>

#include "Avatar/AvTrailInt.h"
#include "Base/files/File.h"
#include "Const/ConstApi.h"
#include "Engine/Gr/GrApi.h"

namespace {

constexpr HandleAccessKey kStreakKey = HandleKey("strk");
constexpr GrFvf kStreakFormat = GR_FVF_POSITION | GR_FVF_DIFFUSE | GR_FVF_TEX0;  // 265
constexpr uint32_t kStreakTextureFlags = 64;
// An exclusive limit: AvStreakCreate asserts that the duration is below it.
constexpr float kStreakMaxDuration = 60.0f;
constexpr float kStreakHueStep = 0.06283186f;

// Copied byte for byte into the dynaset, so the order and size of the members must match
// kStreakFormat.
struct StreakVertex {
    float x, y, z;
    uint32_t color;  // only the alpha byte carries anything
    float u, v;
};
static_assert(sizeof(StreakVertex) == 24, "vertex format 265");

// One sampled pair: side 1 the first link point, side 0 the second.
struct StreakEdge {
    Vec3 side[2];
    uint8_t alpha[2];
};

// Reference counted. The list's reference keeps a streak running, and an open handle can keep the
// object alive after it has left the list.
struct AvStreak final : CHandleObject {
    ~AvStreak() override;

    float elapsed = 0.0f;
    const StreakDef *kind = nullptr;
    uint8_t alpha = 0;
    float rate = 0.0f;  // quads a second
    HGrDynaset dynaset{};
    float fadeRate = 0.0f;  // alpha a second
    float fadeSeconds = 0.0f;
    HGrModel model{};
    // The last two samples, older one first. StreakBlend needs both to bend the quads of a frame
    // that owes several.
    StreakEdge previousEdge{};
    StreakEdge currentEdge{};
    // The slot of the newest quad, whose leading edge the next quad continues, or -1 when there is
    // none or it has faded out.
    int32_t lastSegment = -1;
    // Inverted infinities, so the first point given to ExtendBounds sets both corners. The bounds
    // grow and never shrink.
    Vec3 boundsMax = {-INFINITY, -INFINITY, -INFINITY};
    Vec3 boundsMin = {INFINITY, INFINITY, INFINITY};
    // Slots ever opened, dead ones included; vertices holds six entries for each. emitted counts
    // the quads laid so far and can be larger, because slots are used again.
    uint32_t slots = 0;
    HModel source{};
    uint32_t emitted = 0;
    CArray<StreakVertex> vertices;  // what the dynaset holds, 6 a slot
    CListLink link;
};

struct OpenStreak {
    HStreak handle;
    AvStreak *streak;
};

// A handle object is not standard layout; its single base keeps the link's
// offset fixed.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
constexpr uintptr_t kStreakLinkOffset = offsetof(AvStreak, link);
#pragma GCC diagnostic pop

struct StreakState {
    CList<AvStreak> list{kStreakLinkOffset};
    // Scratch shared by all streaks. It is valid from a streak's StreakFade to the end of its
    // StreakUpdate, and the next streak refills it.
    CArray<uint32_t> freeSlots{64};
    CArray<OpenStreak> open;
};

StreakState &Streaks() {
    static StreakState state;
    return state;
}

AvStreak::~AvStreak() {
    ListUnlink(&Streaks().list, this);
    // The handles close with the last reference, so a finished streak that is still held keeps its
    // model and source handle until then.
    HandleCloseClear(&source);
    HandleCloseClear(&model);
    HandleCloseClear(&dynaset);
}

float DefaultFinishTime(HModel model) {
    return ModelGetFinishTime(model, 1);
}
void DefaultSetEndPoint(HModel model, uint32_t end, const Vec3 &point) {
    const float value[4] = {point.x, point.y, point.z, 0.0f};
    ModelSetEndPoint(model, end, value);
}
// The one the character avatars' water states compare with.
float DefaultReferenceHeight() {
    // Asked through g_avCharWorld at each call, so a replaced entry there takes effect here too.
    return g_avCharWorld.referenceHeight();
}

void ExtendBounds(AvStreak *s, const Vec3 &p) {
    s->boundsMin = {std::fmin(s->boundsMin.x, p.x), std::fmin(s->boundsMin.y, p.y), std::fmin(s->boundsMin.z, p.z)};
    s->boundsMax = {std::fmax(s->boundsMax.x, p.x), std::fmax(s->boundsMax.y, p.y), std::fmax(s->boundsMax.z, p.z)};
}

uint8_t StreakAlphaOf(const StreakVertex &v) {
    return uint8_t(v.color >> 24);
}

StreakVertex StreakVertexAt(const Vec3 &p, uint8_t alpha, float u, float v) {
    // White with the alpha in the top byte.
    return {p.x, p.y, p.z, uint32_t(alpha) << 24 | 0x00FFFFFFu, u, v};
}

// The kind's three signed colour bytes as hue, saturation and value.
void StreakColourAdjust(const StreakDef *kind, float *hue, float *saturation, float *value) {
    // A negative hue byte is raised by 100 steps. As 100 steps of kStreakHueStep make about one
    // full turn, the angle stays the same: -10 becomes 90. Saturation and value are percentages
    // around 1, so -50 gives 0.5.
    const uint8_t hueByte = uint8_t(kind->word);
    const int8_t hueSigned = int8_t(hueByte & 0x80 ? uint8_t(hueByte + 100) : hueByte);
    *hue = float(hueSigned) * kStreakHueStep;
    *saturation = 1.0f + 0.01f * float(int8_t(kind->word >> 8));
    *value = 1.0f + 0.01f * float(int8_t(kind->word >> 16));
}

void StreakBuildGraphics(AvStreak *s) {
    s->dynaset = GrDynasetCreate(kStreakFormat, 0);
    // File id 0 or one past kFileMaxId gives a plain texture instead, its colour packed from red,
    // green, blue, alpha order into alpha, red, green, blue.
    HGrTexture texture = s->kind->textureFile && s->kind->textureFile <= kFileMaxId
                             ? GrTextureCreateFromFile(FileIdName(s->kind->textureFile).name, kStreakTextureFlags)
                             : GrBuildColorTextureFlags(uint32_t(kConstStreakPlainColor[3]) << 24 |
                                                            uint32_t(kConstStreakPlainColor[0]) << 16 |
                                                            uint32_t(kConstStreakPlainColor[1]) << 8 |
                                                            kConstStreakPlainColor[2],
                                                        kStreakTextureFlags);
    if (texture) {
        float hue, saturation, value;
        StreakColourAdjust(s->kind, &hue, &saturation, &value);
        GrTextureAdjustColors(texture, 0.0f, 1.0f, hue, saturation, value);
    }
    const uint32_t ops = 7;
    const uint32_t stageFlags = 0x42;
    HGrMaterial material = GrMaterialCreate(1, &texture, &ops, &stageFlags, nullptr, nullptr, 0xc2, 0);
    const HHandle geometry = HandleOf(s->dynaset);
    s->model = GrModelCreate(1, &geometry, &material, nullptr, nullptr);
    // The vertices are built straight from the sampled link points, so the model gets the identity
    // transform. The push and pop leave the caller's matrix as it was.
    GrTransPush(GR_TRANS_MODEL);
    GrTransLoadIdentity(GR_TRANS_MODEL);
    GrModelSetTransform(s->model, 0);
    GrTransPop(GR_TRANS_MODEL, 1);
    GrModelSetRenderClass(s->model, 2);
    // The local material and texture handles are closed once the model is built. The dynaset
    // handle stays open, because StreakUpdate writes to it.
    HandleCloseSafe(HandleOf(material));
    HandleCloseSafe(HandleOf(texture));
}

// The spline weights of the new sample, the current and the previous edge.
Vec3 StreakBlend(const Vec3 &fresh, const Vec3 &current, const Vec3 &previous, float d) {
    // The weights add up to 1 for any d. At d = 0 the result is the current edge, at d = 1 the new
    // sample; at d = 0.5 the weights are 0.40625, 0.6875 and -0.09375, so the previous edge bends
    // the path.
    const float d2 = d * d, d3 = d2 * d;
    const float w1 = 0.5f * d + 0.75f * d2 - 0.25f * d3;
    const float w2 = 1.0f - 1.5f * d2 + 0.5f * d3;
    const float w3 = -0.5f * d + 0.75f * d2 - 0.25f * d3;
    return {fresh.x * w1 + current.x * w2 + previous.x * w3, fresh.y * w1 + current.y * w2 + previous.y * w3,
            fresh.z * w1 + current.z * w2 + previous.z * w3};
}

// Fades every written quad; 1 when none is alive. Dead slots go onto the
// shared free-slot array.
uint32_t StreakFade(AvStreak *s, float dt) {
    uint32_t finished = 1;
    CArray<uint32_t> &freeSlots = Streaks().freeSlots;
    // Emptied even when this streak has no slots, as the entries left in it belong to the streak
    // updated before.
    ArrayTruncate(&freeSlots, 0);
    if (!s->slots)
        return finished;
    // One whole alpha step for all quads, at most 255. A fade rate of 100 a second and a frame of
    // 0.05 s take off 5.
    const uint32_t fade = MathRoundToUint(std::fmin(dt * s->fadeRate, 255.0f));
    for (uint32_t slot = 0; slot < s->slots; ++slot) {
        StreakVertex *q = &s->vertices[slot * 6];
        for (uint32_t i = 0; i < 6; ++i) {
            const uint8_t a = StreakAlphaOf(q[i]);
            // Stops at 0 instead of wrapping round to opaque, and leaves the colour bytes alone.
            q[i].color = (q[i].color & 0x00FFFFFFu) | uint32_t(a > fade ? a - fade : 0) << 24;
        }
        // Vertices 2 and 5 are the leading edge. The trailing edge starts with the same alpha or
        // less and fades alike, so the quad is invisible once these two reach 0.
        if (StreakAlphaOf(q[2]) == 0 && StreakAlphaOf(q[5]) == 0) {
            ArrayPush(&freeSlots, slot);
            // The slot may be filled again this frame, so the next quad must not take its starting
            // edge from it.
            if (s->lastSegment == int32_t(slot))
                s->lastSegment = -1;
        } else {
            finished = 0;
        }
    }
    return finished;
}

uint32_t StreakUpdate(AvStreak *s, float dt) {
    // Fading comes first: it frees slots for this frame's quads, and the new quads keep their full
    // alpha for their first frame.
    uint32_t finished = StreakFade(s, dt);
    // No quads yet looks the same to StreakFade as all quads dead, but the streak has still to
    // begin.
    if (s->emitted == 0)
        finished = 0;
    ASSERT(dt >= 0.0f && s->rate >= 0.0f);
    s->elapsed += dt;
    // The quads due by now, capped at the kind's length. With length 30 over 2 s the rate is 15,
    // so 0.5 s gives 7.
    const uint32_t target = uint32_t(std::floor(std::fmin(s->rate * s->elapsed, float(s->kind->length))));
    // Existing quads have just faded, so they need an upload even when no new one is laid.
    uint32_t changed = s->slots != 0;
    if (s->emitted < target) {
        Vec3 sample[2];
        const uint32_t sampled = g_avTrail.linkPoints(s->source, kAvStreakLinkId, 2, sample);
        ASSERTMSG(sampled, "AvStreak: the source lost its streak link points");
        // An infinite position ends the streak at once, even with quads still visible.
        // AvStreakCreate turns such a source down in the same way.
        if (std::isinf(sample[1].x)) {
            finished = 1;
        } else {
            finished = 0;
            changed = 1;
            if (s->emitted == 0) {
                ExtendBounds(s, sample[0]);
                ExtendBounds(s, sample[1]);
            }
            const StreakEdge fresh = {{sample[1], sample[0]}, {s->alpha, s->alpha}};
            const uint32_t n = target - s->emitted;
            const float step = 1.0f / float(n);
            CArray<uint32_t> &freeSlots = Streaks().freeSlots;
            for (uint32_t k = 1; k <= n; ++k) {
                // The last quad gets exactly 1 rather than a rounded product, so it ends on the
                // new sample itself and skips the blend. Three owed quads end at 1/3, 2/3 and 1.
                const float d = k == n ? 1.0f : float(k) * step;
                uint32_t slot;
                if (freeSlots.count) {
                    slot = ArrayPop(&freeSlots);
                } else {
                    slot = s->slots++;
                    // Growing the array may move it, so pointers into vertices are taken after
                    // this line and not kept across passes.
                    ArraySetCount(&s->vertices, s->slots * 6, 1);
                }
                StreakEdge old;
                // Starts on the newest quad's leading edge with its already faded alpha, which
                // leaves no gap or step in the ribbon. Without such a quad it starts from the last
                // sample at full alpha.
                if (s->lastSegment >= 0) {
                    const StreakVertex *last = &s->vertices[uint32_t(s->lastSegment) * 6];
                    old.side[1] = {last[2].x, last[2].y, last[2].z};
                    old.side[0] = {last[5].x, last[5].y, last[5].z};
                    old.alpha[1] = StreakAlphaOf(last[2]);
                    old.alpha[0] = StreakAlphaOf(last[5]);
                } else {
                    old = s->currentEdge;
                    old.alpha[0] = old.alpha[1] = s->alpha;
                }
                StreakEdge edge = fresh;
                if (d < 1.0f) {
                    for (uint32_t side = 0; side < 2; ++side) {
                        edge.side[side] =
                            StreakBlend(fresh.side[side], s->currentEdge.side[side], s->previousEdge.side[side], d);
                        // Runs from the old edge's alpha towards the full one: from 100 to 200 at
                        // d = 0.5 gives 150.
                        edge.alpha[side] = uint8_t(
                            MathRoundToInt(d * float(int32_t(s->alpha) - int32_t(old.alpha[side])) + old.alpha[side]));
                    }
                }
                // Each quad covers a tenth of the texture's length, so ten quads span it once.
                // Counting by emitted, not by slot, keeps the texture running on when slots are
                // used again.
                const float u0 = float(s->emitted) * 0.1f;
                const float u1 = u0 + 0.1f;
                StreakVertex *q = &s->vertices[slot * 6];
                // Two triangles, 0-1-2 and 3-4-5, with the shared corners written twice as there
                // is no index data. Corners 2 and 5 must stay the leading edge, since StreakFade
                // and the next quad read them there.
                q[0] = StreakVertexAt(old.side[0], old.alpha[0], u0, 0.0f);
                q[1] = StreakVertexAt(old.side[1], old.alpha[1], u0, 1.0f);
                q[2] = StreakVertexAt(edge.side[1], edge.alpha[1], u1, 1.0f);
                q[3] = q[0];
                q[4] = q[2];
                q[5] = StreakVertexAt(edge.side[0], edge.alpha[0], u1, 0.0f);
                ExtendBounds(s, edge.side[0]);
                ExtendBounds(s, edge.side[1]);
                s->lastSegment = int32_t(slot);
                ++s->emitted;
            }
            // Moved on once, after the loop, because all quads of the frame blend between the same
            // three edges.
            s->previousEdge = s->currentEdge;
            s->currentEdge = fresh;
        }
    }
    if (changed) {
        // Uploads all slots, dead ones included at alpha 0, so slot numbers and dataset positions
        // stay the same.
        void *locked = GrDynasetLockVertices(s->dynaset, s->slots * 6);
        std::memcpy(locked, s->vertices.data, sizeof(StreakVertex) * s->slots * 6);
        GrDynasetUnlockVertices(s->dynaset, s->boundsMin, s->boundsMax);
    }
    return finished;
}

// A linear search. The result points into the open array and is stale after the next push or pop.
OpenStreak *FindOpen(HStreak handle) {
    for (OpenStreak &o : Streaks().open)
        if (o.handle == handle)
            return &o;
    return nullptr;
}

}  // namespace

AvTrailQueries g_avTrail = {AvUtilGetLinkPositions, DefaultFinishTime, DefaultSetEndPoint, DefaultReferenceHeight};

void AvTrailQueriesReset() {
    g_avTrail = {AvUtilGetLinkPositions, DefaultFinishTime, DefaultSetEndPoint, DefaultReferenceHeight};
}

HStreak AvStreakCreate(uint32_t kind, HModel source, float duration, uint32_t flags) {
    ASSERTMSG(kind <= 11, "AvStreak: kind past 11");
    ASSERTMSG(duration < kStreakMaxDuration, "AvStreak: duration of a minute or more");
    // The negated test also refuses a duration that is not a number, which would spoil the rate
    // computed from it.
    if (!source || !(duration > 0.0f))
        return nullptr;
    const StreakDef *def = ConstGetStreak(kind);
    // A kind without quads or fade time would never finish.
    if (def->length == 0 || !(def->width > 0.0f))
        return nullptr;
    Vec3 points[2];
    if (!g_avTrail.linkPoints(source, kAvStreakLinkId, 2, points) || std::isinf(points[1].x))
        return nullptr;
    auto *s = new AvStreak;
    s->kind = def;
    s->alpha = uint8_t(def->word >> 24);
    // Spreads the kind's quads over the duration, while width is the time in seconds a quad takes
    // to fade: alpha 200 and width 2 lose 100 a second.
    s->rate = float(def->length) / duration;
    s->fadeSeconds = def->width;
    s->fadeRate = float(s->alpha) / def->width;
    // Both earlier edges start at the creation sample, so the first spline has no movement before
    // it.
    s->previousEdge = s->currentEdge = {{points[1], points[0]}, {s->alpha, s->alpha}};
    // Its own handle to the source, so the caller may close the one passed in while the streak
    // runs.
    s->source = HandleAs<HModel>(HandleDuplicate(HandleOf(source)));
    StreakBuildGraphics(s);
    s->AddRef();  // the list's reference
    ListPushBack(&Streaks().list, s);
    // A detached streak is already in the list and runs, so null here does not mean failure. It
    // has no handle and ends by fading out or at shutdown.
    if (flags & kAvStreakDetached)
        return nullptr;
    const HStreak handle = HandleAs<HStreak>(HandleCreate(s, "HStreak", kStreakKey, nullptr, nullptr));
    ArrayPush(&Streaks().open, OpenStreak{handle, s});
    return handle;
}

void AvStreakClose(HStreak streak) {
    OpenStreak *o = streak ? FindOpen(streak) : nullptr;
    // Null, a handle closed before and one ended by AvStreakShutdown all stop here, so closing
    // late or twice does nothing.
    if (!o)
        return;
    CArray<OpenStreak> &open = Streaks().open;
    *o = ArrayBack(&open);
    // The last entry has filled the gap, so the order of the array changes. The entry goes before
    // the handle closes, and o must not be used after this. The streak itself runs on through the
    // list's reference.
    ArrayPop(&open);
    HandleClose(HandleOf(streak));
}

void AvStreakUpdateAll(CArray<HGrModel> *list, float elapsed) {
    StreakState &state = Streaks();
    const uint32_t first = list->count;
    for (AvStreak *s = ListFirst(&state.list); s;) {
        // Fetched first, because releasing a finished streak may destroy it along with its link.
        AvStreak *next = ListNext(&state.list, s);
        if (StreakUpdate(s, elapsed)) {
            ListUnlink(&state.list, s);
            s->Release();
        } else {
            ArrayPush(list, s->model);
        }
        s = next;
    }
    // Groups just the models added by this call, leaving earlier entries alone. The data pointer
    // is read here because the pushes may have moved the array.
    GrModelGroup(list->count - first, list->data + first);
}

void AvStreakShutdown() {
    StreakState &state = Streaks();
    // Every holder's handle ends first, so that its later close does nothing.
    while (state.open.count) {
        const OpenStreak o = ArrayPop(&state.open);
        HandleClose(HandleOf(o.handle));
    }
    // Drops the list's references, which ends streaks whether or not they ever had a handle.
    while (AvStreak *s = ListFirst(&state.list)) {
        ListUnlink(&state.list, s);
        s->Release();
    }
    ArrayDestroy(&state.freeSlots);
}

#if VD_TEST_BUILD
uint32_t AvStreakCountForTest() {
    uint32_t n = 0;
    for (AvStreak *s = ListFirst(&Streaks().list); s; s = ListNext(&Streaks().list, s))
        ++n;
    return n;
}

// The pointer reaches into the streak's own array, so it holds until that array next grows or the
// streak is destroyed.
const AvStreakVertex *AvStreakVerticesForTest(HStreak streak, uint32_t *slots, uint32_t *emitted) {
    const OpenStreak *o = FindOpen(streak);
    if (!o)
        return nullptr;
    *slots = o->streak->slots;
    *emitted = o->streak->emitted;
    return reinterpret_cast<const AvStreakVertex *>(o->streak->vertices.data);
}
#endif
