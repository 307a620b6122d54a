// The program's own start and end: the start-up sequence that runs on the
// main thread before the run loop blocks it, and the shutdown after it.
#pragma once

#include <cstdint>

#include "App/MainBlock.h"

struct EvtInfo;

void MainStartup();
void MainShutdown();
void MainRun();
// Hands the network the entry points of the modules above it that it calls:
// the expanders of fetched files, the frame counter, the agents' game
// connection and the game window's minimise. MainRun does it first.
void MainRegisterNetworkHooks();
// Hands the composite module the client state's queries.
void MainRegisterCompositeQueries();
// Hands the game view what it calls above it: the front end's capture
// seam; and registers the game scene (GvGameRegister), which the front end
// runs with the options "email", "password" and "character".
void MainRegisterViewHooks();
// Hands the game view its context's slot in the UI context, the hooks of
// the modules that have landed, the chat panel (HUD child 12) and the
// vendor window of registry windows 72 and 73 (MainGameView.cpp).
void MainRegisterGameViewHooks();
// Hands the preference store the frame system's broadcast and key map.
void MainRegisterPreferenceHooks();
// The front end's reads of the client state (UiCtlSetWorldQueries) and the
// contexts that live as long as the UI context.
void MainRegisterFrontEndHooks();
// Hands the front end's language slots the login region, the mission
// client's instance flag and where a chosen language is told (the mission
// client, the account server).
void MainRegisterLanguageHooks();
// The shared game controls' neighbours: the avatars' target for the skill
// images, the HUD's item tips for the item images.
void MainRegisterGameControlHooks();

// Steps of the sequences. MainInitCrashTexts gives the crash reporter its
// texts from the built-in messages; MainLogOpen makes the log keep every line
// from here until MainLogClose at shutdown.
void MainInitCrashTexts();
// Fills the block handed to the main routine. REQUIRES: the preferences loaded.
void MainFillStartBlock(MainStartBlock *block);
void MainLogOpen();
void MainLogClose();
// The last steps of the shutdown: going back to the Media Center shell when
// started from it ("mce") and the elevated restart the installer may ask
// for. Neither has anything to do on this platform; "mce" logs one line.
void MainRestartMediaCenter();
void MainRelaunchElevated();
// Gives the installer its texts and the installation's identity.
void MainInitInstaller();
// 1 when the install check found the program running from its installation
// (or beside its data archive); 0 until that check has run.
uint32_t MainInstRunningInstalled();
// The install check: 1 to go on with the start-up, 0 to stop. Running from
// the registered install path, or beside the data archive, goes on as
// installed; else an existing installation brings up the install prompt.
uint32_t MainInstCheck();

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
