// The selection markers and flags (AvSel.cpp, AvSelFlag.cpp): the target
// the player chose, the candidate the avatars choose for him (the agent he
// faces, or the nearest one), the highlighted agent under the mouse, the
// ground markers that show them, the click marker and the map flags.
//
// Nothing outside src/Avatar includes this header.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "App/UiMsgApi.h"
#include "Avatar/AvIfaceInt.h"

// The filter words of the two automatic choices.
inline constexpr uint32_t kSelScoredFilter = 0x1f808;
inline constexpr uint32_t kSelNearestFilter = 0x301fe80;
// Seconds a fresh candidate keeps its place against slightly better ones.
inline constexpr float kSelStickiness = 0.2f;

// The selection's state (every agent id 0 = none).
void SelSetMarkers(AgentId target, AgentId candidate);
void SelSetTarget(AgentId agent);
AgentId SelGetTarget();
AgentId SelGetCandidate();
AgentId SelGetHighlight();
// The target, or the candidate when there is no target.
AgentId SelGetSelected();
void SelSetHighlight(AgentId agent);
// The two switches of the automatic choice; a change chooses at once.
// Both answer the previous setting (0 or 1).
uint32_t SelSetScoredMode(uint32_t on);
uint32_t SelSetNearestMode(uint32_t on);
// The automatic choice's two ways, from the manager's focus position: the
// scored one weighs distance and the viewer's facing and favours the given
// candidate while the stickiness lasts; the nearest one takes the nearest
// avatar within 200 units. Both answer 0 for nobody.
AgentId SelScoredChoice(AgentId candidate, float stickiness);
AgentId SelNearestChoice();
// The click marker the interface places (null: none).
AvGhost *SelGetClickMarker();
void SelSetClickMarker(AvGhost *ghost);
// The marker overlay of a kind (0..2) with a radius; null without a map.
HMapOverlay SelCreateMarker(uint32_t kind, float radius);
void SelMarkerTexturesLoad();
void SelMarkerTexturesRelease();

// Where the markers' overlays are made: the map's overlays by default;
// tests record them.
struct AvSelOverlayPort {
    HMapOverlay (*create)(uint32_t layers, const HGrTexture *textures, float radius, const uint32_t *values);
    void (*setParams)(HMapOverlay overlay, uint32_t count, const MapOverlayStageParam *params);
};
// Null puts the map's back.
void SelSetOverlayPort(const AvSelOverlayPort *port);
// The two marker textures as loaded (null without a graphics device).
void SelMarkerTextures(HGrTexture out[2]);

#if VD_TEST_BUILD
struct SelStateForTest {
    AgentId target, candidate, highlight, remembered, primary, secondary;
    float stickiness;
};
SelStateForTest SelGetStateForTest();
// The flag slots as they stand (the ghost of each index, null when empty).
uint32_t FlagSlotsForTest(AvGhost *out[8]);
#endif
