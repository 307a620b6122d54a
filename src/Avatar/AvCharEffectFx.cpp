// Character effect models of the body and the weapon: the impact spark on a
// victim, the missile a held ranged attack launches, the weapon streak of a
// swing, the footstep (splash, sounds and print) and the water splash and
// ripple loop of the controlled character.
#include <cmath>

#include "Avatar/AvAnimInt.h"
#include "Avatar/AvCharEquipInt.h"
#include "Avatar/AvFxInt.h"
#include "Avatar/AvTrailInt.h"
#include "Base/files/File.h"
#include "Const/ConstApi.h"

namespace {

using IAgentView::PendingGhost;

// Indexed by the impact kind 0 to 2, which CharSpawnImpact checks first.
constexpr uint32_t kCharFxImpactFiles[3] = {9172, 284021, 80843};
constexpr uint32_t kCharFxSplashFiles[4] = {0, 43043, 74047, 0};     // by water kind
// Water kind 3 has a ripple but no splash, and kind 0, the default answer of the water query, has
// neither.
constexpr uint32_t kCharFxRippleFiles[4] = {0, 42631, 74046, 143790};
constexpr uint32_t kCharFxMissileLink = 0xaff10225;
constexpr uint32_t kCharFxHandLink = 0x5f19ea9b;
constexpr uint32_t kCharFxFootLink1 = 0x5f19f6f2;
constexpr uint32_t kCharFxFootLink0 = 0x932a411;
constexpr uint32_t kCharFxNoItem = 46;
constexpr uint32_t kCharFxThrownType = 36;
constexpr uint32_t kCharFxThrownEffect = 143;
constexpr uint32_t kCharFxBowStance = 4;
constexpr uint32_t kCharFxNoWaterSurfaceMap = 677;
constexpr float kCharFxStepGroundSearch = 5.0f;
constexpr float kCharFxMissileDrop = 24.0f;
constexpr float kCharFxStreakLimit = 60.0f;  // a streak lasts under a minute
constexpr float kCharFxStepLead = 0.06f;

// Agent 0 and agents without a character count as not controlled.
uint32_t CharFxIsControlled(AgentId agent) {
    const AvChar *c = agent ? CharFromAgent(agent) : nullptr;
    return c && (c->charFlags & kCharFlagControlled);
}

// The footstep splash of a surface kind (0: none).
uint32_t CharFxStepSplash(uint32_t surface) {
    // The 0 for other surfaces can go straight to CharFxSpawnAt, which ignores it.
    switch (surface) {
    case 4: return 9167;
    case 44: return 51367;
    case 24: return 74041;
    case 48: return 153614;
    default: return 0;
    }
}

// A fixed-position spawn of an archive file at the point.
void CharFxSpawnAt(AvChar *owner, uint32_t fileId, const Vec3 &position, uint32_t ghostFlags) {
    // The id is checked before the record is taken from the pool, so an early return leaves
    // nothing to free.
    if (fileId == 0 || fileId > kFileMaxId)
        return;
    PendingGhost *r = CharSpawnAlloc(owner);
    r->spawnFlags = kCharSpawnFixed;
    r->ghostFlags = ghostFlags;
    r->position = position;
    const FileIdName name(fileId);
    r->name = name.name;
    CharSubmitSpawn(r);
}

// Returns the fallback when the query finds no ground, so each caller chooses what missing ground
// means: INFINITY for a missile's start, 0 for its target.
float CharFxGround(float x, float y, uint32_t plane, float fallback) {
    float altitude = fallback;
    if (!g_avWorld.queryAltitude(MapPoint{x, y, plane}, &altitude, kCharFxStepGroundSearch, nullptr))
        return fallback;
    return altitude;
}

}  // namespace

void CharSpawnImpact(AvChar *victim, AgentId attacker, uint32_t kind) {
    if (kind > 2)
        return;
    // The direction used when the attacker is unknown or stands on the same spot as the victim,
    // where a division by the distance would fail.
    float ux = 1.0f, uy = 0.0f;
    if (const AvAgent *from = AvManagerGet(attacker)) {
        const float dx = from->position.x - victim->position.x, dy = from->position.y - victim->position.y;
        const float length = std::sqrt(dx * dx + dy * dy);
        if (length > 0.0f && std::isfinite(length)) {
            ux = dx / length;
            uy = dy / length;
        }
    }
    const float r = victim->radius;
    // The spark sits half a radius from the centre towards the attacker. With radius 20 and the
    // attacker 30 and 40 away in x and y, the direction is 0.6, 0.8 and the offset 6, 8.
    // Subtracting from z raises it.
    const Vec3 at = {victim->position.x + ux * r / 2.0f, victim->position.y + uy * r / 2.0f,
                     victim->position.z - victim->extents[1][1] * 0.45f};
    // The spark counts as controlled if either side of the hit is. The ghost flag becomes build
    // bit 8 when the model is made.
    const uint32_t controlled = (victim->charFlags & kCharFlagControlled) || CharFxIsControlled(attacker);
    CharFxSpawnAt(victim, kCharFxImpactFiles[kind], at, controlled ? uint32_t(kAvGhostBuild10) : 0u);
}

