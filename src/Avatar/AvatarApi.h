// The avatars: one per agent the client shows, with its models, picks,
// targets and sounds. This header is the folder's public face for the game
// view and the front end; other folders include nothing else of it. (The
// least avatar interface the character client calls is Client/Av/AvApi.h.)
//
// The module lives from AvMapEnter (a map load begins) to AvMapLeave; the
// game view drives it every frame with AvTick and AvCollectDrawList.
//
// Thread rules: the game's event context's thread only; nothing is locked.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Math.h"
#include "Base/rtl/Str.h"
#include "Engine/Mdl/MdlApi.h"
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
