// The avatar interface by agent id: module switches, queries about any
// avatar, selection and targeting, flags and the click marker, gadget and
// item avatars. The character entries are AvIfaceChar.cpp's.
#include "Avatar/AvKind.h"
#include "Avatar/AvSelInt.h"
#include "Base/rtl/Log.h"
#include "Engine/Services/MsParams.h"

namespace {

// Archive file ids of the flag models by flag index.
constexpr uint32_t kAvFlagModels[8] = {254690, 254695, 254696, 254697, 254695, 254695, 254695, 254695};
constexpr uint32_t kAvClickMarkerModel = 9097;
// Positive infinity as a float. Flags hand it to AvGhostCreateFromFile where the click marker
// hands 0.0f.
constexpr float kAvForever = __builtin_huge_valf();

// Lookup for entries that cannot work without an avatar: the caller dereferences the result at
// once, and the text in what names the entry that was misused. Entries that accept a missing
// avatar call AvManagerGet themselves and test for null.
AvAgent *AvRequire(uint32_t agentId, const char *what) {
    AvAgent *avatar = AvManagerGet(agentId);
    ASSERTMSG(avatar, what);
    return avatar;
}

// Counterpart of AvRequire for gadgets. The launch, fire and trigger entries bypass it and quietly
// do nothing when the gadget is absent.
IAgentView::CGadget *AvRequireGadget(uint32_t agentId) {
    IAgentView::CGadget *gadget = AvManagerGetGadget(agentId);
    ASSERTMSG(gadget, "AvApi: no gadget avatar");
    return gadget;
}

// The result of a targeting step becomes the target.
uint32_t AvTargetResult(AvAgent *avatar) {
    // A step that found nobody gives agent 0, so a failed search also clears the present target
    // instead of keeping it.
    const AgentId agent = avatar ? avatar->agentId : 0;
    SelSetTarget(agent);
    return agent;
}

// Without a manager the step is not run and the old target stays. That differs from a step that
// finds nobody, which sets the target to 0; both cases return 0.
uint32_t AvTargetStepOf(AvAgent *(*step)(uint32_t), uint32_t filter) {
    return g_av.manager ? AvTargetResult(step(filter)) : 0;
}

}  // namespace

#if VD_TEST_BUILD
namespace {
CArray<AvUiPostForTest> &AvUiPosts() {
    static CArray<AvUiPostForTest> *posts = new CArray<AvUiPostForTest>;  // never destroyed: no exit-order race
    return *posts;
}
}  // namespace

CArray<AvUiPostForTest> *AvUiPostsForTest() {
    return &AvUiPosts();
}
#endif

// Sends one UI message whose payload is value. The words are the same payload spelled out for the
// test record; outside test builds they are ignored, so value alone must carry everything the
// receiver needs.
void AvIfacePostUi(uint32_t code, uintptr_t value, const uint32_t *words, uint32_t count) {
#if VD_TEST_BUILD
    // The record keeps the full count but copies at most six words: a message with count 8 is
    // stored with its first 6 words and count 8. A test must not read words up to count without
    // that bound.
    AvUiPostForTest post{code, value, {}, count};
    for (uint32_t i = 0; i < count && i < 6; ++i)
        post.words[i] = words[i];
    ArrayPush(&AvUiPosts(), post);
#else
    (void)words;
    (void)count;
#endif
    FrSendUiMsg(code, value, nullptr);
}

void AvIfacePostWords(uint32_t code, const uint32_t *words, uint32_t count) {
    // The message value is the address of the caller's array, not a copy of it, so the array must
    // stay alive for as long as a receiver reads it.
    AvIfacePostUi(code, reinterpret_cast<uintptr_t>(words), words, count);
}

// ---------------------------------------------------------------------------
// Module switches
// ---------------------------------------------------------------------------
int32_t AvHideBegin() {
    return AvManagerHideBegin();
}

