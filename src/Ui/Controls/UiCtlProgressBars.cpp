// The product's four bar kinds over the progress bar: the styled bar with
// its style fade and pulse, the mission bar with its colour fades and
// marks, the effect bar with its flash, and the status bar with its types,
// secondary bar, overlays and marks. The bar images are shared by every bar
// of a kind; a bar rebuilds only the layers asked for and animates by
// changing its models' colours and alphas.
#include <algorithm>
#include <cmath>
#include <new>

#include "Base/files/File.h"
#include "Base/rtl/Color.h"
#include "Base/rtl/ExeBase.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlProgress.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrGeo.h"
#include "Engine/Gr/GrMat.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "Ui/Controls/UiCtlProgressApi.h"
#include "Ui/Controls/UiCtlSkinInt.h"

// The bar kinds' messages that carry a record.
enum UiBarMsg : uint32_t {
    kUiBarMsgDraw = 78,
    kUiBarMsgFirst = 80,  // the border fade (mission), the fill colour (effect)
    kUiBarMsgSecond = 81,
};
// Ties these ids to the record type UiArg reads. Ids 80 and 81 are read as colour pointers only in
// the mission and effect handlers; the styled and status handlers use the same numbers without
// touching the value as a pointer.
VD_UI_PAYLOAD(kUiBarMsgDraw, const CtlProgressBarDraw *)
VD_UI_PAYLOAD(kUiBarMsgFirst, const uint32_t *)
VD_UI_PAYLOAD(kUiBarMsgSecond, const uint32_t *)

namespace {

// Layers 0 to 9. The count sizes the kept lists and bounds the bits read from a draw request's
// layer mask, so both must change together.
constexpr uint32_t kLayers = 10;
constexpr uint32_t kRenderClass = 6;
constexpr uint32_t kTextLayout = kFrAlignSingleLine | kFrAlignMiddle | kFrAlignCentre;  // 21
constexpr uint32_t kTextColor = 0xFFF0F0F0;
// The frames' nine-grids: the frame system adds its own 18 to the stage
// flags, drawing with the model's colour (26 in all).
constexpr uint32_t kGridOp = 7, kGridFlags = 8;
// Layers 4 and 5 (0x30) are invalidated together, because a style fade shows the new bar on 4 and
// the old one on 5.
constexpr uint32_t kMask45 = (1u << 4) | (1u << 5);

struct BarVertex {
    float x, y, z, s, t;
};

// Rounds half up and clamps at 0, since converting a negative float to an unsigned integer is
// undefined: 127.5 gives 128, -3 gives 0. There is no upper limit, so colour bytes need their own
// clamp.
uint32_t BarRound(float x) {
    return uint32_t(std::max(0.0f, std::floor(x + 0.5f)));
}

// A maximum of 0 counts as empty instead of dividing by zero. The result is not limited to 1: 150
// of 100 gives 1.5, which the plain bar clamps itself.
float BarFraction(uint32_t value, uint32_t maximum) {
    return maximum ? float(value) / float(maximum) : 0.0f;
}

// ---------------------------------------------------------------------------
// The shared images
// ---------------------------------------------------------------------------
constexpr uint32_t kStyledCount = 4;
// Indexed by the style number message 82 sets, so the order is part of the interface.
constexpr uint32_t kStyledFiles[kStyledCount] = {205419, 205420, 205421, 205422};
// The 18 entries are 10 file images and 8 tints of one more file. The count equals
// kUiCtlProgressStatusNone, so the test style < kStatusCount also sorts out "none".
constexpr uint32_t kStatusCount = 18, kStatusImages = 10, kStatusTeamFile = 205435;
constexpr uint32_t kStatusFiles[kStatusImages] = {205426, 205427, 205428, 205429, 205430,
                                                  205431, 205432, 205433, 205434, 205436};
// Entry 7 is skipped by the type and subtype rule, where type 6 takes 6 and type 7 takes 8. It is
// kept for the secondary bar on layer 5.
constexpr uint32_t kStatusSecondary = 7;
constexpr uint32_t kMissionFill = 198581, kMissionSecond = 198582;
constexpr uint32_t kMarksFile = 31522;

// Filled when a bar class is set up and released when it is shut down. Bars only borrow these
// materials; the marks need a user count because two classes share them.
struct BarShared {
    UiCtlProgressStyle styled[kStyledCount];
    UiCtlProgressStyle status[kStatusCount];
    UiCtlProgressStyle missionFill, missionSecond;
    HGrModel effectQuad;
    HFrameImageList marks;
    uint32_t marksUsers;
};
BarShared g_bars{};

// Closes what the entries hold and resets them to empty, so that a later class setup passes the
// check against filling a table twice. Entries without a material are simply cleared.
void BarRelease(UiCtlProgressStyle *styles, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        if (styles[i].material)
            HandleClose(HandleOf(styles[i].material));
        styles[i] = UiCtlProgressStyle{};
    }
}

// Copies the image into a new cell of the list; the entry keeps the cell's
// material and texture rectangle.
UiCtlProgressStyle BarCellStyle(HFrameImageList list, HGrTexture texture, FrCellSize cell, uint32_t L, uint32_t R) {
    const uint32_t c = FrImgListAlloc(list);
    const GrPoint at{0, 0};
    FrImgListSetImage(list, c, texture, &at, 0, 0);
    float size[2] = {}, origin[2] = {};
    UiCtlProgressStyle s{};
    // The cell's size and origin come back in texture coordinates, so right and bottom are origin
    // plus size: an origin of 0.25 with a size of 0.5 spans 0.25 to 0.75. The material returned
    // becomes the entry's and is closed in BarRelease.
    s.material = FrImgListGetCell(list, c, size, origin);
    s.image = UiCtlProgressImage{origin[0], origin[1], origin[0] + size[0], origin[1] + size[1],
                                 cell.width,  cell.height, L,         R};
    return s;
}

UiCtlProgressStyle BarFileCellStyle(HFrameImageList list, uint32_t file, FrCellSize cell, uint32_t L, uint32_t R) {
    HGrTexture texture = GrTextureCreateFromFile(FileIdName(file).name, 48);
    const UiCtlProgressStyle s = BarCellStyle(list, texture, cell, L, R);
    // The pixels are already copied into the cell, so the entry needs only the cell's material and
    // the source texture can go.
    HandleClose(HandleOf(texture));
    return s;
}

bool BarFilled(const UiCtlProgressStyle *styles, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        if (!styles[i].material)
            return false;
    }
    return true;
}

// A table's images copied into the cells of a temporary image list, the
// entries keeping their cells' materials; extra adds the rest of the table
// before the list is closed. Every entry must be filled, once.
void BarFillTable(UiCtlProgressStyle *table, uint32_t tableCount, const uint32_t *files, uint32_t fileCount,
                  FrCellSize cell, uint32_t L, uint32_t R,
                  void (*extra)(HFrameImageList list, UiCtlProgressStyle *rest)) {
    ASSERTMSG(!table[0].material, "UiCtlProgress: a bar image table filled twice");
    // Tested again for the case that the assertion lets execution go on: filling over existing
    // entries would lose their material handles without closing them.
    if (table[0].material)
        return;
    HFrameImageList list = FrImgListCreate(kImgFmtArgb8888, 7, 18, &cell, 0);
    for (uint32_t i = 0; i < fileCount; ++i)
        table[i] = BarFileCellStyle(list, files[i], cell, L, R);
    // The remaining entries start right after the file images, at index 10 for the status table.
    // This must run before the list is closed, because it allocates its cells from the same list.
    if (extra)
        extra(list, table + fileCount);
    HandleClose(HandleOf(list));
    ASSERTMSG(BarFilled(table, tableCount), "UiCtlProgress: a bar image is missing");
}

