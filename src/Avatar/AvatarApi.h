// The avatars: one per agent the client shows, with its models, picks,
// targets and sounds. This header is the folder's public face for the game
// view and the front end; other folders include nothing else of it. (The
// avatar entries the Client floor calls are Client/Av/AvApi.h's, reaching
// this module through the table AvInterfaceInit installs.)
//
// The module lives from AvMapEnter (a map load begins) to AvMapLeave; the
// game view drives it every frame with AvTick and AvCollectDrawList.
//
// Thread rules: the game's event context's thread only; nothing is locked.
#pragma once

#include <cstdint>

#include "App/UiMsgApi.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Math.h"
#include "Base/rtl/Str.h"
#include "Engine/Mdl/CpsApi.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Sound/SndApi.h"
#include "Text/TextApi.h"

namespace IAgentView {
class CAgent;
}

// ---------------------------------------------------------------------------
// Map entry, frame and leave
// ---------------------------------------------------------------------------
void AvMapEnter();
void AvMapLeave();
// Nothing at an elapsed time of 0; otherwise the agents' clock (by the
// whole milliseconds nearest), the triggers, the music and every avatar.
void AvTick(float elapsed);
// Appends the frame's models; *first and *count frame the avatars' own.
// The graphics models are lent by their model instances, as ModelUpdate
// lends them: valid until the avatars change.
void AvCollectDrawList(CArray<HGrModel> *list, uint32_t *first, float elapsed, uint32_t *count);
void AvCinematicBegin();
void AvCinematicEnd();

// ---------------------------------------------------------------------------
// Viewer, sequences and small utilities (any time; the viewer is kept
// across maps)
// ---------------------------------------------------------------------------
// The camera's position and look-at point; the view directions follow.
void AvSetViewer(const Vec3 &position, const Vec3 &target);
const Vec3 *AvGetViewerPosition();
const Vec3 *AvGetViewerDirection();
const Vec2 *AvGetViewerGroundDirection();
float AvDistanceToViewer(const Vec3 &point);
// Above pi subtracts 2 pi, below -pi adds it; one step only.
void AvWrapAngle(float *angle);
// centre {x, y}, shape {radius, bottom, top}: 1 and *best = the nearer
// crossing of the cylinder's side on a hit, else 0. A vertical ray hits
// when its origin lies within the radius of the axis; *best becomes the
// nearer crossing of the height span.
uint32_t AvRayHitsCylinder(const float *centre, const Vec3 &origin, const float *shape, const Vec3 &direction,
                           float *best);

inline constexpr uint32_t kAvSeqNone = 0xFFFFFFFFu;
// Builds the fallback look-up and registers the weapon-variant aliases with
// the model module. Once per run at start-up; later calls do nothing.
void AvSeqStartup();
// Column 0: the id; 1 and 2: that fallback of the id's row; -1 without a
// row. REQUIRES: column <= 2.
uint32_t AvSeqGetFallback(uint32_t id, uint32_t column);
// A model sequence index with that id: -1 when none; the only one; with
// variant > 0 first + (variant - 1) mod count; with 0 a random one.
int32_t AvSeqPick(HModel model, uint32_t id, uint32_t variant);
// 1.0 for index -1.
float AvSeqGetDuration(HModel model, int32_t index);
// Infinity when the index is -1 or the key is absent.
float AvSeqGetEventTime(HModel model, int32_t index, uint32_t key);

inline constexpr uint32_t kAvLogChars = 256;
inline constexpr uint32_t kAvLogTextId = 1864;
void AvLogLine(uint32_t level, const char *text);
// At most 256 characters to the log at the level.
template <typename... Args>
void AvLogPrintf(uint32_t level, StrFormatA<Args...> format, const Args &...args) {
    char line[kAvLogChars + 1];
    const StrArg list[] = {StrArg(args)..., StrArg()};
    StrFormatArgsA(line, kAvLogChars + 1, format.text, list, sizeof...(Args));
    AvLogLine(level, line);
}
// Builds text 1864 from the encoded text and the formatted line, decodes it
// and logs the decoded text at the level.
void AvLogTextLine(uint32_t level, TextString text, const char *line);
template <typename... Args>
void AvLogText(uint32_t level, TextString text, StrFormatA<Args...> format, const Args &...args) {
    char line[kAvLogChars + 1];
    const StrArg list[] = {StrArg(args)..., StrArg()};
    StrFormatArgsA(line, kAvLogChars + 1, format.text, list, sizeof...(Args));
    AvLogTextLine(level, text, line);
}

