// The world map's location tags: an outer control with the location's name
// and its icon, a stack of image layers chosen from the map's record, the
// character's location sets, the party's alternate mode, the guild that
// holds the map, the view state and the pointer. Pulsing layers blink.
//
// The 58 icon sheets are built once when the icon's procedure is first
// used and shared by every tag. A rebuild touches only the layer children
// whose layer changed, and the size is invalidated only when the measured
// size changed.
#include <algorithm>
#include <cmath>

#include "App/UiMsgApi.h"
#include "Base/rtl/Color.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Random.h"
#include "Base/rtl/Str.h"
#include "Client/Char/ChCliMapKnow.h"
#include "Client/Char/ChCliQuest.h"
#include "Client/Guild/GuCliApi.h"
#include "Client/Mission/MsnApi.h"
#include "Client/Party/PyCliApi.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Gr/GrApi.h"
#include "Game/Map/GmMapApi.h"
#include "Game/Map/GmMapInt.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiTipApi.h"

namespace gm_map_tag {

// ---------------------------------------------------------------------------
// The sheets: 23 layouts and 58 sheets in table order.
// ---------------------------------------------------------------------------
struct Layout {
    // Sizes are in texels. The anchor is the point of a cell that OnArranged puts on the icon's
    // centre, and the margins are the border that Measure leaves out: layout 0 has 128 x 128 cells
    // but measures 48 x 74.
    uint32_t imageW, imageH, cellW, cellH, cells;
    float anchorX, anchorY;
    float margins[4];  // x0, y0, x1, y1
};
// kSheetLayout refers to these rows by index, so a row may be added at the end but not moved.
// Layout 2 holds 4 x 4 cells, layout 22 two wide cells one below the other.
constexpr Layout kLayouts[23] = {
    {256, 128, 128, 128, 2, 64, 64, {40, 27, 40, 27}}, {128, 64, 64, 64, 2, 30, 40, {8, 2, 8, 2}},
    {128, 128, 32, 32, 16, 16, 2, {2, 0, 2, 0}},       {64, 32, 32, 32, 2, 15, 20, {3, 2, 3, 2}},
    {256, 128, 128, 128, 2, 64, 64, {15, 23, 23, 15}}, {128, 64, 64, 64, 2, 32, 32, {10, 10, 10, 10}},
    {128, 64, 64, 64, 2, 32, 32, {16, 13, 16, 13}},    {256, 128, 128, 128, 2, 64, 64, {30, 30, 30, 30}},
    {256, 128, 128, 128, 2, 64, 64, {28, 22, 28, 22}}, {128, 64, 64, 64, 2, 32, 32, {7, 2, 7, 2}},
    {256, 128, 128, 128, 2, 64, 64, {21, 21, 21, 21}}, {256, 128, 128, 128, 2, 64, 64, {23, 16, 23, 16}},
    {256, 128, 128, 128, 2, 64, 64, {18, 18, 18, 18}}, {256, 128, 128, 128, 2, 64, 64, {17, 17, 17, 17}},
    {128, 64, 64, 64, 2, 32, 32, {8, 8, 8, 8}},        {256, 128, 128, 128, 2, 64, 64, {36, 36, 36, 36}},
    {256, 128, 128, 128, 2, 64, 64, {20, 20, 20, 20}}, {128, 64, 64, 64, 2, 32, 32, {0, 0, 0, 0}},
    {64, 32, 32, 32, 2, 16, 16, {0, 0, 0, 0}},         {128, 64, 64, 64, 2, 32, 32, {16, 9, 16, 9}},
    {128, 64, 64, 64, 2, 32, 32, {12, 12, 12, 12}},    {256, 128, 128, 128, 2, 64, 64, {18, 18, 18, 18}},
    {256, 128, 256, 64, 2, 128, 56, {0, 0, 0, 0}},
};

// Each sheet's layout, a negative entry marking a single-image sheet.
constexpr int8_t kSheetLayout[kGmMapTagSheets] = {
    1,   2,   2,   4,   5,   0,   1,  7,   -1, -1,  // 0..9: 8, 9 and 10 of layout 0 single
    -1,  1,   3,   1,   6,   8,   7,  -8,  -8, -8,  // 10..19
    -8,  8,   9,   7,   -13, -14, 13, -15, 14, 11,  // 20..29
    12,  -13, -13, -13, 12,  15,  16, 10,  11, 12,  // 30..39
    -13, -13, -13, 15,  16,  17,  18, 19,  20, 22,  // 40..49
    21,  -22, -22, -22, -22, 21,  19, 20,
};
// Single-image sheets store -(layout + 1): layout 0 is -1, 7 is -8, 12 is
// -13, 13 is -14, 14 is -15, 21 is -22.
constexpr uint32_t LayoutOf(int8_t v) {
    // The extra one lets layout 0 be marked as well, since minus zero would not be negative.
    return v < 0 ? uint32_t(-v - 1) : uint32_t(v);
}
// Indexed by sheet number, like kSheetLayout. A file may serve two sheets cut differently: 265594
// is sheet 25 with a 128-texel cell and sheet 27 with a 64-texel one for compact tags.
constexpr uint32_t kSheetFiles[kGmMapTagSheets] = {
    55410,  79517,  79518,  164508, 164510, 164512, 337393, 175139, 175141, 175143, 175145, 175147,
    175149, 175151, 175153, 175155, 175157, 175159, 175161, 175163, 175165, 175167, 175169, 175171,
    265592, 265594, 265596, 265594, 265596, 229446, 229448, 229452, 229454, 229456, 229458, 205483,
    205485, 275558, 229462, 229464, 229468, 229470, 229472, 205487, 205489, 329775, 329775, 329777,
    329776, 284001, 284003, 284005, 284007, 284009, 284011, 284013, 329779, 329778,
};
struct SheetParams {
    uint32_t format, op;
};
// The format and operation a sheet's image list is created with. A sheet without a case gets the
// default pair, so a new sheet needs a case only when it differs from that.
SheetParams ParamsOf(uint32_t sheet) {
    switch (sheet) {
    case 2:
    case 8:
    case 24:
    case 51:
        return {21, 4};  // the pulsing markers
    // Sheet 17 is the pulsing marker of world 2's regions. Sheets 26 and 28 are the hover layers
    // that accompany the plain 25 and 27.
    case 17:
    case 26:
    case 28:
        return {19, 4};
    case 45:
    case 46:
    case 47:
    case 48:
    case 56:
    case 57:
        return {0, 7};
    case 0:
    case 1:
    case 3:
    case 5:
    case 6:
    case 7:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
        return {17, 7};
    default:
        return {19, 7};
    }
}
constexpr uint32_t kSheetLayerFlags = 18;

struct Sheet {
    // The layout's numbers as floats beside the image list. The table owns the list until
    // ReleaseSheets closes it, and the list may be null if its creation failed, so users test it
    // first.
    float anchorX, anchorY;
    uint32_t cells;
    float cellW, cellH;
    HFrameImageList list;
    float margins[4];
};
struct SheetTable {
    Sheet sheets[kGmMapTagSheets];
    uint32_t count = 0;
};
SheetTable g_sheets;

// Runs on the icon class's init message, before any icon exists, and fills the slots in table
// order so that a sheet's number is its index. The table must be empty when it starts.
void BuildSheets() {
    ASSERT(g_sheets.count == 0);
    for (uint32_t i = 0; i < kGmMapTagSheets; ++i) {
        const bool single = kSheetLayout[i] < 0;
        const Layout &l = kLayouts[LayoutOf(kSheetLayout[i])];
        const SheetParams p = ParamsOf(i);
        const FrCellSize cell{l.cellW, l.cellH};
        // A single-image sheet borrows its layout's cell but its picture is just that cell: sheet
        // 24 uses layout 12 as one 128 x 128 image, not as 256 x 128 with two cells.
        const FrCellSize image = single ? cell : FrCellSize{l.imageW, l.imageH};
        const uint32_t cells = single ? 1 : l.cells;
        Sheet &s = g_sheets.sheets[g_sheets.count++];
        s = Sheet{l.anchorX,
                  l.anchorY,
                  cells,
                  float(l.cellW),
                  float(l.cellH),
                  nullptr,
                  {l.margins[0], l.margins[1], l.margins[2], l.margins[3]}};
        s.list = FrImgListCreateGrid(ImgFormat(p.format), p.op, kSheetLayerFlags, &cell, &image,
                                     FileIdName(kSheetFiles[i]).name, cells);
    }
    ASSERT(g_sheets.count == kGmMapTagSheets);
}

// Counts down to zero while closing, which leaves the table ready for BuildSheets to run again.
void ReleaseSheets() {
    while (g_sheets.count) {
        Sheet &s = g_sheets.sheets[--g_sheets.count];
        if (s.list)
            HandleClose(HandleOf(s.list));
        s.list = nullptr;
    }
}

// Empties the table at process exit too, when the frame system never sent
// its shutdown.
struct SheetGuard {
    // Only the count is reset here; no handle is closed, since the graphics and frame systems may
    // already be gone when static objects are destroyed.
    ~SheetGuard() { g_sheets.count = 0; }
} g_sheetGuard;

// ---------------------------------------------------------------------------
// What the tags read outside the constant tables.
// ---------------------------------------------------------------------------
const GmMapTagWorld kRealTagWorld = {
    PyCliGetStateBit4,
    [](uint32_t n) -> const CBitArray * {
        // Inputs asks for sets 1 and 2 in normal mode and 3 and 4 in alternate mode, so the
        // default case stands for 4.
        switch (n) {
        case 1:
            return ChCliGetLocationSet1();
        case 2:
            return ChCliGetLocationSet2();
        case 3:
            return ChCliGetLocationSet3();
        default:
            return ChCliGetLocationSet4();
        }
    },
    // The character client keeps no bits of its message 0xfb yet: every
    // map counts as clear.
    []() -> const CBitArray * { return nullptr; },
    ChCliGetQuestDoneBits,
    MsCliGetMapId,
    GuCliGetMapHolder,
};
const GmMapTagWorld *g_tagWorld = &kRealTagWorld;

GmMapTagServices g_services{};

// A missing array or an index past its last word reads as 0. Map 876 is word 27, bit 12.
uint32_t Bit(const CBitArray *bits, uint32_t index) {
    return bits && index / 32 < bits->Count() ? ((*bits)[index / 32] >> (index % 32)) & 1 : 0;
}

// The layer rules and the click test use this type, which the registered service may replace.
// DecideIcon reads the record's own type instead.
uint32_t DisplayType(uint32_t map) {
    return g_services.displayType ? g_services.displayType(map) : ConstGetMission(map)->type;
}

// Gives the tag sheet 3, or 4 when compact, whatever its type, and keeps a compact icon clickable.
constexpr uint32_t kFlagFixedIcon = 0x10000;
// The icon is chosen by map id ahead of every other rule.
constexpr uint32_t kFlagSpecialIcon = 0x8000000;
// Lets an outpost have an icon while the party is in alternate mode, even without the icon
// location flag.
constexpr uint32_t kFlagAlternateIcon = 0x10000000;
constexpr uint32_t kNoGatingQuest = 1440;
constexpr uint32_t kTypeOutpost = 2;
constexpr uint32_t kQuestHub = 837, kQuestHubShown = 17;
constexpr uint32_t kNameGreen = 0xFF00FF00;
constexpr uint32_t kTravelCursor = 36880;
constexpr uint32_t kNameChild = 1, kIconChild = 0;
// Layer i is the child with this id plus i. Apply keeps the count below 2^24.
constexpr uint32_t kLayerChildBase = 0x1000000;
constexpr uint32_t kChildStyle = 0x300;
constexpr uint32_t kFontIconName = 8, kFontName = 7;
constexpr uint32_t kTextMsgColour = 74;
constexpr uint32_t kPlaceFlags = kFrPlaceBottom | kFrPlaceCentre | kFrPlaceConsumeHeight;  // 259
constexpr uint32_t kFadeFlags = 4;
// Alpha climbs from 0.2 to 0.5 in 0.2, then falls back in 1.1. One cycle is therefore 1.3, the
// factor that spreads the first start.
constexpr float kPulseLow = 0.2f, kPulseHigh = 0.5f, kPulseUp = 0.2f, kPulseDown = 1.1f, kPulseStart = 1.3f;
constexpr uint32_t kMaterialFlags = 992;
constexpr uint32_t kTeamSheet = 14;
constexpr uint32_t kBoxBright = 0xFFFF00FF, kBoxDim = 0xFFB000B0;

// The inputs of the layer rules for a map as it stands now.
GmMapTagInputs Inputs(uint32_t map, uint32_t compact, uint32_t hover) {
    const MissionDef *m = ConstGetMission(map);
    GmMapTagInputs in{};
    in.map = map;
    in.world = m->world;
    in.type = DisplayType(map);
    in.flags = m->flags;
    in.alternate = g_tagWorld->alternate() ? 1 : 0;
    // Both bits come from the same mode's pair of sets, so a and b change meaning together when
    // the party's mode changes.
    in.a = Bit(g_tagWorld->locationSet(in.alternate ? 3 : 1), map);
    in.b = Bit(g_tagWorld->locationSet(in.alternate ? 4 : 2), map);
    in.compact = compact;
    in.hover = hover;
    in.side = GmMapGetLocationSide(map);
    in.fbBit = Bit(g_tagWorld->mapBitsFb(), map);
    return in;
}

// ---------------------------------------------------------------------------
// Realising a layer.
// ---------------------------------------------------------------------------
struct LayerImage {
    // Stays null unless Realise was asked for a material and could make one. The caller of Realise
    // owns it and must close it.
    HGrMaterial material = nullptr;
    float scale[2] = {1, 1}, offset[2] = {0, 0};
    bool emblem = false;  // the emblem's turned texture transform
    float anchorX = 0, anchorY = 0, cellW = 0, cellH = 0;
    float margins[4] = {};
};

void Geometry(const Sheet &s, LayerImage *out) {
    out->anchorX = s.anchorX;
    out->anchorY = s.anchorY;
    out->cellW = s.cellW;
    out->cellH = s.cellH;
    std::copy(s.margins, s.margins + 4, out->margins);
}

HGrMaterial OneTextureMaterial(HGrTexture texture, uint32_t stageFlags) {
    const uint32_t op = 7;
    return GrMaterialCreate(1, &texture, &op, &stageFlags, nullptr, nullptr, kMaterialFlags, 0);
}

// Turns a layer into geometry and, on request, a material. Measuring and arranging pass false, so
// they create no handles. The geometry is filled in before the steps that can fail, so a layer
// whose picture is missing still takes its room.
void Realise(uint32_t map, const GmMapTagLayer &layer, bool withMaterial, LayerImage *out) {
    *out = LayerImage{};
    switch (layer.kind) {
    case kGmMapTagSheetCell: {
        ASSERT(layer.sheet < kGmMapTagSheets && g_sheets.count == kGmMapTagSheets);
        const Sheet &s = g_sheets.sheets[layer.sheet];
        ASSERT(layer.cell < s.cells);
        Geometry(s, out);
        if (withMaterial && s.list)
            out->material = FrImgListGetCell(s.list, layer.cell, out->scale, out->offset);
        return;
    }
    case kGmMapTagColourBox:
        out->anchorX = out->anchorY = 32;
        out->cellW = out->cellH = 64;
        if (withMaterial)
            out->material = GrBuildColorMaterial(layer.cell == 1 ? kBoxBright : kBoxDim, kMaterialFlags, 0);
        return;
    case kGmMapTagTeamRing: {
        ASSERT(g_sheets.count == kGmMapTagSheets);
        const Sheet &s = g_sheets.sheets[kTeamSheet];
        Geometry(s, out);
        // The geometry above is already set, so a missing list or cell leaves an empty ring of the
        // right size.
        if (!withMaterial || !s.list || layer.cell >= s.cells)
            return;
        HGrTexture ring = FrImgListGetCellRect(s.list, layer.cell, 0);
        if (!ring)
            return;
        // Side 0 takes team colour 1, side 1 colour 2 and no side colour 5. Without a colour
        // record the ring keeps the colours of its picture.
        if (const ColorShift *c = ConstTeamGetColorRecord(GmMapSideToTeam(GmMapGetLocationSide(map))))
            GrTextureAdjustColors(ring, c->brightness, c->contrast, c->hue, c->saturation, c->value);
        out->material = OneTextureMaterial(ring, 0x12);
        HandleClose(HandleOf(ring));
        return;
    }
    case kGmMapTagGuildEmblem: {
        ASSERT(layer.cell <= 1);
        out->anchorX = out->anchorY = 12;
        out->cellW = out->cellH = 24;
        if (!withMaterial)
            return;
        const GuildMapHolder *holder = g_tagWorld->holder(map);
        // The picture needs a holder, a registered service and a file name from it. When one is
        // missing the layer stays in the list, 24 x 24 and without a material.
        const FileName file = holder && g_services.emblemFile ? g_services.emblemFile(holder->emblem.picture) : nullptr;
        if (!file)
            return;
        HGrTexture picture = GrTextureCreateFromFile(file, 80);
        if (!picture)
            return;
        GrTextureRemoveLevel(picture, 0);
        GrTextureUnpack(picture, 1);
        // Only the brightness follows the pointer: 0.9 under it, 0.7 otherwise.
        GrTextureAdjustColors(picture, layer.cell == 1 ? 0.9f : 0.7f, 1.0f, 0.0f, 1.0f, 1.0f);
        out->material = OneTextureMaterial(picture, 0x812);
        // Tells RealiseInto to send the quarter turn, so it is set only when there is a picture to
        // turn.
        out->emblem = out->material != nullptr;
        HandleClose(HandleOf(picture));
        return;
    }
    default:
        ASSERTMSG(false, "a location tag layer of an unknown kind");
    }
}

// ---------------------------------------------------------------------------
// The icon.
// ---------------------------------------------------------------------------
class CLocationTagIcon : public CUiCtl {
public:
    static constexpr const char *kProcName = "GmMapCtlLocationTagIcon";

