// What every avatar inherits: following its agent (turning, moving, standing
// on the ground), the model's orientation, the distance fade, the flag word
// with its name plate notices, selection marks, floating texts and the
// upright cylinder hit test.
#include <cmath>

#include "Avatar/AvInt.h"
#include "Base/files/File.h"
#include "Base/rtl/Log.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Gadget/GdCliApi.h"
#include "Client/Mission/MsnApi.h"
#include "Const/ConstApi.h"
#include "Engine/Frame/FrApi.h"

namespace {

constexpr float kAvSnapAngle = 0.017453292f;  // one degree
// A half turn (pi) starts at 20 radians per second and slows as the remaining angle shrinks. Below
// pi / 4 the product drops under kAvMinTurnRate, so the floor of 5 finishes the turn.
constexpr float kAvTurnRate = 6.3661976f;     // 20 / pi per second
constexpr float kAvMinTurnRate = 5.0f;

// Read by AvAgentFloatSkill alone: nonzero sends icon mode 2, zero sends 1.
uint32_t g_avFloatTextStyle = 0;

void AvDefaultAgentState(AgentPosition *out, AgentId agent) {
    AgGetAgentState(out, agent);
}
void AvDefaultAgentDirection(float xy[2], AgentId agent) {
    AgGetAgentDirection(xy, agent);
}
void AvDefaultAgentVelocity(float xy[2], AgentId agent) {
    AgGetAgentVelocity(xy, agent);
}
uint32_t AvDefaultAgentIsValid(AgentId agent) {
    return AgAgentTestFlag(agent);
}
uint32_t AvDefaultAgentType(AgentId agent) {
    uint32_t type = 0, data = 0;
    return AgGetAgent(agent, &type, &data) ? type : 0;
}
int AvDefaultQueryAltitude(const MapPoint &point, float *altitude, float radius, Vec3 *normal) {
    // With no map loaded this reports failure and leaves the outputs untouched, which makes
    // AvAgentGroundAltitude keep its last good altitude.
    return MapIsLoaded() ? MapQueryAltitude(point, altitude, radius, normal) : 0;
}
uint32_t AvDefaultMapId() {
    return MsCliGetMapId();
}
uint32_t AvDefaultInstanceType() {
    return MsCliGetInstanceType();
}
uint32_t AvDefaultIsObserving() {
    return MsCliIsObserving();
}
AgentId AvDefaultOwnPlayerAgent() {
    const uint32_t player = MsCliGetOwnPlayerNumber();
    // Player number 0 means there is no own player, and the answer is then agent 0.
    return player ? ChCliPlayerGetAgentId(player) : 0;
}
uint32_t AvDefaultMapMarker(uint32_t index, float *x, float *y, uint32_t *plane) {
    // Cleared first because the three outputs are written whether or not the marker is found.
    ChCliMapMarkerInfo marker{};
    const uint32_t found = ChCliGetMapMarker(index, &marker);
    *x = marker.x;
    *y = marker.y;
    *plane = marker.plane;
    return found;
}
uint32_t AvDefaultGadgetDef(uint32_t kind, AvGadgetDef *out) {
    // An unknown kind still writes a cleared definition, so the caller never reads stale fields
    // after a 0 result.
    const GdCliGadgetDef *def = GdCliGadgetFindDef(kind);
    *out = def ? AvGadgetDef{def->modelFileId, def->flags, def->scale} : AvGadgetDef{};
    return def ? 1 : 0;
}
TextString AvDefaultGadgetName(AgentId agent) {
    return GdCliGadgetFindName(agent);
}
TextString AvDefaultText(AgentId) {
    return nullptr;
}
uint32_t AvDefaultItemData(uint32_t itemId, ItCliItemData *out) {
    const ItCliItemData *data = ItCliItemGetData(itemId);
    if (!data) {
        *out = {};
        return 0;
    }
    *out = *data;
    return 1;
}
TextString AvDefaultItemText(uint32_t, uint32_t) {
    return nullptr;
}
// The mission client keeps team entries (MsCliTeamApi.h), but the avatars
// do not ask them yet: no key has a colour or an emblem here.
uint32_t AvDefaultMissionTeam(uint32_t, uint32_t *color, const CpsEmblem **emblem) {
    *color = 0;
    *emblem = nullptr;
    return 0;
}
const uint32_t *AvDefaultVisBits(uint32_t set, uint32_t level) {
    return MapVisGetCellBits(set, level);
}
int AvDefaultTerrainHit(const Vec3 &from, const Vec3 &to, float *fraction) {
    return MapIsLoaded() ? MapIntersectTerrain(from, to, fraction) : 0;
}
void AvDefaultAdvanceAgents(int32_t milliseconds) {
    AgAdvanceTime(milliseconds);
}
void AvDefaultRemoveAllAgents() {
    AgRemoveAllAgents(1);
}

// The entries are positional and must follow the member order of AvWorldQueries. AvDefaultItemText
// fills two neighbouring slots on purpose of position, so a swap between functions of the same
// signature would compile unnoticed.
constexpr AvWorldQueries kAvWorldDefaults = {
    AvDefaultAgentState,    AvDefaultAgentDirection, AvDefaultAgentVelocity, AvDefaultAgentIsValid,
    AvDefaultAgentType,     AvDefaultQueryAltitude,  AvDefaultMapId,         AvDefaultInstanceType,
    AvDefaultIsObserving,   AvDefaultOwnPlayerAgent, AvDefaultMapMarker,     AvDefaultGadgetDef,
    AvDefaultGadgetName,          AvDefaultItemData,       AvDefaultItemText,      AvDefaultItemText,
    AvDefaultText,          AvDefaultMissionTeam,    AvDefaultVisBits,        AvDefaultTerrainHit,    AvDefaultAdvanceAgents,
    AvDefaultRemoveAllAgents,
};

Vec3 AvCross(const Vec3 &a, const Vec3 &b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

void AvNormalize(Vec3 *v) {
    const float length = std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z);
    // A zero vector is left as it is, which avoids dividing by zero.
    if (length > 0.0f)
        *v = {v->x / length, v->y / length, v->z / length};
}

// The agent's facing, (1, 0) when it has none.
void AvAgentTargetFacing(AgentId agent, float out[2]) {
    g_avWorld.agentDirection(out, agent);
    // Only an exact zero pair is replaced. The turning and orientation code needs a facing with
    // length, since AvOrientVectors divides by its square.
    if (out[0] == 0.0f && out[1] == 0.0f) {
        out[0] = 1.0f;
        out[1] = 0.0f;
    }
}

#if VD_TEST_BUILD
CArray<AvPlateNoticeForTest> g_avPlateNotices;
#endif

void AvPostNamePlateHide(const AvAgent *avatar) {
#if VD_TEST_BUILD
    ArrayPush(&g_avPlateNotices, AvPlateNoticeForTest{UI_MSG_NAME_PLATE_HIDE, avatar->agentId, 0, 0, 0});
#endif
    FrPostUi<UI_MSG_NAME_PLATE_HIDE>(avatar->agentId);
}

// Hidden beats everything. Otherwise any bit of 0x598 shows the plate by itself; without one, the
// avatar must be not foreign, pass the automatic name filter and be near the focus, all three at
// once.
uint32_t AvPlateShown(uint32_t w) {
    return !(w & kAvFlagHidden) &&
           ((w & 0x598) || (!(w & kAvFlagForeign) && (w & kAvFlagAutoNameFilter) && (w & kAvFlagNearFocus)));
}

// True when the plate is up through the automatic route alone, with no bit of 0x598 asking for it.
uint32_t AvPlateAutomatic(uint32_t w) {
    return AvPlateShown(w) && !(w & 0x598);
}

// Selection outranks the primary marker: -4 when selected, -5 with only the primary marker, -6
// with neither.
int32_t AvPlateStyle(uint32_t w) {
    return (w & kAvFlagSelected) ? -4 : -6 + ((w & kAvFlagPrimaryMarker) ? 1 : 0);
}

TextString AvSkillNameText(uint32_t skillId) {
    // The id is checked before the constant table is read; an id past the end gives a null text.
    return skillId < kConstSkillCount ? TextEncodeId(ConstGetSkill(skillId)->nameId) : nullptr;
}

uint32_t AvFloatAllowed(const AvAgent *avatar) {
    // The test uses alphaLimit, not the current alpha, so distance counts through kAvFadeEnd only.
    // A limit of 0 or 1 suppresses the texts even close up.
    return AvManagerIsShown() && AvDistanceToViewer(avatar->position) <= kAvFadeEnd && avatar->alphaLimit >= 2;
}

void AvMarkerRelease(AvAgent *avatar) {
    HandleCloseClear(&avatar->marker);
}

void AvMarkerCreate(AvAgent *avatar, uint32_t kind) {
    // This return comes before the old marker is released, so a caller that needs the old one gone
    // must release it first, as AvAgentSetPrimaryMarker does.
    if (!AvManagerIsShown())
        return;
    // The first word is a packed colour and the second is passed to SelCreateMarker. These values
    // stand unless MarkerColor overwrites them.
    uint32_t color[2] = {0, 2};
    avatar->MarkerColor(kind, color);
    // An avatar holds a single marker handle, so the old one is closed before the field is
    // overwritten.
    AvMarkerRelease(avatar);
    avatar->marker = SelCreateMarker(color[1], avatar->radius);
    if (!avatar->marker)
        return;
    MapOverlaySetPosition(avatar->marker, MapOverlayPosition{avatar->position.x, avatar->position.y, avatar->plane, 0},
                          Vec2{avatar->facing[0], avatar->facing[1]});
    // The top byte of the packed word moves to the end: 0x80FF4020 becomes FF, 40, 20, 80.
    const uint8_t argb[4] = {uint8_t(color[0] >> 16), uint8_t(color[0] >> 8), uint8_t(color[0]),
                             uint8_t(color[0] >> 24)};
    MapOverlaySetColor(avatar->marker, argb);
}

}  // namespace

