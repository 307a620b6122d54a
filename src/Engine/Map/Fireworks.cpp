// Fireworks show: spawning, the flash and rocket emitters, particle motion
// and the camera-facing quads of the four particle lists.
#include <algorithm>
#include <cmath>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Random.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrMat.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Map/FwInt.h"

namespace {

// Drives one fireworks show from creation to teardown. Each frame FwUpdate counts down the spawn
// timers, moves and expires particles, runs the emitters, which add new particles through
// FwAddParticle, and then rebuilds the camera-facing quads. Drawing comes last, so a burst is
// visible in the frame that makes it. One light is shared by the whole show: a particle claims it
// on entry, steers it from DrawList while it lives and frees it on expiry. The emitter counter and
// the sound operations are process-wide, the rest belongs to the show.
constexpr float kFwPi = 3.14159265358979f;

// Blend operations of the four lists' materials.
constexpr uint32_t kListOps[kFwLists] = {4, 4, 7, 4};

// Palettes: six colours each, bytes blue, green, red, alpha.
constexpr uint8_t kPalettes[2][6][4] = {
    {{255, 247, 16, 255}, {233, 150, 0, 255}, {255, 211, 0, 255}, {0, 69, 238, 255}, {0, 41, 200, 255},
     {0, 158, 247, 255}},
    {{90, 135, 33, 255}, {230, 255, 7, 255}, {63, 200, 76, 255}, {6, 137, 41, 255}, {131, 185, 44, 255},
     {144, 105, 163, 255}},
};

// Spawn kinds: a timer is refilled with U2 (a + (b - a) U1) seconds.
struct SpawnKind {
    float a, b;
};
// Indexed by the kind that NewEmitter takes: 0 a flash, 1 a ring rocket, 2 a sphere rocket. For
// kind 1 with U1 = U2 = 0.5 the wait is 0.5 * (3 - 2.75 * 0.5) = 0.8125 seconds.
constexpr SpawnKind kFwKinds[kFwSpawnKinds] = {{5.0f, 1.0f}, {3.0f, 0.25f}, {3.0f, 0.5f}};

constexpr uint8_t kFwWhite[4] = {255, 255, 255, 255};
constexpr uint8_t kFwBlack[4] = {0, 0, 0, 0};

// Counts emitters across all shows, so the limit in FwSpawn is shared by them. It is a plain
// integer: emitters must be made and destroyed on one thread.
uint32_t g_emitters = 0;

// Both the play in FwCreate and the close in FwDestroy go through this pointer, so it must not
// change while a show holds a sound.
const MapSoundOps *g_fwSound = &kMapSoundSystemOps;

float Range(float lo, float hi) {
    return lo + (hi - lo) * RtlRandUnit();
}

Vec3 SkyPoint() {
    // The angle covers half a turn, so y is never positive beyond rounding. The horizontal
    // distance is the full radius whatever phi is; phi sets only the height, from about 2,738 to
    // 13,349 units, negative because z grows downward.
    const float theta = Range(-kFwPi, 0.0f);
    const float phi = Range(kFwPi / 16.0f, 2.0f * kFwPi / 5.0f);
    return {kFwSkyRadius * std::cos(theta), kFwSkyRadius * std::sin(theta), -kFwSkyRadius * std::sin(phi)};
}

// Three draws of the 15-bit generator in [-1, 1]; a near-zero one points up.
Vec3 RandomDirection() {
    const float x = float(RtlRand()) * 2.0f / 32767.0f - 1.0f;
    const float y = float(RtlRand()) * 2.0f / 32767.0f - 1.0f;
    const float z = float(RtlRand()) * 2.0f / 32767.0f - 1.0f;
    if (x * x + y * y + z * z < 0.01f)
        return {0.0f, 0.0f, -1.0f};
    // Not normalised: the length can reach the square root of 3, so callers that need a direction
    // pass it through Unit.
    return {x, y, z};
}

Vec3 Unit(const Vec3 &v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // Written as a negated comparison so that a NaN length also gives the zero vector instead of a
    // division.
    if (!(length > 0.0f))
        return {0.0f, 0.0f, 0.0f};
    return {v.x / length, v.y / length, v.z / length};
}

FwParticle Particle(const Vec3 &position, float lifetime, float startSize, float endSize, const uint8_t *color,
                    float fadeIn, float hold) {
    // Value initialisation leaves velocity, acceleration, age and ownsLight at zero; callers set a
    // velocity afterwards where the particle should move.
    FwParticle p{};
    p.position = position;
    p.lifetime = lifetime;
    p.startSize = startSize;
    p.endSize = endSize;
    for (int i = 0; i < 4; ++i)
        p.color[i] = color[i];
    p.fadeIn = fadeIn;
    p.hold = hold;
    return p;
}

void SetLight(FwShow *show, const uint8_t *color, float intensity) {
    for (int i = 0; i < 4; ++i)
        show->lightColor[i] = color[i];
    show->lightIntensity = intensity;
    GrLightSetSecondaryColor(show->light, color, intensity);
}

// ---------------------------------------------------------------------------
// Emitters.
// ---------------------------------------------------------------------------
class FlashEmitter : public FwEmitter {
public:
    // Adds a single white flash and finishes on its first update. It asks for the light, but is
    // still drawn when another particle holds it.
    bool Update(FwShow *show, float) override {
        FwAddParticle(show, 0, Particle(SkyPoint(), 0.6f, 250.0f, 5000.0f, kFwWhite, 0.1f, 0.0f), true);
        return false;
    }
};

class Rocket : public FwEmitter {
public:
    explicit Rocket(bool ring) : m_ring(ring) {
        m_target = SkyPoint();
        // The launch point lies directly below the target at z = 0, so the rocket climbs
        // vertically.
        m_start = {m_target.x, m_target.y, 0.0f};
    }