    // The parameter points to the word that holds the creation value, here the map id. The class
    // init message must have built the sheets by now, because the first Rebuild reads them.
    void OnCreate(uintptr_t param) override {
        ASSERT(g_sheets.count == kGmMapTagSheets);
        map = uint32_t(*reinterpret_cast<const uintptr_t *>(param));
        ASSERT(map < kGmMapNone);
        if (GmMapGetLocationFlags(map) & kGmMapLocationReachable) {
            const FrCursorHotSpot hot{0, 0};
            FrSetCursor(frame, FileIdName(kTravelCursor).name, &hot);
        }
    }
    // The first Rebuild creates the layer children. Each code registered here has its case in
    // OnMessage; a new one needs both.
    void OnInitialize() {
        Rebuild();
        for (uint32_t code : {UI_MSG_GUILD_MAP_HOLDERS, UI_MSG_PARTY_STATE_BIT4, UI_MSG_QUEST_REMOVED,
                              UI_MSG_LOCATION_LIST, UI_MSG_LOCATION_VALUES})
            FrRegisterMsg(frame, code);
    }
    void OnDestroy() override { ArrayDestroy(&layers); }

    // The argument is not needed, as Rebuild asks the frame itself whether the pointer is over it.
    void OnHover(uintptr_t) override { Rebuild(); }

