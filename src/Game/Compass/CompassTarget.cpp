// The compass's dots: every agent within the rim in the colour of its
// avatar's marker, in seven groups drawn one over the other, the highlight
// of the selected (or, observing, the player's) agent, the player's arrow
// while north stays up, and the active quest's marker, spinning on the disc
// or pointing from the rim.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "App/PrefApi.h"
#include "Avatar/AvatarApi.h"
#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Client/Char/ChCliQuest.h"
#include "Client/Mission/MsnApi.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrMat.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Controls/CtlInstance.h"
#include "Game/Compass/CompassInt.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Ui/Controls/UiCtlApi.h"

namespace compass_target {

constexpr uint32_t kDotTexture = 50465, kHighlightTexture = 50466, kQuestTexture = 111829;
constexpr uint32_t kArrowObserving = 158487, kArrowPlaying = 23867;
constexpr uint32_t kQuestSound = 122702;
constexpr uint32_t kBurstTexture = 111831;
constexpr uint32_t kBurstSide = 65;
constexpr uint32_t kLayerDots = 4, kLayerQuest = 8;
// The group drawn with the right half of the dot picture; the others use the left half.
constexpr uint32_t kGroupRightHalf = 4;
constexpr float kTurn = 6.2831855f;
// Radians per second, an eighth of pi, so a full turn takes 16 seconds.
constexpr float kSpinRate = 0.3926991f;
constexpr float kInnerFade = 0.1015625f;

struct DotVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
// The vertices are copied as raw bytes into a buffer of position, diffuse colour and one texture
// coordinate: 12 + 4 + 8 bytes.
static_assert(sizeof(DotVertex) == 24);

// The quarter-turned mapping of a compass offset onto the disc.
Vec2 Turn(Vec2 d, Vec2 v) {
    // Turns the offset so that v points up: with v = (1, 0) the offset (1, 0) becomes (0, 1). The
    // length is kept if v has length 1.
    return Vec2{d.x * v.y - d.y * v.x, d.x * v.x + d.y * v.y};
}

Vec2 Offset(Vec2 world, Vec2 centre) {
    return Vec2{(world.x - centre.x) * kCompassUnitsPerWorld, (world.y - centre.y) * kCompassUnitsPerWorld};
}

// Halves red, green and blue in one shift; the mask removes the bit that slips in from the
// neighbouring channel, and alpha is kept. 0xFF8040FF becomes 0xFF40207F.
uint32_t Halved(uint32_t c) {
    return (c & 0xFF000000u) | ((c >> 1) & 0x007F7F7Fu);
}

void Arrow(CCompassTarget *t) {
    const uint32_t observing = MsCliIsObserving() ? 1 : 0;
    // The model is rebuilt when the player starts or stops observing, since the two states use
    // different pictures.
    if (t->arrowModel && observing == t->arrowObserving)
        return;
    HandleCloseClear(&t->arrowModel);
    t->arrowObserving = observing;
    // The quad is not centred: its y range runs from -11.5 to 20.5, so the arrow turns about a
    // point 4.5 units below the picture's middle.
    static constexpr float kRect[4] = {-16, -11.5f, 16, 20.5f};
    static constexpr float kOrigin[2] = {0.015625f, 0.015625f}, kSize[2] = {0.96875f, 0.96875f};
    t->arrowModel =
        CompassQuad(kRect, CompassMaterial(observing ? kArrowObserving : kArrowPlaying, 16, 7, 402, 0), kOrigin, kSize);
    if (t->arrowModel)
        FrInvalidate(t->frame);
}

// Collects the dots for this update, then writes them as quads in the same order, so that later
// groups cover earlier ones. The highlight is set in the second pass, where the dot's final place
// is known.
void Dots(CCompassTarget *t, Vec2 c, Vec2 v) {
    const CompassRect &r = t->rect;
    // Half a dot's side: a compass of 128 gives 3, a dot 6 across.
    const float w = r.Width(), h = r.Height(), half = std::min(w, h) * 0.0234375f;
    const uint32_t player = AvGetPlayerAgent();
    // With north up the player has an arrow, so the player's own dot is left out.
    const bool skipOwn = PrefGetFlag(kCompassPrefNorthUp) != 0;
    t->dots.clear();
    t->highlightAgent = MsCliIsObserving() ? player : AvGetSelectedAgent();
    for (uint32_t g = 0; g < 7; ++g) {
        // The list is filled afresh for each group and must be released at the end of each round;
        // the skips inside the loop don't bypass that.
        CArray<uint32_t> found;
        AvFindAgents(kCompassDotFilters[g], &found);
        for (uint32_t i = 0; i < found.count; ++i) {
            const uint32_t agent = found.data[i];
            if ((skipOwn && agent == player) || !AvIsAgentValid(agent))
                continue;
            float p[3] = {};
            AvGetPosition(p, agent);
            const Vec2 d = Offset(Vec2{p[0], p[1]}, c);
            // Compares squares and so needs no root. Agents beyond the rim are dropped, unlike
            // markers, which are pinned to it.
            if (d.x * d.x + d.y * d.y > kCompassRimSquared)
                continue;
            const Vec2 at = Turn(d, v);
            uint32_t colour = AvGetMarkerColor(agent);
            // Groups 1 to 3 are drawn at half brightness.
            if (g >= 1 && g <= 3)
                colour = Halved(colour);
            t->dots.push_back({agent, g, (at.x + 0.5f) * w, (at.y + 0.5f) * h + r.y0, colour});
        }
        ArrayDestroy(&found);
    }
    t->highlightShown = 0;
    std::vector<DotVertex> vertices;
    std::vector<uint16_t> indices;
    for (const CompassDot &dot : t->dots) {
        // Past what 16-bit indices reach no dot is drawn.
        if (vertices.size() + 4 > 65536)
            break;
        const float u = dot.group == kGroupRightHalf ? 0.5f : 0.0f;
        // The check above keeps this at 65532 or less, so l + 3 still fits in 16 bits.
        const auto l = uint16_t(vertices.size());
        vertices.push_back({dot.x - half, dot.y + half, 0, dot.colour, u, 0});
        vertices.push_back({dot.x + half, dot.y + half, 0, dot.colour, u + 0.5f, 0});
        vertices.push_back({dot.x - half, dot.y - half, 0, dot.colour, u, 0.484375f});
        vertices.push_back({dot.x + half, dot.y - half, 0, dot.colour, u + 0.5f, 0.484375f});
        for (const uint16_t k :
             {l, uint16_t(l + 1), uint16_t(l + 2), uint16_t(l + 2), uint16_t(l + 1), uint16_t(l + 3)})
            indices.push_back(k);
        if (dot.agent == t->highlightAgent && t->highlightModel) {
            t->highlightShown = 1;
            GrTransLoadIdentity(GR_TRANS_MODEL);
            GrTransTranslate(GR_TRANS_MODEL, Vec3{dot.x, dot.y, 0});
            // The highlight quad has side 1, so this makes it 3 * half across, one and a half
            // times the dot: 9 against 6 when half is 3.
            GrTransScaleUniform(GR_TRANS_MODEL, 3 * half);
            GrModelSetTransform(t->highlightModel, 0);
            GrTransLoadIdentity(GR_TRANS_TEXTURE);
            // Picks the same half of the picture as the dot itself, so the highlight has the
            // matching shape.
            GrTransTranslate(GR_TRANS_TEXTURE, Vec3{u, 0, 0});
            GrTransScale(GR_TRANS_TEXTURE, Vec3{0.5f, 0.5f, 1});
            GrModelSetTextureTransform(t->highlightModel, 0);
        }
    }
    // Set on each update, so the highlight goes away when its agent has no drawn dot.
    if (t->highlightModel)
        GrModelSetVisible(t->highlightModel, t->highlightShown);
    if (!t->dotSet)
        return;
    const auto n = uint32_t(vertices.size());
    // With no dots nothing is copied, but the buffer and the indices are still updated, or the old
    // dots would stay.
    if (void *out = GrDynasetLockVertices(t->dotSet, n); out && n)
        std::memcpy(out, vertices.data(), n * sizeof(DotVertex));
    GrDynasetUnlockVertices(t->dotSet, Vec3{0, 0, 0}, Vec3{256, 256, 256});
    GrDynasetSetIndices(t->dotSet, uint32_t(indices.size()), indices.data());
}

// drawn is the direction the disc is turned by and sets where the arrow stands; v is the view
// direction and sets where it points.
void PlayerArrow(CCompassTarget *t, Vec2 c, Vec2 drawn, Vec2 v) {
    const uint32_t player = AvGetPlayerAgent();
    const bool shown = PrefGetFlag(kCompassPrefNorthUp) && player && AvIsAgentValid(player);
    t->arrowShown = shown ? 1 : 0;
    if (shown)
        Arrow(t);
    if (!t->arrowModel)
        return;
    // Done before the early return so that an arrow from an earlier update is hidden.
    GrModelSetVisible(t->arrowModel, t->arrowShown);
    if (!shown)
        return;
    const CompassRect &r = t->rect;
    float p[3] = {};
    AvGetPosition(p, player);
    const Vec2 at = Turn(Offset(Vec2{p[0], p[1]}, c), drawn);
    GrTransLoadIdentity(GR_TRANS_MODEL);
    GrTransTranslate(GR_TRANS_MODEL, Vec3{(at.x + 0.5f) * r.Width(), r.y0 + (at.y + 0.5f) * r.Height(), 0});
    // Turns the model's up axis onto v: for v = (1, 0) the point (0, 1) goes to (1, 0).
    const float row0[4] = {v.y, v.x, 0, 0}, row1[4] = {-v.x, v.y, 0, 0}, row2[4] = {0, 0, 1, 0};
    GrTransMultiply(GR_TRANS_MODEL, row0, row1, row2);
    // For a compass of 128 the factor is 0.3, so the 32-unit quad comes out 9.6 across.
    GrTransScaleUniform(GR_TRANS_MODEL, std::min(r.Width(), r.Height()) * 0.00234375f);
    GrModelSetTransform(t->arrowModel, 0);
}

void Quest(CCompassTarget *t, Vec2 c, Vec2 v, float seconds) {
    // Having no quest is stored as an unset position, not as a quest id of 0.
    const bool set = !(t->questPos.x == kCompassUnset && t->questPos.y == kCompassUnset);
    if (t->questModel)
        GrModelSetVisible(t->questModel, set ? 1 : 0);
    if (!set)
        return;
    // The spin runs backwards and a full turn is added when it drops below zero. The pulses use
    // whole multiples of it, 8 and 12, so they don't jump at that point.
    t->spin -= seconds * kSpinRate;
    if (t->spin < 0)
        t->spin += kTurn;
    Vec2 d = Offset(t->questPos, c);
    const Vec2 turned = Turn(d, v);
    // Taken from the turned offset, so the angle is the direction as seen on the screen.
    float angle = std::atan2(turned.y, turned.x);
    const float len2 = d.x * d.x + d.y * d.y, len = std::sqrt(len2);
    GrTransLoadIdentity(GR_TRANS_TEXTURE);
    // Past the rim the right half of the picture is used and the marker is pulled onto the rim.
    // Its angle gets no spin, so it keeps pointing towards the quest, while its size swings
    // between 1.4 and 1.6.
    if (len2 > kCompassRimSquared) {
        GrTransTranslate(GR_TRANS_TEXTURE, Vec3{0.5f, 0, 0});
        d = Vec2{d.x * kCompassRim / len, d.y * kCompassRim / len};
        t->questAlpha = 255;
        t->questOnRim = 1;
        t->questPulse = std::sin(t->spin * 12) * 0.1f + 1.5f;
    } else {
        // On the disc the marker fades out towards the centre: a distance of 0.05 gives an alpha
        // of 125.
        t->questAlpha = len < kInnerFade ? uint32_t(std::floor(len * 2510.7693f)) : 255;
        t->questOnRim = 0;
        angle += t->spin;
        // The size swings between 0.8 and 1.2.
        t->questPulse = std::sin(t->spin * 8) * 0.2f + 1;
    }
    // Shared by both branches: it cuts the picture's width to one half, and the shift made on the
    // rim decides which one.
    GrTransScale(GR_TRANS_TEXTURE, Vec3{0.5f, 1, 1});
    t->questAngle = angle;
    const CompassRect &r = t->rect;
    const float m = std::min(r.Width(), r.Height());
    const Vec2 at = Turn(d, v);
    // Kept for CompassTargetSetQuest, which places a new burst here before the next update has
    // run.
    t->questDrawn = Vec2{(at.x + 0.5f) * m, (at.y + 0.5f) * m + r.y0};
    if (t->questModel) {
        GrModelSetTextureTransform(t->questModel, 0);
        const uint32_t colour = t->questAlpha << 24 | 0x00FFFFFFu;
        GrModelSetColor(t->questModel, &colour);
        GrTransLoadIdentity(GR_TRANS_MODEL);
        // The calls act on the quad in reverse: it is turned and scaled about its own centre and
        // then moved. Another order would swing it around the frame's origin.
        GrTransTranslate(GR_TRANS_MODEL, Vec3{t->questDrawn.x, t->questDrawn.y, 0});
        GrTransScaleUniform(GR_TRANS_MODEL, m * t->questPulse * 0.0625f);
        GrTransRotate(GR_TRANS_MODEL, Vec3{0, 0, -1}, angle);
        GrModelSetTransform(t->questModel, 0);
    }
    // Child 0 of the frame is the burst while one runs. It follows the marker, and 32.5 is half of
    // its side of 65.
    if (const HFrame burst = FrGetChild(t->frame, 0)) {
        const FrPoint p{t->questDrawn.x - 32.5f, t->questDrawn.y - 32.5f};
        FrSetPos(burst, &p);
    }
}

// The burst: two quads of one picture growing to full size in half a second
// and shrinking away in the next, turning against each other.
class CCompassQuestEffect : public CCtl {
public:
    static constexpr const char *kProcName = "CompassQuestEffect";