int32_t AvHideEnd() {
    return AvManagerHideEnd();
}

// The announcement goes out even without a manager, so UI listeners learn of the player agent
// whether or not avatars are present.
void AvIfaceSetPlayerAgent(uint32_t agentId) {
    if (g_av.manager)
        AvManagerSetPlayerAgent(agentId);
    AvIfacePostUi(UI_MSG_PLAYER_AGENT_SET, agentId, &agentId, 1);
}

void AvObserveMarker(uint32_t markerIndex) {
    // AvManagerObserveMarker takes the controlled state from the player
    // agent's avatar.
    if (!g_av.manager)
        return;
    // The manager is switched before the marker is looked up and announced, so the observed marker
    // has already been handed over when listeners get the message.
    AvManagerObserveMarker(markerIndex);
    // The index comes from a server message: a marker the character client
    // does not hold is logged by the manager and announced to nobody.
    AvObservedMarkerMsg msg{markerIndex, 0.0f, 0.0f, 0, 0};
    // The lookup fills x, y and plane in place; msg.word is not passed to it and goes out as the 0
    // set above.
    if (!g_avWorld.mapMarker(markerIndex, &msg.x, &msg.y, &msg.plane))
        return;
    const uint32_t words[5] = {msg.markerIndex, AvBitsOfFloat(msg.x), AvBitsOfFloat(msg.y), msg.plane, msg.word};
    AvIfacePostUi(UI_MSG_OBSERVED_AGENT_SET, UiWord<UI_MSG_OBSERVED_AGENT_SET>(&msg), words, 5);
}

uint32_t AvGetPlayerAgent() {
    return AvManagerGetPlayerAgent();
}

// 0 stands for no observed marker and is also the answer while there is no manager.
uint32_t AvGetObservedMarker() {
    return g_av.manager ? g_av.manager->observedMarker : 0;
}

uint32_t AvIfaceIsCinematicRunning() {
    return AvManagerTestFlags(kAvManagerCinematic) ? 1 : 0;
}

// Returns the alpha it was given, not a value read back from the avatar.
uint8_t AvSetAlphaLimit(uint32_t agentId, uint8_t alpha) {
    AvAgentSetBaseAlpha(AvRequire(agentId, "AvApi: alpha limit of an agent without avatar"), alpha);
    return alpha;
}

void AvLogSaved() {
    LogPrintf(2, "AgentView log saved to disk");
}

uint32_t AvGetShadowLevel(const void *reserved) {
    ASSERTMSG(reserved == nullptr, "AvPrefs: the shadow level takes no argument");
    return AvShadowGetLevel();
}

// ---------------------------------------------------------------------------
// Queries about any avatar
// ---------------------------------------------------------------------------
uint32_t AvIsAgentValid(uint32_t agentId) {
    // Both sides must agree: an avatar has to exist and the world query must answer exactly 1. Any
    // other nonzero answer counts as invalid.
    return AvManagerGet(agentId) && g_avWorld.agentIsValid(agentId) == 1 ? 1 : 0;
}

uint32_t AvGetMarkerColor(uint32_t agentId) {
    AvAgent *avatar = AvManagerGet(agentId);
    if (!avatar)
        return 0;
    // MarkerColor fills a pair, of which the first word is handed on. It starts at 0, so an avatar
    // that writes nothing gives the same answer as a missing avatar.
    uint32_t color[2] = {0, 2};
    avatar->MarkerColor(0, color);
    return color[0];
}

// The avatar must exist. The caller's array is filled and returned, so the call can be used
// directly inside an expression.
float *AvGetPosition(float out[3], uint32_t agentId) {
    const AvAgent *avatar = AvRequire(agentId, "AvApi: position of an agent without avatar");
    out[0] = avatar->position.x;
    out[1] = avatar->position.y;
    out[2] = avatar->position.z;
    return out;
}

