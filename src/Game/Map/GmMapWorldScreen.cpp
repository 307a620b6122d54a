// The world map screen: the continent the player is on, in a far view of
// the whole world and a close view at one world map pixel a frame unit, a
// tag for every location the character may see, the player's marker, the
// area's own map beside a location outside the painted world, and travel.
//
// A left press in the far view zooms in on the point; a short left click in
// the close view zooms out 0.2 s later unless the mouse moved 3 units
// first, which pans instead, as the right button does. A click on a tag
// opens the location's panel, a double click travels, and the screen closes
// itself half a second after a travel request.
#include <algorithm>
#include <cmath>

#include "App/PrefApi.h"
#include "App/UiMsgApi.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Client/Char/ChCliQuest.h"
#include "Client/Guild/GuCliApi.h"
#include "Client/Mission/MsnApi.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Gr/GrApi.h"
#include "Game/Map/GmMapInt.h"
#include "Game/Map/GmMapWindowInt.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace gm_map_world {

constexpr uint32_t kChildClose = 0, kChildHall = 1, kChildAreaButton = 2, kChildMarker = 4, kChildPanel = 5,
                   kChildAreaMap = 6, kChildCaption = 7;
// A tag's child id is its map id plus 8, so map 0 has child 8. EachTag and OnNotifyChild use this
// range to tell tags from the fixed children, whose ids must stay below 8.
constexpr uint32_t kTagFirst = 8, kTagLast = kTagFirst + kGmMapNone - 1;
constexpr uint32_t kBtnCloseStyle = 0x22100, kBtnStyle = 0x20100, kCaptionStyle = 0x4100, kTagStyle = 0x100;
constexpr uint32_t kAreaMapStyle = 0x1300, kAreaMapDialog = 7;
constexpr uint32_t kTextClose = 40, kTextHall = 512, kTextAreaMap = 699, kTextCaption = 688,
                   kTextObserving = 689, kTextSeparator = 2, kTextHint = 698, kTextArgName = 10;
constexpr uint32_t kFontCaption = 8;
constexpr uint32_t kMarkerMaterialFlags = 992;
constexpr uint32_t kCtlMsgPress = 70;
constexpr uint32_t kMarkerFile = 23867, kMarkerTextureFlags = 16, kMarkerOp = 7, kMarkerStage = 2450;
constexpr uint32_t kCursorClose = 52795, kCursorFar = 52793, kCursorPan = 89821;
constexpr uint32_t kTimerClose = 0, kTimerZoomOut = 1;
constexpr float kCloseDelay = 0.5f, kZoomOutDelay = 0.2f;
constexpr float kTransitionRate = 2.5f;  // a transition lasts 0.4 s
constexpr float kMinButton = 120.0f, kButtonInset = 4.0f;
constexpr uint32_t kButtonPlace = 137;   // against the right edge, at the bottom, the width consumed
constexpr uint32_t kPlaceMinWidth = 4;   // FrRectPlacement: a minimum width
constexpr float kBeside = 28.0f;
constexpr float kMarginX = 200.0f, kMarginY = 100.0f;
// This is the square of the 3 unit threshold, because OnMouseMove compares squared distances and
// takes no root.
constexpr float kPanStartSq = 9.0f;
constexpr float kMarkerHalf = 16.0f;
constexpr uint32_t kZoomableSide = 2048;
constexpr uint32_t kMouseTaken = 21;  // left, right and hover
constexpr uint32_t kPrefAreaMap = 70;
constexpr uint32_t kKeyPoint = 84, kKeyPointFlags = 41, kKeyAreaMap = 182, kKeyAreaMapFlags = 4;
// OnKeyDown wants both bits set at once; a key message with just one of them is ignored.
constexpr uint32_t kPointModifiers = 2 | 4;
constexpr uint32_t kGuildHallType = 4, kOwnStartRow = 3;
constexpr uint32_t kFlagNoTravel = 0x10000, kFlagRedirect = 0x8000000;
constexpr uint32_t kButtonLeft = 0, kButtonRight = 2, kHeldLeft = 1, kHeldRight = 4;
constexpr uint32_t kFadeFromStart = 4, kFadeDestroy = 1;
// OnInitialize registers the frame for these codes and OnMessage has a case for each, so a new
// broadcast needs both an entry here and a case there.
constexpr uint32_t kRegistered[] = {UI_MSG_EXPLORED_CHANGED, UI_MSG_GUILD_JOINED,         UI_MSG_GUILD_LEFT,
                                    UI_MSG_GUILD_HALL_MAP,   UI_MSG_GUILD_MAP_HOLDERS,    UI_MSG_QUEST_ADD,
                                    UI_MSG_QUEST_ACTIVE_MOVED, UI_MSG_QUEST_ACTIVE_SET,   UI_MSG_QUEST_ACTIVE_CLEARED,
                                    UI_MSG_QUEST_REMOVED};
constexpr float kExploredReach = 52.083332f;  // 5,000 game units

// The player's point outside the painted world's rule: remembered across
// screens, so a screen opened between two avatars shows the last one.
Vec2 g_lastPlayer{0, 0};

float Smoothstep(float x) {
    return x * x * (3.0f - 2.0f * x);
}

// A coordinate of about zero stands for "no known position", because PlayerPoint returns {0, 0}
// when it has nothing to report.
bool NearZero(float v) {
    return std::fabs(v) < 0.0001f;
}

}  // namespace gm_map_world

// ---------------------------------------------------------------------------
// The camera.
// ---------------------------------------------------------------------------
const float *CWorldMapCamera::Rect() {
    // The rectangle is cached; whatever changes the bounds, size, blend or smoothed centre has to
    // clear valid, or callers go on reading the old one.
    if (valid)
        return rect;
    const float w = closeSize.x, h = closeSize.y;
    const float bw = float(bounds[2]) - float(bounds[0]), bh = float(bounds[3]) - float(bounds[1]);
    // Map pixels per frame unit in the far view, fitted along the frame's shorter side. A 1000 by
    // 500 frame on a 4000 by 3000 world gives s = 3000 / 500 = 6, so the far rectangle is 6000 by
    // 3000.
    const float s = h > w ? bw / w : bh / h;
    // Blend 0 centres on the world and ignores the smoothed point altogether; blend 1 centres on
    // that point. In between, both centre and size are mixed linearly, so position and scale
    // change together.
    const float cx = (1 - blend) * (float(bounds[0]) + float(bounds[2])) * 0.5f + blend * smooth.current.x;
    const float cy = (1 - blend) * (float(bounds[1]) + float(bounds[3])) * 0.5f + blend * smooth.current.y;
    const float hx = ((1 - blend) * w * s + blend * w) * 0.5f, hy = ((1 - blend) * h * s + blend * h) * 0.5f;
    rect[0] = cx - hx;
    rect[1] = cy - hy;
    rect[2] = cx + hx;
    rect[3] = cy + hy;
    valid = true;
    return rect;
}

// The ratio is map pixels per frame unit, exactly 1 in the close view. The cap means markers
// shrink when a small world is magnified but do not grow when a large one is shown from afar.
float CWorldMapCamera::MarkerScale() {
    const float *r = Rect();
    return std::min(1.0f, (r[2] - r[0]) / closeSize.x);
}

