// The traces' fixture: a map's avatar module with the recorded graphics
// device (AvModelFixture), the generated test models by name, and the
// traces' outside queries scripted: link points the test sets (none by
// default), finish times and beam end points recorded, a map rectangle of
// +-100,000 units with flat ground.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Avatar/AvModelFixture.h"
#include "Avatar/AvTrailInt.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace avtest {

struct TrailWorld {
    // Link points by model instance (any handle on it): what linkPoints
    // answers.
    std::map<const void *, std::vector<Vec3>> links;
    std::vector<Vec3> &LinksOf(HModel model) { return links[MdlInstanceOf(model)]; }
    float finish = 0.0f;
    struct End {
        HModel model;
        uint32_t end;
        Vec3 point;
    };
    std::vector<End> ends;
    uint32_t surface = 4;
    float altitude = 0.0f;
};

inline TrailWorld &Trail() {
    static TrailWorld world;
    return world;
}

class AvTrailFixture : public AvModelFixture {
protected:
    void SetUp() override {
        OpenModels();
        if (HasFatalFailure())
            return;
        Trail() = TrailWorld{};
        g_avTrail.linkPoints = [](HModel model, uint32_t, uint32_t count, Vec3 *out) -> uint32_t {
            auto it = Trail().links.find(MdlInstanceOf(model));
            if (it == Trail().links.end() || it->second.size() < count)
                return 0;
            for (uint32_t i = 0; i < count; ++i)
                out[i] = it->second[i];
            return 1;
        };
        g_avTrail.finishTime = [](HModel) { return Trail().finish; };
        g_avTrail.setEndPoint = [](HModel model, uint32_t end, const Vec3 &point) {
            Trail().ends.push_back({model, end, point});
        };
        g_avTrail.referenceHeight = []() { return -40.0f; };
        g_avFootprintMap.rect = [](MapRect *out) -> uint32_t {
            *out = {-100000.0f, -100000.0f, 100000.0f, 100000.0f};
            return 1;
        };
        g_avFootprintMap.surfaceKind = [](const MapPoint &) { return Trail().surface; };
        g_avFootprintMap.groundNormal = [](const MapPoint &, Vec3 *out) { *out = {0.0f, 0.0f, -1.0f}; };
        g_avFootprintMap.altitude = [](float, float, uint32_t) { return Trail().altitude; };
        g_avFootprintMap.deviceCaps = []() -> uint32_t { return 0; };
        AvFixture::SetUp();
    }
    void TearDown() override {
        AvFixture::TearDown();
        for (HModel m : open)
            HandleClose(HandleOf(m));
        open.clear();
        AvTrailQueriesReset();
        AvFootprintMapQueriesReset();
        CloseModels();
    }
    // A generated model, closed at the end of the test.
    HModel Model(const std::string &name) {
        const std::u16string path = ProgramPath(std::string(VdWorldgenDir()) + "/models/" + name + ".mdl");
        HModel m = ModelCreate(path.c_str(), Vec3{}, 2, nullptr);
        EXPECT_TRUE(m) << name;
        open.push_back(m);
        return m;
    }
    std::vector<HModel> open;
};

}  // namespace avtest