// The styled bar's four images (256 x 16, edge 180..186).
void StyledClassInit() {
    // With the edge at texels 180 and 186, d is 6. On a bar from 0 to 206 at half, the filled part
    // ends at 0.5 x (206 - 6) = 100 and the unfilled part begins at 106.
    BarFillTable(g_bars.styled, kStyledCount, kStyledFiles, kStyledCount, FrCellSize{256, 16}, 180, 186, nullptr);
}

// The status bar's ten images and the eight team colours of image 205435
// (16 x 16, edge 5..4): colour style 10 + i takes team i, and 10 team 7.
void StatusTeamStyles(HFrameImageList list, UiCtlProgressStyle *rest) {
    // One pass for each colour style. Each starts from the untinted file again, so the colour
    // shift of one team does not add to that of the one before.
    for (uint32_t i = 0; i < kStatusCount - kStatusImages; ++i) {
        HGrTexture source = GrTextureCreateFromFile(FileIdName(kStatusTeamFile).name, 112);
        HGrTexture tinted = GrTextureDuplicate(source);  // editable: its own copy to colour
        HandleClose(HandleOf(source));
        // Entry 0 looks up kConstTeamCount instead of 0. Without a record the image stays untinted
        // but is still stored, so the table ends up complete.
        if (const ColorShift *shift = ConstTeamGetColorRecord(i ? i : kConstTeamCount))
            GrTextureAdjustColors(tinted, shift->brightness, shift->contrast, shift->hue, shift->saturation,
                                  shift->value);
        // Must follow the tinting, because the cell receives a copy of the pixels as they are at
        // this moment.
        rest[i] = BarCellStyle(list, tinted, FrCellSize{16, 16}, 5, 4);
        HandleClose(HandleOf(tinted));
    }
}

void StatusClassInit() {
    // L is 5 and R is 4, so d is -1 and the edge travels one unit more than the bar's width: on a
    // bar from 0 to 100 it runs from 0 when empty to 101 when full.
    BarFillTable(g_bars.status, kStatusCount, kStatusFiles, kStatusImages, FrCellSize{16, 16}, 5, 4,
                 StatusTeamStyles);
}

// A single-texture material over the whole image (16 x 16, edge 6..5).
UiCtlProgressStyle BarWholeImageStyle(uint32_t file) {
    HGrTexture texture = GrTextureCreateFromFile(FileIdName(file).name, 48);
    const uint32_t op = 7, stage = 410;
    UiCtlProgressStyle s{};
    s.material = GrMaterialCreate(1, &texture, &op, &stage, nullptr, nullptr, 992, 0);
    HandleClose(HandleOf(texture));
    // The material has no image list cell behind it, so the texture rectangle is simply 0 to 1
    // both ways. Edge 6 and 5 again gives d = -1.
    s.image = UiCtlProgressImage{0, 0, 1, 1, 16, 16, 6, 5};
    return s;
}

void MissionClassInit() {
    ASSERTMSG(!g_bars.missionFill.material, "UiCtlProgress: the mission images exist already");
    // Both mission images are set and released together, so testing the first one covers the pair.
    if (g_bars.missionFill.material)
        return;
    g_bars.missionFill = BarWholeImageStyle(kMissionFill);
    g_bars.missionSecond = BarWholeImageStyle(kMissionSecond);
}

// The marks: two 10 x 16 cells of a 32 x 16 image, 0 pointing left and 1
// right, while a mission or status bar class is set up.
void MarksAcquire() {
    // Only the step from 0 to 1 loads the list. If the mission class comes first it creates the
    // images, and the status class then just raises the count to 2.
    if (g_bars.marksUsers++)
        return;
    const FrCellSize cell{10, 16}, image{32, 16};
    g_bars.marks = FrImgListCreateGrid(kImgFmtDxt3, 7, 18, &cell, &image, FileIdName(kMarksFile).name, 2);
}

void MarksRelease() {
    ASSERTMSG(g_bars.marksUsers > 0, "UiCtlProgress: the marks released more often than made");
    // The list goes with the last user: from 2 to 1 returns here, from 1 to 0 goes on to close it.
    // A count already at 0 returns before the decrement, which would otherwise wrap to 0xFFFFFFFF.
    if (!g_bars.marksUsers || --g_bars.marksUsers)
        return;
    if (g_bars.marks)
        HandleClose(HandleOf(g_bars.marks));
    g_bars.marks = nullptr;
}

// The effect bar's quad: 0..1 in x and y over a white texture; every bar
// clones it twice and places the clones with their transforms.
void EffectClassInit() {
    ASSERTMSG(!g_bars.effectQuad, "UiCtlProgress: the effect quad exists already");
    if (g_bars.effectQuad)
        return;
    HGrTexture white = GrBuildColorTexture(0xFFFFFFFF);
    const uint32_t op = 7, stage = 26;
    HGrMaterial material = GrMaterialCreate(1, &white, &op, &stage, nullptr, nullptr, 992, 0);
    HandleClose(HandleOf(white));
    // The corner at y = 0 takes t = 1 and the one at y = 1 takes t = 0, since y grows upward while
    // t grows downward.
    const BarVertex v[4] = {{0, 0, 0, 0, 1}, {1, 0, 0, 1, 1}, {0, 1, 0, 0, 0}, {1, 1, 0, 1, 0}};
    // Two triangles sharing the diagonal between corners 1 and 2, both wound the same way. The
    // textured and plain bars use the same pattern.
    static constexpr uint16_t kIndices[6] = {0, 2, 1, 1, 2, 3};
    HGrGeoset geoset = GrGeosetCreate(4, GrFvf(GR_FVF_POSITION | GR_FVF_TEX0), v, 6, kIndices, 0);
    const HHandle geometry = HandleOf(geoset);
    g_bars.effectQuad = GrModelCreate(1, &geometry, &material, nullptr, nullptr);
    // The creating code gives up its own geometry and material handles once the model is built;
    // only the model stays in the shared table.
    HandleClose(geometry);
    HandleClose(HandleOf(material));
    GrModelSetRenderClass(g_bars.effectQuad, kRenderClass);
}

void EffectClassShutdown() {
    ASSERTMSG(g_bars.effectQuad, "UiCtlProgress: no effect quad");
    if (g_bars.effectQuad)
        HandleClose(HandleOf(g_bars.effectQuad));
    g_bars.effectQuad = nullptr;
}

// ---------------------------------------------------------------------------
// What every bar keeps
// ---------------------------------------------------------------------------
// The models a bar keeps per content layer, closed when the layer is drawn
// again and when the bar goes.
struct BarKept {
    // One list for each content layer. The lists own the handles, while a bar's separate pointers
    // such as fading, pulseModel or border only point at entries in them.
    CArray<HGrModel> layer[kLayers];

    // After this a bar's own pointers to models of this layer are stale, so the draw code for that
    // layer has to set or clear them before anything recolours the models.
    void Close(uint32_t k) {
        for (uint32_t i = 0; i < layer[k].count; ++i)
            HandleClose(HandleOf(layer[k].data[i]));
        ArrayTruncate(&layer[k], 0);
    }
    void CloseAll() {
        for (uint32_t k = 0; k < kLayers; ++k)
            Close(k);
    }
    // A model built here joins the frame's layer and the kept list.
    void Add(HFrame frame, uint32_t k, HGrModel model) {
        // A null model is dropped, so it reaches neither the frame nor the list. Unlike Keep, this
        // also puts the model on the frame, because models built in this code are on no layer yet.
        if (!model)
            return;
        FrAddModels(frame, 1, &model, k);
        ArrayPush(&layer[k], model);
    }
    // A model the frame system built (an out pointer) is kept as it is.
    void Keep(uint32_t k, HGrModel model) {
        if (model)
            ArrayPush(&layer[k], model);
    }
    // A vertical bar's models of the layer, built lying down, stand up.
    void TurnBack(uint32_t k) {
        // Runs after the whole layer is built, so it covers bars, frames and marks alike.
        for (uint32_t i = 0; i < layer[k].count; ++i)
            CtlProgressTurnBack(layer[k].data[i]);
    }
};

