// What the skill windows share inside the folder: their buttons, the button
// row at the bottom right, and the usable-campaign test.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "Engine/Frame/FrApi.h"

// A product button labelled with the text id; name its key in the form.
HFrame GmSkCreateButton(HFrame parent, uint32_t style, uint32_t id, uint32_t textId, const char16_t *name = nullptr);
// Two buttons of that width side by side at the bottom right of a w wide
// client (second rightmost), each at its measured height; the strip's
// height.
float GmSkPlaceButtons(HFrame parent, uint32_t first, uint32_t second, float w, float width);
// Bit campaign of the mask (bit c = campaign c); a campaign past the mask's
// bits is not usable.
inline bool GmSkCampaignUsable(uint32_t campaign, uint32_t mask) {
    return campaign < 32 && (mask >> campaign & 1);
}
