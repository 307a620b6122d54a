// The map window's layers: the world row around the area and the
// character's map markers.
//
// Marker slots are sized by the character client's records, never by the
// index a message carries: a slot is made only for a marker the client
// holds, so the slots stay within the client's own table.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "App/UiMsgApi.h"
#include "Base/rtl/Color.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Str.h"
#include "Client/Char/ChCliHero.h"
#include "Client/Char/ChCliMapKnow.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/Char/ChCliQuest.h"
#include "Const/ConstApi.h"
#include "Game/Map/GmMapInt.h"
#include "Game/Map/GmMapWindowInt.h"
#include "Client/Mission/MsnApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiTipApi.h"

namespace gm_map_layers {

// This is 5,000 / 96, which puts the scale at 96 game units to one map unit; the world layer uses
// it as half the side of the square it refreshes around the player.
constexpr float kExploredReach = 52.083332f;  // 5,000 game units
constexpr uint32_t kHighlightFile = 191421;
constexpr uint32_t kRenderClass = 6;
// A 128-texel page holds 4 x 4 cells of 32 texels, hence 16 cells. The bit masks that turn a cell
// into its column and row (cell & 3 and cell >> 2) rest on that 4 x 4 layout, so these three
// values have to change together with them.
constexpr uint32_t kCell = 32, kPageSide = 128, kCellsAPage = 16;
constexpr GrFvf kMarkerFormat = GR_FVF_POSITION | GR_FVF_DIFFUSE | GR_FVF_TEX0;  // 265
constexpr uint32_t kMarkerMaterialFlags = 992;
constexpr uint32_t kMarkerShown = 1;  // flag bit 0: shown wherever it is
// Radius around a marker at zoom 1; Pick divides it by the zoom, so the reach stays the same on
// the screen.
constexpr float kPickReach = 13.0f;

// The fields follow the order of kMarkerFormat: position, colour, then one texture coordinate
// pair. The vertices go to the graphics layer as raw bytes, so neither order nor padding may
// change: 12 + 4 + 8 = 24 bytes.
struct MarkerVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(MarkerVertex) == 24);

// The hover rule of the markers and agents: a newly picked item with a
// well-formed name gets its tip at the mouse + (32, -32), measured from the
// frame's top-left corner with y up; nothing picked clears a shown tip.
void HoverTip(HFrame frame, uint32_t picked, const char16_t *name, const MapMouse &mouse, uint32_t *hovered) {
    // The same item as last time leaves its tip alone, so the tip isn't set again on each mouse
    // move. It also lets callers pass a null name for an item that is already hovered.
    if (picked == *hovered)
        return;
    // A picked item without a usable name takes the other branch: it clears the old tip and leaves
    // hovered at 0, so its name is tried again on the next move.
    if (picked && name && name[0] && TextIsEncoded(name)) {
        *hovered = picked;
        // The hovered id is stored before this test, so the picking state is still kept for a
        // layer made without a frame.
        if (!frame)
            return;
        // The size is in bytes and counts the terminator: a name of 5 characters gives (5 + 1) * 2
        // = 12.
        FrSetTip(frame, 0, UiTipProcText, name, uint32_t((StrLenW(name) + 1) * sizeof(char16_t)));
        FrSize size{};
        FrGetRects(frame, nullptr, &size, nullptr, nullptr);
        // The mouse runs from -1 to 1 on both axes. In an 800 x 600 frame the middle (0, 0)
        // becomes (400 + 32, -300 - 32) = (432, -332); y is negative because it is measured up
        // from the top edge.
        const FrPoint at{(mouse.x + 1) * size.w / 2 + 32, (mouse.y - 1) * size.h / 2 - 32};
        FrSetTipParams(frame, 10, 10, &at);
    } else if (*hovered) {
        *hovered = 0;
        if (frame)
            FrClearTip(frame);
    }
}

// ---------------------------------------------------------------------------
class CMapLayerWorld : public CMapLayer {
public:
    explicit CMapLayerWorld(CMapProjection *p) : CMapLayer(p) {
        view = MapViewCreate(p->worldRow, 0);
        MapViewSetAreaRect(view, p->area);
        // The visible rectangle is stored as left, top, right, bottom with y growing downwards,
        // while these bounds have y up. Negating swaps top and bottom: {0, 0, 1024, 768} becomes
        // {0, -768, 1024, 0}, which keeps the lower value first.
        const float bounds[4] = {float(p->visible[0]), -float(p->visible[3]), float(p->visible[2]),
                                 -float(p->visible[1])};
        MapViewSetWorldBounds(view, bounds);
        MapViewSetShowFootprints(view, GmMapGetShowFootprints(GmMapW().instanceType(), MapFlags()));
        MapViewSetZoomBlend(view, 1.0f);
        MapViewSetViewAlpha(view, 1.0f);
        // This local hides the member of the same name. The member is written by PlaceQuest alone,
        // so it stays at uint32_t(-1) until a quest is placed.
        uint32_t quest = 0;
        Vec3 position{};
        if (ActiveQuest(&quest, &position))
            PlaceQuest(quest, Vec2{position.x, position.y});
    }
    ~CMapLayerWorld() override { MapViewDestroy(view); }

    void Update(float dt) override {
        // The rectangle shown is the frame's size divided by the zoom, around the current centre:
        // 800 wide at zoom 2 covers 400 map units. Fit adjusts the two local copies, and the
        // rectangle is built from what it leaves in them.
        const float z = projection->Zoom();
        Vec2 size{projection->viewSize.x / z, projection->viewSize.y / z}, c = projection->centre.current;
        projection->Fit(&size, &c);
        // Unlike the bounds set in the constructor, this rectangle keeps the map's own sign of y,
        // as does the player point.
        const float r[4] = {c.x - size.x / 2, c.y - size.y / 2, c.x + size.x / 2, c.y + size.y / 2};
        MapViewSetTileRect(view, r);
        MapViewSetVisibleRect(view, r);
        MapViewSetPlayerPoint(view, projection->lastPlayer);
        MapViewTick(view, dt);
    }
    void UiMessage(uint32_t code, uintptr_t value) override {
        switch (code) {
        // Only the square around the last known player point is read again, 52.08 map units each
        // way, not the whole view.
        case UI_MSG_EXPLORED_CHANGED: {
            const Vec2 p = projection->lastPlayer;
            const float r[4] = {p.x - kExploredReach, p.y - kExploredReach, p.x + kExploredReach, p.y + kExploredReach};
            MapViewRefreshExplored(view, r);
            break;
        }
        case UI_MSG_GUILD_MAP_HOLDERS:
            MapViewRebuildFrontier(view);
            break;
        case UI_MSG_QUEST_ADD:
            QuestMoved(UiArg<UI_MSG_QUEST_ADD>(value));
            break;
        case UI_MSG_QUEST_ACTIVE_MOVED:
            QuestMoved(UiArg<UI_MSG_QUEST_ACTIVE_MOVED>(value));
            break;
        case UI_MSG_QUEST_ACTIVE_SET:
            QuestMoved(UiArg<UI_MSG_QUEST_ACTIVE_SET>(value));
            break;
        case UI_MSG_QUEST_MARKER:
            QuestMoved(UiArg<UI_MSG_QUEST_MARKER>(value));
            break;
        case UI_MSG_QUEST_ACTIVE_CLEARED:
            MapViewClearMarkers(view);
            break;
        case UI_MSG_QUEST_REMOVED:
            // A removed quest takes the markers away only if it is the one placed last; the
            // removal of another quest leaves them as they are.
            if (const ChCliIdMsg *q = UiArg<UI_MSG_QUEST_REMOVED>(value); q && q->id == quest)
                MapViewClearMarkers(view);
            break;
        default:
            break;
        }
    }
    void Draw() override {
        projection->ApplyViewTransform();
        MapViewRender(view);
    }
    void Overlay() override {
        projection->ApplyViewTransform();
        MapViewDrawMarker(view);
    }