void CWorldMapCamera::SetTarget(const Vec2 &p, bool snap) {
    // The comparison is with the stored target, which Clamp has already limited. Repeating the
    // same target changes nothing, with or without snap.
    if (p.x == smooth.target.x && p.y == smooth.target.y)
        return;
    smooth.target = p;
    if (snap)
        smooth.current = p;
    valid = false;
    Clamp(snap);
}

void CWorldMapCamera::Clamp(bool snap) {
    const float x0 = float(bounds[0]), y0 = float(bounds[1]), x1 = float(bounds[2]), y1 = float(bounds[3]);
    const float w = closeSize.x, h = closeSize.y;
    Vec2 &t = smooth.target;
    // Keeps the close rectangle inside the world. With bounds 0 to 3000 and a width of 1000 the
    // centre may run from 500 to 2500; with bounds 0 to 800 there is no such range and it is fixed
    // at 400. The test also keeps std::clamp from being given a low limit above its high one.
    t.x = x1 - x0 > w ? std::clamp(t.x, x0 + w / 2, x1 - w / 2) : (x0 + x1) / 2;
    t.y = y1 - y0 > h ? std::clamp(t.y, y0 + h / 2, y1 - h / 2) : (y0 + y1) / 2;
    if (snap)
        smooth.current = t;
    valid = false;
}

void CWorldMapCamera::SetCloseSize(const Vec2 &size) {
    if (size.x == closeSize.x && size.y == closeSize.y)
        return;
    closeSize = size;
    valid = false;
    // The permitted range of the centre depends on the size, so the target is limited again, and
    // snapped so that a resize doesn't turn into a glide.
    Clamp(true);
}

void CWorldMapCamera::SetBlend(float b) {
    if (b == blend)
        return;
    blend = b;
    valid = false;
}

// Returns false when the rectangle has to be worked out again, either because the centre is still
// gliding or because something cleared valid since the last Rect() call. OnTick takes false as its
// cue to update the view and the tags.
bool CWorldMapCamera::Tick(float dt) {
    // This has to be tested before the damping step: a step that lands exactly on the target would
    // otherwise go unnoticed and the last movement would not be shown.
    if (smooth.current.x != smooth.target.x || smooth.current.y != smooth.target.y)
        valid = false;
    MapSmoothDamp(&smooth, dt);
    return valid;
}

// ---------------------------------------------------------------------------
// Travel.
// ---------------------------------------------------------------------------
void WorldMapTravel(HFrame screen, uint32_t map, int32_t region, int32_t language, uint32_t district) {
    if (map >= kGmMapNone)
        return;
    const MissionDef *m = ConstGetMission(map);
    // One redirect is followed and no more. The no-travel flag is checked later, in
    // WorldMapSendTravel, against the map finally chosen.
    if (m->flags & gm_map_world::kFlagRedirect) {
        // The table never redirects to no map; a record that does travels
        // nowhere rather than stopping the program.
        if (m->parentMap >= kGmMapNone)
            return;
        map = m->parentMap;
    }
    WorldMapSendTravel(screen, map, region, language, district);
}

void WorldMapSendTravel(HFrame screen, uint32_t map, int32_t region, int32_t language, uint32_t district) {
    if (map >= kGmMapNone)
        return;
    const MissionDef *m = ConstGetMission(map);
    if (m->flags & gm_map_world::kFlagNoTravel)
        return;
    // A guild hall is reached by the guild's key, so region, language and district are dropped
    // here. Without an own guild nothing is posted and the screen stays open.
    if (m->type == gm_map_world::kGuildHallType) {
        const GuildKey *key = GuCliGetOwnGuildInfo();
        if (!key)
            return;
        FrPostUi<UI_MSG_TRAVEL_BY_KEY>(reinterpret_cast<const uint8_t *>(key));
    } else {
        const int32_t words[4] = {int32_t(map), region, language, int32_t(district)};
        FrPostUi<UI_MSG_TRAVEL_DISTRICT>(words);
    }
    // Reached only after a request was posted; the early returns above start no timer. A null
    // screen travels without closing anything, otherwise CWorldMap::OnTimer does the closing.
    if (screen)
        FrSetTimer(screen, gm_map_world::kTimerClose, gm_map_world::kCloseDelay);
}

// ---------------------------------------------------------------------------
// The screen.
// ---------------------------------------------------------------------------
namespace gm_map_world {

class CWorldMap : public CUiCtl {
public:
    static constexpr const char *kProcName = "WorldMap";
    static void OnQueryBase(FrProcQuery &query) { GmMapQueryOwnDrawing(query); }

    uint32_t row = 0;
    // Set when either side of the world exceeds 2048 map pixels. A world that isn't zoomable stays
    // out of the far view and shows no zoom cursor.
    uint32_t zoomable = 0;
    // Where the left button went down, in frame units; OnMouseMove measures the drag from here.
    Vec2 press{kGmMapUnset, kGmMapUnset};
    CWorldMapCamera camera;
    // The latest mouse position in frame units, unset until the first move. Panning and the point
    // key both work from it.
    Vec2 lastMouse{kGmMapUnset, kGmMapUnset};
    CMapView *view = nullptr;
    // Set when the current area lies below the painted world. PlayerPoint then gives the
    // location's own point instead of following the player.
    uint32_t outside = 0;
    uint32_t mode = kWorldMapCreated;
    // Progress of the current transition from 0 to 1; it rests at 1 when no zoom is running.
    float t = 1.0f;
    // The current area's rectangle in map pixels. It converts between game and map positions, and
    // stays all zero while observing or without a current map.
    GmMapArea area{0, 0, 0, 0};
    // The step within a zoom: it runs 2, 1, 0 when zooming in and 0, 1, 2 when zooming out. The 3
    // stands until the first zoom starts.
    uint32_t phase = 3;
    // The current map, or kGmMapNone while observing or when the client reports no usable one.
    // Code that looks up its record checks for that first.
    uint32_t map = kGmMapNone;
    uint32_t areaOffered = 0;
    // The file id of the cursor now set on the frame, 0 for none. It is needed to remove that
    // cursor again.
    uint32_t cursor = 0;
    // The quest whose markers are on the view. The removal message is compared with it, so losing
    // another quest leaves the markers alone.
    uint32_t shownQuest = uint32_t(-1);
    WorldDef bounds{};

    void OnCreate(uintptr_t param) override {
        // The creation parameter is a pointer to the value, not the value itself.
        const uintptr_t value = *reinterpret_cast<const uintptr_t *>(param);
        // The game view's word from the map record: a row past the table
        // shows an empty world.
        row = uint32_t(value);
        const WorldDef &w = GmMapWorldRow(row);
        bounds = w;
        camera.bounds[0] = w.left;
        camera.bounds[1] = w.top;
        camera.bounds[2] = w.right;
        camera.bounds[3] = w.bottom;
        camera.worldSize[0] = w.columns0 * kGmMapTilePixels;
        camera.worldSize[1] = w.rows0 * kGmMapTilePixels;
        view = MapViewCreate(row, 1);
    }
    // The view made in OnCreate belongs to this object and is destroyed with it.
    ~CWorldMap() { MapViewDestroy(view); }