    // Only button 0 counts. The second press of a double click reports travel in place of pick, so
    // the parent has already received one pick by then.
    void OnMouseDown(const FrMouseMsg &m) override {
        if (m.button == 0)
            FrNotifyParent(frame, m.doubleClick & 1 ? kGmMapTagNotifyTravel : kGmMapTagNotifyPick, map, nullptr);
    }

    // Each child is placed with its anchor on the icon's centre and may reach outside the icon.
    // Layout 0 in its measured 48 x 74 starts at 24 - 64 = -40 and 37 - 64 = -27, exactly its
    // margins.
    void OnArranged(const FrArrangedMsg &a) override {
        for (uint32_t i = 0; i < layers.Count(); ++i) {
            LayerImage g;
            Realise(map, layers[i], false, &g);
            if (const HFrame child = FrGetChild(frame, int32_t(kLayerChildBase + i))) {
                const FrPoint at{a.clientWidth / 2 - g.anchorX, a.clientHeight / 2 - g.anchorY};
                const FrSize size{g.cellW, g.cellH};
                FrSetRect(child, &at, &size);
            }
        }
    }

    void OnMeasure(const FrMeasureRecord &m) override {
        if (m.desired)
            *m.desired = Measure();
    }

    // Timers 0 and 1 take turns: 0 starts the rise and sets 1, 1 starts the fall and sets 0. Each
    // wait is as long as the fade just started, so the cycle runs on until Apply kills the timers.
    void OnTimer(const FrTimerMsg &t) override {
        if (t.id > 1)
            return;
        const bool up = t.id == 0;
        for (uint32_t i = 0; i < layers.Count(); ++i)
            if (layers[i].pulse)
                if (const HFrame child = FrGetChild(frame, int32_t(kLayerChildBase + i)))
                    FrFadeAlpha(child, 0, up ? kPulseLow : kPulseHigh, up ? kPulseHigh : kPulseLow,
                                up ? kPulseUp : kPulseDown);
        FrSetTimer(frame, up ? 1 : 0, up ? kPulseUp : kPulseDown);
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        switch (msg->id) {
        case kGmMapTagMsgGetMapId:
            ASSERT(out);
            *static_cast<uint32_t *>(out) = map;
            return true;
        case kGmMapTagMsgSetState:
            ASSERT(value <= 1);
            // A repeated state costs nothing. After a real change the layout is asked for
            // outright, because Apply invalidates only a changed size, and new cells may need
            // other positions within the same size.
            if (value != compact) {
                compact = uint32_t(value);
                Rebuild();
                FrInvalidateLayout(frame);
            }
            return true;
        case UI_MSG_GUILD_MAP_HOLDERS:
            if (ConstGetMission(map)->progressNeeded) {  // a location guilds contend for
                // Apply compares layers by kind, sheet, cell and pulse, and a new holder changes
                // none of these. Emptying the stack first forces the emblem to be loaded again.
                Apply(nullptr, 0);
                Rebuild();
            }
            return true;
        case UI_MSG_PARTY_STATE_BIT4:
            Rebuild();
            return true;
        case UI_MSG_QUEST_REMOVED:
            // Other quests are ignored: the removed one must be the quest this location's record
            // names, and its done bit must be set.
            if (const ChCliIdMsg *q = UiArg<UI_MSG_QUEST_REMOVED>(value);
                q && q->id == ConstGetMission(map)->unlockBit && Bit(g_tagWorld->questBits(), q->id))
                Rebuild();
            return true;
        case UI_MSG_LOCATION_LIST:
        case UI_MSG_LOCATION_VALUES:
            // Only the tag of the map the character is on now answers these two messages.
            if (g_tagWorld->currentMap() == map)
                Rebuild();
            return true;
        default:
            return false;
        }
    }

