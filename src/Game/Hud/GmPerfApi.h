// The performance monitor: a HUD line for developers and testers with the
// frame statistics, the network traffic and the game server's processor
// load, rewritten once a second, and while at least one panel exists the
// performance graph "Sounds" fed with five sound statistics every frame.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "Engine/Frame/FrApi.h"
#include "Engine/Gr/GrApi.h"

uintptr_t GmPerfProc(const FrameMsg *msg, uintptr_t value, void *out);

inline constexpr uint32_t kGmPerfSeries = 5;
// The graph the panels share; null while no panel exists.
HGrPerfGraph GmPerfGraph();
// The encoded line: text 1115 {frame counter 12's last frame, counter 4's
// window, the faster network direction's bytes a second} followed by text
// 1864 {" SrvCpu", the server load}.
const char16_t *GmPerfLine();
// The server load as the line shows it: "%.2f%%" of load x 100.
void GmPerfLoadText(float load, char16_t out[16]);
// One graph sample from the sound statistics 0..4 (sounds, streams,
// scripts, memory in bytes, cache misses): memory in megabytes.
void GmPerfSoundSample(const uint32_t stats[kGmPerfSeries], float out[kGmPerfSeries]);
