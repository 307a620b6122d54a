// Inside the product's floor: what its tests reach.
#pragma once

#include <cstdint>

#include "App/EvtApi.h"
#include "Engine/Frame/FrApi.h"

// Where the hide-UI button registers for the input events and the district
// counts for the posted notifications: the event system in the program, a
// test's event loop in its place.
struct UiCtlEvtOps {
    void (*registerHandler)(uint32_t type, EvtHandlerProc handler, int32_t priority);
    void (*unregisterHandler)(uint32_t type, EvtHandlerProc handler);
};
const UiCtlEvtOps *UiCtlEvents();

// Where the district drop list reads the player's place (UiDistrict.cpp).
struct UiDistrictWorld;
const UiDistrictWorld &UiDistrictWorldNow();

// Opens a web page by its id (the browser, or a test's opener): the web
// links and the links of a message's text.
void UiCtlOpenPage(uint32_t page);

// The account server's login region (-1 before the program installs it).
int32_t UiCtlLoginRegion();

// The image-list calls that compose an icon cell.
struct UiIconCellOps {
    void (*setImage)(HFrameImageList list, uint32_t cell, HGrTexture source, const GrPoint *sourcePos,
                     uint32_t copyFlags, uint32_t flags);
    void (*copyCell)(HFrameImageList destination, uint32_t destinationCell, HFrameImageList source,
                     uint32_t sourceCell, uint32_t flags);
    HGrTexture (*getCellRect)(HFrameImageList list, uint32_t cell, uint32_t layer);
    void (*adjustColors)(HGrTexture texture, float brightness, float contrast, float hue, float saturation,
                         float intensity);
};

#if VD_TEST_BUILD
// Both language slots back to "none chosen" and nothing sent.
void UiLanguageResetForTest();
// Null puts back the event system.
void UiCtlSetEvtOpsForTest(const UiCtlEvtOps *ops);
// Where a web link's click (and a message's link) goes in place of the browser; null puts it back.
void UiCtlSetUrlOpenerForTest(void (*open)(uint32_t page));
// Where icon cells are composed in place of the image lists; null puts
// them back.
void UiIconSetCellOpsForTest(const UiIconCellOps *ops);
#endif