// ---------------------------------------------------------------------------
// Picks, targets, player and focus (REQUIRES: between AvMapEnter and
// AvMapLeave)
// ---------------------------------------------------------------------------
// The avatar under the screen point (as the camera maps it), or null.
IAgentView::CAgent *AvManagerPick(uint32_t filter, float screenX, float screenY);
IAgentView::CAgent *AvTargetNearest(uint32_t filter);
IAgentView::CAgent *AvTargetNext(uint32_t filter);
IAgentView::CAgent *AvTargetPrevious(uint32_t filter);
// direction +1: the next avatar to the right on the screen, -1 to the left.
IAgentView::CAgent *AvTargetScreenStep(uint32_t filter, int32_t direction);
IAgentView::CAgent *AvTargetCycleReset(uint32_t filter);
void AvSetNameFilter(uint32_t filter);
void AvSetAutoNameFilter(uint32_t filter);
void AvManagerSetPlayerAgent(uint32_t agentId);
// The player agent while it has an avatar, else 0.
uint32_t AvManagerGetPlayerAgent();
// Observes a map marker of the character client; a marker it does not hold
// leaves the focus where it was.
void AvManagerObserveMarker(uint32_t markerIndex);
void AvManagerSetFocus(const Vec3 &position);
uint32_t AvManagerIsObserving();
// Nested: each begin hides every avatar until the matching end. They
// return the new counter (0 = shown).
int32_t AvManagerHideBegin();
int32_t AvManagerHideEnd();
uint32_t AvManagerIsShown();

// ---------------------------------------------------------------------------
// Avatar interface: every avatar by agent id. The entries the Client floor
// calls (Client/Av/AvApi.h: AvCharCreate, AvCharRemove, AvSetTarget,
// AvQueueCallback, ...) are defined there and reach the avatar module
// through the table AvInterfaceInit installs; the rest are here. Unless an
// entry says otherwise it does nothing and answers 0 when the agent has no
// avatar of the kind it needs; "REQUIRES" marks the entries that end in a
// failed assertion instead.
// ---------------------------------------------------------------------------
struct MapPoint;
struct MapRect;

// Installs the avatar module's side of the Client floor's entries (once at
// start-up; again does no harm).
void AvInterfaceInit();

// A name plate shown or changed (UI_MSG_NAME_PLATE_SHOW, _UPDATE), in
// pointer-wide fields; texts live for the broadcast only.
struct AvNamePlateMsg {
    uintptr_t agent, emphasis1, emphasis2;
    TextString nameText;
    intptr_t style;
    uintptr_t color, nameValue, titleFlag;
    TextString titleText;
    uintptr_t titleColor, titleValue;
};

struct AvObservedMarkerMsg {
    uint32_t markerIndex;
    float x, y;
    uint32_t plane;
    uint32_t word;  // the word after the place (0 until markers carry one)
};

// Module switches.
int32_t AvHideBegin();
int32_t AvHideEnd();
void AvObserveMarker(uint32_t markerIndex);
uint32_t AvGetPlayerAgent();
uint32_t AvGetObservedMarker();
void AvSetFloatTextStyle(uint32_t value);
// REQUIRES: the agent has an avatar. Answers the byte.
uint8_t AvSetAlphaLimit(uint32_t agentId, uint8_t alpha);
void AvLogSaved();
// REQUIRES: reserved is null.
uint32_t AvGetShadowLevel(const void *reserved);
// The shadows' level 0..4 (the preference ShadowQuality): 0 and 1 draw only
// blobs, 2, 3 and 4 silhouettes for the 1, 9 and 32 nearest avatars.
// REQUIRES: level <= 4. The same level does nothing.
void AvShadowSetLevel(uint32_t level);

