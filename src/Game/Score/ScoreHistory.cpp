// The score history graph: a black backdrop, the dashed value lines, the
// time axis with its labels and one band per team of the character client's
// score table, drawn by the frame itself in graph units (x from the scroll
// offset, y from the bottom), the bands rebuilt only before a render that
// follows a change.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>

#include "Base/files/File.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/Log.h"
#include "Client/Char/ChCliScore.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrFont.h"
#include "Engine/Gr/GrGeo.h"
#include "Engine/Gr/GrMat.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "Game/Score/ScoreApi.h"
#include "Game/Score/ScoreInt.h"

namespace score_history {

constexpr GrFvf kLineFormat = GR_FVF_POSITION;
constexpr uint32_t kLineRenderClass = 6, kShadeAlpha = 192u << 24;
// The interface materials' flags: drawn over what lies below, unlit, two-sided.
constexpr uint32_t kMaterialFlags = 992;
constexpr float kFirstWidth = 512, kFirstHeight = 256;
// Inside the orthographic depth range (0 lies on its near plane).
constexpr float kDepth = 0.5f;
// The backdrop's sort order: the first of the translucent ones, so that the
// device draws it before the grid, the labels and the bands (of the default
// translucent order), which all lie at one depth.
constexpr uint32_t kBackdropSortOrder = 4;
// The dash of the value lines (4 on, 4 off) and the axis strip's tick
// (every 32 units, one label each) with its line.
constexpr uint32_t kDashColour = 0xFF808080, kTickColour = 0xFFFFFFFF;
constexpr float kDashPeriod = 8, kAxisLow = 7, kAxisHigh = 15, kDashThickness = 1;
constexpr float kGridLines[3] = {0.25f, 0.5f, 0.75f};
// The labels' font: 7 x 7 cells of the characters 40..62 ('(' .. '>', the
// digits and the colon among them).
constexpr uint32_t kFontFile = 111770, kFontFirst = 40, kFontEnd = 63, kFontCell = 7;
constexpr float kLabelHeight = 7;
constexpr uint32_t kLabelColour = 0xFFFFEAB8;

// A time label, made once per second value and kept for the graph's life.
struct Label {
    CHashLink link;
    uint32_t second;
    HGrModel model;
};

// A w x h texture of one ARGB word per texel (rows from the top).
template <class Texel>
HGrTexture PatternTexture(uint32_t w, uint32_t h, Texel texel) {
    const ImgSize size{w, h};
    ImgImage image = GrImageCreate(kImgFmtArgb8888, size, 1, nullptr);
    if (!image)
        return nullptr;
    auto *words = reinterpret_cast<uint32_t *>(image[0]);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            words[y * w + x] = texel(x, y);
    return GrTextureCreate(image, kImgFmtArgb8888, size, 1,
                           GR_TEX_TAKE_IMAGE | GR_TEX_LEVEL_COUNT | GR_TEX_NO_LOD_SKIP);
}

// A translucent material over the texture (the material keeps it).
HGrMaterial PatternMaterial(HGrTexture texture) {
    if (!texture)
        return nullptr;
    const uint32_t op = 7;
    const HGrMaterial m = GrMaterialCreate(1, &texture, &op, nullptr, nullptr, nullptr, kMaterialFlags, 0);
    HandleClose(HandleOf(texture));
    return m;
}

// Appends the quad {x0, y0} .. {x1, y1} whose texture runs u 0..u1 from
// left to right and v 0..1 from its top down.
void PushQuad(CArray<GrBuildVertex> *v, CArray<uint16_t> *idx, float x0, float y0, float x1, float y1, float u1) {
    const uint16_t k = static_cast<uint16_t>(v->count);
    ArrayPush(v, GrBuildVertex{x0, y1, kDepth, 0, 0, 1, 0, 0});
    ArrayPush(v, GrBuildVertex{x1, y1, kDepth, 0, 0, 1, u1, 0});
    ArrayPush(v, GrBuildVertex{x1, y0, kDepth, 0, 0, 1, u1, 1});
    ArrayPush(v, GrBuildVertex{x0, y0, kDepth, 0, 0, 1, 0, 1});
    for (uint16_t i : {0, 1, 2, 0, 2, 3})
        ArrayPush(idx, static_cast<uint16_t>(k + i));
}

struct TeamLine {
    uint32_t column;
    uint32_t shown;
    HGrDynaset vertices;
    HGrMaterial material;
    HGrModel model;
};

class CScoreHistory : public CCtl {
public:
    static constexpr const char *kProcName = "ScoreHistory";
    static void OnQueryBase(FrProcQuery &query) {
        // The graph draws itself inside its client area.
        if (query.style)
            *query.style |= kFrStyleClipClient;
    }