float *AvGetFacing(float out[2], uint32_t agentId) {
    const AvAgent *avatar = AvRequire(agentId, "AvApi: facing of an agent without avatar");
    out[0] = avatar->facing[0];
    out[1] = avatar->facing[1];
    return out;
}

float *AvGetVelocity(float out[3], uint32_t agentId) {
    Vec3 velocity;
    // Velocity is obtained through AvAgentGetVelocity, unlike position and facing, which are read
    // straight from avatar fields.
    AvAgentGetVelocity(AvRequire(agentId, "AvApi: velocity of an agent without avatar"), &velocity);
    out[0] = velocity.x;
    out[1] = velocity.y;
    out[2] = velocity.z;
    return out;
}

float AvGetHeight(uint32_t agentId) {
    return AvRequire(agentId, "AvApi: height of an agent without avatar")->extents[1][1];
}

float AvGetRadius(uint32_t agentId) {
    return AvRequire(agentId, "AvApi: radius of an agent without avatar")->radius;
}

// Category 0 means no avatar here, so callers can ask about any id without checking first.
uint32_t AvGetAgentType(uint32_t agentId) {
    const AvAgent *avatar = AvManagerGet(agentId);
    return avatar ? avatar->category : 0;
}

uint32_t AvTestFilter(uint32_t agentId, uint32_t filter) {
    AvAgent *avatar = AvManagerGet(agentId);
    // Filter wants somewhere to put a weight; a plain yes or no test has no use for it and drops
    // it.
    uint32_t weight = 0;
    return avatar && avatar->Filter(filter, &weight) ? 1 : 0;
}

// Without a manager out is left untouched. A caller that reuses an array would still see its
// earlier contents, so it should start with an empty one.
void AvFindAgents(uint32_t filter, CArray<uint32_t> *out) {
    if (g_av.manager)
        AvManagerFindAgents(filter, out);
}

void AvFindAgentsInArea(const MapRect &rect, uint32_t filter, CArray<uint32_t> *out) {
    if (g_av.manager)
        AvManagerFindInArea(rect, filter, out);
}

// Returns agent 0 both when nothing matching is under the screen point and when there is no
// manager.
uint32_t AvPickAgent(uint32_t filter, float screenX, float screenY) {
    const AvAgent *avatar = g_av.manager ? AvManagerPick(filter, screenX, screenY) : nullptr;
    return avatar ? avatar->agentId : 0;
}

const uint8_t *AvGetFootprintTrail(uint32_t *columns, uint32_t *rows) {
    return AvFootprintTrail(columns, rows);
}

uint32_t AvFlagPlace(uint32_t index, const MapPoint &point) {
    // The limit matches the eight entries of kAvFlagModels, which is indexed further down without
    // another check.
    ASSERTMSG(index <= 7, "AvFlag: flag index past 7");
    // The old flag goes first, before the visibility test. Placing a flag while avatars are hidden
    // therefore removes the previous one and returns 0.
    FlagRemove(index);
    if (!g_av.manager || !AvManagerIsShown())
        return 0;
    Vec3 ground;
    AvMapGroundPoint(&ground, Vec2{point.x, point.y}, point.plane);
    // No ghost while ghosts are not drawn: the flag stays unmarked.
    AvGhost *ghost = AvGhostCreateFromFile(kAvFlagModels[index], 0, kAvForever, ground, 2, FlagReleased);
    // Stored even when null, so the slot reflects what was really created. The result is 1 only if
    // a ghost exists.
    FlagSetGhost(index, ghost);
    return ghost ? 1 : 0;
}

void AvFlagRemove(uint32_t index) {
    FlagRemove(index);
}