    // Clicks pass through an outpost's icon and a compact one that is
    // neither special nor flagged.
    bool PassesClicks() const {
        const MissionDef *m = ConstGetMission(map);
        return DisplayType(map) == kTypeOutpost || (compact && !(m->flags & (kFlagSpecialIcon | kFlagFixedIcon)));
    }

private:
    // The layers share one centre, so the size is the largest width and the largest height among
    // them, not a sum. An icon without layers measures 0 x 0.
    FrSize Measure() const {
        FrSize s{0, 0};
        for (const GmMapTagLayer &l : layers) {
            LayerImage g;
            Realise(map, l, false, &g);
            s.w = std::max(s.w, g.cellW - g.margins[0] - g.margins[2]);
            s.h = std::max(s.h, g.cellH - g.margins[1] - g.margins[3]);
        }
        return s;
    }

    // Works out the whole list from the present state and leaves it to Apply to find the
    // differences. Apply copies the entries it keeps, so the list can be freed right after.
    void Rebuild() {
        CArray<GmMapTagLayer> next{};
        GmMapTagChooseLayers(Inputs(map, compact, FrIsMouseOver(frame) ? 1 : 0), &next);
        Apply(next.data, next.Count());
        ArrayDestroy(&next);
    }

    // The image and transform records lie on this stack and are valid only while each message
    // runs. The material is closed last, after the child has been sent it.
    void RealiseInto(HFrame child, const GmMapTagLayer &layer) {
        LayerImage g;
        Realise(map, layer, true, &g);
        CtlImgImage image{g.material, {g.scale[0], g.scale[1]}, {g.offset[0], g.offset[1]}, {g.cellW, g.cellH}};
        FrSendMsg(child, 72, reinterpret_cast<uintptr_t>(&image), nullptr);
        // The emblem lies turned a quarter in its cell.
        static constexpr CtlImgTransform kTurned = {0, {{0, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}}};
        // Sent with a count of 0 as well, so that a child which showed an emblem before is told
        // that it has no transform now.
        const CtlImgTransforms transforms{g.emblem ? 1u : 0u, &kTurned};
        FrSendMsg(child, 73, reinterpret_cast<uintptr_t>(&transforms), nullptr);
        // A pulsing layer begins at the low end of its cycle. Any other is set to full alpha at
        // once by a fade of no length, which also ends the dimness of a child that pulsed before.
        if (layer.pulse)
            FrSetAlpha(child, kPulseLow);
        else
            FrFadeAlpha(child, kFadeFlags, 1.0f, 1.0f, 0.0f);
        if (g.material)
            HandleClose(HandleOf(g.material));
    }