    CMapView *view;
    uint32_t quest = uint32_t(-1);

private:
    // The id is checked against the table's size first, so an id outside it gives no flags instead
    // of a read past the table.
    static uint32_t MapFlags() {
        const uint32_t map = MsCliGetMapId();
        return map < kConstMissionCount ? ConstGetMission(map)->flags : 0;
    }
    // Without an active quest the position is left untouched, so callers must look at the result
    // before using it. The height is dropped, since the map is flat.
    static bool ActiveQuest(uint32_t *id, Vec3 *position) {
        AgentPosition p{};
        if (!ChCliQuestGetActive(id, &p, nullptr))
            return false;
        *position = Vec3{p.x, p.y, 0};
        return true;
    }
    // With no active quest any quest's marker shows; else only the active one's.
    void QuestMoved(const ChCliQuestMsg *q) {
        if (!q)
            return;
        uint32_t active = 0;
        Vec3 unused{};
        if (!ActiveQuest(&active, &unused) || active == q->questId)
            PlaceQuest(q->questId, Vec2{q->x, q->y});
    }
    // An unset position is passed on as an unset point and not converted, as the conversion would
    // turn the mark for "unset" into an ordinary coordinate. The id is kept either way, so that
    // the quest's removal can be matched later.
    void PlaceQuest(uint32_t id, const Vec2 &position) {
        Vec2 point{kGmMapUnset, kGmMapUnset};
        if (GmMapPointIsSet(position))
            GmMapWorldToMap(&point, projection->area, position);
        quest = id;
        MapViewSetMarkers(view, id, Vec2{kGmMapUnset, kGmMapUnset}, point);
    }
};

// ---------------------------------------------------------------------------
constexpr uint32_t kImageTextureFlags = 32, kImageOp = 7, kImageStage = 410;
constexpr float kImageFadeBand = 32.0f;
// A picture bigger than this on a side is refused rather than cut into
// thousands of textures.
constexpr uint32_t kImageMaxSide = 16384;
// Null in normal use, when the mission's own overview file is read. Only the pointer is kept, so
// the string a test passes must outlive the layers made while it is set.
const char16_t *g_pictureFile = nullptr;

// Shows the area as one picture, cut into a grid of square textures, with a fade model over its
// edges. The picture is loaded once in the constructor; the fade depends on the part in view and
// is rebuilt from Update when that part outgrows it.
class CMapLayerImage : public CMapLayer {
public:
    explicit CMapLayerImage(CMapProjection *p) : CMapLayer(p) {
        Load();
        // Builds the first fade at once, so a Draw before the first tick already has it.
        Update(0);
    }
    ~CMapLayerImage() override {
        for (HGrModel m : {picture, fade})
            if (m)
                HandleClose(HandleOf(m));
    }
    void Update(float) override {
        const float z = projection->Zoom();
        const Vec2 c = projection->centre.current, half{projection->viewSize.x / (2 * z),
                                                         projection->viewSize.y / (2 * z)};
        const float r[4] = {c.x - half.x, -(c.y + half.y), c.x + half.x, -(c.y - half.y)};
        // A fade built for a larger rectangle still serves any view inside it, so zooming in or
        // panning within it costs nothing. With x built from 100 to 300, a view of 150 to 250
        // keeps the fade, while 120 to 320 builds a new one.
        if (fade && r[0] >= built[0] && r[1] >= built[1] && r[2] <= built[2] && r[3] <= built[3])
            return;
        const uint32_t *v = projection->visible;
        const float inner[4] = {float(v[0]), -float(v[3]), float(v[2]), -float(v[1])};
        // The old handle goes in and the returned one takes its place. The destructor closes only
        // the handle held last, so the result must be stored here.
        fade = MapBuildEdgeFade(inner, r, kImageFadeBand, fade);
        std::memcpy(built, r, sizeof built);
        ++fadeBuilds;
    }
    void Draw() override {
        // The fade isn't drawn on its own: without a picture the layer draws nothing, even though
        // Update still builds fades.
        if (!picture)
            return;
        projection->ApplyViewTransform();
        HGrModel models[2] = {picture, fade};
        const uint32_t n = fade ? 2 : 1;
        GrModelGroup(n, models);
        GrDeviceRenderModels(nullptr, n, models, 0);
    }