void AvMarkPoint(const MapPoint &point) {
    // The previous marker is killed and its pointer cleared before the early return, so a click
    // while avatars are hidden still takes the old marker away and leaves no pointer to it behind.
    AvGhostKill(SelGetClickMarker());
    SelSetClickMarker(nullptr);
    if (!g_av.manager || !AvManagerIsShown())
        return;
    Vec3 ground;
    AvMapGroundPoint(&ground, Vec2{point.x, point.y}, point.plane);
    AvGhost *ghost = AvGhostCreateFromFile(kAvClickMarkerModel, 0, 0.0f, ground, 2, SelClickMarkerReleased);
    // The model is downloaded data: while it is missing the click shows no
    // marker.
    if (!ghost)
        LogPrintf(2, "AvSelect: no click marker (model %u not ready)", kAvClickMarkerModel);
    // A null ghost is stored as well, which keeps the state at no marker until a later click
    // succeeds.
    SelSetClickMarker(ghost);
}

void AvSetCameraPosition(const Vec3 &position, const Vec3 &target) {
    AvSetViewer(position, target);
}

// ---------------------------------------------------------------------------
// Selection and targeting
// ---------------------------------------------------------------------------
uint32_t AvGetSelectedAgent() {
    return SelGetSelected();
}

uint32_t AvGetTarget() {
    return SelGetTarget();
}

uint32_t AvGetHoverAgent() {
    return SelGetCandidate();
}

uint32_t AvGetSecondMarker() {
    return SelGetCandidate();
}

uint32_t AvGetHighlightAgent() {
    return SelGetHighlight();
}

// Sets the target without checking that the agent has an avatar; 0 is the value the clearing paths
// use.
void AvIfaceSetTarget(uint32_t agentId) {
    SelSetTarget(agentId);
}

void AvSetHighlightAgent(uint32_t agentId) {
    SelSetHighlight(agentId);
}

uint32_t AvTargetNearestAgent(uint32_t filter) {
    return AvTargetStepOf(AvTargetNearest, filter);
}

uint32_t AvTargetNextAgent(uint32_t filter) {
    return AvTargetStepOf(AvTargetNext, filter);
}

uint32_t AvTargetPreviousAgent(uint32_t filter) {
    return AvTargetStepOf(AvTargetPrevious, filter);
}

uint32_t AvTargetRightAgent(uint32_t filter) {
    // The screen step takes a direction as well as the filter, so it does not fit AvTargetStepOf
    // and repeats the manager check here. Right is 1 and left is -1.
    return g_av.manager ? AvTargetResult(AvTargetScreenStep(filter, 1)) : 0;
}

uint32_t AvTargetLeftAgent(uint32_t filter) {
    return g_av.manager ? AvTargetResult(AvTargetScreenStep(filter, -1)) : 0;
}

// The cycle is restarted along with the target, so the next and previous steps do not carry on
// from the old one. Target and highlight are cleared even without a manager; the cycle reset needs
// one.
void AvTargetClear() {
    if (g_av.manager)
        AvTargetCycleReset(0);
    SelSetTarget(0);
    SelSetHighlight(0);
}

uint32_t AvSetAutoHoverNearest(uint32_t on) {
    return SelSetScoredMode(on);
}

uint32_t AvSetAutoHoverSecond(uint32_t on) {
    return SelSetNearestMode(on);
}

// ---------------------------------------------------------------------------
// Gadget avatars
// ---------------------------------------------------------------------------
void AvGadgetRemove(uint32_t agentId) {
    AvManagerRemove(AvRequireGadget(agentId));
}

uint32_t AvGadgetGetDefFlags(uint32_t agentId) {
    return AvRequireGadget(agentId)->defFlags;
}

void AvGadgetPlayActivate(uint32_t agentId, uint32_t flags) {
    AvGadgetActivate(AvRequireGadget(agentId), flags);
}

void AvGadgetPlayIdle(uint32_t agentId, uint32_t flags) {
    AvGadgetIdle(AvRequireGadget(agentId), flags);
}

