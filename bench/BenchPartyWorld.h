// The party client's world in a benchmark: nothing is sent, no avatar or
// mission client hears of a change, and the UI posts go to postUi (none:
// dropped).
#pragma once

#include <cstdint>

#include "Client/Party/PyCliInt.h"

namespace bench_party {

using PostUi = void (*)(uint32_t code, const uintptr_t *words, uint32_t count);

inline PyCliWorld QuietWorld(PostUi postUi = nullptr) {
    return PyCliWorld{
        .postUi = postUi ? postUi : [](uint32_t, const uintptr_t *, uint32_t) {},
        .send = [](uint32_t, const MsgRecord *) {},
        .avatarPartyChanged = [](uint32_t) {},
        .avatarAllPartyChanged = [] {},
        .tournamentState = [](uint32_t, uint32_t *state) { return *state = 0; },
        .tournamentNoticeChanged = [] {},
        .postText = [](uint32_t, const char16_t *) {},
        .playerAgentId = [](uint32_t) { return 0u; },
        .mapId = nullptr,
    };
}

}  // namespace bench_party
