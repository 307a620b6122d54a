// The score history graph: a black backdrop and one band per team of the
// character client's score table, drawn by the frame itself in graph units
// (x from the scroll offset, y from the bottom), rebuilt only before a
// render that follows a change.
#include <algorithm>
#include <cmath>

#include "Base/rtl/Array.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Client/Char/ChCliScore.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrGeo.h"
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
        ArrayDestroy(&teams);
        ArrayDestroy(&values);
        ArrayDestroy(&drawList);
    }

    void OnCreate(uintptr_t value) {
        const uintptr_t *param = UiArg<kFrMsgAttached>(value);
        kind = param ? static_cast<uint32_t>(std::min<uintptr_t>(*param, 2)) : 2;
    }

    void OnInitialize() {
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

private:
    void Backdrop() {
        HandleCloseClear(&background);
        const HGrMaterial black = GrBuildColorMaterial(kShadeAlpha, kMaterialFlags, 0);
        if (!black)
            return;
        const float x = float(offset);
        background = GrBuildQuadModel(RectF{x, height, x + width, 0}, 1, GrBuildQuadArgs{kDepth, black});
        HandleCloseSafe(HandleOf(black));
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
        const ScoreLineBudget b = ScoreLineGetBudget(width, values.count, offset / 2);
        const uint32_t n = b.vertices >= 4 ? b.vertices : 0;
        ArrayResize(&points, n, n);
        ArrayResize(&indices, b.indices, b.indices);
        const ScoreLineBudget filled =
            n ? ScoreLineBuild(values.data, values.count, offset, width, height, points.data, indices.data)
              : ScoreLineBudget{0, 0};
        auto *v = static_cast<float(*)[3]>(GrDynasetLockVertices(line.vertices, filled.vertices));
        for (uint32_t k = 0; k < filled.vertices && v; ++k) {
            v[k][0] = points[k].x;
            v[k][1] = points[k].y;
            v[k][2] = kDepth;
        }
        GrDynasetUnlockVertices(line.vertices, Vec3{float(offset), 0, kDepth}, Vec3{float(offset) + width, height, kDepth});
        GrDynasetSetIndices(line.vertices, filled.indices, filled.indices ? indices.data : nullptr);
    }

    HGrModel background{};
    float width = kFirstWidth, height = kFirstHeight;
    uint32_t dirty = 1, kind = 2, offset = 0, needData = 1;
    CArray<TeamLine> teams{4};
    CArray<uint32_t> values{64};
    CArray<Vec2> points{64};
    CArray<uint16_t> indices{64};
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
    ScoreHistoryState s{g->Offset(), g->Kind(), g->Teams(), g->Dirty(), {}};
    for (uint32_t t = 0; t < 8; ++t)
        s.shown[t] = g->Shown(t);
    return s;
}