    float size = 65;
    HGrModel models[2] = {nullptr, nullptr};
    float smoothTime = 0.5f;
    // The scale starts close to zero but not at it, and shrinks back to the same value.
    float scale = 0.0001f, target = 1, velocity = 0, elapsed = 0;
    uint32_t colour = 0;

    // The side comes with the creation message; if there is none or it is 0, the default of 65
    // stays.
    void OnCreate(uintptr_t value) {
        if (const uintptr_t *word = UiArg<kFrMsgAttached>(value); word && *word)
            size = float(*word);
    }
    void OnInitialize() {
        static constexpr float kUnit[4] = {-0.5f, -0.5f, 0.5f, 0.5f};
        static constexpr float kWhole[2] = {1, 1}, kZero[2] = {0, 0};
        for (HGrModel &m : models) {
            m = CompassQuad(kUnit, CompassMaterial(kBurstTexture, 0, 4, 410, 0), kZero, kWhole);
            if (m)
                GrModelSetRenderClass(m, kCompassRenderClass);
        }
        // Without this registration OnRender would not be called and the burst would neither move
        // nor end.
        FrRegisterMsg(frame, kFrMsgRender);
        FrSetMouseFlags(frame, 0, 0xFFFFFFFFu);
        // A step of zero leaves the scale alone but gives the models their first colour and
        // transform, so they are right before the first drawing.
        Advance(0);
    }
    ~CCompassQuestEffect() {
        for (HGrModel &m : models)
            HandleCloseClear(&m);
    }
    void OnDraw(const FrDrawParams &) {
        for (HGrModel &m : models)
            if (m)
                FrAddModels(frame, 1, &m, kLayerDots);
    }
    void OnRender(const FrRenderMsg &r) { Advance(r.fraction); }

private:
    void Advance(float dt) {
        elapsed += dt;
        // The aim switches after half a second, and the same smoothing then shrinks what it had
        // grown.
        target = elapsed < 0.5f ? 1.0f : 0.0001f;
        const float b = elapsed >= 1 ? 1.0f : elapsed;
        // A critically damped spring: it nears the target without swinging past it. With
        // smoothTime 0.5 omega is 4, so a step of 0.05 seconds gives x = 0.2.
        const float omega = 2 / smoothTime, x = omega * dt;
        // An approximation of e to the power -x that stays between 0 and 1 however long the step
        // is: x = 0.2 gives 0.8188. A long frame therefore can't make the motion blow up.
        const float k = 1 / (1 + x + 0.5f * x * x + x * x * x / 6);
        const float change = scale - target, temp = (velocity + omega * change) * dt;
        velocity = (velocity - omega * temp) * k;
        scale = target + (change + temp) * k;
        const float e = std::clamp(CompassQuestEffectEnvelope(b), 0.0f, 1.0f);
        // The alpha peaks at 216, the whole part of 0.85 * 255, over a fixed orange.
        colour = uint32_t(std::floor(e * 0.85f * 255)) << 24 | 0x00FF8019u;
        // Over the full second one quad turns 0.9 of a half circle one way and the other 1.5 half
        // circles the opposite way.
        const float turns[2] = {b * -2.8274336f, b * 4.712389f}, sizes[2] = {1.0f, 1.65f};
        for (uint32_t i = 0; i < 2; ++i) {
            if (!models[i])
                continue;
            GrModelSetColor(models[i], &colour);
            GrTransLoadIdentity(GR_TRANS_MODEL);
            GrTransTranslate(GR_TRANS_MODEL, Vec3{size / 2, size / 2, 0});
            GrTransScaleUniform(GR_TRANS_MODEL, scale * sizes[i] * size);
            GrTransRotate(GR_TRANS_MODEL, Vec3{0, 0, -1}, turns[i]);
            GrModelSetTransform(models[i], 0);
        }
        // Comes last because destroying the frame ends this control too; nothing may touch the
        // members after it.
        if (elapsed > 1)
            FrDestroy(frame);
    }
};

}  // namespace compass_target

