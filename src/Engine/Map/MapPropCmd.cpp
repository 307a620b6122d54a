// The commands of gadgets built into the map, on the props of the current
// map: each is one of the prop pass-throughs under the gadget client's name.
#include <bit>

#include "Engine/Map/MapApi.h"

void MapPropPlayAnimation(uint32_t propId, uint32_t animationId, uint32_t flags) {
    MapPropPlaySequence(propId, animationId, flags);
}

void MapPropSetTeamColor(uint32_t propId, const ColorShift *record) {
    const uint32_t values[5] = {std::bit_cast<uint32_t>(record->brightness), std::bit_cast<uint32_t>(record->contrast),
                                std::bit_cast<uint32_t>(record->hue), std::bit_cast<uint32_t>(record->saturation),
                                std::bit_cast<uint32_t>(record->value)};
    MapPropSetStyle(propId, values);
}

void MapPropResetColor(uint32_t propId, uint32_t channel) {
    MapPropResetTexture(propId, channel);
}

void MapPropSetPaintCallback(uint32_t propId, uint32_t data, MapPropSkinProc callback) {
    // The props module takes key 0 as the removal.
    MapPropSetSkin(propId, callback ? data : 0, callback);
}

void MapPropSetPathFlag(uint32_t propId, uint32_t element, uint32_t clear) {
    // Bit 0 of a path plane's flags closes it.
    MapSetPropPlaneOpen(propId, element, clear);
}

void MapPropSetSightState(uint32_t propId, uint32_t state) {
    MapSetSightBlocker(propId, state);
}
