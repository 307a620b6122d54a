// Projectiles: short-lived models flying a ballistic arc between two points
// in a given time, kept above the terrain, pointing along their flight,
// dragging a streak and sounding their impact on arrival. Records are kept
// on an active and a free list and reused until the map is left.
#include <cmath>

#include "Avatar/AvFxInt.h"

// Flies models along parabolas fixed at launch. AvProjLaunch checks the ends and the time, takes a
// record, has AvProjFitArc solve speed and gravity against the sampled terrain, and puts the
// record on the active list. AvProjDrawAll advances the active records through ProjStep, which
// poses the model with AvProjPose until the time is over and then hands the record to the free
// list. A returned pointer stays owned here and may serve another flight after the arrival.
struct AvProjectile {
    CListLink link;  // first: the active or the free list
    HModel model;
    AvProjArc arc;
    uint32_t flags;
    float elapsed;
    uint32_t streak;
};

namespace {

constexpr float kProjMaxDistanceSq = 25000000.0f;  // 5000 units
constexpr float kProjMinDistanceSq = 144.0f;       // 12 units
constexpr float kProjClearanceTime = 0.25f;         // shorter flights skip the terrain
constexpr float kProjSoundLate = 1.0f;              // seconds after the arrival
constexpr float kProjZeroForward = 0.57735f;
constexpr float kProjStreakLongest = 60.0f;

struct ProjState {
    CList<AvProjectile> active;
    CList<AvProjectile> free;
    CArray<Vec3> samples;
    ProjState() {
        ListInitOffset(&active, 0);
        ListInitOffset(&free, 0);
        ArrayInit(&samples, 21);
    }
};

ProjState &Proj() {
    static ProjState state;
    return state;
}

bool ProjFinite(const Vec3 &v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

void ProjRelease(AvProjectile *p) {
    ProjState &s = Proj();
    HandleCloseClear(&p->model);
    ListPushBack(&s.free, p);
}

// One frame of a live projectile; 0 once it has arrived (and is released).
uint32_t ProjStep(AvProjectile *p, CArray<HGrModel> *list, float elapsed) {
    // Zero marks the first step, so AvProjSetStreak has to be called between the launch and the
    // first draw.
    const bool first = p->elapsed == 0.0f;
    p->elapsed += elapsed;
    const AvProjArc &a = p->arc;
    if (p->elapsed <= a.time) {
        Vec3 position, forward, up, side;
        AvProjPose(a, p->flags, p->elapsed, &position, &forward, &up, &side);
        // The two vectors are the y and z rows of the matrix whose columns are side, forward and
        // up.
        ModelSetPositionUp(p->model, position, Vec3{side.y, forward.y, up.y}, Vec3{side.z, forward.z, up.z});
        ModelUpdate(p->model, list, elapsed, 0);
        // A streak lasts under a minute; a longer flight (the server's time)
        // goes without one.
        const float left = std::fmax(a.time - p->elapsed, 0.0f);
        if (first && p->streak != 0 && left < kProjStreakLongest && g_avFx.attachStreak)
            g_avFx.attachStreak(p->streak, p->model, left);
        return 1;
    }
    // After a long stall the sound is dropped: a 0.5 second flight stepped to 1.7 is 1.2 late and
    // stays silent. It has to come before the release, which closes the model.
    if (p->elapsed - a.time < kProjSoundLate) {
        const float t = a.time;
        const Vec3 at{a.start.x + a.velocity.x * t, a.start.y + a.velocity.y * t,
                      a.start.z + (a.gravity * t + a.velocity.z) * t};
        AvSoundModelEvent(p->model, 0, at, 0);
    }
    ListUnlink(&Proj().active, p);
    ProjRelease(p);
    return 0;
}

}  // namespace

// Fits z(t) = start.z + (g * t + vz) * t so that the rise is reached at t = T. The stored gravity
// is thus half the acceleration. z grows downward, so a larger g lifts the arc between its ends.
// The time must be above zero, which AvProjLaunch checks.
uint32_t AvProjFitArc(AvProjArc *arc, const Vec3 *samples, uint32_t count) {
    const Vec3 &s = arc->start, &e = arc->end;
    // Equal ends come from two agents on one spot: no flight, not a fault.
    if (s.x == e.x && s.y == e.y && s.z == e.z)
        return 0;
    // The default terrain query adds no samples while no map is loaded, so a launch then fails
    // here.
    if (count == 0)
        return 0;
    const float T = arc->time;
    auto distanceOf = [&](const Vec3 &p) {
        const float dx = p.x - s.x, dy = p.y - s.y;
        return std::sqrt(dx * dx + dy * dy);
    };
    const float last = distanceOf(samples[count - 1]);
    // The smaller z is the higher point, so the arc does not end below the last terrain sample.
    const float rise = std::fmin(e.z - s.z, samples[count - 1].z - s.z);
    const float vh = last / T;
    if (vh == 0.0f)
        return 0;
    float g = kAvProjGravity;
    float vz = rise / T - T * g;
    if (T > kProjClearanceTime) {
        for (uint32_t i = 1; i + 1 < count; ++i) {
            const float d = distanceOf(samples[i]);
            const float z = samples[i].z - s.z;
            const float t = d / vh;
            if ((g * t + vz) * t <= z)
                continue;
            // g is solved so that the arc passes through this sample. With T 1, last distance 100,
            // rise 0 and a sample at distance 50 and z -10, the divisor is -2500 and g is 40
            // before the cap; vz becomes -40, and at t 0.5 the height is (20 - 40) * 0.5 = -10.
            const float divisor = T * d * (d - vh * T);
            if (divisor == 0.0f)
                continue;
            g = std::fmin(vh * (T * vh * z - d * rise) / divisor, kAvProjMaxGravity);
            vz = rise / T - T * g;
        }
    }
    const float heading = std::atan2(e.y - s.y, e.x - s.x);
    arc->velocity = {vh * std::cos(heading), vh * std::sin(heading), vz};
    arc->gravity = g;
    return (arc->velocity.x != 0.0f || arc->velocity.y != 0.0f) && std::fabs(g) <= kAvProjMaxGravity &&
                   std::fabs(vz) <= kAvProjMaxRise
               ? 1u
               : 0u;
}

void AvProjPose(const AvProjArc &a, uint32_t flags, float elapsed, Vec3 *position, Vec3 *forward, Vec3 *up,
                Vec3 *side) {
    *position = {a.start.x + a.velocity.x * elapsed, a.start.y + a.velocity.y * elapsed,
                 a.start.z + (a.gravity * elapsed + a.velocity.z) * elapsed};
    Vec3 f{a.velocity.x, a.velocity.y, 2.0f * a.gravity * elapsed + a.velocity.z};
    if (flags & kAvProjBackwards)
        f = Vec3MulScalar(f, -1.0f);
    if (!Vec3Normalize(&f)) {
        AvLogPrintf(2, "Projectile forward: (%g,%g,%g)", double(f.x), double(f.y), double(f.z));
        f = {kProjZeroForward, kProjZeroForward, kProjZeroForward};
    }
    ASSERTMSG(ProjFinite(f), "AvProj: the forward vector is not finite");
    // Perpendicular to f and leaning to negative z, which is up here: level flight along x gives
    // (0, 0, -1) and, through the cross product, the side (0, 1, 0).
    Vec3 u{f.x * f.z, f.y * f.z, -(f.x * f.x + f.y * f.y)};
    Vec3Normalize(&u);
    Vec3 r = Vec3Cross(f, u);
    Vec3Normalize(&r);
    if (r.y == 0.0f && f.y == 0.0f && u.y == 0.0f)
        AvLogPrintf(2, "Projectile forward: (%g,%g,%g)", double(f.x), double(f.y), double(f.z));
    *forward = f;
    *up = u;
    *side = r;
}

AvProjectile *AvProjLaunch(const char16_t *model, const Vec3 &from, const Vec3 &to, float time, uint32_t flags) {
    if (!(time > 0.0f) || !std::isfinite(time) || !model)
        return nullptr;
    // Positions come from the server's agents: anything not finite cannot fly.
    if (!ProjFinite(from) || !ProjFinite(to))
        return nullptr;
    const float dx = to.x - from.x, dy = to.y - from.y;
    const float distanceSq = dx * dx + dy * dy;
    if (distanceSq > kProjMaxDistanceSq || distanceSq < kProjMinDistanceSq)
        return nullptr;
    if (!ModelPreload(model))
        return nullptr;
    ProjState &s = Proj();
    AvProjectile *p = ListFirst(&s.free);
    if (p)
        ListUnlink(&s.free, p);
    else
        p = new AvProjectile{};
    p->model = ModelCreate(model, from, 2, nullptr);
    p->arc = AvProjArc{from, to, time, {}, kAvProjGravity};
    p->flags = flags;
    p->elapsed = 0.0f;
    p->streak = 0;
    s.samples.count = 0;
    g_avFx.terrainLine(from, to, &s.samples);
    // The model is tested before the fit; if either fails, the record goes to the free list for
    // the next launch.
    const uint32_t fits = p->model && AvProjFitArc(&p->arc, s.samples.data, s.samples.count);
    s.samples.count = 0;
    if (!fits) {
        ProjRelease(p);
        return nullptr;
    }
    ModelPlaySequenceById(p->model, kAvProjFlightSequence, 6);
    ListPushBack(&s.active, p);
    return p;
}

void AvProjSetStreak(AvProjectile *projectile, uint32_t kind) {
    ASSERTMSG(kind < kAvStreakKinds, "AvProj: streak kind beyond the table");
    projectile->streak = kind;
}

void AvProjDrawAll(CArray<HGrModel> *list, float elapsed) {
    ProjState &s = Proj();
    for (AvProjectile *p = ListFirst(&s.active); p;) {
        // Fetched before the step, since an arrival moves p to the free list and its link then
        // leads there.
        AvProjectile *next = ListNext(&s.active, p);
        ProjStep(p, list, elapsed);
        p = next;
    }
}

// Deletes the records themselves, so pointers from AvProjLaunch are dead afterwards. The free ones
// had their models closed in ProjRelease. The sample buffer is set up anew for later launches.
void AvProjClearAll() {
    ProjState &s = Proj();
    while (AvProjectile *p = ListFirst(&s.active)) {
        ListUnlink(&s.active, p);
        HandleCloseClear(&p->model);
        delete p;
    }
    while (AvProjectile *p = ListFirst(&s.free)) {
        ListUnlink(&s.free, p);
        delete p;
    }
    ArrayDestroy(&s.samples);
    ArrayInit(&s.samples, 21);
}

uint32_t AvProjCount() {
    uint32_t n = 0;
    const ProjState &s = Proj();
    for (AvProjectile *p = ListFirst(&s.active); p; p = ListNext(&s.active, p))
        ++n;
    return n;
}
