// Expansion of compact textures fetched from the file servers.
#include "Engine/Gr/GrApi.h"

#include "Base/rtl/Array.h"
#include "Base/rtl/Log.h"

int GrImageExpandQtex(uint32_t size, const void *, CArray<uint8_t> *, void **) {
    // The image code that expands the compact form comes with the graphics
    // module; the archive keeps the compact bytes under both ids meanwhile.
    LogPrintf(0, "Gr: compact texture of %u bytes kept as fetched", size);
    return 1;
}
