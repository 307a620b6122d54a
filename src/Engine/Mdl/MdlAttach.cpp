// The attachments of an instance: lights, sequence and placed sounds,
// particle clouds, cloth, lightning, streaks and visibility toggles.
//
// Thread rules: the game's event context's thread only.
#include "Base/rtl/ExeBase.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Mdl/MdlInt.h"

void MdlAimLight(MdlInstance *, uint32_t) {
    // filled by the attachments module
}

void MdlFireSoundEvents(MdlInstance *, const MdlSequence *, int32_t, int32_t) {
    // filled by the attachments module
}

void MdlKeepSoundsPlaced(MdlInstance *) {
    // filled by the attachments module
}

void MdlUpdateAttachments(MdlInstance *, int32_t, uint32_t) {
    // filled by the attachments module
}

float MdlCloudLife(MdlInstance *) {
    return 0.0f;  // filled by the attachments module
}

void MdlSetClothMaterials(MdlInstance *, const MdlMaterialSet *) {
    // filled by the attachments module
}