template <class T>
T *BarMake(const FrameMsg *msg) {
    // The frame's procData slot holds the bar's address, and 0 means no bar. A second bar would
    // overwrite the first and lose it, so none is made and the caller gets null.
    ASSERTMSG(*msg->procData == 0, "UiCtlProgress: a bar made twice on one frame");
    if (*msg->procData)
        return nullptr;
    // Built by placement new in memory from MEM_ALLOC, which is why BarFree calls the destructor
    // and MemFree itself instead of using delete.
    T *b = new (MEM_ALLOC(sizeof(T), 0)) T();
    b->frame = msg->frame;
    *msg->procData = reinterpret_cast<uintptr_t>(b);
    return b;
}

template <class T>
T *BarGet(const FrameMsg *msg) {
    // The cast is unchecked: the slot holds whatever type BarMake stored, so every proc must use
    // one bar type throughout. A null result makes BarProc pass the message on.
    T *b = msg->procData ? reinterpret_cast<T *>(*msg->procData) : nullptr;
    ASSERTMSG(b, "UiCtlProgress: no bar");
    return b;
}

template <class T>
void BarFree(const FrameMsg *msg) {
    if (T *b = reinterpret_cast<T *>(*msg->procData)) {
        // The kept models are closed while their lists still exist, because the lists go with the
        // object. A frame without a bar skips all of this, and the slot ends at 0 either way.
        b->kept.CloseAll();
        b->~T();
        MemFree(b);
    }
    *msg->procData = 0;
}

// The messages a bar answers itself: the rest go on to the progress bar.
// Message 78 draws; 79 and up are the kind's.
bool BarOwns(uint32_t id) {
    // Ids 70 to 77 are left out on purpose, so value, maximum, label and rate reach the progress
    // bar untouched. An id that is added to a handler but falls outside this set would never
    // arrive there.
    switch (id) {
    case kFrMsgInsets:
    case kFrMsgMeasure:
    case kFrMsgTick:
    case kFrMsgAlpha:
    case kFrMsgArranged:
        return true;
    default:
        return id >= 78 && id <= 85;
    }
}

void BarMeasure(uintptr_t value, float height) {
    // Keeps the width offered and answers only the height. A request without a place for the
    // answer is ignored.
    const FrMeasureRecord *r = UiArg<kFrMsgMeasure>(value);
    if (r && r->desired)
        *r->desired = FrSize{r->width, height};
}

// The bar rectangle of a draw request, lying down when the bar is taller
// than wide.
struct BarRectOf {
    FrQuadRect r;
    bool tall;
};
BarRectOf BarRectOfDraw(const CtlProgressBarDraw *d) {
    // A copy, because CtlProgressTurnRect changes the rectangle in place and the request is read
    // only.
    float b[4] = {d->local[0], d->local[1], d->local[2], d->local[3]};
    ASSERTMSG(b[0] <= b[2] && b[1] <= b[3], "UiCtlProgress: inverted bar rectangle");
    const bool tall = CtlProgressTurnRect(b);
    return BarRectOf{FrQuadRect{b[0], b[1], b[2], b[3]}, tall};
}

// Down lowers y0 and up raises y1. Growing 10..110 by 5..25 with (3, 2, 4, 3) gives 7..114 by
// 3..28.
FrQuadRect BarGrown(const FrQuadRect &r, float left, float down, float right, float up) {
    return FrQuadRect{r.x0 - left, r.y0 - down, r.x1 + right, r.y1 + up};
}

// Rebuilds the content layers the request asks for: each first closes the
// models it kept, then draw(layer, bar rectangle, vertical) builds it; the
// models of a vertical bar, built lying down, are turned back after.
template <class Draw>
void BarDrawLayers(BarKept *kept, const CtlProgressBarDraw *d, Draw draw) {
    const BarRectOf bar = BarRectOfDraw(d);
    for (uint32_t k = 0; k < kLayers; ++k) {
        // Layers not asked for keep their models: a mask of 0x30 rebuilds 4 and 5 and leaves the
        // rest alone.
        if (!(d->layers & (1u << k)))
            continue;
        // Must come before draw, which appends to the same list; otherwise the old models would
        // stay beside the new ones.
        kept->Close(k);
        draw(k, bar.r, bar.tall);
        if (bar.tall)
            kept->TurnBack(k);
    }
}

float BarSeconds(uintptr_t value) {
    const FrTickMsg *t = UiArg<kFrMsgTick>(value);
    // Without a tick record no time passes, so fades and pulses stand still for that call.
    return t ? t->smoothed : 0.0f;
}

// ---------------------------------------------------------------------------
// The styled bar
// ---------------------------------------------------------------------------
constexpr uint32_t kStyleNone = 4;
constexpr float kStyleFade = 0.3f;
constexpr uint32_t kPulseOff = 2;
// Times since the pulse began: it rises for 0.2 s and then falls for 1 s.
constexpr float kPulseRise = 0.2f, kPulseEnd = 1.2f;
constexpr uint32_t kStyledFrame = 205424, kPulseFiles[2] = {205423, 205425};

// The fade field is the time left, counting down, while pulseTime counts up. The fading and
// pulseModel pointers are borrowed from the kept lists and must not be closed on their own.
struct StyledBar {
    HFrame frame = 0;
    float alpha = 1.0f;
    BarKept kept;
    uint32_t current = kStyleNone, previous = kStyleNone, requested = kStyleNone;
    float fade = 0.0f;
    HGrModel fading = nullptr;
    uint32_t pulse = kPulseOff;
    float pulseTime = 0.0f, pulseLevel = 0.0f;
    HGrModel pulseModel = nullptr;
};

// Sets the alpha of every kept model from the frame's alpha, with two exceptions. The old style
// fades out: with 0.15 s of 0.3 s left the ease is 0.5, giving 128 at full alpha. The pulse scales
// by its level, and all others take the plain alpha.
void StyledAlphas(StyledBar *b) {
    const uint32_t base = BarRound(b->alpha * 255.0f);
    for (uint32_t k = 0; k < kLayers; ++k) {
        for (uint32_t i = 0; i < b->kept.layer[k].count; ++i) {
            const HGrModel m = b->kept.layer[k].data[i];
            uint32_t a = base;
            if (m == b->fading)
                a = BarRound((1.0f - UiCtlProgressEase(b->fade, kStyleFade)) * b->alpha * 255.0f);
            else if (m == b->pulseModel)
                a = BarRound(b->pulseLevel * b->alpha * 255.0f);
            GrModelSetAlpha(m, a);
        }
    }
}

HGrModel StyledBarModel(uint32_t style, const FrQuadRect &r, const CtlProgressBarDraw *d) {
    // Any style outside the table, including "none", draws the plain two-colour bar, so the value
    // stays visible without a style.
    return style < kStyledCount ? UiCtlProgressBarModel(r, g_bars.styled[style], d->value, d->maximum)
                                : UiCtlProgressPlainBarModel(r, d->value, d->maximum);
}

