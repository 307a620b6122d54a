// What the game scene logs of a character avatar beside the interface's
// queries.
#include "Avatar/AvCharInt.h"
#include "Avatar/AvatarApi.h"
#include "Engine/Mdl/CpsApi.h"
#include "Engine/Mdl/MdlApi.h"

// Answers queries about a character by agent id, returning -1 or 0 when there is no such character
// and leaving the output parameters unwritten in that case.
int32_t AvCharGetCurrentAction(uint32_t agentId) {
    const AvChar *c = CharFromAgent(agentId);
    return c ? int32_t(c->currentAction) : -1;
}

// The three outputs are written together, and only when 1 is returned.
uint32_t AvCharGetVitals(uint32_t agentId, float *health, uint32_t *dead, uint32_t *barColor) {
    const AvChar *c = CharFromAgent(agentId);
    if (!c)
        return 0;
    *health = CharVitalShown(c->copy.health);
    *dead = (c->charFlags & kCharFlagDead) ? 1 : 0;
    *barColor = c->statusBarColor;
    return 1;
}

// Needs an item in hand, a composite to name the link and a model to locate it.
uint32_t AvCharGetMainHand(uint32_t agentId, uint32_t *item, float at[3]) {
    const AvChar *c = CharFromAgent(agentId);
    if (!c || !c->mainHandItem || !c->composite || !c->model)
        return 0;
    const uint32_t link = CpsGetSlotLinkLocation(c->composite, 0);
    if (!link)
        return 0;
    CArray<Vec3> places{};
    ModelGetLinkLocations(c->model, link, &places, nullptr);
    const bool found = places.count != 0;
    if (found) {
        *item = c->mainHandItem;
        at[0] = places.data[0].x;
        at[1] = places.data[0].y;
        at[2] = places.data[0].z;
    }
    // Reached with or without a location, so the array is released on both paths.
    ArrayDestroy(&places);
    return found ? 1 : 0;
}
