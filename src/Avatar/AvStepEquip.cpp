// The character avatars' equipment, colours and effect models: empty steps
// until those modules are built (the avatar keeps its look).
#include "Avatar/AvIfaceInt.h"

void CharApplyTeamColors(AvChar *) {}

void CharSetCompositeItem(AvChar *, uint32_t, uint32_t) {}

void CharNpcModel(AvChar *, uint32_t) {}

void CharClearStateEffects(AvChar *) {}

void CharAddGlowEffect(AvChar *, const float *) {}

// Until the equipment module applies every group, the dead bit at least
// shows death and resurrection.
void CharApplyStateBits(AvChar *c, uint32_t bits) {
    if ((c->copy.stateBits ^ bits) & kCharStateDead) {
        if (bits & kCharStateDead)
            CharDeath(c);
        else
            CharResurrect(c);
    }
    c->copy.stateBits = bits;
}

void CharAuraEffect(AvChar *, uint32_t, uint32_t) {}

void CharDetachAll(AvChar *, uint32_t, uint32_t) {}

void CharUnequip(AvChar *, uint32_t) {}

void CharEquip(AvChar *, uint32_t, uint32_t) {}

void CharApplyWeaponEffects(AvChar *) {}

uint32_t CharAttach(AvChar *, uint32_t, uint32_t, const char16_t *, float, uint32_t) {
    return 0;
}