void StyledDraw(const FrameMsg *msg, StyledBar *b, const CtlProgressBarDraw *d) {
    const HFrame frame = msg->frame;
    const FrTexSize grid{32, 32};
    const FrInsets insets{16, 16, 16, 16};
    BarDrawLayers(&b->kept, d, [&](uint32_t k, const FrQuadRect &r, bool tall) {
        const FrQuadRect outer = BarGrown(r, 3, 2, 4, 3);
        HGrModel out = nullptr;
        switch (k) {
        case 4:
            b->kept.Add(frame, 4, StyledBarModel(b->current, r, d));
            break;
        case 5:
            // The model it pointed to has just been closed. Clearing it first matters because the
            // next lines build a new one only while a fade is running.
            b->fading = nullptr;
            if (b->fade > 0.0f && b->previous != kStyleNone) {
                b->fading = StyledBarModel(b->previous, r, d);
                b->kept.Add(frame, 5, b->fading);
            }
            break;
        case 6:
            // The label needs a lying bar of at least 0.85 of the font height: with a font 20
            // high, a bar 17 high still shows it and one 16 high does not.
            if (d->text && !tall && r.y1 - r.y0 >= 0.85f * FrGetFontHeight(frame)) {
                const float at[4] = {r.x0, r.y0 + 1, r.x1, r.y1 + 1};
                FrAddText(frame, d->text, kFrTextToEnd, at, kTextLayout, kFrStyleOwn, 0x40, kTextColor, nullptr,
                          &b->kept.layer[6], 6);
            }
            break;
        case 8:
            FrAddNineGrid(frame, &outer, &insets, FileIdName(kStyledFrame).name, &grid, kGridOp, kGridFlags, 8, &out);
            b->kept.Keep(8, out);
            break;
        case 9:
            b->pulseModel = nullptr;
            if (b->pulse != kPulseOff) {
                ASSERTMSG(b->pulse < 2, "UiCtlProgress: a pulse of no kind");
                // The mask keeps the index inside the two-entry table even if the assertion above
                // lets a wrong kind pass.
                FrAddNineGrid(frame, &outer, &insets, FileIdName(kPulseFiles[b->pulse & 1]).name, &grid, 4,
                              kGridFlags, 9, &out);
                b->kept.Keep(9, out);
                b->pulseModel = out;
            }
            break;
        default:
            break;
        }
    });
    // The models just built do not carry the bar's alpha, fade or pulse level yet, so all are set
    // again before the draw ends.
    StyledAlphas(b);
}

void StyledApply(StyledBar *b) {
    // Numbers past the table become "none". Setting the current style again returns below without
    // restarting a fade in progress.
    const uint32_t style = b->requested < kStyledCount ? b->requested : kStyleNone;
    if (style == b->current)
        return;
    b->previous = b->current;
    b->current = style;
    // There is nothing to fade from or to when either side is "none", so the change shows at once.
    // Otherwise the replaced style becomes the fading one, and a style still fading from an
    // earlier change is dropped.
    if (b->previous == kStyleNone || b->current == kStyleNone) {
        b->fade = 0.0f;
    } else {
        b->fade = kStyleFade;
        FrRegisterMsg(b->frame, kFrMsgTick);
    }
    FrInvalidateLayers(b->frame, kMask45);
}

void StyledTick(StyledBar *b, float dt) {
    if (b->fade > 0.0f) {
        // The clamp makes the time land exactly on 0, which the equality test below relies on. The
        // redraw then leaves the old style out of layer 5.
        b->fade = std::max(0.0f, b->fade - dt);
        if (b->fade == 0.0f)
            FrInvalidateLayers(b->frame, kMask45);
    }
    if (b->pulse != kPulseOff) {
        ASSERTMSG(b->pulse < 2, "UiCtlProgress: a pulse of no kind");
        b->pulseTime += dt;
        if (b->pulseTime < kPulseRise) {
            // The time left in the rise counts down, so the ease climbs from 0 to 1: 0.1 s in,
            // Ease(0.1, 0.2) is 0.5.
            b->pulseLevel = UiCtlProgressEase(kPulseRise - b->pulseTime, kPulseRise);
        } else if (b->pulseTime < kPulseEnd) {
            // The time since the peak counts up, so the same curve falls from 1 to 0: at 0.7 s,
            // Ease(0.5, 1) is 0.5.
            b->pulseLevel = UiCtlProgressEase(b->pulseTime - kPulseRise, 1.0f);
        } else {
            b->pulse = kPulseOff;
            b->pulseLevel = 0.0f;
            // With the pulse off, the redraw of layer 9 builds no pulse model and the old one is
            // closed.
            FrInvalidateLayers(b->frame, 1u << 9);
        }
    }
    StyledAlphas(b);
}

// ---------------------------------------------------------------------------
// The mission bar
// ---------------------------------------------------------------------------
constexpr float kColorFade = 0.5f;
constexpr uint32_t kMissionBorder = 198583;

struct BarColorFade {
    float time = 0.0f;
    uint32_t from = 0xFFFFFFFF, to = 0xFFFFFFFF;

    uint32_t Now() const { return UiCtlProgressColorFade(time, from, to); }
    void Start(uint32_t color) {
        // Must be read before the target and time change. A fade interrupted midway then goes on
        // from the colour shown: a byte halfway from 0 to 200 starts the next fade at 100, without
        // a jump.
        from = Now();
        to = color;
        time = kColorFade;
    }
};

struct MissionBar {
    HFrame frame = 0;
    int32_t marks = 0;
    BarKept kept;
    // Borrowed from the kept lists of layers 8 and 4, so the colour fades can reach them between
    // draws. They stay null until those layers are first drawn.
    HGrModel border = nullptr, fill = nullptr;
    BarColorFade borderFade, fillFade;
};

void BarSetColor(HGrModel model, uint32_t color) {
    // The layer may not have been drawn yet. The colour is not lost then, because the draw applies
    // the fades' current colours at its end.
    if (model)
        GrModelSetColor(model, &color);
}

void MissionColors(MissionBar *b) {
    BarSetColor(b->border, b->borderFade.Now());
    BarSetColor(b->fill, b->fillFade.Now());
}

void MissionDraw(const FrameMsg *msg, MissionBar *b, const CtlProgressBarDraw *d) {
    const HFrame frame = msg->frame;
    BarDrawLayers(&b->kept, d, [&](uint32_t k, const FrQuadRect &r, bool) {
        switch (k) {
        case 4:
            b->fill = UiCtlProgressBarModel(r, g_bars.missionFill, d->value, d->maximum);
            b->kept.Add(frame, 4, b->fill);
            break;
        case 5:
            // This second image is not remembered, so neither colour fade touches it.
            b->kept.Add(frame, 5, UiCtlProgressBarModel(r, g_bars.missionSecond, d->value, d->maximum));
            break;
        case 6:
            // A count of 0 means no marks and must not be passed on, as the layout requires a
            // count other than 0. The clear width is 0 because this bar draws no label.
            if (b->marks)
                UiCtlProgressMarks(frame, 6, r, b->marks, FrGetFontHeight(frame), 0, &b->kept.layer[6]);
            break;
        case 8: {
            const FrQuadRect outer = BarGrown(r, 3, 3, 3, 3);
            const FrTexSize size{16, 16};
            b->border = nullptr;
            FrAddNineGridThirds(frame, &outer, FileIdName(kMissionBorder).name, &size, kGridOp, kGridFlags, 8,
                                &b->border);
            b->kept.Keep(8, b->border);
            break;
        }
        default:
            break;
        }
    });
    // New models do not have the faded colours yet. This also runs when no fade is active, since a
    // finished fade still supplies its target colour.
    MissionColors(b);
}

