// What the compass's parts share: the disc's geometry, the heroes the flags
// belong to, the flag buttons' hit tests and the canvas (strokes, pings and
// flags) the window drives.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "Base/rtl/Math.h"
#include "Engine/Gr/GrGeo.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Services/MsParams.h"
#include "Engine/Frame/FrApi.h"
#include "Game/Compass/CompassApi.h"

// An unset world coordinate.
inline constexpr float kCompassUnset = std::numeric_limits<float>::infinity();
// The preference that keeps north up.
inline constexpr uint32_t kCompassPrefNorthUp = 92;

// The disc square in frame units {x0, y0, x1, y1}.
struct CompassRect {
    float x0, y0, x1, y1;
    float Width() const { return x1 - x0; }
    float Height() const { return y1 - y0; }
};

// The disc square of a frame of size (w, h): side min(w, h / 1.1) at the top.
CompassRect CompassDiscRect(float w, float h);
// The world point drawn at the disc point (px, py) of the frame, about base
// and turned by the direction (c, d).
Vec2 CompassDiscToWorld(const CompassRect &rect, Vec2 point, Vec2 base, Vec2 dir);
// The drawn position (relative to the disc's lower-left) of a world point,
// about centre and turned by dir; *inside tells whether it lies within
// radius r, and a point outside is pulled onto that circle.
Vec2 CompassWorldToDisc(const CompassRect &rect, Vec2 centre, Vec2 dir, Vec2 world, float r, bool *inside);
// 1 when the frame point lies inside the rim circle.
uint32_t CompassCanvasInsideRim(const CompassRect &rect, Vec2 point);
// A world coordinate's 96-unit cell.
int32_t CompassCell(float world);

// The agent of the n-th activated hero (1..7), 0 without one.
uint32_t CompassHeroAgent(uint32_t n);
// The index (1..7) of a hero's agent among the first seven activated, 0
// when it is not among them.
uint32_t CompassHeroIndex(uint32_t agent);
// Where flag n (0 the party flag) stands; +infinity when not set.
Vec2 CompassFlagPosition(uint32_t n);
uint32_t CompassFlagIsPlaced(uint32_t n);
// Whether the player may place flag n now.
uint32_t CompassModeAvailable(uint32_t n);
// Whether the compass carries flag buttons at all.
uint32_t CompassHasFlagButtons();

// The compass's models: a one-texture material over an archive picture
// (flags 992), a quad over a rectangle {x0, y0, x1, y1} with the texture's
// origin and size (taking the material's handle), a model's transform.
HGrMaterial CompassMaterial(uint32_t file, uint32_t textureFlags, uint32_t op, uint32_t stage, uint32_t sortOrder);
HGrModel CompassQuad(const float rect[4], HGrMaterial material, const float origin[2], const float size[2]);
void CompassPlace(HGrModel model, float x, float y, float scale);
inline constexpr uint32_t kCompassRenderClass = 6;

// ---------------------------------------------------------------------------
// The flag buttons: a ring of four buttons (party flag, heroes 1..3) and a
// clear button around the lower part of the disc.
// ---------------------------------------------------------------------------
struct CompassFlagState {
    uint32_t placed[8];     // flags 0..7 placed
    uint32_t available[8];  // modes 0..7 available
    uint32_t mode;
};
struct CompassHit {
    uint32_t button;  // 0..3, or 8 for none and for the clear button
    uint32_t clear;
    uint32_t refused;
};
// The hit of a frame point against buttons of size (w, h).
CompassHit CompassAIControlHitTest(float w, float h, const CompassFlagState &state, Vec2 point);

struct CCompassAIControl {
    float w = 0, h = 0;
    uint32_t hovered = 8;
    uint32_t clearHovered = 0;
    uint32_t tipKind = 7;
    HFrameImageList icons = nullptr;
    HGrModel ring = nullptr;
};
CompassFlagState CompassFlagStateOf(HFrame frame);
CCompassAIControl *CompassAIControlCreate(FrSize size, HFrameImageList icons);
void CompassAIControlDestroy(CCompassAIControl *c);
void CompassAIControlSetSize(CCompassAIControl *c, FrSize size);
CompassHit CompassAIControlHit(const CCompassAIControl *c, HFrame frame, Vec2 point);
uint32_t CompassAIControlRingTest(const CCompassAIControl *c, Vec2 point);
void CompassAIControlHover(CCompassAIControl *c, HFrame frame, Vec2 point);
void CompassAIControlLeave(CCompassAIControl *c, HFrame frame, uint32_t entering);
// The cell of button i (0..3) and of the clear button (i = 4).
uint32_t CompassAIControlCell(const CCompassAIControl *c, const CompassFlagState &state, uint32_t i);
// The tip kind 0..7 of the hover.
uint32_t CompassAIControlTipKind(const CCompassAIControl *c, const CompassFlagState &state);
void CompassAIControlDraw(CCompassAIControl *c, HFrame frame);

