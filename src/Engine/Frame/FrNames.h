// The frame tree described to readers outside the program (the captures'
// frame trees, the triggers of captures and input scripts): the root's
// handle, a frame's procedures and the names procedures are given.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "Engine/Frame/FrApi.h"

// The root frame's handle; 0 before start-up and after shutdown.
HFrame FrGetRootFrame();

// Procedures' names, for whoever describes the tree outside the program
// (the captures' frame trees, the triggers of captures and input scripts):
// the code that owns a procedure names it once (a later name replaces an
// earlier one); names are kept for the run, never copied. A frame's name is
// the name of its topmost named procedure; the shared controls' procedures,
// which windows are built on or push for a behaviour, are named with
// FrNameSharedProc and name a frame only when none of its procedures has a
// name of its own, so that a frame's name does not change once they are.
void FrNameProc(FrProc proc, const char *name);
void FrNameSharedProc(FrProc proc, const char *name);
// Null for a procedure never named.
const char *FrGetProcName(FrProc proc);
// The frame's procedures, top first: up to capacity of them into procs; the
// count of all.
uint32_t FrGetProcs(HFrame frame, FrProc *procs, uint32_t capacity);
// The frame's name; null when none of its procedures is named.
const char *FrGetFrameName(HFrame frame);
// 1 when any procedure of the frame has that name.
uint32_t FrHasProcNamed(HFrame frame, const char *name);
