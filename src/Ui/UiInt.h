// Front end: what the folder's files share, and the seams its tests use.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "Base/rtl/Handle.h"

struct EvtInfo;
VD_DECLARE_HANDLE(HGrDevice);

// Creates the graphics device (the Direct3D 8 type with the option "dx8",
// else the back end's choice) and applies the first display mode that
// works: full screen at the saved size (800 x 600 with the safe-mode chord)
// unless windowed is asked for, then windowed, then the fall-back sizes. 1
// on success. *out receives the device whenever one was made, also on
// failure (the caller closes it).
uint32_t UiCreateDevice(HGrDevice *out, uint32_t safeModeChord);

// The start-up scene, shown until the frame system draws the interface: a
// lit box, a flat quad and one line of text on the current device, redrawn
// at every render event. Begin builds it and registers its render handler
// (the option "perf" also shows the frame-time graph); End takes it down.
// VD_CAPTURE "<frame>:<png path>" writes that frame's picture and quits.
void UiStartSceneBegin();
// The scene's models, light and font alone, for a caller that draws the
// frames itself (UiStartSceneDraw).
void UiStartSceneBuild();
void UiStartSceneEnd();
void UiStartSceneRender(EvtInfo *info, const void *payload);
// Draws frame number frame (1 the first), elapsedMs after the previous one,
// and ends it; the capture too, when it is that frame. Returns 1 when the
// capture was taken.
uint32_t UiStartSceneDraw(uint32_t frame, uint32_t elapsedMs);
// The scene's text line as drawn: where it starts (pixels from the top left
// corner of the target) and what the font measures for it.
struct UiStartSceneText {
    float x, y, width, height;
    char16_t text[32];
};
UiStartSceneText UiStartSceneGetText();

// Hands the constants' font table (every language, size setting and font)
// and text styles to the frame system; the first call only.
void UiFontsDefine();

// "<frame>:<path>" with a decimal frame from 1 and a non-empty path; 0 for
// anything else.
uint32_t UiCaptureParse(const char *text, uint32_t *frame, const char **path);