// ---------------------------------------------------------------------------
// The canvas: strokes, pings and flags drawn on the disc.
// ---------------------------------------------------------------------------
struct CompassStrokePoint {
    uint32_t visibleAt;  // ms tick from which the point fades in; 0 for own points
    float age;
    float x, y;
};
struct CompassStroke {
    uint32_t owner;
    uint32_t id;
    uint32_t colour;
    std::vector<CompassStrokePoint> points;
};
struct CompassPing {
    float age;
    uint32_t agent;
    uint32_t colour;
    float x, y;
    uint32_t follow;
    HGrModel dot, ring;
    // What the last update drew: the dot's disc position and alpha, the
    // ring's size and alpha.
    Vec2 drawnDot;
    uint32_t dotAlpha, ringAlpha;
    float ringSize;
};
struct CompassFlagSlot {
    HGrModel model;
    uint32_t shown;
    uint32_t cell;
    float x, y;
    Vec2 drawn;
};
// One vertex of the stroke ribbons: position, colour, texture coordinates.
struct CompassRibbonVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
// The ribbon of one stroke through drawn points (alphas per point) in a disc
// of width w: appended to vertices and indices.
void CompassRibbonBuild(const Vec2 *points, const float *alphas, uint32_t n, uint32_t colour, float w,
                        std::vector<CompassRibbonVertex> *vertices, std::vector<uint16_t> *indices);

inline constexpr uint32_t kCompassMaxPings = 8;
inline constexpr uint32_t kCompassSendMs = 250;
inline constexpr uint32_t kCompassPointMs = 25;
inline constexpr float kCompassPointLife = 5.0f;
inline constexpr float kCompassPingLife = 3.0f;
inline constexpr uint32_t kCompassPingRed = 0xFFFF0000;
inline constexpr uint32_t kCompassShownOwner = 0xFFFFFFFF;

struct CCompassCanvas {
    CompassFlagSlot flags[8]{};
    HFrame frame = 0;
    std::vector<uint32_t> freeIds;  // front first
    uint32_t nextId = 8;
    uint32_t lastPointTime = 0, lastRenderTime = 0;
    uint32_t drawing = 0;
    std::vector<CompassPing> pings;
    CompassRect rect{};
    Vec2 dir{0, 1};  // the direction of the last update
    uint32_t currentId = 0;
    std::vector<CompassStroke> strokes;
    std::vector<uint32_t> pending;  // cells to send, (cx, cy) pairs
    uint32_t sendCountdown = kCompassSendMs;
    std::vector<CompassRibbonVertex> vertices;
    std::vector<uint16_t> indices;
    HFrameImageList icons = nullptr;
    HGrDynaset strokeSet = nullptr;
    HGrModel strokeModel = nullptr;
};
// Adds the strokes, the pings and the flags to the frame's content.
void CompassCanvasDraw(CCompassCanvas *c, HFrame frame);
CCompassCanvas *CompassCanvasCreate(HFrame frame, const CompassRect &rect, HFrameImageList icons);
void CompassCanvasDestroy(CCompassCanvas *c);
void CompassCanvasSetRect(CCompassCanvas *c, const CompassRect &rect);
void CompassCanvasUpdate(CCompassCanvas *c, Vec2 centre, Vec2 dir);
void CompassCanvasBeginStroke(CCompassCanvas *c, Vec2 point, HFrame frame, uint32_t placeFlag);
void CompassCanvasContinueStroke(CCompassCanvas *c, Vec2 point);
void CompassCanvasEndStroke(CCompassCanvas *c, Vec2 point);
void CompassCanvasAddStroke(CCompassCanvas *c, uint32_t owner, uint32_t id, uint32_t count, const int32_t *cells);
void CompassCanvasPingAt(CCompassCanvas *c, int32_t cx, int32_t cy, uint32_t colour);
void CompassCanvasPingWorld(CCompassCanvas *c, Vec2 world, uint32_t colour);
void CompassCanvasPingAgent(CCompassCanvas *c, uint32_t agent);
void CompassCanvasShowStroke(CCompassCanvas *c, uint32_t count, const CompassWorldPoint *points);
void CompassCanvasFlagMoved(CCompassCanvas *c, HFrame frame, uint32_t heroAgent, const float *xy, uint32_t third,
                            uint32_t onMarker);