    HGrModel fade = nullptr;
    float built[4] = {0, 0, 0, 0};
    HGrModel picture = nullptr;
    uint32_t columns = 0, rows = 0, fadeBuilds = 0;

private:
    // Every way out of here without a finished model leaves picture null, which Draw takes as
    // nothing to show. An area without an overview file is an ordinary case of this.
    void Load() {
        const char16_t *name = g_pictureFile;
        // Declared at function level because name may point into it; it has to live until the file
        // has been read.
        char16_t archive[4] = {};
        if (!name) {
            const uint32_t map = MsCliGetMapId();
            const uint32_t file = map < kConstMissionCount ? ConstGetMission(map)->overviewFile : 0;
            if (!file || file > kFileMaxId)
                return;
            FileIdToName(file, archive);
            name = archive;
        }
        ImgImage image = nullptr;
        ImgFormat format = kImgFmtNone;
        ImgSize size{};
        uint32_t levels = 0;
        if (!GrImageReadFile(name, &image, nullptr, &format, &size, &levels) || !image)
            return;
        // Only DXT1 goes on, because the cutting below copies whole 8-byte blocks and would
        // misread a format with another block size. The side limit caps the grid at 16384 / 256 =
        // 64 textures each way. The image is destroyed whether or not it was used.
        if (format == kImgFmtDxt1 && size.width && size.height && size.width <= kImageMaxSide &&
            size.height <= kImageMaxSide)
            Build(image[0], size);
        GrImageDestroy(image);
    }
    void Build(const uint8_t *blocks, ImgSize size) {
        // Rounds up to whole 256-texel textures: a picture of 1000 x 600 needs 4 columns and 3
        // rows. Blocks round up in the same way, to 250 x 150 blocks of 4 x 4 texels.
        columns = (size.width + 255) >> 8;
        rows = (size.height + 255) >> 8;
        const uint32_t bw = (size.width + 3) / 4, bh = (size.height + 3) / 4;
        std::vector<HGrMaterial> materials(size_t(columns) * rows);
        const ImgSize side{kMapImageTexture, kMapImageTexture};
        for (uint32_t i = 0; i < rows; ++i)
            for (uint32_t j = 0; j < columns; ++j) {
                // A failed allocation leaves this cell's material null, and the check after the
                // loops then gives up the whole picture.
                ImgImage cut = GrImageCreate(kImgFmtDxt1, side, 1, nullptr);
                if (!cut)
                    continue;
                MapImageCutBlocks(blocks, bw, bh, i, j, cut[0]);
                HGrTexture t = GrTextureCreate(cut, kImgFmtDxt1, side, 1, kImageTextureFlags);
                GrImageDestroy(cut);
                if (t) {
                    materials[size_t(i) * columns + j] =
                        GrMaterialCreate(1, &t, &kImageOp, &kImageStage, nullptr, nullptr, 992, 0);
                    // The texture handle is closed as soon as the material has been made from it;
                    // from here on only material handles are kept, and they are closed in turn
                    // after the model is built.
                    HandleClose(HandleOf(t));
                }
            }
        // All or nothing: a single missing material would leave a hole in the grid, so no model is
        // made then.
        if (std::all_of(materials.begin(), materials.end(), [](HGrMaterial m) { return m != nullptr; })) {
            // The grid hangs below the origin because y points up here: 4 columns and 3 rows of
            // 256 give {0, -768, 1024, 0}. It covers whole textures, so the right and lower edges
            // may reach past the picture itself.
            const float rect[4] = {0, -float(rows * kMapImageTexture), float(columns * kMapImageTexture), 0};
            picture = MapBuildGridModel(rect, columns, rows, kMapImageTexture, kMapImageTexture, 0, materials.data());
            if (picture) {
                GrTransLoadIdentity(GR_TRANS_MODEL);
                GrModelSetTransform(picture, 0);
            }
        }
        for (HGrMaterial m : materials)
            if (m)
                HandleClose(HandleOf(m));
    }
};

// ---------------------------------------------------------------------------
constexpr uint32_t kFlagSheet = 256682;
constexpr float kFlagNearSq = 147456.0f;  // 384 game units
// Slot 0 is the party's flag and slots 1 to 3 belong to the active heroes in the order the client
// lists them. The sheet has one column for each slot.
constexpr uint32_t kFlags = 4;

// Draws the party's and the heroes' flags at a constant size on the screen. Place does all the
// work: the constructor, the messages and a zoom change all go through it, so position, picture
// variant and transform stay in step.
class CMapLayerFlags : public CMapLayer {
public:
    explicit CMapLayerFlags(CMapProjection *p) : CMapLayer(p) {
        // A sheet of 128 x 64 with cells of 32 x 32 has 4 columns and 2 rows, which is what Quad's
        // texture coordinates assume.
        static constexpr FrCellSize kCell{32, 32}, kImage{128, 64};
        list = FrImgListCreateGrid(ImgFormat(17), 7, 18, &kCell, &kImage, FileIdName(kFlagSheet).name, 8);
        // Kept across the loop so that each slot from 1 on takes the next active hero. Slot 0
        // doesn't touch it. Once the heroes run out, the remaining slots stay unset.
        uint32_t cursor = 0;
        for (uint32_t i = 0; i < kFlags; ++i) {
            float size[2], origin[2];
            const HGrMaterial m = list ? FrImgListGetCell(list, i, size, origin) : nullptr;
            if (m) {
                // The model starts with the first variant; Place swaps in the right one as soon as
                // the position is known.
                const HGrGeoset g = Quad(i, 0);
                const HHandle geometry = HandleOf(g);
                models[i] = GrModelCreate(1, &geometry, &m, nullptr, nullptr);
                HandleClose(geometry);
                HandleClose(HandleOf(m));
            }
            Vec2 at{kGmMapUnset, kGmMapUnset};
            if (i == 0) {
                AgentPosition party{};
                ChCliGetMapPosition(&party);
                at = Vec2{party.x, party.y};
            } else if (const ActiveHero *hero = ChCliHeroEnumActive(&cursor)) {
                at = Vec2{hero->commandPoint.x, hero->commandPoint.y};
            }
            Place(i, at);
        }
    }
    ~CMapLayerFlags() override {
        for (HGrModel m : models)
            if (m)
                HandleClose(HandleOf(m));
        if (list)
            HandleClose(HandleOf(list));
    }
    void UiMessage(uint32_t code, uintptr_t value) override {
        if (code == UI_MSG_MAP_VIEW_POSITION) {
            if (const AgentPosition *p = UiArg<UI_MSG_MAP_VIEW_POSITION>(value))
                Place(0, Vec2{p->x, p->y});
        } else if (code == UI_MSG_HERO_COMMAND_POINT) {
            // Three words: the hero's agent id, then x and y as the bits of two floats. They are
            // copied with memcpy, because reading them through a float pointer would break the
            // aliasing rules.
            const uint32_t *w = UiArg<UI_MSG_HERO_COMMAND_POINT>(value);
            if (!w)
                return;
            std::vector<uint32_t> agents;
            uint32_t cursor = 0;
            while (const ActiveHero *hero = ChCliHeroEnumActive(&cursor))
                agents.push_back(hero->agentId);
            const uint32_t i = MapFlagsHeroIndex(w[0], agents.data(), uint32_t(agents.size()));
            float xy[2];
            std::memcpy(xy, w + 1, sizeof xy);
            // The index can run past the slots, for example 1 + 3 = 4 for an agent that isn't
            // among three listed heroes; such a message is dropped.
            if (i < kFlags)
                Place(i, Vec2{xy[0], xy[1]});
        }
    }
    // The transform has 1 / zoom worked into it, so each flag has to be placed again or it would
    // grow and shrink with the map.
    void ZoomChanged() override {
        for (uint32_t i = 0; i < kFlags; ++i)
            if (GmMapPointIsSet(positions[i]))
                Place(i, positions[i]);
    }
    void Draw() override {
        // The flags to show are packed to the front, since the render call takes a count and a
        // gapless list.
        HGrModel shown[kFlags];
        uint32_t n = 0;
        for (uint32_t i = 0; i < kFlags; ++i)
            if (models[i] && GmMapPointIsSet(positions[i]))
                shown[n++] = models[i];
        if (!n)
            return;
        projection->ApplyViewTransform();
        GrModelGroup(n, shown);
        GrDeviceRenderModels(nullptr, n, shown, 0);
    }

