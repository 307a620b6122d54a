// The avatar module's inside: the avatar base class every kind derives
// from, the manager's state (the table by agent id, the kind lists, the
// partition, the cycler), and the entry points the module's files call of
// one another. Nothing outside src/Avatar includes this header; the public
// face is AvatarApi.h.
//
// Thread rules: the game's event context's thread only; nothing is locked.
#pragma once

#include <cstdint>

#include "App/UiMsgApi.h"
#include "Avatar/AvClockInt.h"
#include "Avatar/AvatarApi.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/List.h"
#include "Base/rtl/Math.h"
#include "Base/rtl/Pool.h"
#include "Base/rtl/PriQ.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Services/Partition.h"
#include "Engine/Sound/SndApi.h"
#include "Text/TextApi.h"

struct CpsEmblem;

// Avatar categories (filter words share their bits).
enum AvCategory : uint32_t {
    kAvCategoryChar = 219,
    kAvCategoryGadget = 512,
    kAvCategoryItem = 1024,
};

// The avatar flag word.
enum AvAvatarFlags : uint32_t {
    kAvFlagGroundFailed = 0x1,     // the last ground query failed
    kAvFlagDrawn = 0x2,            // the animation step drew the model this frame
    kAvFlagTranslucent = 0x4,
    kAvFlagHover = 0x8,            // on the hover list
    kAvFlagSelected = 0x10,
    kAvFlagNearFocus = 0x20,       // within 1500 units of the focus position
    kAvFlagGroundAlign = 0x40,
    kAvFlagPrimaryMarker = 0x80,
    kAvFlagSecondaryMarker = 0x100,
    kAvFlagHidden = 0x200,
    kAvFlagNameFilter = 0x400,
    kAvFlagForeign = 0x800,        // items: not for the player's agent
    kAvFlagAutoNameFilter = 0x1000,
    kAvFlagTurnUp = 0x2000,
    kAvFlagTurnDown = 0x4000,
    kAvFlagActive = 0x8000,        // gadget activated; item shown
    kAvFlagCarried = 0x10000,
    kAvFlagSwitchedOff = 0x20000,
};

// Manager flags.
inline constexpr uint32_t kAvManagerCinematic = 1;
inline constexpr uint32_t kAvManagerNoHover = 2;
inline constexpr uint32_t kAvManagerObserving = 4;

inline constexpr float kAvFadeEnd = 5000.0f;
inline constexpr float kAvFadeStart = 4750.0f;
inline constexpr float kAvCellUnits = 768.0f;  // 96 x 8
inline constexpr uint32_t kAvCellFactor = 8;
inline constexpr float kAvFocusDistanceSq = 2250000.0f;  // 1500 units


namespace IAgentView {

struct CTrigger;
struct EffectChar;
using TriggerCallback = void (*)(CTrigger *trigger);

// A queued character action (its fields beyond the links belong to the
// character action queues); gadgets keep their pending records as these.
struct ActionChar {
    CListLink queueLink;  // first: the owner's queue
    CListLink secondLink;
    CListLink eventLink;  // third: a trigger's attached records
    CList<EffectChar> effects;  // bound effects, through their second link
    uint32_t code;
    AgentId agent;
    double time;          // avatar clock at creation
    uint32_t words[8];    // the code's values
};

struct EffectChar {
    CListLink firstLink;
    CListLink secondLink;  // in the bound action's list
    uint32_t words[8];
    // Character effect queues: the effect's code, its agent and the action
    // it is bound to (null when none).
    uint32_t code;
    AgentId agent;
    ActionChar *action;
};

// The timed trigger, IAgentView::CTrigger, is AvClockInt.h's.

// Something linked to an avatar (the link inside the element).
struct AttachedObject {
    CListLink link;
};

// A name plate record (slot 1).
struct NamePlateRecord {
    TextString text;
    uint32_t flags;
    uint32_t color;
    uint32_t autoColor;
    uint32_t value;
};

// The base of every avatar. The virtual operations keep the order of the
// avatar's nine slots: marker colour, name plate, destructor, update,
// refresh, ray hit, animation step, filter, event.
class CAgent {
public:
    CAgent(AgentId agentId, uint32_t category);
    CAgent(const CAgent &) = delete;
    CAgent &operator=(const CAgent &) = delete;

