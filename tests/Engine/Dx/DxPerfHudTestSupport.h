// The core's side of the performance overlay for the overlay tests of both
// back ends: graph descriptions by id, and a record of the toggle masks the
// overlay sets and the ids it reports created. One stand-in is current at a
// time; the back end's copy of the core's table points at its calls.
#pragma once

#include <cstdint>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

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