// The avatar code reads agents, map and mission state through this table, so replacing an entry
// redirects every call made through it. AvWorldQueriesReset puts the defaults back.
AvWorldQueries g_avWorld = kAvWorldDefaults;

#if VD_TEST_BUILD
CArray<AvPlateNoticeForTest> *AvPlateNoticesForTest() {
    return &g_avPlateNotices;
}
#endif

void AvWorldQueriesReset() {
    g_avWorld = kAvWorldDefaults;
}

namespace IAgentView {

CAgent::CAgent(AgentId id, uint32_t kind) : agentId(id), category(kind) {
    ListInitOffset(&attached, offsetof(AttachedObject, link));
    PartitionEntryInit(&partition);
    ListLinkInitOffset(&kindLink, kAvKindLinkOffset);
    ListLinkInitOffset(&cycleLink, kAvCycleLinkOffset);
    // Infinity equals no real coordinate, so the first ground query can't be mistaken for a cache
    // hit.
    groundCacheX = groundCacheY = __builtin_huge_valf();
    if (id) {
        AgentPosition state;
        g_avWorld.agentState(&state, id);
        // The altitude is only a placeholder here. AvAgentSetModel looks up the ground, because
        // Update skips that step for an agent standing still on plane 0.
        position = {state.x, state.y, 0.0f};
        plane = state.plane;
        AvAgentTargetFacing(id, facing);
        // The angle and the facing vector describe the same direction and have to start in step;
        // AvAgentTurnStep measures from the angle and compares the vectors.
        heading = std::atan2(facing[1], facing[0]);
        forward = {facing[0], facing[1], 0.0f};
    }
    // The bit is set directly, not through AvAgentSetFlags, so no name plate notice goes out
    // during construction.
    if (!AvManagerIsShown())
        flags |= kAvFlagHidden;
}

CAgent::~CAgent() {
    // The owner of the target cycler must take the avatar out before deleting it.
    ASSERTMSG(!ListLinkIsLinked(&cycleLink), "avatar deleted while in the target cycler");
    HandleCloseClear(&model);
    AvMarkerRelease(this);
    // A plate that is still up has to be taken down now, while the agent id and flags that
    // identify it are available.
    if (AvPlateShown(flags))
        AvPostNamePlateHide(this);
    ListLinkUnlink(&kindLink);
    ListLinkInit(&kindLink);
    ListLinkUnlink(&cycleLink);
    ListLinkInit(&cycleLink);
    ListUnlinkAll(&attached);
}

void CAgent::MarkerColor(uint32_t, uint32_t out[2]) {
    out[0] = 0;
    out[1] = 2;
}

// Cleared records are the default. AvAgentNotifyNamePlate posts no show or update when the name
// has no text.
void CAgent::NamePlate(NamePlateRecord *name, NamePlateRecord *title) {
    *name = {};
    *title = {};
}

void CAgent::Update(float elapsed) {
    // 1. Turn towards the agent's facing.
    float target[2];
    AvAgentTargetFacing(agentId, target);
    uint32_t turned = 0;
    const uint32_t turnFlags = AvAgentTurnStep(&heading, facing, target, elapsed, &turned);
    // Both turn bits are rebuilt on each update and drop out once the facing matches. They don't
    // affect the plate, so the notifying setter is bypassed.
    flags = (flags & ~(kAvFlagTurnUp | kAvFlagTurnDown)) | turnFlags;
    // 2. Move with the agent.
    AgentPosition state;
    g_avWorld.agentState(&state, agentId);
    uint32_t moved = 0;
    // The comparison is exact, and velocity must already be zero. After a stop, one update
    // therefore takes the other branch to clear the velocity, and the next one rests here. An
    // agent on another plane never rests, which lets a failed ground query be tried again.
    if (state.x == position.x && state.y == position.y && velocity.x == 0.0f && velocity.y == 0.0f &&
        velocity.z == 0.0f && state.plane == 0) {
        // Standing still on the ground: nothing moves.
    } else {
        if (state.x == position.x && state.y == position.y) {
            velocity = {};
        } else {
            float agentVelocity[2];
            g_avWorld.agentVelocity(agentVelocity, agentId);
            // Averaging with the previous value smooths changes: from rest, a steady agent
            // velocity of 100 gives 50, then 75, then 87.5.
            velocity.x = (agentVelocity[0] + velocity.x) * 0.5f;
            velocity.y = (agentVelocity[1] + velocity.y) * 0.5f;
        }
        // This has to be worked out before plane and position are overwritten below.
        moved = state.x != position.x || state.y != position.y || state.plane != plane;
        plane = state.plane;
        position.x = state.x;
        position.y = state.y;
        const float z = AvAgentGroundAltitude(this, MapPoint{position.x, position.y, plane}, nullptr);
        moved |= z != position.z;
        position.z = z;
    }
    // 3. Place the model.
    if ((turned || moved) && model)
        AvAgentPlaceModel(this);
    // 4. Near the focus.
    if (g_av.manager) {
        // Measured after the move, with altitude included. The flag is touched only when the
        // answer changes, and that change can show or hide an automatic name plate.
        const Vec3 &focus = g_av.manager->focus;
        const float dx = position.x - focus.x, dy = position.y - focus.y, dz = position.z - focus.z;
        const uint32_t near = dx * dx + dy * dy + dz * dz < kAvFocusDistanceSq;
        if (near != ((flags & kAvFlagNearFocus) != 0))
            AvAgentSetFlags(this, kAvFlagNearFocus, near);
    }
    // 5. The marker follows.
    if (marker)
        MapOverlaySetPosition(marker, MapOverlayPosition{position.x, position.y, plane, 0}, Vec2{facing[0], facing[1]});
}

uint32_t CAgent::RayHit(const Vec3 &origin, const Vec3 &direction, float, float *distance) {
    // A fully faded avatar can't be hit.
    if (alpha == 0)
        return 0;
    float r = radius, height = extents[1][1];
    // Items get a more generous target: a radius of 10 and height of 12 are tested as 15 and 25.
    if (category == kAvCategoryItem) {
        r *= 1.5f;
        height = std::fmax(height, 25.0f);
    }
    const float center[2] = {position.x, position.y};
    // Up is negative z, so the cylinder's top is position.z minus the height and its foot is
    // position.z.
    const float shape[3] = {r, position.z - height, position.z};
    return AvRayHitsCylinder(center, origin, shape, direction, distance);
}

uint32_t CAgent::Filter(uint32_t filter, uint32_t *weight) {
    *weight = 0;
    // The category is used as a bit mask; the result is the overlap with the filter, zero when the
    // avatar isn't wanted.
    return category & filter;
}

}  // namespace IAgentView

