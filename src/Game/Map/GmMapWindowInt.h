// The map window's parts shared by its files and the tests: the
// projection (where the window looks and how a frame point becomes a world
// map point and a game position), the centre's smoothing, and the layers
// the window draws through.
//
// Thread rules: the UI thread only.
#pragma once

#include <cstdint>

#include "App/UiMsgApi.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Math.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Services/MsParams.h"
#include "Game/Map/GmMapApi.h"

// A critically damped point: the current value follows the target.
struct MapSmoothPoint {
    float smoothTime;
    Vec2 current, target, velocity;
};
void MapSmoothDamp(MapSmoothPoint *p, float dt);

// What the window reads of the game view and the avatars, registered by
// the program (GmMapSetWindowServices): the zoom kept in the game view's
// context, whether the area has its own picture, the player's game
// position (0 without a valid avatar) and the targeted map marker (0
// none). Without them: a zoom of the module's own, no picture, no player,
// no target. The marker selection is the character client's game message
// (ChCliSendCmd73) unless a test installs its own.
struct GmMapWindowServices {
    float (*getZoom)();
    void (*setZoom)(float zoom);
    uint32_t (*areaHasPicture)();
    uint32_t (*playerPosition)(Vec2 *game);
    uint32_t (*targetMarker)();
    void (*selectMarker)(uint32_t id);
    // The camera's horizontal view direction (the observer's when asked).
    Vec2 (*viewDir)(uint32_t observing);
    // The observed agents: the avatars of a filter, an agent's game
    // position (0 when its avatar is not valid), its map colour, the
    // player's agent; the selection request (UI_MSG_AGENT_SELECT).
    void (*findAgents)(uint32_t filter, CArray<uint32_t> *out);
    uint32_t (*agentPosition)(uint32_t agent, Vec2 *game);
    uint32_t (*agentColor)(uint32_t agent);
    uint32_t (*playerAgent)();
    void (*selectAgent)(uint32_t flags, uint32_t agent);
    // The developer's point request: whether the instance allows it
    // (MsCliGetInstanceFlagB) and the game message (ChCliSendMovePoint).
    uint32_t (*pointRequestAllowed)();
    void (*sendPoint)(const Vec2 &game);
};
void GmMapSetWindowServices(const GmMapWindowServices *services);
// The area has a picture of its own: observing, or the map has a picture
// file, the whole-map flag and a non-zero instance type.
uint32_t GmMapAreaHasPicture();
const GmMapWindowServices &GmMapWindowS();
// The camera's horizontal view direction, of length 1 ((0, 1) for none).
Vec2 GmMapViewDirection(uint32_t observing);
// Both map frames draw by themselves and read the mouse normalised to
// -1..1: their procedures' answer to the base query.
void GmMapQueryOwnDrawing(FrProcQuery &query);
// Stores min(max(zoom, 1), 3.5) in the game view's context.
void MapWindowSetZoom(float zoom);
float MapWindowGetZoom();

// What a projection is built from: the current map's world row, its area
// rectangle on the world map (GmMapGetLocationRect), its world map
// position, whether the area has its own picture and the map's rectangle
// in game units. MapProjectionReadInputs reads the live state.
struct MapProjectionInputs {
    uint32_t worldRow;
    GmMapArea location;
    Vec2 position;
    uint32_t hasPicture;
    MapRect mapRect;
};
MapProjectionInputs MapProjectionReadInputs();

class CMapProjection {
public:
    explicit CMapProjection(const MapProjectionInputs &in, HFrame frame);
    virtual ~CMapProjection() = default;
    // Adjusts the view size and centre before drawing.
    virtual void Fit(Vec2 *size, Vec2 *centre) const;
    virtual float Zoom() const = 0;
    virtual uint32_t IsStandAlone() const = 0;
    virtual void SetCentre(const Vec2 &point, bool snap) = 0;

    // The point clamped so the view stays inside the visible bounds (the
    // middle of an axis the view is wider than).
    Vec2 Clamp(const Vec2 &point) const;
    // Stacks 1 and 0: world map points (x, -y) onto the view.
    void ApplyViewTransform() const;
    // A normalised frame point (-1..1, y up) on the map.
    Vec2 ScreenToMap(const Vec2 &n) const;
    Vec2 MapToGame(const Vec2 &m) const;
    // The player's avatar, else the targeted marker, else the last value.
    Vec2 PlayerPoint();

