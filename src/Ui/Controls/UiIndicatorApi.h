// The connection indicator and the clock, the two small status windows the
// pre-game and the game view share.
//
// The indicator ("DnStat") is a 16 x 16 icon whose colour tells the
// network latency (cells 0 to 2 of a shared image list; nothing drawn while
// no latency is known); its tip lists the frame rate, the latency, the game
// server's address and the amount downloaded in the background, and a small
// image shows beside it while background content is downloaded. One
// background download display runs for all indicators at a time, and only
// while the permission word allows it (UiIndicatorSetDownloadAllowed: the
// screens turn it off while the load screen stands).
//
// The clock ("StClock") shows the local or the server time as the
// ClockMode preference (enumerated preference 40) asks: 1 local, 2 server,
// anything else nothing. It follows a change of the preference at once.
//
// Both are bound to their frames by the controls' own binding
// (CtlInstanceProc). What they read of the downloader, the account client
// and the mission client goes through UiIndicatorSetServices (src/Main
// installs the program's; a member left null answers "none").
//
// Thread rules: the frame system's thread only.
#pragma once

#include <cstdint>

#include "Engine/Frame/FrApi.h"

uintptr_t UiIndicatorProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t UiClockProc(const FrameMsg *msg, uintptr_t value, void *out);

struct UiIndicatorServices {
    // The downloader: the amount tracked since the display began, whether
    // background requests remain, the tracking begun and ended.
    uint32_t (*amount)() = nullptr;
    uint32_t (*backgroundWork)() = nullptr;
    void (*trackBegin)() = nullptr;
    void (*trackEnd)() = nullptr;
    // The account client's current and average latency (ms; 0 unknown).
    void (*latency)(uint32_t *current, uint32_t *average) = nullptr;
    // The game server's address, formatted into out (at most units - 1
    // characters): 0 while none is known.
    uint32_t (*serverAddress)(char16_t *out, uint32_t units) = nullptr;
    // The server's time as a file time (local time already).
    uint64_t (*serverTime)() = nullptr;
};
// Null restores the table of nothing.
void UiIndicatorSetServices(const UiIndicatorServices *services);

// The permission word (1 at start). 0 ends a running background download
// display: the tracking ends and the indicators hide their images.
void UiIndicatorSetDownloadAllowed(uint32_t allowed);
uint32_t UiIndicatorDownloadAllowed();
// 1 while the shared background download display runs.
uint32_t UiIndicatorDisplayRunning();

// The latency level: 0 below 250 ms, 1 below 750 ms, 2 from 750 ms, 3 when
// neither value is known.
uint32_t UiIndicatorLevel(uint32_t current, uint32_t average);
// The indicator's level and whether its download image shows (tests and
// the frame tree's readers).
uint32_t UiIndicatorGetLevel(HFrame indicator);