// ---------------------------------------------------------------------------
// Turning, ground and orientation
// ---------------------------------------------------------------------------
uint32_t AvAgentTurnStep(float *heading, float facing[2], const float target[2], float elapsed, uint32_t *turned) {
    *turned = 0;
    // Exact equality works as the end test because the snap below copies the target's own values
    // into the facing.
    if (facing[0] == target[0] && facing[1] == target[1])
        return 0;
    float delta = std::atan2(target[1], target[0]) - *heading;
    // Wrapping picks the shorter way round: from heading 3.0 to -3.0 the raw difference is -6.0,
    // which becomes about 0.28.
    AvWrapAngle(&delta);
    *turned = 1;
    const uint32_t turnFlags = delta > 0.0f ? kAvFlagTurnUp : kAvFlagTurnDown;
    if (delta > -kAvSnapAngle && delta < kAvSnapAngle) {
        facing[0] = target[0];
        facing[1] = target[1];
        *heading = std::atan2(target[1], target[0]);
        return turnFlags;
    }
    // The step is capped at the remaining angle so it can't overshoot. With pi / 2 left the rate
    // is 10, so 0.05 seconds turn 0.5 radians. With 0.1 left the floor would give 0.25, the cap
    // makes it 0.1, and the next call snaps.
    float step;
    if (delta > 0.0f)
        step = std::fmin(elapsed * std::fmax(delta * kAvTurnRate, kAvMinTurnRate), delta);
    else
        step = std::fmax(elapsed * std::fmin(delta * kAvTurnRate, -kAvMinTurnRate), delta);
    float h = *heading + step;
    AvWrapAngle(&h);
    *heading = h;
    // The facing is rebuilt from the angle, so it keeps unit length however many steps are taken.
    facing[0] = std::cos(h);
    facing[1] = std::sin(h);
    return turnFlags;
}

