// The character avatars' equipment, colours and effect models: empty steps
// until those modules are built (the avatar keeps its look).
#include "Avatar/AvIfaceInt.h"

void CharApplyTeamColors(AvChar *) {}

void CharSetCompositeItem(AvChar *, uint32_t, uint32_t) {}

void CharNpcModel(AvChar *, uint32_t) {}

void CharClearStateEffects(AvChar *) {}

void CharAddGlowEffect(AvChar *, const float *) {}

uint32_t CharAttach(AvChar *, uint32_t, uint32_t, const char16_t *, float, uint32_t) {
    return 0;
}

void CharDetach(AvChar *, uint32_t, uint32_t) {}