    // 0: out[0] the colour (ARGB), out[1] the marker kind.
    virtual void MarkerColor(uint32_t selected, uint32_t out[2]);
    // 1: both records zeroed by the base (no plate).
    virtual void NamePlate(NamePlateRecord *name, NamePlateRecord *title);
    // 2.
    virtual ~CAgent();
    // 3: follows the agent (turn, move, orient, focus flag, marker).
    virtual void Update(float elapsed);
    // 4.
    virtual void Refresh() {}
    // 5: the upright cylinder test; *distance in: the best so far.
    virtual uint32_t RayHit(const Vec3 &origin, const Vec3 &direction, float maxDistance, float *distance);
    // 6: 1 when the avatar added models to the list.
    virtual uint32_t AnimStep(uint32_t culled, float elapsed, CArray<HGrModel> *models) = 0;
    // 7: non-zero when the avatar matches the filter word.
    virtual uint32_t Filter(uint32_t filter, uint32_t *weight);
    // 8: a fired timed trigger.
    virtual void Event(CTrigger *trigger) { (void)trigger; }

    CList<AttachedObject> attached;
    IPartition::Entry partition;  // its two stamps are the last visibility stamps
    CListLink kindLink;
    CListLink cycleLink;
    AgentId agentId = 0;
    float groundAltitude = 0.0f;
    float extents[3][2] = {};  // per axis {radius, top - bottom} times the scale
    float radius = 0.0f;
    float facing[2] = {1.0f, 0.0f};
    float heading = 0.0f;
    uint32_t flags = 0;
    uint32_t plane = 0;
    HModel model{};
    Vec3 groundNormal = {0.0f, 0.0f, -1.0f};
    uint8_t alpha = 255;
    uint8_t alphaLimit = 255;  // the base alpha
    float groundCacheX, groundCacheY;
    int32_t groundCachePlane = -1;
    Vec3 position = {};
    uint16_t linkCount = 0;
    uint16_t linkFirst = 0;
    float scale = 1.0f;
    HMapOverlay marker{};
    uint32_t category = 0;
    Vec3 velocity = {};
    Vec3 forward = {1.0f, 0.0f, 0.0f};
    Vec3 up = {0.0f, 0.0f, -1.0f};
    float placed[3] = {0.0f, 0.0f, -1.0f};  // centre and radius of the last partition placement
};

class CGadget;
class CItem;

}  // namespace IAgentView

using AvAgent = IAgentView::CAgent;

// The avatar's list links (single inheritance keeps their offsets fixed).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
inline constexpr uintptr_t kAvKindLinkOffset = offsetof(AvAgent, kindLink);
inline constexpr uintptr_t kAvCycleLinkOffset = offsetof(AvAgent, cycleLink);
inline constexpr uintptr_t kAvPartitionOffset = offsetof(AvAgent, partition);
#pragma GCC diagnostic pop

// The target cycler.
struct AvTargetCycler {
    AvAgent *current = nullptr;
    uint32_t filter = 0;
    float refX = 0.0f, refY = 0.0f;
    float refHeading = 0.0f;
    CList<AvAgent> visited{kAvCycleLinkOffset};
};

