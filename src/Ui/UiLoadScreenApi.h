// The load screen: the "Game" frame's child 0 while a map's content is
// downloaded and loaded. It shows the map's loading picture (or a snapshot
// of the map already loaded), the map's name, the downloader's progress,
// amount, rate and what is left, and the game server's address once known;
// the machine's message 70 (kUiLoadScreenMsgFinish) fades it out and it
// destroys itself when the fade ends.
//
// Creating it: FrCreate(game, 0x80, kUiGameLoadScreen, UiLoadScreenProc,
// (uintptr_t)&msg, nullptr) with msg the MsCliLoadScreenMsg of
// UI_MSG_LOAD_SCREEN_SHOW {mapId, sameMap (snapshot), loadScreenWord (the
// download set)}; the machine's row 0 does this (UiGameScreenProc). One
// load screen at a time: a second one asserts.
//
// What it asks of the downloader, the mission client and the map goes
// through UiLoadSetServices (src/Main installs the program's; tests install
// a scripted downloader and their own clock). A member left null does
// nothing and answers "none": no progress, no address, no map loaded.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "Engine/Frame/FrApi.h"
#include "Engine/Gr/GrApi.h"

extern const FrProc UiLoadScreenProc;

// The downloader's progress as the load screen reads it each tick.
struct UiLoadProgress {
    uint32_t counter;  // changes whenever anything below changes
    uint32_t percent;  // 0..100
    uint32_t state;    // 0 connecting, 2 downloading, 3 expanding, 4 loading, 5 failed
    uint32_t bytes;    // received since the tracking began
    uint32_t rate;     // bytes per second
    int32_t left;      // what the time text shows; -1 unknown
};

struct UiLoadServices {
    // The millisecond clock of the progress texts' pacing.
    uint32_t (*now)() = nullptr;
    // The downloader: one poll of the progress, the start manifest queued
    // in place of the background requests, the tracking of the download
    // set begun and ended.
    void (*poll)(UiLoadProgress *out) = nullptr;
    void (*queueStartManifest)() = nullptr;
    void (*trackBegin)(uint32_t downloadSet) = nullptr;
    void (*trackEnd)() = nullptr;
    // The game server's address, formatted into out (at most units - 1
    // characters): 0 while it is not known.
    uint32_t (*serverAddress)(char16_t *out, uint32_t units) = nullptr;
    // 1 while a map is loaded (the snapshot's condition).
    uint32_t (*mapLoaded)() = nullptr;
    // Draws the loaded map from its overview camera into the current
    // render target under the projection the load screen set, with the
    // avatars hidden: 0 when it could not. Null: no snapshot is taken.
    uint32_t (*drawMapOverview)() = nullptr;
};
// Null restores the table of nothing.
void UiLoadSetServices(const UiLoadServices *services);

// The loading picture of a map's region (word 2 of its record): 27 rows,
// anything else the first row's picture.
uint32_t UiLoadPictureFile(uint32_t region);

// The status line's text by the downloader's state, amount and rate (texts
// 680 to 685) and the time text (686, or text 1 for -1), encoded.
const char16_t *UiLoadStatusText(uint32_t state, uint32_t bytes, uint32_t rate);
const char16_t *UiLoadTimeText(int32_t left);