    // Brings the children in line with the new list. On return layers[i] describes the child with
    // id base + i for every i, and the steps below rely on that holding at the start.
    void Apply(const GmMapTagLayer *next, uint32_t count) {
        ASSERT(count < (1u << 24));
        // 1. Whether anything pulsed, and the size before.
        bool pulsed = false;
        for (const GmMapTagLayer &l : layers)
            pulsed |= l.pulse != 0;
        // Must be taken before the list is touched, as Measure reads the same layers that the
        // steps below replace.
        const FrSize before = Measure();
        const uint32_t common = std::min(count, layers.Count());
        // 2. Changed layers present in both lists.
        for (uint32_t i = 0; i < common; ++i) {
            const GmMapTagLayer &n = next[i], &o = layers[i];
            if (n.kind == o.kind && n.sheet == o.sheet && n.cell == o.cell && n.pulse == o.pulse)
                continue;
            const HFrame child = FrGetChild(frame, int32_t(kLayerChildBase + i));
            ASSERT(child);
            layers[i] = n;
            RealiseInto(child, n);
        }
        // 3. New layers.
        for (uint32_t i = common; i < count; ++i) {
            ASSERT(!FrGetChild(frame, int32_t(kLayerChildBase + i)));
            const HFrame child = FrCreate(frame, kChildStyle, kLayerChildBase + i, CtlImgProc, 0, nullptr);
            ASSERT(child);
            FrSetOrder(child, int32_t(i));
            // When this loop runs, the kept list is exactly i long, so the pushed entry gets index
            // i and matches its child's id.
            ArrayPush(&layers, next[i]);
            RealiseInto(child, next[i]);
        }
        // 4. Layers beyond the new list.
        for (uint32_t i = layers.Count(); i > count; --i) {
            // Goes from the end: with four layers and a new count of two, children 3 and 2 are
            // destroyed.
            const HFrame child = FrGetChild(frame, int32_t(kLayerChildBase + i - 1));
            ASSERT(child);
            FrDestroy(child);
        }
        ArrayTruncate(&layers, count);
        // 5. The pulse starts at a random moment, so that the tags of a map
        // do not blink in step.
        bool pulses = false;
        for (const GmMapTagLayer &l : layers)
            pulses |= l.pulse != 0;
        // The timers change only when pulsing begins or ends, so an icon that pulses before and
        // after keeps its rhythm. Both are killed because either may be the one waiting.
        if (pulsed && !pulses) {
            FrKillTimer(frame, 0);
            FrKillTimer(frame, 1);
        } else if (!pulsed && pulses) {
            FrSetTimer(frame, 0, RandomGetFloat() * kPulseStart);
        }
        // 6. The size, when it really changed.
        const FrSize after = Measure();
        // The tolerance keeps rounding differences from setting off a new layout of the parent.
        if (std::fabs(after.w - before.w) > 0.01f || std::fabs(after.h - before.h) > 0.01f)
            FrInvalidateSize(frame);
    }

    uint32_t map = kGmMapNone;
    // The layers as shown now, in child order; only Apply changes it before OnDestroy frees it.
    CArray<GmMapTagLayer> layers{16};
    uint32_t compact = 0;
};

// ---------------------------------------------------------------------------
// The tag.
// ---------------------------------------------------------------------------
class CLocationTag : public CUiCtl {
public:
    static constexpr const char *kProcName = "GmMapCtlLocationTag";