void CompassCanvasPlaceFlagAtScreen(CCompassCanvas *c, HFrame frame, Vec2 screen);
void CompassCanvasPlaceFlagAt(CCompassCanvas *c, HFrame frame, Vec2 world);
void CompassCanvasClearFlag(CCompassCanvas *c, HFrame frame, uint32_t index);
// ---------------------------------------------------------------------------
// The target: a dot for every agent near by, the highlight of the selected
// (or observed) agent, the player's arrow with north up, the quest marker.
// ---------------------------------------------------------------------------
struct CompassDot {
    uint32_t agent;
    uint32_t group;  // 0..6, the filter group it was found in
    float x, y;      // its centre in the frame
    uint32_t colour;
};
struct CCompassTarget {
    HFrame frame = 0;
    CompassRect rect{};
    Vec2 centre{0, 0}, direction{0, 1};
    uint32_t questId = uint32_t(-1);
    Vec2 questPos{kCompassUnset, kCompassUnset};
    float spin = 0;
    uint32_t highlightAgent = 0;
    std::vector<CompassDot> dots;
    std::vector<uint32_t> found;
    // The quest marker as last drawn: where, how big, which way, whether
    // on the rim.
    Vec2 questDrawn{0, 0};
    float questPulse = 0, questAngle = 0;
    uint32_t questOnRim = 0, questAlpha = 0;
    uint32_t arrowShown = 0, highlightShown = 0;
    HGrDynaset dotSet = nullptr;
    HGrModel dotModel = nullptr, questModel = nullptr, highlightModel = nullptr, arrowModel = nullptr;
    uint32_t arrowObserving = 2;  // which picture the arrow has: 1 observing, 0 not, 2 none yet
};
// The agent groups' filter masks, in drawing order.
inline constexpr uint32_t kCompassDotFilters[7] = {0xFC0008, 0x140900, 0x40001, 0x1F8D0, 0x1F808, 0x5F900, 0x801};
CCompassTarget *CompassTargetCreate(HFrame frame, const CompassRect &rect);
void CompassTargetDestroy(CCompassTarget *t);
void CompassTargetSetRect(CCompassTarget *t, const CompassRect &rect);
void CompassTargetDraw(CCompassTarget *t, HFrame frame);
void CompassTargetUpdate(CCompassTarget *t, Vec2 centre, Vec2 drawn, Vec2 viewDir, float seconds);
void CompassTargetSetQuest(CCompassTarget *t, uint32_t questId, Vec2 position, uint32_t announce);
void CompassTargetClearQuest(CCompassTarget *t);
uint32_t CompassTargetGetQuest(const CCompassTarget *t);

// ---------------------------------------------------------------------------
// The minimap: a 128 x 128 DXT1 window over the map's texels (96 world units
// a texel, rows down from the map's top), refilled at its edges from the
// world-map tiles, the map's own picture or the background picture.
// ---------------------------------------------------------------------------
// DXT1 blocks of a picture: w x h texels (multiples of 4), 8 bytes a block,
// rows of w / 4 blocks.
struct CompassDxt {
    uint32_t w = 0, h = 0;
    std::vector<uint8_t> blocks;
    const uint8_t *Block(uint32_t bx, uint32_t by) const { return blocks.data() + 8 * (size_t(by) * (w / 4) + bx); }
};
// Where the map lies: its world rectangle, its world (world-map page), its
// rectangle in world-map texels and the archive file of its own picture.
struct CompassMapSetup {
    float minX, minY, maxX, maxY;
    uint32_t world;
    uint32_t rect[4];  // x0, y0, x1, y1 in world-map texels
    uint32_t ownPicture;
};
// How the pictures are read: a tile of a world map, a picture by file id;
// false when missing.
struct CompassMapLoaders {
    bool (*tile)(uint32_t world, uint32_t tx, uint32_t ty, CompassDxt *out);
    bool (*picture)(uint32_t file, CompassDxt *out);
};
inline constexpr uint32_t kCompassMapSide = 128;         // texels of the window
inline constexpr uint32_t kCompassMapTile = 512;         // texels of a world-map tile
inline constexpr uint32_t kCompassMapBackground = 9153;  // the background picture
struct CompassMapTileEntry {
    int64_t tx = -1, ty = -1;
    bool present = false;
    CompassDxt image;
    uint32_t stamp = 0;
};
struct CompassTexelRect {
    int32_t x0, y0, x1, y1;
    bool operator==(const CompassTexelRect &) const = default;
};
struct CCompassMap {
    std::vector<uint8_t> data;  // the window's blocks, 32 x 32 of 8 bytes
    CompassMapTileEntry tiles[4];
    CompassMapSetup setup{};
    uint32_t mapW = 0, mapH = 0;  // the map's size in texels
    CompassTexelRect window{0, 0, 0, 0};
    uint32_t rebuilds = 0;
    CompassDxt background;
    CompassDxt own;
    uint32_t ownState = 0;  // 0 not read yet, 1 read, 2 missing
    bool warnedSize = false;
    std::vector<CompassTexelRect> filled;  // the rectangles the last update filled
    CompassMapLoaders loaders{};
    HGrModel disc = nullptr;
    CompassRect rect{};
};
CCompassMap *CompassMapCreate(const CompassRect &rect);
CCompassMap *CompassMapCreateWith(const CompassRect &rect, const CompassMapSetup &setup,
                                  const CompassMapLoaders &loaders);