void AvGadgetLaunch(uint32_t agentId) {
    // A launch for a gadget without an avatar is ignored, while the activate and idle entries
    // insist on one.
    if (IAgentView::CGadget *gadget = AvManagerGetGadget(agentId))
        AvGadgetLaunchBegin(gadget);
}

void AvGadgetFire(uint32_t agentId, const MapPoint &point, float flightTime, uint32_t effectId, uint32_t c) {
    if (IAgentView::CGadget *gadget = AvManagerGetGadget(agentId))
        AvGadgetQueueProjectile(gadget, point, flightTime, effectId, c);
}

void AvGadgetTrigger(uint32_t agentId, uint32_t a, uint32_t b) {
    if (IAgentView::CGadget *gadget = AvManagerGetGadget(agentId))
        AvGadgetQueueEffect(gadget, a, b);
}

void AvGadgetSetTeam(uint32_t agentId, uint32_t team) {
    AvGadgetSetTeamColor(AvRequireGadget(agentId), team);
}

void AvGadgetSetFlags(uint32_t agentId, uint32_t missionTeamKey) {
    AvGadgetApplyMission(AvRequireGadget(agentId), missionTeamKey);
}

void AvGadgetSwitchOff(uint32_t agentId, uint32_t on) {
    // This picks the overload that takes a gadget pointer, so it is not a recursive call.
    // AvItemSetOwner and AvItemPickUp share their names with inner functions in the same way.
    AvGadgetSwitchOff(AvRequireGadget(agentId), on);
}

// ---------------------------------------------------------------------------
// Item avatars
// ---------------------------------------------------------------------------
void AvItemPickUp(uint32_t itemAgent, uint32_t carrier) {
    // The carrier decides what happens: without an avatar for it nothing is done and the item
    // stays as it was.
    AvAgent *avatar = AvManagerGet(carrier);
    if (!avatar)
        return;
    // A character's pick-up event removes the items it carries.
    if (avatar->category == kAvCategoryChar) {
        if (IAgentView::CItem *item = AvManagerGetItem(itemAgent))
            AvItemSetCarried(item, carrier);
    } else if (avatar->category == kAvCategoryGadget)
        AvGadgetHoldItem(itemAgent, carrier);
    // The overload with one argument. It runs for every carrier that has an avatar, including one
    // that is neither a character nor a gadget.
    AvItemPickUp(itemAgent);
}

void AvItemSetOwner(uint32_t agentId, uint32_t owner) {
    if (IAgentView::CItem *item = AvManagerGetItem(agentId))
        AvItemSetOwner(item, owner);
}

// Item id 0 means that the agent has no item avatar.
uint32_t AvItemGetItemId(uint32_t agentId) {
    const IAgentView::CItem *item = AvManagerGetItem(agentId);
    return item ? item->itemId : 0;
}

void AvItemRebuild(uint32_t agentId) {
    IAgentView::CItem *item = AvManagerGetItem(agentId);
    if (!item)
        return;
    // An item whose data or model file was missing when it was shown has no
    // model yet; the rebuild is its chance to get one.
    if (item->model)
        AvAgentReleaseModel(item);
    // Built after the old model is released, and also when there was none to release.
    AvItemBuildModel(item);
}

void AvItemRemove(uint32_t agentId) {
    IAgentView::CItem *item = AvManagerGetItem(agentId);
    // A carried item survives a removal request, because its removal belongs to the carrier's
    // pick-up event.
    if (item && !(item->flags & kAvFlagCarried))
        AvManagerRemove(item);
}

// Hands the item to a character. If the carrier has no character avatar the item is removed
// instead, since no pick-up event could do it later; an item already flagged as carried is still
// kept by AvItemRemove.
void AvItemCarry(uint32_t agentId, uint32_t carrier) {
    IAgentView::CItem *item = AvManagerGetItem(agentId);
    if (item && AvManagerGetChar(carrier))
        AvItemSetCarried(item, carrier);
    else
        AvItemRemove(agentId);
}
