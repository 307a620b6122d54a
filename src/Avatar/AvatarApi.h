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
#include "Engine/Mdl/MdlApi.h"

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