// Queries about any avatar. REQUIRES (position, facing, velocity, height, radius):
// the agent has an avatar.
uint32_t AvIsAgentValid(uint32_t agentId);
float *AvGetPosition(float out[3], uint32_t agentId);
float *AvGetFacing(float out[2], uint32_t agentId);
float *AvGetVelocity(float out[3], uint32_t agentId);
float AvGetHeight(uint32_t agentId);
// The bounding radius of the avatar's model, scaled as the model is drawn.
float AvGetRadius(uint32_t agentId);
uint32_t AvGetAgentType(uint32_t agentId);  // 219 character, 512 gadget, 1024 item
// The colour (ARGB) of the avatar's unselected marker; 0 without an avatar.
uint32_t AvGetMarkerColor(uint32_t agentId);
uint32_t AvTestFilter(uint32_t agentId, uint32_t filter);
// Nothing outside a map.
void AvFindAgents(uint32_t filter, CArray<uint32_t> *out);
void AvFindAgentsInArea(const MapRect &rect, uint32_t filter, CArray<uint32_t> *out);
uint32_t AvPickAgent(uint32_t filter, float screenX, float screenY);
// The footprint trail grid and its size (null and 0 x 0 until footprints
// are drawn).
const uint8_t *AvGetFootprintTrail(uint32_t *columns, uint32_t *rows);
// Flags 0..7 (REQUIRES: index <= 7) and the click marker.
uint32_t AvFlagPlace(uint32_t index, const MapPoint &point);
void AvFlagRemove(uint32_t index);
void AvMarkPoint(const MapPoint &point);
void AvSetCameraPosition(const Vec3 &position, const Vec3 &target);

// Selection and targeting.
uint32_t AvGetSelectedAgent();
uint32_t AvGetTarget();
uint32_t AvGetHoverAgent();
uint32_t AvGetHighlightAgent();
// The agent of the second selection marker: the candidate the avatars
// choose (the agent faced, or the nearest), 0 when none.
uint32_t AvGetSecondMarker();
// REQUIRES: a non-zero agent has an avatar.
void AvSetHighlightAgent(uint32_t agentId);
uint32_t AvTargetNearestAgent(uint32_t filter);
uint32_t AvTargetNextAgent(uint32_t filter);
uint32_t AvTargetPreviousAgent(uint32_t filter);
uint32_t AvTargetRightAgent(uint32_t filter);
uint32_t AvTargetLeftAgent(uint32_t filter);
void AvTargetClear();
uint32_t AvSetAutoHoverNearest(uint32_t on);
uint32_t AvSetAutoHoverSecond(uint32_t on);

// Character queries: with a character avatar its values, else the shared
// record's (AvGetCharMode: 7).
uint32_t AvIsCharacter(uint32_t agentId);
uint32_t AvIsPlayerChar(uint32_t agentId);
uint32_t AvIsHeroChar(uint32_t agentId);
uint32_t AvGetPlayerNumber(uint32_t agentId);
uint32_t AvGetCharMode(uint32_t agentId);
uint32_t AvGetCharFlags(uint32_t agentId);
// The talk flag of a character avatar's flag word (0x10); 0 without one.
uint32_t AvGetCharTalkFlag(uint32_t agentId);
uint32_t AvGetCharLevel(uint32_t agentId);
// REQUIRES (team, marker value, colour): the agent has a character avatar.
uint32_t AvGetCharTeam(uint32_t agentId);
void AvGetCharProfessions(uint32_t agentId, uint32_t *primary, uint32_t *secondary);
uint32_t AvGetCharMarkerValue(uint32_t agentId);
uint32_t *AvGetCharColor(uint32_t *out, uint32_t agentId, uint32_t alternate);
struct AvVitalInfo {
    float shown;       // 0..1
    uint32_t maximum;
    float rate;
    float cap;         // 0 when negative
    uint32_t stateBits;
};
// REQUIRES: out is not null.
void AvGetCharEnergyInfo(uint32_t agentId, AvVitalInfo *out);
void AvGetCharHealthInfo(uint32_t agentId, AvVitalInfo *out);
void AvCharBuildPreview(uint32_t agentId, HModel *model, HComposite *composite);
// The character avatar (an IAgentView::CChar) or null.
IAgentView::CAgent *AvCharQueryExists(uint32_t agentId);
// The action the character avatar plays (63: none, also without avatar).
uint32_t AvGetCharAction(uint32_t agentId);