    void OnInitialize() {
        FrSetCacheFlag(frame, 0);
        // This has to come first: it fills in map, area, outside and areaOffered, which
        // PlayerPoint, the markers and the buttons below depend on.
        const TextString caption = ReadCurrentArea();
        // The test is strict, so a world exactly 2048 pixels wide and high is not zoomable.
        zoomable = bounds.right - bounds.left > kZoomableSide || bounds.bottom - bounds.top > kZoomableSide ? 1 : 0;
        const Vec2 p = PlayerPoint();
        // The close view is the start when the player's point is known or the world has no far
        // view. A zoomable world without a known point opens far, since there is nothing to centre
        // on.
        if (!zoomable || (!NearZero(p.x) && !NearZero(p.y))) {
            mode = kWorldMapClose;
            SetBlend(1.0f);
            const bool nearZero = NearZero(p.x) || NearZero(p.y);
            // The centre fallback matters just for a world that isn't zoomable, the one case where
            // this branch runs without a known point. Snapping makes the screen open there instead
            // of gliding in.
            camera.SetTarget(nearZero ? BoundsCentre() : p, true);
            if (zoomable)
                SetCursor(kCursorClose);
        } else {
            mode = kWorldMapFar;
            SetBlend(0.0f);
            SetCursor(kCursorFar);
        }
        // The scale is derived from the camera, so it is sent after the blend and target above are
        // settled.
        MapViewSetMarkerScale(view, camera.MarkerScale());
        MapViewSetAreaRect(view, area);
        uint32_t quest = 0, questMap = kGmMapNone;
        AgentPosition at{};
        if (ChCliQuestGetActive(&quest, &at, &questMap))
            PlaceQuestMarkers(quest, questMap, Vec2{at.x, at.y});
        MakeMarker();
        const HFrame text = FrCreate(frame, kCaptionStyle, kChildCaption, CtlTextProc, 0, nullptr);
        if (text) {
            FrPushProc(text, UiCtlTipProc, 0);
            FrSetFont(text, kFontCaption);
            // Orders used on this screen: tags 0, player marker and area map 1, caption and
            // buttons 2, location panel 3.
            FrSetOrder(text, 2);
            CtlTextSetText(text, TextAppendId(TextAppendId(caption, kTextSeparator), kTextHint));
        }
        Button(kChildClose, kBtnCloseStyle, kTextClose);
        if (map < kGmMapNone && ConstGetMission(map)->type == kGuildHallType)
            Button(kChildHall, kBtnStyle, kTextHall);
        // OnKeyDown asks for the same flag again when the key is pressed, because it may have
        // changed since the screen opened.
        if (MsCliGetInstanceFlagC())
            FrAddHotkey(frame, kKeyPoint, kKeyPointFlags);
        FrRegisterMsg(frame, kFrMsgTick);
        for (uint32_t code : kRegistered)
            FrRegisterMsg(frame, code);
        // This follows MakeMarker because CreateAreaMap hides the marker, which must exist by
        // then. The saved preference reopens the area map if it was open last time.
        if (areaOffered) {
            FrAddHotkey(frame, kKeyAreaMap, kKeyAreaMapFlags);
            Button(kChildAreaButton, kBtnStyle, kTextAreaMap);
            if (PrefGetFlag(kPrefAreaMap))
                CreateAreaMap();
        }
        TagStates();
    }

    // ---- creation ----
    TextString ReadCurrentArea() {
        // Returning before map and area are set leaves them at their defaults, and that is what
        // keeps the marker, the area map and the hall button away from an observer.
        if (GmMapW().observing())
            return TextEncodeId(kTextObserving);
        map = MsCliGetMapId();
        if (map >= kGmMapNone) {
            // Out of range ids are folded into the one value kGmMapNone.
            map = kGmMapNone;
            return TextEncodeId(kTextCaption);
        }
        const MissionDef *m = ConstGetMission(map);
        GmMapGetLocationRect(map, &area);
        // An area without a rectangle becomes a point at its icon: an icon at (120, 340) gives
        // {120, 340, 120, 340}. Negative icon coordinates are raised to 0 first, as the unsigned
        // cast would turn them into huge numbers.
        if (!area.x0 && !area.y0 && !area.x1 && !area.y1) {
            const uint32_t px = uint32_t(std::max(0, m->iconX)), py = uint32_t(std::max(0, m->iconY));
            area = GmMapArea{px, py, px, py};
        }
        MapViewSetShowFootprints(view, GmMapGetShowFootprints(GmMapW().instanceType(), m->flags));
        // Map y grows downwards, so a top edge beyond the world's bottom edge means the area isn't
        // on the painted map. Its own map is offered only with an icon position, which AreaMapRect
        // uses as the anchor.
        if (area.y0 > bounds.bottom) {
            outside = 1;
            areaOffered = m->iconX || m->iconY ? 1 : 0;
        }
        return m->nameId ? TextEncodeIdParams(kTextCaption, {{kTextArgName, TextEncodeId(m->nameId)}})
                         : TextEncodeId(kTextCaption);
    }
    void Button(uint32_t id, uint32_t style, uint32_t text) {
        if (const HFrame b = FrCreate(frame, style, id, UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(text)),
                                      nullptr))
            FrSetOrder(b, 2);
    }
    void MakeMarker() {
        const HFrame marker = FrCreate(frame, 0, kChildMarker, CtlImgProc, 0, nullptr);
        if (!marker)
            return;
        FrSetOrder(marker, 1);
        // A missing texture or material leaves the marker frame without an image. Both handles are
        // closed here once they have been passed on, the texture even when no material came back.
        if (const HGrTexture tex = GrTextureCreateFromFile(FileIdName(kMarkerFile).name, kMarkerTextureFlags)) {
            const HGrMaterial m =
                GrMaterialCreate(1, &tex, &kMarkerOp, &kMarkerStage, nullptr, nullptr, kMarkerMaterialFlags, 0);
            HandleClose(HandleOf(tex));
            if (m) {
                const float extent[2] = {1, 1}, origin[2] = {0, 0}, natural[2] = {32, 32};
                CtlImgSetImage(marker, m, extent, origin, natural);
                HandleClose(HandleOf(m));
            }
        }
        const FrSize size{2 * kMarkerHalf, 2 * kMarkerHalf};
        const FrPoint at{0, 0};
        FrSetRect(marker, &at, &size);
        // The same test makes PlaceMarker return early, so a marker without an area is neither
        // shown nor moved.
        FrShow(marker, GmMapAreaIsEmpty(area) ? 0 : 1);
    }
    Vec2 BoundsCentre() const {
        return Vec2{(float(bounds.left) + float(bounds.right)) * 0.5f, (float(bounds.top) + float(bounds.bottom)) * 0.5f};
    }