    void OnCreate(uintptr_t param) override {
        map = uint32_t(*reinterpret_cast<const uintptr_t *>(param));
        ASSERT(map < kGmMapNone);
    }
    void OnInitialize() {
        // The icon is a child frame and still receives its own clicks, which come back through
        // OnNotifyChild.
        FrSetMouseFlags(frame, 0, 0xFFFFFFFFu);  // only the icon takes the mouse
        const uint32_t flags = GmMapGetLocationFlags(map);
        // The name is decided once, here, while the icon may come and go later. A name under an
        // icon takes the other font.
        if (flags & kGmMapLocationNamed) {
            const HFrame name =
                FrCreate(frame, kChildStyle, kNameChild, CtlTextProc,
                         reinterpret_cast<uintptr_t>(TextEncodeId(ConstGetMission(map)->nameId)), nullptr);
            if (name) {
                FrSetOrder(name, 1);
                FrSetFont(name, flags & kGmMapLocationIcon ? kFontIconName : kFontName);
            }
        }
        DecideIcon();
        // Needs the name child, so it comes after its creation; without a name it does nothing.
        Colour();
        for (uint32_t code : {UI_MSG_PARTY_STATE_BIT4, UI_MSG_QUEST_ACTIVE_CLEARED, UI_MSG_QUEST_ACTIVE_SET})
            FrRegisterMsg(frame, code);
    }

    void OnArranged(const FrArrangedMsg &a) override {
        if (a.clientWidth == 0 || a.clientHeight == 0)
            return;
        FrRectF rect{0, 0, a.clientWidth, a.clientHeight};
        FrRectPlacement place{};
        // Both calls share one rectangle, so the order matters: the name takes its height at the
        // bottom first and the icon goes into what is left above it.
        if (const HFrame name = FrGetChild(frame, kNameChild))
            FrRectPlace(name, kPlaceFlags, &rect, &place);
        if (const HFrame icon = FrGetChild(frame, kIconChild))
            FrRectPlace(icon, kPlaceFlags, &rect, &place);
    }

    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        const FrSize unbounded{100000, 100000};
        FrSize text{0, 0}, icon{0, 0};
        if (const HFrame name = FrGetChild(frame, kNameChild))
            FrMeasure(&text, name, &unbounded);
        const HFrame iconFrame = FrGetChild(frame, kIconChild);
        // Without an icon the tag is as large as its name, or 0 x 0 when it has neither.
        if (!iconFrame) {
            *m.desired = text;
            return;
        }
        // The text height counts twice: an icon of 48 x 74 over a name of 60 x 12 gives 60 x 98.
        FrMeasure(&icon, iconFrame, &unbounded);
        *m.desired = FrSize{std::max(icon.w, text.w), icon.h + 2 * text.h};
    }

    // Passes the icon's two click codes up unchanged, with the map id as data. Other notifications
    // from children go no further.
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId == kIconChild && (n.code == kGmMapTagNotifyPick || n.code == kGmMapTagNotifyTravel))
            FrNotifyParent(frame, n.code, n.data, nullptr);
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        switch (msg->id) {
        case kGmMapTagMsgGetMapId:
            ASSERT(out);
            *static_cast<uint32_t *>(out) = map;
            return true;
        case kGmMapTagMsgSetState:
            ASSERT(value <= 1);
            // State 0 shows the name and 1 hides it. The icon gets the same value and chooses its
            // own layers; either child may be absent.
            if (const HFrame name = FrGetChild(frame, kNameChild))
                FrShow(name, value == 0);
            if (const HFrame icon = FrGetChild(frame, kIconChild))
                FrSendMsg(icon, kGmMapTagMsgSetState, value, nullptr);
            return true;
        case UI_MSG_PARTY_STATE_BIT4:
            DecideIcon();
            return true;
        case UI_MSG_QUEST_ACTIVE_CLEARED:
        case UI_MSG_QUEST_ACTIVE_SET:
            Colour();
            return true;
        default:
            return false;
        }
    }

private:
    // Creates or destroys the icon only when the need for it has changed, so it may be called at
    // any time. The mode is part of the decision, which is why the party message leads here.
    void DecideIcon() {
        const uint32_t flags = GmMapGetLocationFlags(map);
        const MissionDef *m = ConstGetMission(map);
        const bool wanted = (flags & kGmMapLocationIcon) ||
                            (m->type == kTypeOutpost && (m->flags & kFlagAlternateIcon) && g_tagWorld->alternate());
        HFrame icon = FrGetChild(frame, kIconChild);
        if (wanted && !icon) {
            icon = FrCreate(frame, kChildStyle, kIconChild, GmMapCtlLocationTagIconProc, map, nullptr);
            if (!icon)
                return;
            FrSetOrder(icon, 0);
            // An icon without a visible name carries it as a tip. The length is in bytes and
            // includes the terminator: five letters make 12.
            if ((flags & kGmMapLocationIcon) && !(flags & kGmMapLocationNamed)) {
                const TextString name = TextEncodeId(m->nameId);
                FrSetTip(icon, 0, UiTipProcText, name, uint32_t((StrLenW(name) + 1) * sizeof(char16_t)));
            }
        } else if (!wanted && icon) {
            FrDestroy(icon);
        }
    }

    void Colour() {
        const HFrame name = FrGetChild(frame, kNameChild);
        if (!name)
            return;
        // Without an active quest this is 877, which no tag's map can equal, so no name turns
        // green.
        const uint32_t quest = GmMapGetQuestMapId();
        // A quest on map 837 is shown on the tag of map 17.
        const bool green = quest == map || (map == kQuestHubShown && quest == kQuestHub);
        const uint32_t colour = green ? kNameGreen : 0;
        FrSendMsg(name, kTextMsgColour, reinterpret_cast<uintptr_t>(&colour), nullptr);
    }

    uint32_t map = kGmMapNone;
};