float AvAgentGroundAltitude(AvAgent *avatar, const MapPoint &point, Vec3 *normal) {
    // The key is the point of the last successful query. Returning to that point after a failure
    // elsewhere reuses the stored altitude on plane 0, while on other planes the failed flag
    // forces a new query.
    const uint32_t cached = point.x == avatar->groundCacheX && point.y == avatar->groundCacheY &&
                            static_cast<int32_t>(point.plane) == avatar->groundCachePlane &&
                            (point.plane == 0 || !(avatar->flags & kAvFlagGroundFailed));
    if (!cached) {
        float altitude = 0.0f;
        // Starts from the last normal, so a query that succeeds without writing one keeps the old
        // value.
        Vec3 n = avatar->groundNormal;
        if (g_avWorld.queryAltitude(point, &altitude, 0.25f * avatar->radius, &n)) {
            avatar->groundCacheX = point.x;
            avatar->groundCacheY = point.y;
            avatar->groundCachePlane = static_cast<int32_t>(point.plane);
            // With up as negative z, subtracting 1 places the avatar one unit above the surface.
            avatar->groundAltitude = altitude - 1.0f;
            avatar->groundNormal = n;
            avatar->flags &= ~kAvFlagGroundFailed;
        } else {
            // The cache key, altitude and normal stay as they were, so the caller gets the last
            // good ground instead of zero.
            avatar->flags |= kAvFlagGroundFailed;
        }
    }
    if (normal)
        *normal = avatar->groundNormal;
    return avatar->groundAltitude;
}