    void Place(uint32_t i, const Vec2 &at) {
        // Recorded before the model is looked at, so the status and later zoom changes know the
        // position even where the model couldn't be made.
        positions[i] = at;
        const bool set = GmMapPointIsSet(at);
        if (!models[i])
            return;
        GrModelSetVisible(models[i], set);
        if (!set)
            return;
        // The variant is decided only here. A marker that appears or is explored later changes the
        // flag's picture the next time the flag is placed.
        variants[i] = NearMarker(at) ? 1 : 0;
        const HGrGeoset g = Quad(i, variants[i]);
        const HHandle geometry = HandleOf(g);
        GrModelSetGeosets(models[i], 1, &geometry);
        HandleClose(geometry);
        Vec2 p;
        GmMapWorldToMap(&p, projection->area, at);
        GrTransLoadIdentity(GR_TRANS_MODEL);
        // Map points have y down and models have y up, hence the minus. The scale then cancels the
        // zoom: at zoom 2 the 32-unit quad covers 16 map units, which is again 32 on the screen.
        GrTransTranslate(GR_TRANS_MODEL, Vec3{p.x, -p.y, 0});
        GrTransScaleUniform(GR_TRANS_MODEL, 1.0f / projection->Zoom());
        GrModelSetTransform(models[i], 0);
    }

    HFrameImageList list = nullptr;
    HGrModel models[kFlags] = {};
    Vec2 positions[kFlags] = {};
    uint32_t variants[kFlags] = {};

private:
    static HGrGeoset Quad(uint32_t i, uint32_t variant) {
        struct V {
            float x, y, z;
            uint32_t colour;
            float u, v;
        };
        // The slot picks the column and the variant the row: slot 2 with variant 1 takes u from
        // 0.5 to 0.75 and v from 0.5 to 1.
        const float u0 = float(i) / 4, v0 = float(variant) / 2;
        const V v[4] = {{-16, 16, 0, 0xFFFFFFFFu, u0, v0},
                        {16, 16, 0, 0xFFFFFFFFu, u0 + 0.25f, v0},
                        {-16, -16, 0, 0xFFFFFFFFu, u0, v0 + 0.5f},
                        {16, -16, 0, 0xFFFFFFFFu, u0 + 0.25f, v0 + 0.5f}};
        static constexpr uint16_t kIdx[6] = {0, 1, 2, 2, 1, 3};
        return GrGeosetCreate(4, GR_FVF_POSITION | GR_FVF_DIFFUSE | GR_FVF_TEX0, v, 6, kIdx, 0);
    }
    // The distance is measured in game units and compared squared, which saves a root: offsets of
    // 300 and 200 give 130,000 and count as near, while 300 and 300 give 180,000 and don't.
    bool NearMarker(const Vec2 &at) const {
        const uint32_t picture = GmMapWindowS().areaHasPicture();
        uint32_t cursor = 0;
        ChCliMapMarkerInfo m{};
        while (ChCliMapMarkerEnum(&cursor, &m)) {
            const float dx = m.x - at.x, dy = m.y - at.y;
            if (dx * dx + dy * dy >= kFlagNearSq)
                continue;
            Vec2 point;
            GmMapWorldToMap(&point, projection->area, Vec2{m.x, m.y});
            // The same test that decides whether the marker layer shows a marker, so a flag isn't
            // altered by a marker the player can't see. Change both together.
            if ((m.value2 & kMarkerShown) || picture || GmMapIsExplored(point))
                return true;
        }
        return false;
    }
};

// ---------------------------------------------------------------------------
struct AvMapFilterRow {
    // Style 1 halves the brightness of the agent's colour, style 2 takes the right half of the dot
    // texture instead of the left, and 0 changes nothing.
    uint32_t filter, style;
};
// The rows are collected in this order, and the dots keep it in the vertex and index buffers.
constexpr AvMapFilterRow kAgentRows[7] = {
    {0xfc0008, 1}, {0x140900, 1}, {0x40001, 1}, {0x1f8d0, 2}, {0x1f808, 0}, {0x5f900, 0}, {0x801, 0},
};
constexpr uint32_t kDotFile = 50465, kRingFile = 50466;
constexpr uint32_t kRingYellow = 0xffffff00u;
// Used as half the side of a dot, so a dot is 14 across at zoom 1; the same value is the reach for
// picking one.
constexpr float kDotSize = 7.0f;
constexpr uint32_t kSelectDouble = 3, kSelectSingle = 6;

// Draws a dot for each agent found and a ring around the followed one. Update gathers the dots
// anew on each tick, and Pick, Click and Hover work on that list, so they see the agents as they
// stood at the last tick.
class CMapLayerAgents : public CMapLayer {
public:
    CMapLayerAgents(CMapProjection *p, HFrame frame) : CMapLayer(p), frame(frame) {
        set = GrDynasetCreate(kMarkerFormat, 0);
        const uint32_t op = 7;
        if (set) {
            const HGrTexture t = GrTextureCreateFromFile(FileIdName(kDotFile).name, 32);
            const uint32_t stage = 482;
            if (const HGrMaterial m =
                    t ? GrMaterialCreate(1, &t, &op, &stage, nullptr, nullptr, kMarkerMaterialFlags, 0) : nullptr) {
                // The model is built on the dynaset itself, so new vertices written to the set in
                // Update show up without making the model again.
                const HHandle g = HandleOf(set);
                dots = GrModelCreate(1, &g, &m, nullptr, nullptr);
                HandleClose(HandleOf(m));
            }
            if (t)
                HandleClose(HandleOf(t));
            if (dots)
                GrModelSetRenderClass(dots, kRenderClass);
        }
        // The ring doesn't depend on the dynaset: it is a plain unit quad that Update scales and
        // moves, and it can be drawn even if the dots couldn't be made.
        const HGrTexture r = GrTextureCreateFromFile(FileIdName(kRingFile).name, 16);
        const uint32_t stage = 402;
        if (const HGrMaterial m =
                r ? GrMaterialCreate(1, &r, &op, &stage, nullptr, nullptr, kMarkerMaterialFlags, 0) : nullptr) {
            ring = GrBuildQuadModel(RectF{-0.5f, -0.5f, 0.5f, 0.5f}, 1, GrBuildQuadArgs{0, m});
            HandleClose(HandleOf(m));
        }
        if (r)
            HandleClose(HandleOf(r));
        if (frame)
            FrRegisterMsg(frame, UI_MSG_PLAYER_AGENT_SET);
    }
    ~CMapLayerAgents() override {
        for (HGrModel m : {dots, ring})
            if (m)
                HandleClose(HandleOf(m));
        if (set)
            HandleClose(HandleOf(set));
        ArrayDestroy(&found);
    }

