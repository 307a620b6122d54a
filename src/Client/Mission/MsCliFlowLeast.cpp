// The game flow's steps that map entry runs, in their least form until the
// game flow lands: the ready step sends nothing, and the map-load step only
// logs the map it would load.
#include "Base/rtl/Log.h"
#include "Client/Mission/MsCliInt.h"

void MsCliReadyStep() {}

void MsCliMapLoadStep(uint32_t mapFileId, const AgentPosition &, float, uint32_t, uint32_t) {
    LogPrintf(3, "MsCliMapLoadStep: map file %u, the game flow is not built yet", mapFileId);
}