void AvOrientVectors(const float facing[2], const Vec3 &n, uint32_t pitch, uint32_t align, Vec3 *forward,
                     Vec3 *up) {
    *forward = {facing[0], facing[1], 0.0f};
    *up = {0.0f, 0.0f, -1.0f};
    if (!pitch && !align)
        return;
    // Full alignment takes the ground normal as up, so the model leans sideways as well as
    // forwards; it wins when both options are set.
    if (align) {
        *up = n;
    } else {
        // Pitch alone keeps only the part of the normal that lies along the facing. For facing (1,
        // 0), a normal of (0.6, 0, -0.8) gives that same up vector, while a purely sideways slope
        // of (0, 0.6, -0.8) leaves up at (0, 0, -1).
        const float m = n.x * forward->x + n.y * forward->y + n.z * forward->z;
        const float f2 = forward->x * forward->x + forward->y * forward->y + forward->z * forward->z;
        up->x = forward->x * m / f2;
        up->y = forward->y * m / f2;
        // The clamp stops rounding from putting a negative number under the root; the minus sign
        // keeps the vector pointing up.
        up->z = -std::sqrt(std::fmax(0.0f, 1.0f - up->x * up->x - up->y * up->y));
    }
    // The new forward is perpendicular to up and keeps the horizontal heading. Up (0.6, 0, -0.8)
    // with facing (1, 0) gives (0.8, 0, 0.6), which runs down the slope.
    const float fx = forward->x, fy = forward->y;
    *forward = {-fx * up->z, -fy * up->z, fx * up->x + fy * up->y};
    AvNormalize(forward);
}

void AvAgentOrient(AvAgent *avatar, Vec3 *forward, Vec3 *up) {
    // The normal comes from the last ground query, so the altitude should be refreshed before
    // orienting.
    const uint32_t pitch = avatar->model && (ModelGetSkeletonFlags(avatar->model) & 0x8);
    AvOrientVectors(avatar->facing, avatar->groundNormal, pitch, avatar->flags & kAvFlagGroundAlign, forward, up);
}

void AvAgentPlaceModel(AvAgent *avatar) {
    Vec3 forward, up;
    AvAgentOrient(avatar, &forward, &up);
    // Stored even without a model, so the avatar's own vectors stay current.
    avatar->forward = forward;
    avatar->up = up;
    if (!avatar->model)
        return;
    // The operand order sets the side: forward (1, 0, 0) and up (0, 0, -1) give right (0, 1, 0).
    Vec3 right = AvCross(forward, up);
    AvNormalize(&right);
    // The two vectors passed are the y and z components gathered across right, forward and up, not
    // two of the axes themselves.
    ModelSetPositionUp(avatar->model, avatar->position, Vec3{right.y, forward.y, up.y},
                       Vec3{right.z, forward.z, up.z});
}