// Opacity over the burst's second: up to 1 in the first tenth, flat, then down to 0 in the last
// tenth, so 0.95 gives about 0.5. Advance clamps the result, as rounding can carry it slightly out
// of range.
float CompassQuestEffectEnvelope(float b) {
    if (b <= 0.1f)
        return 10 * b;
    if (b > 0.9f)
        return 1 - (b - 0.9f) * 10;
    return 1;
}

// Returns 0 and leaves out untouched when there is no burst or the frame holds no such control.
uint32_t CompassQuestEffectGet(HFrame burst, CompassQuestEffectState *out) {
    const auto *e = burst ? CtlInstanceOf<compass_target::CCompassQuestEffect>(burst) : nullptr;
    if (!e)
        return 0;
    *out = CompassQuestEffectState{e->scale, e->elapsed, e->colour};
    return 1;
}

uintptr_t CompassQuestEffectProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstanceProc<compass_target::CCompassQuestEffect>(msg, value, out);
}

CCompassTarget *CompassTargetCreate(HFrame frame, const CompassRect &rect) {
    auto *t = new (MEM_ALLOC(sizeof(CCompassTarget), 0)) CCompassTarget{};
    t->frame = frame;
    t->rect = rect;
    t->dotSet = GrDynasetCreate(GrFvf(GR_FVF_POSITION | GR_FVF_DIFFUSE | GR_FVF_TEX0), 0);
    // The model needs both the material and the vertex buffer; without it the dots are still
    // collected but not drawn.
    if (const HGrMaterial m = CompassMaterial(compass_target::kDotTexture, 32, 7, 482, 10); m && t->dotSet) {
        const HHandle geometry = HandleOf(t->dotSet);
        t->dotModel = GrModelCreate(1, &geometry, &m, nullptr, nullptr);
        HandleClose(HandleOf(m));
        if (t->dotModel) {
            GrModelSetRenderClass(t->dotModel, kCompassRenderClass);
            // The identity is enough because Dots writes vertices in final positions.
            GrTransLoadIdentity(GR_TRANS_MODEL);
            GrModelSetTransform(t->dotModel, 0);
        }
    }
    // A quad of side 1 about its centre, so that the scale set on each update is the side in
    // pixels.
    static constexpr float kUnit[4] = {-0.5f, -0.5f, 0.5f, 0.5f};
    static constexpr float kWhole[2] = {1, 1}, kZero[2] = {0, 0};
    t->questModel = CompassQuad(kUnit, CompassMaterial(compass_target::kQuestTexture, 16, 7, 2458, 11), kZero, kWhole);
    t->highlightModel =
        CompassQuad(kUnit, CompassMaterial(compass_target::kHighlightTexture, 32, 4, 2458, 11), kZero, kWhole);
    if (t->highlightModel) {
        const uint32_t yellow = 0xFFFFFF00;
        GrModelSetColor(t->highlightModel, &yellow);
        // Hidden until Dots finds the agent it belongs to.
        GrModelSetVisible(t->highlightModel, 0);
    }
    if (t->questModel)
        GrModelSetVisible(t->questModel, 0);
    uint32_t quest = 0, map = 0;
    // Starts unset so that the test below also turns down an active quest that has no position.
    AgentPosition where{kCompassUnset, kCompassUnset, 0, 0};
    // A quest that was already active is taken over with announce 0, without burst or sound.
    if (ChCliQuestGetActive(&quest, &where, &map) && !(where.x == kCompassUnset && where.y == kCompassUnset))
        CompassTargetSetQuest(t, quest, Vec2{where.x, where.y}, 0);
    return t;
}