    // ---- points ----
    Vec2 PlayerPoint() const {
        // Zero is the "no position" answer that OnInitialize tests for with NearZero.
        if (GmMapW().observing() || map >= kGmMapNone)
            return Vec2{0, 0};
        if (outside) {
            Vec2 p{};
            GmMapGetLocationPoint(&p, map);
            return p;
        }
        Vec2 game{};
        // When the player's position can't be read, the shared point is left as it was and
        // returned again, so the marker holds its place instead of jumping to the corner.
        if (GmMapWindowS().playerPosition(&game))
            GmMapWorldToMap(&g_lastPlayer, area, game);
        return g_lastPlayer;
    }
    Vec2 FrameSize() const { return Vec2{camera.closeSize.x, camera.closeSize.y}; }
    // ToFrame and ToMap convert in opposite directions through the same camera rectangle, so a
    // result is valid only until the camera moves. Positions kept across a move have to be
    // converted again.
    Vec2 ToFrame(const Vec2 &m) {
        Vec2 out{};
        GmMapMapToFrame(&out, m, camera.Rect(), camera.closeSize.x, camera.closeSize.y);
        return out;
    }
    Vec2 ToMap(const Vec2 &f) {
        Vec2 out{};
        GmMapFrameToMap(&out, f, camera.Rect(), camera.closeSize.x, camera.closeSize.y);
        return out;
    }
    Vec2 MouseToFrame(const FrMouseMsg &m) const {
        // Mouse coordinates run from -1 to 1 across the frame. On an 800 unit width, -1 becomes 0,
        // 0 becomes 400 and 0.5 becomes 600.
        return Vec2{(m.x + 1) * 0.5f * camera.closeSize.x, (m.y + 1) * 0.5f * camera.closeSize.y};
    }

    // ---- blends and cursors ----
    void SetBlend(float b) {
        // Camera and view are changed together here; setting the camera's blend alone would leave
        // the view drawing at the old zoom.
        camera.SetBlend(b);
        MapViewSetZoomBlend(view, std::clamp(b, 0.0f, 1.0f));
    }
    void SetCursor(uint32_t file) {
        // The old cursor goes first, because the field holds a single id and the previous one
        // could not be removed once it was overwritten.
        ClearCursor();
        cursor = file;
        const FrCursorHotSpot spot = file == kCursorPan ? FrCursorHotSpot{6, 6} : FrCursorHotSpot{11, 11};
        FrSetCursor(frame, FileIdName(file).name, &spot);
    }
    void ClearCursor() {
        if (cursor)
            FrRemoveCursor(frame, FileIdName(cursor).name);
        cursor = 0;
    }
    void ViewFollowsCamera(bool tiles) {
        const float *r = camera.Rect();
        if (tiles)
            MapViewSetTileRect(view, r);
        MapViewSetVisibleRect(view, r);
    }

    // ---- tags ----
    uint32_t TagState() const {
        // State 1 belongs to the far view and 0 to the close one. During a zoom the switch falls
        // where the tags are faded out: at t = 0.4 on the way in and t = 0.2 on the way out.
        if (mode == kWorldMapFar || (mode == kWorldMapZoomingIn && phase == 2) ||
            (mode == kWorldMapZoomingOut && (phase == 1 || phase == 2)))
            return 1;
        return 0;
    }
    uint32_t TagEnable() const {
        // Tags take input in the settled views but not while the map is moving under them.
        return mode == kWorldMapPanning || mode == kWorldMapZoomingIn || mode == kWorldMapZoomingOut ? 0 : 1;
    }
    template <class F>
    void EachTag(F f) {
        for (HFrame c = FrGetRelative(frame, kFrRelSiblingFirst, 0); c;) {
            // The next sibling is fetched before the callback runs, so the walk can continue even
            // if the callback destroys the current child.
            const HFrame next = FrGetRelative(frame, kFrRelSiblingNext, c);
            const uint32_t id = uint32_t(FrGetChildId(c));
            if (id >= kTagFirst && id <= kTagLast)
                f(c, id - kTagFirst);
            c = next;
        }
    }
    // Brings existing tags in line with the current mode and phase, so it must follow a change to
    // either. Tags made later get the same two values in PlaceTags.
    void TagStates() {
        const uint32_t state = TagState(), enable = TagEnable();
        EachTag([&](HFrame tag, uint32_t) {
            FrSendMsg(tag, kGmMapTagMsgSetState, state, nullptr);
            FrEnable(tag, enable);
        });
    }
    void FadeTags(float from, float to, float seconds) {
        EachTag([&](HFrame tag, uint32_t) { FrFadeAlpha(tag, kFadeFromStart, from, to, seconds); });
    }
    // Decides whether a location gets a tag. The tests run from the record's fixed data to what
    // the character knows, and the position test comes last and applies just when visibleOnly is
    // set.
    bool Shown(uint32_t m, bool visibleOnly, bool starts, const float grown[4]) const {
        const MissionDef *d = ConstGetMission(m);
        // A location counts as placed if its icon or either rectangle has a non-zero value; an
        // all-zero record has nowhere to put a tag.
        bool placed = d->iconX || d->iconY;
        for (uint32_t k = 0; k < 4 && !placed; ++k)
            placed = d->rect[k] || d->rect2[k];
        if (!placed)
            return false;
        // Places that can't be travelled to are left out unless the world has start locations for
        // this character, in which case they may appear too.
        if ((d->flags & kFlagNoTravel) && !starts)
            return false;
        if (row == kOwnStartRow && !GmMapW().ownFlag11() && !starts && d->type != kGuildHallType)
            return false;
        // Of the guild halls, just the one that is the own guild's hall gets a tag, which is why
        // the guild messages call PlaceTags.
        if (d->type == kGuildHallType && GuCliGetGuildHallMapId() != m)
            return false;
        if (!(GmMapGetLocationFlags(m) & (kGmMapLocationIcon | kGmMapLocationNamed)))
            return false;
        if (visibleOnly) {
            Vec2 p{};
            GmMapGetLocationPoint(&p, m);
            // The low edges are inclusive and the high edges exclusive. The rectangle has been
            // widened by the margins, so a tag exists before its location scrolls into sight.
            return p.x >= grown[0] && p.x < grown[2] && p.y >= grown[1] && p.y < grown[3];
        }
        return true;
    }
    // Brings the set of tag frames in line with what Shown answers: it creates the missing ones
    // and destroys the surplus. Existing tags are not moved, so callers that changed the camera
    // call RepositionTags as well.
    void PlaceTags(bool visibleOnly) {
        const Vec2 size = FrameSize();
        // Before the first arrangement there is no size to divide by or to place tags in;
        // OnArranged calls this again once there is one.
        if (size.x <= 0 || size.y <= 0)
            return;
        uint32_t count = 0;
        const uint32_t *maps = row < kConstWorldMapPageCount ? ConstMissionGetWorldMaps(row, &count) : nullptr;
        CArray<uint32_t> starts{};
        if (row < kConstWorldCount)
            GmMapGetStartLocations(row, &starts);
        // Only whether the list has entries matters, so the array is released straight away.
        const bool hasStarts = starts.Count() != 0;
        ArrayDestroy(&starts);
        const float *r = camera.Rect();
        // Turns the margins from frame units into map pixels. In the close view 200 units are 200
        // pixels; with 6 map pixels to a unit they are 1200.
        const float sx = (r[2] - r[0]) / size.x, sy = (r[3] - r[1]) / size.y;
        const float grown[4] = {r[0] - kMarginX * sx, r[1] - kMarginY * sy, r[2] + kMarginX * sx,
                                r[3] + kMarginY * sy};
        const uint32_t state = TagState(), enable = TagEnable();
        for (uint32_t k = 0; k < count; ++k) {
            const uint32_t m = maps[k];
            if (m >= kGmMapNone)
                continue;
            const HFrame tag = FrGetChild(frame, int32_t(m + kTagFirst));
            const bool shown = Shown(m, visibleOnly, hasStarts, grown);
            if (shown && !tag) {
                const HFrame made = FrCreate(frame, kTagStyle, m + kTagFirst, GmMapCtlLocationTagProc, m, nullptr);
                if (!made)
                    continue;
                FrSetOrder(made, 0);
                // TagStates reaches only tags that already exist, so a new one is given the
                // current state and enable value here. Otherwise a tag made during a pan would
                // accept clicks.
                FrSendMsg(made, kGmMapTagMsgSetState, state, nullptr);
                FrEnable(made, enable);
                PositionTag(made, m);
            } else if (!shown && tag) {
                FrDestroy(tag);
            }
        }
    }
    void PositionTag(HFrame tag, uint32_t m) {
        Vec2 p{};
        GmMapGetLocationPoint(&p, m);
        const Vec2 f = ToFrame(p);
        FrSize size{};
        // A limit this large lets the tag report its natural size, which is then centred on the
        // location's point.
        const FrSize unbounded{100000, 100000};
        FrMeasure(&size, tag, &unbounded);
        const FrPoint at{f.x - size.w / 2, f.y - size.h / 2};
        FrSetRect(tag, &at, &size);
    }
    void RepositionTags() {
        EachTag([&](HFrame tag, uint32_t m) { PositionTag(tag, m); });
    }

