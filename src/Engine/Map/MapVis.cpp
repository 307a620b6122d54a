// Map visibility.
#include "Engine/Map/MapVis.h"

namespace {

struct VisState {
    float margin = kMapVisDefaultMargin;
    uint32_t dataEnabled = 1;
};

VisState &State() {
    static VisState s;
    return s;
}

}  // namespace

void MapVisSetMargin(float margin) {
    State().margin = margin;
}

float MapVisGetMargin() {
    return State().margin;
}

void MapVisSetDataEnabled(uint32_t on) {
    State().dataEnabled = on ? 1 : 0;
}

uint32_t MapVisGetDataEnabled() {
    return State().dataEnabled;
}