    ~CScoreHistory() {
        ReleaseTeams();
        HandleCloseClear(&background);
        HandleCloseClear(&grid);
        HandleCloseClear(&dash);
        HandleCloseClear(&tick);
        while (Label *l = ListFirst(&labelCache.all)) {
            HashRemove(&labelCache, l);
            HandleCloseClear(&l->model);
            l->~Label();
            MemFree(l);
        }
        HandleCloseClear(&font);
        HandleCloseClear(&fontFile);
        ArrayDestroy(&labels);
        ArrayDestroy(&teams);
        ArrayDestroy(&values);
        ArrayDestroy(&drawList);
    }

    void OnCreate(uintptr_t value) {
        const uintptr_t *param = UiArg<kFrMsgAttached>(value);
        kind = param ? static_cast<uint32_t>(std::min<uintptr_t>(*param, 2)) : 2;
    }

    void OnInitialize() {
        // The font reads its file on first use (and again after idle
        // minutes), taking a file still being read for a missing one: the
        // graph holds the file open for its life and makes the font once the
        // data has arrived.
        uint32_t error = 0;
        fontFile = FileOpen(FileIdName(kFontFile).name, kFileRead, &error);
        if (!fontFile)
            MakeFont();
        dash = PatternMaterial(PatternTexture(8, 4, [](uint32_t x, uint32_t) { return x < 4 ? kDashColour : 0u; }));
        tick = PatternMaterial(PatternTexture(32, 8, [](uint32_t x, uint32_t y) {
            return (x == 0 && y <= 6) || y == 4 ? kTickColour : 0u;
        }));
        Backdrop();
        EnumerateTeams();
        FrRegisterMsg(frame, kFrMsgRender);
        FrRegisterMsg(frame, kFrMsgCachedDraw);
        FrRegisterMsg(frame, UI_MSG_SCORE_SET);
        FrRegisterMsg(frame, UI_MSG_SCORE_UPDATE);
    }

    void OnArranged(const FrArrangedMsg &m) {
        if (m.clientWidth != width || m.clientHeight != height) {
            width = m.clientWidth;
            height = m.clientHeight;
            Backdrop();
            dirty = 1;
        }
        if (needData) {
            needData = 0;
            NotifyOverflow(ChCliScoreGetRowCount());
        }
    }

    void OnRender(const FrRenderMsg &) {
        if (!font && fontFile && FileIsReadable(fontFile)) {
            MakeFont();
            if (!font)
                HandleCloseClear(&fontFile);  // no font to make: no labels, and no asking again
            Labels();
        }
        if (!dirty)
            return;
        for (uint32_t t = 0; t < teams.count; ++t)
            BuildLine(teams[t]);
        dirty = 0;
    }

    void OnCachedDraw(const FrCachedDrawMsg &) {
        ArrayTruncate(&drawList, 0);
        if (background)
            ArrayPush(&drawList, background);
        if (grid)
            ArrayPush(&drawList, grid);
        for (uint32_t k = 0; k < labels.count; ++k)
            ArrayPush(&drawList, labels[k]);
        for (uint32_t t = 0; t < teams.count; ++t)
            if (teams[t].shown && teams[t].model)
                ArrayPush(&drawList, teams[t].model);
        if (!drawList.count)
            return;
        GrTransPush(GR_TRANS_VIEW);
        GrTransPush(GR_TRANS_PROJECTION);
        GrTransLoadIdentity(GR_TRANS_VIEW);
        GrTransLoadIdentity(GR_TRANS_PROJECTION);
        GrTransOrtho(GR_TRANS_PROJECTION, RectF{float(offset), 0, float(offset) + width, height}, 1.0f);
        GrTransPush(GR_TRANS_MODEL);
        GrTransLoadIdentity(GR_TRANS_MODEL);
        for (uint32_t k = 0; k < drawList.count; ++k)
            GrModelSetTransform(drawList[k], 0);
        GrTransPop(GR_TRANS_MODEL, 1);
        GrModelGroup(drawList.count, drawList.data);
        GrDeviceRenderModels(nullptr, drawList.count, drawList.data, 0);
        GrDeviceFlush(nullptr);
        GrTransPop(GR_TRANS_PROJECTION, 1);
        GrTransPop(GR_TRANS_VIEW, 1);
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case kScoreHistoryShowTeam: {
            const ScoreHistoryShow *show = UiArg<kScoreHistoryShowTeam>(value);
            if (show && show->team < teams.count)
                teams[show->team].shown = show->shown ? 1 : 0;
            return true;
        }
        case kScoreHistorySetKind:
            kind = std::min<uint32_t>(UiArg<kScoreHistorySetKind>(value), 2);
            dirty = 1;
            Labels();
            return true;
        case kScoreHistorySetOffset: {
            const intptr_t at = UiArg<kScoreHistorySetOffset>(value);
            offset = static_cast<uint32_t>(std::clamp<intptr_t>(at, 0, 0x7FFFFFFE)) & ~1u;
            dirty = 1;
            Backdrop();
            return true;
        }
        case UI_MSG_SCORE_SET:
            EnumerateTeams();
            return true;
        case UI_MSG_SCORE_UPDATE: {
            const uint32_t *rows = UiArg<UI_MSG_SCORE_UPDATE>(value);
            dirty = 1;
            NotifyOverflow(rows ? *rows : ChCliScoreGetRowCount());
            return true;
        }
        default:
            return false;
        }
    }