    bool Update(FwShow *show, float seconds) override {
        m_rise += seconds;
        // Clamped so that a long frame cannot carry the rocket past its target.
        const float k = std::min(m_rise / kFwRiseTime, 1.0f);
        const Vec3 position{m_start.x + (m_target.x - m_start.x) * k, m_start.y + (m_target.y - m_start.y) * k,
                            m_start.z + (m_target.z - m_start.z) * k};
        m_trail += seconds;
        if (m_trail > kFwTrailInterval) {
            // Reset to zero, not reduced by the interval, so a frame leaves at most one puff. With
            // frames of 1/60 second the sum passes 1/40 on every second frame, giving 30 puffs a
            // second.
            m_trail = 0.0f;
            constexpr uint8_t kTrail[4] = {255, 255, 255, 48};
            FwAddParticle(show, 2, Particle(position, 2.0f, 100.0f, 2000.0f, kTrail, 0.1f, 0.4f), false);
        }
        // A rocket bursts once its rise is complete, also when the timer
        // lands on the rise time exactly (it must not die unburst).
        if (m_rise < kFwRiseTime)
            return true;
        const uint8_t *color = kPalettes[show->palette][RtlRand() % 6];
        if (m_ring)
            Ring(show, color);
        else
            Sphere(show, color);
        return false;
    }

private:
    void Sphere(FwShow *show, const uint8_t *color) {
        // Sparks share one speed and have no acceleration, so they form a growing shell that
        // reaches 2000 * 2 = 4,000 units from the centre by the end of their life.
        for (uint32_t i = 0; i < 99; ++i) {
            FwParticle p = Particle(m_target, 2.0f, 100.0f, 1000.0f, color, 0.1f, 0.3f);
            const Vec3 d = Unit(RandomDirection());
            p.velocity = {d.x * 2000.0f, d.y * 2000.0f, d.z * 2000.0f};
            FwAddParticle(show, 1, p, false);
        }
        // A particle of size zero covers no pixels; it exists to carry the light. As it stays at
        // the burst's centre, the light direction holds still while the sparks fly apart.
        FwAddParticle(show, 1, Particle(m_target, 2.0f, 0.0f, 0.0f, color, 0.1f, 0.3f), true);
    }