// ---------------------------------------------------------------------------
// The effect bar
// ---------------------------------------------------------------------------
constexpr float kFlashSmooth = 0.5f;

struct EffectBar {
    HFrame frame = 0;
    BarKept kept;  // nothing: its two models live as long as the bar
    float smooth = kFlashSmooth;
    // The target stays at 0. A flash only lifts the level to 1, and the spring brings it back on
    // the ticks.
    UiCtlProgressSpring flash{0.0f, 0.0f, 0.0f};
    float alpha = 1.0f;
    HGrModel background = nullptr, fill = nullptr;
    uint32_t color = 0xFFFFFFFF;  // the fill's three colour bytes

    // Closes the two models here because they are not in the kept lists. BarFree reaches this
    // through its explicit destructor call, and a bar made without the shared quad has nothing to
    // close.
    ~EffectBar() {
        if (background)
            HandleClose(HandleOf(background));
        if (fill)
            HandleClose(HandleOf(fill));
    }
};

void BarPlace(HGrModel model, float x, float y, float w, float h) {
    // The shared quad spans 0 to 1, so w and h scale it and x and y move it: corner (1, 1) lands
    // at (x + w, y + h). The identity is loaded first so that no earlier matrix is mixed in.
    const float row0[4] = {w, 0, 0, x}, row1[4] = {0, h, 0, y}, row2[4] = {0, 0, 1, 0};
    GrTransLoadIdentity(GR_TRANS_MODEL);
    GrTransMultiply(GR_TRANS_MODEL, row0, row1, row2);
    GrModelSetTransform(model, 0);
}

void EffectColors(EffectBar *b) {
    // The alpha enters squared, so half alpha gives 0.25 x 255, rounded to 64. The background
    // carries only this alpha, with its colour bytes at 0.
    const uint32_t a = BarRound(b->alpha * b->alpha * 255.0f);
    BarSetColor(b->background, a << 24);
    uint32_t fill = a << 24;
    for (uint32_t shift = 0; shift < 24; shift += 8) {
        const float c = float((b->color >> shift) & 0xFF);
        // Moves each colour byte towards 255 by the flash level: 100 at level 0.5 becomes 177.5,
        // rounded to 178. The limit of 255 keeps a byte from spilling into its neighbour. The top
        // byte of the stored colour is not used.
        fill |= std::min(255u, BarRound(c + (255.0f - c) * b->flash.level)) << shift;
    }
    BarSetColor(b->fill, fill);
}

// Places both models on whole pixels; false while the bar is not a pixel
// wide and high (then it shows nothing).
bool EffectLayout(EffectBar *b) {
    FrSize size{};
    FrGetRects(b->frame, nullptr, &size, nullptr, nullptr);
    const float p = FrGetPixelSize();
    // Rounds to a whole number of screen pixels and converts back to frame units. The comparisons
    // below are negated so that a size that is not a number also counts as too small.
    const float w = float(BarRound(size.w / p)) * p, h = float(BarRound(size.h / p)) * p;
    if (!(w > 0) || !(h > 0) || !b->background || !b->fill)
        return false;
    uint32_t value = 0, maximum = 0;
    // These two ids are outside BarOwns, so the queries run through this bar's proc down to the
    // progress bar, which holds the value and maximum.
    FrSendMsg(b->frame, 70, 0, &value);
    FrSendMsg(b->frame, 71, 0, &maximum);
    const float innerWidth = w - 2 * p;
    // The fill moves in whole pixels inside a border of one pixel on each side: 102 pixels wide at
    // 1 of 3 gives 100 / 3, rounded to 33.
    const float n = float(BarRound(BarFraction(value, maximum) * innerWidth / p));
    BarPlace(b->background, 0, 0, w, h);
    // An empty bar keeps a sliver of 0.001 pixel, so the model's transform does not collapse to
    // zero width.
    BarPlace(b->fill, p, p, p * std::max(n, 0.001f), h - 2 * p);
    return true;
}

// ---------------------------------------------------------------------------
// The status bar
// ---------------------------------------------------------------------------
constexpr float kStatusFade = 0.2f;
constexpr uint32_t kStatusWideFrame = 205437, kStatusFrame = 205438;
// Indexed by the overlay flags: 1, 2, or 3 when both are set. Entry 0 is not drawn, because layer
// 9 stays empty without flags.
constexpr uint32_t kOverlayFiles[4] = {0, 205439, 205440, 205441};
constexpr uint32_t kStatusDimAlpha = 60;

struct StatusBar {
    HFrame frame = 0;
    BarKept kept;
    float fade = 0.0f;
    uint32_t previous = kUiCtlProgressStatusNone, current = kUiCtlProgressStatusNone;
    HGrModel fading = nullptr;
    // This default means none: no 32-bit maximum is above it, so the test secondary < maximum
    // fails without a separate check.
    uint32_t secondary = 0xFFFFFFFF;
    int32_t marks = 0;
    uint32_t type = 9, subtype = 8;
    // The widest label drawn so far. It only grows, so a shorter text later does not let the marks
    // move inward.
    float widest = 0.0f;
    uint32_t overlay = 0;
};

// Runs from 255 with the full 0.2 s left down to 0, passing 128 at 0.1 s.
uint32_t StatusFadeAlpha(const StatusBar *b) {
    return BarRound((1.0f - UiCtlProgressEase(b->fade, kStatusFade)) * 255.0f);
}

HGrModel StatusBarModel(uint32_t style, const FrQuadRect &r, uint32_t value, uint32_t maximum) {
    return style < kStatusCount ? UiCtlProgressBarModel(r, g_bars.status[style], value, maximum)
                                : UiCtlProgressPlainBarModel(r, value, maximum);
}

void StatusDraw(const FrameMsg *msg, StatusBar *b, const CtlProgressBarDraw *d) {
    const HFrame frame = msg->frame;
    const bool wide = msg->style & kUiCtlProgressStatusNoInsets;
    const bool labelAlways = msg->style & kUiCtlProgressStatusLabelAlways;
    const bool dim = msg->style & kUiCtlProgressStatusDim;
    const FrTexSize small{16, 16};
    BarDrawLayers(&b->kept, d, [&](uint32_t k, const FrQuadRect &r, bool tall) {
        HGrModel out = nullptr;
        switch (k) {
        case 4:
            b->kept.Add(frame, 4, StatusBarModel(b->current, r, d->value, d->maximum));
            break;
        case 5:
            b->fading = nullptr;
            // The secondary bar has first claim on layer 5, so while it shows, a style change has
            // no fading model. A secondary equal to the maximum does not show.
            if (b->secondary < d->maximum) {
                b->kept.Add(frame, 5, StatusBarModel(kStatusSecondary, r, b->secondary, d->maximum));
            } else if (b->fade > 0.0f && b->previous != kUiCtlProgressStatusNone) {
                b->fading = StatusBarModel(b->previous, r, d->value, d->maximum);
                b->kept.Add(frame, 5, b->fading);
                // Set at once; otherwise the old style would stand at full strength until the next
                // tick.
                GrModelSetAlpha(b->fading, StatusFadeAlpha(b));
            }
            break;
        case 6: {
            const FrQuadRect outer = wide ? BarGrown(r, 7, 2, 7, 2) : BarGrown(r, 2, 2, 2, 2);
            const FrTexSize size = wide ? FrTexSize{32, 32} : small;
            FrAddNineGridThirds(frame, &outer, FileIdName(wide ? kStatusWideFrame : kStatusFrame).name, &size,
                                kGridOp, kGridFlags, 6, &out);
            b->kept.Keep(6, out);
            break;
        }
        case 8: {
            bool label = false;
            if (d->text && (labelAlways || (!tall && r.y1 - r.y0 >= 0.85f * FrGetFontHeight(frame)))) {
                // Widens the text area equally on both sides, so a label longer than the bar finds
                // room while its centre stays on the bar's centre.
                const float spread = labelAlways ? 5000.0f : 0.0f;
                const float at[4] = {r.x0 - spread, r.y0 + 1, r.x1 + spread, r.y1 + 1};
                float bounds[4] = {};
                FrTextInfo info{kFrTextInfoBounds, bounds, nullptr, nullptr, nullptr};
                FrAddText(frame, d->text, kFrTextToEnd, at, kTextLayout, kFrStyleOwn, 16, kTextColor, &info,
                          &b->kept.layer[8], 8);
                b->widest = std::max(b->widest, bounds[2] - bounds[0]);
                label = true;
            }
            // Placed after the label because the clear width comes from the text bounds just
            // measured. Without a label the marks may close up to the centre.
            if (b->marks)
                UiCtlProgressMarks(frame, 8, r, b->marks, FrGetFontHeight(frame), label ? b->widest : 0.0f,
                                   &b->kept.layer[8]);
            break;
        }
        case 9:
            if (b->overlay) {
                const FrQuadRect outer = BarGrown(r, 2, 2, 2, 2);
                FrAddNineGridThirds(frame, &outer, FileIdName(kOverlayFiles[b->overlay & 3]).name, &small, kGridOp,
                                    kGridFlags, 9, &out);
                b->kept.Keep(9, out);
            }
            break;
        default:
            break;
        }
        // Runs last for each layer, so 60 replaces any alpha set while the layer was built.
        if (dim) {
            for (uint32_t i = 0; i < b->kept.layer[k].count; ++i)
                GrModelSetAlpha(b->kept.layer[k].data[i], kStatusDimAlpha);
        }
    });
}