    // ---- the player's marker and the area map ----
    void PlaceMarker() {
        const HFrame marker = FrGetChild(frame, kChildMarker);
        if (!marker || GmMapAreaIsEmpty(area))
            return;
        const Vec2 f = ToFrame(PlayerPoint());
        // The frame is placed by its corner, so half the 32 unit image is taken off to put its
        // middle on the player.
        const FrPoint at{f.x - kMarkerHalf, f.y - kMarkerHalf};
        FrSetPos(marker, &at);
        // The direction supplies sine and cosine of the marker's turn. (0, 1) gives the identity,
        // an unturned image; (1, 0) gives u' = v and v' = 1 - u, a quarter turn. In both cases
        // (0.5, 0.5) maps to itself.
        const Vec2 d = GmMapViewDirection(0);
        // The image turns about the middle of its texture.
        const CtlImgTransform turn{
            0, {{d.y, d.x, 0, (1 - d.x - d.y) / 2}, {-d.x, d.y, 0, (1 + d.x - d.y) / 2}, {0, 0, 1, 0}}};
        const CtlImgTransforms transforms{1, &turn};
        FrSendMsg(marker, 73, reinterpret_cast<uintptr_t>(&transforms), nullptr);
    }
    // The area map's rectangle in world map pixels {x0, y0, x1, y1}.
    void AreaMapRect(float out[4], Vec2 *anchor) const {
        // The record is looked up without a check, so callers must have ruled out kGmMapNone, as
        // PlaceAreaMap and CreateAreaMap do.
        const MissionDef *m = ConstGetMission(map);
        const float px = float(m->iconX), py = float(m->iconY);
        MapRect r{};
        GmMapW().mapRect(&r);
        const float w = (r.maxX - r.minX) / kGmMapUnitsPerPixel, h = (r.maxY - r.minY) / kGmMapUnitsPerPixel;
        const float hx = (float(bounds.right) - float(bounds.left)) / 2,
                    hy = (float(bounds.bottom) - float(bounds.top)) / 2;
        // The area map opens towards the middle of the world, 28 pixels from the icon. With a half
        // width of 2000 and a map 500 wide, an icon at x = 3000 gives 2472 to 2972 and one at 1000
        // gives 1028 to 1528.
        out[0] = px >= hx ? px - w - kBeside : px + kBeside;
        out[1] = py >= hy ? py - h - kBeside : py + kBeside;
        out[2] = out[0] + w;
        out[3] = out[1] + h;
        *anchor = Vec2{px, py};
    }
    void PlaceAreaMap() {
        const HFrame child = FrGetChild(frame, kChildAreaMap);
        if (!child || map >= kGmMapNone)
            return;
        float r[4];
        Vec2 anchor{};
        AreaMapRect(r, &anchor);
        // Frame y runs against map y, so the low corner is built from r[3], the larger map y, and
        // the high corner from r[1]. That makes both sides of the size positive.
        const Vec2 a = ToFrame(anchor), lo = ToFrame(Vec2{r[0], r[3]}), hi = ToFrame(Vec2{r[2], r[1]});
        const MapWindowMsg70 point{a.x, a.y};
        FrSendMsg(child, MAP_WINDOW_MSG_ANCHOR, UiWord<MAP_WINDOW_MSG_ANCHOR>(&point), nullptr);
        const FrPoint at{lo.x, lo.y};
        const FrSize size{hi.x - lo.x, hi.y - lo.y};
        FrSetRect(child, &at, &size);
        FrInvalidate(child);
    }
    void CreateAreaMap() {
        if (map >= kGmMapNone || FrGetChild(frame, kChildAreaMap))
            return;
        // The area map takes the marker's place while it is open; AreaMapClosed brings the marker
        // back.
        if (const HFrame marker = FrGetChild(frame, kChildMarker))
            FrShow(marker, 0);
        const HFrame child = FrCreate(frame, kAreaMapStyle, kChildAreaMap, MapWindowProc, 0, nullptr);
        if (!child)
            return;
        FrPushProc(child, UiCtlDlgProc, kAreaMapDialog);
        FrSetOrder(child, 1);
        // The child needs its rectangle now, as the next regular placement comes with a later tick
        // or arrangement.
        PlaceAreaMap();
        PrefSetFlag(kPrefAreaMap, 1);
        float r[4];
        Vec2 anchor{};
        AreaMapRect(r, &anchor);
        const Vec2 c{(r[0] + r[2]) / 2, (r[1] + r[3]) / 2};
        const float *v = camera.Rect();
        // If the area map's middle is out of view the camera glides there over the following
        // ticks, as no snap is asked for. SetTarget still limits the point to the world.
        if (!(c.x >= v[0] && c.x < v[2] && c.y >= v[1] && c.y < v[3]))
            camera.SetTarget(c, false);
    }
    // Runs both when ToggleAreaMap destroys the child and when the child reports its own closing,
    // so marker and saved preference come out the same either way.
    void AreaMapClosed() {
        if (const HFrame marker = FrGetChild(frame, kChildMarker))
            FrShow(marker, GmMapAreaIsEmpty(area) ? 0 : 1);
        PrefSetFlag(kPrefAreaMap, 0);
    }
    void ToggleAreaMap() {
        if (const HFrame child = FrGetChild(frame, kChildAreaMap)) {
            FrDestroy(child);
            AreaMapClosed();
        } else {
            CreateAreaMap();
        }
    }
    void ShowAreaParts(uint32_t show) {
        // The area map is hidden, not destroyed, for the far view. It therefore returns after
        // zooming in, and the saved preference is untouched.
        for (uint32_t id : {kChildAreaMap, kChildAreaButton})
            if (const HFrame c = FrGetChild(frame, int32_t(id)))
                FrShow(c, show);
    }

