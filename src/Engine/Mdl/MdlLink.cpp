// Link locations and linked models: linking and unlinking children, the
// link location evaluation during the skeleton walk and the attach events
// of sequences.
//
// Thread rules: the game's event context's thread only.
#include "Base/rtl/ExeBase.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Mdl/MdlInt.h"

void MdlEvaluateLinkLocations(MdlInstance *, uint32_t, uint32_t) {
    // filled by the link module
}

void MdlFireAttachEvents(MdlInstance *, const MdlSequence *, int32_t, int32_t) {
    // filled by the link module
}

void MdlUnlinkChild(MdlInstance *, uint32_t, MdlInstance *) {
    // filled by the link module
}