// ---------------------------------------------------------------------------
// Model, scale, velocity and link points
// ---------------------------------------------------------------------------
HModel AvModelCreateFromFileId(uint32_t fileId, const Vec3 &position, uint32_t flags) {
    // An id of 0 or beyond the file range yields a null handle without trying to create a model.
    if (fileId == 0 || fileId > kFileMaxId)
        return HModel{};
    return ModelCreate(FileIdName(fileId).name, position, flags, nullptr);
}

void AvAgentSetModel(AvAgent *avatar, HModel model) {
    // A null model just clears the old one; extents and radius keep their previous values.
    HandleCloseClear(&avatar->model);
    if (!model)
        return;
    // The avatar holds its own duplicate, so the caller still owns the handle it passed in.
    avatar->model = HandleAs<HModel>(HandleDuplicate(HandleOf(model)));
    for (uint32_t i = 0; i < 3; ++i) {
        float r = 0.0f, top = 0.0f, bottom = 0.0f;
        ModelGetExtents(avatar->model, i, &r, &top, &bottom);
        avatar->extents[i][0] = r * avatar->scale;
        avatar->extents[i][1] = (top - bottom) * avatar->scale;
    }
    // The middle set of extents also serves the hit test and link point. The radius must be set
    // before the ground lookup, which searches with a quarter of it.
    avatar->radius = avatar->extents[1][0];
    avatar->position.z =
        AvAgentGroundAltitude(avatar, MapPoint{avatar->position.x, avatar->position.y, avatar->plane}, nullptr);
    AvAgentPlaceModel(avatar);
    // AvAgentDistanceFade sends alpha only when it changes, so a new model has to be given the
    // current value here.
    if (avatar->alpha != 255)
        ModelSetAlpha(avatar->model, avatar->alpha);
}

void AvAgentReleaseModel(AvAgent *avatar) {
    ASSERTMSG(avatar->model, "avatar has no model to release");
    // Ownership passes to the manager. Clearing the field without closing it keeps the destructor
    // from closing the same handle.
    AvManagerReleaseLater(avatar->model);
    avatar->model = HModel{};
}

void AvAgentSetScale(AvAgent *avatar, float scale, uint32_t apply) {
    // Zero is read as 1, which also keeps the stored scale from becoming a zero divisor on the
    // next call.
    if (scale == 0.0f)
        scale = 1.0f;
    // Sizes already include the old scale, so only the ratio is applied: going from 1 to 2 and
    // back takes a radius of 10 to 20 and back to 10.
    const float factor = scale / avatar->scale;
    for (auto &pair : avatar->extents) {
        pair[0] *= factor;
        pair[1] *= factor;
    }
    avatar->radius *= factor;
    avatar->scale = scale;
    if (apply && avatar->model)
        ModelSetScale(avatar->model, scale);
}

void AvAgentSetGroundAlign(AvAgent *avatar, uint32_t on) {
    if (on)
        avatar->flags |= kAvFlagGroundAlign;
    else
        avatar->flags &= ~kAvFlagGroundAlign;
    // Placed at once, since Update doesn't place an avatar that neither turns nor moves.
    AvAgentPlaceModel(avatar);
}

void AvAgentGetVelocity(AvAgent *avatar, Vec3 *out) {
    const float ground =
        AvAgentGroundAltitude(avatar, MapPoint{avatar->position.x, avatar->position.y, avatar->plane}, nullptr);
    // Vertical velocity is derived from the gap to the ground: 2 units below gives 20, above gives
    // a negative value. It is stored too, and a nonzero value keeps Update from treating the
    // avatar as at rest.
    avatar->velocity.z = 10.0f * (avatar->position.z - ground);
    *out = avatar->velocity;
}

void AvAgentGetLinkPoint(AvAgent *avatar, uint32_t linkId, Vec3 *out) {
    if ((avatar->flags & kAvFlagDrawn) && avatar->model && AvUtilGetLinkPosition(avatar->model, linkId, out))
        return;
    *out = avatar->position;
    // The fallback is the middle of the body: a height of 40 lowers z by 20, which is upwards.
    out->z -= 0.5f * avatar->extents[1][1];
}

