// The frame system's public entry points: records and the tree, the state
// queries, start-up, the tick and the render pass.
#include "Engine/Frame/FrPriv.h"

namespace {

// Smoothing starts from a 30 frames-per-second step.
constexpr float kFrSmoothStart = 0.03f;
constexpr float kFrSmoothPassAtOnce = 0.25f;
constexpr float kFrSmoothWeight = 0.125f;

struct FrApiState {
    float average = kFrSmoothStart;
    float remainder = 0.0f;
};
FrApiState g_api;

}  // namespace

float FrTickSmooth(float dt) {
    if (dt >= kFrSmoothPassAtOnce) {
        const float result = dt + g_api.remainder;
        g_api.remainder = 0.0f;
        return result;
    }
    g_api.average = g_api.average + (dt - g_api.average) * kFrSmoothWeight;
    const float result = g_api.average + g_api.remainder * kFrSmoothWeight;
    g_api.remainder = g_api.remainder + dt - result;
    return result;
}
