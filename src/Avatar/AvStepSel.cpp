// The selection markers' and flags' steps: empty until they are built (no
// marker overlay is made).
#include "Avatar/AvInt.h"

void SelInit() {}

void SelShutdown() {}

void SelAdvance(float) {}

void SelForget(AgentId, uint32_t) {}

void SelClearMarkers() {}

void SelRestoreMarkers() {}

void SelRefresh(AgentId) {}

HMapOverlay SelMarkerCreate(uint32_t, float) {
    return HMapOverlay{};
}

void FlagShutdown() {}