void CompassTargetDestroy(CCompassTarget *t) {
    if (!t)
        return;
    for (HGrModel *m : {&t->dotModel, &t->questModel, &t->highlightModel, &t->arrowModel})
        HandleCloseClear(m);
    HandleCloseClear(&t->dotSet);
    t->~CCompassTarget();
    MemFree(t);
}

void CompassTargetSetRect(CCompassTarget *t, const CompassRect &rect) {
    t->rect = rect;
}

void CompassTargetDraw(CCompassTarget *t, HFrame frame) {
    if (t->dotModel)
        FrAddModels(frame, 1, &t->dotModel, compass_target::kLayerDots);
    if (t->questModel)
        FrAddModels(frame, 1, &t->questModel, compass_target::kLayerQuest);
    if (t->highlightModel)
        FrAddModels(frame, 1, &t->highlightModel, compass_target::kLayerDots);
    if (t->arrowModel)
        FrAddModels(frame, 1, &t->arrowModel, compass_target::kLayerQuest);
}

// drawn turns the dots, the quest and the arrow's place; viewDir just turns the arrow itself. Both
// should have length 1, since Turn would otherwise stretch the offsets.
void CompassTargetUpdate(CCompassTarget *t, Vec2 centre, Vec2 drawn, Vec2 viewDir, float seconds) {
    t->centre = centre;
    t->direction = viewDir;
    compass_target::Dots(t, centre, drawn);
    compass_target::PlayerArrow(t, centre, drawn, viewDir);
    compass_target::Quest(t, centre, drawn, seconds);
}

