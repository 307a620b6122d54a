// The game view's benchmarks' world: map 900001's files (the synthetic
// world) in an archive of the benchmark's own, the preferences at their
// defaults and the client modules the view reads, in a context of the UI's
// own; and the frames run as the game runs them.
#pragma once

#include <chrono>
#include <cstdint>

#include <benchmark/benchmark.h>

#include "App/PrefApi.h"
#include "Avatar/AvatarApi.h"
#include "BenchUiFrame.h"
#include "Base/files/File.h"
#include "BenchWorldArchive.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Random.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Cinematic/CiCliApi.h"
#include "Client/Mission/MsnApi.h"
#include "Client/Party/PyCliApi.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Map/MapApi.h"
#include "Game/View/GmViewApi.h"
#include "Game/View/GmViewInt.h"
#include "Game/View/GvApi.h"
#include "Ui/UiApi.h"
#include "Ui/UiInt.h"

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

// The frame system over a device of width x height with the game's events,
// for one benchmark run; false (the run skipped with its reason) when the
// world's files or the device are missing.
class Screen {
  public:
    Screen(benchmark::State &state, const World &world, uint32_t width, uint32_t height) {
        if (!world.ok) {
            state.SkipWithError("the world's files are missing (run the world generator)");
            return;
        }
        m_device = bench_ui::MakeDevice(width, height);
        if (!m_device) {
            state.SkipWithError("no device");
            return;
        }
        bench_ui::BeginEvents();
        UiFramesBegin(m_device);
    }
    ~Screen() {
        if (!m_device)
            return;
        UiFramesEnd();
        bench_ui::EndEvents();
        bench_ui::EndDevice(m_device);
    }
    Screen(const Screen &) = delete;
    Screen &operator=(const Screen &) = delete;
    explicit operator bool() const { return m_device != nullptr; }

  private:
    HGrDevice m_device = nullptr;
};

// The game view over map 900001 from the map's start view (the camera
// follows nobody, so the view keeps the snapshot it is given), inside a
// game frame; Close takes both down with the map.
struct GameView {
    HFrame game = 0, view = 0;

    // False when the map does not open.
    bool Open() {
        const FileIdName name(900001);
        if (!MapOpen(name.name, 0, nullptr, 0))
            return false;
        AvMapEnter();
        game = FrCreate(0, kFrStyleFillParent, 2, CtlDefGroupProc, 0, nullptr);
        view = FrCreate(game, kFrStyleFillParent, kGmViewChildId, GmViewFrameProc, 0, nullptr);
        Vec3 eye{}, direction{};
        MapGetStartView(&eye, &direction);
        GmViewState &s = GmViewS();
        s.eye = eye;
        s.lookAt = Vec3{eye.x + direction.x, eye.y + direction.y, eye.z + direction.z};
        s.fov = kGvMapFieldOfView;
        return true;
    }
    void Close() {
        FrDestroy(game);
        bench_ui::Frame(16);
        AvMapLeave();
        MapUnload();
        game = view = 0;
    }
};

}  // namespace bench_game
