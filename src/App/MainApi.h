// The program's own start and end: the start-up sequence that runs on the
// main thread before the run loop blocks it, and the shutdown after it.
#pragma once

#include <cstddef>
#include <cstdint>

// Handed from the start-up sequence to the main routine through the event
// context's start event, and on to the UI start. Its size is a contract.
struct MainStartBlock {
    uint32_t flags;
    uint32_t soundEax;
    uint32_t soundOptimizeStereo;
    char16_t email[256];
    uint32_t modifierChord;
    uint32_t postProcess;
    uint32_t soundGlobalFocus;
    uint32_t soundHardware3d;
    char16_t password[256];
    char16_t character[20];
    uint32_t reflections;
    uint32_t shadowQuality;
    uint32_t terrainQuality;
    uint32_t textureLod;
    uint32_t noLod;
    uint32_t volMaster;
    uint32_t volMusic;
    uint32_t volBackground;
    uint32_t volDialog;
    uint32_t volEffect;
    uint32_t volUi;
    uint32_t soundQuality;
};
static_assert(sizeof(MainStartBlock) == 1140, "MainStartBlock is 1,140 bytes");
static_assert(offsetof(MainStartBlock, email) == 12);
static_assert(offsetof(MainStartBlock, modifierChord) == 524);
static_assert(offsetof(MainStartBlock, password) == 540);
static_assert(offsetof(MainStartBlock, character) == 1052);
static_assert(offsetof(MainStartBlock, reflections) == 1092);
static_assert(offsetof(MainStartBlock, soundQuality) == 1136);

struct EvtInfo;

void MainStartup();
void MainShutdown();
void MainRun();

// Steps of the sequences. MainInitCrashTexts gives the crash reporter its
// texts from the built-in messages; MainLogOpen makes the log keep every line
// from here until MainLogClose at shutdown.
void MainInitCrashTexts();
void MainLogOpen();
void MainLogClose();
// Gives the installer its texts and the installation's identity.
void MainInitInstaller();
// 1 when the install check found the program running from its installation
// (or beside its data archive); 0 until that check has run.
uint32_t MainInstRunningInstalled();

// The handler of the game context's start event (type 4); its payload is the
// start header followed by a MainStartBlock.
void MainEntry(EvtInfo *info, const void *payload);
// The handler of the quit event (type 6): takes the game down in reverse.
void MainShutdownHandler(EvtInfo *info, const void *payload);
// Activation (type 0, payload u32 1 active / 0 inactive): acts only while
// the graphics device is in full screen.
void MainActivationHandler(EvtInfo *info, const void *payload);
// Window focus gained (type 36) and lost (type 27): in every mode.
void MainFocusHandler(EvtInfo *info, const void *payload);
void MainBlurHandler(EvtInfo *info, const void *payload);
// Tick (type 1): applies the frame-rate cap of the current state.
void MainTickHandler(EvtInfo *info, const void *payload);
// Switches between the active and the inactive application (sound focus and
// the frame-rate cap); nothing when the state is already that.
void MainSetActive(uint32_t active);
uint32_t MainIsActive();

// The program's life on the main thread: start-up, the run loop, shutdown.
int WinMainRun();
