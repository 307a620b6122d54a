// The entry points of other modules that the main routine calls, in one
// table so that a test can record the order of the calls. The table starts
// out filled with the real entry points. Internal: the main routine and its
// tests include it.
#pragma once

#include <cstdint>

#include "App/EvtApi.h"
#include "Engine/Gr/GrApi.h"

struct MainStartBlock;

struct MainServices {
    // The event system and the context's random generator.
    void (*evtRegister)(uint32_t type, EvtHandlerProc handler, int32_t priority);
    void (*evtSetFrameRate)(uint32_t framesPerSecond);
    void (*evtStop)();
    uint32_t (*evtIsStopping)();
    void (*randomSetSeeds)(uint32_t w, uint32_t z);
    // Text, models, installation and preferences.
    void (*textSetSecuredIds)(uint32_t bitCount, const uint32_t *words);
    const uint32_t *(*constTextGetSecuredIds)();
    void (*modelSetKeepCaches)(uint32_t flag);
    int32_t (*inGetTerritory)();
    void (*inSetTerritory)(uint32_t value);
    uint32_t (*prefGetEnum)(uint32_t index);
    uint32_t (*mainInstRunningInstalled)();
    // Downloader, composite data, server client, UI, sound, root frame.
    uint32_t (*dnStart)(uint32_t installMode, uint32_t imageMode, uint32_t rebuild, uint32_t fqdn);
    uint32_t (*cpsDataLoad)(uint32_t fileId);
    void (*fcDeleteFile)(uint32_t fileId);
    uint32_t (*dnFetchFiles)(uint32_t count, const uint32_t *ids);
    void (*exeSetExitCode)(int code);
    uint32_t (*fcGetClientPort)();
    uint32_t (*gcInit)(uint32_t port);
    uint32_t (*uiStart)(const MainStartBlock *block);
    void (*sndSetDeviceType)(uint32_t type);
    void (*sndSetGlobalVar)(uint32_t id, int32_t value);
    void *(*grDeviceGetWindow)(HGrDevice device);
    void (*sndSetWindow)(void *window);
    void (*sndLoadCategoryFile)(const char16_t *path);
    void (*sndLoadEnvironmentFile)(const char16_t *path);
    void (*sndInit)(uint32_t seed);
    void (*uiCreateRoot)();
    void (*modelForceHighestLod)(bool on);
    void (*modelSuppressImpostors)(bool on);
    void (*dnSplashClose)();
    // The quit handler.
    void (*prefFlushLocal)();
    void (*uiStop)();
    void (*agShutdown)(uint32_t final);
    void (*gcShutdown)();
    uint32_t (*cpsShutdown)();
    void (*modelShutdown)(uint32_t value);
    void (*sndShutdown)();
    // Activation.
    uint32_t (*grDeviceGetMode)(HGrDevice device);
    void (*sndSetAppActive)(uint32_t active);
    void (*uiSetFrameCap)(uint32_t cap);
    // The tick.
    uint32_t (*sndUpdate)();
    void (*agTick)(int32_t elapsedMs);
};

// The real entry points.
const MainServices &MainRealServices();
#if VD_TEST_BUILD
// Test seam: the table the main routine calls through (null: the real one),
// and the active flag back to inactive.
void MainSetServicesForTest(const MainServices *services);
void MainResetForTest();
#endif