void CompassTargetSetQuest(CCompassTarget *t, uint32_t questId, Vec2 position, uint32_t announce) {
    t->questId = questId;
    t->questPos = position;
    if (t->questModel)
        GrModelSetVisible(t->questModel, 1);
    if (announce) {
        // An earlier burst that is still running is removed first, because the new one takes the
        // same child number 0.
        if (const HFrame old = FrGetChild(t->frame, 0))
            FrDestroy(old);
        if (const HFrame burst =
                FrCreate(t->frame, 0, 0, CompassQuestEffectProc, compass_target::kBurstSide, nullptr)) {
            FrSetOrder(burst, 1);
            const float side = float(compass_target::kBurstSide);
            // Uses the marker's place from the last update; the next call of Quest moves the burst
            // to the new quest's place.
            const FrPoint at{t->questDrawn.x - side / 2, t->questDrawn.y - side / 2};
            const FrSize size{side, side};
            FrSetRect(burst, &at, &size);
        }
        // Played even if the burst could not be created.
        UiPlaySound(FileIdName(compass_target::kQuestSound).name, 0);
    }
}

// Takes the marker and a running burst away. The unset position keeps Quest from showing the
// marker again, while questId stays as it was.
void CompassTargetClearQuest(CCompassTarget *t) {
    t->questPos = Vec2{kCompassUnset, kCompassUnset};
    if (t->questModel)
        GrModelSetVisible(t->questModel, 0);
    if (const HFrame old = FrGetChild(t->frame, 0))
        FrDestroy(old);
}

// Still gives the last quest's id after CompassTargetClearQuest, so a nonzero result doesn't mean
// that a marker is shown.
uint32_t CompassTargetGetQuest(const CCompassTarget *t) {
    return t->questId;
}
