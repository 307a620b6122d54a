// A player composite built from parts already loaded and cached, until
// CpsUpdate reports nothing left: milliseconds, reported (no goal). The
// generated world's composite data file and part models (tests/worldgen/
// composite.py) sit in a temporary archive on the Direct3D 8 back end's
// software device; one composite stays alive so that the texture cache
// keeps the component textures between builds.
// Figures (medians of 3, 2026-12-16): 0.56 ms per composite in the
// sanitized test build at load 17 to 19, before the mesh combiner filled the
// combined mesh; 0.010 ms in Release with the combiner (one pinned core,
// load 4 to 6): the generated parts are small.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Base/files/File.h"
#include "Base/rtl/Prop.h"
#include "Client/Char/ChCliApi.h"
#include "Const/ConstApi.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Dx/DxApi.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Mdl/CpsApi.h"
#include "Engine/Mdl/CpsInt.h"
#include "Engine/Mdl/MdlApi.h"
#include "Platform/PlatWindowPriv.h"

#include "BenchArchive.h"
#include "BenchCompositeWorld.h"

namespace {

const DyeRecord kColors[2] = {{{128, 64, 10, 64, 128}}, {{100, 70, 20, 60, 120}}};
const DyeRecord *TwoColors(uint32_t, uint32_t, uint32_t, uint32_t *count) {
    *count = 2;
    return kColors;
}

struct Scene {
    CPropContext *context = PropContextCreate(kPropInteractive);
    HGrDevice device = nullptr;
    HArchive archive = nullptr;
    std::string path = "/tmp/vd_bench_cps.dat";
    bool ok = true;

    Scene() {
        // The default archive is set before any context is current.
        archive = bench_archive::OpenScratch(path);
        if (archive)
            FileSetDefaultArchive(archive);
        PropSetContext(context);
        DxDdiRegister();
        device = GrDeviceCreate(kDdiTypeDx8, 0, nullptr);
        GrDeviceSetMode(device, kGrModeWindowed);
        GrDeviceSetModeParam(device, kGrModeWindowed, kGrParamWidth, 256);
        GrDeviceSetModeParam(device, kGrModeWindowed, kGrParamHeight, 256);
        GrDeviceApplySettings(device);
        ok = archive != nullptr;
        if (!ok)
            return;
        ModelSetKeepCaches(1);
        CpsSetClientQueries(CpsClientQueries{.appearanceDecodeField = CharAppearanceDecodeField});
        CpsSetColorTablesForTest(TwoColors, TwoColors);
        ok = bench_world::PutCompositeWorld();
    }
    ~Scene() {
        CpsResetForTest();
        ModelFlushCaches();
        HandleClose(HandleOf(device));
        PlatWindowResetForTest();
        PropSetContext(nullptr);
        PropContextDestroy(context);
        FileSetDefaultArchive(nullptr);
        if (archive)
            HandleClose(HandleOf(archive));
        remove(path.c_str());
    }
    static uint32_t Appearance() {
        return CharAppearanceEncodeField(3, 1) | CharAppearanceEncodeField(0, 2) | CharAppearanceEncodeField(2, 1);
    }
    // Creates and builds one composite; false when it did not finish.
    static bool Build(HComposite *out) {
        *out = CpsPlayerCreate(0, 0, Appearance(), Vec3{}, nullptr, nullptr);
        for (int frame = 0; frame < 100 && CpsQueueLengthForTest(); ++frame)
            CpsUpdate(0);
        return CpsQueueLengthForTest() == 0;
    }
};

void BM_PlayerCompositeFromCachedParts(benchmark::State &state) {
    Scene s;
    HComposite keeper = nullptr;
    if (!s.ok || !Scene::Build(&keeper)) {
        state.SkipWithError("the world's composite files did not load");
        return;
    }
    bool done = true;
    for (auto _ : state) {
        HComposite h = nullptr;
        done = Scene::Build(&h) && done;
        HandleClose(HandleOf(h));
    }
    if (!done)
        state.SkipWithError("a composite did not finish");
    HandleClose(HandleOf(keeper));
}
BENCHMARK(BM_PlayerCompositeFromCachedParts)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