    void Update(float) override {
        const GmMapWindowServices &sv = GmMapWindowS();
        const float h = kDotSize / projection->Zoom();
        followed = sv.playerAgent();
        // Cleared on each tick and set again only if the followed agent turns up among the dots;
        // at 0 the ring isn't drawn.
        ringColour = 0;
        collected.clear();
        for (const AvMapFilterRow &row : kAgentRows) {
            ArrayTruncate(&found, 0);
            sv.findAgents(row.filter, &found);
            for (uint32_t k = 0; k < found.count; ++k) {
                Vec2 game{}, p{};
                // An agent without a position gets no dot, and so can't be picked either.
                if (!sv.agentPosition(found[k], &game))
                    continue;
                GmMapWorldToMap(&p, projection->area, game);
                uint32_t colour = sv.agentColor(found[k]);
                // Halves red, green and blue with one shift; the mask removes the bit each channel
                // would pass to the one below, and alpha is kept. 0xff80c040 becomes 0xff406020.
                if (row.style == 1)
                    colour = (colour & 0xff000000u) | ((colour >> 1) & 0x7f7f7fu);
                // The point is stored with y up, ready for the vertices. Pick has to turn the sign
                // back.
                collected.push_back({found[k], Vec2{p.x, -p.y}, colour, row.style == 2 ? 0.5f : 0.0f});
            }
        }
        // 16-bit indices: four vertices a dot.
        if (collected.size() > 16383)
            collected.resize(16383);
        // The box starts inside out, so the first dot replaces both corners. With no dots it would
        // stay that way, which is why it is set to zero before the unlock.
        Vec3 lo{kGmMapUnset, kGmMapUnset, 0}, hi{-kGmMapUnset, -kGmMapUnset, 0};
        std::vector<MarkerVertex> v;
        std::vector<uint16_t> idx;
        for (const MapAgentDot &d : collected) {
            // The last dot allowed starts at 16382 * 4 = 65528, so its highest index is 65531 and
            // still fits in 16 bits.
            const uint16_t base = uint16_t(v.size());
            v.push_back({d.point.x - h, d.point.y + h, 0, d.colour, d.u0, 0});
            v.push_back({d.point.x + h, d.point.y + h, 0, d.colour, d.u0 + 0.5f, 0});
            v.push_back({d.point.x - h, d.point.y - h, 0, d.colour, d.u0, 0.484375f});
            v.push_back({d.point.x + h, d.point.y - h, 0, d.colour, d.u0 + 0.5f, 0.484375f});
            for (uint16_t q : {0, 1, 2, 2, 1, 3})
                idx.push_back(uint16_t(base + q));
            lo = Vec3{std::min(lo.x, d.point.x - h), std::min(lo.y, d.point.y - h), 0};
            hi = Vec3{std::max(hi.x, d.point.x + h), std::max(hi.y, d.point.y + h), 0};
            if (d.agent == followed && ring) {
                GrTransLoadIdentity(GR_TRANS_MODEL);
                GrTransTranslate(GR_TRANS_MODEL, Vec3{d.point.x, d.point.y, 0});
                // The ring's quad is one unit wide, so its side becomes 3 * h against the dot's 2
                // * h: 21 to 14 at zoom 1.
                GrTransScaleUniform(GR_TRANS_MODEL, 3 * h);
                GrModelSetTransform(ring, 0);
                GrTransLoadIdentity(GR_TRANS_TEXTURE);
                // Half the texture, moved by the dot's own u0, so the ring comes from the same
                // side of its sheet as the dot does of its own.
                GrTransTranslate(GR_TRANS_TEXTURE, Vec3{d.u0, 0, 0});
                GrTransScale(GR_TRANS_TEXTURE, Vec3{0.5f, 0.5f, 1});
                GrModelSetTextureTransform(ring, 0);
                ringColour = kRingYellow;
            }
        }
        if (ring)
            GrModelSetColor(ring, &ringColour);
        // Comes after the ring and the list are finished, so picking and the ring still work
        // without a dynaset.
        if (!set)
            return;
        void *out = GrDynasetLockVertices(set, uint32_t(v.size()));
        ASSERT(v.size() == 4 * collected.size());
        if (out && !v.empty())
            std::memcpy(out, v.data(), v.size() * sizeof(MarkerVertex));
        if (collected.empty())
            lo = hi = Vec3{0, 0, 0};
        GrDynasetUnlockVertices(set, lo, hi);
        GrDynasetSetIndices(set, uint32_t(idx.size()), idx.empty() ? nullptr : idx.data());
    }
    // Returns the nearest dot within reach, or 0 for none. At zoom 2 the reach is 3.5 map units,
    // compared as 12.25. Of two dots equally near, the one collected first wins, because the
    // comparison is strict.
    uint32_t Pick(const Vec2 &n) const {
        const Vec2 at = projection->ScreenToMap(n);
        const float reach = kDotSize / projection->Zoom();
        float best = reach * reach;
        uint32_t agent = 0;
        Vec2 unused{};
        for (const MapAgentDot &d : collected) {
            const float dx = d.point.x - at.x, dy = -d.point.y - at.y, dist = dx * dx + dy * dy;
            // The list dates from the last tick, so an agent must still have a position now to be
            // picked.
            if (dist < best && GmMapWindowS().agentPosition(d.agent, &unused)) {
                best = dist;
                agent = d.agent;
            }
        }
        return agent;
    }
    uint32_t Click(const MapMouse &mouse) override {
        const uint32_t agent = Pick(Vec2{mouse.x, mouse.y});
        if (!agent)
            return 0;
        // Set before the selection, so that the player agent message this may set off finds it
        // even if it arrives during the call. A click on the map then doesn't pull the view to the
        // player.
        suppressRecentre = 1;
        GmMapWindowS().selectAgent(mouse.doubleClick ? kSelectDouble : kSelectSingle, agent);
        return 1;
    }
    void Hover(const MapMouse &mouse) override {
        const uint32_t agent = Pick(Vec2{mouse.x, mouse.y});
        // The name is looked up only for a newly picked agent; for the one already hovered
        // HoverTip returns before it reads the name.
        HoverTip(frame, agent, agent && agent != hovered ? ChCliAgentGetName(agent) : nullptr, mouse, &hovered);
    }
    void UiMessage(uint32_t code, uintptr_t) override {
        if (code != UI_MSG_PLAYER_AGENT_SET)
            return;
        // The flag covers a single message: the first one after a click clears it and leaves the
        // view alone, and the next one centres on the player again.
        if (suppressRecentre)
            suppressRecentre = 0;
        else
            projection->SetCentre(projection->lastPlayer, false);
    }
    void Draw() override {
        HGrModel models[2];
        uint32_t n = 0;
        if (dots && !collected.empty())
            models[n++] = dots;
        if (ring && ringColour)
            models[n++] = ring;
        if (!n)
            return;
        projection->ApplyViewTransform();
        GrModelGroup(n, models);
        GrDeviceRenderModels(nullptr, n, models, 0);
    }