// The words are the event key, the flight time as float bits, the effect id, the target x and y as
// float bits, and the target plane. The start point is worked out before CharDetach runs.
void CharLaunchMissile(AvChar *c, const IAgentView::ActionChar *action) {
    const uint32_t key = action->words[0];
    float time = AvFloatOfBits(action->words[1]);
    if (!std::isfinite(time) || time < 0.0f)
        time = 0.0f;
    const uint32_t effect = action->words[2];
    const float tx = AvFloatOfBits(action->words[3]), ty = AvFloatOfBits(action->words[4]);
    const uint32_t plane = action->words[5];
    const uint32_t loud = c->charFlags & kCharFlagControlled;
    Vec3 start = c->position;
    if (c->model) {
        AvAnimSet *set = CharActiveSet(c);
        // The missile link is used only if the active animation set has it; otherwise the hand
        // link is tried. If neither gives a point, the missile starts at the character's position.
        const uint32_t link = set && CAnimSetHasLinkLocation(set, kCharFxMissileLink) ? kCharFxMissileLink
                                                                                      : kCharFxHandLink;
        Vec3 point;
        if (g_avTrail.linkPoints(c->model, link, 1, &point))
            start = point;
    }
    // z grows downwards: the missile leaves at least one unit above the ground.
    const float ground = CharFxGround(start.x, start.y, c->plane, INFINITY);
    // Ground at 100 and a start at 99.5 move the start to 99. With no ground found the value is
    // infinite and the start stays as it was.
    if (ground - 1.0f < start.z)
        start.z = ground - 1.0f;
    CharDetach(c, 0, 0);
    uint32_t file = 0;
    // A thrown weapon flies as the model of the item in the main hand. If its item data cannot be
    // had, the file stays 0 and no missile is launched.
    if (c->mainHandType == kCharFxThrownType && effect == kCharFxThrownEffect) {
        ItCliItemData item{};
        if (c->mainHandItem && g_avWorld.itemData(c->mainHandItem, &item))
            file = item.file;
    } else if (effect < kConstEffectCount) {
        file = CharEffectFile(effect);
    } else {
        AvLogPrintf(2, "Missile of agent %u with effect %u past the effect table", c->agentId, effect);
    }
    if (std::isfinite(tx) && std::isfinite(ty)) {
        // Aims 24 units above the ground at the target point, since smaller z is higher.
        const Vec3 target = {tx, ty, CharFxGround(tx, ty, plane, 0.0f) - kCharFxMissileDrop};
        if (file != 0 && file <= kFileMaxId) {
            const FileIdName name(file);
            AvProjectile *missile = g_avCharEffect.launch(name.name, start, target, time, 0);
            if (missile && c->missileStreakKind) {
                if (c->missileStreakKind < kAvStreakKinds)
                    AvProjSetStreak(missile, c->missileStreakKind);
                else
                    AvLogPrintf(2, "Missile streak kind %u of agent %u unknown", c->missileStreakKind, c->agentId);
            }
        }
        if (c->stance == kCharFxBowStance && time > 0.25f)
            AvSoundWhoosh(start, target, time, loud);
    }
    // Set on every path, even when no missile could be made, so the event with this key still
    // comes. The time was made finite and not negative above.
    CharAddTimer(c, time, kCharEvtMissile, key, 0);
}

void CharDrawStreak(AvChar *c, uint32_t style, float duration) {
    // Written as a negated comparison so that NaN is turned away too. Infinity passes here and is
    // caught and logged by the limit below.
    if (!(duration > 0.0f) || !(c->flags & kAvFlagDrawn))
        return;
    if (style >= kConstStreakCount || !(duration < kCharFxStreakLimit)) {
        AvLogPrintf(2, "Weapon streak of agent %u (style %u, %g s) not drawn", c->agentId, style, double(duration));
        return;
    }
    HModel weapon{};
    if (c->mainHandType == kCharFxNoItem) {
        // The character's own handle is duplicated because the handle in weapon is closed at the
        // end. Without the copy that close would take the character's model handle away.
        if (c->model)
            weapon = HandleAs<HModel>(HandleDuplicate(HandleOf(c->model)));
    } else {
        const HComposite composite = c->transformKey ? c->transformComposite : c->composite;
        if (composite)
            weapon = CpsGetSlotModel(composite, 0);
    }
    if (!weapon)
        return;
    AvStreakCreate(style, weapon, duration, kAvStreakDetached);
    HandleCloseClear(&weapon);
}

