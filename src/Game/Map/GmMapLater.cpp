// The location panel the world map screen opens (a test may put its own).
#include "Game/Map/GmMapApi.h"
#include "Game/Map/GmMapInt.h"
#include "Game/Map/GmMapWindowInt.h"

namespace {
FrProc g_infoPanel = nullptr;  // a test's own
}  // namespace

FrProc GmMapInfoPanelProc() {
    return g_infoPanel ? g_infoPanel : GmMapInfoProc;
}

#if VD_TEST_BUILD
void GmMapSetInfoPanelForTest(FrProc proc) {
    g_infoPanel = proc;
}
#endif