    HFrame frame;
    // Scratch list for one filter row at a time, emptied before each search and kept between ticks
    // so its storage can be used again.
    CArray<uint32_t> found{64};
    uint32_t suppressRecentre = 0;
    HGrDynaset set = nullptr;
    HGrModel dots = nullptr, ring = nullptr;
    std::vector<MapAgentDot> collected;
    uint32_t followed = 0, hovered = 0, ringColour = 0;
};

// ---------------------------------------------------------------------------
struct MapMarkerPage {
    HGrGeoset geoset;
    HGrMaterial material;
    HGrTexture texture;
};

// Draws the character's markers from icons copied into atlas pages. Each marker gets a cell the
// first time it is seen and keeps it for the layer's life: page is atlas / 16 and cell is atlas %
// 16. Changes only drop a page's geoset; Update rebuilds the dropped ones, and the model as a
// whole only when a page was added.
class CMapLayerMarkers : public CMapLayer {
public:
    CMapLayerMarkers(CMapProjection *p, HFrame frame) : CMapLayer(p), frame(frame) {
        const HGrTexture t = GrTextureCreateFromFile(FileIdName(kHighlightFile).name, 32);
        if (t) {
            const uint32_t op = 4, stage = 0;
            if (const HGrMaterial m = GrMaterialCreate(1, &t, &op, &stage, nullptr, nullptr, kMarkerMaterialFlags, 0)) {
                highlight = GrBuildQuadModel(RectF{-0.5f, -0.5f, 0.5f, 0.5f}, 1, GrBuildQuadArgs{0, m});
                HandleClose(HandleOf(m));
            }
            HandleClose(HandleOf(t));
        }
        if (highlight)
            GrModelSetRenderClass(highlight, kRenderClass);
        // Markers the client already holds send no message to a layer made afterwards, so they are
        // all read once here.
        UpdateAll();
        if (frame)
            FrRegisterMsg(frame, UI_MSG_MAP_MARKER);
    }
    ~CMapLayerMarkers() override {
        for (MapMarkerPage &page : pages)
            for (HHandle h : {HandleOf(page.geoset), HandleOf(page.material), HandleOf(page.texture)})
                if (h)
                    HandleClose(h);
        for (HGrModel m : {pagesModel, highlight})
            if (m)
                HandleClose(HandleOf(m));
        ArrayDestroy(&slots);
    }

    void UiMessage(uint32_t code, uintptr_t value) override {
        if (code == UI_MSG_MAP_MARKER)
            UpdateMarker(UiArg<UI_MSG_MAP_MARKER>(value));
        else if (code == UI_MSG_EXPLORED_CHANGED)
            UpdateAll();
    }
    // The quads have the zoom in their size, so all pages need new ones. Icons and model stay,
    // since no page has been added.
    void ZoomChanged() override {
        for (MapMarkerPage &page : pages)
            DropGeoset(&page);
    }
    void Update(float) override;
    void Draw() override;
    uint32_t Click(const MapMouse &mouse) override {
        const uint32_t id = Pick(Vec2{mouse.x, mouse.y});
        // Index 0 stands for no marker, so the press is left unclaimed.
        if (!id)
            return 0;
        // The press is the marker's whatever the mode: no drag starts.
        if (GmMapW().observing())
            GmMapWindowS().selectMarker(id);
        return 1;
    }
    void Hover(const MapMouse &mouse) override;
    uint32_t Pick(const Vec2 &n) const;

    HFrame frame;
    // Indexed by the marker's own index, so entries in between may be empty; an entry whose marker
    // is 0 has no cell yet.
    CArray<MapMarkerSlot> slots{21};
    HGrModel pagesModel = nullptr;
    // rebuildModel is set when the number of pages changes; nextAtlas is the next free cell and
    // only goes up, as cells aren't given back.
    uint32_t rebuildModel = 0, nextAtlas = 0;
    std::vector<MapMarkerPage> pages;
    HGrModel highlight = nullptr;
    uint32_t hovered = 0;
    uint32_t modelBuilds = 0;

private:
    static void DropGeoset(MapMarkerPage *page) {
        if (page->geoset)
            HandleClose(HandleOf(page->geoset));
        page->geoset = nullptr;
    }
    Vec2 PointOf(const ChCliMapMarkerInfo &m) const {
        Vec2 p;
        GmMapWorldToMap(&p, projection->area, Vec2{m.x, m.y});
        return p;
    }
    // Goes through the markers the client holds now. A slot whose marker is gone isn't visited
    // here; that marker's own message hides it.
    void UpdateAll() {
        uint32_t cursor = 0;
        ChCliMapMarkerInfo info{};
        while (ChCliMapMarkerEnum(&cursor, &info))
            UpdateMarker(info.index);
    }
    void UpdateMarker(uint32_t i);
    // The page is added even if its texture or material failed, because slots find their page by
    // atlas / 16 and a skipped page would shift all later ones.
    void AddPage() {
        MapMarkerPage page{};
        page.texture = GrTextureCreateBlank(kImgFmtArgb8888, ImgSize{kPageSide, kPageSide}, 1, 112 | GR_TEX_LEVEL_COUNT);
        if (page.texture) {
            const uint32_t op = 7, stage = 66;
            page.material = GrMaterialCreate(1, &page.texture, &op, &stage, nullptr, nullptr, kMarkerMaterialFlags, 0);
        }
        pages.push_back(page);
        rebuildModel = 1;
    }
};

