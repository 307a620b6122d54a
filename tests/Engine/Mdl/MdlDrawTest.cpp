// A built model instance as the recording back end sees it drawn: one draw
// per geoset part, each naming the part's level-1 geoset and carrying the
// part colour from constant 3, all under the one graphics model; and the
// placeholder of an unbuilt instance as a single draw.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Engine/Gr/GrGeoInt.h"
#include "Engine/Gr/GrModelScene.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Mdl/MdlInt.h"
#include "Engine/Mdl/MdlPriv.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

struct SeenDraw {
    uint32_t model, part, geometry, color;
};

// The geoset draws of every batch the back end received.
std::vector<SeenDraw> Draws(const GrRecorder &r) {
    std::vector<SeenDraw> out;
    for (const GrSeen &s : r.seen) {
        if (s.code != DDI_CMD_DRAW_BATCH)
            continue;
        for (size_t at = sizeof(DdiCmdDrawBatch); at + sizeof(DdiCommand) <= s.bytes.size();) {
            DdiCommand h;
            memcpy(&h, s.bytes.data() + at, sizeof h);
            if (h.size < sizeof h || at + h.size > s.bytes.size())
                break;
            if (h.code == DDI_CMD_DRAW_GEOSET) {
                DdiCmdDraw d;
                memcpy(&d, s.bytes.data() + at, sizeof d);
                out.push_back({d.modelId, d.partIndex, d.geometryId, d.color});
            }
            at += h.size;
        }
    }
    return out;
}

class MdlDrawTest : public GrModelScene {
protected:
    void SetUp() override {
        GrModelScene::SetUp();
        MdlCacheResetForTest();
        ModelResetForTest();
    }
    void TearDown() override {
        ModelResetForTest();
        MdlCacheResetForTest();
        GrModelScene::TearDown();
    }
    // The instance placed in front of the camera and drawn in one scene.
    std::vector<SeenDraw> Draw(HModel model) {
        ModelSetPositionOnly(model, Vec3{0.0f, 0.0f, 300.0f});
        MdlInstance *I = MdlInstanceOf(model);
        ModelUpdateTransforms(I, true);
        GrModelSetView(I->model);
        GrTestBackEnd().Clear();
        GrDeviceRenderModels(nullptr, 1, &I->model, 0);
        EndScene();
        return Draws(GrTestBackEnd());
    }
    static std::u16string Path(const char *model) {
        return ProgramPath(std::string(VdWorldgenDir()) + "/models/" + model + ".mdl");
    }
};

TEST_F(MdlDrawTest, EveryGeosetPartIsDrawnWithItsLevelOneGeosetAndThePartColour) {
    HModel model = ModelCreate(Path("parts").c_str(), Vec3{}, 0, nullptr);
    ASSERT_EQ(ModelIsLoaded(model), 1u);
    const MdlInstance *I = MdlInstanceOf(model);
    const uint32_t modelId = GrModelFromHandle(I->model)->id;
    const std::vector<SeenDraw> draws = Draw(model);
    ASSERT_EQ(draws.size(), 3u);
    std::map<uint32_t, SeenDraw> byPart;
    for (const SeenDraw &d : draws)
        byPart[d.part] = d;
    ASSERT_EQ(byPart.size(), 3u) << "each part once";
    for (uint32_t p = 0; p < 3; ++p) {
        SCOPED_TRACE(p);
        uint32_t indexId = 0, vertexId = 0;
        GrGeosetGetIds(GrGeosetFromHandle(I->mesh->built[3 * p]), &indexId, &vertexId);
        EXPECT_EQ(byPart[p].geometry, indexId);
        EXPECT_EQ(byPart[p].model, modelId);
        EXPECT_EQ(byPart[p].color, 0xFF66667Fu) << "(0.4, 0.4, 0.5) as blue 127, green 102, red 102";
    }
    HandleClose(HandleOf(model));
}

TEST_F(MdlDrawTest, AnUnbuiltInstanceDrawsOneWhiteQuad) {
    HModel model = ModelCreate(Path("still").c_str(), Vec3{}, 0, nullptr);
    ASSERT_EQ(ModelIsLoaded(model), 0u);
    const std::vector<SeenDraw> draws = Draw(model);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].part, 0u);
    HandleClose(HandleOf(model));
}

}  // namespace
