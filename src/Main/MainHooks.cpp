// The network's calls upward, registered at start-up: the expanders of
// fetched files by kind, the frame counter behind the server's frame-time
// question, the agents' game connection, and the game window an alert
// minimises before it opens the browser. The network cannot name the modules above it, so the program
// hands it their entry points, as it hands the graphics core its back ends.
#include "Dlg/DlgApi.h"
#include "Base/os/OsWindow.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Mdl/CpsApi.h"
#include "Engine/Mdl/MdlApi.h"
#include "Main/MainApi.h"
#include "Net/download/DnApi.h"
#include "Net/download/DnBloat.h"
#include "Net/gc/GcApi.h"

namespace {

int Texture(uint32_t, uint32_t size, const void *data, CArray<uint8_t> *output, void **pending) {
    return GrImageExpandQtex(size, data, output, pending);
}
int ClientMap(uint32_t fileId, uint32_t size, const void *data, CArray<uint8_t> *output, void **) {
    return MapBloatFile(fileId, size, data, output, nullptr, 0);
}
int Model(uint32_t fileId, uint32_t size, const void *data, CArray<uint8_t> *, void **pending) {
    return MdlBloat(fileId, size, data, pending);
}
int Terrain(uint32_t, uint32_t size, const void *data, CArray<uint8_t> *output, void **) {
    MapBloatTerrainTexture(size, data, output);
    return 1;  // counted as done whatever the terrain module says
}

uint32_t FramesInWindow() {
    return GrPerfGetCounter(kGrPerfFrames, kGrPerfWindow);
}

void MinimizeGameWindow() {
    if (GrDeviceExists())
        OsWindowMinimize(static_cast<PlatWindow *>(GrDeviceGetWindow(nullptr)));
}

}  // namespace

void MainRegisterNetworkHooks() {
    DnBloatRegister(kDnBloatTexture, Texture);
    DnBloatRegister(kDnBloatClientMap, ClientMap);
    DnBloatRegister(kDnBloatModel2, Model);
    DnBloatRegister(kDnBloatModel5, Model);
    DnBloatRegister(kDnBloatTerrainTexture, Terrain);
    GcSetFrameCounter(FramesInWindow);
    GcSetGameConnListener(AgentSetGameConn);
    DnSetMinimizeGameWindow(MinimizeGameWindow);
    // Composite models take the current map's cube map, a floor above them.
    CpsSetCubeMapQuery(MapGetCubeMap);
}
