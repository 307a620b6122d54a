// Expansion of compact model files fetched from the file servers.
#include "Engine/Mdl/MdlApi.h"

#include "Base/rtl/Log.h"

int MdlBloat(uint32_t fileId, uint32_t size, const void *, void **) {
    // The model builder comes with the model module; the archive keeps the
    // compact bytes under both ids meanwhile.
    LogPrintf(0, "Mdl: compact model %#x (%u bytes) kept as fetched", fileId, size);
    return 1;
}