void CompassMapDestroy(CCompassMap *m);
void CompassMapSetRect(CCompassMap *m, const CompassRect &rect);
void CompassMapDraw(CCompassMap *m, HFrame frame);
void CompassMapUpdate(CCompassMap *m, Vec2 centre, Vec2 dir);
// The window the centre needs.
CompassTexelRect CompassMapNeeded(const CCompassMap *m, Vec2 centre);

// ---------------------------------------------------------------------------
// The markers: the server's map markers on the disc, hidden in unexplored
// parts of the map, pinned to the rim beyond it, faded by distance.
// ---------------------------------------------------------------------------
struct CompassMarkerRecord {
    uint32_t index;
    uint32_t visible;
    uint32_t cell;  // its icon cell + 1, 0 before it has one
    float x, y;     // where the last update drew it (frame units)
    uint32_t alpha;
};
struct CompassMarkerPage {
    HGrTexture texture = nullptr;
    HGrDynaset set = nullptr;
    HGrModel model = nullptr;
};
struct CCompassMarker {
    CompassRect rect{};
    uint32_t grid[4] = {};  // the map's origin in world-map texels and its far corner
    MapRect map{};
    std::vector<CompassMarkerRecord> records;  // by marker index
    std::vector<CompassMarkerPage> pages;
    uint32_t nextCell = 0;
    uint32_t highlight = 0;
};
// The marker's team, picture and flags in the character client's record.
inline constexpr uint32_t kCompassMarkerShown = 0x2, kCompassMarkerAlwaysVisible = 0x1;
CCompassMarker *CompassMarkerCreate(const CompassRect &rect);
void CompassMarkerDestroy(CCompassMarker *m);
void CompassMarkerSetRect(CCompassMarker *m, const CompassRect &rect);
void CompassMarkerRefresh(CCompassMarker *m, uint32_t index);
void CompassMarkerRefreshAll(CCompassMarker *m);
void CompassMarkerDraw(CCompassMarker *m, HFrame frame);
void CompassMarkerUpdate(CCompassMarker *m, Vec2 centre, Vec2 dir);
uint32_t CompassMarkerAtPoint(const CCompassMarker *m, Vec2 point, Vec2 *drawn);
uint32_t CompassMarkerNearWorld(const CCompassMarker *m, Vec2 world);
void CompassMarkerSetHighlight(CCompassMarker *m, uint32_t index);
// The alpha of a marker len compass units from the centre.
uint32_t CompassMarkerAlpha(float len);

// The compass face: a quad of three textures, one turning with the view.
struct CCompassModel {
    HGrModel face = nullptr;
    CompassRect rect{};
};
CCompassModel *CompassModelCreate(const CompassRect &rect);
void CompassModelDestroy(CCompassModel *m);
void CompassModelSetRect(CCompassModel *m, const CompassRect &rect);
void CompassModelDraw(CCompassModel *m, HFrame frame);
void CompassModelUpdate(CCompassModel *m, Vec2 dir);

// The quest burst's envelope at animation time b (0..1).
float CompassQuestEffectEnvelope(float b);
// The burst's scale, time and colour of its frame (null when not a burst).
struct CompassQuestEffectState {
    float scale, elapsed;
    uint32_t colour;
};
uint32_t CompassQuestEffectGet(HFrame burst, CompassQuestEffectState *out);

// The canvas and the target of a compass frame, null before its first draw.
const CCompassCanvas *CompassCanvasOf(HFrame compass);
const CCompassTarget *CompassTargetOf(HFrame compass);
const CCompassMarker *CompassMarkerOf(HFrame compass);