void StatusApply(const FrameMsg *msg, StatusBar *b) {
    const uint32_t style = UiCtlProgressStatusStyle(b->type, b->subtype);
    // Type and subtype arrive in separate messages, so changing both applies twice: from the
    // defaults, type 5 gives style 5, then subtype 3 gives style 13 and fades style 5 out.
    b->previous = b->current;
    b->current = style;
    // No fade when either side is "none". A dim bar skips it too, because its models all stay at
    // alpha 60.
    if (b->previous == kUiCtlProgressStatusNone || b->current == kUiCtlProgressStatusNone ||
        (msg->style & kUiCtlProgressStatusDim)) {
        b->fade = 0.0f;
    } else {
        b->fade = kStatusFade;
        FrRegisterMsg(b->frame, kFrMsgTick);
    }
    FrInvalidateLayers(b->frame, kMask45);
}

void StatusOverlay(StatusBar *b, uint32_t bit, bool on) {
    // Each flag changes on its own: setting 2 while 1 is set gives 3, and clearing 1 then leaves
    // 2. Unchanged flags cause no redraw.
    const uint32_t flags = on ? b->overlay | bit : b->overlay & ~bit;
    if (flags == b->overlay)
        return;
    b->overlay = flags;
    FrInvalidateLayers(b->frame, 1u << 9);
}

// ---------------------------------------------------------------------------
// The procs' common part: the shared images at the class messages, the
// base query, the per-frame object, and what goes on to the progress bar.
// A kind's handler answers true for what it took; anything else goes on.
// The base query, 9, 11 and the tick go on to the progress bar in any case.
// ---------------------------------------------------------------------------
template <class T>
using BarHandler = bool (*)(const FrameMsg *msg, T *bar, uintptr_t value, void *out);

template <class T>
uintptr_t BarProc(const FrameMsg *msg, uintptr_t value, void *out, void (*onClass)(uint32_t id),
                  BarHandler<T> handle) {
    T *b = nullptr;
    switch (msg->id) {
    // Class messages concern the shared images and no single bar, so they are handled before any
    // per-frame object is looked up.
    case kFrMsgClassInit:
    case kFrMsgClassShutdown:
        onClass(msg->id);
        return FrDefProc(msg, value, out);
    case kFrMsgQueryBase:
        UiArg<kFrMsgQueryBase>(value)->baseProc = CtlProgressProc;
        return FrDefProc(msg, value, out);
    // The bar is freed before the message goes on, so code further down must not count on the slot
    // still holding it.
    case kFrMsgDetached:
        BarFree<T>(msg);
        return FrDefProc(msg, value, out);
    case kFrMsgAttached:
        b = BarMake<T>(msg);
        break;
    default:
        // Handlers see only the ids BarOwns accepts, plus the attach message.
        if (!BarOwns(msg->id))
            return FrDefProc(msg, value, out);
        b = BarGet<T>(msg);
        break;
    }
    // A missing bar and an untaken message share this one exit, so a message is passed on once at
    // most.
    if (!b || !handle(msg, b, value, out))
        return FrDefProc(msg, value, out);
    return msg->id == kFrMsgAttached || msg->id == kFrMsgTick ? FrDefProc(msg, value, out) : 0;
}

// Message 33 of a bar with its own alpha: true when the alpha changed.
bool BarTakeAlpha(uintptr_t value, float *alpha) {
    const float *a = UiArg<kFrMsgAlpha>(value);
    // An exact comparison is enough: its only job is to skip recolouring when the same alpha is
    // sent again.
    if (!a || *a == *alpha)
        return false;
    *alpha = *a;
    return true;
}

void BarSetMarks(int32_t *marks, uintptr_t value, HFrame frame, uint32_t layer) {
    // The count travels as an unsigned 32-bit value and is read back as signed: 0xFFFFFFFE is -2,
    // two marks pointing left.
    const int32_t n = int32_t(uint32_t(value));
    if (n == *marks)
        return;
    *marks = n;
    FrInvalidateLayers(frame, 1u << layer);
}

}  // namespace

// ---------------------------------------------------------------------------
// The models
// ---------------------------------------------------------------------------
HGrModel UiCtlProgressBarModel(const FrQuadRect &bar, const UiCtlProgressStyle &style, uint32_t value,
                               uint32_t maximum) {
    ASSERTMSG(style.material, "UiCtlProgress: a style without a material");
    UiCtlProgressQuad q[3];
    uint32_t n = UiCtlProgressBarLayout(bar.x0, bar.x1, style.image, value, maximum, q);
    if (!n)  // a bar of no width: one empty quad keeps the model whole
        q[n++] = UiCtlProgressQuad{bar.x0, bar.x0, style.image.left, style.image.left};
    // Room for the layout's most: 3 quads with 4 corners and 6 indices each.
    BarVertex v[12];
    uint16_t indices[18];
    for (uint32_t i = 0; i < n; ++i) {
        const float top = style.image.top, bottom = style.image.bottom;
        v[4 * i + 0] = BarVertex{q[i].x0, bar.y0, 0, q[i].u0, bottom};
        v[4 * i + 1] = BarVertex{q[i].x1, bar.y0, 0, q[i].u1, bottom};
        v[4 * i + 2] = BarVertex{q[i].x0, bar.y1, 0, q[i].u0, top};
        v[4 * i + 3] = BarVertex{q[i].x1, bar.y1, 0, q[i].u1, top};
        const uint16_t b = uint16_t(4 * i);
        // The same two triangles as in the effect quad, shifted to this quad's corners: the second
        // quad uses 4, 6, 5 and 5, 6, 7.
        const uint16_t quad[6] = {b, uint16_t(b + 2), uint16_t(b + 1), uint16_t(b + 1), uint16_t(b + 2),
                                  uint16_t(b + 3)};
        std::copy(quad, quad + 6, indices + 6 * i);
    }
    HGrGeoset geoset = GrGeosetCreate(4 * n, GrFvf(GR_FVF_POSITION | GR_FVF_TEX0), v, 6 * n, indices, 0);
    const HHandle geometry = HandleOf(geoset);
    HGrModel model = GrModelCreate(1, &geometry, &style.material, nullptr, nullptr);
    // Only the geometry is released. The material belongs to the shared table and serves other
    // bars, so it must stay open.
    HandleClose(geometry);
    GrModelSetRenderClass(model, kRenderClass);
    // The corners already hold their final positions, so the model gets an identity transform.
    GrTransLoadIdentity(GR_TRANS_MODEL);
    GrModelSetTransform(model, 0);
    return model;
}

