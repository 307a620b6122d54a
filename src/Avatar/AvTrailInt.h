// The avatars' traces and passing effects: footprints and the player's
// trail, timed ground decals, streaks and ghosts. What their files share and
// what the tests reach beyond AvInt.h. Nothing outside src/Avatar includes
// this header.
//
// Thread rules: the game's event context's thread only; nothing is locked.
#pragma once

#include <cstdint>

#include "Avatar/AvIfaceInt.h"
#include "Avatar/AvInt.h"
#include "Engine/Map/MapApi.h"

// ---------------------------------------------------------------------------
// What the traces ask of the model and map modules. The defaults: link
// points by AvUtilGetLinkPositions, the model's finish time (mode 1) and end
// points, the reference height the character avatars ask (g_avCharWorld).
// Tests replace single entries.
// ---------------------------------------------------------------------------
struct AvTrailQueries {
    // 1 and the first count positions of the model's link locations of the
    // id when it has at least count of them, else 0.
    uint32_t (*linkPoints)(HModel model, uint32_t linkId, uint32_t count, Vec3 *out);
    // Seconds until the model's current animation has finished (0: at once).
    float (*finishTime)(HModel model);
    // One end (1 or 2) of a stretched model.
    void (*setEndPoint)(HModel model, uint32_t end, const Vec3 &point);
    // The map's reference height (keyed ghosts stand 0.5 above it).
    float (*referenceHeight)();
};
extern AvTrailQueries g_avTrail;
void AvTrailQueriesReset();

// ---------------------------------------------------------------------------
// Streaks (AvStreak.cpp; creation and close are AvInt.h's)
// ---------------------------------------------------------------------------
#if VD_TEST_BUILD
// One vertex of a segment slot as the dynaset holds it.
struct AvStreakVertex {
    float x, y, z;
    uint32_t color;  // alpha in the top byte
    float u, v;
};
static_assert(sizeof(AvStreakVertex) == 24);
// The streaks in the program-wide list.
uint32_t AvStreakCountForTest();
// The held streak's vertices (6 a slot) and slot count; null for a handle
// that is not open.
const AvStreakVertex *AvStreakVerticesForTest(HStreak streak, uint32_t *slots, uint32_t *emitted);
#endif

// ---------------------------------------------------------------------------
// Ghosts (AvGhost.cpp; AvGhostCreateFromFile and AvGhostKill are
// AvIfaceInt.h's)
// ---------------------------------------------------------------------------
enum AvGhostFlags : uint32_t {
    kAvGhostLowered = 0x1,     // avatar positions lowered by half the avatar's height
    kAvGhostNoPreload = 0x2,   // creation from a file does not wait for its preload
    kAvGhostBuild10 = 0x4,     // the model is built with flags 10 instead of 2
    kAvGhostKeyed = 0x8,       // registered by owner; z at the map's reference height
    kAvGhostFinishing = 0x10,  // past its end time: the model finishes
    kAvGhostBeam = 0x20,       // stretched between owner and target
    kAvGhostMoved = 0x40,      // placed again on the next update
    kAvGhostFollow = 0x80,     // follows the owner
    kAvGhostFace = 0x100,      // faces the target
};

// Trigger kinds of the ghosts on the avatar clock.
inline constexpr uint32_t kAvTriggerGhostRemove = 11;
inline constexpr uint32_t kAvTriggerGhostEnd = 12;
inline constexpr uint32_t kAvTriggerGhostSequences = 17;

struct AvGhost {
    AgentId owner = 0;
    uint32_t link = 0;  // link location on the owner's model
    AvGhostEnd onEnd = nullptr;
    float direction[2] = {1.0f, 0.0f};
    uint32_t flags = 0;
    HModel model{};
    AgentId target = 0;
    Vec3 position = {};
    CList<IAgentView::CTrigger> triggers{offsetof(IAgentView::CTrigger, ownerLink)};
    CListLink listLink;  // active, dying or free list
};

// A ghost on a second handle of the model, playing the sequence (the first
// one when the model lacks it) for duration seconds (0: the sequence's own
// length; infinity: until killed). REQUIRES: not both kAvGhostLowered and
// kAvGhostKeyed.
AvGhost *AvGhostCreateFromModel(HModel model, uint32_t sequenceId, float duration, const Vec3 &position,
                                uint32_t flags);