    // ---- transitions ----
    void StartZoomIn(const Vec2 &at) {
        mode = kWorldMapZoomingIn;
        // Mode, t and phase are set before TagStates, which reads mode and phase.
        t = 0;
        phase = 2;
        TagStates();
        // The point is converted while the camera still shows the far view, where it was pressed.
        // Snapping causes no jump, because at blend 0 the centre doesn't depend on the target.
        camera.SetTarget(ToMap(at), true);
        const Vec2 c = camera.smooth.current, s = camera.closeSize;
        // The destination's rectangle is built by hand from the limited centre, since
        // camera.Rect() still answers for the far view at this point.
        const float close[4] = {c.x - s.x / 2, c.y - s.y / 2, c.x + s.x / 2, c.y + s.y / 2};
        MapViewSetTileRect(view, close);
        // 0.16 s at 2.5 per second is 0.4 of the transition, so the fade ends just as ZoomStep
        // switches the tag state at t = 0.4.
        FadeTags(1, 0, 0.16f);
    }
    void StartZoomOut() {
        mode = kWorldMapZoomingOut;
        ShowAreaParts(0);
        t = 0;
        phase = 0;
        // The close view keeps tags only near its rectangle. The rest are created first, so that
        // the state change and the fade below include them.
        PlaceTags(false);
        TagStates();
        FadeTags(1, 0, 0.08f);
        if (const HFrame marker = FrGetChild(frame, kChildMarker))
            FrFadeAlpha(marker, kFadeFromStart, 1, 0, 0.08f);
        if (const HFrame panel = FrGetChild(frame, kChildPanel)) {
            // The flags let the fade destroy the panel when it ends; disabling it stops the panel
            // taking clicks in the meantime.
            FrFadeAlpha(panel, kFadeDestroy | kFadeFromStart, 1, 0, 0.08f);
            FrEnable(panel, 0);
        }
    }
    void ZoomStep(float dt) {
        // A tick of 0.016 s adds 0.04. The cap makes the last step land on exactly 1, which the
        // completion tests below rely on.
        t = std::min(1.0f, t + dt * kTransitionRate);
        float blend = 0;
        if (mode == kWorldMapZoomingIn) {
            // The steps are separate tests in order, not alternatives, so one long tick can pass
            // through several and still start each fade once. The 0.08 s fade from t = 0.8 takes
            // 0.2 of the transition and ends at 1.
            if (phase == 2 && t >= 0.4f) {
                phase = 1;
                TagStates();
            }
            if (phase == 1 && t >= 0.8f) {
                FadeTags(0, 1, 0.08f);
                if (const HFrame marker = FrGetChild(frame, kChildMarker))
                    FrFadeAlpha(marker, kFadeFromStart, 0, 1, 0.08f);
                phase = 0;
                TagStates();
            }
            if (t >= 1) {
                mode = kWorldMapClose;
                ShowAreaParts(1);
                // Drops the tags outside the close view's reach, undoing the full set that the far
                // view needed.
                PlaceTags(true);
                TagStates();
                SetCursor(kCursorClose);
                blend = 1;
            } else {
                blend = Smoothstep(t);
            }
        } else {
            if (phase == 0 && t >= 0.2f) {
                phase = 1;
                TagStates();
            }
            if (phase == 1 && t >= 0.6f) {
                // Tags return from t = 0.6 over 0.16 s, which is the remaining 0.4. Their state
                // was switched at t = 0.2, when the 0.08 s fade out had ended.
                FadeTags(0, 1, 0.16f);
                phase = 2;
                TagStates();
            }
            if (t >= 1) {
                mode = kWorldMapFar;
                TagStates();
                SetCursor(kCursorFar);
                blend = 0;
            } else {
                // Running the same curve backwards makes zooming out retrace the way in: at t =
                // 0.25 the blend is Smoothstep(0.75), about 0.844.
                blend = Smoothstep(1 - t);
            }
        }
        // The blend comes before the calls below, because they all read the camera rectangle that
        // it changes.
        SetBlend(blend);
        MapViewSetMarkerScale(view, camera.MarkerScale());
        RepositionTags();
        PlaceMarker();
        PlaceAreaMap();
        MapViewSetVisibleRect(view, camera.Rect());
    }
    void StartPanning() {
        // The panel was placed for the old camera position and is not moved along with the map, so
        // it is removed when a pan starts.
        if (const HFrame panel = FrGetChild(frame, kChildPanel))
            FrDestroy(panel);
        mode = kWorldMapPanning;
        TagStates();
        SetCursor(kCursorPan);
    }

    // ---- the panel and travel ----
    uint32_t TagMap(HFrame tag) const {
        // If the tag gives no answer the id stays kGmMapNone, which OpenPanel and TravelDirect
        // both turn away.
        uint32_t id = kGmMapNone;
        FrSendMsg(tag, kGmMapTagMsgGetMapId, 0, &id);
        return id;
    }
    void OpenPanel(uint32_t m) {
        if (m >= kGmMapNone || !(GmMapGetLocationFlags(m) & kGmMapLocationReachable))
            return;
        // The panel has one fixed child id, so the old one goes before another is made.
        if (const HFrame old = FrGetChild(frame, kChildPanel))
            FrDestroy(old);
        const FrProc proc = GmMapInfoPanelProc();
        if (!proc)
            return;
        const MissionDef *d = ConstGetMission(m);
        const Vec2 p = ToFrame(Vec2{float(d->iconX), float(d->iconY)});
        // This lives on the stack and is passed by address, so the panel has to take what it needs
        // during creation.
        const GmMapInfoParam param{m, p.x, p.y};
        const HFrame panel = FrCreate(frame, 0, kChildPanel, proc, reinterpret_cast<uintptr_t>(&param), nullptr);
        if (!panel)
            return;
        FrSetOrder(panel, 3);
        FrSize size{};
        const FrSize available{camera.closeSize.x, camera.closeSize.y};
        FrMeasure(&size, panel, &available);
        // The panel opens towards the middle of the frame. On a width of 1000, a 300 wide panel
        // for a point at 700 starts at 700 - 300 - 28 = 372.
        const FrPoint at{p.x >= camera.closeSize.x / 2 ? p.x - size.w - kBeside : p.x + kBeside,
                         p.y >= camera.closeSize.y / 2 ? p.y - size.h - kBeside : p.y + kBeside};
        FrSetRect(panel, &at, &size);
    }
    void TravelDirect(uint32_t m) {
        if (m >= kGmMapNone || !(GmMapGetLocationFlags(m) & kGmMapLocationReachable))
            return;
        int32_t region = 0, language = 0;
        UiGetTravelDistrict(m, &region, &language);
        WorldMapTravel(frame, m, region, language, 0);
    }
    void TravelFromPanel(HFrame panel) {
        // The preset map makes a panel that doesn't answer harmless: WorldMapTravel returns at
        // once for kGmMapNone.
        uint32_t words[4] = {0, 0, kGmMapNone, 0};  // {language, district, map, region}
        FrSendMsg(panel, kGmMapTagMsgGetMapId, 0, words);
        WorldMapTravel(frame, words[2], int32_t(words[3]), int32_t(words[0]), words[1]);
        if (FrIsValid(frame))
            if (const HFrame p = FrGetChild(frame, kChildPanel))
                FrDestroy(p);
    }