void CMapLayerMarkers::UpdateMarker(uint32_t i) {
    ChCliMapMarkerInfo m{};
    // The record first: an index the client holds no marker for sizes
    // nothing.
    if (!i || !ChCliGetMapMarker(i, &m)) {
        // The marker is gone but its slot and cell stay, so it comes back to the same place.
        // Dropping the geoset makes Update write the quad again with alpha 0.
        if (i && i < slots.count && slots[i].marker) {
            slots[i].visible = 0;
            const uint32_t page = slots[i].atlas / kCellsAPage;
            if (page < pages.size())
                DropGeoset(&pages[page]);
        }
        return;
    }
    // Grown before the reference to the slot is taken below, as growing can move the array. New
    // entries have to come out zeroed, because a marker of 0 is what marks a slot without a cell.
    if (slots.count <= i)
        ArraySetCount(&slots, i + 1, 1);
    const Vec2 point = PointOf(m);
    const uint32_t visible =
        (m.value2 & kMarkerShown) || GmMapWindowS().areaHasPicture() || GmMapIsExplored(point) ? 1 : 0;
    MapMarkerSlot &slot = slots[i];
    if (!slot.marker) {
        // The first cell of each page brings the page with it: the 17th marker gets cell 16, and
        // 16 % 16 = 0 adds page 1 before anything reads it.
        slot.atlas = nextAtlas++;
        if (slot.atlas % kCellsAPage == 0)
            AddPage();
        slot.marker = i;
    }
    // Any change of a present marker (moved, shown, hidden) redraws its
    // page: a quad kept from before would stay where the marker was.
    slot.visible = visible;
    DropGeoset(&pages[slot.atlas / kCellsAPage]);
    const MapMarkerPage &page = pages[slot.atlas / kCellsAPage];
    // The icon's file id is the server's word: one past the archive's ids
    // names no file.
    if (!page.texture || !m.value1 || m.value1 > kFileMaxId)
        return;
    const HGrTexture icon = GrTextureCreateFromFile(FileIdName(m.value1).name, 112);
    if (!icon)
        return;
    // The icon is recoloured before it is copied, so the colour lands in this marker's cell alone
    // and leaves its neighbours on the page unchanged.
    if (m.byteValue)
        if (const ColorShift *c = ConstTeamGetColorRecord(m.byteValue))
            GrTextureAdjustColors(icon, c->brightness, c->contrast, c->hue, c->saturation, c->value);
    const uint32_t cell = slot.atlas % kCellsAPage;
    // Low two bits give the column, the next two the row: cell 6 is copied to x = 32 * 2 = 64, y =
    // 32 * 1 = 32. Update works out the texture coordinates in the same way.
    GrTextureCopyRect(page.texture, ImgPoint{kCell * (cell & 3), kCell * ((cell >> 2) & 3)}, icon,
                      ImgRect{0, 0, kCell, kCell}, 0, 0);
    HandleClose(HandleOf(icon));
}

void CMapLayerMarkers::Update(float) {
    const float z = projection->Zoom();
    // Done on every tick, ahead of the early return, because the target can change or move while
    // no page is out of date.
    if (const uint32_t target = GmMapWindowS().targetMarker(); target && highlight) {
        ChCliMapMarkerInfo m{};
        // A target the client holds no record of draws no highlight.
        if (ChCliGetMapMarker(target, &m)) {
            const Vec2 p = PointOf(m);
            GrTransLoadIdentity(GR_TRANS_MODEL);
            GrTransTranslate(GR_TRANS_MODEL, Vec3{p.x, -p.y, 0});
            GrTransScaleUniform(GR_TRANS_MODEL, 32.0f / z);
            GrModelSetTransform(highlight, 0);
        }
    }
    // Nothing to do while every page has its quads, and with no pages at all. A page just added
    // has none, so a pending rebuildModel gets past this.
    if (std::all_of(pages.begin(), pages.end(), [](const MapMarkerPage &p) { return p.geoset != nullptr; }))
        return;
    const float h = 16.0f / z;
    std::vector<std::vector<MarkerVertex>> quads(pages.size());
    for (uint32_t i = 0; i < slots.count; ++i) {
        const MapMarkerSlot &s = slots[i];
        if (!s.marker)
            continue;
        // A slot without a record still gets a quad, at the origin. It was hidden when the record
        // went, so its alpha is 0 and nothing shows there.
        ChCliMapMarkerInfo m{};
        Vec2 p{0, 0};
        if (ChCliGetMapMarker(s.marker, &m))
            p = PointOf(m);
        const uint32_t cell = s.atlas % kCellsAPage;
        // Cell 6 gives u from 0.5 to 0.75 and v from 0.25 to 0.5, the spot its icon was copied to.
        const float u0 = float(kCell * (cell & 3)) / kPageSide, v0 = float(kCell * ((cell >> 2) & 3)) / kPageSide;
        const float u1 = u0 + float(kCell) / kPageSide, v1 = v0 + float(kCell) / kPageSide;
        // Hidden markers keep their quad and only lose their alpha; white leaves the icon's own
        // colours as they are.
        const uint32_t colour = (s.visible ? 0xFFu : 0u) << 24 | 0xFFFFFFu;
        auto &q = quads[s.atlas / kCellsAPage];
        q.push_back({p.x - h, -p.y + h, 0, colour, u0, v0});
        q.push_back({p.x + h, -p.y + h, 0, colour, u1, v0});
        q.push_back({p.x - h, -p.y - h, 0, colour, u0, v1});
        q.push_back({p.x + h, -p.y - h, 0, colour, u1, v1});
    }
    for (uint32_t k = 0; k < pages.size(); ++k) {
        MapMarkerPage &page = pages[k];
        if (page.geoset)
            continue;
        const auto &q = quads[k];
        // Every slot has a cell of its own, so a page can't collect more than 16 quads, or 64
        // vertices.
        ASSERT(q.size() <= 4 * kCellsAPage);
        std::vector<uint16_t> indices;
        for (uint16_t b = 0; b < q.size(); b += 4)
            for (uint16_t d : {0, 1, 2, 2, 1, 3})
                indices.push_back(uint16_t(b + d));
        page.geoset = GrGeosetCreate(uint32_t(q.size()), kMarkerFormat, q.data(), uint32_t(indices.size()),
                                     indices.data(), 0);
        // With the page count unchanged the new quads go straight into the existing model, where
        // geoset k belongs to page k. If a rebuild is due this is skipped, as the model is about
        // to be replaced.
        if (pagesModel && !rebuildModel && page.geoset)
            GrModelSetGeoset(pagesModel, k, HandleOf(page.geoset));
    }
    if (rebuildModel) {
        if (pagesModel)
            HandleClose(HandleOf(pagesModel));
        pagesModel = nullptr;
        std::vector<HHandle> geometry;
        std::vector<HGrMaterial> materials;
        for (const MapMarkerPage &page : pages) {
            geometry.push_back(HandleOf(page.geoset));
            materials.push_back(page.material);
        }
        // The model needs a geoset and a material for each page; if one is missing no model is
        // made, and Draw shows the highlight at most.
        const bool complete = std::all_of(geometry.begin(), geometry.end(), [](HHandle g) { return g != nullptr; }) &&
                              std::all_of(materials.begin(), materials.end(), [](HGrMaterial m) { return m; });
        if (complete && !pages.empty()) {
            pagesModel = GrModelCreate(uint32_t(pages.size()), geometry.data(), materials.data(), nullptr, nullptr);
            ++modelBuilds;
        }
        if (pagesModel) {
            GrModelSetRenderClass(pagesModel, kRenderClass);
            GrTransLoadIdentity(GR_TRANS_MODEL);
            GrModelSetTransform(pagesModel, 0);
        }
        rebuildModel = 0;
    }
}

void CMapLayerMarkers::Draw() {
    ChCliMapMarkerInfo m{};
    const uint32_t target = GmMapWindowS().targetMarker();
    // The target is asked for again here, since its record may have gone since the last Update;
    // its stale transform isn't drawn then.
    const bool targeted = target && highlight && ChCliGetMapMarker(target, &m);
    if (!targeted && !pagesModel)
        return;
    projection->ApplyViewTransform();
    HGrModel models[2];
    uint32_t n = 0;
    // The highlight goes in first, ahead of the icons in the list.
    if (targeted)
        models[n++] = highlight;
    if (pagesModel)
        models[n++] = pagesModel;
    GrModelGroup(n, models);
    GrDeviceRenderModels(nullptr, n, models, 0);
}

