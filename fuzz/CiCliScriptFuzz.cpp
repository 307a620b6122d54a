// Cinematic scripts over any bytes: decoded through the recording world,
// two actors bound (one with an avatar), scenes 1, 0 and 2 played, then a
// few seconds of frames with the camera read each frame. The camera must
// stay finite and the event track must drain or stay bounded.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "CiCliFakeWorld.h"

namespace {

void Check(bool ok) {
    if (!ok)
        abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 16))
        return 0;
    CiFake().calls.clear();
    CiFake().agents.assign({CiFakeAgent{5, {100.0f, -40.0f, 12.0f}, 150.0f}});
    CiCliScript *script = CiCliScriptCreateWith(&kCiFakeWorld, &kCiFakeAvatars, data, uint32_t(size));
    CiCliScriptBindActor(script, 1, 5, u"Ayla");
    CiCliScriptBindActor(script, 2, 6, u"Bren");
    CiCliScriptSaveGameState(script);
    CiCliScriptPlayScene(script, 1);
    CiCliScriptPlayScene(script, 0);
    CiCliScriptPlayScene(script, 2);
    // Eight seconds at uneven frames, then a jump far along the clock.
    const float steps[] = {0.0f, 0.016f, 0.033f, 0.25f, 0.5f};
    float elapsed = 0.0f;
    for (uint32_t frame = 0; elapsed < 8.0f; ++frame) {
        const float dt = steps[frame % 5];
        elapsed += dt;
        CiCliScriptAdvance(script, frame == 40 ? 5000.0f : dt);
        float pos[3], look[3], fov;
        uint32_t flags;
        CiCliScriptGetCamera(script, pos, look, &fov, &flags);
        for (int i = 0; i < 3; ++i)
            Check(std::isfinite(pos[i]) && std::isfinite(look[i]));
        Check(fov >= 0.5235988f && fov <= 2.3561945f);
        CiFake().calls.clear();
    }
    Check(CiCliScriptEventCount(script) <= 16384 + 256);
    CiCliScriptRestoreVolumes(script);
    CiCliScriptAbort(script);
    Check(CiCliScriptEventCount(script) == 0);
    CiCliScriptDestroy(script);
    return 0;
}