// ---------------------------------------------------------------------------
// Distance fade
// ---------------------------------------------------------------------------
uint32_t AvFadeAlpha(float d, uint32_t limit) {
    if (d > kAvFadeEnd)
        return 0;
    if (d <= kAvFadeStart)
        return limit;
    // The factor is 1 / 250, so the loss reaches the whole limit 250 units past the fade start.
    // With a limit of 255, 100 units past it lose 102 and leave 153.
    const long loss = std::lround((d - kAvFadeStart) * static_cast<float>(limit) * 0.004f);
    // Checked before subtracting, because the unsigned result would wrap round.
    return loss >= static_cast<long>(limit) ? 0 : limit - static_cast<uint32_t>(loss);
}

void AvAgentDistanceFade(AvAgent *avatar) {
    uint32_t limit = avatar->alphaLimit;
    // Cinematics lift the avatar's own limit but not the distance fade; a translucent avatar keeps
    // its limit.
    if (AvManagerTestFlags(kAvManagerCinematic) && !(avatar->flags & kAvFlagTranslucent))
        limit = 255;
    const uint32_t alpha = AvFadeAlpha(AvDistanceToViewer(avatar->position), limit);
    if (alpha != avatar->alpha) {
        avatar->alpha = static_cast<uint8_t>(alpha);
        if (avatar->model)
            ModelSetAlpha(avatar->model, alpha);
    }
}

// ---------------------------------------------------------------------------
// Flags, name plates, selection
// ---------------------------------------------------------------------------
void AvAgentNotifyNamePlate(AvAgent *avatar, uint32_t oldFlags, uint32_t newFlags, uint32_t forced) {
    const uint32_t wasShown = AvPlateShown(oldFlags), shown = AvPlateShown(newFlags);
    if (wasShown && !shown) {
        AvPostNamePlateHide(avatar);
        return;
    }
    if (!shown)
        return;
    const uint32_t automatic = AvPlateAutomatic(newFlags);
    // Nothing is sent when the style and the automatic state are both unchanged, unless the caller
    // forces it.
    if (!forced && wasShown && AvPlateStyle(oldFlags) == AvPlateStyle(newFlags) &&
        AvPlateAutomatic(oldFlags) == automatic)
        return;
    IAgentView::NamePlateRecord name{}, title{};
    IAgentView::NamePlateRecord *titleOut = &title;
    IAgentView::NamePlateRecord ignored{};
    // Only a selected avatar sends a title. The hook still gets a valid record to fill, but that
    // one is thrown away and the message's title stays empty.
    if (!(newFlags & kAvFlagSelected))
        titleOut = &ignored;
    avatar->NamePlate(&name, titleOut);
    if (!name.text)
        return;
    // Emphasis is set by the name's flags, by a plate that isn't automatic, or by the primary
    // marker. It fills two fields of the message.
    const uint32_t emphasis = name.flags || !automatic || (newFlags & kAvFlagPrimaryMarker);
    const AvNamePlateMsg record = {avatar->agentId,
                                   emphasis,
                                   emphasis,
                                   name.text,
                                   AvPlateStyle(newFlags),
                                   (automatic && !(newFlags & kAvFlagPrimaryMarker)) ? name.autoColor : name.color,
                                   name.value,
                                   (newFlags & kAvFlagSelected) ? 0x100u : 0u,
                                   title.text,
                                   title.color,
                                   title.value};
#if VD_TEST_BUILD
    const uint32_t code = wasShown ? UI_MSG_NAME_PLATE_UPDATE : UI_MSG_NAME_PLATE_SHOW;
    ArrayPush(&g_avPlateNotices, AvPlateNoticeForTest{code, avatar->agentId, static_cast<int32_t>(record.style),
                                                      static_cast<uint32_t>(record.color), emphasis});
#endif
    if (wasShown)
        FrPostUi<UI_MSG_NAME_PLATE_UPDATE>(&record);
    else
        FrPostUi<UI_MSG_NAME_PLATE_SHOW>(&record);
}

void AvAgentSetFlags(AvAgent *avatar, uint32_t bits, uint32_t on) {
    const uint32_t old = avatar->flags;
    const uint32_t next = on ? old | bits : old & ~bits;
    if (next == old)
        return;
    // Stored before the notice, so the NamePlate hook sees the new flags. The early return above
    // means repeated calls post nothing.
    avatar->flags = next;
    AvAgentNotifyNamePlate(avatar, old, next, 0);
}