    Vec2 lastPlayer;
    HFrame frame;
    Vec2 viewSize{0, 0};
    MapSmoothPoint centre{1.0f, {0, 0}, {0, 0}, {0, 0}};
    uint32_t visible[4];
    uint32_t worldRow;
    GmMapArea area;
};
// The registry window's projection (zoom from the context) or, fixed, the
// embedded form's (zoom 1, fitted to the screen, centred on the area).
CMapProjection *MapProjectionCreate(const MapProjectionInputs &in, HFrame frame, uint32_t fixed);

// The mouse record the layers read: the button, the double-click flag, the
// normalised position, the held buttons and the modifiers.
struct MapMouse {
    uint32_t button, doubleClick;
    float x, y;
    uint32_t spare, held, modifiers;
};

class CMapLayer {
public:
    explicit CMapLayer(CMapProjection *projection) : projection(projection) {}
    virtual ~CMapLayer() = default;
    virtual void Update(float) {}
    virtual uint32_t Click(const MapMouse &) { return 0; }
    virtual void Hover(const MapMouse &) {}
    // A UI message of the window's range: its code and value word.
    virtual void UiMessage(uint32_t, uintptr_t) {}
    virtual void ZoomChanged() {}
    virtual void Draw() {}
    virtual void Overlay() {}

    CMapProjection *projection;
};

// The world row around the area, drawn by a world map view without the
// animated layers.
CMapLayer *MapLayerWorldCreate(CMapProjection *projection);
CMapView *MapLayerWorldView(CMapLayer *layer);
// The area's own picture (a DXT1 file) cut into 256 x 256 textures, with a
// dark fade around it rebuilt when the view leaves the rectangle it was
// built for. The file is the map's picture unless a test names its own.
CMapLayer *MapLayerImageCreate(CMapProjection *projection);
#if VD_TEST_BUILD
void GmMapSetPictureFileForTest(const char16_t *name);
#endif
// Texture (row, column) of a picture blocksWide x blocksHigh DXT1 blocks:
// its 64 x 64 blocks from block row 64 row and block column 64 column,
// zero beyond the picture's edge.
inline constexpr uint32_t kMapImageTexture = 256, kMapImageBlocks = kMapImageTexture / 4;
void MapImageCutBlocks(const uint8_t *picture, uint32_t blocksWide, uint32_t blocksHigh, uint32_t row,
                       uint32_t column, uint8_t out[kMapImageBlocks * kMapImageBlocks * 8]);
struct GmMapImageStatus {
    HGrModel picture, fade;
    uint32_t columns, rows;
    float fadeRect[4];
    uint32_t fadeBuilds;
};
GmMapImageStatus MapLayerImageStatus(const CMapLayer *layer);

// The party flag (0) and the three hero flags (1..3), each turning to its
// second look near a map marker.
CMapLayer *MapLayerFlagsCreate(CMapProjection *projection);
// The flag a hero's command point moves: 1 + the active heroes listed
// before the one with the agent (all of them when none has it).
uint32_t MapFlagsHeroIndex(uint32_t agent, const uint32_t *activeAgents, uint32_t count);
struct GmMapFlagsStatus {
    HGrModel models[4];
    Vec2 positions[4];  // game units; unset: none
    uint32_t variants[4];
};
GmMapFlagsStatus MapLayerFlagsStatus(const CMapLayer *layer);

// In observer mode: a dot for each agent of the seven filter rows, the
// followed agent ringed in yellow.
CMapLayer *MapLayerAgentsCreate(CMapProjection *projection, HFrame frame);
struct MapAgentDot {
    uint32_t agent;
    Vec2 point;  // y negated
    uint32_t colour;
    float u0;  // 0, or 0.5 for the second icon
};
struct GmMapAgentsStatus {
    const MapAgentDot *dots;
    uint32_t count;
    uint32_t ringColour;
    uint32_t suppressRecentre;
};
GmMapAgentsStatus MapLayerAgentsStatus(const CMapLayer *layer);