// The manager's state: one per map, from AvMapEnter to AvMapLeave.
struct AvManagerState {
    CArray<AvAgent *> table;  // by agent id; count one past the highest occupied id
    CList<AvAgent> chars{kAvKindLinkOffset};
    CList<AvAgent> others{kAvKindLinkOffset};
    CPartition partition;
    uint32_t partitionBuilt = 0;
    uint32_t visibilityReach = 7;  // cells
    CArray<AvAgent *> hover;
    CArray<HGrModel> linkModels;
    CArray<void *> areaResults;
    CArray<HModel> deferred;
    uint32_t nameFilter = 0;
    uint32_t autoNameFilter = 0;
    AgentId playerAgent = 0;
    uint32_t observedMarker = 0;
    Vec3 focus = {};
    uint32_t flags = 0;
    int32_t hideCounter = 0;
    int32_t fightCounter = 0;
    AvTargetCycler cycler;
    int32_t currentStamp = 0;  // the partition's stamp of the last visibility pass
    uint32_t savedShadowLevel = 0;
#if VD_TEST_BUILD
    uint32_t walkDepth = 0;  // table walks in progress: adds and removes then break the rule
#endif
};

// The module's state. The manager is present from AvMapEnter to
// AvMapLeave; the clock and the map data live beside it.
struct AvModuleState {
    AvManagerState *manager = nullptr;
    double clock = 0.0;  // the avatar clock (seconds since map entry)
    uint32_t mapMode = 2;
    uint32_t mapKind = 0;
    uint32_t mapFlags = 0;
    CNodePool actionPool{};
    CNodePool effectPool{};
};
extern AvModuleState g_av;

// ---------------------------------------------------------------------------
// What the avatars ask of the agents, the map and the client modules. The
// defaults ask the agent module and the current map (no map: every ground
// query fails); the gadget and item clients' answers are "none" until those
// modules are built. Tests replace single entries.
// ---------------------------------------------------------------------------
struct AvGadgetDef {
    uint32_t modelFile;  // word 0
    uint32_t flags;      // word 1: 0x2, 0x4 selectable
    uint32_t scale;      // byte 8: percent
};
struct AvWorldQueries {
    void (*agentState)(AgentPosition *out, AgentId agent);
    void (*agentDirection)(float xy[2], AgentId agent);
    void (*agentVelocity)(float xy[2], AgentId agent);
    uint32_t (*agentIsValid)(AgentId agent);
    // The agent's type (1 character) or 0 when it is no agent.
    uint32_t (*agentType)(AgentId agent);
    int (*queryAltitude)(const MapPoint &point, float *altitude, float radius, Vec3 *normal);
    uint32_t (*mapId)();          // kConstMissionCount: none
    uint32_t (*instanceType)();   // 2: none
    uint32_t (*isObserving)();
    AgentId (*ownPlayerAgent)();
    uint32_t (*mapMarker)(uint32_t index, float *x, float *y, uint32_t *plane);
    uint32_t (*gadgetDef)(uint32_t kind, AvGadgetDef *out);
    TextString (*gadgetName)(AgentId agent);
    // 1 with the item's data while the item client holds it.
    uint32_t (*itemData)(uint32_t itemId, ItCliItemData *out);
    TextString (*itemName)(uint32_t itemId, uint32_t flags);
    TextString (*itemDescription)(uint32_t itemId, uint32_t flags);
    TextString (*agentName)(AgentId agent);
    // A mission team entry by key: 1 with its colour number and emblem
    // (null when it has none).
    uint32_t (*missionTeam)(uint32_t key, uint32_t *color, const struct CpsEmblem **emblem);
    // The map's visible-cell bits of a set (0, 1) at a sight level; null
    // without a map.
    const uint32_t *(*visBits)(uint32_t set, uint32_t level);
    // 1 and the fraction of the segment where it meets the ground.
    int (*terrainHit)(const Vec3 &from, const Vec3 &to, float *fraction);
    void (*advanceAgents)(int32_t milliseconds);
    void (*removeAllAgents)();
};
extern AvWorldQueries g_avWorld;
// The defaults back in place.
void AvWorldQueriesReset();

