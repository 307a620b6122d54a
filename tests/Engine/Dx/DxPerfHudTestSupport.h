// The core's side of the performance overlay for the overlay tests of both
// back ends: graph descriptions by id, and a record of the toggle masks the
// overlay sets and the ids it reports created. One stand-in is current at a
// time; the back end's copy of the core's table points at its calls. Also
// the overlay tests' fixture over either back end.
#pragma once

#include <cstdint>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "Engine/Dx/DxBothFaces.h"
#include "Engine/Gr/GrDdi.h"
#include "Platform/D3d/PlatD3dTypes.h"

#include <gtest/gtest.h>

struct GraphDesc {
    std::vector<const char16_t *> series;
    std::vector<uint32_t> colours;
    float range[2];
    std::vector<const char16_t *> toggles;
    uint32_t mask;
};

class DxPerfHudFakeCore {
public:
    // Points the table's three overlay calls at this stand-in.
    void Install(DdiCallbacks &cb) {
        s_core = this;
        cb.perfGraphDescribe = &Describe;
        cb.perfGraphSetTag = &SetMask;
        cb.idCreated = &Hold;
    }
    ~DxPerfHudFakeCore() {
        if (s_core == this)
            s_core = nullptr;
    }

    std::map<uint32_t, GraphDesc> graphs;
    std::vector<std::pair<uint32_t, uint32_t>> masks;              // graph id, mask
    std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> holds;  // device, kind, id

private:
    static void Describe(uint32_t graphId, const char16_t **title, uint32_t *seriesCount,
                         const char16_t *const **seriesNames, const uint32_t **colours, float *range,
                         uint32_t *toggleCount, const char16_t *const **toggles, uint32_t *mask) {
        const auto it = s_core->graphs.find(graphId);
        if (it == s_core->graphs.end()) {
            *seriesCount = *toggleCount = 0;
            return;
        }
        const GraphDesc &g = it->second;
        *title = u"Frame time";
        *seriesCount = uint32_t(g.series.size());
        *seriesNames = g.series.data();
        *colours = g.colours.data();
        range[0] = g.range[0];
        range[1] = g.range[1];
        *toggleCount = uint32_t(g.toggles.size());
        *toggles = g.toggles.data();
        *mask = g.mask;
    }
    static void SetMask(uint32_t graphId, uint32_t mask) { s_core->masks.push_back({graphId, mask}); }
    static void Hold(uint32_t device, uint32_t kind, uint32_t id) { s_core->holds.push_back({device, kind, id}); }

    static inline DxPerfHudFakeCore *s_core = nullptr;
};

// The top level of a 32-bit texture (a label texture), row by row; Desc is
// the back end's surface description.
template <typename Desc, typename Texture>
std::vector<uint32_t> DxTextureTexels(Texture *t) {
    std::vector<uint32_t> out;
    Desc desc{};
    t->GetLevelDesc(0, &desc);
    D3DLOCKED_RECT r{};
    EXPECT_EQ(t->LockRect(0, &r, nullptr, D3DLOCK_READONLY), D3D_OK);
    for (uint32_t y = 0; y < desc.Height; ++y) {
        const auto *row = reinterpret_cast<const uint32_t *>(static_cast<const uint8_t *>(r.pBits) + y * r.Pitch);
        out.insert(out.end(), row, row + desc.Width);
    }
    t->UnlockRect(0);
    return out;
}

// The strokes of the check marks: the only lines of a graph that are
// neither horizontal nor vertical (two points each).
template <typename Graph>
uint32_t DxCheckMarkStrokes(const Graph *g) {
    uint32_t n = 0;
    for (uint32_t i = 0; i + 1 < g->lines.count; i += 2)
        n += g->lines.data[i].x != g->lines.data[i + 1].x && g->lines.data[i].y != g->lines.data[i + 1].y;
    return n;
}

// The overlay tests' fixture over a face (DxBothFaces.h): a windowed device
// of 1024 x 768 whose copy of the core's table reaches the stand-in.
template <class Face>
class DxPerfHudFaces : public Face::Fixture {
protected:
    void SetUp() override {
        Face::Fixture::SetUp();
        d = this->Make(kGrModeWindowed, false);
        GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamWidth, 1024);
        GrDeviceSetModeParam(d, kGrModeWindowed, kGrParamHeight, 768);
        ASSERT_EQ(GrDeviceApplySettings(d), 1u);
        x = Face::Of(d);
        ASSERT_TRUE(x && x->d3dDevice);
        ASSERT_EQ(x->backBufferDesc.Width, 1024u);
        saved = Face::Callbacks();
        core.Install(Face::Callbacks());
    }
    void TearDown() override {
        Face::Callbacks() = saved;
        Face::Fixture::TearDown();
    }
    DdiResult Hud(uint32_t on) {
        DdiCmdPerfHud c{};
        c.on = on;
        return Face::Send(x, c, DDI_CMD_PERF_HUD);
    }
    void Sample(uint32_t graphId, const std::vector<float> &values) {
        DdiCmdPerfHudDraw c{};
        c.graphId = graphId;
        c.values = values.data();
        EXPECT_EQ(Face::Send(x, c, DDI_CMD_PERF_HUD_DRAW), kDdiOk);
    }
    void Release(uint32_t graphId) {
        DdiCmdRelease r{};
        r.kind = 7;
        r.id = graphId;
        EXPECT_EQ(Face::Send(x, r, DDI_CMD_RELEASE), kDdiOk);
    }
    auto *Overlay() { return Face::Overlay(x); }
    auto *Graph(uint32_t id) { return id < Overlay()->graphs.count ? Overlay()->graphs.data[id] : nullptr; }
    // A graph the core describes, made in the overlay by its first sample.
    void AddGraph(uint32_t id, GraphDesc desc) {
        graphs[id] = std::move(desc);
        Sample(id, std::vector<float>(graphs[id].series.size(), 0.0f));
    }
    void Frame() { ASSERT_EQ(Face::DrawHud(x), kDdiOk); }
    // The overlay's draw calls in one frame.
    size_t DrawsInAFrame() {
        PlatD3dRecordClear();
        PlatD3dRecordStart();
        Frame();
        PlatD3dRecordStop();
        return DxRecordedCalls("DrawPrimitiveUP").size();
    }
    // The back buffer as 0xAARRGGBB, the overlay drawn over a frame cleared
    // to black.
    std::vector<uint32_t> ReadBack() {
        DdiCmdClear clear{};
        clear.flags = 1;
        clear.color = 0xFF000000u;
        EXPECT_EQ(Face::Send(x, clear, DDI_CMD_CLEAR), kDdiOk);
        return DxReadBack<Face>(x, 1024, 768);
    }

    HGrDevice d = nullptr;
    typename Face::Device *x = nullptr;
    DdiCallbacks saved{};
    DxPerfHudFakeCore core;
    std::map<uint32_t, GraphDesc> &graphs = core.graphs;
    std::vector<std::pair<uint32_t, uint32_t>> &masks = core.masks;
    std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> &holds = core.holds;
};