    uint32_t Offset() const { return offset; }
    uint32_t Kind() const { return kind; }
    uint32_t Teams() const { return teams.count; }
    uint32_t Shown(uint32_t t) const { return t < teams.count ? teams[t].shown : 0; }
    uint32_t Dirty() const { return dirty; }
    uint32_t LabelCount() const { return labels.count; }
    uint32_t FirstLabelSecond() const { return labelStart * 30 / kScoreLabelStep; }
    uint32_t CachedLabels() const {
        uint32_t n = 0;
        for (const Label *l = ListFirst(&labelCache.all); l; l = ListNext(&labelCache.all, l))
            ++n;
        return n;
    }

private:
    // The backdrop, the grid and the labels at the current size and offset:
    // the backdrop covers the view, the grid and the labels start at the
    // label step at or left of the offset and run one step past the view.
    void Backdrop() {
        HandleCloseClear(&background);
        const float x = float(offset);
        const HGrTexture shade = GrBuildColorTexture(kShadeAlpha);
        const uint32_t op = 7;
        const HGrMaterial black =
            shade ? GrMaterialCreate(1, &shade, &op, nullptr, nullptr, nullptr, kMaterialFlags, kBackdropSortOrder)
                  : nullptr;
        HandleCloseSafe(HandleOf(shade));
        if (black) {
            background = GrBuildQuadModel(RectF{x, height, x + width, 0}, 1, GrBuildQuadArgs{kDepth, black});
            HandleClose(HandleOf(black));
        }
        Grid();
        Labels();
    }

    // Two geometry sets: the three dashed value lines and the axis strip,
    // (width + 32) units long from the label step at or left of the offset.
    void Grid() {
        HandleCloseClear(&grid);
        if (!dash || !tick || !(width > 0) || !(height > kScoreAxisBand))
            return;
        const float x0 = float(offset - offset % kScoreLabelStep), x1 = x0 + width + float(kScoreLabelStep);
        CArray<GrBuildVertex> v{16};
        CArray<uint16_t> idx{24};
        for (float f : kGridLines) {
            const float y = kScoreAxisBand + (height - kScoreAxisBand) * f;
            PushQuad(&v, &idx, x0, y - kDashThickness / 2, x1, y + kDashThickness / 2, (x1 - x0) / kDashPeriod);
        }
        const HGrGeoset lines = GrGeosetCreate(v.count, kGrBuildFormat, v.data, idx.count, idx.data, 0);
        ArrayTruncate(&v, 0);
        ArrayTruncate(&idx, 0);
        PushQuad(&v, &idx, x0, kAxisLow, x1, kAxisHigh, (x1 - x0) / float(kScoreLabelStep));
        const HGrGeoset axis = GrGeosetCreate(v.count, kGrBuildFormat, v.data, idx.count, idx.data, 0);
        if (lines && axis) {
            const HHandle geometry[2] = {HandleOf(lines), HandleOf(axis)};
            const HGrMaterial materials[2] = {dash, tick};
            grid = GrModelCreate(2, geometry, materials, nullptr, nullptr);
        }
        HandleCloseSafe(HandleOf(lines));
        HandleCloseSafe(HandleOf(axis));
        ArrayDestroy(&v);
        ArrayDestroy(&idx);
    }

    void MakeFont() {
        font = GrFontCreate(0, ImgSize{kFontCell, kFontCell});
        if (font)
            GrFontAddRange(font, kFontFirst, kFontEnd, FileIdName(kFontFile).name);
    }