// ---------------------------------------------------------------------------
// Manager (AvManager.cpp)
// ---------------------------------------------------------------------------
void AvManagerInit();
// The partition over a rectangle (AvManagerInit gives it the map's).
// REQUIRES: at most 255 cells of 768 units on each axis.
void AvManagerBuildPartition(const float rect[4]);
// Refused (level-2 line, 0) for an id at or above the agent bound.
uint32_t AvManagerAdd(AvAgent *avatar);
void AvManagerRemove(AvAgent *avatar);
AvAgent *AvManagerGet(AgentId agentId);
AvAgent *AvManagerGetChar(AgentId agentId);
IAgentView::CGadget *AvManagerGetGadget(AgentId agentId);
IAgentView::CItem *AvManagerGetItem(AgentId agentId);
void AvManagerFindAgents(uint32_t filter, CArray<uint32_t> *out);
void AvManagerFindInArea(const MapRect &rect, uint32_t filter, CArray<uint32_t> *out);
// The pick for the ray from the near point through the far point.
AvAgent *AvManagerPickRay(uint32_t filter, const Vec3 &nearPoint, const Vec3 &farPoint);
void AvManagerUpdate(float elapsed);
// Appends the graphics models of the visible avatars, lent by their model
// instances as ModelUpdate lends them: valid until the avatars change.
void AvManagerCollectModels(float elapsed, CArray<HGrModel> *out);
const Vec3 *AvManagerGetFocus();
void AvManagerSetFlags(uint32_t bits);
void AvManagerClearFlags(uint32_t bits);
uint32_t AvManagerTestFlags(uint32_t bits);
// The name filter bits of the avatar decided again (its state changed).
void AvManagerReapplyFilters(AvAgent *avatar);
void AvManagerFightBegin();
void AvManagerFightEnd();
uint32_t AvManagerIsFighting();
void AvManagerReleaseLater(HModel model);
void AvManagerFlushReleases();
// The coarse ray test of the pick and the hover list.
uint32_t AvAgentCoarseRayTest(const AvAgent *avatar, const Vec3 &origin, const Vec3 &direction, float maxDistance,
                              float tolerance);

// Node pools of the queued character actions and effects.
IAgentView::ActionChar *AvActionCharAlloc();
void AvActionCharFree(IAgentView::ActionChar *action);
IAgentView::EffectChar *AvEffectCharAlloc();
void AvEffectCharFree(IAgentView::EffectChar *effect);
void AvCharPoolsClear();

// Map data.
void AvMapInit();
void AvMapClear();
uint32_t AvMapGetMode();
uint32_t AvMapGetKind();
uint32_t AvMapGetFlags();
void AvMapGroundPoint(Vec3 *out, const Vec2 &point, uint32_t plane);

