// The two volume conversions between linear levels and hundredths of a
// decibel.
#include <cmath>

#include "Base/rtl/ExeBase.h"
#include "Engine/Sound/SndApi.h"

int32_t SndVolumeToMb(float level) {
    ASSERTMSG(level >= 0.0f && level <= 1.0f, "SndVolumeToMb: level outside 0..1");
    if (level < 0.01f)
        return kSndSilentMb;
    const int32_t mb = static_cast<int32_t>(std::log10(level) * 2000.0f);  // truncated toward zero
    ASSERT(mb <= 0);
    return mb;
}

float SndMbToVolume(int32_t mb) {
    return static_cast<float>(std::pow(10.0, mb * 0.0005));
}
