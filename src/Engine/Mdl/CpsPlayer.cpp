// Player composites: the body from race, sex, profession and appearance,
// and composite items over it.
#include "Engine/Mdl/CpsApi.h"
#include "Engine/Mdl/CpsInt.h"

#include "Base/rtl/Log.h"

uint32_t CpsPlayerGetCompositeGeometry(uint32_t id, CIComposite *player) {
    if (CpsGetCompositeClass(id) < kCpsClassFirstItem) {
        LogPrintf(2, "CICompositePlayer::GetCompositeGeometry(): Composite id %u is not an item.", id);
        return 0;
    }
    const CompositeRecord *r = CpsDataGetRecord(id);
    uint32_t geometry = r->words[kCpsWordStandalone];
    if (!geometry)
        geometry = r->words[kCpsRecordSexBase[player && player->sex == 1 ? 1 : 0] + 1];
    if (!geometry)
        LogPrintf(2, "CICompositePlayer::GetCompositeGeometry(): Composite id %u does not have a geometry file.", id);
    return geometry;
}