    void Ring(FwShow *show, const uint8_t *color) {
        const float u = RtlRandUnit();
        // The same draw u sets the spark speed and the flash size, so a faster ring has a larger
        // flash: u = 0.5 gives 1,850 units a second and an end size of 5000 * 1.15 = 5,750.
        const float speed = 1200.0f + (2500.0f - 1200.0f) * u;
        const Vec3 n = Unit(RandomDirection());
        const float fadeIn = Range(0.05f, 0.15f);
        const float hold = Range(0.0f, 0.6f);
        FwAddParticle(show, 0, Particle(m_target, 0.6f, 250.0f, 5000.0f * (0.8f + 0.7f * u), kFwWhite, fadeIn, hold),
                      false);
        for (uint32_t i = 0; i < 59; ++i) {
            Vec3 d = RandomDirection();
            float dn = d.x * n.x + d.y * n.y + d.z * n.z;
            if (dn >= 0.95f) {
                d = RandomDirection();
                dn = d.x * n.x + d.y * n.y + d.z * n.z;
            }
            // Removing the part of d along n leaves a vector in the ring's plane, and normalising
            // it gives the sparks equal speed. With n = (0, 0, -1) and d = (0.6, 0.8, 0.5), dn is
            // -0.5 and the result is (0.6, 0.8, 0).
            const Vec3 across = Unit(Vec3{d.x - dn * n.x, d.y - dn * n.y, d.z - dn * n.z});
            FwParticle p = Particle(m_target, 2.0f, 100.0f, 500.0f, color, 0.1f, 0.3f);
            p.velocity = {across.x * speed, across.y * speed, across.z * speed};
            FwAddParticle(show, 0, p, false);
        }
        FwAddParticle(show, 0, Particle(m_target, 2.0f, 0.0f, 0.0f, color, 0.1f, 0.3f), true);
    }

    bool m_ring;
    Vec3 m_start{}, m_target{};
    float m_rise = 0.0f, m_trail = 0.0f;
};

FwEmitter *NewEmitter(uint32_t kind) {
    if (kind == 0)
        return new FlashEmitter();
    return new Rocket(kind == 1);
}

// ---------------------------------------------------------------------------
// Drawing.
// ---------------------------------------------------------------------------
struct FwVertex {
    // The position is in world units and the colour is packed with alpha in the top byte, then
    // red, green and blue. The layout must stay in step with kFwVertexFormat, which the sets are
    // created with.
    float x, y, z;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(FwVertex) == 24, "the particle vertex format");

// Rewrites the list's whole vertex and index data, four vertices and six indices per particle. The
// axes must arrive already halved, since corners are placed at plus and minus size along them. An
// empty list passes zero bounds.
void DrawList(FwShow *show, uint32_t list, const Vec3 &right, const Vec3 &up) {
    CArray<FwParticle> &particles = show->lists[list];
    const uint32_t n = particles.count;
    auto *vertices = static_cast<FwVertex *>(GrDynasetLockVertices(show->sets[list], n * 4));
    uint16_t *indices = GrDynasetLockIndices(show->sets[list], n * 6);
    Vec3 lo{0.0f, 0.0f, 0.0f}, hi{0.0f, 0.0f, 0.0f};
    for (uint32_t q = 0; q < n; ++q) {
        const FwParticle &p = particles[q];
        const float f = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
        const float size = p.startSize + (p.endSize - p.startSize) * f;
        const float y = FwBrightness(p, f);
        // Integer scaling of the particle's own alpha: a trail puff with alpha 48 at brightness
        // 0.5 gives 48 * 127 / 255 = 23.
        const uint32_t alpha = uint32_t(p.color[3]) * uint32_t(std::floor(y * 255.0f)) / 255u;
        const uint32_t color = alpha << 24 | uint32_t(p.color[2]) << 16 | uint32_t(p.color[1]) << 8 | p.color[0];
        const float corners[4][4] = {{-1, 1, 0, 0}, {1, 1, 1, 0}, {1, -1, 1, 1}, {-1, -1, 0, 1}};
        for (uint32_t c = 0; c < 4; ++c) {
            const float a = corners[c][0] * size, b = corners[c][1] * size;
            const Vec3 v{p.position.x + a * right.x + b * up.x, p.position.y + a * right.y + b * up.y,
                         p.position.z + a * right.z + b * up.z};
            vertices[q * 4 + c] = FwVertex{v.x, v.y, v.z, color, corners[c][2], corners[c][3]};
            // The first corner seeds both bounds; otherwise the box would also stretch to the
            // origin.
            if (q == 0 && c == 0)
                lo = hi = v;
            lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
            hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
        }
        const uint16_t b = uint16_t(q * 4);
        // Two triangles, corners 0 1 3 and 3 1 2, sharing the diagonal between 1 and 3.
        const uint16_t quad[6] = {b, uint16_t(b + 1), uint16_t(b + 3), uint16_t(b + 3), uint16_t(b + 1),
                                  uint16_t(b + 2)};
        for (uint32_t i = 0; i < 6; ++i)
            indices[q * 6 + i] = quad[i];
        if (p.ownsLight) {
            // The light shines from the particle toward the world origin, at up to twice the
            // particle's brightness, so it fades in and out with its owner.
            show->lightDirection = Unit(Vec3{-p.position.x, -p.position.y, -p.position.z});
            GrLightSetDirection(show->light, &show->lightDirection, 0);
            SetLight(show, p.color, y * 2.0f);
        }
    }
    GrDynasetUnlockIndices(show->sets[list]);
    GrDynasetUnlockVertices(show->sets[list], lo, hi);
}

}  // namespace