    // ---- quest markers ----
    void PlaceQuestMarkers(uint32_t quest, uint32_t questMap, const Vec2 &position) {
        const Vec2 unset{kGmMapUnset, kGmMapUnset};
        Vec2 converted = unset;
        // An unset position must stay unset; converting it would yield an ordinary looking point
        // somewhere on the map.
        if (GmMapPointIsSet(position))
            GmMapWorldToMap(&converted, area, position);
        // With the quest on the current map, or on none, its own position is the target. Otherwise
        // the target is a point worked out for the other map, and the position is passed as the
        // first marker.
        if (questMap >= kGmMapNone || questMap == map) {
            MapViewSetMarkers(view, quest, unset, converted);
        } else {
            Vec2 target{};
            GmMapGetTargetPoint(&target, area, questMap);
            MapViewSetMarkers(view, quest, converted, target);
        }
        shownQuest = quest;
        PlaceTags(false);
    }
    void ClearQuestMarkers() {
        shownQuest = uint32_t(-1);
        MapViewClearMarkers(view);
    }
    void QuestMoved(const ChCliQuestMsg *q) {
        if (!q)
            return;
        uint32_t active = 0;
        // News of a quest counts when it concerns the active one, or when no quest is active;
        // other quests must not replace the markers shown.
        if (!ChCliQuestGetActive(&active, nullptr, nullptr) || active == q->questId)
            PlaceQuestMarkers(q->questId, q->mapId, Vec2{q->x, q->y});
    }

    // ---- frame messages ----
    void OnTick(const FrTickMsg &tick) override {
        const float dt = tick.smoothed;
        // With a resting camera the costly pass over the tags is skipped; the player's marker is
        // still placed below, as the player moves independently of the camera.
        if (!camera.Tick(dt)) {
            ViewFollowsCamera(true);
            PlaceTags(true);
            RepositionTags();
        }
        if (mode == kWorldMapClose) {
            PlaceMarker();
            PlaceAreaMap();
        } else if (mode == kWorldMapZoomingIn || mode == kWorldMapZoomingOut) {
            // The zoom step does its own repositioning after changing the blend, so it needs no
            // help from the branch above.
            ZoomStep(dt);
        }
        MapViewSetPlayerPoint(view, PlayerPoint());
        MapViewTick(view, dt);
        // The map is drawn through the view, so the frame's alpha has to be passed on for the map
        // to fade with the screen.
        MapViewSetViewAlpha(view, std::clamp(FrGetAlpha(frame), 0.0f, 1.0f));
    }
    void OnCachedDraw(const FrCachedDrawMsg &) override {
        MapViewRender(view);
        const float *r = camera.Rect();
        GrTransPush(GR_TRANS_VIEW);
        GrTransPush(GR_TRANS_PROJECTION);
        GrTransLoadIdentity(GR_TRANS_VIEW);
        // Moves the camera rectangle's corner to the origin, and the projection then spans its
        // size. For {100, 200, 900, 800} that is a shift of (-100, 800) and a span of 800 by 600.
        // Both transforms are pushed first and popped afterwards, so later drawing is unaffected.
        GrTransTranslate(GR_TRANS_VIEW, Vec3{-r[0], r[3], 0});
        GrTransLoadIdentity(GR_TRANS_PROJECTION);
        GrTransOrtho(GR_TRANS_PROJECTION, RectF{0, 0, r[2] - r[0], r[3] - r[1]}, 1.0f);
        MapViewDrawMarker(view);
        GrTransPop(GR_TRANS_PROJECTION, 1);
        GrTransPop(GR_TRANS_VIEW, 1);
    }
    void OnArranged(const FrArrangedMsg &a) override {
        const float w = a.clientWidth, h = a.clientHeight;
        if (w <= 0 || h <= 0)
            return;
        // The size goes in first because the rectangle, scale, tags and markers below are computed
        // from it.
        camera.SetCloseSize(Vec2{w, h});
        MapViewSetVisibleRect(view, camera.Rect());
        MapViewSetMarkerScale(view, camera.MarkerScale());
        // In the close view and while panning, tiles follow the camera and nearby tags suffice.
        // Otherwise the tile rectangle is left alone and tags for the whole world are kept.
        const bool close = mode == kWorldMapPanning || mode == kWorldMapClose;
        if (close)
            MapViewSetTileRect(view, camera.Rect());
        PlaceTags(close);
        RepositionTags();
        FrRectF rect{0, 0, w - kButtonInset, h};
        float buttons = 0, left = w;
        for (uint32_t id : {kChildClose, kChildHall})
            if (const HFrame b = FrGetChild(frame, int32_t(id))) {
                FrRectPlacement p{kPlaceMinWidth, kMinButton, 0, 0, 0, 0, 0};
                // Placing a button uses up width in rect, so the second lands to the left of the
                // first. The tallest height and leftmost edge are kept for the caption.
                FrRectPlace(b, kButtonPlace, &rect, &p);
                buttons = std::max(buttons, p.outHeight);
                left = std::min(left, p.outX);
            }
        const FrSize unbounded{w, h};
        if (const HFrame text = FrGetChild(frame, kChildCaption)) {
            FrSize s{};
            FrMeasure(&s, text, &unbounded);
            const float x = (w - s.w) / 2;
            // The centred caption is raised above the buttons only if it would run into them. With
            // w = 1000 and a 600 wide caption it ends at 800, so a button starting at 750 lifts it
            // and one at 850 does not.
            const FrPoint at{x, x + s.w > left ? buttons : 0};
            FrSetRect(text, &at, &s);
        }
        if (const HFrame b = FrGetChild(frame, kChildAreaButton)) {
            FrSize s{};
            FrMeasure(&s, b, &unbounded);
            s.w = std::max(s.w, kMinButton);
            const FrPoint at{4, 4};
            FrSetRect(b, &at, &s);
        }
        if (mode == kWorldMapClose) {
            PlaceMarker();
            PlaceAreaMap();
        }
    }
    void OnMeasure(const FrMeasureRecord &m) override { UiMeasureTakeAll(m); }
    void OnTimer(const FrTimerMsg &timer) override {
        // Stopping the timer first makes both timers fire once.
        FrKillTimer(frame, timer.id);
        if (timer.id == kTimerClose) {
            // Pressing the close button sends a delayed close after travel down the same route as
            // the player's own click.
            if (const HFrame close = FrGetChild(frame, kChildClose))
                FrSendMsg(close, kCtlMsgPress, 0, nullptr);
        } else if (timer.id == kTimerZoomOut && mode == kWorldMapClose && zoomable) {
            // The mode was tested again when the timer fired, since it may have changed since the
            // press; a pan, for instance, must not turn into a zoom.
            StartZoomOut();
        }
    }
    void OnMouseDown(const FrMouseMsg &m) override {
        const Vec2 p = MouseToFrame(m);
        if (mode == kWorldMapClose) {
            if (m.button == kButtonLeft && zoomable) {
                // A press alone can't yet tell a click from a drag, so the zoom waits; OnMouseMove
                // stops this timer if a drag begins.
                FrSetTimer(frame, kTimerZoomOut, kZoomOutDelay);
                press = p;
            } else if (m.button == kButtonRight) {
                StartPanning();
            }
        } else if (mode == kWorldMapFar && m.button == kButtonLeft) {
            StartZoomIn(p);
        }
    }
    void OnMouseMove(const FrMouseMsg &m) override {
        const Vec2 p = MouseToFrame(m);
        // The first move has no predecessor, so both points start here and the first difference is
        // zero.
        if (!GmMapPointIsSet(lastMouse)) {
            press = p;
            lastMouse = p;
        }
        if (mode == kWorldMapClose && (m.captured & kHeldLeft)) {
            const float dx = p.x - press.x, dy = p.y - press.y;
            // A move of (2, 2) gives 8 and is still a click; (3, 0) gives 9 and starts a pan.
            if (dx * dx + dy * dy >= kPanStartSq) {
                FrKillTimer(frame, kTimerZoomOut);
                StartPanning();
            }
        }
        if (mode == kWorldMapPanning) {
            // Both mouse points are converted with the same rectangle, and the centre moves by
            // their difference, which keeps the grabbed spot under the mouse. In the close view,
            // dragging 10 units to the right moves the centre 10 pixels to the left, until the
            // world's edge stops it.
            const Vec2 a = ToMap(lastMouse), b = ToMap(p), c = camera.smooth.current;
            camera.SetTarget(Vec2{c.x + a.x - b.x, c.y + a.y - b.y}, true);
            ViewFollowsCamera(true);
            PlaceTags(true);
            RepositionTags();
            PlaceMarker();
            PlaceAreaMap();
        }
        lastMouse = p;
    }
    void OnMouseUp(const FrMouseMsg &m) override {
        // With both buttons down, releasing one does not end the pan; it lasts until neither is
        // held.
        if (mode != kWorldMapPanning || (m.captured & (kHeldLeft | kHeldRight)))
            return;
        mode = kWorldMapClose;
        TagStates();
        if (zoomable)
            SetCursor(kCursorClose);
        else
            ClearCursor();
    }
    void OnKeyDown(const FrKeyMsg &k) override {
        if (k.key == kKeyAreaMap) {
            // The area map can be toggled in the settled close view, not in the far view, where it
            // is hidden, nor during a move.
            if (mode == kWorldMapClose && areaOffered)
                ToggleAreaMap();
        } else if (k.key == kKeyPoint) {
            if ((k.modifiers & kPointModifiers) != kPointModifiers || GmMapW().observing() ||
                !GmMapPointIsSet(lastMouse) || !MsCliGetInstanceFlagC())
                return;
            Vec2 game{};
            // The mouse position goes from frame to map pixels and then, relative to the area's
            // origin, to game units.
            GmMapMapToWorld(&game, ToMap(lastMouse), area.x0, area.y0);
            GmMapWindowS().sendPoint(game);
        }
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId >= kTagFirst && n.childId <= kTagLast) {
            if (n.code == kGmMapTagNotifyPick)
                OpenPanel(TagMap(n.sender));
            else if (n.code == kGmMapTagNotifyTravel)
                TravelDirect(TagMap(n.sender));
            return;
        }
        if (n.childId == kChildAreaMap) {
            if (n.code == kFrNotifyClose)
                AreaMapClosed();
            return;
        }
        // Beyond this point the senders are buttons and the panel, and just their press
        // notification counts.
        if (n.code != kFrNotifyFirstControl)
            return;
        switch (n.childId) {
        case kChildClose:
            // The screen doesn't destroy itself; it passes the press on and leaves the closing to
            // its parent.
            FrNotifyParent(frame, kFrNotifyFirstControl, 0, nullptr);
            break;
        case kChildHall:
            FrPostUi<UI_MSG_TRAVEL_RETURN>();
            break;
        case kChildAreaButton:
            ToggleAreaMap();
            break;
        case kChildPanel:
            TravelFromPanel(n.sender);
            break;
        default:
            break;
        }
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case kWorldMapMsgShown:
            // Takes mouse input while shown and gives it up when hidden.
            if (value)
                FrSetMouseFlags(frame, kMouseTaken, 0);
            else
                FrSetMouseFlags(frame, 0, kMouseTaken);
            return true;
        case UI_MSG_EXPLORED_CHANGED: {
            const Vec2 p = PlayerPoint();
            // Only a square around the player is refreshed, as that is where new ground has just
            // been explored.
            const float r[4] = {p.x - kExploredReach, p.y - kExploredReach, p.x + kExploredReach,
                                p.y + kExploredReach};
            MapViewRefreshExplored(view, r);
            return false;
        }
        case UI_MSG_GUILD_JOINED:
        case UI_MSG_GUILD_LEFT:
        case UI_MSG_GUILD_HALL_MAP:
            PlaceTags(false);
            return false;
        case UI_MSG_GUILD_MAP_HOLDERS:
            MapViewRebuildFrontier(view);
            return false;
        case UI_MSG_QUEST_ADD:
            QuestMoved(UiArg<UI_MSG_QUEST_ADD>(value));
            return false;
        case UI_MSG_QUEST_ACTIVE_MOVED:
            QuestMoved(UiArg<UI_MSG_QUEST_ACTIVE_MOVED>(value));
            return false;
        case UI_MSG_QUEST_ACTIVE_SET:
            QuestMoved(UiArg<UI_MSG_QUEST_ACTIVE_SET>(value));
            return false;
        case UI_MSG_QUEST_ACTIVE_CLEARED:
            ClearQuestMarkers();
            return false;
        case UI_MSG_QUEST_REMOVED:
            if (const ChCliIdMsg *q = UiArg<UI_MSG_QUEST_REMOVED>(value);
                q && q->id == shownQuest)
                ClearQuestMarkers();
            return false;
        default:
            return false;
        }
    }
};

}  // namespace gm_map_world