// The nearest shown marker within 13 / zoom map units, or 0. Positions come from the client's
// records at the moment of the call, in the map's own y, so no sign is turned as it is for the
// agents' dots.
uint32_t CMapLayerMarkers::Pick(const Vec2 &n) const {
    const Vec2 at = projection->ScreenToMap(n);
    const float reach = kPickReach / projection->Zoom();
    float best = reach * reach;
    uint32_t id = 0;
    for (uint32_t i = 0; i < slots.count; ++i) {
        const MapMarkerSlot &s = slots[i];
        ChCliMapMarkerInfo m{};
        if (!s.marker || !s.visible || !ChCliGetMapMarker(s.marker, &m))
            continue;
        const Vec2 p = PointOf(m);
        const float d = (p.x - at.x) * (p.x - at.x) + (p.y - at.y) * (p.y - at.y);
        if (d < best) {
            best = d;
            id = m.index;
        }
    }
    return id;
}

void CMapLayerMarkers::Hover(const MapMouse &mouse) {
    const uint32_t id = Pick(Vec2{mouse.x, mouse.y});
    ChCliMapMarkerInfo m{};
    // The name is null for no marker or one without a record, and HoverTip then clears any tip
    // that is still up.
    HoverTip(frame, id, id && ChCliGetMapMarker(id, &m) ? m.name : nullptr, mouse, &hovered);
}

}  // namespace gm_map_layers

using namespace gm_map_layers;

void MapImageCutBlocks(const uint8_t *picture, uint32_t blocksWide, uint32_t blocksHigh, uint32_t row,
                       uint32_t column, uint8_t out[kMapImageBlocks * kMapImageBlocks * 8]) {
    // Clearing first means that a texture at the picture's edge, or one wholly outside it, has
    // zero blocks in the rest. In DXT1 these decode to black.
    std::memset(out, 0, size_t(kMapImageBlocks) * kMapImageBlocks * 8);
    // In 64 bits, so that a large row or column can't wrap round and appear to lie inside the
    // picture.
    const uint64_t r0 = uint64_t(row) * kMapImageBlocks, c0 = uint64_t(column) * kMapImageBlocks;
    if (r0 >= blocksHigh || c0 >= blocksWide)
        return;
    // Cuts the copy to what is left of the picture. For 250 x 150 blocks, with 64 to a side, row 2
    // and column 3 start at (192, 128) and copy 58 blocks across and 22 down; each line still
    // starts a full 64 blocks after the last in out.
    const uint32_t n = uint32_t(std::min<uint64_t>(kMapImageBlocks, blocksWide - c0));
    const uint32_t m = uint32_t(std::min<uint64_t>(kMapImageBlocks, blocksHigh - r0));
    for (uint32_t k = 0; k < m; ++k)
        std::memcpy(out + size_t(k) * kMapImageBlocks * 8, picture + ((r0 + k) * blocksWide + c0) * 8, size_t(n) * 8);
}

#if VD_TEST_BUILD
void GmMapSetPictureFileForTest(const char16_t *name) {
    g_pictureFile = name;
}
#endif

// Slot 0 is the party's, so heroes start at 1: agents {7, 9} give 7 slot 1 and 9 slot 2. An agent
// that isn't listed gets the first slot after them, 3 here, and the caller checks the range.
uint32_t MapFlagsHeroIndex(uint32_t agent, const uint32_t *activeAgents, uint32_t count) {
    uint32_t before = 0;
    while (before < count && activeAgents[before] != agent)
        ++before;
    return 1 + before;
}

// Returns a new object that the caller owns, as do the other layers' create functions.
CMapLayer *MapLayerFlagsCreate(CMapProjection *projection) {
    return new CMapLayerFlags(projection);
}
GmMapFlagsStatus MapLayerFlagsStatus(const CMapLayer *layer) {
    // The cast isn't checked: the layer must come from the matching create function. The same
    // holds for the other status and access functions below.
    const auto *l = static_cast<const CMapLayerFlags *>(layer);
    GmMapFlagsStatus s{};
    for (uint32_t i = 0; i < kFlags; ++i) {
        s.models[i] = l->models[i];
        s.positions[i] = l->positions[i];
        s.variants[i] = l->variants[i];
    }
    return s;
}

CMapLayer *MapLayerAgentsCreate(CMapProjection *projection, HFrame frame) {
    return new CMapLayerAgents(projection, frame);
}
GmMapAgentsStatus MapLayerAgentsStatus(const CMapLayer *layer) {
    const auto *l = static_cast<const CMapLayerAgents *>(layer);
    // The dots are the layer's own list and not a copy, so the pointer is good only until the
    // layer's next Update or its end.
    return GmMapAgentsStatus{l->collected.data(), uint32_t(l->collected.size()), l->ringColour, l->suppressRecentre};
}

CMapLayer *MapLayerImageCreate(CMapProjection *projection) {
    return new CMapLayerImage(projection);
}
GmMapImageStatus MapLayerImageStatus(const CMapLayer *layer) {
    const auto *l = static_cast<const CMapLayerImage *>(layer);
    GmMapImageStatus s{l->picture, l->fade, l->columns, l->rows, {}, l->fadeBuilds};
    std::memcpy(s.fadeRect, l->built, sizeof s.fadeRect);
    return s;
}

CMapLayer *MapLayerWorldCreate(CMapProjection *projection) {
    return new CMapLayerWorld(projection);
}
CMapView *MapLayerWorldView(CMapLayer *layer) {
    // The layer keeps ownership of the view and destroys it with itself, so callers mustn't hold
    // it for longer.
    return static_cast<CMapLayerWorld *>(layer)->view;
}
CMapLayer *MapLayerMarkersCreate(CMapProjection *projection, HFrame frame) {
    return new CMapLayerMarkers(projection, frame);
}

GmMapMarkersStatus MapLayerMarkersStatus(const CMapLayer *layer) {
    const auto *m = static_cast<const CMapLayerMarkers *>(layer);
    // The slots pointer is the layer's own array, which may move when a marker with a higher index
    // arrives.
    GmMapMarkersStatus s{m->slots.data, m->slots.count, uint32_t(m->pages.size()), 0, m->pagesModel, m->modelBuilds,
                         m->hovered};
    for (const MapMarkerPage &p : m->pages)
        s.pagesWithGeoset += p.geoset != nullptr;
    return s;
}
uint32_t MapLayerMarkersPick(CMapLayer *layer, const Vec2 &n) {
    return static_cast<CMapLayerMarkers *>(layer)->Pick(n);
}
