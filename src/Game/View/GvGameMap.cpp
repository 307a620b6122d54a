// The game's map: the screen state machine loads the entry's map through
// these services (GvGameLoadMap, GvGameReleaseMap, registered by the
// program) and the game view, its child 6, draws it with the avatars.
//
// With VD_CAPTURE set, a captured frame also logs the scene's numbers as the
// game view drew them (in the map view's form), the game camera, the
// mission state (with the longest step since the avatars came), the level
// bar's fill beside the experience, and one line
// an avatar ("Game: state ..." and "Game: avatar ...").
#include <cstring>

#include "App/PrefApi.h"
#include "Avatar/AvatarApi.h"
#include "Base/rtl/Log.h"
#include "Client/Char/ChCliAttrib.h"
#include "Client/Char/ChCliPoints.h"
#include "Client/It/ItCliApi.h"
#include "Client/Mission/MsnApi.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Map/MapApi.h"
#include "Game/View/GmViewInt.h"
#include "Game/View/GvInt.h"

namespace {

// The avatars' filter of characters.
constexpr uint32_t kGameCharacterFilter = 219;
// The level panel's bar, the progress control's value and maximum reads,
// and the experience's point kind.
constexpr uint32_t kLevelBarChild = 1;
constexpr uint32_t kCtlProgressMsgValue = 70, kCtlProgressMsgMaximum = 71;
constexpr uint32_t kPointsXp = 0;

struct Game {
    bool mapOpen = false;
    Vec2 start{};  // the entry's start point and heading
    float heading = 0.0f;
};
Game g_game;

// The map of the entry opens; the avatars' module enters it.
uint32_t LoadMap(const MsCliMapLoadMsg &msg) {
    GvGameReleaseMap();
    if (!MapOpen(msg.fileName, 0, nullptr, 0)) {
        LogPrintf(2, "Game: the entry's map %u does not open", msg.mapId);
        return 0;
    }
    MapRect rect{};
    MapGetRect(&rect);
    const float bounds[4] = {rect.minX, rect.minY, rect.maxX, rect.maxY};
    AgSetWorldRect(bounds);
    g_game.mapOpen = true;
    g_game.start = Vec2{msg.x, msg.y};
    g_game.heading = msg.heading;
    AvMapEnter();
    LogPrintf(1, "Game: map %u open at (%g, %g) heading %g", msg.mapId, double(msg.x), double(msg.y),
              double(msg.heading));
    return 1;
}

}  // namespace

uint32_t GvGameLoadMap(const void *mapLoad) {
    return mapLoad ? LoadMap(*static_cast<const MsCliMapLoadMsg *>(mapLoad)) : 0;
}

void GvGameReleaseMap() {
    if (!g_game.mapOpen)
        return;
    AvMapLeave();
    if (MapIsLoaded())
        MapUnload();
    g_game.mapOpen = false;
}

uint32_t GvGameStart(Vec2 *at, float *heading) {
    if (!g_game.mapOpen)
        return 0;
    *at = g_game.start;
    *heading = g_game.heading;
    return 1;
}

uint32_t GvGameMapLoaded() {
    return g_game.mapOpen ? 1 : 0;
}

namespace {

// Where a world point shows as the world was last drawn, in screen units
// from the top left; false behind the camera.
bool ScreenPointOf(const GmViewState &view, const float at[3], float *x, float *y) {
    const GrTransform &v = view.drawnView, &p = view.drawnProjection;
    float q[3], c[3];
    for (int r = 0; r < 3; ++r)
        q[r] = v.m[r][0] * at[0] + v.m[r][1] * at[1] + v.m[r][2] * at[2] + v.m[r][3];
    for (int r = 0; r < 3; ++r)
        c[r] = p.m[r][0] * q[0] + p.m[r][1] * q[1] + p.m[r][2] * q[2] + p.m[r][3];
    if (!(c[2] > 0.0f))
        return false;
    float width = 0.0f, height = 0.0f;
    FrGetScreenSize(&width, &height);
    *x = (c[0] / c[2] + 1.0f) / 2.0f * width;
    *y = (1.0f - c[1] / c[2]) / 2.0f * height;
    return true;
}

// The player's gold and what the carried bags hold.
void NoteInventory() {
    if (!ItCliGetPlayerInventory())
        return;
    GvNoteGold(ItCliGetGoldCharacter());
    CArray<uint32_t> items{};
    for (uint32_t bag = 0; bag < kGvCarriedBags; ++bag) {
        const uint32_t slots = ItCliBagGetItems(bag, &items);
        for (uint32_t s = 0; s < slots && s < items.count; ++s)
            if (items.data[s])
                GvNoteItemPlaced(items.data[s], bag);
    }
    ArrayDestroy(&items);
}

}  // namespace

void GvNoteGold(uint32_t gold) {
    LogPrintf(1, "Game: gold %u", gold);
}

