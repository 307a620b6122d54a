// The server's environment override and the pathing check in their least
// form: the override is kept as requested (nothing is drawn from it yet) and
// the pathing data are taken as the server's.
#include <cstring>

#include "Engine/Map/MapApi.h"

namespace {

struct EnvOverrideRequest {
    uint32_t files[6] = {};
    int32_t mode = -1;
};

EnvOverrideRequest &OverrideRequest() {
    static EnvOverrideRequest request;  // the game's event context's thread only
    return request;
}

}  // namespace

void MapEnvOverrideSet(const uint32_t files[6], uint32_t mode) {
    EnvOverrideRequest &request = OverrideRequest();
    memcpy(request.files, files, sizeof request.files);
    request.mode = int32_t(mode);
}

void MapEnvOverrideClear() {
    OverrideRequest() = {};
}

int32_t MapEnvOverrideGet(uint32_t files[6]) {
    const EnvOverrideRequest &request = OverrideRequest();
    if (request.mode >= 0)
        memcpy(files, request.files, sizeof request.files);
    return request.mode;
}

uint32_t MapPathingInSync() {
    return 1;
}
