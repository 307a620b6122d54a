// The music context: two global script variables that the music scripts read
// to choose what plays.
#include "Engine/Sound/SndApi.h"

namespace {

constexpr uint32_t kVarMusicKind = 0x4DD95B92;
constexpr uint32_t kVarMusicId = 0x9735747C;

}  // namespace

void SndSetMusicContext(uint32_t kind, uint32_t id) {
    // The variables are signed 32-bit words; the hash keeps its bits.
    SndSetGlobalVar(kVarMusicKind, static_cast<int32_t>(kind));
    SndSetGlobalVar(kVarMusicId, static_cast<int32_t>(id));
}

uint32_t SndGetMusicKind() {
    return static_cast<uint32_t>(SndGetGlobalVar(kVarMusicKind));
}