// The layer helpers of the rules.
struct Layers {
    // The list being filled. Push order becomes child order in Apply, so the order of calls in the
    // rules matters.
    CArray<GmMapTagLayer> *out;
    uint32_t hover;
    // Cell 0 or 1 after the pointer, so the sheet needs two cells.
    void S(uint32_t n) { ArrayPush(out, GmMapTagLayer{kGmMapTagSheetCell, n, hover, 0}); }
    // Keeps cell 0 whatever the pointer does; the single-image sheets need this or P.
    void F(uint32_t n) { ArrayPush(out, GmMapTagLayer{kGmMapTagSheetCell, n, 0, 0}); }
    void P(uint32_t n) { ArrayPush(out, GmMapTagLayer{kGmMapTagSheetCell, n, 0, 1}); }
    void Cell(uint32_t sheet, uint32_t cell, uint32_t pulse = 0) {
        ArrayPush(out, GmMapTagLayer{kGmMapTagSheetCell, sheet, cell, pulse});
    }
    void Box() { ArrayPush(out, GmMapTagLayer{kGmMapTagColourBox, 0, hover, 0}); }
    // The ring and the emblem are not cells of a numbered sheet, so the sheet field holds 58, one
    // past the last.
    void Overlay() {
        ArrayPush(out, GmMapTagLayer{kGmMapTagTeamRing, kGmMapTagSheets, hover, 0});
        ArrayPush(out, GmMapTagLayer{kGmMapTagGuildEmblem, kGmMapTagSheets, hover, 0});
    }
};

// Whether the location gets the pulsing marker. World 0 looks at a alone, worlds 2, 4 and 5 want
// both bits clear: with a = 0 and b = 1 a type 5 location is marked in world 0 but not in world 4.
bool Marked(const GmMapTagInputs &in) {
    const uint32_t pair = 2 * in.a + in.b;
    switch (in.world) {
    case 0:
        return in.type == 5 && !in.a;
    case 2:
        return (in.type == 5 || in.type == 6) && pair == 0;
    case 4:
    case 5:
        return in.type == 5 && pair == 0;
    default:
        return false;
    }
}

// A type's one sheet under a rule: a row per type, 0 ending the table.
struct TypeSheet {
    // Type 0 ends a table, so it cannot have a row of its own.
    uint32_t type, sheet;
};
const TypeSheet *FindType(const TypeSheet *rows, uint32_t type) {
    for (; rows->type; ++rows)
        if (rows->type == type)
            return rows;
    return nullptr;
}
// The compact icons: cells first .. first + length - 1 of sheet 1.
struct CompactRange {
    uint32_t type, first, length;
};
constexpr CompactRange kCompact[] = {{1, 10, 5}, {12, 10, 5}, {15, 10, 5}, {4, 15, 1}, {5, 0, 5}, {6, 0, 5},
                                     {7, 0, 5},  {9, 0, 5},   {13, 5, 5},  {19, 5, 5}, {0, 0, 0}};
constexpr TypeSheet kStandardSheets[] = {{1, 11}, {12, 11}, {15, 11}, {4, 0}, {10, 12},
                                         {11, 5}, {13, 13}, {19, 6},  {0, 0}};

// The tests run in a fixed order: the fixed icon flag, then the compact form, then the one-sheet
// types, then the types with rules of their own. A compact type without a row in kCompact gets no
// layer at all.
void Standard(const GmMapTagInputs &in, Layers &l) {
    const bool alt = in.alternate != 0;
    if (in.flags & kFlagFixedIcon) {
        l.S(in.compact ? 4 : 3);
        return;
    }
    if (in.compact) {
        for (const CompactRange *r = kCompact; r->type; ++r)
            if (r->type == in.type) {
                // The map id picks one of the type's variants, so a map keeps the same one: type 1
                // on map 133 gives 10 + 133 % 5 = 13.
                const uint32_t cell = r->first + in.map % r->length;
                l.Cell(1, cell);
                // The marker sheet is cut like sheet 1, so the same cell number fits the shape
                // beneath.
                if (Marked(in))
                    l.Cell(2, cell, 1);
            }
        return;
    }
    if (const TypeSheet *t = FindType(kStandardSheets, in.type)) {
        l.S(t->sheet);
        return;
    }
    switch (in.type) {
    // An outpost has a layer only in alternate mode: cell 0 with its bit set, cell 1 without.
    case 2:
        if (alt)
            l.Cell(49, in.fbBit ? 0 : 1);
        return;
    case 5:
        // Each bit adds its own plain layer before the hover layer. With both set, normal mode
        // gives 10, 9, 7 and alternate mode 53, 52, 55.
        if (in.b)
            l.F(alt ? 53 : 10);
        if (in.a)
            l.F(alt ? 52 : 9);
        l.S(alt ? (in.a && in.b ? 55 : 50) : 7);
        // Type 5 arrives here only from worlds 0, 1 and 3, and of these Marked accepts only world
        // 0.
        if (Marked(in))
            l.P(alt ? 51 : 8);
        return;
    case 17:
    case 18:
        // The cell shows bit a, so these icons do not react to the pointer.
        l.Cell(in.type == 17 ? (alt ? 56 : 47) : (alt ? 57 : 48), in.a);
        return;
    default:
        l.Box();
        return;
    }
}

// The two-sided worlds' rule for their region type: the first sheet in
// normal mode, the team ring and emblem (world 2, with a side), the three
// fixed layers of the pair value, the marker and, in alternate mode, the
// closing sheet.
struct RegionSheets {
    uint32_t first, fixed[3], marker;
};
// Unlike the standard rule, the bits are read as one number from 0 to 3, which sets how many plain
// layers appear: only b gives one, only a gives two, both give three.
void Region(const GmMapTagInputs &in, Layers &l, const RegionSheets &r, bool overlay) {
    const bool alt = in.alternate != 0;
    const uint32_t pair = 2 * in.a + in.b;
    if (!alt)
        l.S(r.first);
    if (overlay)
        l.Overlay();
    for (uint32_t k = 0; k < 3; ++k)
        if (pair > k)
            l.F(alt ? 52 + k : r.fixed[k]);
    if (Marked(in))
        l.P(alt ? 51 : r.marker);
    // The closing sheet is 55 only when both bits are set, otherwise 50. Alternate mode adds its
    // hover layer last, normal mode first.
    if (alt)
        l.S(pair < 3 ? 50 : 55);
}