// Character events: each queues one action or effect on the character
// avatar, in the server's order; the vital and record entries change
// the shared record even without an avatar.
void AvCharAction0(uint32_t agentId);
void AvCharAction1(uint32_t agentId);
void AvCharAction2(uint32_t agentId);
void AvCharAction3(uint32_t agentId, uint32_t a, uint32_t b);
void AvCharAction5(uint32_t agentId, uint32_t a, uint32_t b, uint32_t c);
void AvCharAction6(uint32_t agentId, uint32_t a, uint32_t b);
void AvCharAction7(uint32_t agentId, uint32_t a, uint32_t b);
void AvCharAction8(uint32_t agentId, uint32_t a, uint32_t b);
void AvCharAction11(uint32_t agentId, const MapPoint &point, uint32_t a, uint32_t b, uint32_t c);
void AvCharAction12(uint32_t agentId, uint32_t a, uint32_t b);
void AvCharAction13(uint32_t agentId, uint32_t a);
void AvCharAction15(uint32_t agentId);
void AvCharAction17(uint32_t agentId);
void AvCharAction18(uint32_t agentId);
void AvCharAction19(uint32_t agentId);
void AvCharAction21(uint32_t agentId, uint32_t a, uint32_t b);
void AvCharAction22(uint32_t agentId);
void AvCharAction23(uint32_t agentId);
void AvCharAction24(uint32_t agentId, float a);
void AvCharAction25(uint32_t agentId, uint32_t a, uint32_t b);
// REQUIRES: the agent has a character avatar.
void AvCharAction27(uint32_t agentId, uint32_t slot);
void AvCharEffect0(uint32_t agentId, uint32_t a, uint32_t b);
void AvCharEffect1(uint32_t agentId);
// REQUIRES (Effect2, VitalChange, VitalSet*, Effect17/18, SetTeam,
// SetProfessions): agent id not 0.
void AvCharEffect2(uint32_t agentId, uint32_t source, float change, uint32_t value, uint32_t flags);
void AvCharEffect3(uint32_t agentId, uint32_t a);
void AvCharEffect4(uint32_t agentId, uint32_t a);
void AvCharEffect5(uint32_t agentId, uint32_t a, uint32_t b);
void AvCharEffect7(uint32_t agentId, uint32_t a, uint32_t b);
void AvCharEffect9(uint32_t agentId, uint32_t a, uint32_t b);
void AvPointEffect(const MapPoint &point, uint32_t a, uint32_t b, uint32_t c, uint32_t d);
void AvCharVitalChange(uint32_t agentId, uint32_t source, uint32_t vital, float change, uint32_t value,
                       uint32_t flags);
