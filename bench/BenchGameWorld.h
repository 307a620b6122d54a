// The game view's benchmarks' world: map 900001's files (the synthetic
// world) in an archive of the benchmark's own, the preferences at their
// defaults and the client modules the view reads, in a context of the UI's
// own; and the frames run as the game runs them.
#pragma once

#include <chrono>
#include <cstdint>

#include "App/PrefApi.h"
#include "BenchUiFrame.h"
#include "BenchWorldArchive.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Random.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Cinematic/CiCliApi.h"
#include "Client/Mission/MsnApi.h"
#include "Client/Party/PyCliApi.h"
#include "Engine/Agent/AgApi.h"

namespace bench_game {

struct World {
    bench_world::Archive archive;
    CPropContext *context = nullptr;
    bool ok = false;
    explicit World(const char *tag) {
        if (!archive.Open(tag, {900001, 900010, 900011, 900012, 900013, 900030, 900031, 900032, 900033, 900034,
                                900035}))
            return;
        PrefLoad();
        RandomRegister();
        AgModuleRegister();
        AgMsgRegister();
        MsCliModuleRegister();
        ChCliModuleRegister();
        PyCliModuleRegister();
        CiCliModuleRegister();
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        ok = true;
    }
    ~World() {
        if (context) {
            PropSetContext(nullptr);
            PropContextDestroy(context);
        }
    }
    World(const World &) = delete;
    World &operator=(const World &) = delete;
};

// The seconds count frames of 16 ms took.
inline double Frames(uint32_t count) {
    const auto start = std::chrono::steady_clock::now();
    for (uint32_t i = 0; i < count; ++i)
        bench_ui::Frame(16);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace bench_game