uintptr_t WorldMapProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<gm_map_world::CWorldMap, WorldMapProc>(msg, value, out);
}

void WorldMapCaptureNote(HFrame screen) {
    // Silent for a missing or hidden screen, and for a frame that isn't a world map.
    if (!screen || !FrIsShown(screen) || !CtlInstanceOf<gm_map_world::CWorldMap>(screen))
        return;
    const uint32_t mode = WorldMapGetStatus(screen).mode;
    const char *shown = mode == kWorldMapFar           ? "far"
                        : mode == kWorldMapClose       ? "close"
                        : mode == kWorldMapZoomingIn   ? "zooming in"
                        : mode == kWorldMapZoomingOut  ? "zooming out"
                        : mode == kWorldMapPanning     ? "panning"
                                                       : "opening";
    LogPrintf(1, "Game: world map view %s", shown);
}

// Returns a value-initialised status for a null frame or one of another class, so callers need no
// check of their own.
GmWorldMapStatus WorldMapGetStatus(HFrame screen) {
    GmWorldMapStatus s{};
    const auto *w = screen ? CtlInstanceOf<gm_map_world::CWorldMap>(screen) : nullptr;
    if (!w)
        return s;
    // The cast is needed because camera.Rect() may refresh its cached rectangle; nothing else in
    // the screen is changed.
    auto *m = const_cast<gm_map_world::CWorldMap *>(w);
    s.mode = m->mode;
    s.t = m->t;
    s.phase = m->phase;
    s.zoomable = m->zoomable;
    s.outside = m->outside;
    s.blend = m->camera.blend;
    const float *r = m->camera.Rect();
    for (uint32_t k = 0; k < 4; ++k)
        s.camera[k] = r[k];
    s.area = m->area;
    s.view = m->view;
    return s;
}

#if VD_TEST_BUILD
// Clears the point that outlives the screens, so that one test's player position doesn't carry
// over into the next.
void WorldMapForgetPlayerForTest() {
    gm_map_world::g_lastPlayer = Vec2{0, 0};
}
#endif
