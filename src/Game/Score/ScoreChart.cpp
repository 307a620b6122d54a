// The score chart window: the graph, the choice of score kind and the
// scroll bar back through the match, wired together. The graph does the
// work; the window keeps the chosen kind for the next time it opens and
// keeps a chart that follows the newest samples following them.
#include <algorithm>
#include <iterator>

#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlScroll.h"
#include "Game/Score/ScoreApi.h"
#include "Game/Score/ScoreInt.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace score_chart {

// The kind chosen last: it outlives the window.
uint32_t g_kind = 2;

struct KindItem {
    uint32_t value, text;
};
constexpr KindItem kKinds[] = {{2, 53736}, {0, 53227}, {1, 53228}};
constexpr uint32_t kBarStyle = kCtlScrollHorizontal;
constexpr int32_t kStep = 32, kPage = 128;

class CScoreChart final : public CUiCtl {
public:
    static constexpr const char *kProcName = "ScoreChart";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnInitialize() {
        FrCreate(frame, 0, kScoreChartHistory, ScoreHistoryProc, g_kind, u"History");
        if (const HFrame list = FrCreate(frame, 0, kScoreChartKinds, UiCtlDropListProc, 0, u"ScoreDroplist")) {
            int32_t chosen = 0;
            for (uint32_t k = 0; k < std::size(kKinds); ++k) {
                CtlDropListAddItem(list, TextEncodeId(kKinds[k].text), kKinds[k].value);
                if (kKinds[k].value == g_kind)
                    chosen = int32_t(k);
            }
            CtlMsg81Set(list, uintptr_t(chosen));
        }
        if (const HFrame bar = FrCreate(frame, kBarStyle, kScoreChartScroll, UiCtlScrollProc, 0, u"Scrollbar")) {
            const CtlScrollRange none{0, 0};
            CtlMsg79Set(bar, reinterpret_cast<uintptr_t>(&none));
            // One position per page: the bar's last position is its range's end.
            CtlMsg77Set(bar, 1);
            CtlMsg78Set(bar, 0);
        }
        BindForm();
    }

    void OnNotifyChild(FrNotifyRecord &n) {
        if (n.childId == kScoreChartKinds && n.code == kFrNotifyFirstControl) {
            const HFrame list = Child(kScoreChartKinds);
            g_kind = std::min<uint32_t>(CtlDropListGetItemValue(list, uint32_t(n.data)), 2);
            Graph(kScoreHistorySetKind, g_kind);
        } else if (n.childId == kScoreChartScroll) {
            Scroll(n.code, n.data);
        } else if (n.childId == kScoreChartHistory && n.code == kFrNotifyFirstControl) {
            Overflow(int32_t(std::min<uintptr_t>(n.data, 0x3FFFFFFF)));
        }
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id != kScoreChartShowTeam)
            return false;
        Graph(kScoreHistoryShowTeam, value);
        return true;
    }

private:
    HFrame Child(uint32_t id) const { return FrGetChild(frame, int32_t(id)); }
    void Graph(uint32_t msg, uintptr_t value) {
        if (const HFrame graph = Child(kScoreChartHistory))
            FrSendMsg(graph, msg, value, nullptr);
    }
    int32_t Position() const { return int32_t(CtlMsg73Get(Child(kScoreChartScroll))); }

    void Scroll(uint32_t code, uintptr_t data) {
        const HFrame bar = Child(kScoreChartScroll);
        if (!bar)
            return;
        int32_t want = Position();
        switch (code) {
        case kCtlScrollStepForward: want += kStep; break;
        case kCtlScrollStepBack: want -= kStep; break;
        case kCtlScrollPageForward: want += kPage; break;
        case kCtlScrollPageBack: want -= kPage; break;
        case kCtlScrollSetPosition: want = int32_t(data); break;
        default: return;
        }
        // The bar reads a position unsigned: a step back past the start would
        // land at the end.
        CtlMsg78Set(bar, uintptr_t(std::max(want, 0)));
        Graph(kScoreHistorySetOffset, uintptr_t(intptr_t(Position())));
    }

    // The range follows the graph's overflow a: 0 .. a + 32. A bar standing
    // at its end when the end moves on is asked for a + 64, which it clamps
    // to its new end, while the graph is shown at a + 64 itself: a chart
    // following the newest samples goes on following them, and the next
    // jump comes once the overflow has grown past the bar's position.
    void Overflow(int32_t a) {
        const HFrame bar = Child(kScoreChartScroll);
        if (!bar)
            return;
        const int32_t p = Position(), m = CtlScrollGetRange(bar).maximum;
        if (a + kStep == m)
            return;
        const CtlScrollRange range{0, a + kStep};
        CtlMsg79Set(bar, reinterpret_cast<uintptr_t>(&range));
        if (p >= m - kStep && p < a) {
            CtlMsg78Set(bar, uintptr_t(a + 2 * kStep));
            Graph(kScoreHistorySetOffset, uintptr_t(intptr_t(a + 2 * kStep)));
        }
    }

    // The form files lie outside the program; without one the window keeps
    // this layout: the graph above, the kind list and the bar below it.
    void BindForm() {
        static constexpr FrFormControlDef kControls[] = {
            {kScoreChartHistory, 8, 8, 512, 256, 2 | 4 | 8 | 1, 64, 64},
            {kScoreChartKinds, 8, 272, 200, 24, 2 | 1, 0, 0},
            {kScoreChartScroll, 216, 276, 304, 16, 2 | 4 | 1, 0, 0},
        };
        static constexpr FrSizeInt kDesign{528, 304};
        if (!FrSetForm(frame, u"ScoreChart"))
            FrFormDefine(frame, u"ScoreChart", &kDesign, uint32_t(std::size(kControls)), kControls);
    }
};

}  // namespace score_chart

uintptr_t ScoreChartProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<score_chart::CScoreChart, ScoreChartProc>(msg, value, out);
}

uint32_t ScoreChartGetKind() {
    return score_chart::g_kind;
}

#if VD_TEST_BUILD
void ScoreChartResetKindForTest() {
    score_chart::g_kind = 2;
}
#endif