HGrModel UiCtlProgressPlainBarModel(const FrQuadRect &bar, uint32_t value, uint32_t maximum) {
    // A value past the maximum fills the bar, never more.
    const float f = std::min(1.0f, BarFraction(value, maximum));
    // On a bar from 0 to 200, 30 of 120 splits at 50. When full or empty, one of the two quads has
    // no width, but the model still has both parts.
    const float split = bar.x0 + f * (bar.x1 - bar.x0);
    const float xs[2][2] = {{bar.x0, split}, {split, bar.x1}};
    static constexpr uint16_t kIndices[6] = {0, 2, 1, 1, 2, 3};
    HHandle geometry[2];
    HGrMaterial materials[2] = {GrBuildColorMaterialDefault(0xFFFF00FF), GrBuildColorMaterialDefault(0xFF800080)};
    for (int i = 0; i < 2; ++i) {
        const BarVertex v[4] = {{xs[i][0], bar.y0, 0, 0, 1},
                             {xs[i][1], bar.y0, 0, 1, 1},
                             {xs[i][0], bar.y1, 0, 0, 0},
                             {xs[i][1], bar.y1, 0, 1, 0}};
        geometry[i] = HandleOf(GrGeosetCreate(4, GrFvf(GR_FVF_POSITION | GR_FVF_TEX0), v, 6, kIndices, 0));
    }
    HGrModel model = GrModelCreate(2, geometry, materials, nullptr, nullptr);
    for (int i = 0; i < 2; ++i) {
        HandleClose(geometry[i]);
        // Unlike in the textured bar, these materials were made for this model alone, so both
        // handles are closed here.
        HandleClose(HandleOf(materials[i]));
    }
    GrModelSetRenderClass(model, kRenderClass);
    GrTransLoadIdentity(GR_TRANS_MODEL);
    GrModelSetTransform(model, 0);
    return model;
}

uint32_t UiCtlProgressMarks(HFrame frame, uint32_t layer, const FrQuadRect &bar, int32_t n, float h, float o,
                            CArray<HGrModel> *models) {
    const bool sound = frame && layer <= 9 && bar.x0 <= bar.x1 && bar.y0 <= bar.y1 && n != 0 && h > 0 && o >= 0;
    ASSERTMSG(sound && g_bars.marks, "UiCtlProgress: bad marks, or no marks images");
    if (!sound || !g_bars.marks)
        return 0;
    // Keeps the 10 by 16 shape of the mark cells: a height of 16 gives a width of 10.
    const float g = h * 10.0f / 16.0f;
    // No more marks fit than the bar's width holds.
    const uint32_t room = uint32_t(std::min(float(n < 0 ? -int64_t(n) : int64_t(n)), (bar.x1 - bar.x0) / g + 1.0f));
    CArray<float> left;
    // The count is limited by the bar, so a huge one allocates little: 1000000 marks 10 wide on a
    // bar 100 wide ask for 11 places. At least one element keeps the data pointer usable.
    ArraySetCount(&left, std::max(room, 1u), 0.0f);
    const uint32_t placed = UiCtlProgressMarksLayout(bar.x0, bar.x1, n, h, o, left.data, room);
    const float cy = (bar.y0 + bar.y1) / 2.0f;
    for (uint32_t i = 0; i < placed; ++i) {
        const FrQuadRect q{left.data[i], cy - h / 2.0f, left.data[i] + g, cy + h / 2.0f};
        HGrModel model = nullptr;
        FrAddImgListImage(frame, &q, g_bars.marks, n > 0 ? 1 : 0, layer, models ? &model : nullptr);
        // With a list given, the model handles pass to the caller; the bars hand in their kept
        // list, which closes them at the next draw of that layer.
        if (models && model)
            ArrayPush(models, model);
    }
    return placed;
}