// The character's map markers: 32 x 32 icons in 128 x 128 atlas pages.
CMapLayer *MapLayerMarkersCreate(CMapProjection *projection, HFrame frame);
struct MapMarkerSlot {
    uint32_t marker;  // 0 free
    uint32_t atlas;
    uint32_t visible;
};
struct GmMapMarkersStatus {
    const MapMarkerSlot *slots;
    uint32_t slotCount;
    uint32_t pages;
    uint32_t pagesWithGeoset;
    HGrModel pagesModel;
    uint32_t modelBuilds;  // times the pages model was made
    uint32_t hovered;
};
GmMapMarkersStatus MapLayerMarkersStatus(const CMapLayer *layer);
// The id of the marker nearest the normalised point within 13 / zoom.
uint32_t MapLayerMarkersPick(CMapLayer *layer, const Vec2 &n);

// The map window: the registry window "MapWindow" of the game view, or the
// embedded form (style 0x1000) beside a location of the world map screen.
// Frame procedure over CMapWindow (GmMapWindow.cpp); notification 6 with a
// game position {x, y} when something is dropped inside the current map.
uintptr_t MapWindowProc(const FrameMsg *msg, uintptr_t value, void *out);
inline constexpr uint32_t kMapWindowStyleFixed = 0x1000;
inline constexpr uint32_t kMapWindowNotifyDrop = 6;
// Control message 70: the point (the parent's coordinates) the embedded
// form's pointer wedge reaches towards.
enum MapWindowMsg : uint32_t {
    MAP_WINDOW_MSG_ANCHOR = 70,
};
struct MapWindowMsg70 {
    float x, y;
};
// The embedded form's pointer wedge: a triangle from the anchor to the
// whole edge of rect {x0, y0, x1, y1} (y up) on its side for each axis the
// anchor lies beyond; the corners of each into out; the triangle count.
uint32_t MapWindowWedge(const Vec2 &anchor, const float rect[4], Vec2 out[6]);
// Draws that wedge (black at alpha 96) on the frame's content layer while
// the draw rebuilds it: rect = the frame's draw rectangle + {5, 4, -4, 3},
// the anchor in the parent's coordinates. *material caches the look (the
// caller closes it); nothing at all when the anchor lies inside.
void MapWedgeDraw(HFrame frame, const FrDrawParams &p, const FrPoint &anchor, HGrMaterial *material,
                  uint32_t layer);
VD_UI_PAYLOAD(MAP_WINDOW_MSG_ANCHOR, const MapWindowMsg70 *)

// The window's logic without its frame, for the tests: built over a
// projection and the layers given (owned), fed the records the frame
// procedure hands on.
struct CMapWindowCore;
CMapWindowCore *MapWindowCoreCreate(CMapProjection *projection, CArray<CMapLayer *> *layers);
void MapWindowCoreDestroy(CMapWindowCore *w);
// 1 when a layer took the press, 2 when a drag started, 3 when the press
// sent the developer's point request (modifiers 2 and 4 where allowed).
uint32_t MapWindowCorePress(CMapWindowCore *w, const MapMouse &m);
void MapWindowCoreMove(CMapWindowCore *w, const MapMouse &m);
void MapWindowCoreRelease(CMapWindowCore *w);
void MapWindowCoreWheel(CMapWindowCore *w, int32_t delta);
void MapWindowCoreTick(CMapWindowCore *w, float dt);
// The game position under a normalised point and whether a drop there is
// accepted (inside the current map's rectangle).
uint32_t MapWindowCoreDropAt(CMapWindowCore *w, const Vec2 &n, Vec2 *game);
struct GmMapWindowStatus {
    uint32_t dragging;
    float followHold;
    Vec2 lastPlayer;
};
GmMapWindowStatus MapWindowCoreStatus(const CMapWindowCore *w);