void AvCharVitalSetCap(uint32_t agentId, uint32_t vital, float capFraction, float capRate);
void AvCharVitalSet13(uint32_t agentId, uint32_t vital, uint32_t value);
void AvCharVitalSetCurrent(uint32_t agentId, uint32_t vital, float value);
void AvCharVitalSetMaximum(uint32_t agentId, uint32_t vital, uint32_t maximum);
void AvCharVitalSetRate(uint32_t agentId, uint32_t vital, float rate);
void AvCharEffect16(uint32_t agentId, uint32_t vital, float change);
void AvCharEffect17(uint32_t agentId, uint32_t bits);
void AvCharEffect18(uint32_t agentId, uint32_t bits);
void AvCharEffect19(uint32_t agentId, float a);
void AvCharSetGuild(uint32_t agentId, uint32_t guildId);
void AvCharSetGuildRefresh(uint32_t agentId, uint32_t guildId);
void AvCharSetTeam(uint32_t agentId, uint32_t team);
void AvCharSetProfessions(uint32_t agentId, uint32_t primary, uint32_t secondary);
void AvCharSetSpecial(uint32_t agentId, uint32_t index);
void AvCharSetPendingFlag(uint32_t agentId);
void AvCharNpcModel(uint32_t agentId, uint32_t modelId);
void AvCharClearStateEffects(uint32_t agentId);
void AvCharSetTeamColoring(uint32_t agentId, uint32_t on);
uint32_t AvCharPlayVoice(uint32_t agentId, const char16_t *name, uint32_t flags);
// REQUIRES: the agent has a character avatar.
void AvCharTransform(uint32_t agentId, uint32_t characterKey);
void AvCharTransformEnd(uint32_t agentId);
void AvCharSetAlpha(uint32_t agentId, float alpha, uint32_t milliseconds);
void AvCharRebuildLook(uint32_t agentId);
void AvCharPartyChanged(uint32_t agentId);
void AvCharAllPartyChanged();
// The cinematic scripts' operations: a scripted sequence (once or looping)
// and its end, a model sequence layer started, stopped or weighted (percent
// of full), and the avatar's attached sound (null: released).
void AvCharScript0(uint32_t agentId, uint32_t sequenceId, uint32_t once, uint32_t variant);
void AvCharScript1(uint32_t agentId);
void AvCharScript2(uint32_t agentId, uint32_t sequenceId);
void AvCharScript3(uint32_t agentId, uint32_t sequenceId);
void AvCharScript4(uint32_t agentId, uint32_t sequenceId, uint32_t percent);
void AvCharScript5(uint32_t agentId, HSound sound);
// Mannequins (their look and placement): the character client's index.
void AvMannequinSet(uint32_t index, uint32_t value1, uint32_t value2, const uint32_t words[5],
                    const uint32_t numbers[5], const uint32_t bytes[5]);
void AvMannequinShow(uint32_t index, uint32_t on);

// Gadget avatars. REQUIRES (all but Launch, Fire, Trigger): the agent has a
// gadget avatar (Create: it has no avatar at all).
void AvGadgetRemove(uint32_t agentId);
uint32_t AvGadgetGetDefFlags(uint32_t agentId);
void AvGadgetPlayActivate(uint32_t agentId, uint32_t flags);
void AvGadgetPlayIdle(uint32_t agentId, uint32_t flags);
void AvGadgetLaunch(uint32_t agentId);
void AvGadgetFire(uint32_t agentId, const MapPoint &point, float flightTime, uint32_t effectId, uint32_t c);
void AvGadgetTrigger(uint32_t agentId, uint32_t a, uint32_t b);
void AvGadgetSetTeam(uint32_t agentId, uint32_t team);
void AvGadgetSetFlags(uint32_t agentId, uint32_t missionTeamKey);
void AvGadgetSwitchOff(uint32_t agentId, uint32_t on);

// Item avatars (AvItemCreate replaces an avatar of any kind, with a line).
void AvItemPickUp(uint32_t itemAgent, uint32_t carrier);
void AvItemSetOwner(uint32_t agentId, uint32_t owner);
uint32_t AvItemGetItemId(uint32_t agentId);
void AvItemRebuild(uint32_t agentId);
void AvItemRemove(uint32_t agentId);
void AvItemCarry(uint32_t agentId, uint32_t carrier);

// ---------------------------------------------------------------------------
// The game scene's state lines
// ---------------------------------------------------------------------------
// The character avatar's current action (63: none); -1 when the agent has no
// character avatar.
int32_t AvCharGetCurrentAction(uint32_t agentId);
// The character avatar's shown health (its own copy's), whether it shows
// the character dead and its status bar's colour; 0 without a character
// avatar.
uint32_t AvCharGetVitals(uint32_t agentId, float *health, uint32_t *dead, uint32_t *barColor);
// The main-hand item and the world place of the link location its model
// hangs at on the character's model; 0 while the hand is empty or its
// model is not linked yet.
uint32_t AvCharGetMainHand(uint32_t agentId, uint32_t *item, float at[3]);