// ---------------------------------------------------------------------------
// The procs
// ---------------------------------------------------------------------------
namespace {

void StyledClass(uint32_t id) {
    if (id == kFrMsgClassInit)
        StyledClassInit();
    else
        BarRelease(g_bars.styled, kStyledCount);
}

bool StyledHandle(const FrameMsg *msg, StyledBar *b, uintptr_t value, void *out) {
    switch (msg->id) {
    case kFrMsgAttached:
        // The bar scales its models by the alpha itself, since the fading style and the pulse each
        // need a different share of it.
        FrSetCustomAlpha(msg->frame, 1);
        return true;
    case kFrMsgInsets:
        UiSkinAnswerInsets(out, FrInsets{4, 2, 4, 2});
        return true;
    case kFrMsgMeasure:
        BarMeasure(value, FrGetFontHeight(msg->frame) + 2);
        return true;
    case kFrMsgTick:
        StyledTick(b, BarSeconds(value));
        return true;
    case kFrMsgAlpha:
        if (BarTakeAlpha(value, &b->alpha))
            StyledAlphas(b);
        return true;
    case kUiBarMsgDraw:
        StyledDraw(msg, b, UiArg<kUiBarMsgDraw>(value));
        return true;
    case 79: {
        // Flags 1 and 2 rebuild the bar layers 4 and 5, flag 4 the label layer 6: a value of 5
        // gives 0x70.
        const uint32_t mask = ((value & 3) ? kMask45 : 0) | ((value & 4) ? 1u << 6 : 0);
        if (mask)
            FrInvalidateLayers(msg->frame, mask);
        return true;
    }
    case 80:
    case 81:
        // A pulse started again restarts from nothing.
        b->pulse = msg->id - 80;
        b->pulseTime = 0.0f;
        b->pulseLevel = 0.0f;
        FrRegisterMsg(msg->frame, kFrMsgTick);
        // Layer 9 must be redrawn because the pulse image is chosen there by kind. The new model
        // begins at alpha 0, as the level was just reset.
        FrInvalidateLayers(msg->frame, 1u << 9);
        return true;
    case 82:
        ASSERTMSG(value <= kStyleNone, "UiCtlProgress: a style out of range");
        b->requested = uint32_t(value);
        StyledApply(b);
        return true;
    default:
        return false;
    }
}

void MissionClass(uint32_t id) {
    if (id == kFrMsgClassInit) {
        MissionClassInit();
        MarksAcquire();
    } else {
        BarRelease(&g_bars.missionFill, 1);
        BarRelease(&g_bars.missionSecond, 1);
        MarksRelease();
    }
}

bool MissionHandle(const FrameMsg *msg, MissionBar *b, uintptr_t value, void *out) {
    switch (msg->id) {
    case kFrMsgAttached:
        FrRegisterMsg(msg->frame, kFrMsgTick);
        return true;
    case kFrMsgInsets:
        UiSkinAnswerInsets(out, FrInsets{2, 2, 2, 2});
        return true;
    case kFrMsgMeasure:
        BarMeasure(value, FrGetFontHeight(msg->frame) + 2);
        return true;
    case kFrMsgTick: {
        const float dt = BarSeconds(value);
        // Both times stop at 0, where a fade yields exactly its target colour, so later ticks keep
        // setting that colour.
        b->borderFade.time = std::max(0.0f, b->borderFade.time - dt);
        b->fillFade.time = std::max(0.0f, b->fillFade.time - dt);
        MissionColors(b);
        return true;
    }
    case kUiBarMsgDraw:
        MissionDraw(msg, b, UiArg<kUiBarMsgDraw>(value));
        return true;
    case 79:
        // Flag 4, which redraws the label on the styled and status bars, has no effect here
        // because this bar draws none.
        if (value & 3)
            FrInvalidateLayers(msg->frame, kMask45);
        return true;
    case kUiBarMsgFirst:
    case kUiBarMsgSecond: {
        const uint32_t *color =
            msg->id == kUiBarMsgFirst ? UiArg<kUiBarMsgFirst>(value) : UiArg<kUiBarMsgSecond>(value);
        ASSERTMSG(color, "UiCtlProgress: a colour fade without a colour");
        if (color) {
            (msg->id == kUiBarMsgFirst ? b->borderFade : b->fillFade).Start(*color);
            MissionColors(b);
        }
        return true;
    }
    case 82:
        BarSetMarks(&b->marks, value, msg->frame, 6);
        return true;
    default:
        // Ids 83 to 85 are taken and ignored so they do not reach the progress bar. Lower ids that
        // end up here, such as the alpha message, do go on.
        return msg->id >= 83;  // none of the mission bar's
    }
}

void EffectClass(uint32_t id) {
    if (id == kFrMsgClassInit)
        EffectClassInit();
    else
        EffectClassShutdown();
}

bool EffectHandle(const FrameMsg *msg, EffectBar *b, uintptr_t value, void *out) {
    switch (msg->id) {
    case kFrMsgAttached:
        FrSetCustomAlpha(msg->frame, 1);
        // Without the shared quad both models stay null. EffectLayout then reports false and the
        // bar draws nothing.
        if (g_bars.effectQuad) {
            b->background = GrModelClone(g_bars.effectQuad);
            b->fill = GrModelClone(g_bars.effectQuad);
        }
        EffectColors(b);
        EffectLayout(b);
        return true;
    case kFrMsgInsets:
        UiSkinAnswerInsets(out, FrInsets{0, 0, 0, 0});
        return true;
    case kFrMsgMeasure:
        BarMeasure(value, 3 * FrGetPixelSize());
        return true;
    case kFrMsgArranged:
        EffectLayout(b);
        // The placing depends on the new size, but the progress bar still has to see the message,
        // so it is not claimed.
        return false;
    case kFrMsgTick:
        UiCtlProgressSpringStep(&b->flash, b->smooth, BarSeconds(value));
        EffectColors(b);
        return true;
    case kFrMsgAlpha:
        if (BarTakeAlpha(value, &b->alpha))
            EffectColors(b);
        return true;
    case kUiBarMsgDraw: {
        const CtlProgressBarDraw *d = UiArg<kUiBarMsgDraw>(value);
        if (!EffectLayout(b))
            return true;
        // The same two models are added on each draw and only their transforms change, so nothing
        // is rebuilt or closed here.
        if (d->layers & 1)
            FrAddModels(msg->frame, 1, &b->background, 0);
        if (d->layers & 2)
            FrAddModels(msg->frame, 1, &b->fill, 1);
        return true;
    }
    case 79:
        // A new value only changes the fill's transform, so the models are placed again without
        // asking for a redraw.
        if (value & 3)
            EffectLayout(b);
        return true;
    case kUiBarMsgFirst:
        // Only the level jumps to 1. The spring keeps its velocity, so a flash during another one
        // continues from the motion already there.
        b->flash.level = 1.0f;
        FrRegisterMsg(msg->frame, kFrMsgTick);
        EffectColors(b);
        return true;
    case kUiBarMsgSecond:
        if (const uint32_t *color = UiArg<kUiBarMsgSecond>(value)) {
            b->color = *color;
            EffectColors(b);
        }
        return true;
    default:
        return msg->id >= 82;  // none of the effect bar's
    }
}

void StatusClass(uint32_t id) {
    if (id == kFrMsgClassInit) {
        StatusClassInit();
        MarksAcquire();
    } else {
        BarRelease(g_bars.status, kStatusCount);
        MarksRelease();
    }
}

bool StatusHandle(const FrameMsg *msg, StatusBar *b, uintptr_t value, void *out) {
    switch (msg->id) {
    case kFrMsgAttached:
        return true;
    case kFrMsgInsets:
        // Left unclaimed, so the progress bar below answers with its own insets.
        if (msg->style & kUiCtlProgressStatusNoInsets)
            return false;
        UiSkinAnswerInsets(out, FrInsets{2, 2, 2, 2});
        return true;
    case kFrMsgMeasure:
        BarMeasure(value, FrGetFontHeight(msg->frame) + 2);
        return true;
    case kFrMsgTick:
        if (b->fade > 0.0f) {
            b->fade = std::max(0.0f, b->fade - BarSeconds(value));
            // At the end of the fade a redraw removes the old style from layer 5. Before that,
            // changing one model's alpha is enough, and it is skipped when a secondary bar has
            // taken the layer.
            if (b->fade == 0.0f)
                FrInvalidateLayers(msg->frame, kMask45);
            else if (b->fading)
                GrModelSetAlpha(b->fading, StatusFadeAlpha(b));
        }
        return true;
    case kUiBarMsgDraw:
        StatusDraw(msg, b, UiArg<kUiBarMsgDraw>(value));
        return true;
    case 79: {
        // Flag 1 alone redraws only layer 4, flag 2 redraws 4 and 5, and flag 4 the label and
        // marks on layer 8: 1 gives 0x10, 2 gives 0x30, 7 gives 0x130.
        const uint32_t mask = ((value & 2) ? kMask45 : ((value & 1) ? 1u << 4 : 0)) | ((value & 4) ? 1u << 8 : 0);
        if (mask)
            FrInvalidateLayers(msg->frame, mask);
        return true;
    }
    case 80:
    case 83:
        StatusOverlay(b, msg->id == 80 ? 1 : 2, value != 0);
        return true;
    case 81:
        if (b->secondary != uint32_t(value)) {
            b->secondary = uint32_t(value);
            FrInvalidateLayers(msg->frame, 1u << 5);
        }
        return true;
    case 82:
        BarSetMarks(&b->marks, value, msg->frame, 8);
        return true;
    case 84:
    case 85: {
        uint32_t *field = msg->id == 84 ? &b->type : &b->subtype;
        const uint32_t limit = msg->id == 84 ? 9 : 8;
        ASSERTMSG(value <= limit, "UiCtlProgress: a status type or subtype out of range");
        // A value out of range leaves the style as it is, and repeating the present one does not
        // start a new fade.
        if (value <= limit && *field != uint32_t(value)) {
            *field = uint32_t(value);
            StatusApply(msg, b);
        }
        return true;
    }
    default:
        return false;  // the status bar takes no alpha of its own
    }
}

}  // namespace

// The bar type, class function and handler must belong together in each of these procs, because
// the frame slot is cast to the type named here without a check.
uintptr_t UiCtlProgressStyledProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return BarProc<StyledBar>(msg, value, out, StyledClass, StyledHandle);
}

uintptr_t UiCtlProgressMissionProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return BarProc<MissionBar>(msg, value, out, MissionClass, MissionHandle);
}

uintptr_t UiCtlProgressEffectProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return BarProc<EffectBar>(msg, value, out, EffectClass, EffectHandle);
}

uintptr_t UiCtlProgressStatusProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return BarProc<StatusBar>(msg, value, out, StatusClass, StatusHandle);
}