// ---------------------------------------------------------------------------
// The world map screen (WorldMapProc, the game view's child 133, created
// with the world row as its value): a far view of the whole row and a
// close view at one world map pixel a frame unit, the location tags, the
// player's marker and, for an area outside the painted world, the area's
// own map beside its location. It tells its parent 6 to be closed.
// ---------------------------------------------------------------------------
uintptr_t WorldMapProc(const FrameMsg *msg, uintptr_t value, void *out);
// Control message 70: 1 when the screen shows, 0 when it hides.
inline constexpr uint32_t kWorldMapMsgShown = 70;
enum : uint32_t {
    kWorldMapPanning = 0,
    kWorldMapClose = 2,
    kWorldMapFar = 3,
    kWorldMapZoomingIn = 4,
    kWorldMapZoomingOut = 5,
    kWorldMapCreated = 6,
};
// A travel request: a redirected map (flag 0x8000000) by its redirect,
// then WorldMapSendTravel.
void WorldMapTravel(HFrame screen, uint32_t map, int32_t region, int32_t language, uint32_t district);
// Nothing for a map with flag 0x10000; a guild hall (type 4) by the own
// guild's key (UI_MSG_TRAVEL_BY_KEY), any other map by UI_MSG_TRAVEL_DISTRICT
// {map, region, language, district}; then the screen closes 0.5 s later.
void WorldMapSendTravel(HFrame screen, uint32_t map, int32_t region, int32_t language, uint32_t district);

// The screen's camera over a row's bounds {x0, y0, x1, y1}: the close view
// centred on the smoothed point at one world map pixel a frame unit (blend
// 1), the whole row fitted to the frame (blend 0).
struct CWorldMapCamera {
    MapSmoothPoint smooth{0.25f, {0, 0}, {0, 0}, {0, 0}};
    Vec2 closeSize{1, 1};
    float blend = 0;
    float rect[4] = {0, 0, 0, 0};
    bool valid = false;
    uint32_t worldSize[2] = {0, 0};
    uint32_t bounds[4] = {0, 0, 0, 0};

    // {x0, y0, x1, y1}, kept until the target, size or blend change.
    const float *Rect();
    // World map pixels a frame unit, at most 1.
    float MarkerScale();
    void SetTarget(const Vec2 &point, bool snap);
    // The target inside the bounds (their middle on an axis the close view
    // is wider than); with snap the current point too.
    void Clamp(bool snap);
    void SetCloseSize(const Vec2 &size);
    void SetBlend(float blend);
    // Smooths towards the target; whether the rectangle stayed valid.
    bool Tick(float dt);
};

// What the screen shows, for the tests and the benchmarks.
struct GmWorldMapStatus {
    uint32_t mode;
    float t;
    uint32_t phase;
    uint32_t zoomable, outside;
    float blend;
    float camera[4];
    GmMapArea area;
    CMapView *view;
};
GmWorldMapStatus WorldMapGetStatus(HFrame screen);
// The state line of a captured frame: the screen's view ("far", "close",
// "zooming in", "zooming out", "panning"), nothing without a shown screen.
void WorldMapCaptureNote(HFrame screen);
#if VD_TEST_BUILD
// The remembered player point back to (0, 0).
void WorldMapForgetPlayerForTest();
#endif

// The location panel the screen opens beside a reachable location, made
// with a pointer to GmMapInfoParam; it tells the screen 6 to travel and
// answers control message 70 with its record {language, district, map,
// region}.
struct GmMapInfoParam {
    uint32_t map;
    float x, y;  // the location in the screen's frame units
};
FrProc GmMapInfoPanelProc();
#if VD_TEST_BUILD
// Null restores the real one.
void GmMapSetInfoPanelForTest(FrProc proc);
#endif
// The panel's children (ports only on port maps, no district chooser in
// guild halls) and its answer to 70: {language, district, map, region}.
enum : uint32_t {
    kGmMapInfoBorder = 0,
    kGmMapInfoCancel = 1,
    kGmMapInfoTravel = 2,
    kGmMapInfoDistrict = 3,
    kGmMapInfoGap = 4,
    kGmMapInfoPorts = 5,
    kGmMapInfoPicture = 6,
    kGmMapInfoTabard = 7,
    kGmMapInfoDescription = 8,
    kGmMapInfoPortsText = 9,
    kGmMapInfoTitle = 10,
};
inline constexpr uint32_t kGmMapInfoMsgTarget = 70;
// The panel (creation value: a GmMapInfoParam *) and its alliance tabard:
// the tabard display in a framed border.
uintptr_t GmMapInfoProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t GmMapAllianceTabardProc(const FrameMsg *msg, uintptr_t value, void *out);
// The form the panel chose, null for a frame that is no panel.
const char16_t *GmMapInfoGetForm(HFrame panel);

struct WorldDef;
// The world row, or an empty one for a row past the table.
const WorldDef &GmMapWorldRow(uint32_t row);
