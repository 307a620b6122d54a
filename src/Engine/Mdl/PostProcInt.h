// Post-processing internals shared by the effect state (PostProc.cpp), the
// passes and targets (PostProcPass.cpp) and the embedded pass materials
// (PostProcShaders.cpp), and the module's test hooks.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Engine/Gr/GrApi.h"

// One critically damped step of a value toward its target over dt seconds
// with smoothing time T; the velocity carries between steps.
void SmoothCD(float *value, float target, float *velocity, float time, float dt);

// The passes, each an embedded material file.
enum PostProcPassId : uint32_t {
    kPostProcBloom = 0,
    kPostProcBloomAlt,
    kPostProcSaturation,
    kPostProcTint,
    kPostProcDistortion,  // drawn on the 40 x 40 grid
    kPostProcBlurH,
    kPostProcBlurV,
    kPostProcCopy,
    kPostProcDownsample,
    kPostProcMotion,
    kPostProcPassCount,
};

struct PostProcMaterialFile {
    const uint8_t *bytes;
    uint32_t size;
};
// The pass's embedded material file ("QMAT" with GRMT and DX9S, technique
// "high"), built once.
PostProcMaterialFile PostProcPassMaterial(uint32_t pass);

// The composite passes' values.
struct PostProcComposite {
    float bloom;
    float tint[2];     // amount, saturation
    float color[3];    // r, g, b in 0..1
    float distort[3];  // amplitude (times the master intensity), frequency, phase
};

// Targets and passes (PostProcPass.cpp).
inline constexpr uint32_t kPostProcRequest = 14;  // slots 1, 2 and 3
void PostProcPassPrepare(uint32_t requestBits);
bool PostProcEnsureTargets();
void PostProcPassRelease();
void PostProcRestoreTarget();
// A new frame of passes (the test record of drawn passes starts over).
void PostProcPassBeginFrame();
void PostProcRenderInto(uint32_t slot, const CArray<HGrModel> *models);
void PostProcClearSlot(uint32_t slot, uint32_t clearFlags, const uint32_t *color);
void PostProcCopyFrame(uint32_t slot);
void PostProcDrawDownsample(uint32_t source, uint32_t destination);
void PostProcDrawBlur(uint32_t source, uint32_t destination, bool vertical, float weight);
void PostProcDrawCopy(uint32_t source, uint32_t destination);
void PostProcDrawMotion(uint32_t source, uint32_t destination, float amount, float blend);
// Scene from slot 3, blur from slot 1, into slot 0.
void PostProcDrawComposite(uint32_t pass, const PostProcComposite &values);

#if VD_TEST_BUILD
// Shuts down and puts every value back to the start (smoothing times,
// velocities, outputs).
void PostProcResetForTest();
struct PostProcStateForTest {
    float master, masterTarget, masterVelocity, masterTime;
    float bloomAmount;
    float motion[2];
    float tint[2];
    float tintColor[3];
    float phase;
    uint32_t channelFlags;
    uint32_t effectBits;
    uint32_t capabilityMask;
};
PostProcStateForTest PostProcGetStateForTest();
// The colour byte of the fallback glow quad for the current bloom amount.
uint32_t PostProcFallbackByteForTest();
// The targets' remembered size and failure flag.
void PostProcTargetsForTest(uint32_t *width, uint32_t *height, uint32_t *failed);
// The token program of a pass (pixel 0: the vertex program); *count tokens.
const uint32_t *PostProcPassTokensForTest(uint32_t pass, uint32_t pixel, uint32_t *count);
// Materials the pass models were given since the start.
uint32_t PostProcMaterialBuildsForTest();
// Whether the pass slot's model draws the 40 x 40 grid.
uint32_t PostProcSlotUsesGridForTest(uint32_t slot);
// Which pass each draw of the last PostProcRender used, in order.
const CArray<uint32_t> &PostProcDrawnPassesForTest();
#endif
