// Impostors against full models, side by side in one run: a frame of 5,000
// distant instances of one 800-triangle model (ModelUpdate of each, the
// views bound, GrDeviceRenderModels and the end of the frame on the
// Direct3D 8 back end over the software device, 256 x 256) drawn as impostor
// quads whose pictures are already rendered, beside the same frame with
// impostors suppressed, so that every instance is drawn as its full model.
// Goal: the impostor frame at least 5x cheaper.
// Figures (Release, medians of 3, 2026-12-15, load 14 to 16 from other
// builds): impostors 8.7 ms (5.7 ms CPU) against full models 42.8 ms
// (36.7 ms CPU): 4.9x by the clock, 6.4x by CPU time. An impostor update
// searches the sheets for room only while its view has no picture; what is
// left is the quads' transforms (a tilt and a placement per quad and frame)
// and their bounds, refreshed every frame as the camera turns.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "BenchMdlFile.h"
#include "Base/rtl/Prop.h"
#include "Engine/Dx/DxApi.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Mdl/MdlImpostorInt.h"
#include "Engine/Mdl/MdlInt.h"
#include "Platform/PlatWindowPriv.h"

namespace {

constexpr uint32_t kInstances = 5000;
constexpr uint32_t kGrid = 20;  // 20 x 20 cells of two triangles each

// A still model of one geoset (a 20 x 20 grid standing upright, 800
// triangles) whose skeleton asks for impostors.
std::u16string WriteModel() {
    std::vector<uint16_t> indices;
    std::vector<float> positions;
    for (uint32_t r = 0; r < kGrid; ++r) {
        for (uint32_t c = 0; c < kGrid; ++c) {
            const uint16_t a = uint16_t(r * (kGrid + 1) + c), b = uint16_t(a + 1), d = uint16_t(a + kGrid + 1);
            indices.insert(indices.end(), {a, d, b, b, d, uint16_t(d + 1)});
        }
    }
    for (uint32_t r = 0; r <= kGrid; ++r)
        for (uint32_t c = 0; c <= kGrid; ++c)
            positions.insert(positions.end(), {float(c) * 3.0f - 30.0f, 0.0f, -float(r) * 3.6f});
    // Impostors allowed.
    return BenchWriteModelFile("MdlImpostorBench.mdl", BenchGeosetMesh(indices, positions), BenchStillSkeleton(0x2));
}

// The device, the camera and 5,000 instances in front of it, between 4,000
// and 8,000 units away (beyond the impostor distance of 3,000).
struct Scene {
    CPropContext *context = PropContextCreate(kPropInteractive);
    HGrDevice device = nullptr;
    std::vector<HModel> models;
    CArray<HGrModel> list;
    std::u16string name;

    Scene() {
        PropSetContext(context);
        DxDdiRegister();
        device = GrDeviceCreate(kDdiTypeDx8, 0, nullptr);
        GrDeviceSetMode(device, kGrModeWindowed);
        GrDeviceSetModeParam(device, kGrModeWindowed, kGrParamWidth, 256);
        GrDeviceSetModeParam(device, kGrModeWindowed, kGrParamHeight, 256);
        GrDeviceApplySettings(device);
        GrDeviceSetModeParam(device, kGrModeWindowed, kGrParamCaps, kImpostorCapsAllowed);
        ImpostorSystemInit();
        GrTransLoadIdentity(GR_TRANS_PROJECTION);
        GrTransFrustum(GR_TRANS_PROJECTION, RectF{-1024, -1024, 1024, 1024}, 4096);
        GrTransLoadIdentity(GR_TRANS_VIEW);
        GrTransLookAt(GR_TRANS_VIEW, Vec3{0, 0, -100}, Vec3{0, 1, -100}, Vec3{0, 0, -1});
        ModelViewChanged(0, 0, -100, 0, 1, 0);
        name = WriteModel();
        ModelSetKeepCaches(1);
        for (uint32_t i = 0; i < kInstances; ++i) {
            const Vec3 at{float(i % 100) * 40.0f - 2000.0f, 4000.0f + float(i / 100) * 80.0f, 0.0f};
            models.push_back(ModelCreate(name.c_str(), at, 0, nullptr));
        }
        Frame();  // pictures drawn, fades at the impostor
    }
    ~Scene() {
        ArrayDestroy(&list);
        for (HModel m : models)
            HandleClose(HandleOf(m));
        ImpostorSystemShutdown();
        ModelFlushCaches();
        HandleClose(HandleOf(device));
        PlatWindowResetForTest();
        PropSetContext(nullptr);
        PropContextDestroy(context);
        remove("MdlImpostorBench.mdl");
    }
    void Frame() {
        ModelAdvanceTime(0.016f);
        ArrayTruncate(&list, 0);
        for (HModel m : models)
            ModelUpdate(m, &list, 0.016f, 0);
        GrModelsSetView(list.count, list.data);
        GrDeviceRenderModels(device, list.count, list.data, 0);
        GrDeviceEndFrame(device);
    }
};

void BM_FrameOfFiveThousandImpostors(benchmark::State &state) {
    Scene s;
    if (!ImpostorIsEnabled() || MdlInstanceOf(s.models[0])->impostor == 0 || !ModelIsLoaded(s.models[0]))
        state.SkipWithError("no impostors");
    for (auto _ : state)
        s.Frame();
    if (s.list.count != kInstances || s.list.data[0] != ImpostorGetModel(MdlInstanceOf(s.models[0])->impostor))
        state.SkipWithError("not every instance was drawn as its impostor alone");
}
BENCHMARK(BM_FrameOfFiveThousandImpostors)->Unit(benchmark::kMillisecond);

void BM_FrameOfTheSameFiveThousandAsFullModels(benchmark::State &state) {
    Scene s;
    ModelSuppressImpostors(true);
    if (!ModelIsLoaded(s.models[0]))
        state.SkipWithError("the model did not load");
    s.Frame();
    for (auto _ : state)
        s.Frame();
    if (s.list.count != kInstances || s.list.data[0] != MdlInstanceOf(s.models[0])->model)
        state.SkipWithError("not every instance was drawn as its full model");
    ModelSuppressImpostors(false);
}
BENCHMARK(BM_FrameOfTheSameFiveThousandAsFullModels)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