void AvAgentSetSelected(AvAgent *avatar, uint32_t on) {
    AvAgentSetFlags(avatar, kAvFlagSelected, on);
    // The own player's model gets no selection effect, though removing it below doesn't make that
    // distinction.
    const uint32_t player = avatar->agentId == AvManagerGetPlayerAgent();
    if (on) {
        if (!player && avatar->model)
            ModelAddEffect(avatar->model, 5);
        // The primary marker has priority over the shared marker handle, so selecting or
        // deselecting leaves it alone.
        if (!(avatar->flags & kAvFlagPrimaryMarker))
            AvMarkerCreate(avatar, 0);
    } else {
        if (avatar->model)
            ModelRemoveEffect(avatar->model, 5);
        if (!(avatar->flags & kAvFlagPrimaryMarker))
            AvMarkerRelease(avatar);
    }
}

void AvAgentSetPrimaryMarker(AvAgent *avatar, uint32_t on) {
    AvAgentSetFlags(avatar, kAvFlagPrimaryMarker, on);
    // Released first because AvMarkerCreate may return without touching the old marker. Removing
    // the primary marker then brings back the selection marker if the avatar is still selected.
    AvMarkerRelease(avatar);
    if (on)
        AvMarkerCreate(avatar, 1);
    else if (avatar->flags & kAvFlagSelected)
        AvMarkerCreate(avatar, 0);
}

void AvAgentSetSecondaryMarker(AvAgent *avatar, uint32_t on) {
    AvAgentSetFlags(avatar, kAvFlagSecondaryMarker, on);
}

void AvAgentSetTranslucent(AvAgent *avatar, uint32_t on) {
    AvAgentSetFlags(avatar, kAvFlagTranslucent, on);
}

void AvAgentSetBaseAlpha(AvAgent *avatar, uint8_t alpha) {
    // Takes effect at the next AvAgentDistanceFade; a value below 2 also stops floating texts at
    // once.
    avatar->alphaLimit = alpha;
}

// ---------------------------------------------------------------------------
// Floating texts
// ---------------------------------------------------------------------------
void AvSetFloatTextStyle(uint32_t on) {
    g_avFloatTextStyle = on;
}

void AvAgentFloatText(AvAgent *avatar, uint32_t a, const void *record, const uint32_t *word, uint32_t d,
                      uint32_t e) {
    ASSERTMSG(record, "float text without record");
    if (!AvFloatAllowed(avatar))
        return;
    // A null word is sent as 0. The record goes out as an address, not as a copy of its contents.
    const uintptr_t message[6] = {avatar->agentId, a, reinterpret_cast<uintptr_t>(record), word ? *word : 0, d, e};
    FrPostUi<UI_MSG_AGENT_FLOAT_TEXT>(message);
}

void AvAgentFloatNumber(AvAgent *avatar, uint32_t a, TextString text, uint32_t b) {
    if (!AvFloatAllowed(avatar))
        return;
    // The second argument, a, goes in the last slot and b in the second; the text sits just before
    // the end.
    const uintptr_t message[10] = {avatar->agentId, b, 0, 0, 0, 0, 0, 0, reinterpret_cast<uintptr_t>(text), a};
    FrPostUi<UI_MSG_AGENT_FLOAT_NUMBER>(message);
}

void AvAgentFloatSkill(AvAgent *avatar, uint32_t skillId, uint32_t value, TextString text, uint32_t d) {
    if (!AvFloatAllowed(avatar))
        return;
    // Same ten slots as AvAgentFloatNumber, with the skill's name in the third. A skill id out of
    // range leaves that name null but is still sent in the seventh slot.
    const uintptr_t message[10] = {avatar->agentId,
                                   d,
                                   reinterpret_cast<uintptr_t>(AvSkillNameText(skillId)),
                                   0,
                                   7,
                                   0,
                                   skillId,
                                   g_avFloatTextStyle ? 2u : 1u,
                                   reinterpret_cast<uintptr_t>(text),
                                   value};
    FrPostUi<UI_MSG_AGENT_FLOAT_NUMBER>(message);
}

void AvAgentFloatLabel(AvAgent *avatar, uint32_t number, uint32_t skill, uint32_t source, uint32_t colour) {
    if (!AvFloatAllowed(avatar))
        return;
    // The game view reads a floating model text's third word as its text's
    // address: a health number there would be read as one. The number goes
    // out as a floating number's record instead ({agent, kind 0, no text,
    // colour, font 0, -, icon, icon mode, the source, the number}).
    const uintptr_t message[10] = {avatar->agentId, 0, 0, colour, 0, 0, skill, 1, source, number};
    FrPostUi<UI_MSG_AGENT_FLOAT_NUMBER>(message);
}