// One two-sided world: its region types, the types that keep the standard
// rule, its own sheets by type (world 2's followed by the overlay when the
// location has a side).
struct WorldRules {
    // A world with a single region or standard type repeats it, as in {5, 5}.
    uint32_t regionTypes[2];
    uint32_t standardTypes[2];
    RegionSheets region;
    TypeSheet sheets[8];
};
constexpr WorldRules kWorld2 = {{5, 6},
                                {2, 18},
                                {16, {18, 19, 20}, 17},
                                {{1, 21}, {12, 21}, {15, 21}, {7, 15}, {9, 15}, {10, 22}, {13, 23}, {0, 0}}};
// The one-sheet types of world 2 that also carry the ring and emblem. Types 1, 12 and 15 have a
// sheet above but no row here.
constexpr TypeSheet kWorld2Overlaid[] = {{7, 1}, {9, 1}, {10, 1}, {13, 1}, {0, 0}};
constexpr WorldRules kWorld4 = {
    {5, 5}, {2, 18}, {30, {31, 32, 33}, 24}, {{1, 34}, {9, 29}, {10, 35}, {13, 36}, {0, 0}}};
constexpr WorldRules kWorld5 = {{5, 5}, {2, 2}, {39, {40, 41, 42}, 24}, {{8, 37}, {9, 38}, {10, 43}, {13, 44}, {0, 0}}};

void TwoSided(const GmMapTagInputs &in, Layers &l) {
    // The caller lets in only worlds 2, 4 and 5, so the last branch stands for 5.
    const WorldRules &w = in.world == 2 ? kWorld2 : in.world == 4 ? kWorld4 : kWorld5;
    const bool overlay = in.world == 2 && in.side != 4;
    // Comes first, so these types keep the standard look. Compact and fixed-icon tags never get
    // this far, so Standard goes straight to its rules by type.
    if (in.type == w.standardTypes[0] || in.type == w.standardTypes[1]) {
        Standard(in, l);
        return;
    }
    if (in.type == w.regionTypes[0] || in.type == w.regionTypes[1]) {
        Region(in, l, w.region, overlay);
        return;
    }
    const TypeSheet *t = FindType(w.sheets, in.type);
    if (!t) {
        l.Box();
        return;
    }
    l.S(t->sheet);
    // FindType serves as a membership test here; the sheet numbers in that table are not used.
    if (overlay && FindType(kWorld2Overlaid, in.type))
        l.Overlay();
}

}  // namespace gm_map_tag

using namespace gm_map_tag;

#if VD_TEST_BUILD
void GmMapSetTagWorldForTest(const GmMapTagWorld *world) {
    g_tagWorld = world ? world : &kRealTagWorld;
}
#endif

// The table is copied, so the caller need not keep it, and null clears both services. Tags already
// built keep their layers until their next rebuild.
void GmMapSetTagServices(const GmMapTagServices *services) {
    g_services = services ? *services : GmMapTagServices{};
}

// The choice depends on the inputs alone and reads no other state. The list is emptied first, so
// it may be reused between calls.
void GmMapTagChooseLayers(const GmMapTagInputs &in, CArray<GmMapTagLayer> *out) {
    ASSERT(out);
    ArrayTruncate(out, 0);
    Layers l{out, in.hover};
    // 1. Special icons by map id.
    if (in.flags & kFlagSpecialIcon) {
        // These two maps get a plain sheet and a hover sheet, both with a smaller pair for the
        // compact form. A special map not named here falls back to the colour box.
        if (in.map == 374 || in.map == 383) {
            l.F(in.compact ? 27 : 25);
            l.S(in.compact ? 28 : 26);
        } else if (in.map >= 756 && in.map <= 758) {
            l.S(in.compact ? 46 : 45);
        } else {
            l.Box();
        }
        return;
    }
    // 2. By world; the two-sided worlds' own rules give way to the
    // standard rule for compact and flagged tags.
    const bool own = !in.compact && !(in.flags & kFlagFixedIcon);
    // Tested before the other worlds, so an unknown world shows the box even for a compact or
    // fixed-icon tag.
    if (in.world > 5)
        l.Box();
    else if ((in.world == 2 || in.world == 4 || in.world == 5) && own)
        TwoSided(in, l);
    else
        Standard(in, l);
}

uintptr_t GmMapCtlLocationTagIconProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgClassInit)
        BuildSheets();
    else if (msg->id == kFrMsgClassShutdown)
        ReleaseSheets();
    // The sheets are built before this call, since creating an icon asserts a full table. The hit
    // test is corrected after it, because the frame system writes its answer during the call and
    // would overwrite an earlier one. A result of 0 makes the icon miss the click.
    const uintptr_t r = UiCtlNamedProc<CLocationTagIcon, GmMapCtlLocationTagIconProc>(msg, value, out);
    // The hit test has no handler of its own in the binding: it is answered
    // here, after the frame system's own answer.
    if (msg->id == kFrMsgHitTestClient)
        if (const FrHitRecord *h = UiArg<kFrMsgHitTestClient>(value); h && h->result)
            if (const CLocationTagIcon *icon = CtlInstanceOf<CLocationTagIcon>(msg->frame);
                icon && icon->PassesClicks())
                *h->result = 0;
    return r;
}

uintptr_t GmMapCtlLocationTagProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<CLocationTag, GmMapCtlLocationTagProc>(msg, value, out);
}