// ---------------------------------------------------------------------------
// Base behaviour (AvAgent.cpp)
// ---------------------------------------------------------------------------
// A model of an archive file id the data gave: none (null) for id 0 or an
// id past the archive's range.
HModel AvModelCreateFromFileId(uint32_t fileId, const Vec3 &position, uint32_t flags);
void AvAgentSetModel(AvAgent *avatar, HModel model);
void AvAgentReleaseModel(AvAgent *avatar);
void AvAgentSetScale(AvAgent *avatar, float scale, uint32_t apply);
void AvAgentSetGroundAlign(AvAgent *avatar, uint32_t on);
float AvAgentGroundAltitude(AvAgent *avatar, const MapPoint &point, Vec3 *normal);
void AvAgentGetVelocity(AvAgent *avatar, Vec3 *out);
void AvAgentGetLinkPoint(AvAgent *avatar, uint32_t linkId, Vec3 *out);
void AvAgentSetFlags(AvAgent *avatar, uint32_t bits, uint32_t on);
void AvAgentSetSelected(AvAgent *avatar, uint32_t on);
void AvAgentSetPrimaryMarker(AvAgent *avatar, uint32_t on);
void AvAgentSetSecondaryMarker(AvAgent *avatar, uint32_t on);
void AvAgentSetTranslucent(AvAgent *avatar, uint32_t on);
void AvAgentSetBaseAlpha(AvAgent *avatar, uint8_t alpha);
void AvAgentFloatText(AvAgent *avatar, uint32_t a, const void *record, const uint32_t *word, uint32_t d, uint32_t e);
void AvAgentFloatNumber(AvAgent *avatar, uint32_t a, TextString text, uint32_t b);
void AvAgentFloatSkill(AvAgent *avatar, uint32_t skillId, uint32_t value, TextString text, uint32_t d);
// A health change's floating number: the number, the skill that made it (0
// for none), the source agent and the colour.
void AvAgentFloatLabel(AvAgent *avatar, uint32_t number, uint32_t skill, uint32_t source, uint32_t colour);
void AvSetFloatTextStyle(uint32_t on);
// The name plate notifier (old flag word, new flag word, forced).
void AvAgentNotifyNamePlate(AvAgent *avatar, uint32_t oldFlags, uint32_t newFlags, uint32_t forced);
// The alpha at distance d with the limit (the base alpha, or 255 during a
// cinematic): full to 4750 units, fading to 5000, then 0.
uint32_t AvFadeAlpha(float d, uint32_t limit);
#if VD_TEST_BUILD
// The name plate notices posted, oldest first (the test clears them).
struct AvPlateNoticeForTest {
    uint32_t code;
    AgentId agent;
    int32_t style;
    uint32_t color;
    uint32_t emphasis;
};
CArray<AvPlateNoticeForTest> *AvPlateNoticesForTest();
#endif
// The distance fade the kinds' slot 6 runs.
void AvAgentDistanceFade(AvAgent *avatar);
// The turn step of the base update (pure: heading and facing in and out);
// returns the turn flags (0x2000, 0x4000 or 0), and 1 in *turned when it moved.
uint32_t AvAgentTurnStep(float *heading, float facing[2], const float target[2], float elapsed, uint32_t *turned);
// The model's forward and up from the facing and the ground normal: pitched
// along the facing (the model's data asks for it) or aligned to the normal.
void AvOrientVectors(const float facing[2], const Vec3 &normal, uint32_t pitch, uint32_t align, Vec3 *forward,
                     Vec3 *up);
// The model orientation from the facing, ground normal and flags.
void AvAgentOrient(AvAgent *avatar, Vec3 *forward, Vec3 *up);
void AvAgentPlaceModel(AvAgent *avatar);

// ---------------------------------------------------------------------------
// Gadgets and items (AvGadget.cpp, AvItem.cpp)
// ---------------------------------------------------------------------------
void AvItemReevaluateForeign(IAgentView::CItem *item);
void AvItemPickUp(AgentId itemAgent);
void AvItemCarriedDone(AgentId carrier);
void AvGadgetReleaseItems(AgentId gadget);
void AvItemListsClear();
void AvGadgetItemListClear();

// ---------------------------------------------------------------------------
// The later modules' steps: empty functions in their own files until their
// modules are built (AvStepChar.cpp); the built ones live in AvShadow.cpp,
// AvFootprint.cpp, AvDecal.cpp, AvGhost.cpp, AvStreak.cpp, AvProj.cpp,
// AvMannequin.cpp, AvSel.cpp and AvSelMarker.cpp.
// ---------------------------------------------------------------------------
void CharModuleInit();
void CharModuleShutdown();
void CharRunPendingSpawns();
void CharModuleFrameStep(float elapsed);
// 1 when the character sequence queue is congested.
uint32_t CharModuleQueueCongested();
void CharModuleFlushQueues();
void CharModulePreDraw();
void CharControlledLeave(AgentId agent);
void CharControlledEnter(AgentId agent);
void CharStopScriptSequence(AgentId agent);
void CharAnimSetsClear();
void AvCharRefreshEquipment(AgentId agent, uint32_t flags);
void AvShadowMapEnter();
void AvShadowMapLeave();
void AvShadowTick(float elapsed);
// The back buffer again after the character models' step.
void AvShadowRestoreTarget();
void AvShadowAssignAround(const Vec3 &position);
uint32_t AvShadowGetLevel();
// The shadow of a character avatar: a ground overlay, a silhouette for the
// nearest avatars and a blob for the rest (player: the player agent's own,
// always first).
VD_DECLARE_HANDLE(HShadow);
HShadow AvShadowCreate(HModel model, const Vec3 &position, uint32_t player);
// The frame's step of one shadow; 1 when it drew a silhouette, which
// advanced the model by elapsed x animScale (the caller then does not).
uint32_t AvShadowUpdate(HShadow shadow, HModel model, const Vec3 &position, uint32_t plane, float elapsed,
                        float animScale, float distance);