FwEmitter::FwEmitter() {
    ++g_emitters;
}

FwEmitter::~FwEmitter() {
    --g_emitters;
}

uint32_t FwEmitterCount() {
    return g_emitters;
}

#if VD_TEST_BUILD
void FwSetSoundOpsForTest(const MapSoundOps *ops) {
    g_fwSound = ops ? ops : &kMapSoundSystemOps;
}
#endif

float FwBrightness(const FwParticle &p, float f) {
    if (p.fadeIn != 0.0f && f < p.fadeIn)
        return f / p.fadeIn;
    const float s = p.fadeIn + p.hold;
    if (f < s)
        return 1.0f;
    // A life spent wholly fading in and holding has no fade-out band.
    return s < 1.0f ? 1.0f - (f - s) / (1.0f - s) : 0.0f;
}

void FwSpawn(FwShow *show, uint32_t kind) {
    ASSERT(kind < kFwSpawnKinds);
    // Drawn in separate statements to fix their order; swapping them would change the sequence a
    // seeded show repeats.
    const float u1 = RtlRandUnit();
    const float u2 = RtlRandUnit();
    show->spawnTimers[kind] = u2 * (kFwKinds[kind].a + (kFwKinds[kind].b - kFwKinds[kind].a) * u1);
    FwEmitter *e = NewEmitter(kind);
    // The new emitter has already counted itself, so at most 19 can stay. A discarded rocket has
    // still drawn its target from the generator.
    if (FwEmitterCount() < kFwMaxEmitters)
        ArrayPush(&show->emitters, e);
    else
        delete e;
}

void FwAddParticle(FwShow *show, uint32_t list, const FwParticle &particle, bool wantsLight) {
    ASSERT(list < kFwLists);
    // Works on a copy so that ownership is decided here alone, whatever ownsLight the caller
    // passed.
    FwParticle p = particle;
    p.ownsLight = 0;
    if (wantsLight && !show->lightTaken) {
        p.ownsLight = 1;
        show->lightTaken = 1;
    }
    // 16-bit indices: a list never passes 16,384 quads.
    if (show->lists[list].count >= 65536 / 4) {
        // Gives the light back, since the dropped particle would never expire and free it.
        if (p.ownsLight)
            show->lightTaken = 0;
        return;
    }
    ArrayPush(&show->lists[list], p);
}

FwShow *FwCreate(const char16_t *const *textures, const char16_t *sound, uint32_t palette) {
    ASSERT(textures && palette < 2);
    // The timers start at zero, so the first FwUpdate spawns one emitter of each kind.
    auto *show = new FwShow{};
    show->palette = palette;
    HHandle geometry[kFwLists];
    HGrMaterial materials[kFwLists];
    for (uint32_t i = 0; i < kFwLists; ++i) {
        show->sets[i] = GrDynasetCreate(kFwVertexFormat, 0);
        geometry[i] = HandleOf(show->sets[i]);
        // A slot without a name draws its particles in their own colour.
        HGrTexture texture = textures[i] && *textures[i] ? GrTextureCreateFromFile(textures[i], 0)
                                                         : GrBuildColorTexture(0xFFFFFFFFu);
        materials[i] = GrMaterialCreate(1, &texture, &kListOps[i], nullptr, nullptr, nullptr, 0, 0);
        // The show keeps no texture or material handles and FwDestroy closes none, so the local
        // ones are closed once they have been used.
        HandleCloseSafe(HandleOf(texture));
    }
    show->model = GrModelCreate(kFwLists, geometry, materials, nullptr, nullptr);
    for (HGrMaterial m : materials)
        HandleCloseSafe(HandleOf(m));
    // Particle positions are already in world units, so the model gets an identity transform; the
    // pop restores the caller's matrix.
    GrTransPush(GR_TRANS_MODEL);
    GrTransLoadIdentity(GR_TRANS_MODEL);
    GrModelSetTransform(show->model, 0);
    GrTransPop(GR_TRANS_MODEL, 1);
    show->light = GrLightCreate(0, kFwBlack, 0.0f);
    show->lightDirection = {0.0f, 0.0f, 1.0f};
    GrLightSetDirection(show->light, &show->lightDirection, 0);
    if (sound && *sound)
        show->sound = g_fwSound->play(sound, 1);
    return show;
}