void GvNoteItemPlaced(uint32_t item, uint32_t bag) {
    LogPrintf(1, "Game: item %u in bag %u quantity %u", item, bag, ItCliItemGetQuantity(item));
}

void GvNoteItemRemoved(uint32_t item, uint32_t bag) {
    LogPrintf(1, "Game: item %u left bag %u", item, bag);
}

namespace {

// The controlled character's attribute ranks and free points, and how many
// of its changes the server has still to retire.
void NoteAttributes() {
    const uint32_t agent = ChCliGetControlledAgentId();
    if (!agent || !ChCliAttribHasRecord(agent))
        return;
    LogPrintf(1, "Game: attribute points free %u pending %u", ChCliAttribGetFreePoints(agent),
              ChCliAttribGetPendingCount(agent));
    uint32_t cursor = 0;
    while (const AttribEntry *e = ChCliAttribNext(agent, &cursor))
        LogPrintf(1, "Game: attribute %u rank %u effective %u", e->attributeId, e->rank, e->effectiveRank);
}

// The level bar's fill as the HUD's level panel holds it (its bar is the
// panel's child 1), beside the experience it shows: a checker compares the
// two through its own model of the levels.
void NoteLevelBar(HFrame view) {
    const HFrame panel = FrGetChild(view, kGmHudLevelProgress);
    const HFrame bar = panel ? FrGetChild(panel, kLevelBarChild) : HFrame{};
    if (!bar)
        return;
    uint32_t value = 0, maximum = 0;
    FrSendMsg(bar, kCtlProgressMsgValue, 0, &value);
    FrSendMsg(bar, kCtlProgressMsgMaximum, 0, &maximum);
    LogPrintf(1, "Game: experience %u level bar %u of %u", ChCliGetPoints(kPointsXp), value, maximum);
}

}  // namespace

// The state lines of a captured frame: the scene and the camera, the
// mission, the target, then each character avatar (its place and facing as
// the avatar shows them, its model's bounding radius and height as drawn,
// and its current action; its shown health, death and status bar colour;
// the main-hand item's link place; where the middle of its height shows on
// the screen), then the player's gold and carried items and the controlled
// character's attributes, then the HUD panels' own lines.
void GvGameNote(uint32_t frame) {
    const GmViewState &view = GmViewS();
    if (!view.view)
        return;
    char note[1024];
    GvSceneNoteOf(note, sizeof note, GmViewClearColor(), view.drawnView, view.drawnProjection);
    LogPrintf(1, "%s", note);
    GmViewNoteCamera();
    LogPrintf(1, "Game: state frame %u map %u instance %u district %d own %u agent time %u display time %u models %u "
              "longest step %u ms",
              frame, MsCliGetMapId(), MsCliGetInstanceType(), MsCliGetDistrictNumber(), MsCliGetOwnPlayerNumber(),
              AgGetTime(), AgGetDisplayTime(), view.avatarModels, view.longestStepMs);
    LogPrintf(1, "Game: shadows level %u quality %u", AvGetShadowLevel(nullptr),
              PrefGetValue(kPrefValueShadowQuality));
    LogPrintf(1, "Game: target %u", AvGetTarget());
    NoteLevelBar(view.view);
    CArray<uint32_t> agents{};
    AvFindAgents(kGameCharacterFilter, &agents);
    for (uint32_t id : agents) {
        float at[3], facing[2];
        AvGetPosition(at, id);
        AvGetFacing(facing, id);
        LogPrintf(1, "Game: avatar %u at %.9g %.9g %.9g facing %.9g %.9g radius %.9g height %.9g action %d", id,
                  double(at[0]), double(at[1]), double(at[2]), double(facing[0]), double(facing[1]),
                  double(AvGetRadius(id)), double(AvGetHeight(id)), AvCharGetCurrentAction(id));
        float health = 0.0f;
        uint32_t dead = 0, barColor = 0, item = 0;
        if (AvCharGetVitals(id, &health, &dead, &barColor))
            LogPrintf(1, "Game: vitals %u health %.9g dead %u bar colour %08x", id, double(health), dead, barColor);
        if (AvCharGetMainHand(id, &item, at))
            LogPrintf(1, "Game: main hand %u item %u link %.9g %.9g %.9g", id, item, double(at[0]), double(at[1]),
                      double(at[2]));
        // Altitude grows towards -z.
        AvGetPosition(at, id);
        at[2] -= AvGetHeight(id) / 2.0f;
        float x = 0.0f, y = 0.0f;
        if (ScreenPointOf(view, at, &x, &y))
            LogPrintf(1, "Game: agent %u on screen at %.0f %.0f", id, double(x), double(y));
    }
    ArrayDestroy(&agents);
    NoteInventory();
    NoteAttributes();
    GmViewHook().captureNote(view.view);
}

void GvGameRegister() {
    // The character client reaches the avatars through their interface from
    // its first message on (player records come before the map).
    AvInterfaceInit();
}

uint32_t GvGameRunning() {
    return g_game.mapOpen ? 1 : 0;
}
