// What the world map takes from the quest windows until they arrive: the
// frontier layer collects no models, and no location panel opens.
#include "Game/Map/GmMapApi.h"
#include "Game/Map/GmMapInt.h"
#include "Game/Map/GmMapWindowInt.h"

namespace {
FrProc g_infoPanel = nullptr;
}  // namespace

void GmMapFrontierLayerCollect(CArray<HGrModel> *) {}

FrProc GmMapInfoPanelProc() {
    return g_infoPanel;
}

#if VD_TEST_BUILD
void GmMapSetInfoPanelForTest(FrProc proc) {
    g_infoPanel = proc;
}
#endif