void FwDestroy(FwShow *show) {
    if (!show)
        return;
    // Emitters are held as raw pointers, so they are deleted before the array goes with the show.
    for (FwEmitter *e : show->emitters)
        delete e;
    HandleCloseSafe(HandleOf(show->model));
    for (HGrDynaset set : show->sets)
        HandleCloseSafe(HandleOf(set));
    HandleCloseSafe(HandleOf(show->light));
    if (show->sound)
        g_fwSound->close(show->sound);
    delete show;
}

void FwUpdate(FwShow *show, float seconds, const Vec3 &, const Vec3 &viewDirection) {
    ASSERT(show);
    // 1. Spawning.
    for (uint32_t kind = 0; kind < kFwSpawnKinds; ++kind) {
        show->spawnTimers[kind] -= seconds;
        // The timer is refilled afresh, without carrying the overshoot over, so a kind spawns at
        // most once per frame.
        if (show->spawnTimers[kind] <= 0.0f)
            FwSpawn(show, kind);
    }
    // 2. Billboard axes, halved: a quad of side `size`.
    const Vec3 &v = viewDirection;
    Vec3 right = Unit(Vec3{v.y, -v.x, 0.0f});
    // The cross product is taken before right is halved; otherwise up would end at a quarter of
    // its length. A view along (0, 1, 0) gives right (1, 0, 0) and up (0, 0, 1).
    Vec3 up{right.y * v.z - right.z * v.y, right.z * v.x - right.x * v.z, right.x * v.y - right.y * v.x};
    right = {right.x * 0.5f, right.y * 0.5f, right.z * 0.5f};
    up = {up.x * 0.5f, up.y * 0.5f, up.z * 0.5f};
    // 3. Particles, last to first.
    for (CArray<FwParticle> &list : show->lists) {
        for (uint32_t i = list.count; i-- > 0;) {
            FwParticle &p = list[i];
            p.age += seconds;
            if (p.age > p.lifetime) {
                if (p.ownsLight) {
                    // Darkens the light before releasing it; without an owner DrawList no longer
                    // touches it, so the last colour would stay lit.
                    SetLight(show, kFwBlack, 0.0f);
                    show->lightTaken = 0;
                }
                // The last particle fills the gap. Walking backward means it has already been
                // moved this frame, so none is skipped or moved twice; the order within the list
                // is not kept.
                p = ArrayBack(&list);
                ArrayTruncate(&list, list.count - 1);
                continue;
            }
            const float t = seconds;
            // Uses the velocity from before this step, so it must precede the velocity update: p +
            // v t + a t * t / 2.
            p.position = {p.position.x + t * (p.velocity.x + 0.5f * p.acceleration.x * t),
                          p.position.y + t * (p.velocity.y + 0.5f * p.acceleration.y * t),
                          p.position.z + t * (p.velocity.z + 0.5f * p.acceleration.z * t)};
            p.velocity = {p.velocity.x + p.acceleration.x * t, p.velocity.y + p.acceleration.y * t,
                          p.velocity.z + p.acceleration.z * t};
        }
    }
    // 4. Emitters.
    for (uint32_t i = 0; i < show->emitters.count;) {
        FwEmitter *e = show->emitters[i];
        if (e->Update(show, seconds)) {
            ++i;
            continue;
        }
        delete e;
        // Closes the gap in order, and i stays put because the next emitter now sits there.
        // Keeping the order also keeps the order in which emitters draw random numbers.
        ArrayMoveElements(&show->emitters, i, i + 1, show->emitters.count - i - 1);
        ArrayTruncate(&show->emitters, show->emitters.count - 1);
    }
    // 5. Drawing.
    for (uint32_t list = 0; list < kFwLists; ++list)
        DrawList(show, list, right, up);
}

void FwAddToList(FwShow *show, CArray<void *> *models) {
    ASSERT(show && models);
    // Passes the show's own handle without taking another, so the list must not be used after
    // FwDestroy.
    ArrayPush(models, static_cast<void *>(show->model));
}
