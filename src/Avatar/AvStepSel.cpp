// The selection markers' and flags' steps: empty until they are built (no
// marker overlay is made).
#include "Avatar/AvIfaceInt.h"

void SelInit() {}

void SelShutdown() {
    AvIfaceSelectionReset();
}

void SelAdvance(float) {}

void SelForget(AgentId, uint32_t) {}

void SelClearMarkers() {}

void SelRestoreMarkers() {}

void SelRefresh(AgentId) {}

HMapOverlay SelMarkerCreate(uint32_t, float) {
    return HMapOverlay{};
}

void FlagShutdown() {}

void FlagRemove(uint32_t) {}

void FlagSetGhost(uint32_t, AvGhost *) {}

void FlagReleased(AvGhost *) {}

void SelClickMarkerReleased(AvGhost *) {}

void SelTargetChanged(AgentId) {}

void SelChooseSecondary() {}