void CharFootstep(AvChar *c, uint32_t foot) {
    const MapPoint point{c->position.x, c->position.y, c->plane};
    const uint32_t controlled = c->charFlags & kCharFlagControlled;
    uint32_t surface;
    // Water overrides the footprint map with surface 36 when deep and 32 otherwise, except on the
    // one map that keeps its mapped surfaces.
    if ((c->charFlags & kCharFlagInWater) && g_avWorld.mapId() != kCharFxNoWaterSurfaceMap)
        surface = (c->charFlags & kCharFlagDeepWater) ? 36 : 32;
    else
        surface = g_avFootprintMap.surfaceKind(point);
    if (controlled) {
        // The splash is placed 0.06 of the velocity ahead: at 100 units per second along x it lies
        // 6 units in front.
        const Vec3 at = {c->position.x + kCharFxStepLead * c->velocity.x, c->position.y + kCharFxStepLead * c->velocity.y,
                         c->position.z + kCharFxStepLead * c->velocity.z};
        CharFxSpawnAt(c, CharFxStepSplash(surface), at, 0);
    }
    // This default must come after the splash. Set earlier, an unknown surface on plane 0 would
    // become 4 and draw the splash of that surface.
    if (surface == 0)
        surface = c->plane != 0 ? 12 : 4;
    // Surface kinds step by 4, so 36 gives row 9 and 44 gives row 11. Kinds 1 to 3 would give 0
    // and use row 1 instead.
    const uint32_t row = surface / 4 ? surface / 4 : 1;
    if (c->model)
        AvSoundModelSlot(c->model, foot, c->copy.primaryProfession, row, c->position, controlled);
    AvSoundHitMaterial(foot ? 1 : 0, CharGetHitFlags(c, 3) | CharGetHitFlags(c, 2), c->position, controlled);
    Vec3 at = c->position;
    if ((c->flags & kAvFlagDrawn) && c->model) {
        Vec3 link;
        // The print goes to the foot's link point when the model is drawn and has one, and
        // otherwise to the character's position.
        if (g_avTrail.linkPoints(c->model, foot ? kCharFxFootLink1 : kCharFxFootLink0, 1, &link))
            at = link;
    }
    // Selects prints 0 and 1 with the appearance flag and 2 and 3 without it; the foot picks one
    // of the two.
    const uint32_t pair = (c->charFlags & kCharFlagAppearance6) ? 0 : 2;
    const AvFootprintStep step = {{c->facing[0], c->facing[1]}, c->scale, pair + (foot ? 1u : 0u)};
    AvFootprintAdd(point, at, step);
}

void CharWaterEnter(AvChar *c) {
    if (!(c->charFlags & kCharFlagControlled))
        return;
    const uint32_t kind = g_avCharEffect.waterKind();
    if (kind > 3)
        return;
    if (const uint32_t splash = kCharFxSplashFiles[kind])
        CharSpawnEffectNamed(c, FileIdName(splash).name, c->agentId);
    if (const uint32_t ripple = kCharFxRippleFiles[kind]) {
        const uint32_t sequence = (c->actionState & kCharStateMoving) ? kCharRippleMoving : kCharRippleStanding;
        // The ripple is keyed to the agent and has no end time, so that CharGhostLoopMoving can
        // find it to change its sequence and CharGhostLoopStop to end it.
        CharSpawnSequenceEffect(c, FileIdName(ripple).name, c->agentId, sequence, INFINITY, kAvGhostKeyed);
    }
}

void CharGhostLoopMoving(AvChar *c, uint32_t moving) {
    if (!(c->charFlags & kCharFlagInWater) || !c->agentId)
        return;
    if (AvGhost *ghost = AvGhostFindByAgent(c->agentId))
        AvGhostPlaySequence(ghost, moving ? kCharRippleMoving : kCharRippleStanding);
}

void CharGhostLoopStop(AvChar *c) {
    if (!c->agentId)
        return;
    // An ending ghost leaves the keyed table, so each pass finds the next.
    while (AvGhost *ghost = AvGhostFindByAgent(c->agentId))
        AvGhostEndAt(ghost, 0.0f);
    // Ending the live ghosts is not enough: a ripple still waiting for its file would otherwise
    // start after the loop was stopped.
    CharSpawnLoopsForget(c);
}
