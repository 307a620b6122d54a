// The performance monitor's panels, their shared graph and their
// once-a-second line.
#include <algorithm>
#include <string>
#include <vector>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Str.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Sound/SndApi.h"
#include "Game/Hud/GmPerfApi.h"
#include "Net/Msg/MsgApi.h"
#include "Net/gc/GcApi.h"
#include "Text/TextApi.h"

// Panels enter one shared list as they start; the first makes the graph and the last to go closes
// it. One panel at a time holds the timer: its tick builds the encoded line once, stores it in
// each listed panel and arms the timer again. A panel then has its own copy decoded and is redrawn
// when the decoded text comes back. Arm takes the front of the list, so it must run while the list
// has a panel in it.
void GmPerfLoadText(float load, char16_t out[16]) {
    // A load of 0.375 becomes "37.50%"; the doubled sign in the format prints one per cent sign.
    StrPrintfW(out, 16, u"%.2f%%", double(load) * 100.0);
}

void GmPerfSoundSample(const uint32_t stats[kGmPerfSeries], float out[kGmPerfSeries]) {
    static constexpr float kPerMegabyte = 1.0f / (1024.0f * 1024.0f);
    for (uint32_t i = 0; i < kGmPerfSeries; ++i)
        out[i] = float(stats[i]);
    // Overwrites the raw count that the loop stored: 3145728 bytes become 3.0. The factor is a
    // power of two and so exact, and the double keeps all 32 bits of the count until the final
    // rounding to float.
    out[3] = float(double(stats[3]) * kPerMegabyte);
}

namespace gm_perf {

constexpr uint32_t kTimerLine = 1;
constexpr float kEvery = 1.0f;
constexpr uint32_t kLayer = 6, kTextFlags = 16, kWhite = 0xFFFFFFFFu;
constexpr uint32_t kTextLine = 1115, kTextLoad = 1864;
constexpr uint32_t kCounterA = 12, kStatA = 2, kCounterB = 4, kStatB = 3;

// The panels, newest first; the graph and the line's timer live while one
// does, the timer on the newest.
std::vector<HFrame> g_panels;
HGrPerfGraph g_graph = nullptr;
HFrame g_timerFrame = 0;

void MakeGraph() {
    static const char16_t *const kSeries[kGmPerfSeries] = {u"Sounds", u"Streams", u"Scripts", u"Memory",
                                                           u"Cache Misses"};
    static constexpr uint32_t kColours[kGmPerfSeries] = {0xFF00FF00u, 0xFFFFFF40u, 0xFF8080FFu, 0xFFFF0000u,
                                                         0xFFFF00FFu};
    static constexpr float kRange[2] = {0.0f, 100.0f};
    g_graph = GrPerfGraphCreate(u"Sounds", kGmPerfSeries, kSeries, kColours, kRange, 0, nullptr);
}

}  // namespace gm_perf

const char16_t *GmPerfLine() {
    using namespace gm_perf;
    const uint32_t rate = std::max(MsgPerfRate(kMsgPerfRecv), MsgPerfRate(kMsgPerfSend));
    const TextString line = TextEncodeIdParams(
        kTextLine, {{1, GrPerfGetCounter(kCounterA, kStatA)}, {2, GrPerfGetCounter(kCounterB, kStatB)}, {3, rate}});
    char16_t load[16];
    GmPerfLoadText(GcGetServerCpuLoad(), load);
    return TextAppendIdParams(line, kTextLoad, {{7, u" SrvCpu"}, {8, load}});
}

namespace gm_perf {

class CGmPerfPanel : public CCtl {
public:
    static constexpr const char *kProcName = "GmPerf";

    std::u16string encoded, decoded;

    ~CGmPerfPanel() {
        // The frame leaves the list first, so the test for an empty list and the new holder that
        // Arm picks both concern the survivors.
        g_panels.erase(std::remove(g_panels.begin(), g_panels.end(), frame), g_panels.end());
        if (g_panels.empty()) {
            g_timerFrame = 0;
            HandleCloseClear(&g_graph);
        } else if (g_timerFrame == frame) {
            g_timerFrame = 0;  // its timers go with it
            Arm(kEvery);
        }
    }

    void OnInitialize() {
        FrSetMouseFlags(frame, 0, ~0u);
        FrRegisterMsg(frame, kFrMsgRender);
        g_panels.insert(g_panels.begin(), frame);
        // The first panel asks for its line with a delay of 0. A later one starts blank and gets
        // its text at the holder's next tick.
        if (g_panels.size() == 1) {
            MakeGraph();
            Arm(0);
        }
    }

    void OnTimer(const FrTimerMsg &t) {
        if (t.id != kTimerLine)
            return;
        const TextString line = GmPerfLine();
        for (const HFrame panel : g_panels)
            if (CGmPerfPanel *p = CtlInstanceOf<CGmPerfPanel>(panel))
                p->Store(line);
        // The next tick is asked for here each time; this is also where the timer moves to a panel
        // made since the last tick.
        Arm(kEvery);
    }

    void OnTextDecoded(const FrTextDecodedMsg &d) {
        decoded = d.text ? d.text : u"";
        // The new text can differ in length from the old, so the size is invalidated along with
        // the drawn layer.
        FrInvalidateLayers(frame, 1u << kLayer);
        FrInvalidateSize(frame);
    }

    void OnLanguage(const FrLanguageMsg &) {
        // The encoded form is kept for this: the line can be decoded again at once in the new
        // language, without waiting for a tick.
        if (!encoded.empty())
            FrDecodeText(frame, encoded.c_str(), 0);
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t, void *) {
        if (msg->id == kFrMsgFontChanged) {
            FrInvalidateSize(frame);
            FrInvalidate(frame);
        }
        return false;
    }

    void OnDraw(const FrDrawParams &p) {
        if (!(p.layers & (1u << kLayer)) || decoded.empty())
            return;
        const float rect[4] = {0, 0, p.width, p.height};
        CArray<HGrModel> models{};
        FrAddText(frame, decoded.c_str(), -1, rect, 0, 0, kTextFlags, kWhite, nullptr, &models, kLayer);
        // FrAddText fills the array with model handles; they are closed one by one before the
        // array itself is freed.
        for (HGrModel &m : models)
            HandleCloseClear(&m);
        ArrayDestroy(&models);
    }

    void OnRender(const FrRenderMsg &) {
        if (!g_graph || g_panels.empty() || g_panels.front() != frame)
            return;  // one sample a frame, whatever the number of panels
        uint32_t stats[kGmPerfSeries];
        for (uint32_t i = 0; i < kGmPerfSeries; ++i)
            stats[i] = SndGetStat(i);
        float values[kGmPerfSeries];
        GmPerfSoundSample(stats, values);
        GrPerfGraphAddSample(g_graph, values);
    }

private:
    void Arm(float seconds) {
        const HFrame holder = g_panels.front();
        // Stops the old holder's timer when the holder changes, so that two panels don't both
        // rewrite the line each second.
        if (g_timerFrame && g_timerFrame != holder && FrIsValid(g_timerFrame))
            FrKillTimer(g_timerFrame, kTimerLine);
        g_timerFrame = holder;
        FrSetTimer(holder, kTimerLine, seconds);
    }

    void Store(TextString line) {
        encoded = line ? line : u"";
        if (!encoded.empty())
            FrDecodeText(frame, encoded.c_str(), 0);
    }
};

}  // namespace gm_perf

HGrPerfGraph GmPerfGraph() {
    return gm_perf::g_graph;
}

uintptr_t GmPerfProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstance<gm_perf::CGmPerfPanel>::Proc(msg, value, out);
}
