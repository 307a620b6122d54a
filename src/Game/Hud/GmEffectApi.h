// The effect display: a grid of square icons showing what acts on one
// agent (each skill effect with its level and timer, the morale, the
// agent's counter), or in the upkeep mode the buffs the agent maintains on
// others. The icons are kept in fixed sort groups, laid out from the screen
// corner nearest to the display, and spring up with an effect floater when
// they arrive or move in the order.
//
// Owners make it with FrCreate (parent, style, id, GmEffectProc, 0, name)
// and send control message 70 with the agent right after.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "App/UiMsgApi.h"
#include "Engine/Frame/FrApi.h"

uintptr_t GmEffectProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t GmEffectSkillIconProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t GmEffectUpkeepIconProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t GmEffectCounterIconProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t GmEffectMoraleIconProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t GmEffectMapIconProc(const FrameMsg *msg, uintptr_t value, void *out);

// The display's style bits.
enum GmEffectStyle : uint32_t {
    kGmEffectFill = 0x1000,    // the measure answers the whole offer
    kGmEffectUpkeep = 0x2000,  // the buffs the agent maintains on others
    kGmEffectSmall = 0x4000,   // icons of the small variant
};
// An icon's style bit of the small variant.
inline constexpr uint32_t kGmEffectIconSmall = 0x1000;

// Control messages of the display.
enum GmEffectMsg : uint32_t {
    kGmEffectAgent = 70,     // agent id; 0 leaves the display empty
    kGmEffectIconSize = 71,  // const float *: the largest icon edge
};
VD_UI_PAYLOAD(kGmEffectAgent, uint32_t)
VD_UI_PAYLOAD(kGmEffectIconSize, const float *)
// Control messages every icon understands.
enum GmEffectIconMsg : uint32_t {
    kGmEffectIconFloater = 70,    // play the activation floater
    kGmEffectIconPlacement = 71,  // the display's placement flags
    kGmEffectIconEntry = 72,      // skill icon: const EffectEntry *
};
VD_UI_PAYLOAD(kGmEffectIconFloater, UiNoData)
VD_UI_PAYLOAD(kGmEffectIconPlacement, uint32_t)

// What icons tell the display.
inline constexpr uint32_t kGmEffectNotifySort = 6;
inline constexpr uint32_t kGmEffectNotifyRemove = 7;

// The icons by child id.
inline constexpr uint32_t kGmEffectChildMap = 1;
inline constexpr uint32_t kGmEffectChildCounter = 2;
inline constexpr uint32_t kGmEffectChildMorale = 3;
inline constexpr uint32_t kGmEffectChildSkill = 4;          // + skill id
inline constexpr uint32_t kGmEffectChildUpkeep = 0x1000004;  // + buff id
inline constexpr uint32_t kGmEffectChildEnd = 0x2000004;     // ids from here on are no icons
// The largest skill id and buff id an icon can stand for.
inline constexpr uint32_t kGmEffectMaxId = 0xFFFFFF;
// The skill whose effect shows as the map-progress icon, never a skill icon.
inline constexpr uint32_t kGmEffectMapSkill = 1912;
inline constexpr float kGmEffectIconEdgeLargest = 52.0f;

// The placement flags: where the display stands on the screen.
enum GmEffectPlacement : uint32_t {
    kGmEffectRightHalf = 1,
    kGmEffectLowerHalf = 2,
    kGmEffectTall = 4,
};

// An effect on the agent, read from the character client's entries.
struct EffectEntry {
    uint32_t skill;
    int32_t level;
    uint32_t buff;
    uint32_t caster;
    float duration;  // seconds, 0 untimed
    uint32_t start;  // ms of the time source
};
VD_UI_PAYLOAD(kGmEffectIconEntry, const EffectEntry *)
// A buff the agent maintains on another.
struct UpkeepEntry {
    uint32_t skill;
    uint32_t value;
    uint32_t buff;
    uint32_t target;
};
// One instance of a skill effect in its icon.
struct EffectInstance {
    uint32_t buff;
    uint32_t caster;
    int32_t level;
};

// The sort groups: 0 map, 1 morale, 2 counter, 3 upkeep, 4..13 skill
// icons by their skill's type, 14 unsorted (a type outside 1..29).
inline constexpr uint32_t kGmEffectUnsorted = 14;
uint32_t GmEffectSkillGroup(uint32_t skillType);
uint32_t GmEffectIconGroup(uint32_t childId, uint32_t skillType);

// The icons' edge for an arranged or measured size.
float GmEffectIconEdge(float width, float height, float iconSize);
// The lower-left corners of n icons arranged in a display of width x
// height under the placement flags; edge the icons' edge.
void GmEffectArrangeCorners(float width, float height, float iconSize, uint32_t placement, uint32_t n,
                            FrPoint *corners, float *edge);
// The size n icons want from an offer (an offer below one icon: (0, 0)).
FrSize GmEffectMeasureIcons(float width, float height, float iconSize, uint32_t n);
// The tip's anchor pair for the placement flags.
void GmEffectTipAnchors(uint32_t placement, uint32_t *anchor, uint32_t *alignment);
// The placement flags of a display whose centre stands at (cx, cy) on a
// screen of sw x sh (y up), w x h large.
uint32_t GmEffectPlacementOf(float cx, float cy, float sw, float sh, float w, float h);

// A timed effect's schedule: the elapsed time of its first blink, and the
// next step once it blinks.
float GmEffectBlinkStart(float duration);
float GmEffectBlinkStep(float duration, float blinkAt);

// The map icon's look from the two map counters A and B and the current
// map's record: its special flag (0x10000000), its type (5 and 6 tracked)
// and sub-kind (0, 2, 4, 5, 6), and whether the map is done (its bit in
// location sets 3 and 4).
struct GmEffectMapState {
    uint32_t a, b;
    uint32_t flags, type, subKind;
    uint32_t done;
};
struct GmEffectMapLook {
    uint32_t lit;     // the picture's cell 1, else 0
    uint32_t number;  // the number A shown (B != 0)
    uint32_t bar;     // the bar shown (A + B != 0), maximum A + B, value A
    uint32_t colour;  // the bar's fill
    uint32_t tip;     // text id of the tip
};
GmEffectMapLook GmEffectMapRule(const GmEffectMapState &state);

// The level an icon shows for its highest instance's level.
int32_t GmEffectShownLevel(int32_t level);

// What the display asks of floors it cannot include; the program registers
// them. Null entries answer 0 and do nothing; a null clock reads TimeGetMs.
struct GmEffectServices {
    uint32_t (*agentValid)(uint32_t agent);
    // Whether the agent is a character (only characters have names).
    uint32_t (*isCharacter)(uint32_t agent);
    void (*setTarget)(uint32_t agent);
    uint32_t (*announceKeyHeld)();
    // The help guide's list of skills the player met lately.
    void (*noteSkill)(uint32_t skill);
    // The clock the character client stamps its entries with.
    uint32_t (*nowMs)();
};
void GmEffectSetServices(const GmEffectServices *services);
