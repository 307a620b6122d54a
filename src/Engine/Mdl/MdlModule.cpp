// Model module switches and the model clock.
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Mdl/MdlImpostorInt.h"
#include "Engine/Mdl/MdlInt.h"
#include "Engine/Mdl/MdlPriv.h"

#include "Base/rtl/ExeBase.h"
#include "Base/files/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"

namespace {

constexpr int64_t kSweepUnits = 1000000;  // ten seconds of model clock
// One frame advances at most about three hours of clock, so that frame
// units and sequence times stay within 32 bits.
constexpr int32_t kMaxFrameUnits = 0x3FFFFFFF;

struct ModelState {
    uint32_t keepCaches;
    uint32_t materialVariant;
    uint32_t captureCount;
    uint64_t clock;  // units of 1e-5 s
    int64_t sweep;   // units since the last sweep of the idle records
#if VD_TEST_BUILD
    uint32_t sweeps;
#endif
};
ModelState g_model;

}  // namespace

void MdlCountSwitch(uint32_t *count, bool on) {
    if (on) {
        ++*count;
    } else {
        ASSERTMSG(*count != 0, "switch lowered below zero");
        --*count;
    }
}

void ModelSetKeepCaches(uint32_t flag) {
    g_model.keepCaches = flag;
}

uint32_t ModelGetKeepCaches() {
    return g_model.keepCaches;
}

void ModelSetMaterialVariant(uint32_t value) {
    ASSERTMSG(value <= 1, "material variant is 0 or 1");
    // Idle sets were built for the old value.
    if (value != g_model.materialVariant)
        MdlMaterialSetPurgeAll();
    g_model.materialVariant = value;
}

uint32_t ModelGetMaterialVariant() {
    return g_model.materialVariant;
}

void ModelSetCaptureMode(uint32_t flag) {
    MdlCountSwitch(&g_model.captureCount, flag != 0);
}

uint32_t ModelGetCaptureCount() {
    return g_model.captureCount;
}

int32_t MdlUnitsOf(float seconds) {
    // Truncated, not rounded, from the exact product: a frame time stored
    // just below one unit adds nothing. A negative or not-a-number frame
    // time adds nothing: the clock only grows.
    const double units = static_cast<double>(seconds) * 100000.0;
    if (!(units > 0.0))
        return 0;
    return units < double(kMaxFrameUnits) ? static_cast<int32_t>(units) : kMaxFrameUnits;
}

void ModelAdvanceTime(float seconds) {
    ImpostorTick(int32_t(g_model.clock));
    const int32_t units = MdlUnitsOf(seconds);
    g_model.clock += static_cast<uint64_t>(units);
    ModelPreloadPump();
    g_model.sweep += units;
    if (g_model.sweep >= kSweepUnits) {
        g_model.sweep = 0;
#if VD_TEST_BUILD
        ++g_model.sweeps;
#endif
        MdlRecordSweep();
    }
    MdlMaterialSetPurge(units);
}

uint64_t ModelGetTime() {
    return g_model.clock;
}

void ModelShutdown(uint32_t) {
    ModelFlushCaches();
    // The effect sets live from the interface's start to here.
    ModelEffectsLoad(0, nullptr);
}

#if VD_TEST_BUILD
uint32_t MdlSweepCountForTest() {
    return g_model.sweeps;
}

void MdlSetClockForTest(uint64_t clock) {
    g_model.clock = clock;
}

void ModelResetForTest() {
    ModelFlushCaches();
    MdlPlaceResetForTest();
    MdlSeqResetForTest();
    MdlSetTexturesReadyForTest(nullptr);
    ImpostorResetForTest();
    ModelEffectsLoad(0, nullptr);
    g_model = ModelState{};
}
#endif