// At the agent's avatar (lowered by half its height with kAvGhostLowered),
// at (0, 0, 0) without one.
AvGhost *AvGhostCreateAtAgent(HModel model, uint32_t sequenceId, float duration, AgentId agent, uint32_t flags);
void AvGhostSetOwner(AvGhost *ghost, AgentId agent);
void AvGhostSetBeamTarget(AvGhost *ghost, AgentId agent);
void AvGhostFaceAgent(AvGhost *ghost, AgentId agent);
void AvGhostSetDirection(AvGhost *ghost, const float direction[2]);
void AvGhostSetScale(AvGhost *ghost, float scale);
void AvGhostPlaySequence(AvGhost *ghost, uint32_t sequenceId);
void AvGhostSetTeamColour(AvGhost *ghost, uint32_t team);
// A keyed ghost leaves the keyed table; it ends after the seconds.
void AvGhostEndAt(AvGhost *ghost, float seconds);
AvGhost *AvGhostFindByAgent(AgentId agent);
// A kind-17 trigger on the ghost, its queued sequence records (kind 28) to
// attach by the caller.
IAgentView::CTrigger *AvGhostQueueSequences(AvGhost *ghost, float delay);
#if VD_TEST_BUILD
// Ghosts in the active, dying and free lists.
void AvGhostCountsForTest(uint32_t *active, uint32_t *dying, uint32_t *free);
#endif

// ---------------------------------------------------------------------------
// Footprints (AvFootprint.cpp; init, shutdown, collect and the trail grid
// are AvInt.h's and AvIfaceInt.h's)
// ---------------------------------------------------------------------------
struct AvFootprintStep {
    float facing[2];  // the direction the foot points
    float scale;
    uint32_t kind;    // 0, 1 one foot pair; 2, 3 the other (odd: mirrored)
};
// Lays one print of the foot at the map point.
void AvFootprintAdd(const MapPoint &point, const Vec3 &foot, const AvFootprintStep &step);
// Records a trail mark of the player's position for the map window.
void AvFootprintTrailMark(float x, float y);
void AvFootprintTrailReset();
// The character's footstep (foot 0 or 1; AvCharEffectFx.cpp): the
// controlled character's splash, the step and armour sounds, and a print at
// the foot's link location when the model was drawn in the last pass, else
// at the avatar.
void CharFootstep(AvChar *c, uint32_t foot);

// What the footprints ask of the map and the device; the defaults ask the
// current map (no map: no rectangle, so no print and a 1 x 1 trail).
struct AvFootprintMapQueries {
    uint32_t (*rect)(MapRect *out);  // 0 without a map
    uint32_t (*surfaceKind)(const MapPoint &point);
    void (*groundNormal)(const MapPoint &point, Vec3 *out);  // (0, 0, -1) off plane 0
    float (*altitude)(float x, float y, uint32_t plane);
    uint32_t (*deviceCaps)();  // device capability word 19
};
extern AvFootprintMapQueries g_avFootprintMap;
void AvFootprintMapQueriesReset();

// What a cell holds (tests and the benchmarks read it).
struct AvFootprintCellView {
    int32_t x, y;
    uint32_t vertices;  // in use
    uint32_t indices;
    uint32_t prints;
    uint32_t ringCapacity;
    const float *vertexData;  // 5 floats a vertex (14 normal-mapped), ring capacity or vertices of them
    const uint16_t *indexData;
};
uint32_t AvFootprintCellCount();
// The cell of (cell x, cell y): 1 and its view, else 0.
uint32_t AvFootprintGetCell(int32_t x, int32_t y, AvFootprintCellView *out);

// ---------------------------------------------------------------------------
// Decals (AvDecal.cpp; init, tick and shutdown are AvInt.h's)
// ---------------------------------------------------------------------------
inline constexpr uint32_t kAvDecalShow = 0x1;
inline constexpr uint32_t kAvDecalFadeIn = 0x2;
inline constexpr uint32_t kAvDecalFadeOut = 0x4;
inline constexpr uint32_t kAvDecalGrow = 0x8;
struct AvDecal {
    uint32_t kind;  // 0 or 1
    HMapOverlay overlay;
    float age;
    uint32_t phases;  // the four phase bits still running
};
// How the decals reach their overlays; tests put a recorder here.
struct AvDecalOverlayPort {
    void (*show)(HMapOverlay overlay);
    void (*hide)(HMapOverlay overlay);
    void (*alpha)(HMapOverlay overlay, uint8_t alpha);
    void (*close)(HMapOverlay overlay);
    // The size fraction (at most 1): the overlay's texture scale.
    void (*fraction)(HMapOverlay overlay, float fraction);
};
// null restores the map's overlays.
void AvDecalSetOverlayPort(const AvDecalOverlayPort *port);
// Appends a decal of age 0 over the overlay (the list owns the overlay).
// No operation of the client places decals yet; a feature that does calls
// this with the phases its kind needs.
void AvDecalAppend(uint32_t kind, HMapOverlay overlay, uint32_t phases);
#if VD_TEST_BUILD
const CArray<AvDecal> *AvDecalListForTest();
#endif