// The shadow fades from full to nothing over the seconds.
void AvShadowStartFadeOut(HShadow shadow, float seconds);
void AvFootprintInit();
void AvFootprintShutdown();
void AvFootprintCollect(CArray<HGrModel> *list, float elapsed);
void AvDecalInit();
void AvDecalShutdown();
void AvDecalTick(float elapsed);
void SelInit();
void SelShutdown();
void SelAdvance(float elapsed);
// The agent's avatar goes (remember: a target returns with a new avatar).
void SelForget(AgentId agent, uint32_t remember);
// The outermost hide (1) and its end (0): the markers go and come back.
void SelHide(uint32_t hide);
// The markers involving the agent again (its look or mode changed).
void SelRefresh(AgentId agent);
// A character avatar was made: a remembered target returns.
void SelOnAvatarCreated(AgentId agent);
// The marker overlay of a kind (0..2) with the radius (null: none).
HMapOverlay SelCreateMarker(uint32_t kind, float radius);
void FlagShutdown();
void AvGhostShutdown();
void AvGhostUpdateAll(CArray<HGrModel> *list, float elapsed);
void AvStreakShutdown();
void AvStreakUpdateAll(CArray<HGrModel> *list, float elapsed);
// Streaks (AvStreak.cpp): a fading ribbon between the two link points
// 0x5D820664 of a model, sampled every frame for duration seconds (below
// 60). Null for an unsuitable source (null model, duration not above 0,
// fewer than two such link points, the second at infinity) and with
// kAvStreakDetached, where the streak lives on until it has faded.
// REQUIRES: kind <= 11.
VD_DECLARE_HANDLE(HStreak);
inline constexpr uint32_t kAvStreakLinkId = 0x5D820664u;
inline constexpr uint32_t kAvStreakDetached = 0x1;
HStreak AvStreakCreate(uint32_t kind, HModel source, float duration, uint32_t flags);
// Drops the holder's reference; a null handle, or one that AvStreakShutdown
// already ended (map leave), does nothing.
void AvStreakClose(HStreak streak);
void AvProjClearAll();
void AvProjDrawAll(CArray<HGrModel> *list, float elapsed);
// A projectile flying from one point to another in the time (flags 0x1:
// it faces back along its path); null when it cannot fly (no time, no
// model, ends not finite, closer than 12 or farther than 5000 units
// horizontally, or no arc fits). REQUIRES (SetStreak): kind below 12.
struct AvProjectile;
AvProjectile *AvProjLaunch(const char16_t *model, const Vec3 &from, const Vec3 &to, float time, uint32_t flags);
void AvProjSetStreak(AvProjectile *projectile, uint32_t kind);
void AvLinkScratchClear();
// 1 and the position of the model's first link location of the id; else 0
// and (0, 0, 0).
uint32_t AvUtilGetLinkPosition(HModel model, uint32_t linkId, Vec3 *out);
// 1 and the first count positions when the model has at least count link
// locations of the id; else 0 (out untouched).
uint32_t AvUtilGetLinkPositions(HModel model, uint32_t linkId, uint32_t count, Vec3 *out);
void CharQueueTemplateCast(uint32_t code, uint32_t a, uint32_t b);
void CharTemplateCastDone(uint32_t a);
void MannequinShutdown();
void MannequinCollect(CArray<HGrModel> *list, float elapsed);

// ---------------------------------------------------------------------------
// Clock, triggers, music, sounds, sequences and utilities: AvClockInt.h.
// ---------------------------------------------------------------------------