    // The labels of the visible steps, each from the cache or made once.
    void Labels() {
        ArrayTruncate(&labels, 0);
        labelStart = offset - offset % kScoreLabelStep;
        if (!font || !(width > 0))
            return;
        const uint64_t end = uint64_t(std::floor(width)) + labelStart + kScoreLabelStep;
        for (uint64_t x = labelStart; x < end; x += kScoreLabelStep)
            if (const HGrModel m = LabelAt(uint32_t(x)))
                ArrayPush(&labels, m);
    }

    HGrModel LabelAt(uint32_t x) {
        const uint32_t second = uint32_t(uint64_t(x) * 30 / kScoreLabelStep);
        if (const Label *l = HashFindDword(&labelCache, &Label::second, second))
            return l->model;
        char text[24];
        const uint32_t n = ScoreLabelText(x, text, sizeof text);
        char16_t wide[24];
        for (uint32_t k = 0; k <= n; ++k)
            wide[k] = char16_t(static_cast<unsigned char>(text[k]));
        const float at[3] = {float(x), 0, kDepth};
        const float clip[4] = {float(x), 0, float(x) + 1e6f, kLabelHeight};
        const HGrModel model = GrFontBuildModel(font, wide, n, kLabelHeight, at, clip, &kLabelColour, 0);
        if (!model)
            return nullptr;
        auto *l = new (MEM_ALLOC(sizeof(Label), 0)) Label{{}, second, model};
        HashInsert(&labelCache, l, HashDword(second));
        return model;
    }

    void NotifyOverflow(uint32_t samples) {
        const int64_t over = 2 * int64_t(samples) - int64_t(std::floor(width));
        FrNotifyParent(frame, kFrNotifyFirstControl, static_cast<uintptr_t>(std::max<int64_t>(over, 0)), nullptr);
    }

    void ReleaseTeams() {
        for (uint32_t t = 0; t < teams.count; ++t) {
            HandleCloseClear(&teams[t].model);
            HandleCloseClear(&teams[t].vertices);
            HandleCloseClear(&teams[t].material);
        }
        ArrayTruncate(&teams, 0);
    }

    void EnumerateTeams() {
        ReleaseTeams();
        uint32_t cursor = 0;
        while (const uint32_t column = ChCliScoreNextColumn(&cursor)) {
            TeamLine line{column, 1, {}, {}, {}};
            uint32_t color = 0;
            ConstTeamGetColor(&color, column);
            line.material = GrBuildColorMaterial((color & 0x00FFFFFFu) | kShadeAlpha, kMaterialFlags, 0);
            line.vertices = GrDynasetCreate(kLineFormat, 0);
            if (line.material && line.vertices) {
                const HHandle geometry = HandleOf(line.vertices);
                line.model = GrModelCreate(1, &geometry, &line.material, nullptr, nullptr);
                if (line.model)
                    GrModelSetRenderClass(line.model, kLineRenderClass);
            }
            ArrayPush(&teams, line);
        }
        dirty = 1;
    }

    void BuildLine(TeamLine &line) {
        if (!line.vertices)
            return;
        ArrayTruncate(&values, 0);
        ChCliScoreGetColumn(line.column, kind, &values);
        ScoreLineFill(line.vertices, values.data, values.count, offset, width, height, kDepth);
    }

    HGrModel background{}, grid{};
    HGrMaterial dash{}, tick{};
    HGrFont font{};
    HFile fontFile{};
    CHashTable<Label> labelCache{offsetof(Label, link), 8};
    CArray<HGrModel> labels{24};
    uint32_t labelStart = 0;
    float width = kFirstWidth, height = kFirstHeight;
    uint32_t dirty = 1, kind = 2, offset = 0, needData = 1;
    CArray<TeamLine> teams{4};
    CArray<uint32_t> values{64};
    CArray<HGrModel> drawList{8};
};

}  // namespace score_history

uintptr_t ScoreHistoryProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstanceProc<score_history::CScoreHistory>(msg, value, out);
}

ScoreHistoryState ScoreHistoryGetState(HFrame frame) {
    const auto *g = CtlInstanceOf<score_history::CScoreHistory>(frame);
    if (!g)
        return {};
    ScoreHistoryState s{g->Offset(), g->Kind(), g->Teams(), g->Dirty(), {}, g->LabelCount(), g->FirstLabelSecond(),
                        g->CachedLabels()};
    for (uint32_t t = 0; t < 8; ++t)
        s.shown[t] = g->Shown(t);
    return s;
}
